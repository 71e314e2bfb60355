#include "mainwindow/MainImport.h"

#include "dialogs/HelpViewer.h"
#include "dialogs/ImportDataDlg.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/MainHelp.h"
#include "mainwindow/MainPage.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/PageTest.h"
#include "mainwindow/RemoteImport.h"
#include "mainwindow/ZorvLoggerImport.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/SeriesObj.h"
#include "model/WellObj.h"
#include "model/ZorvObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/core/UserFiles.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

namespace {
constexpr TMainPageIndex kImportPages[3] = {pgDischarge, pgHeat, pgTemperature};

QString DataFilter() {
  return InterfaceText("Alle unterstützten Dateien", "All supported files") +
         QStringLiteral(" (*.TXT *.ASC *.CSV *.XLS *.XLSX *.txt *.asc *.csv *.xls *.xlsx);;") +
         InterfaceText("Textdatei", "Text file") + QStringLiteral(" (*.TXT *.ASC *.CSV *.txt *.asc *.csv);;") +
         InterfaceText("Excel-Datei", "Excel file") + QStringLiteral(" (*.XLS *.XLSX *.xls *.xlsx)");
}

QString LoggerFilter() {
  // Logger exports come as .txt as often as .csv; the wizard reads both.
  return InterfaceText("Textdateien", "Text files") + QStringLiteral(" (*.txt *.csv *.asc *.TXT *.CSV *.ASC);;") +
         QStringLiteral("Tolv-Logger (*.xls *.XLS);;") + InterfaceText("Alle Dateien", "All files") +
         QStringLiteral(" (*)");
}

bool IsXls(const QString& AFile) {
  return QFileInfo(AFile).suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0;
}

// The one local file of a drop; empty when there are more, none, or remote ones.
QStringList LocalFiles(const QMimeData* AData) {
  QStringList files;
  if (!AData || !AData->hasUrls()) return files;
  for (const QUrl& u : AData->urls()) files << (u.isLocalFile() ? UserFilePath(u.toLocalFile()) : QString());
  return files;
}

// Asks for a new or an existing Korvane file with the platform's dialogs.
TImportServices::TKorvaneTarget AskKorvaneTarget(QWidget* AParent) {
  TImportServices::TKorvaneTarget t;
  QMessageBox box(AParent);
  box.setWindowTitle(InterfaceText("Sonde an Korvane senden", "Send borehole to Korvane"));
  box.setText(InterfaceText("Sonde in neuer oder bestehender Korvane-Datei erstellen?",
                            "Create the borehole in a new or an existing Korvane file?"));
  box.setInformativeText(InterfaceText("Speicherort bestimmen", "Choose where to save"));
  QPushButton* newFile = box.addButton(InterfaceText("Neue Datei erstellen", "Create a new file"), QMessageBox::AcceptRole);
  QPushButton* existing =
      box.addButton(InterfaceText("Bestehende Datei verwenden", "Use an existing file"), QMessageBox::AcceptRole);
  box.addButton(InterfaceText("Vorgang abbrechen", "Cancel"), QMessageBox::RejectRole);
  auto* open = new QCheckBox(InterfaceText("Datei nach dem Erstellen öffnen", "Open the file afterwards"), &box);
  box.setCheckBox(open);
  box.exec();
  if (box.clickedButton() != newFile && box.clickedButton() != existing) return t;
  t.NewFile = box.clickedButton() == newFile;
  t.OpenAfterwards = open->isChecked();
  const QString filter = QStringLiteral("Korvane Datei (*.kvn *.KVN)");
  t.File = t.NewFile ? QFileDialog::getSaveFileName(AParent, QString(), QString(), filter)
                     : QFileDialog::getOpenFileName(AParent, QString(), QString(), filter);
  t.Chosen = !t.File.isEmpty();
  return t;
}
}  // namespace

