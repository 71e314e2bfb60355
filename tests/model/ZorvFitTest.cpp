// The per-depth fit of a depth-profile test and its protocol file.
#include "model/Settings.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Parallel.h"
#include "support/TestUtil.h"
#include "FitTestUtil.h"
#include "support/ZorvTestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// λ, ρc and Rb that change with depth (SI).
TZorvFixture::TGround Layered(double depth) {
  if (depth <= 3) return {2.375, 3e6, 0.21, 10 + depth * 0.015};
  if (depth <= 7) return {2.0, 2.5e6, 0.15, 10 + depth * 0.015};
  return {3.1, 4e6, 0.3, 10 + depth * 0.015};
}

TVec Locations(int n, double first, double step) {
  TVec v(n);
  for (int i = 0; i < n; ++i) v[i] = first + i * step;
  return v;
}

QStringList ReadLines(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

class ZorvFit : public ::testing::Test {
protected:
  void SetUp() override { SetDefaultPreferences(); }
  void TearDown() override {
    SetDefaultPreferences();
    SetParallelThreadLimit(0);
  }

  // Fits and applies on up to `threads` threads (0: all), writing the protocol
  // into the temporary folder; false when cancelled or refused.
  bool Fit(TOptControl* control = nullptr, int threads = 0) {
    SetParallelThreadLimit(threads);
    TZorvDepthFit fit(*F.Test);
    if (!fit.Run(control)) return false;
    return fit.Apply(Protocol());
  }
  QString Protocol() const { return Dir.filePath("FitProtocol.txt"); }

  // A single-ended cable in the layered ground with `locations` positions from
  // 1 m on, `spacing` apart; a time point every minute, heating from minute 10,
  // the power changing every `powerEvery` minutes (0: constant).
  void SingleEndedCable(int timePoints, double powerEvery, int locations, double spacing = 1) {
    F.SetTiming(timePoints, 1, 10, powerEvery);
    F.Test->SingleEnded = true;
    F.FillTemperatures(Locations(locations, 1, spacing), Layered);
  }

  TZorvFixture F;
  QTemporaryDir Dir;
};

TEST_F(ZorvFit, KnownParametersPerDepthAreFittedBack) {
  // Ten hours sampled each minute, the power changing every 30 minutes.
  F.SetTiming(600, 1, 20, 30);
  F.Test->SingleEnded = true;
  F.Test->OffsetIn = 0.5;
  F.FillTemperatures(Locations(10, 0.5, 1), Layered);
  ASSERT_TRUE(Fit());
  const TMtx& p = F.Test->ActivAnalysis->DepthParams;
  ASSERT_EQ(p.Rows(), 9);  // location 0.5 is at depth 0
  for (int i = 0; i < p.Rows(); ++i) {
    const TZorvFixture::TGround g = Layered(p(i, 1));
    EXPECT_DOUBLE_EQ(p(i, 1), i + 1.0);
    EXPECT_NEAR(p(i, 0), g.Lambda, 1e-3 * g.Lambda) << i;
    EXPECT_NEAR(p(i, 2), g.RhoCP, 1e-3 * g.RhoCP) << i;
    EXPECT_NEAR(p(i, 3), g.RB, 1e-3 * g.RB) << i;
  }
  // The analysis keeps the last depth's values and the measured power.
  const TAnalysis* a = F.Test->ActivAnalysis;
  EXPECT_EQ(a->PowerType, ptDirectVar);
  EXPECT_TRUE(a->UseRBUser);
  EXPECT_DOUBLE_EQ(a->GetNormalLambda(), p(8, 0));
  EXPECT_NEAR(a->GetNormalRB(), p(8, 3), 1e-12);
  EXPECT_LT(a->FittingMinimum, 1e-6);

  const QStringList lines = ReadLines(Protocol());
  ASSERT_EQ(lines.size(), 5 + 9);
  EXPECT_EQ(lines[3], "Settings\tIterations\t1000\tTolerance\t1E-8");
  const QStringList first = lines[5].split('\t');
  ASSERT_EQ(first.size(), 7);
  EXPECT_EQ(first[0], "1");
  EXPECT_NEAR(first[1].toDouble(), 10.015, 1e-12);  // mean of the samples before heating
  EXPECT_EQ(first[6], "579");                      // samples after the start of heating
}

TEST_F(ZorvFit, ConstantPowerAndTheCylinderSource) {
  SingleEndedCable(300, 0, 2, 5);
  ASSERT_TRUE(Fit());
  const TMtx& p = F.Test->ActivAnalysis->DepthParams;
  ASSERT_EQ(p.Rows(), 2);
  EXPECT_NEAR(p(1, 0), 2.0, 2e-3);
  EXPECT_NE(F.Test->ActivAnalysis->PowerType, ptDirectVar);

  // The cylinder source runs the same way (its own model, so other values).
  F.Test->ActivAnalysis->CalcMeth = cmZylinder;
  ASSERT_TRUE(Fit());
  EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Rows(), 2);
  EXPECT_TRUE(std::isfinite(F.Test->ActivAnalysis->DepthParams(1, 0)));
}

