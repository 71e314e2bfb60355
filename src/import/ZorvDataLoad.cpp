#include "import/ZorvDataLoad.h"

#include "import/ImportStrings.h"
#include "import/ImportDataCore.h"
#include "model/ModelStrings.h"
#include "model/SheetReader.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/ReadFile.h"
#include "platform/core/StringTable.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The texts of the dialogs' table that the import wizard shows for the same faults.
constexpr int MsgFileEmpty = 2930;
constexpr int MsgNoTextFile = 2932;

// The file's three head lines: two of its own, then the header.
constexpr int HeaderLine = 2;

QString InvalidDateTimeMessage(const QString& AText, qint64 ALine) {
  return InterfaceText("'%1' ist keine gültige Datums- und Uhrzeitangabe (Zeile %2)",
                       "'%1' is not a valid date and time (line %2)")
      .arg(AText)
      .arg(ALine);
}

[[noreturn]] void Refuse(const QString& AMessage) { throw EDwqError(AMessage); }

// ---------------------------------------------------------------------------
// Lines and fields of the bytes, as views into them.

struct TSpan {
  const char* B = nullptr;
  const char* E = nullptr;
  bool Empty() const { return B == E; }
};

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool IsBlankSpan(TSpan s) {
  for (const char* p = s.B; p < s.E; ++p)
    if (!IsBlankByte(*p)) return false;
  return true;
}

// Lines end with LF or CR LF, or, in files whose first line ends with a lone
// CR, with CR.
class TLineScanner {
public:
  TLineScanner(const char* B, const char* E) : FP(B), FEnd(E) {
    for (const char* p = B; p < E; ++p)
      if (*p == '\n' || *p == '\r') {
        FSep = *p == '\r' && (p + 1 == E || p[1] != '\n') ? '\r' : '\n';
        break;
      }
  }
  // The next line; false at the end. Number() is its 1-based number.
  bool Next(TSpan& L) {
    if (FP >= FEnd) return false;
    const char* q = static_cast<const char*>(std::memchr(FP, FSep, static_cast<size_t>(FEnd - FP)));
    if (!q) q = FEnd;
    L.B = FP;
    L.E = q;
    if (FSep == '\n' && L.E > L.B && L.E[-1] == '\r') --L.E;
    FP = q < FEnd ? q + 1 : FEnd;
    ++FNumber;
    return true;
  }
  qint64 Number() const { return FNumber; }

private:
  const char* FP;
  const char* FEnd;
  char FSep = '\n';
  qint64 FNumber = 0;
};

// The fields of a line one after the other.
class TFieldScanner {
public:
  explicit TFieldScanner(TSpan L) : FP(L.B), FEnd(L.E) {}
  bool Next(TSpan& F) {
    if (FDone) return false;
    const char* q = static_cast<const char*>(std::memchr(FP, '\t', static_cast<size_t>(FEnd - FP)));
    F.B = FP;
    if (q) {
      F.E = q;
      FP = q + 1;
    } else {
      F.E = FEnd;
      FDone = true;
    }
    return true;
  }
  // Passes over n fields; false when the line has fewer.
  bool Skip(int n) {
    TSpan f;
    for (int i = 0; i < n; ++i)
      if (!Next(f)) return false;
    return true;
  }

private:
  const char* FP;
  const char* FEnd;
  bool FDone = false;
};

QString DecodeField(TSpan F) {
  const QByteArray raw = QByteArray::fromRawData(F.B, F.E - F.B);
  return IsValidUtf8(raw) ? QString::fromUtf8(raw) : Cp1252ToString(raw);
}

