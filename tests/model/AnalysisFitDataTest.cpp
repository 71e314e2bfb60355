// The analysis's fits: inputs taken from the test and the settings, refusals
// that leave the parameters alone, and the fit thread with its snapshot,
// cancel and termination on the main thread.
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "model/FitThread.h"
#include "model/Settings.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "FakeModelUi.h"
#include "FitTestUtil.h"
#include "TrtTestUtil.h"
#include "support/VectorStateProbe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr double TrueRhoCP = 2.4e6;
constexpr double TrueLambda = 2.3;
constexpr double TrueRB = 0.12;  // m·K/W, the test's units here
constexpr double Power = 5000;   // W over 100 m: 50 W/m
constexpr double HeatStart = 0.5;  // h on the test axis
constexpr double FirstExchange = 0.25;  // h after the start of heating

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// Inlet and return temperature 1.5 K apart whose log-mean difference above the
// ground temperature tempU is d.
void AddDifference(TDWQ& test, double t, double d, double tempU) {
  const double s = 1.5;
  const double out = tempU + s / std::expm1(s / d);
  test.Temperature->AddHeatDatapoint(t, out + s, out);
}

// A test in hours with a parameter analysis whose measured temperature
// difference is the model's own for the true ground: 48 h of heating sampled
// every 10 min with 2 h missing, constant power or a power that changes at
// every sample.
class AnalysisFit : public ::testing::Test {
protected:
  void SetUp() override { SetDefaultPreferences(); }

  TAnalysis* Make(TCalcMethod m, bool steps) {
    const double end = HeatStart + 48;
    std::vector<double> times;
    for (double t = 0; t <= end + 1e-9; t += 1.0 / 6)
      if (t < 20 || t >= 22) times.push_back(t);
    TDWQ& test = *F->Test;
    test.HeatPower->StartTime = HeatStart;
    test.HeatPower->EndTime = end;
    test.Flow->Constant = true;
    test.Flow->ConstantRate = 0.0003;
    test.Temperature->TempU = 10;
    if (steps) {
      test.HeatPower->Constant = false;
      for (size_t k = 0; k < times.size(); ++k)
        test.HeatPower->AddDatapoint(times[k], Power + 300 * std::sin(times[k] / 3) + 40 * std::sin(k * 0.9));
    } else {
      test.HeatPower->Constant = true;
      test.HeatPower->ConstantRate = Power;
    }
    F->Refresh();
    TAnalysis* a = test.CreateAnalysis(atParams, QStringLiteral("Fit"));
    a->CalcMeth = m;
    a->PowerType = steps ? ptDirectVar : ptSingleValue;
    a->RBTime = FirstExchange;
    a->UseRBUser = true;
    a->RBUser = TrueRB;
    TMtx qh;
    if (steps) a->GetNormalQhMTX(qh, ptDirectVar);
    const double r = a->Radius();
    for (double t : times) {
      const double tau = (t - HeatStart - FirstExchange) * 3600;
      const double d = tau <= 0 ? 0.5
                       : steps  ? TemperatureResponseSteps(m, qh, TrueRhoCP, TrueRB, TrueLambda, r, tau, 100)
                                : TemperatureResponse(m, Power / 100, TrueRhoCP, TrueRB, TrueLambda, r, tau, 100);
      AddDifference(test, t, d, 10);
    }
    F->Refresh();
    a->RefreshMtx();
    return a;
  }

  // Parameters of the analysis that no failed fit may change.
  struct TParams {
    double Lambda, RhoCP, RBUser;
    bool UseRBUser;
  };
  static TParams Params(const TAnalysis& a) { return {a.Lambda, a.RhoCP(), a.RBUser, a.UseRBUser}; }
  static void ExpectUnchanged(const TAnalysis& a, const TParams& p) {
    EXPECT_EQ(a.Lambda, p.Lambda);
    EXPECT_EQ(a.RhoCP(), p.RhoCP);
    EXPECT_TRUE(a.RBUser == p.RBUser || (std::isnan(a.RBUser) && std::isnan(p.RBUser)));
    EXPECT_EQ(a.UseRBUser, p.UseRBUser);
  }

