#pragma once
// Tables of the report windows as text, spreadsheet, clipboard text and print:
// the exports that the fit report and the statistics windows share. Cells are
// taken from the model's display text, row 0 and column 0 included.
#include <QString>
#include <QStringList>
#include <vector>

class QAbstractItemModel;
class QStandardItemModel;
class QPagedPaintDevice;

// The cells as TAB-delimited lines (CR LF), without quotes of any kind; a TAB or
// line break inside a cell becomes a space so the table keeps its shape.
QString GridToDelimitedText(const QAbstractItemModel& Grid);
// Fills Grid from TAB-delimited text (CR LF or LF); the column count is that of
// the widest line. An unreadable file raises EStreamError.
void LoadGridFromFile(QStandardItemModel& Grid, const QString& FileName);
// Writes GridToDelimitedText as UTF-8, atomically; failure raises EStreamError.
void SaveGridToFile(const QAbstractItemModel& Grid, const QString& FileName);
// Writes the cell values (numbers that read in the user's locale as numbers,
// the rest as text) to an .xlsx workbook with one sheet, atomically; failure
// raises EStreamError.
void ExportGridToXlsx(const QAbstractItemModel& Grid, const QString& FileName, const QString& SheetName);
// The cells as TAB-delimited text on the clipboard.
void CopyGridToClipboard(const QAbstractItemModel& Grid);
// Prints the cells as a plain table, page after page, in the printer's font:
// every page starts with the title and its page number ("Seite 2 von 9"), and
// the first AHeadRows rows (the column headings) stand again at the top of
// every later page.
void PrintGrid(const QAbstractItemModel& Grid, QPagedPaintDevice& Printer, const QString& Title, int AHeadRows = 0);
// The rows each printed page shows, in order, when a page holds ALinesPerPage
// table lines: the first page from row 0 on, every later page the heading rows
// 0 .. AHeadRows - 1 and then the next rows of the table. Heading rows that
// would fill a page are not repeated.
std::vector<std::vector<int>> PaginateGridRows(int ARows, int ALinesPerPage, int AHeadRows);

// One entry of a save dialog's filter: its description and its suffix without dot.
struct TSaveFilter {
  QString Description;
  QString Suffix;
  QString FilterText() const { return QStringLiteral("%1 (*.%2)").arg(Description, Suffix); }
};
// FileName with the suffix of the chosen filter in place of its own extension.
QString ForceSuffix(const QString& FileName, const QString& Suffix);
// Whether FileName may be written: true when it does not exist or when the user
// agrees to replace it.
bool ConfirmOverwrite(const QString& FileName);

class QWidget;
// The platform's save dialog over Filters, without its own overwrite question
// (the caller asks once the suffix is fixed); true when the user chose a name,
// FilterIndex then holding the chosen filter (0-based).
bool RunSaveDialog(QWidget* Parent, const QString& Caption, const std::vector<TSaveFilter>& Filters,
                   QString& FileName, int& FilterIndex);
