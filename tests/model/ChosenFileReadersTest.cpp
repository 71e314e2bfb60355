// The readers of the model that read a file the user chose: the project file,
// the data import of a series (text, .xls, .xlsx) and the site plan's picture.
// Each refuses at once what is no regular file, and the text import bounds
// what it reads.
#include "model/DatalistObj.h"
#include "model/GraphicUtils.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/SheetReader.h"
#include "platform/core/LimitedProcess.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "support/NonRegularFiles.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

// A reader of a chosen file: the file's name in the folder (its extension
// chooses the reader) and what the reader says when it refuses the file.
struct TChosenReader {
  const char* Name;
  const char* FileName;
  std::function<QString(const QString&)> Refusal;
};

// The message of the exception, or a note that there was none.
QString Raised(const std::function<void()>& ARead) {
  try {
    ARead();
  } catch (const EDwqError& e) {
    return e.Message();
  }
  return QStringLiteral("<read without an error>");
}

QString DataImport(const QString& AFile) {
  TDatalist l;
  l.AddDatapoint(99, 98);
  TPromptsGuard prompts;
  const QString m = Raised([&] { l.ImportFile(AFile); });
  // The series keeps its points.
  return l.Count() == 1 && l.Point(0).Y() == 98 ? m : QStringLiteral("<the points changed>");
}

std::vector<TChosenReader> ChosenReaders() {
  return {
      {"project", "x.DWQ", [](const QString& f) { return Raised([&] { OpenProjectFile(f); }); }},
      {"data import, text", "x.txt", DataImport},
      {"data import, .ASC", "x.ASC", DataImport},
      {"data import, .csv", "x.csv", DataImport},
      {"data import, .xls", "x.xls", DataImport},
      {"data import, .xlsx", "x.xlsx", DataImport},
      {"temperature import", "x.TXT",
       [](const QString& f) {
         TTimeTemperature t;
         TPromptsGuard prompts;
         return Raised([&] { t.ImportFile(f); });
       }},
      {"site plan picture", "x.jpg",
       [](const QString& f) {
         TPromptsGuard prompts;
         std::unique_ptr<TGraphic> pic;
         int code = -1;
         double x0, x1, y0, y1;
         if (LoadGraphicFile(f, pic, code, x0, x1, y0, y1, nullptr)) return QStringLiteral("<read>");
         return prompts.Rec.Entries.size() == 1 ? prompts.Rec.Entries[0].Text : QStringLiteral("<no message>");
       }},
      {"report logo", "x.png",
       [](const QString& f) {
         return DecodePictureFile(f).isNull() ? NotRegularFileText(f) : QStringLiteral("<read>");
       }},
  };
}

// A named pipe makes a reader wait for a writer for ever, a link to /dev/zero
// grows until memory runs out, and a folder is nothing to read: every reader
// refuses them at once, naming the file, also when a pipe takes the place of
// a regular file after the reader looked at its name.
TEST(ChosenFileReaders, RefuseWhatIsNoRegularFileAtOnce) {
  TLanguageGuard lg(LanguageEnglish);
  for (const TChosenReader& r : ChosenReaders())
    for (TNonRegularFile kind : NonRegularFiles()) {
      SCOPED_TRACE(std::string(r.Name) + ", " + NonRegularFileName(kind));
      QTemporaryDir dir;
      TNonRegularFileGuard odd(dir, kind, QString::fromLatin1(r.FileName));
      ASSERT_TRUE(odd.Ok());
      TPipeWatchdog watchdog(dir.path());
      EXPECT_EQ(r.Refusal(odd.Path()), NotRegularFileText(odd.Path()));
      EXPECT_FALSE(watchdog.Fired()) << "the reader waited on the pipe";
    }
}

// The program that reads .xls files in a process of its own opens the file
// again: what it finds there must be a regular file too, or it ends at once
// with its own exit code.
TEST(ChosenFileReaders, TheXlsProgramRefusesWhatIsNoRegularFile) {
  for (TNonRegularFile kind : {TNonRegularFile::Pipe, TNonRegularFile::ZeroDevice, TNonRegularFile::Folder}) {
    SCOPED_TRACE(NonRegularFileName(kind));
    QTemporaryDir dir;
    TNonRegularFileGuard odd(dir, kind, QStringLiteral("x.xls"));
    ASSERT_TRUE(odd.Ok());
    TPipeWatchdog watchdog(dir.path(), 5);
    const TProcessResult r = RunLimitedProcess(QStringLiteral(DWQ_XLSCELLS_PROGRAM), {odd.Path()});
    EXPECT_EQ(r.Outcome, TProcessOutcome::Failed);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_FALSE(watchdog.Fired()) << "the program waited on the pipe";
  }
}

