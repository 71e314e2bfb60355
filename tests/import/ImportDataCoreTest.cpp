/*
 * Checks the import core from text to series. Text is split into lines and into fields by
 * separator settings. Files are decoded from several encodings, and empty, header-only and binary
 * texts are recognised. Dates and times are read with a two-digit year window. Table rows become
 * series of points with start times, filters and unit conversions, and those points are written
 * into target lists. MakeTable, Settings, Use and Row build the inputs. Row's times run from 10:00
 * on 1 Feb 2024, the moment Start() returns, so with the default second unit each X is the seconds
 * after the start. Tests that fix the current year or the thread limit set them back to 0 when
 * done.
 */
#include "import/ImportDataCore.h"
#include "import/BaseLoggerImport.h"
#include "support/ImportTestUtil.h"
#include "support/TestUtil.h"
#include "platform/core/Errors.h"
#include "platform/core/Parallel.h"
#include "platform/core/TextCodec.h"

#include <QTemporaryDir>
#include <bit>
#include <gtest/gtest.h>

namespace {

// Wraps the lines in a shared TTextLines; the start row is 1-based, so the default of 1 makes
// every line a row.
TImportTable MakeTable(const QStringList& ALines, int AStartRow = 1, const TSeparatorSettings& S = {}) {
  TImportTable t;
  t.Assign(std::make_shared<const TTextLines>(ALines), AStartRow, S);
  return t;
}

// The views that SplitImportLine returns are copied into QStrings while the buffer b they may
// point into is still alive.
QStringList Fields(const QString& ALine, const TSeparatorSettings& S) {
  TFieldBuffer b;
  QStringList out;
  for (QStringView v : SplitImportLine(ALine, S, b)) out << v.toString();
  return out;
}

// A null `other` leaves the other separator off with an empty text, while "" switches it on with
// an empty text; the splitting cases show that the empty text splits nothing.
TSeparatorSettings Seps(bool tab, bool semicolon, bool comma, bool space, const char* other, bool merge) {
  TSeparatorSettings s;
  s.Tab = tab;
  s.Semicolon = semicolon;
  s.Comma = comma;
  s.Space = space;
  s.Other = other != nullptr;
  s.OtherText = other ? QString::fromUtf8(other) : QString();
  s.Merge = merge;
  return s;
}

// ---------------------------------------------------------------------------
// Lines and separators

TEST(ImportText, LinesEndWithCrLfLfOrCrAndAFinalLineEndAddsNoLine) {
  // CR LF, LF and CR each end one line; the trailing CR LF makes no fifth, empty line.
  EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\nb\nc\rd\r\n")), (QStringList{"a", "b", "c", "d"}));
  // Two line ends in a row enclose an empty line, which is kept.
  EXPECT_EQ(SplitTextLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
  // An empty text has no lines at all, not one empty line.
  EXPECT_TRUE(SplitTextLines(QString()).isEmpty());
}

// The line index of a large text is found in pieces of the text at once; it
// holds exactly the lines of the serial split, whatever line ends stand where
// two pieces meet, however long a line is, and whether the text ends with a
// line end or not.
TEST(ImportText, LineIndexOfALargeTextHoldsTheSplitLines) {
  // A fixed seed makes the random text the same on every run, so a failure can be repeated.
  uint32_t seed = 4711;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const QString ends[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                          QStringLiteral("\n\r"), QStringLiteral("\r\r\n"), QStringLiteral("\n\n")};
  // With a leading LF the index must also hold an empty line at position 0.
  QString text = QStringLiteral("\n");  // an empty first line
  // 3 << 20 is 3145728 characters, enough for the text to be split into several pieces.
  while (text.size() < (3 << 20)) {
    // next() >> 27 keeps the top five bits, so each line has 0 to 31 characters.
    text += QString(int(next() >> 27), u'x');
    // "\n\r", "\r\r\n" and "\n\n" each end a line and then an empty line, so empty lines occur
    // throughout the text.
    text += ends[(next() >> 8) % 6];
  }
  // Every kind of pair of characters across every 4 Ki boundary.
  const char16_t pairs[][2] = {{u'\r', u'\n'}, {u'\r', u'\r'}, {u'\n', u'\n'}, {u'\n', u'\r'}, {u'x', u'\n'}};
  // For the k-th multiple m of 4096, the characters at m-1 and m become pair k % 5; for example, m
  // = 4096 gets CR LF and m = 8192 gets CR CR.
  for (qsizetype m = 4096, k = 0; m < text.size(); m += 4096, ++k) {
    text[m - 1] = pairs[k % 5][0];
    text[m] = pairs[k % 5][1];
  }
  // 1572871 characters with no line end after them, so the last line crosses many piece
  // boundaries.
  text += QString((3 << 19) + 7, u'y');  // a line of more than a megabyte
  // The tails cover no end, a lone CR, CR LF, and an extra character that lengthens the unended
  // last line.
  for (const QString& tail : {QString(), QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("z")}) {
    const QString t = text + tail;
    // The serial split is the reference that the index must match line for line.
    const QStringList expected = SplitTextLines(t);
    const TTextLines lines(t);
    // The tail's length names the failing case in the message.
    ASSERT_EQ(lines.Count(), expected.size()) << tail.size();
    // Only the first differing line is looked for, so a shift does not report thousands of
    // mismatches.
    int firstDiff = -1;
    for (int i = 0; i < lines.Count() && firstDiff < 0; ++i)
      if (lines.Line(i) != expected[i]) firstDiff = i;
    EXPECT_EQ(firstDiff, -1) << tail.size();
    // Only the CR and CR LF tails end the last line; the "z" tail and the empty tail leave it
    // open.
    EXPECT_EQ(lines.LastLineEnded(), !tail.isEmpty() && tail != QStringLiteral("z"));
  }
}

// Writes the byte order mark, FE FF for big endian or FF FE for little, and then each UTF-16 code
// unit as two bytes in that order; for example, '°' (U+00B0) becomes B0 00 in little endian.
QByteArray Utf16(const QString& s, bool bigEndian) {
  QByteArray out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
  for (QChar c : s) {
    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
    out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
  }
  return out;
}

TEST(ImportText, FilesAreUtf16OrUtf8WithOrWithoutBomElseCp1252) {
  QTemporaryDir dir;
  // °, ü and € come out as different bytes in each encoding, so a wrong guess shows in the decoded
  // line.
  const QString deg = QStringLiteral("T [°C];Rücklauf €");
  const QString text = deg + QStringLiteral("\r\nx");
  const std::pair<const char*, QByteArray> cases[] = {
      {"utf8", text.toUtf8()},
      {"bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"cp1252", StringToCp1252(text)},
      {"utf16le", Utf16(text, false)},
      {"utf16be", Utf16(text, true)},
  };
  // Each encoding goes into its own file, and every file must read back as the same two lines.
  for (const auto& [name, bytes] : cases) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(LoadTextLines(path), (QStringList{deg, "x"})) << name;
  }
  // A file that does not exist raises EDwqError rather than giving an empty list.
  EXPECT_THROW(LoadTextLines(dir.filePath(QStringLiteral("missing.txt"))), EDwqError);
}

// The wizard reads a logger file whole: one beyond the logger import's cap is
// refused before a byte of it is read, with a message that names the cap, as
// the import itself would refuse it.
TEST(ImportText, LoggerFilesBeyondTheCapAreRefusedBeforeTheyAreRead) {
  QTemporaryDir dir;
  const QString large = dir.filePath(QStringLiteral("large.csv"));
  {
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2024-10-17 20:31:36;1.5\n");
  }
  // The size alone counts: the file takes no room on the disk.
  ASSERT_TRUE(QFile::resize(large, MaxLoggerFileBytes + 1));
  const struct {
    int Language;
    QString Message;
  } cases[] = {
      {LanguageGerman, "Die Datei „" + large + "“ ist größer als 256 MB und wird nicht gelesen: So große "
                                               "Loggerdateien liest der Import nicht."},
      {LanguageEnglish, "The file \"" + large + "\" is larger than 256 MB and is not read: the import does not "
                                                "read logger files that large."},
  };
  // Each language is checked under its own TLanguageGuard, so the message must come out in that
  // language.
  for (const auto& c : cases) {
    TLanguageGuard lg(c.Language);
    // Runs one read and returns the error's message; a read that does not throw yields "read",
    // which then fails the comparison.
    const auto message = [&](const auto& read) -> QString {
      try {
        read();
      } catch (const EDwqError& e) {
        return e.Message();
      }
      return QStringLiteral("read");
    };
    // The wizard's two loaders and the logger import itself must refuse the file with the same
    // text.
    EXPECT_EQ(message([&] { LoadTextFile(large); }), c.Message);
    EXPECT_EQ(message([&] { LoadTextLines(large); }), c.Message);
    TMtx dest;
    EXPECT_EQ(message([&] { TBaseLoggerImport::ImportFile(large, false, 0, -1, 0, 1, {1}, ";", &dest, nullptr); }),
              c.Message);
  }
}

TEST(ImportText, EmptyHeaderOnlyAndBinaryTextsAreRecognised) {
  using namespace std::string_literals;  // the bytes may hold NUL
  // Whitespace-only lines count as empty, and a single non-blank line, even between blank ones, is
  // header only. Texts holding NUL or other low control bytes are binary, in the first line or a
  // later one, but form feed and the 0x1A mark are not.
  const std::pair<std::string, TImportTextProblem> cases[] = {
      {""s, TImportTextProblem::Empty},
      {"\r\n  \r\n\t\r\n"s, TImportTextProblem::Empty},
      {"Datum;Zeit;T\r\n"s, TImportTextProblem::HeaderOnly},
      {"\r\nDatum;Zeit;T\r\n\r\n"s, TImportTextProblem::HeaderOnly},
      {"Datum;Zeit;T\r\n01.02.2024;10:00;1"s, TImportTextProblem::None},
      {"a\tb\f\r\n1\t2\r\n\x1A"s, TImportTextProblem::None},  // form feed and end-of-file mark are text
      {"PK\x03\x04\x14\x00\x06\x00\r\nxl/workbook.xml\r\n1"s, TImportTextProblem::Binary},
      {"Kopf\r\n1;2\r\n\xD0\xCF\x11\xE0\x00\x00x"s, TImportTextProblem::Binary},
      {"ab\x01\x02\x03\x04" "cd\n1\n2"s, TImportTextProblem::Binary},
  };
  // The bytes are printed as hex because they may not be printable.
  for (const auto& [bytes, problem] : cases)
    EXPECT_EQ(CheckImportText(TTextLines(DecodeTextFile(QByteArray::fromStdString(bytes)))), problem)
        << QByteArray::fromStdString(bytes).toHex().toStdString();
}

TEST(ImportText, ACutLastLineWithFewerFieldsThanTheFirstIsLeftOut) {
  // "17,5" cut to "1" with the columns after it: without its line end and
  // short of fields the last line is no row; complete lines always are.
  struct TCase {
    const char* Text;
    int Rows;
  };
  // In the first case the last line has three fields against the first line's four and no line
  // end, so it is left out. With a line end, or with all four fields, it is a row. A first line is
  // never left out, even when it is the only one.
  const TCase cases[] = {
      {"Datum\tZeit\tT\tQ\r\n01.02.2024\t10:00\t17,5\t3\r\n01.02.2024\t10:01\t1", 2},
      {"Datum\tZeit\tT\tQ\r\n01.02.2024\t10:00\t17,5\t3\r\n01.02.2024\t10:01\t1\r\n", 3},
      {"Datum\tZeit\tT\tQ\r\n01.02.2024\t10:00\t17,5\t3\r\n01.02.2024\t10:01\t17,5\t3", 3},
      {"01.02.2024\t10:00\t17,5\t3\n01.02.2024\t10:01\t17", 1},
      {"01.02.2024\t10:00\t17,5\t3", 1},  // the only line is the first
  };
  for (const TCase& c : cases) {
    TImportTable t;
    t.Assign(std::make_shared<const TTextLines>(QString::fromUtf8(c.Text)), 1, TSeparatorSettings{});
    EXPECT_EQ(t.RowCount(), c.Rows) << c.Text;
  }
}

TEST(ImportSeparators, SplitsAndMergesInTheWizardsOrder) {
  struct TCase {
    const char* Line;
    TSeparatorSettings S;
    QStringList Expected;
  };
  // The cases pair each line and setting with the fields expected.
  const TCase cases[] = {
      // Two semicolons between two values: merged they are one separator.
      {"1;;2", Seps(true, true, false, false, nullptr, true), {"1", "2"}},
      {"1;;2", Seps(true, true, false, false, nullptr, false), {"1", "", "2"}},
      {"a;b;", Seps(false, true, false, false, nullptr, false), {"a", "b", ""}},
      {"1\t2;3,5", Seps(true, true, false, false, nullptr, true), {"1", "2", "3,5"}},
      {"1\t2;3,5", Seps(true, true, true, false, nullptr, true), {"1", "2", "3", "5"}},
      {"a\tb", Seps(false, false, false, false, nullptr, true), {"a\tb"}},
      {"17.10.24 18:00:36;1", Seps(true, true, false, true, nullptr, true), {"17.10.24", "18:00:36", "1"}},
      {"x  y", Seps(true, false, false, true, nullptr, false), {"x", "", "y"}},
      // The other separator is one string, used whole, after the others.
      {"a::b:c", Seps(true, false, false, false, "::", true), {"a", "b:c"}},
      {"a;:b", Seps(true, true, false, false, ";:", true), {"a", ":b"}},
      {"a::b", Seps(true, false, false, false, "", true), {"a::b"}},
      {"", Seps(true, true, false, false, nullptr, true), {}},
      {"", Seps(true, true, false, false, nullptr, false), {""}},
  };
  // The merge flag is printed because the same line is split both with and without merging.
  for (const TCase& c : cases)
    EXPECT_EQ(Fields(QString::fromUtf8(c.Line), c.S), c.Expected) << c.Line << " merge " << c.S.Merge;
}

TEST(ImportSeparators, TableStartsAtTheStartRowAndHasTheWidestRowsColumns) {
  // The line "5" has one field and "1;2;3;4" has four, so the table is four columns wide.
  const QStringList lines{"title", "a;b", "1;2;3;4", "5"};
  const TSeparatorSettings s = Seps(true, true, false, false, nullptr, true);
  // Start row 2 skips "title", leaving three rows.
  TImportTable t = MakeTable(lines, 2, s);
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.ColumnCount(), 4);
  EXPECT_EQ(t.FileLine(0), 2);
  TFieldBuffer b;
  EXPECT_EQ(t.Cell(1, 3, b), u"4");
  // Row 2 is "5", which has no second field; a missing cell reads empty.
  EXPECT_TRUE(t.Cell(2, 1, b).isEmpty());
  // A start row beyond the end gives no rows (the header keeps one column).
  t = MakeTable(lines, 9, s);
  EXPECT_EQ(t.RowCount(), 0);
  EXPECT_EQ(t.ColumnCount(), 1);

  // The model shows the whole table from start row 1, four rows by four columns.
  TImportTableModel m;
  m.SetTable(MakeTable(lines, 1, s));
  m.SetCaptions({{1, QStringLiteral("Datum")}});
  EXPECT_EQ(m.rowCount(), 4);
  EXPECT_EQ(m.columnCount(), 4);
  EXPECT_EQ(m.data(m.index(2, 2)).toString(), QStringLiteral("3"));
  // Row 3 is "5", which has no third field, so the model shows an empty string.
  EXPECT_EQ(m.data(m.index(3, 2)).toString(), QString());
  // A column without a caption is headed by its 1-based number; column 1 has the caption "Datum".
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Datum"));
}

// ---------------------------------------------------------------------------
// Dates and times

class ImportDates : public ::testing::Test {
protected:
  // Fixing the year at 2025 fixes the two-digit year window that the cases below depend on.
  void SetUp() override { SetTodayYearForTests(2025); }
  // The year is set back to 0 so later tests do not see a fixed year.
  void TearDown() override { SetTodayYearForTests(0); }
};

TEST_F(ImportDates, FormatTextsGiveOrderAndSeparator) {
  struct TCase {
    const char* Format;
    TDateOrder Order;
    char16_t Sep;
  };
  // The letters' order gives the date order, and a punctuation mark between them gives the
  // separator. With only spaces, as in "d MMM yyyy", the separator comes out as '/'.
  const TCase cases[] = {
      {"DD/MM/YY", TDateOrder::DMY, u'/'},   {"MM/DD/YYYY", TDateOrder::MDY, u'/'},
      {"DD.MM.YY", TDateOrder::DMY, u'.'},   {"MM.DD.YY", TDateOrder::MDY, u'.'},
      {"M/d/yy", TDateOrder::MDY, u'/'},     {"dd.MM.yyyy", TDateOrder::DMY, u'.'},
      {"yyyy-MM-dd", TDateOrder::YMD, u'-'}, {"d MMM yyyy", TDateOrder::DMY, u'/'},
  };
  for (const TCase& c : cases) {
    const TDateFormatPattern f = DateFormatPatternFromText(QString::fromLatin1(c.Format));
    EXPECT_EQ(f.Order, c.Order) << c.Format;
    EXPECT_EQ(f.Separator, QChar(c.Sep)) << c.Format;
  }
}

TEST_F(ImportDates, DatesReadInTheChosenOrderWithTheTwoDigitYearWindow) {
  struct TCase {
    const char* Text;
    const char* Format;
    int Y, M, D;  // Y == 0: does not read
  };
  // A case with Y == 0 must not read. Leading and trailing spaces are allowed, but a time in the
  // cell, a missing or extra field, or a day that does not exist are refused.
  const TCase cases[] = {
      {"1.2.2024", "DD.MM.YYYY", 2024, 2, 1},
      {"01.02.24", "DD.MM.YY", 2024, 2, 1},
      {" 17.10.24 ", "DD.MM.YY", 2024, 10, 17},
      {"02/01/2024", "MM/DD/YYYY", 2024, 2, 1},
      {"12/31/99", "MM/DD/YY", 1999, 12, 31},
      // With 2025 as this year the window runs from 1975 to 2074.
      {"12/31/75", "MM/DD/YY", 1975, 12, 31},
      {"12/31/74", "MM/DD/YY", 2074, 12, 31},
      {"2024-10-17", "yyyy-MM-dd", 2024, 10, 17},
      // Only the order and the separator of the format count.
      {"17.10.2024", "DD.MM.YY", 2024, 10, 17},
      {"17/10/2024", "DD.MM.YYYY", 0, 0, 0},
      {"31.02.2024", "DD.MM.YYYY", 0, 0, 0},
      {"17.10.2024 20:31:36", "DD.MM.YYYY", 0, 0, 0},
      {"17.10", "DD.MM.YYYY", 0, 0, 0},
      {"17.10.2024.", "DD.MM.YYYY", 0, 0, 0},
      {"Datum", "DD.MM.YYYY", 0, 0, 0},
      {"", "DD.MM.YYYY", 0, 0, 0},
  };
  for (const TCase& c : cases) {
    TMSecs ms = 0;
    const bool ok = TryParseDate(QString::fromUtf8(c.Text), DateFormatPatternFromText(QString::fromLatin1(c.Format)), ms);
    EXPECT_EQ(ok, c.Y != 0) << c.Text;
    // The milliseconds are compared through their day number with EncodeDateTime's value for the
    // expected date.
    if (ok && c.Y != 0) {
      EXPECT_EQ(MSecsToOle(ms), EncodeDateTime(c.Y, c.M, c.D)) << c.Text;
    }
  }
}

TEST_F(ImportDates, TimesOfDayInTheLocalesFormat) {
  struct TCase {
    const char* Text;
    bool German;
    long long MSecs;  // -1: does not read
  };
  // English cells take a dot before the fraction and German ones a comma. 0.4 ms comes out as 0
  // ms. AM and PM are read, and 12 AM is midnight. Hour 24, 13 PM, minute 61, an hour alone and
  // trailing text are refused.
  const TCase cases[] = {
      {"20:31:36", false, (20 * 3600 + 31 * 60 + 36) * 1000LL},
      {"8:05", false, (8 * 3600 + 5 * 60) * 1000LL},
      {"20:31:36.25", false, (20 * 3600 + 31 * 60 + 36) * 1000LL + 250},
      {"00:00:00.0004", false, 0},
      {"20:31:36,5", true, (20 * 3600 + 31 * 60 + 36) * 1000LL + 500},
      {"1:30:00 PM", false, (13 * 3600 + 30 * 60) * 1000LL},
      {"12:00 am", false, 0},
      {" 20:31:36 ", true, (20 * 3600 + 31 * 60 + 36) * 1000LL},
      {"24:00", false, -1},
      {"13:00 PM", false, -1},
      {"20:61", false, -1},
      {"20", false, -1},
      {"20:31:36 x", false, -1},
      {"Uhrzeit", true, -1},
      {"", false, -1},
  };
  for (const TCase& c : cases) {
    TMSecs ms = 0;
    const bool ok = TryParseTime(QString::fromUtf8(c.Text), c.German ? GermanLocale() : EnglishLocale(), ms);
    EXPECT_EQ(ok, c.MSecs >= 0) << c.Text;
    if (ok && c.MSecs >= 0) {
      EXPECT_EQ(ms, c.MSecs) << c.Text;
    }
  }
}

TEST_F(ImportDates, DayNumbersAndMillisecondsRoundTrip) {
  const TDateTime d = EncodeDateTime(2024, 10, 17, 20, 31, 36, 250);
  // Day number to milliseconds and back must give the same day number.
  EXPECT_EQ(MSecsToOle(OleToMSecs(d)), d);
  TMSecs ms = 0;
  // A date and time in one cell, with ".25" seconds, gives the same moment as the encoded 250 ms.
  ASSERT_TRUE(TryParseDateTime(u"17.10.2024 20:31:36.25", DateFormatPatternFromText("DD.MM.YYYY"), EnglishLocale(), ms));
  EXPECT_EQ(ms, OleToMSecs(d));
  // NaN and InvalidMSecs map onto each other, so an unread time stays invalid in both forms.
  EXPECT_EQ(OleToMSecs(NaN), InvalidMSecs);
  EXPECT_TRUE(std::isnan(MSecsToOle(InvalidMSecs)));
}

// ---------------------------------------------------------------------------
// Import of the series

TDateTime Start() { return EncodeDateTime(2024, 2, 1, 10, 0, 0); }

// QTime::addSecs wraps at midnight, so Row(-60) is 09:59:00 on the same date; callers that need an
// earlier day change the date themselves.
QString Row(int secondsAfterStart, const QString& v1, const QString& v2 = QString()) {
  const QTime t = QTime(10, 0).addSecs(secondsAfterStart);
  QString s = QStringLiteral("01.02.2024\t%1\t%2").arg(t.toString(QStringLiteral("HH:mm:ss")), v1);
  // Only a null second value leaves the fourth field out; an empty one adds an empty field.
  if (!v2.isNull()) s += u'\t' + v2;
  return s;
}

// The date is in column 0 and the time in column 1, read as DD.MM.YYYY with English numbers; the
// default unit of seconds makes X the seconds after the start.
TImportSettings Settings(TConvType timeUnit = ctSecond) {
  TImportSettings s;
  s.DateCol = 0;
  s.TimeCol = 1;
  s.DateFormat = DateFormatPatternFromText(QStringLiteral("DD.MM.YYYY"));
  s.Locale = EnglishLocale();
  s.TimeUnit = timeUnit;
  return s;
}

// Values come from column 2; only temperature also reads column 3 into YR. File and target units
// are the same, so nothing is converted unless the caller changes them.
TImportSeriesChoice& Use(TImportSettings& s, TImportSeries i, TConvType unit = ctCelsius) {
  TImportSeriesChoice& sp = s.Series[i];
  sp.Active = true;
  sp.Col = 2;
  sp.Col2 = i == isTemperature ? 3 : -1;
  sp.Start = Start();
  sp.FileUnit = sp.TargetUnit = unit;
  return sp;
}

// Copies X so the comparisons read as vectors of numbers.
std::vector<double> Xs(const TImportSeriesResult& r) { return r.X; }

TEST(ImportSeriesCore, RowsAtTheStartAreDroppedAndTimesCountFromIt) {
  TImportSettings s = Settings();
  Use(s, isRef1);
  // Row(-60) is before the start and Row(0) is at it, and neither becomes a point. "garbage" has
  // no date, and the "x" row has no number.
  const TImportTable t =
      MakeTable({Row(-60, "1"), Row(0, "2"), Row(1, "3"), Row(2, "4"), QStringLiteral("garbage"), Row(3, "x")});
  const TImportResults r = ImportSeries(t, s);
  EXPECT_TRUE(r[isRef1].Imported);
  // A series that was not made active is not marked imported.
  EXPECT_FALSE(r[isFlow].Imported);
  EXPECT_EQ(Xs(r[isRef1]), (std::vector<double>{1, 2}));
  EXPECT_EQ(r[isRef1].Y, (std::vector<double>{3, 4}));
}

TEST(ImportSeriesCore, TimesThatRunBackwardsOrJumpAreReportedWithTheirLine) {
  // Minutes after the start (negative: before it, not checked) per row; the
  // notes give the 1-based line of the first row of each kind.
  struct TCase {
    const char* Name;
    std::vector<int> Minutes;
    int Backwards, Jump;
  };
  const TCase cases[] = {
      {"regular", {1, 2, 3, 4, 5}, 0, 0},
      {"autumn clock change", {58, 59, 60, 1, 2, 3}, 4, 0},
      {"spring clock change", {1, 2, 3, 64, 65, 66}, 0, 4},
      {"ten-minute logger across spring", {10, 20, 30, 100, 110, 120}, 0, 4},
      {"a gap shorter than half an hour", {1, 2, 3, 25, 26, 27}, 0, 0},
      {"hourly logger, one slow step", {60, 120, 180, 270, 330}, 0, 0},
      {"backwards before the start", {-5, -10, 1, 2, 3}, 0, 0},
      {"equal times", {1, 1, 2, 2}, 0, 0},
  };
  for (const TCase& c : cases) {
    TImportSettings s = Settings();
    Use(s, isRef1);
    QStringList lines;
    // Negative minutes are moved 12 h later, so -5 becomes 21:55; the date change below puts those
    // rows on the day before the start.
    for (int m : c.Minutes) lines << Row(m * 60 + (m < 0 ? 12 * 3600 : 0), QStringLiteral("1"));
    if (c.Minutes.front() < 0) {
      // Rows before the start: a day earlier.
      for (int i = 0; i < 2; ++i) lines[i].replace(QStringLiteral("01.02.2024"), QStringLiteral("31.01.2024"));
    }
    // Both notes start at 7, so the cases with 0 show that the import writes them even when it
    // finds nothing.
    TImportTimeNotes notes{7, 7};
    ImportSeries(MakeTable(lines), s, {}, &notes);
    EXPECT_EQ(notes.BackwardsLine, c.Backwards) << c.Name;
    EXPECT_EQ(notes.JumpLine, c.Jump) << c.Name;
  }
}

TEST(ImportSeriesCore, RowsBeforeTheStartAreCountedWithTheFirstRowsTime) {
  // A header and a line that do not read, four dated rows a minute apart; a
  // row at the start itself is its t = 0 and not counted as before it.
  const TImportTable t = MakeTable({QStringLiteral("Datum\tZeit\tWert"), Row(0, "1"), Row(60, "2"),
                                    QStringLiteral("garbage"), Row(120, "3"), Row(180, "4")});
  struct TCase {
    const char* Name;
    double StartSeconds;  // after the first row
    int Before, Points;
  };
  // Rows sit at 0, 60, 120 and 180 s. A start at 90 s leaves two rows before it and two points. A
  // start at a row leaves that row out of both the points and the count before it.
  const TCase cases[] = {
      {"start an hour before the file", -3600, 0, 4},
      {"start at the first row", 0, 0, 3},
      {"start between rows", 90, 2, 2},
      {"start at the last row", 180, 3, 0},
      {"start on a later day, as a new test's default", 86400 * 300, 4, 0},
  };
  for (const TCase& c : cases) {
    TImportSettings s = Settings();
    Use(s, isRef1).Start = Start() + c.StartSeconds / 86400;
    TImportTimeNotes notes;
    const TImportResults r = ImportSeries(t, s, {}, &notes);
    EXPECT_EQ(r[isRef1].Count(), c.Points) << c.Name;
    // The header and "garbage" lines do not read, so four rows are dated in every case.
    EXPECT_EQ(notes.DatedRows, 4) << c.Name;
    EXPECT_EQ(notes.BeforeStartRows, c.Before) << c.Name;
    EXPECT_NEAR(notes.FirstRowTime, Start(), 1e-9) << c.Name;
  }
  // The earliest start of the imported series decides; a series that is not
  // imported does not count.
  TImportSettings s = Settings();
  // The active starts are 90 s and 30 s, and only the row at 0 s lies before the earlier one.
  // Power is not active, so its start a day earlier does not count.
  Use(s, isRef1).Start = Start() + 90.0 / 86400;
  TImportSeriesChoice& flow = Use(s, isFlow, ctCubicMeterPerSecond);
  flow.Start = Start() + 30.0 / 86400;
  s.Series[isPower].Start = Start() - 1;
  TImportTimeNotes notes;
  ImportSeries(t, s, {}, &notes);
  EXPECT_EQ(notes.BeforeStartRows, 1);
  // Nothing dated: no first time.
  ImportSeries(MakeTable({QStringLiteral("a\tb\tc"), QStringLiteral("31.02.2024\t10:00:00\t1")}), s, {}, &notes);
  EXPECT_EQ(notes.DatedRows, 0);
  EXPECT_TRUE(std::isnan(notes.FirstRowTime));
  EXPECT_EQ(notes.BeforeStartRows, 0);
}

TEST(ImportSeriesCore, DateCellWithTheTimeInItImportsNothing) {
  TImportSettings s = Settings();
  Use(s, isRef1);
  // The date cell also holds a time, so it does not read as a date and the row is lost, even
  // though the time column alone would read.
  const TImportTable t = MakeTable({QStringLiteral("01.02.2024 10:00:05\t10:00:05\t1")});
  EXPECT_EQ(ImportSeries(t, s)[isRef1].Count(), 0);
}

TEST(ImportSeriesCore, TimeFilterStepsFromTheLastImportedPoint) {
  TImportSettings s = Settings();
  TImportSeriesChoice& sp = Use(s, isRef1);
  sp.Filter = ifTimeChange;
  sp.DeltaTime = 10;
  QStringList lines;
  // Rows at 5 and 15 s are less than the 10 s delta past the last kept point, and so is 24 after
  // 20; 31 is 11 s past 20.
  for (int sec : {5, 10, 15, 20, 24, 31}) lines << Row(sec, QString::number(sec));
  // The first point needs t >= 10; then steps of 10 from the last kept point.
  EXPECT_EQ(Xs(ImportSeries(MakeTable(lines), s)[isRef1]), (std::vector<double>{10, 20, 31}));
}

TEST(ImportSeriesCore, TimeFilterKeepsRowsSteppingExactlyItsDelta) {
  // Ten-second rows with the filter set to a sixth of a minute: as day numbers
  // the steps come out a hair short of the delta; in whole milliseconds they do not.
  TImportSettings s = Settings(ctMinute);
  TImportSeriesChoice& sp = Use(s, isRef1);
  sp.Filter = ifTimeChange;
  // A sixth of a minute is 10 s, the step of the rows, so every row must be kept: 360 points from
  // 1/6 to 60 minutes.
  sp.DeltaTime = 1.0 / 6.0;
  // 1e-11 day is under a thousandth of a millisecond, so it must vanish once times are whole
  // milliseconds.
  sp.Start = Start() + 1e-11;  // a start picked from a day number is not exact either
  QStringList lines;
  for (int k = 1; k <= 360; ++k) lines << Row(10 * k, QStringLiteral("1"));
  const TImportSeriesResult r = ImportSeries(MakeTable(lines), s)[isRef1];
  ASSERT_EQ(r.Count(), 360);
  EXPECT_DOUBLE_EQ(r.X[0], 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(r.X[359], 60.0);
}

TEST(ImportSeriesCore, ValueFilterStartsFromZeroAndCountsExactSteps) {
  TImportSettings s = Settings();
  TImportSeriesChoice& sp = Use(s, isRef1);
  sp.Filter = ifDataChange;
  sp.DeltaData = 0.25;
  QStringList lines;
  int sec = 0;
  // The first change is measured from 0. 0.05 is short of 0.25, 0.3 is kept, 0.35 is only 0.05
  // past it, and 0.6 is 0.3 past it.
  for (const char* v : {"0.05", "0.3", "0.35", "0.6"}) lines << Row(++sec, QString::fromLatin1(v));
  EXPECT_EQ(ImportSeries(MakeTable(lines), s)[isRef1].Y, (std::vector<double>{0.3, 0.6}));

  // Steps of exactly the delta between values read from text are kept.
  sp.DeltaData = 0.1;
  lines.clear();
  // The time counter goes on from the earlier rows, so times keep rising. 20.0 to 20.3 step
  // exactly 0.1 as text and are kept despite binary rounding; 20.35 is short.
  for (const char* v : {"20.0", "20.1", "20.2", "20.3", "20.35"}) lines << Row(++sec, QString::fromLatin1(v));
  EXPECT_EQ(ImportSeries(MakeTable(lines), s)[isRef1].Count(), 4);
}

TEST(ImportSeriesCore, TemperatureRowsAreTakenWhenEitherValueMoved) {
  TImportSettings s = Settings();
  TImportSeriesChoice& sp = Use(s, isTemperature);
  sp.Filter = ifDataChange;
  sp.DeltaData = 0.5;
  // Row 2 moves less than 0.5 in both values, and row 3 moves the second value by 0.6. Row 4 moves
  // neither by 0.5, and row 5's second cell "x" drops the row, though its first value moved 0.9.
  const TImportTable t = MakeTable({Row(1, "10", "20"), Row(2, "10.1", "20.0"), Row(3, "10.1", "20.6"),
                                    Row(4, "10.2", "20.6"), Row(5, "11", "x")});
  const TImportSeriesResult r = ImportSeries(t, s)[isTemperature];
  EXPECT_EQ(r.X, (std::vector<double>{1, 3}));
  EXPECT_EQ(r.Y, (std::vector<double>{10, 10.1}));
  EXPECT_EQ(r.YR, (std::vector<double>{20, 20.6}));
}

TEST(ImportSeriesCore, NumbersUseTheLocalesDecimalSeparatorOnly) {
  struct TCase {
    bool German;
    const char* Cell;
    double Value;  // NaN: the row is skipped
  };
  // English numbers take only a dot and refuse a comma, even as a thousands mark. German numbers
  // take only a comma, so "1,500" is 1.5 there. nan, inf and empty cells drop the row.
  const TCase cases[] = {
      {false, "1.5", 1.5},   {false, "1,500", NaN}, {false, "1,5", NaN},  {false, " 2.25 ", 2.25},
      {false, "-1e3", -1000}, {false, "nan", NaN},  {false, "inf", NaN},  {false, "", NaN},
      {true, "1,5", 1.5},    {true, "1.500", NaN},  {true, "1.5", NaN},   {true, "1,500", 1.5},
  };
  for (const TCase& c : cases) {
    TImportSettings s = Settings();
    s.Locale = c.German ? GermanLocale() : EnglishLocale();
    Use(s, isRef1);
    const TImportSeriesResult r = ImportSeries(MakeTable({Row(1, QString::fromUtf8(c.Cell))}), s)[isRef1];
    if (std::isnan(c.Value)) {
      EXPECT_EQ(r.Count(), 0) << c.Cell << (c.German ? " de" : " en");
    } else {
      ASSERT_EQ(r.Count(), 1) << c.Cell;
      EXPECT_DOUBLE_EQ(r.Y[0], c.Value) << c.Cell;
    }
  }
}

TEST(ImportSeriesCore, ValuesAndTimesAreConvertedIntoTheTargetUnits) {
  TConvType m3h = CIllegalConvType;
  ASSERT_TRUE(DescriptionToConvType(cfFlow, QStringLiteral("m³/h"), m3h));
  struct TCase {
    TImportSeries Series;
    TConvType From, To;
    const char* Raw;
    double Expected;
  };
  // 1.5 l/s is 5.4 m³/h (×3.6), 2.5 kW is 2500 W, 212 °F is 100 °C, and 273.15 K is 0 °C.
  const TCase cases[] = {
      {isFlow, ctLiterPerSecond, m3h, "1.5", 5.4},
      {isPower, ctKilowatt, ctWatt, "2.5", 2500},
      {isPower, ctBtuPerHour, ctWatt, "3.41", 1},
      {isRef1, ctFahrenheit, ctCelsius, "212", 100},
      {isRef1, ctKelvin, ctCelsius, "273.15", 0},
  };
  for (const TCase& c : cases) {
    TImportSettings s = Settings(ctMinute);
    TImportSeriesChoice& sp = Use(s, c.Series);
    sp.FileUnit = c.From;
    sp.TargetUnit = c.To;
    // Row(90) with minutes as the time unit puts X at 1.5.
    const TImportSeriesResult r = ImportSeries(MakeTable({Row(90, QString::fromLatin1(c.Raw))}), s)[c.Series];
    ASSERT_EQ(r.Count(), 1) << c.Raw;
    // The tolerance grows with the value, for example 2.5e-6 at 2500.
    EXPECT_NEAR(r.Y[0], c.Expected, 1e-9 * std::max(1.0, c.Expected)) << c.Raw;
    EXPECT_DOUBLE_EQ(r.X[0], 1.5);
  }
  // A file unit of another family converts nothing.
  TImportSettings s = Settings();
  TImportSeriesChoice& sp = Use(s, isFlow);
  // Celsius cannot become a flow, so the series counts as imported but holds no point.
  sp.FileUnit = ctCelsius;
  sp.TargetUnit = ctCubicMeterPerSecond;
  const TImportSeriesResult r = ImportSeries(MakeTable({Row(1, "1")}), s)[isFlow];
  EXPECT_TRUE(r.Imported);
  EXPECT_EQ(r.Count(), 0);
}

TEST(ImportSeriesCore, WritingReplacesOnlyImportedListsAndSetsTheConstantFlags) {
  TTestSeries t;
  // FillOld gives each list its old points, such as Ref1's single point of 444, so untouched lists
  // can be recognised.
  t.FillOld();
  TImportResults r;
  r[isPower].Imported = true;
  r[isPower].X = {1, 2};
  r[isPower].Y = {10, 20};
  r[isTemperature].Imported = true;
  r[isTemperature].X = {5};
  r[isTemperature].Y = {12};
  r[isTemperature].YR = {9};
  WriteImportedSeries(r, t.Targets());
  // Power's list is replaced by the two imported points, and its constant flag ends false.
  EXPECT_EQ(t.Power.Count(), 2);
  EXPECT_FALSE(t.Power.Constant);
  ASSERT_EQ(t.Temperature.Count(), 1);
  EXPECT_EQ(t.Temperature.Point(0).YR(), 9);
  ASSERT_EQ(t.Ref1.Count(), 1);  // not imported: untouched
  EXPECT_EQ(t.Ref1.Point(0).Y(), 444);

  // Into empty lists an import without points still sets the flags.
  TTestSeries e;
  e.Flow.Constant = true;
  TImportResults none;
  // Both lists start empty; after the write, the flow flag ends false and the power flag true.
  none[isFlow].Imported = none[isPower].Imported = true;
  WriteImportedSeries(none, e.Targets());
  EXPECT_FALSE(e.Flow.Constant);
  EXPECT_TRUE(e.Power.Constant);
}

TEST(ImportSeriesCore, AnImportWithoutPointsNeverEmptiesAList) {
  // Every series imported, none with a point: the lists with points stay as
  // they were, flags included; the empty reference list is written.
  TTestSeries t;
  // Ref1 is emptied, so it is the one list that an import without points may write.
  t.FillOld();
  t.Ref1.Clear();
  TImportResults r;
  for (auto& s : r) s.Imported = true;
  const TImportSeries series[] = {isFlow, isPower, isTemperature, isRef1};
  const bool keeps[] = {true, true, true, false};
  for (int i = 0; i < ImportSeriesCount; ++i)
    EXPECT_EQ(ImportKeepsList(r, t.Targets(), series[i]), keeps[i]) << i;
  WriteImportedSeries(r, t.Targets());
  EXPECT_EQ(t.Flow.Point(0).Y(), 111);
  EXPECT_TRUE(t.Flow.Constant);
  EXPECT_EQ(t.Power.Point(0).Y(), 222);
  EXPECT_FALSE(t.Power.Constant);
  EXPECT_EQ(t.Temperature.Point(0).Y(), 3);
  EXPECT_EQ(t.Ref1.Count(), 0);
  // A series that was not imported is never "kept".
  r[isFlow].Imported = false;
  EXPECT_FALSE(ImportKeepsList(r, t.Targets(), isFlow));
}

TEST(ImportSeriesCore, TargetUnitsComeFromTheListsCallbacks) {
  TTestSeries t;
  // Temperature and reference both take the temperature unit set on the test lists.
  t.TempUnit = ctKelvin;
  EXPECT_EQ(ImportTargetUnit(t.Targets(), isTemperature), ctKelvin);
  EXPECT_EQ(ImportTargetUnit(t.Targets(), isRef1), ctKelvin);
  EXPECT_EQ(ImportTargetUnit(t.Targets(), isPower), ctWatt);
  TTimeDischarge unbound;
  // A bare TTimeDischarge without TTestSeries' setup, or no targets at all, gives
  // CIllegalConvType.
  EXPECT_EQ(ImportTargetUnit(TImportTargets{&unbound, nullptr, nullptr, nullptr}, isFlow), CIllegalConvType);
  EXPECT_EQ(ImportTargetUnit(TImportTargets{}, isPower), CIllegalConvType);
}

// An import of many rows, with every kind of row that must be skipped: dates
// and times that do not read, days that change, times that run backwards,
// rows before a start, values that do not read or do not convert, short rows,
// doubled separators; each series with another filter and unit. The rows are
// read in parallel blocks; the points must be those of a single pass over the
// rows, bit for bit, whatever the number of threads. The digests were taken
// from the single-pass reader.
TEST(ImportSeriesCore, ManyAwkwardRowsGiveTheSinglePassPointsWithAnyThreadCount) {
  // The rows hold two-digit years, which need a fixed window.
  SetTodayYearForTests(2025);
  uint32_t seed = 2024;
  // The upper bits of a linear congruential generator: its low bits repeat soon.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Zero to four decimals per value change the rounding, and with it which changes pass the value
  // filters.
  auto number = [&](double v) { return QString::number(v, 'f', int(next() % 5)); };
  QStringList lines{QStringLiteral("Datum\tZeit;Q;P;Tin;Tout;Tref")};
  // 09:50 is ten minutes before Start(), so the first rows lie before the starts.
  QDateTime when(QDate(2024, 2, 1), QTime(9, 50, 0));
  for (int k = 0; k < 40000; ++k) {
    const uint32_t r = next();
    // About one step in 997 goes back 600000 ms (10 min); the rest go forward 1.5, 2 or 2.5 s.
    when = when.addMSecs(r % 997 == 0 ? -600000 : 1500 + 500 * qint64(r % 3));
    // One date in five is d.M.yy, which the DD.MM.YYYY pattern still reads, since only order and
    // separator count.
    QString date = when.date().toString(r % 5 == 0 ? QStringLiteral("d.M.yy") : QStringLiteral("dd.MM.yyyy"));
    QString time = when.time().toString(r % 7 == 0 ? QStringLiteral("H:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    // Four row kinds in 211 get a date or time that does not read: day 32, hour 24, an empty date,
    // or minute 61.
    switch (r % 211) {
      case 0: date = QStringLiteral("32.01.2024"); break;
      case 1: time = QStringLiteral("24:00:01"); break;
      case 2: date.clear(); break;
      case 3: time = QStringLiteral("10:61"); break;
      default: break;
    }
    // The temperatures rise by 1 every 4000 rows, so the value filters keep firing.
    const double rise = k / 4000.0;
    QString values[5] = {number(1.5 + 0.01 * (k % 13)), number(2000 + 17 * (k % 29)), number(15 + rise),
                         number(12 + rise + 0.3 * (k % 3)), number(50 + 0.1 * (k % 11))};
    // About five rows in 101 have one value replaced by a comma number, an empty cell, nan, an
    // overflowing 1e999, or 1e306.
    switch ((r >> 4) % 101) {
      case 0: values[r % 5] = QStringLiteral("1,5"); break;
      case 1: values[r % 5].clear(); break;
      case 2: values[r % 5] = QStringLiteral("nan"); break;
      case 3: values[r % 5] = QStringLiteral("1e999"); break;
      case 4: values[r % 5] = QStringLiteral("1e306"); break;  // no finite flow in l/s
      default: break;
    }
    QString line = date + u'\t' + time;
    // About one row in 149 keeps only 0 to 4 of its five values, so some columns are missing.
    const int fields = (r >> 8) % 149 == 0 ? int(r % 5) : 5;
    // One line in 17 uses doubled semicolons, which the merge setting turns back into one
    // separator.
    for (int c = 0; c < fields; ++c) line += ((r >> 12) % 17 == 0 ? QStringLiteral(";;") : QStringLiteral(";")) + values[c];
    lines << line;
    // About one line in 331 is followed by an empty line.
    if ((r >> 16) % 331 == 0) lines << QString();
  }
  // Start row 2 skips the header. The header joins its fields with a tab and semicolons, the two
  // separators switched on here.
  const TImportTable table = MakeTable(lines, 2, Seps(true, true, false, false, nullptr, true));

  TImportSettings s = Settings(ctMinute);
  const struct {
    TImportSeries S;
    int Col, Col2;
    TConvType From, To;
    TImportFilterKind Filter;
    double DeltaTime, DeltaData;
    TDateTime Start;
  } cols[] = {
      {isFlow, 2, -1, ctCubicMeterPerSecond, ctLiterPerSecond, ifTimeChange, 1.0 / 12, NaN, Start()},
      {isPower, 3, -1, ctWatt, ctKilowatt, ifDataChange, NaN, 40, Start() + 0.01},
      {isTemperature, 4, 5, ctCelsius, ctKelvin, ifDataChange, NaN, 0.05, EncodeDateTime(2024, 1, 31)},
      {isRef1, 6, -1, ctFahrenheit, ctCelsius, ifAllData, NaN, NaN, Start() + 1e-9},
  };
  for (const auto& c : cols) {
    TImportSeriesChoice& sp = s.Series[c.S];
    // The braces fill the choice's fields in order: active flag, columns, start, filter, deltas,
    // file unit, target unit.
    sp = {true, c.Col, c.Col2, c.Start, c.Filter, c.DeltaTime, c.DeltaData, c.From, c.To};
  }

  // Folds each 64-bit value into h byte by byte, low byte first, with an xor and a multiply. Any
  // changed bit in any point, count or note line changes the result.
  auto digest = [](const TImportResults& r, const TImportTimeNotes& notes) {
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&](uint64_t v) {
      for (int b = 0; b < 8; ++b) h = (h ^ ((v >> (8 * b)) & 0xFF)) * 1099511628211ULL;
    };
    for (const TImportSeriesResult& sr : r) {
      // The count goes in before the values, so points moving from one list to the next still
      // change the digest.
      mix(uint64_t(sr.Count()));
      for (const std::vector<double>* v : {&sr.X, &sr.Y, &sr.YR})
        for (double d : *v) mix(std::bit_cast<uint64_t>(d));
    }
    mix(uint64_t(notes.BackwardsLine));
    mix(uint64_t(notes.JumpLine));
    return h;
  };
  // Point counts per series index, as the single pass gave them.
  const std::array<int, ImportSeriesCount> counts{9316, 13687, 37395, 38105};
  const uint64_t expected = 0xca62eaf841ac7a05ULL;
  // Three thread limits, ending with 0, the value also set again after the loop.
  for (int threads : {1, 3, 0}) {
    SetParallelThreadLimit(threads);
    TImportTimeNotes notes;
    const TImportResults r = ImportSeries(table, s, {}, &notes);
    for (int i = 0; i < ImportSeriesCount; ++i) EXPECT_EQ(r[i].Count(), counts[i]) << threads << " " << i;
    EXPECT_EQ(digest(r, notes), expected) << threads;
    // The backward steps in the rows must be reported with a line.
    EXPECT_GT(notes.BackwardsLine, 0);
  }
  SetParallelThreadLimit(0);
  SetTodayYearForTests(0);
}

// ---------------------------------------------------------------------------
// Real measurements: a German logger file of the Varennes test

TEST(ImportSeriesCore, VarennesLoggerFileMatchesTheSourceRows) {
  SetTodayYearForTests(2025);
  const TLocaleGuard german(GermanLocale());
  const QStringList lines = LoadTextLines(TestDataPath(QStringLiteral("varennes_logger.csv")));
  // The header line holds the degree sign, so a wrong encoding shows here.
  ASSERT_TRUE(lines[1].contains(QStringLiteral("T_in [°C]")));  // decoded as Windows-1252

  TTestSeries series;
  // Flow is wanted in m³/h, power in kW and time in minutes, so the file's l/s and W must be
  // converted.
  ASSERT_TRUE(DescriptionToConvType(cfFlow, QStringLiteral("m³/h"), series.FlowUnit));
  series.PowerUnit = ctKilowatt;
  series.TimeUnit = ctMinute;
  TImportSettings s = Settings(ctMinute);
  s.Locale = GermanLocale();
  // The file's dates have two-digit years, which the 2025 window reads as 2024.
  s.DateFormat = DateFormatPatternFromText(QStringLiteral("DD.MM.YY"));
  const TDateTime start = EncodeDateTime(2024, 10, 17, 20, 30, 36);
  const struct {
    TImportSeries S;
    int Col, Col2;
    TConvType FileUnit;
  } cols[] = {{isFlow, 4, -1, ctLiterPerSecond}, {isPower, 5, -1, ctWatt}, {isTemperature, 2, 3, ctCelsius}};
  for (const auto& c : cols) {
    TImportSeriesChoice& sp = s.Series[c.S];
    sp.Active = true;
    sp.Col = c.Col;
    sp.Col2 = c.Col2;
    sp.Start = start;
    sp.FileUnit = c.FileUnit;
    // Target units come from the lists' callbacks, as they would when the wizard runs.
    sp.TargetUnit = ImportTargetUnit(series.Targets(), c.S);
  }
  const TImportTable table = MakeTable(lines, 2, Seps(true, true, false, false, nullptr, true));
  WriteImportedSeries(ImportSeries(table, s), series.Targets());
  // The year is reset before the checks, so a failing check cannot leave it fixed.
  SetTodayYearForTests(0);

  // ExpectedFromSource builds the points the rows should give from the start time; flow must have
  // 209.
  const TExpectedSeries e = ExpectedFromSource(OleToDateTime(start), {}, false);
  ASSERT_EQ(e.Flow.size(), 209u);
  ExpectSeries(series, e, 1e-12, 1e-12, 1e-12);
  // The reference series was not chosen, so its list stays empty.
  EXPECT_EQ(series.Ref1.Count(), 0);
}

}  // namespace
