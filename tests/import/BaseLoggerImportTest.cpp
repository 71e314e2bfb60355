// Timestamped logger files and the column mapping file (the test mains pin
// TZ=Europe/Berlin).
#include "import/BaseLoggerImport.h"
#include "support/ImportTestUtil.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/SettingsStore.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// M holds one row per accepted line: column 0 is the local date-time as an OLE value, followed by
// the data columns in the order asked for. Utc holds each row's moment in milliseconds since the
// epoch.
struct TRead {
  TMtx M;
  std::vector<int64_t> Utc;
};

TRead ReadTimestamped(const QByteArray& AText, std::vector<int> ACols = {1, 2}, int AStartRow = 3) {
  TRead r;
  TBaseLoggerImport::ImportBytes(AText, true, AStartRow, 0, -1, -1, ACols, QStringLiteral("\t"), &r.M, &r.Utc);
  return r;
}

// Converts the OLE value in column 0 back to a local QDateTime.
QDateTime Local(const TRead& r, int row) { return OleToDateTime(r.M(row, 0)); }

QString WriteTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

}  // namespace

TEST(BaseLoggerImport, TimestampsBecomeLocalDateTimesAndValuesReadWithADecimalPoint) {
  // Values are read with a decimal point only, so "1,5" and "abc" become NaN, an empty field is
  // NaN, and "-3e2" reads as -300. A line without the second data column gets NaN only there.
  const TRead r = ReadTimestamped(
      "Station 7\nts\tT\tQ\n"
      "0\t11.5\t2000\n"
      "3600\t1,5\t\n"          // decimal comma and an empty field: NaN
      "7200\t12.25\n"          // shorter than the second data column: NaN there only
      "10800\tabc\t-3e2\n");
  ASSERT_EQ(r.M.Rows(), 4);
  ASSERT_EQ(r.M.Cols(), 3);
  // Timestamp 0 in winter time (UTC+1) is 01:00 local.
  EXPECT_EQ(Local(r, 0), QDateTime(QDate(1970, 1, 1), QTime(1, 0)));
  // 10800 s is 03:00 UTC, which is 04:00 local at UTC+1.
  EXPECT_EQ(Local(r, 3), QDateTime(QDate(1970, 1, 1), QTime(4, 0)));
  // Timestamps are seconds in the file and milliseconds in Utc.
  EXPECT_EQ(r.Utc, (std::vector<int64_t>{0, 3600000, 7200000, 10800000}));
  EXPECT_DOUBLE_EQ(r.M(0, 1), 11.5);
  EXPECT_DOUBLE_EQ(r.M(0, 2), 2000);
  EXPECT_TRUE(std::isnan(r.M(1, 1)));
  EXPECT_TRUE(std::isnan(r.M(1, 2)));
  EXPECT_DOUBLE_EQ(r.M(2, 1), 12.25);
  EXPECT_TRUE(std::isnan(r.M(2, 2)));
  EXPECT_TRUE(std::isnan(r.M(3, 1)));
  EXPECT_DOUBLE_EQ(r.M(3, 2), -300);
}

