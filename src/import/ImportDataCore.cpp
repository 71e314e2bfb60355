#include "import/ImportDataCore.h"

#include "import/BaseLoggerImport.h"

#include "model/ModelStrings.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"
#include "platform/core/ReadFile.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

// ---------------------------------------------------------------------------
// Text files

namespace {
// Calls f(start, length) for every line of the text.
template <class F>
void ForEachLine(QStringView AText, F f) {
  const qsizetype n = AText.size();
  const char16_t* d = AText.utf16();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = d[i];
    if (c != u'\r' && c != u'\n') continue;
    f(start, i - start);
    if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) f(start, n - start);
}
}  // namespace

QStringList SplitTextLines(const QString& AText) {
  QStringList out;
  ForEachLine(AText, [&](qsizetype start, qsizetype len) { out.append(AText.mid(start, len)); });
  return out;
}

QStringList SplitBlockFileLines(const QString& AText) {
  QStringList out = SplitTextLines(AText);
  if (!out.isEmpty() && !AText.endsWith(u'\n') && !AText.endsWith(u'\r')) out.removeLast();
  return out;
}

QString LoadTextFile(const QString& AFilename) {
  TFileReader f(AFilename);
  f.Open();
  // Only logger files are read whole: a larger file would take several times
  // its size in memory once decoded and split into lines.
  if (f.size() > MaxLoggerFileBytes) throw EDwqError(LoggerFileTooLargeText(AFilename));
  QString text = DecodeTextFile(f.ReadWhole(MaxLoggerFileBytes));
  // No text holds a NUL; a file that another program cut to nothing while a
  // writer further on went on (a logger without O_APPEND) is NULs up to where
  // that writer stands. The logger import refuses it alike.
  if (text.contains(QChar(0))) throw EDwqError(NoTextFileText());
  return text;
}

QStringList LoadTextLines(const QString& AFilename) { return SplitTextLines(LoadTextFile(AFilename)); }

TTextLines::TTextLines(QString AText) : FText(std::move(AText)) {
  const QStringView text(FText);
  const qsizetype n = text.size();
  const char16_t* d = text.utf16();
  FLastLineEnded = text.isEmpty() || text.back() == u'\n' || text.back() == u'\r';
  // The lines as ForEachLine finds them, found in pieces of the text at once:
  // a line ends at every CR and at every LF that does not follow a CR, and the
  // next line starts after the end (after both characters of a CR LF). Each
  // piece counts the ends in it; then each piece writes its lines into their
  // places, the first of them starting after the last end before the piece.
  auto endsLine = [d](qsizetype i) { return d[i] == u'\r' || (d[i] == u'\n' && (i == 0 || d[i - 1] != u'\r')); };
  auto nextStart = [d, n](qsizetype i) { return d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n' ? i + 2 : i + 1; };
  constexpr qsizetype Piece = qsizetype(1) << 18;
  const size_t pieces = static_cast<size_t>((n + Piece - 1) / Piece);
  auto pieceEnd = [&](size_t k) { return std::min(n, qsizetype(k + 1) * Piece); };
  std::vector<size_t> first(pieces + 1, 0);  // index of the first line ending in each piece
  TWorkerPool& pool = TWorkerPool::Shared();
  const int threads = ParallelThreadCount();
  pool.For(pieces, 1, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) {
      size_t ends = 0;
      for (qsizetype i = qsizetype(k) * Piece, to = pieceEnd(k); i < to; ++i)
        if ((d[i] == u'\r' || d[i] == u'\n') && endsLine(i)) ++ends;
      first[k + 1] = ends;
    }
  }, threads);
  for (size_t k = 0; k < pieces; ++k) first[k + 1] += first[k];
  const size_t count = first[pieces] + (FLastLineEnded ? 0 : 1);
  ReserveBulk(FLines, count);
  FLines.resize(count);
  pool.For(pieces, 1, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) {
      const qsizetype from = qsizetype(k) * Piece, to = pieceEnd(k);
      size_t line = first[k];
      const bool last = k + 1 == pieces;
      if (line == first[k + 1] && !last) continue;  // no line ends here
      qsizetype start = 0;
      for (qsizetype i = from - 1; i >= 0; --i)
        if ((d[i] == u'\r' || d[i] == u'\n') && endsLine(i)) {
          start = nextStart(i);
          break;
        }
      for (qsizetype i = from; i < to; ++i)
        if ((d[i] == u'\r' || d[i] == u'\n') && endsLine(i)) {
          FLines[line++] = text.mid(start, i - start);
          start = nextStart(i);
        }
      if (last && !FLastLineEnded) FLines[line] = text.mid(start, n - start);
    }
  }, threads);
}

TTextLines::TTextLines(const QStringList& ALines) : TTextLines(ALines.join(u'\n')) {
  // A last line that is empty is a line too; the lines of a list are whole.
  if (!ALines.isEmpty() && ALines.last().isEmpty()) FLines.push_back(QStringView(FText).right(0));
  FLastLineEnded = true;
}