// A test heated at a constant power is fitted with that power whatever power
// type its analysis was left at (a measured type has no steps to offer here).
TEST_F(ZorvFit, ConstantPowerWhateverThePowerTypeOfTheAnalysis) {
  SingleEndedCable(300, 0, 2, 5);
  for (TPowerType type : {ptDirectVar, ptTempVar, ptTempMean, ptDirectMean}) {
    SCOPED_TRACE(int(type));
    F.Test->ActivAnalysis->PowerType = type;
    ASSERT_TRUE(Fit());
    const TMtx& p = F.Test->ActivAnalysis->DepthParams;
    ASSERT_EQ(p.Rows(), 2);
    EXPECT_NEAR(p(1, 0), 2.0, 2e-3);
    EXPECT_NEAR(p(1, 2), 2.5e6, 2.5e3);
    EXPECT_EQ(F.Test->ActivAnalysis->PowerType, type);
  }
}

// A run that cannot fit any depth says why, for all of them at once.
TEST_F(ZorvFit, StatusSaysWhyNoDepthCouldBeFitted) {
  SingleEndedCable(120, 0, 2, 5);
  struct TCase {
    const char* Name;
    std::function<void(TZorvFixture&)> Change;
    TFitStatus Status;
  };
  const std::vector<TCase> cases = {
      {"fitted", [](TZorvFixture&) {}, fsConverged},
      {"no constant power", [](TZorvFixture& f) { f.Test->HeatPower->ConstantRate = NaN; }, fsNoHeatInput},
      {"power 0", [](TZorvFixture& f) { f.Test->HeatPower->ConstantRate = 0; }, fsNoHeatInput},
      {"no temperatures after the start of heating",
       [](TZorvFixture& f) {
         f.Test->HeatPower->ConstantRate = 65;
         f.Test->HeatPower->StartTime = 1e6;
       },
       fsTooFewDepthRows},
      {"heating before the first temperatures", [](TZorvFixture& f) { f.Test->HeatPower->StartTime = -1; },
       fsNoInitialTemperature},
      {"no borehole", [](TZorvFixture& f) { f.Test->SetTestBorehole(nullptr); }, fsNoRadius},
  };
  // The cases change the test one after the other.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change(F);
    TZorvDepthFit fit(*F.Test);
    ASSERT_TRUE(fit.Run(nullptr));
    EXPECT_EQ(fit.Status(), c.Status);
  }
}