// In spring, 23:00 UTC is local midnight; 02:00 UTC is already summer time, so the wall clock
// jumps from 01:00 to 03:00. In autumn, 23:00 UTC is 01:00 summer time and 01:00 UTC falls back to
// 02:00 winter time, so 02:00 appears twice.
TEST(BaseLoggerImport, EveryTimestampTakesTheOffsetOfItsOwnMoment) {
  // Hourly samples across both clock changes of 2024 in Berlin: the local
  // date-times show the wall clock of their moment, and the moments keep their
  // one-hour steps.
  struct TCase {
    const char* Name;
    QDateTime FirstUtc;
    std::vector<QTime> Wall;
  };
  const TCase cases[] = {
      {"spring", QDateTime(QDate(2024, 3, 30), QTime(23, 0), Qt::UTC),
       {QTime(0, 0), QTime(1, 0), QTime(3, 0), QTime(4, 0)}},
      {"autumn", QDateTime(QDate(2024, 10, 26), QTime(23, 0), Qt::UTC),
       {QTime(1, 0), QTime(2, 0), QTime(2, 0), QTime(3, 0)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray text = "h1\nh2\n";
    for (int i = 0; i < 4; ++i) text += QByteArray::number(c.FirstUtc.toSecsSinceEpoch() + 3600 * i) + "\t20.0\n";
    const TRead r = ReadTimestamped(text, {1});
    ASSERT_EQ(r.M.Rows(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Local(r, i).time(), c.Wall[static_cast<size_t>(i)]) << "row " << i;
      if (i > 0) {
        EXPECT_EQ(r.Utc[static_cast<size_t>(i)] - r.Utc[static_cast<size_t>(i - 1)], 3600000) << "row " << i;
      }
    }
  }
}

TEST(BaseLoggerImport, ShortAndBlankLinesTakeNoRow) {
  // Timestamp in column 1: a line without it is left out, as are blank lines
  // (tabs and blanks only); the accepted lines are packed from row 0 and no
  // empty rows follow them.
  TRead r;
  const int rows = TBaseLoggerImport::ImportBytes("h\nh\n\n7.5\t60\n   \n\t\n8\n9.5\t120\r\n\r\n", true, 3, 1, -1, -1,
                                                  {0}, QStringLiteral("\t"), &r.M, &r.Utc);
  ASSERT_EQ(rows, 2);
  ASSERT_EQ(r.M.Rows(), 2);
  EXPECT_EQ(r.Utc, (std::vector<int64_t>{60000, 120000}));
  EXPECT_DOUBLE_EQ(r.M(0, 1), 7.5);
  EXPECT_DOUBLE_EQ(r.M(1, 1), 9.5);
}

TEST(BaseLoggerImport, EveryCharacterOfTheSeparatorsSeparatesAndEmptyFieldsCount) {
  TRead r;
  // Both ';' and ',' separate, so "60;;1.5,2" splits into 60, an empty field, 1.5 and 2. The empty
  // field keeps its place and turns into NaN rather than being skipped.
  TBaseLoggerImport::ImportBytes("60;;1.5,2\n", true, 1, 0, -1, -1, {1, 2, 3}, QStringLiteral(";,"), &r.M, &r.Utc);
  ASSERT_EQ(r.M.Rows(), 1);
  EXPECT_TRUE(std::isnan(r.M(0, 1)));
  EXPECT_DOUBLE_EQ(r.M(0, 2), 1.5);
  EXPECT_DOUBLE_EQ(r.M(0, 3), 2);
}

TEST(BaseLoggerImport, DateAndTimeColumnsAreLocalWallClockTimes) {
  // Across the spring change the wall clock jumps from 02:00 to 03:00: one
  // hour of real time between 01:30 and 03:30.
  TRead r;
  const int rows = TBaseLoggerImport::ImportBytes(
      "Datum\tZeit\tT\n\n2024-03-31\t01:30:00\t5\n31.03.2024\t03:30\t6\n31/03/2024\t04:30:15.5\t7\n", false, 2, -1,
      0, 1, {2}, QStringLiteral("\t"), &r.M, &r.Utc);
  ASSERT_EQ(rows, 3);
  EXPECT_EQ(Local(r, 0), QDateTime(QDate(2024, 3, 31), QTime(1, 30)));
  EXPECT_EQ(Local(r, 1), QDateTime(QDate(2024, 3, 31), QTime(3, 30)));
  EXPECT_EQ(Local(r, 2), QDateTime(QDate(2024, 3, 31), QTime(4, 30, 15, 500)));
  EXPECT_EQ(r.Utc[1] - r.Utc[0], 3600000);
  // 01:30 local in winter time is 00:30 UTC, and 03:30 in summer time is 01:30 UTC, one hour
  // later.
  EXPECT_EQ(r.Utc[0], QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch());
  EXPECT_DOUBLE_EQ(r.M(2, 1), 7);
}

// A logger on local time across a clock change: its clock runs forward, so
// the hour that the autumn change repeats counts once in summer time and then
// in winter time, and a time that the spring change skips is read with the
// offset before the change (a clock that was not put forward yet).
TEST(BaseLoggerImport, DateAndTimeAcrossAClockChangeRunForward) {
  const struct {
    const char* Name;
    std::vector<const char*> Times;
    QDateTime FirstUtc;
    std::vector<int> Minutes;  // elapsed since the first row
    bool Crosses;
  } cases[] = {
      {"autumn, the hour repeated", {"01:30", "02:00", "02:30", "02:00", "02:30", "03:00"},
       QDateTime(QDate(2024, 10, 26), QTime(23, 30), Qt::UTC), {0, 30, 60, 90, 120, 150}, true},
      {"autumn, one row in the repeated hour", {"01:30", "02:30", "03:30"},
       QDateTime(QDate(2024, 10, 26), QTime(23, 30), Qt::UTC), {0, 60, 180}, true},
      {"autumn, the second pass only", {"03:00", "03:30"},
       QDateTime(QDate(2024, 10, 27), QTime(2, 0), Qt::UTC), {0, 30}, false},
      {"spring, a clock not yet put forward", {"01:30", "02:00", "02:30", "03:30"},
       QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC), {0, 30, 60, 60}, true},
      {"spring, a clock put forward", {"01:30", "03:00", "03:30"},
       QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC), {0, 30, 60}, true},
      {"a day without a change", {"01:30", "02:00", "02:30"},
       QDateTime(QDate(2024, 7, 14), QTime(23, 30), Qt::UTC), {0, 30, 60}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The local date of FirstUtc is written into the file, so a start at 23:30 UTC lands on the
    // following local day.
    const QDate day = c.FirstUtc.toLocalTime().date();
    QByteArray text = "Datum\tZeit\tT\n";
    for (const char* t : c.Times) text += day.toString(Qt::ISODate).toLatin1() + "\t" + t + "\t20\n";
    TRead r;
    ASSERT_EQ(TBaseLoggerImport::ImportBytes(text, false, 2, -1, 0, 1, {2}, QStringLiteral("\t"), &r.M, &r.Utc),
              static_cast<int>(c.Times.size()));
    EXPECT_EQ(r.Utc[0], c.FirstUtc.toMSecsSinceEpoch());
    for (size_t i = 0; i < c.Times.size(); ++i) {
      EXPECT_EQ((r.Utc[i] - r.Utc[0]) / 60000, c.Minutes[i]) << "row " << i;
      // The local column keeps the wall clock of the file.
      EXPECT_EQ(Local(r, static_cast<int>(i)).time(), QTime::fromString(QString::fromLatin1(c.Times[i]), u"HH:mm"));
    }
    // It is true exactly where the rows carry both offsets, and false for the winter-only and the
    // summer day cases.
    EXPECT_EQ(CrossesClockChange(r.Utc), c.Crosses);
  }
}

// Each bad input must raise EDwqError with a message that contains Expected. The result is preset
// to 42 and 7, and these must survive, so the import writes its outputs only after the whole input
// has been read.
TEST(BaseLoggerImport, BadFilesGiveAClearErrorAndLeaveTheResultAlone) {
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    bool UseTimestamp;
    const char* Expected;  // part of the English message
  };
  const TCase cases[] = {
      {"empty", "", true, "empty"},
      {"blank lines only", "\r\n  \r\n\t\r\n", true, "empty"},
      {"header only", "Station\nts\tT\n", true, "no data"},
      {"header and blank lines", "Station\nts\tT\n\n\n", true, "no data"},
      {"binary", QByteArray("\x01\x02\x00\x03\x04\x05" "ab\ncd\nef\n", 15), true, "not a text file"},
      {"UTF-16 with byte-order mark", QByteArray("\xFF\xFEh\0\n\0h\0\n\0001\0\t\0002\0\n\0", 18), true, "UTF-16"},
      {"cut last line", "h\nh\n60\t1.5\t2\n120\t1.6\t2\n180\t1.", true, "Line 5"},
      {"timestamp that does not read", "h\nh\n60\t1\n12:00\t2\n", true, "Line 4"},
      {"timestamp out of range", "h\nh\n1e300\t1\n", true, "Line 3"},
      {"date that does not read", "h\nh\n2024-10-17\t12:00\t1\n17.13.2024\t12:01\t2\n", false, "Line 4"},
      {"time that does not read", "h\nh\n2024-10-17\t25:00\t1\n", false, "Line 3"},
      {"no line long enough", "h\nh\n60\n120\n", false, "No line"},
  };
  // English is set so that the English message parts match.
  TLanguageGuard english(LanguageEnglish);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMtx m(1, 1, 42.0);
    std::vector<int64_t> utc{7};
    try {
      // Every case passes date column 0 and time column 1. They take effect only where
      // UseTimestamp is false, where they point at the date and time fields.
      TBaseLoggerImport::ImportBytes(c.Bytes, c.UseTimestamp, 3, 0, 0, 1, {1, 2}, QStringLiteral("\t"), &m, &utc);
      ADD_FAILURE() << "no error";
    } catch (const EDwqError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Expected))) << e.Message().toStdString();
    }
    EXPECT_EQ(m, TMtx(1, 1, 42.0));
    EXPECT_EQ(utc, std::vector<int64_t>{7});
  }
}

