// The files the dialogs write (grid exports, the column mapping, the statistics
// PDF) keep the old file when the disk fails, and say which file and why.
#include "import/BaseLoggerImport.h"
#include "dialogs/GridExport.h"
#include "dialogs/StatisticsReport.h"
#include "platform/core/Errors.h"
#include "platform/core/SafeWrite.h"
#include "support/SmallFileSystem.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"
#include "support/ZipMember.h"

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The writers of the dialogs, each writing its file to the name it is given.
struct TDialogWriters {
  QStandardItemModel Grid{3, 2};
  TColumnList Mapping;
  TFormStats Stats;
  struct TWriter {
    const char* Name;
    const char* File;
    std::function<void(const QString&)> Write;
  };
  std::vector<TWriter> Writers;

  TDialogWriters() {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) Grid.setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));
    FillDefaultColumns(Mapping);
    Stats.SetTable(&Grid);
    Writers = {
        {"text grid", "grid.TXT", [this](const QString& f) { SaveGridToFile(Grid, f); }},
        {"workbook", "grid.xlsx", [this](const QString& f) { ExportGridToXlsx(Grid, f, "Grid"); }},
        {"column mapping", "dwq_columns.cos",
         [this](const QString& f) {
           QString why;
           if (!SaveColumnMapping(Mapping, f, &why)) throw EStreamError(why);
         }},
        {"statistics PDF", "stats.pdf",
         [this](const QString& f) {
           QPrinter printer(QPrinter::HighResolution);
           printer.setOutputFormat(QPrinter::PdfFormat);
           printer.setOutputFileName(f);
           Stats.PrintTable(printer);
         }},
    };
  }
};

// A table of any size that holds one value, in its last cell.
class TCornerTable : public QAbstractTableModel {
public:
  TCornerTable(int ARows, int ACols) : FRows(ARows), FCols(ACols) {}
  int rowCount(const QModelIndex& = {}) const override { return FRows; }
  int columnCount(const QModelIndex& = {}) const override { return FCols; }
  QVariant data(const QModelIndex& AIndex, int ARole) const override {
    if (ARole != Qt::DisplayRole || AIndex.row() != FRows - 1 || AIndex.column() != FCols - 1) return {};
    return QStringLiteral("corner");
  }

private:
  int FRows;
  int FCols;
};

}  // namespace

TEST(SafeExport, EveryWriterKeepsTheOldFileAndNamesTheReasonWhenTheDiskFails) {
  TDialogWriters all;
  const auto& writers = all.Writers;
  TLanguageGuard english(LanguageEnglish);
  for (const auto& w : writers) {
    for (const TWriteStep step : kWriteStepsAfterCreate) {
      SCOPED_TRACE(w.Name);
      SCOPED_TRACE(int(step));
      QTemporaryDir dir;
      const QString name = dir.filePath(QLatin1String(w.File));
      ASSERT_TRUE(PutFileBytes(name, "the old file"));
      QString failure;
      {
        TWriteFaultGuard fault(step, ENOSPC);
        failure = FailureOf([&] { w.Write(name); });
      }
      EXPECT_EQ(failure, QStringLiteral("The file \"%1\" could not be written: No space left on device").arg(name));
      EXPECT_EQ(BytesOfFile(name), "the old file");
      EXPECT_EQ(AllFilesIn(dir.path()), QStringList{QLatin1String(w.File)});
    }
    // Without a fault the file is written.
    QTemporaryDir dir;
    const QString name = dir.filePath(QLatin1String(w.File));
    ASSERT_TRUE(PutFileBytes(name, "the old file"));
    EXPECT_EQ(FailureOf([&] { w.Write(name); }), QString()) << w.Name;
    EXPECT_NE(BytesOfFile(name), "the old file") << w.Name;
    EXPECT_EQ(AllFilesIn(dir.path()), QStringList{QLatin1String(w.File)});
  }
}

