#pragma once
// The print commands of the main window: "Drucken..." prints what the shown
// page holds (the checked reports on the report page), "Druckereinstellungen"
// chooses printer and paper through Qt's dialogs. All reports of one command go
// into one document; without an installed printer that document is a PDF file.
// Reports that fail are named with their reason when the job has ended; a long
// job shows its pages' progress and can be stopped.
#include "graphics/ReportPages.h"
#include "graphics/ReportPrint.h"

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QPrinter;
class QWidget;
class IPrinterCapsSource;
class TAnalysis;
class TFormMain;
class TPrintInfo;

struct TPrintServices {
  // Whether a printer is installed (empty: ask the system).
  std::function<bool()> HasPrinter;
  // The PDF file of a job without a printer; an empty answer prints nothing.
  // Empty function: a save dialog.
  std::function<QString(QWidget* AParent, const QString& ASuggested)> PdfFileName;
  // The print dialog before a job on a printer; false cancels. Empty: Qt's.
  std::function<bool(QPrinter& APrinter, QWidget* AParent)> PrintDialog;
  // The printer set-up; true when accepted. Empty: Qt's page set-up dialog.
  std::function<bool(QPrinter& APrinter, QWidget* AParent)> PrintSetupDialog;
  // Whether a job that has run AElapsedMs milliseconds shows its pages'
  // progress in a dialog that can stop it. Empty: from 400 ms on.
  std::function<bool(qint64 AElapsedMs)> ShowProgress;
};

class TMainPrint : public QObject {
  Q_OBJECT
public:
  explicit TMainPrint(TFormMain* AMain);
  ~TMainPrint() override;

  TPrintServices Services;
  QAction* FilePrint = nullptr;       // "Drucken..."
  QAction* FilePrintSetup = nullptr;  // "&Druckereinstellungen..."

  QPrinter& Printer() { return *FPrinter; }
  TPrintInfo& PrintInfo() { return *FPrintInfo; }
  // The page layout objects, shared by the preview and the printer.
  TReportPages& Pages() { return FPages; }
  // The current paper with the margins and switches of the settings.
  TReportLayout Layout() const;
  QString PrinterName() const;

  // Makes the analysis chart show A (outside any painting) and says how a page
  // places it: the chart's automatic width is the printable width, its
  // automatic height 130 mm; time markings and the fit line are left out.
  TReportChart ChartFor(TAnalysis* A);
  // The plan's automatic size from this printer's paper and its contour map from the
  // chosen analyses, as the site plan page prepares them before it paints; a
  // map report is drawn from these, whether or not that page was ever shown.
  void PrepareMapReport();

  void Retranslate();
  void UpdateCommandStates();
  void FilePrintExecute();
  void FilePrintSetupExecute();
  // One job of the given reports; false when nothing was printed (no printer
  // and no file, cancelled, or the device did not open). Failures of single
  // reports are shown at the end and kept in LastResult.
  // A long job shows its pages' progress in a dialog that can stop it
  // (Services.ShowProgress); a stopped job prints nothing and leaves an
  // earlier PDF file as it was.
  bool PrintReportItems(const std::vector<TReportItem>& AItems);
  TReportJobResult LastResult;

signals:
  // The printer or its paper changed (the preview follows).
  void PrinterChanged();

private:
  // The reports that the shown page offers for printing.
  std::vector<TReportItem> ItemsOfShownPage() const;
  bool PrinterInstalled() const;

  TFormMain* FMain;
  std::unique_ptr<QPrinter> FPrinter;
  TPrintInfo* FPrintInfo = nullptr;
  TReportPages FPages;
};
