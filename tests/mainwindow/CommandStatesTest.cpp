// The commands of the menus, the tool bars and the analysis list follow the
// open project, the kind of the active test, the page shown and the active
// analysis: a command is offered exactly where it can act on the active test.
// A command that is not offered and runs anyway (a short cut, a tool bar the
// user arranged, a stale menu) leaves the project byte for byte as it was and
// asks nothing.
#include "mainwindow/AnalysisAppearanceBar.h"
#include "mainwindow/ChartCopy.h"
#include "mainwindow/MainImport.h"
#include "mainwindow/MainPrint.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/FakeModelUi.h"
#include "model/ProjectObj.h"
#include "model/ZorvObj.h"
#include "platform/core/Prompts.h"
#include "support/DepthProfileProject.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

// What the window stands in when the states are read.
enum TScene {
  scNone,          // no project
  scTrtTest,       // a new thermal response test, its test page
  scTrtHeat,       // the same, heating-power page
  scTrtParams,     // the example test with data, a parameter analysis shown
  scTrtDocument,   // the example test, a documentation shown
  scZorvTest,      // a new depth-profile test, its test page
  scZorvHeat,      // the same, heating-power page
  scZorvData,      // a depth-profile test with data, its data page
  scZorvDepthTemp, // the same, its depth-temperature analysis shown
  scZorvParams,    // the same, its depth-parameter analysis shown
  scCount
};
const char* const kSceneNames[scCount] = {"no project",       "new TRT, test page",     "new TRT, heating power",
                                          "TRT, parameters",  "TRT, documentation",     "new Zorv, test page",
                                          "new Zorv, heating power", "Zorv, data page", "Zorv, depth-temperature",
                                          "Zorv, depth parameters"};