  std::unique_ptr<TTrtFixture> F = std::make_unique<TTrtFixture>(ctHour);
};

TEST_F(AnalysisFit, FitsTheModelsOwnDataBack) {
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    for (bool steps : {false, true}) {
      SCOPED_TRACE(std::string(steps ? "steps " : "constant ") + std::to_string(m));
      TAnalysis* a = Make(m, steps);
      ASSERT_GT(a->MtxDeltaT().Rows(), 250);
      TOptControl control;
      ASSERT_TRUE(a->FitData(&control));
      EXPECT_EQ(control.StopReason, OptResConverged);
      EXPECT_LT(Rel(a->GetNormalLambda(), TrueLambda), 1e-4);
      EXPECT_LT(Rel(a->GetNormalRhoCP(), TrueRhoCP), 1e-4);
      F = std::make_unique<TTrtFixture>(ctHour);
    }
  }
}

TEST_F(AnalysisFit, ALockedParameterStaysAsItWas) {
  TAnalysis* a = Make(cmLineSource, false);
  a->LambdaLocked = true;
  a->SetNormalLambda(TrueLambda);
  const double lambda = a->Lambda;
  ASSERT_TRUE(a->FitData(nullptr));
  EXPECT_EQ(a->Lambda, lambda);
  EXPECT_LT(Rel(a->GetNormalRhoCP(), TrueRhoCP), 1e-4);

  a->LambdaLocked = false;
  a->RhoCPLocked = true;
  a->SetNormalLambda(3);
  a->SetNormalRhoCP(TrueRhoCP);
  const double rhoC = a->RhoCP();
  ASSERT_TRUE(a->FitData(nullptr));
  EXPECT_EQ(a->RhoCP(), rhoC);
  EXPECT_LT(Rel(a->GetNormalLambda(), TrueLambda), 1e-4);
}

// A fit that cannot be made returns false, changes nothing, and does not leave
// the success of an earlier fit in the control. Its status tells a refusal
// (and why) from a fit that ran and did not converge.
TEST_F(AnalysisFit, UnusableInputsChangeNothing) {
  struct TCase {
    const char* Name;
    std::function<void(TAnalysis&, TTrtFixture&)> Change;
    TFitStatus Status;
  };
  const std::vector<TCase> cases = {
      {"both locked", [](TAnalysis& a, TTrtFixture&) { a.LambdaLocked = a.RhoCPLocked = true; }, fsBothLocked},
      {"no rows after the first fluid exchange",
       [](TAnalysis& a, TTrtFixture&) {
         a.RBTime = 1000;
         a.RefreshMtx();
       },
       fsTooFewRows},
      {"NaN differences",
       [](TAnalysis& a, TTrtFixture& f) {
         f.Test->Temperature->TempU = NaN;
         f.Refresh();
         a.RefreshMtx();
       },
       fsTooFewRows},
      {"empty return temperature",
       [](TAnalysis& a, TTrtFixture& f) {
         for (int i = 0; i < f.Test->Temperature->Count(); ++i) f.Test->Temperature->SetYR(i, NaN);
         f.Refresh();
         a.RefreshMtx();
       },
       fsTooFewRows},
      {"Rb NaN", [](TAnalysis& a, TTrtFixture&) { a.RBUser = NaN; }, fsNoRB},
      {"radius NaN",
       [](TAnalysis& a, TTrtFixture&) {
         a.RadiusType = rtUser;
         a.UserRadius = NaN;
       },
       fsNoRadius},
      {"no power", [](TAnalysis&, TTrtFixture& f) { f.Test->HeatPower->ConstantRate = 0; }, fsNoHeatInput},
      {"length 0", [](TAnalysis&, TTrtFixture& f) { f.Borehole->CasingLength = 0; }, fsNoLength},
      {"iteration limit reached", [](TAnalysis&, TTrtFixture&) { MaxIterations = 2; }, fsNotConverged},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDefaultPreferences();
    F = std::make_unique<TTrtFixture>(ctHour);
    TAnalysis* a = Make(cmLineSource, false);
    c.Change(*a, *F);
    const TParams before = Params(*a);
    TOptControl control;
    control.StopReason = OptResConverged;
    TFitStatus status = fsConverged;
    EXPECT_FALSE(a->FitData(&control, &status));
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(FitRan(status), c.Status == fsNotConverged);
    ExpectUnchanged(*a, before);
    EXPECT_NE(control.StopReason, OptResConverged);

    // The thread passes the same status on.
    TFitStatus threadStatus = fsConverged;
    QPointer<TFitThread> thread = new TFitThread(control, *a);
    thread->OnTerminate = [&](TFitThread& t) { threadStatus = t.Status(); };
    thread->start();
    ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
    EXPECT_EQ(threadStatus, c.Status);
    ExpectUnchanged(*a, before);
  }
}

