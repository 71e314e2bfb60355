// The help and information commands of the main window: help topics for every
// context number in both languages, found beside the program in the build tree
// and in an install; the help window; desktop sharing, about box, web update;
// the main tool bar's commands chosen, stored and restored; the
// screen-resolution information.
#include "dialogs/AboutDlg.h"
#include "dialogs/DesktopSharing.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/ToolbarCustomizeDlg.h"
#include "dialogs/UpdateDlg.h"
#include "mainwindow/MainHelp.h"
#include "mainwindow/MainImport.h"
#include "mainwindow/mainscreen.h"
#include "model/Settings.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>

namespace {

// The build tree serves as the program folder, since the help is looked for beside the program
// there.
const QString kBuildDir = QStringLiteral(DWQ_BINARY_DIR);

// Returns an empty string when the file cannot be opened, so a missing file and an empty one look
// the same to callers; the link test relies on this to flag a link target that does not exist.
QString ReadText(const QString& f) {
  QFile file(f);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The help as installed: `cmake --install` of the help into a fresh prefix;
// returns the prefix's program folder.
QString InstallHelp(const QTemporaryDir& APrefix) {
  // Runs `cmake --install` for the help component only, waiting up to 60 seconds. A failure is
  // only an EXPECT, so the prefix's bin path is still returned and the later FindHelpFolder
  // assertion reports the place.
  QProcess p;
  p.start(QStringLiteral(DWQ_CMAKE_COMMAND),
          {"--install", kBuildDir, "--component", "help", "--prefix", APrefix.path()});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return APrefix.filePath("bin");
}

// Each test gets a German test window in a temporary folder. RunModal is replaced so that no
// dialog blocks: every dialog is recorded in Shown, handed to OnShown when one is set, and
// otherwise answered with Rejected, as if the user cancelled.
class HelpCommands : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    H = W->Help();
    // Set before any help command runs, so that topics resolve against the build tree; a test may
    // point it elsewhere afterwards.
    H->ProgramDir = kBuildDir;
    H->RunModal = [this](QDialog& d) {
      Shown.push_back(&d);
      if (OnShown) return OnShown(d);
      return int(QDialog::Rejected);
    };
  }
  void TearDown() override {
    // The window goes first, then the language is put back to German, so a test that switched to
    // English does not leak into the next one.
    W.reset();
    SetLanguage(LanguageGerman);
  }

  // Members are destroyed in reverse order of declaration, so the settings and prompt guards
  // outlive the temporary folder and anything the window leaves behind.
  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TMainHelp* H = nullptr;
  std::vector<QDialog*> Shown;  // valid only inside OnShown
  std::function<int(QDialog&)> OnShown;
};

}  // namespace

// For the build tree and an install, each of the three context numbers must have, in both
// languages, a topic file holding a title tag.
TEST(HelpFiles, EveryContextNumberHasATopicInBothLanguagesInTheBuildTreeAndAnInstall) {
  // The prefix is declared before places because InstallHelp runs while the array is built, and
  // the installed files must stay until the loop ends.
  QTemporaryDir prefix;
  const struct {
    const char* Where;
    QString ProgramDir;
  } places[] = {{"build tree", kBuildDir}, {"install", InstallHelp(prefix)}};
  for (const auto& place : places) {
    const QString folder = FindHelpFolder(place.ProgramDir);
    ASSERT_FALSE(folder.isEmpty()) << place.Where;
    for (int context : {HelpContextContents, HelpContextTutorial, HelpContextLoggerFile}) {
      // The context must be registered, so that a found topic file proves the mapping rather than
      // a coincidence.
      ASSERT_TRUE(HelpContexts().contains(context));
      for (int lang : {LanguageGerman, LanguageEnglish}) {
        const QString f = HelpTopicFile(folder, context, lang);
        EXPECT_FALSE(f.isEmpty()) << place.Where << " " << context << " " << lang;
        EXPECT_TRUE(ReadText(f).contains(QStringLiteral("<title>"))) << f.toStdString();
      }
    }
  }
  // A context number with no topic yields an empty page name.
  EXPECT_TRUE(HelpTopicPage(4711).isEmpty());
  QTemporaryDir empty;
  EXPECT_TRUE(FindHelpFolder(empty.path()).isEmpty());
}

