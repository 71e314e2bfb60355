/*
 * Holds the time series of a thermal test: one temperature series that passes its unit callbacks
 * to its filter, an inlet and return temperature series, a power series and a flow series.
 * RefreshMTX on the temperature series builds a seven-column matrix. The last columns need the
 * flow series passed in, the fluid callback and the borehole's geometry. The flow series records
 * in RefreshMTX whether its times strictly increase, and NearestValue then bisects instead of
 * walking. Each series reads and writes its own fields around its base record in one fixed order,
 * so a change to one side must be made to the other.
 */
#include "model/SeriesObj.h"

#include "model/StreamUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---------------------------------------------------------------- single temperature

void TTimeSingleTemperature::WireFilter() {
  // The setters store a callback even without a filter. ReadData can then wire it once a filter
  // exists.
  if (!FFilter) return;
  FFilter->OnGetUnit_T = FOnGetUnitTime;
  FFilter->OnGetUnit_L = FOnGetUnit_Temperatur;
}

// Storing and then rewiring keeps the filter's callbacks equal to the series' own, whichever
// setter runs last.
void TTimeSingleTemperature::SetOnGetUnitTime(TUnitFunction AFunction) {
  FOnGetUnitTime = std::move(AFunction);
  WireFilter();
}

void TTimeSingleTemperature::SetOnGetUnit_Temperatur(TUnitFunction AFunction) {
  FOnGetUnit_Temperatur = std::move(AFunction);
  WireFilter();
}

TConvType TTimeSingleTemperature::Unit_Temperature() const {
  return CallUnitFunction(FOnGetUnit_Temperatur, TUnitQuantity::Temperature);
}

// The callbacks are wired after the base record is read, so the filter as read receives them. With
// neither callback set, the filter keeps what it has.
void TTimeSingleTemperature::ReadData(BinReader& S) {
  TFilteredDatalist::ReadData(S);
  if (FOnGetUnitTime || FOnGetUnit_Temperatur) WireFilter();
}

// ---------------------------------------------------------------- inlet and return temperature

TTimeTemperature::TTimeTemperature() : TempU(NaN), WellType(wtTestwell) { FHeatPoints = true; }

TConvType TTimeTemperature::Unit_Flow() const { return CallUnitFunction(OnGetUnit_Flow, TUnitQuantity::Flow); }
TConvType TTimeTemperature::Unit_Power() const { return CallUnitFunction(OnGetUnit_Power, TUnitQuantity::Power); }
TConvType TTimeTemperature::Unit_Time() const { return CallUnitFunction(FOnGetUnitTime, TUnitQuantity::Time); }

TFluid TTimeTemperature::Fluid() const {
  if (!OnGetFluid) throw EDwqError(QStringLiteral("No Fluid specified"));
  return OnGetFluid();
}

int TTimeTemperature::AddDatapoint(double AX, double AY) { return AddHeatDatapoint(AX, AY, NaN); }

double TTimeTemperature::MaxX() const { return Count() == 0 ? 0 : X(Count() - 1); }

// Scans the inlet and return columns (1 and 2), skipping NaN. When no number is found, as for an
// empty matrix, the result is 1.
double TTimeTemperature::MaxY() const {
  double r = NaN;
  for (int i = 0; i < FMTX.Rows(); ++i)
    for (int c = 1; c <= 2; ++c) {
      const double v = FMTX(i, c);
      if (!std::isnan(v) && (std::isnan(r) || v > r)) r = v;
    }
  return std::isnan(r) ? 1 : r;
}

