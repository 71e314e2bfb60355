#pragma once
// One evaluation of a test: documentation of the measured series, borehole
// resistance (Rb) determination, fit of λ and ρc, or a depth-profile display.
// The analysis keeps its settings and parameters; its result matrices are cut
// from the test's series on demand (RefreshMtx).
//
// Time bases (all in the test's time unit unless stated):
// - test axis: time since the start of the test (series times, TimeStart, TimeEnd);
// - since heating start: RBTime, exclusion rules, dataset times, MtxTInRB/MtxTOutRB;
// - since the first fluid exchange (heating start + RBTime): MtxDeltaT, the type
//   curve and the heat-rate steps (those in seconds);
// - date-time (day numbers): the test's Date, HeatStartTime, depth time points.
//
// Units: Lambda, RhoCP and RBUser are held in the test's units (P = power unit,
// L = map-length unit: λ in P/(L·K), ρc in P·s/(L³·K), Rb in L·K/P) and given in
// SI by GetNormal.../SetNormal.... Rb is 2π times the thermal resistance per
// metre of borehole; the model adds q·Rb/(2π). DepthParams are held in SI.
#include "model/HeatFunc.h"
#include "model/Streamft.h"
#include "model/Units.h"
#include "model/VomkObjectList.h"
#include "platform/core/Canvas.h"
#include "platform/core/Colors.h"
#include "platform/core/Matrix.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class TTest;
class TDWQ;
class TWell;
class TBorehole;
class TOptControl;
struct TParamFitInput;
struct TParamFitResult;
struct TExternalFitInput;
enum TFitStatus : uint8_t;

enum TAnalysisType : uint8_t { atDocument, atRB, atParams, atDepthTemp, atDepthParams };
enum TPowerType : uint8_t { ptSingleValue, ptDirectMean, ptDirectVar, ptTempMean, ptTempVar };
enum TRadiusType : uint8_t { rtSingleU, rtDoubleU, rtBorehole, rtCasing, rtUser };
enum TTimeRange : uint8_t { trAll, trBefore, trAfter, trBetween };
inline constexpr int AnalysisTypeMax = atDepthParams;
inline constexpr int PowerTypeMax = ptTempVar;
inline constexpr int RadiusTypeMax = rtUser;
inline constexpr int TimeRangeMax = trBetween;
inline constexpr int CalcMethodMax = cmZylinder;

// A time interval (since heating start, test time unit) that a per-depth fit
// leaves out; both ends belong to it.
class TExcludeRule : public TObject {
  DWQ_CLASS(TExcludeRule)
public:
  TExcludeRule() = default;
  explicit TExcludeRule(TBlank) {}

  double TimeStart = 0;
  double TimeEnd = 0;

  // Copies both ends; nothing for null.
  virtual void Assign(const TExcludeRule* Source);
  // Record: Double TimeStart, Double TimeEnd.
  virtual void Read(BinReader& S);
  virtual void Write(BinWriter& S);
};

// A time since heating start (test time unit) whose depth profile a
// depth-temperature analysis shows.
class TDatasetItem : public TObject {
  DWQ_CLASS(TDatasetItem)
public:
  explicit TDatasetItem(double ANumvalue = 0) : NumValue(ANumvalue), IndexValue(-1) {}
  explicit TDatasetItem(TBlank) {}

  double NumValue = 0;
  // Temperature column of the depth-profile test shown, or -1 (not stored).
  int IndexValue = 0;

  // NumValue in the general number format; empty when it is not finite.
  virtual QString TextDescription() const;
  // Record: Double NumValue. IndexValue is -1 until the datasets are refreshed.
  virtual void Read(BinReader& S);
  virtual void Write(BinWriter& S);
};

class TDatasetTimeItem : public TDatasetItem {
  DWQ_CLASS(TDatasetTimeItem)
public:
  explicit TDatasetTimeItem(double ANumvalue = 0) : TDatasetItem(ANumvalue) {}
  explicit TDatasetTimeItem(TBlank b) : TDatasetItem(b) {}

  // "t = " and the inherited text.
  QString TextDescription() const override;
};

class TAnalysis;
// The analyses of a test.
class TAnalysisList : public TVomkObjectListOf<TAnalysis> {
public:
  TAnalysisList() : TVomkObjectListOf<TAnalysis>(true) {}
};

// What an analysis reads from a depth-profile test; that test implements it.
class IDepthProfileTest {
public:
  virtual ~IDepthProfileTest() = default;
  // Date-time (day number) of each temperature column, ascending.
  virtual const TVec& DepthTimePoints() const = 0;
  // The largest depth of a cable position, map-length unit.
  virtual double MaximalDepth() = 0;
  // [temperature, depth] profile of one temperature column.
  virtual void TransferDepthTempData(TMtx& Dest, int ACol) = 0;
};

