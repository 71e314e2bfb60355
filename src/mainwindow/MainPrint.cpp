#include "mainwindow/MainPrint.h"

#include "graphics/VomkChart.h"
#include "graphics/VomkChartLine.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageReport.h"
#include "mainwindow/PageSiteplan.h"
#include "mainwindow/SiteplanGeometry.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/SitePlan.h"
#include "platform/core/Prompts.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"
#include "platform/ui/CommandIcons.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/SafePdf.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <memory>

TMainPrint::TMainPrint(TFormMain* AMain)
    : QObject(AMain), FMain(AMain), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  FPrintInfo = new TPrintInfo(this, MakeQPrinterCapsSource(FPrinter.get()));
  FilePrint = new QAction(this);
  FilePrint->setObjectName(QStringLiteral("FilePrint"));
  FilePrint->setShortcut(QKeySequence::Print);
  FilePrint->setIcon(PrintCommandIcon());
  FilePrintSetup = new QAction(this);
  FilePrintSetup->setObjectName(QStringLiteral("FilePrintSetup"));
  connect(FilePrint, &QAction::triggered, this, [this] {
    try {
      FilePrintExecute();
    } catch (const std::exception& e) {
      Prompts().MessageDlg(QString::fromLocal8Bit(e.what()), mtError, mbOK);
    }
  });
  connect(FilePrintSetup, &QAction::triggered, this, [this] {
    try {
      FilePrintSetupExecute();
    } catch (const std::exception& e) {
      Prompts().MessageDlg(QString::fromLocal8Bit(e.what()), mtError, mbOK);
    }
  });
  Retranslate();
}

TMainPrint::~TMainPrint() = default;

void TMainPrint::Retranslate() {
  FilePrint->setText(InterfaceText("Drucken...", "Print..."));
  FilePrint->setToolTip(InterfaceText("Drucken", "Print"));
  FilePrintSetup->setText(InterfaceText("&Druckereinstellungen...", "&Printer settings..."));
}

void TMainPrint::UpdateCommandStates() {
  const bool p = FMain->Project() != nullptr;
  // The pages that have something to print; the report page decides by its
  // checks when the command runs.
  const int page = FMain->CurrentPage();
  FilePrint->setEnabled(p && (page == pgAnalysis || page == pgTemperature || page == pgReport ||
                              page == pgSiteplan || page == pgTest));
  FilePrintSetup->setEnabled(true);
}

TReportLayout TMainPrint::Layout() const {
  // The paper as the printer's page layout has it (a PDF printer has no
  // metrics of its own to report).
  const QSizeF mm = FPrinter->pageLayout().fullRect(QPageLayout::Millimeter).size();
  const int w = static_cast<int>(std::lround(mm.width() * 10)), h = static_cast<int>(std::lround(mm.height() * 10));
  TReportLayout l = TReportLayout::FromSettings(w > 0 ? w : FPrintInfo->PaperSizeHorz(), h > 0 ? h : FPrintInfo->PaperSizeVert());
  const TTest* t = FMain->Project() ? FMain->Project()->ActiveTest : nullptr;
  l.TimeFormat = TimeFormat(t);
  l.PowerFormat = PowerFormat(t);
  return l;
}

QString TMainPrint::PrinterName() const {
  if (FPrinter->outputFormat() == QPrinter::PdfFormat || FPrinter->printerName().isEmpty())
    return InterfaceText("PDF-Datei (kein Drucker installiert)", "PDF file (no printer installed)");
  return FPrinter->printerName();
}

bool TMainPrint::PrinterInstalled() const {
  if (Services.HasPrinter) return Services.HasPrinter();
  return !QPrinterInfo::availablePrinterNames().isEmpty();
}

TReportChart TMainPrint::ChartFor(TAnalysis* A) {
  TReportChart r;
  TPageAnalysis* page = FMain->PageAnalysis();
  if (!page || !A) return r;
  page->SetAnalysisControls(A);
  TVomkChartTriple* chart = page->Chart;
  r.Width = chart->ChartWidthAuto() ? Layout().PrintWidth() : chart->ChartWidth();
  r.Height = chart->ChartHeightAuto() ? 1300 : chart->ChartHeight();
  r.MarginLeft = chart->MarginLeft();
  QPointer<TPageAnalysis> guard(page);
  r.Draw = [guard, A, w = r.Width, h = r.Height](TCanvas* c) {
    if (!guard) return;
    TVomkChartTriple* ch = guard->Chart;
    // The page's size and look for this drawing only; the chart on the
    // analysis page stays as it was.
    const int ow = ch->ChartWidth(), oh = ch->ChartHeight();
    const bool marks = ch->DrawTimeMarkings();
    const bool fit = ch->FitLine()->Visible();
    ch->SetChartWidth(w);
    ch->SetChartHeight(h);
    ch->SetDrawTimeMarkings(false);
    ch->FitLine()->SetVisible(false);
    struct TRestore {
      TVomkChartTriple* ch;
      int ow, oh;
      bool marks, fit;
      ~TRestore() {
        ch->SetChartWidth(ow);
        ch->SetChartHeight(oh);
        ch->SetDrawTimeMarkings(marks);
        ch->FitLine()->SetVisible(fit);
      }
    } restore{ch, ow, oh, marks, fit};
    ch->Draw(c);
    guard->DrawAnalysisSeries(A, c);
  };
  return r;
}

