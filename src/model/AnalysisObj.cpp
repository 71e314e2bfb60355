/*
 * Implements the analysis of a heating test. λ, ρc and Rb are held in the test's power and
 * map-length units, converted to SI on access and rescaled whenever the test changes a unit.
 * RefreshMtx fills the cached result matrices (FMtxList) from the test's temperature, flow, power
 * and reference series, cut to the analysis's time range. It draws the type curve through
 * ModelTemperatures, which evaluates the line or cylinder source for a constant rate or for the
 * heat-rate steps of NormalQhSteps. The axis-range methods read those cached matrices, so they
 * show the state of the last refresh. Rb comes from the user or from temperatures interpolated at
 * RBTime, and WriteData and ReadData keep one field order.
 */
#include "model/AnalysisObj.h"

#include "model/DWQObj.h"
#include "model/DatalistObj.h"
#include "model/ModelStrings.h"
#include "model/ModelUi.h"
#include "model/Settings.h"
#include "model/StreamUtils.h"
#include "model/ThermUtil.h"
#include "platform/core/CoreStrings.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"
#include "platform/core/Prompts.h"
#include "platform/core/VectorState.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Largest / smallest value of a column, NaN values left out; NaN when none.
double ColumnMax(const TMtx& m, int c) {
  double r = NaN;
  for (int i = 0; i < m.Rows(); ++i) {
    const double v = m(i, c);
    // The NaN start is replaced by the first non-NaN value; an empty matrix or an all-NaN column
    // leaves it NaN.
    if (!std::isnan(v) && (std::isnan(r) || v > r)) r = v;
  }
  return r;
}

double ColumnMin(const TMtx& m, int c) {
  double r = NaN;
  for (int i = 0; i < m.Rows(); ++i) {
    const double v = m(i, c);
    if (!std::isnan(v) && (std::isnan(r) || v < r)) r = v;
  }
  return r;
}

// Rounding errors of unit conversions, relative to the value compared.
double TimeTolerance(double v) { return 1e-12 * std::max(1.0, std::fabs(v)); }

// Both read column 0 and need at least one row; every caller in this file checks Rows() > 0 first.
double FirstTime(const TMtx& m) { return m(0, 0); }
double LastTime(const TMtx& m) { return m(m.Rows() - 1, 0); }

// Copies the rows [first, first + count) of the columns 0 and 1.
TMtx TwoColumnRows(const TMtx& m, int first, int count) {
  // A count of 0 or less makes the loop skip and gives an empty matrix of two columns.
  TMtx r(std::max(0, count), 2);
  for (int i = 0; i < count; ++i) {
    r(i, 0) = m(first + i, 0);
    r(i, 1) = m(first + i, 1);
  }
  return r;
}

// [time, column c] of every row; a missing column gives NaN values.
TMtx TimeAndColumn(const TMtx& m, int c, double shift = 0) {
  TMtx r(m.Rows(), 2);
  for (int i = 0; i < m.Rows(); ++i) {
    // The RB matrices pass the heat start as shift; without a heat-power series that start is NaN,
    // so every shifted time is NaN.
    r(i, 0) = m(i, 0) - shift;
    r(i, 1) = c < m.Cols() ? m(i, c) : NaN;
  }
  return r;
}

// The power of a sample from flow (m³/s) and temperatures (°C) in W; the fluid
// is taken at the flow meter's temperature.
double FluidPower(const TDWQ& T, double Q, double TinC, double ToutC) {
  // The sign follows Tin − Tout. For example, Q = 1e-4 m³/s, a 2 K drop and a heat capacity of 4e6
  // J/(m³·K) give 800 W.
  const double Tm = T.Flow->FlowMeterPosition == flAfterHeater ? TinC : ToutC;
  return Q * (TinC - ToutC) * VolumetricHeatCapacity(T.Fluid, Tm);
}

// Axis top of a flow or power series: its constant rate, or the largest value
// of its cut matrix; 1 when there is neither.
template <class TSeries>
double MaxRate(const TSeries* series, const TMtx& cut) {
  if (series) {
    if (series->Constant) {
      // A constant series whose rate is NaN falls through to 1; the cut matrix is not consulted
      // for it.
      if (!std::isnan(series->ConstantRate)) return series->ConstantRate;
    } else if (cut.Rows() > 0) {
      const double v = ColumnMax(cut, 1);
      if (!std::isnan(v)) return v;
    }
  }
  return 1;
}

}  // namespace

QString ShownAxisText(const QString& AStored) {
  // The default captions of new analyses, German and English.
  static const std::pair<const char*, const char*> kDefaults[] = {
      {"Zeit seit Versuchsbeginn", "Time since test start"},
      {"Zeit seit Einschalten der Heizung", "Time since heater on"},
      {"Zeit seit 1. Wasserwechsel", "Time since first fluid exchange"},
      {"Temperatur", "Temperature"},
      {"Durchfluss", "Flow"},
      {"Heizleistung", "Heat power"},
      {"Tiefe", "Depth"},
      {"Wärmeleitfähigkeit", "Thermal conductivity"},
      {"Vol. Wärmekapazität", "Vol. heat capacity"},
  };
  // A stored caption equal to a default in either language is shown in the current language; any
  // caption the user typed is returned unchanged.
  for (const auto& [german, english] : kDefaults)
    if (AStored == QString::fromUtf8(german) || AStored == QString::fromUtf8(english))
      return InterfaceText(german, english);
  return AStored;
}

// ---------------------------------------------------------------- rules and datasets

void TExcludeRule::Assign(const TExcludeRule* Source) {
  // A null source leaves the rule as it is.
  if (!Source) return;
  TimeStart = Source->TimeStart;
  TimeEnd = Source->TimeEnd;
}

void TExcludeRule::Read(BinReader& S) {
  // Read and Write keep the same order, start before end.
  TimeStart = S.ReadDouble();
  TimeEnd = S.ReadDouble();
}

void TExcludeRule::Write(BinWriter& S) {
  S.WriteDouble(TimeStart);
  S.WriteDouble(TimeEnd);
}

QString TDatasetItem::TextDescription() const {
  // A non-finite value shows as an empty text, not as "nan" or "inf".
  if (!std::isfinite(NumValue)) return QString();
  return FloatToStrG(NumValue);
}

void TDatasetItem::Read(BinReader& S) {
  NumValue = S.ReadDouble();
  // The index is not part of the record; -1 marks it unresolved until RefreshDatasets maps the
  // time onto a depth time point.
  IndexValue = -1;
}

void TDatasetItem::Write(BinWriter& S) { S.WriteDouble(NumValue); }

QString TDatasetTimeItem::TextDescription() const { return QStringLiteral("t = ") + TDatasetItem::TextDescription(); }

// Merges consecutive rows whose rate stays within ADelta of the last kept rate. The kept row takes
// the time of the last merged row but keeps its own rate. Trace with ADelta 0.5:
// (0,10),(60,10.2),(120,11),(180,11.1) gives (60,10),(180,11) and returns 2. Only columns 0 and 1
// survive.
int ReducePowerSteps(TMtx& AMtx, double ADelta) {
  const int rows = AMtx.Rows();
  // A matrix without a rate column has no steps to merge.
  if (!(ADelta > 0) || rows == 0 || AMtx.Cols() < 2) return rows;
  TMtx w(rows, 2);
  w(0, 0) = AMtx(0, 0);
  w(0, 1) = AMtx(0, 1);
  double ref = AMtx(0, 1);
  int k = 0;
  for (int a = 1; a < rows; ++a) {
    const double rate = AMtx(a, 1);
    // A NaN rate makes this comparison false, so such a row is merged into the current step.
    if (std::fabs(rate - ref) >= ADelta) {
      ++k;
      w(k, 0) = AMtx(a, 0);
      w(k, 1) = rate;
      ref = rate;
    } else {
      w(k, 0) = AMtx(a, 0);
    }
  }
  w.Resize(k + 1, 2);
  AMtx = std::move(w);
  return k + 1;
}

// ---------------------------------------------------------------- construction

TAnalysis::TAnalysis(TBlank) {}