// Merges consecutive heat-rate steps [time, rate] whose rate differs by less
// than ADelta from the rate of the step's first sample; returns the new row
// count. ADelta <= 0 or no rows leaves the matrix as it is.
int ReducePowerSteps(TMtx& AMtx, double ADelta);

class TAnalysis : public TObject {
  DWQ_CLASS(TAnalysis)
public:
  // Result matrices by position. Each has two columns: a time and a value.
  enum TMtxIndex {
    miTIn,         // test axis; inlet temperature
    miTOut,        // test axis; return temperature
    miTDiff,       // test axis; mean fluid temperature above ground
    miFlow,        // test axis; flow, cut to the time range
    miPower,       // test axis; measured power, cut to the time range
    miTInRB,       // since heating start; inlet temperature
    miTOutRB,      // since heating start; return temperature
    miDeltaT,      // since the first fluid exchange; log-mean temperature difference
    miTypeCurve,   // since the first fluid exchange; model temperature difference
    miPowerCalc,   // test axis; power from flow and temperatures
    miRef1,        // test axis; reference temperature 1, cut to the time range
    miRef2,        // test axis; reference temperature 2, cut to the time range
    MtxCount
  };
  static constexpr int TypeCurvePoints = 5000;

  // A new analysis of ATest (may be null) with the defaults of a new analysis;
  // with a test the start parameters come from the settings in SI and the
  // matrices are computed.
  explicit TAnalysis(TTest* ATest);
  explicit TAnalysis(TBlank);
  ~TAnalysis() override;
  TAnalysis(const TAnalysis&) = delete;
  TAnalysis& operator=(const TAnalysis&) = delete;

  // Plain properties: assigning one recomputes nothing (call RefreshMtx).
  QString Comment;
  QString MadeBy;
  QString Name;
  double Date = 0;  // day number
  TTimeRange TimeRange = trAll;
  double TimeEnd = 0;    // test axis
  double TimeStart = 0;  // test axis
  TTest* Test = nullptr;  // the owning test, not owned
  QByteArray ChartStream;  // the chart settings record, kept as it is
  bool ViewDataDerivation = false;
  bool ViewTypecurve = false;
  bool ViewData = false;
  bool ViewTypecurveDerivation = false;
  QString Enclosure;
  int MarkerSize = 0;
  bool RecoveryOnly = false;
  bool Dimless = false;
  bool TimeDrawdown = false;
  bool ViewDischarge = false;
  bool FillQ = false;
  int LineWidth = 0;
  TColor FillQColor = 0;
  bool DrawWaterlevelLine = false;
  bool DrawMeasuredData = false;
  bool DrawDatapoints = false;
  QString StrUser;
  QString LeftAxisText;
  QString TopAxisText;
  QString QAxisText;
  TAnalysisType AnalysisType = atDocument;
  bool ShowTempOut = false;
  bool ShowTempDiff = false;
  bool ShowTempIn = false;
  bool ShowFlow = false;
  bool ShowPowerCalc = false;
  bool ShowPowerMeasured = false;
  QString PowerAxisText;
  double RBTime = 0;  // since heating start
  double Lambda = 0;  // test units
  bool RhoCPLocked = false;
  bool LambdaLocked = false;
  TRadiusType RadiusType = rtSingleU;
  double UserRadius = 0;  // metres
  TPowerType PowerType = ptSingleValue;
  bool UseAverageFlow = false;
  double PowerDeltaFilter = 0;  // W/m
  bool ShowRef2 = false;
  bool ShowRef1 = false;
  double RBUser = 0;  // test units; NaN when not given
  bool UseRBUser = false;
  TCalcMethod CalcMeth = cmLineSource;
  double FittingMinimum = 0;  // K², last per-depth fit
  // The last fit of λ and ρc did not succeed (it did not converge, was refused
  // for its inputs or ended by an error): λ and ρc are still the values it
  // started from, not a result. A converged fit clears it; a cancelled one
  // leaves it as it was. Kept for the session only, not in the project file.
  bool FitUnsuccessful = false;
  TStreamFont CommentFont;
  // One row per fitted depth, in SI: λ W/(m·K), depth m, ρc J/(m³·K), Rb m·K/W.
  TMtx DepthParams;

