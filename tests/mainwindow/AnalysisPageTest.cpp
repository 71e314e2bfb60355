// The analysis page driven offscreen with the example project: analyses made,
// fitted through the worker and the progress window with the model's own
// result, a cancelled fit that changes nothing, refusals, the λ/ρc edits and
// the automatic axis minimum.
#include "dialogs/DeleteForm.h"
#include "dialogs/DlgSaveSettings.h"
#include "dialogs/FitDataProgress.h"
#include "graphics/VomkChart.h"
#include "mainwindow/AnalysisAppearanceBar.h"
#include "mainwindow/AnalysisPropertyBar.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/DWQObj.h"
#include "model/FakeModelUi.h"
#include "model/ModelUi.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/WellObj.h"
#include "model/Settings.h"
#include "model/StatusList.h"
#include "platform/core/NumUtils.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/Prompts.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "support/SettingsGuard.h"
#include "support/TestUtil.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QListWidget>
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
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <functional>

namespace {

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

// The navigation list's analysis items (top level, with an analysis attached).
std::vector<QTreeWidgetItem*> AnalysisItems(QTreeWidget* lv) {
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    if (lv->topLevelItem(i)->data(0, Qt::UserRole).value<quintptr>() != 0) items.push_back(lv->topLevelItem(i));
  return items;
}

// Every task item below the analyses, in order.
std::vector<QTreeWidgetItem*> TaskItems(QTreeWidget* lv) {
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    for (int k = 0; k < lv->topLevelItem(i)->childCount(); ++k) items.push_back(lv->topLevelItem(i)->child(k));
  return items;
}

// The dialogs the analysis page opens, answered as the test says.
class TPageUi : public IModelUi {
public:
  TPageUi() { SetModelUi(this); }
  ~TPageUi() override { SetModelUi(nullptr); }
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override {
    Queries << QStringList{Caption, Prompt, Value};
    Value = Answer;
    return Ok;
  }
  bool EditAnalysisComment(TCommentDialogData& Data) override {
    Data.Comment = QStringLiteral("Bemerkung");
    return Ok;
  }
  bool EditAnalysisTimeRange(TTimeRangeDialogData& Data) override {
    TimeRangeUnit = Data.UnitTimeStr;
    return Ok;
  }
  bool EditAnalysisCalculation(TCalculationDialogData&) override {
    ++Calculations;
    return Ok;
  }
  void ShowStatistics(QStandardItemModel& Table) override { StatisticsRows = Table.rowCount(); }
  int Calculations = 0;
  int StatisticsRows = -1;
  QList<QStringList> Queries;
  QString Answer;
  QString TimeRangeUnit;
  bool Ok = true;
};

class AnalysisPage : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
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
    EXPECT_EQ(P->EditLambda->text(), FormatFloat("0.###", a->Lambda));
    // The example's sand box gives a ρc below 1 MJ/(m³·K): three decimals make its three digits.
    ASSERT_LT(want.RhoCP, 1e6);
    ASSERT_GE(want.RhoCP, 1e5);
    EXPECT_EQ(P->EditRhoCP->text(), FormatFloat("0.###", want.RhoCP / 1e6));
    EXPECT_TRUE(Prompt.Rec.Entries.empty()) << Prompt.Rec.Texts().join('\n').toStdString();
  }
}

// The cylinder source's heading keeps its "(L/D=…)" on one line at every width
// the pane may have, in both languages: a line may break before the bracket,
// never inside it (after its slash).
TEST_F(AnalysisPage, CylinderSourceHeadingNeverBreaksInsideItsBracket) {
  TAnalysis* a = NewParams();
  ASSERT_NE(a, nullptr);
  P->ToggleSourceType();
  ASSERT_EQ(a->CalcMeth, cmZylinder);
  // Varennes' ratio of half the borehole length to the radius.
  a->RadiusType = rtUser;
  auto* t = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
  ASSERT_TRUE(t && t->TestBorehole());
  a->UserRadius = t->TestBorehole()->CasingLength / 2 / 1127.8;
  for (int language : {LanguageGerman, LanguageEnglish}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    P->SetAnalysisControls(a);
    QTextDocument doc;
    doc.setDefaultFont(P->LblSourceType->font());
    doc.setHtml(P->LblSourceType->text());
    const QString plain = doc.toPlainText();
    const int open = static_cast<int>(plain.indexOf(QStringLiteral("(L/")));
    const int close = static_cast<int>(plain.indexOf(u')', open));
    ASSERT_TRUE(open >= 0 && close > open) << plain.toStdString();
    const QString bracket = plain.mid(open, close - open + 1);
    EXPECT_EQ(QString(bracket).remove(QChar(0x2060)), QStringLiteral("(L/D=1127,8)"));
    // From the width the bracket needs on a line of its own upwards.
    const int from = QFontMetrics(doc.defaultFont()).horizontalAdvance(bracket) + 2 * qCeil(doc.documentMargin()) + 2;
    for (int w = from; w <= 600; ++w) {
      doc.setTextWidth(w);
      doc.size();  // lays the text out
      const QTextBlock block = doc.findBlock(open);
      ASSERT_EQ(doc.findBlock(close), block);
      const QTextLayout* layout = block.layout();
      const int first = layout->lineForTextPosition(open - block.position()).lineNumber();
      const int last = layout->lineForTextPosition(close - block.position()).lineNumber();
      ASSERT_EQ(first, last) << "at " << w << " pixels";
    }
  }
  SetLanguage(LanguageGerman);
}

// With a variable power the switch to the cylinder source asks first; keeping
// the line source is the recommended answer and the default one.
TEST_F(AnalysisPage, CylinderSourceQuestionKeepsTheLineSourceByDefault) {
  TAnalysis* a = NewParams();
  ASSERT_NE(a, nullptr);
  a->PowerType = ptDirectVar;
  P->ToggleSourceType();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  const auto& asked = Prompt.Rec.Entries[0];
  EXPECT_TRUE(asked.Text.startsWith("Zur Zylinderquelle wechseln?")) << asked.Text.toStdString();
  EXPECT_EQ(asked.Choices, (QStringList{"Nein, Linienquelle beibehalten (empfohlen)",
                                        "Ja, Zylinderquelle verwenden (nicht empfohlen)"}));
  EXPECT_EQ(a->CalcMeth, cmLineSource);
  Prompt.Rec.Answer = 100;
  P->ToggleSourceType();
  EXPECT_EQ(a->CalcMeth, cmZylinder);
  // The way back never asks.
  Prompt.Rec.Clear();
  Prompt.Rec.Answer = mrNone;
  P->ToggleSourceType();
  EXPECT_EQ(a->CalcMeth, cmLineSource);
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
}

// λ is shown in the test's units with the fine power format; the heating rate
// per the test's power and map length units.
TEST_F(AnalysisPage, ParameterPaneShowsLambdaAndQhInTheTestsUnits) {
  TAnalysis* a = NewParams();
  ASSERT_NE(a, nullptr);
  auto* t = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
  a->PowerType = ptDirectMean;
  const struct {
    TConvType Power, Map;
    double Lambda;
    QString Shown;
    double QhFactor;  // the shown rate per the rate in W/m
    QString Unit;
  } cases[] = {
      {ctWatt, ctMeter, 2.34567, "2,346", 1, "W/m"},
      {ctKilowatt, ctMeter, 0.002345678, "0,00235", 0.001, "kW/m"},
      {ctWatt, ctFoot, 0.7, "0,7", 0.3048, "W/ft"},
  };
  for (const auto& c : cases) {
    t->Unit_Power = c.Power;
    t->Unit_LMap = c.Map;
    a->Lambda = c.Lambda;
    P->SetAnalysisControls(a);
    EXPECT_EQ(P->EditLambda->text(), c.Shown) << c.Unit.toStdString();
    const double qh = a->GetNormalQH();
    ASSERT_TRUE(std::isfinite(qh) && qh > 0);
    EXPECT_EQ(P->LblQh->text(), "Qh = " + FormatFloat("0.##", qh * c.QhFactor) + " " + t->StrPower() + "/" +
                                    t->StrLengthMap())
        << c.Unit.toStdString();
    EXPECT_TRUE(P->LblQh->text().endsWith(c.Unit)) << P->LblQh->text().toStdString();
  }
}

