#pragma once
// Parsing and conversion behind the logger import wizard, free of widgets: the
// file's lines, the separated table (split on demand, so that files of a
// million rows cost no more than their lines), row dates and times in the
// chosen formats, the import of flow, heating power, inlet/return and reference
// temperature into temporaries with unit conversion and thinning, the writing
// of those temporaries into a test's series, the table models of the wizard's
// grids and the conversion of block-structured logger files.
//
// Nothing here reads the user's locale or time zone by itself: the locale is
// handed in, and row date-times are wall-clock milliseconds.
#include "model/SeriesObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/ReadFile.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Text files

// The lines of a text: CR LF, LF and CR end a line; a line end after the last
// line adds no empty line.
QStringList SplitTextLines(const QString& AText);
// The lines of a block logger file, without a last line that has no line end:
// blocks end with an empty line, so such a line was cut short, its value with
// it, and the block that holds it is left out.
QStringList SplitBlockFileLines(const QString& AText);
// The text of a file decoded as UTF-16 after its byte-order mark, as UTF-8
// (with or without byte-order mark), else as Windows-1252. A file that cannot
// be read raises EDwqError, and so does one that holds a NUL (NoTextFileText).
QString LoadTextFile(const QString& AFilename);
QStringList LoadTextLines(const QString& AFilename);

// The lines of a text kept as views into the one decoded text, so that a file
// of a million lines costs no string per line. Immutable; shared by the
// wizard's models and tables.
class TTextLines {
public:
  explicit TTextLines(QString AText = QString());
  explicit TTextLines(const QStringList& ALines);
  TTextLines(const TTextLines&) = delete;
  TTextLines& operator=(const TTextLines&) = delete;
  int Count() const { return static_cast<int>(FLines.size()); }
  QStringView Line(int i) const { return FLines[static_cast<size_t>(i)]; }
  // False when the text stops inside its last line (no line end after it), as
  // a file cut short by a full disk or an interrupted copy does.
  bool LastLineEnded() const { return FLastLineEnded; }

private:
  QString FText;
  std::vector<QStringView> FLines;
  bool FLastLineEnded = true;
};

// What keeps a text from being imported at all.
enum class TImportTextProblem {
  None,
  Empty,       // no line with anything but blanks
  HeaderOnly,  // one such line: a header without data
  Binary,      // control characters that no text file holds
};
TImportTextProblem CheckImportText(const TTextLines& ALines);

// ---------------------------------------------------------------------------
// Separators

struct TSeparatorSettings {
  bool Tab = true;
  bool Semicolon = false;
  bool Comma = false;
  bool Space = false;
  bool Other = false;
  QString OtherText;  // one separator string, used whole
  bool Merge = true;  // consecutive separators count as one (empty fields are dropped)
};

// Appends to Dest, for every piece of Source, the texts between occurrences of
// Separator and the rest after the last one (an empty rest included); a piece
// is appended unchanged when Enabled is false or Separator is empty.
void SplitBySeparator(const std::vector<QStringView>& Source, std::vector<QStringView>& Dest, bool Enabled,
                      QStringView Separator);
// Deletes every empty piece when Treat is set.
void MergeSeparators(std::vector<QStringView>& Strings, bool Treat);

// Scratch space for splitting lines without allocating per line.
struct TFieldBuffer {
  std::vector<QStringView> Fields, Scratch;
};
// The fields of one line: split at tabs, then at ";", ",", a blank and the
// other separator string, each step followed by the merging of empty fields.
// The views point into ALine.
const std::vector<QStringView>& SplitImportLine(QStringView ALine, const TSeparatorSettings& S, TFieldBuffer& B);

// The separated table: the lines from a 1-based start row to the end, each
// split when it is read.
class TImportTable {
public:
  // Lines are shared, never copied. A start row beyond the last line gives no
  // rows. A last line without its line end that has fewer fields than the
  // first row is left out: it was cut short, and its last value with it.
  void Assign(std::shared_ptr<const TTextLines> ALines, int AStartRow, const TSeparatorSettings& ASeparators);
  int RowCount() const { return FRows; }
  // The largest field count of a row; at least 1.
  int ColumnCount() const { return FColumns; }
  // 1-based file line of data row r.
  int FileLine(int r) const { return FFirst + r + 1; }
  const std::vector<QStringView>& Fields(int r, TFieldBuffer& B) const;
  // One cell; empty beyond the row's fields.
  QStringView Cell(int r, int c, TFieldBuffer& B) const;

private:
  std::shared_ptr<const TTextLines> FLines;
  TSeparatorSettings FSeparators;
  int FFirst = 0;
  int FRows = 0;
  int FColumns = 1;
};

