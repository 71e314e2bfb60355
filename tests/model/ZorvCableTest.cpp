// Cable geometry, profiles, time series, the fit protocol file and the parallel
// per-depth runner of the depth-profile test.
#include "model/DatalistObj.h"
#include "model/ZorvObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"
#include "RecordTestUtil.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>

namespace {

// Limits the threads of the parallel loops for the lifetime of the guard.
class TThreadLimit {
public:
  // Tests that hold a limit of 1 rely on the jobs running one after another in index order.
  explicit TThreadLimit(int n) { SetParallelThreadLimit(n); }
  ~TThreadLimit() { SetParallelThreadLimit(0); }
};

// In a looped cable OffsetIn is where the cable enters the borehole and OffsetOut where it leaves,
// so the borehole depth is half the distance between them.
TDepthCable Loop(double in, double out) {
  TDepthCable c;
  c.SingleEnded = false;
  c.OffsetIn = in;
  c.OffsetOut = out;
  return c;
}

// A cable with the given locations and nt time points one minute apart; the
// temperature at (i, j) is 100·i + j.
TDepthCable WithData(TDepthCable c, const TVec& locations, int nt, double start = 45000) {
  // Time points are days, so 1/1440 is one minute; the temperature of row i and column j is 100·i
  // + j, so each value shows where it came from.
  c.Location = locations;
  c.TimePoint.resize(nt);
  for (int j = 0; j < nt; ++j) c.TimePoint[j] = start + j / 1440.0;
  c.Temperatures.Size(static_cast<int>(locations.size()), nt);
  for (int i = 0; i < c.Temperatures.Rows(); ++i)
    for (int j = 0; j < nt; ++j) c.Temperatures(i, j) = 100.0 * i + j;
  return c;
}

TEST(DepthCable, LoopedAndSingleEndedDepths) {
  const TDepthCable loop = Loop(10, 210);
  EXPECT_DOUBLE_EQ(loop.DepthOfBorehole(), 100);
  struct {
    double location, depth;
  } cases[] = {{60, 50}, {160, 50}, {110, 100}, {5, -5}, {215, -5}, {10, 0}};
  // Depth is measured from the entry on the down leg and from the exit on the up leg: 60 and 160
  // both give 50, the turning point 110 gives 100, and positions outside the loop give negative
  // depths.
  for (auto c : cases) EXPECT_DOUBLE_EQ(loop.LocationToDepth(c.location), c.depth) << c.location;

  TDepthCable single;
  single.SingleEnded = true;
  single.OffsetIn = 10;
  // A single-ended cable's depth comes from its last location minus OffsetIn, 110 − 10 = 100, and
  // is 0 while it has no locations.
  EXPECT_EQ(single.DepthOfBorehole(), 0);
  single.Location = {0, 10, 60, 110};
  EXPECT_DOUBLE_EQ(single.DepthOfBorehole(), 100);
  EXPECT_DOUBLE_EQ(single.LocationToDepth(60), 50);
  EXPECT_DOUBLE_EQ(single.MaximalDepth(), 100);
}

TEST(DepthCable, FindLocationOfDepth) {
  TDepthCable loop = Loop(10, 210);
  loop.Location = {0, 40, 80, 110, 140, 180, 220};
  EXPECT_DOUBLE_EQ(loop.MaximalDepth(), 100);
  // The first position in cable order reaching the depth: the down leg.
  EXPECT_EQ(loop.FindLocationIndexOfDepth(50), 2);
  // Locations 0, 40, 80 have depths −10, 30, 70, so 80 at index 2 is the first to reach 50; 110
  // reaches exactly 100, and nothing reaches 100.5.
  EXPECT_DOUBLE_EQ(loop.FindLocationOfDepth(50), 80);
  EXPECT_EQ(loop.FindLocationIndexOfDepth(100), 3);
  EXPECT_EQ(loop.FindLocationIndexOfDepth(100.5), -1);
  EXPECT_TRUE(std::isnan(loop.FindLocationOfDepth(100.5)));
  EXPECT_EQ(TDepthCable().FindLocationIndexOfDepth(0), -1);
  EXPECT_EQ(TDepthCable().MaximalDepth(), 0);
}

TEST(DepthCable, ProfileOfSingleEndedCable) {
  TDepthCable c;
  c.SingleEnded = true;
  c.OffsetIn = 1;
  c = WithData(c, {0, 1, 2, 3}, 3);
  TMtx d;
  // Time column 2; with OffsetIn 1 location 0 lies above the entry, so rows 1 to 3 give depths 0,
  // 1, 2 with their temperatures in column 0.
  c.TransferDepthTempData(d, 2);
  ASSERT_EQ(d.Rows(), 3);
  ASSERT_EQ(d.Cols(), 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(d(k, 0), 100.0 * (k + 1) + 2);
    EXPECT_DOUBLE_EQ(d(k, 1), k);
  }
  // Column out of range, or a single location: nothing happens.
  TMtx keep(1, 1, 7);
  // Column 3 is past the last of the three time columns; an out-of-range column leaves d
  // unchanged.
  c.TransferDepthTempData(keep, 3);
  c.TransferDepthTempData(keep, -1);
  EXPECT_EQ(keep, TMtx(1, 1, 7));
  TDepthCable one = WithData(c, {5}, 2);
  one.TransferDepthTempData(keep, 0);
  EXPECT_EQ(keep, TMtx(1, 1, 7));
}

TEST(DepthCable, ProfileOfLoopedCableWithAndWithoutAverage) {
  // Entry at 10, exit at 40 (depth 15): positions 10 ... 40 in steps of 5 give
  // seven rows inside the loop.
  TDepthCable c = WithData(Loop(10, 40), {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}, 1);
  // Rows 2 to 8 of the temperature matrix fall inside the loop, so output row k carries
  // temperature 100·(k + 2).
  TMtx d;
  c.TransferDepthTempData(d, 0);
  ASSERT_EQ(d.Rows(), 7);
  const double depths[] = {0, 5, 10, 15, 10, 5, 0};
  for (int k = 0; k < 7; ++k) {
    EXPECT_DOUBLE_EQ(d(k, 1), depths[k]) << k;
    EXPECT_DOUBLE_EQ(d(k, 0), 100.0 * (k + 2)) << k;
  }
  c.UseAverage = true;
  // Averaging pairs the down-leg and up-leg rows of equal depth (rows 2 and 8 at depth 0, 4 and 6
  // at depth 10), leaving four rows.
  c.TransferDepthTempData(d, 0);
  ASSERT_EQ(d.Rows(), 4);
  EXPECT_DOUBLE_EQ(d(0, 0), (200 + 800) / 2.0);
  EXPECT_DOUBLE_EQ(d(0, 1), 0);
  EXPECT_DOUBLE_EQ(d(2, 0), (400 + 600) / 2.0);
  EXPECT_DOUBLE_EQ(d(2, 1), 10);
  // The middle row follows unchanged.
  EXPECT_DOUBLE_EQ(d(3, 0), 500);
  EXPECT_DOUBLE_EQ(d(3, 1), 15);
}

TEST(DepthCable, ColumnOfTimePoint) {
  TDepthCable c = WithData(TDepthCable(), {0, 1}, 4, 100);
  const double t1 = c.TimePoint[1];
  const double between = (c.TimePoint[1] + c.TimePoint[2]) / 2;
  // An exact time gives its own column either way; between two points the flag picks the earlier
  // (true) or the later (false) column, and -1 means there is none on that side.
  EXPECT_EQ(c.ColumnOfTimePoint(t1, true), 1);
  EXPECT_EQ(c.ColumnOfTimePoint(t1, false), 1);
  EXPECT_EQ(c.ColumnOfTimePoint(between, true), 1);
  EXPECT_EQ(c.ColumnOfTimePoint(between, false), 2);
  EXPECT_EQ(c.ColumnOfTimePoint(99, true), -1);
  EXPECT_EQ(c.ColumnOfTimePoint(200, false), -1);
}

TEST(DepthCable, TimeSeriesAtOneLocation) {
  TDepthCable c = WithData(TDepthCable(), {0, 1, 2}, 6, 45000);
  const double heatStart = c.TimePoint[2];
  TMtx d;
  // Initial temperature 0: absolute temperatures after the start (strictly later).
  c.TimeTempData(1, 0, heatStart, CIllegalConvType, d);
  // Heating starts at column 2, so columns 3, 4, 5 form the three rows; elapsed time is in column
  // 0 (60 for one minute), temperature in column 1.
  ASSERT_EQ(d.Rows(), 3);
  EXPECT_NEAR(d(0, 0), 60, 1e-9);
  EXPECT_EQ(d(0, 0), std::round(d(0, 0) * 1000) / 1000);  // whole milliseconds
  EXPECT_NEAR(d(2, 0), 180, 1e-9);
  EXPECT_DOUBLE_EQ(d(0, 1), 103);
  // NaN subtracts nothing either; another value is subtracted.
  c.TimeTempData(1, NaN, heatStart, CIllegalConvType, d);
  EXPECT_DOUBLE_EQ(d(0, 1), 103);
  c.TimeTempData(1, 100, heatStart, ctMinute, d);
  // In minutes column 4 is 2 after the start, and its temperature 104 less the initial 100 is 4.
  EXPECT_NEAR(d(1, 0), 2, 1e-12);
  EXPECT_DOUBLE_EQ(d(1, 1), 4);
  // Nothing after the start, or an unknown row: unchanged.
  TMtx keep(1, 1, 7);
  c.TimeTempData(1, 0, c.TimePoint.back(), CIllegalConvType, keep);
  c.TimeTempData(3, 0, heatStart, CIllegalConvType, keep);
  EXPECT_EQ(keep, TMtx(1, 1, 7));
}

TEST(DepthCable, InitialTemperatureAveragesUpToTheStart) {
  TDepthCable c = WithData(TDepthCable(), {0, 1}, 20);
  double t0 = -1;
  // Column 3 with ten samples wanted: columns 0 ... 3.
  ASSERT_TRUE(c.InitialTemperature(1, c.TimePoint[3], 10, t0));
  // Up to ten samples ending at column 3, but only columns 0 to 3 exist: the mean of 100, 101,
  // 102, 103 is 101.5.
  EXPECT_DOUBLE_EQ(t0, 100 + 1.5);
  // Between two time points: the one before counts.
  ASSERT_TRUE(c.InitialTemperature(1, c.TimePoint[15] + 1e-6, 10, t0));
  // Column 15 and the nine before it, 6 to 15, average to 110.5.
  EXPECT_DOUBLE_EQ(t0, 100 + (6 + 15) / 2.0);
  // Fewer than two samples wanted: the value at the column.
  ASSERT_TRUE(c.InitialTemperature(1, c.TimePoint[3], 1, t0));
  EXPECT_DOUBLE_EQ(t0, 103);
  // A missing sample is left out; only missing samples give NaN.
  c.Temperatures(1, 2) = NaN;
  ASSERT_TRUE(c.InitialTemperature(1, c.TimePoint[3], 10, t0));
  // With column 2 missing the mean of 100, 101 and 103 is 100 + 4/3; the call still succeeds when
  // every sample is missing, but gives NaN.
  EXPECT_DOUBLE_EQ(t0, 100 + 4 / 3.0);
  for (int j = 0; j < 4; ++j) c.Temperatures(1, j) = NaN;
  ASSERT_TRUE(c.InitialTemperature(1, c.TimePoint[3], 10, t0));
  EXPECT_TRUE(std::isnan(t0));
  // Heating started before the first time point: no start temperature.
  EXPECT_FALSE(c.InitialTemperature(1, c.TimePoint[0] - 1, 10, t0));
  // On failure the output is set to 0; an unknown row fails too.
  EXPECT_EQ(t0, 0);
  EXPECT_FALSE(c.InitialTemperature(5, c.TimePoint[3], 10, t0));
}

TEST(DepthCable, DepthParamColumns) {
  // λ, depth, ρc, Rb for the depths 1, 2, 3 of a folded loop.
  TMtx p(5, 4);
  // Rows 0 and 4 share depth 1 and rows 1 and 3 depth 2, as the two legs of a folded loop do; row
  // 2 is the turning point.
  const double rows[5][4] = {
      {2, 1, 2e6, 0.1}, {NaN, 2, 3e6, 0.2}, {4, 3, 4e6, 0.3}, {NaN, 2, NaN, 0.2}, {3, 1, 5e6, 0.1}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) p(i, j) = rows[i][j];
  TMtx d;
  // The chosen column is multiplied by the first factor and the depth by the second: 2·10 = 20 and
  // 1·0.5 = 0.5, one output row per input row.
  TransferDepthParamColumn(p, 0, 10, 0.5, TDepthPairMean::None, d);
  ASSERT_EQ(d.Rows(), 5);
  EXPECT_DOUBLE_EQ(d(0, 0), 20);
  EXPECT_DOUBLE_EQ(d(0, 1), 0.5);
  // Pairing by depth: 2 and 3 give 2.5, two NaN give NaN, and the unpaired row 2 keeps 4 at depth
  // 3.
  TransferDepthParamColumn(p, 0, 1, 1, TDepthPairMean::OfValid, d);
  ASSERT_EQ(d.Rows(), 3);
  EXPECT_DOUBLE_EQ(d(0, 0), 2.5);
  EXPECT_TRUE(std::isnan(d(1, 0)));
  EXPECT_DOUBLE_EQ(d(2, 0), 4);
  EXPECT_DOUBLE_EQ(d(2, 1), 3);
  // A plain mean lets a NaN spoil the pair: 3e6 with NaN gives NaN, while 2e6 with 5e6 gives
  // 3.5e6.
  TransferDepthParamColumn(p, 2, 1, 1, TDepthPairMean::Plain, d);
  ASSERT_EQ(d.Rows(), 3);
  EXPECT_DOUBLE_EQ(d(0, 0), 3.5e6);
  EXPECT_TRUE(std::isnan(d(1, 0)));
  TMtx keep(1, 1, 7);
  TransferDepthParamColumn(TMtx(), 0, 1, 1, TDepthPairMean::None, keep);
  EXPECT_EQ(keep, TMtx(1, 1, 7));
  EXPECT_TRUE(std::isnan(MeanOfValid(NaN, NaN)));
  EXPECT_EQ(MeanOfValid(NaN, 3), 3);
}

QByteArray CableRecord(const TDepthCable& c) {
  return WrittenBytes([&](BinWriter& w) { c.WriteCable(w); });
}

TDepthCable ReadCableRecord(const QByteArray& bytes) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  TDepthCable c;
  c.ReadCable(r);
  // A cable record must be read to its last byte, so a misplaced field shows up here too.
  EXPECT_TRUE(r.AtEnd());
  return c;
}

