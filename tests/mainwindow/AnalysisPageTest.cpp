// The analysis page driven offscreen with the example project: analyses made,
// fitted through the worker and the progress window with the model's own
// result, a cancelled fit that changes nothing, refusals, the λ/ρc edits and
// the automatic axis minimum.
#include "dialogs/FitDataProgress.h"
#include "graphics/VomkChart.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "model/StatusList.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

class AnalysisPage : public testing::Test {
protected:
  void SetUp() override {
    SetDefaultPreferences();
    SetLanguage(LanguageGerman);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TMainServices s;
    s.BusFolder = Dir.filePath("bus");
    W = std::make_unique<TFormMain>(nullptr, s);
    ASSERT_TRUE(W->Open(ExampleFile()));
    QCoreApplication::processEvents();
    P = W->PageAnalysis();
    ASSERT_NE(P, nullptr);
    // The measured power over the whole record as the heating period, as the
    // power page sets it.
    auto* t = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
    ASSERT_TRUE(t && t->HeatPower && t->HeatPower->MTX().Rows() > 1);
    t->HeatPower->Constant = false;
    t->HeatPower->StartTime = t->HeatPower->MTX()(0, 0);
    t->HeatPower->EndTime = t->HeatPower->MTX()(t->HeatPower->MTX().Rows() - 1, 0);
  }
  void TearDown() override {
    W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // A parameter analysis after the Rb analysis that gives it its Rb time.
  TAnalysis* NewParams() {
    TTest* t = W->Project()->ActiveTest;
    bool rb = false;
    for (int i = 0; i < t->AnalysisCount(); ++i) rb = rb || t->Analysis(i)->AnalysisType == atRB;
    if (!rb) P->AnalysisCreateRB->trigger();
    P->AnalysisCreateParam->trigger();
    TAnalysis* a = P->ActiveAnalysis();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a->AnalysisType, atParams);
    // The example's borehole gives its drilled radius only: the method
    // dialog's choice of that radius.
    a->RadiusType = rtBorehole;
    // And an Rb of its own, as given in the Rb dialog.
    a->UseRBUser = true;
    a->RBUser = 0.1;
    P->SetAnalysisControls(a);
    return a;
  }
  // What the model's fit gives for the analysis as it stands.
  static TParamFitResult ModelFit(const TAnalysis& a) {
    TParamFitInput in;
    TFitStatus refusal = fsConverged;
    EXPECT_TRUE(a.PrepareFitData(in, &refusal)) << int(refusal);
    TOptControl ctl;
    return FitParameters(in, &ctl);
  }
  static void Type(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text);
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TPageAnalysis* P = nullptr;
};

}  // namespace

TEST(NiceFloor, IsTheNextOneTwoFiveValueAtOrBelow) {
  const struct {
    double X, Want;
  } cases[] = {{16, 10}, {14, 10}, {20, 20}, {0.37, 0.2}, {-3, -5}, {-0.5, -0.5}, {0, 0}, {NaN, 0}, {999, 500}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(NiceFloor(c.X), c.Want) << c.X;
    if (std::isfinite(c.X)) {
      EXPECT_LE(NiceFloor(c.X), c.X);
    }
  }
}

