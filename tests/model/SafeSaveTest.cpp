// Every file the model writes keeps the old file when the disk fails, and says
// which file and why.
#include "ContourTestUtil.h"
#include "ProjectTestUtil.h"

#include "model/ContourMap.h"
#include "model/ProjectObj.h"
#include "model/ZorvObj.h"
#include "platform/core/Prompts.h"
#include "platform/core/SafeWrite.h"
#include "support/KillableChild.h"
#include "support/PlainUser.h"
#include "support/SitePlanProject.h"
#include "support/SmallFileSystem.h"
#include "support/TestPart.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <map>
#include <optional>

#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetMode(const QString& AName, mode_t AMode) { return ::chmod(QFile::encodeName(AName).constData(), AMode) == 0; }

// Gives the file to the plain user (as root), so that a write must give it back.
bool GiveAway(const QString& AName) {
  return ::geteuid() != 0 ||
         ::chown(QFile::encodeName(AName).constData(), TPlainUser::Nobody, TPlainUser::Nobody) == 0;
}

// The message of a save that failed; empty when it succeeded.
QString SaveFailure(TProject& AProject, const QString& AName, bool ABackup) {
  return FailureOf([&] { SaveProjectFile(AProject, AName, ABackup); });
}

// A save that is refused: what takes a name (a file, a folder), whether with
// backup, and the reason given ("%1" stands for the folder).
struct TRefusedSave {
  const char* Name;
  const char* Other;
  bool Backup;
  const char* Reason;
};

QString RefusedSaveText(const QString& AName, const TRefusedSave& ACase, const QString& AFolder) {
  return QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
      .arg(AName, QString::fromUtf8(ACase.Reason).replace("%1", AFolder));
}

// Two boreholes of a shown test, exported as the set "wells" into AFolder;
// the set's .shp file.
void PlaceSetWells(TProject& AProject) { PlaceWells(AProject, {{"B1", 10, 20}, {"B2", 30, 40}}); }

QString ExportedSet(TProject& AProject, const QString& AFolder) {
  PlaceSetWells(AProject);
  const QString name = QDir(AFolder).filePath("wells.shp");
  EXPECT_TRUE(AProject.ExportSHP(name));
  return name;
}

const QStringList kShapeSet{"wells.cpg", "wells.dbf", "wells.shp", "wells.shx"};

