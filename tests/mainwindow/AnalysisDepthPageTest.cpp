// The analysis page with a depth-profile test, driven offscreen: the profiles
// and the depth parameters drawn, the dataset list, the per-depth fit through
// the worker and the progress window with the model's own result, a cancelled
// fit that changes nothing, a fit that cannot fit any depth, the exclusion
// periods and the quick check.
#include "dialogs/FitDataProgress.h"
#include "dialogs/FittingReport.h"
#include "dialogs/QuickCheckForm.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "mainwindow/AnalysisAppearanceBar.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/FakeModelUi.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/StatusList.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/DepthProfileProject.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class AnalysisDepthPage : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    OpenFixture();
    W->resize(1280, 800);
    W->show();
  }
  // The fixture project, made in the interface language, saved and opened.
  void OpenFixture() {
    const QString file = Dir.filePath("depth.DWQ");
    SaveProjectFile(*BuildDepthProfileProject(), file, false);
    W->IsChanged = false;
    ASSERT_TRUE(W->Open(file));
    QCoreApplication::processEvents();
    P = W->PageAnalysis();
    Z = W->Project()->ActiveZorv();
    ASSERT_TRUE(P && Z);
    ASSERT_EQ(Z->AnalysisCount(), 2);
    Profiles = Z->Analysis(0);
    Params = Z->Analysis(1);
    ASSERT_EQ(Profiles->AnalysisType, atDepthTemp);
    ASSERT_EQ(Params->AnalysisType, atDepthParams);
  }
  void TearDown() override {
    FormFitReport().hide();
    QuickCheck().hide();
    W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetLanguage(LanguageGerman);
  }

  void Show(TAnalysis* a) {
    P->SelectAnalysis(a);
    W->grab();  // lays the chart out as the screen shows it
  }
  // The calls of one drawing of the analysis's series.
  TRecordingCanvas Draw(TAnalysis* a) {
    P->Chart->SetLegendVisible(true);
    TRecordingCanvas c;
    P->DrawAnalysisSeries(a, &c);
    return c;
  }
  static std::vector<TCanvasCall> Lines(const TRecordingCanvas& c, TColor color) {
    std::vector<TCanvasCall> out;
    for (const TCanvasCall& k : c.Calls())
      if ((k.Op == TCanvasOp::Polyline || k.Op == TCanvasOp::Line) && k.PenColor == color) out.push_back(k);
    return out;
  }
  static std::vector<TCanvasCall> MeanLines(const TRecordingCanvas& c) {
    std::vector<TCanvasCall> out;
    for (const TCanvasCall& k : Lines(c, 0x4F4F2F))
      if (k.PenStyle == TPenStyle::psDash) out.push_back(k);
    return out;
  }

  // Runs the per-depth fit from the page (its tool bar, or the given command);
  // the protocol window that follows is closed after its rows were counted
  // (-1: it did not come up).
  int FitFromPage(QAction* command = nullptr) {
    int rows = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QApplication::activeModalWidget() == &FormFitReport()) {
        rows = FormFitReport().Model->rowCount();
        FormFitReport().reject();
      }
    });
    watch.start();
    (command ? command : P->AnalysisFitZorv)->trigger();  // returns when the progress window closed
    return rows;
  }

  // The exclusion dialog adds the period from hour 2 to hour 3.
  void AnswerRulesWithOnePeriod() {
    Ui.OnRules = [](TExcludeDialogData& d) {
      auto r = std::make_unique<TExcludeRule>();
      r->TimeStart = 2;
      r->TimeEnd = 3;
      d.Rules.push_back(std::move(r));
      d.SettingsChanged = true;
    };
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  TFakeModelUi Ui;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TPageAnalysis* P = nullptr;
  TZorv* Z = nullptr;
  TAnalysis *Profiles = nullptr, *Params = nullptr;
};

}  // namespace

