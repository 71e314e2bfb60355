// The main window driven offscreen: start-up faces, the example project,
// edits that mark the project changed and refreshes that do not, file
// commands with their failures, tests created and deleted, page rules.
#include "ExampleProject.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/HintPopup.h"
#include "mainwindow/PageDischarge.h"
#include "mainwindow/PageHeat.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/PageTest.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/WellObj.h"
#include "model/Settings.h"
#include "model/StatusList.h"
#include "model/Units.h"
#include "platform/core/InstanceBus.h"
#include "platform/core/Launcher.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemErrors.h"
#include "support/RecordingLauncher.h"
#include "support/SettingsGuard.h"
#include "support/SmallFileSystem.h"
#include "support/NonRegularFiles.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QStyle>
#include <QFontMetrics>
#include <QStatusBar>
#include <QApplication>
#include <QClipboard>
#include <QToolBar>
#include <QTreeWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QSettings>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QDialog>

#include <ctime>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class TUnregisteredWell : public TWell {
  DWQ_CLASS(TUnregisteredWell)
};

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

QByteArray FileBytes(const QString& f) {
  QFile file(f);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window with recording services; the file dialogs answer what the test set.
class MainWindow : public testing::Test {
protected:
  void SetUp() override {
    SetDefaultPreferences();
    SetLanguage(LanguageGerman);
    {
      // The machine's list of example projects names the shipped example.
      QDir().mkpath(QFileInfo(MachineSettingsFile()).path());
      QSettings machine(MachineSettingsFile(), QSettings::IniFormat);
      machine.setValue("Examples/File00/Filename", ExampleFile());
      machine.setValue("Examples/File00/Projectname", "Sandbox Beier, Smith, Spitler 2011");
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    W = MakeWindow();
  }
  std::unique_ptr<TFormMain> MakeWindow() {
    TMainServices s;
    s.Launcher = &Launcher;
    s.BusFolder = Dir.filePath("bus");
    s.OpenFileName = [this](QWidget*) { return NextOpenName; };
    s.SaveFileName = [this](QWidget*, const QString& suggested) {
      SuggestedSaveName = suggested;
      return NextSaveName;
    };
    return std::make_unique<TFormMain>(nullptr, s);
  }
  void TearDown() override {
    W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void Settle() { QCoreApplication::processEvents(); }
  // The page of a measurement grid with variable series, the grid without a
  // selection and its current cell on the first row's time; null without grid.
  TDataGrid* ShowGridPage(const struct TGridPage& APage);
  // The example project in a shown and active window, where the focus moves.
  void OpenExampleInActiveWindow() {
    OpenExample();
    W->show();
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
  }
  void OpenExample() {
    ASSERT_TRUE(W->Open(ExampleFile()));
    Settle();
  }
  // Opens the example, saves it as AFile and once more, so that a backup lies
  // beside it; the file's and the backup's bytes come back.
  void SaveExampleWithBackup(const QString& AFile, const QString& ABackup, QByteArray& AFileBytes,
                             QByteArray& ABackupBytes) {
    OpenExample();
    CreateBackup = true;
    ASSERT_TRUE(W->FileSaveAsAccept(AFile));
    W->Project()->Name = "second";
    ASSERT_TRUE(W->FileSaveExecute());
    AFileBytes = FileBytes(AFile);
    ABackupBytes = FileBytes(ABackup);
    ASSERT_FALSE(ABackupBytes.isEmpty());
  }
  TDWQ* Active() const { return dynamic_cast<TDWQ*>(W->Project()->ActiveTest); }
  TBorehole* Borehole() const { return Active()->TestBorehole(); }
  // The user types into an edit (replacing its text).
  static void Type(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text.isEmpty() ? QString() : text);
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
  }
  // The user picks a combo item.
  static void Pick(QComboBox* c, const QString& text) {
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  TRecordingLauncher Launcher;
  QString NextOpenName, NextSaveName, SuggestedSaveName;
  std::unique_ptr<TFormMain> W;
};

}  // namespace

TEST(StartArgs, OnlyTheFirstArgumentCountsAndSwitchesAreCaseSensitive) {
  struct TCase {
    QStringList Args;
    TStartArgs::TKind Kind;
    QString File;
  } cases[] = {
      {{"dwq"}, TStartArgs::Welcome, ""},
      {{"dwq", "-Embedding"}, TStartArgs::Ignore, ""},
      {{"dwq", "-Automation"}, TStartArgs::Ignore, ""},
      {{"dwq", "-New", "x.DWQ"}, TStartArgs::New, ""},
      {{"dwq", "-embedding"}, TStartArgs::OpenFile, "-embedding"},
      {{"dwq", "a.DWQ", "-New"}, TStartArgs::OpenFile, "a.DWQ"},
      // A file of the current folder, not a built-in resource.
      {{"dwq", ":site.DWQ"}, TStartArgs::OpenFile, "./:site.DWQ"},
  };
  for (const TCase& c : cases) {
    const TStartArgs a = ParseStartArgs(c.Args);
    EXPECT_EQ(a.Kind, c.Kind) << c.Args.join(' ').toStdString();
    EXPECT_EQ(a.FileName, c.File);
  }
}

TEST_F(MainWindow, StartsOnTheWelcomePanelWithTheExampleAndProjectCommandsOff) {
  Settle();
  EXPECT_TRUE(W->WelcomeShown());
  EXPECT_EQ(W->windowTitle(), "Quenlark DWQ");
  EXPECT_FALSE(W->FileSave->isEnabled());
  EXPECT_FALSE(W->FileClose->isEnabled());
  EXPECT_FALSE(W->CreatePumptest->isEnabled());
  ASSERT_GE(W->ExamplesList->count(), 1);
  EXPECT_TRUE(W->ExamplesList->item(0)->text().startsWith("Sandbox Beier"));
  // A double click on the example opens it.
  emit W->ExamplesList->itemDoubleClicked(W->ExamplesList->item(0));
  Settle();
  ASSERT_NE(W->Project(), nullptr);
  EXPECT_FALSE(W->WelcomeShown());
  EXPECT_EQ(W->windowTitle(), "Sandbox_Beier_2011 - Quenlark DWQ");
  EXPECT_TRUE(W->FileSave->isEnabled());
}

// The welcome lists open their entry from the keyboard as well: Enter on the
// current entry opens it; without a current entry nothing opens.
TEST_F(MainWindow, EnterOnAWelcomeListEntryOpensIt) {
  Settle();
  ASSERT_GE(W->ExamplesList->count(), 1);
  W->ExamplesList->setCurrentItem(nullptr);
  QTest::keyClick(W->ExamplesList, Qt::Key_Return);
  Settle();
  EXPECT_EQ(W->Project(), nullptr);
  EXPECT_TRUE(W->WelcomeShown());
  W->ExamplesList->setCurrentRow(0);
  QTest::keyClick(W->ExamplesList, Qt::Key_Return);
  Settle();
  ASSERT_NE(W->Project(), nullptr);
  EXPECT_FALSE(W->WelcomeShown());
  EXPECT_EQ(W->windowTitle(), "Sandbox_Beier_2011 - Quenlark DWQ");
}

// The language menu marks the language the window shows, whichever way it
// was switched.
TEST_F(MainWindow, TheLanguageMenuMarksTheShownLanguage) {
  Settle();
  auto marked = [this] {
    return std::string(W->LangGerman->isChecked() ? "Deutsch" : "") + (W->LangEnglish->isChecked() ? "English" : "");
  };
  EXPECT_EQ(marked(), "Deutsch");
  W->LangEnglish->trigger();
  EXPECT_EQ(marked(), "English");
  W->LangGerman->trigger();
  EXPECT_EQ(marked(), "Deutsch");
  SwitchLanguage(LanguageEnglish);  // as another window's switch reaches this one
  Settle();
  EXPECT_EQ(marked(), "English");
  SwitchLanguage(LanguageGerman);
  Settle();
  EXPECT_EQ(marked(), "Deutsch");
}

TEST_F(MainWindow, StartWithNewShowsTheWorkAreaOnlyAfterThePostedSwitch) {
  W->RunStartArgs(ParseStartArgs({"dwq", "-New"}));
  EXPECT_TRUE(W->WelcomeShown());  // the switch is posted
  Settle();
  EXPECT_FALSE(W->WelcomeShown());
  EXPECT_EQ(W->windowTitle(), "Unbenannt - Quenlark DWQ");
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(W->ListBoxTests->count(), 1);
  EXPECT_EQ(W->ListBoxTests->item(0)->text(), "DWQ 1");
}

TEST_F(MainWindow, AFailedOpenSaysWhyAndKeepsTheOpenProject) {
  const QString bad = Dir.filePath("bad.DWQ");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(FileBytes(ExampleFile()).left(5000));  // cut inside the records
  }
  // From the welcome panel (command line "-embedding" is a file name): a new project, and the reason.
  W->RunStartArgs(ParseStartArgs({"dwq", "-embedding"}));
  Settle();
  ASSERT_NE(W->Project(), nullptr);
  EXPECT_EQ(W->windowTitle(), "Unbenannt - Quenlark DWQ");
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains("-embedding"));
  // With a project open, a damaged file leaves it as it was, and not in the recent list.
  W->Project()->Name = "kept";
  Prompt.Rec.Clear();
  EXPECT_FALSE(W->Open(bad));
  EXPECT_EQ(W->Project()->Name, "kept");
  EXPECT_EQ(Prompt.Rec.Entries.size(), 1u);
  W->FileInfolist().CreateFromRegistry();
  EXPECT_EQ(W->FileInfolist().Count(), 0);
}