// Runs a writer and gives the message it failed with, by exception or by a
// message to the user; empty when it succeeded.
QString FailureOf(const std::function<void()>& AWrite, TPromptsGuard& APrompts) {
  const QString thrown = ::FailureOf(AWrite);
  if (!thrown.isEmpty()) return thrown;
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

namespace {
// Saves a project in ADir over one of each mode of AModes, with and without
// backup, and looks at the rights of the project and the backup.
void SaveKeepingTheRights(const QString& ADir, const std::vector<mode_t>& AModes) {
  auto p = SampleProject(4);
  for (const mode_t mode : AModes) {
    for (const bool backup : {false, true}) {
      SCOPED_TRACE(backup ? "with backup" : "without backup");
      SCOPED_TRACE(mode);
      const QString name = QDir(ADir).filePath("site.DWQ");
      const QString bak = QDir(ADir).filePath("site.BAK");
      QFile::remove(bak);
      p->Name = "old";
      SaveProjectFile(*p, name, false);
      ASSERT_TRUE(GiveAway(name));
      ASSERT_TRUE(SetMode(name, mode));
      const struct stat old = StatOf(name);
      p->Name = "new";
      SaveProjectFile(*p, name, backup);
      EXPECT_EQ(OpenProjectFile(name)->Name, "new");
      const struct stat now = StatOf(name);
      EXPECT_EQ(now.st_mode & 07777, mode);
      EXPECT_EQ(now.st_uid, old.st_uid);
      EXPECT_EQ(now.st_gid, old.st_gid);
      if (backup) {
        EXPECT_EQ(StatOf(bak).st_mode & 07777, mode);
        EXPECT_EQ(StatOf(bak).st_uid, old.st_uid);
      }
      QFile::remove(name);
    }
  }
}
}  // namespace

DWQ_TEST_PART(SaveKeepingTheRights) { SaveKeepingTheRights(AArgs.value(0), {0600, 0640, 0664}); }

// A save keeps the project's owner, group and mode, with and without backup;
// the backup keeps those of the file it was. Root gives the files back to
// their owner; a plain user's private project stays private.
TEST(SafeSave, AProjectKeepsItsRightsWithAndWithoutBackup) {
  QTemporaryDir dir;
  SaveKeepingTheRights(dir.path(),
                       ::geteuid() == 0 ? std::vector<mode_t>{0600, 0640, 0444} : std::vector<mode_t>{0600, 0640});
  TPlainUser plain;
  if (!plain.Run("SaveKeepingTheRights", {plain.Path()})) GTEST_SKIP() << plain.Why().toStdString();
}

// As the plain user: projects in his folder AArgs[0] that he may not write.
DWQ_TEST_PART(SaveWhatTheUserMayNotWrite) {
  const QString home = AArgs.value(0);
  TLanguageGuard german(LanguageGerman);
  auto p = SampleProject(4);
  const TRefusedSave cases[] = {  // Other: what loses its write permission
      {"project", "site.DWQ", false, "Keine Berechtigung"},
      {"project with backup", "site.DWQ", true, "Keine Berechtigung"},
      {"folder", ".", false, "Der Ordner „%1“ darf nicht beschrieben werden (Keine Berechtigung)"},
      {"folder with backup", ".", true, "Der Ordner „%1“ darf nicht beschrieben werden (Keine Berechtigung)"},
      {"backup", "site.BAK", true,
       "Die Sicherungskopie „%1/site.BAK“ konnte nicht angelegt werden: Keine Berechtigung"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString dir = QDir(home).filePath(c.Name);
    ASSERT_TRUE(QDir().mkdir(dir));
    const QString name = QDir(dir).filePath("site.DWQ");
    const QString bak = QDir(dir).filePath("site.BAK");
    p->Name = "old";
    SaveProjectFile(*p, name, false);
    const QByteArray before = BytesOfFile(name);
    ASSERT_TRUE(PutFileBytes(bak, "old backup"));
    ASSERT_TRUE(SetMode(QDir(dir).filePath(c.Other), QString(c.Other) == "." ? 0555 : 0444));
    p->Name = "new";
    EXPECT_EQ(SaveFailure(*p, name, c.Backup), RefusedSaveText(name, c, dir));
    EXPECT_EQ(BytesOfFile(name), before);
    EXPECT_EQ(BytesOfFile(bak), "old backup");
    EXPECT_EQ(EntriesIn(dir), (QStringList{"site.BAK", "site.DWQ"}));
    ASSERT_TRUE(SetMode(dir, 0755));
  }
}

// As a plain user: a project without write permission, one in a folder that
// may not be written and a write-protected backup are refused with the reason;
// the project and its backup stay as they were.
TEST(SafeSave, WhatTheUserMayNotWriteIsRefused) {
  TPlainUser plain;
  const bool ran = plain.Run("SaveWhatTheUserMayNotWrite", {plain.Path()});
  if (!ran) GTEST_SKIP() << plain.Why().toStdString();
}

// A project name that is not a regular file, and a folder with something in
// it under the backup's name, are refused before anything is written or
// moved, naming it and why.
TEST(SafeSave, ANameThatIsNotARegularFileIsRefused) {
  TLanguageGuard german(LanguageGerman);
  auto p = SampleProject(4);
  const TRefusedSave cases[] = {  // Other: what takes the name
      {"folder", "site.DWQ", false, "Ist ein Verzeichnis"},
      {"folder with backup", "site.DWQ", true, "Ist ein Verzeichnis"},
      {"FIFO with backup", "site.DWQ", true, "Ist keine reguläre Datei"},
      {"folder as backup", "site.BAK", true,
       "Die Sicherungskopie „%1/site.BAK“ konnte nicht angelegt werden: Ist ein Verzeichnis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString name = dir.filePath("site.DWQ");
    const QString other = dir.filePath(c.Other);
    if (QString(c.Other) == "site.BAK") SaveProjectFile(*p, name, false);
    if (QString(c.Name).startsWith("FIFO")) {
      ASSERT_EQ(::mkfifo(QFile::encodeName(other).constData(), 0644), 0);
    } else {
      ASSERT_TRUE(QDir().mkdir(other));
      ASSERT_TRUE(PutFileBytes(QDir(other).filePath("inside.txt"), "kept"));
    }
    const QStringList before = EntriesIn(dir.path());
    const struct stat old = StatOf(name);
    EXPECT_EQ(SaveFailure(*p, name, c.Backup), RefusedSaveText(name, c, dir.path()));
    EXPECT_EQ(EntriesIn(dir.path()), before);
    EXPECT_EQ(StatOf(name).st_ino, old.st_ino);
    EXPECT_EQ(StatOf(name).st_mtime, old.st_mtime);
    if (QFileInfo(other).isDir()) {
      EXPECT_EQ(EntriesIn(other), QStringList{"inside.txt"});
    }
  }
}

// Every name the file system takes saves, with and without backup: the
// temporary and side names fit within the longest name.
TEST(SafeSave, EveryNameTheFileSystemTakesSavesWithAndWithoutBackup) {
  auto p = SampleProject(4);
  QStringList names;
  for (int length = 230; length <= 255; ++length) names << QString(length - 4, QLatin1Char('p')) + ".DWQ";
  names << QString(125, QChar(0xE4)) + ".DWQ" << QString(83, QChar(0x20AC)) + "p.DWQ";
  QTemporaryDir dir;
  for (const QString& n : names) {
    ASSERT_LE(QFile::encodeName(n).size(), 255);
    const QString name = dir.filePath(n);
    for (const bool backup : {false, true}) {
      for (const char* title : {"first", "second"}) {
        p->Name = QString::fromLatin1(title);
        EXPECT_EQ(SaveFailure(*p, name, backup), QString()) << QFile::encodeName(n).size() << " bytes";
        EXPECT_EQ(OpenProjectFile(name)->Name, title);
      }
    }
    const QString bak = name.chopped(4) + ".BAK";
    EXPECT_EQ(OpenProjectFile(bak)->Name, "first");
    EXPECT_EQ(AllFilesIn(dir.path()).size(), 2);
    QFile::remove(name);
    QFile::remove(bak);
  }
}

// The side files of a save with backup take no name a user may have, and two
// saves of the same project at once (two windows) do not meet: here a second
// save runs whole at every step of the first.
TEST(SafeSave, TwoSavesAtOnceMeetNeitherEachOtherNorTheUsersFiles) {
  for (int at = 1; at <= 4; ++at) {
    SCOPED_TRACE(at);
    QTemporaryDir dir;
    const QString name = dir.filePath("site.DWQ");
    const QString bak = dir.filePath("site.BAK");
    auto first = SampleProject(4);
    auto second = SampleProject(4);
    first->Name = "old";
    SaveProjectFile(*first, name, true);
    for (const char* own : {"site.DWQ.saving", "site.BAK.previous"})
      ASSERT_TRUE(PutFileBytes(dir.filePath(own), "the user's own"));
    first->Name = "first";
    second->Name = "second";
    int step = 0;
    SetProjectSaveStepHook([&] {
      if (++step != at) return;
      EXPECT_EQ(SaveFailure(*second, name, true), QString());
    });
    const QString failure = SaveFailure(*first, name, true);
    SetProjectSaveStepHook({});
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(OpenProjectFile(name)->Name, at == 4 ? "second" : "first");
    EXPECT_NO_THROW(OpenProjectFile(bak));
    for (const char* own : {"site.DWQ.saving", "site.BAK.previous"})
      EXPECT_EQ(BytesOfFile(dir.filePath(own)), "the user's own");
    EXPECT_EQ(AllFilesIn(dir.path()), (QStringList{"site.BAK", "site.BAK.previous", "site.DWQ", "site.DWQ.saving"}));
  }
}

// Saves the sample project "new" with backup as AArgs[0], pausing while it
// writes (AArgs[1] 0) or after the AArgs[1]-th step.
DWQ_TEST_PART(SaveTheNewSampleWithBackup) {
  const int at = AArgs.value(1).toInt();
  auto p = SampleProject(10);
  p->Name = "new";
  if (at == 0) {
    SetWriteFaultHook([](TWriteStep AStep, const QString&) {
      if (AStep == TWriteStep::Write) TestPartPause();
      return 0;
    });
  }
  int step = 0;
  SetProjectSaveStepHook([&] {
    if (++step == at) TestPartPause();
  });
  SaveProjectFile(*p, AArgs.value(0), true);
}

// A save with backup killed at any moment leaves a whole project under its
// name; what it left beside is removed by the next save.
TEST(SafeSave, WhatAKilledSaveLeftIsRemovedByTheNextSave) {
  for (int at = 0; at <= 3; ++at) {  // 0: while writing, then after each step
    SCOPED_TRACE(at);
    QTemporaryDir dir;
    const QString name = dir.filePath("site.DWQ");
    auto p = SampleProject(10);
    p->Name = "old";
    SaveProjectFile(*p, name, true);
    SaveProjectFile(*p, name, true);
    p->Name = "new";
    TKillableChild save("SaveTheNewSampleWithBackup", {name, QString::number(at)});
    ASSERT_TRUE(save.Paused());
    save.Kill();
    EXPECT_GT(AllFilesIn(dir.path()).size(), 2);
    EXPECT_NO_THROW(OpenProjectFile(name));
    SaveProjectFile(*p, name, true);
    EXPECT_EQ(OpenProjectFile(name)->Name, "new");
    EXPECT_EQ(AllFilesIn(dir.path()), (QStringList{"site.BAK", "site.DWQ"}));
  }
}

// The members of a shapefile set keep their owner, group and mode.
TEST(SafeSave, AShapefileSetKeepsTheRightsOfItsMembers) {
  QTemporaryDir dir;
  TProject p;
  const QString name = ExportedSet(p, dir.path());
  const mode_t modes[] = {0600, 0640, 0604, 0660};
  for (int i = 0; i < kShapeSet.size(); ++i) {
    ASSERT_TRUE(GiveAway(dir.filePath(kShapeSet[i])));
    ASSERT_TRUE(SetMode(dir.filePath(kShapeSet[i]), modes[i]));
  }
  const struct stat old = StatOf(name);
  p.DeleteWell(p.Wells->Item(1));
  ASSERT_TRUE(p.ExportSHP(name));
  for (int i = 0; i < kShapeSet.size(); ++i) {
    const struct stat now = StatOf(dir.filePath(kShapeSet[i]));
    EXPECT_EQ(now.st_mode & 07777, modes[i]) << kShapeSet[i].toStdString();
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);
  }
  EXPECT_EQ(AllFilesIn(dir.path()), kShapeSet);
}

// A folder with something in it under a member's name refuses the whole set
// before anything is written or moved, naming the member.
TEST(SafeSave, AShapefileSetWithAMemberThatIsNoFileIsRefused) {
  TLanguageGuard german(LanguageGerman);
  {
    QTemporaryDir dir;
    TProject p;
    const QString name = ExportedSet(p, dir.path());
    const QString dbf = dir.filePath("wells.dbf");
    ASSERT_TRUE(QFile::remove(dbf));
    ASSERT_TRUE(QDir().mkdir(dbf));
    ASSERT_TRUE(PutFileBytes(QDir(dbf).filePath("inside.txt"), "kept"));
    const QByteArray shp = BytesOfFile(name);
    const QStringList before = EntriesIn(dir.path());
    TPromptsGuard prompts;
    EXPECT_FALSE(p.ExportSHP(name));
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    EXPECT_EQ(prompts.Rec.Entries[0].Text,
              QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Ist ein Verzeichnis").arg(dbf));
    EXPECT_EQ(EntriesIn(dir.path()), before);
    EXPECT_EQ(BytesOfFile(name), shp);
    EXPECT_EQ(EntriesIn(dbf), QStringList{"inside.txt"});
  }
}

// Members that are links are written through like every file; the spatial
// indexes of the earlier geometry go with it.
TEST(SafeSave, AShapefileSetIsWrittenThroughItsLinksAndLosesItsOldIndexes) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("store"));
  TProject p;
  ExportedSet(p, dir.filePath("store"));
  for (const QString& member : kShapeSet)
    ASSERT_TRUE(QFile::link(dir.filePath("store/" + member), dir.filePath(member)));
  for (const char* index : {"wells.qix", "wells.sbn", "wells.sbx", "store/wells.qix"})
    ASSERT_TRUE(PutFileBytes(dir.filePath(index), "old index"));
  p.DeleteWell(p.Wells->Item(1));
  ASSERT_TRUE(p.ExportSHP(dir.filePath("wells.shp")));
  for (const QString& member : kShapeSet) EXPECT_TRUE(QFileInfo(dir.filePath(member)).isSymLink()) << member.toStdString();
  EXPECT_EQ(EntriesIn(dir.path()), (QStringList{"store"} + kShapeSet));
  EXPECT_EQ(EntriesIn(dir.filePath("store")), kShapeSet);
  DBFHandle dbf = DBFOpen(QFile::encodeName(dir.filePath("store/wells.dbf")).constData(), "rb");
  ASSERT_TRUE(dbf);
  EXPECT_EQ(DBFGetRecordCount(dbf), 1);
  DBFClose(dbf);
}

// A set of the longest names the file system takes is written.
TEST(SafeSave, AShapefileSetOfTheLongestNamesIsWritten) {
  for (const QString& base : {QString(251, QLatin1Char('w')), QString(125, QChar(0xE4)) + "w"}) {
    QTemporaryDir dir;
    TProject p;
    PlaceWells(p, {{"B1", 10, 20}});
    TPromptsGuard prompts;
    ASSERT_EQ(QFile::encodeName(base + ".shp").size(), 255);
    EXPECT_TRUE(p.ExportSHP(dir.filePath(base + ".shp")));
    EXPECT_TRUE(prompts.Rec.Entries.empty());
    EXPECT_EQ(AllFilesIn(dir.path()).size(), 4);
  }
}

// As the plain user: shapefile sets in his folder AArgs[0] that he may not write.
DWQ_TEST_PART(ExportASetTheUserMayNotWrite) {
  const QString home = AArgs.value(0);
  TLanguageGuard german(LanguageGerman);
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "folder" : "member");
    const QString dir = QDir(home).filePath(folder ? "folder" : "member");
    ASSERT_TRUE(QDir().mkdir(dir));
    TProject p;
    const QString name = ExportedSet(p, dir);
    const QString dbf = QDir(dir).filePath("wells.dbf");
    const QByteArray before = BytesOfFile(dbf);
    ASSERT_TRUE(SetMode(folder ? dir : dbf, folder ? 0555 : 0444));
    p.DeleteWell(p.Wells->Item(1));
    TPromptsGuard prompts;
    EXPECT_FALSE(p.ExportSHP(name));
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    const QString why = folder ? QStringLiteral("„%1“ konnte nicht geschrieben werden: Der Ordner „%2“ darf "
                                                "nicht beschrieben werden (Keine Berechtigung)")
                                     .arg(name, dir)
                               : QStringLiteral("„%1“ konnte nicht geschrieben werden: Keine Berechtigung").arg(dbf);
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.endsWith(why)) << prompts.Rec.Entries[0].Text.toStdString();
    EXPECT_EQ(BytesOfFile(dbf), before);
    EXPECT_EQ(AllFilesIn(dir), kShapeSet);
    ASSERT_TRUE(SetMode(dir, 0755));
  }
}

