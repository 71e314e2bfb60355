/*
 * The main window. It switches between a welcome face, with recent and example file lists, and a
 * work area holding the test list, the analysis tree and a tab widget of pages indexed by
 * TMainPageIndex. It owns the one open project, and every replacement of that project is followed
 * by ProjectReplaced on each page. Every page change is routed through RequestPage so that the
 * current page's leave rule applies. Commands run inside Guarded, which turns exceptions into
 * messages. Settings changes and auto-saves that come while a fit or a modal dialog runs are
 * deferred and retried once a second until the window is idle.
 */
#include "mainwindow/mainscreen.h"

#include "dialogs/ApplicationVersionHelper.h"
#include "dialogs/DeleteForm.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgRemoteSetup.h"
#include "mainwindow/AnalysisAppearanceBar.h"
#include "mainwindow/ChartCopy.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/HintPopup.h"
#include "mainwindow/MainHelp.h"
#include "mainwindow/MainImport.h"
#include "mainwindow/MainOptions.h"
#include "mainwindow/MainPrint.h"
#include "mainwindow/PageReport.h"
#include "mainwindow/MainPage.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageDischarge.h"
#include "mainwindow/PageHeat.h"
#include "mainwindow/PageSiteplan.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/PageTest.h"
#include "mainwindow/PageZorvTemperature.h"
#include "mainwindow/RemoteImport.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/StatusList.h"
#include "platform/core/DateUtils.h"
#include "platform/core/InstanceBus.h"
#include "platform/core/Launcher.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/core/UserFiles.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace {
// Entries are looked up by number through Msg; AutoSaveTimerTimer asks 457.
const TStringEntry kMainStrings[] = {
    {457, "It is time to save your work to a file. Do you want to do this now?",
     "Es ist Zeit ihre Arbeit zu speichern. Möchten Sie dies nun tun?"},
    {699, "Please specify a pumping rate for %s.", "Bitte geben Sie die konstante Förderrate an %s an."},
    {700, "Please specify a pumping rate for %s.", "Bitte geben Sie mindestens eine Messung der Förderrate an %s an."},
};
}  // namespace

void RegisterMainStrings() {
  // The static initializer runs once per process, so building more windows does not register the
  // table again.
  static const bool once = (RegisterStringTable(kMainStrings, std::size(kMainStrings)), true);
  (void)once;
}

namespace {

const QString kProgramTitle = QStringLiteral("Quenlark DWQ");
const QString kProductPage = QStringLiteral("https://www.quenlark.example/dwq");
constexpr int kWelcomeItemHeight = 44;
// Welcome list items keep their full file path under this role; OpenWelcomeItem reads it back.
constexpr int kFilenameRole = Qt::UserRole;

QString NoName() { return InterfaceText("Unbenannt", "NoName"); }
QString BaseName(const QString& f) { return QFileInfo(f).completeBaseName(); }

}  // namespace

// Only the first argument after the program path is looked at. With no argument at all, a
// default-constructed TStartArgs is returned.
TStartArgs ParseStartArgs(const QStringList& AArguments) {
  TStartArgs a;
  if (AArguments.size() < 2) return a;
  const QString first = AArguments.at(1);
  if (first == QLatin1String("-Embedding") || first == QLatin1String("-Automation")) {
    a.Kind = TStartArgs::Ignore;
  } else if (first == QLatin1String("-New")) {
    a.Kind = TStartArgs::New;
  } else {
    a.Kind = TStartArgs::OpenFile;
    // Any argument other than the three switches is taken as a file path.
    a.FileName = UserFilePath(first);
  }
  return a;
}

// ================================================================ creation

TFormMain::TFormMain(QWidget* parent, TMainServices AServices) : QMainWindow(parent), FServices(std::move(AServices)) {
  // The string table must be registered before any text is built, Msg(457) included.
  RegisterMainStrings();
  // When the services bring no launcher, the window owns one, and FServices.Launcher points into
  // FOwnLauncher for the window's lifetime.
  if (!FServices.Launcher) {
    FOwnLauncher = std::make_unique<TProcessLauncher>();
    FServices.Launcher = FOwnLauncher.get();
  }
  FBus = new TInstanceBus(FServices.BusFolder, this);
  // Only the settings message is acted on; RetryWhenIdle defers it while the window is busy.
  connect(FBus, &TInstanceBus::MessageReceived, this, [this](const QString& m) {
    if (m == TInstanceBus::SettingsChanged) SettingsChangedReceived();
    // "DWQFilesChanged" has no receiver.
  });
  // Other instances ask through this whether this window holds a file; HoldsFile also brings the
  // window to the front when it does.
  FBus->OnFileQuery = [this](const QString& path) { return HoldsFile(path); };
  ReadPreferences();
  // The actions come first, because the welcome panel, the pages and the helper objects below
  // refer to them.
  BuildActions();
  BuildWelcomePanel();
  BuildWorkArea();
  FImport = new TMainImport(this);
  // The remote query is created without a menu in BuildActions, so it is placed here once the
  // import menu exists.
  FImport->Import1->addAction(FileReadRemoteData);
  MenuExtras->insertAction(FImport->ToolsSendToKorvane, FileRemoteSetup);
  // QList::value gives nullptr for an empty menu, and insertAction then appends, so Options goes
  // first or alone.
  MenuExtras->insertAction(MenuExtras->actions().value(0), ToolsOptions);
  FPrint = new TMainPrint(this);
  MenuFile->insertActions(FileExit, {FPrint->FilePrint, FPrint->FilePrintSetup});
  MenuFile->insertSeparator(FileExit);
  // Index 3 is the first separator after New, Open and Save, so Print lands right after Save.
  MainToolbar->insertAction(MainToolbar->actions().value(3), FPrint->FilePrint);
  // SetPage keeps the placeholder's caption, visibility and the current tab.
  SetPage(pgReport, new TPageReport(this, FPrint));
  FChartCopy = new TChartCopy(this);
  // Last: the delivered tool bar it keeps holds every command put on it above.
  FHelp = new TMainHelp(this);
  // Welcome panel and work area share one layout; HandleHideMessage and HandleShowMessage keep
  // exactly one of them visible.
  auto* stack = new QWidget(this);
  auto* layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FWelcomePanel);
  layout->addWidget(FWorkArea);
  setCentralWidget(stack);
  StatusPanel3 = new QLabel(this);
  statusBar()->addPermanentWidget(StatusPanel3);
  // Clicking the link shows the hint popup again.
  connect(StatusPanel3, &QLabel::linkActivated, this, [this] { ShowStatusHints(); });
  HintPopup = new THintPopup(this);

  // Both lists keep at most 20 entries, each under its own key below SettingsKey.
  FFileInfolist.SetMaxFilesInList(20);
  FFileInfolist.SetRegPath(SettingsKey + QStringLiteral("\\MRU"));
  FExampleFileList.SetMaxFilesInList(20);
  FExampleFileList.SetRegPath(SettingsKey + QStringLiteral("\\Examples"));
  FillExamplesList();
  FillRecentFilesList();
  ExamplesList->setVisible(ShowExamples);
  FLblExamples->setVisible(ShowExamples);

  const TVersionInfo& v = ApplicationVersionInfo();
  // The version label stays empty when no valid version information is found.
  LblVersion->setText(v.Valid() ? QStringLiteral("V. ") + TVersionInfo::VersionToString(v.FileVersion()) : QString());

  AutoSaveTimer = new QTimer(this);
  AutoSaveTimer->setInterval(60000);
  // The timer ticks once a minute. AutoSaveTimerTimer counts the ticks against the configured
  // number of minutes.
  connect(AutoSaveTimer, &QTimer::timeout, this, [this] { AutoSaveTimerTimer(); });

  FStatus = std::make_unique<TStatus>();
  FStatus->OnChange = [this] { ShowStatusHints(); };

  // Retranslate needs every widget built above, because it sets all their texts.
  Retranslate();
  resize(1100, 760);
  // With no project yet, this clears the controls and queues the welcome face, so the window opens
  // in its project-less state.
  FileCloseExecute();
  ApplySettings();
  // The FullScreen preference opens the window maximized.
  if (FullScreen) setWindowState(Qt::WindowMaximized);
  UpdateExamplesToggle();
}

