#pragma once
// The depth-profile test: a thermal response test whose borehole holds a
// distributed temperature-sensing cable. Its temperature matrix has one row per
// cable position and one column per time point. The cable runs straight down
// (single-ended) or down and back up (looped); positions map to depths, and
// the per-depth fit finds λ, ρc and Rb at every depth.
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/FitThread.h"
#include "model/Units.h"
#include "platform/core/BinStream.h"
#include "platform/core/Matrix.h"

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Mean of two values that skips NaN: the mean of both when both are numbers,
// the one that is a number, or NaN.
double MeanOfValid(double a, double b);

// Cable geometry and measured temperatures of a depth-profile test. Lengths
// (offsets, locations, depths) are in the test's map-length unit; time points
// are day numbers (date-time), temperatures in the test's temperature unit.
class TDepthCable {
public:
  bool SingleEnded = false;  // false: looped cable, down and back up
  double OffsetIn = 0;       // cable position where the cable enters the borehole
  bool UseAverage = false;   // looped cable: average down and up leg at equal depth
  double OffsetOut = 0;      // cable position where a looped cable leaves it
  TMtx Temperatures;         // rows: Location, columns: TimePoint
  TVec Location;             // ascending
  TVec TimePoint;            // ascending

  // Looped: (OffsetOut - OffsetIn) / 2; single-ended: last location - OffsetIn
  // (0 without locations).
  double DepthOfBorehole() const;
  // Depth of a cable position; the up leg of a loop folds back onto the down
  // leg. Positions outside the borehole give depths <= 0.
  double LocationToDepth(double ALocation) const;
  // Largest depth over all locations; 0 without locations.
  double MaximalDepth() const;
  // First location index (in location order) whose depth is >= ADepth; -1 for none.
  int FindLocationIndexOfDepth(double ADepth) const;
  // The location at that index, NaN for none.
  double FindLocationOfDepth(double ADepth) const;
  // Index of the location equal to ALocation, -1 for none.
  int IndexOfLocation(double ALocation) const;
  // True when the matrix has one row per location and one column per time point.
  bool ConsistentData() const;

  // Dest := [temperature, depth] profile of time column ACol (down leg first on
  // a loop, or the averaged legs). Dest stays as it is for fewer than two
  // locations or a column out of range.
  void TransferDepthTempData(TMtx& Dest, int ACol) const;
  // Column of a time point: the equal one, else (UseNextBefore) the last one
  // before it or the first one after it; -1 for none.
  int ColumnOfTimePoint(double ATimePoint, bool UseNextBefore) const;

  // Dest := [time since AHeatStart, temperature - InitalTemperature] of row ARow
  // at the time points strictly after AHeatStart. Times in seconds rounded to
  // whole milliseconds, converted to ATimeUnit unless that is CIllegalConvType.
  // InitalTemperature 0 or NaN subtracts nothing. Dest stays as it is for a bad
  // row or when no time point follows AHeatStart.
  void TimeTempData(int ARow, double InitalTemperature, double AHeatStart, TConvType ATimeUnit, TMtx& Dest) const;
  // Temperature of row ARow before heating: column k is the one at AInitialTimePoint
  // or the last before it; the mean of the valid values among the last
  // min(k + 1, ANumMean) columns up to k (the value at k alone for fewer than
  // two). False (and InitialTemperature 0) without such a row or column; NaN
  // when none of the values is valid.
  bool InitialTemperature(int ARow, double AInitialTimePoint, int ANumMean, double& InitialTemperature) const;

  // The part of the test record after the thermal response test: byte
  // SingleEnded, byte UseAverage, double OffsetIn, double OffsetOut, matrix
  // Temperatures, vector Location, vector TimePoint. Reading refuses a matrix
  // whose size does not match the two vectors.
  void WriteCable(BinWriter& S) const;
  void ReadCable(BinReader& S);

  // Multiplies offsets and locations by f (change of map-length unit).
  void ScaleLengths(double f);
};

// The profile of one parameter over depth from a DepthParams matrix (one row per
// depth: λ, depth, ρc, Rb): Dest := [column AValueCol · AValueFactor, column 1 ·
// ADepthFactor]. With APairs the rows are averaged pairwise from both ends (row i
// with row n - 1 - i, the middle row of an odd count unchanged), either with
// MeanOfValid or plainly. Dest stays as it is for an empty matrix.
enum class TDepthPairMean { None, OfValid, Plain };
void TransferDepthParamColumn(const TMtx& ADepthParams, int AValueCol, double AValueFactor, double ADepthFactor,
                              TDepthPairMean APairs, TMtx& Dest);

