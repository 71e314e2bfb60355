#include "platform/core/ReadFile.h"

#include "platform/core/PosixFiles.h"
#include "platform/core/RewriteInPlace.h"
#include "platform/core/SystemErrors.h"
#include "platform/core/StringTable.h"
#include "platform/core/TestSeam.h"
#include "platform/core/UserFiles.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TTestSeam<void(const QString&)> gHook;
TTestSeam<void(const QString&, qint64)> gPieceHook;

// A piece of a file read at once: large enough that reading costs few calls,
// small enough that a file that changes is noticed between pieces.
constexpr qint64 ReadPieceBytes = qint64(1) << 20;

void CallPieceHook(const QString& AFileName, qint64 APos) { gPieceHook(AFileName, APos); }

void CallHook(const QString& AFileName) { gHook(AFileName); }

bool Fail(QString* AError, const QString& AMessage, int* AErrno = nullptr, int AWhy = 0) {
  if (AError) *AError = AMessage;
  if (AErrno) *AErrno = AWhy;
  return false;
}

// A file whose last change lies this far back changes its times with any
// later change: longer than a tick of the clocks that file systems keep
// their times by (two seconds on FAT), with room for a clock that runs late.
constexpr time_t SettledSeconds = 3;

// The bytes looked at when a file is opened, at its start and at its end.
constexpr qint64 SampleBytes = 4096;

bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

size_t Fingerprint(const char* AData, qint64 ASize) {
  return qHashBits(AData, size_t(ASize), QHashSeed::globalSeed());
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

QString OpenFailedText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Die Datei „%1“ kann nicht geöffnet werden: %2", "The file \"%1\" cannot be opened: %2")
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
  if (const QString why = RecoverInterruptedRewrite(name); !why.isEmpty()) return Fail(AError, OpenFailedText(name, why));
  CallHook(name);
  // Opened without waiting: a pipe that took the file's place since the look
  // above opens at once, and is refused below.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    return Fail(AError, OpenFailedText(name, SystemErrorText(why)), AErrno, why);
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int why = errno;
    ::close(fd);
    return Fail(AError, OpenFailedText(name, SystemErrorText(why)), AErrno, why);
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
    return Fail(AError, OpenFailedText(name, SystemErrorText(why)), AErrno, why);
  }
  return true;
}

void OpenRegularFile(QFile& AFile) {
  QString error;
  int why = 0;
  if (!TryOpenRegularFile(AFile, &error, &why)) throw EFileOpenError(why, error);
}

QString OpenedFilePath(const QFile& AFile, const QString& AFileName) {
  const int fd = AFile.handle();
  if (fd >= 0) {
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (::access(QFile::encodeName(path).constData(), R_OK) == 0) return path;
  }
  return AFileName;
}

void SetOpenRegularFileHook(std::function<void(const QString&)> AHook) { gHook.Set(std::move(AHook)); }

QString FileShrankText(const QString& AFileName) {
  return InterfaceText("Die Datei „%1“ ist beim Lesen kürzer geworden (ein anderes Programm hat sie verändert) und "
                       "wird nicht gelesen.",
                       "The file \"%1\" got shorter while it was read (another program changed it) and is not read.")
      .arg(QDir::toNativeSeparators(AFileName));
}

QString ImportFileTooLargeText(const QString& AFileName, qint64 ACapBytes, const char* AKindGerman,
                               const char* AKindEnglish) {
  return InterfaceText("Die Datei „%1“ ist größer als %2 MB und wird nicht gelesen: So große %3 liest der Import "
                       "nicht.",
                       "The file \"%1\" is larger than %2 MB and is not read: the import does not read %3 that "
                       "large.")
      .arg(QDir::toNativeSeparators(AFileName), QString::number(ACapBytes >> 20),
           InterfaceText(AKindGerman, AKindEnglish));
}

QString FileChangedText(const QString& AFileName) {
  return InterfaceText("Die Datei „%1“ wurde beim Lesen verändert (ein anderes Programm hat sie neu geschrieben) und "
                       "wird nicht gelesen.",
                       "The file \"%1\" changed while it was read (another program wrote it anew) and is not read.")
      .arg(QDir::toNativeSeparators(AFileName));
}

TFileReader::TFileReader(QString AFileName) : FName(std::move(AFileName)), FFile(FName) {}

TFileReader::~TFileReader() = default;