// A cable laid out so that no position lies inside the borehole (a new test's
// loop with both offsets 0 among them) is refused for that reason, not for too
// few measurements, and before what the analysis lacks.
TEST_F(ZorvFit, NoPositionInsideTheBoreholeIsItsOwnRefusal) {
  struct TCase {
    const char* Name;
    bool SingleEnded;
    double OffsetIn, OffsetOut;
    bool WithBorehole;
  };
  const TCase cases[] = {
      {"loop, both offsets 0", false, 0, 0, true},
      {"loop leaving before it enters", false, 8, 4, true},
      {"single-ended, entering after the last position", true, 12, 0, true},
      {"loop, both offsets 0, no borehole either", false, 0, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZorvFixture f;
    f.SetTiming(120, 1, 10, 0);
    f.Test->SingleEnded = c.SingleEnded;
    f.Test->OffsetIn = c.OffsetIn;
    f.Test->OffsetOut = c.OffsetOut;
    f.FillTemperatures(Locations(10, 1, 1), Layered);
    if (!c.WithBorehole) f.Test->SetTestBorehole(nullptr);
    ASSERT_LE(f.Test->MaximalDepth(), 0);
    TZorvDepthFit fit(*f.Test);
    ASSERT_TRUE(fit.Run(nullptr));
    EXPECT_TRUE(fit.Depths().empty());
    EXPECT_EQ(int(fit.Status()), int(fsNoDepthInside));
  }
  // One position inside is enough to fit again.
  TZorvFixture f;
  f.SetTiming(120, 1, 10, 0);
  f.Test->OffsetOut = 4;  // the loop turns at 2 m: positions 1 to 3 lie inside
  f.FillTemperatures(Locations(10, 1, 1), Layered);
  TZorvDepthFit fit(*f.Test);
  ASSERT_TRUE(fit.Run(nullptr));
  EXPECT_EQ(int(fit.Status()), int(fsConverged));
}

TEST_F(ZorvFit, LoopedCableGivesOneRowPerPositionInside) {
  // 400 positions; the loop enters at 100 and leaves at 300: 200 inside with a
  // positive depth, in cable order down and back up.
  F.SetTiming(40, 2, 10, 20);
  F.Test->SingleEnded = false;
  F.Test->OffsetIn = 100;
  F.Test->OffsetOut = 300.5;
  F.FillTemperatures(Locations(400, 0.5, 1), Layered);
  ASSERT_TRUE(Fit());
  const TMtx& p = F.Test->ActivAnalysis->DepthParams;
  ASSERT_EQ(p.Rows(), 200);
  EXPECT_DOUBLE_EQ(p(0, 1), 0.5);
  EXPECT_DOUBLE_EQ(p(99, 1), 99.5);
  EXPECT_DOUBLE_EQ(p(100, 1), 100);  // 200.5 folds back from the bottom at 100.25
  EXPECT_DOUBLE_EQ(p(199, 1), 1);
  for (int i = 1; i < 100; ++i) EXPECT_GT(p(i, 1), p(i - 1, 1));
  for (int i = 101; i < 200; ++i) EXPECT_LT(p(i, 1), p(i - 1, 1));
  EXPECT_EQ(ReadLines(Protocol()).size(), 205);
}

TEST_F(ZorvFit, ParallelRunEqualsSerialRun) {
  SingleEndedCable(120, 15, 12);
  ASSERT_TRUE(Fit(nullptr, 1));
  const TMtx serial = F.Test->ActivAnalysis->DepthParams;
  const QStringList serialLines = ReadLines(Protocol());
  ASSERT_TRUE(Fit(nullptr, 8));
  EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Values(), serial.Values());  // bit for bit (no NaN here)
  EXPECT_EQ(ReadLines(Protocol()), serialLines);
}

TEST_F(ZorvFit, BadSeriesGiveNaNRowsOrAreFittedOnTheirValidRows) {
  SingleEndedCable(200, 20, 4);
  TZorv& z = *F.Test;
  // Depth 1: missing samples after the start are left out of the fit.
  z.Temperatures(0, 50) = NaN;
  z.Temperatures(0, 120) = NaN;
  // Depth 2: every sample before heating missing: no start temperature.
  for (int j = 0; j <= 10; ++j) z.Temperatures(1, j) = NaN;
  // Depth 3: a single valid sample after the start.
  for (int j = 12; j < 200; ++j) z.Temperatures(2, j) = NaN;
  ASSERT_TRUE(Fit());
  const TMtx& p = z.ActivAnalysis->DepthParams;
  ASSERT_EQ(p.Rows(), 4);
  EXPECT_NEAR(p(0, 0), Layered(1).Lambda, 1e-3 * Layered(1).Lambda);
  for (int i : {1, 2}) {
    EXPECT_TRUE(std::isnan(p(i, 0)) && std::isnan(p(i, 2)) && std::isnan(p(i, 3))) << i;
    EXPECT_EQ(p(i, 1), i + 1.0);
  }
  EXPECT_TRUE(std::isfinite(p(3, 0)));
  const QStringList lines = ReadLines(Protocol());
  ASSERT_EQ(lines.size(), 9);
  EXPECT_TRUE(lines[5].endsWith("\t187"));           // 189 samples after the start, 2 missing
  EXPECT_EQ(lines[6].split('\t')[1], QString());     // no start temperature
  EXPECT_EQ(lines[7].split('\t')[2], QString());     // λ NaN
  EXPECT_TRUE(lines[7].endsWith("\t1"));             // a single row
}

