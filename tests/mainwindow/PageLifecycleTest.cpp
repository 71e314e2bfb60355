// The pages follow the active test when tests are deleted and when the project
// closes: no page keeps a test or an analysis that the project has freed, the
// page shown draws and takes edits for the active test. CI runs these under
// AddressSanitizer, where a page left on a freed test fails at once.
#include "dialogs/DeleteForm.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageDischarge.h"
#include "mainwindow/PageHeat.h"
#include "mainwindow/PageSiteplan.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/PageTest.h"
#include "mainwindow/PageZorvTemperature.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/DepthProfileProject.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>


namespace {

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

// What the page shows before the deletion.
enum TShown { shTest, shFlow, shHeat, shTemperature, shAnalysis, shRbAnalysis, shSiteplan };
// Which test goes: the one the page shows, or another one.
enum TTarget { tgActive, tgOther };
// How it goes: "Objekt löschen" › "Test..." or the test list's "Löschen...".
enum TCommand { cmdMenu, cmdPopup };

const char* const kShownNames[] = {"Test", "Flow", "Heat", "Temperature", "Analysis", "RbAnalysis", "Siteplan"};

// The example test with two empty tests after it; every analysis named after
// its test, so the page shows whose analysis it holds.
class PageLifecycleBase : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    W->resize(1200, 800);
    W->show();
    ASSERT_TRUE(W->Open(ExampleFile()));
    QCoreApplication::processEvents();
    W->CreatePumptest->trigger();
    W->CreatePumptest->trigger();
    ASSERT_EQ(W->Project()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
      TTest* t = W->Project()->Test(i);
      for (int k = 0; k < t->AnalysisCount(); ++k) t->Analysis(k)->Name = t->Name + ": " + t->Analysis(k)->Name;
    }
    W->IsChanged = false;
  }
  void TearDown() override {
    W->IsChanged = false;
    W.reset();
    SetLanguage(LanguageGerman);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  TTest* Active() const { return W->Project() ? W->Project()->ActiveTest : nullptr; }
  TPageAnalysis* Analysis() const { return W->PageAnalysis(); }

  // The user clicks a test in the test list.
  void ClickTest(int AIndex) {
    QListWidgetItem* item = W->ListBoxTests->item(AIndex);
    ASSERT_NE(item, nullptr);
    W->ListBoxTests->setCurrentItem(item);
    emit W->ListBoxTests->itemClicked(item);
    ASSERT_EQ(Active(), W->Project()->Test(AIndex));
  }

  // Shows the page of the case for the active test.
  void Show(TShown AShown) {
    static const TMainPageIndex pages[] = {pgTest,     pgDischarge, pgHeat,    pgTemperature,
                                           pgAnalysis, pgAnalysis,  pgSiteplan};
    if (AShown == shSiteplan) {
      // Its tab stays hidden: only code brings it up.
      W->SelectPage(pgSiteplan);
      W->PageControlMainChange();
    } else if (AShown == shRbAnalysis) {
      Analysis()->AnalysisCreateRB->trigger();  // created and shown on the analysis page
      Active()->ActivAnalysis->Name = Active()->Name + ": Rb";
      Analysis()->SetGUIAnalysis();
    } else if (pages[AShown] != pgTest) {
      ASSERT_TRUE(W->RequestPage(pages[AShown]));
    }
    ASSERT_EQ(W->CurrentPage(), pages[AShown]);
    W->grab();
  }

  // No page holds a test but the active one, the page shown holds that, and
  // the chart's vertical line belongs to an analysis of it.
  void ExpectPagesHoldOnlyTheActiveTest() {
    TTest* active = Active();
    for (int i = 0; i < pgCount; ++i) {
      auto* tp = dynamic_cast<TTestPage*>(W->Page(TMainPageIndex(i)));
      if (!tp) continue;
      EXPECT_TRUE(tp->Test() == nullptr || tp->Test() == active) << "page " << i;
      if (i == W->CurrentPage()) {
        EXPECT_EQ(tp->Test(), dynamic_cast<TDWQ*>(active)) << "page " << i;
      }
    }
    if (W->VertLineAnalysis) {
      ASSERT_NE(active, nullptr);
      EXPECT_GE(active->AnalysisList()->IndexOf(W->VertLineAnalysis), 0);
    }
    if (W->CurrentPage() == pgAnalysis) {
      TAnalysis* a = Analysis()->ActiveAnalysis();
      EXPECT_EQ(Analysis()->EditAnaName->text(), a ? a->Name : QString());
    }
  }

  // A user edit on the page shown lands in the active test.
  void ExpectEditGoesToTheActiveTest() {
    auto* d = dynamic_cast<TDWQ*>(Active());
    ASSERT_NE(d, nullptr);
    const auto typeIntoGrid = [](TDataGrid* g) {
      TDataGridModel& m = *g->Model();
      m.setData(m.index(0, 1), "1", Qt::EditRole);
      m.setData(m.index(0, 2), "2,375", Qt::EditRole);
    };
    const auto hasValue = [](const TFilteredDatalist& s) {
      for (int i = 0; i < s.Count(); ++i)
        if (s.Y(i) == 2.375) return true;
      return false;
    };
    switch (W->CurrentPage()) {
      case pgTest:
        W->PageTest()->EditPTName->selectAll();
        QTest::keyClicks(W->PageTest()->EditPTName, "Neu");
        EXPECT_EQ(d->Name, "Neu");
        break;
      case pgDischarge:
        typeIntoGrid(dynamic_cast<TPageDischarge*>(W->Page(pgDischarge))->Grid);
        EXPECT_TRUE(hasValue(*d->Flow));
        break;
      case pgHeat:
        typeIntoGrid(dynamic_cast<TPageHeat*>(W->Page(pgHeat))->Grid);
        EXPECT_TRUE(hasValue(*d->HeatPower));
        break;
      case pgTemperature: {
        QLineEdit* e = dynamic_cast<TPageTemperature*>(W->Page(pgTemperature))->EditStaticWL;
        e->selectAll();
        QTest::keyClicks(e, "12,5");
        EXPECT_EQ(d->Temperature->TempU, 12.5);
        break;
      }
      case pgZorvTemperature: {
        QLineEdit* e = dynamic_cast<TPageZorvTemperature*>(W->Page(pgZorvTemperature))->EdtOffsetIn;
        e->selectAll();
        QTest::keyClicks(e, "7,5");
        EXPECT_EQ(dynamic_cast<TZorv*>(d)->OffsetIn, 7.5);
        break;
      }
      case pgAnalysis: {
        TAnalysis* a = Analysis()->ActiveAnalysis();
        ASSERT_NE(a, nullptr);
        Analysis()->EditAnaName->selectAll();
        QTest::keyClicks(Analysis()->EditAnaName, "Umbenannt");
        EXPECT_EQ(a->Name, "Umbenannt");
        break;
      }
      case pgSiteplan: {
        // The test list of the plan lists the project's tests as they are now.
        auto* page = dynamic_cast<TPageSiteplan*>(W->Page(pgSiteplan));
        ASSERT_EQ(page->CLBTestsInMap->count(), W->Project()->Count());
        const int row = W->Project()->IndexOf(Active());
        const bool shown = Active()->ShowInMap;
        page->CLBTestsInMap->item(row)->setCheckState(shown ? Qt::Unchecked : Qt::Checked);
        EXPECT_EQ(Active()->ShowInMap, !shown);
        break;
      }
      default:
        FAIL() << "page " << W->CurrentPage();
    }
    W->grab();
  }

  // Deletes test AIndex with the command; the delete dialog is answered.
  void Delete(int AIndex, TCommand ACommand) {
    if (ACommand == cmdPopup) {
      W->ListBoxTests->setCurrentRow(AIndex);
      W->TestPopupDelete()->trigger();
      return;
    }
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<TDeleteDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      dlg->ListBox1->item(AIndex)->setSelected(true);
      answered = true;
      dlg->BtnOK->click();
    });
    W->DeleteTestObject->trigger();
    EXPECT_TRUE(answered);
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
};