TEST_F(AnalysisDepthPage, EachMappedDatasetDrawsItsProfileInItsColourAndUnmappedOnesNothing) {
  Show(Profiles);
  EXPECT_EQ(P->Panes->currentWidget(), P->PanelDataDepthTemp);
  EXPECT_FALSE(P->AnalysisFitData->isEnabled());  // profiles have nothing to fit
  EXPECT_FALSE(P->Chart->LeftAxis()->Invert());  // depth grows downward
  ASSERT_EQ(P->ListBoxDataDepthTemp->count(), 5);
  EXPECT_EQ(P->ListBoxDataDepthTemp->item(2)->text(), "t = 3 h");
  TRecordingCanvas c = Draw(Profiles);
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(Profiles->Datasets().Item(i)->IndexValue, -1) << i;
    const TColor color = W->Project()->GetPointerStyle(i)->Color;
    // The profile, and the line of its legend entry.
    EXPECT_GE(Lines(c, color).size(), 1u) << i;
  }
  EXPECT_TRUE(c.Texts().contains("t = 12 h")) << c.Texts().join('|').toStdString();

  // Times outside the record map to no column: an empty legend only.
  for (int i = 0; i < Profiles->Datasets().Count(); ++i) Profiles->Datasets().Item(i)->NumValue = 100 + i;
  Profiles->RefreshDatasets();
  c = Draw(Profiles);
  EXPECT_TRUE(c.Calls(TCanvasOp::Polyline).empty()) << c.Dump().toStdString();
  for (const QString& t : c.Texts()) EXPECT_FALSE(t.startsWith("t = ")) << t.toStdString();
}

TEST_F(AnalysisDepthPage, DepthParametersDrawLambdaItsFiniteMeanAndRhoCOnlyWhenFitted) {
  Show(Params);
  EXPECT_EQ(P->Panes->currentWidget(), P->ToolbarAnalysisZORV);
  EXPECT_EQ(P->ListBoxDataDepthTemp->count(), 0);  // no entries of another analysis
  EXPECT_TRUE(P->Chart->BottomAxis()->Visible());
  EXPECT_FALSE(P->Chart->LeftAxis()->Invert());
  const int legendCols = P->Chart->LegendCols();
  // Not fitted yet: no λ, no mean, no ρc.
  TRecordingCanvas c = Draw(Params);
  EXPECT_TRUE(c.Calls(TCanvasOp::Polyline).empty()) << c.Dump().toStdString();
  EXPECT_TRUE(MeanLines(c).empty());

  // Three depths, one of them failed: the mean line stands at the mean of the other two.
  Params->DepthParams = TMtx(3, 4);
  const double rows[3][4] = {{2.0, 10, 2e6, 0.1}, {NaN, 20, NaN, NaN}, {3.0, 30, 3e6, 0.1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) Params->DepthParams(i, j) = rows[i][j];
  P->SetAnalysisControls(Params);
  W->grab();
  c = Draw(Params);
  const auto mean = MeanLines(c);
  ASSERT_EQ(mean.size(), 1u) << c.Dump().toStdString();
  const TScreenMapping map = P->Chart->ScreenMapping(P->Chart->TopAxis(), P->Chart->LeftAxis());
  EXPECT_EQ(mean[0].Points.front().X, map.X.Map(2.5));
  EXPECT_EQ(mean[0].Points.back().X, map.X.Map(2.5));
  EXPECT_EQ(mean[0].PenWidth, 3);
  const TColor lambda = W->Project()->GetPointerStyle(5)->Color, rhoc = W->Project()->GetPointerStyle(6)->Color;
  EXPECT_GE(Lines(c, lambda).size(), 1u);
  EXPECT_GE(Lines(c, rhoc).size(), 1u);
  EXPECT_TRUE(c.Texts().contains("Wärmeleitfähigkeit"));
  EXPECT_TRUE(c.Texts().contains("Vol. Wärmekapazität"));
  EXPECT_EQ(P->Chart->LegendCols(), legendCols);
  // The ρc axis runs from 0 to the largest value rounded up (MJ/(m³ K)).
  EXPECT_EQ(P->Chart->BottomAxis()->Min(), 0);
  EXPECT_EQ(P->Chart->BottomAxis()->Max(), 3);

  // Every depth failed: no mean line.
  for (int i = 0; i < 3; ++i) Params->DepthParams(i, 0) = NaN;
  EXPECT_TRUE(MeanLines(Draw(Params)).empty());
}

TEST_F(AnalysisDepthPage, DatasetsAreAddedAndSeveralSelectedOnesDeleted) {
  Show(Profiles);
  W->IsChanged = false;
  Ui.QueryText = "2";
  P->AnalysisAddDataset->trigger();
  ASSERT_EQ(Profiles->Datasets().Count(), 6);
  ASSERT_EQ(P->ListBoxDataDepthTemp->count(), 6);
  EXPECT_EQ(P->ListBoxDataDepthTemp->item(5)->text(), "t = 2 h");
  EXPECT_NE(Profiles->Datasets().Item(5)->IndexValue, -1);
  EXPECT_TRUE(W->IsChanged);
  EXPECT_TRUE(Ui.QueryPrompt.contains("[h]")) << Ui.QueryPrompt.toStdString();

  // Cancelled: nothing added.
  Ui.Answer = false;
  P->AnalysisAddDataset->trigger();
  EXPECT_EQ(Profiles->Datasets().Count(), 6);

  W->IsChanged = false;
  for (int row : {0, 2, 5}) P->ListBoxDataDepthTemp->item(row)->setSelected(true);
  P->AnalysisDeleteDataset->trigger();
  ASSERT_EQ(Profiles->Datasets().Count(), 3);
  ASSERT_EQ(P->ListBoxDataDepthTemp->count(), 3);
  const double left[] = {1, 6, 12};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Profiles->Datasets().Item(i)->NumValue, left[i]);
    EXPECT_EQ(P->ListBoxDataDepthTemp->item(i)->text(), Profiles->Datasets().Item(i)->TextDescription() + " h");
  }
  EXPECT_TRUE(W->IsChanged);
}