// As a plain user: a set in a folder that may not be written, and one with a
// write-protected member, is refused with the reason in the interface
// language and stays as it was.
TEST(SafeSave, AShapefileSetTheUserMayNotWriteIsRefused) {
  TPlainUser plain;
  const bool ran = plain.Run("ExportASetTheUserMayNotWrite", {plain.Path()});
  if (!ran) GTEST_SKIP() << plain.Why().toStdString();
}

// As the user: saves the project AArgs[0], with backup where AArgs[1] is 1,
// while the step AArgs[2] of its write fails (-1: none); AArgs[3]: the reason
// of the refusal, if any.
DWQ_TEST_PART(SaveInASharedFolder) {
  const QString name = AArgs.value(0), reason = AArgs.value(3);
  const bool withBackup = AArgs.value(1) == "1";
  const int fails = AArgs.value(2).toInt();  // the step of the project's write that fails, or -1
  auto p = SampleProject(4);
  TLanguageGuard german(LanguageGerman);
  p->Name = "new";
  SetWriteFaultHook([&](TWriteStep AStep, const QString& ATarget) {
    return fails >= 0 && int(AStep) == fails && ATarget == name ? ENOSPC : 0;
  });
  const QString failure = SaveFailure(*p, name, withBackup);
  SetWriteFaultHook({});
  if (reason.isEmpty()) {
    EXPECT_EQ(failure, QString());
  } else {
    EXPECT_EQ(failure, QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2").arg(name, reason));
  }
}

// Two users share a sticky folder that everybody may write (as /tmp). The
// other user's link under the project's or the backup's name sends no save to
// a file of the user's. A project of the other user that the user may write
// is rewritten in place and stays the other user's (the final rename could
// not replace it there); a new backup is the user's own, open to the
// project's owner. Anything of the other user's under the backup's name,
// which only he may replace there, refuses the save before anything changes,
// naming it. The folder holds nothing afterwards that was not there before
// but the backup (no second names of the other user's files, which nobody but
// him could remove).
TEST(SafeSave, InASharedFolderASaveNeitherFollowsAnotherUsersLinkNorLeavesWhatNobodyCanRemove) {
  TPlainUser users;
  QString shared, own;
  if (!users.SharedFolders(shared, own)) GTEST_SKIP() << "only root can be two users";
  auto p = SampleProject(4);
  const QString precious = QDir(own).filePath("precious.txt");
  const QString name = QDir(shared).filePath("site.DWQ");
  const QString bak = QDir(shared).filePath("site.BAK");
  const QString link = QStringLiteral("Die Verknüpfung „%1“ gehört einem anderen Benutzer des gemeinsamen Ordners "
                                      "und wird nicht verfolgt");
  const QString backupFailed = QStringLiteral("Die Sicherungskopie „%1“ konnte nicht angelegt werden: %2");
  const QString noSpace = QStringLiteral("Kein Platz auf dem Gerät");
  const QString theirsThere =
      backupFailed.arg(bak, QStringLiteral("„%1“ gehört einem anderen Benutzer, und in diesem Ordner darf nur er es "
                                           "ersetzen")
                                .arg(bak));
  constexpr uid_t Theirs = TPlainUser::Nobody, Mine = TPlainUser::Other;
  const struct {
    const char* Name;
    uid_t Project;  // the owner of the project, or of the link under its name
    bool ProjectIsLink;
    int Backup;  // -1: none, else its owner (a link when BackupIsLink)
    bool BackupIsLink;
    bool WithBackup;
    std::optional<TWriteStep> Fails;  // the step of the project's write that fails
    QString Reason;
  } cases[] = {
      {"the other's link as project", Theirs, true, -1, false, false, {}, link.arg(name)},
      {"the other's link as project, with backup", Theirs, true, -1, false, true, {}, link.arg(name)},
      {"the other's link as backup", Mine, false, int(Theirs), true, true, {}, theirsThere},
      {"the other's project", Theirs, false, -1, false, false, {}, {}},
      {"the other's project, a new backup", Theirs, false, -1, false, true, {}, {}},
      {"the other's project, a new backup, the project's rewrite fails", Theirs, false, -1, false, true,
       TWriteStep::Rewrite, noSpace},
      {"the other's project and backup", Theirs, false, int(Theirs), false, true, {}, theirsThere},
      {"the other's backup", Mine, false, int(Theirs), false, true, {}, theirsThere},
      {"the user's project and backup", Mine, false, int(Mine), false, true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    p->Name = "precious";
    SaveProjectFile(*p, precious, false);
    ASSERT_TRUE(TPlainUser::GiveTo(precious, Mine, 0600));
    const QByteArray kept = BytesOfFile(precious);
    p->Name = "old";
    if (c.ProjectIsLink) {
      ASSERT_TRUE(QFile::link(precious, name));
    } else {
      SaveProjectFile(*p, name, false);
    }
    ASSERT_TRUE(TPlainUser::GiveTo(name, c.Project, 0666));
    if (c.Backup >= 0) {
      ASSERT_TRUE(c.BackupIsLink ? QFile::link(precious, bak) : PutFileBytes(bak, "old backup"));
      ASSERT_TRUE(TPlainUser::GiveTo(bak, uid_t(c.Backup), 0666));
    }
    const QStringList before = EntriesIn(shared);
    const QByteArray project = BytesOfFile(name);
    const struct stat projectBefore = StatOf(name), backupBefore = StatOf(bak);
    ASSERT_TRUE(users.RunAs(Mine, "SaveInASharedFolder",
                            {name, QString::number(int(c.WithBackup)),
                             QString::number(c.Fails ? int(*c.Fails) : -1), c.Reason}))
        << users.Why().toStdString();
    EXPECT_EQ(BytesOfFile(precious), kept);
    EXPECT_EQ(EntriesIn(own), QStringList{"precious.txt"});
    if (!c.ProjectIsLink) {
      EXPECT_EQ(StatOf(name).st_uid, c.Project);
      if (c.Project == Theirs) {
        EXPECT_EQ(StatOf(name).st_ino, projectBefore.st_ino);
      }
    }
    if (c.Backup >= 0 && !c.BackupIsLink) {
      EXPECT_EQ(StatOf(bak).st_uid, uid_t(c.Backup));
      if (uid_t(c.Backup) == Theirs) {
        EXPECT_EQ(StatOf(bak).st_ino, backupBefore.st_ino);
      }
    }
    if (c.Reason.isEmpty()) {
      EXPECT_EQ(OpenProjectFile(name)->Name, "new");
      QStringList after = before;
      if (c.WithBackup) {
        EXPECT_EQ(BytesOfFile(bak), project);
        if (!after.contains("site.BAK")) after = QStringList{"site.BAK", "site.DWQ"};
      }
      EXPECT_EQ(EntriesIn(shared), after);
    } else {
      EXPECT_EQ(EntriesIn(shared), before);
      EXPECT_EQ(BytesOfFile(name), project);
      if (c.Backup >= 0 && !c.BackupIsLink) {
        EXPECT_EQ(BytesOfFile(bak), "old backup");
      }
    }
    if (c.WithBackup && c.Backup < 0 && c.Reason.isEmpty()) {
      // The user's new backup of the other's project: the owner may read and replace it.
      EXPECT_EQ(StatOf(bak).st_uid, Mine);
      QByteArray entry(8, '\0');
      qToLittleEndian(quint16(0x02), entry.data());
      qToLittleEndian(quint16(6), entry.data() + 2);
      qToLittleEndian(quint32(Theirs), entry.data() + 4);
      EXPECT_TRUE(AttributeOf(bak, kAclAttribute).contains(entry));
    }
    QFile::remove(name);
    QFile::remove(bak);
  }
}

// As the user: exports the set AArgs[0] without its second well, whose
// .shp AArgs[1] is another user's in a sticky folder; where AArgs[3] is 1
// the member AArgs[2] cannot take its place, and where AArgs[4] is 1 the
// .shp's old content cannot be written back.
DWQ_TEST_PART(ExportIntoAStickyPlace) {
  const QString name = AArgs.value(0), theirs = AArgs.value(1), cpg = AArgs.value(2);
  const bool fails = AArgs.value(3) == "1", writeBackFails = AArgs.value(4) == "1";
  TProject p;
  PlaceSetWells(p);
  TLanguageGuard german(LanguageGerman);
  p.DeleteWell(p.Wells->Item(1));
  int made = 0;  // the .shp's new content, then its write-back
  SetWriteFaultHook([&](TWriteStep AStep, const QString& ATarget) {
    if (writeBackFails && AStep == TWriteStep::Create && ATarget == theirs && ++made == 2) return EIO;
    return fails && AStep == TWriteStep::Rename && ATarget == cpg ? ENOSPC : 0;
  });
  TPromptsGuard prompts;
  EXPECT_EQ(p.ExportSHP(name), !fails);
  SetWriteFaultHook({});
  ASSERT_EQ(prompts.Rec.Entries.size(), fails ? 1u : 0u);
  if (fails) {
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.endsWith(
        QStringLiteral("„%1“ konnte nicht geschrieben werden: Kein Platz auf dem Gerät").arg(cpg) +
        (writeBackFails ? QStringLiteral(". Der alte Inhalt von „%1“ konnte nicht zurückgeschrieben werden")
                              .arg(theirs)
                        : QString())))
        << prompts.Rec.Entries[0].Text.toStdString();
  }
}

// As the user: exports the set AArgs[0], whose member AArgs[1] is another
// user's entry in a sticky folder, which only he may replace.
DWQ_TEST_PART(ExportOverAnotherUsersMember) {
  const QString name = AArgs.value(0), member = AArgs.value(1);
  TProject p;
  PlaceSetWells(p);
  TLanguageGuard german(LanguageGerman);
  TPromptsGuard prompts;
  EXPECT_FALSE(p.ExportSHP(name));
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.endsWith(
      QStringLiteral("„%1“ gehört einem anderen Benutzer, und in diesem Ordner darf nur er es ersetzen").arg(member)))
      << prompts.Rec.Entries[0].Text.toStdString();
}