// The columns are 0 time, 1 inlet, 2 return, 3 log-mean difference to TempU, 4 mean temperature
// minus TempU, 5 power and 6 Reynolds number. Columns 5 and 6 stay NaN without FlowList.
void TTimeTemperature::RefreshMTX(TVomkObjectList*, TTimeDischarge* FlowList, bool) {
  const int n = Count();
  if (n == 0) {
    FMTX.Size(0, 0);
    return;
  }
  // Built aside and swapped in at the end: a failure leaves the old matrix.
  TMtx m;
  // An enabled filter fills the matrix from the time, inlet and return vectors. Otherwise the raw
  // points are copied with NaN in columns 3 to 6.
  if (FFilter && FFilter->Enabled) {
    m.Size(n, 7, NaN);
    TVec t(n), inlet(n), ret(n);
    for (int i = 0; i < n; ++i) {
      t[i] = X(i);
      inlet[i] = Y(i);
      ret[i] = YR(i);
    }
    FFilter->FilterData(t, inlet, &ret, m);
  } else {
    std::vector<double> v;
    v.reserve(size_t(n) * 7);
    for (int i = 0; i < n; ++i) v.insert(v.end(), {X(i), Y(i), YR(i), NaN, NaN, NaN, NaN});
    m = TMtx(n, 7, std::move(v));
  }
  const int rows = m.Rows();
  // Columns 3 and 4 are filled for every row: inlet 12, return 8 and TempU 10 give a mean
  // difference of (12+8)/2−10 = 0.
  for (int i = 0; i < rows; ++i) {
    const double T1 = m(i, 1), T2 = m(i, 2);
    m(i, 3) = LogMeanTempDiff(T1, T2, TempU);
    m(i, 4) = (T1 + T2) / 2 - TempU;
  }

  if (FlowList) {
    const TFluid fluid = Fluid();
    const TConvType unitT = Unit_Temperature();
    const TConvType unitP = Unit_Power();
    // The flow is the constant rate, or else the series' average from 0 to this series' last time.
    // It is converted to m³/s before any velocity or power is derived.
    const double rate = FlowList->Constant ? FlowList->ConstantRate : FlowList->Average(0, MaxX());
    const double Q = Convert(rate, Unit_Flow(), ctCubicMeterPerSecond);

    // Inner diameter and mean velocity in the probe.
    const auto* borehole = dynamic_cast<const TBorehole*>(Well());
    double d = NaN, v = NaN;
    // The inner radius is the casing radius minus its thickness. Double U divides Q by 2. Coax
    // uses the annulus, so ri 0.02 and core 0.016 give d = 2√0.000144 = 0.024. Without a borehole,
    // or for other tube kinds, d and v stay NaN.
    if (borehole) {
      constexpr double pi = std::numbers::pi;
      const double ri = borehole->CasingRadius - borehole->CasingThickness;
      switch (borehole->TubeType) {
        case ttSingleU:
          d = 2 * ri;
          v = Q / (pi * (d / 2) * (d / 2));
          break;
        case ttDoubleU:
          d = 2 * ri;
          v = (Q / 2) / (pi * (d / 2) * (d / 2));
          break;
        case ttCoax:
          d = 2 * std::sqrt(ri * ri - borehole->CoreTubeRadius * borehole->CoreTubeRadius);
          v = Q / (pi * (d / 2) * (d / 2));
          break;
      }
    }

    // The flow meter's position chooses the temperature for the heat capacity: the inlet after the
    // heater, the return otherwise. For example, Q 0.0005 m³/s × ρc 4.18e6 × 4 K = 8360 W, which
    // is then converted to the power unit.
    const int meterCol = FlowList->FlowMeterPosition == flAfterHeater ? 1 : 2;
    for (int i = 0; i < rows; ++i) {
      const double T1 = Convert(m(i, 1), unitT, ctCelsius);
      const double T2 = Convert(m(i, 2), unitT, ctCelsius);
      const double Tm = meterCol == 1 ? T1 : T2;
      // A sample the fluid tables do not cover (a logger's error value, brine
      // below 0 °C) gives no power for its row instead of failing the series;
      // tested here rather than caught, as a whole test may lie outside.
      if (Tm >= 0 && Tm <= 100)
        m(i, 5) = Convert(Q * VolumetricHeatCapacity(fluid, Tm) * (T1 - T2), ctWatt, unitP);
      // Likewise the Reynolds number needs a viscosity the fluid's data cover.
      if (borehole && ViscosityKnownAt(fluid, T2)) {
        // A Reynolds number that fails even within the known viscosity range leaves NaN in that
        // row and does not fail the series.
        try {
          m(i, 6) = ReynoldsNumber(fluid, T2, v, d);
        } catch (const EDwqError&) {
          m(i, 6) = NaN;
        }
      }
    }
  }
  FMTX = std::move(m);
}

// The columns are time, inlet and return. A failed read returns false before Clear, so the old
// points remain.
bool TTimeTemperature::ImportFile(const QString& AFilename) {
  std::vector<std::vector<double>> values;
  if (!ReadImportColumns(AFilename, 3, values)) return false;
  const std::vector<double>& t = values[0];
  const std::vector<double>& in = values[1];
  const std::vector<double>& out = values[2];
  Clear();
  Reserve(static_cast<int>(t.size()));
  for (size_t i = 0; i < t.size(); ++i) AddHeatDatapoint(t[i], in[i], out[i]);
  return true;
}

// Walks rows in matrix order and stops at the first time past AX+ADeltaX, which takes the times as
// ascending. Within a row the inlet is tested before the return. ACol stays untouched when the
// result is -1.
int TTimeTemperature::FindDataPoint(double AX, double AY, double ADeltaX, double ADeltaY, int& ACol) {
  auto inside = [&](double y) { return y >= AY && y <= AY + ADeltaY; };
  for (int i = 0; i < FMTX.Rows(); ++i) {
    const double t = FMTX(i, 0);
    if (t > AX + ADeltaX) return -1;
    if (t < AX) continue;
    if (inside(FMTX(i, 1))) {
      ACol = 1;
      return i;
    }
    if (inside(FMTX(i, 2))) {
      ACol = 2;
      return i;
    }
  }
  return -1;
}

