/*
 * Builds the Help menu, the hidden screen-resolution command and the customisable main tool bar of
 * the main window. Each command is a QAction owned by the main window whose handler runs in a try
 * block that turns a std::exception into an error dialog. Tool bar commands are found by object
 * name: TakeDeliveredToolbar records the bar as built into FDefaultLayout, ApplySettings rebuilds
 * it from a stored comma-joined key list, and the customise dialog writes a new list back through
 * SetToolbarLayout. Every dialog goes through Run, whose RunModal hook starts out as exec.
 */
#include "mainwindow/MainHelp.h"

#include "dialogs/AboutDlg.h"
#include "dialogs/DesktopSharing.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/ToolbarCustomizeDlg.h"
#include "dialogs/UpdateDlg.h"
#include "mainwindow/MainImport.h"
#include "mainwindow/mainscreen.h"
#include "model/ModelStrings.h"
#include "model/Settings.h"
#include "platform/core/Prompts.h"
#include "platform/core/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QWindow>

namespace {
// Settings section and key under which the tool bar's keys are stored, joined by commas.
const QString kToolbarSection = QStringLiteral("Toolbars");
const QString kMainToolbarButtons = QStringLiteral("MainToolbarButtons");
}  // namespace

// Order matters: commands get their object names before TakeDeliveredToolbar(true) reads them into
// the default layout, and Retranslate comes last to give every text.
TMainHelp::TMainHelp(TFormMain* AMain) : QObject(AMain), FMain(AMain) {
  RunModal = [](QDialog& d) { return d.exec(); };
  ApplicationInfo1 = new TVomkAppInfo(this);
  DesktopSharingSession1 = new TDesktopSharingSession(this);
  const auto action = [this](const std::function<void()>& run) {
    auto* a = new QAction(FMain);
    connect(a, &QAction::triggered, this, [run] {
      // Only std::exception is caught; anything else thrown by a handler leaves the lambda.
      try {
        run();
      } catch (const std::exception& e) {
        Prompts().MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
      }
    });
    return a;
  };
  HelpContents = action([this] { ShowHelp(HelpContextContents); });
  HelpTutorial = action([this] { ShowHelp(HelpContextTutorial); });
  DesktopSharing = action([this] { DesktopSharingExecute(); });
  Webupdate = action([this] { WebupdateExecute(); });
  HelpAbout = action([this] { InfoExecute(); });
  ViewSymboltitles = action([this] { ViewSymboltitlesExecute(); });
  ViewScreenRes = action([this] { ViewScreenResExecute(); });
  HelpContents->setIcon(FMain->style()->standardIcon(QStyle::SP_DialogHelpButton));
  HelpContents->setShortcut(QKeySequence::HelpContents);  // F1, as users of desktop programs expect
  // Hidden: only its short cut reaches it, in both faces of the window.
  ViewScreenRes->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+I")));
  // Added to the main window although it sits in no menu, so that its application-wide shortcut is
  // registered and fires from any window of the program.
  ViewScreenRes->setShortcutContext(Qt::ApplicationShortcut);
  FMain->addAction(ViewScreenRes);

  MenuHelp = FMain->menuBar()->addMenu(QString());
  MenuHelp->addAction(HelpContents);
  MenuHelp->addAction(HelpTutorial);
  MenuHelp->addSeparator();
  MenuHelp->addAction(DesktopSharing);
  MenuHelp->addAction(Webupdate);
  MenuHelp->addAction(HelpAbout);
  // Whether desktop sharing is offered is checked again each time the menu opens.
  connect(MenuHelp, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });

  // The tool bar as delivered; its commands get the names the stored layout uses.
  const std::pair<QAction*, const char*> named[] = {
      {FMain->FileNew, "FileNew"},       {FMain->FileOpen, "FileOpen"},
      {FMain->FileSave, "FileSave"},     {FMain->FileSaveAs, "FileSaveAs"},
      {FMain->FileClose, "FileClose"},   {FMain->EditPaste, "EditPaste"},
      {FMain->EditDelete, "EditDelete"}, {FMain->PageRefresh, "PageRefresh"},
      {FMain->CreatePumptest, "CreatePumptest"}, {FMain->CreateZorv, "CreateZorv"},
      {HelpContents, "HelpContents"},
  };
  // A null command is skipped, and a command that already has a name keeps it.
  for (const auto& [a, name] : named)
    if (a && a->objectName().isEmpty()) a->setObjectName(QString::fromLatin1(name));
  if (TMainImport* imp = FMain->Import()) {
    if (imp->FileDataImport->objectName().isEmpty()) imp->FileDataImport->setObjectName(QStringLiteral("FileDataImport"));
    if (imp->FileDataLoggerImport->objectName().isEmpty())
      imp->FileDataLoggerImport->setObjectName(QStringLiteral("FileDataLoggerImport"));
  }
  // Forced, because at this point the bar still holds what the window put on it.
  TakeDeliveredToolbar(true);

  ToolbarPopup = new QMenu(FMain);
  ToolbarPopup->addAction(ViewSymboltitles);
  // A right-click on the bar opens the popup holding the customise command.
  FMain->MainToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FMain->MainToolbar, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { ToolbarPopup->popup(FMain->MainToolbar->mapToGlobal(p)); });
  Retranslate();
}