// With a test the standard values are taken as SI and converted into the test's units, and the
// matrices are computed at once. Without a test they are stored as they are, because there are no
// units to convert by.
TAnalysis::TAnalysis(TTest* ATest) {
  AnalysisType = atDocument;
  Name = InterfaceText("Neue Auswertung", "New analysis");
  Date = DateToOle(QDate::currentDate());
  TimeRange = trAll;
  Test = ATest;
  ViewData = true;
  ViewTypecurve = true;
  MarkerSize = 7;
  CalcMeth = cmLineSource;
  FillQColor = clBlue;
  LineWidth = 3;
  DrawWaterlevelLine = true;
  DrawDatapoints = true;
  TopAxisText = InterfaceText("Zeit seit Versuchsbeginn", "Time since test start");
  LeftAxisText = InterfaceText("Temperatur", "Temperature");
  QAxisText = InterfaceText("Durchfluss", "Flow");
  PowerAxisText = InterfaceText("Heizleistung", "Heat power");
  ShowTempIn = ShowTempOut = ShowTempDiff = ShowFlow = ShowPowerMeasured = true;
  RBTime = 0;
  RBUser = NaN;
  RadiusType = rtDoubleU;
  UserRadius = NaN;
  PowerType = ptSingleValue;
  if (Test) {
    SetNormalLambda(LambdaStd);
    SetNormalRhoCP(RhoCPStd);
    RefreshMtx();
  } else {
    Lambda = LambdaStd;
    FRhoCP = RhoCPStd;
  }
}

TAnalysis::~TAnalysis() = default;

// ---------------------------------------------------------------- the test's units

TDWQ* TAnalysis::DWQ() const { return dynamic_cast<TDWQ*>(Test); }

TBorehole* TAnalysis::TestBorehole() const {
  TDWQ* T = DWQ();
  return T ? T->TestBorehole() : nullptr;
}

// Without a test the default units apply, so the SI getters still return finite values.
TConvType TAnalysis::UnitT() const { return Test ? Test->Unit_T : DefaultUnitTime; }
TConvType TAnalysis::UnitLMap() const { return Test ? Test->Unit_LMap : DefaultUnitMap; }
TConvType TAnalysis::UnitDis() const { return Test ? Test->Unit_Dis : DefaultUnitFlow; }

TConvType TAnalysis::UnitPower() const {
  TDWQ* T = DWQ();
  return T ? T->Unit_Power : DefaultUnitPower;
}

TConvType TAnalysis::UnitTemperature() const {
  TDWQ* T = DWQ();
  return T ? T->Unit_Temperature : DefaultUnitTemperature;
}

// ---------------------------------------------------------------- parameters in SI

// The getters are the exact inverses of the setters: a length unit other than
// the metre divides by the size of one test unit in metres.
double TAnalysis::GetNormalLambda() const {
  return Convert(Lambda, UnitPower(), ctWatt) / Convert(1, UnitLMap(), ctMeter);
}

void TAnalysis::SetNormalLambda(double Value) {
  Lambda = Convert(Value, ctWatt, UnitPower()) / Convert(1, ctMeter, UnitLMap());
}

double TAnalysis::GetNormalRhoCP() const {
  // ρc is per volume, so the length factor enters cubed: with one map unit = 2 m, a stored 8
  // becomes 1 per cubic metre.
  const double f = Convert(1, UnitLMap(), ctMeter);
  return Convert(FRhoCP, UnitPower(), ctWatt) / (f * f * f);
}

void TAnalysis::SetNormalRhoCP(double Value) {
  const double f = Convert(1, ctMeter, UnitLMap());
  FRhoCP = Convert(Value, ctWatt, UnitPower()) / (f * f * f);
}

double TAnalysis::GetNormalRB() const {
  // Rb is length·K per power, so the length is converted up and divided by the size of one power
  // unit in watts.
  return Convert(GetRB(), UnitLMap(), ctMeter) / Convert(1, UnitPower(), ctWatt);
}

void TAnalysis::SetNormalRB(double Value) {
  // Setting an SI Rb also switches the analysis to the user's Rb, so GetRB no longer computes it
  // from temperatures.
  UseRBUser = true;
  RBUser = Convert(Value, ctMeter, UnitLMap()) / Convert(1, ctWatt, UnitPower());
}

double TAnalysis::Radius() const {
  // A user radius is returned as stored, in metres, whatever the borehole says.
  if (RadiusType == rtUser) return UserRadius;
  const TBorehole* b = TestBorehole();
  if (!b) return NaN;
  // Inner radius of the casing; the U-tube variants scale it by √2 or 2.
  const double ri = b->CasingRadius - b->CasingThickness;
  switch (RadiusType) {
    case rtSingleU:
      return ri * std::numbers::sqrt2;
    case rtDoubleU:
      return ri * 2;
    case rtBorehole:
      return b->BoringRadius;
    case rtCasing:
      return b->CasingRadius * 2;
    case rtUser:
      break;
  }
  // Reached only for a value outside the listed radius types.
  return UserRadius;
}

bool TAnalysis::WellIsUsed(TWell*) const { return false; }

// ---------------------------------------------------------------- unit changes

void TAnalysis::ConvertLength(TConvType) {}

void TAnalysis::ConvertTemperature(TConvType) {}

void TAnalysis::ConvertDischarge(TConvType) {}

// The parameters keep their physical value for every kind of analysis; the
// depth parameters are held in SI and need nothing.
void TAnalysis::ConvertLengthMap(TConvType NewLength) {
  // f counts new units per old unit. λ (per length) divides by f, ρc by f³, and Rb multiplies by
  // f. With f = 100, λ = 2 becomes 0.02; a NaN RBUser stays NaN.
  const double f = Convert(1, UnitLMap(), NewLength);
  Lambda = Lambda / f;
  FRhoCP = FRhoCP / (f * f * f);
  RBUser = RBUser * f;
}

// Likewise for every kind of analysis, so that no stored value changes its meaning.
void TAnalysis::ConvertPower(TConvType NewPower) {
  // λ and ρc carry the power unit in the numerator and convert like a power; Rb carries it in the
  // denominator and divides by one old unit expressed in the new one.
  const TConvType P = UnitPower();
  Lambda = Convert(Lambda, P, NewPower);
  FRhoCP = Convert(FRhoCP, P, NewPower);
  RBUser = RBUser / Convert(1, P, NewPower);
}

void TAnalysis::ConvertTime(TConvType NewTime) {
  // Without a test UnitT is only the default, so no stored time is rescaled.
  if (!Test) return;
  const TConvType T = UnitT();
  TimeStart = Convert(TimeStart, T, NewTime);
  TimeEnd = Convert(TimeEnd, T, NewTime);
  RBTime = Convert(RBTime, T, NewTime);
  // Dataset times and rule ends are in the test's time unit as well, so they move with it;
  // RefreshDatasets and ApplyRules compare them in that unit.
  for (int i = 0; i < FDatasets.Count(); ++i) {
    TDatasetItem* d = FDatasets.Item(i);
    d->NumValue = Convert(d->NumValue, T, NewTime);
  }
  for (int i = 0; i < FRules.Count(); ++i) {
    TExcludeRule* r = FRules.Item(i);
    r->TimeStart = Convert(r->TimeStart, T, NewTime);
    r->TimeEnd = Convert(r->TimeEnd, T, NewTime);
  }
}

// ---------------------------------------------------------------- result matrices

void TAnalysis::ExtractPositiveRows(const TMtx* Source, TMtx* Target) const {
  // Keeps [time, column 1] of the rows whose column 3 is above 0. A source with three columns or
  // fewer, or with NaN there, yields an empty target.
  if (!Source || !Target) return;
  TMtx r(Source->Rows(), 2);
  int k = 0;
  for (int i = 0; i < Source->Rows(); ++i) {
    if (Source->Cols() > 3 && (*Source)(i, 3) > 0) {
      r(k, 0) = (*Source)(i, 0);
      r(k, 1) = (*Source)(i, 1);
      ++k;
    }
  }
  r.Resize(k, 2);
  *Target = std::move(r);
}