// After a fit that did not succeed λ and ρc are still its start values: the
// result block heads them as such until a fit converges; a cancelled fit
// leaves the heading as it was. Each case runs its fits one after the other
// through the fit thread, as the window does.
TEST_F(AnalysisFit, TheResultBlockNamesStartValuesAfterAFitThatDidNotSucceed) {
  enum TRun { Converges, StopsAtTheLimit, Refused, Cancelled };
  struct TCase {
    const char* Name;
    std::vector<TRun> Runs;
    bool StartValues;
  };
  const std::vector<TCase> cases = {
      {"never fitted", {}, false},
      {"converged", {Converges}, false},
      {"iteration limit", {StopsAtTheLimit}, true},
      {"refused for too few rows", {Refused}, true},
      {"cancelled after a failure", {StopsAtTheLimit, Cancelled}, true},
      {"cancelled after a success", {Converges, Cancelled}, false},
      {"converged after a failure", {StopsAtTheLimit, Converges}, false},
      {"failed after a success", {Converges, StopsAtTheLimit}, true},
  };
  const int language = Language();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDefaultPreferences();
    F = std::make_unique<TTrtFixture>(ctHour);
    TAnalysis* a = Make(cmLineSource, false);
    const double rbTime = a->RBTime;
    for (TRun run : c.Runs) {
      MaxIterations = run == StopsAtTheLimit ? 2 : 1000;
      a->RBTime = run == Refused ? 1000 : rbTime;
      a->RefreshMtx();
      TOptControl control;
      control.Cancel = run == Cancelled;
      QPointer<TFitThread> thread = new TFitThread(control, *a);
      thread->start();
      ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
    }
    for (int lang : {LanguageGerman, LanguageEnglish}) {
      SetLanguage(lang);
      TRecordingCanvas canvas;
      EXPECT_EQ(a->DrawTable(&canvas, 0, 0, 1800), 230);
      ASSERT_FALSE(canvas.Texts().isEmpty());
      const QString heading = canvas.Texts()[0];
      const QString expected =
          !c.StartValues ? (lang == LanguageGerman ? QStringLiteral("Berechnungsergebnis")
                                                   : QStringLiteral("Calculation result"))
          : lang == LanguageGerman ? QStringLiteral("Startwerte - Automatische Anpassung nicht erfolgreich")
                                   : QStringLiteral("Start values - automatic fit not successful");
      EXPECT_EQ(heading, expected);
      // The values stay on the page either way.
      EXPECT_TRUE(canvas.Texts().join('|').contains(lang == LanguageGerman ? QStringLiteral("Wärmeleitfähigkeit")
                                                                           : QStringLiteral("Thermal conductivity")));
    }
    SetLanguage(language);
  }
}

// Every way a fit can end has its own message in both languages.
TEST(FitStatus, EveryStatusHasItsMessage) {
  const int old = Language();
  for (int language : {LanguageEnglish, LanguageGerman}) {
    SetLanguage(language);
    QStringList texts;
    for (int s = 0; s <= FitStatusMax; ++s) {
      const QString text = FitStatusText(TFitStatus(s));
      EXPECT_FALSE(text.isEmpty()) << s;
      EXPECT_FALSE(texts.contains(text)) << s;
      texts << text;
    }
    EXPECT_EQ(FitStatusText(fsNotConverged),
              language == LanguageGerman
                  ? QString::fromUtf8("Automatische Anpassung nicht erfolgreich - ändern Sie die Startparameter oder "
                                      "erhöhen Sie die Anzahl der Iterationen.")
                  : QStringLiteral("Automatic fit not successful - change the start parameters or raise the number "
                                   "of iterations."));
  }
  SetLanguage(old);
}