// ---------------------------------------------------------------------------
// Fit protocol

// The protocol file of the last per-depth fit below the user's local data folder.
QString FitProtocolFileName();
// ANAME without control characters (a TAB or line break would add cells or rows).
QString StripControlChars(const QString& AName);

// Lines of the fit protocol: five header lines, then one line per fitted depth.
// Numbers in the general format of the user's locale.
class TFitProtocol {
public:
  TFitProtocol(const QString& ATestName, const QString& AAnalysisName, int AMaxIterations, double ATolerance);

  void AddDepth(double ADepth, double AInitialTemperature, double ALambda, double ARhoCP, double ARB, double ASSE,
                int ADataPoints);
  const QStringList& Lines() const { return FLines; }
  // Writes the lines (UTF-8, CR LF each) atomically, creating missing folders.
  // Raises EStreamError when the file cannot be written; an old file stays then.
  void SaveToFile(const QString& AFileName) const;

private:
  QStringList FLines;
};

// ---------------------------------------------------------------------------
// Parallel per-depth work

// Runs AJob(i) for every i in [0, ACount) on ParallelThreadCount() threads. Jobs
// must be independent of each other; their results, stored by index, are the
// same as in a serial run. AOnStart(i) is called (from the worker, serialised)
// before job i starts. Before each job the workers look at ACancel; once it is
// set no further job starts and the result is false. The first exception of a
// job stops the others from starting and is rethrown here after all workers
// have ended.
bool RunDepthJobs(int ACount, const std::function<void(int)>& AJob, const std::atomic<bool>* ACancel = nullptr,
                  const std::function<void(int)>& AOnStart = {});

// ---------------------------------------------------------------------------
// The depth-profile test

class TZorv : public TDWQ, public TDepthCable, public IDepthProfileTest {
  DWQ_CLASS(TZorv)
public:
  // A test with empty data, a looped cable at offsets 0 and one depth-temperature
  // analysis, "Tiefe-Temperatur", active.
  TZorv();
  explicit TZorv(TBlank b) : TDWQ(b) {}
  ~TZorv() override;

  // What the analyses read of a depth-profile test.
  const TVec& DepthTimePoints() const override { return TimePoint; }
  double MaximalDepth() override { return TDepthCable::MaximalDepth(); }
  void TransferDepthTempData(TMtx& Dest, int ACol) override { TDepthCable::TransferDepthTempData(Dest, ACol); }

  // The profile of the time point ATimePoint, or of its neighbour before
  // (UseNextBefore) or after it; Dest unchanged when there is none.
  virtual void TransferDepthTempData(TMtx& Dest, double ATimePoint, bool UseNextBefore);
  // Dest := [λ in test units, depth in map-length unit] and [ρc in J/(m³·K),
  // depth] from the analysis's DepthParams; a looped cable with UseAverage
  // averages both legs. Dest unchanged without depth parameters.
  virtual void TransferDepthParamData(const TAnalysis* TheAnalysis, TMtx& Dest) const;
  virtual void TransferDepthRhoCPData(const TAnalysis* TheAnalysis, TMtx& Dest) const;
  // Fits λ, ρc and Rb at every cable position inside the borehole into the
  // active analysis's DepthParams and writes the fit protocol. False, with
  // nothing changed, when OptControl cancels (checked between depths), there
  // is no active analysis or the fit is refused (TZorvDepthFit::Status).
  // Raises when the protocol cannot be written (after DepthParams is complete).
  virtual bool FitData(TOptControl* OptControl);
  // Dest := [time since heating start, temperature - InitalTemperature] at the
  // cable position ALocation (seconds, or the test time unit).
  virtual void GetTimeTempData(double ALocation, double InitalTemperature, TMtx& Dest, bool ConvertInTestTimeUnit);
  // The same after the position's temperature before InitialTimePoint has been
  // determined (0 when there is none).
  virtual void GetTimeDeltaTempData(double ALocation, double InitialTimePoint, TMtx& Dest, bool ConvertInTestTimeUnit,
                                    double& InitialTemperature);
  // Line-source temperature rises (K) at TimeData (s) for the SI parameters;
  // false without a test borehole with radius and length, without times or
  // without a usable heat rate.
  virtual bool GetTheorecialDeltaTemperatures(const TVec& TimeData, TVec* ResultTemperatures, double ARhoCP,
                                              double ALambda, double ARB);
  // Overwrites the test with a synthetic single-ended data set and offers to
  // save it as a text file. False without a test borehole or power series.
  virtual bool MakeSampleData();
  // Only depth-temperature and depth-parameter analyses; null for other types.
  TAnalysis* CreateAnalysis(TAnalysisType AType, const QString& AName) override;
  bool CreatesAnalysisType(TAnalysisType AType) const override {
    return AType == atDepthTemp || AType == atDepthParams;
  }
  void ConvertLengthMap(TConvType NewLength) override;
  // The cable's temperatures follow the unit as the series do.
  void ConvertTemperature(TConvType AUnit) override;
  void Read(BinReader& S) override;
  void Write(BinWriter& S) override;

