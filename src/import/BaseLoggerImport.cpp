/*
 * Holds the column mapping that tells the logger import which text column carries the time and
 * each measured quantity, and the reader that turns a delimited logger text into a matrix. A
 * mapping is a fixed list whose entries before mcReference are plain columns and whose later
 * entries also carry a unit of a set family. It is streamed, checked by IsValidColumnList, and
 * otherwise replaced by defaults with every column -1. Loading tries the user's file, then the
 * machine's, and names damaged files. ImportBytes decodes the text, finds the data lines after
 * StartRow, and turns each into the moment and the chosen values.
 */
#include "import/BaseLoggerImport.h"

#include "import/ImportStrings.h"
#include "import/ImportDataCore.h"
#include "model/ModelStrings.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/ReadFile.h"
#include "platform/core/NumUtils.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/core/TextCodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------
// Mapping entries

void TImportColumn::Read(BinReader& S) { FColumn = S.ReadInt32(); }

// Only the column number is streamed, not the name; SetColumnNames restores names after a read.
void TImportColumn::Write(BinWriter& S) { S.WriteInt32(FColumn); }

// The base part is read first, then the unit, matching the order in Write.
void TUnitColumn::Read(BinReader& S) {
  TImportColumn::Read(S);
  FDataUnit = ReadConvType(S);
}

void TUnitColumn::Write(BinWriter& S) {
  TImportColumn::Write(S);
  WriteConvType(S, FDataUnit);
}

// The list creates and writes its entries through this registry, so ReadColumnMapping and
// SaveColumnMapping call this before streaming.
void RegisterLoggerImportClasses() {
  RegisterStreamClass<TImportColumn>("Read", "Write");
  RegisterStreamClass<TUnitColumn>("Read", "Write");
}

namespace {

// The family each unit entry's unit must belong to.
TConvFamily MappingFamily(int AIndex) {
  // Plain entries get CIllegalConvFamily; IsValidColumnList asks only for unit entries.
  switch (AIndex) {
    case mcReference:
    case mcInlet:
    case mcReturn: return cfTemperature;
    case mcFlow: return cfFlow;
    case mcPower: return cfPower;
    default: return CIllegalConvFamily;
  }
}

// A mapping file holds eight short records; anything much larger is no mapping.
constexpr qint64 MaxMappingFileBytes = 64 * 1024;

QString NoColumnMappingText() {
  return InterfaceText("Dies ist keine gültige Spaltenzuordnung.", "This is no valid column mapping.");
}

QString NoColumnMappingFileText(const QString& AFilename) {
  return InterfaceText("„%1“ ist keine Datei mit einer Spaltenzuordnung.", "\"%1\" is no column mapping file.")
      .arg(QDir::toNativeSeparators(AFilename));
}

}  // namespace

// The entry kinds and units follow MappingFamily (temperatures in Celsius, flow in m³/s, power in
// W), so the defaults pass IsValidColumnList. A column of -1 means unmapped.
void FillDefaultColumns(TColumnList& AList) {
  AList.Clear();
  AList.Add(new TImportColumn(QString(), -1));
  AList.Add(new TImportColumn(QString(), -1));
  AList.Add(new TImportColumn(QString(), -1));
  AList.Add(new TUnitColumn(QString(), -1, ctCelsius));
  AList.Add(new TUnitColumn(QString(), -1, ctCelsius));
  AList.Add(new TUnitColumn(QString(), -1, ctCelsius));
  AList.Add(new TUnitColumn(QString(), -1, ctCubicMeterPerSecond));
  AList.Add(new TUnitColumn(QString(), -1, ctWatt));
  SetColumnNames(AList);
}

void SetColumnNames(TColumnList& AList) {
  RegisterImportStrings();
  const QString names[ColumnMappingCount] = {
      InterfaceText("Zeitstempel (UTC)", "Timestamp (UTC)"),
      Msg(939),
      Msg(940),
      InterfaceText("Referenzmessung", "Reference"),
      InterfaceText("T (Vorlauf)", "T (inlet)"),
      InterfaceText("T (Rücklauf)", "T (return)"),
      Msg(941),
      Msg(947),
  };
  // Bounded by both counts, so a shorter list just gets fewer names.
  for (int i = 0; i < AList.Count() && i < ColumnMappingCount; ++i) AList.Item(i)->SetName(names[i]);
}