TEST(BaseLoggerImport, ALastLineWithoutLineEndButWithAllItsFieldsIsRead) {
  // The last line has no line end but carries every field asked for, so it still becomes a row.
  const TRead r = ReadTimestamped("h\nh\n60\t1.5\t2\n120\t1.6\t3");
  ASSERT_EQ(r.M.Rows(), 2);
  EXPECT_DOUBLE_EQ(r.M(1, 2), 3);
}

TEST(BaseLoggerImport, FilesMissingOrWithoutDestinationOrSeparators) {
  QTemporaryDir dir;
  TMtx m(1, 1, 5.0);
  // A file that does not exist throws.
  EXPECT_THROW(TBaseLoggerImport::ImportFile(dir.filePath("none.log"), true, 3, 0, -1, -1, {1},
                                             QStringLiteral("\t"), &m),
               EDwqError);
  const QString file = WriteTemp(dir, "a.log", "h\nh\n60\t1\n");
  // An empty separator string or a null destination is not an error: the call returns 0 and m
  // keeps its earlier content.
  EXPECT_EQ(TBaseLoggerImport::ImportFile(file, true, 3, 0, -1, -1, {1}, QString(), &m), 0);
  EXPECT_EQ(TBaseLoggerImport::ImportFile(file, true, 3, 0, -1, -1, {1}, QStringLiteral("\t"), nullptr), 0);
  EXPECT_EQ(m, TMtx(1, 1, 5.0));
  EXPECT_EQ(TBaseLoggerImport::ImportFile(file, true, 3, 0, -1, -1, {1}, QStringLiteral("\t"), &m), 1);
  EXPECT_DOUBLE_EQ(m(0, 1), 1);
}