bool HasHighBytes(TSpan F) {
  for (const char* p = F.B; p < F.E; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Numbers: the grammar of TryStrToFloat (blanks around, sign, digits with one
// decimal separator, exponent; no group separators, no "nan" or "inf"), read
// straight from the bytes.

class TNumberReader {
public:
  explicit TNumberReader(const QLocale& ALocale) {
    const QString dp = ALocale.decimalPoint();
    FDecimal = dp.isEmpty() ? QChar(u'.') : dp[0];
    FAsciiDecimal = FDecimal.unicode() < 0x80 ? static_cast<char>(FDecimal.unicode()) : '\0';
  }

  double Read(TSpan F) const {
    double v;
    if (HasHighBytes(F) || !FAsciiDecimal) return TryStrToFloat(DecodeField(F), v, FDecimal) ? v : NaN;
    return ReadAscii(F, v) ? v : NaN;
  }

private:
  bool ReadAscii(TSpan F, double& v) const {
    const char* p = F.B;
    const char* e = F.E;
    while (p < e && IsBlankByte(*p)) ++p;
    while (e > p && IsBlankByte(e[-1])) --e;
    if (p == e) return false;
    char small[64];
    std::string large;
    char* out = small;
    if (e - p >= static_cast<std::ptrdiff_t>(sizeof small)) {
      large.resize(static_cast<size_t>(e - p));
      out = large.data();
    }
    char* const start = out;
    if (*p == '+' || *p == '-') {
      if (*p == '-') *out++ = '-';
      ++p;
    }
    int digits = 0;
    bool point = false;
    for (; p < e; ++p) {
      const char c = *p;
      if (c >= '0' && c <= '9') {
        *out++ = c;
        ++digits;
      } else if (c == FAsciiDecimal && !point) {
        *out++ = '.';
        point = true;
      } else {
        break;
      }
    }
    if (digits == 0) return false;
    bool negativeExponent = false;
    if (p < e && (*p == 'e' || *p == 'E')) {
      *out++ = 'e';
      ++p;
      if (p < e && (*p == '+' || *p == '-')) {
        negativeExponent = *p == '-';
        *out++ = *p++;
      }
      int expDigits = 0;
      for (; p < e && *p >= '0' && *p <= '9'; ++p, ++expDigits) *out++ = *p;
      if (expDigits == 0) return false;
    }
    if (p != e) return false;
    double r = 0;
    const auto res = std::from_chars(start, out, r);
    if (res.ec == std::errc::result_out_of_range) {
      // Overflow is not a number; underflow reads as zero.
      if (!negativeExponent) return false;
      r = 0;
    } else if (res.ec != std::errc() || res.ptr != out) {
      return false;
    }
    if (!std::isfinite(r)) return false;
    v = r;
    return true;
  }

  QChar FDecimal;
  char FAsciiDecimal;
};

// ---------------------------------------------------------------------------
// The bytes of a file as the parser takes them.

struct TFileBytes {
  QByteArray Owned;  // decoded UTF-16, else empty
  const char* B = nullptr;
  const char* E = nullptr;
};

TFileBytes PrepareBytes(const QByteArray& ABytes) {
  TFileBytes r;
  const auto* u = reinterpret_cast<const unsigned char*>(ABytes.constData());
  const qsizetype n = ABytes.size();
  if (n >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
    r.Owned = DecodeTextFile(ABytes).toUtf8();
    r.B = r.Owned.constData();
    r.E = r.B + r.Owned.size();
    return r;
  }
  r.B = ABytes.constData();
  r.E = r.B + n;
  if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) r.B += 3;
  return r;
}

// Control characters that no text file holds: a NUL anywhere, or more than
// one byte in ten among the first 64 KiB.
bool LooksBinary(const char* B, const char* E) {
  if (std::memchr(B, 0, static_cast<size_t>(E - B))) return true;
  const char* end = std::min(E, B + 65536);
  qsizetype controls = 0;
  for (const char* p = B; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) ++controls;
  }
  return controls * 10 > end - B;
}

// The fields of the header from field 2 on, without blank ones at its end
// (a spreadsheet's trailing tabs).
std::vector<TSpan> HeaderFields(TSpan AHeader) {
  std::vector<TSpan> out;
  TFieldScanner fs(AHeader);
  if (!fs.Skip(2)) return out;
  TSpan f;
  while (fs.Next(f)) out.push_back(f);
  while (!out.empty() && IsBlankSpan(out.back())) out.pop_back();
  return out;
}

TDateTime ReadDateTime(TSpan F, qint64 ALine, const QLocale& ALocale) {
  const QString text = DecodeField(F);
  TDateTime d;
  if (!TryParseZorvDateTime(text, ALocale, d)) throw EConvertError(InvalidDateTimeMessage(text, ALine));
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------

bool TryParseZorvDateTime(QStringView S, const QLocale& ALocale, TDateTime& ADate) {
  TMSecs ms;
  if (TryParseDateTime(S, LocaleDateFormat(ALocale), ALocale, ms)) {
    ADate = MSecsToOle(ms);
    return true;
  }
  static const QRegularExpression iso(QStringLiteral(
      R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:(?:T|\s+)(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
      R"(\s*(Z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
  const QRegularExpressionMatch m = iso.match(S);
  if (!m.hasMatch()) return false;
  const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
  if (!date.isValid()) return false;
  TMSecs time = 0;
  if (m.hasCaptured(4)) {
    const int h = m.capturedView(4).toInt(), mi = m.capturedView(5).toInt();
    const int sec = m.hasCaptured(6) ? m.capturedView(6).toInt() : 0;
    if (h > 23 || mi > 59 || sec > 59) return false;
    double frac = 0;
    if (m.hasCaptured(7)) frac = (QStringLiteral("0.") + m.captured(7)).toDouble();
    time = ((h * 60 + mi) * 60 + sec) * TMSecs(1000) + std::llround(frac * 1000);
  }
  if (!m.hasCaptured(8)) {
    // Wall-clock time, as the locale's form gives it.
    ADate = MSecsToOle(OleToMSecs(DateToOle(date)) + time);
    return true;
  }
  if (!m.hasCaptured(4)) return false;  // a zone needs a time of day
  int offsetSecs = 0;
  const QStringView zone = m.capturedView(8);
  if (zone != u"Z") {
    const int hh = zone.mid(1, 2).toInt();
    const QStringView rest = zone.mid(3);
    const int mm = rest.isEmpty() ? 0 : rest.right(2).toInt();
    if (hh > 23 || mm > 59) return false;
    offsetSecs = (hh * 60 + mm) * 60 * (zone[0] == u'-' ? -1 : 1);
  }
  const qint64 utc = QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + time - offsetSecs * 1000LL;
  // The local offset of that moment, not of today.
  ADate = DateTimeToOle(QDateTime::fromMSecsSinceEpoch(utc).toLocalTime());
  return std::isfinite(ADate);
}

TZorvFileData TZorvDataToMtx::Parse(const QByteArray& ABytes, bool DataInRows, const QLocale& ALocale) {
  RegisterImportStrings();
  const TFileBytes bytes = PrepareBytes(ABytes);
  if (bytes.B == bytes.E) Refuse(Msg(MsgFileEmpty));
  if (LooksBinary(bytes.B, bytes.E)) Refuse(Msg(MsgNoTextFile));

  // First pass: the header and the number of data lines.
  TLineScanner lines(bytes.B, bytes.E);
  TSpan line, header;
  bool anyText = false, hasHeader = false;
  qint64 dataLines = 0;
  while (lines.Next(line)) {
    const bool blank = IsBlankSpan(line);
    anyText = anyText || !blank;
    if (lines.Number() - 1 == HeaderLine) {
      header = line;
      hasHeader = true;
    } else if (lines.Number() - 1 > HeaderLine && !blank) {
      ++dataLines;
    }
  }
  if (!anyText) Refuse(Msg(MsgFileEmpty));
  // A file too short for the header names the lines it has, not a line 3 it lacks.
  if (!hasHeader)
    Refuse(lines.Number() == 1
               ? InterfaceText("Die Datei enthält keine Messwerte: sie hat nur eine Zeile, die Kopfzeile einer "
                               "Tiefenprofil-Datei ist aber Zeile 3 und die Messwerte folgen ihr.",
                               "The file holds no measurements: it has only one line, but the header of a "
                               "depth-profile file is line 3 and the measurements follow it.")
               : InterfaceText("Die Datei enthält keine Messwerte: sie hat nur %1 Zeilen, die Kopfzeile einer "
                               "Tiefenprofil-Datei ist aber Zeile 3 und die Messwerte folgen ihr.",
                               "The file holds no measurements: it has only %1 lines, but the header of a "
                               "depth-profile file is line 3 and the measurements follow it.")
                     .arg(lines.Number()));
  if (dataLines == 0)
    Refuse(InterfaceText("Die Datei enthält keine Messwerte: auf die Kopfzeile (Zeile 3) folgt keine Datenzeile.",
                         "The file holds no measurements: no data line follows the header (line 3)."));
  const std::vector<TSpan> headerFields = HeaderFields(header);
  if (headerFields.empty())
    Refuse(DataInRows ? InterfaceText("Die Kopfzeile (Zeile 3) nennt keine Location.",
                                      "The header (line 3) names no location.")
                      : InterfaceText("Die Kopfzeile (Zeile 3) nennt keinen Zeitpunkt.",
                                      "The header (line 3) names no point in time."));

  // Every cell of a file that is mostly filled costs at least a byte; a matrix
  // far beyond the file's size is a damaged or hostile file, not data.
  const qint64 headerCount = static_cast<qint64>(headerFields.size());
  const qint64 cells = headerCount * dataLines;
  const qint64 allowed = std::max<qint64>(bytes.E - bytes.B, 1 << 20);
  if (headerCount > INT_MAX || dataLines > INT_MAX || cells > allowed)
    Refuse(InterfaceText("Die Datei ist zu kurz für %1 × %2 Messwerte: die meisten Werte fehlen.",
                         "The file is too short for %1 × %2 values: most of them are missing.")
               .arg(headerCount)
               .arg(dataLines));

  TZorvFileData r;
  const TNumberReader number(ALocale);
  const int nHeader = static_cast<int>(headerCount);
  const int nData = static_cast<int>(dataLines);
  if (DataInRows) {
    r.Location.resize(static_cast<size_t>(nHeader));
    for (int j = 0; j < nHeader; ++j) r.Location[static_cast<size_t>(j)] = number.Read(headerFields[static_cast<size_t>(j)]);
    r.TimePoint.resize(static_cast<size_t>(nData));
    r.Temperatures.Size(nHeader, nData, NaN);
  } else {
    r.TimePoint.resize(static_cast<size_t>(nHeader));
    for (int j = 0; j < nHeader; ++j)
      r.TimePoint[static_cast<size_t>(j)] = ReadDateTime(headerFields[static_cast<size_t>(j)], HeaderLine + 1, ALocale);
    r.Location.resize(static_cast<size_t>(nData));
    r.Temperatures.Size(nData, nHeader, NaN);
  }

  // Second pass: the data lines.
  TLineScanner data(bytes.B, bytes.E);
  int k = 0;  // data line
  double* const cells0 = r.Temperatures.Values().data();
  const size_t nTimes = static_cast<size_t>(r.Temperatures.Cols());
  while (data.Next(line)) {
    if (data.Number() - 1 <= HeaderLine || IsBlankSpan(line)) continue;
    TFieldScanner fs(line);
    TSpan f{line.E, line.E};
    fs.Skip(1);
    const bool hasField1 = fs.Next(f);
    if (!hasField1) f = TSpan{line.E, line.E};
    if (DataInRows) {
      r.TimePoint[static_cast<size_t>(k)] = ReadDateTime(f, data.Number(), ALocale);
      double* cell = cells0 + k;
      for (int j = 0; j < nHeader && fs.Next(f); ++j, cell += nTimes) *cell = number.Read(f);
    } else {
      r.Location[static_cast<size_t>(k)] = hasField1 ? number.Read(f) : NaN;
      double* cell = cells0 + static_cast<size_t>(k) * nTimes;
      for (int j = 0; j < nHeader && fs.Next(f); ++j) cell[j] = number.Read(f);
    }
    ++k;
  }
  return r;
}

bool TZorvDataToMtx::Import(const QString& AUserFilename, bool DataInRows, TMtx* Temperatures, TVec* Location,
                            TVec* TimePoint, const QLocale& ALocale) {
  if (!Temperatures || !Location || !TimePoint) return false;
  const QString aFilename = UserFilePath(AUserFilename);
  const QFileInfo info(aFilename);
  if (!info.exists() || !info.isFile()) return false;
  TFileReader f(aFilename);
  QString refused;
  if (!f.TryOpen(&refused)) Refuse(refused);
  // The file is held whole while it is taken apart: a larger one is refused
  // before anything is read, as the other text imports refuse it.
  if (f.size() > MaxImportTextBytes) Refuse(ImportTextTooLargeText(AUserFilename));
  TZorvFileData r = Parse(f.ReadWhole(MaxImportTextBytes), DataInRows, ALocale);
  *Temperatures = std::move(r.Temperatures);
  *Location = std::move(r.Location);
  *TimePoint = std::move(r.TimePoint);
  return true;
}