// The order matters: import commands first, then running fits, then the pages' test references,
// and the project last.
TFormMain::~TFormMain() {
  // The import commands watch the drop zone; they go while this is still a
  // main window, before the widgets below it are hidden and destroyed.
  delete FImport;
  FImport = nullptr;
  // A fit still running ends before the project it belongs to goes.
  FPageAnalysis->AbandonFits();
  // The pages drop their tests and the vertical line is cleared before FProject.reset, so none of
  // them refers to a freed object.
  VertLineAnalysis = nullptr;
  for (TMainPage* page : FPages)
    if (auto* tp = dynamic_cast<TTestPage*>(page)) tp->SetTest(nullptr);
  FProject.reset();
}

void TFormMain::BuildActions() {
  // SP_CustomBase stands for no icon, and an empty key sequence for no shortcut. Every action runs
  // its command through Guarded. A null menu creates the action without placing it.
  const auto action = [this](QMenu* menu, const QKeySequence& key, QStyle::StandardPixmap icon,
                             const std::function<void()>& run) {
    auto* a = new QAction(this);
    if (!key.isEmpty()) a->setShortcut(key);
    if (icon != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(icon));
    connect(a, &QAction::triggered, this, [this, run] { Guarded(run); });
    if (menu) menu->addAction(a);
    return a;
  };
  MenuFile = menuBar()->addMenu(QString());
  FileNew = action(MenuFile, QKeySequence(QStringLiteral("Ctrl+N")), QStyle::SP_FileIcon, [this] { FileNewExecute(); });
  FileOpen = action(MenuFile, QKeySequence(QStringLiteral("Ctrl+O")), QStyle::SP_DialogOpenButton,
                    [this] { FileOpenExecute(); });
  FileClose = action(MenuFile, QKeySequence(QStringLiteral("Ctrl+W")), QStyle::SP_CustomBase,
                     [this] { FileCloseExecute(); });
  FileSave = action(MenuFile, QKeySequence(QStringLiteral("Ctrl+S")), QStyle::SP_DialogSaveButton,
                    [this] { FileSaveExecute(); });
  FileSaveAs = action(MenuFile, QKeySequence(), QStyle::SP_CustomBase, [this] { FileSaveAsExecute(); });
  MenuFile->addSeparator();
  // The remote data source: both commands act on the active thermal response
  // test. The query stands in the import sub-menu, its setup in the extras menu
  // (placed when those are built).
  FileReadRemoteData = action(nullptr, QKeySequence(), QStyle::SP_ArrowDown, [this] {
    // The query works only on a thermal response test that is active; otherwise nothing happens.
    TDWQ* test = Project() ? ThermalResponseTest(Project()->ActiveTest) : nullptr;
    QString status;
    // Only a query that succeeded marks the project changed, refreshes the controls and the page,
    // and shows its status text.
    if (!test || !FileReadRemoteDataExecute(test, *RemoteSetupDialog(this), &status)) return;
    SetChanged();
    SetTestControls();
    PageRefreshExecute();
    statusBar()->showMessage(status);
  });
  FileRemoteSetup = action(nullptr, QKeySequence(), QStyle::SP_CustomBase, [this] {
    // Set up where the query can follow: for a thermal response test.
    if (Project() && ThermalResponseTest(Project()->ActiveTest)) FileRemoteSetupExecute(*RemoteSetupDialog(this));
  });
  // The active test may have changed since the states were last set.
  connect(MenuFile, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
  // close() goes through closeEvent, which can refuse while a fit runs or when the user cancels
  // saving.
  FileExit = action(MenuFile, QKeySequence(QStringLiteral("Alt+F4")), QStyle::SP_CustomBase, [this] { close(); });

  Edit1 = menuBar()->addMenu(QString());
  EditPaste = action(Edit1, QKeySequence(QStringLiteral("Ctrl+V")), QStyle::SP_CustomBase, [this] { EditPasteExecute(); });
  // The theme's paste icon is used where the desktop has one, the standard pixmap otherwise.
  EditPaste->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
  EditDelete = action(Edit1, QKeySequence(QStringLiteral("Ctrl+Del")), QStyle::SP_TrashIcon, [this] { EditDeleteExecute(); });
  PageRefresh = action(nullptr, QKeySequence(), QStyle::SP_BrowserReload, [this] { PageRefreshExecute(); });
  MenuDeleteObject = Edit1->addMenu(QString());
  DeleteTestObject = action(MenuDeleteObject, QKeySequence(), QStyle::SP_CustomBase, [this] {
    TProject* p = Project();
    if (!p) return;
    TDeleteDlg dlg(this);
    // Each entry carries its test as an untyped pointer, which is cast back to TTest* below.
    for (int i = 0; i < p->Count(); ++i) dlg.AddEntry(p->Test(i)->Name, p->Test(i));
    if (dlg.exec() != QDialog::Accepted) return;
    std::vector<TTest*> chosen;
    for (void* t : dlg.SelectedObjects()) chosen.push_back(static_cast<TTest*>(t));
    // DeleteTests skips any test the project no longer holds.
    DeleteTests(chosen);
  });

  Test1 = menuBar()->addMenu(QString());
  CreatePumptest = action(Test1, QKeySequence(), QStyle::SP_CustomBase, [this] {
    if (!Project()) return;
    // The new test becomes active before the controls are rebuilt, so the list selects it and the
    // test page shows it.
    Project()->ActiveTest = Project()->CreateDWQ();
    SetChanged();
    SelectPage(pgTest);
    SetProjectControls();
    // The name field gets the focus so that the user can name the new test at once.
    FPageTest->EditPTName->setFocus();
  });
  // This is the same sequence as for a new DWQ test, but with a Zorv test.
  CreateZorv = action(Test1, QKeySequence(), QStyle::SP_CustomBase, [this] {
    if (!Project()) return;
    Project()->ActiveTest = Project()->CreateZorv();
    SetChanged();
    SelectPage(pgTest);
    SetProjectControls();
    FPageTest->EditPTName->setFocus();
  });
  Analysis1 = menuBar()->addMenu(QString());
  Analysis1->menuAction()->setVisible(false);  // its commands come with the analysis page

  MenuExtras = menuBar()->addMenu(QString());
  MenuLanguage = MenuExtras->addMenu(QString());
  LangGerman = action(MenuLanguage, QKeySequence(), QStyle::SP_CustomBase,
                      [this] { SetInterfaceLanguage(LanguageGerman); });
  LangEnglish = action(MenuLanguage, QKeySequence(), QStyle::SP_CustomBase,
                       [this] { SetInterfaceLanguage(LanguageEnglish); });
  ToolsOptions = action(nullptr, QKeySequence(), QStyle::SP_CustomBase, [this] { ToolsOptionsExecute(); });
  LangGerman->setText(QStringLiteral("Deutsch"));
  LangEnglish->setText(QStringLiteral("English"));
  // The menu marks the language the window shows.
  auto* languages = new QActionGroup(this);
  for (QAction* a : {LangGerman, LangEnglish}) {
    a->setCheckable(true);
    languages->addAction(a);
  }

  MainToolbar = addToolBar(QString());
  MainToolbar->setObjectName(QStringLiteral("MainToolbar"));
  MainToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  MainToolbar->addAction(FileNew);
  MainToolbar->addAction(FileOpen);
  MainToolbar->addAction(FileSave);
  MainToolbar->addSeparator();
  MainToolbar->addAction(EditPaste);
  MainToolbar->addAction(EditDelete);
  MainToolbar->addSeparator();
  MainToolbar->addAction(PageRefresh);
  // The layout the user left the tool bar in.
  const QByteArray state = QByteArray::fromBase64(
      TSettingsIniFile().ReadString(QStringLiteral("Toolbars"), QStringLiteral("MainToolbar"), QString()).toLatin1());
  if (!state.isEmpty()) restoreState(state);
}

// Called from closeEvent, so the layout the user left is restored by BuildActions next time.
void TFormMain::SaveToolbarLayout() {
  // A settings file that cannot be written does not keep the window open:
  // the store says so once.
  TSettingsIniFile ini;
  ini.WriteString(QStringLiteral("Toolbars"), QStringLiteral("MainToolbar"), QString::fromLatin1(saveState().toBase64()));
  ini.UpdateFile();
}

// CurrentPage is −1 when no tab is current. A disabled grid counts as no grid.
TDataGrid* TFormMain::VisibleDataGrid() const {
  const int i = CurrentPage();
  TDataGrid* g = i >= 0 ? FPages[i]->DataGrid() : nullptr;
  return g && g->isEnabled() ? g : nullptr;
}

void TFormMain::EditPasteExecute() {
  if (!Project()) return;
  // Only into the grid the user works in: a grid that merely shows on the
  // page would have its first rows overwritten at a current cell nobody chose.
  if (TDataGrid* g = VisibleDataGrid(); g && g->HasFocus()) g->Paste();
}

void TFormMain::EditDeleteExecute() {
  if (!Project()) return;
  // An enabled grid takes precedence even without focus: then nothing is deleted, and the analysis
  // page's delete does not run either.
  if (TDataGrid* g = VisibleDataGrid()) {
    // Only cells the user chose in the grid he works in: a grid that merely
    // shows on the page keeps its data whatever its current cell.
    if (g->HasFocus() && g->DeleteSelectedCells()) SetChanged();
  } else if (CurrentPage() == pgAnalysis) {
    // The analysis page's delete runs only where the page has no enabled grid.
    FPageAnalysis->AnalysisDeleteExecute();
  }
}

void TFormMain::PageRefreshExecute() {
  const int i = CurrentPage();
  // Without a project no page is refreshed.
  if (Project() && i >= 0) FPages[i]->RefreshPage();
}

void TFormMain::BuildWelcomePanel() {
  FWelcomePanel = new QWidget(this);
  // The left column with title, version and buttons takes a third of the width, the file lists two
  // thirds.
  auto* outer = new QHBoxLayout(FWelcomePanel);
  auto* left = new QVBoxLayout;
  FLblWelcomeTitle = new QLabel(kProgramTitle, FWelcomePanel);
  QFont tf = FLblWelcomeTitle->font();
  // The title is drawn at twice the normal point size.
  tf.setPointSizeF(tf.pointSizeF() * 2);
  tf.setBold(true);
  FLblWelcomeTitle->setFont(tf);
  left->addWidget(FLblWelcomeTitle);
  LblVersion = new QLabel(FWelcomePanel);
  left->addWidget(LblVersion);
  left->addSpacing(16);
  FBtnNew = new QPushButton(FWelcomePanel);
  FBtnOpen = new QPushButton(FWelcomePanel);
  FBtnWeb = new QPushButton(FWelcomePanel);
  for (QPushButton* b : {FBtnNew, FBtnOpen, FBtnWeb}) {
    b->setMinimumHeight(40);
    left->addWidget(b);
  }
  left->addStretch();
  connect(FBtnNew, &QPushButton::clicked, this, [this] { Guarded([this] { FileNewExecute(); }); });
  connect(FBtnOpen, &QPushButton::clicked, this, [this] { Guarded([this] { FileOpenExecute(); }); });
  // The button opens the product page in the desktop's browser and needs no project.
  connect(FBtnWeb, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(kProductPage)); });
  outer->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  FLblRecent = new QLabel(FWelcomePanel);
  FLblExamples = new QLabel(FWelcomePanel);
  for (QLabel* l : {FLblRecent, FLblExamples}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  RecentList = new QListWidget(FWelcomePanel);
  ExamplesList = new QListWidget(FWelcomePanel);
  LblExampleslist = new QLabel(FWelcomePanel);
  LblExampleslist->setTextFormat(Qt::RichText);
  connect(LblExampleslist, &QLabel::linkActivated, this, [this] { LblExampleslistClick(); });
  // Viewport resizes re-elide the shown paths, and key presses on the list open the current entry;
  // both are handled in eventFilter.
  for (QListWidget* l : {RecentList, ExamplesList}) {
    l->viewport()->installEventFilter(this);  // the shortened paths follow the width
    l->installEventFilter(this);              // Enter opens the entry as a double click does
    l->setWordWrap(true);
    l->setTextElideMode(Qt::ElideMiddle);
    // A double click opens the entry through the same path as Enter.
    connect(l, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { OpenWelcomeItem(item); });
  }
  right->addWidget(FLblRecent);
  right->addWidget(RecentList, 3);
  right->addWidget(FLblExamples);
  right->addWidget(ExamplesList, 2);
  right->addWidget(LblExampleslist);
  outer->addLayout(right, 2);
}