// A test kept in °F or K holds the same measurement as in °C. Wherever the
// model meets the measurement (Rb at the Rb time, the fit, the residuals of the
// statistics) the differences count in kelvin, and the model curve is drawn on
// the scale of the measured differences.
TEST_F(AnalysisFit, TheTemperatureUnitChangesNoResult) {
  struct TResult {
    double RB = NaN, Lambda = NaN, RhoCP = NaN;
    TMtx DeltaT, Curve;
    QList<QStringList> Statistics;
  };
  for (bool steps : {false, true}) {
    SCOPED_TRACE(steps ? "steps" : "constant");
    TLocaleGuard locale(EnglishLocale());
    auto run = [&](TConvType unit) {
      SetDefaultPreferences();
      F = std::make_unique<TTrtFixture>(ctHour);
      TAnalysis* a = Make(cmLineSource, steps);
      a->UseRBUser = false;  // Rb from the temperatures at the Rb time
      F->Test->ConvertTemperature(unit);
      a->RefreshMtx();
      TResult r;
      r.RB = a->GetNormalRB();
      r.DeltaT = a->MtxDeltaT();
      r.Curve = a->MtxTypeCurve();
      EXPECT_TRUE(a->FitData(nullptr));
      r.Lambda = a->GetNormalLambda();
      r.RhoCP = a->GetNormalRhoCP();
      a->RefreshMtx();
      TFakeModelUi ui;
      F->Test->ShowStatistics();
      r.Statistics = ui.StatisticsRows;
      return r;
    };
    const TResult c = run(ctCelsius);
    ASSERT_GT(c.RB, 0.05);
    ASSERT_TRUE(std::isfinite(c.Lambda));
    for (auto [unit, scale] : {std::pair{ctFahrenheit, 1.8}, std::pair{ctKelvin, 1.0}}) {
      SCOPED_TRACE(ConvTypeToDescription(unit).toStdString());
      const TResult u = run(unit);
      EXPECT_LT(Rel(u.RB, c.RB), 1e-9) << u.RB << " " << c.RB;
      EXPECT_LT(Rel(u.Lambda, c.Lambda), 1e-5) << u.Lambda << " " << c.Lambda;
      EXPECT_LT(Rel(u.RhoCP, c.RhoCP), 1e-5) << u.RhoCP << " " << c.RhoCP;
      // Measurement and model in the test's unit of temperature differences.
      ASSERT_EQ(u.DeltaT.Rows(), c.DeltaT.Rows());
      for (int i = 0; i < c.DeltaT.Rows(); i += 37)
        EXPECT_LT(Rel(u.DeltaT(i, 1), scale * c.DeltaT(i, 1)), 1e-9) << i;
      ASSERT_EQ(u.Curve.Rows(), c.Curve.Rows());
      for (int i = 0; i < c.Curve.Rows(); i += 499) EXPECT_LT(Rel(u.Curve(i, 1), scale * c.Curve(i, 1)), 1e-9) << i;
      // The statistics show kelvin differences whatever the test's unit.
      ASSERT_EQ(u.Statistics.size(), c.Statistics.size());
      for (int row = 1; row < c.Statistics.size(); row += 29)
        for (int col : {2, 3})
          EXPECT_NEAR(u.Statistics[row][col].toDouble(), c.Statistics[row][col].toDouble(), 1e-4) << row;
      for (int row = 3; row <= 6; ++row)
        EXPECT_NEAR(u.Statistics[row][6].toDouble(), c.Statistics[row][6].toDouble(), 2e-4) << row;
    }
  }
}

// ---- FitExternalData ----