TEST(DepthCable, RecordLayoutAndRoundTrip) {
  TDepthCable c = WithData(Loop(1.5, 2), {1, 2}, 1, 3);
  c.UseAverage = true;
  const QByteArray bytes = CableRecord(c);
  // Two flag bytes (SingleEnded, UseAverage), the two offsets, the matrix rows and columns with
  // its values, then the location count and values and the time count and values.
  EXPECT_EQ(Hex(bytes), Hex(FromHex("00 01"
                                    "000000000000F83F 0000000000000040"   // offsets
                                    "02000000 01000000"                   // 2 x 1 matrix
                                    "0000000000000000 0000000000005940"   // 0, 100
                                    "02000000 000000000000F03F 0000000000000040"
                                    "01000000 0000000000000840")));
  const TDepthCable back = ReadCableRecord(bytes);
  EXPECT_FALSE(back.SingleEnded);
  EXPECT_TRUE(back.UseAverage);
  EXPECT_EQ(back.OffsetIn, 1.5);
  EXPECT_EQ(back.OffsetOut, 2);
  EXPECT_EQ(back.Temperatures, c.Temperatures);
  EXPECT_EQ(back.Location, c.Location);
  EXPECT_EQ(back.TimePoint, c.TimePoint);
  EXPECT_EQ(CableRecord(back), bytes);
}