void TFormMain::BuildWorkArea() {
  FWorkArea = new QWidget(this);
  auto* layout = new QVBoxLayout(FWorkArea);
  layout->setContentsMargins(0, 0, 0, 0);
  FSplitter = new QSplitter(FWorkArea);
  FNavigation = new QWidget(FSplitter);
  auto* nav = new QVBoxLayout(FNavigation);
  FLblTests = new QLabel(FNavigation);
  FLblAnalyses = new QLabel(FNavigation);
  ListBoxTests = new QListWidget(FNavigation);
  LVAnalysis = new QTreeWidget(FNavigation);
  // The analysis tree shows no header, only its items indented by 12 pixels.
  LVAnalysis->setHeaderHidden(true);
  LVAnalysis->setIndentation(12);
  nav->addWidget(FLblTests);
  nav->addWidget(ListBoxTests, 1);
  nav->addWidget(FLblAnalyses);
  nav->addWidget(LVAnalysis, 2);
  // A click is routed through Guarded, so an exception while activating the test becomes a
  // message.
  connect(ListBoxTests, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { Guarded([this, item] { ListBoxTestsClick(item); }); });
  ListBoxTests->setContextMenuPolicy(Qt::CustomContextMenu);
  FTestPopup = new QMenu(this);
  FTestPopupDelete = FTestPopup->addAction(QString());
  connect(ListBoxTests, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FTestPopup->popup(ListBoxTests->viewport()->mapToGlobal(pos)); });
  connect(FTestPopupDelete, &QAction::triggered, this, [this] {
    Guarded([this] {
      QListWidgetItem* item = ListBoxTests->currentItem();
      if (!Project() || !item) return;
      // The item's data holds the test's address as set by SetProjectControls; DeleteTests checks
      // it against the project.
      DeleteTests({reinterpret_cast<TTest*>(item->data(Qt::UserRole).value<quintptr>())});
    });
  });

  FPageControl = new QTabWidget(FSplitter);
  FPageTest = new TPageTest(this);
  FPages[pgTest] = FPageTest;
  // Every slot first gets a placeholder. The slots with real pages are then freed and replaced,
  // and the report page is replaced later in the constructor through SetPage.
  for (int i = pgTest + 1; i < pgCount; ++i) FPages[i] = new TPagePlaceholder(this);
  delete FPages[pgDischarge];
  FPages[pgDischarge] = new TPageDischarge(this);
  delete FPages[pgHeat];
  FPages[pgHeat] = new TPageHeat(this);
  delete FPages[pgTemperature];
  FPages[pgTemperature] = new TPageTemperature(this);
  delete FPages[pgZorvTemperature];
  FPages[pgZorvTemperature] = new TPageZorvTemperature(this);
  delete FPages[pgAnalysis];
  // FPageAnalysis keeps a typed pointer to the same page that the array holds.
  FPages[pgAnalysis] = FPageAnalysis = new TPageAnalysis(this);
  delete FPages[pgSiteplan];
  FPages[pgSiteplan] = new TPageSiteplan(this);
  {
    // With signals blocked, adding the tabs raises no page change before the window is ready.
    const QSignalBlocker b(FPageControl);
    for (int i = 0; i < pgCount; ++i) FPageControl->addTab(FPages[i], QString());
    // The site plan page exists but never shows as a tab.
    FPageControl->setTabVisible(pgSiteplan, false);
    FPageControl->setCurrentIndex(pgTest);
  }
  // The tab bar's clicks, wheel and arrow keys and the tab widget's Ctrl+Tab are taken over in
  // eventFilter and sent to RequestPage.
  FPageControl->tabBar()->installEventFilter(this);
  FPageControl->installEventFilter(this);  // its keyboard page switches
  connect(FPageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlCurrentChanged(i); });
  FSplitter->addWidget(FNavigation);
  FSplitter->addWidget(FPageControl);
  FSplitter->setStretchFactor(1, 1);
  // The navigation starts 230 pixels wide and keeps that width when the window grows, because only
  // the tab widget stretches.
  FSplitter->setSizes({230, 870});
  layout->addWidget(FSplitter);
}