// The user's set whose .shp is his link into a shared sticky folder, to
// another user's file that he may write: only that file, the name he chose,
// is rewritten in place and stays the other user's; the other members are the
// user's own new names beside it. When a later member cannot take its place,
// the .shp gets its old content back and the new members go. Anything of the
// other user's under a member's name there, which only he may replace,
// refuses the set before anything is made, naming it.
TEST(SafeSave, AShapefileSetLinkedIntoAStickyFolderRewritesOnlyTheChosenFileInPlace) {
  TPlainUser users;
  QString shared, own;
  if (!users.SharedFolders(shared, own)) GTEST_SKIP() << "only root can be two users";
  TProject p;
  ExportedSet(p, shared);
  for (const QString& member : kShapeSet) {
    if (member != "wells.shp") {
      ASSERT_TRUE(QFile::remove(QDir(shared).filePath(member)));
    }
  }
  const QString theirs = QDir(shared).filePath("wells.shp");
  const QString cpg = QDir(shared).filePath("wells.cpg");
  ASSERT_TRUE(TPlainUser::GiveTo(theirs, TPlainUser::Nobody, 0666));
  const QString name = QDir(own).filePath("wells.shp");
  ASSERT_TRUE(QFile::link(theirs, name));
  ASSERT_TRUE(TPlainUser::GiveTo(name, TPlainUser::Other, 0));
  const QByteArray before = BytesOfFile(theirs);
  const struct stat theirsBefore = StatOf(theirs);
  const struct {
    const char* Name;
    bool Fails;           // a later member cannot take its place
    bool WriteBackFails;  // and the .shp's old content cannot be written back
  } runs[] = {{"a later member fails", true, false},
              {"a later member fails, and the write-back as well", true, true},
              {"succeeds", false, false}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.Name);
    ASSERT_TRUE(users.RunAs(TPlainUser::Other, "ExportIntoAStickyPlace",
                            {name, theirs, cpg, QString::number(int(r.Fails)), QString::number(int(r.WriteBackFails))}))
        << users.Why().toStdString();
    EXPECT_EQ(BytesOfFile(theirs) == before, r.Fails && !r.WriteBackFails);
    EXPECT_EQ(StatOf(theirs).st_ino, theirsBefore.st_ino);
    EXPECT_EQ(StatOf(theirs).st_uid, TPlainUser::Nobody);
    EXPECT_EQ(EntriesIn(shared), r.Fails ? QStringList{"wells.shp"} : kShapeSet);
    EXPECT_EQ(EntriesIn(own), QStringList{"wells.shp"});
  }
  for (const QString& member : kShapeSet) {
    if (member != "wells.shp") {
      EXPECT_EQ(StatOf(QDir(shared).filePath(member)).st_uid, TPlainUser::Other);
    }
  }
  DBFHandle written = DBFOpen(QFile::encodeName(QDir(shared).filePath("wells.dbf")).constData(), "rb");
  ASSERT_TRUE(written);
  EXPECT_EQ(DBFGetRecordCount(written), 1);
  DBFClose(written);
  // The other user's link in the shared folder, under the name of a member.
  const QString shx = QDir(shared).filePath("wells.shx");
  ASSERT_TRUE(QFile::remove(shx));
  ASSERT_TRUE(QFile::link(QDir(own).filePath("elsewhere.shx"), shx));
  ASSERT_TRUE(TPlainUser::GiveTo(shx, TPlainUser::Nobody, 0));
  const QByteArray shpBefore = BytesOfFile(theirs);
  const QStringList sharedBefore = EntriesIn(shared);
  ASSERT_TRUE(users.RunAs(TPlainUser::Other, "ExportOverAnotherUsersMember", {name, shx}))
      << users.Why().toStdString();
  EXPECT_TRUE(QFileInfo(shx).isSymLink());
  EXPECT_EQ(BytesOfFile(theirs), shpBefore);
  EXPECT_EQ(EntriesIn(shared), sharedBefore);
}

