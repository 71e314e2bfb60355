// Depth-profile files: both layouts, what the reader makes of short, long and
// blank lines, the files it refuses (and that a refused file changes nothing),
// date-times with and without a time zone, the program's own sample file and a
// real fibre-optic record.
#include "import/ZorvDataLoad.h"
#include "import/ImportDataCore.h"
#include "model/ModelUi.h"
#include "model/SheetReader.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/ReadFile.h"
#include "support/TestUtil.h"
#include "support/ZorvTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes, const char* name = "zorv.txt") {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << path.toStdString();
  f.write(bytes);
  return path;
}

// Containers of an earlier import, to see that a refused file leaves them.
struct TOld {
  TMtx Temperatures{1, 2, 7.0};
  TVec Location{5.0};
  TVec TimePoint{100.0, 101.0};
  void ExpectUnchanged() const {
    EXPECT_EQ(Temperatures, TMtx(1, 2, 7.0));
    EXPECT_EQ(Location, TVec{5.0});
    EXPECT_EQ(TimePoint, (TVec{100.0, 101.0}));
  }
};

// The file's data as Import reads it from a file with these bytes.
TZorvFileData ImportBytes(const QByteArray& bytes, bool inRows, const QLocale& locale) {
  QTemporaryDir dir;
  TZorvFileData d;
  EXPECT_TRUE(TZorvDataToMtx::Import(WriteFile(dir, bytes), inRows, &d.Temperatures, &d.Location, &d.TimePoint,
                                     locale));
  return d;
}

bool SameOrBothNaN(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void ExpectSameMatrix(const TMtx& a, const TMtx& b) {
  ASSERT_EQ(a.Rows(), b.Rows());
  ASSERT_EQ(a.Cols(), b.Cols());
  for (int r = 0; r < a.Rows(); ++r)
    for (int c = 0; c < a.Cols(); ++c) EXPECT_TRUE(SameOrBothNaN(a(r, c), b(r, c))) << r << "," << c;
}

// ---------------------------------------------------------------------------
// The two layouts

struct TLayoutCase {
  const char* Name;
  QLocale Locale;
  const char* InRows;
  const char* InColumns;
};

// Three locations (10, 10.5, 11) at three points in time; the same data in
// both layouts, written in each locale's own way.
const TLayoutCase kLayouts[] = {
    {"German",
     GermanLocale(),
     "Messung\r\n\r\n"
     "Zeit\t\t10\t10,5\t11\r\n"
     "1\t17.10.2024 08:00:00\t12,5\t12,25\t12\r\n"
     "2\t17.10.2024 08:10:00\t13,5\t13,25\t13\r\n"
     "3\t17.10.2024 08:20:30\t14,5\t14,25\t-1,5E1\r\n",
     "Messung\r\n\r\n"
     "Ort\t\t17.10.2024 08:00:00\t17.10.2024 08:10:00\t17.10.2024 08:20:30\r\n"
     "1\t10\t12,5\t13,5\t14,5\r\n"
     "2\t10,5\t12,25\t13,25\t14,25\r\n"
     "3\t11\t12\t13\t-1,5E1\r\n"},
    {"English",
     EnglishLocale(),
     "run\nx\n"
     "\t\t10\t10.5\t11\n"
     "a\t10/17/2024 8:00:00 AM\t12.5\t12.25\t12\n"
     "b\t10/17/2024 8:10:00 AM\t13.5\t13.25\t13\n"
     "c\t10/17/2024 8:20:30 AM\t14.5\t14.25\t-1.5e1\n",
     "run\nx\n"
     "\t\t10/17/2024 8:00:00 AM\t10/17/2024 8:10:00 AM\t10/17/2024 8:20:30 AM\n"
     "a\t10\t12.5\t13.5\t14.5\n"
     "b\t10.5\t12.25\t13.25\t14.25\n"
     "c\t11\t12\t13\t-1.5e1\n"},
};

class ZorvLayouts : public testing::TestWithParam<TLayoutCase> {};

TEST_P(ZorvLayouts, BothLayoutsGiveTheSameTest) {
  const TLayoutCase& c = GetParam();
  QTemporaryDir dir;
  TMtx rowsT, colsT;
  TVec rowsL, colsL, rowsP, colsP;
  ASSERT_TRUE(TZorvDataToMtx::Import(WriteFile(dir, c.InRows, "rows.txt"), true, &rowsT, &rowsL, &rowsP, c.Locale));
  ASSERT_TRUE(
      TZorvDataToMtx::Import(WriteFile(dir, c.InColumns, "cols.txt"), false, &colsT, &colsL, &colsP, c.Locale));

  EXPECT_EQ(rowsL, (TVec{10, 10.5, 11}));
  const TVec times{EncodeDateTime(2024, 10, 17, 8, 0, 0), EncodeDateTime(2024, 10, 17, 8, 10, 0),
                   EncodeDateTime(2024, 10, 17, 8, 20, 30)};
  EXPECT_EQ(rowsP, times);
  // Rows are locations, columns points in time, whichever way the file runs.
  const TMtx expected(3, 3, {12.5, 13.5, 14.5, 12.25, 13.25, 14.25, 12, 13, -15});
  EXPECT_EQ(rowsT, expected);
  EXPECT_EQ(colsT, rowsT);
  EXPECT_EQ(colsL, rowsL);
  EXPECT_EQ(colsP, rowsP);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZorvLayouts, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<TLayoutCase>& i) { return std::string(i.param.Name); });

