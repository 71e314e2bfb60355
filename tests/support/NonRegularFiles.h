#pragma once
// What the readers of a file the user names are tried on: a named pipe, a link
// to /dev/zero, a folder, and a regular file that a named pipe takes the place
// of between the reader's look at the name and its opening. A reader that
// waits on a pipe is released by a watchdog, so that such a test fails
// instead of hanging.
#include "platform/core/ReadFile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// While it lives, opens every named pipe of a folder for writing now and then
// once ASeconds have passed: a reader blocked in opening or reading one of
// them goes on (and reads an empty file). Fired() tells whether it had to.
class TPipeWatchdog {
public:
  explicit TPipeWatchdog(QString AFolder, int ASeconds = 10) : FFolder(std::move(AFolder)) {
    FThread = std::thread([this, ASeconds] {
      std::unique_lock<std::mutex> lock(FLock);
      if (FWake.wait_for(lock, std::chrono::seconds(ASeconds), [this] { return FStop; })) return;
      FFired = true;
      while (!FStop) {
        lock.unlock();
        ReleasePipes();
        lock.lock();
        FWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return FStop; });
      }
    });
  }
  ~TPipeWatchdog() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  TPipeWatchdog(const TPipeWatchdog&) = delete;
  TPipeWatchdog& operator=(const TPipeWatchdog&) = delete;
  bool Fired() const { return FFired; }

private:
  void ReleasePipes() {
    for (const QFileInfo& i : QDir(FFolder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
      struct stat st {};
      const QByteArray name = QFile::encodeName(i.absoluteFilePath());
      if (::lstat(name.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
      const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }

  QString FFolder;
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
  std::atomic<bool> FFired{false};
};

// The kinds of file that are no regular file.
enum class TNonRegularFile { Pipe, ZeroDevice, Folder, PipeSwappedIn };

inline const char* NonRegularFileName(TNonRegularFile AKind) {
  switch (AKind) {
    case TNonRegularFile::Pipe: return "named pipe";
    case TNonRegularFile::ZeroDevice: return "link to /dev/zero";
    case TNonRegularFile::Folder: return "folder";
    case TNonRegularFile::PipeSwappedIn: return "named pipe put in the file's place";
  }
  return "";
}

inline const std::vector<TNonRegularFile>& NonRegularFiles() {
  static const std::vector<TNonRegularFile> all = {TNonRegularFile::Pipe, TNonRegularFile::ZeroDevice, TNonRegularFile::Folder,
                                                TNonRegularFile::PipeSwappedIn};
  return all;
}

// Makes a non-regular file of the kind under AName (with the extension that the
// reader expects) in ADir. The swapped-in pipe starts as a regular file with
// AContent, which the returned guard's hook turns into a pipe when a reader
// has looked at it and is about to open it.
class TNonRegularFileGuard {
public:
  TNonRegularFileGuard(const QTemporaryDir& ADir, TNonRegularFile AKind, const QString& AName,
                    const QByteArray& AContent = QByteArrayLiteral("1\t2\n"))
      : FPath(ADir.filePath(AName)) {
    const QByteArray native = QFile::encodeName(FPath);
    switch (AKind) {
      case TNonRegularFile::Pipe: FOk = ::mkfifo(native.constData(), 0600) == 0; break;
      case TNonRegularFile::ZeroDevice: FOk = ::symlink("/dev/zero", native.constData()) == 0; break;
      case TNonRegularFile::Folder: FOk = QDir().mkdir(FPath); break;
      case TNonRegularFile::PipeSwappedIn: {
        QFile f(FPath);
        FOk = f.open(QIODevice::WriteOnly) && f.write(AContent) == AContent.size();
        const QString path = FPath;
        SetOpenRegularFileHook([path](const QString& AFile) {
          if (QFileInfo(AFile).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) return;
          const QByteArray n = QFile::encodeName(path);
          ::unlink(n.constData());
          ::mkfifo(n.constData(), 0600);
        });
        FHook = true;
        break;
      }
    }
  }
  ~TNonRegularFileGuard() {
    if (FHook) SetOpenRegularFileHook({});
  }
  TNonRegularFileGuard(const TNonRegularFileGuard&) = delete;
  TNonRegularFileGuard& operator=(const TNonRegularFileGuard&) = delete;
  bool Ok() const { return FOk; }
  const QString& Path() const { return FPath; }

private:
  QString FPath;
  bool FOk = false;
  bool FHook = false;
};