TEST(BaseLoggerImport, ReadsTheVarennesRowsAsARemoteLoggerFile) {
  // The published rows written as a remote logger file: two header lines,
  // timestamps (the source's clock read as UTC), inlet, return, flow, power.
  const std::vector<TSourceRow> src = LoadVarennesSource();
  ASSERT_GT(src.size(), 300u);
  QByteArray text = "Varennes 2024\nts\tT_in\tT_out\tV\tQ\n";
  for (const TSourceRow& s : src) {
    QDateTime utc = s.When;
    utc.setTimeSpec(Qt::UTC);
    text += QByteArray::number(utc.toSecsSinceEpoch()) + '\t' + QByteArray::number(s.TIn, 'g', 17) + '\t' +
            QByteArray::number(s.TOut, 'g', 17) + '\t' + QByteArray::number(s.VGeo, 'g', 17) + '\t' +
            QByteArray::number(s.Q, 'g', 17) + "\r\n";
  }
  // The file's columns 4, 1, 2, 3 land in matrix columns 1 to 4, so Q comes first, as checked
  // below.
  const TRead r = ReadTimestamped(text, {4, 1, 2, 3});
  ASSERT_EQ(r.M.Rows(), static_cast<int>(src.size()));
  // Every 37th row is sampled. Values are written with 17 significant digits, so they must read
  // back exactly.
  for (size_t i = 0; i < src.size(); i += 37) {
    QDateTime utc = src[i].When;
    utc.setTimeSpec(Qt::UTC);
    const int row = static_cast<int>(i);
    EXPECT_EQ(Local(r, row), utc.toLocalTime()) << "row " << i;
    EXPECT_DOUBLE_EQ(r.M(row, 1), src[i].Q);
    EXPECT_DOUBLE_EQ(r.M(row, 2), src[i].TIn);
    EXPECT_DOUBLE_EQ(r.M(row, 3), src[i].TOut);
    EXPECT_DOUBLE_EQ(r.M(row, 4), src[i].VGeo);
  }
}

