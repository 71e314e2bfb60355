#pragma once
// The one way the program writes a file. The bytes go to a temporary file
// beside the target; every write is checked, and only when the last bytes have
// reached the system, the system has reported the device's data and the file
// is closed without an error does the temporary file take the target's name,
// in one rename. Any failure leaves the old file byte for byte, removes the
// temporary file and raises an error that names the file and the system's
// reason in the interface language ("Kein Platz auf dem Gerät").
//
// The new file keeps what the old one was, as it is the moment the new file
// takes its name (the temporary file has it from its creation on, and is
// given it again then): its mode, access control list and user.* attributes,
// and its owner and group as far as the user may set them (root gives both
// back); a file that cannot take them gets the rights of a copy of the old
// one (GiveCopyRights), never its list opened to another group. The old file is replaced by a rename: a second hard link of it keeps
// the old content, and a symbolic link stays a link to the file it names.
// Where the user may write the file but cannot give the new file its owner
// (a co-worker's save of a file shared with him), the file itself is
// rewritten instead, so that it stays its owner's with its group, mode, list,
// attributes and hard links: the complete new content waits in the temporary
// file, the old content goes into a journal beside it, and only then is the
// file overwritten and brought to the device (RewriteInPlace.h). A failure on
// the way writes the old content back; where not even the journal can be
// made, nothing is changed. Another user's file in a sticky folder, whose
// name only its owner may replace, is rewritten the same way: the temporary
// file and the journal are the user's own names there, and the only names the
// write makes or removes.
// A target the user may not write and one that is not a regular file (a
// folder, FIFO, device or a link that ends nowhere but in a loop) are refused
// before anything is written; in a sticky folder that everybody may write, a link is
// followed only when it is the user's or the folder owner's, as the system
// itself follows links there.
//
// Temporary names are hidden, fit every name the file system accepts and begin
// with a prefix that belongs to the target; a writer holds a lock on its
// temporary file while it lives. The next write of a target removes the
// temporary files that a writer stopped on the way (killed, crashed) left,
// and never one whose writer still runs.
#include "platform/core/Errors.h"
#include "platform/core/SystemErrors.h"

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <functional>

#include <sys/stat.h>

// A write that failed: the name of the file the user chose, the system's error
// number (0 when the reason is not one of the system's), the reason in the
// interface language and the whole message for the user.
class ESafeWriteError : public EStreamError {
public:
  ESafeWriteError(const QString& AFileName, int AErrno, const QString& AReason);
  const QString& FileName() const noexcept { return FFileName; }
  int SystemError() const noexcept { return FErrno; }
  const QString& Reason() const noexcept { return FReason; }

private:
  QString FFileName;
  int FErrno;
  QString FReason;
};


// "Die Datei „name“ konnte nicht geschrieben werden: why" in the interface language.
QString WriteFailedText(const QString& AFileName, const QString& AWhy);

// The steps of a safe write that can fail.
enum class TWriteStep {
  Create,  // the temporary file is made
  Write,   // bytes are handed to the file (each write)
  Flush,   // the last buffered bytes go to the system
  Sync,    // the system writes the file's data to the device
  Rename,  // the temporary file takes the target's name
  Restore,  // undoing a write: a file kept under a side name gets its name back
  // A file rewritten in place:
  Keep,     // the old content is copied beside it (each write)
  Rewrite,  // the new content goes into the file itself (each write, then the cut to its length)
  Settle,   // the system writes the rewritten file's data to the device
  Journal,  // the complete copy of the old content takes the journal's name
  Discard   // the journal goes: the rewritten file is on the device
};

// Test seam: called at every step with the target's name; a result other than
// 0 makes the step fail with that error number, as if the system had said it.
// An empty hook (the default) lets every step run.
using TWriteFaultHook = std::function<int(TWriteStep AStep, const QString& ATarget)>;
void SetWriteFaultHook(TWriteFaultHook AHook);

