// A save that runs into the process's file-size limit fails with an error
// instead of ending the program; the old file stays.
#include "model/ProjectObj.h"
#include "platform/core/Errors.h"
#include "platform/core/ProcessSignals.h"
#include "platform/core/SafeWrite.h"

#include "support/TestPart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

namespace {
QByteArray FileBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The project of the test: 40 tests more than a new one's, named AName.
void FillProject(TProject& AProject, const QString& AName) {
  for (int i = 0; i < 40; ++i) AProject.CreateDWQ();
  AProject.Name = AName;
}
}  // namespace

// Saves the project "new" as AArgs[0] (with backup where AArgs[1] is "backup")
// under a file-size limit: the save is refused with the system's reason, and
// the process goes on.
DWQ_TEST_PART(SaveUnderAFileSizeLimit) {
  TProject project;
  FillProject(project, "new");
  IgnoreFileSizeLimitSignal();
  const rlimit limit{4096, 4096};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  try {
    SaveProjectFile(project, AArgs.value(0), AArgs.value(1) == "backup");
    ADD_FAILURE() << "the save succeeded";
  } catch (const EDwqError& e) {
    EXPECT_TRUE(e.Message().contains(SystemErrorText(EFBIG))) << e.Message().toStdString();
  }
}

TEST(ProcessSignals, FileSizeLimitMakesTheSaveFailInsteadOfEndingTheProgram) {
  QTemporaryDir dir;
  const QString name = dir.filePath("site.DWQ");
  TProject project;
  FillProject(project, "old");
  SaveProjectFile(project, name, false);
  const QByteArray before = FileBytes(name);
  ASSERT_GT(before.size(), 8192);
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    // The limit is set in a process of its own; a signal that ended it would
    // be a failure here.
    TPartProcess save({QStringLiteral("SaveUnderAFileSizeLimit"), {name, backup ? "backup" : ""}});
    EXPECT_TRUE(save.Finish()) << save.Why().toStdString();
    EXPECT_EQ(FileBytes(name), before);
  }
}