// As a co-worker: saves the project AArgs[0], which he may write but not
// read, with the backup AArgs[1].
DWQ_TEST_PART(SaveWithABackupThatCannotBeRead) {
  const QString name = AArgs.value(0), bak = AArgs.value(1);
  auto p = SampleProject(4);
  TLanguageGuard german(LanguageGerman);
  p->Name = "new";
  EXPECT_EQ(SaveFailure(*p, name, true),
            QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Die Sicherungskopie „%2“ konnte nicht "
                           "angelegt werden: Keine Berechtigung")
                .arg(name, bak));
}

// A co-worker may write a project but not read it: the system gives him no
// second name of it (fs.protected_hardlinks), and the backup must be a copy,
// which cannot be read. The save fails with that reason, not another one,
// and the project stays as it was.
TEST(SafeSave, ABackupCopyThatCannotBeReadNamesTheSystemsReason) {
  QFile rule(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
  if (!rule.open(QIODevice::ReadOnly) || rule.readAll().trimmed() != "1")
    GTEST_SKIP() << "the system gives second names of every file here";
  TPlainUser users;
  const QString shared = users.Folder("team", 0, 0777);
  if (shared.isEmpty()) GTEST_SKIP() << "only root can be two users";
  auto p = SampleProject(4);
  const QString name = QDir(shared).filePath("site.DWQ");
  p->Name = "old";
  SaveProjectFile(*p, name, false);
  ASSERT_TRUE(TPlainUser::GiveTo(name, TPlainUser::Nobody, 0602));
  const QByteArray before = BytesOfFile(name);
  ASSERT_TRUE(users.RunAs(TPlainUser::Other, "SaveWithABackupThatCannotBeRead",
                          {name, QDir(shared).filePath("site.BAK")})) << users.Why().toStdString();
  EXPECT_EQ(BytesOfFile(name), before);
  EXPECT_EQ(EntriesIn(shared), QStringList{"site.DWQ"});
}

// A co-worker's link under the backup's name AArgs[0], to the user's secret
// AArgs[1].
DWQ_TEST_PART(PutALinkAtTheBackupName) {
  const QByteArray bak = QFile::encodeName(AArgs.value(0)), secret = QFile::encodeName(AArgs.value(1));
  ASSERT_TRUE(::unlink(bak.constData()) == 0 || errno == ENOENT);
  ASSERT_EQ(::symlink(secret.constData(), bak.constData()), 0);
}

// As the user: saves the project AArgs[2] in the folder AArgs[0] with backup
// AArgs[3] while the co-worker passed puts a link to the user's secret AArgs[1]
// under the backup's name; AArgs[4]: the reason of the refusal, if any.
DWQ_TEST_PART(SaveWhileACoWorkerPutsALink) {
  const QString folder = AArgs.value(0), name = AArgs.value(2), bak = AArgs.value(3), reason = AArgs.value(4);
  const struct stat secretStatus = StatOf(AArgs.value(1));
  TCoWorker& coWorker = TCoWorker::Passed();
  auto p = SampleProject(4);
  // The secret's names in the shared folder, at each step of the save.
  const auto secondNames = [&] {
    QStringList names;
    for (const QString& entry : EntriesIn(folder)) {
      const struct stat st = StatOf(QDir(folder).filePath(entry));
      if (st.st_dev == secretStatus.st_dev && st.st_ino == secretStatus.st_ino) names << entry;
    }
    return names;
  };
  int step = 0;
  SetProjectSaveStepHook([&] {
    if (++step == 1) {
      EXPECT_TRUE(coWorker.Act());
    }
    EXPECT_EQ(secondNames(), QStringList()) << "step " << step;
  });
  TLanguageGuard german(LanguageGerman);
  p->Name = "new";
  const QString failure = SaveFailure(*p, name, true);
  SetProjectSaveStepHook({});
  EXPECT_EQ(failure, !reason.isEmpty() ? QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Die "
                                               "Sicherungskopie „%2“ konnte nicht angelegt werden: %3")
                                    .arg(name, bak, reason)
                              : QString());
  EXPECT_EQ(secondNames(), QStringList());
}

