#include "platform/core/SafeWrite.h"

#include "platform/core/FileRights.h"
#include "platform/core/PosixFiles.h"
#include "platform/core/RewriteInPlace.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemErrors.h"
#include "platform/core/TestSeam.h"
#include "platform/core/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TTestSeam<int(TWriteStep, const QString&)> gHook;

// The error number the seam asks for at this step, or 0.
int InjectedFault(TWriteStep AStep, const QString& ATarget) { return gHook(AStep, ATarget); }

constexpr qint64 BufferSize = 64 * 1024;

// Why a write may not replace ATarget (a name at the end of its links), or
// nothing: a refusal is an error number, our own reason, or both.
struct TRefusal {
  int Errno = 0;
  QString Reason;
  explicit operator bool() const { return Errno != 0 || !Reason.isEmpty(); }
  QString Text() const { return Reason.isEmpty() ? SystemErrorText(Errno) : Reason; }
};

// Whether the folder of AName has all the mode bits AKind: S_ISVTX for a
// folder whose names only their owners may remove (sticky), with S_IWOTH one
// that everybody may write besides (as /tmp). The folder's status in AFolder.
bool InSharedFolder(const QByteArray& AName, struct stat& AFolder, mode_t AKind) {
  QByteArray folder, name;
  SplitPath(AName, folder, name);
  return ::stat(folder.constData(), &AFolder) == 0 && (AFolder.st_mode & AKind) == AKind;
}

// The system's rule for links in a sticky folder that everybody may write
// (fs.protected_symlinks): only a link of the user's own or of the folder's
// owner is followed, so that no other user of the folder can send a write to
// a file of the user's. The rule is applied here, since the links are read,
// not followed by the system.
TRefusal ForeignLinkRefusal(const QByteArray& ALink, const struct stat& ALinkStatus) {
  struct stat folder {};
  if (ALinkStatus.st_uid == ::geteuid() || !InSharedFolder(ALink, folder, S_ISVTX | S_IWOTH) ||
      ALinkStatus.st_uid == folder.st_uid)
    return {};
  return {EACCES, InterfaceText("Die Verknüpfung „%1“ gehört einem anderen Benutzer des gemeinsamen Ordners und "
                                "wird nicht verfolgt",
                                "The link \"%1\" belongs to another user of the shared folder and is not followed")
                      .arg(ShownName(ALink))};
}

