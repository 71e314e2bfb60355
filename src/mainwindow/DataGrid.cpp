/*
 * Implements the measurement grid's model and view. The model keeps one double per cell in the
 * row-major vector FValues, where row r and data column c sit at r * DataColumns() + c, and one
 * point key per row in FPoints. Qt sees one extra leading column of row numbers, so view column =
 * data column + 1. Typed edits, pastes and Delete-key clears parse text through SetText, then
 * report changed row ranges through OnCellsChanged and refused rows through OnRefused. The view
 * turns keys and commands into these model calls and keeps column widths fitted to the texts. The
 * free functions at the end pick number formats from the test's units and word the status line for
 * refused rows.
 */
#include "mainwindow/DataGrid.h"

#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/TestObj.h"
#include "model/Units.h"
#include "platform/core/NumUtils.h"
#include "platform/ui/GridSizing.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {
// How many of the first and last rows with values decide the columns' widths.
constexpr int kSizingRows = 100;
}  // namespace

TDataGridModel::TDataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// A negative row count becomes 0. Every value starts as NaN (missing) and every point key as 0,
// and the reset brackets tell attached views that everything changed.
void TDataGridModel::Setup(const std::vector<TGridColumn>& AColumns, int ARows) {
  beginResetModel();
  FColumns = AColumns;
  FRows = std::max(ARows, 0);
  FValues.assign(size_t(FRows) * FColumns.size(), NaN);
  FPoints.assign(size_t(FRows), 0);
  endResetModel();
}

// c is a data column; its header section is c + 1 because section 0 is the row-number column.
void TDataGridModel::SetHeader(int c, const QString& AText) {
  FColumns[size_t(c)].Header = AText;
  emit headerDataChanged(Qt::Horizontal, c + 1, c + 1);
}

// An unchanged setting returns at once; otherwise sections 1..DataColumns(), every data header,
// are re-read, and nothing is emitted when there are no columns.
void TDataGridModel::SetUnitsOnOwnLine(bool AOn) {
  if (FUnitsOnOwnLine == AOn) return;
  FUnitsOnOwnLine = AOn;
  if (!FColumns.empty()) emit headerDataChanged(Qt::Horizontal, 1, int(FColumns.size()));
}

int TDataGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TDataGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FColumns.size()) + 1;
}

// Any non-finite value, NaN for missing among them, shows as empty text; an empty Mask uses
// FloatToStrG, any other mask goes to FormatFloat.
QString TDataGridModel::Text(int r, int c) const {
  const double v = Value(r, c);
  if (!std::isfinite(v)) return QString();
  const QString& mask = FColumns[size_t(c)].Mask;
  return mask.isEmpty() ? FloatToStrG(v) : FormatFloat(mask, v);
}

QVariant TDataGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // View column 0 gives c = -1: that column shows r + 1 for display and nothing for every other
  // role.
  const int r = index.row(), c = index.column() - 1;
  if (c < 0) {
    if (role == Qt::DisplayRole) return QString::number(r + 1);
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Text(r, c);
    case Qt::ToolTipRole:
      return FColumns[size_t(c)].Hint.isEmpty() ? QVariant() : QVariant(FColumns[size_t(c)].Hint);
    case Qt::ForegroundRole:
      // OnCellColor is optional; an invalid colour it returns falls back to the view's default
      // text colour.
      if (OnCellColor) {
        const QColor col = OnCellColor(r, c);
        if (col.isValid()) return col;
      }
      return {};
    case Qt::BackgroundRole:
      // Read-only columns are painted in the palette's window colour so they stand apart from
      // editable cells.
      if (!FColumns[size_t(c)].Editable) return QApplication::palette().window();
      return {};
    default:
      return {};
  }
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Vertical sections report 1-based row numbers, though the view hides that header and shows the
  // numbers in column 0 instead.
  if (o == Qt::Vertical) return QString::number(section + 1);
  if (section == 0) return QString();
  if (section - 1 >= int(FColumns.size())) return {};
  QString caption = FColumns[size_t(section - 1)].Header;
  // Example: "Temperatur [°C]" has " [" at index 10; with FUnitsOnOwnLine that space becomes '\n',
  // giving "Temperatur\n[°C]". unit > 0 leaves captions without " [" (-1) or starting with it
  // unchanged.
  const int unit = caption.lastIndexOf(QStringLiteral(" ["));
  if (FUnitsOnOwnLine && unit > 0) caption[unit] = QLatin1Char('\n');
  return caption;
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const int c = index.column() - 1;
  // The row-number column and read-only columns are selectable but never editable.
  if (c >= 0 && FColumns[size_t(c)].Editable) f |= Qt::ItemIsEditable;
  return f;
}