TEST(HelpFiles, EveryLinkBetweenThePagesLeadsToAPageAndAnchorThatExist) {
  const QString folder = FindHelpFolder(kBuildDir);
  ASSERT_FALSE(folder.isEmpty());
  // Capture 1 is the file part, stopping at a quote, a hash or a colon, so links with a scheme
  // such as https: never match. Capture 2 is the anchor: href="tutorial.html#step" checks
  // tutorial.html for id="step", while href="#top" has an empty file part and checks the page
  // itself.
  const QRegularExpression href(QStringLiteral("href=\"([^\"#:]*)(?:#([^\"]*))?\""));
  int links = 0;
  for (const QString lang : {"de", "en"}) {
    const QDir dir(QDir(folder).filePath(lang));
    for (const QString& page : dir.entryList({"*.html"})) {
      const QString text = ReadText(dir.filePath(page));
      for (auto it = href.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
        const QString targetText = ReadText(dir.filePath(target));
        EXPECT_FALSE(targetText.isEmpty()) << lang.toStdString() << "/" << page.toStdString() << " -> "
                                           << target.toStdString();
        if (!m.captured(2).isEmpty()) {
          EXPECT_TRUE(targetText.contains(QStringLiteral("id=\"%1\"").arg(m.captured(2))))
              << lang.toStdString() << "/" << page.toStdString() << " -> " << target.toStdString() << "#"
              << m.captured(2).toStdString();
        }
        ++links;
      }
    }
  }
  // Guards against the pattern matching nothing, which would otherwise pass every page without
  // checking any link.
  EXPECT_GT(links, 0);
}

TEST_F(HelpCommands, TheHelpCommandsOpenTheirTopicInTheLanguageOfTheInterface) {
  const struct {
    int Language;
    // A pointer to a TMainHelp member lets each case choose which action to trigger.
    QAction* TMainHelp::*Command;
    const char* Want;
  } cases[] = {
      {LanguageGerman, &TMainHelp::HelpContents, "/de/index.html"},
      {LanguageGerman, &TMainHelp::HelpTutorial, "/de/tutorial.html"},
      {LanguageEnglish, &TMainHelp::HelpContents, "/en/index.html"},
      {LanguageEnglish, &TMainHelp::HelpTutorial, "/en/tutorial.html"},
  };
  for (const auto& c : cases) {
    SwitchLanguage(c.Language);
    (H->*c.Command)->trigger();
    auto* w = W->findChild<THelpWindow*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Browser()->source().toLocalFile().endsWith(QLatin1String(c.Want)))
        << w->Browser()->source().toString().toStdString();
    // Non-empty text shows that the page was actually loaded, not merely that the source was set.
    EXPECT_FALSE(w->Browser()->toPlainText().isEmpty());
  }
  // One help window serves every topic; it follows a language switch.
  EXPECT_EQ(W->findChildren<THelpWindow*>().size(), 1);
  SwitchLanguage(LanguageGerman);
  // Lets the language change reach the help window, which must then show the German version of the
  // last topic, the tutorial.
  QCoreApplication::processEvents();
  EXPECT_TRUE(W->findChild<THelpWindow*>()->Browser()->source().toLocalFile().endsWith(
      QLatin1String("/de/tutorial.html")));
  SwitchLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  // The logger-file topic, as the failed import asks for it.
  THelpWindow* w = H->ShowHelp(HelpContextLoggerFile);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Browser()->source().toLocalFile().endsWith(QLatin1String("/en/loggerfile.html")));
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
}

TEST_F(HelpCommands, LinksInTheHelpWindowStayInTheHelpOrGoToTheBrowser) {
  THelpWindow* w = H->ShowHelp(HelpContextContents);
  ASSERT_NE(w, nullptr);
  QList<QUrl> opened;
  w->OnOpenExternal = [&](const QUrl& u) { opened << u; };
  // Signals are emitted directly: a relative link moves within the help, an https link goes only
  // to OnOpenExternal, and a file: link is neither opened nor followed.
  emit w->Browser()->anchorClicked(QUrl(QStringLiteral("tutorial.html")));
  EXPECT_TRUE(w->Browser()->source().toLocalFile().endsWith(QLatin1String("/de/tutorial.html")));
  emit w->Browser()->anchorClicked(QUrl(QStringLiteral("https://www.example.org/")));
  emit w->Browser()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/"))});
  EXPECT_TRUE(w->Browser()->source().toLocalFile().endsWith(QLatin1String("/de/tutorial.html")));
}

TEST_F(HelpCommands, AMissingHelpIsReportedWithoutAWindow) {
  QTemporaryDir empty;
  // An empty folder has no help: one error prompt names the folder, and no help window is created.
  H->ProgramDir = empty.path();
  H->HelpContents->trigger();
  EXPECT_EQ(W->findChild<THelpWindow*>(), nullptr);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(empty.path()));
}