// A project that is not there: the message names the file and gives the
// system's reason in the interface language.
TEST_F(MainWindow, AMissingProjectSaysWhyInTheInterfaceLanguage) {
  const QString missing = Dir.filePath("missing.DWQ");
  const struct {
    int Language;
    QString Expected;
  } cases[] = {
      {LanguageGerman,
       QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden")
           .arg(missing)},
      {LanguageEnglish, QStringLiteral("The file \"%1\" cannot be opened: No such file or directory").arg(missing)},
  };
  for (const auto& c : cases) {
    TLanguageGuard language(c.Language);
    Prompt.Rec.Clear();
    EXPECT_FALSE(W->Open(missing));
    Settle();
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    EXPECT_EQ(Prompt.Rec.Entries[0].Text, c.Expected);
  }
}

// A relative name beginning with ":" names a file of the current folder, from
// the command line as from the dialogs: it opens, saves and saves under a new
// name like any other.
TEST_F(MainWindow, ANameBeginningWithAColonOpensAndSavesInTheCurrentFolder) {
  TCurrentFolderGuard folder(Dir.path());
  // QDir::filePath would take these names for resources as well.
  const QString site = Dir.path() + "/:site.DWQ";
  const QString copy = Dir.path() + "/:copy.DWQ";
  ASSERT_TRUE(QFile::copy(ExampleFile(), site));
  W->RunStartArgs(ParseStartArgs({"dwq", ":site.DWQ"}));
  Settle();
  EXPECT_EQ(Prompt.Rec.Entries.size(), 0u);
  ASSERT_NE(W->Project(), nullptr);
  EXPECT_EQ(W->windowTitle(), ":site - Quenlark DWQ");
  W->Project()->Name = "saved";
  ASSERT_TRUE(W->FileSaveExecute());
  EXPECT_EQ(OpenProjectFile(site)->Name, "saved");
  NextSaveName = ":copy.DWQ";
  ASSERT_TRUE(W->FileSaveAsExecute());
  EXPECT_EQ(W->Filename, copy);
  EXPECT_EQ(OpenProjectFile(copy)->Name, "saved");
  // The open dialog's answer from the welcome panel.
  W->FileCloseExecute();
  Settle();
  NextOpenName = ":copy.DWQ";
  W->FileOpenExecute();
  Settle();
  EXPECT_EQ(Prompt.Rec.Entries.size(), 0u);
  EXPECT_EQ(W->windowTitle(), ":copy - Quenlark DWQ");
}

// The welcome panel's recent list is read afresh whenever the panel is shown:
// a project file deleted while the window runs is gone from the list when the
// panel comes back after Close, or is shown again; a resize alone keeps the
// entries it has. The stored list still names the file for a later start.
TEST_F(MainWindow, ARecentFileDeletedMeanwhileLeavesTheWelcomeList) {
  W->show();
  const QString file = Dir.filePath("weg.DWQ");
  const auto listed = [&] {
    for (int i = 0; i < W->RecentList->count(); ++i)
      if (W->RecentList->item(i)->toolTip() == QDir::toNativeSeparators(file)) return true;
    return false;
  };
  for (const bool deleteBeforeClose : {true, false}) {
    SCOPED_TRACE(deleteBeforeClose ? "deleted before Close" : "deleted after Close");
    ASSERT_TRUE(QFile::copy(ExampleFile(), file));
    ASSERT_TRUE(W->Open(file));
    Settle();
    ASSERT_TRUE(listed());
    if (deleteBeforeClose) {
      ASSERT_TRUE(QFile::remove(file));
    }
    W->FileCloseExecute();
    Settle();
    ASSERT_TRUE(W->WelcomeShown());
    if (!deleteBeforeClose) {
      EXPECT_TRUE(listed());
      ASSERT_TRUE(QFile::remove(file));
      W->resize(W->width() + 40, W->height());
      Settle();
      EXPECT_TRUE(listed());
      W->FileCloseExecute();  // shows the welcome panel anew
      Settle();
    }
    EXPECT_FALSE(listed());
    for (int i = 0; i < W->FileInfolist().Count(); ++i) EXPECT_FALSE(W->FileInfolist().Items(i)->Filename() == file);
    EXPECT_EQ(TSettingsIniFile(W->FileInfolist().RegPath()).ReadString("File00", "Filename", QString()), file);
  }
}

// A resize lays the welcome lists out for the new width from the entries
// already read: neither the stored list nor the listed files are looked at
// again (one on a share that does not answer would hold the window at every
// step) until the panel is shown anew.
TEST_F(MainWindow, AResizeLeavesTheRecentListAsItWasRead) {
  W->show();
  Settle();
  const QString first = Dir.filePath("first.DWQ"), second = Dir.filePath("second.DWQ");
  ASSERT_TRUE(QFile::copy(ExampleFile(), first));
  ASSERT_TRUE(QFile::copy(ExampleFile(), second));
  const auto store = [&](const QString& file) {
    TFileInfolist stored;
    stored.SetRegPath(W->FileInfolist().RegPath());
    stored.AddFile(file, QStringLiteral("p"));
    stored.WriteToRegistry();
  };
  const auto shown = [&] {
    QStringList r;
    for (int i = 0; i < W->RecentList->count(); ++i) r << QDir::fromNativeSeparators(W->RecentList->item(i)->toolTip());
    return r;
  };
  store(first);
  W->FileCloseExecute();  // shows the welcome panel anew
  Settle();
  ASSERT_TRUE(W->WelcomeShown());
  ASSERT_EQ(shown(), QStringList{first});
  // Another window stores a list of its own, and the listed file goes.
  store(second);
  ASSERT_TRUE(QFile::remove(first));
  for (const int grow : {40, 80, -60, 120}) {
    SCOPED_TRACE(grow);
    const int before = W->RecentList->viewport()->width();
    W->resize(W->width() + grow, W->height());
    Settle();
    ASSERT_NE(W->RecentList->viewport()->width(), before);
    EXPECT_EQ(shown(), QStringList{first});
    // Laid out for the new width all the same.
    ASSERT_EQ(W->RecentList->count(), 1);
    EXPECT_EQ(W->RecentList->item(0)->sizeHint().width(), std::max(100, W->RecentList->viewport()->width() - 30));
  }
  W->FileCloseExecute();  // shows the welcome panel anew
  Settle();
  EXPECT_EQ(shown(), QStringList{second});
}

// The settings that a language switch and the closing window write meet a
// full disk: the file stays as it was and the user learns the file's name and
// the system's reason, in the interface language, once; the window still
// closes.
TEST_F(MainWindow, SettingsThatCannotBeSavedAreReported) {
  W->show();
  Settle();
  W->SetInterfaceLanguage(LanguageGerman);
  const QByteArray before = FileBytes(UserSettingsFile());
  ASSERT_FALSE(before.isEmpty());
  const auto notSaved = [] {
    return InterfaceText("Die Einstellungen konnten nicht in „%1“ gespeichert werden: %2",
                         "The settings could not be saved in \"%1\": %2")
        .arg(UserSettingsFile(), SystemErrorText(ENOSPC));
  };
  Prompt.Rec.Clear();
  {
    TWriteFaultGuard fault(TWriteStep::Write, ENOSPC);
    W->LangEnglish->trigger();
    Settle();
  }
  EXPECT_EQ(Language(), LanguageEnglish);
  EXPECT_EQ(Prompt.Rec.Texts(), QStringList{notSaved()});
  EXPECT_TRUE(Prompt.Rec.Texts().value(0).endsWith(": No space left on device"));
  EXPECT_EQ(FileBytes(UserSettingsFile()), before);

  Prompt.Rec.Clear();
  {
    TWriteFaultGuard fault(TWriteStep::Sync, ENOSPC);
    EXPECT_TRUE(W->close());
    Settle();
  }
  EXPECT_EQ(Prompt.Rec.Texts(), QStringList{});
  EXPECT_EQ(FileBytes(UserSettingsFile()), before);
  SetLanguage(LanguageGerman);
}