TEST(ZorvDataLoad, ShortLongAndBlankLinesAndLabelsInRows) {
  // Line 4 lacks the last location, line 5 has one value too many, line 6 is
  // blank; the header's second location is a label and its trailing tabs add
  // nothing.
  const QByteArray file =
      "title\n"
      "\n"
      "\t\t1\tdepth\t3\t\t\n"
      "1\t2024-10-17 08:00\t10\t11\n"
      "2\t2024-10-17 08:10\t20\t21\t22\t23\n"
      "  \t \n"
      "3\t2024-10-17 08:20\tx\t\t32\n";
  const auto [t, loc, tp] = ImportBytes(file, true, EnglishLocale());
  ASSERT_EQ(loc.size(), 3u);
  EXPECT_EQ(loc[0], 1);
  EXPECT_TRUE(std::isnan(loc[1]));
  EXPECT_EQ(loc[2], 3);
  ASSERT_EQ(tp.size(), 3u);
  EXPECT_EQ(tp[2], EncodeDateTime(2024, 10, 17, 8, 20));
  TMtx expected(3, 3, NaN);
  expected(0, 0) = 10, expected(1, 0) = 11;
  expected(0, 1) = 20, expected(1, 1) = 21, expected(2, 1) = 22;
  expected(2, 2) = 32;
  ExpectSameMatrix(t, expected);
}

TEST(ZorvDataLoad, ColumnsPutEachLineIntoOneRow) {
  const QByteArray file =
      "\n\n"
      "\t\t2024-10-17 08:00\t2024-10-17 08:10\n"
      "1\t0,5\t10\n"
      "\n"
      "2\tx\t20\t21\t22\n";
  const auto [t, loc, tp] = ImportBytes(file, false, GermanLocale());
  ASSERT_EQ(loc.size(), 2u);
  EXPECT_EQ(loc[0], 0.5);
  EXPECT_TRUE(std::isnan(loc[1]));
  ASSERT_EQ(t.Rows(), 2);
  ASSERT_EQ(t.Cols(), 2);
  EXPECT_EQ(t(0, 0), 10);
  EXPECT_TRUE(std::isnan(t(0, 1)));
  EXPECT_EQ(t(1, 0), 20);
  EXPECT_EQ(t(1, 1), 21);
}

TEST(ZorvDataLoad, LineEndsAndEncodings) {
  const QString rows = QStringLiteral("Ü\n°C\n\t\t5\n1\t17.10.2024 08:00\t12,5\n2\t17.10.2024 08:10\t13\n");
  const QByteArray utf16 = [&] {
    QByteArray b("\xFF\xFE");
    b.append(reinterpret_cast<const char*>(rows.utf16()), rows.size() * 2);
    return b;
  }();
  const QByteArray cases[] = {rows.toUtf8(), "\xEF\xBB\xBF" + rows.toUtf8(), QByteArray(rows.toLatin1()).replace('\n', '\r'),
                              QByteArray(rows.toLatin1()).replace("\n", "\r\n"), utf16};
  for (const QByteArray& file : cases) {
    const auto [t, loc, tp] = ImportBytes(file, true, GermanLocale());
    EXPECT_EQ(loc, TVec{5});
    EXPECT_EQ(tp, (TVec{EncodeDateTime(2024, 10, 17, 8, 0), EncodeDateTime(2024, 10, 17, 8, 10)}));
    EXPECT_EQ(t, TMtx(1, 2, {12.5, 13}));
  }
}