void TAnalysis::ApplyTimeRange(const TMtx* Source, TMtx* Target) const {
  if (!Source || !Target) return;
  const TMtx& s = *Source;
  const int rows = s.Rows();
  // A range that holds no row gives an empty matrix, not the previous content.
  *Target = TMtx();
  if (rows == 0) return;
  // The cuts take contiguous blocks, so they assume ascending times. With times 0, 10, 20, 30:
  // trBefore with TimeEnd 15 keeps 0 and 10, and trBetween with 5 … 25 keeps 10 and 20. Both ends
  // are inclusive.
  switch (TimeRange) {
    case trAll:
      *Target = TwoColumnRows(s, 0, rows);
      break;
    case trBefore: {
      int n = 0;
      for (int i = 0; i < rows; ++i)
        if (s(i, 0) <= TimeEnd) ++n;
      if (n > 0) *Target = TwoColumnRows(s, 0, n);
      break;
    }
    case trAfter: {
      int n = 0, first = -1;
      for (int i = 0; i < rows; ++i)
        if (s(i, 0) >= TimeStart) {
          if (first < 0) first = i;
          ++n;
        }
      // The min keeps the block inside the matrix when rows at or after TimeStart are not all at
      // its end.
      if (n > 0) *Target = TwoColumnRows(s, first, std::min(n, rows - first));
      break;
    }
    case trBetween: {
      int last = -1, first = -1;
      for (int i = 0; i < rows; ++i) {
        if (s(i, 0) <= TimeEnd) last = i;
        if (first < 0 && s(i, 0) >= TimeStart) first = i;
      }
      // A start later than the end leaves first > last, and the target stays empty.
      if (last >= 0 && first >= 0 && last >= first) *Target = TwoColumnRows(s, first, last - first + 1);
      break;
    }
  }
}

void TAnalysis::RefreshPendingMtx() const {
  // The flag is cleared before computing, so an exception leaves it cleared and the matrices as
  // far as RefreshMtx got.
  FMtxPending = false;
  try {
    // Computing fills the cache behind the const accessors.
    const_cast<TAnalysis*>(this)->RefreshMtx();
  } catch (const std::exception&) {
    // As when the test was bound: an analysis that cannot compute still opens.
  }
}

void TAnalysis::RefreshMtx() {
  EnterEngine();
  FMtxPending = false;
  TDWQ* T = DWQ();
  // Without a test of this kind or a temperature series, every cached matrix keeps its previous
  // content.
  if (!T || !T->Temperature) return;
  // S and E stay NaN without a heat-power series, which makes every τ NaN. Then no row passes the
  // bounds below and the ΔT matrix is empty.
  const double S = T->HeatPower ? T->HeatPower->StartTime : NaN;
  const double E = T->HeatPower ? T->HeatPower->EndTime : NaN;
  const double R = RBTime;

  const TMtx& tm = T->Temperature->MTX();
  if (T->Temperature->Count() == 0 || tm.Rows() == 0) {
    // An empty temperature series clears every matrix derived from it, so no stale curve survives.
    for (TMtxIndex i : {miTIn, miTOut, miTDiff, miTInRB, miTOutRB, miDeltaT, miPowerCalc}) ClearMtx(i);
  } else {
    FMtxList[miTIn] = TimeAndColumn(tm, 1);
    FMtxList[miTOut] = TimeAndColumn(tm, 2);
    FMtxList[miTDiff] = TimeAndColumn(tm, 4);
    FMtxList[miTInRB] = TimeAndColumn(tm, 1, S);
    FMtxList[miTOutRB] = TimeAndColumn(tm, 2, S);
    FMtxList[miPowerCalc] = TimeAndColumn(tm, 5);
    // Time since the first fluid exchange: the lower bound excluded, the upper included.
    const double lower = (TimeRange == trAfter || TimeRange == trBetween) ? TimeStart - R - S : 0;
    const double upper = (TimeRange == trBefore || TimeRange == trBetween) ? TimeEnd - R - S : E - R - S;
    TMtx d(tm.Rows(), 2);
    int k = 0;
    for (int i = 0; i < tm.Rows(); ++i) {
      const double tau = tm(i, 0) - S - R;
      if (tau > lower && tau <= upper) {
        d(k, 0) = tau;
        // A temperature matrix with three columns or fewer gives NaN differences, which
        // KeepUsableRows drops before a fit.
        d(k, 1) = tm.Cols() > 3 ? tm(i, 3) : NaN;
        ++k;
      }
    }
    d.Resize(k, 2);
    FMtxList[miDeltaT] = std::move(d);
  }

  // A missing or empty series, or one without a value column, clears its matrix instead of cutting
  // it.
  auto cut = [this](TDatalist* list, TMtxIndex target) {
    if (!list || list->Count() == 0) {
      ClearMtx(target);
      return;
    }
    if (list->MTX().Cols() < 2)
      ClearMtx(target);
    else
      ApplyTimeRange(&list->MTX(), &FMtxList[target]);
  };
  cut(T->Flow.get(), miFlow);
  cut(T->HeatPower.get(), miPower);
  cut(T->Ref1.get(), miRef1);
  cut(T->Ref2.get(), miRef2);

  // Cleared first, so every path that cannot draw a curve leaves it empty.
  ClearMtx(miTypeCurve);
  const TMtx& dT = FMtxList[miDeltaT];
  if (dT.Rows() > 0) {
    double tau0 = NaN;
    for (int i = 0; i < dT.Rows(); ++i)
      if (dT(i, 0) > 0) {
        tau0 = dT(i, 0);
        break;
      }
    const double tau1 = LastTime(dT);
    if (tau0 > 0 && tau0 < tau1) {
      TVec times(TypeCurvePoints), values;
      // Evenly spaced points; the last one is set to tau1 exactly, so that rounding in the step
      // does not end the curve short of the data.
      for (int k = 0; k < TypeCurvePoints; ++k) times[k] = tau0 + k * (tau1 - tau0) / (TypeCurvePoints - 1);
      times[TypeCurvePoints - 1] = tau1;
      // times is both input and DrawnAt: for steps the points may be moved onto the steps' grid
      // and written back into it, in the test's time unit.
      ModelTemperatures(times, values, &times);
      // Drawn on the scale of the measured differences, in the test's unit.
      const double toKelvin = TemperatureDifferenceToKelvin(UnitTemperature());
      // The model is in kelvin; dividing by the kelvin per unit puts the curve on the scale of the
      // measured differences.
      for (double& v : values) v /= toKelvin;
      TMtx curve(TypeCurvePoints, 2);
      curve.SetCol(0, times);
      curve.SetCol(1, values);
      FMtxList[miTypeCurve] = std::move(curve);
    }
  }
}

bool TAnalysis::CalculateTemperatures(const TVec& Times, TVec& Temperatures) {
  EnterEngine();
  return ModelTemperatures(Times, Temperatures);
}