// ---------------------------------------------------------------------------
// Column mapping

namespace {
// Leaves no mapping file of the user behind.
struct TMappingFiles {
  // Removing both files at construction and at destruction makes each test start and end without a
  // mapping file.
  TMappingFiles() { Remove(); }
  ~TMappingFiles() { Remove(); }
  // Static so a test can also clear the files part-way, as the damaged-file test does.
  static void Remove() {
    QFile::remove(ColumnMappingFile());
    QFile::remove(SystemColumnMappingFile());
  }
};

// Sets the entries in order from the first. Entries past the given values keep their columns, so
// {7} changes only the timestamp.
void SetColumns(TColumnList& l, std::initializer_list<int> cols) {
  int i = 0;
  for (int c : cols) l.Item(i++)->SetColumn(c);
}

// Saves the default mapping with these columns as the user's and gives its bytes.
QByteArray SaveUserMapping(std::initializer_list<int> cols, TColumnList& l) {
  // Saving starts from the defaults, so names and units are the default ones.
  FillDefaultColumns(l);
  SetColumns(l, cols);
  EXPECT_TRUE(SaveColumnMapping(l));
  QFile f(ColumnMappingFile());
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}
}  // namespace

// The names are compared under German. Entries 1 and 2 (date and time) are not checked for units
// here.
TEST(ColumnMapping, DefaultsAreEightNamedEntriesWithoutColumns) {
  TLanguageGuard german(LanguageGerman);
  TColumnList l;
  FillDefaultColumns(l);
  ASSERT_EQ(l.Count(), ColumnMappingCount);
  EXPECT_TRUE(IsValidColumnList(l));
  const char* names[] = {"Zeitstempel (UTC)", "Datum", "Uhrzeit", "Referenzmessung", "T (Vorlauf)", "T (Rücklauf)",
                         "Durchfluss", "Heizleistung"};
  for (int i = 0; i < ColumnMappingCount; ++i) {
    EXPECT_EQ(l.Item(i)->Name(), QString::fromUtf8(names[i]));
    EXPECT_EQ(l.Item(i)->Column(), -1);
  }
  EXPECT_EQ(ColumnUnit(l, mcTimestamp), CIllegalConvType);
  EXPECT_EQ(ColumnUnit(l, mcReference), ctCelsius);
  EXPECT_EQ(ColumnUnit(l, mcReturn), ctCelsius);
  EXPECT_EQ(ColumnUnit(l, mcFlow), ctCubicMeterPerSecond);
  EXPECT_EQ(ColumnUnit(l, mcPower), ctWatt);
}