// Each series of a documentation has its legend entry; the reference
// temperature's entry is the name of the test's reference list.
TEST_F(AnalysisPage, DocumentationLegendNamesTheReferenceListByItsName) {
  auto* t = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
  ASSERT_TRUE(t && t->Ref1);
  t->Ref1->SetName("Referenz Bohrung B2");
  P->AnalysisCreateDoc->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  ASSERT_TRUE(a && a->AnalysisType == atDocument);
  a->ShowTempIn = true;
  a->ShowRef1 = true;
  P->SetAnalysisControls(a);
  P->Chart->SetLegendVisible(true);
  TRecordingCanvas c;
  P->DrawAnalysisSeries(a, &c);
  EXPECT_TRUE(c.Texts().contains("T (Vorlauf)")) << c.Texts().join('|').toStdString();
  EXPECT_TRUE(c.Texts().contains("Referenz Bohrung B2")) << c.Texts().join('|').toStdString();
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
    P->DeleteAnalyses({a});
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

// The progress window of a fit stands in the middle of the main window that
// runs it, wherever that window is.
TEST_F(AnalysisPage, TheProgressWindowIsCentredOnTheMainWindow) {
  NewParams();
  for (const QRect& place : {QRect(40, 30, 900, 700), QRect(300, 200, 1000, 760)}) {
    W->setGeometry(place);
    W->show();
    QPoint centre, window;
    QTimer::singleShot(0, [&] {
      centre = FormFitData().geometry().center();
      window = W->frameGeometry().center();
      FormFitData().CancelFit();
    });
    P->AnalysisFitDataExecute();
    EXPECT_LE((centre - window).manhattanLength(), 2) << centre.x() << "," << centre.y();
  }
}

// A window destroyed while a fit runs ends the fit with it: the progress
// window closes and keeps no control of the page, and nothing of the fit runs
// afterwards.
TEST_F(AnalysisPage, DestroyingTheWindowDuringAFitEndsItAndClosesTheProgressWindow) {
  NewParams();
  bool running = false, hung = false;
  QTimer::singleShot(0, [&] {
    running = P->FitRunning();
    W.reset();
  });
  QTimer::singleShot(5000, [&] {
    if (!FormFitData().isVisible()) return;
    hung = true;
    FormFitData().OptControl = nullptr;
    FormFitData().FitFinished();
  });
  P->AnalysisFitDataExecute();  // returns when the progress window closed
  EXPECT_TRUE(running);
  EXPECT_FALSE(hung);
  EXPECT_EQ(FormFitData().OptControl, nullptr);
  QCoreApplication::processEvents();  // no termination of the fit is left to run
  W = TestWindow(Dir);
}

// The statistics command and the pane's button show the test's statistics for
// every analysis type but the documentation.
TEST_F(AnalysisPage, StatisticsAreOfferedForEveryTypeButTheDocumentation) {
  TPageUi ui;
  P->AnalysisCreateDoc->trigger();
  EXPECT_FALSE(P->AnalysisShowStats->isEnabled());
  NewParams();
  ASSERT_TRUE(P->AnalysisShowStats->isEnabled());
  ASSERT_TRUE(P->BtnShowStatistics->isEnabled());
  P->BtnShowStatistics->click();
  EXPECT_GE(ui.StatisticsRows, 7);
  ui.StatisticsRows = -1;
  P->AnalysisShowStats->trigger();
  EXPECT_GE(ui.StatisticsRows, 7);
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

// λ and ρc typed with the other decimal separator, or emptied, are refused on
// Enter with a message naming the field; the previous values come back.
TEST_F(AnalysisPage, LambdaAndRhoCTextsThatAreNoNumberAreRefusedAndTheValuesStay) {
  const struct {
    bool CLocale;
    bool Lambda;
    const char* Typed;
    double Stored;  // -1: the value before (refused)
  } cases[] = {
      {true, true, "2,5", -1}, {true, true, "2.5", 2.5}, {false, true, "2.5", -1}, {false, true, "2,5", 2.5},
      {true, true, "", -1},    {true, false, "2,2", -1}, {true, false, "2.2", 2.2}, {false, false, "", -1},
  };
  TAnalysis* a = NewParams();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.CLocale ? "C '" : "de '") + c.Typed + "'");
    TLocaleGuard loc(c.CLocale ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany));
    P->SetAnalysisControls(a);
    Prompt.Rec.Clear();
    QLineEdit* e = c.Lambda ? P->EditLambda : P->EditRhoCP;
    const auto stored = [&] { return c.Lambda ? a->Lambda : a->GetNormalRhoCP() / 1e6; };
    const double before = stored();
    const QString shown = e->text();
    Type(e, c.Typed);
    if (!*c.Typed) QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClick(e, Qt::Key_Return);
    if (c.Stored == -1) {
      EXPECT_DOUBLE_EQ(stored(), before);
      ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
      const QString refusal = *c.Typed ? QString::fromUtf8("„") + c.Typed + "“ ist keine Zahl." : "Das Feld ist leer.";
      EXPECT_TRUE(Prompt.Rec.Texts()[0].contains(refusal)) << Prompt.Rec.Texts()[0].toStdString();
      EXPECT_EQ(e->text(), shown);
    } else {
      EXPECT_DOUBLE_EQ(stored(), c.Stored);
      EXPECT_TRUE(Prompt.Rec.Entries.empty());
    }
  }
}

// A λ or ρc that reads as a number but is not above 0 is refused while it is
// typed (status line); when the user leaves the field it shows again the value
// the analysis keeps, so the field never shows what the chart does not use. A
// value that passes through a refused one on its way ("0" of "0,5") is taken.
TEST_F(AnalysisPage, LambdaAndRhoCNotAboveZeroShowTheKeptValueAgain) {
  const struct {
    bool Lambda;
    const char* Typed;
    double Stored;  // -1: the value before (refused)
    const char* Line;
  } cases[] = {
      {true, "0", -1, "Die Wärmeleitfähigkeit muss größer als 0 sein."},
      {true, "-1,5", -1, "Die Wärmeleitfähigkeit muss größer als 0 sein."},
      {true, "0,5", 0.5, ""},
      {false, "0", -1, "Die Wärmekapazität muss größer als 0 sein."},
      {false, "-2", -1, "Die Wärmekapazität muss größer als 0 sein."},
      {false, "0,8", 0.8, ""},
  };
  TAnalysis* a = NewParams();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Lambda ? "lambda '" : "rhoc '") + c.Typed + "'");
    P->SetAnalysisControls(a);
    W->StatusList()->Clear();
    Prompt.Rec.Clear();
    QLineEdit* e = c.Lambda ? P->EditLambda : P->EditRhoCP;
    const auto stored = [&] { return c.Lambda ? a->Lambda : a->GetNormalRhoCP() / 1e6; };
    const double before = stored();
    const QString shown = e->text();
    Type(e, QString::fromUtf8(c.Typed));
    EXPECT_DOUBLE_EQ(stored(), c.Stored == -1 ? before : c.Stored);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(Prompt.Rec.Entries.empty());  // the status line says why
    if (c.Stored == -1) {
      EXPECT_DOUBLE_EQ(stored(), before);
      EXPECT_EQ(e->text(), shown);
      EXPECT_EQ(W->StatusList()->Lines().filter(QString::fromUtf8(c.Line)).size(), 1);
    } else {
      EXPECT_DOUBLE_EQ(stored(), c.Stored);
      EXPECT_EQ(e->text(), QString::fromUtf8(c.Typed));
    }
  }
  // Values taken on the way ("2", "20") go back when the text ends refused ("-20").
  P->SetAnalysisControls(a);
  const double before = a->Lambda;
  ASSERT_NE(before, 20);
  const QString shown = P->EditLambda->text();
  Type(P->EditLambda, "2");
  P->EditLambda->end(false);
  QTest::keyClicks(P->EditLambda, "0");
  P->EditLambda->setCursorPosition(0);
  QTest::keyClicks(P->EditLambda, "-");  // "-20"
  QTest::keyClick(P->EditLambda, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(a->Lambda, before);
  EXPECT_EQ(P->EditLambda->text(), shown);
}