// A first start on a full disk: the window makes its new project (which
// stores the default marker styles), opens a project (which stores the
// recent files), switches the language, makes a new project and closes, and
// the failure is said once.
TEST_F(MainWindow, AFirstStartWhereNoSettingsCanBeStoredStillWorks) {
  W.reset();
  TSettingsGuard::Clean();
  Prompt.Rec.Clear();
  {
    TWriteFaultGuard fault(TWriteStep::Write, ENOSPC);
    W = MakeWindow();
    W->show();
    W->RunStartArgs(ParseStartArgs({"dwq", "-New"}));
    Settle();
    ASSERT_NE(W->Project(), nullptr);
    EXPECT_NE(W->Project()->ActiveTest, nullptr);
    EXPECT_TRUE(W->Open(ExampleFile()));
    Settle();
    W->LangEnglish->trigger();
    Settle();
    W->FileCloseExecute();
    Settle();
    W->FileNewExecute();
    Settle();
    EXPECT_NE(W->Project(), nullptr);
    EXPECT_TRUE(W->close());
    Settle();
  }
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u) << Prompt.Rec.Texts().join('\n').toStdString();
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.startsWith(
      QStringLiteral("Die Einstellungen konnten nicht in „%1“ gespeichert werden: ").arg(UserSettingsFile())))
      << Prompt.Rec.Entries[0].Text.toStdString();
  EXPECT_FALSE(QFile::exists(UserSettingsFile()));
  SetLanguage(LanguageGerman);
}

// A start reads the user's settings file once, however many parts of the
// window read settings.
TEST_F(MainWindow, AStartReadsTheSettingsFileOnce) {
  W->close();
  W.reset();
  ASSERT_TRUE(QFile::exists(UserSettingsFile()));
  // Not read within the tick of the clock in which it was written.
  const QByteArray name = QFile::encodeName(UserSettingsFile());
  for (;;) {
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
      break;
    ::usleep(1000);
  }
  ResetSettingsSession();
  const qint64 before = SettingsFileReads(UserSettingsFile());
  W = MakeWindow();
  W->show();
  Settle();
  EXPECT_EQ(SettingsFileReads(UserSettingsFile()) - before, 1);
}

// A file that ends inside its header is no project the window can show: the
// user is told so instead of silently getting a new one.
TEST_F(MainWindow, AFileCutInsideItsHeaderIsReportedAsDamaged) {
  const QByteArray example = FileBytes(ExampleFile());
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {{"empty", QByteArray()},
               {"one byte", example.left(1)},
               {"twenty bytes", FileBytes(TestDataPath("header-cut.DWQ"))},
               {"inside the version", example.left(30)}};
  ASSERT_EQ(cases[2].Bytes.size(), 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString cut = Dir.filePath("cut.DWQ");
    {
      QFile f(cut);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Bytes);
    }
    W->FileCloseExecute();
    Settle();
    Prompt.Rec.Clear();
    EXPECT_FALSE(W->Open(cut));
    Settle();
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains("keine Projektdatei")) << Prompt.Rec.Entries[0].Text.toStdString();
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains("cut.DWQ"));
    EXPECT_EQ(W->windowTitle(), "Unbenannt - Quenlark DWQ");
  }
}

// "dwq x.DWQ" with a project file that is no regular file (a pipe would keep
// the window from ever showing, /dev/zero would grow until memory runs out):
// the window shows a new project and says why, at once, naming the file once.
TEST_F(MainWindow, AProjectFileThatIsNoRegularFileIsRefusedAtOnce) {
  W->show();
  for (TNonRegularFile kind : NonRegularFiles()) {
    SCOPED_TRACE(NonRegularFileName(kind));
    QTemporaryDir dir;
    TNonRegularFileGuard odd(dir, kind, QStringLiteral("x.DWQ"), FileBytes(ExampleFile()));
    ASSERT_TRUE(odd.Ok());
    W->FileCloseExecute();
    Settle();
    Prompt.Rec.Clear();
    {
      TPipeWatchdog watchdog(dir.path());
      W->RunStartArgs(ParseStartArgs({"dwq", odd.Path()}));
      Settle();
      EXPECT_FALSE(watchdog.Fired()) << "the open waited on the pipe";
    }
    EXPECT_TRUE(W->isVisible());
    ASSERT_NE(W->Project(), nullptr);
    EXPECT_EQ(W->windowTitle(), "Unbenannt - Quenlark DWQ");
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    // The message names the file once.
    EXPECT_EQ(Prompt.Rec.Entries[0].Text, NotRegularFileText(odd.Path()));
  }
}

// In English the damaged file is reported in English.
TEST_F(MainWindow, AFileCutInsideItsHeaderIsReportedInEnglish) {
  TLanguageGuard english(LanguageEnglish);
  EXPECT_FALSE(W->Open(TestDataPath("header-cut.DWQ")));
  Settle();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  const QString text = Prompt.Rec.Entries[0].Text;
  EXPECT_TRUE(text.contains("This is not a project file, or the file is damaged.")) << text.toStdString();
  EXPECT_FALSE(text.contains("Projektdatei")) << text.toStdString();
}

TEST_F(MainWindow, ExampleProjectEditsSavesAndReopensAsEdited) {
  OpenExample();
  TPageTest* page = W->PageTest();
  EXPECT_EQ(page->EditBoreholeDepth->text(), "18,3");
  EXPECT_EQ(page->EditBoreholeRadius->text(), "63");
  EXPECT_EQ(page->LblPageCaption->text(), "Thermal Response Test");
  // Switching pages and clicking the test is no change.
  EXPECT_TRUE(W->RequestPage(pgDischarge));
  EXPECT_EQ(W->CurrentPage(), pgDischarge);
  EXPECT_TRUE(W->RequestPage(pgTest));
  emit W->ListBoxTests->itemClicked(W->ListBoxTests->item(0));
  EXPECT_FALSE(W->IsChanged);

  Type(page->EditProjectname, "Sandkasten");
  EXPECT_TRUE(W->IsChanged);
  Type(page->EditCasingDiameter, "12,5");  // German decimal comma, mm
  EXPECT_DOUBLE_EQ(Borehole()->CasingRadius, 0.00625);
  const QString copy = Dir.filePath("copy.DWQ");
  NextSaveName = copy;
  EXPECT_TRUE(W->FileSaveAsExecute());
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(W->windowTitle(), "copy - Quenlark DWQ");
  W->FileInfolist().CreateFromRegistry();
  ASSERT_EQ(W->FileInfolist().Count(), 2);
  EXPECT_EQ(W->FileInfolist().Items(1)->Filename(), copy);

  W->FileCloseExecute();  // unchanged: no question
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  Settle();
  EXPECT_TRUE(W->WelcomeShown());
  ASSERT_TRUE(W->Open(copy));
  EXPECT_EQ(W->Project()->Name, "Sandkasten");
  EXPECT_EQ(W->PageTest()->EditCasingDiameter->text(), "12,5");
  EXPECT_EQ(Active()->Temperature->Count(), 2832);
}

TEST_F(MainWindow, ClearedNumberStoresMissingAndStaysEmpty) {
  OpenExample();
  Type(W->PageTest()->EditBoreholeRadius, "");
  EXPECT_TRUE(IsNaN(Borehole()->BoringRadius));
  Type(W->PageTest()->EditBoreholeRadius, "abc");
  EXPECT_TRUE(IsNaN(Borehole()->BoringRadius));
  W->SetProjectControls();
  EXPECT_EQ(W->PageTest()->EditBoreholeRadius->text(), "");
}

