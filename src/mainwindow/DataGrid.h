#pragma once
// The editable measurement grids of the flow, heating-power and temperature
// pages: a table model that keeps every cell's exact value, so that only cells
// the user typed into are ever parsed, and a view with paste and delete. Row 0
// of the pages' grids is the model's header; model row r is grid row r + 1.
// A cell takes a number or nothing: text that does not read as a number is
// refused where it is typed or pasted, and the cell keeps what it held.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTableView>

class QAction;

#include "model/DatalistObj.h"

#include <functional>
#include <vector>


struct TGridColumn {
  QString Header;
  QString Mask;           // "" = the general float format
  bool Editable = true;
  QString Hint;
};

class TDataGridModel : public QAbstractTableModel {
public:
  explicit TDataGridModel(QObject* parent = nullptr);

  // Columns after the row-number column; rows := Rows (all values missing).
  void Setup(const std::vector<TGridColumn>& AColumns, int ARows);
  int DataColumns() const { return int(FColumns.size()); }
  const TGridColumn& Column(int c) const { return FColumns[size_t(c)]; }
  void SetHeader(int c, const QString& AText);
  // The header shows a caption's unit ("[°C]") on a line of its own below the
  // name, so that a column of short numbers is not as wide as its caption.
  // The captions themselves (Column(c).Header) stay as they are.
  void SetUnitsOnOwnLine(bool AOn);

  int rowCount(const QModelIndex& parent = {}) const override;
  // The row number column, then the data columns.
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Exact value of data column c (0-based) in row r; NaN when missing or typed
  // text that is no number.
  double Value(int r, int c) const { return FValues[size_t(r) * FColumns.size() + size_t(c)]; }
  // Sets a value without reporting a change (filling from the series).
  void SetValue(int r, int c, double v);
  // The text shown in a cell: the value formatted; empty when missing.
  QString Text(int r, int c) const;
  // What the user typed: a number is kept exactly and empty text clears the
  // cell; other text (NaN and infinity too) is refused: false, cell unchanged.
  bool SetText(int r, int c, const QString& AText);
  // The key of the series point a row shows; 0 for a row that shows none.
  TPointKey Point(int r) const { return FPoints[size_t(r)]; }
  void SetPoint(int r, TPointKey AKey) { FPoints[size_t(r)] = AKey; }
  // The number of rows up to the last one that holds a value.
  int FilledRows() const;
  // Rows grow (never shrink) to hold n.
  void EnsureRows(int n);
  // Empty rows put in before row r (at the end for r = rowCount()).
  void InsertRows(int r, int n);
  // Takes rows out of the grid (any order); their points are the caller's.
  void RemoveRows(const std::vector<int>& ARows);
  // Clears the points of all rows that refer to one of Gone.
  void ForgetPoints(const std::function<bool(TPointKey)>& Gone);

  // Cells the user changed: rows Top..Bottom (model rows); not sent while filling.
  std::function<void(int Top, int Bottom)> OnCellsChanged;
  // Rows (model rows) whose typed or pasted text was refused.
  std::function<void(const std::vector<int>& Rows)> OnRefused;
  // The user added an empty row (arrow down on the last row, Insert).
  std::function<void()> OnRowAdded;
  // Colour of a cell's text (invalid colour: default).
  std::function<QColor(int Row, int Col)> OnCellColor;
  // A paste of TAB/line-delimited text at (r, c); rows grow, columns do not;
  // cells whose text is refused keep what they held.
  void PasteText(const QString& AText, int r, int c);
  // Clears the texts of the cells and reports the rows as changed.
  void ClearCells(const QModelIndexList& Cells);
  // Re-reports rows Top..Bottom as changed (the delete command).
  void ReportChanged(int Top, int Bottom);
  // Repaints everything after the series was changed elsewhere.
  void Refresh();

private:
  std::vector<TGridColumn> FColumns;
  std::vector<double> FValues;
  std::vector<TPointKey> FPoints;
  int FRows = 0;
  bool FUnitsOnOwnLine = false;
};

class TDataGrid : public QTableView {
public:
  explicit TDataGrid(QWidget* parent = nullptr);
  TDataGridModel* Model() const { return FModel; }
  // Clipboard text into the grid at the current cell.
  void Paste();
  // The Delete key: clears the selected cells' texts.
  void DeleteSelected();
  // The delete command: the selected cells lose their values and the whole
  // grid is read again; selected rows left without a point and without any
  // text leave the grid (a row keeps the texts of the cells not selected).
  // Nothing selected deletes nothing (the current cell alone is no choice of
  // the user's). True when a cell was cleared.
  bool DeleteSelectedCells();
  // The keyboard focus is in the grid, on its cells or in a cell's editor.
  bool HasFocus() const;
  // Every column as wide as the widest text it holds, and at least AMinimum[c]:
  // judged on the header, the first and the last rows with values (the late
  // times) and the last row (the largest row number), however long the grid.
  void SizeColumns(const std::vector<int>& AMinimum);
  // Arrow down on the last row and Insert add an empty row.
  void AppendRow();
  void InsertRow();
  // The pop-up item "Alle Löschen": the page clears its series.
  QAction* ActClearAll;
  std::function<void()> OnClearAll;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  // A switch of the interface language reaches the pop-up items.
  void changeEvent(QEvent* e) override;

private:
  void RowAdded();
  void RetranslateUi();
  TDataGridModel* FModel;
  std::vector<int> FMinimumWidths;
};

// Number formats of the test's units.
QString GridTimeMask(const class TTest* ATest);
// The number format of times in the test's time unit shown in fields and
// labels: no test "0.####", seconds "0", minutes "0.##", any other "0.#####".
QString TimeFormat(const class TTest* ATest);
// The number format of λ in the test's units: "0.###", for a test that keeps
// powers in kilowatts "0.#####".
QString PowerFormatFine(const class TTest* ATest);
// A time in TimeFormat; empty for a missing value.
QString FormatTimeValue(const class TTest* ATest, double AValue);
// A value in the general float format; empty for a missing value.
QString FormatValue(double AValue);
// The number format of powers in the test's power unit: watt "0", kilowatt
// "0.##", else "0.####".
QString PowerFormat(const class TTest* ATest);
// The status line of refused cell texts naming the grid rows (model rows + 1).
QString RefusedRowsText(const std::vector<int>& ARows);