TEST(DepthCable, HostileRecordsAreRefused) {
  const QByteArray head = FromHex("01 00 0000000000000000 0000000000000000");
  const QByteArray emptyVec = FromHex("00000000");
  // Each record breaks one rule the reader checks: sizes that are negative, too large for the
  // remaining bytes, or not matching the matrix rows and columns.
  const QByteArray bad[] = {
      head + FromHex("FFFFFFFF 01000000"),                         // negative rows
      head + FromHex("FFFFFF7F FFFFFF7F"),                         // huge matrix
      head + FromHex("00000000 00000000") + FromHex("FFFFFF0F"),   // vector longer than the bytes
      head + FromHex("00000000 00000000") + FromHex("01000000 0000000000000000") + emptyVec,  // no matching rows
      head + FromHex("01000000 01000000 0000000000000000") + FromHex("01000000 0000000000000000") + emptyVec,
  };
  for (const QByteArray& b : bad) {
    QBuffer buf;
    buf.setData(b);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    TDepthCable c;
    // The sentinel location shows that a refused record leaves the cable as it was.
    c.Location = {42};
    EXPECT_THROW(c.ReadCable(r), EStreamError) << Hex(b).toStdString();
    EXPECT_EQ(c.Location, TVec{42});  // nothing half-read is kept
  }
}