// A typed text that does not read as a number with the system's decimal
// separator is refused where it is typed and never stored as missing; an
// emptied field stores the missing value.
TEST_F(MainWindow, TypedBoreholeNumbersAreStoredOrRefusedNeverLostSilently) {
  struct TCase {
    bool CLocale;
    QLineEdit* TPageTest::* Field;
    const char* Label;
    const char* Typed;
    double TBorehole::* Stored;
    double Expected;  // NaN: missing
    bool Refused;
  };
  const double kMissing = NaN;
  const TCase cases[] = {
      {true, &TPageTest::EditBoreholeRadius, "r [mm]", "82,5", &TBorehole::BoringRadius, -1, true},
      {true, &TPageTest::EditBoreholeRadius, "r [mm]", "82.5", &TBorehole::BoringRadius, 0.0825, false},
      {false, &TPageTest::EditBoreholeRadius, "r [mm]", "82,5", &TBorehole::BoringRadius, 0.0825, false},
      {false, &TPageTest::EditBoreholeRadius, "r [mm]", "82.5", &TBorehole::BoringRadius, -1, true},
      {true, &TPageTest::EditBoreholeRadius, "r [mm]", "", &TBorehole::BoringRadius, kMissing, false},
      {true, &TPageTest::EditCasingDiameter, "d [mm]", "40,5", &TBorehole::CasingRadius, -1, true},
      {true, &TPageTest::EditCasingDiameter, "d [mm]", "40.5", &TBorehole::CasingRadius, 0.02025, false},
      {false, &TPageTest::EditCasingDiameter, "d [mm]", "", &TBorehole::CasingRadius, kMissing, false},
      {false, &TPageTest::EditBoreholeDepth, "h [m]", "abc", &TBorehole::Depth, -1, true},
  };
  OpenExample();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.CLocale ? "C " : "de ") + c.Label + " '" + c.Typed + "'");
    TLocaleGuard loc(c.CLocale ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany));
    W->SetProjectControls();
    Prompt.Rec.Clear();
    QLineEdit* e = W->PageTest()->*c.Field;
    const double before = Borehole()->*c.Stored;
    const QString shownBefore = e->text();
    Type(e, c.Typed);
    QTest::keyClick(e, Qt::Key_Return);
    const double expected = c.Expected == -1 ? before : c.Expected;
    if (IsNaN(expected))
      EXPECT_TRUE(IsNaN(Borehole()->*c.Stored));
    else
      EXPECT_DOUBLE_EQ(Borehole()->*c.Stored, expected);
    if (c.Refused) {
      ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
      EXPECT_TRUE(Prompt.Rec.Texts()[0].startsWith(QString::fromUtf8(c.Label) + ": „" + c.Typed + "“ ist keine Zahl."))
          << Prompt.Rec.Texts()[0].toStdString();
      EXPECT_EQ(e->text(), shownBefore);
    } else {
      EXPECT_TRUE(Prompt.Rec.Entries.empty());
    }
    // What the field shows is what is stored.
    const QString shown = e->text();
    W->SetProjectControls();
    EXPECT_EQ(e->text(), shown);
    Borehole()->*c.Stored = before;
  }
}

TEST_F(MainWindow, BoreholeDetailsRefuseATextThatIsNoNumber) {
  TLocaleGuard loc(QLocale::c());
  OpenExample();
  Borehole()->X = 12.5;
  bool refusedAndOpen = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto edits = dlg->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 5);
    edits[0]->setText("7,5");
    dlg->accept();
    refusedAndOpen = dlg->isVisible() && Prompt.Rec.Entries.size() == 1;
    edits[0]->setText("7.5");
    dlg->accept();
  });
  W->PageTest()->BtnBoreholeDetailsClick();
  EXPECT_TRUE(refusedAndOpen);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Prompt.Rec.Texts()[0].startsWith("X [m]: „7,5“ ist keine Zahl.")) << Prompt.Rec.Texts()[0].toStdString();
  EXPECT_DOUBLE_EQ(Borehole()->X, 7.5);
}

// Typing inside a text keeps what was typed where it was typed: no field is
// refilled under the cursor, and the test list follows the test's name.
TEST_F(MainWindow, TypingInsideATextFieldKeepsTheCursor) {
  OpenExample();
  TPageTest* page = W->PageTest();
  const struct {
    QLineEdit* Edit;
    std::function<QString()> Stored;
  } cases[] = {
      {page->EditPTName, [this] { return Active()->Name; }},
      {page->EditPTPerformed, [this] { return Active()->PerformedBy; }},
      {page->EditDWQZeitraum, [this] { return Active()->TimeFrame; }},
      {page->EditTestUser, [this] { return Active()->StrUser; }},
      {page->EditProjectname, [this] { return W->Project()->Name; }},
      {page->EditProjectClient, [this] { return W->Project()->Client; }},
      {page->EditBoreholeName, [this] { return Borehole()->Name; }},
  };
  for (const auto& c : cases) {
    Type(c.Edit, "Test");
    c.Edit->setCursorPosition(1);
    QTest::keyClicks(c.Edit, "XY");
    EXPECT_EQ(c.Edit->text(), "TXYest") << c.Edit->objectName().toStdString();
    EXPECT_EQ(c.Stored(), "TXYest");
  }
  EXPECT_EQ(W->ListBoxTests->currentItem()->text(), "TXYest");
  EXPECT_TRUE(W->IsChanged);
}

TEST_F(MainWindow, MapUnitChangeWithAndWithoutConversion) {
  OpenExample();
  TPageTest* page = W->PageTest();
  // A second test with its own borehole keeps its depth whatever the first does.
  auto* other = W->Project()->CreateDWQ();
  other->TestBorehole()->Depth = 50;
  Type(page->EditBoreholeDepth, "100");
  page->CBoxConvertUnits->setChecked(false);
  Pick(page->ComboBoxLengthMap, "ft");
  EXPECT_EQ(page->EditBoreholeDepth->text(), "100");
  EXPECT_NEAR(Borehole()->Depth, 30.48, 1e-12);
  EXPECT_DOUBLE_EQ(other->TestBorehole()->Depth, 50);
  page->CBoxConvertUnits->setChecked(true);
  Pick(page->ComboBoxLengthMap, "m");
  EXPECT_EQ(page->EditBoreholeDepth->text(), "30,48");
  Pick(page->ComboBoxLengthMap, "ft");
  EXPECT_EQ(page->EditBoreholeDepth->text(), "100");
  EXPECT_EQ(page->LblDepth->text(), "h [ft]");  // the unit follows
  // Time with conversion changes the stored times.
  const double last = Active()->Temperature->Point(2831).X();
  Pick(page->ComboBoxTime, "min");
  EXPECT_NEAR(Active()->Temperature->Point(2831).X(), last * 60, 1e-9);
}

// A change of either length unit lists the test's analyses afresh.
TEST_F(MainWindow, LengthUnitChangeRefreshesTheAnalysisList) {
  OpenExample();
  TPageTest* page = W->PageTest();
  for (const char* combo : {"ComboBoxLength", "ComboBoxLengthMap"}) {
    QComboBox* c = QString(combo) == "ComboBoxLength" ? page->ComboBoxLength : page->ComboBoxLengthMap;
    ASSERT_GT(Active()->AnalysisCount(), 0);
    Active()->Analysis(0)->Name = QStringLiteral("renamed ") + combo;
    Pick(c, c->currentText() == "cm" ? "mm" : "cm");
    ASSERT_GT(W->LVAnalysis->topLevelItemCount(), 0);
    EXPECT_EQ(W->LVAnalysis->topLevelItem(0)->text(0), QStringLiteral("renamed ") + combo);
  }
}

TEST_F(MainWindow, SaveFailureLeavesTheFileAndBackupAndSaysSo) {
  const QString f = Dir.filePath("site.DWQ");
  const QString bak = Dir.filePath("site.BAK");
  QByteArray file, backup;
  ASSERT_NO_FATAL_FAILURE(SaveExampleWithBackup(f, bak, file, backup));
  W->Project()->Wells->Add(new TUnregisteredWell());  // the writer refuses it
  W->SetChanged();
  Prompt.Rec.Clear();
  EXPECT_FALSE(W->FileSaveExecute());
  EXPECT_TRUE(W->IsChanged);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
  EXPECT_EQ(FileBytes(f), file);
  EXPECT_EQ(FileBytes(bak), backup);
  delete W->Project()->Wells->Extract(W->Project()->Wells->Items(W->Project()->Wells->Count() - 1));
}

// Speichern on a disk that is full: an error with the system's reason, no
// success, and the file and its backup as they were.
TEST_F(MainWindow, SaveOnAFullDiskSaysSoAndKeepsTheFile) {
  TSmallFileSystem fs(1024);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  const QString f = fs.FilePath("site.DWQ");
  const QString bak = fs.FilePath("site.BAK");
  QByteArray file, backup;
  ASSERT_NO_FATAL_FAILURE(SaveExampleWithBackup(f, bak, file, backup));
  ASSERT_TRUE(fs.LeaveFree(4096));
  W->Project()->Name = "third";
  W->SetChanged();
  Prompt.Rec.Clear();
  EXPECT_FALSE(W->FileSaveExecute());
  EXPECT_TRUE(W->IsChanged);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text,
            QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Kein Platz auf dem Gerät").arg(f));
  EXPECT_EQ(FileBytes(f), file);
  EXPECT_EQ(FileBytes(bak), backup);
}