bool TAnalysis::ModelTemperatures(const TVec& Times, TVec& Temperatures, TVec* DrawnAt) {
  // An empty input returns false and leaves Temperatures untouched; every other path returns true.
  if (Times.empty()) return false;
  const int n = static_cast<int>(Times.size());
  TVec tau(n);
  const TConvType unitT = UnitT();
  for (int i = 0; i < n; ++i) tau[i] = Convert(Times[i], unitT, ctSecond);
  // DrawnAt starts as the input times and is overwritten only when the step evaluation moves the
  // points.
  if (DrawnAt && DrawnAt != &Times) *DrawnAt = Times;
  Temperatures.assign(n, 0.0);

  const double Rb = GetNormalRB();
  const double r = Radius();
  const double lambda = GetNormalLambda();
  const double rhoC = GetNormalRhoCP();
  const double q = GetNormalQH();
  const TBorehole* b = TestBorehole();
  // Without a borehole the length is NaN, and so is every value that depends on it.
  const double H = b ? b->CasingLength : NaN;
  const TResponseModel model(CalcMeth, rhoC, Rb, lambda, r, H);

  TMtx steps;
  const bool variable = PowerType == ptDirectVar || PowerType == ptTempVar;
  if (variable) {
    // FNumberPowerSteps keeps the count after the delta filter; EditCalculation shows it in the
    // dialog.
    GetNormalQhMTX(steps, PowerType);
    ReducePowerSteps(steps, PowerDeltaFilter);
    FNumberPowerSteps = steps.Rows();
  }
  // Each point is an independent model evaluation written to its own slot.
  // The cylinder source and the step superposition are costly enough to share
  // out; the constant line source is not.
  const bool costly = CalcMeth == cmZylinder || (variable && steps.Rows() > 8);
  const int grain = costly ? 16 : n;
  // A curve over many steps of the cylinder source integrates once per point
  // and step: its kernel is tabulated once over the lags the points can have
  // (from a small fraction of the latest time up to it) instead.
  if (DrawnAt && variable && CalcMeth == cmZylinder && steps.Rows() > TabulateFromSteps) {
    const double tMax = *std::max_element(tau.begin(), tau.end());
    // The table spans the lags from tMax·1e-9 up to tMax, which covers every lag between a point
    // and an earlier step.
    const TTabulatedKernel table(model, tMax * 1e-9, tMax);
    table.ResponsesSteps(steps, tau, Temperatures);
    return true;
  }
  // Any other sum over steps is evaluated as the fit evaluates it, at the
  // cost of one step of the fit: exact responses once per point and step
  // take minutes over the thousands of steps of a measured power, and even
  // the line source's 5000 points of a drawn curve stop the window for a
  // second over them: its points move onto the steps' grid, where the
  // evaluation convolves.
  if (variable) {
    // When the evaluation reports that it moved the points, tau holds them in seconds, and they
    // are converted back to the test's unit into DrawnAt.
    if (StepsAsTheFit(steps, tau, Temperatures, DrawnAt != nullptr))
      for (int i = 0; i < n; ++i) (*DrawnAt)[i] = Convert(tau[i], ctSecond, unitT);
    return true;
  }
  // Only the constant rate reaches this loop, with q in W per metre from GetNormalQH.
  ParallelFor(n, grain, [&](int begin, int end) {
    for (int i = begin; i < end; ++i)
      Temperatures[i] = variable ? model.ResponseSteps(steps, tau[i]) : model.Response(q, tau[i]);
  });
  return true;
}

// ---------------------------------------------------------------- axis ranges

double TAnalysis::MaxTime() const {
  double r = 0;
  switch (AnalysisType) {
    case atRB:
      // The axis covers three times the theoretical fluid-exchange time, or falls back to 1 when
      // that time is 0.
      r = 3 * GetTheoRBTime();
      break;
    case atDepthTemp: {
      if (FDatasets.Count() == 0) return 1;
      auto* z = dynamic_cast<IDepthProfileTest*>(Test);
      for (int i = 0; i < FDatasets.Count(); ++i) {
        // Datasets whose time matched no depth time point keep index -1 and are skipped.
        const int col = FDatasets.Item(i)->IndexValue;
        if (col == -1 || !z) continue;
        TMtx profile;
        z->TransferDepthTempData(profile, col);
        const double v = profile.Cols() > 0 ? ColumnMax(profile, 0) : NaN;
        if (v > r) r = v;
      }
      break;
    }
    case atDepthParams:
      if (DepthParams.Rows() == 0 || DepthParams.Cols() < 1) return 1;
      // The axis shows λ in the test's units.
      r = Convert(ColumnMax(DepthParams, 0), ctWatt, UnitPower()) / Convert(1, ctMeter, UnitLMap());
      break;
    case atDocument:
    case atParams: {
      double e[5] = {0, 0, 0, 0, 0};
      const bool doc = AnalysisType == atDocument;
      // Hidden or empty series keep 0 in e, so the result is never below 0; parameter analyses
      // look at the temperatures only.
      if (MtxTIn().Rows() > 0 && (!doc || ShowTempIn || ShowTempOut || ShowTempDiff)) e[0] = LastTime(MtxTIn());
      if (doc) {
        if (MtxFlow().Rows() > 0 && ShowFlow) e[1] = LastTime(MtxFlow());
        if (MtxPower().Rows() > 0 && ShowPowerMeasured) e[2] = LastTime(MtxPower());
        if (MtxRef1().Rows() > 0 && ShowRef1) e[3] = LastTime(MtxRef1());
        if (MtxRef2().Rows() > 0 && ShowRef2) e[4] = LastTime(MtxRef2());
      }
      r = e[0];
      for (double v : e)
        if (v > r) r = v;
      break;
    }
  }
  // A zero or NaN end gives 1, so the axis never has zero length.
  return (r == 0 || std::isnan(r)) ? 1 : r;
}

double TAnalysis::MinTime() const {
  double r = 0;
  switch (AnalysisType) {
    case atRB:
      r = 0;
      break;
    case atParams:
      // Parameter analyses start their axis at the first τ of the fitted differences.
      r = MtxDeltaT().Rows() > 0 ? FirstTime(MtxDeltaT()) : 0;
      break;
    case atDepthTemp:
    case atDepthParams:
      r = MtxTIn().Rows() > 0 ? std::min(0.0, FirstTime(MtxTIn())) : 0;
      break;
    case atDocument: {
      double e[5] = {0, 0, 0, 0, 0};
      // Hidden series keep 0 in e, so the start is above 0 only when every series is shown and all
      // start later.
      if (MtxTIn().Rows() > 0 && (ShowTempIn || ShowTempOut || ShowTempDiff)) e[0] = FirstTime(MtxTIn());
      if (MtxFlow().Rows() > 0 && ShowFlow) e[1] = FirstTime(MtxFlow());
      if (MtxPower().Rows() > 0 && ShowPowerMeasured) e[2] = FirstTime(MtxPower());
      if (MtxRef1().Rows() > 0 && ShowRef1) e[3] = FirstTime(MtxRef1());
      if (MtxRef2().Rows() > 0 && ShowRef2) e[4] = FirstTime(MtxRef2());
      r = e[0];
      for (double v : e)
        if (v < r) r = v;
      break;
    }
  }
  return std::isnan(r) ? 0 : r;
}

double TAnalysis::MaxTemperature() const {
  switch (AnalysisType) {
    case atDocument: {
      // The early return looks at the inlet and reference series only; outlet and difference still
      // count inside take.
      if (MtxTIn().Rows() == 0 && MtxRef1().Rows() == 0 && MtxRef2().Rows() == 0) return 1;
      double r = NaN;
      int count = 0;
      auto take = [&](const TMtx& m, bool shown) {
        if (!shown || m.Rows() == 0) return;
        ++count;
        const double v = ColumnMax(m, 1);
        if (!std::isnan(v) && (std::isnan(r) || v > r)) r = v;
      };
      take(MtxTIn(), ShowTempIn);
      take(MtxTOut(), ShowTempOut);
      take(MtxTDiff(), ShowTempDiff);
      take(MtxRef1(), ShowRef1);
      take(MtxRef2(), ShowRef2);
      // No shown series, or only NaN values, gives 1.
      if (count == 0 || std::isnan(r)) return 1;
      return r;
    }
    case atRB: {
      const double m = MaxTime();
      if (std::isnan(m)) return 1;
      double r = 1.0;
      const TMtx& t = MtxTInRB();
      for (int i = 0; i < t.Rows(); ++i) {
        const double time = t(i, 0);
        // The scan stops at the first time beyond the axis end, so it assumes ascending times;
        // values from τ ≥ 0 only count, and the result is at least 1.
        if (time > m) break;
        if (time >= 0 && t(i, 1) > r) r = t(i, 1);
      }
      return r;
    }
    case atParams: {
      double r = 1.0;
      const TMtx& d = MtxDeltaT();
      for (int i = 0; i < d.Rows(); ++i)
        if (d(i, 1) > r) r = d(i, 1);
      return r;
    }
    case atDepthTemp:
    case atDepthParams: {
      auto* z = dynamic_cast<IDepthProfileTest*>(Test);
      // Depth analyses put the depth on this axis, from the test's deepest point.
      return z ? z->MaximalDepth() : 1;
    }
  }
  return 1;
}