TMainHelp::~TMainHelp() = default;

// A null RunModal falls back to exec.
int TMainHelp::Run(QDialog& ADialog) { return RunModal ? RunModal(ADialog) : ADialog.exec(); }

void TMainHelp::Retranslate() {
  MenuHelp->setTitle(InterfaceText("&Hilfe", "&Help"));
  HelpContents->setText(InterfaceText("Inhalt...", "Contents..."));
  HelpTutorial->setText(InterfaceText("Tutorial...", "Tutorial..."));
  DesktopSharing->setText(InterfaceText("Desktop-Sharing...", "Desktop sharing..."));
  Webupdate->setText(InterfaceText("Webupdate...", "Web update..."));
  HelpAbout->setText(InterfaceText("Info", "About"));
  ViewSymboltitles->setText(QStringLiteral("Customize Toolbar..."));
  ViewScreenRes->setText(InterfaceText("Bildschirmauflösung", "Screen resolution"));
}

void TMainHelp::UpdateCommandStates() {
  // A client is configured only as an absolute path of an executable file.
  DesktopSharing->setVisible(DesktopSharingClientConfigured(AppName));
}

void TMainHelp::TakeDeliveredToolbar(bool AAlways) {
  // Unless forced, a stored layout makes this a no-op, because the bar may then differ from the
  // delivered one. Names come out as MainToolbarCommand1, 2, … in bar order, so CommandOf can find
  // them later.
  if (!AAlways && TSettingsIniFile().ValueExists(kToolbarSection, kMainToolbarButtons)) return;
  // Commands other parts of the window put on the bar keep a name of their own.
  int unnamed = 0;
  for (QAction* a : FMain->MainToolbar->actions())
    if (!a->isSeparator() && a->objectName().isEmpty())
      a->setObjectName(QStringLiteral("MainToolbarCommand%1").arg(++unnamed));
  FDefaultLayout = ToolbarLayout();
}