TEST_F(ZorvFit, RisesAreFittedInKelvinWhateverTheUnits) {
  SingleEndedCable(200, 20, 2);
  ASSERT_TRUE(Fit());
  const TMtx si = F.Test->ActivAnalysis->DepthParams;
  const QStringList lines = ReadLines(Protocol());
  // The same test kept in °F and feet: same parameters, same protocol values.
  F.Test->ConvertTemperature(ctFahrenheit);
  F.Test->ConvertLengthMap(ctFoot);
  ASSERT_TRUE(Fit());
  const TMtx& p = F.Test->ActivAnalysis->DepthParams;
  ASSERT_EQ(p.Rows(), 2);
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p(i, c), si(i, c), 1e-6 * std::fabs(si(i, c))) << i << "," << c;
  const QStringList again = ReadLines(Protocol());
  for (int i = 5; i < 7; ++i)
    for (int c : {0, 1}) EXPECT_NEAR(again[i].split('\t')[c].toDouble(), lines[i].split('\t')[c].toDouble(), 1e-9);
}

TEST_F(ZorvFit, ExcludedIntervalsAreLeftOut) {
  SingleEndedCable(200, 20, 2);
  auto* rule = new TExcludeRule();
  rule->TimeStart = 29.5;  // minutes since the start of heating
  rule->TimeEnd = 59.5;
  F.Test->ActivAnalysis->Rules().Add(rule);
  F.Test->Temperatures(1, 10 + 40) = 1000;  // a spike inside the rule
  ASSERT_TRUE(Fit());
  EXPECT_NEAR(F.Test->ActivAnalysis->DepthParams(1, 0), Layered(2).Lambda, 1e-3 * Layered(2).Lambda);
  EXPECT_EQ(ReadLines(Protocol())[6].split(u'\t').back(), "159");  // 189 - 30
}

TEST_F(ZorvFit, CancelledRunChangesNothing) {
  SingleEndedCable(100, 20, 30);
  TAnalysis* a = F.Test->ActivAnalysis;
  a->DepthParams = TMtx(1, 4, 7);
  const TPowerType power = a->PowerType;
  const double lambda = a->Lambda;
  const bool useRB = a->UseRBUser;
  TOptControl control;
  control.Cancel = true;
  EXPECT_FALSE(Fit(&control));
  EXPECT_FALSE(F.Test->FitData(&control));
  EXPECT_EQ(a->DepthParams, TMtx(1, 4, 7));
  EXPECT_EQ(a->PowerType, power);
  EXPECT_EQ(a->Lambda, lambda);
  EXPECT_EQ(a->UseRBUser, useRB);
  EXPECT_FALSE(QFile::exists(Protocol()));
  EXPECT_EQ(control.IterationCount, 0);
}

TEST_F(ZorvFit, ProgressCountsLocations) {
  F.Test->OffsetIn = 2;
  SingleEndedCable(60, 20, 6);
  TOptControl control;
  ASSERT_TRUE(Fit(&control, 3));
  EXPECT_EQ(control.IterationCount, 6);  // the last location, 1-based
  EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Rows(), 4);

  // A loop with positions beyond its exit still counts every location.
  F.Test->SingleEnded = false;
  F.Test->OffsetIn = 0;
  F.Test->OffsetOut = 4;
  control.IterationCount = 0;
  ASSERT_TRUE(Fit(&control, 3));
  EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Rows(), 3);
  EXPECT_EQ(control.IterationCount, 6);
}

TEST_F(ZorvFit, FitDataWritesTheProtocolInTheUserDataFolder) {
  F.Test->Name = QStringLiteral("DTS\ttest");
  SingleEndedCable(60, 0, 2);
  QFile::remove(FitProtocolFileName());
  ASSERT_TRUE(F.Test->FitData(nullptr));
  const QStringList lines = ReadLines(FitProtocolFileName());
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[1], "Test: DTStest");
  EXPECT_EQ(lines[2], "Analysis: " + F.Test->ActivAnalysis->Name);
}