// Speichern unter a name that is no regular file, with and without backup:
// the message names the file once, in the one wording of a write that
// failed, and says why.
TEST_F(MainWindow, SavingUnderANameThatIsNoRegularFileNamesItOnce) {
  OpenExample();
  const struct {
    const char* Name;
    std::function<bool(const QString&)> Make;
    const char* Reason;
  } cases[] = {
      {"pipe", [](const QString& f) { return ::mkfifo(QFile::encodeName(f).constData(), 0644) == 0; },
       "Ist keine reguläre Datei"},
      {"folder", [](const QString& f) { return QDir().mkdir(f); }, "Ist ein Verzeichnis"},
  };
  for (const auto& c : cases) {
    for (const bool backup : {false, true}) {
      SCOPED_TRACE(backup ? "with backup" : "without backup");
      SCOPED_TRACE(c.Name);
      QTemporaryDir dir;
      const QString f = dir.filePath("x.DWQ");
      ASSERT_TRUE(c.Make(f));
      CreateBackup = backup;
      Prompt.Rec.Clear();
      EXPECT_FALSE(W->FileSaveAsAccept(f));
      ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
      EXPECT_EQ(Prompt.Rec.Entries[0].Text,
                QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2").arg(f, QString::fromUtf8(c.Reason)));
    }
  }
}

TEST_F(MainWindow, SaveAsSuggestsTheUntitledNameInTheWorkingFolderOrBare) {
  // Without a working folder the dialog gets the bare name (it starts in its
  // own folder), not one prefixed with "./".
  const struct {
    QString Folder, Suggested;
  } cases[] = {
      {"", "Unbenannt.DWQ"},
      {Dir.path(), Dir.filePath("Unbenannt.DWQ")},
  };
  const QString kept = WorkDir;
  for (const auto& c : cases) {
    WorkDir = c.Folder;
    W->ResetToNewProject();
    NextSaveName.clear();  // the dialog is cancelled
    EXPECT_FALSE(W->FileSaveAsExecute());
    EXPECT_EQ(SuggestedSaveName, c.Suggested) << c.Folder.toStdString();
  }
  WorkDir = kept;
}

TEST_F(MainWindow, SaveQuestionAsksAgainWhenSaveAsIsCancelled) {
  W->ResetToNewProject();
  W->SetChanged();
  NextSaveName.clear();  // the save-as dialog is cancelled
  int asked = 0;
  struct TAnswers : IPrompts {
    int* Asked;
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, const QString&) override {
      return ++*Asked < 3 ? mrYes : mrCancel;
    }
  } answers;
  answers.Asked = &asked;
  SetPrompts(&answers);
  EXPECT_FALSE(W->QuerySaveChanges());
  EXPECT_EQ(asked, 3);
  SetPrompts(&Prompt.Rec);
  Prompt.Rec.Answer = mrNo;
  W->FileCloseExecute();
  EXPECT_EQ(W->Project(), nullptr);
}

TEST_F(MainWindow, NewAndOpenWithAProjectStartAnotherInstanceByAbsolutePath) {
  OpenExample();
  W->FileNewExecute();
  NextOpenName = Dir.filePath("-New");
  W->FileOpenExecute();
  ASSERT_EQ(Launcher.Calls.size(), 2);
  EXPECT_EQ(Launcher.Calls[0], QStringList{"-New"});
  EXPECT_EQ(Launcher.Calls[1], QStringList{QFileInfo(Dir.filePath("-New")).absoluteFilePath()});
  EXPECT_EQ(W->windowTitle(), "Sandbox_Beier_2011 - Quenlark DWQ");
}

TEST_F(MainWindow, TestsAreCreatedAndDeletedAndTheLastDeletionMakesANewOne) {
  OpenExample();
  W->CreateZorv->trigger();
  EXPECT_EQ(W->ListBoxTests->count(), 2);
  EXPECT_NE(W->Project()->ActiveZorv(), nullptr);
  EXPECT_TRUE(W->PageVisible(pgZorvTemperature));
  EXPECT_FALSE(W->PageVisible(pgDischarge));
  EXPECT_FALSE(W->PageVisible(pgTemperature));
  EXPECT_TRUE(W->PageVisible(pgHeat));
  EXPECT_FALSE(W->PageTest()->ComboFluid->isVisibleTo(W->PageTest()));
  EXPECT_EQ(W->PageTest()->LblPageCaption->text(), "Zorv");
  // The pop-up "Delete..." removes the selected test without a question.
  W->ListBoxTests->setCurrentRow(1);
  W->Project()->ContourDWQ = W->Project()->Test(1);
  for (QAction* a : W->findChildren<QAction*>())
    if (a->text() == "Löschen...") a->trigger();
  EXPECT_EQ(W->Project()->Count(), 1);
  EXPECT_EQ(W->Project()->ContourDWQ, nullptr);
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  EXPECT_TRUE(W->IsChanged);
  EXPECT_FALSE(W->PageVisible(pgZorvTemperature));
  // Deleting the last test leaves a new thermal response test, and saving works.
  W->ListBoxTests->setCurrentRow(0);
  for (QAction* a : W->findChildren<QAction*>())
    if (a->text() == "Löschen...") a->trigger();
  ASSERT_EQ(W->Project()->Count(), 1);
  EXPECT_EQ(W->ListBoxTests->count(), 1);
  EXPECT_NE(W->Project()->ActiveTest, nullptr);
  EXPECT_TRUE(W->FileSaveAsAccept(Dir.filePath("after.DWQ")));
}

TEST_F(MainWindow, TestPageCannotBeLeftWithoutABorehole) {
  OpenExample();
  Active()->SetTestBorehole(nullptr);
  W->SetProjectControls();
  EXPECT_EQ(W->PageTest()->EditBoreholeName->text(), "");
  QTabBar* bar = W->PageControlMain()->tabBar();
  W->show();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pgHeat).center());
  EXPECT_EQ(W->CurrentPage(), pgTest);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text, "Bitte wählen Sie zuerst eine Sonde für den Versuch aus!");
  Active()->SetTestBorehole(dynamic_cast<TBorehole*>(W->Project()->Wells->Item(0)));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pgHeat).center());
  EXPECT_EQ(W->CurrentPage(), pgHeat);
  EXPECT_FALSE(W->IsChanged);
}

// The flow page may be left only with a usable flow: a constant rate that is
// given or at least one measured point; equal consecutive rates may be merged.
TEST_F(MainWindow, FlowPageLeaveRule) {
  OpenExample();
  W->show();
  QTabBar* bar = W->PageControlMain()->tabBar();
  auto* page = dynamic_cast<TPageDischarge*>(W->Page(pgDischarge));
  ASSERT_NE(page, nullptr);
  const struct {
    bool Constant;
    std::vector<double> Rates;  // measured at 0, 60, 120 ... s
    int Answer;
    bool Leaves;
    const char* Message;  // German text, "%s" the borehole; "" none
    int PointsAfter;
  } cases[] = {
      {true, {}, mrNone, false, "Bitte geben Sie die konstante Förderrate an %s an.", 0},
      {false, {}, mrNone, false, "Bitte geben Sie mindestens eine Messung der Förderrate an %s an.", 0},
      {false, {2, 2, 3}, mrYes, true, "Das Programm hat aufeinanderfolgende identische", 2},
      {false, {2, 2, 3}, mrNo, true, "Das Programm hat aufeinanderfolgende identische", 3},
      {false, {2, 3, 2}, mrNone, true, "", 3},
  };
  for (const auto& c : cases) {
    W->SelectPage(pgTest);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pgDischarge).center());
    ASSERT_EQ(W->CurrentPage(), pgDischarge);
    TTimeDischarge& flow = *Active()->Flow;
    flow.Clear();
    flow.Constant = c.Constant;
    flow.ConstantRate = NaN;
    for (size_t i = 0; i < c.Rates.size(); ++i) flow.AddDatapoint(60.0 * double(i), c.Rates[i]);
    page->SetTest(Active());
    W->IsChanged = false;
    Prompt.Rec.Clear();
    Prompt.Rec.Answer = c.Answer;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pgHeat).center());
    EXPECT_EQ(W->CurrentPage(), c.Leaves ? pgHeat : pgDischarge) << c.Message;
    const QString well = flow.Well() ? flow.Well()->Name : QString();
    if (*c.Message) {
      ASSERT_EQ(Prompt.Rec.Entries.size(), 1u) << c.Message;
      EXPECT_TRUE(Prompt.Rec.Entries[0].Text.startsWith(QString::fromUtf8(c.Message).replace("%s", well)))
          << Prompt.Rec.Entries[0].Text.toStdString();
    } else {
      EXPECT_TRUE(Prompt.Rec.Entries.empty());
    }
    EXPECT_EQ(flow.Count(), c.PointsAfter) << c.Message;
    EXPECT_EQ(W->IsChanged, c.Answer == mrYes);
    if (c.Constant) {
      EXPECT_EQ(W->focusWidget(), page->EditRate);
    }
  }
}