// ---------------------------------------------------------------------------
// Dates and times

enum class TDateOrder { DMY, MDY, YMD };
struct TDateFormatPattern {
  TDateOrder Order = TDateOrder::DMY;
  QChar Separator = u'.';
};

// Order and separator of a date format text ("DD.MM.YY", "M/d/yy", ...): the
// order of the first d, m and y (any case); the separator is "." when the text
// holds one, else "/" when it holds one, else its first character that is no
// letter, else "/".
TDateFormatPattern DateFormatPatternFromText(const QString& AFormat);
// The short date format of a locale as text, and its order and separator.
QString LocaleShortDateFormat(const QLocale& ALocale);
TDateFormatPattern LocaleDateFormat(const QLocale& ALocale);

// Wall-clock milliseconds counted from 1899-12-30 00:00, the origin of day numbers.
using TMSecs = int64_t;
inline constexpr TMSecs InvalidMSecs = INT64_MIN;
// The milliseconds of a day number (rounded) and back; NaN gives InvalidMSecs.
TMSecs OleToMSecs(TDateTime ADate);
TDateTime MSecsToOle(TMSecs AMSecs);

// A date in the given order and separator: day and month of one or two digits,
// a year of one to four digits (one or two digits go through the two-digit
// year window); blanks around it are allowed, anything else is not.
bool TryParseDate(QStringView S, const TDateFormatPattern& F, TMSecs& AMSecs);
// A time of day "h:m", "h:m:s" or "h:m:s.fff" with the locale's time separator
// and, optionally, the locale's (or the English) AM/PM designator; fractions
// of a second are rounded to milliseconds.
bool TryParseTime(QStringView S, const QLocale& ALocale, TMSecs& AMSecs);
// What reading a time of day takes from a locale, looked up once for reading
// the times of many rows.
struct TTimeFormat {
  explicit TTimeFormat(const QLocale& ALocale);
  QChar Separator;
  QChar DecimalPoint;  // besides '.'
  QString Am, Pm;
};
bool TryParseTime(QStringView S, const TTimeFormat& F, TMSecs& AMSecs);
// A date, optionally followed by blanks and a time of day.
bool TryParseDateTime(QStringView S, const TDateFormatPattern& F, const QLocale& ALocale, TMSecs& AMSecs);

// How many of the first rows of a table are looked at to judge a date column.
inline constexpr int DateCheckRows = 100;
// What the first rows of a date column say about a date format: how many of
// them hold a date cell, how many of those read in the format, and the first
// cell that holds a digit (else the first that is not empty).
struct TDateColumnCheck {
  int Cells = 0;
  int Read = 0;
  QString FirstValue;
};
TDateColumnCheck CheckDateColumn(const TImportTable& ATable, int ACol, const TDateFormatPattern& AFormat,
                                 int AMaxRows = DateCheckRows);
// The index of the format of AFormats that reads the most of the first rows of
// the column; among equals the one whose year has as many digits as the first
// value that reads, then the first. -1 when none reads a row.
int FindReadingDateFormat(const TImportTable& ATable, int ACol, const QStringList& AFormats,
                          int AMaxRows = DateCheckRows);

// ---------------------------------------------------------------------------
// Import of the series

enum TImportSeries { isFlow, isPower, isTemperature, isRef1 };
inline constexpr int ImportSeriesCount = 4;

enum TImportFilterKind { ifAllData, ifTimeChange, ifDataChange };

struct TImportSeriesChoice {
  bool Active = false;  // imported (box on and column chosen)
  int Col = -1;         // value, or inlet temperature
  int Col2 = -1;        // return temperature (temperature series only)
  TDateTime Start = 0;  // rows at or before it are dropped
  TImportFilterKind Filter = ifAllData;
  double DeltaTime = NaN;  // in the test's time unit
  double DeltaData = NaN;  // in the file unit
  TConvType FileUnit = CIllegalConvType;
  TConvType TargetUnit = CIllegalConvType;
};

struct TImportSettings {
  int DateCol = -1;
  int TimeCol = -1;
  TDateFormatPattern DateFormat;
  QLocale Locale;  // numbers and times of day
  TConvType TimeUnit = CIllegalConvType;
  std::array<TImportSeriesChoice, ImportSeriesCount> Series;
};

// The points of one series, in the target units; YR only for temperatures.
struct TImportSeriesResult {
  bool Imported = false;
  std::vector<double> X, Y, YR;
  int Count() const { return static_cast<int>(X.size()); }
};
using TImportResults = std::array<TImportSeriesResult, ImportSeriesCount>;