  double RhoCP() const { return FRhoCP; }  // test units
  int NumberPowerSteps() const {
    EnsureMtx();
    return FNumberPowerSteps;
  }
  TVomkObjectListOf<TDatasetItem>& Datasets() { return FDatasets; }
  const TVomkObjectListOf<TDatasetItem>& Datasets() const { return FDatasets; }
  TVomkObjectListOf<TExcludeRule>& Rules() { return FRules; }
  const TVomkObjectListOf<TExcludeRule>& Rules() const { return FRules; }

  // The matrices of an analysis read from a file are computed when they are
  // first asked for (on the thread that owns the project: fits copy what they
  // need before they start).
  const TMtx& Mtx(TMtxIndex i) const {
    EnsureMtx();
    return FMtxList[i];
  }
  const TMtx& MtxTIn() const { return Mtx(miTIn); }
  const TMtx& MtxTOut() const { return Mtx(miTOut); }
  const TMtx& MtxTDiff() const { return Mtx(miTDiff); }
  const TMtx& MtxFlow() const { return Mtx(miFlow); }
  const TMtx& MtxPower() const { return Mtx(miPower); }
  const TMtx& MtxTInRB() const { return Mtx(miTInRB); }
  const TMtx& MtxTOutRB() const { return Mtx(miTOutRB); }
  const TMtx& MtxDeltaT() const { return Mtx(miDeltaT); }
  const TMtx& MtxTypeCurve() const { return Mtx(miTypeCurve); }
  const TMtx& MtxPowerCalc() const { return Mtx(miPowerCalc); }
  const TMtx& MtxRef1() const { return Mtx(miRef1); }
  const TMtx& MtxRef2() const { return Mtx(miRef2); }
  // Leaves the matrices to be computed at their first reading, as RefreshMtx
  // would compute them now; an analysis that cannot compute then keeps what it
  // has, as after a failed refresh. Called once the loaded test is bound.
  void DeferRefreshMtx() { FMtxPending = true; }
  bool MtxPending() const { return FMtxPending; }

  // Model radius in metres by RadiusType; NaN without the needed borehole data.
  double Radius() const;

  // ---- result matrices and axis ranges ----
  // Target := columns 0 and 1 of the rows of Source whose column 3 is positive.
  virtual void ExtractPositiveRows(const TMtx* Source, TMtx* Target) const;
  // Target := the rows of a [time, value] matrix inside the time range (test
  // axis). A range that holds no row gives an empty Target.
  virtual void ApplyTimeRange(const TMtx* Source, TMtx* Target) const;
  virtual double MaxTime() const;
  virtual double MinTime() const;
  virtual double MaxTemperature() const;
  virtual double MinTemperature(bool GreaterZero) const;
  virtual double MaxPower() const;
  virtual double MinPower() const;
  virtual double MinFlow() const;
  virtual double MaxFlow() const;
  virtual double MaxRhoCP() const;
  virtual bool WellIsUsed(TWell* AWell) const;

  // ---- editing dialogs (through the model's user-interface services) ----
  virtual bool DlgTimeRangeExecute(const QString& UnitTimeStr);
  virtual bool EditComment();
  virtual bool EditCalculation();
  // Only for parameter analyses; any other type answers false without a dialog.
  virtual bool RBTimeDlg();

  // ---- unit changes, called before the test adopts the new unit ----
  virtual void ConvertLength(TConvType NewLength);
  virtual void ConvertLengthMap(TConvType NewLength);
  virtual void ConvertTime(TConvType NewTime);
  virtual void ConvertTemperature(TConvType NewTemperature);
  virtual void ConvertDischarge(TConvType NewDischarge);
  virtual void ConvertPower(TConvType NewPower);

  // Rebuilds the twelve result matrices from the test's series.
  virtual void RefreshMtx();
  // Maps every dataset to the temperature column of its time (depth-profile tests).
  virtual void RefreshDatasets();

  // ---- heat input, parameters in SI ----
  // Constant heat input in W/m; 0 for the variable power types and on any failure.
  virtual double GetNormalQH() const;
  // GetNormalQH as the power type APowerType gives it (PowerType stays as it is).
  double NormalQHOfType(TPowerType APowerType) const;
  virtual double GetNormalRhoCP() const;
  virtual double GetNormalLambda() const;
  virtual double GetNormalRB() const;
  // Also sets UseRBUser.
  virtual void SetNormalRB(double Value);
  virtual void SetNormalRhoCP(double Value);
  virtual void SetNormalLambda(double Value);
  // Heat-rate steps [time in s since the first fluid exchange, rate in W/m] for
  // the variable power types; ResultMtx untouched for the others.
  virtual void GetNormalQhMTX(TMtx& ResultMtx, TPowerType APowerType) const;
  // The number of heat-rate steps a variable power type gives after the filter
  // ADeltaFilter (W/m) merged them, with the flow choice AUseAverageFlow in
  // place of the analysis's; 0 for the constant types and when the test lacks
  // what the steps are made of.
  int CountPowerSteps(TPowerType APowerType, double ADeltaFilter, bool AUseAverageFlow) const;
  // Model temperature difference at Times (test time unit, since the first fluid
  // exchange); false for empty Times. With heat-rate steps the model is
  // evaluated as the fit evaluates it. The points are computed in parallel and
  // equal a serial evaluation bit for bit.
  virtual bool CalculateTemperatures(const TVec& Times, TVec& Temperatures);
  // Steps beyond which a drawn cylinder-source curve uses a tabulated kernel.
  static constexpr int TabulateFromSteps = 64;

