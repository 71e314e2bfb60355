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

namespace {

// The message a writer failed with; empty when it succeeded.
QString FailureOf(const std::function<void()>& AWrite) {
  try {
    AWrite();
  } catch (const EDwqError& e) {
    return e.Message();
  }
  return {};
}

}  // namespace

TEST(SafeExport, EveryWriterKeepsTheOldFileAndNamesTheReasonWhenTheDiskFails) {
  QStandardItemModel grid(3, 2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) grid.setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));
  TColumnList mapping;
  FillDefaultColumns(mapping);
  TFormStats stats;
  stats.SetTable(&grid);
  const struct {
    const char* Name;
    const char* File;
    std::function<void(const QString&)> Write;
  } writers[] = {
      {"text grid", "grid.TXT", [&](const QString& f) { SaveGridToFile(grid, f); }},
      {"workbook", "grid.xlsx", [&](const QString& f) { ExportGridToXlsx(grid, f, "Grid"); }},
      {"column mapping", "dwq_columns.cos",
       [&](const QString& f) {
         QString why;
         if (!SaveColumnMapping(mapping, f, &why)) throw EStreamError(why);
       }},
      {"statistics PDF", "stats.pdf",
       [&](const QString& f) {
         QPrinter printer(QPrinter::HighResolution);
         printer.setOutputFormat(QPrinter::PdfFormat);
         printer.setOutputFileName(f);
         stats.PrintTable(printer);
       }},
  };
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