// A co-worker who may write the project's folder puts a link to the user's
// secret under the backup's name after the save has looked at that name. The
// backup step acts only on the file it opened, and the secret gets no second
// name in the shared folder at any step, nor is it written. In a group folder
// (setgid) the link is replaced as a name, also where the backup is a copy
// (the co-worker's project, rewritten in place); in a sticky folder the link
// is the co-worker's name, which the system lets nobody else replace, and the
// save is refused. A refused save leaves the project as it was.
TEST(SafeSave, ALinkPutUnderTheBackupNameDuringASaveGivesTheLinkedFileNoSecondName) {
  TPlainUser users;
  QString sticky, own;
  if (!users.SharedFolders(sticky, own)) GTEST_SKIP() << "only root can be two users";
  // The co-worker owns the group folder, and the user writes it through its group.
  const QString group = users.Folder("group", TPlainUser::Nobody, 02775);
  ASSERT_FALSE(group.isEmpty());
  ASSERT_EQ(::chown(QFile::encodeName(group).constData(), TPlainUser::Nobody, TPlainUser::Other), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(group).constData(), 02775), 0);
  const QString secret = QDir(own).filePath("secret.txt");
  ASSERT_TRUE(PutFileBytes(secret, "the user's secret"));
  ASSERT_TRUE(TPlainUser::GiveTo(secret, TPlainUser::Other, 0644));
  const struct {
    const char* Name;
    QString Folder;
    bool OldBackup;  // the user's earlier backup, which the co-worker removes
    uid_t Owner;     // of the project: the co-worker's is rewritten in place, its backup is a copy
    const char* Reason;  // of a refusal
  } cases[] = {
      {"sticky folder", sticky, false, TPlainUser::Other, "Die Operation ist nicht erlaubt"},
      {"group folder", group, false, TPlainUser::Other, nullptr},
      {"group folder with an earlier backup", group, true, TPlainUser::Other, nullptr},
      {"group folder, the co-worker's project", group, false, TPlainUser::Nobody, nullptr},
  };
  auto p = SampleProject(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = QDir(c.Folder).filePath("site.DWQ");
    const QString bak = QDir(c.Folder).filePath("site.BAK");
    p->Name = "old";
    SaveProjectFile(*p, name, false);
    ASSERT_TRUE(TPlainUser::GiveTo(name, c.Owner, 0664));
    ASSERT_EQ(::chown(QFile::encodeName(name).constData(), c.Owner, TPlainUser::Other), 0);
    if (c.OldBackup) {
      ASSERT_TRUE(PutFileBytes(bak, "old backup"));
      ASSERT_TRUE(TPlainUser::GiveTo(bak, TPlainUser::Other, 0664));
    }
    const QByteArray project = BytesOfFile(name);
    TCoWorker coWorker(TPlainUser::Nobody, "PutALinkAtTheBackupName", {bak, secret});
    ASSERT_TRUE(coWorker.Started());
    ASSERT_TRUE(users.RunAs(TPlainUser::Other, "SaveWhileACoWorkerPutsALink",
                            {c.Folder, secret, name, bak, QString::fromUtf8(c.Reason)}, &coWorker))
        << users.Why().toStdString();
    EXPECT_EQ(StatOf(secret).st_nlink, 1u);
    EXPECT_EQ(BytesOfFile(secret), "the user's secret");
    if (c.Reason) {
      EXPECT_EQ(BytesOfFile(name), project);
      EXPECT_TRUE(QFileInfo(bak).isSymLink());
    } else {
      EXPECT_EQ(OpenProjectFile(name)->Name, "new");
      EXPECT_FALSE(QFileInfo(bak).isSymLink());
      EXPECT_EQ(BytesOfFile(bak), project);
    }
    EXPECT_EQ(EntriesIn(c.Folder), (QStringList{"site.BAK", "site.DWQ"}));
    QFile::remove(name);
    QFile::remove(bak);
  }
}

// As the co-worker: saves the project AArgs[0] that the user shares with him,
// with backup where AArgs[1] is 1.
DWQ_TEST_PART(SaveASharedProject) {
  const QString name = AArgs.value(0);
  auto p = SampleProject(4);
  p->Name = "the co-worker's";
  EXPECT_EQ(SaveFailure(*p, name, AArgs.value(1) == "1"), QString());
}

// As the owner: opens the project AArgs[0] that the co-worker saved and saves
// it again, with backup where AArgs[1] is 1.
DWQ_TEST_PART(SaveASharedProjectAgain) {
  const QString name = AArgs.value(0);
  auto p = SampleProject(4);
  EXPECT_EQ(OpenProjectFile(name)->Name, "the co-worker's");
  p->Name = "the owner's again";
  EXPECT_EQ(SaveFailure(*p, name, AArgs.value(1) == "1"), QString());
}

// The user shares a private project with a co-worker by its access control
// list (user:co-worker:rw-). The co-worker's save, with and without backup,
// leaves the project its owner's: the owner, group, mode, list, attributes and
// a second hard link stay, and the owner still opens and saves it.
TEST(SafeSave, ACoWorkersSaveLeavesASharedProjectItsOwners) {
  TPlainUser users;
  const QString team = users.Folder("team", 0, 0777);
  if (team.isEmpty()) GTEST_SKIP() << "only root can be two users";
  auto p = SampleProject(4);
  const QString name = QDir(team).filePath("doc.DWQ");
  const QString link = QDir(team).filePath("doc-link.DWQ");
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    p->Name = "the owner's";
    SaveProjectFile(*p, name, false);
    ASSERT_TRUE(TPlainUser::GiveTo(name, TPlainUser::Nobody, 0600));
    if (!SetAttribute(name, kAclAttribute, AclSharingWith(TPlainUser::Other)))
      GTEST_SKIP() << "the file system takes no access control lists here";
    ASSERT_TRUE(SetAttribute(name, "user.origin", "site survey"));
    ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(link).constData()), 0);
    const struct stat before = StatOf(name);
    ASSERT_TRUE(users.RunAs(TPlainUser::Other, "SaveASharedProject", {name, QString::number(int(backup))}))
        << users.Why().toStdString();
    const struct stat now = StatOf(name);
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(now.st_uid, TPlainUser::Nobody);
    EXPECT_EQ(now.st_gid, before.st_gid);
    EXPECT_EQ(now.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(now.st_nlink, 2u);
    EXPECT_EQ(AttributeOf(name, kAclAttribute), AclSharingWith(TPlainUser::Other));
    EXPECT_EQ(AttributeOf(name, "user.origin"), "site survey");
    EXPECT_EQ(OpenProjectFile(link)->Name, "the co-worker's");
    ASSERT_TRUE(users.RunAs(TPlainUser::Nobody, "SaveASharedProjectAgain", {name, QString::number(int(backup))}))
        << users.Why().toStdString();
    EXPECT_EQ(OpenProjectFile(name)->Name, "the owner's again");
    if (backup) {
      EXPECT_EQ(OpenProjectFile(QDir(team).filePath("doc.BAK"))->Name, "the co-worker's");
    }
    EXPECT_EQ(EntriesIn(team), backup ? (QStringList{"doc-link.DWQ", "doc.BAK", "doc.DWQ"})
                                      : (QStringList{"doc-link.DWQ", "doc.DWQ"}));
    for (const QString& f : EntriesIn(team)) QFile::remove(QDir(team).filePath(f));
  }
}

// The owner opens his shared project after a co-worker's save of it was
// killed: he gets it as it was and is told so once; his save with backup
// then keeps it as the backup.
DWQ_TEST_PART(OpenWhatACoWorkersKilledSaveLeft) {
  const QString name = AArgs.value(0);
  TLanguageGuard english(LanguageEnglish);
  TPromptsGuard prompts;
  EXPECT_EQ(OpenProjectFile(name)->Name, "the owner's");
  EXPECT_EQ(prompts.Rec.Texts(),
            QStringList{QStringLiteral("The last save of \"%1\" did not finish. The file is as it was before it.")
                            .arg(name)});
  auto p = SampleProject(4000);
  p->Name = "the owner's again";
  EXPECT_EQ(SaveFailure(*p, name, true), QString());
  EXPECT_EQ(prompts.Rec.Texts().size(), 1);
}

DWQ_TEST_PART(SaveTheSharedProjectAgain) {
  auto p = SampleProject(4000);
  p->Name = "the co-worker's again";
  EXPECT_EQ(SaveFailure(*p, AArgs.value(0), false), QString());
}

// The co-worker's save with backup of the shared project AArgs[0], paused
// in its rewrite of the file.
DWQ_TEST_PART(SaveTheSharedProjectPausedInTheRewrite) {
  SetWriteFaultHook([](TWriteStep AStep, const QString&) {
    if (AStep == TWriteStep::Rewrite) TestPartPause();
    return 0;
  });
  auto p = SampleProject(4000);
  p->Name = "the co-worker's";
  EXPECT_EQ(SaveFailure(*p, AArgs.value(0), true), QString());
}