class CommandStates : public testing::Test {
protected:
  void SetUp() override {
    SaveProjectFile(*BuildDepthProfileProject(), DepthFile(), false);
  }
  void TearDown() override {
    if (W) W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  QString DepthFile() const { return Dir.filePath(QStringLiteral("depth.DWQ")); }

  // A fresh window; every question it would ask is counted and answered "cancel".
  void NewWindow() {
    if (W) W->IsChanged = false;
    W = GermanTestWindow(Dir);
    W->resize(1200, 800);
    W->show();
    TMainImport* imp = W->Import();
    imp->SetKorvaneApp([this] {
      ++Asked;
      return std::unique_ptr<IKVApp>();
    });
    imp->Services.OpenFileName = [this](QWidget*, const QString&, const QString&, const QString&) {
      ++Asked;
      return QString();
    };
    imp->Services.ChooseKorvaneTarget = [this](QWidget*) {
      ++Asked;
      return TImportServices::TKorvaneTarget{};
    };
    imp->Services.RunWizard = [this](TFormImportData&) {
      ++Asked;
      return int(QDialog::Rejected);
    };
  }
  void ShowPage(TMainPageIndex APage) {
    W->SelectPage(APage);
    W->PageControlMainChange();
  }
  void ShowAnalysisOfType(TAnalysisType AType) {
    TTest* t = W->Project()->ActiveTest;
    TAnalysis* shown = nullptr;
    for (int i = 0; i < t->AnalysisCount() && !shown; ++i)
      if (t->Analysis(i)->AnalysisType == AType) shown = t->Analysis(i);
    ShowPage(pgAnalysis);
    if (!shown) shown = W->PageAnalysis()->CreateAnalysisOfType(AType, QStringLiteral("x"));
    ASSERT_NE(shown, nullptr);
    W->PageAnalysis()->SelectAnalysis(shown);
    ASSERT_EQ(t->ActivAnalysis, shown);
  }
  // The window in a scene, reached the way a user reaches it.
  void Enter(TScene AScene) {
    NewWindow();
    if (AScene == scNone) return;
    if (AScene >= scZorvData) {
      ASSERT_TRUE(W->Open(DepthFile()));
    } else if (AScene >= scTrtParams && AScene <= scTrtDocument) {
      ASSERT_TRUE(W->Open(ExampleFile()));
    } else {
      W->ResetToNewProject();
      if (AScene >= scZorvTest) W->CreateZorv->trigger();
    }
    QCoreApplication::processEvents();
    switch (AScene) {
      case scTrtHeat:
      case scZorvHeat: ShowPage(pgHeat); break;
      case scZorvData: ShowPage(pgZorvTemperature); break;
      case scTrtParams: ShowAnalysisOfType(atParams); break;
      case scTrtDocument: ShowAnalysisOfType(atDocument); break;
      case scZorvDepthTemp: ShowAnalysisOfType(atDepthTemp); break;
      case scZorvParams: ShowAnalysisOfType(atDepthParams); break;
      default: ShowPage(pgTest); break;
    }
    W->IsChanged = false;
  }
  QByteArray ProjectBytes() {
    const QString f = Dir.filePath(QStringLiteral("bytes.DWQ"));
    SaveProjectFile(*W->Project(), f, false);
    QFile file(f);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  QTreeWidgetItem* TaskItem(QAction* ACommand) const {
    QTreeWidget* lv = W->LVAnalysis;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      for (int k = 0; k < lv->topLevelItem(i)->childCount(); ++k) {
        QTreeWidgetItem* it = lv->topLevelItem(i)->child(k);
        if (it->data(0, Qt::UserRole + 1).value<quintptr>() == reinterpret_cast<quintptr>(ACommand)) return it;
      }
    return nullptr;
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  int Asked = 0;
};

// One row per command: its state in each scene, in the order of TScene
// ('X' enabled, '-' disabled).
struct TCommandRow {
  const char* Name;
  std::function<QAction*(TFormMain&)> Command;
  const char* States;
};

TPageAnalysis& Analysis(TFormMain& W) { return *W.PageAnalysis(); }

const TCommandRow kCommands[] = {
    //                                                                          scenes: 0123456789
    {"Speichern", [](TFormMain& w) { return w.FileSave; }, "-XXXXXXXXX"},
    {"Speichern unter", [](TFormMain& w) { return w.FileSaveAs; }, "-XXXXXXXXX"},
    {"Schließen", [](TFormMain& w) { return w.FileClose; }, "-XXXXXXXXX"},
    {"Import", [](TFormMain& w) { return w.Import()->Import1->menuAction(); }, "-XXXXXXXXX"},
    // The file import fills the series of the page shown; a depth-profile
    // test shows only its heating power of those.
    {"Daten importieren", [](TFormMain& w) { return w.Import()->FileDataImport; }, "--X---X---"},
    // The logger import reads a depth profile into a depth-profile test.
    {"Loggerdaten importieren", [](TFormMain& w) { return w.Import()->FileDataLoggerImport; }, "-XXXXXXXXX"},
    {"Internet Datenabfrage", [](TFormMain& w) { return w.FileReadRemoteData; }, "-XXXX-----"},
    {"Internetabfrage konfigurieren", [](TFormMain& w) { return w.FileRemoteSetup; }, "-XXXX-----"},
    // The borehole of a depth-profile test holds the heating cable, not a
    // construction to sketch.
    {"Sonde an Korvane senden", [](TFormMain& w) { return w.Import()->ToolsSendToKorvane; }, "-XXXX-----"},
    {"Drucken", [](TFormMain& w) { return w.Print()->FilePrint; }, "-X-XXX--XX"},
    {"Kopieren", [](TFormMain& w) { return w.ChartCopy()->EditCopy; }, "-XXXXXXXXX"},
    {"Einfügen", [](TFormMain& w) { return w.EditPaste; }, "-XXXXXXXXX"},
    {"Löschen", [](TFormMain& w) { return w.EditDelete; }, "-XXXXXXXXX"},
    {"Aktualisieren", [](TFormMain& w) { return w.PageRefresh; }, "-XXXXXXXXX"},
    {"Objekt löschen › Test", [](TFormMain& w) { return w.DeleteTestObject; }, "-XXXXXXXXX"},
    {"Neuer DWQ", [](TFormMain& w) { return w.CreatePumptest; }, "-XXXXXXXXX"},
    {"Neuer Zorv", [](TFormMain& w) { return w.CreateZorv; }, "-XXXXXXXXX"},
    {"Dokumentation erstellen", [](TFormMain& w) { return Analysis(w).AnalysisCreateDoc; }, "-XXXX-----"},
    {"Bestimmung von RB", [](TFormMain& w) { return Analysis(w).AnalysisCreateRB; }, "-XXXX-----"},
    {"Thermische Parameter bestimmen", [](TFormMain& w) { return Analysis(w).AnalysisCreateParam; }, "-XXXX-----"},
    {"Neue Auswertung erstellen", [](TFormMain& w) { return Analysis(w).ChartCreateAnalysis; }, "-XXXX-----"},
    {"Tiefe-Temperatur-Darstellung", [](TFormMain& w) { return Analysis(w).AnalysisCreateDepthTemp; }, "-----XXXXX"},
    {"Tiefe-Thermische Parameter", [](TFormMain& w) { return Analysis(w).AnalysisCreateDepthParams; }, "-----XXXXX"},
    {"Zeitgrenzen", [](TFormMain& w) { return Analysis(w).AnalysisTimeRange; }, "-XXXX-----"},
    {"Kommentar", [](TFormMain& w) { return Analysis(w).AnalysisEditComment; }, "-XXXXXXXXX"},
    {"Auswerten", [](TFormMain& w) { return Analysis(w).AnalysisFitData; }, "---X-----X"},
    // Every analysis with a model; where the measured rise has too few rows the command says so.
    {"Statistik anzeigen", [](TFormMain& w) { return Analysis(w).AnalysisShowStats; }, "---X-XXXXX"},
    {"Auswertung löschen", [](TFormMain& w) { return Analysis(w).AnalysisDelete; }, "-XXXXXXXXX"},
    {"Objekt löschen › Auswertung", [](TFormMain& w) { return Analysis(w).Analysis2; }, "-XXXXXXXXX"},
    {"Werte ausschliessen", [](TFormMain& w) { return Analysis(w).ToolbarAnalysis->AnalysisExcludeData; },
     "---------X"},
    // The tools beside the chart of a depth analysis.
    {"Messreihe hinzufügen", [](TFormMain& w) { return Analysis(w).AnalysisAddDataset; }, "-----XXXX-"},
    {"Messreihe löschen", [](TFormMain& w) { return Analysis(w).AnalysisDeleteDataset; }, "-----XXXX-"},
    {"Auswerten je Tiefe", [](TFormMain& w) { return Analysis(w).AnalysisFitZorv; }, "---------X"},
    {"Quickcheck", [](TFormMain& w) { return Analysis(w).AnalysisQuickcheck; }, "---------X"},
    {"Ausschließen", [](TFormMain& w) { return Analysis(w).AnalysisExcludePeriods; }, "---------X"},
};

TEST_F(CommandStates, EachCommandIsOfferedWhereItActsOnTheActiveTest) {
  for (int s = 0; s < scCount; ++s) {
    SCOPED_TRACE(kSceneNames[s]);
    Enter(static_cast<TScene>(s));
    if (HasFatalFailure()) return;
    for (const auto& row : kCommands) {
      QAction* a = row.Command(*W);
      ASSERT_NE(a, nullptr) << row.Name;
      ASSERT_EQ(std::string(row.States).size(), std::size_t(scCount)) << row.Name;
      EXPECT_EQ(a->isEnabled(), row.States[s] == 'X') << row.Name;
    }
    // The analysis list's tasks follow their commands.
    if (s == scNone) continue;
    for (QAction* a : {W->FileDataLoggerImport, W->ToolsSendToKorvane, W->FileReadRemoteData}) {
      QTreeWidgetItem* task = TaskItem(a);
      ASSERT_NE(task, nullptr) << a->text().toStdString();
      EXPECT_EQ(bool(task->flags() & Qt::ItemIsEnabled), a->isEnabled()) << a->text().toStdString();
    }
  }
}

// A block logger file dropped on a depth-profile test is refused: its series
// belong to a thermal response test.
TEST_F(CommandStates, ADepthProfileTestTakesNoDroppedBlockLoggerFile) {
  Enter(scZorvData);
  const QByteArray before = ProjectBytes();
  QFile xls(Dir.filePath(QStringLiteral("logger.xls")));
  ASSERT_TRUE(xls.open(QIODevice::WriteOnly));
  xls.write("not a logger file");
  xls.close();
  EXPECT_FALSE(W->Import()->DropFileTarget1Drop({xls.fileName()}));
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  EXPECT_EQ(ProjectBytes(), before);
  EXPECT_FALSE(W->IsChanged);
}

// Run anyway on a depth-profile test with data, on its pages and with each of
// its analyses shown, the commands it is not offered ask nothing, change
// nothing and keep the page.
TEST_F(CommandStates, CommandsNotOfferedForADepthProfileTestChangeNothingWhenRunAnyway) {
  // The model's own questions would be answered yes, with a time of one unit.
  TFakeModelUi ui;
  ui.QueryText = QStringLiteral("1");
  int modals = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++modals;
      d->reject();
    }
  });
  closer.start(20);
  for (TScene scene : {scZorvData, scZorvDepthTemp, scZorvParams}) {
    SCOPED_TRACE(kSceneNames[scene]);
    Enter(scene);
    if (HasFatalFailure()) return;
    const QByteArray before = ProjectBytes();
    const int page = W->CurrentPage();
    TTest* test = W->Project()->ActiveTest;
    TAnalysis* shown = test->ActivAnalysis;
    for (const auto& row : kCommands) {
      if (row.States[scene] == 'X') continue;  // offered here: it acts
      QAction* a = row.Command(*W);
      SCOPED_TRACE(row.Name);
      Asked = modals = ui.Calls = 0;
      a->setEnabled(true);
      a->trigger();
      QCoreApplication::processEvents();
      W->UpdateCommandStates();
      EXPECT_EQ(Asked, 0);
      EXPECT_EQ(modals, 0);
      EXPECT_EQ(ui.Calls, 0);
      EXPECT_TRUE(Prompt.Rec.Entries.empty()) << Prompt.Rec.Texts().join(QStringLiteral(" | ")).toStdString();
      Prompt.Rec.Clear();
      ASSERT_NE(W->Project(), nullptr);
      EXPECT_EQ(W->Project()->ActiveTest, test);
      EXPECT_EQ(test->ActivAnalysis, shown);
      EXPECT_EQ(W->CurrentPage(), page);
      EXPECT_FALSE(W->IsChanged);
      EXPECT_EQ(ProjectBytes(), before);
      EXPECT_FALSE(a->isEnabled());
    }
  }
}