TImportTextProblem CheckImportText(const TTextLines& ALines) {
  int filled = 0;
  for (int i = 0; i < ALines.Count(); ++i) {
    const QStringView line = ALines.Line(i);
    qsizetype controls = 0;
    bool blank = true;
    for (QChar c : line) {
      const char16_t u = c.unicode();
      // Text files hold tabs and line ends, and now and then a form feed or
      // an end-of-file mark; other control characters mean binary data.
      if (u < 0x20 && u != u'\t' && u != u'\f' && u != 0x1A) {
        if (u == 0) return TImportTextProblem::Binary;
        ++controls;
      }
      if (blank && !c.isSpace()) blank = false;
    }
    if (controls > 0 && controls * 10 > line.size()) return TImportTextProblem::Binary;
    if (!blank) ++filled;
  }
  if (filled == 0) return TImportTextProblem::Empty;
  if (filled == 1) return TImportTextProblem::HeaderOnly;
  return TImportTextProblem::None;
}

// ---------------------------------------------------------------------------
// Separators

void SplitBySeparator(const std::vector<QStringView>& Source, std::vector<QStringView>& Dest, bool Enabled,
                      QStringView Separator) {
  for (QStringView s : Source) {
    if (!Enabled || Separator.isEmpty()) {
      Dest.push_back(s);
      continue;
    }
    qsizetype from = 0;
    for (;;) {
      const qsizetype p = Separator.size() == 1 ? s.indexOf(Separator[0], from) : s.indexOf(Separator, from);
      if (p < 0) break;
      Dest.push_back(s.mid(from, p - from));
      from = p + Separator.size();
    }
    Dest.push_back(s.mid(from));
  }
}

void MergeSeparators(std::vector<QStringView>& Strings, bool Treat) {
  if (!Treat) return;
  Strings.erase(std::remove_if(Strings.begin(), Strings.end(), [](QStringView s) { return s.isEmpty(); }),
                Strings.end());
}

const std::vector<QStringView>& SplitImportLine(QStringView ALine, const TSeparatorSettings& S, TFieldBuffer& B) {
  B.Scratch.clear();
  B.Scratch.push_back(ALine);
  B.Fields.clear();
  SplitBySeparator(B.Scratch, B.Fields, S.Tab, u"\t");
  MergeSeparators(B.Fields, S.Merge);
  // A switched-off separator copies the pieces unchanged, and merging twice
  // changes nothing, so its step can be left out.
  auto step = [&](bool enabled, QStringView sep) {
    if (!enabled || sep.isEmpty()) return;
    std::swap(B.Fields, B.Scratch);
    B.Fields.clear();
    SplitBySeparator(B.Scratch, B.Fields, true, sep);
    MergeSeparators(B.Fields, S.Merge);
  };
  step(S.Semicolon, u";");
  step(S.Comma, u",");
  step(S.Space, u" ");
  step(S.Other, S.OtherText);
  return B.Fields;
}

void TImportTable::Assign(std::shared_ptr<const TTextLines> ALines, int AStartRow,
                          const TSeparatorSettings& ASeparators) {
  FLines = std::move(ALines);
  FSeparators = ASeparators;
  const int lineCount = FLines ? FLines->Count() : 0;
  FFirst = std::clamp(AStartRow - 1, 0, lineCount);
  FRows = lineCount - FFirst;
  FColumns = 1;
  TFieldBuffer b;
  if (FRows > 1 && !FLines->LastLineEnded()) {
    const size_t first = Fields(0, b).size();
    if (Fields(FRows - 1, b).size() < first) --FRows;
  }
  // The widest row, found in parallel: each block of rows keeps its own maximum.
  constexpr int Grain = 4096;
  std::vector<int> widest(static_cast<size_t>(FRows / Grain + 1), 1);
  ParallelFor(FRows, Grain, [&](int from, int to) {
    TFieldBuffer buf;
    int w = 1;
    for (int r = from; r < to; ++r) w = std::max(w, static_cast<int>(Fields(r, buf).size()));
    widest[static_cast<size_t>(from / Grain)] = w;
  });
  FColumns = *std::max_element(widest.begin(), widest.end());
}

const std::vector<QStringView>& TImportTable::Fields(int r, TFieldBuffer& B) const {
  return SplitImportLine(FLines->Line(FFirst + r), FSeparators, B);
}

QStringView TImportTable::Cell(int r, int c, TFieldBuffer& B) const {
  const auto& f = Fields(r, B);
  return c >= 0 && c < static_cast<int>(f.size()) ? f[static_cast<size_t>(c)] : QStringView();
}

// ---------------------------------------------------------------------------
// Dates and times

namespace {
const qint64 OleEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr TMSecs MSecsOfDay = 86400000;

bool IsBlank(QChar c) { return c.isSpace(); }

QStringView TrimBlanks(QStringView s) {
  qsizetype a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.mid(a, b - a);
}

// Reads 1..maxDigits ASCII digits at pos.
bool ScanNumber(QStringView s, qsizetype& pos, int maxDigits, int& value, int& digits) {
  value = 0;
  digits = 0;
  while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
    if (++digits > maxDigits) return false;
    value = value * 10 + (s[pos].unicode() - u'0');
    ++pos;
  }
  return digits > 0;
}