// The co-worker's save of a shared project, killed while it rewrites the
// file, leaves a journal: the owner's next open gives his project as it was
// and says so once, his next save keeps it as the backup, and the
// co-worker's next save then succeeds.
TEST(SafeSave, AProjectWhoseCoWorkersSaveWasKilledOpensAsItWasBefore) {
  TPlainUser users;
  const QString team = users.Folder("team", 0, 0777);
  if (team.isEmpty()) GTEST_SKIP() << "only root can be two users";
  auto p = SampleProject(4000);  // more than one piece of the rewrite
  const QString name = QDir(team).filePath("doc.DWQ");
  p->Name = "the owner's";
  SaveProjectFile(*p, name, false);
  ASSERT_TRUE(TPlainUser::GiveTo(name, TPlainUser::Nobody, 0600));
  if (!SetAttribute(name, kAclAttribute, AclSharingWith(TPlainUser::Other)))
    GTEST_SKIP() << "the file system takes no access control lists here";
  const QByteArray old = BytesOfFile(name);
  {
    TKillableChild save("SaveTheSharedProjectPausedInTheRewrite", {name}, TPlainUser::Other);
    ASSERT_TRUE(save.Paused());
    save.Kill();
  }
  ASSERT_TRUE(users.RunAs(TPlainUser::Nobody, "OpenWhatACoWorkersKilledSaveLeft", {name})) << users.Why().toStdString();
  EXPECT_EQ(BytesOfFile(QDir(team).filePath("doc.BAK")), old);
  EXPECT_EQ(OpenProjectFile(name)->Name, "the owner's again");
  // The co-worker's next save removes what his killed one left.
  ASSERT_TRUE(users.RunAs(TPlainUser::Other, "SaveTheSharedProjectAgain", {name})) << users.Why().toStdString();
  EXPECT_EQ(OpenProjectFile(name)->Name, "the co-worker's again");
  EXPECT_EQ(EntriesIn(team), (QStringList{"doc.BAK", "doc.DWQ"}));
}

// Whatever stands under the backup's name or a member's name beside the .shp
// (names the program derives) is replaced as a name, never followed or
// written into: the file a link or a second name leads to stays as it was,
// and the backup or member is a file of its own.
TEST(SafeSave, WhatStandsUnderADerivedNameIsReplacedAsANameNeverFollowed) {
  const struct {
    const char* Name;
    std::function<bool(const QByteArray& AName, const QByteArray& ASecret)> Put;
  } what[] = {
      {"a link", [](const QByteArray& n, const QByteArray& s) { return ::symlink(s.constData(), n.constData()) == 0; }},
      {"a dangling link", [](const QByteArray& n, const QByteArray& s) { return ::symlink((s + ".none").constData(), n.constData()) == 0; }},
      {"a second name", [](const QByteArray& n, const QByteArray& s) { return ::link(s.constData(), n.constData()) == 0; }},
      {"a FIFO", [](const QByteArray& n, const QByteArray&) { return ::mkfifo(n.constData(), 0644) == 0; }},
      {"an empty folder", [](const QByteArray& n, const QByteArray&) { return ::mkdir(n.constData(), 0755) == 0; }},
  };
  for (const auto& w : what) {
    for (const bool member : {false, true}) {
      SCOPED_TRACE(w.Name);
      SCOPED_TRACE(member ? "a member" : "the backup");
      QTemporaryDir dir;
      const QString secret = dir.filePath("secret.txt");
      ASSERT_TRUE(PutFileBytes(secret, "the user's secret"));
      auto p = member ? std::make_unique<TProject>() : SampleProject(4);
      p->Name = "old";
      const QString name = member ? ExportedSet(*p, dir.path()) : dir.filePath("site.DWQ");
      if (!member) SaveProjectFile(*p, name, false);
      const QString derived = dir.filePath(member ? "wells.dbf" : "site.BAK");
      const QByteArray previous = BytesOfFile(member ? derived : name);
      QFile::remove(derived);
      ASSERT_TRUE(w.Put(QFile::encodeName(derived), QFile::encodeName(secret)));
      p->Name = "new";
      if (member) {
        p->DeleteWell(p->Wells->Item(1));
        TPromptsGuard prompts;
        EXPECT_TRUE(p->ExportSHP(name));
        EXPECT_TRUE(prompts.Rec.Entries.empty());
        ASSERT_TRUE(S_ISREG(StatOf(derived).st_mode));
        DBFHandle dbf = DBFOpen(QFile::encodeName(derived).constData(), "rb");
        ASSERT_TRUE(dbf);
        EXPECT_EQ(DBFGetRecordCount(dbf), 1);
        DBFClose(dbf);
      } else {
        EXPECT_EQ(SaveFailure(*p, name, true), QString());
        ASSERT_TRUE(S_ISREG(StatOf(derived).st_mode));
        EXPECT_EQ(BytesOfFile(derived), previous);
      }
      EXPECT_EQ(BytesOfFile(secret), "the user's secret");
      EXPECT_EQ(StatOf(secret).st_nlink, 1u);
      EXPECT_EQ(EntriesIn(dir.path()), QStringList{"secret.txt"} + (member ? kShapeSet : QStringList{"site.BAK", "site.DWQ"}));
    }
  }
}

// As the user: saves the project AArgs[0] with backup, or exports the set
// AArgs[0] without its second well where AArgs[2] is 1, while something of
// another user's stands under the derived name AArgs[1]; where AArgs[3] is 1
// it is replaced, else the save is refused naming it.
DWQ_TEST_PART(SaveOverADerivedName) {
  const QString name = AArgs.value(0), derived = AArgs.value(1);
  const bool member = AArgs.value(2) == "1", replaced = AArgs.value(3) == "1";
  TLanguageGuard german(LanguageGerman);
  const QString refusal =
      QStringLiteral("„%1“ gehört einem anderen Benutzer, und in diesem Ordner darf nur er es ersetzen").arg(derived);
  TProject p;
  p.Name = "new";
  if (member) {
    PlaceSetWells(p);
    p.DeleteWell(p.Wells->Item(1));
    TPromptsGuard prompts;
    EXPECT_EQ(p.ExportSHP(name), replaced);
    ASSERT_EQ(prompts.Rec.Entries.size(), replaced ? 0u : 1u);
    if (!replaced) {
      EXPECT_TRUE(prompts.Rec.Entries[0].Text.endsWith(
          QStringLiteral("„%1“ konnte nicht geschrieben werden: %2").arg(derived, refusal)))
          << prompts.Rec.Entries[0].Text.toStdString();
    }
  } else {
    EXPECT_EQ(SaveFailure(p, name, true),
              replaced ? QString()
                       : QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Die Sicherungskopie „%2“ "
                                        "konnte nicht angelegt werden: %3")
                             .arg(name, derived, refusal));
  }
}