TEST(FitProtocol, LinesInTheUserLocale) {
  TLocaleGuard g(GermanLocale());
  // Tabs, line breaks and other control characters are removed from the test and analysis names;
  // numbers use the German decimal comma, and a NaN becomes an empty field.
  TFitProtocol p(QStringLiteral("Test\t1\r\nx"), QStringLiteral("A\x01nalyse"), 1000, 1e-8);
  p.AddDepth(12.5, 10.25, 2.5, 2.1e6, 0.125, NaN, 1);
  const QStringList& l = p.Lines();
  ASSERT_EQ(l.size(), 6);
  EXPECT_EQ(l[0], "Fitting Protocol");
  EXPECT_EQ(l[1], "Test: Test1x");
  EXPECT_EQ(l[2], "Analysis: Analyse");
  EXPECT_EQ(l[3], "Settings\tIterations\t1000\tTolerance\t1E-8");
  EXPECT_EQ(l[4].split('\t').size(), 7);
  EXPECT_EQ(l[4].split('\t')[1], QString::fromUtf8("Inital Temperature [°C]"));
  EXPECT_EQ(l[5], "12,5\t10,25\t2,5\t2100000\t0,125\t\t1");
}

TEST(FitProtocol, SavedAtomicallyWithCrLf) {
  QTemporaryDir dir;
  const QString name = dir.filePath("a/b/FitProtocol.txt");
  TFitProtocol p("T", "A", 10, 0.5);
  // The missing folders a/b are created before writing; a protocol without depths has five lines,
  // each ended by CR LF.
  p.SaveToFile(name);
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("Fitting Protocol\r\nTest: T\r\n"));
  EXPECT_TRUE(bytes.endsWith("# data points\r\n"));
  EXPECT_TRUE(bytes.contains(QString::fromUtf8("[J/m³/K]").toUtf8()));
  EXPECT_EQ(bytes.count("\r\n"), 5);
  f.close();

  // A folder that cannot be made: the error names the file.
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A plain file where a folder is needed makes the save fail.
  EXPECT_THROW(p.SaveToFile(dir.filePath("file/x/FitProtocol.txt")), EStreamError);
  EXPECT_TRUE(FitProtocolFileName().endsWith("/Quenlark/DWQ/FitProtocol.txt"));
}