TEST_F(AnalysisDepthPage, PerDepthFitFromThePageStoresTheModelsFitAndShowsTheProtocol) {
  Show(Params);
  // What the model's own per-depth fit gives for the test as it stands.
  TZorvDepthFit want(*Z);
  ASSERT_TRUE(want.Run(nullptr));
  ASSERT_EQ(want.Status(), fsConverged);
  const auto& depths = want.Depths();
  W->IsChanged = false;
  const int protocolRows = FitFromPage();
  EXPECT_EQ(P->LastFitZorvStatus(), fsConverged);
  EXPECT_FALSE(P->FitRunning());
  EXPECT_TRUE(W->IsChanged);
  EXPECT_EQ(FormFitData().FitProgress->maximum(), static_cast<int>(Z->Location.size()));
  EXPECT_EQ(protocolRows, 5 + static_cast<int>(depths.size()));
  EXPECT_TRUE(Prompt.Rec.Entries.empty()) << Prompt.Rec.Texts().join('\n').toStdString();
  ASSERT_EQ(Params->DepthParams.Rows(), static_cast<int>(depths.size()));
  int nearLayer = 0, inMarl = 0;
  for (size_t k = 0; k < depths.size(); ++k) {
    const auto& d = depths[k];
    ASSERT_TRUE(d.Attempted && d.Result.Converged) << d.Depth;
    EXPECT_DOUBLE_EQ(Params->DepthParams(int(k), 0), d.Result.Lambda) << d.Depth;
    EXPECT_DOUBLE_EQ(Params->DepthParams(int(k), 1), d.Depth);
    EXPECT_DOUBLE_EQ(Params->DepthParams(int(k), 2), d.Result.RhoCP) << d.Depth;
    // The fixture's marl between 18 and 52 m comes back within 10 %.
    if (d.Depth > 22 && d.Depth < 48) {
      ++inMarl;
      if (std::fabs(d.Result.Lambda - 2.3) < 0.23) ++nearLayer;
    }
  }
  EXPECT_GT(inMarl, 0);
  EXPECT_GE(nearLayer, inMarl * 9 / 10);
  // The λ profile drawn is the one fitted.
  TRecordingCanvas c = Draw(Params);
  EXPECT_EQ(MeanLines(c).size(), 1u);
}