// ---------------------------------------------------------------------------
// Refused files

TEST(ZorvDataLoad, ADateThatDoesNotReadNamesItsLineAndChangesNothing) {
  TLanguageGuard g(LanguageGerman);
  const struct {
    bool InRows;
    const char* File;
    const char* Message;
  } cases[] = {
      {true, "a\nb\n\t\t1\t2\n1\t17.10.2024 08:00\t1\t2\n\n2\t17.10.2024 25:00\t1\t2\n",
       "'17.10.2024 25:00' ist keine gültige Datums- und Uhrzeitangabe (Zeile 6)"},
      {true, "a\nb\n\t\t1\n1\n", "'' ist keine gültige Datums- und Uhrzeitangabe (Zeile 4)"},
      {false, "a\nb\n\t\t17.10.2024 08:00\tgestern\n1\t0\t1\t2\n",
       "'gestern' ist keine gültige Datums- und Uhrzeitangabe (Zeile 3)"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    TOld old;
    try {
      TZorvDataToMtx::Import(WriteFile(dir, c.File), c.InRows, &old.Temperatures, &old.Location, &old.TimePoint,
                             GermanLocale());
      ADD_FAILURE() << "no error for " << c.File;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
    }
    old.ExpectUnchanged();
  }
}

TEST(ZorvDataLoad, FilesWithoutDataAreRefusedClearly) {
  TLanguageGuard g(LanguageEnglish);
  const struct {
    const char* Name;
    QByteArray File;
    bool InRows;
    const char* Message;
  } cases[] = {
      {"empty", "", true, "The file is empty."},
      {"blank", " \r\n\t\r\n\r\n", true, "The file is empty."},
      {"head lines only", "a\nb\n\t\t1\t2\n", true,
       "The file holds no measurements: no data line follows the header (line 3)."},
      {"blank data lines", "a\nb\n\t\t1\t2\n\n \n", false,
       "The file holds no measurements: no data line follows the header (line 3)."},
      // A file shorter than the head lines names the lines it has.
      {"one line", "1\t2024-10-17 08:00\t12.5\t12.6\n", true,
       "The file holds no measurements: it has only one line, but the header of a depth-profile file is line 3 "
       "and the measurements follow it."},
      {"one line without its end", "x\ty\t1\t2", false,
       "The file holds no measurements: it has only one line, but the header of a depth-profile file is line 3 "
       "and the measurements follow it."},
      {"two lines", "a\nb\n", true,
       "The file holds no measurements: it has only 2 lines, but the header of a depth-profile file is line 3 and "
       "the measurements follow it."},
      {"no location", "a\nb\n\t\t\t\n1\t2024-10-17 08:00\t1\n", true, "The header (line 3) names no location."},
      {"no time", "a\nb\nx\n1\t1\t1\n", false, "The header (line 3) names no point in time."},
      {"binary", QByteArray("a\nb\n\t\t1\n1\t2024-10-17 08:00\t\0\0\x01", 30), true, "The file is no text file."},
      {"control characters", QByteArray(200, '\x02'), true, "The file is no text file."},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOld old;
    try {
      TZorvDataToMtx::Import(WriteFile(dir, c.File), c.InRows, &old.Temperatures, &old.Location, &old.TimePoint,
                             EnglishLocale());
      ADD_FAILURE() << "no error";
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
    }
    old.ExpectUnchanged();
  }
}

TEST(ZorvDataLoad, AMatrixFarBeyondTheFileIsRefusedBeforeItIsMade) {
  // 2 MB of text that would make 10^9 cells (8 GB): a header of a million
  // locations and a thousand data lines without a single temperature.
  QByteArray file = "a\nb\n\t\t" + QByteArray("1\t").repeated(1000000) + '\n';
  for (int i = 0; i < 1000; ++i) file += "x\t2024-10-17 08:00\n";
  QTemporaryDir dir;
  TOld old;
  EXPECT_THROW(TZorvDataToMtx::Import(WriteFile(dir, file), true, &old.Temperatures, &old.Location, &old.TimePoint,
                                      EnglishLocale()),
               EDwqError);
  old.ExpectUnchanged();
}

// A file beyond the cap of the text imports is refused as they refuse it,
// before a byte of it is read; the data stay as they were.
TEST(ZorvDataLoad, AFileBeyondTheCapOfTheTextImportsIsRefusedAtOnce) {
  QTemporaryDir dir;
  // 257 MB that take no room: only the size is looked at.
  const QString large = WriteFile(dir, "a\nb\n\t\t1\n1\t2024-10-17 08:00\t1\n");
  ASSERT_TRUE(QFile::resize(large, MaxImportTextBytes + (1 << 20)));
  const struct {
    int Language;
    const char* Message;
  } cases[] = {
      {LanguageGerman, "Die Datei „%1“ ist größer als 256 MB und wird nicht gelesen: So große Textdateien liest der "
                       "Import nicht."},
      {LanguageEnglish, "The file \"%1\" is larger than 256 MB and is not read: the import does not read text files "
                        "that large."},
  };
  for (const auto& c : cases) {
    TLanguageGuard lg(c.Language);
    TOld old;
    int pieces = 0;
    SetReadPieceHook([&](const QString&, qint64) { ++pieces; });
    try {
      TZorvDataToMtx::Import(large, true, &old.Temperatures, &old.Location, &old.TimePoint, EnglishLocale());
      ADD_FAILURE() << "read";
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message).arg(large));
    }
    SetReadPieceHook({});
    EXPECT_EQ(pieces, 0);
    old.ExpectUnchanged();
  }
}