// The order must match WriteData: well type, TempU, then the base record.
void TTimeTemperature::ReadData(BinReader& S) {
  WellType = static_cast<TWellType>(S.ReadEnum(wtNotUsed));
  TempU = S.ReadDouble();
  TTimeSingleTemperature::ReadData(S);
}

void TTimeTemperature::WriteData(BinWriter& S) {
  S.WriteEnum(WellType);
  S.WriteDouble(TempU);
  TTimeSingleTemperature::WriteData(S);
}

// ---------------------------------------------------------------- power

TTimePower::TTimePower() : StartTime(NaN), Constant(true), ConstantRate(NaN), EndTime(NaN) {}

TConvType TTimePower::Unit_Power() const { return CallUnitFunction(OnGetUnit_Power, TUnitQuantity::Power); }

// Gives the time-weighted mean from StartTime to EndTime, with row j's power holding on (t[j−1],
// t[j]]. Times 10 and 20 with powers 100 and 200, start 0 and end 20, give (10·100 + 10·200)/20 =
// 150.
double TTimePower::AveragePower() {
  if (Constant) return ConstantRate;
  const int rows = FMTX.Rows();
  if (rows == 0) return NaN;
  TVec t = FMTX.Col(0), p = FMTX.Col(1);
  int i = 0;
  while (i < rows && !(t[i] > StartTime)) ++i;
  // No sample lies after StartTime, so there is nothing to average and the result is 0.
  if (i == rows) return 0;
  int k = 0;
  while (k < rows && !(t[k] >= EndTime)) ++k;
  if (k == rows) {
    // The last power continues up to the heater's end.
    t.push_back(EndTime);
    p.push_back(p.back());
  }
  const double span = EndTime - StartTime;
  if (span <= 0) return 0;
  double sum = 0;
  for (int j = i; j <= k; ++j) {
    const double from = std::max(j == 0 ? 0.0 : t[j - 1], StartTime);
    const double to = std::min(t[j], EndTime);
    sum += (to - from) * p[j];
  }
  return sum / span;
}

void TTimePower::ReadData(BinReader& S) {
  Constant = S.ReadBool();
  ConstantRate = S.ReadDouble();
  StartTime = S.ReadDouble();
  EndTime = S.ReadDouble();
  TFilteredDatalist::ReadData(S);
}

void TTimePower::WriteData(BinWriter& S) {
  S.WriteBool(Constant);
  S.WriteDouble(ConstantRate);
  S.WriteDouble(StartTime);
  S.WriteDouble(EndTime);
  TFilteredDatalist::WriteData(S);
}

// ---------------------------------------------------------------- flow

TTimeDischarge::TTimeDischarge() : Constant(true), ConstantRate(NaN), FlowMeterPosition(flBeforeHeater) {}

TConvType TTimeDischarge::Unit_Flow() const { return CallUnitFunction(OnGetUnit_Flow, TUnitQuantity::Flow); }
TConvType TTimeDischarge::Unit_Time() const { return CallUnitFunction(OnGetUnit_Time, TUnitQuantity::Time); }

// Passes from the end over rates that are not positive. The result is 0 when no positive rate
// exists.
double TTimeDischarge::LastStep() {
  for (int i = FMTX.Rows() - 1; i >= 0; --i)
    if (FMTX(i, 1) > 0) return FMTX(i, 1);  // missing (NaN) rates are passed over
  return 0;
}

// Keeps the last point of each run of equal rates: rates 5,5,7,7 keep indices 1 and 3. The matrix
// is then rebuilt from the points kept.
void TTimeDischarge::Summarize() {
  const int n = Count();
  if (n < 2) return;
  // From the end: a point with the rate of the kept point after it goes.
  std::vector<char> remove(n, 0);
  double next = Y(n - 1);
  for (int i = n - 2; i >= 0; --i) {
    const double y = Y(i);
    if (SameValue(y, next))
      remove[i] = 1;
    else
      next = y;
  }
  DeleteMarked(remove);
  RefreshMTX();
}

// The result is 0 when the series is empty or the interval does not grow. Rows (10, 2) and (20, 4)
// over 0 to 30 give (10·2 + 10·4 + 10·4)/30 ≈ 3.33, and rows with a NaN time are skipped.
double TTimeDischarge::Average(double StartPoint, double EndPoint) {
  if (Count() == 0 || !(EndPoint > StartPoint)) return 0;
  RefreshMTX();
  const int rows = FMTX.Rows();
  if (rows == 0) return 0;
  // Integral of the step function: row k's rate holds on (t[k-1], t[k]], the
  // first rate before the first row and the last rate after the last row.
  double sum = 0;
  double prev = -std::numeric_limits<double>::infinity();
  double last = NaN;
  for (int k = 0; k < rows; ++k) {
    const double t = FMTX(k, 0), q = FMTX(k, 1);
    if (std::isnan(t)) continue;
    const double from = std::max(prev, StartPoint), to = std::min(t, EndPoint);
    if (to > from) sum += (to - from) * q;
    prev = t;
    last = q;
  }
  if (EndPoint > std::max(prev, StartPoint)) sum += (EndPoint - std::max(prev, StartPoint)) * last;
  return sum / (EndPoint - StartPoint);
}