// The caption, visibility and current tab of the slot are kept across the swap. With signals
// blocked, no page change is handled.
void TFormMain::SetPage(TMainPageIndex AIndex, TMainPage* APage) {
  const QSignalBlocker b(FPageControl);
  const int current = FPageControl->currentIndex();
  const bool visible = FPageControl->isTabVisible(AIndex);
  const QString caption = FPageControl->tabText(AIndex);
  // removeTab does not free the widget, so the old page is deleted explicitly before the new one
  // takes its place.
  FPageControl->removeTab(AIndex);
  delete FPages[AIndex];
  FPages[AIndex] = APage;
  FPageControl->insertTab(AIndex, APage, caption);
  FPageControl->setTabVisible(AIndex, visible);
  FPageControl->setCurrentIndex(current);
}

// ================================================================ texts

void TFormMain::Retranslate() {
  // The check marks follow the current language, whichever way it was changed.
  LangGerman->setChecked(Language() == LanguageGerman);
  LangEnglish->setChecked(Language() == LanguageEnglish);
  MenuFile->setTitle(InterfaceText("&Datei", "&File"));
  FileNew->setText(InterfaceText("&Neu", "&New"));
  FileOpen->setText(InterfaceText("Ö&ffnen...", "&Open..."));
  FileClose->setText(InterfaceText("S&chließen", "&Close"));
  FileSave->setText(InterfaceText("&Speichern", "&Save"));
  FileSaveAs->setText(InterfaceText("Speichern &unter...", "Save &as..."));
  FileExit->setText(InterfaceText("Beenden", "Exit"));
  FileReadRemoteData->setText(InterfaceText("Internet Datenabfrage", "Internet data query"));
  FileReadRemoteData->setStatusTip(InterfaceText("Logger-Daten über das Internet laden", "Load logger data over the internet"));
  FileRemoteSetup->setText(InterfaceText("Internetabfrage konfigurieren...", "Configure internet query..."));
  FileRemoteSetup->setStatusTip(InterfaceText("Einstellungen für die Datenabfrage über das Internet vornehmen",
                                              "Settings of the data query over the internet"));
  Edit1->setTitle(InterfaceText("&Bearbeiten", "&Edit"));
  EditPaste->setText(InterfaceText("Einfügen", "Paste"));
  EditDelete->setText(InterfaceText("Löschen...", "Delete..."));
  PageRefresh->setText(InterfaceText("Aktualisieren", "Refresh"));
  MenuDeleteObject->setTitle(InterfaceText("Objekt löschen", "Delete object"));
  DeleteTestObject->setText(InterfaceText("Test...", "Test..."));
  ToolsOptions->setText(InterfaceText("Optionen...", "Options..."));
  Test1->setTitle(InterfaceText("&Versuch", "&Test"));
  CreatePumptest->setText(InterfaceText("Neuer DWQ", "New DWQ"));
  CreateZorv->setText(InterfaceText("Neuer Zorv", "New Zorv"));
  Analysis1->setTitle(InterfaceText("&Auswertung", "&Analysis"));
  MenuExtras->setTitle(InterfaceText("E&xtras", "T&ools"));
  MenuLanguage->setTitle(InterfaceText("Sprache", "Language"));
  MainToolbar->setWindowTitle(InterfaceText("Werkzeugleiste", "Tool bar"));
  FTestPopupDelete->setText(InterfaceText("Löschen...", "Delete..."));
  FBtnNew->setText(InterfaceText("Ein neues Projekt erstellen", "Create a new project"));
  FBtnOpen->setText(InterfaceText("Ein anderes Projekt öffnen...", "Open another project..."));
  FBtnWeb->setText(InterfaceText("Quenlark DWQ Website besuchen", "Visit the Quenlark DWQ website"));
  FLblRecent->setText(InterfaceText("Zuletzt verwendete Dateien", "Recently used files"));
  FLblExamples->setText(InterfaceText("Beispieldateien", "Example files"));
  FLblTests->setText(InterfaceText("Versuche", "Tests"));
  FLblAnalyses->setText(InterfaceText("Auswertungen", "Analyses"));
  // These captions are in TMainPageIndex order and must stay in that order. Only the test page's
  // caption follows the active test's kind.
  const QString captions[pgCount] = {
      QStringLiteral("Thermal Response Test"),
      InterfaceText("Durchfluss", "Flow"),
      InterfaceText("Wärmeleistung", "Heating power"),
      InterfaceText("Temperaturmessungen", "Temperatures"),
      InterfaceText("Zorv Temperaturmessungen", "Zorv temperatures"),
      InterfaceText("Auswertung", "Analysis"),
      InterfaceText("Lageplan", "Site plan"),
      InterfaceText("Ausdrucke", "Printouts"),
  };
  for (int i = 0; i < pgCount; ++i) FPageControl->setTabText(i, captions[i]);
  // With an active Zorv test, the test tab is captioned "Zorv", as SetTestControls also does.
  if (Project() && Project()->ActiveZorv()) FPageControl->setTabText(pgTest, QStringLiteral("Zorv"));
  // Each page, and each helper object that exists, translates its own texts.
  for (TMainPage* p : FPages) p->Retranslate();
  if (FImport) FImport->Retranslate();
  if (FHelp) FHelp->Retranslate();
  if (FPrint) FPrint->Retranslate();
  if (FChartCopy) FChartCopy->Retranslate();
  UpdateExamplesToggle();
  // The lists are refilled because their captions and dates depend on the language.
  FillRecentFilesList();
  FillExamplesList();
  // With a project the title names its file; without one it is the program title alone.
  if (Project())
    SetCaption(Filename.isEmpty() ? NoName() : BaseName(Filename));
  else
    setWindowTitle(kProgramTitle);
  ShowStatusHints();
}

void TFormMain::changeEvent(QEvent* e) {
  // Nothing is translated until the menus exist; a language change during construction is covered
  // by the Retranslate call in the constructor.
  if (e->type() == QEvent::LanguageChange && MenuFile) Retranslate();
  QMainWindow::changeEvent(e);
}

void TFormMain::SetInterfaceLanguage(int AOffset) {
  // The language is switched first and then stored, so it applies even when the settings file
  // cannot be written.
  SwitchLanguage(AOffset);
  TSettingsIniFile ini;
  ini.WriteInteger(QStringLiteral("Environment"), QStringLiteral("Language"), AOffset);
  ini.UpdateFile();
}

void TFormMain::SetCaption(const QString& AName) {
  setWindowTitle(QStringLiteral("%1 - %2").arg(AName, kProgramTitle));
}

// ================================================================ faces

void TFormMain::PostShowWorkArea() {
  // The face changes after the current event is handled, for example after Open has returned.
  QMetaObject::invokeMethod(this, [this] { HandleHideMessage(); }, Qt::QueuedConnection);
}

void TFormMain::PostShowWelcome() {
  QMetaObject::invokeMethod(this, [this] { HandleShowMessage(); }, Qt::QueuedConnection);
}

void TFormMain::HandleHideMessage() {
  FWelcomePanel->hide();
  FWorkArea->show();
  MainToolbar->show();
  statusBar()->show();
  menuBar()->show();
  FWelcome = false;
  // FaceChanged tells listeners which face now shows; false means the work area.
  emit FaceChanged(false);
}

void TFormMain::HandleShowMessage() {
  FWorkArea->hide();
  MainToolbar->hide();
  statusBar()->hide();
  menuBar()->hide();
  // Files deleted or renamed while a project was open leave the lists.
  FillRecentFilesList();
  FillExamplesList();
  FWelcomePanel->show();
  FWelcome = true;
  UpdateExamplesToggle();
  emit FaceChanged(true);
}

