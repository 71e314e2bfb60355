#pragma once
// Timestamped logger files of remote measuring stations, and the column
// mapping that says which column of such a file holds which quantity.
//
// A logger file is delimited text: after a few header lines every line holds a
// timestamp (seconds since 1970-01-01 00:00 UTC) or a date and a time of day,
// followed by measured values with a decimal point. The reader turns it into a
// matrix whose column 0 is the local date-time of each line (a day number) and
// whose other columns are the requested value columns; it also gives each
// line's moment in UTC, so that elapsed times stay right across a change of
// daylight-saving time. Free of widgets.
#include "model/Units.h"
#include "model/VomkObjectList.h"
#include "platform/core/Matrix.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One entry of the column mapping: a quantity and its 0-based file column (-1:
// not imported). The name is never stored; it comes from the program's texts.
class TImportColumn : public TObject {
  DWQ_CLASS(TImportColumn)
public:
  TImportColumn(const QString& AName, int AColumn) : FName(AName), FColumn(AColumn) {}
  explicit TImportColumn(TBlank) {}

  QString Name() const { return FName; }
  void SetName(const QString& AName) { FName = AName; }
  int Column() const { return FColumn; }
  void SetColumn(int AColumn) { FColumn = AColumn; }

  // Record: Int32 column.
  virtual void Read(BinReader& S);
  virtual void Write(BinWriter& S);

protected:
  QString FName;
  int FColumn = -1;
};

// A mapping entry of measured values, with the unit they have in the file.
class TUnitColumn : public TImportColumn {
  DWQ_CLASS(TUnitColumn)
public:
  TUnitColumn(const QString& AName, int AColumn, TConvType ADataUnit)
      : TImportColumn(AName, AColumn), FDataUnit(ADataUnit) {}
  explicit TUnitColumn(TBlank b) : TImportColumn(b) {}

  TConvType DataUnit() const { return FDataUnit; }
  void SetDataUnit(TConvType AUnit) { FDataUnit = AUnit; }

  // Record: the column record, then the unit record.
  void Read(BinReader& S) override;
  void Write(BinWriter& S) override;

private:
  TConvType FDataUnit = CIllegalConvType;
};

// The column mapping: exactly these eight entries in this order; the first
// three are plain entries, the others carry units (temperatures, flow, power).
enum TMappingIndex { mcTimestamp, mcDate, mcTime, mcReference, mcInlet, mcReturn, mcFlow, mcPower };
inline constexpr int ColumnMappingCount = 8;
using TColumnList = TVomkObjectListOf<TImportColumn>;

// Registers the two entry classes with the stream-class registry (again: no change).
void RegisterLoggerImportClasses();
// Empties the list and fills in the eight default entries: no columns, units
// Celsius, Celsius, Celsius, m³/s and W.
void FillDefaultColumns(TColumnList& AList);
// Names the eight entries in the interface language.
void SetColumnNames(TColumnList& AList);
// The entry's unit; CIllegalConvType for a plain entry or an index out of range.
TConvType ColumnUnit(const TColumnList& AList, int AIndex);
// Makes ADest an entry-by-entry copy of ASource.
void CopyColumns(const TColumnList& ASource, TColumnList& ADest);

// What the setup dialog refuses in a mapping, in the order it checks.
enum TMappingProblem { mpNone, mpBadColumn, mpDuplicate, mpTimeTwice, mpNoTime };
// The dialog's checks of the eight 0-based columns (-1: none): every column
// -1 or one that the dialog can show (1-based, an Int32), no column twice,
// the timestamp not together with a date or a time and, with ARequireTime, a
// timestamp or both date and time.
TMappingProblem CheckMappingColumnNumbers(const std::array<int, ColumnMappingCount>& AColumns, bool ARequireTime);
// True when the list has the eight entries of the right kinds, units of the
// right families and columns that pass the dialog's checks (a mapping without
// a time column counts as valid: it is not set up yet).
bool IsValidColumnList(const TColumnList& AList);