double TAnalysis::MinTemperature(bool) const {
  switch (AnalysisType) {
    case atDocument: {
      if (MtxTIn().Rows() == 0 && MtxRef1().Rows() == 0 && MtxRef2().Rows() == 0) return 0;
      double r = NaN;
      auto take = [&](const TMtx& m, bool shown) {
        if (!shown || m.Rows() == 0) return;
        const double v = ColumnMin(m, 1);
        if (!std::isnan(v) && (std::isnan(r) || v < r)) r = v;
      };
      take(MtxTIn(), ShowTempIn);
      take(MtxTOut(), ShowTempOut);
      take(MtxTDiff(), ShowTempDiff);
      take(MtxRef1(), ShowRef1);
      take(MtxRef2(), ShowRef2);
      return std::isnan(r) ? 0 : r;
    }
    case atRB: {
      const double m = MaxTime();
      if (std::isnan(m)) return 70;
      // Starts at 70, so the result is never above 70; only outlet temperatures in [0, MaxTime]
      // can lower it.
      double r = 70.0;
      const TMtx& t = MtxTOutRB();
      for (int i = 0; i < t.Rows(); ++i) {
        const double time = t(i, 0);
        if (time > m) break;
        if (time >= 0 && t(i, 1) < r) r = t(i, 1);
      }
      return r;
    }
    default:
      return 0;
  }
}

double TAnalysis::MaxFlow() const {
  const TDWQ* T = DWQ();
  return MaxRate(T ? T->Flow.get() : nullptr, MtxFlow());
}

double TAnalysis::MinFlow() const { return 0; }

double TAnalysis::MaxPower() const {
  const TDWQ* T = DWQ();
  return MaxRate(T ? T->HeatPower.get() : nullptr, MtxPower());
}

double TAnalysis::MinPower() const { return 0; }

double TAnalysis::MaxRhoCP() const {
  if (DepthParams.Rows() == 0 || DepthParams.Cols() < 3) return 1;
  const double v = ColumnMax(DepthParams, 2);
  // Column 2 holds ρc in SI; the axis shows it divided by 10^6.
  return std::isnan(v) ? 1 : v / 1e6;
}

// ---------------------------------------------------------------- heat input and Rb

double TAnalysis::FlowForPower(double t, double Qm, bool AUseAverageFlow) const {
  // Callers check that the test and its flow exist before calling. The result is in m³/s, and Qm
  // already is.
  TDWQ* T = DWQ();
  // A constant flow is its rate; a measured one its mean or nearest sample.
  if (T->Flow->Constant) return Convert(T->Flow->ConstantRate, UnitDis(), ctCubicMeterPerSecond);
  if (AUseAverageFlow) return Qm;
  return Convert(T->Flow->NearestValue(t), UnitDis(), ctCubicMeterPerSecond);
}

double TAnalysis::MeanPowerFromTemperatures() const {
  TDWQ* T = DWQ();
  // Preconditions as for FlowForPower, plus a heat-power and a temperature series, all checked by
  // NormalQHOfType.
  const double S = T->HeatPower->StartTime, E = T->HeatPower->EndTime;
  const double Qm =
      UseAverageFlow && !T->Flow->Constant ? Convert(T->Flow->Average(S, E), UnitDis(), ctCubicMeterPerSecond) : NaN;
  const TMtx& tm = T->Temperature->MTX();
  const TConvType unitTemp = UnitTemperature();
  double sum = 0, prevTau = 0;
  bool any = false;
  for (int i = 0; i < tm.Rows(); ++i) {
    const double t = tm(i, 0);
    // Only samples in (S, E] count; each one weighs by the time since the previous sample, and the
    // first by the time since S.
    if (!(t > S && t <= E)) continue;
    const double tau = t - S;
    const double TinC = Convert(tm(i, 1), unitTemp, ctCelsius);
    const double ToutC = Convert(tm(i, 2), unitTemp, ctCelsius);
    const double P = FluidPower(*T, FlowForPower(t, Qm, UseAverageFlow), TinC, ToutC);
    sum += (tau - prevTau) * P;
    prevTau = tau;
    any = true;
  }
  if (!any) return 0;
  // Divided by the whole heating time. For example, with S = 0 and E = 10, samples at 5 (100 W)
  // and 10 (200 W) give (5·100 + 5·200) / 10 = 150 W; the time unit cancels.
  return sum / (E - S);
}

double TAnalysis::GetNormalQH() const { return NormalQHOfType(PowerType); }

double TAnalysis::NormalQHOfType(TPowerType APowerType) const {
  try {
    TDWQ* T = DWQ();
    const TBorehole* b = TestBorehole();
    if (!T || !b || !T->HeatPower) return 0;
    double P = 0;
    switch (APowerType) {
      case ptSingleValue:
      case ptDirectMean:
        P = Convert(T->HeatPower->AveragePower(), UnitPower(), ctWatt);
        break;
      case ptTempMean:
        if (!T->Temperature || !T->Flow) return 0;
        P = MeanPowerFromTemperatures();
        break;
      case ptDirectVar:
      case ptTempVar:
        // Variable types have no single rate; their steps come from NormalQhSteps.
        return 0;
    }
    // W per metre of the casing length, the rate the model takes. A failure anywhere returns 0,
    // which FitParameters refuses as no heat input.
    return P / b->CasingLength;
  } catch (const std::exception&) {
    return 0;
  }
}

void TAnalysis::GetNormalQhMTX(TMtx& ResultMtx, TPowerType APowerType) const {
  NormalQhSteps(ResultMtx, APowerType, UseAverageFlow);
}

// Counts the steps a type and filter would give without changing the analysis; the calculation
// dialog calls it through its callback.
int TAnalysis::CountPowerSteps(TPowerType APowerType, double ADeltaFilter, bool AUseAverageFlow) const {
  EnterEngine();
  if (APowerType != ptDirectVar && APowerType != ptTempVar) return 0;
  TMtx steps;
  try {
    NormalQhSteps(steps, APowerType, AUseAverageFlow);
  } catch (const EDwqError&) {
    return 0;  // no test, borehole or series to make them of
  }
  return ReducePowerSteps(steps, ADeltaFilter);
}

void TAnalysis::NormalQhSteps(TMtx& ResultMtx, TPowerType APowerType, bool AUseAverageFlow) const {
  if (APowerType != ptDirectVar && APowerType != ptTempVar) return;
  TDWQ* T = DWQ();
  const TBorehole* b = TestBorehole();
  if (!T || !T->HeatPower) throw EDwqError(QStringLiteral("No test for the heat-rate steps"));
  if (!b) throw EDwqError(QStringLiteral("No test borehole for the heat-rate steps"));
  const double H = b->CasingLength;
  const TConvType unitT = UnitT();
  const double S = T->HeatPower->StartTime;
  // Step times count in seconds from the heating start plus RBTime, the origin of the fit's τ;
  // rows at or before it are dropped.
  const double shift = Convert(S + RBTime, unitT, ctSecond);

  if (APowerType == ptDirectVar) {
    const TMtx& pm = T->HeatPower->MTX();
    const TConvType unitP = UnitPower();
    TMtx r(pm.Rows(), 2);
    int k = 0;
    for (int i = 0; i < pm.Rows(); ++i) {
      const double time = Convert(pm(i, 0), unitT, ctSecond) - shift;
      if (!(time > 0)) continue;
      r(k, 0) = time;
      // Each rate is divided by the casing length to give W per metre.
      r(k, 1) = Convert(pm(i, 1), unitP, ctWatt) / H;
      ++k;
    }
    r.Resize(k, 2);
    ResultMtx = std::move(r);
    return;
  }

  if (!T->Temperature || !T->Flow) throw EDwqError(QStringLiteral("No series for the heat-rate steps"));
  // The average flow is taken over the same span as the steps, from S + RBTime to the heating end.
  const double Qm = AUseAverageFlow && !T->Flow->Constant
                        ? Convert(T->Flow->Average(S + RBTime, T->HeatPower->EndTime), UnitDis(),
                                  ctCubicMeterPerSecond)
                        : NaN;
  const TMtx& tm = T->Temperature->MTX();
  const TConvType unitTemp = UnitTemperature();
  TMtx r(tm.Rows(), 2);
  int k = 0;
  for (int i = 0; i < tm.Rows(); ++i) {
    const double time = Convert(tm(i, 0), unitT, ctSecond) - shift;
    if (!(time > 0)) continue;
    // The row's own time on the test axis.
    const double t = S + RBTime + Convert(time, ctSecond, unitT);
    const double TinC = Convert(tm(i, 1), unitTemp, ctCelsius);
    const double ToutC = Convert(tm(i, 2), unitTemp, ctCelsius);
    r(k, 0) = time;
    r(k, 1) = FluidPower(*T, FlowForPower(t, Qm, AUseAverageFlow), TinC, ToutC) / H;
    ++k;
  }
  r.Resize(k, 2);
  ResultMtx = std::move(r);
}

