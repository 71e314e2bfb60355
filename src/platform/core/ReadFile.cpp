#include "platform/core/ReadFile.h"

#include "platform/core/SystemErrors.h"
#include "platform/core/StringTable.h"
#include "platform/core/UserFiles.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex gHookLock;
std::function<void(const QString&)> gHook;
std::function<void(const QString&, qint64)> gPieceHook;

// A piece of a file read at once: large enough that reading costs few calls,
// small enough that a file that changes is noticed between pieces.
constexpr qint64 ReadPieceBytes = qint64(1) << 20;

void CallPieceHook(const QString& AFileName, qint64 APos) {
  std::function<void(const QString&, qint64)> hook;
  {
    std::lock_guard<std::mutex> lock(gHookLock);
    hook = gPieceHook;
  }
  if (hook) hook(AFileName, APos);
}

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
  return InterfaceText("„%1“ ist keine gewöhnliche Datei und kann nicht gelesen werden.",
              "\"%1\" is no regular file and cannot be read.")
      .arg(QDir::toNativeSeparators(AFileName));
}

QString CannotReadFileText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Die Datei „%1“ kann nicht gelesen werden: %2", "The file \"%1\" cannot be read: %2")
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
  // A file that says it is empty is read once at its start: files of the
  // system say so too (/proc/self/mem), and one that cannot be read is
  // refused with the system's reason rather than read as empty.
  if (opened.st_size == 0) {
    char first;
    ssize_t n;
    do n = ::pread(fd, &first, 1, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      const int why = errno;
      ::close(fd);
      return Fail(AError, CannotReadFileText(name, SystemErrorText(why)), AErrno, why);
    }
  }
  // A regular file reads alike either way; the flag goes for the libraries
  // that are handed the descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  errno = 0;
  if (!AFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    const int why = errno != 0 ? errno : EIO;
    ::close(fd);
    return Fail(AError, CannotReadFileText(name, SystemErrorText(why)), AErrno, why);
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

QString FileShrankText(const QString& AFileName) {
  return InterfaceText("Die Datei „%1“ ist beim Lesen kürzer geworden (ein anderes Programm hat sie verändert) und "
                       "wird nicht gelesen.",
                       "The file \"%1\" got shorter while it was read (another program changed it) and is not read.")
      .arg(QDir::toNativeSeparators(AFileName));
}

TFileReader::TFileReader(QString AFileName) : FName(std::move(AFileName)), FFile(FName) {}

TFileReader::~TFileReader() = default;

bool TFileReader::TryOpen(QString* AError, int* AErrno) {
  if (isOpen()) close();
  FReadError.clear();
  FReadErrno = 0;
  FFile.setFileName(FName);
  if (!TryOpenRegularFile(FFile, AError, AErrno)) return false;
  FSize = FFile.size();
  // Without a buffer of its own: every read goes to readData, which knows
  // where the file ended when it was opened.
  return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void TFileReader::Open() {
  QString error;
  if (!TryOpen(&error)) throw EStreamError(error);
}

qint64 TFileReader::readData(char* AData, qint64 AMax) {
  const int fd = FFile.handle();
  qint64 pos = this->pos();
  const qint64 want = std::min(AMax, FSize - pos);
  qint64 got = 0;
  while (got < want) {
    CallPieceHook(FName, pos);
    const qint64 n = ::pread(fd, AData + got, size_t(std::min(want - got, ReadPieceBytes)), off_t(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FReadErrno = n < 0 ? errno : 0;
      FReadError = n < 0 ? CannotReadFileText(FName, SystemErrorText(FReadErrno)) : FileShrankText(FName);
      setErrorString(FReadError);
      return -1;
    }
    got += n;
    pos += n;
  }
  return got;
}

QByteArray TFileReader::ReadBytes(qint64 AMax) {
  const qint64 n = std::clamp<qint64>(FSize - pos(), 0, std::max<qint64>(AMax, 0));
  QByteArray bytes(qsizetype(n), Qt::Uninitialized);
  if (n > 0 && read(bytes.data(), n) != n) throw EStreamError(FReadError);
  return bytes;
}

QByteArray TFileReader::ReadWhole() {
  if (!seek(0)) throw EStreamError(CannotReadFileText(FName, SystemErrorText(EIO)));
  return ReadBytes(FSize);
}

void SetReadPieceHook(std::function<void(const QString&, qint64)> AHook) {
  std::lock_guard<std::mutex> lock(gHookLock);
  gPieceHook = std::move(AHook);
}