  // ---- parameter fit (AnalysisFit.cpp) ----
  // Fits λ and/or ρc (Rb fixed) to MtxDeltaT; true when the fit converged (and
  // was not cancelled), and then the new values are stored. OptControl (may be
  // null) gets the progress; its stop reason is reset first.
  // Status (may be null) gets how it ended: converged, refused and why, not
  // converged or cancelled.
  virtual bool FitData(TOptControl* OptControl, TFitStatus* Status = nullptr);
  // Fits ρc, λ and Rb within the bounds of the settings to TimeTemperatur
  // [time in s, temperature difference in K] with the heat-rate steps qhmtx, or
  // the constant heat input when it is null; true when converged, and then the
  // three are stored. FittingMinimum gets the objective's minimum.
  virtual bool FitExternalData(TOptControl* OptControl, const TMtx& TimeTemperatur, const TMtx* qhmtx,
                               TFitStatus* Status = nullptr);
  // What FitExternalData hands to the fit besides the series: the method, the
  // steps (or the constant heat input), radius, length 1 m, bounds and settings.
  void PrepareFitExternalData(const TMtx* qhmtx, TExternalFitInput& In) const;
  // FitData in two halves for a fit in a worker thread: the inputs read now
  // from the analysis, its test and the settings (false when the fit is refused
  // at once: both parameters locked or fewer than two rows), and storing the
  // result of a converged fit (any other outcome but a cancel marks the values
  // as not fitted, FitUnsuccessful).
  bool PrepareFitData(TParamFitInput& In, TFitStatus* Refusal = nullptr) const;
  void ApplyFitData(const TParamFitInput& In, const TParamFitResult& Result);

  // ---- borehole resistance ----
  virtual bool GetTemperaturesRB(double& TheTIn, double& TheTOut) const;
  // Time the pump needs to exchange the fluid of probe and device once.
  virtual double GetTheoRBTime() const;
  // ATime since heating start; flow in the test's flow unit.
  virtual double GetFlowAtTime(double ATime) const;
  // ATime since heating start; power in the test's power unit; NaN when it
  // cannot be determined.
  virtual double GetPowerAtTime(double ATime) const;
  // Rb in test units: the user's value or the one at RBTime; NaN when undetermined.
  virtual double GetRB() const;
  virtual QString GetRBPowerStr() const;
  // Value of a [time, value] matrix at ATime, interpolated linearly.
  static bool InterpolateAtTime(const TMtx* AMtx, double& AValue, double ATime);

  // ---- datasets and exclusion rules ----
  // Asks for a time and appends a dataset (depth-temperature analyses only);
  // null when cancelled, refused or of another type.
  virtual TDatasetItem* AddDataset();
  virtual void DeleteDataset(int AIndex);
  virtual void DeleteDataset(TDatasetItem* AObject);
  // Row of DepthParams at ADepth (metres), compared with a small tolerance; -1 for none.
  virtual int RowOfDepth(double ADepth) const;
  virtual bool EditRules(bool& Changed);
  // Drops the rows of a [time in s since heating start, ...] matrix inside a rule.
  virtual void ApplyRules(TMtx* AMtx) const;