// In English the question about equal consecutive rates speaks of this
// program's flow and borehole, not of a well's pumping.
TEST_F(MainWindow, EqualFlowRatesQuestionInEnglishNamesTheBorehole) {
  OpenExample();
  W->show();
  TLanguageGuard english(LanguageEnglish);
  QTabBar* bar = W->PageControlMain()->tabBar();
  auto* page = dynamic_cast<TPageDischarge*>(W->Page(pgDischarge));
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pgDischarge).center());
  ASSERT_EQ(W->CurrentPage(), pgDischarge);
  TTimeDischarge& flow = *Active()->Flow;
  flow.Clear();
  flow.Constant = false;
  for (int i = 0; i < 3; ++i) flow.AddDatapoint(60.0 * i, i < 2 ? 2 : 3);
  page->SetTest(Active());
  Prompt.Rec.Clear();
  Prompt.Rec.Answer = mrNo;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pgHeat).center());
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  const QString text = Prompt.Rec.Entries[0].Text;
  EXPECT_TRUE(text.startsWith("The program found consecutive identical flow rate measurements in borehole " +
                              Borehole()->Name + "."))
      << text.toStdString();
  EXPECT_FALSE(text.contains("well")) << text.toStdString();
}

// The edit commands: paste and delete reach the grid of the visible page,
// delete removes whole rows (every cell selected) and the analysis on the analysis page, refresh
// shows the series afresh; all follow the project and sit on the tool bar.
TEST_F(MainWindow, EditCommandsReachTheVisiblePage) {
  for (QAction* a : {W->EditPaste, W->EditDelete, W->PageRefresh}) EXPECT_FALSE(a->isEnabled());
  OpenExample();
  for (QAction* a : {W->EditPaste, W->EditDelete, W->PageRefresh}) EXPECT_TRUE(a->isEnabled());
  QStringList bar;
  for (QAction* a : W->MainToolbar->actions()) bar << (a->isSeparator() ? QStringLiteral("|") : a->text());
  EXPECT_EQ(bar.join(' '), "&Neu Ö&ffnen... &Speichern Drucken... | Kopieren Einfügen Löschen... | Aktualisieren");
  EXPECT_EQ(W->EditDelete->shortcut(), QKeySequence(QStringLiteral("Ctrl+Del")));
  EXPECT_EQ(W->EditPaste->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));

  // Flow page: paste at the current cell, delete the rows of the selection.
  TTimeDischarge& flow = *Active()->Flow;
  flow.Clear();
  flow.Constant = false;
  W->SelectPage(pgDischarge);
  W->PageControlMainChange();
  TDataGrid* grid = W->VisibleDataGrid();
  ASSERT_NE(grid, nullptr);
  QApplication::clipboard()->setText("0\t1\n60\t2\n120\t3\n");
  W->show();
  W->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
  grid->setFocus();
  grid->setCurrentIndex(grid->Model()->index(0, 1));
  W->IsChanged = false;
  W->EditPaste->trigger();
  ASSERT_EQ(flow.Count(), 3);
  EXPECT_TRUE(W->IsChanged);
  const int rows = grid->Model()->rowCount();
  grid->selectionModel()->select(QItemSelection(grid->Model()->index(1, 1), grid->Model()->index(1, 2)),
                                 QItemSelectionModel::ClearAndSelect);
  W->EditDelete->trigger();
  ASSERT_EQ(flow.Count(), 2);
  EXPECT_DOUBLE_EQ(flow.X(1), 120);
  EXPECT_EQ(grid->Model()->rowCount(), rows - 1);
  EXPECT_EQ(grid->Model()->Text(1, 0), "120");
  // Refresh shows what the series holds now.
  flow.AddDatapoint(180, 4);
  EXPECT_EQ(grid->Model()->Text(2, 0), "");
  W->PageRefresh->trigger();
  EXPECT_EQ(grid->Model()->Text(2, 0), "180");
  // A constant flow has no grid to paste into.
  flow.Constant = true;
  W->PageRefresh->trigger();
  EXPECT_EQ(W->VisibleDataGrid(), nullptr);

  // Temperature page: whole rows go, the rest of the series stays.
  W->SelectPage(pgTemperature);
  W->PageControlMainChange();
  TTimeSingleTemperature& temps = *Active()->Temperature;
  const int points = temps.Count();
  const double third = temps.X(2);
  grid = W->VisibleDataGrid();
  ASSERT_NE(grid, nullptr);
  grid->setFocus();
  grid->selectionModel()->select(grid->Model()->index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  grid->selectionModel()->select(grid->Model()->index(1, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  W->EditDelete->trigger();
  EXPECT_EQ(temps.Count(), points - 2);
  EXPECT_DOUBLE_EQ(temps.X(0), third);

  // Analysis page: delete asks about the active analysis.
  W->SelectPage(pgAnalysis);
  W->PageControlMainChange();
  Prompt.Rec.Clear();
  const int analyses = Active()->AnalysisCount();
  W->EditDelete->trigger();
  EXPECT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Active()->AnalysisCount(), analyses);  // the question was cancelled
}

namespace {
// The flow, heating-power and temperature pages, each with its grid's series
// and a field of the page the user may click into; empty when a page is missing.
struct TGridPage {
  TMainPageIndex Page;
  TDatalist* Series;
  QWidget* Field;
};
std::vector<TGridPage> GridPages(TFormMain& AWindow, TDWQ& ATest) {
  auto* temperature = dynamic_cast<TPageTemperature*>(AWindow.Page(pgTemperature));
  auto* heat = dynamic_cast<TPageHeat*>(AWindow.Page(pgHeat));
  auto* discharge = dynamic_cast<TPageDischarge*>(AWindow.Page(pgDischarge));
  if (!temperature || !heat || !discharge) return {};
  return {{pgDischarge, ATest.Flow.get(), discharge->EditDischarge},
          {pgHeat, ATest.HeatPower.get(), heat->EditHeatStart},
          {pgTemperature, ATest.Temperature.get(), temperature->EditStaticWL}};
}
}  // namespace

TDataGrid* MainWindow::ShowGridPage(const TGridPage& APage) {
  Active()->Flow->Constant = false;
  Active()->HeatPower->Constant = false;
  W->SelectPage(APage.Page);
  W->PageControlMainChange();
  TDataGrid* grid = W->VisibleDataGrid();
  if (!grid) return nullptr;
  grid->clearSelection();
  grid->selectionModel()->setCurrentIndex(grid->Model()->index(0, 1), QItemSelectionModel::NoUpdate);
  return grid;
}

// "Einfügen" writes only into the grid that has the focus, at its current
// cell: with the focus in one of the page's fields (or anywhere else) the
// grid's points stay as they were, whatever its current cell. The same for
// the flow, heating-power and temperature grids.
TEST_F(MainWindow, PasteReachesOnlyTheFocusedGrid) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleInActiveWindow());
  TDWQ* t = Active();
  const std::vector<TGridPage> pages = GridPages(*W, *t);
  ASSERT_EQ(pages.size(), 3u);
  for (const auto& pg : pages) {
    for (const bool inGrid : {false, true}) {
      SCOPED_TRACE(std::string(inGrid ? "grid focused" : "focus in a field") + " on page " + std::to_string(pg.Page));
      pg.Series->Clear();
      for (int i = 0; i < 3; ++i) pg.Series->AddDatapoint(60.0 * i, 1.0 + i);
      TDataGrid* grid = ShowGridPage(pg);
      ASSERT_NE(grid, nullptr);
      (inGrid ? static_cast<QWidget*>(grid) : pg.Field)->setFocus();
      QCoreApplication::processEvents();
      const QString fieldText = qobject_cast<QLineEdit*>(pg.Field) ? qobject_cast<QLineEdit*>(pg.Field)->text() : QString();
      // A pasted line that replaces the first measurement by one at 30.
      QApplication::clipboard()->setText("30\t9\t9\n");
      W->IsChanged = false;
      W->EditPaste->trigger();
      EXPECT_EQ(pg.Series->Count(), 3);
      EXPECT_DOUBLE_EQ(pg.Series->X(0), inGrid ? 30.0 : 0.0);
      EXPECT_EQ(W->IsChanged, inGrid);
      if (auto* edit = qobject_cast<QLineEdit*>(pg.Field)) {
        EXPECT_EQ(edit->text(), fieldText) << "the command does not type into the field";
      }
    }
  }
}

