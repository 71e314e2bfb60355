// The English interface speaks English: every text a user can see in the main
// window (menus, tool bars, every page of both test kinds, every analysis type)
// and in every dialog is walked with the language set to English, and none may
// carry a German word or a term of a well or pumping test. Names the user's project brings along are data, not
// interface, and are left out.
#include "dialogs/AboutDlg.h"
#include "dialogs/AnalysisCommentDlg.h"
#include "dialogs/DeleteForm.h"
#include "dialogs/DesktopSharing.h"
#include "dialogs/DlgBoreholeManager.h"
#include "dialogs/DlgBoreholeProp.h"
#include "dialogs/DlgCalculation.h"
#include "dialogs/DlgFilter.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgRBtime.h"
#include "dialogs/DlgRemoteSetup.h"
#include "dialogs/DlgSaveSettings.h"
#include "dialogs/ExcludeDataDlg.h"
#include "dialogs/FitDataProgress.h"
#include "dialogs/FittingReport.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/ImportDataDlg.h"
#include "dialogs/QuickCheckForm.h"
#include "dialogs/StatisticsReport.h"
#include "dialogs/TimeRangeDlg.h"
#include "dialogs/UpdateDlg.h"
#include "dialogs/ZorvPreviewData.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/TestObj.h"
#include "model/WellObj.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/SettingsGuard.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <set>