struct TDeleteCase {
  TShown Shown;
  TTarget Target;
  TCommand Command;
};

// Test names and failures show the case by name.
void PrintTo(const TDeleteCase& ACase, std::ostream* AOut) {
  *AOut << kShownNames[ACase.Shown] << (ACase.Target == tgActive ? " active" : " other")
        << (ACase.Command == cmdMenu ? " menu" : " popup");
}
void PrintTo(TShown AShown, std::ostream* AOut) { *AOut << kShownNames[AShown]; }

class PageLifecycle : public PageLifecycleBase, public testing::WithParamInterface<TDeleteCase> {};

std::vector<TDeleteCase> AllDeleteCases() {
  std::vector<TDeleteCase> cases;
  for (TShown s : {shTest, shFlow, shHeat, shTemperature, shAnalysis, shRbAnalysis, shSiteplan})
    for (TTarget t : {tgActive, tgOther})
      for (TCommand c : {cmdMenu, cmdPopup}) cases.push_back({s, t, c});
  return cases;
}

std::string DeleteCaseName(const testing::TestParamInfo<TDeleteCase>& AInfo) {
  return std::string(kShownNames[AInfo.param.Shown]) + (AInfo.param.Target == tgActive ? "_Active" : "_Other") +
         (AInfo.param.Command == cmdMenu ? "_Menu" : "_Popup");
}

}  // namespace

// The page shows the example test (which goes) or the second test while the
// third goes; either way the first remaining test becomes active.
TEST_P(PageLifecycle, DeletingATestLeavesThePageOnTheActiveTest) {
  const TDeleteCase c = GetParam();
  const int shownIndex = c.Target == tgActive ? 0 : 1;
  ClickTest(shownIndex);
  Show(c.Shown);
  TTest* survivor = W->Project()->Test(c.Target == tgActive ? 1 : 0);
  Delete(c.Target == tgActive ? 0 : 2, c.Command);
  ASSERT_EQ(W->Project()->Count(), 2);
  EXPECT_EQ(Active(), survivor);
  EXPECT_TRUE(W->IsChanged);
  ExpectPagesHoldOnlyTheActiveTest();
  W->grab();  // the page shown draws the active test
  QCoreApplication::processEvents();
  ExpectEditGoesToTheActiveTest();
  ExpectPagesHoldOnlyTheActiveTest();
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLifecycle, testing::ValuesIn(AllDeleteCases()), DeleteCaseName);

