#pragma once
// Runs a part of a test (DWQ_TEST_PART) as a plain user: what root may do and
// a user may not (write a write-protected file, make a file in a folder
// without write permission) can only be seen so. Run as a plain user, the part
// runs at once; run as root (as CI runs), it runs in a part process that drops
// to the unprivileged user "nobody" (65534), in a folder of its own and with
// settings of its own, and its failures become failures of the test. Where
// neither works, Run says why and the test skips. A test of two users (one
// sharing a folder with the other) runs a part as a second plain user (Other)
// with RunAs; only root can be two users, so elsewhere RunAs says why and the
// test skips.
#include "support/TestPart.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// A second user's process that waits in the background and runs its part
// each time a test asks it to (Act), as the account AUser: what a co-worker
// does in the middle of another user's save, at a seam of it. A part that
// TPlainUser::RunAs runs with the co-worker asks it through Passed(). Another
// user than the test's own needs root; elsewhere Started() is false.
class TCoWorker {
public:
  TCoWorker(const TPartAccount& AUser, const char* APart, const QStringList& AArgs = {}) {
    TPartProcess::TLaunch launch{QString::fromLatin1(APart), AArgs, AUser};
    FLink = StartPartWithSocket(FProcess, launch, &TPartProcess::TLaunch::Serve);
  }
  // Its failures become the test's when it ends.
  ~TCoWorker() {
    Close();
    if (FProcess) FProcess->Finish();
  }
  TCoWorker(const TCoWorker&) = delete;
  TCoWorker& operator=(const TCoWorker&) = delete;

  bool Started() const { return FLink >= 0; }
  // Runs the part once and waits until it is done; whether it ran without a
  // failure. A co-worker that has ended answers false (no SIGPIPE).
  bool Act() {
    char c = 'a';
    return Started() && ::send(FLink, &c, 1, MSG_NOSIGNAL) == 1 && ::recv(FLink, &c, 1, 0) == 1 && c == '1';
  }

  // In a part process: the co-worker that the test passed to it (Started()
  // is false where none was).
  static TCoWorker& Passed() {
    static TCoWorker passed(PassedToTestPart());
    return passed;
  }
  // Lets a part process that is being launched ask this co-worker.
  void PassTo(TPartProcess::TLaunch& ALaunch) const {
    if (!Started()) return;
    ALaunch.Pass.push_back(FLink);
    ALaunch.PassText = QByteArray::number(FLink);
  }

private:
  explicit TCoWorker(const QByteArray& APassed) {
    bool ok = false;
    const int fd = APassed.toInt(&ok);
    if (ok) FLink = fd;
  }

  void Close() {
    if (FLink >= 0) ::close(FLink);
    FLink = -1;
  }

  int FLink = -1;
  std::optional<TPartProcess> FProcess;
};

class TPlainUser {
public:
  static constexpr uid_t Nobody = 65534;
  // A second plain user: an id that needs no entry in the user database.
  static constexpr uid_t Other = 65533;
  // A third one, and a group that users share (TPartAccount's Group).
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

  // Runs the part APart (DWQ_TEST_PART) with AArgs as the plain user. False
  // when it could not run there; Why() then says why (for GTEST_SKIP).
  bool Run(const char* APart, const QStringList& AArgs = {}) {
    if (!FWhy.isEmpty()) return false;
    if (!AsRoot()) {
      RunTestPartHere(APart, AArgs);
      return true;
    }
    return RunAsUser(Nobody, APart, AArgs, nullptr);
  }
  // Runs the part APart as the plain user of AUser (Nobody or Other, with
  // supplementary groups and a umask where given) in a process of its own;
  // only root can. A co-worker given here acts for the part when it asks
  // TCoWorker::Passed(). False when it could not run; Why() then says why.
  bool RunAs(const TPartAccount& AUser, const char* APart, const QStringList& AArgs = {},
             const TCoWorker* ACoWorker = nullptr) {
    if (!FWhy.isEmpty()) return false;
    if (!AsRoot()) return Fail("only root can act as two users");
    return RunAsUser(AUser, APart, AArgs, ACoWorker);
  }
  const QString& Why() const { return FWhy; }

private:
  bool RunAsUser(const TPartAccount& AUser, const char* APart, const QStringList& AArgs,
                 const TCoWorker* ACoWorker) {
    TPartProcess::TLaunch launch{QString::fromLatin1(APart), AArgs, AUser, FSettings};
    if (ACoWorker) ACoWorker->PassTo(launch);
    TPartProcess part(launch);
    if (part.Finish()) return true;
    FWhy = part.Why();
    return false;
  }

  bool Fail(const char* AWhy) {
    FWhy = QString::fromLocal8Bit(AWhy);
    return false;
  }

  QTemporaryDir FDir;
  QString FPath;
  QString FSettings;
  QString FWhy;
};
