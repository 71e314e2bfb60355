// The files the dialogs write (grid exports, the column mapping, the statistics
// PDF) keep the old file when the disk fails, and say which file and why.
#include "import/BaseLoggerImport.h"
#include "dialogs/GridExport.h"
#include "dialogs/StatisticsReport.h"
#include "platform/core/Errors.h"
#include "platform/core/SafeWrite.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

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