TConvType ColumnUnit(const TColumnList& AList, int AIndex) {
  // An index out of range or a plain entry gives CIllegalConvType.
  if (AIndex < 0 || AIndex >= AList.Count()) return CIllegalConvType;
  const auto* u = dynamic_cast<const TUnitColumn*>(AList.Item(AIndex));
  return u ? u->DataUnit() : CIllegalConvType;
}

void CopyColumns(const TColumnList& ASource, TColumnList& ADest) {
  // Without this guard, clearing ADest would empty the source before anything is copied.
  if (&ASource == &ADest) return;
  ADest.Clear();
  for (int i = 0; i < ASource.Count(); ++i) {
    const TImportColumn* c = ASource.Item(i);
    // The dynamic type is kept, so a copy of a valid list stays valid.
    if (const auto* u = dynamic_cast<const TUnitColumn*>(c))
      ADest.Add(new TUnitColumn(u->Name(), u->Column(), u->DataUnit()));
    else
      ADest.Add(new TImportColumn(c->Name(), c->Column()));
  }
}

TMappingProblem CheckMappingColumnNumbers(const std::array<int, ColumnMappingCount>& AColumns, bool ARequireTime) {
  // The dialog shows a column 1-based, so the largest one it can hold is one
  // below the largest Int32.
  for (const int c : AColumns)
    if (c < -1 || c == std::numeric_limits<int>::max()) return mpBadColumn;
  // Unmapped columns (-1) may repeat; two entries naming column 3 give mpDuplicate.
  for (int i = 0; i < ColumnMappingCount; ++i)
    for (int j = i + 1; j < ColumnMappingCount; ++j)
      if (AColumns[static_cast<size_t>(i)] >= 0 && AColumns[static_cast<size_t>(i)] == AColumns[static_cast<size_t>(j)])
        return mpDuplicate;
  // A timestamp excludes date and time. When time is required, a date without a time gives
  // mpNoTime.
  const bool ts = AColumns[mcTimestamp] >= 0, date = AColumns[mcDate] >= 0, time = AColumns[mcTime] >= 0;
  if (ts && (date || time)) return mpTimeTwice;
  if (ARequireTime && !ts && !(date && time)) return mpNoTime;
  return mpNone;
}

bool IsValidColumnList(const TColumnList& AList) {
  // The count is checked first so that Item(i) below stays in range.
  if (AList.Count() != ColumnMappingCount) return false;
  std::array<int, ColumnMappingCount> columns{};
  for (int i = 0; i < ColumnMappingCount; ++i) {
    const TImportColumn* c = AList.Item(i);
    columns[static_cast<size_t>(i)] = c->Column();
    const auto* u = dynamic_cast<const TUnitColumn*>(c);
    // The kind must match the position: unit entries exactly from mcReference on.
    if ((u != nullptr) != (i >= mcReference)) return false;
    if (u && ConvTypeToFamily(u->DataUnit()) != MappingFamily(i)) return false;
  }
  // Time is not required here, so a stored mapping without time columns still loads.
  return CheckMappingColumnNumbers(columns, false) == mpNone;
}

QString ColumnMappingFile() { return QDir(SettingsRoot()).filePath(QStringLiteral("Quenlark/dwq_columns.cos")); }

QString SystemColumnMappingFile() {
  // Beside the folder of the machine's settings file ("Quenlark/DWQ").
  const QFileInfo machine(MachineSettingsFile());
  // cleanPath resolves the "..", giving the parent of the settings file's folder.
  return QDir::cleanPath(machine.absolutePath() + QStringLiteral("/../dwq_columns.cos"));
}