// Entries are written in list order. Each has a class-name string and a 32-bit column, and only
// the five TUnitColumn entries also carry a unit. The expected bytes are built from the same
// writers in native byte order, and Hex turns a mismatch into a readable diff.
TEST(ColumnMapping, FileRecordIsTheOwningListOfTheEightEntries) {
  TMappingFiles clean;
  TColumnList l;
  const QByteArray bytes = SaveUserMapping({0, -1, -1, 5, 1, 2, 3, 4}, l);
  // A string is a 32-bit character count followed by its UTF-16 code units.
  const auto str = [](const char* s) {
    QByteArray b;
    const QString t = QString::fromUtf8(s);
    const int32_t n = static_cast<int32_t>(t.size());
    b.append(reinterpret_cast<const char*>(&n), 4);
    for (QChar c : t) {
      const char16_t u = c.unicode();
      b.append(reinterpret_cast<const char*>(&u), 2);
    }
    return b;
  };
  const auto i32 = [](int32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  QByteArray expected = QByteArray(1, '\x01') + i32(8);
  expected += str("TImportColumn") + i32(0) + str("TImportColumn") + i32(-1) + str("TImportColumn") + i32(-1);
  const QByteArray celsius = str("Temperatur") + str("Celsius");
  expected += str("TUnitColumn") + i32(5) + celsius;
  expected += str("TUnitColumn") + i32(1) + celsius;
  expected += str("TUnitColumn") + i32(2) + celsius;
  // The flow and power unit bytes come from WriteConvType itself, so the test does not spell them
  // out.
  expected += str("TUnitColumn") + i32(3) + WrittenBytes([](BinWriter& w) { WriteConvType(w, ctCubicMeterPerSecond); });
  expected += str("TUnitColumn") + i32(4) + WrittenBytes([](BinWriter& w) { WriteConvType(w, ctWatt); });
  EXPECT_EQ(Hex(bytes), Hex(expected));

  TColumnList back;
  ASSERT_TRUE(LoadColumnMapping(back));
  ASSERT_EQ(back.Count(), ColumnMappingCount);
  for (int i = 0; i < ColumnMappingCount; ++i) {
    EXPECT_EQ(back.Item(i)->Column(), l.Item(i)->Column()) << i;
    EXPECT_EQ(ColumnUnit(back, i), ColumnUnit(l, i)) << i;
    EXPECT_EQ(back.Item(i)->Name(), l.Item(i)->Name()) << i;
  }
}

// With no user file, loading falls back to the system copy. Once a user file exists it wins.
TEST(ColumnMapping, TheSystemCopyServesWhenTheUserHasNone) {
  TMappingFiles clean;
  TColumnList l;
  FillDefaultColumns(l);
  SetColumns(l, {3, -1, -1, -1, 0, 1, -1, -1});
  ASSERT_TRUE(SaveColumnMapping(l, SystemColumnMappingFile()));
  TColumnList back;
  EXPECT_TRUE(LoadColumnMapping(back));
  EXPECT_EQ(back.Item(mcTimestamp)->Column(), 3);
  EXPECT_EQ(back.Item(mcReturn)->Column(), 1);
  // The user's own file comes first.
  SetColumns(l, {7});
  ASSERT_TRUE(SaveColumnMapping(l));
  EXPECT_TRUE(LoadColumnMapping(back));
  EXPECT_EQ(back.Item(mcTimestamp)->Column(), 7);
}

TEST(ColumnMapping, DamagedFilesGiveTheDefaults) {
  TMappingFiles clean;
  TColumnList good;
  const QByteArray bytes = SaveUserMapping({0, -1, -1, 1, 2, 3, 4, 5}, good);

  // Each list breaks one rule: an entry missing, two entries swapped, a flow unit of kelvin, or a
  // column below -1.
  TColumnList seven, swapped, kelvinFlow, below;
  FillDefaultColumns(seven);
  seven.Delete(7);
  FillDefaultColumns(swapped);
  swapped.Exchange(0, 3);
  FillDefaultColumns(kelvinFlow);
  static_cast<TUnitColumn*>(kelvinFlow.Item(mcFlow))->SetDataUnit(ctKelvin);
  FillDefaultColumns(below);
  below.Item(mcInlet)->SetColumn(-2);
  // Writes the list to a temporary file beside the user's file, reads it back and removes it, so
  // only the bytes remain.
  const auto saved = [](TColumnList& l) {
    const QString tmp = ColumnMappingFile() + ".tmp";
    EXPECT_TRUE(SaveColumnMapping(l, tmp));
    QFile t(tmp);
    EXPECT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray b = t.readAll();
    t.remove();
    return b;
  };
  QByteArray unknownClass = bytes;
  // Changes one letter of the first UTF-16 class name, so that class is unknown on reading.
  unknownClass.replace(QByteArray("T\0I\0m\0p", 8), QByteArray("T\0X\0m\0p", 8));
  QByteArray hugeCount = bytes;
  // Overwrites two bytes of the entry count after the leading byte, making the count huge.
  hugeCount[1] = '\xFF';
  hugeCount[4] = '\x7F';
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"cut", bytes.left(bytes.size() - 3)},
      {"unknown class", unknownClass},
      {"huge count", hugeCount},
      {"seven entries", saved(seven)},
      {"entries swapped", saved(swapped)},
      {"kelvin flow", saved(kelvinFlow)},
      {"column below -1", saved(below)},
      {"too large", bytes + QByteArray(70000, '\0')},
  };
  // Each damaged file makes the load return false while still filling in the eight defaults, all
  // with column -1 and named.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile w(ColumnMappingFile());
    ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
    w.write(c.Bytes);
    w.close();
    TColumnList l;
    EXPECT_FALSE(LoadColumnMapping(l));
    ASSERT_EQ(l.Count(), ColumnMappingCount);
    for (int i = 0; i < ColumnMappingCount; ++i) EXPECT_EQ(l.Item(i)->Column(), -1);
    EXPECT_FALSE(l.Item(0)->Name().isEmpty());
  }
}

