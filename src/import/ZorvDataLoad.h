#pragma once
// Reading of depth-profile files: tab-separated text with a temperature for
// every cable position ("location") at every point in time. Two lines of the
// file's own, then a header line, then the data lines; the first field of
// every line is the file's own too. In rows, every data line is a point in
// time (field 1 its date and time, the header's fields 2, 3, ... the
// locations); in columns, every data line is a location (field 1 the cable
// position, the header's fields the points in time).
//
// Free of widgets. Nothing here reads the user's locale by itself where a
// locale is handed in; the time zone is the process's local one.
#include "platform/core/DateUtils.h"
#include "platform/core/Matrix.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringView>

// What a depth-profile file holds: rows of Temperatures are the locations,
// columns the points in time.
struct TZorvFileData {
  TMtx Temperatures;
  TVec Location;   // as written in the file, no unit conversion
  TVec TimePoint;  // date-times (day numbers), whole milliseconds
};

class TZorvDataToMtx {
public:
  TZorvDataToMtx() = delete;

  // Reads aFilename into the three containers. False, with nothing changed,
  // when the file does not exist (or is no regular file) or a container is
  // missing. A file that cannot be read as a depth-profile file raises
  // EDwqError (a date-time that does not read: EConvertError naming the text
  // and its line) and changes nothing either: the containers are replaced
  // only when the whole file has been read. Blank data lines are skipped; a
  // cell for which a line has no field, or whose text is no number, is NaN;
  // fields beyond the header's count are ignored. Numbers and date-times in
  // the locale's format; date-times also as ISO 8601, where a time-zone
  // designator ("Z", "+02:00") gives the local time of that moment.
  static bool Import(const QString& aFilename, bool DataInRows, TMtx* Temperatures, TVec* Location,
                     TVec* TimePoint, const QLocale& ALocale = QLocale());

  // The same for the bytes of a file (UTF-16 after its byte-order mark, else
  // UTF-8 or Windows-1252, which read alike where numbers and dates are).
  // Memory stays within a small multiple of the bytes: the matrix is refused
  // when it would have more cells than the file has bytes.
  static TZorvFileData Parse(const QByteArray& ABytes, bool DataInRows, const QLocale& ALocale = QLocale());
};

// A date-time of a depth-profile file: date and time of day in the locale's
// format (as TryParseDateTime of the import wizard reads them), or ISO 8601
// "yyyy-MM-dd[T| ]HH:mm[:ss[.fff]]" with an optional "Z" or UTC offset, which
// converts with the local offset valid at that moment. Rounded to whole
// milliseconds.
bool TryParseZorvDateTime(QStringView S, const QLocale& ALocale, TDateTime& ADate);