// The mapping file "dwq_columns.cos" in the user's configuration folder, and
// the copy installed for all users that is read when the user has none.
QString ColumnMappingFile();
QString SystemColumnMappingFile();
// Reads the bytes of a mapping file into AList (replacing its entries): owns
// byte, Int32 count, one object record per entry. Raises EDwqError when they
// do not hold a valid mapping; AList then holds the defaults.
void ReadColumnMapping(const QByteArray& ABytes, TColumnList& AList);
// The same for a file; also raises EDwqError when it cannot be read or is no
// regular file.
void LoadColumnMappingFile(const QString& AFilename, TColumnList& AList);
// The user's mapping, else the system copy, else the defaults; the names are
// set in every case. False when the defaults had to be used. ADamaged, when
// given, receives a message for the user when a mapping file was there but
// damaged (empty otherwise): it names the file and what is used instead. The
// damaged file is left as it is.
bool LoadColumnMapping(TColumnList& AList, QString* ADamaged = nullptr);
// Writes the mapping (through a temporary file) to the user's mapping file;
// false when it could not be written, with the reason in AError (may be null).
bool SaveColumnMapping(const TColumnList& AList, const QString& AFilename = ColumnMappingFile(),
                       QString* AError = nullptr);

// True when the moments (milliseconds since 1970 UTC) do not all have the same
// local offset from UTC: the file spans a change of daylight-saving time.
bool CrossesClockChange(const std::vector<int64_t>& AUtc);

// A logger file that is larger than this is refused before it is read.
inline constexpr qint64 MaxLoggerFileBytes = 256LL * 1024 * 1024;
// The refusal of a logger file beyond MaxLoggerFileBytes, naming the file and the cap.
QString LoggerFileTooLargeText(const QString& AFilename);
// "Die Datei ist keine Textdatei." in the interface language: the refusal of a
// logger file that holds what no text file holds.
QString NoTextFileText();

class TBaseLoggerImport {
public:
  TBaseLoggerImport() = delete;

  // Reads a timestamped logger file. StartRow is the 1-based first line read;
  // the columns are 0-based; every character of Separators separates fields
  // (consecutive separators give empty fields, fields are not trimmed).
  //  - With UseTimestamp the column ColTimestamp holds seconds since 1970 UTC,
  //    converted with the UTC offset valid at that moment; a line without that
  //    field is skipped.
  //  - Otherwise ColDate holds a date ("2024-10-17", "17.10.2024" or
  //    "17/10/2024") and ColTime a time of day ("18:00", "18:00:36" or
  //    "18:00:36.5") in local time; a line without either field is skipped.
  //    A logger clock runs forward: in the hour that the autumn change
  //    repeats, a time is read with the summer offset unless that would put
  //    it before the line above, and then with the winter offset; a time that
  //    the spring change skips is read with the offset before the change.
  // Blank lines are skipped too. Dest receives one row per line read: column 0
  // the local date-time (day number), column j + 1 the value of DataCols[j],
  // NaN where the line has no such field or it does not read as a number with a
  // decimal point. DestUtc, when given, receives each row's moment in
  // milliseconds since 1970 UTC. The result is the number of rows.
  //
  // A file that cannot be read, is larger than MaxLoggerFileBytes, is empty,
  // binary, UTF-16, has no data line after the header, ends inside a cut
  // last line, or holds a timestamp or date that does not read raises
  // EDwqError naming the problem (and the line); Dest and DestUtc are then
  // unchanged. Without Dest or separators nothing happens (result 0).
  static int ImportFile(const QString& AFilename, bool UseTimestamp, int StartRow, int ColTimestamp, int ColDate,
                        int ColTime, const std::vector<int>& DataCols, const QString& Separators, TMtx* Dest,
                        std::vector<int64_t>* DestUtc = nullptr);
  // The same for the bytes of a file.
  static int ImportBytes(const QByteArray& ABytes, bool UseTimestamp, int StartRow, int ColTimestamp, int ColDate,
                         int ColTime, const std::vector<int>& DataCols, const QString& Separators, TMtx* Dest,
                         std::vector<int64_t>* DestUtc = nullptr);
};