// Called now and then with the number of rows done.
using TImportProgress = std::function<void(int ARowsDone)>;

// What the import saw of the rows' times. Irregular times among the rows
// later than the earliest start of an imported series: the 1-based file line
// of the first row whose date-time is earlier than the row before it (a logger
// on local time across the autumn clock change), and of the first that jumps
// ahead (at least twice the usual step and 30 minutes more than it, as across
// the spring change); 0 for none. Besides, how many rows have a date and time
// that read, the date-time of the first of them in file order (NaN for none),
// and how many of them lie before the earliest start, so that no series takes
// them: a test start later than the file's rows is why an import keeps nothing.
struct TImportTimeNotes {
  int BackwardsLine = 0;
  int JumpLine = 0;
  int DatedRows = 0;
  TDateTime FirstRowTime = NaN;
  int BeforeStartRows = 0;
};

// Imports every active series from the table in one pass. A row is kept when
// its date-time is later than the series' start; its time is the wall-clock
// difference in whole milliseconds, given in the time unit. Cells that do not
// read, values that do not convert and rows the filter drops are skipped.
TImportResults ImportSeries(const TImportTable& ATable, const TImportSettings& ASettings,
                            const TImportProgress& AProgress = {}, TImportTimeNotes* ANotes = nullptr);

struct TImportTargets {
  TTimeDischarge* Flow = nullptr;
  TTimePower* Power = nullptr;
  TTimeTemperature* Temperature = nullptr;
  TTimeSingleTemperature* Ref1 = nullptr;
};
// The unit of a target list's values; CIllegalConvType without a list or callback.
TConvType ImportTargetUnit(const TImportTargets& ATargets, TImportSeries ASeries);
// Whether an imported series leaves its list as it is: a result without points
// never replaces a list that has points.
bool ImportKeepsList(const TImportResults& AResults, const TImportTargets& ATargets, TImportSeries ASeries);
// Replaces the points of every imported series' list by its result, except
// where ImportKeepsList when AKeepEmptied is set; without it every imported
// series is replaced, one without points by an empty list, so that no list
// keeps points of an earlier file. The flow becomes measured; the power is
// constant exactly when no point was imported.
void WriteImportedSeries(const TImportResults& AResults, const TImportTargets& ATargets, bool AKeepEmptied = true);

// ---------------------------------------------------------------------------
// Table models of the wizard's grids

// The file as read: column 0 the line number, column 1 the line.
class TImportPreviewModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetLines(std::shared_ptr<const TTextLines> ALines);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  std::shared_ptr<const TTextLines> FLines;
};

// The separated table shared by every column page. The column headers show
// the column numbers 1, 2, ... or the caption of the quantity chosen there.
class TImportTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetTable(const TImportTable& ATable);
  const TImportTable& Table() const { return FTable; }
  void SetCaptions(const QMap<int, QString>& ACaptions);
  QString Caption(int ACol) const;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  TImportTable FTable;
  QMap<int, QString> FCaptions;
  mutable TFieldBuffer FBuffer;
  mutable int FBufferRow = -1;
};

// ---------------------------------------------------------------------------
// Block logger files

enum TBlockQuantity { bqPower, bqFlow, bqTempIn, bqTempOut };
inline constexpr int BlockQuantityCount = 4;

struct TBlockConversion {
  QStringList Lines;                          // header and one row per block, tab-separated
  std::array<int, BlockQuantityCount> Column{-1, -1, -1, -1};  // column in Lines; -1 when absent
  TConvType PowerUnit = CIllegalConvType;     // kW when the file says so, else not recognised
  TConvType FlowUnit = CIllegalConvType;      // m³/h
  TConvType TemperatureUnit = CIllegalConvType;  // Celsius
  TDateTime Start = NaN;                      // date-time of the first block
  int SkippedBlocks = 0;                      // blocks without a line of every quantity
};

// Rewrites a block file (one block of lines per point in time, each block
// starting with a line whose first tab-separated field is a date and time in
// the locale's format) into a tab-separated table: date, time (with its AM/PM
// designator where the clock has one), then power, flow, inlet and return
// temperature as far as the first block has them. Each block runs from its
// start line to the next; its quantities are found by their key words, so
// blocks may differ in length and order. A block that lacks a quantity of the
// first block is left out and counted. False when the lines hold no block
// start or nothing after it.
bool ConvertBlockLines(const QStringList& ALines, const QLocale& ALocale, TBlockConversion& AResult);