void TMainHelp::ApplySettings() {
  // Without a stored choice the bar stays as the window built it.
  if (TSettingsIniFile().ValueExists(kToolbarSection, kMainToolbarButtons)) BuildToolbar(StoredToolbarLayout());
  FMain->MainToolbar->setToolButtonStyle(MainToolbarTitles ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  UpdateCommandStates();
}

THelpWindow* TMainHelp::ShowHelp(int AContext) { return ShowHelpContext(FMain, AContext, ProgramDir); }

void TMainHelp::InfoExecute() {
  ApplicationInfo1->AboutDlg(FMain, [this](QDialog& ADialog) { return Run(ADialog); });
}

void TMainHelp::WebupdateExecute() {
  TUpdateDialog dlg(FMain);
  Run(dlg);
}

void TMainHelp::DesktopSharingExecute() {
  // The number and path are set before the check; without a configured client only the error
  // message appears and no session starts.
  DesktopSharingSession1->PhoneNumber = Phone;
  DesktopSharingSession1->AppPath = AppName;
  if (!DesktopSharingClientConfigured(AppName)) {
    Prompts().MessageDlg(
        InterfaceText("Die Desktop-Sharing-Anwendung wurde nicht gefunden!", "The desktop-sharing program was not found!"),
        mtError, mbOK);
    return;
  }
  DesktopSharingSession1->Execute(FMain, [this](QDialog& ADialog) { return Run(ADialog); });
}

QString TMainHelp::ScreenResText() const {
  // Falls back to the primary screen, and to 96 when there is no screen at all; the screen's
  // rounded logical dpi is shown beside the window's logicalDpiX.
  const QScreen* screen = FMain->screen() ? FMain->screen() : QGuiApplication::primaryScreen();
  const int screenDpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
  return QStringLiteral("Screen: %1 Pixel per Inch\nForm: %2 Pixel per Inch").arg(screenDpi).arg(FMain->logicalDpiX());
}

void TMainHelp::ViewScreenResExecute() { Prompts().MessageDlg(ScreenResText(), mtInformation, mbOK); }

std::vector<TToolbarCommand> TMainHelp::ToolbarCommands() const {
  std::vector<TToolbarCommand> list;
  QStringList seen;
  // Each key appears at most once; separators, null and unnamed commands are skipped.
  const auto add = [&](QAction* a) {
    if (!a || a->isSeparator() || a->objectName().isEmpty() || seen.contains(a->objectName())) return;
    seen << a->objectName();
    list.push_back({a->objectName(), a->text(), a->icon()});
  };
  // The delivered ones first, in their order, then the others that may join.
  for (const QString& k : FDefaultLayout) add(CommandOf(k));
  for (QAction* a : {FMain->FileSaveAs, FMain->FileClose, FMain->CreatePumptest, FMain->CreateZorv, HelpContents})
    add(a);
  if (TMainImport* imp = FMain->Import()) {
    add(imp->FileDataImport);
    add(imp->FileDataLoggerImport);
  }
  return list;
}

// Searches every QAction child of the main window by object name and takes the first that is not a
// separator; an empty key or the separator key gives null.
QAction* TMainHelp::CommandOf(const QString& AKey) const {
  if (AKey.isEmpty() || AKey == ToolbarSeparatorKey) return nullptr;
  for (QAction* a : FMain->findChildren<QAction*>(AKey))
    if (!a->isSeparator()) return a;
  return nullptr;
}

// Without a stored value the recorded default is returned; a stored string is split on commas,
// empty pieces dropped, and passed to CleanToolbarLayout with the keys ToolbarCommands offers.
QStringList TMainHelp::StoredToolbarLayout() const {
  const TSettingsIniFile ini;
  if (!ini.ValueExists(kToolbarSection, kMainToolbarButtons)) return FDefaultLayout;
  QStringList known;
  for (const TToolbarCommand& c : ToolbarCommands()) known << c.Key;
  return CleanToolbarLayout(
      ini.ReadString(kToolbarSection, kMainToolbarButtons, QString()).split(QLatin1Char(','), Qt::SkipEmptyParts),
      known);
}

QStringList TMainHelp::ToolbarLayout() const {
  QStringList keys;
  // Separators become ToolbarSeparatorKey so a layout can round-trip through BuildToolbar.
  for (QAction* a : FMain->MainToolbar->actions()) keys << (a->isSeparator() ? ToolbarSeparatorKey : a->objectName());
  return keys;
}

// Keys that no longer name a command are skipped, so a stale stored layout cannot add empty
// buttons.
void TMainHelp::BuildToolbar(const QStringList& ALayout) {
  QToolBar* bar = FMain->MainToolbar;
  bar->clear();
  for (const QString& k : ALayout) {
    if (k == ToolbarSeparatorKey)
      bar->addSeparator();
    else if (QAction* a = CommandOf(k))
      bar->addAction(a);
  }
  bar->setToolButtonStyle(MainToolbarTitles ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}


void TMainHelp::SetToolbarLayout(const QStringList& ALayout, bool AShowCaptions) {
  QStringList known;
  for (const TToolbarCommand& c : ToolbarCommands()) known << c.Key;
  // The layout is cleaned against the known keys before it is built, stored and written to the
  // settings file.
  const QStringList layout = CleanToolbarLayout(ALayout, known);
  MainToolbarTitles = AShowCaptions;
  BuildToolbar(layout);
  TSettingsIniFile ini;
  ini.WriteString(kToolbarSection, kMainToolbarButtons, layout.join(QLatin1Char(',')));
  ini.UpdateFile();
  WriteToolbarSettings();
}

void TMainHelp::ViewSymboltitlesExecute() {
  // Recorded anew only when no layout is stored; the dialog starts from the bar as it is now, and
  // a cancel changes nothing.
  TakeDeliveredToolbar(false);
  TDlgCustomizeToolbar dlg(ToolbarCommands(), FDefaultLayout, FMain);
  dlg.SetLayout(ToolbarLayout(), MainToolbarTitles);
  if (Run(dlg) != QDialog::Accepted) return;
  SetToolbarLayout(dlg.Layout(), dlg.ShowCaptions());
}