void ReadColumnMapping(const QByteArray& ABytes, TColumnList& AList) {
  // The registry must be set before ReadData creates entries.
  RegisterLoggerImportClasses();
  TColumnList read;
  try {
    // Oversized input is refused before any parsing.
    if (ABytes.size() > MaxMappingFileBytes) throw EStreamError(NoColumnMappingText());
    // QBuffer needs a non-const array, hence the copy.
    QByteArray bytes = ABytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinReader r(&buffer);
    read.ReadData(r);
    // Entries are read into a separate list, so AList is touched only after validation. On any
    // failure, AList is reset to the defaults and the error goes on to the caller.
    if (!IsValidColumnList(read)) throw EStreamError(NoColumnMappingText());
  } catch (const EDwqError&) {
    FillDefaultColumns(AList);
    throw;
  }
  // Copying drops nothing, but names are not streamed, so they are set afresh.
  CopyColumns(read, AList);
  SetColumnNames(AList);
}

void LoadColumnMappingFile(const QString& AFilename, TColumnList& AList) {
  QByteArray bytes;
  try {
    TFileReader f(AFilename);
    f.Open();
    // Checking the size before reading keeps a huge file from being loaded; ReadWhole is capped as
    // well.
    if (f.size() > MaxMappingFileBytes) throw EStreamError(NoColumnMappingFileText(AFilename));
    bytes = f.ReadWhole(MaxMappingFileBytes);
  } catch (const EDwqError&) {
    FillDefaultColumns(AList);
    throw;
  }
  // Parse errors reset AList inside ReadColumnMapping itself.
  ReadColumnMapping(bytes, AList);
}

bool LoadColumnMapping(TColumnList& AList, QString* ADamaged) {
  if (ADamaged) ADamaged->clear();
  QStringList damaged;
  bool read = false;
  QString used;
  // The user's file comes first, then the machine's. The first one that loads wins, and missing
  // files are skipped without a report.
  for (const QString& file : {ColumnMappingFile(), SystemColumnMappingFile()}) {
    if (!QFileInfo::exists(file)) continue;
    try {
      LoadColumnMappingFile(file, AList);
      read = true;
      used = file;
      break;
    } catch (const EDwqError&) {
      // The file is left alone: the user may want to look at it or mend it.
      damaged << QDir::toNativeSeparators(file);
    }
  }
  // Failed loads have already reset AList, but when no file exists at all, nothing has yet.
  if (!read) FillDefaultColumns(AList);
  if (ADamaged && !damaged.isEmpty()) {
    const QString open = InterfaceText("„", "\""), close = InterfaceText("“", "\"");
    // Two damaged files a and b become „a“, „b“ in German, with plain quotes in English.
    const QString files = open + damaged.join(close + QStringLiteral(", ") + open) + close;
    *ADamaged = read ? InterfaceText("Die Spaltenzuordnung %1 ist beschädigt; es gilt die Spaltenzuordnung aus „%2“. "
                                     "Die beschädigte Datei bleibt, wie sie ist.",
                                     "The column mapping %1 is damaged; the column mapping of \"%2\" is used. The "
                                     "damaged file stays as it is.")
                           .arg(files, QDir::toNativeSeparators(used))
                     : InterfaceText("Die Spaltenzuordnung %1 ist beschädigt; es gelten die Voreinstellungen (keine "
                                     "Spalten zugeordnet). Die Datei selbst bleibt, wie sie ist.",
                                     "The column mapping %1 is damaged; the defaults are used (no columns mapped). "
                                     "The file itself stays as it is.")
                           .arg(files);
  }
  // True only when a file was loaded; damaged files never count.
  return read;
}

bool SaveColumnMapping(const TColumnList& AList, const QString& AFilename, QString* AError) {
  RegisterLoggerImportClasses();
  try {
    // The folder is created first. When mkpath fails without setting errno, EIO stands in for the
    // message.
    if (!QDir().mkpath(QFileInfo(AFilename).absolutePath())) {
      if (AError) *AError = WriteFailedText(AFilename, SystemErrorText(errno != 0 ? errno : EIO));
      return false;
    }
    // The list writes its entries through the registry; a copy keeps the
    // caller's list const.
    TColumnList copy;
    // Errors from SaveToFile arrive as EDwqError and end up in AError with a false result.
    CopyColumns(AList, copy);
    copy.SaveToFile(AFilename);
    return true;
  } catch (const EDwqError& e) {
    if (AError) *AError = e.Message();
    return false;
  }
}