TEST_F(HelpCommands, TheHelpMenuHoldsItsCommandsInBothLanguages) {
  // Collects the captions in menu order, skipping separators.
  const auto titles = [this] {
    QStringList t;
    for (QAction* a : H->MenuHelp->actions())
      if (!a->isSeparator()) t << a->text();
    return t;
  };
  EXPECT_EQ(H->MenuHelp->title(), QStringLiteral("&Hilfe"));
  EXPECT_EQ(titles(), (QStringList{"Inhalt...", "Tutorial...", "Desktop-Sharing...", "Webupdate...", "Info"}));
  SwitchLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_EQ(H->MenuHelp->title(), QStringLiteral("&Help"));
  EXPECT_EQ(titles(), (QStringList{"Contents...", "Tutorial...", "Desktop sharing...", "Web update...", "About"}));
  // The Help menu must stay the last entry of the menu bar.
  EXPECT_EQ(W->menuBar()->actions().last(), H->MenuHelp->menuAction());
  // Help and information need no project.
  for (QAction* a : {H->HelpContents, H->HelpTutorial, H->Webupdate, H->HelpAbout}) EXPECT_TRUE(a->isEnabled());
}

TEST_F(HelpCommands, DesktopSharingIsOfferedOnlyWithAClientAndShowsThePhoneNumberAsText) {
  // The delivered setting names a bare Windows program: no client here.
  W->UpdateCommandStates();
  // Hidden because the delivered client is not found; triggering it anyway reports the missing
  // application and opens no dialog.
  EXPECT_FALSE(H->DesktopSharing->isVisible());
  H->DesktopSharing->trigger();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text, QStringLiteral("Die Desktop-Sharing-Anwendung wurde nicht gefunden!"));
  EXPECT_TRUE(Shown.empty());

  const QString exe = Dir.filePath("client");
  {
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Any owner-executable file serves as the client; its content does not matter here.
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
  AppName = exe;
  Phone = QStringLiteral("0800 <i>1</i>");
  W->UpdateCommandStates();
  EXPECT_TRUE(H->DesktopSharing->isVisible());
  QString panel;
  OnShown = [&](QDialog& d) {
    auto* f = dynamic_cast<TFormInfo*>(&d);
    EXPECT_NE(f, nullptr);
    if (f) {
      panel = f->AdvPanel->text();
      EXPECT_EQ(f->LauncherFileName, exe);
    }
    return int(QDialog::Accepted);
  };
  H->DesktopSharing->trigger();
  EXPECT_EQ(Shown.size(), 1u);
  // The phone number's markup comes out escaped, so the panel shows it as plain text.
  EXPECT_TRUE(panel.contains(QStringLiteral("0800 &lt;i&gt;1&lt;/i&gt;")));
  // Restores AppName and Phone, which this test changed.
  SetDefaultPreferences();
}

TEST_F(HelpCommands, InfoShowsTheAboutBoxWithTheProgramsVersion) {
  QString version;
  QSize size;
  OnShown = [&](QDialog& d) {
    if (auto* f = dynamic_cast<TBmpAboutForm*>(&d)) {
      version = f->LblVersion->text();
      size = f->size();
    }
    return int(QDialog::Accepted);
  };
  H->HelpAbout->trigger();
  EXPECT_EQ(version, H->ApplicationInfo1->VersionText());
  EXPECT_TRUE(version.startsWith(QStringLiteral("V. 2.0")));
  // The about box keeps a fixed size of 342 by 216 pixels.
  EXPECT_EQ(size, QSize(342, 216));
}

TEST_F(HelpCommands, WebupdateShowsTheUpdateDialog) {
  bool update = false;
  OnShown = [&](QDialog& d) {
    update = dynamic_cast<TUpdateDialog*>(&d) != nullptr;
    return int(QDialog::Rejected);
  };
  H->Webupdate->trigger();
  EXPECT_TRUE(update);
}

TEST_F(HelpCommands, TheScreenResolutionInformationNamesBothResolutions) {
  EXPECT_EQ(H->ViewScreenRes->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+I")));
  // Attached to the window itself, so the shortcut works without a menu.
  EXPECT_TRUE(W->actions().contains(H->ViewScreenRes));
  H->ViewScreenRes->trigger();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  // Two lines with whole-number pixel densities: the screen's first, then the form's.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Screen: \\d+ Pixel per Inch\\nForm: \\d+ Pixel per Inch$"))
                  .match(Prompt.Rec.Entries[0].Text)
                  .hasMatch())
      << Prompt.Rec.Entries[0].Text.toStdString();
}

