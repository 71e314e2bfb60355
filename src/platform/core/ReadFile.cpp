#include "platform/core/ReadFile.h"

#include "platform/core/SystemErrors.h"
#include "platform/core/StringTable.h"
#include "platform/core/UserFiles.h"

#include <QDir>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex gHookLock;
std::function<void(const QString&)> gHook;

void CallHook(const QString& AFileName) {
  std::function<void(const QString&)> hook;
  {
    std::lock_guard<std::mutex> lock(gHookLock);
    hook = gHook;
  }
  if (hook) hook(AFileName);
}

bool Fail(QString* AError, const QString& AMessage, int* AErrno = nullptr, int AWhy = 0) {
  if (AError) *AError = AMessage;
  if (AErrno) *AErrno = AWhy;
  return false;
}

}  // namespace

QString NotRegularFileText(const QString& AFileName) {
  return InterfaceText("\"%1\" ist keine gewöhnliche Datei und kann nicht gelesen werden.",
              "\"%1\" is no regular file and cannot be read.")
      .arg(QDir::toNativeSeparators(AFileName));
}

QString CannotReadFileText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Die Datei \"%1\" kann nicht gelesen werden: %2", "The file \"%1\" cannot be read: %2")
      .arg(QDir::toNativeSeparators(AFileName), AWhy);
}

bool TryOpenRegularFile(QFile& AFile, QString* AError, int* AErrno) {
  if (AErrno) *AErrno = 0;
  if (AFile.isOpen()) AFile.close();
  // A name beginning with ":" is a file of the current folder, not one of the
  // program's resources.
  AFile.setFileName(UserFilePath(AFile.fileName()));
  const QString name = AFile.fileName();
  const QByteArray native = QFile::encodeName(name);
  // A name that cannot be looked at (missing, no right to it) is left to the
  // open, which tells why.
  struct stat st {};
  if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return Fail(AError, NotRegularFileText(name));
  CallHook(name);
  // Opened without waiting: a pipe that took the file's place since the look
  // above opens at once, and is refused below.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    return Fail(AError, CannotReadFileText(name, SystemErrorText(why)), AErrno, why);
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int why = errno;
    ::close(fd);
    return Fail(AError, CannotReadFileText(name, SystemErrorText(why)), AErrno, why);
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(fd);
    return Fail(AError, NotRegularFileText(name));
  }
  // A regular file reads alike either way; the flag goes for the libraries
  // that are handed the descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!AFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return Fail(AError, CannotReadFileText(name, AFile.errorString()));
  }
  return true;
}

void OpenRegularFile(QFile& AFile) {
  QString error;
  if (!TryOpenRegularFile(AFile, &error)) throw EStreamError(error);
}

QString OpenedFilePath(const QFile& AFile, const QString& AFileName) {
  const int fd = AFile.handle();
  if (fd >= 0) {
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (::access(QFile::encodeName(path).constData(), R_OK) == 0) return path;
  }
  return AFileName;
}

void SetOpenRegularFileHook(std::function<void(const QString&)> AHook) {
  std::lock_guard<std::mutex> lock(gHookLock);
  gHook = std::move(AHook);
}