// No bounds check and no signal: the caller must emit dataChanged or Refresh and decide whether to
// call ReportChanged.
void TDataGridModel::SetValue(int r, int c, double v) { FValues[size_t(r) * FColumns.size() + size_t(c)] = v; }

bool TDataGridModel::SetText(int r, int c, const QString& AText) {
  const QString t = AText.trimmed();
  if (t.isEmpty()) {
    SetValue(r, c, NaN);
    return true;
  }
  double v;
  // Text that parses to infinity or NaN is still refused by the isfinite test, so FValues holds
  // only finite numbers or NaN.
  if (!TryStrToFloat(t, v) || !std::isfinite(v)) return false;
  SetValue(r, c, v);
  return true;
}

bool TDataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
  // A cell left as it was keeps its exact value.
  if (value.toString() == Text(index.row(), index.column() - 1)) return false;
  // A refused text passes its single row to OnRefused, the cell keeps its old value, and the
  // editor's text is dropped.
  if (!SetText(index.row(), index.column() - 1, value.toString())) {
    if (OnRefused) OnRefused({index.row()});
    return false;
  }
  // Views repaint first; then ReportChanged tells the page about this one row.
  emit dataChanged(index, index);
  ReportChanged(index.row(), index.row());
  return true;
}

// Scans from the bottom up. Example: 10 rows with values only in rows 2 and 5 return 6; a grid
// with no finite value returns 0.
int TDataGridModel::FilledRows() const {
  const size_t w = FColumns.size();
  for (int r = FRows; r > 0; --r)
    for (size_t c = 0; c < w; ++c)
      if (std::isfinite(FValues[size_t(r - 1) * w + c])) return r;
  return 0;
}

void TDataGridModel::EnsureRows(int n) {
  if (n <= FRows) return;
  beginInsertRows({}, FRows, n - 1);
  // New rows get NaN values and point key 0.
  FValues.resize(size_t(n) * FColumns.size(), NaN);
  FPoints.resize(size_t(n), 0);
  FRows = n;
  endInsertRows();
}

// n <= 0 or r outside 0..FRows is ignored; r == FRows appends. n * width NaNs are spliced in at r
// * width, so every later row shifts down n places.
void TDataGridModel::InsertRows(int r, int n) {
  if (n <= 0 || r < 0 || r > FRows) return;
  beginInsertRows({}, r, r + n - 1);
  FValues.insert(FValues.begin() + qsizetype(size_t(r) * FColumns.size()), size_t(n) * FColumns.size(), NaN);
  FPoints.insert(FPoints.begin() + r, size_t(n), 0);
  FRows += n;
  endInsertRows();
}

void TDataGridModel::RemoveRows(const std::vector<int>& ARows) {
  // Flags instead of the list itself: out-of-range and duplicate indices cost nothing, and when no
  // index is valid there is no reset at all.
  std::vector<char> gone(size_t(FRows), 0);
  bool any = false;
  for (int r : ARows)
    if (r >= 0 && r < FRows) {
      gone[size_t(r)] = 1;
      any = true;
    }
  if (!any) return;
  // One pass over the cells, however many rows go.
  beginResetModel();
  const size_t w = FColumns.size();
  size_t to = 0;
  // Compacts in place, copying each kept row down to slot `to`. Example: 5 rows with {1, 3}
  // removed puts rows 0, 2, 4 at 0, 1, 2 and FRows becomes 3.
  for (size_t r = 0; r < size_t(FRows); ++r) {
    if (gone[r]) continue;
    if (to != r) {
      std::copy_n(FValues.begin() + qsizetype(r * w), w, FValues.begin() + qsizetype(to * w));
      FPoints[to] = FPoints[r];
    }
    ++to;
  }
  FRows = int(to);
  FValues.resize(to * w);
  FPoints.resize(to);
  endResetModel();
}