TEST(ZorvDataLoad, MissingFileOrContainerReturnsFalse) {
  QTemporaryDir dir;
  TOld old;
  EXPECT_FALSE(TZorvDataToMtx::Import(dir.filePath("none.txt"), true, &old.Temperatures, &old.Location,
                                      &old.TimePoint));
  EXPECT_FALSE(TZorvDataToMtx::Import(dir.path(), true, &old.Temperatures, &old.Location, &old.TimePoint));
  const QString file = WriteFile(dir, "a\nb\n\t\t1\n1\t2024-10-17 08:00\t1\n");
  EXPECT_FALSE(TZorvDataToMtx::Import(file, true, nullptr, &old.Location, &old.TimePoint));
  EXPECT_FALSE(TZorvDataToMtx::Import(file, true, &old.Temperatures, nullptr, &old.TimePoint));
  EXPECT_FALSE(TZorvDataToMtx::Import(file, true, &old.Temperatures, &old.Location, nullptr));
  old.ExpectUnchanged();
}

// ---------------------------------------------------------------------------
// Date-times

TEST(ZorvDataLoad, DateTimesWithAZoneTakeTheOffsetOfTheirOwnMoment) {
  // The test main runs in Europe/Berlin: +1 h in winter, +2 h in summer.
  const struct {
    const char* Text;
    TDateTime Local;
  } cases[] = {
      {"2024-03-31T00:30:00Z", EncodeDateTime(2024, 3, 31, 1, 30)},       // before the spring change
      {"2024-03-31T01:30:00Z", EncodeDateTime(2024, 3, 31, 3, 30)},       // after it
      {"2024-10-27T00:30:00Z", EncodeDateTime(2024, 10, 27, 2, 30)},      // summer time, first 02:30
      {"2024-10-27T01:30:00Z", EncodeDateTime(2024, 10, 27, 2, 30)},      // winter time, second 02:30
      {"2024-07-01 12:00:00+02:00", EncodeDateTime(2024, 7, 1, 12, 0)},
      {"2024-07-01T06:00-0400", EncodeDateTime(2024, 7, 1, 12, 0)},
      {"2024-01-15 08:00:00.1234", EncodeDateTime(2024, 1, 15, 8, 0, 0, 123)},  // whole milliseconds
      {"2024-01-15", EncodeDateTime(2024, 1, 15)},
      {"17.10.2024 08:00:00", EncodeDateTime(2024, 10, 17, 8, 0)},
      {"17.10.24 8:00", EncodeDateTime(2024, 10, 17, 8, 0)},
  };
  for (const auto& c : cases) {
    TDateTime d = 0;
    ASSERT_TRUE(TryParseZorvDateTime(QString::fromLatin1(c.Text), GermanLocale(), d)) << c.Text;
    EXPECT_EQ(OleToMSecs(d), OleToMSecs(c.Local)) << c.Text;
  }
  for (const char* bad : {"2024-02-30 08:00", "2024-10-17 24:00", "2024-10-17Z", "10/17/2024 08:00", "", "08:00"}) {
    TDateTime d = 0;
    EXPECT_FALSE(TryParseZorvDateTime(QString::fromLatin1(bad), GermanLocale(), d)) << bad;
  }
}