// A regular file whose reading the system refuses (a link to the memory file
// of the process: regular by its look, an input/output error when read) is
// named with the system's reason in the interface language; the series keeps
// its points.
TEST(ChosenFileReaders, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
  QFile probe(QStringLiteral("/proc/self/mem"));
  if (!probe.open(QIODevice::ReadOnly) || probe.read(1).size() == 1 || probe.error() == QFileDevice::NoError)
    GTEST_SKIP() << "the system lets the memory file be read or not opened";
  const struct {
    int Language;
    const char* Text;
  } cases[] = {{LanguageGerman, "Die Datei „%1“ kann nicht gelesen werden: Ein-/Ausgabefehler"},
               {LanguageEnglish, "The file \"%1\" cannot be read: Input/output error"}};
  for (const auto& c : cases)
    for (const TChosenReader& r : ChosenReaders()) {
      if (QByteArray(r.Name) == "report logo") continue;
      SCOPED_TRACE(std::string(r.Name) + (c.Language == LanguageGerman ? ", German" : ", English"));
      TLanguageGuard lg(c.Language);
      QTemporaryDir dir;
      const QString unreadable = dir.filePath(QString::fromLatin1(r.FileName));
      ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
      EXPECT_EQ(r.Refusal(unreadable), QString::fromUtf8(c.Text).arg(unreadable));
    }
}

// A file that is not there is worded alike by every reader that names it,
// the project's as an import's: the file cannot be opened, and the system's
// reason, in the interface language. (The site-plan picture names a missing
// file with its own text, and the report logo gives no message.)
TEST(ChosenFileReaders, AMissingFileIsWordedAlikeByEveryReader) {
  const struct {
    int Language;
    const char* Text;
  } cases[] = {{LanguageGerman, "Die Datei „%1“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden"},
               {LanguageEnglish, "The file \"%1\" cannot be opened: No such file or directory"}};
  for (const auto& c : cases)
    for (const TChosenReader& r : ChosenReaders()) {
      if (QByteArray(r.Name) == "report logo" || QByteArray(r.Name) == "site plan picture") continue;
      SCOPED_TRACE(std::string(r.Name) + (c.Language == LanguageGerman ? ", German" : ", English"));
      TLanguageGuard lg(c.Language);
      QTemporaryDir dir;
      const QString missing = dir.filePath(QString::fromLatin1(r.FileName));
      EXPECT_EQ(r.Refusal(missing), QString::fromUtf8(c.Text).arg(missing));
    }
}

// A grid of cells is read only from the spreadsheets it knows; any other file
// is refused by its format, in the interface language.
TEST(ChosenFileReaders, AGridOfAnUnknownFormatIsRefusedInTheInterfaceLanguage) {
  const struct {
    int Language;
    const char* Text;
  } cases[] = {{LanguageGerman, "Das Dateiformat von %1 wird nicht unterstützt."},
               {LanguageEnglish, "The file format of %1 is not supported."}};
  for (const auto& c : cases) {
    TLanguageGuard lg(c.Language);
    EXPECT_EQ(Raised([] { LoadCellGrid(QStringLiteral("x.dat")); }), QString::fromUtf8(c.Text).arg("x.dat"));
  }
}

QString WriteFile(const QTemporaryDir& ADir, const QString& AName, const QByteArray& ABytes) {
  QFile f(ADir.filePath(AName));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  EXPECT_EQ(f.write(ABytes), ABytes.size());
  return f.fileName();
}