TEST_F(AnalysisDepthPage, ACancelledPerDepthFitChangesNothingAndBlocksDeletionAndClosing) {
  Show(Params);
  W->IsChanged = false;
  const int count = Z->AnalysisCount();
  bool refused = false;
  QTimer::singleShot(0, [&] {
    Prompt.Rec.Answer = mrYes;
    P->AnalysisDeleteExecute();
    W->FileCloseExecute();
    refused = Z->AnalysisCount() == count && W->Project() && P->FitRunning();
    FormFitData().CancelFit();
  });
  const int protocolRows = FitFromPage();
  EXPECT_TRUE(refused);
  EXPECT_EQ(P->LastFitZorvStatus(), fsCancelled);
  EXPECT_EQ(Params->DepthParams.Rows(), 0);
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(protocolRows, -1);
  EXPECT_TRUE(Prompt.Rec.Entries.empty()) << Prompt.Rec.Texts().join('\n').toStdString();
  EXPECT_FALSE(FormFitData().isVisible());
}

// A fit that cannot fit any depth says why, once, opens no protocol window and
// leaves the results of the last fit as they were. A loop with both offsets 0,
// as a new test has it, leaves every position outside the borehole, and the
// message says that rather than asking for a return temperature the test does
// not have; heated before its first profile, the test has no temperature to
// take the rises from.
TEST_F(AnalysisDepthPage, ARefusedFitSaysWhyAndKeepsTheLastResults) {
  Show(Params);
  ASSERT_GT(FitFromPage(), 5);
  ASSERT_EQ(P->LastFitZorvStatus(), fsConverged);
  const TMtx fitted = Params->DepthParams;
  ASSERT_GT(fitted.Rows(), 0);
  const double lambda = Params->GetNormalLambda();
  TBorehole* b = Z->TestBorehole();
  const double radius = b->BoringRadius;
  const bool singleEnded = Z->SingleEnded;
  const double offsetIn = Z->OffsetIn, offsetOut = Z->OffsetOut, heatStart = Z->HeatPower->StartTime;
  ASSERT_GE(Z->TimePoint.front(), Z->Date);
  struct TCase {
    const char* Name;
    std::function<void()> Change, Undo;
    TFitStatus Status;
    QString Message;
  };
  const TCase cases[] = {
      {"no radius", [&] { b->BoringRadius = NaN; }, [&] { b->BoringRadius = radius; }, fsNoRadius,
       FitStatusText(fsNoRadius)},
      {"loop with both offsets 0",
       [&] {
         Z->SingleEnded = false;
         Z->OffsetIn = Z->OffsetOut = 0;
       },
       [&] {
         Z->SingleEnded = singleEnded;
         Z->OffsetIn = offsetIn;
         Z->OffsetOut = offsetOut;
       },
       fsNoDepthInside,
       QString::fromUtf8("Anpassung nicht möglich - keine Messposition liegt in der Bohrung. Prüfen Sie die Offsets "
                         "und „Schleife“ auf der Seite „Zorv Temperaturmessungen“.")},
      {"heated before the first profile", [&] { Z->HeatPower->StartTime = -Convert(1, ctDay, Z->Unit_T); },
       [&] { Z->HeatPower->StartTime = heatStart; }, fsNoInitialTemperature,
       QString::fromUtf8("Anpassung nicht möglich - es gibt keine Messung zum oder vor dem Beginn der Heizung, aus "
                         "der die Anfangstemperatur bestimmt werden kann. Prüfen Sie den Beginn der Heizung und die "
                         "Zeiten der Profile.")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change();
    Prompt.Rec.Clear();
    W->IsChanged = false;
    // The menu's "Auswerten" fits a depth-parameter analysis depth by depth.
    ASSERT_TRUE(P->AnalysisFitData->isEnabled());
    const int protocolRows = FitFromPage(P->AnalysisFitData);
    EXPECT_EQ(P->LastFitZorvStatus(), c.Status);
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u) << Prompt.Rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Prompt.Rec.Entries[0].Text.toStdString(), c.Message.toStdString());
    EXPECT_EQ(protocolRows, -1);
    EXPECT_FALSE(FormFitReport().isVisible());
    EXPECT_EQ(Params->DepthParams.Values(), fitted.Values());
    EXPECT_EQ(Params->GetNormalLambda(), lambda);
    EXPECT_FALSE(W->IsChanged);
    c.Undo();
  }
}