TEST_F(AnalysisPage, LineAndCylinderSourceFitsShowTheModelsResult) {
  for (TCalcMethod method : {cmLineSource, cmZylinder}) {
    TAnalysis* a = NewParams();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(W->CurrentPage(), pgAnalysis);
    EXPECT_EQ(W->LVAnalysis->currentItem()->text(0), a->Name);
    if (method == cmZylinder) {
      P->ToggleSourceType();
      ASSERT_EQ(a->CalcMeth, cmZylinder);
      EXPECT_TRUE(P->LblSourceType->text().contains("Zylinderquelle wird verwendet"));
    }
    const TParamFitResult want = ModelFit(*a);
    ASSERT_TRUE(want.Converged) << int(want.Status);
    W->IsChanged = false;
    P->BtnFit->click();  // returns when the progress window closed
    EXPECT_EQ(P->LastFitStatus(), fsConverged);
    EXPECT_FALSE(P->FitRunning());
    EXPECT_TRUE(W->IsChanged);
    EXPECT_DOUBLE_EQ(a->GetNormalLambda(), want.Lambda);
    EXPECT_DOUBLE_EQ(a->GetNormalRhoCP(), want.RhoCP);
    EXPECT_EQ(P->EditLambda->text(), FormatFloat("0.000", a->Lambda));
    EXPECT_EQ(P->EditRhoCP->text(), FormatFloat("0.##", want.RhoCP / 1e6));
    EXPECT_TRUE(Prompt.Rec.Entries.empty()) << Prompt.Rec.Texts().join('\n').toStdString();
  }
}

TEST_F(AnalysisPage, ACancelledFitChangesNothingAndTheAnalysisCannotBeDeletedMeanwhile) {
  TAnalysis* a = NewParams();
  const double lambda = a->Lambda, rhoc = a->RhoCP();
  const int count = W->Project()->ActiveTest->AnalysisCount();
  W->IsChanged = false;
  bool deleteRefused = false;
  QTimer::singleShot(0, [&] {
    // While the worker runs: the delete command is refused (the progress
    // window is modal, but commands can reach the page from code).
    Prompt.Rec.Answer = mrYes;
    P->AnalysisDeleteExecute();
    deleteRefused = W->Project()->ActiveTest->AnalysisCount() == count && P->FitRunning();
    FormFitData().CancelFit();
  });
  P->AnalysisFitDataExecute();
  EXPECT_TRUE(deleteRefused);
  EXPECT_EQ(P->LastFitStatus(), fsCancelled);
  EXPECT_EQ(a->Lambda, lambda);
  EXPECT_EQ(a->RhoCP(), rhoc);
  EXPECT_FALSE(W->IsChanged);
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  EXPECT_FALSE(FormFitData().isVisible());
}

TEST_F(AnalysisPage, BothParametersLockedIsRefusedWithoutAFit) {
  TAnalysis* a = NewParams();
  P->BtnLockLambda->click();
  P->BtnLockRhoCP->click();
  EXPECT_TRUE(a->LambdaLocked && a->RhoCPLocked);
  const double lambda = a->Lambda;
  P->AnalysisFitDataExecute();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text, FitStatusText(fsBothLocked));
  EXPECT_FALSE(P->FitRunning());
  EXPECT_EQ(a->Lambda, lambda);
}

TEST_F(AnalysisPage, LambdaAndRhoCEditsRefuseValuesNotAboveZeroAndSliderRangesEditNothing) {
  TAnalysis* a = NewParams();
  Type(P->EditLambda, "2,5");
  EXPECT_DOUBLE_EQ(a->Lambda, 2.5);
  EXPECT_EQ(P->TrackBarLambda->value(), 25);
  for (const char* bad : {"0", "-1", "abc"}) {
    Type(P->EditLambda, bad);
    EXPECT_DOUBLE_EQ(a->Lambda, 2.5) << bad;
    Type(P->EditRhoCP, bad);
    EXPECT_GT(a->GetNormalRhoCP(), 0) << bad;
  }
  Type(P->EditRhoCP, "2,2");
  EXPECT_DOUBLE_EQ(a->GetNormalRhoCP(), 2.2e6);
  EXPECT_EQ(P->TrackBarRhoCP->value(), 22);
  // Ranges that no longer hold the values clamp the sliders only.
  LambdaMin = 3;
  LambdaMax = 4;
  RhoCPMin = 3e6;
  RhoCPMax = 4e6;
  P->SetSliderRanges();
  EXPECT_DOUBLE_EQ(a->Lambda, 2.5);
  EXPECT_DOUBLE_EQ(a->GetNormalRhoCP(), 2.2e6);
}