std::vector<TReportItem> TMainPrint::ItemsOfShownPage() const {
  TProject* p = FMain->Project();
  if (!p) return {};
  TDWQ* test = dynamic_cast<TDWQ*>(p->ActiveTest);
  switch (FMain->CurrentPage()) {
    case pgAnalysis: {
      TAnalysis* a = FMain->PageAnalysis() ? FMain->PageAnalysis()->ActiveAnalysis() : nullptr;
      if (a) return {{rkAnalysis, a, nullptr, a->Name}};
      return {};
    }
    case pgTemperature:
      if (test) return {{rkData, nullptr, test, InterfaceText("Messungen", "Measurements")}};
      return {};
    case pgReport:
      if (auto* r = dynamic_cast<TPageReport*>(FMain->Page(pgReport))) return r->CheckedReports();
      return {};
    case pgSiteplan: return {{rkMap, nullptr, nullptr, Msg(322)}};
    // The test page prints the wells it lists.
    case pgTest: return {{rkWells, nullptr, nullptr, InterfaceText("Sonden", "Boreholes")}};
    default: return {};
  }
}

void TMainPrint::PrepareMapReport() {
  TProject* p = FMain->Project();
  if (!p) return;
  auto* page = dynamic_cast<TPageSiteplan*>(FMain->Page(pgSiteplan));
  if (page) page->UpdateLayout();
  // The report is printed on the paper chosen for this printer, which need not
  // be the paper the site plan page lays itself out on.
  if (page && (p->MapWidthAuto || p->MapHeightAuto)) {
    TSiteplanPaper paper = page->Paper();
    const TReportLayout l = Layout();
    paper.PaperWidth = l.PaperWidth;
    paper.PaperHeight = l.PaperHeight;
    ApplyAutoMapSize(*p, paper);
  }
  // The plan's page has no tab, so nobody can move a plan that cuts or misses
  // its boreholes: the report scales it to them. One that shows every borehole
  // whole is printed as placed.
  FitSitePlanToBoreholes(*p);
  // The contour grid is laid out on the plan as it is printed: its size and
  // frame are final only now.
  p->PrepareContourMap();
}

void TMainPrint::FilePrintExecute() { PrintReportItems(ItemsOfShownPage()); }