// The first character of a format text that is neither a letter, a blank nor a quote.
QChar FirstSeparatorOf(const QString& AFormat, QChar AFallback) {
  for (QChar c : AFormat)
    if (!c.isLetter() && !IsBlank(c) && c != u'\'') return c;
  return AFallback;
}

QChar LocaleTimeSeparator(const QLocale& ALocale) {
  return FirstSeparatorOf(ALocale.timeFormat(QLocale::ShortFormat), u':');
}

// Whether s, from pos, starts with the designator text (any case); moves pos past it.
bool ScanDesignator(QStringView s, qsizetype& pos, const QString& text) {
  if (text.isEmpty() || s.size() - pos < text.size()) return false;
  if (s.mid(pos, text.size()).compare(text, Qt::CaseInsensitive) != 0) return false;
  pos += text.size();
  return true;
}
}  // namespace

TDateFormatPattern DateFormatPatternFromText(const QString& AFormat) {
  const QString f = AFormat.toLower();
  auto at = [&](QChar c) {
    const qsizetype p = f.indexOf(c);
    return p < 0 ? f.size() : p;
  };
  const qsizetype d = at(u'd'), m = at(u'm'), y = at(u'y');
  TDateFormatPattern spec;
  if (y < d && y < m)
    spec.Order = TDateOrder::YMD;
  else if (m < d)
    spec.Order = TDateOrder::MDY;
  else
    spec.Order = TDateOrder::DMY;
  if (AFormat.contains(u'.'))
    spec.Separator = u'.';
  else if (AFormat.contains(u'/'))
    spec.Separator = u'/';
  else
    spec.Separator = FirstSeparatorOf(AFormat, u'/');
  return spec;
}

QString LocaleShortDateFormat(const QLocale& ALocale) { return ALocale.dateFormat(QLocale::ShortFormat); }

TDateFormatPattern LocaleDateFormat(const QLocale& ALocale) {
  return DateFormatPatternFromText(LocaleShortDateFormat(ALocale));
}

TMSecs OleToMSecs(TDateTime ADate) {
  if (!std::isfinite(ADate) || std::fabs(ADate) > 3.0e6) return InvalidMSecs;
  const double whole = std::trunc(ADate);
  return static_cast<TMSecs>(whole) * MSecsOfDay + std::llround(std::fabs(ADate - whole) * MSecsOfDay);
}

TDateTime MSecsToOle(TMSecs AMSecs) {
  if (AMSecs == InvalidMSecs) return NaN;
  TMSecs day = AMSecs / MSecsOfDay;
  TMSecs rest = AMSecs % MSecsOfDay;
  if (rest < 0) {
    --day;
    rest += MSecsOfDay;
  }
  const double frac = double(rest) / double(MSecsOfDay);
  return day >= 0 ? double(day) + frac : double(day) - frac;
}

bool TryParseDate(QStringView S, const TDateFormatPattern& F, TMSecs& AMSecs) {
  const QStringView s = TrimBlanks(S);
  int v[3], digits[3];
  const int maxDigits[3] = {F.Order == TDateOrder::YMD ? 4 : 2, 2, F.Order == TDateOrder::YMD ? 2 : 4};
  qsizetype pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= s.size() || s[pos] != F.Separator) return false;
      ++pos;
    }
    if (!ScanNumber(s, pos, maxDigits[i], v[i], digits[i])) return false;
  }
  if (pos != s.size()) return false;
  int y, m, d, yearDigits;
  switch (F.Order) {
    case TDateOrder::DMY: d = v[0], m = v[1], y = v[2], yearDigits = digits[2]; break;
    case TDateOrder::MDY: m = v[0], d = v[1], y = v[2], yearDigits = digits[2]; break;
    default: y = v[0], m = v[1], d = v[2], yearDigits = digits[0]; break;
  }
  if (yearDigits <= 2) y = ExpandTwoDigitYear(y);
  const QDate date(y, m, d);
  if (!date.isValid()) return false;
  AMSecs = (date.toJulianDay() - OleEpochJulianDay) * MSecsOfDay;
  return true;
}

TTimeFormat::TTimeFormat(const QLocale& ALocale)
    : Separator(LocaleTimeSeparator(ALocale)), Am(ALocale.amText()), Pm(ALocale.pmText()) {
  // A decimal point that is also the time separator separates; '.' always
  // starts the fraction.
  const QString dp = ALocale.decimalPoint();
  DecimalPoint = !dp.isEmpty() && dp[0] != Separator ? dp[0] : QChar(u'.');
}

bool TryParseTime(QStringView S, const QLocale& ALocale, TMSecs& AMSecs) {
  return TryParseTime(S, TTimeFormat(ALocale), AMSecs);
}