class PageLifecycleClose : public PageLifecycleBase, public testing::WithParamInterface<TShown> {};

// Closing the project leaves no page on its tests; a new project and a
// language switch afterwards touch nothing of the old one.
TEST_P(PageLifecycleClose, ClosingThenNewThenLanguageSwitchKeepsNothingOfTheOldProject) {
  Show(GetParam());
  W->IsChanged = false;
  W->FileClose->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(W->Project(), nullptr);
  EXPECT_TRUE(W->WelcomeShown());
  ExpectPagesHoldOnlyTheActiveTest();
  EXPECT_EQ(W->VertLineAnalysis, nullptr);
  W->grab();
  W->FileNew->trigger();
  QCoreApplication::processEvents();
  ASSERT_NE(W->Project(), nullptr);
  ExpectPagesHoldOnlyTheActiveTest();
  W->SetInterfaceLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  W->grab();
  W->SetInterfaceLanguage(LanguageGerman);
  ExpectPagesHoldOnlyTheActiveTest();
  // The new project's pages take edits for its test. A new test's flow is
  // constant without a rate, and the flow page is left only with one.
  auto* fresh = dynamic_cast<TDWQ*>(Active());
  ASSERT_NE(fresh, nullptr);
  fresh->Flow->ConstantRate = 0.2;
  for (TMainPageIndex p : {pgDischarge, pgHeat, pgTemperature, pgAnalysis}) {
    ASSERT_TRUE(W->RequestPage(p)) << p;
    ExpectPagesHoldOnlyTheActiveTest();
    ExpectEditGoesToTheActiveTest();
    ASSERT_TRUE(W->RequestPage(pgTest));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLifecycleClose,
                         testing::Values(shTest, shFlow, shHeat, shTemperature, shAnalysis, shRbAnalysis,
                                         shSiteplan),
                         [](const testing::TestParamInfo<TShown>& AInfo) { return std::string(kShownNames[AInfo.param]); });

// The depth-profile page: the test it shows goes through either delete
// command, or the project closes while the page is shown. The page keeps
// neither the test nor its matrix, and the next depth-profile test it shows
// takes the edits.
class DepthPage : public PageLifecycleBase {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    W->resize(1200, 800);
    W->show();
    // The measured depth-profile test, then a second one with the same data.
    const QString file = Dir.filePath("depth.DWQ");
    auto project = BuildDepthProfileProject();
    TZorv* second = project->CreateZorv();
    second->Name = "DTS 2025";
    auto* first = static_cast<TZorv*>(project->Test(0));
    second->Temperatures = first->Temperatures;
    second->Location = first->Location;
    second->TimePoint = first->TimePoint;
    SaveProjectFile(*project, file, false);
    ASSERT_TRUE(W->Open(file));
    QCoreApplication::processEvents();
    ASSERT_EQ(W->Project()->Count(), 2);
    W->IsChanged = false;
  }
  TPageZorvTemperature* Page() const { return dynamic_cast<TPageZorvTemperature*>(W->Page(pgZorvTemperature)); }
  // The page shows the active test and its grid, with a row's curve selected.
  void ShowPage() {
    ASSERT_TRUE(W->RequestPage(pgZorvTemperature));
    Page()->Select({1, 20, 10, 20});
    W->grab();
  }
};

class DepthPageDelete : public DepthPage, public testing::WithParamInterface<TCommand> {};

TEST_P(DepthPageDelete, DeletingTheShownTestLeavesThePageOnTheNextOne) {
  ClickTest(0);
  ShowPage();
  TTest* survivor = W->Project()->Test(1);
  Delete(0, GetParam());
  ASSERT_EQ(W->Project()->Count(), 1);
  EXPECT_EQ(Active(), survivor);
  ASSERT_EQ(W->CurrentPage(), pgZorvTemperature);
  ExpectPagesHoldOnlyTheActiveTest();
  EXPECT_EQ(Page()->GridModel->Test(), survivor);
  W->grab();
  QCoreApplication::processEvents();
  ExpectEditGoesToTheActiveTest();
}

TEST_F(DepthPage, ClosingWhileThePageIsShownKeepsNothing) {
  ShowPage();
  W->FileClose->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(W->Project(), nullptr);
  EXPECT_EQ(Page()->Test(), nullptr);
  EXPECT_EQ(Page()->GridModel->Test(), nullptr);
  EXPECT_EQ(Page()->GridZorvTemp->model()->rowCount(), 0);
  W->grab();
  W->SetInterfaceLanguage(LanguageEnglish);
  W->grab();
  EXPECT_EQ(Page()->GridModel->Test(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Commands, DepthPageDelete, testing::Values(cmdMenu, cmdPopup),
                         [](const testing::TestParamInfo<TCommand>& AInfo) {
                           return std::string(AInfo.param == cmdMenu ? "Menu" : "Popup");
                         });
