#pragma once
// The help and information commands of the main window: the help menu with
// the help topics, remote support by desktop sharing, the web update and the
// about box; choosing the main tool bar's commands; the screen-resolution
// information (Ctrl+Alt+I).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class TDesktopSharingSession;
class TFormMain;
class THelpWindow;
class TVomkAppInfo;
struct TToolbarCommand;

class TMainHelp : public QObject {
  Q_OBJECT
public:
  explicit TMainHelp(TFormMain* AMain);
  ~TMainHelp() override;

  // Runs a prepared dialog modally and gives its result; tests answer it.
  std::function<int(QDialog& ADialog)> RunModal;
  // The folder the help is looked for beside (empty: the program's own).
  QString ProgramDir;

  QMenu* MenuHelp = nullptr;
  QAction *HelpContents = nullptr, *HelpTutorial = nullptr, *DesktopSharing = nullptr, *Webupdate = nullptr,
          *HelpAbout = nullptr, *ViewSymboltitles = nullptr, *ViewScreenRes = nullptr;
  // The main tool bar's pop-up menu.
  QMenu* ToolbarPopup = nullptr;
  TVomkAppInfo* ApplicationInfo1 = nullptr;
  TDesktopSharingSession* DesktopSharingSession1 = nullptr;

  void Retranslate();
  void UpdateCommandStates();
  // The tool bar's captions and commands as the settings hold them.
  void ApplySettings();

  // The topic of a context number in the help window; null when the help is
  // missing (said in a message).
  THelpWindow* ShowHelp(int AContext);
  void InfoExecute();
  void WebupdateExecute();
  void DesktopSharingExecute();
  void ViewSymboltitlesExecute();
  void ViewScreenResExecute();
  QString ScreenResText() const;

  // Every command the main tool bar may show, the delivered layout, and the
  // layout the settings hold (the delivered one when none is stored).
  std::vector<TToolbarCommand> ToolbarCommands() const;
  QStringList DefaultToolbarLayout() const { return FDefaultLayout; }
  QStringList StoredToolbarLayout() const;
  // Builds the tool bar from a layout and stores it with the captions setting.
  void SetToolbarLayout(const QStringList& ALayout, bool AShowCaptions);
  // The tool bar's entries as a layout (what it shows now).
  QStringList ToolbarLayout() const;

private:
  // The bar as the window built it is the delivered one: taken when the window
  // is made, and again before customising until a choice is stored (commands
  // put on it later belong to it too).
  void TakeDeliveredToolbar(bool AAlways);
  void BuildToolbar(const QStringList& ALayout);
  QAction* CommandOf(const QString& AKey) const;
  int Run(QDialog& ADialog);

  TFormMain* FMain;
  QStringList FDefaultLayout;
};