TEST_F(AnalysisFit, ExternalDataFitsRhoCLambdaAndRb) {
  TAnalysis* a = Make(cmLineSource, false);
  a->UseRBUser = false;
  // A depth series: 1 m of the drilled radius heated at the analysis's rate.
  const double r = F->Borehole->BoringRadius;
  TMtx series(200, 2);
  for (int i = 0; i < series.Rows(); ++i) {
    series(i, 0) = 600.0 * (i + 1);
    series(i, 1) = TemperatureResponse(cmLineSource, 50, TrueRhoCP, TrueRB, TrueLambda, r, series(i, 0), 1);
  }
  TOptControl control;
  ASSERT_TRUE(a->FitExternalData(&control, series, nullptr));
  EXPECT_TRUE(a->UseRBUser);
  EXPECT_LT(Rel(a->GetNormalLambda(), TrueLambda), 1e-4);
  EXPECT_LT(Rel(a->GetNormalRhoCP(), TrueRhoCP), 1e-4);
  EXPECT_LT(Rel(a->GetNormalRB(), TrueRB), 1e-4);
  EXPECT_LT(a->FittingMinimum, 1e-8);

  // With steps: the rate halves after 10 h.
  const TMtx steps = [] {
    TMtx s(2, 2);
    s(0, 0) = 36000, s(0, 1) = 50, s(1, 0) = 1e9, s(1, 1) = 25;
    return s;
  }();
  for (int i = 0; i < series.Rows(); ++i)
    series(i, 1) = TemperatureResponseSteps(cmLineSource, steps, 2e6, 0.2, 1.8, r, series(i, 0), 1);
  ASSERT_TRUE(a->FitExternalData(nullptr, series, &steps));
  EXPECT_LT(Rel(a->GetNormalLambda(), 1.8), 1e-4);
  EXPECT_LT(Rel(a->GetNormalRhoCP(), 2e6), 1e-4);
  EXPECT_LT(Rel(a->GetNormalRB(), 0.2), 1e-4);

  // The bounds of the settings hold.
  RhoCPBound = 1e6;
  a->FitExternalData(nullptr, series, &steps);
  EXPECT_LE(a->GetNormalRhoCP(), 1e6 * (1 + 1e-12));
}

TEST_F(AnalysisFit, ExternalDataTakesOwnRbOnlyWithTwoRowsOrMore) {
  TAnalysis* a = Make(cmLineSource, false);
  a->UseRBUser = false;
  const TParams before = Params(*a);
  TMtx one(1, 2);
  one(0, 0) = 600, one(0, 1) = 3;
  EXPECT_FALSE(a->FitExternalData(nullptr, one, nullptr));
  ExpectUnchanged(*a, before);

  // Too few rows for three parameters: refused, but own Rb is switched on.
  TMtx three(3, 2);
  for (int i = 0; i < 3; ++i) three(i, 0) = 600.0 * (i + 1), three(i, 1) = 3 + i;
  TOptControl control;
  control.StopReason = OptResConverged;
  EXPECT_FALSE(a->FitExternalData(&control, three, nullptr));
  EXPECT_TRUE(a->UseRBUser);
  EXPECT_EQ(a->Lambda, before.Lambda);
  EXPECT_EQ(a->RhoCP(), before.RhoCP);
  EXPECT_EQ(control.StopReason, OptResNotFound);
  EXPECT_TRUE(std::isnan(a->FittingMinimum));
}

// ---- TFitThread ----

TEST_F(AnalysisFit, ThreadStoresTheResultOnTheMainThreadAndFreesItself) {
  TAnalysis* a = Make(cmZylinder, true);
  TOptControl control;
  control.StopReason = OptResConverged;
  QPointer<TFitThread> thread = new TFitThread(control, *a);
  EXPECT_EQ(control.StopReason, OptResNotFound);
  // The settings count as they were when the fit started.
  MaxIterations = 0;
  bool ran = false;
  thread->OnTerminate = [&](TFitThread& t) {
    ran = true;
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(t.isFinished());
    EXPECT_TRUE(t.Succeeded());
    EXPECT_LT(Rel(a->GetNormalLambda(), TrueLambda), 1e-4);
  };
  thread->start();
  ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(control.StopReason, OptResConverged);
  EXPECT_LT(Rel(a->GetNormalRhoCP(), TrueRhoCP), 1e-4);
}