void TDataGridModel::ForgetPoints(const std::function<bool(TPointKey)>& Gone) {
  // Keys already 0 are never passed to Gone. No signal is sent; rows keep their values.
  for (TPointKey& p : FPoints)
    if (p && Gone(p)) p = 0;
}

void TDataGridModel::PasteText(const QString& AText, int r, int c) {
  if (r < 0 || c < 0 || FColumns.empty()) return;
  // Lines split on LF. An empty or blank last piece, as left by a final line break, is dropped, so
  // "1\t2\n" pastes one row.
  QStringList lines = AText.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return;
  // The grid grows to hold every pasted line, but cells past the last data column are dropped.
  EnsureRows(r + int(lines.size()));
  std::vector<int> refused;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QStringList cells = line.split(QLatin1Char('\t'));
    bool rowRefused = false;
    for (qsizetype j = 0; j < cells.size() && c + j < DataColumns(); ++j)
      if (FColumns[size_t(c + j)].Editable && !SetText(r + int(i), c + int(j), cells[j])) rowRefused = true;
    if (rowRefused) refused.push_back(r + int(i));
  }
  const int bottom = r + int(lines.size()) - 1;
  // The range spans view columns 0..DataColumns(), the row-number column plus every data column;
  // all pasted rows are reported, even unchanged ones.
  emit dataChanged(index(r, 0), index(bottom, DataColumns()));
  ReportChanged(r, bottom);
  if (!refused.empty() && OnRefused) OnRefused(refused);
}

void TDataGridModel::ClearCells(const QModelIndexList& Cells) {
  // top starts past the last row and bottom at -1, so bottom < 0 afterwards means no editable cell
  // was among Cells.
  int top = FRows, bottom = -1;
  for (const QModelIndex& i : Cells) {
    const int c = i.column() - 1;
    if (c < 0 || !FColumns[size_t(c)].Editable) continue;
    SetText(i.row(), c, QString());
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
  }
  if (bottom < 0) return;
  emit dataChanged(index(top, 0), index(bottom, DataColumns()));
  ReportChanged(top, bottom);
}

void TDataGridModel::ReportChanged(int Top, int Bottom) {
  // Suppressed while the model's signals are blocked, so filling done with blocked signals reaches
  // no listener.
  if (OnCellsChanged && !signalsBlocked()) OnCellsChanged(Top, Bottom);
}

// An empty reset makes every view re-read all rows, columns and headers.
void TDataGridModel::Refresh() {
  beginResetModel();
  endResetModel();
}

TDataGrid::TDataGrid(QWidget* parent)
    : QTableView(parent), ActClearAll(new QAction(this)), FModel(new TDataGridModel(this)) {
  setModel(FModel);
  RetranslateUi();
  addAction(ActClearAll);
  // ActClearAll appears in the right-click menu; what it clears is decided by whoever sets
  // OnClearAll.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(ActClearAll, &QAction::triggered, this, [this] {
    if (OnClearAll) OnClearAll();
  });
  verticalHeader()->hide();
  // Fixed rows one font height plus 6 pixels tall.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Only one rectangle can be selected at a time, which PasteText's single anchor and the copy's
  // bounds rely on.
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  setTabKeyNavigation(true);
  // Starting width of the row-number column; RowAdded widens it as row numbers gain digits.
  setColumnWidth(0, 35);
}

void TDataGrid::RetranslateUi() { ActClearAll->setText(InterfaceText("Alle Löschen", "Clear all")); }

