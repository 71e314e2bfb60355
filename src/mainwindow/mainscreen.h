#pragma once
// The main window: start-up, the welcome panel and the work area with its
// pages, command states, status hints, the file commands with autosave, and
// the messages between running instances. Every slot catches what it raises
// and shows the message: no exception crosses the event loop.
#include "dialogs/MRUList.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class ILauncher;
class TAnalysis;
class TChartCopy;
class TDataGrid;
class THintPopup;
class TInstanceBus;
class TMainHelp;
class TMainImport;
class TMainPrint;
class TMainPage;
class TPageAnalysis;
class TPageTest;
class TProject;
class TStatus;
class TTest;

// What the command line asks for (first argument only, compared with case).
struct TStartArgs {
  enum TKind { Welcome, Ignore, New, OpenFile } Kind = Welcome;
  QString FileName;
};
TStartArgs ParseStartArgs(const QStringList& AArguments);

// The main window's texts of the string table (once; pages made without the
// window call it too).
void RegisterMainStrings();

// The pages in tab order.
enum TMainPageIndex {
  pgTest,
  pgDischarge,
  pgHeat,
  pgTemperature,
  pgZorvTemperature,
  pgAnalysis,
  pgSiteplan,
  pgReport,
  pgCount
};

// Outside services of the window; tests replace them.
struct TMainServices {
  ILauncher* Launcher = nullptr;  // null: start the program itself
  QString BusFolder;              // empty: the user's runtime folder
  // File dialogs: the chosen file or an empty text. Empty functions show the
  // platform's dialogs.
  std::function<QString(QWidget*)> OpenFileName;
  std::function<QString(QWidget*, const QString& ASuggested)> SaveFileName;
};

class TFormMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TFormMain(QWidget* parent = nullptr, TMainServices AServices = {});
  ~TFormMain() override;

  // --- document
  TProject* Project() const { return FProject.get(); }
  bool IsChanged = false;
  QString Filename;
  // Marks the project changed (every user edit).
  void SetChanged() { IsChanged = true; }
  TAnalysis* VertLineAnalysis = nullptr;  // not owned

  // --- start-up
  void RunStartArgs(const TStartArgs& AArgs);

  // --- faces and pages
  bool WelcomeShown() const;
  QTabWidget* PageControlMain() const { return FPageControl; }
  TPageTest* PageTest() const { return FPageTest; }
  TPageAnalysis* PageAnalysis() const { return FPageAnalysis; }
  // The import and exchange commands.
  TMainImport* Import() const { return FImport; }
  // The help and information commands.
  TMainHelp* Help() const { return FHelp; }
  // The print commands and the report page layouts.
  TMainPrint* Print() const { return FPrint; }
  // "Kopieren" of the page in view.
  TChartCopy* ChartCopy() const { return FChartCopy; }
  TMainPage* Page(TMainPageIndex AIndex) const { return FPages[AIndex]; }
  // Puts a page in place of the one at AIndex (the window owns it).
  void SetPage(TMainPageIndex AIndex, TMainPage* APage);
  int CurrentPage() const;
  // Selects a page from code: no leave check, no page-change event.
  void SelectPage(TMainPageIndex AIndex);
  // The one path of every page change the user asks for (a click on a tab,
  // the keyboard): only to a shown page, the leave rule first, then the change.
  bool RequestPage(int AIndex);
  // The next shown page after the current one in ADirection (+1 or -1),
  // wrapping around, as Ctrl+Tab and Ctrl+Shift+Tab ask for it.
  bool RequestNextPage(int ADirection);
  // Leave rule of the current page.
  bool CanLeaveCurrentPage();
  void PageControlMainChange();
  void SetPageVisible(TMainPageIndex AIndex, bool AVisible);
  bool PageVisible(TMainPageIndex AIndex) const;

  // --- commands (also reached from the menus and buttons)
  void FileNewExecute();
  void FileOpenExecute();
  void FileOpenAccept(const QString& AFilename);
  void FileCloseExecute();
  // "Einfügen": the clipboard into the grid of the visible page while it has
  // the focus, at its current cell.
  void EditPasteExecute();
  // "Löschen...": the selected cells of the visible page's grid while it has
  // the focus, then the grid is read again; on the analysis page the active
  // analysis.
  void EditDeleteExecute();
  // "Aktualisieren": the current page shows its data afresh.
  void PageRefreshExecute();
  // The enabled data grid of the current page; null when it has none.
  TDataGrid* VisibleDataGrid() const;
  // True when the project was written (or nothing needed writing).
  bool FileSaveExecute();
  bool FileSaveAsExecute();
  bool FileSaveAsAccept(const QString& AFilename);
  bool Open(const QString& AFilename);
  // When this window or another running instance holds AFilename, that window
  // comes forward and the answer is true: the file is not opened a second time.
  bool ShowInHolder(const QString& AFilename);
  // Comes forward when this window holds the file of the canonical path given.
  bool HoldsFile(const QString& ACanonicalPath);
  void ResetToNewProject();
  bool QuerySaveChanges();
  void AddToRecentFiles(const QString& AFilename);
  // Fill the welcome panel's lists, each read afresh from the settings (files
  // that no longer exist are left out): at start-up, after a file was added,
  // on a language switch and whenever the welcome panel comes back.
  void FillRecentFilesList();
  void FillExamplesList();
  // Lay the lists out again for their width from the entries already read: a
  // resize looks neither at the settings nor at the files (a file on a share
  // that does not answer would hold the window at every step).
  void LayOutWelcomeLists();
  void UpdateExamplesToggle();
  void LblExampleslistClick();
  void AutoSaveTimerTimer();
  void UpdateCommandStates();
  void ShowStatusHints();
  void SetProjectControls();
  // The test list's line of ATest shows its name (nothing else is refilled).
  void UpdateTestItem(TTest* ATest);
  void SetTestControls();
  // Removes the tests from the project (the project frees them), makes the
  // first remaining test active and shows it; nothing keeps a removed test.
  void DeleteTests(const std::vector<TTest*>& ATests);
  // Every page forgets AObject, a test or an analysis about to be freed.
  void PagesForget(const void* AObject);
  void SelectAnalysisItem();
  void ApplySettings();
  // "Optionen...": the options dialog; on OK the settings are written, applied
  // and announced to the other running instances. True exactly on OK.
  bool EditOptions();
  void ToolsOptionsExecute();
  void SetInterfaceLanguage(int AOffset);
  // The settings broadcast of another instance.
  void SettingsChangedReceived();

  // While a fit or a modal dialog runs, autosave and received settings wait.
  bool Busy() const;
  void SetFitRunning(bool ARunning);

  QListWidget* ListBoxTests = nullptr;
  QTreeWidget* LVAnalysis = nullptr;
  QListWidget* RecentList = nullptr;
  QListWidget* ExamplesList = nullptr;
  QLabel* LblExampleslist = nullptr;
  QLabel* LblVersion = nullptr;
  QLabel* StatusPanel3 = nullptr;
  QTimer* AutoSaveTimer = nullptr;
  THintPopup* HintPopup = nullptr;
  TStatus* StatusList() const { return FStatus.get(); }
  TInstanceBus* Bus() const { return FBus; }
  TFileInfolist& FileInfolist() { return FFileInfolist; }
  TExampleFilelist& ExampleFileList() { return FExampleFileList; }
  int TimerDelay() const { return fTimerDelay; }

  QAction *FileNew = nullptr, *FileOpen = nullptr, *FileClose = nullptr, *FileSave = nullptr,
          *FileSaveAs = nullptr, *FileExit = nullptr, *CreatePumptest = nullptr, *CreateZorv = nullptr,
          *DeleteTestObject = nullptr, *LangGerman = nullptr, *LangEnglish = nullptr, *EditPaste = nullptr,
          *EditDelete = nullptr, *PageRefresh = nullptr;
  // Import and exchange commands; null while the window does not offer them
  // (the analysis list's task items then show greyed out).
  QAction *FileDataLoggerImport = nullptr, *FileReadRemoteData = nullptr, *ToolsSendToKorvane = nullptr;
  // The remote data source's setup ("Internetabfrage konfigurieren...").
  QAction* FileRemoteSetup = nullptr;
  QAction* ToolsOptions = nullptr;
  QMenu *MenuFile = nullptr, *Edit1 = nullptr, *Test1 = nullptr, *Analysis1 = nullptr, *MenuExtras = nullptr,
        *MenuLanguage = nullptr, *MenuDeleteObject = nullptr;
  QToolBar* MainToolbar = nullptr;
  // "Löschen..." of the test list's pop-up menu.
  QAction* TestPopupDelete() const { return FTestPopupDelete; }
  // Runs a command, showing what it raises.
  void Guarded(const std::function<void()>& ACommand);

