#include "model/ZorvObj.h"

#include "model/DatalistObj.h"
#include "model/Settings.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

double PlainMean(double a, double b) { return (a + b) / 2; }

}  // namespace

// ---------------------------------------------------------------------------
// TDepthCable

double TDepthCable::DepthOfBorehole() const {
  if (!SingleEnded) return (OffsetOut - OffsetIn) / 2;
  return Location.empty() ? 0.0 : Location.back() - OffsetIn;
}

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

int TDepthCable::FindLocationIndexOfDepth(double ADepth) const {
  for (size_t i = 0; i < Location.size(); ++i)
    if (ADepth <= LocationToDepth(Location[i])) return static_cast<int>(i);
  return -1;
}

double TDepthCable::FindLocationOfDepth(double ADepth) const {
  const int i = FindLocationIndexOfDepth(ADepth);
  return i < 0 ? NaN : Location[i];
}

int TDepthCable::IndexOfLocation(double ALocation) const {
  const auto it = std::find(Location.begin(), Location.end(), ALocation);
  return it == Location.end() ? -1 : static_cast<int>(it - Location.begin());
}

bool TDepthCable::ConsistentData() const {
  return Temperatures.Rows() == static_cast<int>(Location.size()) &&
         Temperatures.Cols() == static_cast<int>(TimePoint.size());
}

void TDepthCable::TransferDepthTempData(TMtx& Dest, int ACol) const {
  if (Location.size() <= 1 || !ConsistentData() || ACol < 0 || ACol >= Temperatures.Cols()) return;
  // The cable inside the borehole: [temperature, position below the entry].
  std::vector<int> rows;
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
      if (!(profile(k, 1) <= loopLength)) continue;
      inside(m, 0) = profile(k, 0);
      inside(m, 1) = LocationToDepth(profile(k, 1) + OffsetIn);
      ++m;
    }
    inside.Resize(m, 2);
    profile = UseAverage ? FoldPairs(inside, PlainMean, PlainMean) : std::move(inside);
  }
  Dest = std::move(profile);
}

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

void TDepthCable::TimeTempData(int ARow, double InitalTemperature, double AHeatStart, TConvType ATimeUnit,
                               TMtx& Dest) const {
  if (ARow < 0 || ARow >= static_cast<int>(Location.size()) || !ConsistentData()) return;
  std::vector<int> cols;
  for (size_t j = 0; j < TimePoint.size(); ++j)
    if (TimePoint[j] > AHeatStart && std::isfinite(TimePoint[j])) cols.push_back(static_cast<int>(j));
  if (cols.empty()) return;
  const bool subtract = InitalTemperature != 0 && !std::isnan(InitalTemperature);
  TMtx out(static_cast<int>(cols.size()), 2);
  for (int k = 0; k < out.Rows(); ++k) {
    const int j = cols[k];
    double t = static_cast<double>(Round((TimePoint[j] - AHeatStart) * MSecsPerDay)) / 1000;
    if (ATimeUnit != CIllegalConvType) t = Convert(t, ctSecond, ATimeUnit);
    out(k, 0) = t;
    out(k, 1) = subtract ? Temperatures(ARow, j) - InitalTemperature : Temperatures(ARow, j);
  }
  Dest = std::move(out);
}

bool TDepthCable::InitialTemperature(int ARow, double AInitialTimePoint, int ANumMean,
                                     double& InitialTemperature) const {
  const int k = ColumnOfTimePoint(AInitialTimePoint, true);
  if (ARow < 0 || ARow >= static_cast<int>(Location.size()) || k < 0 || !ConsistentData()) {
    InitialTemperature = 0;
    return false;
  }
  const int n = std::min(k + 1, ANumMean);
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
  SingleEnded = S.ReadBool();
  UseAverage = S.ReadBool();
  OffsetIn = S.ReadDouble();
  OffsetOut = S.ReadDouble();
  TMtx temperatures;
  TVec location, timePoint;
  ReadMtxFromStream(S, temperatures);
  ReadVecFromStream(S, location);
  ReadVecFromStream(S, timePoint);
  // Every access indexes the matrix by location and time point.
  if (temperatures.Rows() != static_cast<int>(location.size()) ||
      temperatures.Cols() != static_cast<int>(timePoint.size()))
    throw EStreamError(QString::fromLatin1(SReadError));
  Temperatures = std::move(temperatures);
  Location = std::move(location);
  TimePoint = std::move(timePoint);
}

void TDepthCable::ScaleLengths(double f) {
  OffsetIn *= f;
  OffsetOut *= f;
  for (double& x : Location) x *= f;
}

void TransferDepthParamColumn(const TMtx& ADepthParams, int AValueCol, double AValueFactor, double ADepthFactor,
                              TDepthPairMean APairs, TMtx& Dest) {
  if (ADepthParams.Rows() == 0 || ADepthParams.Cols() < 4 || AValueCol < 0 || AValueCol > 3) return;
  TMtx profile(ADepthParams.Rows(), 2);
  for (int i = 0; i < profile.Rows(); ++i) {
    profile(i, 0) = ADepthParams(i, AValueCol) * AValueFactor;
    profile(i, 1) = ADepthParams(i, 1) * ADepthFactor;
  }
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
  for (double v : {ADepth, AInitialTemperature, ALambda, ARhoCP, ARB, ASSE}) f << FloatToStrG(v, loc);
  f << QString::number(ADataPoints);
  FLines << f.join(u'\t');
}

void TFitProtocol::SaveToFile(const QString& AFileName) const {
  const auto fail = [&](const QString& why) {
    throw EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, why));
  };
  const QString folder = QFileInfo(AFileName).absolutePath();
  if (!QDir().mkpath(folder)) fail(QStringLiteral("The folder \"%1\" cannot be created.").arg(folder));
  QSaveFile f(AFileName);
  if (!f.open(QIODevice::WriteOnly)) fail(f.errorString());
  QByteArray bytes;
  for (const QString& line : FLines) {
    bytes += line.toUtf8();
    bytes += "\r\n";
  }
  if (f.write(bytes) != bytes.size() || !f.commit()) fail(f.errorString());
}

// ---------------------------------------------------------------------------
// Parallel per-depth work

bool RunDepthJobs(int ACount, const std::function<void(int)>& AJob, const std::atomic<bool>* ACancel,
                  const std::function<void(int)>& AOnStart, int AThreads) {
  const auto cancelled = [&] { return ACancel && ACancel->load(); };
  int threads = AThreads > 0 ? AThreads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::max(1, std::min(threads, ACount));
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::exception_ptr error;
  const auto worker = [&] {
    while (!stop.load()) {
      if (cancelled()) return;
      const int i = next.fetch_add(1);
      if (i >= ACount) return;
      try {
        if (AOnStart) {
          std::lock_guard<std::mutex> g(lock);
          AOnStart(i);
        }
        AJob(i);
      } catch (...) {
        std::lock_guard<std::mutex> g(lock);
        if (!error) error = std::current_exception();
        stop = true;
      }
    }
  };
  {
    std::vector<std::jthread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
  }
  if (error) std::rethrow_exception(error);
  return !cancelled();
}