// Small range minima let the sliders reach position 0, which is no value: a
// slider pulled there shows the kept value again.
TEST_F(AnalysisPage, SlidersPulledToZeroShowTheKeptValueAgain) {
  TAnalysis* a = NewParams();
  LambdaMin = 0.01;
  RhoCPMin = 1e4;
  P->SetSliderRanges();
  ASSERT_EQ(P->TrackBarLambda->minimum(), 0);
  ASSERT_EQ(P->TrackBarRhoCP->minimum(), 0);
  P->SetAnalysisControls(a);
  W->IsChanged = false;
  const double lambda = a->Lambda, rhoc = a->GetNormalRhoCP();
  const int lambdaAt = P->TrackBarLambda->value(), rhocAt = P->TrackBarRhoCP->value();
  ASSERT_GT(lambdaAt, 0);
  ASSERT_GT(rhocAt, 0);
  P->TrackBarLambda->setValue(0);
  P->TrackBarRhoCP->setValue(0);
  EXPECT_DOUBLE_EQ(a->Lambda, lambda);
  EXPECT_DOUBLE_EQ(a->GetNormalRhoCP(), rhoc);
  EXPECT_EQ(P->TrackBarLambda->value(), lambdaAt);
  EXPECT_EQ(P->TrackBarRhoCP->value(), rhocAt);
  EXPECT_FALSE(W->IsChanged);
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

// The example's flow is constant: its documentation draws it as one step at its
// rate over the records, inside the flow panel rather than on its top edge.
TEST_F(AnalysisPage, ConstantFlowShowsOnTheDocumentationChart) {
  auto* t = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
  ASSERT_TRUE(t->Flow->Constant);
  const double rate = t->Flow->ConstantRate;
  ASSERT_DOUBLE_EQ(rate, 0.197);
  P->AnalysisCreateDoc->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  ASSERT_TRUE(a && a->AnalysisType == atDocument && a->ShowFlow);
  ASSERT_TRUE(P->Chart->QDiagram());
  TVomkVertAxis* q = P->Chart->QAxis();
  EXPECT_EQ(q->Min(), 0);
  EXPECT_DOUBLE_EQ(q->Max(), 0.3);
  for (bool fill : {false, true}) {
    a->FillQ = fill;
    TRecordingCanvas c;
    P->DrawAnalysisSeries(a, &c);
    const double end = a->MtxTIn()(a->MtxTIn().Rows() - 1, 0);
    const TPoint from = P->Chart->GetScreenPoint(0, rate, P->Chart->TopAxis(), q);
    const TPoint to = P->Chart->GetScreenPoint(end, rate, P->Chart->TopAxis(), q);
    bool step = false;
    for (const TCanvasCall& k : c.Calls(TCanvasOp::Polyline))
      for (size_t i = 0; i + 1 < k.Points.size(); ++i) step |= k.Points[i] == from && k.Points[i + 1] == to;
    EXPECT_TRUE(step) << fill;
    EXPECT_EQ(c.Calls(TCanvasOp::FillRect).size(), fill ? 1u : 0u);
  }
}

// A radius taken from the borehole names what the chosen method lacks; only a
// missing own radius is "not given".
TEST_F(AnalysisPage, RadiusWarningSaysWhatTheChosenMethodLacks) {
  TAnalysis* a = NewParams();
  ASSERT_NE(a, nullptr);
  auto* t = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
  TBorehole* b = t->TestBorehole();
  ASSERT_NE(b, nullptr);
  const QString lacks = QStringLiteral("braucht Angaben der Sonde: ");
  const struct {
    TRadiusType Type;
    double CasingRadius, Thickness, UserRadius;
    const char* Want;  // the radius warning, or none
  } cases[] = {
      {rtSingleU, NaN, NaN, 0.1, "Fehler: Der Radius nach „r(w) U-Rohr“ braucht Angaben der Sonde: Durchmesser d, Wandstärke s"},
      {rtDoubleU, 0.016, NaN, NaN, "Fehler: Der Radius nach „r(w) Doppel-U-Rohr“ braucht Angaben der Sonde: Wandstärke s"},
      {rtCasing, NaN, 0.003, NaN, "Fehler: Der Radius nach „Rohrdurchmesser“ braucht Angaben der Sonde: Durchmesser d"},
      {rtSingleU, 0.016, 0.02, NaN, "Fehler: Der Radius nach „r(w) U-Rohr“ ist nicht größer als 0"},
      {rtSingleU, 0.016, 0.0029, NaN, nullptr},
      {rtBorehole, NaN, NaN, NaN, nullptr},
      {rtUser, NaN, NaN, NaN, "Fehler: Der Radius wurde nicht angegeben"},
      {rtUser, NaN, NaN, 0.06, nullptr},
  };
  for (const auto& c : cases) {
    a->RadiusType = c.Type;
    a->UserRadius = c.UserRadius;
    b->CasingRadius = c.CasingRadius;
    b->CasingThickness = c.Thickness;
    P->DrawAnalysisWarnings();
    const QStringList radius = W->StatusList()->Lines().filter("Radius");
    if (c.Want)
      EXPECT_EQ(radius, QStringList{QString::fromUtf8(c.Want)}) << int(c.Type);
    else
      EXPECT_TRUE(radius.isEmpty()) << int(c.Type) << radius.join('|').toStdString();
  }
  // Without a borehole nothing of it can be given.
  a->RadiusType = rtDoubleU;
  t->SetTestBorehole(nullptr);
  P->DrawAnalysisWarnings();
  EXPECT_EQ(W->StatusList()->Lines().filter("Radius"),
            QStringList{"Fehler: Der Radius nach „r(w) Doppel-U-Rohr“ braucht eine ausgewählte Sonde"});
  EXPECT_TRUE(W->StatusList()->Lines().filter(lacks).isEmpty());
}

// The Rb and parameter evaluations need the undisturbed ground temperature; a
// missing one is named instead of leaving the chart empty without a word.
TEST_F(AnalysisPage, AMissingGroundTemperatureIsNamedWhereTheEvaluationNeedsIt) {
  auto* t = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
  ASSERT_NE(t, nullptr);
  TAnalysis* params = NewParams();
  ASSERT_NE(params, nullptr);
  TAnalysis* rb = nullptr;
  for (int i = 0; i < t->AnalysisCount(); ++i)
    if (t->Analysis(i)->AnalysisType == atRB) rb = t->Analysis(i);
  ASSERT_NE(rb, nullptr);
  P->AnalysisCreateDoc->trigger();
  TAnalysis* doc = P->ActiveAnalysis();
  ASSERT_EQ(doc->AnalysisType, atDocument);
  const struct {
    TAnalysis* Analysis;
    double TempU;
    bool Named;
  } cases[] = {{params, NaN, true}, {params, 11.5, false}, {rb, NaN, true},
               {rb, 11.5, false},   {doc, NaN, false},    {params, 0, false}};
  for (const auto& c : cases) {
    t->Temperature->TempU = c.TempU;
    t->ActivAnalysis = c.Analysis;
    P->DrawAnalysisWarnings();
    const QStringList named = W->StatusList()->Lines().filter("ungestörten Untergrundes");
    EXPECT_EQ(named.size(), c.Named ? 1 : 0) << int(c.Analysis->AnalysisType) << ' ' << c.TempU;
  }
  SetLanguage(LanguageEnglish);
  t->Temperature->TempU = NaN;
  t->ActivAnalysis = params;
  P->DrawAnalysisWarnings();
  EXPECT_EQ(W->StatusList()->Lines().filter("The undisturbed ground temperature was not given").size(), 1);
  EXPECT_TRUE(W->StatusList()->Lines().filter("ungestörten").isEmpty());
  SetLanguage(LanguageGerman);
}

// Rb and ρc show the value a fit uses: never fewer than three significant digits.
TEST_F(AnalysisPage, RbAndRhoCShowAtLeastThreeSignificantDigits) {
  const struct {
    double Value;
    const char* Want;
  } cases[] = {{0.165, "0,165"}, {0.023, "0,023"}, {0.00123, "0,00123"}, {2.18, "2,18"},
               {2.5, "2,5"},     {12.5, "12,5"},   {0.1, "0,1"}};
  TAnalysis* a = NewParams();
  ASSERT_NE(a, nullptr);
  for (const auto& c : cases) {
    a->RBUser = c.Value;
    a->SetNormalRhoCP(c.Value * 1e6);
    P->SetAnalysisControls(a);
    EXPECT_TRUE(P->LblRBValue->text().startsWith(QStringLiteral("RB = %1 ").arg(c.Want))) << P->LblRBValue->text().toStdString();
    EXPECT_EQ(P->EditRhoCP->text(), c.Want);
  }
  P->AnalysisCreateRB->trigger();
  TAnalysis* rb = P->ActiveAnalysis();
  ASSERT_TRUE(rb && rb->AnalysisType == atRB);
  rb->UseRBUser = true;
  for (const auto& c : cases) {
    rb->RBUser = c.Value;
    P->SetAnalysisControls(rb);
    EXPECT_TRUE(P->LblRB->text().startsWith(QStringLiteral("RB = %1 ").arg(c.Want))) << P->LblRB->text().toStdString();
  }
}

// Values far beyond what a slider holds put it at its end; halves round to even.
TEST_F(AnalysisPage, SlidersHoldValuesBeyondTheirRange) {
  TAnalysis* a = NewParams();
  a->SetNormalLambda(1e300);
  a->SetNormalRhoCP(1e300);
  P->SetAnalysisControls(a);
  EXPECT_EQ(P->TrackBarLambda->value(), P->TrackBarLambda->maximum());
  EXPECT_EQ(P->TrackBarRhoCP->value(), P->TrackBarRhoCP->maximum());
  a->SetNormalLambda(2.25);  // position 22.5
  P->SetAnalysisControls(a);
  EXPECT_EQ(P->TrackBarLambda->value(), 22);
}

TEST_F(AnalysisPage, DeletingTheLastAnalysisMakesADocumentationAndTheListFollows) {
  TTest* t = W->Project()->ActiveTest;
  W->Project()->ContourAnalysis = P->ActiveAnalysis();
  Prompt.Rec.Answer = mrYes;
  while (t->AnalysisCount() > 1) P->AnalysisDeleteExecute();
  P->AnalysisDeleteExecute();
  ASSERT_EQ(t->AnalysisCount(), 1);
  EXPECT_EQ(t->Analysis(0)->AnalysisType, atDocument);
  EXPECT_EQ(t->Analysis(0)->Name, "Dokumentation");
  EXPECT_EQ(AnalysisItems(W->LVAnalysis).size(), 1u);
  EXPECT_EQ(W->VertLineAnalysis, t->Analysis(0));
  EXPECT_EQ(W->Project()->ContourAnalysis, nullptr);  // no reference to a deleted analysis stays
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
  // Dragged, the time is what the field shows, three decimals at most.
  W->IsChanged = false;
  P->RBLineMoved(1.23456);
  EXPECT_EQ(P->EditRBTime->text(), "1,235");
  EXPECT_DOUBLE_EQ(a->RBTime, 1.235);
  EXPECT_TRUE(W->IsChanged);
}

// The Rb line dragged to the start of heating or before it stores that time and
// says why Rb is missing, once, as a typed time does.
TEST_F(AnalysisPage, RbLineDraggedToZeroOrBelowIsReported) {
  P->AnalysisCreateRB->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  ASSERT_EQ(a->AnalysisType, atRB);
  P->RBLineMoved(1.5);
  EXPECT_TRUE(W->StatusList()->Lines().filter("Wasserwechsel").isEmpty());
  for (double x : {0.0, -0.4, -0.0001}) {
    P->RBLineMoved(x);
    EXPECT_LE(a->RBTime, 0) << x;
    EXPECT_TRUE(std::isnan(a->GetRB())) << x;
    EXPECT_EQ(W->StatusList()->Lines().filter("[FEHLER] Die Zeit bis zum Wasserwechsel muss ein Zahl >0 sein!").size(), 1)
        << x;
  }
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
  // And what to do about it, in the line below.
  const QStringList lines = W->StatusList()->Lines();
  const int error = lines.indexOf("Fehler: RB wurde nicht angegeben");
  ASSERT_GE(error, 0);
  ASSERT_LT(error + 1, lines.size());
  EXPECT_TRUE(lines[error + 1].contains("RB ändern")) << lines.join('\n').toStdString();
  a->UseRBUser = true;
  a->RBUser = 0.1;
  P->Chart->Invalidate();
  W->grab();
  EXPECT_TRUE(W->StatusList()->Lines().filter("RB wurde nicht angegeben").isEmpty());
  EXPECT_TRUE(W->StatusList()->Lines().filter("RB ändern").isEmpty());
  EXPECT_EQ(W->StatusList()->Lines().filter("Ein anderer Hinweis").size(), 1);
}

TEST(AutoAxisMin, ATinyMinimumStartsAtZeroAndOthersAtTheNextNiceValue) {
  const struct {
    double Min, Max, Want;
  } cases[] = {{-0.007, 50, 0}, {0.04, 50, 0}, {-0.5, 50, -0.5}, {16, 30, 10}, {-3, 20, -5}, {0, 20, 0},
               {NaN, 20, 0},    {-0.007, 0.003, -0.01}, {-0.007, NaN, -0.01}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(AutoAxisMin(c.Min, c.Max), c.Want) << c.Min << " " << c.Max;
}

TEST_F(AnalysisPage, FieldsWriteTheAnalysisAndShowingItDoesNot) {
  TPageUi ui;
  P->AnalysisCreateDoc->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  a->Date = 45000.75;  // 2023-03-15, 18:00
  W->IsChanged = false;
  P->SetGUIAnalysis();
  EXPECT_EQ(P->DTAna->date(), QDate(2023, 3, 15));
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(P->findChild<QLineEdit*>("LabeledEditAnalysisUser"), P->EditAnaUser);
  P->DTAna->setDate(QDate(2023, 3, 17));  // as the user picks it
  EXPECT_DOUBLE_EQ(a->Date, 45002.75);
  EXPECT_TRUE(W->IsChanged);
  W->IsChanged = false;
  Type(P->EditAnaUser, "Los 7");
  EXPECT_EQ(a->StrUser, "Los 7");
  EXPECT_TRUE(W->IsChanged);
  W->IsChanged = false;
  P->BtnAnalysisRemarks->click();
  EXPECT_EQ(a->Comment, "Bemerkung");
  EXPECT_TRUE(W->IsChanged);
  // A cancelled comment changes nothing.
  W->IsChanged = false;
  ui.Ok = false;
  P->BtnAnalysisRemarks->click();
  EXPECT_FALSE(W->IsChanged);
}

TEST_F(AnalysisPage, DeviceVolumeIsAskedAndRefusesWhatIsNoVolume) {
  TPageUi ui;
  P->AnalysisCreateRB->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  auto* d = dynamic_cast<TDWQ*>(a->Test);
  d->DeviceVol = 0.012;
  P->SetAnalysisControls(a);
  EXPECT_TRUE(P->LblDeviceVol->text().contains("<A href=\"change\">Gerätevolumen: 0,012 m³</A>"))
      << P->LblDeviceVol->text().toStdString();
  const QString theo = P->LblRBTimeTheo->text();
  struct TCase {
    const char* Typed;
    double Want;
    bool Changed;
  };
  const TCase cases[] = {{"0,5", 0.5, true}, {"abc", 0.5, true}, {"-1", 0.5, false}};
  for (const TCase& c : cases) {
    ui.Queries.clear();
    ui.Answer = c.Typed;
    W->IsChanged = false;
    emit P->LblDeviceVol->linkActivated("change");
    ASSERT_EQ(ui.Queries.size(), 1);
    EXPECT_EQ(ui.Queries[0][0], "Gerätevolumen");
    EXPECT_EQ(ui.Queries[0][1], "Gerätevolumen in m³");
    EXPECT_DOUBLE_EQ(d->DeviceVol, c.Want) << c.Typed;
    EXPECT_EQ(W->IsChanged, c.Changed) << c.Typed;
  }
  EXPECT_EQ(ui.Queries[0][2], "0,5");  // prefilled with the volume as it stands
  EXPECT_TRUE(P->LblDeviceVol->text().contains("0,500 m³"));
  EXPECT_NE(P->LblRBTimeTheo->text(), theo);  // the theoretical time takes the device volume
  EXPECT_EQ(W->StatusList()->Lines().filter("negativ").size(), 1);
}

// Creating an analysis from another page first shows the page with the
// test's active analysis, whose layout the new analysis then takes over, not
// the layout the chart was last left with.
TEST_F(AnalysisPage, AnalysisCreatedFromAnotherPageTakesTheLayoutOfTheActiveAnalysis) {
  TTest* t = W->Project()->ActiveTest;
  P->AnalysisCreateRB->trigger();
  TAnalysis* shown = P->ActiveAnalysis();
  P->AnalysisCreateDoc->trigger();
  TAnalysis* active = P->ActiveAnalysis();
  ASSERT_TRUE(shown && active && shown != active);
  // Each with a layout of its own; the chart is left with the first one's.
  P->Chart->SetMarginLeft(222);
  StoreChartLayout(*P->Chart, *active);
  P->SelectAnalysis(shown);
  P->Chart->SetMarginLeft(333);
  StoreChartLayout(*P->Chart, *shown);
  // On the test page the other one becomes active (as on a change of test).
  W->SelectPage(pgTest);
  W->PageControlMainChange();
  t->ActivAnalysis = active;
  P->AnalysisCreateParam->trigger();
  EXPECT_EQ(W->CurrentPage(), pgAnalysis);
  TAnalysis* made = P->ActiveAnalysis();
  ASSERT_TRUE(made && made != active && made != shown);
  EXPECT_EQ(P->Chart->MarginLeft(), 222);
  P->SelectAnalysis(active);
  P->SelectAnalysis(made);  // from its stored layout
  EXPECT_EQ(P->Chart->MarginLeft(), 222);
}

// The analyses are listed as soon as a project is open, with the four tasks
// below them; a task runs its command, one the window does not offer is hidden.
TEST_F(AnalysisPage, NavigationListIsFilledOnOpenAndItsTasksRunTheirCommands) {
  TPageUi ui;
  EXPECT_EQ(W->CurrentPage(), pgTest);
  TTest* t = W->Project()->ActiveTest;
  ASSERT_GT(t->AnalysisCount(), 0);
  const auto items = AnalysisItems(W->LVAnalysis);
  ASSERT_EQ(int(items.size()), t->AnalysisCount());
  for (int i = 0; i < t->AnalysisCount(); ++i) EXPECT_EQ(items[size_t(i)]->text(0), t->Analysis(i)->Name);
  const auto tasks = TaskItems(W->LVAnalysis);
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[0]->text(0), "Zeitgrenzen festlegen...");
  EXPECT_EQ(tasks[1]->text(0), "Logger-Daten importieren...");
  EXPECT_EQ(tasks[3]->text(0), "Internet Datenabfrage");
  EXPECT_TRUE(tasks[1]->flags() & Qt::ItemIsEnabled);  // the logger import runs
  EXPECT_TRUE(tasks[3]->flags() & Qt::ItemIsEnabled);  // and so does the internet query
  EXPECT_TRUE(tasks[2]->isHidden());  // the sister application is not there
  // A click on an analysis shows it on the analysis page.
  TAnalysis* last = t->Analysis(t->AnalysisCount() - 1);
  emit W->LVAnalysis->itemClicked(AnalysisItems(W->LVAnalysis).back(), 0);
  EXPECT_EQ(W->CurrentPage(), pgAnalysis);
  EXPECT_EQ(P->ActiveAnalysis(), last);
  EXPECT_EQ(P->EditAnaName->text(), last->Name);
  EXPECT_EQ(W->LVAnalysis->currentItem()->text(0), last->Name);
  // The time range task runs the time range command of the active analysis.
  ASSERT_TRUE(TaskItems(W->LVAnalysis)[0]->flags() & Qt::ItemIsEnabled);
  W->IsChanged = false;
  emit W->LVAnalysis->itemClicked(TaskItems(W->LVAnalysis)[0], 0);
  EXPECT_EQ(ui.TimeRangeUnit, t->StrTime());
  EXPECT_TRUE(W->IsChanged);
  // Another test's analyses follow when that test becomes active.
  W->CreatePumptest->trigger();
  EXPECT_EQ(AnalysisItems(W->LVAnalysis).size(), size_t(W->Project()->ActiveTest->AnalysisCount()));
  EXPECT_NE(W->Project()->ActiveTest, t);
  // A depth-profile test has no time limits to set.
  W->CreateZorv->trigger();
  ASSERT_EQ(TaskItems(W->LVAnalysis).size(), 4u);
  EXPECT_FALSE(TaskItems(W->LVAnalysis)[0]->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(P->AnalysisTimeRange->isEnabled());
}

TEST_F(AnalysisPage, SeveralAnalysesAreDeletedFromTheDeleteDialog) {
  TTest* t = W->Project()->ActiveTest;
  P->AnalysisCreateRB->trigger();
  P->AnalysisCreateParam->trigger();
  P->AnalysisCreateDoc->trigger();
  const int n = t->AnalysisCount();
  ASSERT_GE(n, 4);
  TAnalysis* keep = t->Analysis(0);
  TAnalysis* active = P->ActiveAnalysis();  // the documentation just made, last in the list
  W->Project()->ContourAnalysis = active;   // the site plan shows it
  W->IsChanged = false;
  // The user picks the second and the last entry and deletes them.
  QStringList listed;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TDeleteDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < dlg->ListBox1->count(); ++i) listed << dlg->ListBox1->item(i)->text();
    dlg->ListBox1->item(1)->setSelected(true);
    dlg->ListBox1->item(n - 1)->setSelected(true);
    dlg->BtnOK->click();
  });
  TAnalysis* second = t->Analysis(1);
  P->Analysis2->trigger();
  EXPECT_EQ(listed.size(), n);
  EXPECT_EQ(t->AnalysisCount(), n - 2);
  EXPECT_EQ(t->AnalysisList()->IndexOf(second), -1);
  EXPECT_EQ(t->AnalysisList()->IndexOf(active), -1);
  EXPECT_EQ(t->Analysis(0), keep);
  EXPECT_TRUE(W->IsChanged);
  // The active analysis was deleted: the page shows none, and nothing points at it.
  EXPECT_EQ(P->ActiveAnalysis(), nullptr);
  EXPECT_EQ(W->VertLineAnalysis, nullptr);
  EXPECT_EQ(W->Project()->ContourAnalysis, nullptr);
  EXPECT_FALSE(P->EditAnaName->isEnabled());
  EXPECT_EQ(AnalysisItems(W->LVAnalysis).size(), size_t(n - 2));
  // Deleting all of them leaves one new documentation.
  std::vector<TAnalysis*> all;
  for (int i = 0; i < t->AnalysisCount(); ++i) all.push_back(t->Analysis(i));
  P->DeleteAnalyses(all);
  ASSERT_EQ(t->AnalysisCount(), 1);
  EXPECT_EQ(t->Analysis(0)->AnalysisType, atDocument);
  EXPECT_EQ(t->Analysis(0)->Name, "Dokumentation");
  EXPECT_EQ(P->ActiveAnalysis(), t->Analysis(0));
  EXPECT_EQ(AnalysisItems(W->LVAnalysis).size(), 1u);
  // A cancelled dialog deletes nothing.
  QTimer::singleShot(0, [] {
    if (auto* dlg = dynamic_cast<TDeleteDlg*>(QApplication::activeModalWidget())) dlg->reject();
  });
  P->Analysis2->trigger();
  EXPECT_EQ(t->AnalysisCount(), 1);
}

