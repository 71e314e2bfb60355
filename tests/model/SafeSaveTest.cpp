// Every file the model writes keeps the old file when the disk fails, and says
// which file and why.
#include "ContourTestUtil.h"
#include "ProjectTestUtil.h"

#include "model/ContourMap.h"
#include "model/ProjectObj.h"
#include "model/ZorvObj.h"
#include "platform/core/Prompts.h"
#include "platform/core/SafeWrite.h"
#include "support/SmallFileSystem.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace {

// Runs a writer and gives the message it failed with, by exception or by a
// message to the user; empty when it succeeded.
QString FailureOf(const std::function<void()>& AWrite, TPromptsGuard& APrompts) {
  try {
    AWrite();
  } catch (const EDwqError& e) {
    return e.Message();
  }
  return APrompts.Rec.Entries.empty() ? QString() : APrompts.Rec.Entries.back().Text;
}

}  // namespace

TEST(SafeSave, EveryWriterKeepsTheOldFileAndNamesTheReasonWhenTheDiskFails) {
  auto project = SampleProject(10);
  TContourMap grid;
  FillGrid(grid, 2, 2, [](int i, int j) { return i + j; });
  grid.X = {0, 10};
  grid.Y = {0, 10};
  TFitProtocol protocol("T", "A", 10, 0.5);
  const struct {
    const char* Name;
    const char* File;
    std::function<void(const QString&)> Write;
  } writers[] = {
      {"project", "site.DWQ", [&](const QString& f) { SaveProjectFile(*project, f, false); }},
      {"project with backup", "site.DWQ", [&](const QString& f) { SaveProjectFile(*project, f, true); }},
      {"contour grid", "grid.txt", [&](const QString& f) { grid.SaveToFile(ctMeter, ctMeter, f, 0, 0, 1000); }},
      {"fit protocol", "FitProtocol.txt", [&](const QString& f) { protocol.SaveToFile(f); }},
      {"site plan PNG", "plan.png", [&](const QString& f) { project->SaveMapAsPNG(f); }},
      {"site plan bitmap", "plan.bmp", [&](const QString& f) { project->SaveMapAsBMP(f); }},
  };
  TLanguageGuard german(LanguageGerman);
  for (const auto& w : writers) {
    for (const TWriteStep step : kWriteStepsAfterCreate) {
      SCOPED_TRACE(w.Name);
      SCOPED_TRACE(int(step));
      QTemporaryDir dir;
      const QString name = dir.filePath(QLatin1String(w.File));
      const QString backup = dir.filePath("site.BAK");
      ASSERT_TRUE(PutFileBytes(name, "the old file"));
      ASSERT_TRUE(PutFileBytes(backup, "the old backup"));
      TPromptsGuard prompts;
      QString failure;
      {
        TWriteFaultGuard fault(step, ENOSPC);
        failure = FailureOf([&] { w.Write(name); }, prompts);
      }
      EXPECT_TRUE(failure.contains(QStringLiteral("Kein Platz auf dem Gerät"))) << failure.toStdString();
      EXPECT_TRUE(failure.contains(QLatin1String(w.File))) << failure.toStdString();
      EXPECT_EQ(BytesOfFile(name), "the old file");
      EXPECT_EQ(BytesOfFile(backup), "the old backup");
      QStringList want{QLatin1String(w.File), "site.BAK"};
      want.sort();
      EXPECT_EQ(AllFilesIn(dir.path()), want);
    }
  }
}

// A project on a nearly full file system: the save fails with the system's
// reason, the old file stays, and the backup is made only of a complete save.
TEST(SafeSave, AProjectOnAFullFileSystemKeepsTheOldFileAndItsBackup) {
  TSmallFileSystem fs(64);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  TLanguageGuard german(LanguageGerman);
  auto p = SampleProject(10);
  const QString name = fs.FilePath("site.DWQ");
  const QString bak = fs.FilePath("site.BAK");
  p->Name = "first";
  SaveProjectFile(*p, name, true);
  p->Name = "second";
  SaveProjectFile(*p, name, true);
  const QByteArray second = BytesOfFile(name);
  const QByteArray first = BytesOfFile(bak);
  ASSERT_GT(second.size(), 8 * 1024 + 1);
  ASSERT_NE(first, second);
  p->Name = "third";
  for (const bool backup : {false, true}) {
    for (const int freeKb : {0, 4, 8}) {
      SCOPED_TRACE(backup ? "with backup" : "without backup");
      SCOPED_TRACE(freeKb);
      ASSERT_TRUE(fs.LeaveFree(freeKb * 1024));
      try {
        SaveProjectFile(*p, name, backup);
        ADD_FAILURE() << "the save succeeded";
      } catch (const ESafeWriteError& e) {
        EXPECT_EQ(e.SystemError(), ENOSPC);
        EXPECT_EQ(e.FileName(), name);
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": Kein Platz auf dem Gerät"))) << e.Message().toStdString();
      }
      EXPECT_EQ(BytesOfFile(name), second);
      EXPECT_EQ(BytesOfFile(bak), first);
      EXPECT_EQ(fs.Entries(), (QStringList{"site.BAK", "site.DWQ"}));
    }
  }
  // With room again the save succeeds and the previous file becomes the backup.
  ASSERT_TRUE(fs.LeaveFree(32 * 1024));
  SaveProjectFile(*p, name, true);
  EXPECT_EQ(OpenProjectFile(name)->Name, "third");
  EXPECT_EQ(BytesOfFile(bak), second);
}