TMainImport::TMainImport(TFormMain* AMain) : QObject(AMain), FMain(AMain) {
  const auto action = [this](const std::function<void()>& run) {
    auto* a = new QAction(FMain);
    connect(a, &QAction::triggered, this, [this, run] {
      try {
        run();
      } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        Prompts().MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
      }
    });
    return a;
  };
  FileDataImport = action([this] { FileDataImportExecute(); });
  FileDataLoggerImport = action([this] { FileDataLoggerImportExecute(); });
  ToolsSendToKorvane = action([this] { ToolsSendToKorvaneExecute(); });

  // "Import" stands in the file menu before its last group (exit).
  Import1 = new QMenu(FMain);
  Import1->addAction(FileDataImport);
  Import1->addAction(FileDataLoggerImport);
  QAction* before = FMain->FileExit;
  const QList<QAction*> fileActions = FMain->MenuFile->actions();
  const int exitAt = static_cast<int>(fileActions.indexOf(FMain->FileExit));
  if (exitAt > 0 && fileActions[exitAt - 1]->isSeparator()) before = fileActions[exitAt - 1];
  FMain->MenuFile->insertMenu(before, Import1);
  // Whether the file import can run is decided each time the menu opens.
  connect(Import1, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });

  FSendSeparator = FMain->MenuExtras->insertSeparator(FMain->MenuLanguage->menuAction());
  FMain->MenuExtras->insertAction(FSendSeparator, ToolsSendToKorvane);
  FMain->FileDataLoggerImport = FileDataLoggerImport;
  SetKorvaneApp({});

  AttachPageButtons();
  if (QLabel* zone = FMain->PageTest() ? FMain->PageTest()->LoggerDropZone : nullptr) {
    zone->setAcceptDrops(true);
    zone->installEventFilter(this);
  }
  Retranslate();
}

void TMainImport::AttachPageButtons() {
  for (int i = 0; i < 3; ++i) {
    TMainPage* page = FMain->Page(kImportPages[i]);
    TDataGrid* grid = page ? page->DataGrid() : nullptr;
    auto* lay = grid && grid->parentWidget() ? qobject_cast<QBoxLayout*>(grid->parentWidget()->layout()) : nullptr;
    if (!lay) continue;
    auto* b = new QToolButton(grid->parentWidget());
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(b);
    menu->addAction(FileDataImport);
    menu->addAction(FileDataLoggerImport);
    b->setMenu(menu);
    connect(b, &QToolButton::clicked, FileDataImport, &QAction::trigger);
    lay->insertWidget(lay->indexOf(grid), b, 0, Qt::AlignLeft);
    FButtons[i] = b;
  }
}

QToolButton* TMainImport::ImportButton(int APage) const {
  for (int i = 0; i < 3; ++i)
    if (kImportPages[i] == APage) return FButtons[i];
  return nullptr;
}

void TMainImport::Retranslate() {
  Import1->setTitle(InterfaceText("Import", "Import"));
  FileDataImport->setText(InterfaceText("Daten importieren...", "Import data..."));
  FileDataImport->setStatusTip(InterfaceText("Import von Excel- oder Textdateien", "Import Excel or text files"));
  FileDataLoggerImport->setText(InterfaceText("Loggerdaten importieren...", "Import logger data..."));
  FileDataLoggerImport->setStatusTip(
      InterfaceText("Import von Textdateien mit Datum/Uhrzeit", "Import text files with date and time"));
  ToolsSendToKorvane->setText(InterfaceText("Sonde an Korvane senden...", "Send borehole to Korvane..."));
  ToolsSendToKorvane->setStatusTip(
      InterfaceText("Erstellt eine Ausbauskizze in Korvane", "Draws a construction sketch in Korvane"));
  for (QToolButton* b : FButtons)
    if (b) b->setText(InterfaceText("Importieren", "Import"));
}

TDWQ* TMainImport::ActiveDWQ() const {
  return FMain->Project() ? dynamic_cast<TDWQ*>(FMain->Project()->ActiveTest) : nullptr;
}

TDWQ* TMainImport::ActiveThermalResponseTest() const {
  return FMain->Project() ? ThermalResponseTest(FMain->Project()->ActiveTest) : nullptr;
}