// The depth tool's "Ausschließen..." and the chart tool bar's "Werte
// ausschliessen..." edit the periods of the depth-parameter analysis, whose fit
// reads them; the depth-temperature analysis has nothing they change.
TEST_F(AnalysisDepthPage, ChangedExclusionPeriodsMarkTheProjectAndRefitOnlyWhenConfirmed) {
  QAction* const toolbarCommand = P->ToolbarAnalysis->AnalysisExcludeData;
  Show(Profiles);
  EXPECT_FALSE(toolbarCommand->isEnabled());
  Show(Params);
  AnswerRulesWithOnePeriod();
  int periods = 0;
  for (QAction* command : {P->AnalysisExcludePeriods, toolbarCommand}) {
    SCOPED_TRACE(command->text().toStdString());
    ASSERT_TRUE(command->isEnabled());
    W->IsChanged = false;
    Prompt.Rec.Clear();
    Prompt.Rec.Answer = mrNo;
    command->trigger();
    EXPECT_EQ(Params->Rules().Count(), ++periods);
    EXPECT_TRUE(W->IsChanged);
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.startsWith("Auswertung jetzt neu berechnen?"));
    EXPECT_EQ(Params->DepthParams.Rows(), 0);
    EXPECT_EQ(P->LastFitZorvStatus(), -1);
  }

  Prompt.Rec.Clear();
  Prompt.Rec.Answer = mrYes;
  Ui.OnRules = [](TExcludeDialogData& d) { d.SettingsChanged = true; };
  const int rows = FitFromPage(P->AnalysisExcludePeriods);
  EXPECT_EQ(P->LastFitZorvStatus(), fsConverged);
  EXPECT_GT(rows, 5);
  EXPECT_GT(Params->DepthParams.Rows(), 0);
}

TEST_F(AnalysisDepthPage, QuickCheckSliderFollowsTheDepthAndTheTimeAxisTheRecord) {
  Show(Params);
  const struct {
    double Depth, SliderMin, Step;
  } depths[] = {{50, -50, 5}, {60, -100, 10}, {80, -100, 10}};
  for (const auto& c : depths) {
    Z->OffsetOut = Z->OffsetIn + 2 * c.Depth;
    P->BtnQuickcheckClick();
    EXPECT_EQ(QuickCheck().DepthBar->minimum(), c.SliderMin * TQuickCheck::DepthScale) << c.Depth;
    EXPECT_EQ(QuickCheck().DepthBar->maximum(), 0) << c.Depth;
    EXPECT_EQ(QuickCheck().DepthBar->singleStep(), c.Step * TQuickCheck::DepthScale) << c.Depth;
  }
  const struct {
    double Hours, AxisMax;
  } spans[] = {{25, 30}, {45, 48}, {12, 15}};
  const double first = Z->TimePoint.front(), last = Z->TimePoint.back();
  for (const auto& s : spans) {
    Z->TimePoint.back() = first + s.Hours / 24;
    P->BtnQuickcheckClick();
    EXPECT_DOUBLE_EQ(QuickCheck().ChartQC->BottomAxis()->Max(), s.AxisMax) << s.Hours;
    EXPECT_TRUE(QuickCheck().ChartQC->BottomAxis()->Log());
  }
  Z->TimePoint.back() = last;
  EXPECT_TRUE(QuickCheck().isVisible());
  EXPECT_FALSE(QuickCheck().isModal());

  // Above the borehole: no depth; at 30 m before a fit: the depth and no parameters.
  QuickCheck().SetDepth(0);
  QuickCheck().grab();
  EXPECT_EQ(QuickCheck().Label1->text(), " Tiefe: oberhalb");
  QuickCheck().SetDepth(-30);
  QuickCheck().grab();
  EXPECT_EQ(QuickCheck().Label1->text(), "Tiefe 30 [m]");
  EXPECT_TRUE(QuickCheck().Label2->text().isEmpty());
  FitFromPage();
  QuickCheck().grab();
  EXPECT_TRUE(QuickCheck().Label2->text().startsWith("λ: 2,")) << QuickCheck().Label2->text().toStdString();
}