// A co-worker's link to the user's private file, or a second name of a file of
// the co-worker's that the user may write, under the backup's or a member's
// name: in a group folder (setgid, both in its group) and in the user's own
// folder it is replaced as a name; in a sticky folder, where only its owner
// may replace it, the save is refused before anything changes, naming it. The
// file the name leads to is never written.
TEST(SafeSave, WhatACoWorkerPutsUnderADerivedNameIsReplacedWhereTheUserMayRemoveItAndRefusedElsewhere) {
  TPlainUser users;
  QString sticky, own;
  if (!users.SharedFolders(sticky, own)) GTEST_SKIP() << "only root can be two users";
  constexpr uid_t Mine = TPlainUser::Other, CoWorker = TPlainUser::Nobody;
  const QString group = users.Folder("group", CoWorker, 02775);
  ASSERT_FALSE(group.isEmpty());
  ASSERT_EQ(::chown(QFile::encodeName(group).constData(), CoWorker, TPlainUser::Team), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(group).constData(), 02775), 0);
  const QString secret = QDir(own).filePath("secret.txt");
  ASSERT_TRUE(PutFileBytes(secret, "the user's secret"));
  ASSERT_TRUE(TPlainUser::GiveTo(secret, Mine, 0600));
  const QString theirs = users.FilePath("theirs.txt");
  ASSERT_TRUE(PutFileBytes(theirs, "the co-worker's file"));
  ASSERT_TRUE(TPlainUser::GiveTo(theirs, CoWorker, 0666));
  const struct {
    const char* Name;
    QString Folder;
    uid_t Planter;  // who put the link there
    bool Replaced;
  } cases[] = {{"group folder", group, CoWorker, true},
               {"sticky folder", sticky, CoWorker, false},
               {"own folder", own, Mine, true}};
  for (const auto& c : cases) {
    for (const bool link : {true, false}) {
      for (const bool member : {false, true}) {
        SCOPED_TRACE(c.Name);
        SCOPED_TRACE(link ? "a link" : "a second name");
        SCOPED_TRACE(member ? "a member" : "the backup");
        TProject p;
        p.Name = "old";
        const QString name = member ? ExportedSet(p, c.Folder) : QDir(c.Folder).filePath("site.DWQ");
        if (!member) SaveProjectFile(p, name, false);
        const QString derived = QDir(c.Folder).filePath(member ? "wells.dbf" : "site.BAK");
        const QStringList names = member ? kShapeSet : QStringList{"site.DWQ"};
        for (const QString& n : names) ASSERT_TRUE(TPlainUser::GiveTo(QDir(c.Folder).filePath(n), Mine, 0664));
        QFile::remove(derived);
        if (link) {
          ASSERT_TRUE(QFile::link(secret, derived));
          ASSERT_EQ(::lchown(QFile::encodeName(derived).constData(), c.Planter, TPlainUser::Team), 0);
        } else {
          ASSERT_EQ(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(derived).constData()), 0);
        }
        const QByteArray before = BytesOfFile(name);
        ASSERT_TRUE(users.RunAs(TPartAccount(Mine).InGroup(TPlainUser::Team), "SaveOverADerivedName",
                                {name, derived, QString::number(int(member)), QString::number(int(c.Replaced))}))
            << users.Why().toStdString();
        EXPECT_EQ(BytesOfFile(secret), "the user's secret");
        EXPECT_EQ(StatOf(secret).st_nlink, 1u);
        EXPECT_EQ(BytesOfFile(theirs), "the co-worker's file");
        EXPECT_EQ(StatOf(theirs).st_nlink, link || c.Replaced ? 1u : 2u);
        EXPECT_EQ(QFileInfo(derived).isSymLink(), link && !c.Replaced);
        if (c.Replaced) {
          EXPECT_TRUE(S_ISREG(StatOf(derived).st_mode));
          EXPECT_EQ(StatOf(derived).st_uid, Mine);
          if (!member) {
            EXPECT_EQ(BytesOfFile(derived), before);
          }
        } else {
          EXPECT_EQ(BytesOfFile(name), before);
        }
        for (const QString& n : names + QStringList{QFileInfo(derived).fileName()})
          QFile::remove(QDir(c.Folder).filePath(n));
      }
    }
  }
}

DWQ_TEST_PART(SaveTheSharedProjectWithBackup) {
  auto p = SampleProject(4);
  p->Name = "the co-worker's";
  EXPECT_EQ(SaveFailure(*p, AArgs.value(0), true), QString());
}

// None of the files AArgs can be opened for reading.
DWQ_TEST_PART(ReadNoneOf) {
  for (const QString& f : AArgs) {
    QFile file(f);
    EXPECT_FALSE(file.open(QIODevice::ReadOnly)) << f.toStdString();
  }
}

DWQ_TEST_PART(OpenTheOwnersBackup) { EXPECT_EQ(OpenProjectFile(AArgs.value(0))->Name, "the owner's"); }

// The owner's private project (0600) is shared with a co-worker by its
// access control list only. The co-worker saves it with backup; a third user
// in the co-worker's group reads neither the project nor the backup, which
// the owner still reads.
TEST(SafeSave, ACoWorkersBackupIsOpenToNobodyWhoCouldNotOpenTheProject) {
  TPlainUser users;
  constexpr uid_t Owner = TPlainUser::Nobody, CoWorker = TPlainUser::Other;
  const QString team = users.Folder("team", Owner, 02775);
  if (team.isEmpty()) GTEST_SKIP() << "only root can be two users";
  ASSERT_EQ(::chown(QFile::encodeName(team).constData(), Owner, TPlainUser::Team), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 02775), 0);
  auto p = SampleProject(4);
  const QString name = QDir(team).filePath("site.DWQ");
  const QString bak = QDir(team).filePath("site.BAK");
  p->Name = "the owner's";
  SaveProjectFile(*p, name, false);
  ASSERT_EQ(::chown(QFile::encodeName(name).constData(), Owner, TPlainUser::Team), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0600), 0);
  if (!SetAttribute(name, kAclAttribute, AclSharingWith(CoWorker)))
    GTEST_SKIP() << "the file system takes no access control lists here";
  ASSERT_TRUE(users.RunAs(TPartAccount(CoWorker).InGroup(TPlainUser::Team), "SaveTheSharedProjectWithBackup", {name}))
      << users.Why().toStdString();
  ASSERT_EQ(StatOf(bak).st_uid, CoWorker);
  ASSERT_TRUE(users.RunAs(TPartAccount(TPlainUser::Third).InGroup(TPlainUser::Team), "ReadNoneOf", {name, bak}))
      << users.Why().toStdString();
  ASSERT_TRUE(users.RunAs(Owner, "OpenTheOwnersBackup", {bak})) << users.Why().toStdString();
}

// The final rename of a save with backup fails (a full disk), and so does the
// rename that gives the older backup its name back: the older backup is kept
// under a name of its own, which the message names and the next save leaves.
// The same for the members of a shapefile set.
TEST(SafeSave, AnOlderFileThatCannotGetItsNameBackIsKeptAndNamed) {
  TLanguageGuard german(LanguageGerman);
  QTemporaryDir dir;
  const QString name = dir.filePath("site.DWQ");
  const QString bak = dir.filePath("site.BAK");
  auto p = SampleProject(4);
  p->Name = "v0";
  SaveProjectFile(*p, name, false);
  p->Name = "v1";
  SaveProjectFile(*p, name, true);
  ASSERT_EQ(OpenProjectFile(bak)->Name, "v0");
  const QString cpg = dir.filePath("wells.cpg");
  const auto failing = [&](TWriteStep AStep, const QString& ATarget) {
    if (AStep == TWriteStep::Rename && (ATarget == name || ATarget == cpg)) return ENOSPC;
    return AStep == TWriteStep::Restore ? EIO : 0;
  };
  SetWriteFaultHook(failing);
  p->Name = "v2";
  const QString failure = SaveFailure(*p, name, true);
  SetWriteFaultHook({});
  const QString said = QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Kein Platz auf dem Gerät; der "
                                      "alte Inhalt von „%2“ liegt in „")
                           .arg(name, bak);
  ASSERT_TRUE(failure.startsWith(said) && failure.endsWith(QStringLiteral("“"))) << failure.toStdString();
  const QString kept = failure.mid(said.size()).chopped(1);
  EXPECT_EQ(OpenProjectFile(kept)->Name, "v0");
  EXPECT_EQ(OpenProjectFile(name)->Name, "v1");
  p->Name = "v3";
  SaveProjectFile(*p, name, true);
  EXPECT_EQ(OpenProjectFile(kept)->Name, "v0");

  TProject set;
  const QString shp = ExportedSet(set, dir.path());
  std::map<QString, QByteArray> earlier;
  for (const char* member : {"wells.shp", "wells.shx", "wells.dbf"})
    earlier[dir.filePath(member)] = BytesOfFile(dir.filePath(member));
  set.DeleteWell(set.Wells->Item(1));
  SetWriteFaultHook(failing);
  TPromptsGuard prompts;
  EXPECT_FALSE(set.ExportSHP(shp));
  SetWriteFaultHook({});
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  const QString text = prompts.Rec.Entries[0].Text;
  for (const auto& [member, bytes] : earlier) {
    SCOPED_TRACE(member.toStdString());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("der alte Inhalt von „%1“ liegt in „([^“]+)“")
                               .arg(QRegularExpression::escape(member)))
            .match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(BytesOfFile(m.captured(1)), bytes);
  }
}