  // The lines of the synthetic data set's text file.
  QStringList SampleDataLines() const;
};

// A per-depth fit taken apart so that the work can run in a worker thread while
// the test stays untouched: the constructor takes what the fit needs from the
// test and its active analysis (main thread), Run fits the depths in parallel
// (any thread), Apply writes the results back (main thread). The results do not
// depend on the number of threads.
class TZorvDepthFit {
public:
  struct TDepth {
    int LocationIndex = 0;
    double Depth = 0;                // map-length unit
    double InitialTemperature = NaN; // test temperature unit; NaN when missing
    int SeriesRows = 0;              // rows after the exclusion rules
    int UsableRows = 0;              // of those, rows with a valid sample
    bool Attempted = false;          // the analysis's fit was called
    TExternalFitInput Input;
    TExternalFitResult Result;
  };

  // Reads test and analysis; raises when the heat-rate steps cannot be built.
  explicit TZorvDepthFit(TZorv& Zorv);
  // Fits every depth, as many at once as RunDepthJobs runs. False when
  // Control's Cancel was set (the results are then incomplete and must not be
  // applied).
  bool Run(TOptControl* Control);
  // DepthParams, the analysis's parameters, its power type and the protocol;
  // true. A refused run (Status neither converged nor not converged) changes
  // nothing and gives false. Raises when the protocol file cannot be written.
  bool Apply(const QString& ProtocolFileName = FitProtocolFileName());

  bool Valid() const { return FAnalysis != nullptr; }
  // How the run went as a whole: refused for every depth (no position inside
  // the borehole, no radius, length or heat input, no temperature at or
  // before the start of heating at any depth, too few rows at every depth) and
  // why, or converged at one depth at least, or at none.
  TFitStatus Status() const;
  const std::vector<TDepth>& Depths() const { return FDepths; }

private:
  TZorv& FZorv;
  TAnalysis* FAnalysis = nullptr;
  bool FVariablePower = false;
  QString FTestName, FAnalysisName;
  int FMaxIterations = 0;
  double FFitTolerance = 0;
  int FLocationCount = 0;
  TFitStatus FRefusal = fsFailed;  // of the inputs every depth shares
  std::vector<TDepth> FDepths;
};

// Runs the per-depth fit of a depth-profile test in a worker thread (see
// TFitThreadBase; the control's IterationCount is the location being fitted).
// What the fit needs is read when the thread is created; the depth parameters,
// the analysis's values and the protocol are written once every depth is
// fitted. ErrorMessage also tells when the protocol could not be written.
class TFitZORVThread : public TFitThreadBase<TFitZORVThread> {
public:
  // Neither is owned; both must outlive the thread.
  TFitZORVThread(TOptControl& AOptControl, TZorv& The_Zorv, QObject* parent = nullptr);
  ~TFitZORVThread() override;

  TZorv& Zorv() const { return FZorv; }
  // Every depth was fitted, nothing cancelled or refused, and the results are stored.
  bool Applied() const { return FApplied; }
  // How it ended (TZorvDepthFit::Status, or cancelled, or ended by an error).
  // Valid in OnTerminate.
  TFitStatus Status() const;

protected:
  void Work() override;
  void Apply() override;

private:
  TZorv& FZorv;
  std::unique_ptr<TZorvDepthFit> FFit;
  bool FCompleted = false;
  bool FApplied = false;
};