double TAnalysis::GetFlowAtTime(double ATime) const {
  TDWQ* T = DWQ();
  if (!T || !T->Flow) return 0;
  // The value is in the test's flow unit; GetPowerAtTime converts it.
  if (T->Flow->Constant) return T->Flow->ConstantRate;
  const TMtx& f = MtxFlow();
  if (f.Rows() == 0) return 0;
  const double S = T->HeatPower ? T->HeatPower->StartTime : NaN;
  // ATime counts from the heating start. The first sample at or after it is taken; a NaN start or
  // a time past the last sample gives 0.
  for (int i = 0; i < f.Rows(); ++i)
    if (f(i, 0) >= ATime + S) return f(i, 1);
  return 0;
}

bool TAnalysis::InterpolateAtTime(const TMtx* AMtx, double& AValue, double ATime) {
  if (!AMtx || AMtx->Rows() == 0 || AMtx->Cols() < 2) return false;
  const TMtx& m = *AMtx;
  int equal = 0, equalRow = -1;
  for (int i = 0; i < m.Rows(); ++i)
    if (m(i, 0) == ATime) {
      ++equal;
      equalRow = i;
    }
  // A single exact match is returned as it is. With duplicate times the interpolation runs instead
  // and uses the last of them as the lower end.
  if (equal == 1) {
    AValue = m(equalRow, 1);
    return true;
  }
  int i = 0;
  while (i < m.Rows() && !(m(i, 0) > ATime)) ++i;
  // A time before the first row, or at or after the last without an exact single match, cannot be
  // interpolated.
  if (i == m.Rows() || i == 0) return false;
  const double c = (m(i, 1) - m(i - 1, 1)) / (m(i, 0) - m(i - 1, 0));
  // The line through the neighbours. For example, (0,10) and (10,20) at time 4 give c = 1 and 4 +
  // (20 − 10) = 14.
  AValue = ATime * c + (m(i, 1) - m(i, 0) * c);
  return true;
}

double TAnalysis::GetPowerAtTime(double ATime) const {
  double Tin = NaN, Tout = NaN;
  // Both temperatures come from the RB matrices, whose times count from the heating start, as
  // ATime does.
  if (!InterpolateAtTime(&MtxTInRB(), Tin, ATime) || !InterpolateAtTime(&MtxTOutRB(), Tout, ATime)) return NaN;
  try {
    TDWQ* T = DWQ();
    if (!T || !T->Flow) return NaN;
    const TConvType unitTemp = UnitTemperature();
    const double TinC = Convert(Tin, unitTemp, ctCelsius);
    const double ToutC = Convert(Tout, unitTemp, ctCelsius);
    const double Q = Convert(GetFlowAtTime(ATime), UnitDis(), ctCubicMeterPerSecond);
    return Convert(FluidPower(*T, Q, TinC, ToutC), ctWatt, UnitPower());
  } catch (const std::exception&) {
    // Undetermined, not zero: a zero power would make Rb infinite.
    return NaN;
  }
}

bool TAnalysis::GetTemperaturesRB(double& TheTIn, double& TheTOut) const {
  // Both are interpolated even when the first fails, and the result is true only when both
  // succeed.
  const bool okIn = InterpolateAtTime(&MtxTInRB(), TheTIn, RBTime);
  const bool okOut = InterpolateAtTime(&MtxTOutRB(), TheTOut, RBTime);
  return okIn && okOut;
}

double TAnalysis::GetRB() const {
  // A user Rb is returned as stored, in the test's units.
  if (UseRBUser) return RBUser;
  double rb = NaN;
  try {
    TDWQ* T = DWQ();
    const TBorehole* b = TestBorehole();
    if (!T || !b || !T->Temperature) return NaN;
    const double P = GetPowerAtTime(RBTime);
    // L in map units and P in the test's power unit give Rb in the test's units. For example, 5 K,
    // L = 100 and P = 5000 give 5·2π·100/5000 ≈ 0.63.
    const double L = Convert(b->CasingLength, ctMeter, UnitLMap());
    double Tin = NaN, Tout = NaN;
    if (!std::isnan(P) && !std::isnan(L) && GetTemperaturesRB(Tin, Tout)) {
      // The difference in kelvin: Rb is in L·K/P whatever the temperature unit.
      const double dT = LogMeanTempDiff(Tin, Tout, T->Temperature->TempU) * TemperatureDifferenceToKelvin(UnitTemperature());
      rb = dT * 2 * Pi * L / P;
    }
  } catch (const std::exception&) {
    return NaN;
  }
  // No power (or no length) leaves Rb undetermined rather than infinite.
  if (std::isinf(rb)) return NaN;
  // A negative difference yields 0 rather than a negative resistance.
  if (rb < 0) return 0;
  return rb;
}

double TAnalysis::GetTheoRBTime() const {
  TDWQ* T = DWQ();
  const TBorehole* b = TestBorehole();
  if (!T || !b || !T->Flow) return 0;
  // The volume to exchange is the borehole's plus the device's; NaN gives 0.
  const double V = b->GetVol() + T->DeviceVol;
  if (std::isnan(V)) return 0;
  double t = 0;
  if (T->Flow->Constant) {
    const double Q = Convert(T->Flow->ConstantRate, UnitDis(), ctCubicMeterPerSecond);
    // Without a positive flow the fluid is never exchanged.
    if (!(Q > 0)) return 0;
    t = V / Q;
  } else {
    const TMtx& f = MtxFlow();
    if (f.Rows() == 0) return 0;
    const TConvType unitT = UnitT();
    const double S = Convert(T->HeatPower ? T->HeatPower->StartTime : NaN, unitT, ctSecond);
    // Samples before the heating start are skipped; the first interval runs from the start (prev =
    // 0).
    int i = 0;
    while (i < f.Rows() && Convert(f(i, 0), unitT, ctSecond) - S < 0) ++i;
    double pumped = 0, prev = 0;
    bool reached = false;
    for (; i < f.Rows(); ++i) {
      const double ti = Convert(f(i, 0), unitT, ctSecond) - S;
      const double Qi = Convert(f(i, 1), UnitDis(), ctCubicMeterPerSecond);
      // Each sample's rate counts for the interval before it. For example, V = 1 with 0.004 m³/s
      // at 100 s and at 300 s: 0.4 is pumped by 100 s, and the rest is reached at 100 + 0.6/0.004
      // = 250 s.
      const double o = Qi * (ti - prev);
      if (V <= pumped + o) {
        t = prev + (V - pumped) / Qi;
        reached = true;
        break;
      }
      pumped += o;
      prev = ti;
    }
    // A volume never reached within the series gives 0, and MaxTime then falls back to 1.
    if (!reached) t = 0;
  }
  return Convert(t, ctSecond, UnitT());
}

QString TAnalysis::GetRBPowerStr() const {
  TDWQ* T = DWQ();
  if (!T) return QString();
  // Watts are shown as whole numbers, any other unit with up to three decimals.
  const QString mask = T->Unit_Power == ctWatt ? QStringLiteral("0") : QStringLiteral("0.###");
  return InterfaceText("Angesetzte Leistung: %1 %2", "Applied power: %1 %2")
      .arg(FormatFloat(mask, GetPowerAtTime(RBTime)), T->StrPower());
}

// ---------------------------------------------------------------- datasets and rules

TDatasetItem* TAnalysis::AddDataset() {
  // Only depth-temperature analyses take datasets; the time is asked in the test's time unit since
  // the heating start.
  if (AnalysisType != atDepthTemp) return nullptr;
  QString text;
  const QString unit = Test ? Test->StrTime() : QString();
  if (!ModelUi().InputQuery(InterfaceText("Messreihe hinzufügen", "Add data series"),
                            InterfaceText("Zeit seit Heizbeginn [%1]:", "Time since heating start [%1]:").arg(unit),
                            text))
    return nullptr;
  double value = NaN;
  if (!TryStrToFloat(text, value)) {
    // Refused here: nothing is added and no exception reaches the caller's slot.
    Prompts().MessageDlg(InvalidFloatMessage(text), mtError, mbOK);
    return nullptr;
  }
  auto* item = new TDatasetTimeItem(value);
  FDatasets.Add(item);
  return item;
}