bool TryParseTime(QStringView S, const TTimeFormat& F, TMSecs& AMSecs) {
  const QStringView s = TrimBlanks(S);
  const QChar sep = F.Separator;
  qsizetype pos = 0;
  int h, m, sec = 0, digits;
  if (!ScanNumber(s, pos, 2, h, digits)) return false;
  if (pos >= s.size() || s[pos] != sep) return false;
  ++pos;
  if (!ScanNumber(s, pos, 2, m, digits)) return false;
  double frac = 0;
  if (pos < s.size() && s[pos] == sep) {
    ++pos;
    if (!ScanNumber(s, pos, 2, sec, digits)) return false;
    if (pos < s.size() && (s[pos] == u'.' || s[pos] == F.DecimalPoint)) {
      ++pos;
      double scale = 0.1;
      const qsizetype first = pos;
      for (; pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9'; ++pos, scale /= 10)
        frac += (s[pos].unicode() - u'0') * scale;
      if (pos == first) return false;
    }
  }
  // Optional AM/PM designator after blanks.
  qsizetype p2 = pos;
  while (p2 < s.size() && IsBlank(s[p2])) ++p2;
  int designator = 0;  // 1 am, 2 pm
  if (p2 < s.size()) {
    if (ScanDesignator(s, p2, F.Am) || ScanDesignator(s, p2, QStringLiteral("AM")))
      designator = 1;
    else if (ScanDesignator(s, p2, F.Pm) || ScanDesignator(s, p2, QStringLiteral("PM")))
      designator = 2;
    else
      return false;
    if (p2 != s.size()) return false;
  }
  if (designator != 0) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + (designator == 2 ? 12 : 0);
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  AMSecs = ((h * 60 + m) * 60 + sec) * TMSecs(1000) + std::llround(frac * 1000);
  return true;
}

bool TryParseDateTime(QStringView S, const TDateFormatPattern& F, const QLocale& ALocale, TMSecs& AMSecs) {
  const QStringView s = TrimBlanks(S);
  qsizetype blank = 0;
  while (blank < s.size() && !IsBlank(s[blank])) ++blank;
  TMSecs date, time = 0;
  if (!TryParseDate(s.left(blank), F, date)) return false;
  const QStringView rest = TrimBlanks(s.mid(blank));
  if (!rest.isEmpty() && !TryParseTime(rest, ALocale, time)) return false;
  AMSecs = date + time;
  return true;
}

TDateColumnCheck CheckDateColumn(const TImportTable& ATable, int ACol, const TDateFormatPattern& AFormat,
                                 int AMaxRows) {
  TDateColumnCheck res;
  if (ACol < 0) return res;
  TFieldBuffer buf;
  QString firstText;
  const int rows = std::min(ATable.RowCount(), AMaxRows);
  for (int r = 0; r < rows; ++r) {
    const QStringView cell = TrimBlanks(ATable.Cell(r, ACol, buf));
    if (cell.isEmpty()) continue;
    ++res.Cells;
    TMSecs ms;
    if (TryParseDate(cell, AFormat, ms)) ++res.Read;
    if (firstText.isEmpty()) firstText = cell.toString();
    if (res.FirstValue.isEmpty() && std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.isDigit(); }))
      res.FirstValue = cell.toString();
  }
  if (res.FirstValue.isEmpty()) res.FirstValue = firstText;
  return res;
}

int FindReadingDateFormat(const TImportTable& ATable, int ACol, const QStringList& AFormats, int AMaxRows) {
  // The digits of the year in the first cell that some format reads.
  int yearDigits = 0;
  TFieldBuffer buf;
  const int rows = std::min(ATable.RowCount(), AMaxRows);
  for (int r = 0; r < rows && yearDigits == 0; ++r) {
    const QStringView cell = TrimBlanks(ATable.Cell(r, ACol, buf));
    for (const QString& f : AFormats) {
      const TDateFormatPattern p = DateFormatPatternFromText(f);
      TMSecs ms;
      if (cell.isEmpty() || !TryParseDate(cell, p, ms)) continue;
      const QList<QStringView> parts = cell.split(p.Separator);
      yearDigits = static_cast<int>(p.Order == TDateOrder::YMD ? parts.front().size() : parts.back().size());
      break;
    }
  }
  int best = -1, bestRead = 0;
  bool bestYear = false;
  for (int i = 0; i < AFormats.size(); ++i) {
    const int read = CheckDateColumn(ATable, ACol, DateFormatPatternFromText(AFormats[i]), AMaxRows).Read;
    const bool year = AFormats[i].count(u'y', Qt::CaseInsensitive) == yearDigits;
    if (read > bestRead || (read > 0 && read == bestRead && year && !bestYear)) {
      best = i;
      bestRead = read;
      bestYear = year;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Import of the series

namespace {
// |a - b| >= delta, allowing for the rounding of the subtraction itself so
// that a change of exactly delta between values read from text counts.
bool ChangedBy(double a, double b, double delta) {
  const double tolerance = 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) >= delta - tolerance;
}

struct TSeriesState {
  bool On = false;
  TMSecs Start = InvalidMSecs;
  TMSecs DeltaMs = 0;       // time filter step, whole milliseconds
  bool DeltaValid = true;   // false: the time filter keeps nothing
  bool Convertible = false;
  TMSecs LastTime = 0;
  double Last = 0, Last2 = 0;
};

bool ReadValue(QStringView cell, QChar decimalSep, double& v) {
  return !cell.isEmpty() && TryStrToFloat(cell, v, decimalSep);
}
}  // namespace

namespace {
// Counts the dated rows and those before the start, and finds the rows where
// the time runs backwards or jumps ahead.
class TTimeChecker {
public:
  TTimeChecker(TImportTimeNotes* ANotes, TMSecs AFrom, int ARows) : FNotes(ANotes), FFrom(AFrom) {
    if (FNotes) {
      *FNotes = {};
      FSteps.reserve(static_cast<size_t>(ARows));
    }
  }
  void Row(TMSecs T, int ALine) {
    if (!FNotes) return;
    if (FNotes->DatedRows++ == 0) FNotes->FirstRowTime = MSecsToOle(T);
    if (FFrom == InvalidMSecs) return;
    if (T < FFrom) ++FNotes->BeforeStartRows;
    if (!FStarted) {
      if (T <= FFrom) return;
      FStarted = true;
    } else if (T < FLast) {
      if (FNotes->BackwardsLine == 0) FNotes->BackwardsLine = ALine;
    } else if (T > FLast) {
      FSteps.push_back({T - FLast, ALine});
    }
    FLast = T;
  }
  void Finish() {
    if (!FNotes || FSteps.empty()) return;
    std::vector<TMSecs> sorted(FSteps.size());
    std::transform(FSteps.begin(), FSteps.end(), sorted.begin(), [](const auto& s) { return s.first; });
    auto mid = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), mid, sorted.end());
    const TMSecs usual = *mid;
    constexpr TMSecs HalfHour = 30 * 60 * 1000;
    for (const auto& [step, line] : FSteps)
      if (step >= 2 * usual && step - usual >= HalfHour) {
        FNotes->JumpLine = line;
        break;
      }
  }

private:
  TImportTimeNotes* FNotes;
  TMSecs FFrom;
  bool FStarted = false;
  TMSecs FLast = 0;
  std::vector<std::pair<TMSecs, int>> FSteps;  // forward step and the line that ends it
};
}  // namespace