// On a disk that is full the workbook says why in the interface language and
// names the file, keeps the old file, and the spreadsheet library reports
// nothing of its own on the error stream. The library stages the workbook's
// parts in the temporary folder, or beside the target when that one is full.
TEST(SafeExport, AWorkbookOnAFullDiskSaysWhyInTheInterfaceLanguage) {
  TSmallFileSystem fs(1024);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  TSmallFileSystem temp(64);
  ASSERT_TRUE(temp.Mounted());
  QStandardItemModel grid(2000, 4);
  for (int r = 0; r < grid.rowCount(); ++r)
    for (int c = 0; c < grid.columnCount(); ++c)
      grid.setItem(r, c,
                   new QStandardItem(c == 0 ? QStringLiteral("Messung %1").arg(r) : QString::number(r * 1.37 + c)));
  const QString name = fs.FilePath(QStringLiteral("grid.xlsx"));
  const QByteArray systemTemp = qgetenv("TMPDIR");
  const struct {
    int Language;
    qint64 Free;
    bool FullTemporaryFolder;
    const char* Expected;  // empty: written
  } cases[] = {
      {LanguageGerman, 4096, false, "Die Datei „%1“ konnte nicht geschrieben werden: Kein Platz auf dem Gerät"},
      {LanguageEnglish, 4096, false, "The file \"%1\" could not be written: No space left on device"},
      {LanguageGerman, 64 * 1024, false, ""},
      {LanguageEnglish, 64 * 1024, true, "The file \"%1\" could not be written: No space left on device"},
      {LanguageGerman, 900 * 1024, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Free);
    SCOPED_TRACE(c.FullTemporaryFolder);
    TLanguageGuard language(c.Language);
    ASSERT_TRUE(PutFileBytes(name, "the old file"));
    ASSERT_TRUE(fs.LeaveFree(c.Free));
    ASSERT_TRUE(temp.LeaveFree(4096));
    if (c.FullTemporaryFolder) qputenv("TMPDIR", QFile::encodeName(temp.FilePath(QString())));
    testing::internal::CaptureStderr();
    const QString failure = FailureOf([&] { ExportGridToXlsx(grid, name, "Grid"); });
    const std::string printed = testing::internal::GetCapturedStderr();
    if (systemTemp.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", systemTemp);
    EXPECT_EQ(printed, "");
    if (*c.Expected) {
      EXPECT_EQ(failure, QString::fromUtf8(c.Expected).arg(name));
      EXPECT_EQ(BytesOfFile(name), "the old file");
    } else {
      EXPECT_EQ(failure, QString());
      EXPECT_TRUE(ZipMember(name, "xl/worksheets/sheet1.xml").contains("r=\"A2000\""));
    }
    EXPECT_EQ(fs.Entries(), QStringList{QStringLiteral("grid.xlsx")});
    EXPECT_EQ(temp.Entries(), QStringList());
  }
}

// A table larger than a workbook can hold is refused whole, in both
// languages, and nothing is written; a table at the limits is written whole.
TEST(SafeExport, AWorkbookBeyondTheFormatsRowsOrColumnsIsRefused) {
  const struct {
    int Rows;
    int Cols;
    const char* LastCell;  // empty: refused
  } cases[] = {
      {1048577, 1, ""},
      {1, 16385, ""},
      {1048576, 1, "A1048576"},
      {1, 16384, "XFD1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rows);
    SCOPED_TRACE(c.Cols);
    const TCornerTable table(c.Rows, c.Cols);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.xlsx"));
    if (*c.LastCell) {
      EXPECT_EQ(FailureOf([&] { ExportGridToXlsx(table, name, "Grid"); }), QString());
      EXPECT_TRUE(ZipMember(name, "xl/worksheets/sheet1.xml").contains(QByteArray("<c r=\"") + c.LastCell + "\""));
      continue;
    }
    for (const auto& [language, text] :
         {std::pair{LanguageGerman,
                    "Die Tabelle hat %1 Zeilen und %2 Spalten; eine Excel-Arbeitsmappe fasst höchstens 1.048.576 "
                    "Zeilen und 16.384 Spalten. Die Datei „%3“ wurde nicht geschrieben."},
          std::pair{LanguageEnglish,
                    "The table has %1 rows and %2 columns; an Excel workbook holds at most 1,048,576 rows and "
                    "16,384 columns. The file \"%3\" was not written."}}) {
      TLanguageGuard guard(language);
      EXPECT_EQ(FailureOf([&] { ExportGridToXlsx(table, name, "Grid"); }),
                QString::fromUtf8(text).arg(c.Rows).arg(c.Cols).arg(name));
      EXPECT_EQ(AllFilesIn(dir.path()), QStringList());
    }
  }
}

// A name beginning with ":" is a file of the current folder for the grid's
// writers and its reader, not one of the program's built-in resources.
TEST(SafeExport, AGridNameBeginningWithAColonIsAFileOfTheCurrentFolder) {
  QStandardItemModel grid(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) grid.setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));
  QTemporaryDir dir;
  TCurrentFolderGuard folder(dir.path());
  EXPECT_EQ(FailureOf([&] { SaveGridToFile(grid, ":grid.TXT"); }), QString());
  EXPECT_EQ(FailureOf([&] { ExportGridToXlsx(grid, ":grid.xlsx", "Grid"); }), QString());
  EXPECT_EQ(AllFilesIn(dir.path()), (QStringList{":grid.TXT", ":grid.xlsx"}));
  QStandardItemModel back;
  EXPECT_EQ(FailureOf([&] { LoadGridFromFile(back, ":grid.TXT"); }), QString());
  EXPECT_EQ(back.rowCount(), 2);
}

// Every writer gives the new file the owner, group and mode of the old one
// (root gives it back to its owner), and refuses a name that is not a regular
// file, which stays what it was.
TEST(SafeExport, EveryWriterKeepsTheFilesRightsAndRefusesWhatIsNoFile) {
  TDialogWriters all;
  TLanguageGuard english(LanguageEnglish);
  for (const auto& w : all.Writers) {
    SCOPED_TRACE(w.Name);
    QTemporaryDir dir;
    const QString name = dir.filePath(QLatin1String(w.File));
    const QByteArray native = QFile::encodeName(name);
    ASSERT_TRUE(PutFileBytes(name, "the old file"));
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    struct stat old {}, now {};
    ASSERT_EQ(::stat(native.constData(), &old), 0);
    EXPECT_EQ(FailureOf([&] { w.Write(name); }), QString());
    ASSERT_EQ(::stat(native.constData(), &now), 0);
    EXPECT_NE(BytesOfFile(name), "the old file");
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);

    ASSERT_TRUE(QFile::remove(name));
    ASSERT_EQ(::mkfifo(native.constData(), 0644), 0);
    EXPECT_EQ(FailureOf([&] { w.Write(name); }),
              QStringLiteral("The file \"%1\" could not be written: Not a regular file").arg(name));
    EXPECT_TRUE(QFileInfo(name).exists() && !QFileInfo(name).isFile());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QLatin1String(w.File)});
  }
}