bool TMainImport::FileImportPage() const {
  const int page = FMain->CurrentPage();
  // Only a page the test's kind shows: a depth-profile test has no flow or
  // temperature series of its own, only its heating power.
  return (page == pgDischarge || page == pgHeat || page == pgTemperature) &&
         FMain->PageVisible(static_cast<TMainPageIndex>(page));
}

void TMainImport::UpdateCommandStates() {
  TProject* p = FMain->Project();
  const bool test = p && p->ActiveTest;
  Import1->setEnabled(p != nullptr);
  FileDataImport->setEnabled(ActiveDWQ() && FileImportPage());
  // The logger import has a branch for either kind of test.
  FileDataLoggerImport->setEnabled(test);
  ToolsSendToKorvane->setEnabled(ActiveThermalResponseTest() != nullptr);
  for (QToolButton* b : FButtons)
    if (b) b->setEnabled(ActiveDWQ() != nullptr);
  // The analysis list's task items follow their commands.
  if (FMain->PageAnalysis()) FMain->PageAnalysis()->UpdateAnalysisActions();
}

void TMainImport::SetKorvaneApp(TKVAppFactory AFactory) {
  Services.KorvaneApp = std::move(AFactory);
  const bool offered = static_cast<bool>(Services.KorvaneApp);
  ToolsSendToKorvane->setVisible(offered);
  FSendSeparator->setVisible(offered);
  // The analysis list offers the command as a task only where it runs.
  FMain->ToolsSendToKorvane = offered ? ToolsSendToKorvane : nullptr;
}

TFormImportData& TMainImport::Wizard() {
  if (!FWizard) FWizard = new TFormImportData(FMain);
  return *FWizard;
}

QString TMainImport::ImportFolder() const {
  if (!FLastImportFolder.isEmpty()) return FLastImportFolder;
  if (!FMain->Filename.isEmpty()) return QFileInfo(FMain->Filename).absolutePath();
  return WorkDir;
}

QString TMainImport::OpenFile(const QString& ACaption, const QString& AFilter) {
  const QString folder = ImportFolder();
  const QString file =
      UserFilePath(Services.OpenFileName ? Services.OpenFileName(FMain, ACaption, folder, AFilter)
                                         : QFileDialog::getOpenFileName(FMain, ACaption, folder, AFilter));
  if (!file.isEmpty()) FLastImportFolder = QFileInfo(file).absolutePath();
  return file;
}

// ---------------------------------------------------------------------------
// File import of one series

void TMainImport::FileDataImportExecute() {
  TDWQ* t = ActiveDWQ();
  if (!t || !FileImportPage()) return;
  const int page = FMain->CurrentPage();
  TDatalist* list = nullptr;
  if (page == pgDischarge)
    list = t->Flow.get();
  else if (page == pgHeat)
    list = t->HeatPower.get();
  else if (auto* temp = dynamic_cast<TPageTemperature*>(FMain->Page(pgTemperature)))
    list = temp->SelectedTemperatures();
  if (!list) return;
  const QString file = OpenFile(InterfaceText("Daten importieren", "Import data"), DataFilter());
  if (file.isEmpty()) return;
  // The list reads into temporaries and keeps its points when the file has no
  // usable row; it has then told the user why.
  if (!list->ImportFile(file)) return;
  // Imported power is a measured series, as imported flow is (the flow list
  // says so itself); a constant power would leave the points unused.
  if (page == pgHeat) t->HeatPower->Constant = false;
  // The temperatures' matrix reads the flow as well: rebuild them all.
  t->RefreshAllSeriesMtx();
  FMain->Page(static_cast<TMainPageIndex>(page))->RefreshPage();
  FMain->SetChanged();
}

// ---------------------------------------------------------------------------
// Logger import