// ---------------------------------------------------------------------------
// Files of the program and of the field

class TSampleSaveUi : public IModelUi {
public:
  QString FileName;
  bool SaveFileName(const QString&, const QString&, const QString&, QString& AFileName) override {
    AFileName = FileName;
    return true;
  }
};

TEST(ZorvDataLoad, TheSampleFileReadsBackToTheSampleData) {
  for (const QLocale& locale : {GermanLocale(), EnglishLocale()}) {
    SCOPED_TRACE(locale.name().toStdString());
    TLocaleGuard lg(locale);
    QTemporaryDir dir;
    TZorvFixture f;
    TSampleSaveUi ui;
    ui.FileName = dir.filePath("sample.txt");
    SetModelUi(&ui);
    const bool made = f.Test->MakeSampleData();
    SetModelUi(nullptr);
    ASSERT_TRUE(made);

    TMtx t;
    TVec loc, tp;
    ASSERT_TRUE(TZorvDataToMtx::Import(ui.FileName, false, &t, &loc, &tp, locale));
    EXPECT_EQ(loc, f.Test->Location);
    // Times to the millisecond, as every import rounds them.
    ASSERT_EQ(tp.size(), f.Test->TimePoint.size());
    for (size_t j = 0; j < tp.size(); ++j) ASSERT_EQ(OleToMSecs(tp[j]), OleToMSecs(f.Test->TimePoint[j])) << j;
    ASSERT_EQ(t.Rows(), f.Test->Temperatures.Rows());
    ASSERT_EQ(t.Cols(), f.Test->Temperatures.Cols());
    // The file keeps two decimals.
    for (int i = 0; i < t.Rows(); ++i)
      for (int j = 0; j < t.Cols(); ++j)
        ASSERT_NEAR(t(i, j), f.Test->Temperatures(i, j), 0.005 + 1e-9) << i << "," << j;
  }
}

TEST(ZorvDataLoad, FibreOpticRecordOfAFieldTest) {
  TLanguageGuard g(LanguageEnglish);
  TMtx t;
  TVec loc, tp;
  // Decimal points: read with numbers in the English form. The dates are ISO
  // and read in any locale; German settings would read every temperature as
  // no number.
  ASSERT_TRUE(TZorvDataToMtx::Import(TestDataPath("varennes_dts.txt"), true, &t, &loc, &tp, GermanLocale()));
  EXPECT_EQ(tp.size(), 36u);
  EXPECT_TRUE(std::isnan(t(0, 0)));
  ASSERT_TRUE(TZorvDataToMtx::Import(TestDataPath("varennes_dts.txt"), true, &t, &loc, &tp, EnglishLocale()));
  EXPECT_EQ(loc, TVec{153.875});
  ASSERT_EQ(tp.size(), 36u);
  EXPECT_EQ(tp.front(), EncodeDateTime(2024, 10, 17, 16, 38, 34));
  EXPECT_EQ(tp.back(), EncodeDateTime(2024, 10, 17, 22, 28, 33));
  ASSERT_EQ(t.Rows(), 1);
  ASSERT_EQ(t.Cols(), 36);
  EXPECT_EQ(t(0, 0), 11.593770641243836);
  EXPECT_EQ(t(0, 35), 19.291167093790893);
  // The source as published is comma-separated: its lines have no tab, and the
  // reader says that its header names nothing.
  try {
    TZorvDataToMtx::Import(TestDataPath("varennes_dts_source.csv"), true, &t, &loc, &tp, GermanLocale());
    ADD_FAILURE() << "the comma-separated source was read";
  } catch (const EDwqError& e) {
    EXPECT_EQ(e.Message(), "The header (line 3) names no location.");
  }
  EXPECT_EQ(tp.size(), 36u);
}

}  // namespace
