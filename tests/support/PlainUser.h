#pragma once
// Runs a part of a test as a plain user: what root may do and a user may not
// (write a write-protected file, make a file in a folder without write
// permission) can only be seen so. Run as a plain user, the part runs at once;
// run as root (as CI runs), it runs in a child process that drops to the
// unprivileged user "nobody" (65534), in a folder of its own and with settings
// of its own, and its failures become failures of the test in the parent. Where neither works, Run says why
// and the test skips. A test of two users (one sharing a folder with the
// other) runs a part as a second plain user (Other) with RunAs; only root can
// be two users, so elsewhere RunAs says why and the test skips.
#include "platform/core/SettingsStore.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TPlainUser {
public:
  static constexpr uid_t Nobody = 65534;
  // A second plain user: an id that needs no entry in the user database.
  static constexpr uid_t Other = 65533;
  // A third one, and a group that users share (RunAs).
  static constexpr uid_t Third = 65532;
  static constexpr gid_t Team = 65530;

  // A folder the plain user owns (a child of a temporary folder).
  TPlainUser() {
    if (!FDir.isValid()) {
      FWhy = QStringLiteral("no temporary folder");
      return;
    }
    FPath = QDir(FDir.path()).filePath(QStringLiteral("plain"));
    if (!QDir().mkdir(FPath)) FWhy = QStringLiteral("the folder cannot be made");
    if (::geteuid() != 0 || !FWhy.isEmpty()) return;
    // The plain user passes through the temporary folder into his own.
    FSettings = QDir(FDir.path()).filePath(QStringLiteral("settings"));
    const QByteArray outer = QFile::encodeName(FDir.path()), inner = QFile::encodeName(FPath),
                     settings = QFile::encodeName(FSettings);
    if (!QDir().mkdir(FSettings) || ::chmod(outer.constData(), 0711) != 0 ||
        ::chmod(settings.constData(), 01777) != 0 ||
        ::chown(inner.constData(), Nobody, Nobody) != 0 || ::chown(settings.constData(), Nobody, Nobody) != 0)
      FWhy = QStringLiteral("the folder cannot be given to the plain user (%1)")
                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
  }

  // The plain user's folder, and a name in it.
  const QString& Path() const { return FPath; }
  QString FilePath(const QString& AName) const { return QDir(FPath).filePath(AName); }
  bool AsRoot() const { return ::geteuid() == 0; }
  // A new folder AName in the plain user's folder that belongs to AUser and
  // has the mode AMode; empty when it cannot be made (only root can).
  QString Folder(const QString& AName, uid_t AUser, mode_t AMode) const {
    const QString path = FilePath(AName);
    if (!QDir().mkdir(path) || !GiveTo(path, AUser, AMode)) return {};
    return path;
  }
  // For a test of two users: a folder every user shares (root's, sticky and
  // open to all, as /tmp) and the second user's own folder. False where only
  // one user can be.
  bool SharedFolders(QString& AShared, QString& AOwn) const {
    AShared = Folder(QStringLiteral("shared"), 0, 01777);
    AOwn = Folder(QStringLiteral("own"), Other, 0700);
    return !AShared.isEmpty() && !AOwn.isEmpty();
  }
  // Gives the file, folder or link AName to AUser with the mode AMode (a link
  // keeps its own); only root can.
  static bool GiveTo(const QString& AName, uid_t AUser, mode_t AMode) {
    const QByteArray native = QFile::encodeName(AName);
    struct stat st {};
    return ::lchown(native.constData(), AUser, AUser) == 0 && ::lstat(native.constData(), &st) == 0 &&
           (S_ISLNK(st.st_mode) || ::chmod(native.constData(), AMode) == 0);
  }

  // Runs APart as the plain user. False when it could not run there; Why()
  // then says why (for GTEST_SKIP).
  bool Run(const std::function<void()>& APart) {
    if (!FWhy.isEmpty()) return false;
    if (!AsRoot()) {
      APart();
      return true;
    }
    return RunAsUser(Nobody, APart);
  }
  // Runs APart as the plain user AUser (Nobody, Other or Third) in a child
  // process, in the group AGroup (by default the group of the user's own id);
  // only root can. False when it could not run; Why() then says why.
  bool RunAs(uid_t AUser, const std::function<void()>& APart, gid_t AGroup = gid_t(-1)) {
    if (!FWhy.isEmpty()) return false;
    if (!AsRoot()) return Fail("only root can act as two users");
    return RunAsUser(AUser, APart, AGroup);
  }
  const QString& Why() const { return FWhy; }