double TTimeDischarge::AverageDT(double StartPoint, double EndPoint) { return Average(StartPoint, EndPoint); }

// Unsorted times give the first local minimum of the distance, not necessarily the global one.
// With bisection an equal distance goes to the earlier row: times 10 and 20 at 15 give row 0.
double TTimeDischarge::NearestValue(double ATime) const {
  const int rows = FMTX.Rows();
  if (rows == 0) return NaN;
  if (!FTimesIncreasing || std::isnan(ATime)) {
    // Walk while the distance strictly decreases.
    double dPrev = std::fabs(FMTX(0, 0) - ATime);
    for (int i = 1; i < rows; ++i) {
      const double d = std::fabs(FMTX(i, 0) - ATime);
      if (!(d < dPrev)) return FMTX(i - 1, 1);
      dPrev = d;
    }
    return FMTX(rows - 1, 1);
  }
  // Strictly increasing times: the same row by bisection.
  int lo = 0, hi = rows;  // first row with time >= ATime
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (FMTX(mid, 0) < ATime)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return FMTX(0, 1);
  if (lo == rows) return FMTX(rows - 1, 1);
  const double dBefore = ATime - FMTX(lo - 1, 0), dAfter = FMTX(lo, 0) - ATime;
  return dAfter < dBefore ? FMTX(lo, 1) : FMTX(lo - 1, 1);
}

// Column 0 of AMtx holds the query times and column 1 receives the rates, widening AMtx if needed.
// An empty series leaves AMtx untouched.
void TTimeDischarge::FillMtxWithNearestValues(TMtx* AMtx) const {
  if (!AMtx || FMTX.Rows() == 0) return;
  if (AMtx->Cols() < 2) AMtx->Resize(AMtx->Rows(), 2);
  for (int i = 0; i < AMtx->Rows(); ++i) (*AMtx)(i, 1) = NearestValue((*AMtx)(i, 0));
}

// A constant series with a known rate reports that rate as both its extremes, whatever points it
// holds.
double TTimeDischarge::MaxY() const {
  return Constant && !std::isnan(ConstantRate) ? ConstantRate : TFilteredDatalist::MaxY();
}

double TTimeDischarge::MinY() const {
  return Constant && !std::isnan(ConstantRate) ? ConstantRate : TFilteredDatalist::MinY();
}

// The flag is true only when every time is a number and exceeds the one before. NearestValue
// bisects only then.
void TTimeDischarge::RefreshMTX(TVomkObjectList* GlobalCorr, TTimeDischarge* FlowList, bool MakeABS) {
  TFilteredDatalist::RefreshMTX(GlobalCorr, FlowList, MakeABS);
  FTimesIncreasing = true;
  for (int i = 0; i < FMTX.Rows() && FTimesIncreasing; ++i)
    FTimesIncreasing = !std::isnan(FMTX(i, 0)) && (i == 0 || FMTX(i - 1, 0) < FMTX(i, 0));
}

bool TTimeDischarge::ImportFile(const QString& AFilename) {
  if (!TFilteredDatalist::ImportFile(AFilename)) return false;
  Constant = false;
  return true;
}

// Returns 1 when usable, -1 for a constant series without a rate and -2 for no points. It returns
// -4 when neighbouring rates are equal or either is NaN, since neither comparison holds then.
int TTimeDischarge::IsOK() {
  if (Constant) return std::isnan(ConstantRate) ? -1 : 1;
  if (Count() == 0) return -2;
  for (int i = 1; i < FMTX.Rows(); ++i) {
    const double a = FMTX(i - 1, 1), b = FMTX(i, 1);
    if (!(a < b || a > b)) return -4;
  }
  return 1;
}

// The order must match WriteData: constant flag, rate, meter position, then the base record.
void TTimeDischarge::ReadData(BinReader& S) {
  Constant = S.ReadBool();
  ConstantRate = S.ReadDouble();
  FlowMeterPosition = static_cast<TFlowMeterPosition>(S.ReadEnum(FlowMeterPositionMax));
  TFilteredDatalist::ReadData(S);
}

void TTimeDischarge::WriteData(BinWriter& S) {
  S.WriteBool(Constant);
  S.WriteDouble(ConstantRate);
  S.WriteEnum(FlowMeterPosition);
  TFilteredDatalist::WriteData(S);
}