// "Löschen..." takes only the cells the user selected in the grid that has the
// focus: a grid that merely shows on the page (the focus in one of the page's
// fields) and a grid without a selection keep every point, whatever their
// current cell; a selected cell takes its own point only. The same for the
// flow, heating-power and temperature grids.
TEST_F(MainWindow, DeleteTakesOnlySelectedCellsOfTheFocusedGrid) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleInActiveWindow());
  TDWQ* t = Active();
  const std::vector<TGridPage> pages = GridPages(*W, *t);
  ASSERT_EQ(pages.size(), 3u);
  enum TFocus { InField, InGrid };
  const struct {
    TFocus Focus;
    bool SelectSecond;  // the second row's value cell is selected
    int Deleted;
    bool Changed;
    const char* What;
  } cases[] = {
      {InField, false, 0, false, "focus in a field, nothing selected"},
      {InField, true, 0, false, "focus in a field, a cell of the grid selected"},
      {InGrid, false, 0, false, "grid focused, only a current cell"},
      {InGrid, true, 1, true, "grid focused, one cell selected"},
  };
  for (const auto& pg : pages) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + " on page " + std::to_string(pg.Page));
      // Three points of a variable series, shown afresh.
      if (pg.Series->Count() < 3) {
        pg.Series->Clear();
        for (int i = 0; i < 3; ++i) pg.Series->AddDatapoint(60.0 * i, 1.0 + i);
      }
      TDataGrid* grid = ShowGridPage(pg);
      ASSERT_NE(grid, nullptr);
      const int before = pg.Series->Count();
      const double first = pg.Series->X(0), third = pg.Series->X(2);
      if (c.SelectSecond)
        grid->selectionModel()->select(grid->Model()->index(1, 2), QItemSelectionModel::ClearAndSelect);
      (c.Focus == InGrid ? static_cast<QWidget*>(grid) : pg.Field)->setFocus();
      QCoreApplication::processEvents();
      W->IsChanged = false;
      W->EditDelete->trigger();
      EXPECT_EQ(pg.Series->Count(), before - c.Deleted);
      EXPECT_DOUBLE_EQ(pg.Series->X(0), first) << "the first measurement stays";
      EXPECT_EQ(W->IsChanged, c.Changed);
      if (c.Deleted) {
        EXPECT_DOUBLE_EQ(pg.Series->X(1), third);
      }
      // The refresh shows the same: nothing was taken behind the user's back.
      W->PageRefresh->trigger();
      EXPECT_EQ(pg.Series->Count(), before - c.Deleted);
    }
  }
}

// A long test shows its late times and its row numbers whole: every column of
// the flow, heating-power and temperature grids is as wide as the texts of
// its last rows, not only of the rows near the top.
TEST_F(MainWindow, GridColumnsHoldTheTextsOfTheLastRows) {
  OpenExample();
  TDWQ* t = Active();
  t->Unit_T = ctHour;
  t->Flow->Constant = false;
  t->HeatPower->Constant = false;
  const struct {
    TMainPageIndex Page;
    TDatalist* Series;
  } pages[] = {
      {pgDischarge, t->Flow.get()},
      {pgHeat, t->HeatPower.get()},
      {pgTemperature, t->Temperature.get()},
  };
  for (const auto& pg : pages) {
    SCOPED_TRACE(pg.Page);
    // 18,000 rows of ten-second-ish steps, reaching 1070.9 h.
    pg.Series->Clear();
    for (int i = 0; i < 18000; ++i) pg.Series->AddDatapoint(i * 0.0595, 10.0 + i * 1e-4);
    W->SelectPage(pg.Page);
    W->PageControlMainChange();
    TDataGrid* grid = W->VisibleDataGrid();
    ASSERT_NE(grid, nullptr);
    const TDataGridModel& m = *grid->Model();
    const QFontMetrics fm(grid->font());
    const int pad = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int r : {17999, m.rowCount() - 1})
      for (int c = 0; c < m.columnCount(); ++c) {
        const QString text = m.index(r, c).data().toString();
        EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(text) + pad) << "row " << r << ": " << text.toStdString();
      }
    EXPECT_EQ(m.index(17999, 1).data().toString(), "1070,9405");
  }
}

// The main tool bar is where the user left it at the next start.
TEST_F(MainWindow, MainToolbarLayoutIsKept) {
  EXPECT_EQ(W->toolBarArea(W->MainToolbar), Qt::TopToolBarArea);
  W->addToolBar(Qt::LeftToolBarArea, W->MainToolbar);
  W->close();
  TMainServices s;
  s.Launcher = &Launcher;
  s.BusFolder = Dir.filePath("bus");
  TFormMain again(nullptr, s);
  EXPECT_EQ(again.toolBarArea(again.MainToolbar), Qt::LeftToolBarArea);
}

TEST_F(MainWindow, StatusLinesShareOnePopupAndNotificationOffShowsNothing) {
  OpenExample();
  Notification = true;
  for (const char* s : {"[Fehler] a", "[Hinweis] b", "[Hinweis] c"}) W->StatusList()->Add(s);
  EXPECT_EQ(W->HintPopup->Lines().size(), 3);
  EXPECT_EQ(W->findChildren<THintPopup*>().size(), 1);
  EXPECT_TRUE(W->StatusPanel3->text().contains("Hinweise vorhanden"));
  Notification = false;
  W->StatusList()->Add("d");
  EXPECT_TRUE(W->StatusPanel3->text().isEmpty());
  EXPECT_TRUE(W->HintPopup->Lines().isEmpty());
}