void TMainImport::PresetWizard(TDWQ& t, bool AKeepFileUnits) {
  TFormImportData& w = Wizard();
  w.SetTimeUnit(t.Unit_T);
  // The wizard keeps the columns of the last import, and a column taken again
  // with another unit than the one it was read in would be converted wrongly
  // without a word: the units stay with the columns once they were chosen.
  if (!(AKeepFileUnits && FWizardFileUnitsChosen)) {
    w.SetFlowUnit(t.Unit_Dis);
    w.SetPowerUnit(t.Unit_Power);
    w.SetTemperatureUnit(t.Unit_Temperature);
    w.SetRef1Unit(t.Unit_Temperature);
  }
  FWizardFileUnitsChosen = true;
  const QDateTime start = OleToDateTime(t.Date);
  if (start.isValid()) w.DateTimeZero->setDateTime(start);
  w.DateTimeZeroChange();
}

static void SetWizardTargets(TFormImportData& w, TDWQ* t) {
  w.SetFlow(t ? t->Flow.get() : nullptr);
  w.SetPower(t ? t->HeatPower.get() : nullptr);
  w.SetTemperature(t ? t->Temperature.get() : nullptr);
  w.SetRef1(t ? t->Ref1.get() : nullptr);
  w.SetRef2(t ? t->Ref2.get() : nullptr);
}

void TMainImport::ImportCommitted(TDWQ& t) {
  t.Date = DateTimeToOle(Wizard().DateTimeZero->dateTime());
  FMain->PageTest()->SetTestControls();
  t.RefreshAllSeriesMtx();
  FMain->PageRefreshExecute();
  FMain->SetChanged();
}

void TMainImport::DepthProfileImport(TZorv& ATest, const QString& AFile) {
  // The preview has told the user about anything that kept the file out.
  if (!ImportZorvLoggerFile(FMain, ATest, AFile)) return;
  FMain->PageTest()->SetTestControls();
  // The refresh fills the shown page afresh; the data page sizes its columns
  // to the imported texts whenever it fills its grid.
  FMain->PageRefreshExecute();
  FMain->SetChanged();
}

void TMainImport::FileDataLoggerImportExecute() {
  TProject* p = FMain->Project();
  if (!p || !p->ActiveTest) return;
  const QString file = OpenFile(InterfaceText("Loggerdaten importieren", "Import logger data"), LoggerFilter());
  if (file.isEmpty()) return;
  if (TZorv* zorv = p->ActiveZorv()) {
    DepthProfileImport(*zorv, file);
    return;
  }
  TDWQ* t = ActiveDWQ();
  if (!t) return;
  TFormImportData& w = Wizard();
  PresetWizard(*t, true);
  int result = QDialog::Rejected;
  try {
    w.Prepare(file);
    SetWizardTargets(w, t);
    result = Services.RunWizard ? Services.RunWizard(w) : w.exec();
  } catch (...) {
    SetWizardTargets(w, nullptr);
    throw;
  }
  SetWizardTargets(w, nullptr);
  if (result != QDialog::Accepted) return;
  if (w.CommittedPoints() == 0) {
    Prompts().MessageDlg(
        InterfaceText("Aus der Datei %1 wurde kein Messwert gelesen. Die Messreihen bleiben unverändert. Gelesen "
                      "werden nur Zeilen nach dem Versuchsbeginn der ersten Seite; prüfen Sie ihn, das Datumsformat, "
                      "die Spalten und das Dezimaltrennzeichen.",
                      "No value was read from the file %1. The series are left as they were. Only rows after the "
                      "test start of the first page are read; check it, the date format, the columns and the "
                      "decimal separator.")
            .arg(QFileInfo(file).fileName()),
        mtInformation, mbOK);
    return;
  }
  ImportCommitted(*t);
}

// ---------------------------------------------------------------------------
// Dropped logger file

