#include "platform/core/SafeWrite.h"

#include "platform/core/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Text(const char* German, const char* English) {
  return QString::fromUtf8(Language() == LanguageGerman ? German : English);
}

std::mutex gHookLock;
TWriteFaultHook gHook;

// The error number the seam asks for at this step, or 0.
int InjectedFault(TWriteStep AStep, const QString& ATarget) {
  TWriteFaultHook hook;
  {
    std::lock_guard<std::mutex> lock(gHookLock);
    hook = gHook;
  }
  return hook ? hook(AStep, ATarget) : 0;
}

constexpr qint64 BufferSize = 64 * 1024;

QByteArray Native(const QString& AName) { return QFile::encodeName(AName); }

// Makes a new, empty file beside ATarget under a name no other file has;
// returns its descriptor (or -1 with errno set).
int CreateTemporary(const QString& ATarget, QString& AName) {
  const QFileInfo info(ATarget);
  const QString stem = info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral("."));
  for (int attempt = 0; attempt < 100; ++attempt) {
    AName = stem + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 36) + QStringLiteral("~");
    const int fd = ::open(Native(AName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

mode_t ModeOf(QFileDevice::Permissions P) {
  mode_t m = 0;
  if (P & QFileDevice::ReadOwner) m |= S_IRUSR;
  if (P & QFileDevice::WriteOwner) m |= S_IWUSR;
  if (P & QFileDevice::ExeOwner) m |= S_IXUSR;
  if (P & QFileDevice::ReadGroup) m |= S_IRGRP;
  if (P & QFileDevice::WriteGroup) m |= S_IWGRP;
  if (P & QFileDevice::ExeGroup) m |= S_IXGRP;
  if (P & QFileDevice::ReadOther) m |= S_IROTH;
  if (P & QFileDevice::WriteOther) m |= S_IWOTH;
  if (P & QFileDevice::ExeOther) m |= S_IXOTH;
  return m;
}

}  // namespace

QString ResolvedTarget(const QString& ATarget) {
  // A link may name another link: each is followed in turn, as far as the
  // system itself would follow them.
  constexpr int MaxLinks = 40;
  QString name = ATarget;
  for (int i = 0; i < MaxLinks; ++i) {
    const QFileInfo info(name);
    if (!info.isSymLink()) return name;
    const QString to = info.symLinkTarget();
    if (to.isEmpty()) return name;
    name = to;
  }
  return name;
}

QString SystemErrorText(int AErrno) {
  switch (AErrno) {
    case ENOSPC: return Text("Kein Platz auf dem Gerät", "No space left on device");
    case EDQUOT: return Text("Der zugeteilte Plattenplatz ist erschöpft", "Disk quota exceeded");
    case EFBIG: return Text("Die Datei ist zu groß", "File too large");
    case EACCES: return Text("Keine Berechtigung", "Permission denied");
    case EPERM: return Text("Die Operation ist nicht erlaubt", "Operation not permitted");
    case EROFS: return Text("Das Dateisystem ist nur lesbar", "Read-only file system");
    case EIO: return Text("Ein-/Ausgabefehler", "Input/output error");
    case ENOENT: return Text("Datei oder Verzeichnis nicht gefunden", "No such file or directory");
    case ENOTDIR: return Text("Ist kein Verzeichnis", "Not a directory");
    case EISDIR: return Text("Ist ein Verzeichnis", "Is a directory");
    case ENAMETOOLONG: return Text("Der Dateiname ist zu lang", "File name too long");
    case ELOOP: return Text("Zu viele Ebenen aus symbolischen Links", "Too many levels of symbolic links");
    case EXDEV: return Text("Ungültige Verknüpfung über Gerätegrenzen hinweg", "Invalid cross-device link");
    case EBUSY: return Text("Das Gerät oder die Ressource ist belegt", "Device or resource busy");
    case EMFILE: return Text("Zu viele offene Dateien", "Too many open files");
    case ENFILE: return Text("Zu viele offene Dateien im System", "Too many open files in system");
    case ENOMEM: return Text("Nicht genügend Hauptspeicher verfügbar", "Cannot allocate memory");
    case EINVAL: return Text("Ungültiges Argument", "Invalid argument");
    default: break;
  }
  // Rarer reasons in the system's own words.
  char buffer[256] = {};
  return QString::fromLocal8Bit(strerror_r(AErrno, buffer, sizeof buffer));
}

QString WriteFailedText(const QString& AFileName, const QString& AWhy) {
  return Text("Die Datei „%1“ konnte nicht geschrieben werden: %2", "The file \"%1\" could not be written: %2")
      .arg(QDir::toNativeSeparators(AFileName), AWhy);
}

void SetWriteFaultHook(TWriteFaultHook AHook) {
  std::lock_guard<std::mutex> lock(gHookLock);
  gHook = std::move(AHook);
}

// ---------------------------------------------------------------------------
// TSafeFile

TSafeFile::TSafeFile(const QString& ATarget) : FTarget(ResolvedTarget(ATarget)) {}

TSafeFile::~TSafeFile() { RemoveTemporary(); }

void TSafeFile::SetPermissions(QFileDevice::Permissions APermissions) {
  FOwnPermissions = true;
  FPermissions = APermissions;
}

bool TSafeFile::open(OpenMode AMode) {
  if (isOpen() || (AMode & ReadOnly) || !(AMode & WriteOnly)) return false;
  FErrno = 0;
  FSize = 0;
  FBufferPos = 0;
  FBuffer.clear();
  if (const int fault = InjectedFault(TWriteStep::Create, FTarget)) return Fail(fault);
  FFd = CreateTemporary(FTarget, FTemp);
  if (FFd < 0) {
    FTemp.clear();
    return Fail(errno);
  }
  // A replaced file keeps who may read it; a new one has the usual rights
  // (0666 less the umask) from its creation.
  struct stat old {};
  if (FOwnPermissions)
    ::fchmod(FFd, ModeOf(FPermissions));
  else if (::stat(Native(FTarget).constData(), &old) == 0)
    ::fchmod(FFd, old.st_mode & 07777);
  return QIODevice::open(WriteOnly | Unbuffered);
}

bool TSafeFile::Fail(int AErrno) {
  if (FErrno == 0) {
    FErrno = AErrno != 0 ? AErrno : EIO;
    setErrorString(SystemErrorText(FErrno));
  }
  return false;
}

bool TSafeFile::FlushBuffer() {
  if (FErrno) return false;
  if (FBuffer.isEmpty()) return true;
  const char* p = FBuffer.constData();
  qint64 left = FBuffer.size();
  while (left > 0) {
    const ssize_t n = ::write(FFd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return Fail(EIO);
    p += n;
    left -= n;
  }
  FBufferPos += FBuffer.size();
  FBuffer.clear();
  return true;
}

qint64 TSafeFile::readData(char*, qint64) { return -1; }

qint64 TSafeFile::writeData(const char* AData, qint64 ASize) {
  if (FErrno || FFd < 0) return -1;
  if (const int fault = InjectedFault(TWriteStep::Write, FTarget)) {
    Fail(fault);
    return -1;
  }
  FBuffer.append(AData, ASize);
  FSize = std::max(FSize, FBufferPos + qint64(FBuffer.size()));
  if (FBuffer.size() >= BufferSize && !FlushBuffer()) return -1;
  return ASize;
}

bool TSafeFile::seek(qint64 APos) {
  if (FFd < 0 || !FlushBuffer()) return false;
  if (::lseek(FFd, APos, SEEK_SET) < 0) return Fail(errno);
  FBufferPos = APos;
  return QIODevice::seek(APos);
}

qint64 TSafeFile::size() const { return FSize; }

QString TSafeFile::ErrorText() const { return WriteFailedText(FTarget, SystemErrorText(FErrno ? FErrno : EIO)); }

void TSafeFile::ThrowError() const { throw ESafeWriteError(FTarget, FErrno ? FErrno : EIO, ErrorText()); }

void TSafeFile::RemoveTemporary() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTemp.isEmpty()) ::unlink(Native(FTemp).constData());
  FTemp.clear();
  FBuffer.clear();
}