// ---------------------------------------------------------------------------
// Reading logger files

namespace {

// Callers pass 1-based line numbers (index + 1).
QString LineError(int ALine, const char* German, const char* English) {
  return InterfaceText("Zeile %1: ", "Line %1: ").arg(ALine) + InterfaceText(German, English);
}

// Fields of a line split at every separator character; views into the line.
void SplitFields(QStringView ALine, QStringView ASeparators, std::vector<QStringView>& AFields) {
  // Every separator character ends a field, so n separators give n + 1 fields. "1;;2" with ";"
  // gives "1", "", "2", and an empty line gives one empty field.
  AFields.clear();
  qsizetype start = 0;
  const qsizetype n = ALine.size();
  const bool single = ASeparators.size() == 1;
  // Separators must not be empty; ImportBytes returns early in that case.
  const QChar sep0 = ASeparators.front();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = ALine[i];
    if (single ? c == sep0 : ASeparators.contains(c)) {
      AFields.push_back(ALine.mid(start, i - start));
      start = i + 1;
    }
  }
  AFields.push_back(ALine.mid(start));
}

bool IsBlankLine(QStringView ALine) {
  for (QChar c : ALine)
    if (!c.isSpace()) return false;
  return true;
}

// A date as year-month-day with "-", day.month.year with "." or day/month/year with "/".
bool ParseLoggerDate(QStringView S, TMSecs& AMSecs) {
  TDateFormatPattern p;
  // The separators are tested in order: any "-" means year-first, then "/", and anything else is
  // read day-first with ".".
  if (S.contains(u'-')) {
    p.Order = TDateOrder::YMD;
    p.Separator = u'-';
  } else if (S.contains(u'/')) {
    p.Order = TDateOrder::DMY;
    p.Separator = u'/';
  } else {
    p.Order = TDateOrder::DMY;
    p.Separator = u'.';
  }
  return TryParseDate(S, p, AMSecs);
}

constexpr int64_t MSecsOfDay = 86400000;
constexpr int64_t OleEpochToUnixMSecs = 25569 * MSecsOfDay;  // 1899-12-30 to 1970-01-01