bool TFormMain::WelcomeShown() const { return FWelcome; }

void TFormMain::UpdateExamplesToggle() {
  if (!LblExampleslist) return;
  // isVisible is false while the welcome panel is hidden, so ShowExamples decides the text then.
  const QString text = ExamplesList->isVisible() || (ShowExamples && !FWelcomePanel->isVisible())
                           ? InterfaceText("Beispieldateien ausblenden", "Hide example files")
                           : InterfaceText("Beispieldateien anzeigen", "Show example files");
  LblExampleslist->setText(QStringLiteral("<a href=\"toggle\">%1</a>").arg(text.toHtmlEscaped()));
}

void TFormMain::LblExampleslistClick() {
  // The choice is written at once, and both the list and its heading follow it.
  ShowExamples = !ShowExamples;
  ExamplesList->setVisible(ShowExamples);
  FLblExamples->setVisible(ShowExamples);
  UpdateExamplesToggle();
  WriteShowExamples();
}

void TFormMain::resizeEvent(QResizeEvent* e) { QMainWindow::resizeEvent(e); }

// ================================================================ pages

int TFormMain::CurrentPage() const { return FPageControl->currentIndex(); }

// This bypasses the page-change handling: neither CanLeave nor PageShown runs. FShownPage records
// where an unrequested change must be taken back to.
void TFormMain::SelectPage(TMainPageIndex AIndex) {
  const QSignalBlocker b(FPageControl);
  FPageControl->setCurrentIndex(AIndex);
  FShownPage = CurrentPage();
}

void TFormMain::SetPageVisible(TMainPageIndex AIndex, bool AVisible) {
  if (AIndex == pgSiteplan) return;  // never shown as a tab
  // A page that goes while it is shown gives way to the test page (the tab
  // widget would silently pick a neighbour).
  if (!AVisible && CurrentPage() == AIndex) SelectPage(pgTest);
  const QSignalBlocker b(FPageControl);
  FPageControl->setTabVisible(AIndex, AVisible);
  // FShownPage is read back because hiding a tab can move the current index.
  FShownPage = CurrentPage();
}

bool TFormMain::PageVisible(TMainPageIndex AIndex) const { return FPageControl->isTabVisible(AIndex); }

bool TFormMain::CanLeaveCurrentPage() {
  // On the welcome face no page is shown, so there is nothing to leave.
  if (!FWorkArea->isVisible() && FWelcome) return true;
  const int i = CurrentPage();
  return i < 0 || FPages[i]->CanLeave();
}

bool TFormMain::RequestPage(int AIndex) {
  // Out-of-range indices (tabAt gives −1 off the tabs), the current page and hidden tabs are
  // refused.
  if (AIndex < 0 || AIndex >= pgCount || AIndex == CurrentPage() || !FPageControl->isTabVisible(AIndex))
    return false;
  bool allowed = false;
  // An exception in CanLeave is reported, and allowed stays false, so the page stays.
  Guarded([&] { allowed = CanLeaveCurrentPage(); });
  if (!allowed) return false;
  // The flag is set only for the duration of setCurrentIndex, so PageControlCurrentChanged knows
  // that this change was requested.
  const QScopedValueRollback requesting(FRequestingPage, true);
  FPageControl->setCurrentIndex(AIndex);  // raises the page change
  return true;
}

bool TFormMain::RequestNextPage(int ADirection) {
  const int from = CurrentPage();
  for (int step = 1; step < pgCount; ++step) {
    // The double modulo wraps both ways. Example with 8 pages: from 0 going back one step, ((0 −
    // 1) % 8 + 8) % 8 = 7.
    const int i = ((from + ADirection * step) % pgCount + pgCount) % pgCount;
    // Only the first visible tab in that direction is requested; if it refuses, no further tab is
    // tried.
    if (FPageControl->isTabVisible(i)) return RequestPage(i);
  }
  return false;
}

void TFormMain::PageControlCurrentChanged(int AIndex) {
  if (FRequestingPage) {
    FShownPage = AIndex;
    // FShownPage is set before the page handling runs, so a nested SelectPage can still override
    // it.
    Guarded([this] { PageControlMainChange(); });
    return;
  }
  // The tab widget changed the page on its own (a short cut of its own, a
  // click it handled): that is taken back and asked for on the one path that
  // applies the leave rule and keeps hidden pages hidden.
  {
    const QSignalBlocker b(FPageControl);
    // The change is taken back with signals blocked, so that taking it back does not bring the
    // handler here again.
    FPageControl->setCurrentIndex(FShownPage);
  }
  // The refused change stays taken back when the current page may not be left.
  RequestPage(AIndex);
}

void TFormMain::OpenWelcomeItem(const QListWidgetItem* AItem) {
  const QString f = AItem ? AItem->data(kFilenameRole).toString() : QString();
  // Entries without a stored path do nothing; the open runs through Guarded.
  if (!f.isEmpty()) Guarded([this, f] { Open(f); });
}