  // ---- texts around the chart and on the report page (AnalysisTexts.cpp) ----
  // The result block ("Berechnungsergebnis") with its upper left corner at
  // (Left, Top) in the canvas's units and font; returns the height to reserve:
  // 200 (Rb), 230 (parameters, per-depth parameters) or 0 (nothing drawn).
  // Parameters whose last fit did not succeed are headed as start values.
  // Missing values print as empty text.
  virtual int DrawTable(TCanvas* ACanvas, int Top, int Left, int Width);
  // The comment word-wrapped in CommentFont, plain text; its height plus 40.
  virtual int DrawComment(TCanvas* ACanvas, int Top, int Left, int Width);
  // " [unit]" for the axis captions; empty when unit labels are off or the
  // analysis has no test (top and left also when Dimless).
  virtual QString TopAxisUnitText() const;
  virtual QString LeftAxisUnitText() const;
  virtual QString QAxisUnitText() const;
  virtual QString PowerAxisUnitText() const;
  virtual QString RhoCPUnitTest() const;
  virtual QString DefaultLeftAxisCaption() const;
  virtual QString DefaultTopAxisCaption() const;
  virtual QString ChartXAxisName() const;
  virtual QString ChartYAxisName() const;
  virtual QString AnalysisLineText() const;
  virtual QString MethodDescription() const;
  virtual bool HasModels() const { return true; }
  virtual bool HasDerivation() const { return false; }
  // Excluded periods are kept by every analysis but read only by the
  // per-depth fit: only a depth-parameter analysis offers to edit them.
  virtual bool HasDataExclude() const { return AnalysisType == atDepthParams; }
  virtual bool HasTimeRange() const { return true; }
  virtual bool HasDefaultLeftAxisCaption() const { return true; }

  // The record. DepthParams are written in the units of the test file
  // (λ P/(L·K), depth L, ρc and Rb in SI) and read as stored; the owning test
  // brings them to SI with DepthParamsFromStoredUnits once its units are known.
  void ReadData(BinReader& S);
  void WriteData(BinWriter& S);
  void DepthParamsFromStoredUnits();
  // DepthParams as the file keeps them and the user reads them: λ in the
  // test's units, depths in its map-length unit, ρc and Rb in SI.
  TMtx StoredDepthParams() const;

protected:
  TDWQ* DWQ() const;
  TBorehole* TestBorehole() const;
  TConvType UnitT() const;
  TConvType UnitPower() const;
  TConvType UnitLMap() const;
  TConvType UnitDis() const;
  TConvType UnitTemperature() const;
  // Mean power in W between heating start and end from flow and temperatures.
  double MeanPowerFromTemperatures() const;
  // CalculateTemperatures; with heat-rate steps evaluated as the fit
  // evaluates its model (StepsAsTheFit). With DrawnAt, a curve for drawing,
  // which receives the times (test unit) of its values: a curve over many
  // steps of the cylinder source may interpolate a tabulated kernel, any other
  // over steps may move its points between the steps of their time grid;
  // either within 1e-6 relative of the exact sum at those times.
  bool ModelTemperatures(const TVec& Times, TVec& Temperatures, TVec* DrawnAt = nullptr);
  // The sum over the heat-rate steps (SI) at the times Tau (s) by the fit's
  // evaluation: a step counts when its time is below a point's time to the
  // millisecond, lags are taken in whole milliseconds and the cylinder
  // source's integral from its table. With OntoGrid (a curve for drawing)
  // the times first move into the middle of the intervals of the steps'
  // common time grid, where their span holds enough of those: the evaluation
  // then convolves the steps once instead of taking every pair of time and
  // step; true when they moved.
  // Beside the fits (AnalysisFit.cpp): the analysis object knows nothing of
  // the evaluator.
  bool StepsAsTheFit(const TMtx& Steps, TVec& Tau, TVec& Temperatures, bool OntoGrid = false) const;
  // The flow in m³/s used for the power of a temperature row at test time t:
  // Qm, the mean, with AUseAverageFlow, else the nearest sample.
  double FlowForPower(double t, double Qm, bool AUseAverageFlow) const;
  // GetNormalQhMTX with the flow choice given.
  void NormalQhSteps(TMtx& ResultMtx, TPowerType APowerType, bool AUseAverageFlow) const;
  void ClearMtx(TMtxIndex i) { FMtxList[i] = TMtx(); }
  void EnsureMtx() const {
    if (FMtxPending) RefreshPendingMtx();
  }
  void RefreshPendingMtx() const;

  double FRhoCP = 0;
  int FNumberPowerSteps = 0;
  std::array<TMtx, MtxCount> FMtxList;
  mutable bool FMtxPending = false;
  TVomkObjectListOf<TDatasetItem> FDatasets{Blank};
  TVomkObjectListOf<TExcludeRule> FRules{Blank};
};

// An axis caption as shown: a caption that is exactly one of the defaults a
// new analysis gets (in either language) shows in the interface language;
// any other caption shows as stored.
QString ShownAxisText(const QString& AStored);
// A fitted value (ρc in MJ, Rb) as the analysis page and the result block show
// it: three significant digits, at least two decimals; empty for a missing value.
QString FormatResultValue(double v);