// A protocol whose folder cannot be made names the file and the folder in the
// interface language, as every other failed save does.
TEST(FitProtocol, AFolderThatCannotBeMadeIsToldInTheInterfaceLanguage) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString name = dir.filePath("file/x/FitProtocol.txt");
  const QString folder = QDir::toNativeSeparators(dir.filePath("file/x"));
  TFitProtocol p("T", "A", 10, 0.5);
  // The message shows both paths with the platform's native separators, in whichever interface
  // language TLanguageGuard selects.
  const struct {
    int Language;
    QString Text;
  } cases[] = {
      {LanguageGerman, QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Der Ordner „%2“ kann nicht "
                                      "angelegt werden")},
      {LanguageEnglish, QStringLiteral("The file \"%1\" could not be written: The folder \"%2\" cannot be created")},
  };
  for (const auto& c : cases) {
    TLanguageGuard language(c.Language);
    try {
      p.SaveToFile(name);
      ADD_FAILURE() << "saved";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), c.Text.arg(QDir::toNativeSeparators(name), folder));
    }
  }
}

TEST(DepthJobs, ParallelResultsEqualSerialOnes) {
  const int n = 57;
  // Each job depends only on its index, so equal results do not depend on which thread ran it or
  // when.
  const auto job = [](int i) {
    double x = i;
    for (int k = 0; k < 2000; ++k) x = std::sin(x) + i * 1e-3;
    return x;
  };
  std::vector<double> serial(n), parallel(n);
  std::set<int> started;
  {
    TThreadLimit limit(1);
    // One thread gives the serial reference to compare the parallel run against.
    ASSERT_TRUE(RunDepthJobs(n, [&](int i) { serial[i] = job(i); }));
  }
  // The fourth argument is called when a job starts; n distinct entries show each index was
  // started.
  ASSERT_TRUE(RunDepthJobs(n, [&](int i) { parallel[i] = job(i); }, nullptr, [&](int i) { started.insert(i); }));
  EXPECT_EQ(serial, parallel);
  EXPECT_EQ(started.size(), size_t(n));
  // Zero jobs succeed at once.
  EXPECT_TRUE(RunDepthJobs(0, [](int) {}));
}

