#include "platform/core/RewriteInPlace.h"

#include "platform/core/FileRights.h"
#include "platform/core/PosixFiles.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemErrors.h"
#include "platform/core/UserFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 PieceBytes = 64 * 1024;

// How long a save or an open waits for another save of the same file, and
// how often it looks again meanwhile.
constexpr auto WaitForOtherSave = std::chrono::seconds(2);
constexpr auto LookAgainAfter = std::chrono::milliseconds(20);

// The journal's header: magic, the file's device, inode and old size (each
// 64 bits, little-endian), then the SHA-256 of the old content behind it.
constexpr char Magic[8] = {'D', 'W', 'Q', 'J', 'R', 'N', 'L', '1'};
constexpr qint64 FieldsBytes = 32;
constexpr qint64 HeaderBytes = FieldsBytes + 32;


// The names a rewrite of a file uses: the file, its folder, the journal and
// the journal's name while it is written.
struct TNames {
  QByteArray Target, Folder, Journal, Fresh;
};

TNames NamesOf(const QByteArray& ATarget) {
  TNames n;
  n.Target = ATarget;
  QByteArray name;
  SplitPath(ATarget, n.Folder, name);
  n.Journal = JoinPath(n.Folder, HiddenStem(n.Folder, name, qsizetype(sizeof ".journal.new" - 1)) + ".journal");
  n.Fresh = n.Journal + ".new";
  return n;
}

QString UnderWayText() {
  return InterfaceText("Ein anderer Speichervorgang dieser Datei ist noch im Gange; versuchen Sie es gleich noch einmal",
                       "Another save of this file is still under way; try again in a moment");
}

QString ForeignText(const QByteArray& AJournal) {
  return InterfaceText("„%1“ ist kein vollständiges Journal dieser Datei und wird nicht zurückgeschrieben; die Datei "
                       "bleibt unberührt, bis „%1“ entfernt ist",
                       "\"%1\" is no complete journal of this file and is not written back; the file is left "
                       "untouched until \"%1\" is removed")
      .arg(ShownName(AJournal));
}

QString PutBackByOthersText(const QByteArray& AJournal) {
  return InterfaceText("Das letzte Speichern dieser Datei wurde nicht beendet, und ihr alter Inhalt liegt in „%1“. "
                       "Öffnet der Eigentümer der Datei oder der Benutzer, der sie gespeichert hat, die Datei, wird "
                       "sie wiederhergestellt",
                       "The last save of this file did not finish, and its old content is kept in \"%1\". Opening "
                       "the file as its owner or as the user who saved it puts it back")
      .arg(ShownName(AJournal));
}

QString InTheWayText(const QByteArray& AName, int AErrno) {
  return InterfaceText("„%1“ steht dem Speichern im Weg und kann nicht entfernt werden (%2)",
                       "\"%1\" stands in the way of the save and cannot be removed (%2)")
      .arg(ShownName(AName), SystemErrorText(AErrno));
}

QString PutBackText(const QByteArray& ATarget) {
  return InterfaceText("Das letzte Speichern von „%1“ wurde nicht beendet. Die Datei ist wieder so, wie sie davor war.",
                       "The last save of \"%1\" did not finish. The file is as it was before it.")
      .arg(ShownName(ATarget));
}

// A write that failed, and whose old content could not be written back
// either: where that content is now.
QString KeptInText(int AErrno, const QByteArray& AJournal) {
  return InterfaceText("%1; der alte Inhalt liegt in „%2“", "%1; the old content is kept in \"%2\"")
      .arg(SystemErrorText(AErrno), ShownName(AJournal));
}

// Tells the user, in the window, on the program's own thread.
void Tell(const QString& AText) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(app, [AText] { Prompts().MessageDlg(AText, mtWarning, mbOK); }, Qt::QueuedConnection);
    return;
  }
  Prompts().MessageDlg(AText, mtWarning, mbOK);
}

bool Faulted(const TWriteStep* AStep, const QString& ATarget) {
  const int fault = AStep ? InjectedWriteFault(*AStep, ATarget) : 0;
  if (fault != 0) errno = fault;
  return fault != 0;
}