bool TFormMain::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == RecentList || watched == ExamplesList) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The key is consumed, so the list does not act on Enter itself.
      OpenWelcomeItem(static_cast<QListWidget*>(watched)->currentItem());
      return true;
    }
  }
  // Only width changes matter, because the paths are elided to the viewport's width. Both lists
  // are refilled, even when only one of them resized.
  if (e->type() == QEvent::Resize && RecentList && ExamplesList) {
    auto* re = static_cast<QResizeEvent*>(e);
    if (re->size().width() != re->oldSize().width() &&
        (watched == RecentList->viewport() || watched == ExamplesList->viewport()))
      LayOutWelcomeLists();
  }
  if (watched == FPageControl && e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && (ke->modifiers() & Qt::ControlModifier)) {
      // Ctrl+Shift+Tab arrives as Backtab; both Backtab and Shift count as going back.
      const bool back = ke->key() == Qt::Key_Backtab || (ke->modifiers() & Qt::ShiftModifier);
      RequestNextPage(back ? -1 : 1);
      // The key is consumed, so the tab widget's own page switch never runs.
      return true;
    }
  }
  if (watched == FPageControl->tabBar()) {
    // A double click presses the tab a second time.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) {
        // A press off the tabs gives −1, which RequestPage refuses; the event is consumed either
        // way, so the tab bar never switches by itself.
        RequestPage(FPageControl->tabBar()->tabAt(me->position().toPoint()));
        return true;
      }
    } else if (e->type() == QEvent::Wheel) {
      // The wheel is swallowed, so scrolling over the tabs never changes the page.
      return true;
    } else if (e->type() == QEvent::KeyPress) {
      auto* ke = static_cast<QKeyEvent*>(e);
      // The arrow keys skip hidden tabs without wrapping; at either end the key is consumed and
      // the page stays.
      int step = ke->key() == Qt::Key_Right ? 1 : ke->key() == Qt::Key_Left ? -1 : 0;
      if (step != 0) {
        int i = CurrentPage() + step;
        while (i >= 0 && i < pgCount && !FPageControl->isTabVisible(i)) i += step;
        if (i >= 0 && i < pgCount) RequestPage(i);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TFormMain::PageControlMainChange() {
  // The analysis selection goes first, then the command states, then the shown page's own update.
  SelectAnalysisItem();
  UpdateCommandStates();
  const int i = CurrentPage();
  // Only the shown page is told that it shows; pages in the background are not.
  if (i >= 0) FPages[i]->PageShown();
}

// ================================================================ states and hints

void TFormMain::UpdateCommandStates() {
  const bool p = Project() != nullptr;
  // Without a project every project command is off.
  for (QAction* a : {FileSave, FileSaveAs, FileClose, CreatePumptest, CreateZorv, DeleteTestObject, EditPaste,
                     EditDelete, PageRefresh})
    a->setEnabled(p);
  for (QMenu* m : {Edit1, Test1, Analysis1}) m->setEnabled(p);
  // The remote data commands need a thermal response test that is active.
  const bool trt = p && ThermalResponseTest(Project()->ActiveTest) != nullptr;
  FileReadRemoteData->setEnabled(trt);
  FileRemoteSetup->setEnabled(trt);
  // Each helper object that exists sets the states of its own commands.
  if (FImport) FImport->UpdateCommandStates();
  if (FHelp) FHelp->UpdateCommandStates();
  if (FPrint) FPrint->UpdateCommandStates();
  if (FChartCopy) FChartCopy->UpdateCommandStates();
}

void TFormMain::ShowStatusHints() {
  if (!StatusPanel3 || !FStatus) return;
  // Hints show only when notification is on and the status list has lines; otherwise the label and
  // the popup are cleared.
  if (Notification && FStatus->Count() > 0) {
    StatusPanel3->setText(QStringLiteral("<a href=\"hints\">%1</a>")
                              .arg(InterfaceText("Hinweise vorhanden", "Notes available").toHtmlEscaped()));
    // The hints speak about the page shown and go with it.
    const int page = CurrentPage();
    // The popup is tied to the shown page only while the work area is visible.
    QWidget* owner = FWorkArea && FWorkArea->isVisible() && page >= 0 ? FPages[page] : nullptr;
    HintPopup->ShowLines(FStatus->Lines(), owner);
  } else {
    StatusPanel3->clear();
    HintPopup->ShowLines({});
  }
}

void TFormMain::SelectAnalysisItem() { FPageAnalysis->SelectAnalysisItem(); }

void TFormMain::ApplySettings() {
  // The user fields of the pages: caption and visibility.
  FPageTest->LblTestUser->setVisible(TestField->Visible);
  FPageTest->EditTestUser->setVisible(TestField->Visible);
  // An empty caption keeps the label's current text.
  if (!TestField->Caption.isEmpty()) FPageTest->LblTestUser->setText(TestField->Caption);
  if (auto* p = dynamic_cast<TPageDischarge*>(FPages[pgDischarge]))
    DischargeField->SetGUI(p->EditDischarge, p->LblDischarge);
  if (auto* p = dynamic_cast<TPageTemperature*>(FPages[pgTemperature]))
    WaterlevelField->SetGUI(p->LabeledEditWL, p->LblWL);
  FPageAnalysis->ApplyUserField();
  // The interval is reset to one minute each time, whatever it was, because the configured delay
  // is counted in ticks.
  AutoSaveTimer->setInterval(60000);
  if (AutoSave)
    AutoSaveTimer->start();
  else
    AutoSaveTimer->stop();
  // The project's marker styles follow the settings; settings without any
  // take the project's.
  if (Project() && Project()->ActiveTest) {
    // When the settings hold no marker styles, the project's styles are written there, so both
    // agree from then on.
    if (!Project()->PointerStyleList->FillFromRegistry(SettingsKey))
      Project()->PointerStyleList->WriteToRegistry(SettingsKey);
    SetTestControls();
    // The shown page is refreshed with the new settings.
    PageControlMainChange();
  }
  FPageAnalysis->SetSliderRanges();
  if (FPageAnalysis->ToolbarAnalysis) FPageAnalysis->ToolbarAnalysis->ApplyToolbarTitles();
  if (FHelp) FHelp->ApplySettings();
  ShowStatusHints();
  // The preview shows margins, switches and user fields as now set.
  if (auto* r = dynamic_cast<TPageReport*>(FPages[pgReport]); r && r->isVisible()) r->InvalidatePage();
}

bool TFormMain::EditOptions() {
  TDlgOptions dlg(this);
  FillOptionsDialog(dlg);
  if (dlg.exec() != QDialog::Accepted) return false;
  // The dialog's values are stored and the pointer styles read back before anything is written or
  // applied.
  StoreOptionsDialog(dlg);
  dlg.ReadPointerStyles();
  // Settings that cannot be saved still hold for this window; the store says
  // so once.
  WritePreferences();
  ApplySettings();
  // Other instances receive this through their bus and reread the settings in
  // SettingsChangedReceived.
  FBus->Broadcast(TInstanceBus::SettingsChanged);
  return true;
}

void TFormMain::ToolsOptionsExecute() {
  // The report page is repainted only after accepted options.
  if (EditOptions()) FPages[pgReport]->update();
}

// Any modal widget counts, including this program's own dialogs and message boxes.
bool TFormMain::Busy() const { return FFitRunning || QApplication::activeModalWidget() != nullptr; }

void TFormMain::SetFitRunning(bool ARunning) {
  FFitRunning = ARunning;
  // The end of a fit runs the settings reload or auto-save that waited for it.
  if (!ARunning) RetryWhenIdle();
}

void TFormMain::RetryWhenIdle() {
  if (!FAutoSavePending && !FSettingsPending) return;
  if (Busy()) {
    // While still busy, the check repeats every second.
    QTimer::singleShot(1000, this, [this] { RetryWhenIdle(); });
    return;
  }
  // Pending settings are applied before the pending auto-save, so the save runs with the new
  // preferences.
  if (FSettingsPending) SettingsChangedReceived();
  if (FAutoSavePending) {
    FAutoSavePending = false;
    // The tick that waited goes through AutoSaveTimerTimer again, so it counts like any other
    // tick.
    AutoSaveTimerTimer();  // the tick that waited
  }
}

void TFormMain::SettingsChangedReceived() {
  if (Busy()) {
    // Only one retry timer is started per batch of messages, however many arrive while busy.
    if (!FSettingsPending) {
      FSettingsPending = true;
      QTimer::singleShot(1000, this, [this] { RetryWhenIdle(); });
    }
    return;
  }
  FSettingsPending = false;
  Guarded([this] {
    const int language = Language();
    ReadPreferences();
    ApplySettings();
    // The language is switched only when the reread settings changed it.
    if (Language() != language) SwitchLanguage(Language());
  });
}

// ================================================================ navigation and project controls

void TFormMain::ListBoxTestsClick(QListWidgetItem* AItem) {
  if (!Project() || !AItem) return;
  // The address comes from the item data set by SetProjectControls.
  auto* t = reinterpret_cast<TTest*>(AItem->data(Qt::UserRole).value<quintptr>());
  // Tests that the project no longer holds are ignored.
  if (Project()->IndexOf(t) < 0) return;
  Project()->ActiveTest = t;
  // The page change is made without its handling, because SetProjectControls refreshes the pages
  // and commands through SetTestControls.
  SelectPage(pgTest);
  SetProjectControls();
}

void TFormMain::SetProjectControls() {
  // With signals blocked, rebuilding the list raises no selection change.
  const QSignalBlocker b(ListBoxTests);
  ListBoxTests->clear();
  FPageTest->SetProjectFields();
  if (TProject* p = Project())
    for (int i = 0; i < p->Count(); ++i) {
      auto* item = new QListWidgetItem(p->Test(i)->Name, ListBoxTests);
      item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(p->Test(i))));
      // The active test's item becomes current, so the list shows which test is active.
      if (p->Test(i) == p->ActiveTest) ListBoxTests->setCurrentItem(item);
    }
  SetTestControls();
}

void TFormMain::UpdateTestItem(TTest* ATest) {
  for (int i = 0; i < ListBoxTests->count(); ++i) {
    QListWidgetItem* item = ListBoxTests->item(i);
    // Several items pointing at the same test would all be renamed.
    if (reinterpret_cast<TTest*>(item->data(Qt::UserRole).value<quintptr>()) == ATest) item->setText(ATest->Name);
  }
}

void TFormMain::SetTestControls() {
  // The analyses of the active test are listed whichever page is shown.
  FPageAnalysis->SetAnalysisList();
  // The test page's fields and the tab caption are set only when there is a test that is active.
  if (Project() && Project()->ActiveTest) {
    FPageTest->SetTestControls();
    FPageControl->setTabText(pgTest, Project()->ActiveZorv() ? QStringLiteral("Zorv")
                                                             : QStringLiteral("Thermal Response Test"));
  }
  PagesFollowActiveTest();
}

void TFormMain::PagesFollowActiveTest() {
  const int current = CurrentPage();
  for (int i = 0; i < pgCount; ++i)
    if (auto* tp = dynamic_cast<TTestPage*>(FPages[i]); tp && i != current) tp->SetTest(nullptr);
  // The vertical line belongs to the analysis the analysis page shows; that
  // page sets it again when it shows one.
  if (current != pgAnalysis) VertLineAnalysis = nullptr;
  // Every change of the active test passes here: the commands follow the
  // test's kind (the page change sets them as well).
  if (current == pgAnalysis || current == pgSiteplan || (current >= 0 && dynamic_cast<TTestPage*>(FPages[current])))
    PageControlMainChange();
  else
    UpdateCommandStates();
}