// Below the borehole's end (80 m, slider to 100 m) the chart has nothing to
// show, and the labels of the depth before must not stay.
TEST_F(AnalysisDepthPage, QuickCheckLabelsFollowTheDepthShown) {
  Show(Params);
  FitFromPage();
  P->BtnQuickcheckClick();
  const QString fitted = QStringLiteral("λ: ");
  const struct {
    double From, To;
    const char* Label1;
    bool Parameters;
  } moves[] = {
      {30, 90, " Tiefe: unterhalb", false},
      {0, 100, " Tiefe: unterhalb", false},
      {100, 0, " Tiefe: oberhalb", false},
      {90, 30, "Tiefe 30 [m]", true},
      {30, 80, "Tiefe 80 [m]", true},
  };
  for (const auto& m : moves) {
    QuickCheck().SetDepth(-m.From);
    QuickCheck().grab();
    QuickCheck().SetDepth(-m.To);
    QuickCheck().grab();  // the labels take their texts while the chart draws
    EXPECT_EQ(QuickCheck().Label1->text().toStdString(), m.Label1) << m.From << " -> " << m.To;
    EXPECT_EQ(QuickCheck().Label2->text().startsWith(fitted), m.Parameters)
        << m.From << " -> " << m.To << ": " << QuickCheck().Label2->text().toStdString();
  }
}

// The quick check is a window of its own: it goes with the project and the
// main window, and never draws through a page that is gone.
TEST_F(AnalysisDepthPage, QuickCheckClosesWithTheProjectAndTheMainWindow) {
  Show(Params);
  P->BtnQuickcheckClick();
  ASSERT_TRUE(QuickCheck().isVisible());
  W->FileCloseExecute();
  EXPECT_FALSE(QuickCheck().isVisible());

  OpenFixture();
  Show(Params);
  P->BtnQuickcheckClick();
  ASSERT_TRUE(QuickCheck().isVisible());
  EXPECT_TRUE(W->close());
  EXPECT_FALSE(QuickCheck().isVisible());

  // Shown again and left open while the window is destroyed: the window
  // keeps no drawing of the page.
  W->show();
  OpenFixture();
  P->BtnQuickcheckClick();
  ASSERT_TRUE(bool(QuickCheck().ChartQC->AfterDrawChart()));
  W.reset();
  EXPECT_FALSE(QuickCheck().isVisible());
  EXPECT_FALSE(bool(QuickCheck().ChartQC->AfterDrawChart()));
  QuickCheck().grab();  // draws the empty chart only
  // TearDown's main window.
  W = TestWindow(Dir);
}

// The pages as a user of either language sees them; with DWQ_SCREENSHOT_DIR
// set the pictures are kept there for looking at.
TEST_F(AnalysisDepthPage, BothKindsDrawInBothLanguagesWithoutChangingTheAnalyses) {
  const QString dir = qEnvironmentVariable("DWQ_SCREENSHOT_DIR");
  for (int language : {LanguageGerman, LanguageEnglish}) {
    W->SetInterfaceLanguage(language);
    QCoreApplication::processEvents();  // the windows retranslate
    OpenFixture();
    Show(Params);
    FitFromPage();
    const TMtx fitted = Params->DepthParams;
    const QString lang = language == LanguageGerman ? "de" : "en";
    for (TAnalysis* a : {Profiles, Params}) {
      P->SelectAnalysis(a);
      P->Chart->SetLegendVisible(true);
      W->grab();
      const QPixmap shot = W->grab();
      if (!dir.isEmpty()) shot.save(QStringLiteral("%1/depth-%2-%3.png").arg(dir).arg(int(a->AnalysisType)).arg(lang));
    }
    P->BtnQuickcheckClick();
    QuickCheck().SetDepth(-40);
    QuickCheck().grab();  // the labels take their texts while the chart draws
    QCoreApplication::processEvents();
    const QPixmap qc = QuickCheck().grab();
    if (!dir.isEmpty()) qc.save(QStringLiteral("%1/quickcheck-%2.png").arg(dir, lang));
    EXPECT_EQ(Params->DepthParams.Values(), fitted.Values());
    EXPECT_EQ(Profiles->Datasets().Count(), 5);
    EXPECT_TRUE(P->Chart->BottomAxis()->Caption().startsWith("Vol."));
    EXPECT_EQ(Params->Name, language == LanguageGerman ? "Tiefe-Wärmeleitfähigkeit" : "Depth-thermal conductivity");
  }
}