bool ReadAt(int AFd, char* AData, qint64 ASize, qint64 AAt) {
  for (qint64 got = 0; got < ASize;) {
    const ssize_t n = ::pread(AFd, AData + got, size_t(ASize - got), off_t(AAt + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    got += n;
  }
  return true;
}

bool WriteAt(int AFd, const char* AData, qint64 ASize, qint64 AAt) {
  for (qint64 done = 0; done < ASize;) {
    const ssize_t w = ::pwrite(AFd, AData + done, size_t(ASize - done), off_t(AAt + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    done += w;
  }
  return true;
}

bool Sync(int AFd) { return ::fsync(AFd) == 0 || errno == EINVAL || errno == ENOTSUP; }

// Copies the content of the file AFrom from AFromAt to its end into the file
// ATo at AToAt, each piece a step AStep of the write of ATarget (none: without
// the seam) and added to ASum (when given); the number of bytes copied, or -1
// with errno set.
qint64 CopyContent(int AFrom, qint64 AFromAt, int ATo, qint64 AToAt, const TWriteStep* AStep, const QString& ATarget,
                   QCryptographicHash* ASum = nullptr) {
  std::vector<char> buffer(PieceBytes);
  qint64 at = 0;
  for (;;) {
    const ssize_t n = ::pread(AFrom, buffer.data(), buffer.size(), off_t(AFromAt + at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return at;
    if (Faulted(AStep, ATarget) || !WriteAt(ATo, buffer.data(), n, AToAt + at)) return -1;
    if (ASum) ASum->addData(QByteArrayView(buffer.data(), n));
    at += n;
  }
}

// Makes the file AFd hold exactly the content of AFrom from AFromAt on, and
// brings it to the device; each step AStep, the last ASettle (none: without
// the seam). False with errno set.
bool OverwriteWith(int AFd, int AFrom, qint64 AFromAt, const TWriteStep* AStep, const TWriteStep* ASettle,
                   const QString& ATarget) {
  const qint64 size = CopyContent(AFrom, AFromAt, AFd, 0, AStep, ATarget);
  if (size < 0 || Faulted(AStep, ATarget) || ::ftruncate(AFd, off_t(size)) != 0 || Faulted(ASettle, ATarget))
    return false;
  return Sync(AFd);
}

// The journal is a copy of the file: open to nobody who could not open the
// file, its owner among them (he reads it to put it back, and writes it to
// mark it finished where he may not remove its name). It is the saver's alone
// from its creation on (mode 0600) until then. 0, or the error number.
int GiveJournalRights(int AJournal, int AFile) { return GiveCopyRights(AJournal, AFile); }

// Whether the user AUser may write the file AFile (its status AStatus) by its
// mode and access control list, as the system decides: a journal is put back
// only where its writer could have written the file himself.
bool MayWrite(uid_t AUser, const QByteArray& AFile, const struct stat& AStatus) {
  if (AUser == 0) return true;
  std::vector<gid_t> groups;
  std::vector<char> buffer(16384);
  passwd entry {}, *found = nullptr;
  if (::getpwuid_r(AUser, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    int count = 64;
    groups.resize(size_t(count));
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
      groups.resize(size_t(count));
      if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) count = 0;
    }
    groups.resize(size_t(std::max(count, 0)));
  }
  return ListLetsWrite(AFile, AStatus, AUser, groups);
}

// What became of a journal that was looked at: an error number or a reason
// of ours when the file may not be used now, and whether a journal was put
// back.
struct TOutcome {
  int Errno = 0;
  QString Reason;
  bool PutBack = false;
  bool Refused() const { return Errno != 0 || !Reason.isEmpty(); }
};

// Removes the journal of a finished or undone rewrite: where the user may not
// remove its name (another user's in a sticky folder) it is emptied, which
// marks it finished. Each step of the write of ATarget goes through the seam
// when AWithSeam is set.
void Discard(const TNames& ANames, int AJournalFd, const QString& ATarget, bool AWithSeam) {
  const TWriteStep discard = TWriteStep::Discard;
  if (Faulted(AWithSeam ? &discard : nullptr, ATarget) || ::unlink(ANames.Journal.constData()) != 0) {
    if (::ftruncate(AJournalFd, 0) == 0) Sync(AJournalFd);
  }
  SyncFolder(ANames.Folder);
}

// The state of a derived name once it was opened without following a link.
enum class TEntry {
  None,     // nothing there (or it went meanwhile)
  Locked,   // a regular file, locked by us (AFd)
  Busy,     // a regular file whose lock another process holds
  Closed,   // the user may not open it (errno set)
  Strange,  // no regular file (a link, a FIFO, a folder)
};

TEntry OpenLocked(const QByteArray& AName, int ALock, int& AFd, struct stat& AStatus) {
  constexpr int How = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  AFd = ::open(AName.constData(), O_RDWR | How);
  if (AFd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) AFd = ::open(AName.constData(), O_RDONLY | How);
  if (AFd < 0) return errno == ENOENT ? TEntry::None : errno == ELOOP ? TEntry::Strange : TEntry::Closed;
  const auto leave = [&AFd](TEntry AEntry) {
    ::close(AFd);
    AFd = -1;
    return AEntry;
  };
  if (::fstat(AFd, &AStatus) != 0 || !S_ISREG(AStatus.st_mode)) return leave(TEntry::Strange);
  if (::flock(AFd, ALock | LOCK_NB) != 0) return leave(TEntry::Busy);
  // The name may have gone, or name another file, while the lock was taken.
  struct stat named {};
  if (::lstat(AName.constData(), &named) != 0 || named.st_dev != AStatus.st_dev || named.st_ino != AStatus.st_ino)
    return leave(TEntry::Busy);
  return TEntry::Locked;
}

// Whether the entry AEntry beside the file ATarget can be a journal (or a
// journal being written) of it: a regular file of a user who could write the
// file himself. Anything else there is nobody's rewrite of this file, and in
// a folder where only its maker may remove it (sticky) it must not lock the
// file's owner out of his file: it is passed over, and left where it is.
bool OfAWriter(const QByteArray& AEntry, const QByteArray& ATarget) {
  struct stat entry {}, file {};
  if (::lstat(AEntry.constData(), &entry) != 0 || ::lstat(ATarget.constData(), &file) != 0 || !S_ISREG(file.st_mode))
    return true;  // nothing there, or nothing to put back into: as it comes
  return S_ISREG(entry.st_mode) && MayWrite(entry.st_uid, ATarget, file);
}

// Puts the journal AJournalFd (locked by us, its status AJournal) back into
// the file, after checking that it is a whole journal of this very file,
// written by someone who could have written the file.
TOutcome PutBack(const TNames& ANames, int AJournalFd, const struct stat& AJournal) {
  const TOutcome foreign{0, ForeignText(ANames.Journal)};
  QByteArray head(HeaderBytes, '\0');
  if (AJournal.st_size < HeaderBytes || !ReadAt(AJournalFd, head.data(), HeaderBytes, 0) ||
      std::memcmp(head.constData(), Magic, sizeof Magic) != 0)
    return foreign;
  const quint64 device = qFromLittleEndian<quint64>(head.constData() + 8);
  const quint64 inode = qFromLittleEndian<quint64>(head.constData() + 16);
  const quint64 size = qFromLittleEndian<quint64>(head.constData() + 24);
  struct stat target {};
  if (::lstat(ANames.Target.constData(), &target) != 0) return errno == ENOENT ? TOutcome{} : TOutcome{errno, {}};
  if (!S_ISREG(target.st_mode) || quint64(target.st_dev) != device || quint64(target.st_ino) != inode ||
      quint64(AJournal.st_size) != HeaderBytes + size || !MayWrite(AJournal.st_uid, ANames.Target, target))
    return foreign;
  QCryptographicHash sum(QCryptographicHash::Sha256);
  std::vector<char> buffer(PieceBytes);
  for (qint64 at = 0; at < qint64(size);) {
    const qint64 n = std::min<qint64>(PieceBytes, qint64(size) - at);
    if (!ReadAt(AJournalFd, buffer.data(), n, HeaderBytes + at)) return foreign;
    sum.addData(QByteArrayView(buffer.data(), n));
    at += n;
  }
  if (sum.result() != head.mid(FieldsBytes)) return foreign;
  const int fd = ::open(ANames.Target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == EACCES || errno == EPERM || errno == EROFS ? TOutcome{0, PutBackByOthersText(ANames.Journal)}
                                                                : TOutcome{errno, {}};
  const TFdCloser closing{fd};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != target.st_dev || opened.st_ino != target.st_ino) return foreign;
  const QString name = QFile::decodeName(ANames.Target);
  if (!OverwriteWith(fd, AJournalFd, HeaderBytes, nullptr, nullptr, name)) {
    const int why = errno;
    return {why, KeptInText(why, ANames.Journal)};
  }
  Discard(ANames, AJournalFd, name, false);
  Tell(PutBackText(ANames.Target));
  return {0, {}, true};
}

// Looks for the journal of ANames.Target and puts it back when its writer is
// gone; waits a bounded time for a writer that still runs, also for one whose
// journal is not yet complete (unless AHoldsFresh: the caller is that writer).
TOutcome SettleJournal(const TNames& ANames, bool AHoldsFresh) {
  const auto deadline = std::chrono::steady_clock::now() + WaitForOtherSave;
  for (;; std::this_thread::sleep_for(LookAgainAfter)) {
    const bool late = std::chrono::steady_clock::now() >= deadline;
    int fd = -1;
    struct stat st {};
    switch (OfAWriter(ANames.Journal, ANames.Target) ? OpenLocked(ANames.Journal, LOCK_EX, fd, st) : TEntry::None) {
      case TEntry::Strange:
        return {0, ForeignText(ANames.Journal)};
      case TEntry::Closed:
        return errno == EACCES ? TOutcome{0, PutBackByOthersText(ANames.Journal)} : TOutcome{errno, {}};
      case TEntry::Busy:
        if (late) return {0, UnderWayText()};
        continue;
      case TEntry::Locked: {
        const TFdCloser closing{fd};
        if (st.st_size > 0) return PutBack(ANames, fd, st);
        ::unlink(ANames.Journal.constData());  // finished: as none, and gone where the user may remove it
        return {};
      }
      case TEntry::None:
        break;
    }
    if (AHoldsFresh || !OfAWriter(ANames.Fresh, ANames.Target) ||
        OpenLocked(ANames.Fresh, LOCK_SH, fd, st) != TEntry::Busy) {
      if (fd >= 0) ::close(fd);
      return {};
    }
    if (late) return {0, UnderWayText()};
  }
}

// Takes the lock of a rewrite: makes the journal's temporary name, which only
// one writer at a time can hold, and locks it. What a writer that is gone left
// there is removed; a running one is waited for a bounded time. The
// descriptor, or -1 with AFailure set.
int TakeRewriteLock(const TNames& ANames, TRewriteFailure& AFailure) {
  const auto deadline = std::chrono::steady_clock::now() + WaitForOtherSave;
  for (;; std::this_thread::sleep_for(LookAgainAfter)) {
    const int fd = ::open(ANames.Fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      // A cleaner that took it for a dead writer's before the lock was held
      // has removed the name: another try.
      struct stat st {};
      if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
      ::close(fd);
      continue;
    }
    if (errno != EEXIST) {
      AFailure = {errno, {}, true};
      return -1;
    }
    int held = -1;
    struct stat st {};
    const TEntry there = OpenLocked(ANames.Fresh, LOCK_EX, held, st);
    if (there == TEntry::Locked || there == TEntry::Strange) {
      // A dead writer's, or something planted there: replaced as a name.
      const bool removed = ::unlink(ANames.Fresh.constData()) == 0 || errno == ENOENT;
      const int why = errno;
      if (held >= 0) ::close(held);
      if (removed) continue;
      AFailure = {why, InTheWayText(ANames.Fresh, why)};
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      AFailure = {0, UnderWayText()};
      return -1;
    }
  }
}

// Whether the name AName still names the file AFile (its status).
bool StillNamed(const QByteArray& AName, const struct stat& AFile) {
  struct stat now {};
  return ::lstat(AName.constData(), &now) == 0 && now.st_dev == AFile.st_dev && now.st_ino == AFile.st_ino;
}

// Gives the complete journal its name, never replacing one that is there.
bool NameJournal(const TNames& ANames) {
  if (::renameat2(AT_FDCWD, ANames.Fresh.constData(), AT_FDCWD, ANames.Journal.constData(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without that rename: a second name, which is exclusive too.
  if (::link(ANames.Fresh.constData(), ANames.Journal.constData()) != 0) return false;
  ::unlink(ANames.Fresh.constData());
  return true;
}

}  // namespace

bool RewriteInPlace(int AFd, const QString& ATarget, int ANewFd, TRewriteFailure& AFailure) {
  const TNames names = NamesOf(Native(ATarget));
  struct stat target {};
  if (::fstat(AFd, &target) != 0) {
    AFailure = {errno, {}};
    return false;
  }
  if (const int fault = InjectedWriteFault(TWriteStep::Keep, ATarget)) {
    AFailure = {fault, {}, true};
    return false;
  }
  const int journal = TakeRewriteLock(names, AFailure);
  if (journal < 0) return false;
  const TFdCloser closing{journal};
  // Until it has its name it is no journal: on the way out it goes.
  const auto failed = [&](int AErrno, const QString& AReason = QString()) {
    ::unlink(names.Fresh.constData());
    AFailure = {AErrno, AReason};
    return false;
  };
  if (const int why = GiveJournalRights(journal, AFd)) return failed(why);
  // A journal that a writer who is gone left goes back first: the old
  // content is the file as that writer found it.
  if (const TOutcome o = SettleJournal(names, true); o.Refused()) return failed(o.Errno, o.Reason);
  const TWriteStep keep = TWriteStep::Keep, rewrite = TWriteStep::Rewrite, settle = TWriteStep::Settle;
  QCryptographicHash sum(QCryptographicHash::Sha256);
  const qint64 size = CopyContent(AFd, 0, journal, HeaderBytes, &keep, ATarget, &sum);
  if (size < 0) return failed(errno);
  QByteArray head(HeaderBytes, '\0');
  std::memcpy(head.data(), Magic, sizeof Magic);
  qToLittleEndian(quint64(target.st_dev), head.data() + 8);
  qToLittleEndian(quint64(target.st_ino), head.data() + 16);
  qToLittleEndian(quint64(size), head.data() + 24);
  const QByteArray digest = sum.result();
  std::memcpy(head.data() + FieldsBytes, digest.constData(), size_t(digest.size()));
  if (!WriteAt(journal, head.constData(), HeaderBytes, 0) || ::ftruncate(journal, off_t(HeaderBytes + size)) != 0 ||
      !Sync(journal))
    return failed(errno);
  if (const int fault = InjectedWriteFault(TWriteStep::Journal, ATarget)) return failed(fault);
  if (!NameJournal(names)) {
    const int why = errno;
    return failed(why, why == EEXIST ? InTheWayText(names.Journal, why) : QString());
  }
  SyncFolder(names.Folder);
  // From here on the journal undoes whatever happens to the file.
  const bool rewritten = OverwriteWith(AFd, ANewFd, 0, &rewrite, &settle, ATarget);
  const int why = rewritten ? 0 : errno;
  // Another save that replaced the file by a rename meanwhile (its owner's,
  // who need not wait for the journal) took the name: the content written
  // here would be at no name, or under the backup's, while the save says it
  // was saved. The file goes back as it was, and this save is refused.
  const bool named = StillNamed(names.Target, target);
  if (!rewritten || !named) {
    if (!OverwriteWith(AFd, journal, HeaderBytes, nullptr, nullptr, ATarget)) {
      const int lost = rewritten ? errno : why;
      AFailure = {lost, KeptInText(lost, names.Journal)};
      return false;
    }
    Discard(names, journal, ATarget, false);
    AFailure = rewritten ? TRewriteFailure{0, UnderWayText()} : TRewriteFailure{why, {}};
    return false;
  }
  Discard(names, journal, ATarget, true);
  return true;
}

QString RecoverInterruptedRewrite(const QString& AFile) {
  const QString file = QFileInfo(UserFilePath(AFile)).canonicalFilePath();
  if (file.isEmpty()) return {};  // no file: nothing to put back
  const TOutcome o = SettleJournal(NamesOf(Native(file)), false);
  if (!o.Refused()) return {};
  return o.Reason.isEmpty() ? SystemErrorText(o.Errno) : o.Reason;
}

QString JournalNameOf(const QString& ATarget) { return QFile::decodeName(NamesOf(Native(ATarget)).Journal); }