// The hints never take the keyboard: the window stays active and Ctrl+S saves
// while they are shown.
TEST_F(MainWindow, HintPopupLeavesTheKeyboardToTheWindow) {
  OpenExample();
  ASSERT_TRUE(W->FileSaveAsAccept(Dir.filePath("hints.DWQ")));
  W->show();
  W->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
  Notification = true;
  W->StatusList()->Add("[Hinweis] a");
  ASSERT_TRUE(W->HintPopup->isVisible());
  QCoreApplication::processEvents();
  EXPECT_TRUE(W->HintPopup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(W->HintPopup->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(QApplication::activeWindow(), W.get());
  EXPECT_FALSE(W->HintPopup->isActiveWindow());
  W->IsChanged = true;
  QTest::keyClick(W.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(W->IsChanged);
  W->HintPopup->hide();
}

// The hints go with the page they were shown on: another page, the welcome
// panel after closing, a dialog in front each take them away; the panel link
// brings them back.
TEST_F(MainWindow, HintPopupGoesWithItsPage) {
  OpenExampleInActiveWindow();
  Notification = true;
  ASSERT_EQ(W->CurrentPage(), pgTest);
  W->StatusList()->Add("[Hinweis] a");
  ASSERT_TRUE(W->HintPopup->isVisible());
  EXPECT_EQ(W->HintPopup->Owner(), W->Page(pgTest));
  ASSERT_TRUE(W->RequestPage(pgDischarge));
  EXPECT_FALSE(W->HintPopup->isVisible());
  W->ShowStatusHints();
  ASSERT_TRUE(W->HintPopup->isVisible());
  EXPECT_EQ(W->HintPopup->Owner(), W->Page(pgDischarge));
  {
    QWidget dialog(W.get(), Qt::Dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Settle();
    EXPECT_FALSE(W->HintPopup->isVisible());
  }
  W->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
  W->ShowStatusHints();
  ASSERT_TRUE(W->HintPopup->isVisible());
  W->IsChanged = false;
  W->FileCloseExecute();
  EXPECT_FALSE(W->HintPopup->isVisible());
}

// With the window filling the screen the hints stand above its status bar,
// so the panel that says they are there stays visible.
TEST_F(MainWindow, HintPopupLeavesTheStatusBarFree) {
  OpenExample();
  W->show();
  W->setGeometry(W->screen()->availableGeometry());
  QCoreApplication::processEvents();
  Notification = true;
  W->StatusList()->Add("[Hinweis] a");
  ASSERT_TRUE(W->HintPopup->isVisible());
  const QRect bar(W->statusBar()->mapToGlobal(QPoint(0, 0)), W->statusBar()->size());
  EXPECT_FALSE(W->HintPopup->frameGeometry().intersects(bar)) << W->HintPopup->frameGeometry().y() << " " << bar.y();
  EXPECT_LE(W->HintPopup->frameGeometry().right(), W->screen()->availableGeometry().right());
  W->HintPopup->hide();
}

TEST_F(MainWindow, AutosaveCountsTicksClampsZeroAndWaitsForModalWork) {
  OpenExample();
  AutoSave = true;
  ::AutoSaveTimer = 3;
  const QString f = Dir.filePath("auto.DWQ");
  ASSERT_TRUE(W->FileSaveAsAccept(f));
  QFile::remove(f);
  W->AutoSaveTimerTimer();
  W->AutoSaveTimerTimer();
  EXPECT_FALSE(QFile::exists(f));
  W->AutoSaveTimerTimer();
  EXPECT_TRUE(QFile::exists(f));  // unchanged projects are saved too
  // An interval of 0 saves on every tick instead of never.
  ::AutoSaveTimer = 0;
  QFile::remove(f);
  W->AutoSaveTimerTimer();
  EXPECT_TRUE(QFile::exists(f));
  // While a fit runs the tick waits, and runs once the fit is over.
  QFile::remove(f);
  W->SetFitRunning(true);
  W->AutoSaveTimerTimer();
  EXPECT_FALSE(QFile::exists(f));
  W->SetFitRunning(false);
  EXPECT_TRUE(QFile::exists(f));
  // Without a file name the tick asks (string 457) instead of saving.
  W->Filename.clear();
  Prompt.Rec.Answer = mrNo;
  W->AutoSaveTimerTimer();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text, "Es ist Zeit ihre Arbeit zu speichern. Möchten Sie dies nun tun?");
  AutoSave = false;
  ::AutoSaveTimer = 10;
}

TEST_F(MainWindow, LanguageSwitchRetranslatesTheWindow) {
  OpenExample();
  W->SetInterfaceLanguage(LanguageEnglish);
  Settle();  // the application posts the change to its windows
  EXPECT_EQ(W->MenuFile->title(), "&File");
  EXPECT_EQ(W->PageControlMain()->tabText(pgDischarge), "Flow");
  EXPECT_EQ(W->PageTest()->CBoxConvertUnits->text(), "Convert");
  EXPECT_EQ(W->PageTest()->EditBoreholeRadius->placeholderText(), "Radius of the borehole (required)");
  EXPECT_EQ(W->PageTest()->EditCasingLength->placeholderText(), "Heat exchanger length (required)");
  EXPECT_EQ(W->windowTitle(), "Sandbox_Beier_2011 - Quenlark DWQ");
  W->SetInterfaceLanguage(LanguageGerman);
  Settle();
  EXPECT_EQ(W->MenuFile->title(), "&Datei");
  EXPECT_EQ(W->PageTest()->EditBoreholeRadius->placeholderText(), "Radius der Bohrung (erforderlich)");
  EXPECT_EQ(TSettingsIniFile().ReadInteger("Environment", "Language", -1), LanguageGerman);
}

TEST_F(MainWindow, ExampleProjectIsTheOneTheToolBuilds) {
  auto built = BuildSandboxExampleProject(QStringLiteral(DWQ_TEST_DATA_DIR "/sandbox_beier_2011.txt"));
  const QString f = Dir.filePath("built.DWQ");
  SaveProjectFile(*built, f, false);
  EXPECT_EQ(FileBytes(f), FileBytes(ExampleFile()));
  auto* t = dynamic_cast<TDWQ*>(built->Test(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Temperature->Count(), 2832);
  EXPECT_EQ(t->StrTime(), "h");
  EXPECT_NEAR(t->HeatPower->Point(1).Y(), 0.487057148 * 1056, 1e-9);
}

TEST_F(MainWindow, BoreholeDetailsAreShownInTheMapUnitAndWrittenBackOnOK) {
  OpenExample();
  TPageTest* page = W->PageTest();
  Pick(page->ComboBoxLengthMap, "cm");  // with conversion
  Borehole()->X = 12.5;
  // The dialog is modal: the user's part runs once it shows.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto edits = dlg->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 5);
    EXPECT_EQ(edits[0]->text(), "1250");  // X in cm
    edits[1]->setText("250");
    edits[4]->setText("Bentonit");
    dlg->accept();
  });
  page->BtnBoreholeDetailsClick();
  EXPECT_DOUBLE_EQ(Borehole()->Y, 2.5);
  EXPECT_EQ(Borehole()->FillMaterial, "Bentonit");
  EXPECT_TRUE(W->IsChanged);
}

TEST_F(MainWindow, ReceivedSettingsWaitForARunningFit) {
  OpenExample();
  TInstanceBus other(Dir.filePath("bus"));
  {
    TSettingsIniFile ini;
    ini.WriteBool("Environment", "Notification", false);
    ini.UpdateFile();
  }
  Notification = true;
  W->SetFitRunning(true);
  ASSERT_EQ(other.Broadcast(TInstanceBus::SettingsChanged), 1);
  QTest::qWait(300);
  EXPECT_TRUE(Notification);  // not re-read while the fit runs
  W->SetFitRunning(false);
  EXPECT_FALSE(Notification);
  EXPECT_FALSE(W->IsChanged);
}

// Every way the keyboard or the tab bar changes the page takes the path of a
// click: only shown pages, and the leave rule first.
TEST_F(MainWindow, KeyboardAndTabBarPageSwitchesSkipHiddenPagesAndKeepTheLeaveRule) {
  OpenExample();
  W->show();
  QTabWidget* tabs = W->PageControlMain();
  const auto ctrlTab = [&](bool back) {
    if (back)
      QTest::keyClick(tabs, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    else
      QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
  };
  const struct {
    TMainPageIndex From;
    bool Back;
    TMainPageIndex To;
  } cases[] = {
      {pgTest, false, pgDischarge},
      {pgTemperature, false, pgAnalysis},  // not the depth-profile page of a standard test
      {pgAnalysis, false, pgReport},       // not the site plan
      {pgReport, false, pgTest},
      {pgTest, true, pgReport},
      {pgAnalysis, true, pgTemperature},
  };
  for (const auto& c : cases) {
    W->SelectPage(c.From);
    ctrlTab(c.Back);
    EXPECT_EQ(W->CurrentPage(), c.To) << c.From << (c.Back ? " back" : "");
    EXPECT_EQ(tabs->currentWidget(), W->Page(c.To));
  }
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  EXPECT_FALSE(W->IsChanged);

  // The test page of a test without a borehole cannot be left by any of them.
  Active()->SetTestBorehole(nullptr);
  W->SelectPage(pgTest);
  W->SetProjectControls();
  ctrlTab(false);
  ctrlTab(true);
  QTabBar* bar = tabs->tabBar();
  QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(pgHeat).center());
  tabs->setCurrentIndex(pgAnalysis);  // a change the tab widget makes on its own
  EXPECT_EQ(W->CurrentPage(), pgTest);
  EXPECT_EQ(tabs->currentWidget(), W->Page(pgTest));
  EXPECT_GE(Prompt.Rec.Entries.size(), 4u);
  for (const auto& e : Prompt.Rec.Entries) EXPECT_EQ(e.Text, "Bitte wählen Sie zuerst eine Sonde für den Versuch aus!");

  // With a borehole, a change the tab widget makes goes through, but never to a hidden page.
  Active()->SetTestBorehole(dynamic_cast<TBorehole*>(W->Project()->Wells->Item(0)));
  tabs->setCurrentIndex(pgSiteplan);
  EXPECT_EQ(W->CurrentPage(), pgTest);
  tabs->setCurrentIndex(pgHeat);
  EXPECT_EQ(W->CurrentPage(), pgHeat);
  EXPECT_EQ(tabs->currentWidget(), W->Page(pgHeat));
}

// "Löschen..." clears the selected cells only: a row of which one cell was
// selected loses its point but keeps the text of the other cell (the time
// or the value the user typed) and its place; a row of which every cell was
// selected leaves the grid.
TEST_F(MainWindow, DeleteKeepsTheTextsOfCellsNotSelected) {
  ASSERT_NO_FATAL_FAILURE(OpenExampleInActiveWindow());
  TTimeDischarge& flow = *Active()->Flow;
  const struct {
    int FirstColumn, LastColumn;  // the selected cells of the second row
    int RowsLost;
    const char* Time;
    const char* Value;  // the second row's texts afterwards
  } cases[] = {
      {1, 1, 0, "", "2"},
      {2, 2, 0, "60", ""},
      {1, 2, 1, "120", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FirstColumn * 10 + c.LastColumn);
    flow.Clear();
    for (int i = 0; i < 3; ++i) flow.AddDatapoint(60.0 * i, 1.0 + i);
    const std::vector<TGridPage> pages = GridPages(*W, *Active());
    ASSERT_EQ(pages.size(), 3u);
    TDataGrid* grid = ShowGridPage(pages[0]);
    ASSERT_NE(grid, nullptr);
    const int rows = grid->Model()->rowCount();
    grid->setFocus();
    grid->selectionModel()->select(
        QItemSelection(grid->Model()->index(1, c.FirstColumn), grid->Model()->index(1, c.LastColumn)),
        QItemSelectionModel::ClearAndSelect);
    W->EditDelete->trigger();
    EXPECT_EQ(flow.Count(), 2);
    EXPECT_DOUBLE_EQ(flow.X(1), 120);
    EXPECT_EQ(grid->Model()->rowCount(), rows - c.RowsLost);
    EXPECT_EQ(grid->Model()->Text(1, 0), c.Time);
    EXPECT_EQ(grid->Model()->Text(1, 1), c.Value);
  }
}