// Whether a new file may take the name AFileName, which the program derives
// itself (TSafeFile::ReplaceAsName): throws ESafeWriteError naming the entry
// for one the user may not remove (another user's entry in a sticky folder),
// a folder that is not empty and a file of the user's own that he protected
// against writing. Nothing there, a link, a pipe or an empty folder are fine:
// they are replaced as names.
void CheckReplaceableName(const QString& AFileName);

// The file a safe write of AFileName would replace, checked: the name a link
// chain ends at, when that is a regular file the user may write or nothing
// yet. Throws ESafeWriteError naming AFileName for a folder, FIFO, device,
// socket, a link loop or a file the user may not write ("Keine Berechtigung").
QString CheckedTarget(const QString& AFileName);

// A file written safely. Open it, write through it as through any device, then
// Commit; a file that is destroyed without a commit leaves the target as it was.
// The first failing write is remembered: later writes fail as well, and Commit
// reports it.
class TSafeFile : public QIODevice {
public:
  // A symbolic link as target is followed: the file it names is replaced.
  explicit TSafeFile(const QString& AFileName);
  ~TSafeFile() override;
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Only for writing the whole file: reading, Append, NewOnly and
  // ExistingOnly are refused (false, with the reason in errorString). Checks
  // the target (CheckedTarget), removes what stopped writers of it left and
  // makes the temporary file, with the replaced file's owner, group, mode,
  // access control list and user attributes, or APermissions when they are
  // given; a new file gets the usual rights (0666 less the umask).
  bool open(OpenMode AMode) override;
  void SetPermissions(QFileDevice::Permissions APermissions);
  // The name itself is the target, before open: a link there is refused as
  // what is not a regular file, never followed (a name that was checked
  // before and that someone else may have changed since).
  void FollowNoLink();
  // The name is one the program derives itself (a backup, a member of a set
  // beside the file the user chose): it is never followed and never written
  // into. Whatever stands there (a link, a pipe, an empty folder, a file,
  // which may be a second name of any other file) is replaced as a name by
  // the final rename; only a file's rights are taken over. open and Place
  // refuse, naming the entry, what the user may not remove (another user's
  // entry in a sticky folder), a folder that is not empty and a file of the
  // user's own that he protected against writing (CheckReplaceableName).
  void ReplaceAsName();
  // The new file is a copy of the file open as AFile, which the caller keeps
  // open until the copy has its name: it is made open to its owner only and
  // given the rights GiveCopyRights gives a copy of AFile, never those of
  // what it replaces.
  void CopyRightsOf(int AFile);
  bool isSequential() const override { return false; }
  bool seek(qint64 APos) override;
  qint64 size() const override;

  // Finishes the file and gives it the target's name; throws ESafeWriteError.
  void Commit();
  // The two halves of Commit, for a writer that replaces more than one file:
  // Finish brings the complete file to the device under its temporary name,
  // Place then looks at the target again, gives the file the target's rights
  // of that moment (or refuses a target that may no longer be replaced) and
  // gives it the target's name. Both throw ESafeWriteError and
  // remove the temporary file when they fail.
  void Finish();
  void Place();
  // Removes the temporary file; the target stays as it was.
  void Cancel();
  // Whether Place rewrites the target in place, as things stand: the target
  // is a file whose owner the new file could not be given.
  bool RewritesInPlace() const;

  // The name the user chose, and the file that is replaced (where a link leads).
  const QString& FileName() const { return FName; }
  const QString& Target() const { return FTarget; }
  QString TemporaryName() const { return FTemp; }
  // Whether a step failed; the first failure's error number (0: none yet or
  // a reason of our own) and its message.
  bool Failed() const { return FFailed; }
  int SystemError() const { return FErrno; }
  QString Reason() const;
  QString ErrorText() const;
  [[noreturn]] void ThrowError() const;

protected:
  qint64 readData(char* AData, qint64 AMaxSize) override;
  qint64 writeData(const char* AData, qint64 ASize) override;

private:
  bool Fail(int AErrno, const QString& AReason = QString());
  bool TakeRightsOfTarget();
  bool RewriteTarget();
  bool FlushBuffer();
  void RemoveTemporary();
  void ReleaseLock();