TEST_F(ZorvFit, UnwritableProtocolIsReportedAfterTheResults) {
  SingleEndedCable(60, 0, 2);
  QFile blocker(Dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TZorvDepthFit fit(*F.Test);
  ASSERT_TRUE(fit.Run(nullptr));
  EXPECT_THROW(fit.Apply(Dir.filePath("file/FitProtocol.txt")), EStreamError);
  EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Rows(), 2);
}

// The Varennes depth-profile file (one location at 153.875 m, a profile every
// ten minutes from 16:38:34) as a single-ended depth test that starts with its
// first profile, heated at a constant 23.4 kW from heatStart seconds on.
void VarennesProfile(TZorvFixture& f, double heatStart) {
  QFile file(TestDataPath(QStringLiteral("varennes_dts.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3 + 36);
  TZorv& z = *f.Test;
  z.Location = TVec{lines[2].split(u'\t')[2].toDouble()};
  z.TimePoint.clear();
  z.Temperatures.Size(1, 36);
  for (int j = 0; j < 36; ++j) {
    const QStringList fields = lines[3 + j].split(u'\t');
    z.TimePoint.push_back(DateTimeToOle(QDateTime::fromString(fields[1], QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    z.Temperatures(0, j) = fields[2].toDouble();
  }
  z.Date = z.TimePoint[0];
  z.SingleEnded = true;
  z.OffsetIn = 0;
  f.Borehole->CasingLength = 300;
  f.Borehole->Depth = 300;
  f.Borehole->BoringRadius = 0.075;
  z.HeatPower->Constant = true;
  z.HeatPower->ConstantRate = 23400;
  z.HeatPower->StartTime = Convert(heatStart, ctSecond, z.Unit_T);
  z.HeatPower->EndTime = Convert(6, ctHour, z.Unit_T);
}

// A depth test has no return temperature: heated before its first profile it
// has no temperature to take the rises from, and the fit says so. Heated with
// its first profile, it is fitted.
TEST_F(ZorvFit, HeatingBeforeTheFirstProfileNamesTheMissingInitialTemperature) {
  struct TCase {
    double HeatStart;  // s after the first profile
    TFitStatus Status;
  };
  for (const TCase& c : {TCase{0, fsConverged}, TCase{-514, fsNoInitialTemperature}}) {
    SCOPED_TRACE(c.HeatStart);
    TZorvFixture f;
    VarennesProfile(f, c.HeatStart);
    TZorvDepthFit fit(*f.Test);
    ASSERT_TRUE(fit.Run(nullptr));
    EXPECT_EQ(int(fit.Status()), int(c.Status));
  }
  const int old = Language();
  const struct {
    int Language;
    const char* Text;
  } texts[] = {
      {LanguageEnglish,
       "Fit not possible - there is no measurement at or before the start of heating to take the initial temperature "
       "from. Check the start of heating and the times of the profiles."},
      {LanguageGerman,
       "Anpassung nicht möglich - es gibt keine Messung zum oder vor dem Beginn der Heizung, aus der die "
       "Anfangstemperatur bestimmt werden kann. Prüfen Sie den Beginn der Heizung und die Zeiten der Profile."},
  };
  for (const auto& t : texts) {
    SetLanguage(t.Language);
    EXPECT_EQ(FitStatusText(fsNoInitialTemperature).toStdString(), t.Text);
    // No refusal of a depth fit asks for the return temperature.
    for (TFitStatus s : {fsNoInitialTemperature, fsTooFewDepthRows, fsNoDepthInside}) {
      EXPECT_FALSE(FitStatusText(s).contains(QStringLiteral("return temperature"))) << int(s);
      EXPECT_FALSE(FitStatusText(s).contains(QString::fromUtf8("Rücklauftemperatur"))) << int(s);
    }
  }
  SetLanguage(old);
}

// A refused fit leaves every result of the last good fit as it was: the depth
// parameters, the analysis's values and the protocol.
TEST_F(ZorvFit, ARefusedFitLeavesTheLastResults) {
  struct TCase {
    const char* Name;
    std::function<void(TZorvFixture&)> Change;
    TFitStatus Status;
  };
  const TCase cases[] = {
      {"no position inside the borehole", [](TZorvFixture& f) { f.Test->OffsetIn = 200; }, fsNoDepthInside},
      {"heating before the first profile",
       [](TZorvFixture& f) { f.Test->HeatPower->StartTime = Convert(-514, ctSecond, f.Test->Unit_T); },
       fsNoInitialTemperature},
      {"heating after the last profile",
       [](TZorvFixture& f) { f.Test->HeatPower->StartTime = Convert(7, ctHour, f.Test->Unit_T); }, fsTooFewDepthRows},
      {"no borehole", [](TZorvFixture& f) { f.Test->SetTestBorehole(nullptr); }, fsNoRadius},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZorvFixture f;
    VarennesProfile(f, 0);
    {
      TZorvDepthFit good(*f.Test);
      ASSERT_TRUE(good.Run(nullptr));
      ASSERT_TRUE(good.Apply(Protocol()));
    }
    TAnalysis& a = *f.Test->ActivAnalysis;
    const TMtx params = a.DepthParams;
    ASSERT_EQ(params.Rows(), 1);
    ASSERT_TRUE(std::isfinite(params(0, 0)));
    const double lambda = a.GetNormalLambda(), rhoCP = a.GetNormalRhoCP(), rb = a.GetNormalRB();
    const double fmin = a.FittingMinimum;
    const QStringList protocol = ReadLines(Protocol());
    ASSERT_EQ(protocol.size(), 6);

    c.Change(f);
    TZorvDepthFit fit(*f.Test);
    ASSERT_TRUE(fit.Run(nullptr));
    EXPECT_EQ(int(fit.Status()), int(c.Status));
    EXPECT_FALSE(fit.Apply(Protocol()));
    EXPECT_FALSE(f.Test->FitData(nullptr));
    EXPECT_EQ(a.DepthParams.Values(), params.Values());
    EXPECT_EQ(a.GetNormalLambda(), lambda);
    EXPECT_EQ(a.GetNormalRhoCP(), rhoCP);
    EXPECT_EQ(a.GetNormalRB(), rb);
    EXPECT_TRUE(a.UseRBUser);
    EXPECT_EQ(a.FittingMinimum, fmin);
    EXPECT_EQ(ReadLines(Protocol()), protocol);
  }
}

// ---- TFitZORVThread ----

TEST_F(ZorvFit, ThreadStoresTheResultsOnTheMainThread) {
  SingleEndedCable(120, 15, 5);
  QFile::remove(FitProtocolFileName());
  TOptControl control;
  QPointer<TFitZORVThread> thread = new TFitZORVThread(control, *F.Test);
  bool ran = false;
  thread->OnTerminate = [&](TFitZORVThread& t) {
    ran = true;
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(t.isFinished());
    EXPECT_TRUE(t.Applied());
    EXPECT_TRUE(t.ErrorMessage().isEmpty());
    EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Rows(), 5);
  };
  thread->start();
  ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(control.IterationCount, 5);
  EXPECT_EQ(ReadLines(FitProtocolFileName()).size(), 10);
}

TEST_F(ZorvFit, CancelledThreadChangesNothing) {
  SingleEndedCable(300, 15, 200, 0.5);
  QFile::remove(FitProtocolFileName());
  TOptControl control;
  QPointer<TFitZORVThread> thread = new TFitZORVThread(control, *F.Test);
  bool applied = true;
  thread->OnTerminate = [&](TFitZORVThread& t) { applied = t.Applied(); };
  ASSERT_TRUE(CancelWhileRunning(control, thread));
  EXPECT_FALSE(applied);
  EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Rows(), 0);
  EXPECT_NE(F.Test->ActivAnalysis->PowerType, ptDirectVar);
  EXPECT_FALSE(QFile::exists(FitProtocolFileName()));
}

TEST_F(ZorvFit, ThreadReportsAFitThatCannotBePrepared) {
  SingleEndedCable(60, 15, 3);  // measured power needs the borehole's length
  F.Test->SetTestBorehole(nullptr);
  TOptControl control;
  QPointer<TFitZORVThread> thread = new TFitZORVThread(control, *F.Test);
  QString message;
  bool applied = true;
  thread->OnTerminate = [&](TFitZORVThread& t) {
    applied = t.Applied();
    message = t.ErrorMessage();
  };
  thread->start();
  ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
  EXPECT_FALSE(applied);
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(F.Test->ActivAnalysis->DepthParams.Rows(), 0);
}

}  // namespace