namespace {
// The rows of the table are read in blocks: the rows of a block are split and
// their date, time and value cells parsed in parallel, each row into its own
// slot, then the block is taken over row by row in file order, so that the
// filters, which depend on the points kept before, see the rows in order and
// every result is what a single pass gives. A block's slots are reused by the
// next block.
constexpr int ImportBlockRows = 16384;
constexpr int ImportGrainRows = 512;

// The value columns the active series read, each parsed once per row.
struct TValueColumns {
  std::vector<int> Cols;
  int Slot(int ACol) const {
    return static_cast<int>(std::find(Cols.begin(), Cols.end(), ACol) - Cols.begin());
  }
  void Add(int ACol) {
    if (Slot(ACol) == static_cast<int>(Cols.size())) Cols.push_back(ACol);
  }
};

struct TRowBlock {
  std::vector<TMSecs> T;       // date-time of the row; InvalidMSecs when it does not read
  std::vector<double> Values;  // per row, per value column; NaN when the cell does not read
};

// Parses the rows [AFirst, AFirst + ACount) into ABlock.
void ReadRowBlock(const TImportTable& ATable, const TImportSettings& ASettings, const TTimeFormat& ATimeFormat,
                  QChar ADecimalSep, const TValueColumns& AColumns, int AFirst, int ACount, TRowBlock& ABlock) {
  const size_t nCols = AColumns.Cols.size();
  ParallelFor(ACount, ImportGrainRows, [&](int b, int e) {
    TFieldBuffer buf;
    // Consecutive rows mostly share their date: its text is compared, not parsed again.
    QStringView lastDateText;
    TMSecs lastDate = InvalidMSecs;
    bool haveDate = false;
    for (int k = b; k < e; ++k) {
      const auto& f = ATable.Fields(AFirst + k, buf);
      auto cell = [&](int c) {
        return c >= 0 && c < static_cast<int>(f.size()) ? f[static_cast<size_t>(c)] : QStringView();
      };
      const QStringView dateCell = cell(ASettings.DateCol);
      if (!haveDate || dateCell != lastDateText) {
        lastDateText = dateCell;
        haveDate = true;
        if (!TryParseDate(dateCell, ASettings.DateFormat, lastDate)) lastDate = InvalidMSecs;
      }
      TMSecs time;
      TMSecs& T = ABlock.T[static_cast<size_t>(k)];
      if (lastDate == InvalidMSecs || !TryParseTime(cell(ASettings.TimeCol), ATimeFormat, time)) {
        T = InvalidMSecs;
        continue;
      }
      T = lastDate + time;
      double* values = ABlock.Values.data() + static_cast<size_t>(k) * nCols;
      for (size_t c = 0; c < nCols; ++c) {
        double v;
        values[c] = ReadValue(cell(AColumns.Cols[c]), ADecimalSep, v) ? v : NaN;
      }
    }
  });
}
}  // namespace