  QString FName;
  QString FTarget;
  QString FTemp;
  int FFd = -1;
  int FLockFd = -1;  // holds the temporary file's lock from Finish to Place
  int FErrno = 0;
  QString FReason;  // set when ours says more than the system's reason
  bool FFailed = false;
  qint64 FSize = 0;
  bool FOwnPermissions = false;
  bool FFollowLinks = true;
  bool FAsName = false;  // ReplaceAsName
  int FCopyOf = -1;      // CopyRightsOf
  QFileDevice::Permissions FPermissions;
  QByteArray FBuffer;
  qint64 FBufferPos = 0;  // file position of the buffer's first byte
};

// A second name of a file that a write replaces, kept while the write may
// still have to give the file back its place: a hidden temporary name beside a
// target, locked as a writer's temporary file is, so that it is removed by the
// next write of that target when the program stops on the way. Removed when
// the object goes, unless it was moved to a name of its own or kept because
// it could not be given its name back (RestoreTo).
class TSideName {
public:
  TSideName() = default;
  ~TSideName() { Remove(); }
  TSideName(const TSideName&) = delete;
  TSideName& operator=(const TSideName&) = delete;

  // Gives the regular file at the name AFile a second name among the
  // temporary names of ABeside (a hard link). The name is opened without
  // following a link, and the file so opened is the one that gets the second
  // name, whatever the name holds by then: a link put there is never
  // followed. Where the file system has no second names and AMoveIfNeeded is
  // set, AFile is moved to that name instead (Moved()). False with errno set;
  // ENOENT when the name holds no regular file (nothing, a link, a folder).
  bool Make(const QString& AFile, const QString& ABeside, bool AMoveIfNeeded);
  bool Held() const { return !FName.isEmpty(); }
  bool Moved() const { return FMoved; }
  const QString& Name() const { return FName; }
  // Gives the file the name ATo, in one rename (a step of the write: the fault
  // seam sees it); afterwards the object holds no name. False with errno set.
  bool MoveTo(const QString& ATo);
  // The same to undo a step of a write that failed (a step Restore of the
  // seam). Where the rename fails the file is kept, not removed with the
  // object: under a name of its own beside ATo that no later write takes
  // for a leftover, or else under its side name; Name() says where.
  bool RestoreTo(const QString& ATo);
  bool Kept() const { return FKept; }
  void Remove();

private:
  bool Rename(const QString& ATo, const std::function<bool(const QString&, const QString&)>& ARename);

  void Keep(const QString& ABeside);

  QString FName;
  int FLockFd = -1;
  bool FMoved = false;
  bool FKept = false;
};

// Writes ABytes as the whole file AFileName; throws ESafeWriteError.
void SafeWriteFile(const QString& AFileName, const QByteArray& ABytes);

// Writes ABytes back as the whole file AFileName (the name itself: a link
// there is refused), undoing a rewrite in place of a write that failed later
// on. False when that fails as well; the file stays as it is then.
bool WriteBack(const QString& AFileName, const QByteArray& ABytes);

// AReason, then the sentence that the old content of AFileName could not be
// given back ("… Der alte Inhalt von „name“ konnte nicht zurückgeschrieben
// werden") in the interface language: what a failed write tells the user
// when undoing it failed as well.
QString WithOldContentLost(const QString& AReason, const QString& AFileName);
// AReason, then where the old content of AFileName is kept ("…; der alte
// Inhalt von „name“ liegt in „kept“") in the interface language: what a failed
// write tells the user when it could not give a file its name back.
QString WithOldContentKept(const QString& AReason, const QString& AFileName, const QString& AKept);