private:
  bool RunAsUser(uid_t AUser, const std::function<void()>& APart, gid_t AGroup = gid_t(-1)) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return Fail("no pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      return Fail("no child process");
    }
    if (pid == 0) {
      ::close(pipeFds[0]);
      SetSettingsRoot(FSettings);
      RunInChild(AUser, AGroup == gid_t(-1) ? gid_t(AUser) : AGroup, APart, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      report.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (report.startsWith("refused\n")) return Fail(report.mid(8).constData());
    for (const QByteArray& line : report.split('\n')) {
      const QList<QByteArray> f = line.split('\t');
      if (f.size() == 3)
        ADD_FAILURE_AT(QByteArray::fromBase64(f[0]).constData(), f[1].toInt())
            << QByteArray::fromBase64(f[2]).toStdString() << "\n(as the plain user)";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ADD_FAILURE() << "the plain user's part ended abnormally (status " << status << ")";
    return true;
  }

  bool Fail(const char* AWhy) {
    FWhy = QString::fromLocal8Bit(AWhy);
    return false;
  }

  [[noreturn]] static void RunInChild(uid_t AUser, gid_t AGroup, const std::function<void()>& APart, int AOut) {
    const auto put = [AOut](const QByteArray& AText) {
      for (qsizetype at = 0; at < AText.size();) {
        const ssize_t n = ::write(AOut, AText.constData() + at, size_t(AText.size() - at));
        if (n <= 0) break;
        at += n;
      }
    };
    if (::setgroups(0, nullptr) != 0 || ::setgid(AGroup) != 0 || ::setuid(AUser) != 0 || ::geteuid() != AUser) {
      put("refused\nthe test cannot drop to a plain user: " + QByteArray(std::strerror(errno)));
      ::_exit(0);
    }
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      try {
        APart();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "exception: " << e.what();
      } catch (...) {
        ADD_FAILURE() << "an unknown exception";
      }
    }
    for (int i = 0; i < results.size(); ++i) {
      const testing::TestPartResult& r = results.GetTestPartResult(i);
      if (!r.failed()) continue;
      put(QByteArray(r.file_name() ? r.file_name() : "?").toBase64() + '\t' + QByteArray::number(r.line_number()) +
          '\t' + QByteArray(r.message()).toBase64() + '\n');
    }
    ::close(AOut);
    ::_exit(0);
  }

  QTemporaryDir FDir;
  QString FPath;
  QString FSettings;
  QString FWhy;
};

// A second user's process that waits in the background and runs its part each
// time a test asks it to (Act), as the plain user AUser: what a co-worker does
// in the middle of another user's save, at a seam of it. Act may be called
// from a child process of the test (a part that RunAs runs), since the child
// shares the process's pipes. Only root can start it; elsewhere Started() is
// false.
class TCoWorker {
public:
  TCoWorker(uid_t AUser, std::function<bool()> APart) {
    if (::geteuid() != 0 || ::pipe(FAsk) != 0) return;
    if (::pipe(FDone) != 0) {
      CloseAll();
      return;
    }
    std::fflush(nullptr);
    FPid = ::fork();
    if (FPid < 0) {
      CloseAll();
      return;
    }
    if (FPid == 0) {
      ::close(FAsk[1]);
      ::close(FDone[0]);
      const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(AUser) == 0 && ::setuid(AUser) == 0;
      for (char c; ::read(FAsk[0], &c, 1) == 1;) {
        const char done = dropped && APart() ? '1' : '0';
        if (::write(FDone[1], &done, 1) != 1) break;
      }
      ::_exit(0);
    }
    ::close(FAsk[0]);
    ::close(FDone[1]);
    FAsk[0] = FDone[1] = -1;
  }
  ~TCoWorker() {
    CloseAll();
    int status = 0;
    if (FPid > 0)
      while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
      }
  }
  TCoWorker(const TCoWorker&) = delete;
  TCoWorker& operator=(const TCoWorker&) = delete;

  bool Started() const { return FPid > 0; }
  // Runs the part once and waits until it is done; whether it succeeded.
  bool Act() {
    char c = 'a';
    return Started() && ::write(FAsk[1], &c, 1) == 1 && ::read(FDone[0], &c, 1) == 1 && c == '1';
  }

private:
  void CloseAll() {
    for (int* fd : {&FAsk[0], &FAsk[1], &FDone[0], &FDone[1]})
      if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
      }
  }

  int FAsk[2] = {-1, -1};
  int FDone[2] = {-1, -1};
  pid_t FPid = -1;
};