TEST(DepthJobs, CancelStopsBetweenJobs) {
  std::atomic<bool> cancel{false};
  std::atomic<int> done{0};
  EXPECT_FALSE(RunDepthJobs(
      100,
      [&](int) {
        // The fifth job asks for the cancel; the run returns false and fewer than all jobs finish.
        if (++done == 5) cancel = true;
      },
      &cancel));
  EXPECT_LT(done.load(), 100);
  // Cancelled before the start: nothing runs.
  done = 0;
  // A flag already set prevents any job from starting.
  EXPECT_FALSE(RunDepthJobs(10, [&](int) { ++done; }, &cancel));
  EXPECT_EQ(done.load(), 0);
}

TEST(DepthJobs, FirstExceptionReachesTheCaller) {
  std::atomic<int> done{0};
  {
    TThreadLimit limit(1);
    // With one thread jobs 0 to 2 finish, job 3 throws, and no later job runs, so done stays 3;
    // the exception is passed on to the caller.
    EXPECT_THROW(RunDepthJobs(100,
                              [&](int i) {
                                if (i == 3) throw EInvalidOp("bad");
                                ++done;
                              }),
                 EInvalidOp);
  }
  EXPECT_EQ(done.load(), 3);  // no job starts after the failure
  // With the default thread count the exception of job 50 reaches the caller too.
  EXPECT_THROW(RunDepthJobs(100, [&](int i) { if (i == 50) throw EInvalidOp("bad"); }), EInvalidOp);
}

}  // namespace