TImportResults ImportSeries(const TImportTable& ATable, const TImportSettings& ASettings,
                            const TImportProgress& AProgress, TImportTimeNotes* ANotes) {
  TImportResults res;
  std::array<TSeriesState, ImportSeriesCount> st;
  const bool timeConvertible = CompatibleConversionTypes(ctSecond, ASettings.TimeUnit);
  // Unit conversions looked up once; a pair that does not convert keeps its series empty.
  std::array<std::optional<TUnitConversion>, ImportSeriesCount> valueConv;
  std::optional<TUnitConversion> timeConv;
  if (timeConvertible) timeConv.emplace(ctSecond, ASettings.TimeUnit);
  std::array<int, ImportSeriesCount> slot{}, slot2{};
  TValueColumns columns;
  for (int i = 0; i < ImportSeriesCount; ++i) {
    const TImportSeriesChoice& sp = ASettings.Series[static_cast<size_t>(i)];
    TSeriesState& s = st[static_cast<size_t>(i)];
    TImportSeriesResult& out = res[static_cast<size_t>(i)];
    out.Imported = sp.Active && sp.Col >= 0 && (i != isTemperature || sp.Col2 >= 0);
    s.On = out.Imported;
    if (s.On) {
      // Room for every row at once: pages that stay unused cost nothing.
      ReserveBulk(out.X, static_cast<size_t>(ATable.RowCount()));
      ReserveBulk(out.Y, static_cast<size_t>(ATable.RowCount()));
      if (i == isTemperature) ReserveBulk(out.YR, static_cast<size_t>(ATable.RowCount()));
    }
    s.Start = OleToMSecs(sp.Start);
    s.Convertible = CompatibleConversionTypes(sp.FileUnit, sp.TargetUnit) && timeConvertible;
    if (sp.Filter == ifTimeChange) {
      const double secs = timeConvertible && std::isfinite(sp.DeltaTime)
                              ? Convert(sp.DeltaTime, ASettings.TimeUnit, ctSecond)
                              : NaN;
      s.DeltaValid = std::isfinite(secs) && std::fabs(secs) < 1e12;
      if (s.DeltaValid) s.DeltaMs = std::llround(secs * 1000);
    }
    // A series that can take no point reads no cells.
    if (!s.On || !s.Convertible || s.Start == InvalidMSecs) {
      s.On = false;
      continue;
    }
    valueConv[static_cast<size_t>(i)].emplace(sp.FileUnit, sp.TargetUnit);
    columns.Add(sp.Col);
    if (i == isTemperature) columns.Add(sp.Col2);
  }
  for (int i = 0; i < ImportSeriesCount; ++i) {
    const TImportSeriesChoice& sp = ASettings.Series[static_cast<size_t>(i)];
    slot[static_cast<size_t>(i)] = columns.Slot(sp.Col);
    slot2[static_cast<size_t>(i)] = columns.Slot(sp.Col2);
  }

  const QString dp = ASettings.Locale.decimalPoint();
  const QChar decimalSep = dp.isEmpty() ? QChar(u'.') : dp[0];
  const TTimeFormat timeFormat(ASettings.Locale);
  const int rows = ATable.RowCount();
  // The time notes look at the rows after the earliest start of an imported
  // series, whether its units convert or not.
  TMSecs firstStart = InvalidMSecs;
  for (int i = 0; i < ImportSeriesCount; ++i) {
    const TMSecs start = st[static_cast<size_t>(i)].Start;
    if (res[static_cast<size_t>(i)].Imported && start != InvalidMSecs &&
        (firstStart == InvalidMSecs || start < firstStart))
      firstStart = start;
  }
  TTimeChecker times(ANotes, firstStart, rows);
  const size_t nCols = columns.Cols.size();
  TRowBlock block;
  block.T.resize(static_cast<size_t>(std::min(rows, ImportBlockRows)));
  block.Values.resize(block.T.size() * nCols);
  for (int first = 0; first < rows; first += ImportBlockRows) {
    const int count = std::min(ImportBlockRows, rows - first);
    ReadRowBlock(ATable, ASettings, timeFormat, decimalSep, columns, first, count, block);
    for (int k = 0; k < count; ++k) {
      const int r = first + k;
      if (AProgress && (r & 0x1FFF) == 0) AProgress(r);
      const TMSecs T = block.T[static_cast<size_t>(k)];
      if (T == InvalidMSecs) continue;
      times.Row(T, ATable.FileLine(r));
      const double* values = block.Values.data() + static_cast<size_t>(k) * nCols;

      for (int i = 0; i < ImportSeriesCount; ++i) {
        TSeriesState& s = st[static_cast<size_t>(i)];
        if (!s.On || T <= s.Start) continue;
        const TImportSeriesChoice& sp = ASettings.Series[static_cast<size_t>(i)];
        const TMSecs t = T - s.Start;
        if (sp.Filter == ifTimeChange && (!s.DeltaValid || t - s.LastTime < s.DeltaMs)) continue;
        const bool two = i == isTemperature;
        const double v = values[slot[static_cast<size_t>(i)]];
        const double v2 = two ? values[slot2[static_cast<size_t>(i)]] : 0;
        // A cell that did not read is NaN; a value read is always finite.
        if (std::isnan(v) || std::isnan(v2)) continue;
        if (sp.Filter == ifDataChange &&
            !(ChangedBy(v, s.Last, sp.DeltaData) || (two && ChangedBy(v2, s.Last2, sp.DeltaData))))
          continue;
        const TUnitConversion& conv = *valueConv[static_cast<size_t>(i)];
        const double y = conv(v);
        const double y2 = two ? conv(v2) : 0;
        if (!std::isfinite(y) || !std::isfinite(y2)) continue;
        TImportSeriesResult& out = res[static_cast<size_t>(i)];
        out.X.push_back((*timeConv)(double(t) / 1000.0));
        out.Y.push_back(y);
        if (two) out.YR.push_back(y2);
        s.LastTime = t;
        s.Last = v;
        s.Last2 = v2;
      }
    }
  }
  if (AProgress) AProgress(rows);
  times.Finish();
  return res;
}

