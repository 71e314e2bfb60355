/*
 * Handles a temperature cable in a borehole. Temperatures has one row per cable position
 * (Location) and one column per time point (TimePoint). TDepthCable maps positions to depths,
 * either along a single-ended cable or along a loop folded at its turn, and from this builds depth
 * profiles, time series of temperature rises and start temperatures. TZorv wraps that cable as a
 * test with its analyses. TZorvDepthFit collects one fit input per depth in its constructor, fits
 * the depths in parallel in Run, and stores the results plus a protocol file in Apply, in that
 * order. TFitZORVThread runs the same three steps split across construction, a worker thread and
 * Apply.
 */
#include "model/ZorvObj.h"

#include "model/DatalistObj.h"
#include "model/ModelStrings.h"
#include "model/ModelUi.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "model/WellObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/VectorState.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

// When only one side is NaN, the other is used: (NaN, 2.4) gives 2.4. Two NaNs give NaN.
double MeanOfValid(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return (a + b) / 2;
}

namespace {

// Averages the rows of a two-column table pairwise from both ends: row i with
// row n - 1 - i for i < n / 2; the middle row of an odd count follows as it is.
template <class TMean0, class TMean1>
TMtx FoldPairs(const TMtx& M, TMean0 mean0, TMean1 mean1) {
  // Example: with n = 5 the result has 3 rows. Rows 0 and 4, and rows 1 and 3, are averaged, and
  // row 2 is copied into output row 2. With n = 0 the result is empty.
  const int n = M.Rows();
  TMtx out((n + 1) / 2, 2);
  for (int i = 0; i < n / 2; ++i) {
    const int j = n - 1 - i;
    out(i, 0) = mean0(M(i, 0), M(j, 0));
    out(i, 1) = mean1(M(i, 1), M(j, 1));
  }
  if (n % 2 == 1) {
    out(n / 2, 0) = M(n / 2, 0);
    out(n / 2, 1) = M(n / 2, 1);
  }
  return out;
}

// Unlike MeanOfValid, a NaN on either side makes the mean NaN.
double PlainMean(double a, double b) { return (a + b) / 2; }

// Writes the lines, UTF-8 and each ended by CR LF, atomically: a file that
// cannot be written raises EStreamError and leaves an old one as it was.
void SaveLinesToFile(const QStringList& ALines, const QString& AFileName) {
  QByteArray bytes;
  for (const QString& line : ALines) {
    bytes += line.toUtf8();
    bytes += "\r\n";
  }
  SafeWriteFile(AFileName, bytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDepthCable

double TDepthCable::DepthOfBorehole() const {
  // A loop goes down and comes back up between its entry and exit positions, so it turns at half
  // their span. For example, OffsetIn 10 and OffsetOut 210 give a depth of 100. A single-ended
  // cable reaches its last position.
  if (!SingleEnded) return (OffsetOut - OffsetIn) / 2;
  return Location.empty() ? 0.0 : Location.back() - OffsetIn;
}

// With OffsetIn 10 and OffsetOut 210 (D = 100), position 60 gives d = 50, which is depth 50.
// Position 160 gives d = 150, which is 200 − 150 = 50, the same depth on the up leg. Positions
// before the entry or past the exit give negative depths (230 gives −20).
double TDepthCable::LocationToDepth(double ALocation) const {
  const double d = ALocation - OffsetIn;
  if (SingleEnded) return d;
  const double D = DepthOfBorehole();
  return d <= D ? d : 2 * D - d;
}

double TDepthCable::MaximalDepth() const {
  if (Location.empty()) return 0;
  double m = LocationToDepth(Location[0]);
  for (double x : Location) m = std::max(m, LocationToDepth(x));
  return m;
}

// Scans in stored order and returns the first position whose depth reaches ADepth; the result is
// -1 when none does.
int TDepthCable::FindLocationIndexOfDepth(double ADepth) const {
  for (size_t i = 0; i < Location.size(); ++i)
    if (ADepth <= LocationToDepth(Location[i])) return static_cast<int>(i);
  return -1;
}

double TDepthCable::FindLocationOfDepth(double ADepth) const {
  const int i = FindLocationIndexOfDepth(ADepth);
  return i < 0 ? NaN : Location[i];
}

// Uses exact equality, so ALocation must be a value taken from Location itself.
int TDepthCable::IndexOfLocation(double ALocation) const {
  const auto it = std::find(Location.begin(), Location.end(), ALocation);
  return it == Location.end() ? -1 : static_cast<int>(it - Location.begin());
}

bool TDepthCable::ConsistentData() const {
  return Temperatures.Rows() == static_cast<int>(Location.size()) &&
         Temperatures.Cols() == static_cast<int>(TimePoint.size());
}

void TDepthCable::TransferDepthTempData(TMtx& Dest, int ACol) const {
  // Dest keeps its old content when there are fewer than two positions, when the matrix does not
  // match the axes, or when the column is out of range.
  if (Location.size() <= 1 || !ConsistentData() || ACol < 0 || ACol >= Temperatures.Cols()) return;
  // The cable inside the borehole: [temperature, position below the entry].
  std::vector<int> rows;
  // Positions before the borehole entry are dropped; the rest keep their stored order.
  for (size_t i = 0; i < Location.size(); ++i)
    if (Location[i] >= OffsetIn) rows.push_back(static_cast<int>(i));
  TMtx profile(static_cast<int>(rows.size()), 2);
  for (int k = 0; k < profile.Rows(); ++k) {
    profile(k, 0) = Temperatures(rows[k], ACol);
    profile(k, 1) = Location[rows[k]] - OffsetIn;
  }
  if (!SingleEnded) {
    // A loop ends where it leaves the borehole; its up leg folds onto the down leg.
    const double loopLength = OffsetOut - OffsetIn;
    TMtx inside(profile.Rows(), 2);
    int m = 0;
    for (int k = 0; k < profile.Rows(); ++k) {
      // This also drops positions with NaN, and drops every row when OffsetOut is NaN.
      if (!(profile(k, 1) <= loopLength)) continue;
      inside(m, 0) = profile(k, 0);
      // Adding OffsetIn back restores the position, so the down leg keeps its depth and the up leg
      // is folded onto it.
      inside(m, 1) = LocationToDepth(profile(k, 1) + OffsetIn);
      ++m;
    }
    inside.Resize(m, 2);
    // FoldPairs pairs row k with row m − 1 − k, so the k-th row from the entry meets the k-th row
    // from the exit.
    profile = UseAverage ? FoldPairs(inside, PlainMean, PlainMean) : std::move(inside);
  }
  Dest = std::move(profile);
}

// An exact match wins. Otherwise, with TimePoint {1, 2, 3} and time 2.5, UseNextBefore gives
// column 1 (time 2) and the other choice gives column 2 (time 3). The result is -1 when neither
// side has a column.
int TDepthCable::ColumnOfTimePoint(double ATimePoint, bool UseNextBefore) const {
  const int n = static_cast<int>(TimePoint.size());
  for (int j = 0; j < n; ++j)
    if (TimePoint[j] == ATimePoint) return j;
  if (UseNextBefore) {
    for (int j = n - 1; j >= 0; --j)
      if (TimePoint[j] < ATimePoint) return j;
  } else {
    for (int j = 0; j < n; ++j)
      if (TimePoint[j] > ATimePoint) return j;
  }
  return -1;
}

// Only finite time points after heating start become rows. When none exist, or the row or matrix
// is invalid, Dest is left unchanged.
void TDepthCable::TimeTempData(int ARow, double InitalTemperature, double AHeatStart, TConvType ATimeUnit,
                               TMtx& Dest) const {
  if (ARow < 0 || ARow >= static_cast<int>(Location.size()) || !ConsistentData()) return;
  std::vector<int> cols;
  for (size_t j = 0; j < TimePoint.size(); ++j)
    if (TimePoint[j] > AHeatStart && std::isfinite(TimePoint[j])) cols.push_back(static_cast<int>(j));
  if (cols.empty()) return;
  // A start temperature of 0 or NaN means "no reference", and raw temperatures are returned
  // instead of rises.
  const bool subtract = InitalTemperature != 0 && !std::isnan(InitalTemperature);
  TMtx out(static_cast<int>(cols.size()), 2);
  for (int k = 0; k < out.Rows(); ++k) {
    const int j = cols[k];
    // The day fraction since heating start is rounded to whole milliseconds and divided by 1000,
    // giving seconds. These are then converted when a time unit is given.
    double t = static_cast<double>(Round((TimePoint[j] - AHeatStart) * MSecsPerDay)) / 1000;
    if (ATimeUnit != CIllegalConvType) t = Convert(t, ctSecond, ATimeUnit);
    out(k, 0) = t;
    out(k, 1) = subtract ? Temperatures(ARow, j) - InitalTemperature : Temperatures(ARow, j);
  }
  Dest = std::move(out);
}

// On an invalid row, a missing column at or before the time point, or an inconsistent matrix, the
// result is 0 and false.
bool TDepthCable::InitialTemperature(int ARow, double AInitialTimePoint, int ANumMean,
                                     double& InitialTemperature) const {
  const int k = ColumnOfTimePoint(AInitialTimePoint, true);
  if (ARow < 0 || ARow >= static_cast<int>(Location.size()) || k < 0 || !ConsistentData()) {
    InitialTemperature = 0;
    return false;
  }
  // The window ends at column k and never reaches before column 0. For example, k = 3 and ANumMean
  // 5 give n = 4, which covers columns 0 to 3.
  const int n = std::min(k + 1, ANumMean);
  // ANumMean of 1 or less, or a first-column match, uses that single sample, even when it is NaN.
  if (n < 2) {
    InitialTemperature = Temperatures(ARow, k);
    return true;
  }
  // A missing sample is left out of the mean rather than spoiling it.
  double sum = 0;
  int valid = 0;
  for (int j = k - n + 1; j <= k; ++j) {
    const double v = Temperatures(ARow, j);
    if (std::isnan(v)) continue;
    sum += v;
    ++valid;
  }
  // When every sample in the window is NaN, the result is NaN but still reported as found.
  InitialTemperature = valid > 0 ? sum / valid : NaN;
  return true;
}

void TDepthCable::WriteCable(BinWriter& S) const {
  S.WriteBool(SingleEnded);
  S.WriteBool(UseAverage);
  S.WriteDouble(OffsetIn);
  S.WriteDouble(OffsetOut);
  WriteMtxToStream(S, Temperatures);
  WriteVecToStream(S, Location);
  WriteVecToStream(S, TimePoint);
}

void TDepthCable::ReadCable(BinReader& S) {
  // The field order must match WriteCable exactly.
  SingleEnded = S.ReadBool();
  UseAverage = S.ReadBool();
  OffsetIn = S.ReadDouble();
  OffsetOut = S.ReadDouble();
  // The matrix and vectors are read into locals, so a rejected stream throws before the cable is
  // touched and its old data stay.
  TMtx temperatures;
  TVec location, timePoint;
  ReadMtxFromStream(S, temperatures);
  ReadVecFromStream(S, location);
  ReadVecFromStream(S, timePoint);
  // Every access indexes the matrix by location and time point.
  if (temperatures.Rows() != static_cast<int>(location.size()) ||
      temperatures.Cols() != static_cast<int>(timePoint.size()))
    throw EStreamError(StreamReadErrorText());
  Temperatures = std::move(temperatures);
  Location = std::move(location);
  TimePoint = std::move(timePoint);
}

// Only lengths along the cable are scaled; temperatures and time points are left as they are.
void TDepthCable::ScaleLengths(double f) {
  OffsetIn *= f;
  OffsetOut *= f;
  for (double& x : Location) x *= f;
}

void TransferDepthParamColumn(const TMtx& ADepthParams, int AValueCol, double AValueFactor, double ADepthFactor,
                              TDepthPairMean APairs, TMtx& Dest) {
  // Column 1 always supplies the depth, and the value column must be one of the four stored ones.
  // Dest is unchanged when the table is empty or too narrow.
  if (ADepthParams.Rows() == 0 || ADepthParams.Cols() < 4 || AValueCol < 0 || AValueCol > 3) return;
  TMtx profile(ADepthParams.Rows(), 2);
  for (int i = 0; i < profile.Rows(); ++i) {
    profile(i, 0) = ADepthParams(i, AValueCol) * AValueFactor;
    profile(i, 1) = ADepthParams(i, 1) * ADepthFactor;
  }
  // OfValid keeps a depth that has a value on one leg only; Plain gives NaN there.
  switch (APairs) {
    case TDepthPairMean::None: Dest = std::move(profile); break;
    case TDepthPairMean::OfValid: Dest = FoldPairs(profile, MeanOfValid, MeanOfValid); break;
    case TDepthPairMean::Plain: Dest = FoldPairs(profile, PlainMean, PlainMean); break;
  }
}

// ---------------------------------------------------------------------------
// Fit protocol

QString FitProtocolFileName() {
  return GetSpecialFolderPath(CSIDL_LOCAL_APPDATA) + QStringLiteral("/Quenlark/DWQ/FitProtocol.txt");
}

// The protocol separates fields with tabs and lines with CR LF. A tab or line break in a name
// would shift its columns, so control characters are removed.
QString StripControlChars(const QString& AName) {
  QString out;
  out.reserve(AName.size());
  for (QChar c : AName)
    if (c.category() != QChar::Other_Control) out += c;
  return out;
}

TFitProtocol::TFitProtocol(const QString& ATestName, const QString& AAnalysisName, int AMaxIterations,
                           double ATolerance) {
  const QLocale loc;
  // The seven captions on the last header line match the seven fields written by AddDepth, in the
  // same order.
  FLines << QStringLiteral("Fitting Protocol") << QStringLiteral("Test: ") + StripControlChars(ATestName)
         << QStringLiteral("Analysis: ") + StripControlChars(AAnalysisName)
         << QStringLiteral("Settings\tIterations\t%1\tTolerance\t%2")
                .arg(QString::number(AMaxIterations), FloatToStrG(ATolerance, loc))
         << QStringLiteral(
                "Depth [m]\tInital Temperature [°C]\tHeat conductivity [W/m/K]\tvol. Heat capacity [J/m³/K]\t"
                "Resistance [(m K)/W]\tSSE [°C²]\t# data points");
}

void TFitProtocol::AddDepth(double ADepth, double AInitialTemperature, double ALambda, double ARhoCP, double ARB,
                            double ASSE, int ADataPoints) {
  const QLocale loc;
  QStringList f;
  // Numbers follow the current locale, so the decimal separator depends on where the file is
  // written.
  for (double v : {ADepth, AInitialTemperature, ALambda, ARhoCP, ARB, ASSE}) f << FloatToStrG(v, loc);
  f << QString::number(ADataPoints);
  FLines << f.join(u'\t');
}

void TFitProtocol::SaveToFile(const QString& AFileName) const {
  const QString folder = QFileInfo(AFileName).absolutePath();
  // The folder is created first, so a missing folder is reported by name before any write is
  // tried.
  if (!QDir().mkpath(folder))
    throw EStreamError(WriteFailedText(AFileName, InterfaceText("Der Ordner „%1“ kann nicht angelegt werden",
                                                                "The folder \"%1\" cannot be created")
                                                      .arg(QDir::toNativeSeparators(folder))));
  SaveLinesToFile(FLines, AFileName);
}

// ---------------------------------------------------------------------------
// Parallel per-depth work

bool RunDepthJobs(int ACount, const std::function<void(int)>& AJob, const std::atomic<bool>* ACancel,
                  const std::function<void(int)>& AOnStart) {
  // Cancellation is checked before each index, so jobs already running finish and the remaining
  // ones never start. AOnStart runs under startLock, one call at a time, while AJob runs unlocked
  // and in parallel. With ACount ≤ 0 there are no indices, and the result only reflects the cancel
  // flag.
  const auto cancelled = [&] { return ACancel && ACancel->load(); };
  std::mutex startLock;
  // The jobs keep threads of their own for as long as they run, leaving the
  // shared pool to short loops elsewhere.
  TWorkerPool pool(std::min(ParallelThreadCount(), std::max(1, ACount)));
  // One index per block: depths differ widely in their cost.
  pool.For(static_cast<size_t>(std::max(0, ACount)), 1, [&](size_t begin, size_t end) {
    for (int i = static_cast<int>(begin); i < static_cast<int>(end); ++i) {
      if (cancelled()) return;
      if (AOnStart) {
        std::lock_guard<std::mutex> g(startLock);
        AOnStart(i);
      }
      AJob(i);
    }
  });
  // A cancel that arrives after the last job still makes the run count as failed.
  return !cancelled();
}

// ---------------------------------------------------------------------------
// TZorv

TZorv::TZorv() {
  // The new test starts as a loop with zero offsets and no averaging.
  SingleEnded = false;
  OffsetIn = 0;
  OffsetOut = 0;
  UseAverage = false;
  // The thermal response test's first analysis does not fit a depth profile.
  ActivAnalysis = nullptr;
  // After the clear, exactly one analysis exists, and CreateAnalysis makes it the active one.
  FAnalysisList->Clear();
  CreateAnalysis(atDepthTemp, InterfaceText("Tiefe-Temperatur", "Depth-Temperature"));
}

TZorv::~TZorv() = default;

// Types this test does not create give nullptr and change nothing. Otherwise the list takes
// ownership through release(), and the new analysis becomes active.
TAnalysis* TZorv::CreateAnalysis(TAnalysisType AType, const QString& AName) {
  if (!CreatesAnalysisType(AType)) return nullptr;
  auto a = std::make_unique<TAnalysis>(this);
  a->AnalysisType = AType;
  a->TopAxisText = AType == atDepthTemp ? InterfaceText("Temperatur", "Temperature")
                                        : InterfaceText("Wärmeleitfähigkeit", "Thermal conductivity");
  a->LeftAxisText = InterfaceText("Tiefe", "Depth");
  a->Name = AName;
  TAnalysis* result = a.get();
  FAnalysisList->Add(a.release());
  ActivAnalysis = result;
  return result;
}

// When no column fits the time point, Dest is left unchanged.
void TZorv::TransferDepthTempData(TMtx& Dest, double ATimePoint, bool UseNextBefore) {
  const int col = ColumnOfTimePoint(ATimePoint, UseNextBefore);
  if (col >= 0) TDepthCable::TransferDepthTempData(Dest, col);
}

void TZorv::TransferDepthParamData(const TAnalysis* TheAnalysis, TMtx& Dest) const {
  if (!TheAnalysis) return;
  // DepthParams hold SI; the profile shows λ and depth in the test's units.
  const double fDepth = Convert(1, ctMeter, Unit_LMap);
  // fDepth converts metres into the map length unit, and λ in W/(m K) is divided by it. For
  // example, if that unit were centimetres, fDepth is 100 and 2 W/(m K) becomes 0.02 per
  // centimetre (with power in watts).
  const double fLambda = Convert(1, ctWatt, Unit_Power) / fDepth;
  // Legs are averaged only on a loop with UseAverage set. λ uses OfValid so that a depth fitted on
  // one leg still shows.
  TransferDepthParamColumn(TheAnalysis->DepthParams, 0, fLambda, fDepth,
                           !SingleEnded && UseAverage ? TDepthPairMean::OfValid : TDepthPairMean::None, Dest);
}

void TZorv::TransferDepthRhoCPData(const TAnalysis* TheAnalysis, TMtx& Dest) const {
  if (!TheAnalysis) return;
  // ρc is shown unscaled; only its depth column is converted.
  TransferDepthParamColumn(TheAnalysis->DepthParams, 2, 1, Convert(1, ctMeter, Unit_LMap),
                           !SingleEnded && UseAverage ? TDepthPairMean::Plain : TDepthPairMean::None, Dest);
}

// An unknown position gives index -1, which leaves Dest unchanged. When ConvertInTestTimeUnit is
// false, times stay in seconds.
void TZorv::GetTimeTempData(double ALocation, double InitalTemperature, TMtx& Dest, bool ConvertInTestTimeUnit) {
  TimeTempData(IndexOfLocation(ALocation), InitalTemperature, HeatStartTime(),
               ConvertInTestTimeUnit ? Unit_T : CIllegalConvType, Dest);
}

void TZorv::GetTimeDeltaTempData(double ALocation, double InitialTimePoint, TMtx& Dest, bool ConvertInTestTimeUnit,
                                 double& InitialTemperature) {
  // When no start temperature is found, InitialTemperature is 0, and GetTimeTempData then returns
  // raw temperatures rather than rises.
  TDepthCable::InitialTemperature(IndexOfLocation(ALocation), InitialTimePoint, NumMeanInitTemperature,
                                  InitialTemperature);
  GetTimeTempData(ALocation, InitialTemperature, Dest, ConvertInTestTimeUnit);
}

bool TZorv::GetTheorecialDeltaTemperatures(const TVec& TimeData, TVec* ResultTemperatures, double ARhoCP,
                                           double ALambda, double ARB) {
  EnterEngine();
  const TBorehole* b = TestBorehole();
  // Every failure here returns before the result vector is touched.
  if (!b || !std::isfinite(b->BoringRadius) || !(b->BoringRadius > 0) || !std::isfinite(b->CasingLength) ||
      !(b->CasingLength > 0) || TimeData.empty() || !ResultTemperatures || !HeatPower)
    return false;
  const double r = b->BoringRadius;
  TVec& out = *ResultTemperatures;
  // From here on, a failure leaves the result as NaN values of the right length.
  out.assign(TimeData.size(), NaN);
  const TResponseModel model(cmLineSource, ARhoCP, ARB, ALambda, r, 0);
  if (HeatPower->Constant) {
    double q = 0;
    try {
      // The average power in watts divided by the probe length gives the heat rate per metre. A
      // conversion that throws counts as zero power.
      q = Convert(HeatPower->AveragePower(), Unit_Power, ctWatt) / b->CasingLength;
    } catch (const std::exception&) {
      q = 0;
    }
    if (!std::isfinite(q) || q == 0) return false;
    for (size_t i = 0; i < TimeData.size(); ++i) out[i] = model.Response(q, TimeData[i]);
    return true;
  }
  // The measured power as steps; the analysis's own power choice is left as it
  // is (this is called while a chart paints).
  if (!ActivAnalysis) return false;
  TMtx steps;
  // The steps come from the active analysis in its direct variable-power form.
  ActivAnalysis->GetNormalQhMTX(steps, ptDirectVar);
  for (size_t i = 0; i < TimeData.size(); ++i) out[i] = model.ResponseSteps(steps, TimeData[i]);
  return true;
}

void TZorv::ConvertLengthMap(TConvType NewLength) {
  // The cable is scaled while Unit_LMap still holds the old unit, because the base call replaces
  // it. Reversing the two calls would give a factor of 1.
  ScaleLengths(Convert(1, Unit_LMap, NewLength));
  TDWQ::ConvertLengthMap(NewLength);
}

void TZorv::ConvertTemperature(TConvType AUnit) {
  const TConvType old = Unit_Temperature;
  // The old unit is captured before the base call changes Unit_Temperature. Values are converted
  // as absolute temperatures.
  for (double& v : Temperatures.Values()) v = Convert(v, old, AUnit);
  TDWQ::ConvertTemperature(AUnit);
}

void TZorv::Read(BinReader& S) {
  TDWQ::Read(S);
  ReadCable(S);
  // The analyses are refreshed only once the cable data behind them has been read.
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->RefreshDatasets();
}

void TZorv::Write(BinWriter& S) {
  TDWQ::Write(S);
  WriteCable(S);
}

bool TZorv::FitData(TOptControl* OptControl) {
  EnterEngine();
  // This runs synchronously on the calling thread; TFitZORVThread runs the same construction, Run
  // and Apply steps across threads.
  TZorvDepthFit fit(*this);
  // A cancelled or refused run keeps the old depth parameters and writes no protocol.
  if (!fit.Valid() || !fit.Run(OptControl)) return false;
  return fit.Apply();
}

// ---------------------------------------------------------------------------
// Synthetic data

namespace {

struct TSampleLayer {
  double Lambda, RhoCP;
};

TSampleLayer SampleLayer(double depth) {
  // Synthetic layers by depth: for example, depth 50 falls in the middle layer, with λ 2.0 and ρc
  // 2.5e6.
  if (depth <= 30) return {2.375, 5e6};
  if (depth <= 70) return {2.0, 2.5e6};
  return {3.1, 4e6};
}

}  // namespace

bool TZorv::MakeSampleData() {
  EnterEngine();
  TBorehole* b = TestBorehole();
  if (!b || !HeatPower || !ActivAnalysis) return false;
  // The sample is single-ended with its entry at position 10. Positions 0 to 99.5 in steps of 0.5
  // give depths from −10 to 89.5.
  SingleEnded = true;
  UseAverage = false;
  OffsetIn = 10;
  OffsetOut = NaN;
  const int nLoc = 200, nTime = 1001;
  Location.resize(nLoc);
  for (int i = 0; i < nLoc; ++i) Location[i] = i * 0.5;
  // Whole seconds: the sample file writes its times to the second, and reads
  // back to the same time points.
  const QDateTime now = QDateTime::currentDateTime();
  Date = DateTimeToOle(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
  TimePoint.resize(nTime);
  // There are 1001 time points, two minutes apart, spanning 2000 minutes from Date.
  for (int j = 0; j < nTime; ++j) TimePoint[j] = Date + 2.0 * j / 1440;
  b->CasingLength = 1;
  b->BoringRadius = 0.025;

  HeatPower->StartTime = Convert(90, ctMinute, Unit_T);
  HeatPower->EndTime = Convert(2000, ctMinute, Unit_T);
  HeatPower->ConstantRate = 65;
  HeatPower->Constant = false;
  HeatPower->Clear();
  const double power[4][2] = {{500, 50}, {1000, 65}, {1500, 80}, {2000, 65}};
  for (const auto& p : power)
    HeatPower->AddDatapoint(Convert(p[0], ctMinute, Unit_T), Convert(p[1], ctWatt, Unit_Power));
  HeatPower->RefreshMTX();

  ActivAnalysis->PowerType = ptDirectVar;
  TMtx steps;
  ActivAnalysis->GetNormalQhMTX(steps, ptDirectVar);
  // This heating start matches HeatPower->StartTime of 90 minutes, set above.
  const double heatStart = Date + 90.0 / 1440;
  // Positions outside the borehole keep the flat 10 degrees.
  Temperatures.Size(nLoc, nTime, 10.0);
  for (int i = 0; i < nLoc; ++i) {
    const double d = LocationToDepth(Location[i]);
    if (!(d > 0)) continue;
    const TSampleLayer layer = SampleLayer(d);
    const TResponseModel model(cmLineSource, layer.RhoCP, 0.21, layer.Lambda, 0.025, 1);
    for (int j = 0; j < nTime; ++j) {
      double& T = Temperatures(i, j);
      // The temperature rises 1.5 per 100 of depth: depth 40 adds 0.6.
      T += d * 1.5 / 100;
      if (TimePoint[j] > heatStart) {
        const double t = static_cast<double>(Round((TimePoint[j] - heatStart) * MSecsPerDay)) / 1000;
        T += model.ResponseSteps(steps, t);
      }
    }
  }

  QString fileName;
  // Cancelling the file dialog still counts as success, and the generated data stay in the test.
  if (!ModelUi().SaveFileName(InterfaceText("Beispieldaten speichern", "Save sample data"),
                              QStringLiteral("Zorv Sample Data.txt"), QStringLiteral("Text (*.txt)"), fileName))
    return true;
  SaveLinesToFile(SampleDataLines(), fileName);
  return true;
}

QStringList TZorv::SampleDataLines() const {
  const QLocale loc;
  QStringList lines;
  lines << QStringLiteral("Zorv Sample Dataset created by Quenlark DWQ");
  // Each header row starts with two tabs so that its entries line up above the temperature
  // columns, after the index and position columns.
  QString numbers = QStringLiteral("\t"), dates = QStringLiteral("\t");
  for (size_t j = 0; j < TimePoint.size(); ++j) {
    numbers += u'\t' + QString::number(j + 1);
    dates += u'\t' + ShortDateLongTimeText(TimePoint[j], loc);
  }
  lines << numbers << dates;
  for (size_t i = 0; i < Location.size(); ++i) {
    QString line = QString::number(i + 1) + u'\t' + FormatFloat(QStringLiteral("0.00"), Location[i], loc);
    // The i-check stops a row from reading past the matrix when it has fewer rows than Location.
    for (int j = 0; j < Temperatures.Cols() && i < static_cast<size_t>(Temperatures.Rows()); ++j)
      line += u'\t' + FormatFloat(QStringLiteral("0.00"), Temperatures(static_cast<int>(i), j), loc);
    lines << line;
  }
  return lines;
}

// ---------------------------------------------------------------------------
// Per-depth fit

TZorvDepthFit::TZorvDepthFit(TZorv& Zorv) : FZorv(Zorv), FAnalysis(Zorv.ActivAnalysis) {
  // Everything a fit needs is copied out of the test here, so Run reads only FDepths and never
  // touches the test.
  EnterEngine();
  if (!FAnalysis) return;
  TAnalysis& A = *FAnalysis;
  FTestName = Zorv.Name;
  FAnalysisName = A.Name;

  // Only variable power passes its steps to the fit input; constant power passes none.
  FVariablePower = Zorv.HeatPower && !Zorv.HeatPower->Constant;
  TMtx steps;
  if (FVariablePower) A.GetNormalQhMTX(steps, ptDirectVar);
  TExternalFitInput common;
  A.PrepareFitExternalData(FVariablePower ? &steps : nullptr, common);
  FRefusal = ExternalFitRefusal(common);
  FMaxIterations = common.MaxIterations;
  FFitTolerance = common.FitTolerance;
  FLocationCount = static_cast<int>(Zorv.Location.size());

  // Rises are fitted in kelvin whatever unit the temperatures are kept in.
  const double toKelvin = TemperatureDifferenceToKelvin(Zorv.Unit_Temperature);
  const double heatStart = Zorv.HeatStartTime();
  for (int i = 0; i < static_cast<int>(Zorv.Location.size()); ++i) {
    const double depth = Zorv.LocationToDepth(Zorv.Location[i]);
    // Positions above the entry, or past a loop's exit, have no positive depth and get no entry at
    // all.
    if (!(depth > 0)) continue;
    TDepth d;
    d.LocationIndex = i;
    d.Depth = depth;
    double t0 = NaN;
    // The start temperature is the mean of up to NumMeanInitTemperature samples ending at heating
    // start.
    const bool hasStart = Zorv.TDepthCable::InitialTemperature(i, heatStart, NumMeanInitTemperature, t0);
    d.InitialTemperature = hasStart ? t0 : NaN;
    TMtx series;
    Zorv.TimeTempData(i, d.InitialTemperature, heatStart, CIllegalConvType, series);
    A.ApplyRules(&series);
    d.SeriesRows = series.Rows();
    d.Input = common;
    d.Input.Times = series.Col(0);
    d.Input.DeltaT = series.Col(1);
    for (double& v : d.Input.DeltaT) v *= toKelvin;
    // Only the count of kept rows is stored; KeepUsableRows filters the two vectors of the input
    // itself.
    d.UsableRows = static_cast<int>(KeepUsableRows(d.Input.Times, d.Input.DeltaT));
    // Without a start temperature the series holds no rises: nothing to fit.
    d.Attempted = std::isfinite(d.InitialTemperature) && d.UsableRows > 1;
    FDepths.push_back(std::move(d));
  }
}

bool TZorvDepthFit::Run(TOptControl* Control) {
  const int jobs = static_cast<int>(FDepths.size());
  const int cores = ParallelThreadCount();
  // Few depths leave cores over for the model evaluations of each fit.
  const int inner = std::max(1, cores / std::max(1, jobs));
  // Depths not attempted keep their default result, which Status and Apply treat as not converged.
  const auto job = [&](int k) {
    TDepth& d = FDepths[k];
    if (d.Attempted) d.Result = FitExternal(d.Input, nullptr, inner);
  };
  const auto onStart = [&](int k) {
    if (!Control) return;
    {
      std::lock_guard<TOptControl> g(*Control);
      // The maximum keeps the count from dropping when a lower position starts after a higher one
      // on another thread.
      Control->IterationCount = std::max(Control->IterationCount, FDepths[k].LocationIndex + 1);
    }
    FitProgressPublished(*Control);
  };
  // A cancelled run returns false here, before the final count, and its partial results are not
  // applied.
  if (!RunDepthJobs(jobs, job, Control ? &Control->Cancel : nullptr, onStart)) return false;
  // Positions after the last depth (the up leg beyond the exit) count as done too.
  if (Control) {
    std::lock_guard<TOptControl> g(*Control);
    Control->IterationCount = std::max(Control->IterationCount, FLocationCount);
  }
  return true;
}

TFitStatus TZorvDepthFit::Status() const {
  // The checks run in priority order: no analysis, no depth inside the borehole, a refusal of the
  // common input, then the per-depth outcome.
  if (!FAnalysis) return fsFailed;
  // Whatever else is missing, a cable outside the borehole leaves nothing to fit.
  if (FDepths.empty()) return fsNoDepthInside;
  if (FRefusal != fsConverged) return FRefusal;
  bool attempted = false, initial = false;
  for (const TDepth& d : FDepths) {
    // One converged depth is enough for the whole run to count as converged.
    if (d.Attempted && d.Result.Converged) return fsConverged;
    attempted = attempted || d.Attempted;
    initial = initial || std::isfinite(d.InitialTemperature);
  }
  if (attempted) return fsNotConverged;
  // A depth profile has no return temperature to miss: its rises are taken
  // from the temperature measured up to the start of heating.
  return initial ? fsTooFewDepthRows : fsNoInitialTemperature;
}

bool TZorvDepthFit::Apply(const QString& ProtocolFileName) {
  // A refused run has fitted nothing: the results of the last fit stay.
  if (!FAnalysis || !FitRan(Status())) return false;
  TAnalysis& A = *FAnalysis;
  TFitProtocol protocol(FTestName, FAnalysisName, FMaxIterations, FFitTolerance);
  TMtx params(static_cast<int>(FDepths.size()), 4);
  const TDepth* lastSuccess = nullptr;
  const TDepth* lastAttempt = nullptr;
  for (size_t k = 0; k < FDepths.size(); ++k) {
    const TDepth& d = FDepths[k];
    const bool ok = d.Attempted && d.Result.Converged;
    const double depthM = Convert(d.Depth, FZorv.Unit_LMap, ctMeter);
    // Each row holds λ, depth in metres, ρc and RB; depths that did not converge keep their depth
    // and get NaN values.
    const double row[4] = {ok ? d.Result.Lambda : NaN, depthM, ok ? d.Result.RhoCP : NaN, ok ? d.Result.RB : NaN};
    std::copy(row, row + 4, params.Row(static_cast<int>(k)));
    if (d.Attempted) lastAttempt = &d;
    if (ok) lastSuccess = &d;
    // The protocol's captions name SI units and °C; its values follow them.
    const double t0C = Convert(d.InitialTemperature, FZorv.Unit_Temperature, ctCelsius);
    protocol.AddDepth(depthM, t0C, row[0], row[2], row[3],
                      d.Attempted ? d.Result.FMin : NaN, d.UsableRows);
  }
  // The table is stored before the protocol is saved, so a failed save still leaves the new depth
  // parameters in place.
  A.DepthParams = std::move(params);
  if (FVariablePower) A.PowerType = ptDirectVar;
  // Both lastAttempt and lastSuccess are the last in depth order, so the deepest attempted or
  // converged depth supplies the analysis's single values.
  if (lastAttempt) {
    A.UseRBUser = true;
    A.FittingMinimum = lastAttempt->Result.FMin;
  }
  if (lastSuccess) {
    A.SetNormalRhoCP(lastSuccess->Result.RhoCP);
    A.SetNormalLambda(lastSuccess->Result.Lambda);
    A.SetNormalRB(lastSuccess->Result.RB);
  }
  protocol.SaveToFile(ProtocolFileName);
  return true;
}

// ---------------------------------------------------------------------------
// TFitZORVThread

TFitZORVThread::TFitZORVThread(TOptControl& AOptControl, TZorv& The_Zorv, QObject* parent)
    : TFitThreadBase(AOptControl, "Depth fit", parent), FZorv(The_Zorv) {
  // A failure while collecting inputs is kept as a message. FFit is then null, so Work does
  // nothing and Status reports fsFailed.
  try {
    FFit = std::make_unique<TZorvDepthFit>(FZorv);
  } catch (const std::exception& e) {
    FFit.reset();
    FErrorMessage = QString::fromStdString(e.what());
  }
}

TFitZORVThread::~TFitZORVThread() = default;

TFitStatus TFitZORVThread::Status() const {
  // A cancel is reported first, even when the run finished before the flag was seen.
  if (OptControl().Cancel) return fsCancelled;
  if (!FFit || !FCompleted) return fsFailed;
  return FFit->Status();
}

void TFitZORVThread::Work() {
  // This runs in the worker thread; FCompleted stays false for an invalid or cancelled fit.
  if (FFit && FFit->Valid()) FCompleted = FFit->Run(&OptControl());
}

void TFitZORVThread::Apply() {
  // Nothing is applied unless Run completed, so cancelled or failed runs keep the old results.
  if (!FCompleted) return;
  try {
    FApplied = FFit->Apply();
  } catch (const std::exception& e) {
    // The depth parameters are stored; only the protocol is missing.
    FErrorMessage = QString::fromStdString(e.what());
    FApplied = true;
  }
}