void TAnalysis::DeleteDataset(int AIndex) {
  // An index out of range is ignored.
  if (AIndex < 0 || AIndex >= FDatasets.Count()) return;
  FDatasets.Delete(AIndex);
}

void TAnalysis::DeleteDataset(TDatasetItem* AObject) {
  const int i = FDatasets.IndexOf(AObject);
  if (i >= 0) FDatasets.Delete(i);
}

void TAnalysis::RefreshDatasets() {
  auto* z = dynamic_cast<IDepthProfileTest*>(Test);
  TDWQ* T = DWQ();
  if (!z || !T) return;
  const TVec& tp = z->DepthTimePoints();
  const int n = static_cast<int>(tp.size());
  // Without depth time points every index stays as it was.
  if (n == 0) return;
  const double start = T->HeatStartTime();
  for (int i = 0; i < FDatasets.Count(); ++i) {
    TDatasetItem* d = FDatasets.Item(i);
    d->IndexValue = -1;
    // The time points and the heating start are in days, so the seconds are divided by 86400.
    const double t = start + Convert(d->NumValue, UnitT(), ctSecond) / 86400.0;
    // A time that lands on a time point up to rounding (a tenth of a
    // millisecond) counts as that point.
    const double tol = 1e-4 / 86400.0;
    // Half-open intervals [tp[j] − tol, tp[j+1] − tol) on ascending points; a time before the
    // first point keeps −1.
    for (int j = 0; j + 1 < n; ++j)
      if (tp[j] - tol <= t && t < tp[j + 1] - tol) {
        d->IndexValue = j;
        break;
      }
    // The last point has no interval of its own and matches only within the tolerance.
    if (d->IndexValue == -1 && std::fabs(tp[n - 1] - t) <= tol) d->IndexValue = n - 1;
  }
}

int TAnalysis::RowOfDepth(double ADepth) const {
  if (DepthParams.Rows() == 0 || DepthParams.Cols() < 2) return -1;
  // Depths pass through unit conversions; equal depths may differ in the last bits.
  const double tolerance = 1e-9 * std::max(1.0, std::fabs(ADepth));
  for (int i = 0; i < DepthParams.Rows(); ++i)
    if (std::fabs(DepthParams(i, 1) - ADepth) <= tolerance) return i;
  return -1;
}

bool TAnalysis::EditRules(bool& Changed) {
  // The dialog edits copies, so a cancel leaves the rules and Changed as they were.
  TExcludeDialogData d;
  d.TimeString = Test ? Test->StrTime() : QString();
  for (int i = 0; i < FRules.Count(); ++i) {
    auto copy = std::make_unique<TExcludeRule>();
    copy->Assign(FRules.Item(i));
    d.Rules.push_back(std::move(copy));
  }
  if (!ModelUi().EditExcludeRules(d)) return false;
  Changed = d.SettingsChanged;
  FRules.Clear();
  for (auto& rule : d.Rules)
    if (rule) FRules.Add(rule.release());
  return true;
}

void TAnalysis::ApplyRules(TMtx* AMtx) const {
  if (!AMtx || AMtx->Rows() == 0 || FRules.Count() == 0) return;
  TMtx& m = *AMtx;
  const TConvType unitT = UnitT();
  TMtx kept(m.Rows(), m.Cols());
  int k = 0;
  for (int i = 0; i < m.Rows(); ++i) {
    // Rows hold seconds, rules the test's time unit, so each time is converted before comparing.
    const double t = Convert(m(i, 0), ctSecond, unitT);
    bool outside = true;
    for (int j = 0; j < FRules.Count() && outside; ++j) {
      const TExcludeRule* r = FRules.Item(j);
      // The ends belong to the rule also when the unit conversion moved a
      // time at an end by a rounding error (1200 s are 19.999999999999996 min).
      outside = t < r->TimeStart - TimeTolerance(r->TimeStart) || t > r->TimeEnd + TimeTolerance(r->TimeEnd);
    }
    // A row inside any rule, ends included, is dropped; every column of the kept rows is copied.
    if (!outside) continue;
    std::copy(m.Row(i), m.Row(i) + m.Cols(), kept.Row(k));
    ++k;
  }
  kept.Resize(k, m.Cols());
  m = std::move(kept);
}

// ---------------------------------------------------------------- dialogs

bool TAnalysis::DlgTimeRangeExecute(const QString& UnitTimeStr) {
  TTimeRangeDialogData d;
  d.UnitTimeStr = UnitTimeStr;
  d.TimeRange = TimeRange;
  d.TimeStart = TimeStart;
  d.TimeEnd = TimeEnd;
  if (!ModelUi().EditAnalysisTimeRange(d)) return false;
  TimeRange = d.TimeRange;
  // Only the ends the chosen range uses are taken from the dialog; the other keeps its earlier
  // value.
  if (TimeRange == trAfter || TimeRange == trBetween) TimeStart = d.TimeStart;
  if (TimeRange == trBefore || TimeRange == trBetween) TimeEnd = d.TimeEnd;
  return true;
}

bool TAnalysis::EditComment() {
  TCommentDialogData d;
  d.Comment = Comment;
  d.CommentFont = CommentFont;
  if (!ModelUi().EditAnalysisComment(d)) return false;
  Comment = d.Comment;
  CommentFont = d.CommentFont;
  return true;
}

bool TAnalysis::EditCalculation() {
  const TConvType unitL = Test ? Test->Unit_L : DefaultUnitLength;
  TCalculationDialogData d;
  d.LengthUnit = unitL;
  d.RadiusType = RadiusType;
  // The user radius is shown in the test's length unit, not in the map-length unit; a NaN radius
  // stays NaN.
  d.UserRadius = std::isnan(UserRadius) ? NaN : Convert(UserRadius, ctMeter, unitL);
  const double shownRadius = d.UserRadius;
  d.PowerType = PowerType;
  d.PowerDeltaFilter = PowerDeltaFilter;
  d.NumberPowerSteps = FNumberPowerSteps;
  d.UseAverageFlow = UseAverageFlow;
  // Lets the dialog preview the step count for a type, filter and averaging before they are
  // applied.
  d.CountPowerSteps = [this](TPowerType type, double filter, bool average) {
    return CountPowerSteps(type, filter, average);
  };
  if (!ModelUi().EditAnalysisCalculation(d)) return false;
  RadiusType = d.RadiusType;
  // An own radius that comes back unchanged keeps its stored value in metres
  // (the way there and back through the length unit may change the last bit).
  if (RadiusType == rtUser && !(d.UserRadius == shownRadius)) UserRadius = Convert(d.UserRadius, unitL, ctMeter);
  PowerType = d.PowerType;
  // A NaN filter from the dialog keeps the previous one.
  if (!std::isnan(d.PowerDeltaFilter)) PowerDeltaFilter = d.PowerDeltaFilter;
  UseAverageFlow = d.UseAverageFlow;
  return true;
}

bool TAnalysis::RBTimeDlg() {
  if (AnalysisType != atParams) return false;
  TRBTimeDialogData d;
  TDWQ* T = DWQ();
  d.TimeUnitText = Test ? Test->StrTime() : QString();
  d.RBUnitText = QStringLiteral("RB [%1 K/%2]").arg(Test ? Test->StrLengthMap() : QString(),
                                                    T ? T->StrPower() : QString());
  d.RBTime = RBTime;
  d.UseRBUser = UseRBUser;
  d.RBUser = RBUser;
  for (int i = 0; i < (Test ? Test->AnalysisCount() : 0); ++i) {
    const TAnalysis* a = Test->Analysis(i);
    // Rb analyses of the same test are offered with their name, time and Rb, so one of them can be
    // chosen.
    if (a->AnalysisType == atRB) d.RBAnalyses.push_back({a->Name, a->RBTime, a->GetRB()});
  }
  if (!ModelUi().EditRBTime(d)) return false;
  RBTime = d.RBTime;
  UseRBUser = d.UseRBUser;
  RBUser = d.RBUser;
  return true;
}