// Each test is checked against the project before it is deleted, so a test listed twice is deleted
// once.
void TFormMain::DeleteTests(const std::vector<TTest*>& ATests) {
  TProject* p = Project();
  if (!p) return;
  const int before = p->Count();
  int deleted = 0;
  for (TTest* t : ATests) {
    if (p->IndexOf(t) < 0) continue;
    // The vertical line is cleared when it belongs to an analysis of the test that goes.
    if (VertLineAnalysis && t->AnalysisList() && t->AnalysisList()->IndexOf(VertLineAnalysis) >= 0)
      VertLineAnalysis = nullptr;
    // The pages forget the test and its analyses; the project forgets its
    // own references to the test and frees it.
    for (int i = 0; i < t->AnalysisCount(); ++i) PagesForget(t->Analysis(i));
    PagesForget(t);
    p->DeleteTest(t);
    SetChanged();
    ++deleted;
  }
  // When nothing was deleted, the active test and the controls are left as they were.
  if (deleted == 0) return;
  // The first remaining test, or the one the project made, becomes active.
  p->ActiveTest = p->Test(0);
  // With every test gone the project made a new one, shown as a new test is.
  const bool allGone = deleted == before;
  if (allGone) SelectPage(pgTest);
  SetProjectControls();
  if (allGone) FPageTest->EditPTName->setFocus();
}

void TFormMain::PagesForget(const void* AObject) {
  // Empty slots are skipped.
  for (TMainPage* page : FPages)
    if (page) page->ObjectDeleted(AObject);
}

// ================================================================ file commands

void TFormMain::Guarded(const std::function<void()>& ACommand) {
  try {
    ACommand();
  } catch (const std::bad_alloc&) {
    Prompts().MessageDlg(InterfaceText("Nicht genügend Arbeitsspeicher.", "Out of memory."), mtError, mbOK);
  } catch (const std::exception& e) {
    Prompts().MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
  }
}

bool TFormMain::StartSecondInstance(const QStringList& AArguments) {
  return FServices.Launcher->StartInstance(AArguments);
}

void TFormMain::RunStartArgs(const TStartArgs& AArgs) {
  switch (AArgs.Kind) {
    case TStartArgs::New:
      // Only New and OpenFile do something. Ignore and the default kind leave the project-less
      // welcome face that the constructor queued.
      Guarded([this] { ResetToNewProject(); });
      break;
    case TStartArgs::OpenFile:
      Guarded([this, &AArgs] { Open(AArgs.FileName); });
      break;
    default:
      break;
  }
}

void TFormMain::FileNewExecute() {
  // One window holds one project, so with a project open, New starts a second instance.
  if (Project())
    StartSecondInstance({QStringLiteral("-New")});
  else
    ResetToNewProject();
}

void TFormMain::ResetToNewProject() {
  VertLineAnalysis = nullptr;
  // The old project is freed before the new one is made, after the vertical line that may point
  // into it is cleared.
  FProject.reset();
  FProject = std::make_unique<TProject>();
  // Every page learns of the new project before the controls are filled for it.
  for (TMainPage* page : FPages)
    if (page) page->ProjectReplaced();
  SelectPage(pgTest);
  SetProjectControls();
  IsChanged = false;
  SetCaption(NoName());
  Filename.clear();
  // The auto-save count starts from zero for the new project.
  fTimerDelay = 0;
  PostShowWorkArea();
  UpdateCommandStates();
  SelectAnalysisItem();
}

void TFormMain::FileOpenExecute() {
  QString f;
  // FServices.OpenFileName, when set, replaces the file dialog.
  if (FServices.OpenFileName)
    f = FServices.OpenFileName(this);
  else
    f = QFileDialog::getOpenFileName(this, QString(), WorkDir, QStringLiteral("Quenlark DWQ (*.DWQ *.dwq)"));
  if (!f.isEmpty()) FileOpenAccept(f);
}

void TFormMain::FileOpenAccept(const QString& AFilename) {
  const QString name = UserFilePath(AFilename);
  // Two windows on one file would overwrite each other's saves.
  if (ShowInHolder(name)) return;
  // With a project open, the file goes to a new instance instead of replacing this project.
  if (Project())
    StartSecondInstance(OpenFileArguments(name));
  else
    Open(name);
}

void TFormMain::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

// A missing file has an empty canonical path and never matches. Only a match brings the window to
// the front.
bool TFormMain::HoldsFile(const QString& ACanonicalPath) {
  if (!Project() || Filename.isEmpty() || ACanonicalPath.isEmpty()) return false;
  if (QFileInfo(Filename).canonicalFilePath() != ACanonicalPath) return false;
  BringToFront();
  return true;
}

bool TFormMain::ShowInHolder(const QString& AFilename) {
  if (HoldsFile(QFileInfo(AFilename).canonicalFilePath())) return true;
  return FBus->AskHolderToShow(AFilename);
}

bool TFormMain::Open(const QString& AFilename) {
  const QString name = UserFilePath(AFilename);
  // The welcome lists and the command line open here: a file that another
  // instance holds is shown there.
  if (!Project() && FBus->AskHolderToShow(name)) return false;
  TWaitCursor wait;
  std::unique_ptr<TProject> loaded;
  try {
    // The new project is loaded beside the current one, which stays until the load succeeds.
    loaded = OpenProjectFile(name);
  } catch (const EFileHeaderRefused&) {
    // The header check has shown its message already.
  } catch (const std::bad_alloc&) {
    Prompts().MessageDlg(InterfaceText("Die Datei „%1“ ist zu groß zum Öffnen.", "The file \"%1\" is too large.")
                             .arg(name),
                         mtError, mbOK);
  } catch (const EFileOpenError& e) {
    // The refusal names the file and says why in the interface language.
    Prompts().MessageDlg(e.Message(), mtError, mbOK);
  } catch (const std::exception& e) {
    Prompts().MessageDlg(OpenFailedText(name, QString::fromUtf8(e.what())), mtError, mbOK);
  }
  if (!loaded) {
    // A window that had no project shows a new one, as the command line expects.
    if (!Project()) ResetToNewProject();
    return false;
  }
  VertLineAnalysis = nullptr;
  // The old project is freed here, after the vertical line that may point into it has been
  // cleared.
  FProject = std::move(loaded);
  for (TMainPage* page : FPages)
    if (page) page->ProjectReplaced();
  // The first test becomes active when the file holds any.
  if (FProject->Count() > 0) FProject->ActiveTest = FProject->Test(0);
  // The absolute path is stored, so HoldsFile and the recent list compare full paths.
  Filename = QFileInfo(name).absoluteFilePath();
  AddToRecentFiles(Filename);
  SetCaption(BaseName(Filename));
  SelectPage(pgTest);
  SetProjectControls();
  IsChanged = false;
  fTimerDelay = 0;
  PostShowWorkArea();
  UpdateCommandStates();
  SelectAnalysisItem();
  return true;
}

void TFormMain::FileCloseExecute() {
  // A running fit stores its result into the project when it ends.
  if (FFitRunning) return;
  if (QuerySaveChanges()) {
    VertLineAnalysis = nullptr;
    // The quick check shows a depth of the project that goes.
    FPageAnalysis->CloseQuickCheck();
    FProject.reset();
    for (TMainPage* page : FPages)
      if (page) page->ProjectReplaced();
    // No page keeps anything of the project that went.
    SetProjectControls();
    IsChanged = false;
    Filename.clear();
    setWindowTitle(kProgramTitle);
    HintPopup->hide();
    // The welcome face is queued and shows after this command returns.
    PostShowWelcome();
  }
  UpdateCommandStates();
}