// The file import fills the series of a page the test's kind shows: with a
// depth-profile test the flow and temperature pages are hidden, and should
// one of them still be current, the import leaves the test's own series alone.
TEST_F(CommandStates, TheFileImportActsOnlyOnAPageTheTestShows) {
  Enter(scZorvData);
  const QByteArray before = ProjectBytes();
  for (TMainPageIndex page : {pgDischarge, pgTemperature}) {
    SCOPED_TRACE(page);
    ASSERT_FALSE(W->PageVisible(page));
    W->SelectPage(page);
    ASSERT_EQ(W->CurrentPage(), page);  // the tab widget keeps a hidden page current when told to
    W->UpdateCommandStates();
    EXPECT_FALSE(W->Import()->FileDataImport->isEnabled());
    W->Import()->FileDataImportExecute();
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(ProjectBytes(), before);
  }
}

// The states follow every change of the active test, not only a change of
// page: a new test, a click in the test list, a deleted test. A test page
// shows the same commands whether its test has data or not.
TEST_F(CommandStates, TheStatesFollowEveryChangeOfTheActiveTest) {
  Enter(scZorvData);
  TTest* zorv = W->Project()->ActiveTest;
  auto expect = [&](TScene AAs) {
    for (const auto& row : kCommands) EXPECT_EQ(row.Command(*W)->isEnabled(), row.States[AAs] == 'X') << row.Name;
  };
  auto click = [&](TTest* ATest) {
    for (int i = 0; i < W->ListBoxTests->count(); ++i)
      if (W->ListBoxTests->item(i)->data(Qt::UserRole).value<quintptr>() == reinterpret_cast<quintptr>(ATest))
        emit W->ListBoxTests->itemClicked(W->ListBoxTests->item(i));
    ASSERT_EQ(W->Project()->ActiveTest, ATest);
  };
  W->CreatePumptest->trigger();
  TTest* trt = W->Project()->ActiveTest;
  {
    SCOPED_TRACE("new thermal response test");
    expect(scTrtTest);
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    click(zorv);
    {
      SCOPED_TRACE("click on the depth-profile test");
      expect(scZorvTest);
    }
    click(trt);
    {
      SCOPED_TRACE("click on the thermal response test");
      expect(scTrtTest);
    }
  }
  W->DeleteTests({trt});
  ASSERT_EQ(W->Project()->ActiveTest, zorv);
  SCOPED_TRACE("thermal response test deleted");
  expect(scZorvTest);
}

}  // namespace