void TSafeFile::Cancel() {
  RemoveTemporary();
  if (isOpen()) QIODevice::close();
}

void TSafeFile::Commit() {
  const auto failed = [this] {
    Cancel();
    ThrowError();
  };
  if (FFd < 0) {
    if (!FErrno) Fail(EBADF);
    failed();
  }
  if (const int fault = InjectedFault(TWriteStep::Flush, FTarget)) Fail(fault);
  if (!FlushBuffer()) failed();
  // The data on the device before the name: a crash after the rename must
  // not find a file whose blocks never arrived.
  if (const int fault = InjectedFault(TWriteStep::Sync, FTarget)) Fail(fault);
  else if (::fsync(FFd) != 0 && errno != EINVAL && errno != ENOTSUP) Fail(errno);
  if (FErrno) failed();
  const int fd = FFd;
  FFd = -1;
  // A network file system may report a failed write only here.
  if (::close(fd) != 0 && errno != EINTR) {
    Fail(errno);
    failed();
  }
  if (!RenameFile(FTemp, FTarget)) {
    Fail(errno);
    failed();
  }
  FTemp.clear();
  SyncFolderOf(FTarget);
  QIODevice::close();
}

// ---------------------------------------------------------------------------

bool RenameFile(const QString& AFrom, const QString& ATo) {
  if (const int fault = InjectedFault(TWriteStep::Rename, ATo)) {
    errno = fault;
    return false;
  }
  return ::rename(Native(AFrom).constData(), Native(ATo).constData()) == 0;
}

void SyncFolderOf(const QString& AFileName) {
  const int fd = ::open(Native(QFileInfo(AFileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // a folder that cannot be synced still holds the new name
  ::close(fd);
}

void SafeWriteFile(const QString& AFileName, const QByteArray& ABytes) {
  TSafeFile f(AFileName);
  if (!f.open(QIODevice::WriteOnly)) f.ThrowError();
  f.write(ABytes);
  f.Commit();
}

void SafeWriteThrough(const QString& AFileName, const std::function<QString(const QString&)>& AWrite) {
  TSafeFile f(AFileName);
  if (!f.open(QIODevice::WriteOnly)) f.ThrowError();
  // The writer opens the temporary file by name and truncates it; the device
  // keeps its own descriptor of the same file to bring it to the device.
  if (const int fault = InjectedFault(TWriteStep::Write, f.Target())) {
    f.Cancel();
    throw ESafeWriteError(f.Target(), fault, WriteFailedText(f.Target(), SystemErrorText(fault)));
  }
  const QString why = AWrite(f.TemporaryName());
  if (!why.isEmpty()) {
    f.Cancel();
    throw ESafeWriteError(f.Target(), 0, WriteFailedText(f.Target(), why));
  }
  f.Commit();
}
