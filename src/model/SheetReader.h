#pragma once
// Reads the cells of a spreadsheet or a TAB-delimited text file into rows of
// cells, the form in which the measured-data imports take them apart. Numeric
// spreadsheet cells keep their number; text cells are parsed later in the
// user's locale.
#include "platform/core/LimitedProcess.h"
#include "platform/core/NumUtils.h"

#include <QLocale>
#include <QString>
#include <array>
#include <vector>

struct TGridCell {
  QString Text;        // the text of a text cell; empty for numbers and blanks
  double Number = NaN;
  bool IsNumber = false;
};
using TGridRow = std::vector<TGridCell>;  // may be shorter than other rows
using TCellGrid = std::vector<TGridRow>;

enum class TSheetFormat { Unsupported, Text, Xls, Xlsx };

// The reader selected by the upper-cased extension: ".TXT", ".ASC" and ".CSV"
// are TAB-delimited text, ".XLS" and ".XLSX" spreadsheets.
TSheetFormat SheetFormatOf(const QString& fileName);

// A text file larger than this is refused before it is read, and so is one
// with a line longer than the second cap: a series of numbers has short lines.
// One import reads at most MaxImportRows rows of numbers (a logger writing
// every second for 115 days); a file with more is refused as soon as the row
// beyond the cap is read.
inline constexpr qint64 MaxImportTextBytes = 256LL * 1024 * 1024;
inline constexpr qsizetype MaxImportLineChars = 1'000'000;
inline constexpr qint64 MaxImportRows = 10'000'000;
// "Die Datei „name“ ist größer als 256 MB und wird nicht gelesen ..." in the
// interface language: the refusal of a text file beyond MaxImportTextBytes.
QString ImportTextTooLargeText(const QString& fileName);

// The values of the rows whose first AColumns (1 to 3) cells all hold numbers,
// in file order, one vector per column (all of one length); the other rows
// (headers, blank lines) are left out. Text cells are read with the locale's
// number format. A text file is read as it streams: its rows go straight into
// numbers, and what is held besides them is one piece of the file and one
// line. A file that is no regular file, cannot be read, or is beyond one of
// the caps above raises EStreamError naming the file (and the cap); a damaged
// spreadsheet raises EStreamError as well; an unsupported extension raises
// EInvalidArgument.
using TNumberColumns = std::vector<std::vector<double>>;
TNumberColumns ReadNumberColumns(const QString& fileName, int columns, const QLocale& loc = QLocale());

// A spreadsheet is held whole while it is read: one larger than this is
// refused before it is read.
inline constexpr qint64 MaxSheetFileBytes = 256LL * 1024 * 1024;

// The cells of a spreadsheet (first worksheet of .xls, active worksheet of
// .xlsx). The file is read as every file the user names is (TFileReader):
// one that another program writes anew meanwhile is read once more, or
// refused with FileChangedText; the libraries read only the bytes so read.
// Unreadable or damaged files, and files beyond MaxSheetFileBytes, raise
// EStreamError; any other extension (text files too: ReadNumberColumns reads
// them) raises EInvalidArgument.
TCellGrid LoadCellGrid(const QString& fileName);
// .xls files are read by the program dwq-xlscells in a process of its own, so
// that damage which crashes the .xls library only fails that process; a crash,
// a time-out or a limit there is reported as a damaged file.
TCellGrid ReadXlsGrid(const QString& fileName);
TCellGrid ReadXlsxGrid(const QString& fileName);

// The number in a cell: a numeric cell as it is, a text cell parsed with the
// locale's number format. False for blanks and for text that is no number.
bool CellToFloat(const TGridRow& row, size_t col, double& v, const QLocale& loc = QLocale());

// Where the .xls reading program is (an absolute path); empty: beside this
// program. Tests set the one they built, and limits of their own.
void SetXlsCellsProgram(const QString& path);
void SetXlsCellsLimits(const TProcessLimits& limits);
TProcessLimits DefaultXlsCellsLimits();
