/*
 * Shows a text file's lines in a read-only two-column grid and closes with one of three command
 * buttons, whose TLayout value becomes the dialog's result. The model holds the lines through a
 * shared pointer. The dialog's SetLines hands the lines to the model, which resets the view, and
 * then sizes the number column for the new row numbers. Texts are set in the constructor and again
 * on each language change, and showing the dialog centres it on its screen.
 */
#include "dialogs/ZorvPreviewData.h"

#include "import/ImportDataCore.h"
#include "model/ModelStrings.h"
#include "platform/ui/GridSizing.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

void TZorvPreviewModel::SetLines(std::shared_ptr<const TTextLines> ALines) {
  // The reset makes attached views drop what they know of the rows and ask for the row count
  // again, which changes with the new lines.
  beginResetModel();
  FLines = std::move(ALines);
  endResetModel();
}

int TZorvPreviewModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // At least MinRows: 30 lines give 100 rows, 250 lines give 250; a null pointer counts as no
  // lines.
  return std::max(MinRows, FLines ? FLines->Count() : 0);
}

int TZorvPreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TZorvPreviewModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // Rows are numbered from 1 even beyond the file's end, so the first 100 numbers always show.
  if (index.column() == 0) return index.row() + 1;
  // Rows past the file's last line, or every row when no lines are set, show empty text.
  if (!FLines || index.row() >= FLines->Count()) return QString();
  const QStringView line = FLines->Line(index.row());
  // The grid shows a screen's width of a line; laying out all of a line of
  // ten thousand values would only slow the painting down.
  return line.left(MaxShownChars).toString();
}

TFormDataPreview::TFormDataPreview(QWidget* parent) : QDialog(parent) {
  // No system menu, no close or help button: the three buttons decide.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setMinimumSize(816, 473);
  LblPreview = new QLabel(this);
  GridPreview = new QTableView(this);
  FModel = new TZorvPreviewModel(this);
  GridPreview->setModel(FModel);
  GridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridPreview->setWordWrap(false);
  // Both headers are hidden; the last section still stretches, so the line column fills the width
  // the number column leaves.
  GridPreview->horizontalHeader()->hide();
  GridPreview->verticalHeader()->hide();
  GridPreview->horizontalHeader()->setStretchLastSection(true);
  // Rows are the font's height plus 4 pixels, not the style's default height.
  GridPreview->verticalHeader()->setDefaultSectionSize(GridPreview->fontMetrics().height() + 4);
  // The buddy lets a mnemonic in the label's text move the focus to the grid.
  LblPreview->setBuddy(GridPreview);

  BtnInRows = new QCommandLinkButton(this);
  BtnInColumns = new QCommandLinkButton(this);
  BtnCancel = new QCommandLinkButton(this);
  CBoxReplaceT0 = new QCheckBox(this);
  CBoxReplaceT0->setChecked(true);
  // done() closes the dialog with the button's TLayout value; plInColumns is 2, neither Accepted
  // nor Rejected, so callers must compare against the enum.
  connect(BtnInRows, &QAbstractButton::clicked, this, [this] { done(plInRows); });
  connect(BtnInColumns, &QAbstractButton::clicked, this, [this] { done(plInColumns); });
  connect(BtnCancel, &QAbstractButton::clicked, this, [this] { done(plCancel); });

  auto* buttons = new QVBoxLayout();
  buttons->addWidget(BtnInRows);
  buttons->addWidget(BtnInColumns);
  buttons->addWidget(BtnCancel);
  // The stretch keeps the buttons at the top and the check box at the bottom.
  buttons->addStretch(1);
  buttons->addWidget(CBoxReplaceT0);
  auto* grid = new QVBoxLayout();
  grid->addWidget(LblPreview);
  grid->addWidget(GridPreview, 1);
  auto* main = new QHBoxLayout(this);
  main->addLayout(grid, 1);
  main->addLayout(buttons);
  // Called last because it sets texts on every widget created above.
  RetranslateUi();
}

TFormDataPreview::~TFormDataPreview() = default;

void TFormDataPreview::RetranslateUi() {
  setWindowTitle(InterfaceText("Zorv-Daten importieren", "Import Zorv data"));
  LblPreview->setText(InterfaceText("Vorschau", "Preview"));
  BtnInRows->setText(InterfaceText("Zeilenweise", "In rows"));
  BtnInRows->setDescription(InterfaceText("Jede Zeile entspricht einen Zeitpunkt,\njede Spalte einer Location",
                                          "Each line is one point in time,\neach column one location"));
  BtnInColumns->setText(InterfaceText("Spaltenweise", "In columns"));
  BtnInColumns->setDescription(InterfaceText("Jede Zeile entspricht einer Location,\njede Spalte einen Zeitpunkt",
                                             "Each line is one location,\neach column one point in time"));
  BtnCancel->setText(InterfaceText("Abbrechen", "Cancel"));
  BtnCancel->setDescription(InterfaceText("Import abbrechen", "Cancel the import"));
  CBoxReplaceT0->setText(
      InterfaceText("Beginn der Messreihe als Versuchsbeginn ", "Start of the measurements as test start "));
  CBoxReplaceT0->setToolTip(
      InterfaceText("wenn markiert wird der Versuchsbeginn geändert", "when ticked, the test start is changed"));
}

void TFormDataPreview::changeEvent(QEvent* e) {
  // Only a language change retranslates; every event still goes on to QDialog.
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

void TFormDataPreview::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Centred on the screen, not on the window that opened it.
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }
}

void TFormDataPreview::LoadFile(const QString& AFilename) {
  // An error of LoadTextFile is raised before the model is touched, so a failed load keeps the
  // lines shown before.
  SetLines(std::make_shared<const TTextLines>(LoadTextFile(AFilename)));
}

void TFormDataPreview::SetLines(std::shared_ptr<const TTextLines> ALines) {
  FModel->SetLines(std::move(ALines));
  // The numbers take what the last of them needs, the lines the rest.
  const std::vector<int> widths = ColumnTextWidths(*GridPreview, SizingRows(FModel->rowCount(), 2), 4);
  // An empty result leaves the number column's width unchanged.
  if (!widths.empty()) GridPreview->setColumnWidth(0, widths[0]);
}