// A fit that stops at the iteration limit says so and leaves λ and ρc as they
// were; with both parameters locked nothing starts.
TEST_F(AnalysisPage, FitOutcomesNotConvergedAndBothLocked) {
  TAnalysis* a = NewParams();
  MaxIterations = 2;
  const QString lambda = P->EditLambda->text(), rhoc = P->EditRhoCP->text();
  const double l = a->Lambda, r = a->RhoCP();
  W->IsChanged = false;
  P->BtnFit->click();
  EXPECT_EQ(P->LastFitStatus(), fsNotConverged);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtInformation);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text,
            "Automatische Anpassung nicht erfolgreich - ändern Sie die Startparameter oder erhöhen Sie die Anzahl "
            "der Iterationen.");
  EXPECT_EQ(P->EditLambda->text(), lambda);
  EXPECT_EQ(P->EditRhoCP->text(), rhoc);
  EXPECT_EQ(a->Lambda, l);
  EXPECT_EQ(a->RhoCP(), r);
  EXPECT_FALSE(W->IsChanged);
  Prompt.Rec.Clear();
  a->LambdaLocked = a->RhoCPLocked = true;
  P->BtnFit->click();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text,
            "Anpassung nicht möglich - Wärmeleitfähigkeit und Wärmekapazität sind gesperrt. Geben Sie mindestens "
            "einen Parameter zur Anpassung frei.");
  EXPECT_FALSE(P->FitRunning());
  EXPECT_FALSE(FormFitData().isVisible());
}

