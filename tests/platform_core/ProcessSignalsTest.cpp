// A save that runs into the process's file-size limit fails with an error
// instead of ending the program; the old file stays.
#include "model/ProjectObj.h"
#include "platform/core/Errors.h"
#include "platform/core/ProcessSignals.h"
#include "platform/core/SafeWrite.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray FileBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(ProcessSignals, FileSizeLimitMakesTheSaveFailInsteadOfEndingTheProgram) {
  QTemporaryDir dir;
  const QString name = dir.filePath("site.DWQ");
  TProject project;
  for (int i = 0; i < 40; ++i) project.CreateDWQ();
  project.Name = "old";
  SaveProjectFile(project, name, false);
  const QByteArray before = FileBytes(name);
  ASSERT_GT(before.size(), 8192);
  project.Name = "new";
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    // The limit is set in a child process, which reports what the save did by
    // its exit code: 0 refused with an error, 1 saved, 2 another exception.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      IgnoreFileSizeLimitSignal();
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      int code = 1;
      try {
        SaveProjectFile(project, name, backup);
      } catch (const EDwqError& e) {
        code = e.Message().contains(SystemErrorText(EFBIG)) ? 0 : 2;
      } catch (...) {
        code = 2;
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileBytes(name), before);
  }
}