// Why a mapping file is refused is said in the interface language.
TEST(ColumnMapping, ARefusedFileSaysWhyInTheInterfaceLanguage) {
  TMappingFiles clean;
  TColumnList good, seven;
  const QByteArray bytes = SaveUserMapping({0, -1, -1, 1, 2, 3, 4, 5}, good);
  FillDefaultColumns(seven);
  seven.Delete(7);
  const QString tmp = ColumnMappingFile() + ".seven";
  ASSERT_TRUE(SaveColumnMapping(seven, tmp));
  const QString large = ColumnMappingFile() + ".large";
  {
    QFile w(large);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    // The inner block closes the file before it is read.
    w.write(bytes + QByteArray(70000, '\0'));
  }
  // A file that is too large is refused with a message naming its path in native form, while a
  // readable but invalid list gets a message without a path.
  const struct {
    int Language;
    QString File, Expected;
  } cases[] = {
      {LanguageGerman, large,
       QStringLiteral("„%1“ ist keine Datei mit einer Spaltenzuordnung.").arg(QDir::toNativeSeparators(large))},
      {LanguageEnglish, large,
       QStringLiteral("\"%1\" is no column mapping file.").arg(QDir::toNativeSeparators(large))},
      {LanguageGerman, tmp, QStringLiteral("Dies ist keine gültige Spaltenzuordnung.")},
      {LanguageEnglish, tmp, QStringLiteral("This is no valid column mapping.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected.toStdString());
    TLanguageGuard lg(c.Language);
    TColumnList l;
    try {
      LoadColumnMappingFile(c.File, l);
      ADD_FAILURE() << "read";
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), c.Expected);
    }
  }
}