// A parameter analysis without Rb says what to do about it.
TEST_F(AnalysisPage, FitWithoutRbTellsHowToGiveOne) {
  P->AnalysisCreateParam->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  a->RadiusType = rtBorehole;
  // Made without an Rb analysis: its Rb time is the start of heating, where
  // no Rb can be determined.
  a->UseRBUser = false;
  a->RBTime = 0;
  P->SetAnalysisControls(a);
  ASSERT_FALSE(std::isfinite(a->GetRB()));
  P->BtnFit->click();
  EXPECT_EQ(P->LastFitStatus(), fsNoRB);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains("Bestimmung von RB")) << Prompt.Rec.Texts().join("").toStdString();
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains("RB ändern"));
}

// Default captions written in German show in English in the English interface
// and stay German in the analysis; a caption of the user's shows as typed.
// The parameter pane's hints, in either interface language.
TEST_F(AnalysisPage, ParameterPaneHintsFollowTheInterfaceLanguage) {
  NewParams();
  const struct {
    QWidget* Widget;
    const char *German, *English;
  } cases[] = {{P->LblSourceType, "Quellentheorie", "Source theory"},
               {P->BtnLockLambda, "Parameter sperren", "Lock parameter"},
               {P->BtnLockRhoCP, "Parameter sperren", "Lock parameter"},
               {P->BtnShowStatistics, "Statistik anzeigen", "Show statistics"}};
  for (const int language : {LanguageGerman, LanguageEnglish, LanguageGerman}) {
    W->SetInterfaceLanguage(language);
    QCoreApplication::processEvents();  // the application posts the change to its windows
    for (const auto& c : cases)
      EXPECT_EQ(c.Widget->toolTip(), language == LanguageGerman ? c.German : c.English) << c.German;
  }
}