// ---------------------------------------------------------------- record

namespace {
// Columns 0 (λ) and 1 (depth) of depth parameters multiplied by the factors.
void ScaleDepthColumns(TMtx& m, double fLambda, double fDepth) {
  // With fewer than two columns nothing is scaled; any other columns stay as they are.
  if (m.Cols() < 2) return;
  for (int i = 0; i < m.Rows(); ++i) {
    m(i, 0) *= fLambda;
    m(i, 1) *= fDepth;
  }
}

// One base unit expressed in unit; 1 for a unit the registry does not know. A
// file that names an unknown unit still loads (the test keeps the unknown
// unit), and its depth parameters stay as stored and are written back so.
double StoredUnitFactor(TConvType base, TConvType unit) {
  return CompatibleConversionTypes(base, unit) ? Convert(1, base, unit) : 1;
}
}  // namespace

void TAnalysis::DepthParamsFromStoredUnits() {
  if (!DWQ() || DepthParams.Rows() == 0) return;
  const double fL = StoredUnitFactor(ctMeter, UnitLMap());
  // The inverse of StoredDepthParams. With 2 map units per metre and a power factor of 1, a stored
  // λ of 1 becomes 2 in SI and a depth of 10 becomes 5.
  ScaleDepthColumns(DepthParams, fL / StoredUnitFactor(ctWatt, UnitPower()), 1 / fL);
}

void TAnalysis::WriteData(BinWriter& S) {
  // The field order is the record layout; ReadData must read the same fields in the same order.
  WriteStreamString(S, Name);
  WriteStreamString(S, StrUser);
  WriteStreamString(S, MadeBy);
  WriteStreamString(S, Comment);
  WriteStreamString(S, Enclosure);
  WriteStreamString(S, LeftAxisText);
  WriteStreamString(S, TopAxisText);
  WriteStreamString(S, QAxisText);
  WriteStreamString(S, PowerAxisText);
  S.WriteDouble(Date);
  S.WriteEnum(TimeRange);
  S.WriteDouble(TimeStart);
  S.WriteDouble(TimeEnd);
  S.WriteBool(ViewData);
  S.WriteBool(ViewTypecurve);
  S.WriteBool(ViewDataDerivation);
  S.WriteBool(ViewTypecurveDerivation);
  S.WriteInt32(MarkerSize);
  S.WriteBool(RecoveryOnly);
  S.WriteEnum(AnalysisType);
  S.WriteBool(ShowTempIn);
  S.WriteBool(ShowTempOut);
  S.WriteBool(ShowTempDiff);
  S.WriteBool(ShowFlow);
  S.WriteBool(ShowPowerMeasured);
  S.WriteBool(ShowPowerCalc);
  S.WriteBool(ShowRef1);
  S.WriteBool(ShowRef2);
  S.WriteDouble(RBTime);
  S.WriteDouble(Lambda);
  S.WriteDouble(FRhoCP);
  S.WriteDouble(RBUser);
  S.WriteBool(UseRBUser);
  S.WriteEnum(PowerType);
  S.WriteEnum(RadiusType);
  S.WriteDouble(UserRadius);
  S.WriteDouble(PowerDeltaFilter);
  S.WriteBool(UseAverageFlow);
  S.WriteEnum(CalcMeth);
  CommentFont.Store(S);
  // The chart bytes are preceded by their count as a 32-bit integer, which ReadData reads first.
  S.WriteInt32(static_cast<int32_t>(ChartStream.size()));
  S.WriteBytes(ChartStream);
  S.WriteBool(Dimless);
  S.WriteBool(TimeDrawdown);
  S.WriteBool(ViewDischarge);
  S.WriteBool(FillQ);
  S.WriteInt32(FillQColor);
  S.WriteInt32(LineWidth);
  S.WriteBool(DrawWaterlevelLine);
  S.WriteBool(DrawDatapoints);
  S.WriteBool(DrawMeasuredData);
  FDatasets.WriteData(S);
  FRules.WriteData(S);
  // Depth parameters go out in the test's units, converted from the SI values held in memory.
  WriteMtxToStream(S, StoredDepthParams());
}

TMtx TAnalysis::StoredDepthParams() const {
  // λ in the test's units and depths in its map-length unit.
  TMtx stored = DepthParams;
  if (DWQ() && stored.Rows() > 0) {
    const double fL = StoredUnitFactor(ctMeter, UnitLMap());
    // λ is multiplied by power units per watt and divided by map units per metre; depths are
    // multiplied by map units per metre.
    ScaleDepthColumns(stored, StoredUnitFactor(ctWatt, UnitPower()) / fL, fL);
  }
  return stored;
}

void TAnalysis::ReadData(BinReader& S) {
  ReadStreamString(S, Name);
  ReadStreamString(S, StrUser);
  ReadStreamString(S, MadeBy);
  ReadStreamString(S, Comment);
  ReadStreamString(S, Enclosure);
  ReadStreamString(S, LeftAxisText);
  ReadStreamString(S, TopAxisText);
  ReadStreamString(S, QAxisText);
  ReadStreamString(S, PowerAxisText);
  Date = S.ReadDouble();
  TimeRange = static_cast<TTimeRange>(S.ReadEnum(TimeRangeMax));
  TimeStart = S.ReadDouble();
  TimeEnd = S.ReadDouble();
  ViewData = S.ReadBool();
  ViewTypecurve = S.ReadBool();
  ViewDataDerivation = S.ReadBool();
  ViewTypecurveDerivation = S.ReadBool();
  MarkerSize = S.ReadInt32();
  RecoveryOnly = S.ReadBool();
  AnalysisType = static_cast<TAnalysisType>(S.ReadEnum(AnalysisTypeMax));
  ShowTempIn = S.ReadBool();
  ShowTempOut = S.ReadBool();
  ShowTempDiff = S.ReadBool();
  ShowFlow = S.ReadBool();
  ShowPowerMeasured = S.ReadBool();
  ShowPowerCalc = S.ReadBool();
  ShowRef1 = S.ReadBool();
  ShowRef2 = S.ReadBool();
  RBTime = S.ReadDouble();
  Lambda = S.ReadDouble();
  FRhoCP = S.ReadDouble();
  RBUser = S.ReadDouble();
  UseRBUser = S.ReadBool();
  PowerType = static_cast<TPowerType>(S.ReadEnum(PowerTypeMax));
  RadiusType = static_cast<TRadiusType>(S.ReadEnum(RadiusTypeMax));
  UserRadius = S.ReadDouble();
  PowerDeltaFilter = S.ReadDouble();
  UseAverageFlow = S.ReadBool();
  // The model byte came with version 1.1.
  CalcMeth = LoadedFileAtLeast(1, 1) ? static_cast<TCalcMethod>(S.ReadEnum(CalcMethodMax)) : cmLineSource;
  CommentFont.Load(S);
  const int32_t n = S.ReadInt32();
  S.CheckCount(n, 1);
  ChartStream = S.ReadBytes(n);
  Dimless = S.ReadBool();
  TimeDrawdown = S.ReadBool();
  ViewDischarge = S.ReadBool();
  FillQ = S.ReadBool();
  FillQColor = S.ReadInt32();
  LineWidth = S.ReadInt32();
  DrawWaterlevelLine = S.ReadBool();
  DrawDatapoints = S.ReadBool();
  DrawMeasuredData = S.ReadBool();
  // Locks are not part of the record; a loaded analysis starts with both free.
  LambdaLocked = false;
  RhoCPLocked = false;
  // Cleared before reading, so a file before 2.0 loads with no datasets, rules or depth
  // parameters.
  FDatasets.Clear();
  FRules.Clear();
  DepthParams = TMtx();
  // Datasets, rules and depth parameters came with version 2.0.
  if (LoadedFileMajor >= 2) {
    FDatasets.ReadData(S);
    FRules.ReadData(S);
    // Read in the stored units; ReadData does not convert them, and DepthParamsFromStoredUnits
    // turns them into SI.
    ReadMtxFromStream(S, DepthParams);
  }
}