void TDataGrid::changeEvent(QEvent* e) {
  // Action texts are updated before the base class handles the event.
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QTableView::changeEvent(e);
}

void TDataGrid::Paste() {
  const QModelIndex cur = currentIndex();
  const int r = cur.isValid() ? cur.row() : 0;
  // The row-number column pastes into data column 0; with no current cell the paste starts at the
  // top left.
  const int c = cur.isValid() ? std::max(cur.column() - 1, 0) : 0;
  FModel->PasteText(QApplication::clipboard()->text(), r, c);
}

// Goes through ClearCells, which reports only the rows it touched.
void TDataGrid::DeleteSelected() { FModel->ClearCells(selectionModel()->selectedIndexes()); }

bool TDataGrid::DeleteSelectedCells() {
  std::vector<int> rows;
  bool cleared = false;
  // The cells are emptied without a report; the whole grid is read once below.
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
    const int c = i.column() - 1;
    if (c < 0 || !FModel->Column(c).Editable) continue;
    // SetValue sends no dataChanged; the Refresh at the end repaints instead.
    FModel->SetValue(i.row(), c, NaN);
    rows.push_back(i.row());
    cleared = true;
  }
  if (!cleared) return false;
  // Sorted and deduplicated because the selection lists each cell of a row separately.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // The whole grid is reported while row indices still match the rows before removal.
  FModel->ReportChanged(0, FModel->rowCount() - 1);
  // Only a row left without a point and without text leaves the grid: one
  // whose point stayed (another of its cells holds it), or whose unselected
  // cells still hold what the user typed, keeps its place and its texts.
  const auto empty = [this](int r) {
    for (int c = 0; c < FModel->DataColumns(); ++c)
      if (std::isfinite(FModel->Value(r, c))) return false;
    return true;
  };
  std::vector<int> gone;
  for (int r : rows)
    if (FModel->Point(r) == 0 && empty(r)) gone.push_back(r);
  FModel->RemoveRows(gone);
  // RemoveRows resets the model only when a row goes; this reset repaints the cleared cells in
  // every case.
  FModel->Refresh();
  return true;
}

bool TDataGrid::HasFocus() const {
  const QWidget* f = QApplication::focusWidget();
  // isAncestorOf also covers an open cell editor, which is a child widget of the view.
  return f && (f == this || isAncestorOf(f));
}

void TDataGrid::AppendRow() {
  FModel->InsertRows(FModel->rowCount(), 1);
  RowAdded();
}

void TDataGrid::InsertRow() {
  const QModelIndex cur = currentIndex();
  // Without a current cell the new row goes at the end; the cursor then moves to the new row, in
  // its old column or in column 1, the first data column.
  const int r = cur.isValid() ? cur.row() : FModel->rowCount();
  FModel->InsertRows(r, 1);
  RowAdded();
  setCurrentIndex(FModel->index(r, cur.isValid() ? cur.column() : 1));
}

void TDataGrid::SizeColumns(const std::vector<int>& AMinimum) {
  FMinimumWidths = AMinimum;
  // Rows chosen by SizingRows from the filled row count and kSizingRows, plus the very last row
  // for the widest row number. AMinimum is kept in FMinimumWidths.
  std::vector<int> rows = SizingRows(FModel->FilledRows(), kSizingRows);
  if (FModel->rowCount() > 0) rows.push_back(FModel->rowCount() - 1);
  // 3 pixels to spare, as the grids of the measurements always had.
  SizeColumnsToTexts(*this, rows, FMinimumWidths, 3);
}

void TDataGrid::RowAdded() {
  // The row numbers may have grown a digit.
  if (FModel->rowCount() > 0)
    setColumnWidth(0, std::max(columnWidth(0), ColumnTextWidths(*this, {FModel->rowCount() - 1}, 3).front()));
  // Column 0 only ever widens here. OnRowAdded is called after the row and its width are in place.
  if (FModel->OnRowAdded) FModel->OnRowAdded();
}