TEST_F(AnalysisPage, DefaultAxisCaptionsFollowTheInterfaceLanguage) {
  TAnalysis* a = NewParams();
  ASSERT_EQ(a->TopAxisText, "Zeit seit 1. Wasserwechsel");
  EXPECT_TRUE(P->Chart->TopAxis()->Caption().startsWith("Zeit seit 1. Wasserwechsel"));
  W->SetInterfaceLanguage(LanguageEnglish);
  QCoreApplication::processEvents();  // the application posts the change to its windows
  EXPECT_TRUE(P->Chart->TopAxis()->Caption().startsWith("Time since first fluid exchange"))
      << P->Chart->TopAxis()->Caption().toStdString();
  EXPECT_TRUE(P->Chart->LeftAxis()->Caption().startsWith("Temperature"));
  EXPECT_EQ(a->TopAxisText, "Zeit seit 1. Wasserwechsel");
  a->LeftAxisText = QStringLiteral("Temperatur im Sand");
  P->SetAnalysisControls(a);
  EXPECT_TRUE(P->Chart->LeftAxis()->Caption().startsWith("Temperatur im Sand"));
  W->SetInterfaceLanguage(LanguageGerman);
  QCoreApplication::processEvents();
}

// The example's documentation starts its temperature axis at a round value and
// every label of it is a multiple of the tick step.
TEST_F(AnalysisPage, DocumentationAxisLabelsFallOnRoundValues) {
  TTest* t = W->Project()->ActiveTest;
  TAnalysis* doc = nullptr;
  for (int i = 0; i < t->AnalysisCount() && !doc; ++i)
    if (t->Analysis(i)->AnalysisType == atDocument) doc = t->Analysis(i);
  ASSERT_NE(doc, nullptr);
  P->SelectAnalysis(doc);
  TVomkVertAxis* left = P->Chart->LeftAxis();
  const double step = (left->Max() - left->Min()) / left->SegmentCount();
  for (int i = 0; i <= left->SegmentCount(); ++i) {
    const double v = left->Min() + i * step;
    EXPECT_NEAR(v, std::round(v), 1e-9) << "label " << i << " at " << v << " min " << doc->MinTemperature(false);
  }
}