TEST_F(HelpCommands, TheChosenToolbarCommandsAreStoredAndRestoredInTheNextWindow) {
  const QStringList delivered = H->DefaultToolbarLayout();
  // At first the bar shows the delivered layout, with captions under the icons.
  EXPECT_EQ(delivered, H->ToolbarLayout());
  ASSERT_TRUE(delivered.contains(QStringLiteral("FileOpen")));
  EXPECT_EQ(W->MainToolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  // Cancel changes nothing.
  OnShown = [](QDialog&) { return int(QDialog::Rejected); };
  H->ViewSymboltitles->trigger();
  EXPECT_EQ(H->ToolbarLayout(), delivered);
  // Open leaves, the tutorial's help joins at the end, captions go.
  OnShown = [](QDialog& d) {
    auto* dlg = dynamic_cast<TDlgCustomizeToolbar*>(&d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    for (int i = 0; i < dlg->ListCommands->count(); ++i) {
      QListWidgetItem* it = dlg->ListCommands->item(i);
      // Each list item carries its command key in Qt::UserRole; the layout is a list of these
      // keys.
      const QString key = it->data(Qt::UserRole).toString();
      if (key == QLatin1String("FileOpen")) it->setCheckState(Qt::Unchecked);
      if (key == QLatin1String("HelpContents")) it->setCheckState(Qt::Checked);
    }
    dlg->CBCaptions->setChecked(false);
    return int(QDialog::Accepted);
  };
  H->ViewSymboltitles->trigger();
  QStringList want = delivered;
  want.removeAll(QStringLiteral("FileOpen"));
  want << QStringLiteral("HelpContents");
  // The result keeps the delivered order, minus FileOpen, with HelpContents appended: [FileNew,
  // FileOpen, FileSave] would become [FileNew, FileSave, HelpContents].
  EXPECT_EQ(H->ToolbarLayout(), want) << H->ToolbarLayout().join(QLatin1Char(' ')).toStdString() << " vs " << want.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(W->MainToolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_FALSE(W->MainToolbar->actions().contains(W->FileOpen));

  // A new window (settings read afresh) shows the bar as it was left.
  W.reset();
  // The old window is gone and the defaults are reset before the preferences are read again, so
  // the second window can only get the layout from the stored settings.
  SetDefaultPreferences();
  ReadPreferences();
  EXPECT_FALSE(MainToolbarTitles);
  auto second = TestWindow(Dir);
  EXPECT_EQ(second->Help()->ToolbarLayout(), want);
  EXPECT_EQ(second->MainToolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
  // The pop-up menu of the bar offers the customising.
  EXPECT_TRUE(second->Help()->ToolbarPopup->actions().contains(second->Help()->ViewSymboltitles));
  EXPECT_EQ(second->Help()->ViewSymboltitles->text(), QStringLiteral("Customize Toolbar..."));
}

TEST_F(HelpCommands, AFailedLoggerDropOffersTheHelpOnTheFileFormat) {
  // Gives the drop a test to import into.
  W->ResetToNewProject();
  const QString file = Dir.filePath("broken.xls");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Logger\r\n");
  }
  // Closing the message opens nothing.
  EXPECT_TRUE(W->Import()->DropFileTarget1Drop({file}));
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
  EXPECT_EQ(Prompt.Rec.Entries[0].Choices, (QStringList{"OK", "Hilfe zum Dateiformat..."}));
  EXPECT_EQ(W->findChild<THelpWindow*>(), nullptr);
  // The help choice opens the logger file's topic.
  Prompt.Rec.Answer = 100;
  EXPECT_TRUE(W->Import()->DropFileTarget1Drop({file}));
  auto* w = W->findChild<THelpWindow*>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Browser()->source().toLocalFile().endsWith(QLatin1String("/de/loggerfile.html")));
}

TEST_F(HelpCommands, ACommandPutOnTheBarLaterStaysAndCanBeChosen) {
  // Added after the bar was built, as a later command would be.
  auto* late = new QAction(QStringLiteral("Drucken"), W.get());
  W->MainToolbar->addAction(late);
  // Settings applied again (a broadcast, the options) keep the bar as built.
  W->ApplySettings();
  EXPECT_TRUE(W->MainToolbar->actions().contains(late));
  QStringList offered;
  OnShown = [&](QDialog& d) {
    if (auto* dlg = dynamic_cast<TDlgCustomizeToolbar*>(&d)) offered = dlg->Layout();
    return int(QDialog::Accepted);
  };
  H->ViewSymboltitles->trigger();
  // The dialog lists actions by objectName, so the late action must have received one in order to
  // be offered.
  ASSERT_FALSE(late->objectName().isEmpty());
  EXPECT_TRUE(offered.contains(late->objectName()));
  EXPECT_TRUE(W->MainToolbar->actions().contains(late));
}