namespace {

// A text is German when it has an umlaut or sharp s, or one of a few words
// that English never uses (menu accelerators removed first).
bool LooksGerman(QString AText) {
  // The pattern is built once and reused on every call; the word boundaries keep a marker from
  // matching inside a longer English word, the optional endings such as "Versuche?" take singular
  // and plural in one alternative, and matching is case-sensitive, so "Zeit" counts and "zeit"
  // does not.
  static const QRegularExpression marker(
      QStringLiteral("[äöüÄÖÜß]|\\b(und|oder|der|die|das|nicht|mit|für|von|Datei|Bitte|Fehler|Versuche?|"
                     "Auswertungen?|Sonden?|Bohrung|Tiefe|Messung|Temperatur|Durchfluss|Einstellungen|"
                     "Ausdrucke?|Seite|Zeit|Extras|Optionen|Abbrechen|Hilfe|Bearbeiten|Drucken|Werte?)\\b"));
  // AText is taken by value, so the caller's text keeps its ampersand; without this step "E&xtras"
  // would not read as the marker "Extras".
  AText.remove(QLatin1Char('&'));
  return marker.match(AText).hasMatch();
}

// A text speaks of a well, its pumping or a probe: words of other programs
// than a thermal response test's, whose English says borehole, borehole heat
// exchanger and flow ("as well" is English, not a well).
bool UsesWrongTerm(const QString& AText) {
  // Case-insensitive, so "Probe length" and "Well" both count; the lookbehind lets "as well" pass,
  // "wells" is its own alternative, and the closing word boundary keeps "Wellington" out.
  static const QRegularExpression term(QStringLiteral("\\b(probes?|wells|(?<!as )well|pumping|drawdown|aquifer)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
  return term.match(AText).hasMatch();
}

// Texts the program keeps exactly as they are although they use such words:
// the user-field entries the stored settings are named after and the site
// plan's captions.
bool KeptAsItIs(const QString& AText) {
  // The comparison is exact, trailing space included; a text that merely contains one of these
  // strings is still reported.
  static const QStringList kept = {QStringLiteral("Pumping/Slug Test "), QStringLiteral("Display wells from")};
  return kept.contains(AText);
}

// Collects the German texts and wrong terms of a window and its children, each
// with where it was seen.
class TMisfitTexts {
public:
  // Holds trimmed names; Check trims before looking a text up, so spaces around a name don't
  // matter.
  std::set<QString> Data;  // names from the project: not interface
  // Each entry reads "where: text"; the tests fail when it is not empty and print it joined line
  // by line.
  QStringList Found;

  void Check(const QString& AWhere, const QString& AText) {
    // Blank texts and texts equal to a project name are skipped; a text that only contains a
    // project name is still checked.
    if (AText.trimmed().isEmpty() || Data.count(AText.trimmed())) return;
    // A German marker is reported in any case, a wrong term only when the text is not one of the
    // kept ones.
    if (LooksGerman(AText) || (UsesWrongTerm(AText) && !KeptAsItIs(AText)))
      Found << AWhere + QStringLiteral(": ") + AText;
  }
  // Text, tool tip and status tip each get their own suffix, so a report tells which of them
  // carried the word.
  void Action(const QString& AWhere, QAction* A) {
    Check(AWhere, A->text());
    Check(AWhere + QStringLiteral(" (tip)"), A->toolTip());
    Check(AWhere + QStringLiteral(" (status)"), A->statusTip());
    // A submenu is walked under the path extended by the action's text, and Menu walks its actions
    // in turn, so nesting of any depth is reached.
    if (A->menu()) Menu(AWhere + QLatin1Char('/') + A->text(), A->menu());
  }
  void Menu(const QString& AWhere, QMenu* M) {
    Check(AWhere, M->title());
    for (QAction* a : M->actions()) Action(AWhere, a);
  }
  // findChildren returns every descendant, not only direct children; the root is prepended so its
  // own title and tip are checked too.
  void Walk(const QString& AContext, QWidget* ARoot) {
    QList<QWidget*> widgets = ARoot->findChildren<QWidget*>();
    widgets.prepend(ARoot);
    for (QWidget* w : widgets) {
      // The location joins context, class name and object name as "context Class#name", which is
      // what a failure message shows.
      const QString where = AContext + QLatin1Char(' ') + QLatin1String(w->metaObject()->className()) +
                            QLatin1Char('#') + w->objectName();
      // Only a window's title is checked; a child widget's window title is not shown to the user.
      if (w->isWindow()) Check(where, w->windowTitle());
      Check(where + QStringLiteral(" (tip)"), w->toolTip());
      if (auto* l = qobject_cast<QLabel*>(w)) Check(where, l->text());
      if (auto* b = qobject_cast<QAbstractButton*>(w)) Check(where, b->text());
      if (auto* g = qobject_cast<QGroupBox*>(w)) Check(where, g->title());
      if (auto* e = qobject_cast<QLineEdit*>(w)) Check(where, e->placeholderText());
      // Every tab's caption is checked, whether the tab is current or not.
      if (auto* t = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < t->count(); ++i) Check(where, t->tabText(i));
      if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) Check(where, c->itemText(i));
      if (auto* l = qobject_cast<QListWidget*>(w))
        for (int i = 0; i < l->count(); ++i) Check(where, l->item(i)->text());
      // The header item gives the column captions; the iterator then visits every item, nested
      // ones included, in each column.
      if (auto* t = qobject_cast<QTreeWidget*>(w)) {
        for (int c = 0; c < t->columnCount(); ++c) Check(where, t->headerItem()->text(c));
        for (QTreeWidgetItemIterator it(t); *it; ++it)
          for (int c = 0; c < t->columnCount(); ++c) Check(where, (*it)->text(c));
      }
      // Only a model's horizontal header captions are checked, not its cells or vertical header; a
      // view without a model is passed over.
      if (auto* v = qobject_cast<QTableView*>(w); v && v->model())
        for (int c = 0; c < v->model()->columnCount(); ++c)
          Check(where, v->model()->headerData(c, Qt::Horizontal).toString());
      if (auto* m = qobject_cast<QMenu*>(w)) Menu(where, m);
      // Tool bar buttons are reached through their actions, whose tool and status tips are checked
      // as well.
      if (auto* b = qobject_cast<QToolBar*>(w))
        for (QAction* a : b->actions()) Action(where, a);
    }
  }
};

// Built by string-literal concatenation with DWQ_EXAMPLES_DIR, so the path is fixed at compile
// time.
QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

class EnglishInterface : public testing::Test {
protected:
  // Each test starts from default preferences in English; TearDown puts German and the defaults
  // back for the tests that follow.
  void SetUp() override {
    SetDefaultPreferences();
    SetLanguage(LanguageEnglish);
  }
  void TearDown() override {
    SetLanguage(LanguageGerman);
    SetDefaultPreferences();
  }
  // The names the project brings along.
  static void AddProjectNames(TProject* P, std::set<QString>& AData) {
    // Project fields, each test's name and each of its analyses' names are stored trimmed, to
    // match Check's lookup.
    for (const QString& s : {P->Name, P->Client, P->Location, P->ProjectNo, P->StrUser}) AData.insert(s.trimmed());
    for (int i = 0; i < P->Count(); ++i) {
      TTest* t = P->Test(i);
      AData.insert(t->Name.trimmed());
      for (int a = 0; a < t->AnalysisCount(); ++a) AData.insert(t->Analysis(a)->Name.trimmed());
    }
    // The wells' names count as project data as well.
    for (int i = 0; i < P->Wells->Count(); ++i) AData.insert(P->Wells->Item(i)->Name.trimmed());
  }
  // Handles the events already posted, such as those a page switch or a created test leaves,
  // before any text is read.
  static void Settle() { QCoreApplication::processEvents(); }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
};

}  // namespace

TEST(InterfaceLanguage, GermanMarkersAreFoundAndEnglishTextsPass) {
  const struct {
    const char* Text;
    bool German;
  } cases[] = {
      {"E&xtras", true},          {"Löschen...", true},        {"Sonde wählen...", true},
      {"Neuer Versuch", true},    {"Tiefe [m]", true},         {"T&ools", false},
      {"Choose borehole...", false}, {"Depth [m]", false},     {"Thermal Response Test", false},
      {"Vol. heat capacity [MJ/(m³ K)]", false},
  };
  // "E&xtras" is found only because the ampersand goes first, "T&ools" has no marker, and "m³"
  // carries no umlaut.
  for (const auto& c : cases) EXPECT_EQ(LooksGerman(QString::fromUtf8(c.Text)), c.German) << c.Text;
}

TEST(InterfaceLanguage, WrongTermsAreFoundAsWholeWords) {
  const struct {
    const char* Text;
    bool Wrong;
  } cases[] = {
      {"Probe length (required)", true}, {"Display wells from", true},  {"pumping rate", true},
      {"Well", true},                    {"Heat exchanger length", false}, {"Welcome", false},
      {"as well as", false},              {"Wellington", false},
  };
  // A failing case prints the text that was judged wrongly.
  for (const auto& c : cases) EXPECT_EQ(UsesWrongTerm(QString::fromUtf8(c.Text)), c.Wrong) << c.Text;
}

TEST_F(EnglishInterface, MainWindowPagesAndMenusHaveNoGermanText) {
  TMainServices s;
  s.BusFolder = Dir.filePath("bus");
  // Both file dialogs answer with an empty name, so no dialog waits for input during the walk.
  s.OpenFileName = [](QWidget*) { return QString(); };
  s.SaveFileName = [](QWidget*, const QString&) { return QString(); };
  auto w = std::make_unique<TFormMain>(nullptr, s);
  TMisfitTexts texts;
  Settle();
  // The welcome panel is walked before any project is open, so its texts are checked as well.
  texts.Walk(QStringLiteral("welcome"), w.get());
  ASSERT_TRUE(w->Open(ExampleFile()));
  Settle();
  // The menu bar is walked once the project is open, through every submenu.
  for (QAction* a : w->menuBar()->actions()) texts.Action(QStringLiteral("menu"), a);
  const auto walkPages = [&](const QString& AKind) {
    // Names are collected anew on each call: the depth-profile test created in between brings
    // names of its own that are data, not interface.
    AddProjectNames(w->Project(), texts.Data);
    // Every page index below pgCount is selected, and the whole window is walked after each
    // selection under a location naming the test kind and page number.
    for (int p = 0; p < pgCount; ++p) {
      w->SelectPage(TMainPageIndex(p));
      Settle();
      texts.Walk(AKind + QStringLiteral(" page %1").arg(p), w.get());
    }
  };
  const auto walkAnalyses = [&](std::initializer_list<QAction*> ACreate) {
    for (QAction* a : ACreate) {
      // Triggering a create action adds an analysis of that type; its name joins the data before
      // the walk, so a generated name is not mistaken for interface text.
      a->trigger();
      Settle();
      AddProjectNames(w->Project(), texts.Data);
      texts.Walk(QStringLiteral("analysis ") + a->text(), w.get());
    }
  };
  TPageAnalysis* analysis = w->PageAnalysis();
  walkPages(QStringLiteral("standard test"));
  walkAnalyses({analysis->AnalysisCreateDoc, analysis->AnalysisCreateRB, analysis->AnalysisCreateParam});
  // The second test kind is created, so its pages and analyses are walked by the same rules.
  w->CreateZorv->trigger();
  Settle();
  walkPages(QStringLiteral("depth-profile test"));
  walkAnalyses({analysis->AnalysisCreateDepthTemp, analysis->AnalysisCreateDepthParams});
  // All findings of all walks are reported together, one per line.
  EXPECT_TRUE(texts.Found.isEmpty()) << texts.Found.join(QLatin1Char('\n')).toStdString();
  w->IsChanged = false;
}

TEST_F(EnglishInterface, DialogsHaveNoGermanText) {
  // Each factory is called once below; the dialogs are made without a parent and never shown, so
  // only the texts they set up on construction are read.
  const std::vector<std::pair<const char*, std::function<QWidget*()>>> dialogs = {
      {"about", [] { return new TBmpAboutForm; }},
      {"comment", [] { return new TDlgAnalysisComment; }},
      {"delete", [] { return new TDeleteDlg; }},
      {"desktop sharing", [] { return new TFormInfo; }},
      {"borehole manager", [] { return new TBoreholeManager; }},
      {"borehole", [] { return new TFormBorehole; }},
      {"calculation method", [] { return new TDlgCalcMeth; }},
      {"filter", [] { return new TDlgFilter; }},
      {"options", [] { return new TDlgOptions; }},
      {"Rb time", [] { return new TFormRBTime; }},
      {"remote setup", [] { return new TFormSetupRemote; }},
      {"save settings", [] { return new TDlgSaveSettings; }},
      {"exclude data", [] { return new TDlgExcludeData; }},
      {"fit progress", [] { return new TFormFitData; }},
      {"fit report", [] { return new TFormFitReport; }},
      {"help", [] { return new THelpWindow; }},
      {"import wizard", [] { return new TFormImportData; }},
      {"quick check", [] { return new TQuickCheck; }},
      {"statistics", [] { return new TFormStats; }},
      {"time range", [] { return new TDlgAnalysisTimeRange; }},
      {"update", [] { return new TUpdateDialog; }},
      {"depth-profile preview", [] { return new TFormDataPreview; }},
  };
  // One collector serves every dialog, so a failure lists the findings of all dialogs, each under
  // the dialog's name.
  TMisfitTexts texts;
  for (const auto& [name, make] : dialogs) {
    // The unique_ptr destroys each dialog after its walk, before the next one is made.
    std::unique_ptr<QWidget> d(make());
    texts.Walk(QString::fromUtf8(name), d.get());
  }
  EXPECT_TRUE(texts.Found.isEmpty()) << texts.Found.join(QLatin1Char('\n')).toStdString();
}