// A text file beyond the cap, and one with a line beyond the line cap, are
// refused before their rows are read, with a message that names the cap; the
// series keeps its points.
TEST(DataImportText, FilesAndLinesBeyondTheCapsAreRefused) {
  QTemporaryDir dir;
  // A file of 257 MB that takes no room: only its size is looked at.
  const QString large = WriteFile(dir, "large.txt", "0\t1\n");
  ASSERT_TRUE(QFile::resize(large, MaxImportTextBytes + (1 << 20)));
  // A million characters and one in the third line, after rows that read.
  const QString wide =
      WriteFile(dir, "wide.csv", "0\t1\n1\t2\n" + QByteArray(MaxImportLineChars + 1, '3') + "\n2\t3\n");
  // A line of one and a half million characters before one of five million
  // bytes: the first is named.
  const QString wider = WriteFile(dir, "wider.txt", QByteArray(1'500'000, '1') + "\n" + QByteArray(5'000'000, '2'));
  const struct {
    int Language;
    QString File, Message;
  } cases[] = {
      {LanguageGerman, large,
       "Die Datei „" + large + "“ ist größer als 256 MB und wird nicht gelesen: So große Textdateien liest der "
                                "Import nicht."},
      {LanguageEnglish, large,
       "The file \"" + large + "\" is larger than 256 MB and is not read: the import does not read text files that "
                                "large."},
      {LanguageGerman, wide,
       "Die Zeile 3 der Datei „" + wide + "“ ist länger als 1.000.000 Zeichen; die Datei wird nicht gelesen."},
      {LanguageEnglish, wide,
       "Line 3 of the file \"" + wide + "\" is longer than 1,000,000 characters; the file is not read."},
      {LanguageGerman, wider,
       "Die Zeile 1 der Datei „" + wider + "“ ist länger als 1.000.000 Zeichen; die Datei wird nicht gelesen."},
      {LanguageEnglish, wider,
       "Line 1 of the file \"" + wider + "\" is longer than 1,000,000 characters; the file is not read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    TLanguageGuard lg(c.Language);
    TLocaleGuard loc(c.Language == LanguageGerman ? GermanLocale() : EnglishLocale());
    EXPECT_EQ(DataImport(c.File), c.Message);
  }
}

// One import reads at most ten million rows of numbers: a file with one more
// is refused with a message that names the cap; the series keeps its points.
TEST(DataImportText, MoreRowsThanTheCapAreRefused) {
  QTemporaryDir dir;
  QByteArray text = "Zeit\tWert\n";
  text.reserve(4 * (MaxImportRows + 1) + 64);
  for (qint64 i = 0; i <= MaxImportRows; ++i) text += "1\t2\n";
  const QString file = WriteFile(dir, "rows.txt", text);
  text = QByteArray();
  const struct {
    int Language;
    QString Message;
  } cases[] = {
      {LanguageGerman, "Die Datei „" + file + "“ hat mehr als 10.000.000 Zeilen mit Zahlen und wird nicht gelesen: So "
                                              "viele Zeilen liest ein Import nicht."},
      {LanguageEnglish, "The file \"" + file + "\" has more than 10,000,000 rows of numbers and is not read: one "
                                               "import does not read that many rows."},
  };
  for (const auto& c : cases) {
    TLanguageGuard lg(c.Language);
    TLocaleGuard loc(c.Language == LanguageGerman ? GermanLocale() : EnglishLocale());
    EXPECT_EQ(DataImport(file), c.Message);
  }
}

// Files named .ASC are the TAB-separated text they are, in any letter case.
TEST(DataImportText, AscFilesAreReadAsText) {
  QTemporaryDir dir;
  TLocaleGuard loc(GermanLocale());
  for (const char* name : {"series.ASC", "series.asc", "series.Asc"}) {
    SCOPED_TRACE(name);
    const QString file = WriteFile(dir, QString::fromLatin1(name), "Zeit\tWert\r\n0\t1,5\r\n0,5\t2,25\r\n");
    TPromptsGuard prompts;
    TDatalist l;
    ASSERT_TRUE(l.ImportFile(file));
    EXPECT_TRUE(prompts.Rec.Entries.empty());
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Point(1).X(), 0.5);
    EXPECT_EQ(l.Point(1).Y(), 2.25);
  }
}

// Which rows of a text give numbers: those whose first cells (TAB-separated,
// blanks around a number allowed) all read in the locale; the rest of a row
// is not looked at.
TEST(DataImportText, RowsWhoseLeadingCellsAreNumbers) {
  QTemporaryDir dir;
  const QByteArray text =
      "Zeit\tT_in\tT_out\r\n"       // header
      "\r\n"                        // blank
      "0\t10,5\t9,5\r\n"            // three numbers
      " 1 \t 11 \t10\tnote\r\n"     // blanks around, a fourth cell
      "2\t12\r\n"                   // no third cell
      "3\t\t11\r\n"                 // an empty second cell
      "4;13;12\r\n"                 // another separator
      "5\t14\t13\t\r"               // a trailing tab, CR alone
      "6\t1.5\t2\n"                 // a decimal point
      "7\t16\t15\xA0";              // Windows-1252 no-break space, no line end
  const QString file = WriteFile(dir, "rows.txt", text);
  const struct {
    QLocale Locale;
    int Columns;
    TNumberColumns Values;  // only the columns read
  } cases[] = {
      {GermanLocale(), 3, {{0, 1, 5, 7}, {10.5, 11, 14, 16}, {9.5, 10, 13, 15}}},
      {GermanLocale(), 2, {{0, 1, 2, 5, 7}, {10.5, 11, 12, 14, 16}}},
      {EnglishLocale(), 3, {{1, 5, 6, 7}, {11, 14, 1.5, 16}, {10, 13, 2, 15}}},
      {EnglishLocale(), 1, {{0, 1, 2, 3, 5, 6, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Locale.name().toStdString() + " " + std::to_string(c.Columns));
    EXPECT_EQ(ReadNumberColumns(file, c.Columns, c.Locale), c.Values);
  }
}

}  // namespace