bool TMainPrint::PrintReportItems(const std::vector<TReportItem>& AItems) {
  LastResult = {};
  if (AItems.empty() || !FMain->Project()) return false;
  QWidget* parent = FMain;
  if (!PrinterInstalled()) {
    QString suggested = FMain->Filename.isEmpty() ? QStringLiteral("DWQ") : QFileInfo(FMain->Filename).completeBaseName();
    suggested = QDir(FMain->Filename.isEmpty() ? QDir::homePath() : QFileInfo(FMain->Filename).absolutePath())
                    .filePath(suggested + QStringLiteral(".pdf"));
    const QString file =
        Services.PdfFileName
            ? Services.PdfFileName(parent, suggested)
            : QFileDialog::getSaveFileName(parent, InterfaceText("Als PDF drucken", "Print to PDF"), suggested,
                                           QStringLiteral("PDF (*.pdf *.PDF)"));
    if (file.isEmpty()) return false;
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
    FPrinter->setOutputFileName(file);
  } else {
    const bool go = Services.PrintDialog ? Services.PrintDialog(*FPrinter, parent) : [&] {
      QPrintDialog dlg(FPrinter.get(), parent);
      return dlg.exec() == QDialog::Accepted;
    }();
    if (!go) return false;
  }
  FPrintInfo->GetInfo();

  TWaitCursor wait;
  QStatusBar* bar = FMain->statusBar();
  bar->showMessage(InterfaceText("Drucken...", "Printing..."));
  auto* progress = new QProgressBar(bar);
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);
  bar->addWidget(progress);
  struct TStatusRestore {
    QStatusBar* bar;
    QProgressBar* progress;
    ~TStatusRestore() {
      bar->removeWidget(progress);
      delete progress;
      bar->clearMessage();
    }
  } restoreStatus{bar, progress};

  if (std::any_of(AItems.begin(), AItems.end(), [](const TReportItem& i) { return i.Kind == rkMap; }))
    PrepareMapReport();
  FPages.Layout = Layout();
  // What the closed file or print dialog covered is drawn again before the
  // pages take the window's thread.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // A job that takes a while shows its pages in a dialog that keeps the
  // window drawn and can stop the job; the window takes no input meanwhile.
  std::unique_ptr<QProgressDialog> dialog;
  QElapsedTimer clock;
  clock.start();
  const auto pageDone = [&](int done, int total) {
    progress->setValue(total > 0 ? 100 * done / total : 100);
    const qint64 elapsed = clock.elapsed();
    if (!dialog && (Services.ShowProgress ? Services.ShowProgress(elapsed) : elapsed >= 400)) {
      dialog = std::make_unique<QProgressDialog>(FMain);
      dialog->setObjectName(QStringLiteral("PrintProgress"));
      dialog->setWindowTitle(InterfaceText("Drucken", "Print"));
      dialog->setCancelButtonText(InterfaceText("Abbrechen", "Cancel"));
      dialog->setWindowModality(Qt::ApplicationModal);
      dialog->setAutoReset(false);
      dialog->setAutoClose(false);
      dialog->setMinimumDuration(0);
      dialog->show();
    }
    if (!dialog) return true;
    dialog->setMaximum(std::max(total, 1));
    dialog->setLabelText(InterfaceText("%1 von %2 Seiten gedruckt", "%1 of %2 pages printed").arg(done).arg(total));
    dialog->setValue(std::min(done, std::max(total, 1)));
    QCoreApplication::processEvents();
    return !dialog->wasCanceled();
  };
  // A document counts as drawn when it holds a page: one whose every report
  // failed, or that was stopped, is no printout to replace an earlier file with.
  const auto print = [&](QPagedPaintDevice& ADevice) {
    LastResult = PrintReports(ADevice, FPages, FMain->Project(), AItems,
                              [this](TAnalysis* A) { return ChartFor(A); }, pageDone);
    return LastResult.Started && LastResult.Pages > 0 && !LastResult.Cancelled;
  };
  // A PDF file is written beside the chosen one and takes its name only when
  // the document is complete.
  const QString pdf = PdfOutputFile(*FPrinter);
  QString writeError;
  if (pdf.isEmpty()) {
    print(*FPrinter);
  } else {
    try {
      // A document without pages leaves the file as it was; the failures
      // of its reports are told below.
      if (!PrintToPdfFile(*FPrinter, pdf, print) && !LastResult.Started)
        writeError = WriteFailedText(pdf, InterfaceText("Das PDF-Dokument konnte nicht begonnen werden.",
                                                        "The PDF document could not be started."));
    } catch (const ESafeWriteError& e) {
      writeError = e.Message();
    }
  }
  dialog.reset();
  // The analysis page shows its own analysis again when it is shown next; the
  // preview shows the report it showed.
  emit PrinterChanged();
  // The user stopped the job: nothing more to say.
  if (LastResult.Cancelled && writeError.isEmpty()) return false;
  if (!writeError.isEmpty()) {
    Prompts().MessageDlg(writeError, mtError, mbOK);
    return false;
  }
  if (!LastResult.Started) {
    Prompts().MessageDlg(InterfaceText("Der Drucker konnte nicht geöffnet werden.", "The printer could not be opened."),
                         mtError, mbOK);
    return false;
  }
  if (!LastResult.Failures.empty())
    Prompts().MessageDlg(InterfaceText("Diese Berichte wurden nicht gedruckt:", "These reports were not printed:") +
                             QStringLiteral("\n") + ReportFailureText(LastResult.Failures),
                         mtWarning, mbOK);
  return LastResult.Pages > 0;
}

void TMainPrint::FilePrintSetupExecute() {
  QWidget* parent = FMain;
  bool accepted = false;
  if (Services.PrintSetupDialog) {
    accepted = Services.PrintSetupDialog(*FPrinter, parent);
  } else if (PrinterInstalled()) {
    QPrintDialog dlg(FPrinter.get(), parent);
    accepted = dlg.exec() == QDialog::Accepted;
  } else {
    QPageSetupDialog dlg(FPrinter.get(), parent);
    accepted = dlg.exec() == QDialog::Accepted;
  }
  if (!accepted) return;
  FPrintInfo->GetInfo();
  emit PrinterChanged();
}