TEST_F(AnalysisFit, CancelledThreadChangesNothing) {
  TAnalysis* a = Make(cmLineSource, false);
  const TParams before = Params(*a);
  TOptControl control;
  control.Cancel = true;
  QPointer<TFitThread> thread = new TFitThread(control, *a);
  bool succeeded = true;
  thread->OnTerminate = [&](TFitThread& t) { succeeded = t.Succeeded(); };
  thread->start();
  ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
  EXPECT_FALSE(succeeded);
  ExpectUnchanged(*a, before);
  EXPECT_EQ(control.StopReason, OptResMaxIter);
}

// Cancelling a running fit stops it at the end of the iteration in progress;
// once the worker has finished nothing is stored.
TEST_F(AnalysisFit, CancelWhileRunning) {
  TAnalysis* a = Make(cmZylinder, true);
  const TParams before = Params(*a);
  TOptControl control;
  QPointer<TFitThread> thread = new TFitThread(control, *a);
  bool succeeded = true;
  thread->OnTerminate = [&](TFitThread& t) { succeeded = t.Succeeded(); };
  ASSERT_TRUE(CancelWhileRunning(control, thread));
  EXPECT_FALSE(succeeded);
  ExpectUnchanged(*a, before);
}

// An analysis whose heat input cannot be built.
class TFailingAnalysis : public TAnalysis {
public:
  using TAnalysis::TAnalysis;
  void GetNormalQhMTX(TMtx&, TPowerType) const override { throw EDwqError(QStringLiteral("fluid out of range")); }
};

TEST_F(AnalysisFit, AnExceptionEndsTheFitWithoutStoring) {
  Make(cmLineSource, true);
  TFailingAnalysis a(F->Test.get());
  a.AnalysisType = atParams;
  a.RBTime = FirstExchange;
  a.RefreshMtx();
  a.PowerType = ptDirectVar;
  const TParams before = Params(a);
  EXPECT_THROW(a.FitData(nullptr), EDwqError);
  TOptControl control;
  QPointer<TFitThread> thread = new TFitThread(control, a);
  QString message;
  thread->OnTerminate = [&](TFitThread& t) { message = t.ErrorMessage(); };
  thread->start();
  ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
  EXPECT_EQ(message, QStringLiteral("fluid out of range"));
  ExpectUnchanged(a, before);
  EXPECT_EQ(control.StopReason, OptResNotFound);
}

// ---- the vector state the engine starts with ----

// A fit thread that only looks at the vector state its worker starts with.
class TProbeThread : public TFitThreadBase<TProbeThread> {
public:
  explicit TProbeThread(TOptControl& AControl) : TFitThreadBase(AControl, "Probe", nullptr) {}
  bool StartedWithUpperHalves = true;

protected:
  void Work() override { StartedWithUpperHalves = UpperVectorHalvesInUse(); }
  void Apply() override {}
};

// A thread started after a drawing inherits its state (whether the thread's
// own start-up happens to end it varies with the system's libraries, so the
// worker's thread draws once more just before the fit). The fit starts clean.
TEST_F(AnalysisFit, TheFitWorkerStartsCleanAfterADrawing) {
  if (!CanProbeVectorState()) GTEST_SKIP() << "the processor does not report which vector state is in use";
  if (!DrawLeavingUpperHalvesInUse()) GTEST_SKIP() << "drawing leaves the upper halves unused on this processor";
  TOptControl control;
  QPointer<TProbeThread> thread = new TProbeThread(control);
  std::atomic<bool> drawnInWorker{false};
  QObject::connect(
      thread, &QThread::started, thread, [&] { drawnInWorker = DrawLeavingUpperHalvesInUse(); },
      Qt::DirectConnection);
  bool dirty = true;
  thread->OnTerminate = [&](TProbeThread& t) { dirty = t.StartedWithUpperHalves; };
  thread->start();
  ASSERT_TRUE(WaitForEvents([&] { return thread.isNull(); }));
  ASSERT_TRUE(drawnInWorker);
  EXPECT_FALSE(dirty);
}

}  // namespace