bool TMainImport::DropFileTarget1Drop(const QStringList& AFiles) {
  if (AFiles.size() != 1 || AFiles[0].isEmpty() || !IsXls(AFiles[0])) return false;
  // A block logger fills inlet, return, flow and power: series of a thermal
  // response test, which a depth-profile test does not keep.
  TDWQ* t = ActiveThermalResponseTest();
  if (!t) return false;
  const QString file = AFiles[0];
  TFormImportData& w = Wizard();
  // The user sees no unit here: what the file does not state is in the test's units.
  PresetWizard(*t, false);
  SetWizardTargets(w, t);
  bool ok = false;
  try {
    ok = w.ImportTolvLogger(file);
  } catch (const std::exception&) {
    // An unreadable file is a failed import like any other.
    QGuiApplication::restoreOverrideCursor();
    ok = false;
  }
  SetWizardTargets(w, nullptr);
  const QString name = file.toHtmlEscaped();
  if (ok) {
    // The wizard wrote the lists only on success; the test follows it.
    ImportCommitted(*t);
    Prompts().MessageDlg(
        QStringLiteral("<p align=\"center\">%1</p><p align=\"center\"><b>%2</b></p><p align=\"center\">%3</p>")
            .arg(InterfaceText("Daten aus", "Data from").toHtmlEscaped(), name,
                 InterfaceText("erfolgreich importiert.", "imported successfully.").toHtmlEscaped()),
        mtInformation, mbOK);
  } else {
    // The help on the logger file's layout is one choice away.
    constexpr int kCallHelp = 100;
    const int answer = Prompts().TaskDialog(
        InterfaceText("Loggerdatei importieren", "Import logger file"),
        QStringLiteral("<p>%1</p>")
            .arg(InterfaceText("Die Datei %1 konnte nicht importiert werden.", "The file %1 could not be imported.")
                     .toHtmlEscaped()
                     .arg(name)),
        InterfaceText("Loggerdateien mit der Endung .xls enthalten je Messzeitpunkt einen Block aus "
                      "Datum und Uhrzeit und den Zeilen der Messwerte.",
                      "Logger files with the extension .xls hold one block per point in time: date and "
                      "time, then a line per measured value.")
            .toHtmlEscaped(),
        mtError,
        {{QStringLiteral("OK"), mrOk},
         {InterfaceText("Hilfe zum Dateiformat...", "Help on the file format..."), kCallHelp}},
        mrOk);
    if (answer == kCallHelp && FMain->Help()) FMain->Help()->ShowHelp(HelpContextLoggerFile);
  }
  return true;
}

bool TMainImport::eventFilter(QObject* watched, QEvent* e) {
  if (FMain->PageTest() && watched == FMain->PageTest()->LoggerDropZone) {
    if (e->type() == QEvent::DragEnter) {
      auto* de = static_cast<QDragEnterEvent*>(e);
      const QStringList files = LocalFiles(de->mimeData());
      if (files.size() == 1 && IsXls(files[0]) && ActiveThermalResponseTest()) de->acceptProposedAction();
      return true;
    }
    if (e->type() == QEvent::Drop) {
      auto* de = static_cast<QDropEvent*>(e);
      if (DropFileTarget1Drop(LocalFiles(de->mimeData()))) de->acceptProposedAction();
      return true;
    }
  }
  return QObject::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// Borehole to the sister program

void TMainImport::ToolsSendToKorvaneExecute() {
  if (!Services.KorvaneApp) return;
  TDWQ* t = ActiveThermalResponseTest();
  TBorehole* b = t ? t->TestBorehole() : nullptr;
  if (!b) return;
  const TImportServices::TKorvaneTarget target =
      Services.ChooseKorvaneTarget ? Services.ChooseKorvaneTarget(FMain) : AskKorvaneTarget(FMain);
  if (!target.Chosen) return;
  try {
    std::unique_ptr<IKVApp> app = Services.KorvaneApp();
    if (!app) throw std::runtime_error("no application");
    SendBoreholeToKorvane(*app, *FMain->Project(), *b, target.NewFile, target.File);
  } catch (const std::exception&) {
    Prompts().MessageDlg(InterfaceText("Beim Erstellen der Sonde in Korvane ist ein Fehler aufgetreten",
                                       "An error occurred while creating the borehole in Korvane"),
                         mtError, mbOK);
    return;
  }
  if (!target.OpenAfterwards) return;
  if (Services.OpenWithDesktop)
    Services.OpenWithDesktop(target.File);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(target.File));
}