bool TFileReader::TryOpen(QString* AError, int* AErrno) {
  if (isOpen()) close();
  FFile.close();
  FReadError.clear();
  FReadErrno = 0;
  FPieces.clear();
  FPieceDiffered = false;
  FFile.setFileName(FName);
  if (!TryOpenRegularFile(FFile, AError, AErrno)) return false;
  if (::fstat(FFile.handle(), &FOpened) != 0) {
    const int why = errno;
    FFile.close();
    return Fail(AError, OpenFailedText(UserFilePath(FName), SystemErrorText(why)), AErrno, why);
  }
  FSize = FOpened.st_size;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  FSettled = FOpened.st_ctim.tv_sec + SettledSeconds < now.tv_sec;
  // Its first and last bytes as they are now: a file cut to nothing and
  // grown anew beyond its old size before the first piece is read holds
  // other bytes there, where a file that a logger appends to holds the same.
  const int fd = FFile.handle();
  auto sample = [&](qint64 APos, qint64 ASize) {
    QByteArray bytes(qsizetype(ASize), Qt::Uninitialized);
    ssize_t n;
    do n = ::pread(fd, bytes.data(), size_t(ASize), off_t(APos));
    while (n < 0 && errno == EINTR);
    if (n == ASize) FPieces.try_emplace({APos, ASize}, Fingerprint(bytes.constData(), ASize));
  };
  if (FSize > 0) sample(0, std::min(FSize, SampleBytes));
  if (FSize > SampleBytes) sample(FSize - SampleBytes, SampleBytes);
  // Without a buffer of its own: every read goes to readData, which knows
  // where the file ended when it was opened.
  return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void TFileReader::Open() {
  QString error;
  int why = 0;
  if (!TryOpen(&error, &why)) throw EFileOpenError(why, error);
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
    // A piece read again (a reader that reads the file twice) must hold
    // what it held the first time.
    const auto [piece, added] = FPieces.try_emplace({pos, n}, Fingerprint(AData + got, n));
    if (!added && piece->second != Fingerprint(AData + got, n)) FPieceDiffered = true;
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

QByteArray TFileReader::ReadFromStart() {
  if (!seek(0)) throw EStreamError(CannotReadFileText(FName, SystemErrorText(EIO)));
  return ReadBytes(FSize);
}

QByteArray TFileReader::ReadWhole(qint64 AMaxBytes) {
  QByteArray bytes = ReadFromStart();
  if (!Changed()) return bytes;
  // Once more, as the file stands now, within the reader's own bound: the
  // new content may well be larger than the old.
  bytes = QByteArray();
  if (!TryOpen() || FSize > AMaxBytes) throw EFileChanged(FileChangedText(FName));
  bytes = ReadFromStart();
  if (Changed()) throw EFileChanged(FileChangedText(FName));
  return bytes;
}

bool TFileReader::Changed() {
  if (FPieceDiffered) return true;
  const int fd = FFile.handle();
  struct stat now {};
  if (fd < 0 || ::fstat(fd, &now) != 0 || now.st_size < FSize) return true;
  // What the name names now does not matter: a file saved in its place by a
  // rename leaves the opened file, read whole, as it was.
  if (FSettled && !FContentCompared && now.st_size == FSize && SameTime(now.st_mtim, FOpened.st_mtim) &&
      SameTime(now.st_ctim, FOpened.st_ctim))
    return false;
  // The times cannot tell, or are not trusted: every piece read is read
  // again and must hold the same bytes.
  QByteArray buf;
  for (const auto& [at, print] : FPieces) {
    const auto [pos, n] = at;
    if (buf.size() < n) buf.resize(qsizetype(n));
    qint64 got = 0;
    while (got < n) {
      const qint64 r = ::pread(fd, buf.data() + got, size_t(n - got), off_t(pos + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return true;
      got += r;
    }
    if (Fingerprint(buf.constData(), n) != print) return true;
  }
  return false;
}

int ReadFileAtName(const QString& AFileName, QByteArray& ABytes, struct stat* AStatus, int* AKeptOpen) {
  ABytes.clear();
  if (AKeptOpen) *AKeptOpen = -1;
  const int fd = ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP || errno == ENOENT ? 0 : -1;
  TFdCloser closing{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  if (AStatus) *AStatus = st;
  if (!S_ISREG(st.st_mode)) return 0;
  std::vector<char> buffer(ReadPieceBytes / 16);
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    ABytes.append(buffer.data(), n);
  }
  if (AKeptOpen) std::swap(*AKeptOpen, closing.Fd);
  return 1;
}

void SetReadPieceHook(std::function<void(const QString&, qint64)> AHook) { gPieceHook.Set(std::move(AHook)); }