signals:
  // The face changed (after the posted switch was handled).
  void FaceChanged(bool AWelcome);

protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void BuildActions();
  void BuildWelcomePanel();
  void BuildWorkArea();
  void Retranslate();
  // Posted switches between the faces (work area, welcome panel).
  void PostShowWorkArea();
  void PostShowWelcome();
  void HandleHideMessage();
  void HandleShowMessage();
  void SetCaption(const QString& AName);
  bool StartSecondInstance(const QStringList& AArguments);
  // The main tool bar's layout into the settings.
  void SaveToolbarLayout();
  void BringToFront();
  // Writes the project; false (and the message shown) when writing failed.
  bool WriteProject(const QString& AFilename);
  void ListBoxTestsClick(QListWidgetItem* AItem);
  // After the active test changed or the project went (the one path of every
  // such change): the current page shows the active test, no other page keeps
  // a test, and the command states follow the test's kind.
  void PagesFollowActiveTest();
  // Every change of the tab widget's current page arrives here.
  void PageControlCurrentChanged(int AIndex);
  void FillWelcomeList(QListWidget* AList, TFileInfolist& AEntries, bool ANewestFirst, bool AWithDate);
  void OpenWelcomeItem(const QListWidgetItem* AItem);
  void RetryWhenIdle();

  TMainServices FServices;
  std::unique_ptr<ILauncher> FOwnLauncher;
  std::unique_ptr<TProject> FProject;
  std::unique_ptr<TStatus> FStatus;
  TFileInfolist FFileInfolist;
  TExampleFilelist FExampleFileList;
  int fTimerDelay = 0;
  bool FFitRunning = false;
  bool FAutoSavePending = false;
  bool FSettingsPending = false;
  bool FWelcome = true;
  TInstanceBus* FBus = nullptr;
  QWidget* FWelcomePanel = nullptr;
  QWidget* FWorkArea = nullptr;
  QSplitter* FSplitter = nullptr;
  QWidget* FNavigation = nullptr;
  QTabWidget* FPageControl = nullptr;
  TMainPage* FPages[pgCount] = {};
  // The page the window shows, and whether RequestPage is changing it now.
  int FShownPage = pgTest;
  bool FRequestingPage = false;
  TPageTest* FPageTest = nullptr;
  TPageAnalysis* FPageAnalysis = nullptr;
  TMainImport* FImport = nullptr;
  TMainHelp* FHelp = nullptr;
  TMainPrint* FPrint = nullptr;
  TChartCopy* FChartCopy = nullptr;
  QPushButton *FBtnNew = nullptr, *FBtnWeb = nullptr, *FBtnOpen = nullptr;
  QLabel *FLblRecent = nullptr, *FLblExamples = nullptr, *FLblTests = nullptr, *FLblAnalyses = nullptr;
  QLabel* FLblWelcomeTitle = nullptr;
  QMenu* FTestPopup = nullptr;
  QAction* FTestPopupDelete = nullptr;
};