TConvType ImportTargetUnit(const TImportTargets& ATargets, TImportSeries ASeries) {
  try {
    switch (ASeries) {
      case isFlow: return ATargets.Flow ? ATargets.Flow->Unit_Flow() : CIllegalConvType;
      case isPower: return ATargets.Power ? ATargets.Power->Unit_Power() : CIllegalConvType;
      case isTemperature: return ATargets.Temperature ? ATargets.Temperature->Unit_Temperature() : CIllegalConvType;
      case isRef1: return ATargets.Ref1 ? ATargets.Ref1->Unit_Temperature() : CIllegalConvType;
    }
  } catch (const EDwqError&) {
    // A list without a unit takes no values.
  }
  return CIllegalConvType;
}

bool ImportKeepsList(const TImportResults& AResults, const TImportTargets& ATargets, TImportSeries ASeries) {
  const TImportSeriesResult& r = AResults[static_cast<size_t>(ASeries)];
  if (!r.Imported || r.Count() > 0) return false;
  const TDatalist* list = nullptr;
  switch (ASeries) {
    case isFlow: list = ATargets.Flow; break;
    case isPower: list = ATargets.Power; break;
    case isTemperature: list = ATargets.Temperature; break;
    case isRef1: list = ATargets.Ref1; break;
  }
  return list && list->Count() > 0;
}

namespace {
void FillList(TDatalist* AList, const TImportSeriesResult& R) {
  AList->Clear();
  AList->Reserve(R.Count());
  for (size_t k = 0; k < R.X.size(); ++k) AList->AddDatapoint(R.X[k], R.Y[k]);
}
}  // namespace

void WriteImportedSeries(const TImportResults& AResults, const TImportTargets& ATargets, bool AKeepEmptied) {
  auto writes = [&](TImportSeries i) {
    return AResults[static_cast<size_t>(i)].Imported && !(AKeepEmptied && ImportKeepsList(AResults, ATargets, i));
  };
  if (const auto& r = AResults[isFlow]; writes(isFlow) && ATargets.Flow) {
    FillList(ATargets.Flow, r);
    ATargets.Flow->Constant = false;
  }
  if (const auto& r = AResults[isPower]; writes(isPower) && ATargets.Power) {
    FillList(ATargets.Power, r);
    ATargets.Power->Constant = ATargets.Power->Count() < 1;
  }
  if (const auto& r = AResults[isTemperature]; writes(isTemperature) && ATargets.Temperature) {
    TTimeTemperature* t = ATargets.Temperature;
    t->Clear();
    t->Reserve(r.Count());
    for (size_t k = 0; k < r.X.size(); ++k) t->AddHeatDatapoint(r.X[k], r.Y[k], r.YR[k]);
  }
  if (const auto& r = AResults[isRef1]; writes(isRef1) && ATargets.Ref1) FillList(ATargets.Ref1, r);
}

// ---------------------------------------------------------------------------
// Table models

void TImportPreviewModel::SetLines(std::shared_ptr<const TTextLines> ALines) {
  beginResetModel();
  FLines = std::move(ALines);
  endResetModel();
}

int TImportPreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !FLines ? 0 : FLines->Count();
}

int TImportPreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TImportPreviewModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || !FLines) return {};
  if (index.column() == 0) return index.row() + 1;
  return FLines->Line(index.row()).toString();
}

QVariant TImportPreviewModel::headerData(int, Qt::Orientation, int) const { return {}; }

void TImportTableModel::SetTable(const TImportTable& ATable) {
  beginResetModel();
  FTable = ATable;
  FBufferRow = -1;
  endResetModel();
}

void TImportTableModel::SetCaptions(const QMap<int, QString>& ACaptions) {
  if (ACaptions == FCaptions) return;
  FCaptions = ACaptions;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString TImportTableModel::Caption(int ACol) const {
  return FCaptions.value(ACol, QString::number(ACol + 1));
}

int TImportTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FTable.RowCount(); }

int TImportTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FTable.ColumnCount();
}

QVariant TImportTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  if (FBufferRow != index.row()) {
    FTable.Fields(index.row(), FBuffer);
    FBufferRow = index.row();
  }
  const size_t c = static_cast<size_t>(index.column());
  return c < FBuffer.Fields.size() ? FBuffer.Fields[c].toString() : QString();
}

QVariant TImportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return Caption(section);
  return FTable.FileLine(section);
}

// ---------------------------------------------------------------------------
// Block logger files