void TDataGrid::keyPressEvent(QKeyEvent* e) {
  const QModelIndex cur = currentIndex();
  const bool lastRow = cur.isValid() && cur.row() + 1 == FModel->rowCount();
  // Works even while a cell is being edited: Down on the last row, or on an empty grid, appends a
  // row and moves into it.
  if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier && (lastRow || FModel->rowCount() == 0)) {
    // The series can always be continued below the last row.
    AppendRow();
    setCurrentIndex(FModel->index(FModel->rowCount() - 1, cur.isValid() ? cur.column() : 1));
    return;
  }
  // Only outside the editor, so Insert keeps its meaning inside a cell's text.
  if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
    InsertRow();
    return;
  }
  // Paste, Delete and Enter are taken over only outside an editor; inside one they reach the
  // editor through the base class.
  if (state() != QAbstractItemView::EditingState) {
    if (e->matches(QKeySequence::Paste)) {
      Paste();
      return;
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
      DeleteSelected();
      return;
    }
    // Enter advances to the next cell.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      const QModelIndex cur = currentIndex();
      // On the last row Enter consumes the key and stays put.
      if (cur.isValid() && cur.row() + 1 < model()->rowCount()) setCurrentIndex(cur.sibling(cur.row() + 1, cur.column()));
      return;
    }
  }
  QTableView::keyPressEvent(e);
}

QString GridTimeMask(const TTest* ATest) {
  // Also used without a test: null gives "0.#####".
  return ATest && ATest->Unit_T == ctSecond ? QStringLiteral("0") : QStringLiteral("0.#####");
}

QString TimeFormat(const TTest* ATest) {
  if (!ATest) return QStringLiteral("0.####");
  if (ATest->Unit_T == ctSecond) return QStringLiteral("0");
  if (ATest->Unit_T == ctMinute) return QStringLiteral("0.##");
  return QStringLiteral("0.#####");
}

QString PowerFormatFine(const TTest* ATest) {
  const auto* d = dynamic_cast<const TDWQ*>(ATest);
  // dynamic_cast: a null test or one that is not a TDWQ gets "0.###".
  return d && d->Unit_Power == ctKilowatt ? QStringLiteral("0.#####") : QStringLiteral("0.###");
}

QString FormatTimeValue(const TTest* ATest, double AValue) {
  return std::isfinite(AValue) ? FormatFloat(TimeFormat(ATest), AValue) : QString();
}

// Only NaN gives empty text; infinity is still formatted, unlike FormatTimeValue, which checks
// isfinite.
QString FormatValue(double AValue) { return IsNaN(AValue) ? QString() : FloatToStrG(AValue); }

QString PowerFormat(const TTest* ATest) {
  const auto* d = dynamic_cast<const TDWQ*>(ATest);
  if (d && d->Unit_Power == ctWatt) return QStringLiteral("0");
  if (d && d->Unit_Power == ctKilowatt) return QStringLiteral("0.##");
  return QStringLiteral("0.####");
}

QString RefusedRowsText(const std::vector<int>& ARows) {
  std::vector<int> rows(ARows);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Runs of rows are named by their first and last row.
  QStringList parts;
  // Example: {4, 2, 3, 7, 2} becomes {2, 3, 4, 7}, then 1-based parts "3-5" and "8", joined as
  // "3-5, 8".
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    parts << (j == i ? QString::number(rows[i] + 1)
                     : QStringLiteral("%1-%2").arg(rows[i] + 1).arg(rows[j] + 1));
    i = j + 1;
  }
  // The singular text is used only for exactly one distinct row; a single run like "3-5" counts as
  // several.
  const bool one = rows.size() == 1;
  return (one ? InterfaceText("[Fehler] Zeile %1: Text, der keine Zahl ist, wurde nicht übernommen.",
                              "[Error] Row %1: text that is not a number was not taken.")
              : InterfaceText("[Fehler] Zeilen %1: Text, der keine Zahl ist, wurde nicht übernommen.",
                              "[Error] Rows %1: text that is not a number was not taken."))
      .arg(parts.join(QStringLiteral(", ")));
}