// Tab walks the analysis fields and the parameter pane in the order they stand
// (the analysis user field shown, as the settings can ask).
TEST_F(AnalysisPage, TabFollowsTheFieldsAsTheyStand) {
  AnalysisField->Visible = true;
  W->ApplySettings();
  W->show();
  W->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
  NewParams();
  const std::vector<QWidget*> order = {P->EditAnaName, P->EditAnaEvalBy, P->DTAna, P->EditAnaEnc, P->EditAnaUser,
                                       P->BtnAnalysisRemarks};
  const std::vector<QWidget*> pane = {P->EditLambda, P->BtnLockLambda, P->TrackBarLambda, P->EditRhoCP,
                                      P->BtnLockRhoCP, P->TrackBarRhoCP, P->BtnFit};
  for (const auto* chain : {&order, &pane}) {
    chain->front()->setFocus();
    for (size_t i = 1; i < chain->size(); ++i) {
      // The date edit's Tab walks its day, month and year first.
      QWidget* f = QApplication::focusWidget();
      for (int k = 0; k < 4 && f && ((*chain)[i - 1] == f || (*chain)[i - 1]->isAncestorOf(f)); ++k) {
        QTest::keyClick(f, Qt::Key_Tab);
        f = QApplication::focusWidget();
      }
      EXPECT_TRUE(f == (*chain)[i] || (*chain)[i]->isAncestorOf(f))
          << i << " " << (f ? f->metaObject()->className() : "none");
    }
  }
}

// The documentation's captions, rotated ones included, start inside the chart.
TEST_F(AnalysisPage, DocumentationCaptionsLieInsideTheChart) {
  TTest* t = W->Project()->ActiveTest;
  TAnalysis* doc = nullptr;
  for (int i = 0; i < t->AnalysisCount() && !doc; ++i)
    if (t->Analysis(i)->AnalysisType == atDocument) doc = t->Analysis(i);
  ASSERT_NE(doc, nullptr);
  doc->ShowFlow = doc->ShowPowerMeasured = true;
  P->SelectAnalysis(doc);
  TRecordingCanvas c;
  P->Chart->Draw(&c);
  QStringList captions;
  for (const auto& call : c.Calls(TCanvasOp::Text)) {
    if (!call.Text.contains('[')) continue;  // the captions carry their unit
    captions << call.Text;
    EXPECT_GE(call.Points[0].X, 0) << call.Text.toStdString();
    // A rotated caption reaches one character height to the right of its origin.
    EXPECT_LE(call.Points[0].X + TRecordingCanvas::CharHeight(call.Font), P->Chart->ChartWidth())
        << call.Text.toStdString();
  }
  EXPECT_GE(captions.size(), 4) << captions.join(", ").toStdString();
}

// The parameter pane's links open the method and the time range dialogs.
TEST_F(AnalysisPage, ParameterPaneLinksOpenTheMethodAndTimeRangeDialogs) {
  TPageUi ui;
  NewParams();
  EXPECT_TRUE(P->LblChangeMethod->text().contains("Methodik ändern"));
  W->IsChanged = false;
  emit P->LblChangeMethod->linkActivated("change");
  EXPECT_EQ(ui.Calculations, 1);
  EXPECT_TRUE(W->IsChanged);
  W->IsChanged = false;
  emit P->LblChangeMethod->linkActivated("data");
  EXPECT_EQ(ui.TimeRangeUnit, W->Project()->ActiveTest->StrTime());
  EXPECT_TRUE(W->IsChanged);
  ui.Ok = false;  // cancelled dialogs change nothing
  W->IsChanged = false;
  emit P->LblChangeMethod->linkActivated("change");
  emit P->LblChangeMethod->linkActivated("data");
  EXPECT_FALSE(W->IsChanged);
}

// Renaming the analysis shown renames its entry in the navigation list, also
// when a task entry was clicked last and is the list's current entry.
TEST_F(AnalysisPage, RenamingAfterATaskClickRenamesTheListEntry) {
  TPageUi ui;
  ui.Ok = false;  // the time range dialog the task opens is cancelled
  W->resize(1200, 800);
  W->show();
  TTest* t = W->Project()->ActiveTest;
  TAnalysis* shown = t->Analysis(t->AnalysisCount() - 1);
  emit W->LVAnalysis->itemClicked(AnalysisItems(W->LVAnalysis).back(), 0);
  ASSERT_EQ(P->ActiveAnalysis(), shown);
  QTreeWidgetItem* task = TaskItems(W->LVAnalysis)[0];
  ASSERT_TRUE(task->flags() & Qt::ItemIsEnabled);
  W->LVAnalysis->scrollToItem(task);
  QTest::mouseClick(W->LVAnalysis->viewport(), Qt::LeftButton, {}, W->LVAnalysis->visualItemRect(task).center());
  ASSERT_EQ(W->LVAnalysis->currentItem(), task);
  Type(P->EditAnaName, "Neuer Name");
  EXPECT_EQ(shown->Name, "Neuer Name");
  EXPECT_EQ(P->FindAnalysisItem(shown)->text(0), "Neuer Name");
  EXPECT_EQ(AnalysisItems(W->LVAnalysis).back()->text(0), "Neuer Name");
}

// "Einstellungen speichern" is off while the page shows no analysis, and then
// asks for no name.
TEST_F(AnalysisPage, SaveSettingsIsOffWithoutAnAnalysisShown) {
  TTest* t = W->Project()->ActiveTest;
  P->AnalysisCreateDoc->trigger();
  TAnalysisAppearanceBar* bar = P->ToolbarAnalysis;
  EXPECT_TRUE(bar->AnalysisSaveSettings->isEnabled());
  int asked = 0;
  bar->ExecSaveDialog = [&](TDlgSaveSettings&) {
    ++asked;
    return int(QDialog::Rejected);
  };
  // The shown analysis goes through the delete dialog while others remain.
  ASSERT_GT(t->AnalysisCount(), 1);
  P->DeleteAnalyses({P->ActiveAnalysis()});
  ASSERT_EQ(P->ActiveAnalysis(), nullptr);
  EXPECT_FALSE(bar->AnalysisSaveSettings->isEnabled());
  bar->AnalysisSaveSettingsExecute();
  EXPECT_EQ(asked, 0);
  // Showing an analysis again turns it on.
  P->SelectAnalysis(t->Analysis(0));
  EXPECT_TRUE(bar->AnalysisSaveSettings->isEnabled());
  bar->AnalysisSaveSettings->trigger();
  EXPECT_EQ(asked, 1);
}