namespace {
struct TQuantityKeys {
  const char16_t* Keys[2];
  const char16_t* Header;
};
const TQuantityKeys kBlockQuantities[BlockQuantityCount] = {
    {{u"Leistung", u"Power"}, u"Leistung"},
    {{u"Durchfluss", u"Volume Flow"}, u"Durchfluss"},
    {{u"Vorlauftemperatur", u"Flow Temperature"}, u"Vorlauftemperatur"},
    {{u"Rücklauftemperatur", u"Return Temperature"}, u"Rücklauftemperatur"},
};

bool MatchesQuantity(const QString& ALine, int q) {
  for (const char16_t* k : kBlockQuantities[q].Keys)
    if (ALine.contains(QStringView(k), Qt::CaseInsensitive)) return true;
  return false;
}

// The text before the first tab (the whole line without one).
QStringView FirstField(const QString& ALine) {
  const qsizetype tab = ALine.indexOf(u'\t');
  return tab < 0 ? QStringView(ALine) : QStringView(ALine).left(tab);
}

QStringView SecondField(const QString& ALine) {
  const qsizetype a = ALine.indexOf(u'\t');
  if (a < 0) return {};
  const qsizetype b = ALine.indexOf(u'\t', a + 1);
  return b < 0 ? QStringView(ALine).mid(a + 1) : QStringView(ALine).mid(a + 1, b - a - 1);
}

// The quantity a line names: the first whose key word it holds; -1 for none.
int QuantityOfLine(const QString& ALine) {
  for (int q = 0; q < BlockQuantityCount; ++q)
    if (MatchesQuantity(ALine, q)) return q;
  return -1;
}

// The lines of each quantity in the block [from, to): the last line naming it.
std::array<int, BlockQuantityCount> QuantityLines(const QStringList& ALines, int from, int to) {
  std::array<int, BlockQuantityCount> at{-1, -1, -1, -1};
  for (int i = from; i < to; ++i)
    if (const int q = QuantityOfLine(ALines[i]); q >= 0) at[static_cast<size_t>(q)] = i;
  return at;
}
}  // namespace

bool ConvertBlockLines(const QStringList& ALines, const QLocale& ALocale, TBlockConversion& AResult) {
  const TDateFormatPattern df = LocaleDateFormat(ALocale);
  const int n = static_cast<int>(ALines.size());
  // Every block starts with its own start line, whatever the length of the one before.
  std::vector<int> starts;
  TMSecs startMs = InvalidMSecs;
  for (int i = 0; i < n; ++i) {
    const QString& line = ALines[i];
    TMSecs ms;
    if (!line.contains(u'\t') || !TryParseDateTime(FirstField(line), df, ALocale, ms)) continue;
    if (starts.empty()) startMs = ms;
    starts.push_back(i);
  }
  if (starts.empty() || starts.front() == n - 1) return false;
  starts.push_back(n);  // the end of the last block

  // The quantities of the first block set the columns; inlet and return
  // temperature come only together.
  std::array<int, BlockQuantityCount> first = QuantityLines(ALines, starts[0], starts[1]);
  if (first[bqTempIn] < 0 || first[bqTempOut] < 0) first[bqTempIn] = first[bqTempOut] = -1;

  TBlockConversion out;
  QString header = QStringLiteral("Zeit\t\t");
  int col = 2;
  for (int q = 0; q < BlockQuantityCount; ++q)
    if (first[static_cast<size_t>(q)] >= 0) {
      header += QStringView(kBlockQuantities[q].Header);
      header += u'\t';
      out.Column[static_cast<size_t>(q)] = col++;
    }
  out.Lines.reserve(static_cast<qsizetype>(starts.size()));
  out.Lines.append(header);

  const QString midnight = ALocale.toString(QTime(0, 0), QLocale::ShortFormat);
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::array<int, BlockQuantityCount> at = QuantityLines(ALines, starts[k], starts[k + 1]);
    bool complete = true;
    for (int q = 0; q < BlockQuantityCount; ++q)
      if (first[static_cast<size_t>(q)] >= 0 && at[static_cast<size_t>(q)] < 0) complete = false;
    // A block cut short, or one that is not a measurement, keeps no row.
    if (!complete) {
      ++out.SkippedBlocks;
      continue;
    }
    // Date and time of day are two fields; the time keeps its AM/PM designator.
    const QStringView when = TrimBlanks(FirstField(ALines[starts[k]]));
    qsizetype blank = 0;
    while (blank < when.size() && !IsBlank(when[blank])) ++blank;
    const QStringView time = TrimBlanks(when.mid(blank));
    QString row = when.left(blank).toString();
    row += u'\t';
    if (time.isEmpty())
      row += midnight;
    else
      row += time.toString().simplified();
    row += u'\t';
    for (int q = 0; q < BlockQuantityCount; ++q) {
      if (first[static_cast<size_t>(q)] < 0) continue;
      row += SecondField(ALines[at[static_cast<size_t>(q)]]);
      row += u'\t';
    }
    out.Lines.append(row);
  }

  auto lineHas = [&](int q, QStringView text) {
    const int line = first[static_cast<size_t>(q)];
    return line >= 0 && ALines[line].contains(text, Qt::CaseInsensitive);
  };
  if (lineHas(bqFlow, u"[m3/h]")) DescriptionToConvType(cfFlow, QStringLiteral("m³/h"), out.FlowUnit);
  if (lineHas(bqPower, u"[kW]")) out.PowerUnit = ctKilowatt;
  if (lineHas(bqTempOut, u"[°C]")) out.TemperatureUnit = ctCelsius;
  out.Start = MSecsToOle(startMs);
  AResult = std::move(out);
  return true;
}