// A mapping file is held to the setup dialog's own checks: what the dialog
// would refuse is a damaged file. The user is told, the defaults are used and
// the file is left as it was.
TEST(ColumnMapping, AMappingTheDialogWouldRefuseIsReportedAsDamaged) {
  TLanguageGuard english(LanguageEnglish);
  const int big = std::numeric_limits<int>::max();
  const struct {
    const char* Name;
    std::vector<int> Columns;
    bool Valid;
  } cases[] = {
      {"timestamp and values", {0, -1, -1, 1, 2, 3, 4, 5}, true},
      {"date and time", {-1, 0, 1, -1, 2, 3, -1, -1}, true},
      {"nothing mapped yet", {-1, -1, -1, -1, -1, -1, -1, -1}, true},
      {"the largest column the dialog shows", {big - 1, -1, -1, -1, -1, -1, -1, -1}, true},
      {"a column beyond what the dialog shows", {big, -1, -1, -1, -1, -1, -1, -1}, false},
      {"a column twice", {0, -1, -1, 1, 2, 2, -1, -1}, false},
      {"the timestamp twice", {0, -1, -1, 0, -1, -1, -1, -1}, false},
      {"a timestamp and a date", {0, 1, -1, -1, -1, -1, -1, -1}, false},
      {"a timestamp and a time", {0, -1, 1, -1, -1, -1, -1, -1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Placed inside the loop, so each case starts without a user or system file.
    TMappingFiles clean;
    TColumnList l;
    FillDefaultColumns(l);
    for (int i = 0; i < ColumnMappingCount; ++i) l.Item(i)->SetColumn(c.Columns[static_cast<size_t>(i)]);
    ASSERT_TRUE(SaveColumnMapping(l));
    QFile f(ColumnMappingFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    TColumnList back;
    QString damaged;
    EXPECT_EQ(LoadColumnMapping(back, &damaged), c.Valid);
    for (int i = 0; i < ColumnMappingCount; ++i)
      EXPECT_EQ(back.Item(i)->Column(), c.Valid ? c.Columns[static_cast<size_t>(i)] : -1) << i;
    if (c.Valid) {
      EXPECT_TRUE(damaged.isEmpty());
    } else {
      EXPECT_EQ(damaged, QStringLiteral("The column mapping \"%1\" is damaged; the defaults are used (no columns "
                                        "mapped). The file itself stays as it is.")
                             .arg(QDir::toNativeSeparators(ColumnMappingFile())));
      EXPECT_THROW(ReadColumnMapping(bytes, back), EDwqError);
    }
    // Reading never writes.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
  }
}

// The user's file is damaged but the system copy is valid, so loading succeeds with the system's
// column 4, and the message names both files.
TEST(ColumnMapping, ADamagedUserFileGivesWayToTheSystemCopyAndSaysSo) {
  TLanguageGuard german(LanguageGerman);
  TMappingFiles clean;
  TColumnList l;
  FillDefaultColumns(l);
  SetColumns(l, {4});
  ASSERT_TRUE(SaveColumnMapping(l, SystemColumnMappingFile()));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(ColumnMappingFile()).absolutePath()));
  QFile f(ColumnMappingFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("damaged");
  f.close();
  TColumnList back;
  QString damaged;
  EXPECT_TRUE(LoadColumnMapping(back, &damaged));
  EXPECT_EQ(back.Item(mcTimestamp)->Column(), 4);
  EXPECT_EQ(damaged, QString::fromUtf8("Die Spaltenzuordnung „%1“ ist beschädigt; es gilt die Spaltenzuordnung "
                                       "aus „%2“. Die beschädigte Datei bleibt, wie sie ist.")
                         .arg(QDir::toNativeSeparators(ColumnMappingFile()),
                              QDir::toNativeSeparators(SystemColumnMappingFile())));
  // No file at all is no damage.
  TMappingFiles::Remove();
  // Once both files are gone the load returns false and leaves the message empty.
  EXPECT_FALSE(LoadColumnMapping(back, &damaged));
  EXPECT_TRUE(damaged.isEmpty());
}

TEST(ColumnMapping, ASaveThatFailsKeepsTheOldFile) {
  QTemporaryDir dir;
  TColumnList l;
  FillDefaultColumns(l);
  // A folder where the file should be cannot be replaced.
  QDir(dir.path()).mkpath("x.cos");
  // The save must fail rather than remove the folder, which is still there afterwards.
  EXPECT_FALSE(SaveColumnMapping(l, dir.filePath("x.cos")));
  EXPECT_TRUE(QFileInfo(dir.filePath("x.cos")).isDir());
}

// Writes the seed corpus of the column mapping's fuzz target; run by hand
// after a change of the mapping file:
//   test_import --gtest_also_run_disabled_tests --gtest_filter=*WriteColumnMappingFuzzSeeds*
TEST(BaseLoggerImport, DISABLED_WriteColumnMappingFuzzSeeds) {
  // The seed folder lies relative to the test data folder and is created if absent.
  const QDir dir(QStringLiteral(DWQ_TEST_DATA_DIR "/../../fuzz/corpus/column_mapping"));
  ASSERT_TRUE(QDir().mkpath(dir.path()));
  TColumnList l;
  FillDefaultColumns(l);
  ASSERT_TRUE(SaveColumnMapping(l, dir.filePath(QStringLiteral("defaults.cos"))));
  // The second seed maps by timestamp, the third by date and time with non-default units for
  // inlet, flow and power.
  SetColumns(l, {0, -1, -1, 5, 1, 2, 3, 4});
  ASSERT_TRUE(SaveColumnMapping(l, dir.filePath(QStringLiteral("timestamp_five_columns.cos"))));
  SetColumns(l, {-1, 0, 1, -1, 2, 3, 4, 5});
  static_cast<TUnitColumn*>(l.Item(mcInlet))->SetDataUnit(ctKelvin);
  static_cast<TUnitColumn*>(l.Item(mcFlow))->SetDataUnit(ctLiterPerSecond);
  static_cast<TUnitColumn*>(l.Item(mcPower))->SetDataUnit(ctKilowatt);
  ASSERT_TRUE(SaveColumnMapping(l, dir.filePath(QStringLiteral("date_time_units.cos"))));
}