TEST_F(AnalysisPage, TitlesCommandSwitchesTheExcludeButtonsCaptionAndStoresIt) {
  TAnalysisAppearanceBar* bar = P->ToolbarAnalysis;
  EXPECT_EQ(bar->SpeedButton2->defaultAction(), bar->AnalysisExcludeData);
  EXPECT_EQ(bar->AnalysisExcludeData->text(), "Werte ausschliessen...");
  auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
  ASSERT_NE(row, nullptr);
  EXPECT_LT(row->indexOf(bar->SpeedButton2), row->indexOf(bar->CmbAnaAppearance));
  // The command stands in the tool bar's pop-up menu.
  EXPECT_EQ(bar->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(bar->actions().contains(bar->ViewSymboltitlesAnalysis));

  ASSERT_TRUE(AnalysisToolbarTitles);  // the default: with captions
  EXPECT_TRUE(bar->ViewSymboltitlesAnalysis->isChecked());
  EXPECT_EQ(bar->SpeedButton2->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  const struct {
    bool Titles;
    Qt::ToolButtonStyle Style;
    const char* Stored;
  } steps[] = {{false, Qt::ToolButtonIconOnly, "0"}, {true, Qt::ToolButtonTextBesideIcon, "1"}};
  for (const auto& k : steps) {
    bar->ViewSymboltitlesAnalysis->trigger();
    EXPECT_EQ(AnalysisToolbarTitles, k.Titles);
    EXPECT_EQ(bar->ViewSymboltitlesAnalysis->isChecked(), k.Titles);
    EXPECT_EQ(bar->SpeedButton2->toolButtonStyle(), k.Style);
    EXPECT_EQ(TSettingsIniFile().ReadString("Environment", "AnalysisToolbarTitles", "?"), k.Stored);
  }
  // Another window switched the captions off: the settings it announced reach this bar.
  {
    TSettingsIniFile ini;
    ini.WriteString("Environment", "AnalysisToolbarTitles", "0");
    ini.UpdateFile();
  }
  W->SettingsChangedReceived();
  EXPECT_FALSE(AnalysisToolbarTitles);
  EXPECT_FALSE(bar->ViewSymboltitlesAnalysis->isChecked());
  EXPECT_EQ(bar->SpeedButton2->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// Excluded periods change only what the per-depth fit reads: the exclusion
// command of a thermal response test's analyses is off whatever their type, and
// running it anyway asks nothing and changes nothing.
TEST_F(AnalysisPage, ExcludeButtonIsOffWhereTheRulesChangeNothing) {
  TFakeModelUi ui;
  TAnalysisAppearanceBar* bar = P->ToolbarAnalysis;
  ui.OnRules = [](TExcludeDialogData& d) {
    d.Rules.push_back(std::make_unique<TExcludeRule>());
    d.Rules.back()->TimeStart = 5;
    d.Rules.back()->TimeEnd = 6;
    d.SettingsChanged = true;
  };
  for (QAction* create : {P->AnalysisCreateDoc, P->AnalysisCreateRB, P->AnalysisCreateParam}) {
    create->trigger();
    TAnalysis* a = P->ActiveAnalysis();
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->Name.toStdString());
    EXPECT_FALSE(bar->AnalysisExcludeData->isEnabled());
    EXPECT_FALSE(bar->SpeedButton2->isEnabled());
    W->IsChanged = false;
    bar->AnalysisExcludeDataExecute();
    EXPECT_EQ(ui.Calls, 0);
    EXPECT_EQ(a->Rules().Count(), 0);
    EXPECT_FALSE(W->IsChanged);
  }
}

// The analysis commands follow the kind of the active test however it became
// active (a new test, a click in the test list): a depth-profile test is a
// thermal response test too, yet makes only its depth analyses and has no
// time limits or internet query; the chart's pop-up items follow their
// commands.
TEST_F(AnalysisPage, CommandsFollowTheKindOfTheActiveTestFromEveryChange) {
  TTest* trt = W->Project()->ActiveTest;
  ASSERT_NE(P->ActiveAnalysis(), nullptr);
  W->CreateZorv->trigger();
  TTest* zorv = W->Project()->ActiveTest;
  ASSERT_NE(W->Project()->ActiveZorv(), nullptr);
  ASSERT_NE(zorv->ActivAnalysis, nullptr);
  const struct {
    QAction* Command;
    bool Trt, Zorv;
  } commands[] = {
      {P->AnalysisCreateDoc, true, false},      {P->AnalysisCreateRB, true, false},
      {P->AnalysisCreateParam, true, false},    {P->AnalysisCreateDepthTemp, false, true},
      {P->AnalysisCreateDepthParams, false, true}, {P->ChartCreateAnalysis, true, false},
      {P->AnalysisTimeRange, true, false},      {W->FileRemoteSetup, true, false},
      {W->FileReadRemoteData, true, false},     {P->AnalysisEditComment, true, true},
  };
  auto click = [&](TTest* t) {
    for (int i = 0; i < W->ListBoxTests->count(); ++i)
      if (W->ListBoxTests->item(i)->data(Qt::UserRole).value<quintptr>() == reinterpret_cast<quintptr>(t))
        emit W->ListBoxTests->itemClicked(W->ListBoxTests->item(i));
    ASSERT_EQ(W->Project()->ActiveTest, t);
  };
  auto internetTask = [&] { return TaskItems(W->LVAnalysis).back(); };
  const struct {
    const char* How;
    std::function<void()> Activate;
    bool IsZorv;
  } steps[] = {
      {"new depth-profile test", [] {}, true},
      {"click on the thermal response test", [&] { click(trt); }, false},
      {"click on the depth-profile test", [&] { click(zorv); }, true},
      {"click on the thermal response test again", [&] { click(trt); }, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.How);
    step.Activate();
    for (const auto& c : commands)
      EXPECT_EQ(c.Command->isEnabled(), step.IsZorv ? c.Zorv : c.Trt) << c.Command->text().toStdString();
    EXPECT_EQ(bool(internetTask()->flags() & Qt::ItemIsEnabled), !step.IsZorv);
  }
  // Asked for anyway, an analysis the test does not make leaves the page as it is.
  click(zorv);
  const int page = W->CurrentPage();
  const int analyses = zorv->AnalysisCount();
  for (TAnalysisType type : {atDocument, atRB, atParams}) {
    EXPECT_EQ(P->CreateAnalysisOfType(type, "x"), nullptr);
    EXPECT_EQ(zorv->AnalysisCount(), analyses);
    EXPECT_EQ(W->CurrentPage(), page);
  }
}

// The chart's pop-up menu: "Kopieren", then "Neue Auswertung erstellen" (a
// new documentation) and "Auswerten" (the fit of the analysis shown), each on
// as its command is.
TEST_F(AnalysisPage, ChartPopupCreatesADocumentationAndFitsTheAnalysisShown) {
  TPageUi ui;
  QStringList items;
  for (QAction* a : P->Chart->actions()) items << (a->isSeparator() ? QStringLiteral("|") : a->text());
  EXPECT_EQ(items.join(' '), "Kopieren | Neue Auswertung erstellen Auswerten");
  EXPECT_EQ(P->Chart->contextMenuPolicy(), Qt::ActionsContextMenu);
  TTest* t = W->Project()->ActiveTest;
  const int before = t->AnalysisCount();
  W->IsChanged = false;
  P->ChartCreateAnalysis->trigger();
  ASSERT_EQ(t->AnalysisCount(), before + 1);
  EXPECT_EQ(P->ActiveAnalysis()->AnalysisType, atDocument);
  EXPECT_EQ(P->ActiveAnalysis()->Name, "Dokumentation");
  EXPECT_TRUE(W->IsChanged);
  EXPECT_FALSE(P->AnalysisFitData->isEnabled());  // a documentation has nothing to fit
  NewParams();
  EXPECT_TRUE(P->AnalysisFitData->isEnabled());
  W->SetInterfaceLanguage(LanguageEnglish);
  QCoreApplication::processEvents();  // the application posts the change to its windows
  EXPECT_EQ(P->ChartCreateAnalysis->text(), "Create new analysis");
  W->SetInterfaceLanguage(LanguageGerman);
  QCoreApplication::processEvents();
}