// Follows a chain of symbolic links to the name at its end (which need not
// exist: a dangling link is written through). Refuses with ELOOP a chain
// longer than the system would follow, as a loop is, and a link of another
// user in a shared folder (ending the chain at that link).
TRefusal FollowLinks(const QByteArray& AName, QByteArray& AEnd) {
  constexpr int MaxLinks = 40;
  AEnd = AName;
  for (int i = 0; i <= MaxLinks; ++i) {
    struct stat st {};
    if (::lstat(AEnd.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    if (i == MaxLinks) break;
    if (TRefusal r = ForeignLinkRefusal(AEnd, st)) return r;
    QByteArray to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(AEnd.constData(), to.data(), size_t(to.size()));
    if (n <= 0) return {};  // the check below refuses what is still a link
    to.truncate(n);
    if (!to.startsWith('/')) {
      QByteArray folder, name;
      SplitPath(AEnd, folder, name);
      to = JoinPath(folder, to);
    }
    AEnd = to;
  }
  return {ELOOP, {}};
}

QString NotRegularText() { return InterfaceText("Ist keine reguläre Datei", "Not a regular file"); }

TRefusal CheckTarget(const QByteArray& ATarget, const TRefusal& AFollowed) {
  if (AFollowed) return AFollowed;
  struct stat st {};
  if (::lstat(ATarget.constData(), &st) != 0) return errno == ENOENT ? TRefusal{} : TRefusal{errno, {}};
  if (S_ISDIR(st.st_mode)) return {EISDIR, {}};
  if (!S_ISREG(st.st_mode)) return {0, NotRegularText()};
  // A file the user may not write stays as it is, as a write in place would
  // be refused; root may write it, as the system lets him. Another user's
  // file in a sticky folder, whose name the final rename could not replace,
  // is rewritten in place (its owner cannot be given to a new file either).
  if (::faccessat(AT_FDCWD, ATarget.constData(), W_OK, AT_EACCESS) != 0) return {errno, {}};
  return {};
}

// Why a new file may not take the name AName that the program derives
// itself, replacing what stands there as a name, or nothing.
TRefusal NameRefusal(const QByteArray& AName) {
  struct stat st {};
  if (::lstat(AName.constData(), &st) != 0) return errno == ENOENT ? TRefusal{} : TRefusal{errno, {}};
  // In a sticky folder only the entry's owner, the folder's owner and root
  // may remove a name; the final rename would fail after the other steps.
  const uid_t user = ::geteuid();
  struct stat folder {};
  if (user != 0 && st.st_uid != user && InSharedFolder(AName, folder, S_ISVTX) && folder.st_uid != user)
    return {EPERM, InterfaceText("„%1“ gehört einem anderen Benutzer, und in diesem Ordner darf nur er es ersetzen",
                                 "\"%1\" belongs to another user, and only he may replace it in this folder")
                       .arg(ShownName(AName))};
  if (S_ISDIR(st.st_mode)) {
    // An empty folder goes; one with something in it is nobody's to clear.
    DIR* dir = ::opendir(AName.constData());
    if (!dir) return {errno, {}};
    int entries = 0;
    while (::readdir(dir) && entries <= 2) ++entries;
    ::closedir(dir);
    return entries > 2 ? TRefusal{EISDIR, {}} : TRefusal{};
  }
  // The user's own file that he protected against writing stays, as any
  // target he may not write; another user's is a name like any other.
  if (S_ISREG(st.st_mode) && st.st_uid == user && ::faccessat(AT_FDCWD, AName.constData(), W_OK, AT_EACCESS) != 0)
    return {errno, {}};
  return {};
}

// Why the temporary file could not be made in AFolder: refusals of making a
// new file are the folder's, which the user should be told.
TRefusal CreateRefusal(int AErrno, const QByteArray& AFolder) {
  const QString folder = QDir::toNativeSeparators(QFileInfo(FromNative(AFolder)).absoluteFilePath());
  struct stat st {};
  switch (AErrno) {
    case EACCES:
    case EPERM:
    case EROFS:
      return {AErrno, InterfaceText("Der Ordner „%1“ darf nicht beschrieben werden (%2)",
                           "The folder \"%1\" may not be written (%2)")
                          .arg(folder, SystemErrorText(AErrno))};
    case ENOENT:
      // A folder that exists but takes no new names (such as /proc).
      if (::stat(AFolder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return {AErrno, InterfaceText("Der Ordner „%1“ nimmt keine neuen Dateien an", "The folder \"%1\" does not accept new files")
                            .arg(folder)};
      break;
    default:
      break;
  }
  return {AErrno, {}};
}

// Temporary names: "." + the target's name (cut to leave room) + "." + a hash
// of the whole name + "-" + a random part + "~". The prefix up to the random
// part belongs to the target, so that its next write finds what a stopped
// writer left; the whole name fits the longest name the folder takes.
constexpr int RandomLength = 8;

QByteArray TemporaryPrefix(const QByteArray& AFolder, const QByteArray& AName) {
  return HiddenStem(AFolder, AName, 1 + RandomLength + 1) + '-';
}

QByteArray RandomPart() {
  static const char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  quint64 r = QRandomGenerator::global()->generate64();
  QByteArray s;
  for (int i = 0; i < RandomLength; ++i, r /= 36) s += Digits[r % 36];
  return s + '~';
}

bool IsTemporaryOf(const QByteArray& AEntry, const QByteArray& APrefix) {
  if (AEntry.size() != APrefix.size() + RandomLength + 1 || !AEntry.startsWith(APrefix) || !AEntry.endsWith('~'))
    return false;
  return std::all_of(AEntry.begin() + APrefix.size(), AEntry.end() - 1,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// A living writer holds a shared lock on its temporary file; it waits while a
// cleaner looks at the file (only for a moment).
void HoldWriterLock(int AFd) {
  while (::flock(AFd, LOCK_SH) != 0 && errno == EINTR) {
  }
}

// Removes the temporary files of the target with this prefix whose writers
// are gone: only then is the exclusive lock free. A file system without locks
// keeps them.
void RemoveLeftovers(const QByteArray& AFolder, const QByteArray& APrefix) {
  DIR* dir = ::opendir(AFolder.constData());
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (!IsTemporaryOf(name, APrefix)) continue;
    constexpr int How = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(dfd, name.constData(), O_RDWR | How);
    if (fd < 0) fd = ::openat(dfd, name.constData(), O_RDONLY | How);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dfd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(dfd, name.constData(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Makes a new, empty file under a temporary name (AFolder, APrefix) with the
// mode AMode (less the umask) and takes the writer's lock on it; returns its
// descriptor (or -1 with errno set).
int CreateTemporary(const QByteArray& AFolder, const QByteArray& APrefix, mode_t AMode, QByteArray& AName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    AName = JoinPath(AFolder, APrefix + RandomPart());
    const int fd = ::open(AName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, AMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    HoldWriterLock(fd);
    // A cleaner that took the lock before this writer did has removed the
    // name: another one.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    return fd;
  }
  errno = EEXIST;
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

// Gives the file AFrom the name ATo in one step (a step of a write: the fault
// seam sees it); false with errno set on failure.
bool RenameFile(const QString& AFrom, const QString& ATo) {
  if (const int fault = InjectedFault(TWriteStep::Rename, ATo)) {
    errno = fault;
    return false;
  }
  return ::rename(Native(AFrom).constData(), Native(ATo).constData()) == 0;
}

// A rename puts no file in the place of a folder: an empty folder under a
// name the program derives goes first. False with errno set; EISDIR for a
// folder that is not empty.
bool RemoveEmptyFolder(const QByteArray& AName) {
  struct stat st {};
  if (::lstat(AName.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || ::rmdir(AName.constData()) == 0) return true;
  if (errno == ENOTEMPTY || errno == EEXIST) errno = EISDIR;
  return false;
}

// Brings the folder's entries (new names) to the device, as far as the file
// system allows.
void SyncFolderOf(const QString& AFileName) {
  QByteArray folder, name;
  SplitPath(Native(AFileName), folder, name);
  SyncFolder(folder);
}

// Opens the file at the name AName without following a link there (ELOOP
// then): for reading where the user may, else for writing, else only as a
// place in the file system (no lock can be held on it then). -1 with errno set.
int OpenAtName(const QByteArray& AName) {
  constexpr int How = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (const int mode : {O_RDONLY, O_WRONLY, O_PATH}) {
    const int fd = ::open(AName.constData(), mode | How);
    if (fd >= 0 || errno != EACCES) return fd;
  }
  return -1;
}

// Gives the file opened as AFd the name ATo: the opened file itself, through
// the system's name of the descriptor, never whatever its old name holds now.
// False with errno set: ENOENT when the file has no name left, EPERM where no
// second name can be made this way.
bool LinkOpenedFile(int AFd, const QByteArray& ATo) {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(AFd);
  if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, ATo.constData(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // Without /proc, the descriptor itself, where the system allows it (root).
  if (::linkat(AFd, "", AT_FDCWD, ATo.constData(), AT_EMPTY_PATH) == 0) return true;
  const int why = errno;
  struct stat st {};
  errno = why == ENOENT && ::fstat(AFd, &st) == 0 && st.st_nlink > 0 ? EPERM : why;
  return false;
}

// The file a safe write of ATarget replaces: the file a symbolic link names
// (through every link of a chain, as the system follows them), so that the
// link stays a link; any other name as it is. A link that may not be
// followed ends the chain (the write then refuses it).
QString ResolvedTarget(const QString& ATarget) {
  QByteArray end;
  FollowLinks(Native(ATarget), end);
  return FromNative(end);
}

}  // namespace

ESafeWriteError::ESafeWriteError(const QString& AFileName, int AErrno, const QString& AReason)
    : EStreamError(WriteFailedText(AFileName, AReason)), FFileName(AFileName), FErrno(AErrno), FReason(AReason) {}

void CheckReplaceableName(const QString& AFileName) {
  if (const TRefusal r = NameRefusal(Native(AFileName))) throw ESafeWriteError(AFileName, r.Errno, r.Text());
}

QString CheckedTarget(const QString& AFileName) {
  QByteArray end;
  const TRefusal followed = FollowLinks(Native(AFileName), end);
  if (const TRefusal r = CheckTarget(end, followed)) throw ESafeWriteError(AFileName, r.Errno, r.Text());
  return FromNative(end);
}

QString WriteFailedText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Die Datei „%1“ konnte nicht geschrieben werden: %2", "The file \"%1\" could not be written: %2")
      .arg(QDir::toNativeSeparators(AFileName), AWhy);
}

void SetWriteFaultHook(TWriteFaultHook AHook) {
  gHook.Set(std::move(AHook));
}

int InjectedWriteFault(TWriteStep AStep, const QString& ATarget) { return InjectedFault(AStep, ATarget); }

// ---------------------------------------------------------------------------
// TSafeFile

// A name beginning with ":" is a file of the current folder here, never one of
// the program's resources.
TSafeFile::TSafeFile(const QString& AFileName) : FName(UserFilePath(AFileName)), FTarget(ResolvedTarget(FName)) {}

TSafeFile::~TSafeFile() { RemoveTemporary(); }

void TSafeFile::FollowNoLink() {
  FFollowLinks = false;
  FTarget = FName;
}

void TSafeFile::ReplaceAsName() {
  FollowNoLink();
  FAsName = true;
}

void TSafeFile::CopyRightsOf(int AFile) { FCopyOf = AFile; }

void TSafeFile::SetPermissions(QFileDevice::Permissions APermissions) {
  FOwnPermissions = true;
  FPermissions = APermissions;
}

bool TSafeFile::open(OpenMode AMode) {
  if (isOpen()) return false;
  FFailed = false;
  FErrno = 0;
  FReason.clear();
  FSize = 0;
  FBufferPos = 0;
  FBuffer.clear();
  // The file is written whole and new: nothing of the old one can be read,
  // kept or asked for.
  if (!(AMode & WriteOnly) || (AMode & (ReadOnly | Append | NewOnly | ExistingOnly)))
    return Fail(EINVAL, InterfaceText("Eine Datei, die ganz ersetzt wird, kann nur zum Schreiben geöffnet werden",
                                      "A file that is replaced whole can only be opened for writing"));
  QByteArray target = Native(FName);
  const TRefusal followed = FFollowLinks ? FollowLinks(Native(FName), target) : TRefusal{};
  FTarget = FromNative(target);
  if (const TRefusal r = FAsName ? NameRefusal(target) : CheckTarget(target, followed)) return Fail(r.Errno, r.Reason);
  // A derived name is never rewritten in place, so only a chosen one can have a journal.
  if (!FAsName)
    if (const QString why = RecoverInterruptedRewrite(FTarget); !why.isEmpty()) return Fail(0, why);
  QByteArray folder, name;
  SplitPath(target, folder, name);
  const QByteArray prefix = TemporaryPrefix(folder, name);
  RemoveLeftovers(folder, prefix);
  // The temporary file is never open to more than the new file will be: it
  // is made with the owner's part of the final mode and gets the rest once
  // it has the final owner, group and access control list.
  TRights old;
  const int unread = ReadRights(target, old);
  if (unread != 0 && unread != ENOENT) return Fail(unread);
  // Under a derived name, only a file's rights are the new file's, and a
  // copy takes none of what it replaces.
  const bool replaces = unread == 0 && !(FAsName && (FCopyOf >= 0 || !S_ISREG(old.Status.st_mode)));
  mode_t mode = 0666;  // less the umask: the usual rights of a new file
  const bool setMode = FOwnPermissions || replaces;
  if (FOwnPermissions)
    mode = ModeOf(FPermissions);
  else if (replaces)
    mode = old.Status.st_mode & 07777;
  QByteArray temp;
  const int fault = InjectedFault(TWriteStep::Create, FTarget);
  if (FCopyOf >= 0) mode = S_IRUSR | S_IWUSR;
  FFd = fault != 0 ? -1 : CreateTemporary(folder, prefix, setMode || FCopyOf >= 0 ? mode & S_IRWXU : mode, temp);
  if (FFd < 0) {
    const TRefusal r = CreateRefusal(fault != 0 ? fault : errno, folder);
    return Fail(r.Errno, r.Reason);
  }
  FTemp = FromNative(temp);
  if (const int why = FCopyOf >= 0 ? GiveCopyRights(FFd, FCopyOf)
                                   : GiveRights(FFd, replaces ? &old : nullptr, setMode ? &mode : nullptr, FOwnPermissions)) {
    RemoveTemporary();
    return Fail(why);
  }
  return QIODevice::open(WriteOnly | Unbuffered);
}

bool TSafeFile::Fail(int AErrno, const QString& AReason) {
  if (!FFailed) {
    FFailed = true;
    FErrno = AErrno != 0 || !AReason.isEmpty() ? AErrno : EIO;
    FReason = AReason;
    setErrorString(Reason());
  }
  return false;
}

bool TSafeFile::FlushBuffer() {
  if (FFailed) return false;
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
  if (FFailed || FFd < 0) return -1;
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

QString TSafeFile::Reason() const {
  if (!FReason.isEmpty()) return FReason;
  return SystemErrorText(FFailed ? FErrno : EIO);
}

QString TSafeFile::ErrorText() const { return WriteFailedText(FName, Reason()); }

void TSafeFile::ThrowError() const { throw ESafeWriteError(FName, FFailed ? FErrno : EIO, Reason()); }

void TSafeFile::ReleaseLock() {
  if (FLockFd >= 0) ::close(FLockFd);
  FLockFd = -1;
}

void TSafeFile::RemoveTemporary() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  // The name goes before the lock: no cleaner takes a living writer's file.
  if (!FTemp.isEmpty()) ::unlink(Native(FTemp).constData());
  FTemp.clear();
  ReleaseLock();
  FBuffer.clear();
}

void TSafeFile::Cancel() {
  RemoveTemporary();
  if (isOpen()) QIODevice::close();
}

void TSafeFile::Finish() {
  const auto failed = [this] {
    Cancel();
    ThrowError();
  };
  if (FFd < 0) {
    if (FLockFd >= 0 && !FTemp.isEmpty()) return;  // finished before
    Fail(EBADF);
    failed();
  }
  if (const int fault = InjectedFault(TWriteStep::Flush, FTarget)) Fail(fault);
  if (!FlushBuffer()) failed();
  // The data on the device before the name: a crash after the rename must
  // not find a file whose blocks never arrived.
  if (const int fault = InjectedFault(TWriteStep::Sync, FTarget))
    Fail(fault);
  else if (::fsync(FFd) != 0 && errno != EINVAL && errno != ENOTSUP)
    Fail(errno);
  if (FFailed) failed();
  // A second descriptor keeps the lock until the file has its name, and
  // gives it the target's rights then.
  FLockFd = ::fcntl(FFd, F_DUPFD_CLOEXEC, 0);
  if (FLockFd < 0) {
    Fail(errno);
    failed();
  }
  const int fd = FFd;
  FFd = -1;
  // A network file system may report a failed write only here.
  if (::close(fd) != 0 && errno != EINTR) {
    Fail(errno);
    failed();
  }
}

// The target as it is now, a moment before the new file takes its name:
// another program may have changed its rights, made it write-protected or put
// something else in its place since the write began.
bool TSafeFile::TakeRightsOfTarget() {
  const QByteArray target = Native(FTarget);
  if (const TRefusal r = FAsName ? NameRefusal(target) : CheckTarget(target, {})) return Fail(r.Errno, r.Reason);
  TRights now;
  if (const int why = ReadRights(target, now)) return why == ENOENT || Fail(why);  // gone: the new file's rights stay
  if (FAsName && (FCopyOf >= 0 || !S_ISREG(now.Status.st_mode))) return true;
  const mode_t mode = FOwnPermissions ? ModeOf(FPermissions) : now.Status.st_mode & 07777;
  if (const int why = GiveRights(FLockFd, &now, &mode, FOwnPermissions)) return Fail(why);
  return true;
}

bool TSafeFile::RewritesInPlace() const {
  if (FAsName) return false;  // a derived name is never written into
  const int fd = FFd >= 0 ? FFd : FLockFd;
  struct stat target {}, made {};
  return fd >= 0 && ::lstat(Native(FTarget).constData(), &target) == 0 && S_ISREG(target.st_mode) &&
         ::fstat(fd, &made) == 0 && made.st_uid != target.st_uid;
}

// The target stays the file it is, its owner's: the new content is written
// into it under a journal of its old content. Where the journal cannot be
// made, nothing has changed; a failure after that writes the old content back.
bool TSafeFile::RewriteTarget() {
  const QByteArray target = Native(FTarget);
  // The file itself, never a link that took its name since it was checked.
  const int fd = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(errno == ELOOP ? 0 : errno, errno == ELOOP ? NotRegularText() : QString());
  const TFdCloser file{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(errno);
  if (!S_ISREG(st.st_mode)) return Fail(0, NotRegularText());
  TRewriteFailure failure;
  if (RewriteInPlace(fd, FTarget, FLockFd, failure)) return true;
  QByteArray folder, name;
  SplitPath(target, folder, name);
  const TRefusal r = failure.MakingJournal && failure.Reason.isEmpty() ? CreateRefusal(failure.Errno, folder)
                                                                       : TRefusal{failure.Errno, failure.Reason};
  return Fail(r.Errno, r.Reason);
}

void TSafeFile::Place() {
  if (FTemp.isEmpty() || FFd >= 0 || FLockFd < 0) Fail(EBADF);
  if (FFailed || !TakeRightsOfTarget()) {
    Fail(errno);
    Cancel();
    ThrowError();
  }
  if (RewritesInPlace()) {
    if (!RewriteTarget()) {
      Cancel();
      ThrowError();
    }
    Cancel();
    return;
  }
  // A co-worker's rewrite of the file that runs now is waited for (a
  // rename would take the name from under it).
  if (!FAsName)
    if (const QString why = RecoverInterruptedRewrite(FTarget); !why.isEmpty()) {
      Fail(0, why);
      Cancel();
      ThrowError();
    }
  if ((FAsName && !RemoveEmptyFolder(Native(FTarget))) || !RenameFile(FTemp, FTarget)) {
    // Another user's entry that took a derived name meanwhile is named, as
    // it is when it stood there before.
    const int why = errno;
    const TRefusal r = FAsName && (why == EPERM || why == EACCES) ? NameRefusal(Native(FTarget)) : TRefusal{};
    Fail(r ? r.Errno : why, r.Reason);
    Cancel();
    ThrowError();
  }
  FTemp.clear();
  ReleaseLock();
  SyncFolderOf(FTarget);
  QIODevice::close();
}

void TSafeFile::Commit() {
  Finish();
  Place();
}

// ---------------------------------------------------------------------------
// TSideName

bool TSideName::Make(const QString& AFile, const QString& ABeside, bool AMoveIfNeeded) {
  Remove();
  const QByteArray file = Native(AFile);
  QByteArray folder, name;
  SplitPath(Native(ABeside), folder, name);
  const QByteArray prefix = TemporaryPrefix(folder, name);
  RemoveLeftovers(folder, prefix);
  // The file is opened, not followed: what the name holds after this moment
  // (a link another user put there) is never given a second name. The lock
  // is held before the second name exists, so that no cleaner takes it for a
  // stopped writer's.
  const int fd = OpenAtName(file);
  if (fd < 0) {
    if (errno == ELOOP) errno = ENOENT;  // a link: no file of this name to keep
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISREG(st.st_mode) ? errno : ENOENT;
    ::close(fd);
    errno = why;
    return false;
  }
  HoldWriterLock(fd);
  int why = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray side = JoinPath(folder, prefix + RandomPart());
    bool made = LinkOpenedFile(fd, side);
    why = errno;
    if (!made && why == EEXIST) continue;
    if (!made && why == ENOENT) break;  // the file lost its last name meanwhile
    // Without second names (FAT, some network shares) the file itself moves:
    // a rename moves the name and never follows a link.
    if (!made && AMoveIfNeeded) {
      struct stat taken {};
      if (::lstat(side.constData(), &taken) == 0) continue;
      made = ::rename(file.constData(), side.constData()) == 0;
      why = errno;
      FMoved = made;
    }
    if (!made) break;
    FName = FromNative(side);
    FLockFd = fd;
    return true;
  }
  ::close(fd);
  errno = why;
  return false;
}

bool TSideName::MoveTo(const QString& ATo) { return Rename(ATo, RenameFile); }

bool TSideName::RestoreTo(const QString& ATo) {
  const bool restored = Rename(ATo, [](const QString& AFrom, const QString& ATo) {
    if (const int fault = InjectedFault(TWriteStep::Restore, ATo)) {
      errno = fault;
      return false;
    }
    return ::rename(Native(AFrom).constData(), Native(ATo).constData()) == 0;
  });
  if (!restored) {
    const int why = errno;
    Keep(ATo);
    errno = why;
  }
  return restored;
}

// The file could not get its name back: it is the only place of that
// content now. A name of its own beside ABeside keeps it from the next
// write's clean-up of side names; where that cannot be made either, the side
// name stays.
void TSideName::Keep(const QString& ABeside) {
  QByteArray folder, name;
  SplitPath(Native(ABeside), folder, name);
  const QByteArray own = JoinPath(folder, name + ".kept-" + RandomPart().chopped(1));
  if (::renameat2(AT_FDCWD, Native(FName).constData(), AT_FDCWD, own.constData(), RENAME_NOREPLACE) == 0)
    FName = FromNative(own);
  FKept = true;
}

bool TSideName::Rename(const QString& ATo, const std::function<bool(const QString&, const QString&)>& ARename) {
  // A rename between two names of the same file leaves both; the file has
  // the new name already, and the side name goes.
  // A link at ATo is a name like any other: it is replaced, not followed.
  struct stat from {}, to {};
  const bool same = ::lstat(Native(FName).constData(), &from) == 0 && ::lstat(Native(ATo).constData(), &to) == 0 &&
                    from.st_dev == to.st_dev && from.st_ino == to.st_ino;
  if (!same) {
    if (!RemoveEmptyFolder(Native(ATo)) || !ARename(FName, ATo)) return false;
    FName.clear();
  }
  Remove();
  return true;
}

void TSideName::Remove() {
  if (!FName.isEmpty() && !FKept) ::unlink(Native(FName).constData());
  FName.clear();
  FMoved = false;
  FKept = false;
  if (FLockFd >= 0) ::close(FLockFd);
  FLockFd = -1;
}

// ---------------------------------------------------------------------------

void SafeWriteFile(const QString& AFileName, const QByteArray& ABytes) {
  TSafeFile f(AFileName);
  if (!f.open(QIODevice::WriteOnly)) f.ThrowError();
  f.write(ABytes);
  f.Commit();
}

bool WriteBack(const QString& AFileName, const QByteArray& ABytes) {
  TSafeFile file(AFileName);
  file.FollowNoLink();
  try {
    if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size()) return false;
    file.Commit();
    return true;
  } catch (const ESafeWriteError&) {
    return false;
  }
}

QString WithOldContentKept(const QString& AReason, const QString& AFileName, const QString& AKept) {
  return InterfaceText("%1; der alte Inhalt von „%2“ liegt in „%3“", "%1; the old content of \"%2\" is kept in \"%3\"")
      .arg(AReason, QDir::toNativeSeparators(AFileName), ShownName(Native(AKept)));
}

QString WithOldContentLost(const QString& AReason, const QString& AFileName) {
  return InterfaceText("%1. Der alte Inhalt von „%2“ konnte nicht zurückgeschrieben werden",
                       "%1. The old content of \"%2\" could not be written back")
      .arg(AReason, QDir::toNativeSeparators(AFileName));
}