TEST_F(AnalysisPage, DeletingTheLastAnalysisMakesADocumentationAndTheListFollows) {
  TTest* t = W->Project()->ActiveTest;
  Prompt.Rec.Answer = mrYes;
  while (t->AnalysisCount() > 1) P->AnalysisDeleteExecute();
  P->AnalysisDeleteExecute();
  ASSERT_EQ(t->AnalysisCount(), 1);
  EXPECT_EQ(t->Analysis(0)->AnalysisType, atDocument);
  EXPECT_EQ(t->Analysis(0)->Name, "Dokumentation");
  EXPECT_EQ(W->LVAnalysis->topLevelItemCount(), 1);
  EXPECT_EQ(W->VertLineAnalysis, t->Analysis(0));
}

TEST_F(AnalysisPage, RbTimeNotAboveZeroIsStoredAndReportedOnce) {
  P->AnalysisCreateRB->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  ASSERT_EQ(a->AnalysisType, atRB);
  EXPECT_TRUE(P->Chart->VertLine()->Visible());
  const double x = P->Chart->VertLine()->XValue();
  for (int i = 0; i < 2; ++i) Type(P->EditRBTime, "-1");
  EXPECT_EQ(a->RBTime, -1);
  EXPECT_EQ(P->Chart->VertLine()->XValue(), x);
  EXPECT_EQ(W->StatusList()->Lines().filter("Wasserwechsel").size(), 1);
  P->RBLineMoved(1.5);
  EXPECT_EQ(a->RBTime, 1.5);
  EXPECT_EQ(P->EditRBTime->text(), "1,5");
}

// Every analysis type of the example drawn on the page; with DWQ_SCREENSHOT_DIR
// set the pictures are kept there for looking at.
TEST_F(AnalysisPage, EachTypeDrawsWithoutChangingTheAnalysis) {
  const QString dir = qEnvironmentVariable("DWQ_SCREENSHOT_DIR");
  W->resize(1280, 800);
  W->show();
  TAnalysis* params = NewParams();
  P->BtnFit->click();
  for (QAction* c : {P->AnalysisCreateDoc, P->AnalysisCreateRB}) c->trigger();
  TTest* t = W->Project()->ActiveTest;
  for (int i = 0; i < t->AnalysisCount(); ++i) {
    TAnalysis* a = t->Analysis(i);
    P->SelectAnalysis(a);
    const double lambda = a->Lambda, rb = a->RBTime;
    const QPixmap shot = W->grab();
    EXPECT_EQ(a->Lambda, lambda);
    EXPECT_EQ(a->RBTime, rb);
    if (!dir.isEmpty()) shot.save(QStringLiteral("%1/analysis-%2-%3.png").arg(dir).arg(i).arg(int(a->AnalysisType)));
  }
  EXPECT_NE(params, nullptr);
}

// A warning of the chart leaves the hint list once its cause is gone, and other
// lines stay.
TEST_F(AnalysisPage, ChartWarningsFollowTheAnalysisAsItIsDrawn) {
  W->resize(1280, 800);
  W->show();
  P->AnalysisCreateParam->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  ASSERT_EQ(a->AnalysisType, atParams);
  a->UseRBUser = false;
  a->RBTime = NaN;
  W->StatusList()->Add(QStringLiteral("Ein anderer Hinweis"));
  P->Chart->Invalidate();
  W->grab();
  EXPECT_EQ(W->StatusList()->Lines().filter("RB wurde nicht angegeben").size(), 1);
  a->UseRBUser = true;
  a->RBUser = 0.1;
  P->Chart->Invalidate();
  W->grab();
  EXPECT_TRUE(W->StatusList()->Lines().filter("RB wurde nicht angegeben").isEmpty());
  EXPECT_EQ(W->StatusList()->Lines().filter("Ein anderer Hinweis").size(), 1);
}