bool TFormMain::WriteProject(const QString& AFilename) {
  TWaitCursor wait;
  try {
    // CreateBackup decides whether SaveProjectFile keeps a backup of the previous file.
    SaveProjectFile(*Project(), AFilename, CreateBackup);
    return true;
  } catch (const std::exception& e) {
    // Every failure of a save is the project's (its backup's is said in the
    // reason): the project is named once.
    const auto* refused = dynamic_cast<const ESafeWriteError*>(&e);
    Prompts().MessageDlg(WriteFailedText(AFilename, refused ? refused->Reason() : QString::fromUtf8(e.what())),
                         mtError, mbOK);
    return false;
  }
}

bool TFormMain::FileSaveExecute() {
  // Without a project there is nothing to save, which counts as success for callers.
  if (!Project()) return true;
  // A project that was never saved goes to Save As.
  if (Filename.isEmpty()) return FileSaveAsExecute();
  // A failed write leaves IsChanged set, so QuerySaveChanges asks again.
  if (!WriteProject(Filename)) return false;
  AddToRecentFiles(Filename);
  IsChanged = false;
  return true;
}

bool TFormMain::FileSaveAsExecute() {
  if (!Project()) return true;
  QString f;
  // Without a working folder the bare name lets the dialog start in its own
  // folder; QDir("") would prefix it with "./".
  const QString untitled = NoName() + QStringLiteral(".DWQ");
  // Example: with WorkDir "/data" and English texts, the suggestion is "/data/NoName.DWQ".
  const QString suggested =
      !Filename.isEmpty() ? Filename : (WorkDir.isEmpty() ? untitled : QDir(WorkDir).filePath(untitled));
  // FServices.SaveFileName, when set, replaces the file dialog.
  if (FServices.SaveFileName) {
    f = FServices.SaveFileName(this, suggested);
  } else {
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral("Quenlark DWQ (*.DWQ)"));
    dlg.setDefaultSuffix(QStringLiteral("DWQ"));
    dlg.selectFile(suggested);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) f = dlg.selectedFiles().first();
  }
  // Cancelling the dialog counts as not saved.
  if (f.isEmpty()) return false;
  return FileSaveAsAccept(f);
}

bool TFormMain::FileSaveAsAccept(const QString& AFilename) {
  // The name is made absolute before writing, so the caption, the recent list and HoldsFile see
  // the same path.
  const QString f = QFileInfo(UserFilePath(AFilename)).absoluteFilePath();
  if (!WriteProject(f)) return false;
  // Filename changes only after the write succeeded.
  Filename = f;
  SetCaption(BaseName(Filename));
  AddToRecentFiles(Filename);
  IsChanged = false;
  return true;
}

bool TFormMain::QuerySaveChanges() {
  // Without a project or changes, closing may go ahead.
  if (!Project() || !IsChanged) return true;
  const QString name = BaseName(Filename.isEmpty() ? NoName() : Filename);
  int answer = mrCancel;
  do {
    answer = Prompts().MessageDlg(
        InterfaceText("Änderungen speichern?", "Save changes?") + QStringLiteral("\n\n") +
            InterfaceText("Die Datei \"%1\" wurde geändert.", "The file \"%1\" has been changed.").arg(name),
        mtConfirmation, mbYes | mbNo | mbCancel);
    // Both branches save; when the name is empty, FileSaveExecute itself would go to Save As.
    if (answer == mrYes) Filename.isEmpty() ? FileSaveAsExecute() : FileSaveExecute();
  } while (answer == mrYes && IsChanged);
  // Closing the message without an answer (mrNone) counts as cancel.
  return answer != mrCancel && answer != mrNone;
}

void TFormMain::closeEvent(QCloseEvent* e) {
  if (FFitRunning) {
    // The window cannot be closed while a fit runs, because the fit stores its result into the
    // project.
    e->ignore();
    return;
  }
  bool may = true;
  // QuerySaveChanges runs through Guarded, so an exception while saving is reported.
  Guarded([&] { may = QuerySaveChanges(); });
  if (!may) {
    e->ignore();
    return;
  }
  VertLineAnalysis = nullptr;
  HintPopup->hide();
  // The toolbar layout is saved only once the window will really close.
  SaveToolbarLayout();
  // The quick check belongs to this window: it must not keep the program
  // running once the window is closed.
  FPageAnalysis->CloseQuickCheck();
  e->accept();
}

void TFormMain::AddToRecentFiles(const QString& AFilename) {
  try {
    // The stored list is read again first, so entries added by other instances are kept.
    FFileInfolist.CreateFromRegistry();
    FFileInfolist.AddFile(AFilename, Project() ? Project()->Name : QString());
    FFileInfolist.WriteToRegistry();
  } catch (const std::exception& e) {
    // The list is a convenience: a settings file that cannot be written must
    // not make a save look failed.
    qWarning("%s", e.what());
  }
  FillRecentFilesList();
  // Other instances are told that the recent files changed.
  FBus->Broadcast(TInstanceBus::FilesChanged);
}

void TFormMain::FillWelcomeList(QListWidget* AList, TFileInfolist& AEntries, bool ANewestFirst, bool AWithDate) {
  AList->clear();
  const QFontMetrics fm(AList->font());
  // The elide width keeps 30 pixels for the frame and scroll bar, and never drops below 100.
  const int width = std::max(100, AList->viewport()->width() - 30);
  const int n = AEntries.Count();
  for (int k = 0; k < n; ++k) {
    // Recent files are listed newest first by reading the stored order backwards; examples keep
    // their stored order.
    TFileListInfo* e = AEntries.Items(ANewestFirst ? n - 1 - k : k);
    QString caption = e->ProjectName().isEmpty() ? NoProjectNameText() : e->ProjectName();
    if (AWithDate && e->DateModified().isValid())
      caption += QStringLiteral(" (%1 %2)").arg(InterfaceText("Bearbeitet am", "Modified on"),
                                                InterfaceDateText(e->DateModified().date()));
    // The path is shortened in the middle to fit the width, and the tooltip keeps the full path.
    const QString path = fm.elidedText(QDir::toNativeSeparators(e->Filename()), Qt::ElideMiddle, width);
    auto* item = new QListWidgetItem(caption + QLatin1Char('\n') + path, AList);
    item->setData(kFilenameRole, e->Filename());
    item->setToolTip(QDir::toNativeSeparators(e->Filename()));
    // The size hint uses the same width, so the two text lines keep a fixed item height.
    item->setSizeHint(QSize(width, kWelcomeItemHeight));
  }
}

void TFormMain::FillRecentFilesList() {
  try {
    FFileInfolist.CreateFromRegistry();
  } catch (const std::exception&) {
    // An unreadable store shows an empty list instead of failing.
    FFileInfolist.Clear();
  }
  FillWelcomeList(RecentList, FFileInfolist, true, true);
}

void TFormMain::FillExamplesList() {
  try {
    FExampleFileList.CreateFromRegistry();
  } catch (const std::exception&) {
    FExampleFileList.Clear();
  }
  FillWelcomeList(ExamplesList, FExampleFileList, false, false);
}

// This refills from the entries already loaded, without reading the store again.
void TFormMain::LayOutWelcomeLists() {
  FillWelcomeList(RecentList, FFileInfolist, true, true);
  FillWelcomeList(ExamplesList, FExampleFileList, false, false);
}

void TFormMain::AutoSaveTimerTimer() {
  if (!AutoSave || !Project()) return;
  // A save or its question while a fit or a dialog runs would interfere with it, so the tick waits
  // for RetryWhenIdle.
  if (Busy()) {
    // A save or its question inside a running fit or dialog would race it.
    if (!FAutoSavePending) {
      FAutoSavePending = true;
      QTimer::singleShot(1000, this, [this] { RetryWhenIdle(); });
    }
    return;
  }
  ++fTimerDelay;
  // The configured delay counts minutes. Example: a delay of 5 saves on every fifth tick, and a
  // delay of zero or less saves on every tick.
  if (fTimerDelay < std::max(1, ::AutoSaveTimer)) return;
  fTimerDelay = 0;
  Guarded([this] {
    // A project with a file is saved silently; one without a file asks first and goes to Save As
    // only after "Yes".
    if (!Filename.isEmpty())
      FileSaveExecute();
    else if (Prompts().MessageDlg(Msg(457), mtInformation, mbYes | mbNo) == mrYes)
      FileSaveAsExecute();
  });
}
