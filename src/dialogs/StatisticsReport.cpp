/*
 * Runs the window that shows a calculated table model in a read-only grid. The rich-text header
 * carries three links, handled by LinkClick as commands to save, print or copy the table. A save
 * asks for a file first and remembers the name and filter only when it succeeds. Printing goes to
 * the default printer, or, when there is none, to a PDF file the user picks. FormStats keeps a
 * single window that is remade after deletion.
 */
#include "dialogs/StatisticsReport.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/ui/SafePdf.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFormStats::TFormStats(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      HeaderPanel(new QLabel(this)),
      Grid(new QTableView(this)),
      BtnClose(new QPushButton(this)) {
  RegisterDialogStrings();
  setObjectName(QStringLiteral("FormStats"));
  setMinimumSize(200, 200);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(HeaderPanel);
  lay->addWidget(Grid, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(BtnClose);
  lay->addLayout(buttons);
  HeaderPanel->setWordWrap(true);
  HeaderPanel->setTextFormat(Qt::RichText);
  // The links are the window's commands, never addresses to open.
  HeaderPanel->setOpenExternalLinks(false);
  HeaderPanel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The link targets are command words that LinkClick compares, not addresses.
  connect(HeaderPanel, &QLabel::linkActivated, this, [this](const QString& link) { LinkClick(link); });
  Grid->verticalHeader()->setDefaultSectionSize(21);
  Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The grid is read-only; Close accepts the dialog.
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
  resize(700, 500);
  RetranslateUi();
}

void TFormStats::RetranslateUi() {
  // The window's own texts are English in both languages.
  setWindowTitle(QStringLiteral("Calculated data"));
  HeaderPanel->setText(QStringLiteral(
      "<br><FONT face=\"Tahoma\"><b><p>Calculated temperatures</p></b><hr><br><p>This table shows the data used "
      "for the type curve.</p><p>You can  <A   href=\"savedata\">save it as a file</A>, <A "
      "href=\"printdata\">print it to the default printer</A> or <A href=\"copydata\">copy to  "
      "clipboard</A>.</p></FONT>"));
  BtnClose->setText(Msg(32));
}

void TFormStats::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

void TFormStats::SetTable(QAbstractItemModel* Table) {
  // The model is kept for saving, printing and copying. Until it is set, those actions do nothing.
  FTable = Table;
  Grid->setModel(Table);
  // The values are full-precision numbers: columns wide enough to read them
  // (the rows measured are a sample, so long tables open at once).
  Grid->setWordWrap(false);
  Grid->resizeColumnsToContents();
}

std::vector<TSaveFilter> TFormStats::SaveFilters() {
  return {{QStringLiteral("MS Excel file"), QStringLiteral("xlsx")}, {QStringLiteral("Text file"), QStringLiteral("txt")}};
}

bool TFormStats::SaveTable(const QString& FileName, int FilterIndex) {
  if (!FTable) return false;
  // Filter index 1 is the text file, following the order of SaveFilters; any other index writes
  // xlsx.
  const bool sheet = FilterIndex != 1;
  // The suffix is forced before the overwrite check, so the check sees the name actually written.
  const QString name = ForceSuffix(FileName, sheet ? QStringLiteral("xlsx") : QStringLiteral("txt"));
  if (!ConfirmOverwrite(name)) return false;
  if (sheet)
    ExportGridToXlsx(*FTable, name, QStringLiteral("Statistics"));
  else
    SaveGridToFile(*FTable, name);
  return true;
}

bool TFormStats::ChooseFile(QString& FileName, int& FilterIndex) {
  return RunSaveDialog(this, InterfaceText("Daten speichern", "Save data"), SaveFilters(), FileName,
                       FilterIndex);
}

void TFormStats::PrintTable(QPrinter& Printer) {
  if (!FTable) return;
  const QString title = QStringLiteral("Calculated temperatures");
  // Row 0 holds the column headings; a long table repeats it on every page.
  constexpr int kHeadingRows = 1;
  // A PDF file takes its name only when the table is complete in it.
  const QString pdf = PdfOutputFile(Printer);
  // An empty PDF name means the printer is not writing a file, so the grid is printed straight to
  // it.
  if (pdf.isEmpty()) {
    PrintGrid(*FTable, Printer, title, kHeadingRows);
    return;
  }
  PrintToPdfFile(Printer, pdf, [&](QPagedPaintDevice& ADevice) {
    PrintGrid(*FTable, ADevice, title, kHeadingRows);
    return true;
  });
}

void TFormStats::PrintToDefault() {
  if (QPrinterInfo::defaultPrinter().isNull()) {
    // No printer: the table goes to a PDF file instead.
    QString name = FLastName.isEmpty() ? QStringLiteral("Statistics.pdf") : ForceSuffix(FLastName, "pdf");
    int filter = 0;
    if (!RunSaveDialog(this, InterfaceText("Als PDF drucken", "Print to PDF"),
                       {{QStringLiteral("PDF"), QStringLiteral("pdf")}}, name, filter))
      return;
    // The suffix is forced again, because the user may have typed any name.
    name = ForceSuffix(name, QStringLiteral("pdf"));
    if (!ConfirmOverwrite(name)) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(name);
    PrintTable(printer);
    return;
  }
  QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
  PrintTable(printer);
}

void TFormStats::LinkClick(const QString& Link) {
  if (!FTable) return;
  try {
    if (Link == QLatin1String("savedata")) {
      // Copies are used, so a cancelled or failed save keeps the remembered name and filter.
      QString name = FLastName;
      int filter = FLastFilter;
      if (ChooseFile(name, filter) && SaveTable(name, filter)) {
        FLastName = name;
        FLastFilter = filter;
      }
    } else if (Link == QLatin1String("printdata")) {
      PrintToDefault();
    } else if (Link == QLatin1String("copydata")) {
      // An unknown link does nothing.
      CopyGridToClipboard(*FTable);
    }
  } catch (const EDwqError& e) {
    Prompts().MessageDlg(e.Message(), mtError, mbOK);
  }
}

TFormStats& FormStats() {
  // The QPointer turns null when the window is deleted, and the next call makes a new one.
  static QPointer<TFormStats> form;
  if (!form) form = new TFormStats();
  return *form;
}