// The local offset from UTC at a moment, in milliseconds.
int64_t LocalOffsetAt(int64_t AUtc) {
  return int64_t(QDateTime::fromMSecsSinceEpoch(AUtc, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// The moment of a local wall-clock time (milliseconds since 1970 as if it were
// UTC) read from a logger whose clock runs forward; APrevious is the moment of
// the line above (INT64_MIN for none). Clock changes lie months apart, so the
// offsets half a day before and after are those on either side of any change
// near the time.
int64_t LoggerMoment(int64_t AWall, int64_t APrevious) {
  // When the offsets half a day either side agree, no change is near, and wall minus that offset
  // is the moment: 12:00 at offset one hour is 11:00 UTC.
  const int64_t before = LocalOffsetAt(AWall - MSecsOfDay / 2), after = LocalOffsetAt(AWall + MSecsOfDay / 2);
  const int64_t early = AWall - before;
  if (before == after) return early;
  const int64_t late = AWall - after;
  // A candidate exists when its own offset equals the one it assumed.
  const bool earlyExists = LocalOffsetAt(early) == before, lateExists = LocalOffsetAt(late) == after;
  if (earlyExists && lateExists)  // the repeated hour: summer time first, then winter time
    return early >= APrevious ? early : late;
  if (lateExists) return late;
  return early;  // the wall time exists with the offset before the change (or the skipped hour)
}

// Timestamps beyond this many seconds from 1970 (about year 9999) are no dates.
constexpr double MaxTimestampSecs = 2.5e11;

}  // namespace

// Every offset is compared with the first; an empty or one-element list never crosses.
bool CrossesClockChange(const std::vector<int64_t>& AUtc) {
  if (AUtc.empty()) return false;
  const int64_t first = LocalOffsetAt(AUtc.front());
  return std::any_of(AUtc.begin() + 1, AUtc.end(), [first](int64_t t) { return LocalOffsetAt(t) != first; });
}

QString LoggerFileTooLargeText(const QString& AFilename) {
  return ImportFileTooLargeText(AFilename, MaxLoggerFileBytes, "Loggerdateien", "logger files");
}

QString NoTextFileText() { return InterfaceText("Die Datei ist keine Textdatei.", "The file is not a text file."); }

// Returns 0 without opening the file when there is nowhere to write or no separator.
int TBaseLoggerImport::ImportFile(const QString& AFilename, bool UseTimestamp, int StartRow, int ColTimestamp,
                                  int ColDate, int ColTime, const std::vector<int>& DataCols,
                                  const QString& Separators, TMtx* Dest, std::vector<int64_t>* DestUtc) {
  if (!Dest || Separators.isEmpty()) return 0;
  TFileReader f(AFilename);
  f.Open();
  if (f.size() > MaxLoggerFileBytes)
    throw EDwqError(LoggerFileTooLargeText(AFilename));
  const QByteArray bytes = f.ReadWhole(MaxLoggerFileBytes);
  return ImportBytes(bytes, UseTimestamp, StartRow, ColTimestamp, ColDate, ColTime, DataCols, Separators, Dest,
                     DestUtc);
}

int TBaseLoggerImport::ImportBytes(const QByteArray& ABytes, bool UseTimestamp, int StartRow, int ColTimestamp,
                                   int ColDate, int ColTime, const std::vector<int>& DataCols,
                                   const QString& Separators, TMtx* Dest, std::vector<int64_t>* DestUtc) {
  if (!Dest || Separators.isEmpty()) return 0;
  // Repeated here for callers that pass bytes directly.
  if (ABytes.size() > MaxLoggerFileBytes)
    throw EDwqError(InterfaceText("Die Datei ist zu groß für eine Loggerdatei.", "The file is too large for a logger file."));
  // Logger files are 8-bit text with decimal points; UTF-16 is refused rather
  // than read as something it is not.
  if (ABytes.startsWith("\xFF\xFE") || ABytes.startsWith("\xFE\xFF"))
    throw EDwqError(InterfaceText("Die Datei ist UTF-16-kodiert; erwartet wird eine Textdatei mit 8-Bit-Zeichen.",
                                  "The file is encoded as UTF-16; a text file of 8-bit characters is expected."));
  // A byte-order mark of UTF-16 was refused above; everything else is decoded as 8-bit text.
  const TTextLines lines(DecodeTextFile(ABytes));
  // Only empty and binary text are errors here; any other result of CheckImportText passes.
  switch (CheckImportText(lines)) {
    case TImportTextProblem::Empty:
      throw EDwqError(InterfaceText("Die Datei ist leer.", "The file is empty."));
    case TImportTextProblem::Binary: throw EDwqError(NoTextFileText());
    default: break;
  }
  // StartRow is 1-based and anything below 1 counts as 1, so StartRow 3 skips two header lines.
  const int first = std::max(StartRow, 1) - 1;
  int lastFilled = -1, firstFilled = -1;
  // Finds the first and last non-blank lines, so trailing blank lines are ignored.
  for (int l = first; l < lines.Count(); ++l)
    if (!IsBlankLine(lines.Line(l))) {
      if (firstFilled < 0) firstFilled = l;
      lastFilled = l;
    }
  if (firstFilled < 0)
    throw EDwqError(InterfaceText("Die Datei enthält nach der Kopfzeile keine Daten.",
                                  "The file holds no data after its header."));

  const QStringView seps(Separators);
  std::vector<QStringView> fields;
  // A last line without its line end that has fewer fields than the first
  // data line was cut short (a transfer or a write that stopped early).
  if (!lines.LastLineEnded() && lastFilled == lines.Count() - 1 && lastFilled != firstFilled) {
    // The field count of the first data line is what a complete line must reach.
    SplitFields(lines.Line(firstFilled), seps, fields);
    const size_t expected = fields.size();
    SplitFields(lines.Line(lastFilled), seps, fields);
    if (fields.size() < expected)
      throw EDwqError(LineError(lastFilled + 1, "Die letzte Zeile der Datei ist unvollständig.",
                                "The last line of the file is incomplete."));
  }

  // One column for the time plus one per data column: three data columns give four.
  const int k = static_cast<int>(DataCols.size());
  const int cols = k + 1;
  // Rows cannot outnumber the lines, so what is allocated stays in proportion to the input.
  const size_t maxRows = static_cast<size_t>(lastFilled - first + 1);
  std::vector<double> values;
  std::vector<int64_t> utc;
  values.reserve(maxRows * static_cast<size_t>(cols));
  utc.reserve(maxRows);
  const QLocale c = QLocale::c();
  // A line needs more fields than this index. Lines with fewer are skipped without an error, while
  // a negative index means no time column at all.
  const int needed = UseTimestamp ? ColTimestamp : std::max(ColDate, ColTime);
  if (needed < 0)
    throw EDwqError(InterfaceText("Für die Zeit ist keine Spalte angegeben.", "No column is given for the time."));

  for (int l = first; l <= lastFilled; ++l) {
    const QStringView line = lines.Line(l);
    if (IsBlankLine(line)) continue;
    SplitFields(line, seps, fields);
    if (static_cast<int>(fields.size()) <= needed) continue;
    int64_t ms = 0;
    double local = NaN;
    if (UseTimestamp) {
      double secs = NaN;
      // Seconds since 1970 with "." as the decimal point; anything beyond MaxTimestampSecs is
      // rejected.
      if (!TryStrToFloat(fields[static_cast<size_t>(ColTimestamp)], secs, u'.') || !std::isfinite(secs) ||
          std::fabs(secs) > MaxTimestampSecs)
        throw EDwqError(LineError(l + 1, "Der Zeitstempel „%1“ ist keine Zeitangabe.",
                                  "The timestamp \"%1\" is no time.")
                            .arg(fields[static_cast<size_t>(ColTimestamp)].toString()));
      // Rounded to whole milliseconds: 1.2345 s gives 1235 ms.
      ms = std::llround(secs * 1000.0);
      // Each moment with the offset from UTC that was valid at that moment.
      local = DateTimeToOle(QDateTime::fromMSecsSinceEpoch(ms));
    } else {
      TMSecs date = 0, time = 0;
      const QStringView d = fields[static_cast<size_t>(ColDate)], t = fields[static_cast<size_t>(ColTime)];
      // A time of a whole day (86400000 ms) or more is rejected.
      if (!ParseLoggerDate(d, date) || !TryParseTime(t, c, time) || time >= MSecsOfDay)
        throw EDwqError(LineError(l + 1, "Datum und Uhrzeit \"%1 %2\" sind keine Zeitangabe.",
                                  "The date and time \"%1 %2\" are no time.")
                            .arg(d.toString(), t.toString()));
      // date + time counts from the epoch of MSecsToOle, so subtracting OleEpochToUnixMSecs gives
      // the wall time since 1970 that LoggerMoment expects.
      const TMSecs wall = date + time;
      local = MSecsToOle(wall);
      // The previous moment lets the repeated hour resolve forward; INT64_MIN before the first
      // row.
      ms = LoggerMoment(wall - OleEpochToUnixMSecs, utc.empty() ? INT64_MIN : utc.back());
    }
    utc.push_back(ms);
    values.push_back(local);
    // An unmapped column (-1), a missing field or an unreadable number all give NaN rather than an
    // error.
    for (int j = 0; j < k; ++j) {
      const int col = DataCols[static_cast<size_t>(j)];
      double v = NaN;
      if (col >= 0 && col < static_cast<int>(fields.size()) &&
          !TryStrToFloat(fields[static_cast<size_t>(col)], v, u'.'))
        v = NaN;
      values.push_back(v);
    }
  }
  // Each accepted line pushed one moment and cols values, so values holds rows * cols entries.
  const int rows = static_cast<int>(utc.size());
  if (rows == 0)
    throw EDwqError(InterfaceText("Die Datei enthält keine Zeile mit einer Zeitangabe in der angegebenen Spalte.",
                                  "No line of the file has a time in the given column."));
  *Dest = TMtx(rows, cols, std::move(values));
  // The UTC moments are optional; Dest gets the local times in its first column.
  if (DestUtc) *DestUtc = std::move(utc);
  return rows;
}
