/*
 * Shows a TAB-delimited fit protocol in a read-only grid, with a toolbar to save it as text or
 * spreadsheet or to copy it. Saving runs ChooseFile, then SaveReport, which fixes the suffix and
 * asks about overwriting before it writes. SaveClick keeps the last name and filter only after a
 * save went through.
 */
#include "dialogs/FittingReport.h"

#include "model/ModelStrings.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// The initializers run in declaration order, so ToolBar must stay declared before ActSave and
// ActCopy, whose initializers add to it; the actions then appear in that order.
TFormFitReport::TFormFitReport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint),
      ToolBar(new QToolBar(this)),
      ActSave(ToolBar->addAction(QString())),
      ActCopy(ToolBar->addAction(QString())),
      ReportGrid(new QTableView(this)),
      Model(new QStandardItemModel(this)) {
  setObjectName(QStringLiteral("FormFitReport"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(ToolBar);
  lay->addWidget(ReportGrid, 1);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ReportGrid->setModel(Model);
  ReportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ReportGrid->horizontalHeader()->setDefaultSectionSize(120);
  // Long numbers are cut at the cell's end rather than wrapped at their decimal
  // point, which made them read as two numbers.
  ReportGrid->setWordWrap(false);
  // The lambdas capture this; the connections die with the window because it is their context.
  connect(ActSave, &QAction::triggered, this, [this] { SaveClick(); });
  connect(ActCopy, &QAction::triggered, this, [this] { CopyClick(); });
  resize(800, 500);
  RetranslateUi();
}

void TFormFitReport::RetranslateUi() {
  setWindowTitle(InterfaceText("Auswertungsbericht", "Fit report"));
  ActSave->setText(InterfaceText("Speichern...", "Save..."));
  ActCopy->setText(InterfaceText("Kopieren", "Copy"));
}

void TFormFitReport::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

void TFormFitReport::LoadProtocol(const QString& FileName) {
  LoadGridFromFile(*Model, FileName);
  // Every column of the newly loaded table is set to 120 pixels, so widths dragged on an earlier
  // protocol do not carry over.
  for (int c = 0; c < Model->columnCount(); ++c) ReportGrid->setColumnWidth(c, 120);
}

std::vector<TSaveFilter> TFormFitReport::SaveFilters() {
  return {{InterfaceText("Text (Tabstopp getrennt)", "Text (tab delimited)"), QStringLiteral("txt")},
          {InterfaceText("Excel-Arbeitsmappe", "Excel workbook"), QStringLiteral("xlsx")}};
}

bool TFormFitReport::SaveReport(const QString& FileName, int FilterIndex) {
  // Only index 1 means spreadsheet; 0, a negative index or any other value saves as text.
  const bool text = FilterIndex != 1;
  // For example, "fit.dat" with filter 1 becomes "fit.xlsx", and the overwrite question is asked
  // for that final name.
  const QString name = ForceSuffix(FileName, text ? QStringLiteral("txt") : QStringLiteral("xlsx"));
  if (!ConfirmOverwrite(name)) return false;
  if (text)
    SaveGridToFile(*Model, name);
  else
    ExportGridToXlsx(*Model, name, QString());
  return true;
}

bool TFormFitReport::ChooseFile(QString& FileName, int& FilterIndex) {
  return RunSaveDialog(this, InterfaceText("Auswertungsbericht speichern", "Save fit report"), SaveFilters(),
                       FileName, FilterIndex);
}

void TFormFitReport::SaveClick() {
  // The dialog starts from the previous save's name and filter; before the first save these are
  // empty and 0.
  QString name = FLastName;
  int filter = FLastFilter;
  if (!ChooseFile(name, filter)) return;
  try {
    // A declined overwrite returns false and a thrown error skips this block, so in both cases the
    // next dialog offers the old name again.
    if (SaveReport(name, filter)) {
      FLastName = name;
      FLastFilter = filter;
    }
  } catch (const EDwqError& e) {
    // An EDwqError becomes an error message here rather than leaving the click handler.
    Prompts().MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TFormFitReport::CopyClick() { CopyGridToClipboard(*Model); }

TFormFitReport& FormFitReport() {
  // The window has no parent; if it is ever deleted, QPointer turns null and the next call makes a
  // fresh one.
  static QPointer<TFormFitReport> form;
  if (!form) form = new TFormFitReport();
  return *form;
}
