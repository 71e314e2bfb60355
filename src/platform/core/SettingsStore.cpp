#include "platform/core/SettingsStore.h"

#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemErrors.h"

#include "platform/core/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QMutex gRootLock;
QString gRoot;
bool gRootSet = false;
}  // namespace

void SetSettingsRoot(const QString& folder) {
  QMutexLocker l(&gRootLock);
  gRoot = folder;
  gRootSet = true;
}

namespace {
// The folder set by SetSettingsRoot or DWQ_SETTINGS_ROOT; empty when neither is.
QString OverrideRoot() {
  {
    QMutexLocker l(&gRootLock);
    if (gRootSet && !gRoot.isEmpty()) return gRoot;
  }
  return QString::fromLocal8Bit(qgetenv("DWQ_SETTINGS_ROOT"));
}
}  // namespace

QString SettingsRoot() {
  const QString root = OverrideRoot();
  return root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : root;
}

QString UserSettingsFile() { return QDir(SettingsRoot()).filePath("Quenlark/DWQ/2.0.ini"); }

QString MachineSettingsFile() {
  const QString root = OverrideRoot();
  if (!root.isEmpty()) return QDir(root).filePath("machine/Quenlark/DWQ/2.0.ini");
  return QStringLiteral("/etc/xdg/Quenlark/DWQ/2.0.ini");
}

// ---- the settings files of the process ----

namespace {
// "Die Einstellungen konnten nicht in „file“ gespeichert werden: why".
QString NotSavedText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Die Einstellungen konnten nicht in „%1“ gespeichert werden: %2",
                       "The settings could not be saved in \"%1\": %2")
      .arg(AFileName, AWhy);
}

// Said when the program ends with changes that never reached the file.
QString LostAtEndText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Geänderte Einstellungen konnten bis zum Ende des Programms nicht in „%1“ gespeichert werden "
                       "und gehen verloren: %2",
                       "Changed settings could not be saved in \"%1\" before the program ended and are lost: %2")
      .arg(AFileName, AWhy);
}

QString TooLargeText(const QString& AFileName) {
  return InterfaceText("Die Einstellungsdatei „%1“ ist größer als 16 MB. Sie bleibt, wie sie ist, und es gelten die "
                       "Voreinstellungen.",
                       "The settings file \"%1\" is larger than 16 MB. It is left as it is, and the defaults apply.")
      .arg(AFileName);
}

QString TooLargeReason() {
  return InterfaceText("die Datei ist größer als 16 MB", "the file is larger than 16 MB");
}

QString LockNotRemovedReason(const QString& ALockName, int AErrno) {
  return InterfaceText("an der Stelle der Sperrdatei „%1“ steht etwas anderes als eine gewöhnliche Datei, und es kann "
                       "nicht entfernt werden: %2",
                       "something other than a regular file stands in the place of the lock file \"%1\" and cannot "
                       "be removed: %2")
      .arg(ALockName, SystemErrorText(AErrno));
}

QString LockHeldReason(const QString& ALockName) {
  return InterfaceText("ein anderes Programm hält die Sperrdatei „%1“", "another program holds the lock file \"%1\"")
      .arg(ALockName);
}

QString LockFailedReason(const QString& ALockName, int AErrno) {
  return InterfaceText("die Sperrdatei „%1“: %2", "the lock file \"%1\": %2").arg(ALockName, SystemErrorText(AErrno));
}

QString FolderNotWritableReason(const QString& AFolder, int AErrno) {
  return InterfaceText("in den Ordner „%1“ darf nicht geschrieben werden (%2)",
                       "the folder \"%1\" may not be written (%2)")
      .arg(QDir::toNativeSeparators(AFolder), SystemErrorText(AErrno));
}

// Why nothing can be made in AFolder, or in the folder above it where AFolder
// does not exist yet: the nearest folder that exists and may not be written,
// by name. Empty when every folder on the way may be written.
QString UnwritableFolderReason(const QString& AFolder) {
  QString folder = QDir::cleanPath(AFolder);
  for (;;) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
      if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return FolderNotWritableReason(folder, errno);
      return QString();
    }
    const QString above = QFileInfo(folder).path();
    if (above == folder) return QString();
    folder = above;
  }
}

// How long a write waits for the lock that another instance holds while it
// writes: long enough for many instances writing at once to take turns,
// short enough not to keep a window waiting. The steps in which it looks again.
constexpr int kLockWaitMs = 2000;
constexpr int kLockPollMs = 5;

// The lock beside the settings file: a lock on an open regular file, which the
// system releases when the descriptor closes, whatever ends its holder.
class TSettingsLock {
public:
  enum TResult { Taken, Held, Refused };

  TSettingsLock() = default;
  ~TSettingsLock() {
    if (FFd >= 0) ::close(FFd);
  }
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

  // Held when another instance keeps the lock for longer than the wait;
  // Refused with the reason when it cannot be had at all. The lock's name is
  // the program's own, so it is never followed: anything but a regular file
  // there (a link, a pipe, a folder) is removed as a name, and refused when
  // it cannot be. The file is never written, only locked.
  TResult Take(const QString& AName, QString& AWhy) {
    const QByteArray native = QFile::encodeName(AName);
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
      struct stat st {};
      if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if ((S_ISDIR(st.st_mode) ? ::rmdir(native.constData()) : ::unlink(native.constData())) != 0 &&
            errno != ENOENT) {
          AWhy = LockNotRemovedReason(AName, errno);
          return Refused;
        }
      }
      // Opened without following a link and without waiting, in case
      // something took the name again since the look above.
      fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
      if (fd < 0) {
        const int err = errno;
        if (err == ELOOP || err == EISDIR || err == ENXIO) {
          if (attempt < 3) continue;
          AWhy = LockNotRemovedReason(AName, err);
          return Refused;
        }
        const QString folder = UnwritableFolderReason(QFileInfo(AName).absolutePath());
        AWhy = (err == ENOENT || err == EACCES || err == EPERM || err == EROFS) && !folder.isEmpty()
                   ? folder
                   : LockFailedReason(AName, err);
        return Refused;
      }
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        fd = -1;
        if (attempt >= 3) {
          AWhy = LockNotRemovedReason(AName, EEXIST);
          return Refused;
        }
      }
    }
    for (int waited = 0;; waited += kLockPollMs) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        FFd = fd;
        return Taken;
      }
      const int err = errno;
      if (err != EWOULDBLOCK && err != EINTR) {
        ::close(fd);
        AWhy = LockFailedReason(AName, err);
        return Refused;
      }
      if (waited >= kLockWaitMs) {
        ::close(fd);
        AWhy = LockHeldReason(AName);
        return Held;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
  }

private:
  int FFd = -1;
};

// What makes a file the one read before.
struct TFileIdentity {
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = 0;
  timespec MTime{};
  timespec CTime{};

  explicit TFileIdentity(const struct stat& st)
      : Dev(st.st_dev), Ino(st.st_ino), Size(st.st_size), MTime(st.st_mtim), CTime(st.st_ctim) {}
  bool operator==(const TFileIdentity& o) const {
    return Dev == o.Dev && Ino == o.Ino && Size == o.Size && MTime.tv_sec == o.MTime.tv_sec &&
           MTime.tv_nsec == o.MTime.tv_nsec && CTime.tv_sec == o.CTime.tv_sec && CTime.tv_nsec == o.CTime.tv_nsec;
  }
};

bool NotBefore(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// What the process knows of one settings file: its values as last read, once
// for every settings object (with the identity the file had then), what this
// process wrote over them since, and the changes not yet in it.
struct TFileState {
  std::optional<TFileIdentity> Read;  // the file that Values with Written are
  std::shared_ptr<const TSettingsSnapshot> Values = TSettingsSnapshot::Empty();
  TSettingsOverlay Written;
  // A file changed within the tick of the clock in which it was read or
  // written may change again without a change of its times: until that tick
  // has passed, its bytes are kept and compared with what it then holds.
  QByteArray Unsettled;
  bool Settled = false;
  QString Failure;  // why the file as read gives no values; empty when it does
  bool TooLarge = false;
  bool NotRegular = false;  // the safe write says why it does not replace it
  std::vector<TSettingsChange> Pending;

  void Forget() {
    Read.reset();
    Values = TSettingsSnapshot::Empty();
    Written = TSettingsOverlay();
    Unsettled.clear();
    Settled = false;
    Failure.clear();
    TooLarge = NotRegular = false;
  }
  // Values and Written are the file that now has ABytes and the identity
  // AIdentity, looked at since the moment ANow.
  void Know(const TFileIdentity& AIdentity, const QByteArray& ABytes, const timespec& ANow) {
    Read = AIdentity;
    Settled = !NotBefore(AIdentity.CTime, ANow);
    Unsettled = Settled ? QByteArray() : ABytes;
  }
  TSettingsView View() const {
    TSettingsView view(Values, Written);
    for (const TSettingsChange& c : Pending) view.Apply(c);
    return view;
  }
};

QMutex gFilesLock;
std::map<QString, TFileState> gFiles;
std::map<QString, qint64> gReads;
// The failure of the session: said once.
bool gHold = false;
bool gSaid = false;
QString gWaiting;

// Says the waiting failure unless it is held or one was said already.
void SayWaitingFailure() {
  QString text;
  {
    QMutexLocker l(&gFilesLock);
    if (gHold || gSaid || gWaiting.isEmpty()) return;
    gSaid = true;
    text = std::exchange(gWaiting, QString());
  }
  Prompts().MessageDlg(text, mtWarning, mbOK);
}

void NoteFailure(const QString& AText) {
  if (AText.isEmpty()) return;
  {
    QMutexLocker l(&gFilesLock);
    if (gSaid || !gWaiting.isEmpty()) return;
    gWaiting = AText;
  }
  SayWaitingFailure();
}

// Brings AState up to the file as it is now (gFilesLock held): a file of the
// identity read before is not read again. A file that does not exist has no
// values; one that cannot be read, is larger than the bound or is no regular
// file has none either, and AState.Failure says why. A file that was changed
// within the tick of the clock in which it was read may change again unseen
// by its times: it is read again at the next use, and parsed again only when
// its bytes differ.
void Refresh(const QString& AFileName, TFileState& AState) {
  const QByteArray native = QFile::encodeName(AFileName);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) {
    const int err = errno;
    AState.Forget();
    // Worded as a failed opening, which it is.
    if (err != ENOENT) AState.Failure = OpenFailedText(AFileName, SystemErrorText(err));
    return;
  }
  const TFileIdentity identity(st);
  const bool known = AState.Read && *AState.Read == identity;
  if (known && AState.Settled) return;
  if (!known) AState.Forget();
  if (!S_ISREG(st.st_mode)) {
    AState.Forget();
    AState.Failure = NotRegularFileText(AFileName);
    AState.NotRegular = true;
    return;
  }
  if (st.st_size > MaxSettingsFileSize) {
    AState.Forget();
    AState.Failure = TooLargeText(AFileName);
    AState.TooLarge = true;
    AState.Read = identity;
    AState.Settled = true;
    return;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  TFileReader f(AFileName);
  f.SetContentCompared(true);
  QString error;
  int err = 0;
  if (!f.TryOpen(&error, &err)) {
    AState.Forget();
    if (err != ENOENT) AState.Failure = error;
    return;
  }
  if (f.size() > MaxSettingsFileSize) {  // grown since the look above
    AState.Forget();
    AState.Failure = TooLargeText(AFileName);
    AState.TooLarge = true;
    return;
  }
  ++gReads[AFileName];
  QByteArray bytes;
  try {
    bytes = f.ReadWhole(MaxSettingsFileSize);
  } catch (const EStreamError& e) {
    // Another program shortened the file meanwhile, or the disk failed.
    AState.Forget();
    AState.Failure = f.ReadErrorText().isEmpty() ? e.Message() : f.ReadErrorText();
    return;
  }
  if (!known || bytes != AState.Unsettled) {
    AState.Forget();
    AState.Values = TSettingsSnapshot::Parse(bytes);
  }
  // Kept only when nothing changed it during the read.
  struct stat after {};
  if (::stat(native.constData(), &after) == 0 && TFileIdentity(after) == identity)
    AState.Know(identity, bytes, now);
  else
    AState.Read.reset();
}

// The values of the file as it is now with the changes pending in this
// process; AFailure says why the file gave none.
TSettingsView CurrentValues(const QString& AFileName, QString& AFailure) {
  QMutexLocker l(&gFilesLock);
  TFileState& state = gFiles[AFileName];
  Refresh(AFileName, state);
  // What is no regular file reads as empty; the first write says why it
  // cannot replace it.
  AFailure = state.NotRegular ? QString() : state.Failure;
  return state.View();
}

// Makes the folder of the settings file; false with the reason when it
// cannot be made.
bool MakeFolder(const QString& AFolder, QString& AWhy) {
  if (QDir().mkpath(AFolder)) return true;
  AWhy = UnwritableFolderReason(AFolder);
  if (AWhy.isEmpty()) AWhy = SystemErrorText(ENOENT);
  return false;
}

enum TWriteResult { Written, Waiting, Failed };

// Writes the changes pending for the file under its lock. Waiting when
// another instance held the lock all the while, Failed with the message for
// anything else; the changes then stay pending.
TWriteResult WritePending(const QString& AFileName, QString& AFailure) {
  QMutexLocker l(&gFilesLock);
  TFileState& state = gFiles[AFileName];
  if (state.Pending.empty()) return Written;
  const QString folder = QFileInfo(AFileName).absolutePath();
  QString why;
  if (!MakeFolder(folder, why)) {
    AFailure = NotSavedText(AFileName, why);
    return Failed;
  }
  // Instances that write at the same moment take turns, so that neither
  // loses the other's changes; nothing is written without the lock.
  TSettingsLock lock;
  switch (lock.Take(AFileName + QStringLiteral(".lock"), why)) {
    case TSettingsLock::Taken:
      break;
    case TSettingsLock::Held:
      AFailure = NotSavedText(AFileName, why);
      return Waiting;
    case TSettingsLock::Refused:
      AFailure = NotSavedText(AFileName, why);
      return Failed;
  }
  Refresh(AFileName, state);
  if (!state.Failure.isEmpty() && !state.NotRegular) {
    // A file that cannot be read whole is no file to build on, and one
    // larger than the bound is never written over.
    AFailure = NotSavedText(AFileName, state.TooLarge ? TooLargeReason() : state.Failure);
    return Failed;
  }
  TSettingsView view = state.View();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const QByteArray text = view.Text();
  try {
    SafeWriteFile(AFileName, text);
  } catch (const ESafeWriteError& e) {
    // A folder that may not be written is the cause, not the file.
    const int err = e.SystemError();
    const QString unwritable =
        err == EACCES || err == EPERM || err == EROFS ? UnwritableFolderReason(folder) : QString();
    AFailure = NotSavedText(AFileName, unwritable.isEmpty() ? e.Reason() : unwritable);
    return Failed;
  }
  state.Pending.clear();
  // What was written is what the values are now, without reading it again:
  // while the lock is held, no other instance changes the file.
  state.Written = view.Overlay();
  struct stat st {};
  if (::stat(QFile::encodeName(AFileName).constData(), &st) == 0)
    state.Know(TFileIdentity(st), text, now);
  else
    state.Read.reset();
  return Written;
}
}  // namespace

void HoldSettingsFailures(bool AHold) {
  {
    QMutexLocker l(&gFilesLock);
    gHold = AHold;
  }
  SayWaitingFailure();
}

bool FinishSettingsSession() {
  std::vector<QString> files;
  {
    QMutexLocker l(&gFilesLock);
    for (const auto& [name, state] : gFiles)
      if (!state.Pending.empty()) files.push_back(name);
  }
  bool all = true;
  for (const QString& file : files) {
    QString failure;
    if (WritePending(file, failure) == Written) continue;
    all = false;
    // The reason alone: the sentence says that the changes are lost.
    const QString prefix = NotSavedText(file, QString());
    const QString why = failure.startsWith(prefix) ? failure.mid(prefix.size()) : failure;
    Prompts().MessageDlg(LostAtEndText(file, why), mtWarning, mbOK);
  }
  return all;
}

qint64 SettingsFileReads(const QString& AFileName) {
  QMutexLocker l(&gFilesLock);
  const auto i = gReads.find(AFileName);
  return i == gReads.end() ? 0 : i->second;
}

long SettingsObjectsSharingTheReading(const QString& AFileName) {
  QMutexLocker l(&gFilesLock);
  const auto i = gFiles.find(AFileName);
  // Less the state's own hold on it.
  return i == gFiles.end() ? 0 : i->second.Values.use_count() - 1;
}

void ResetSettingsSession() {
  QMutexLocker l(&gFilesLock);
  gFiles.clear();
  gSaid = false;
  gWaiting.clear();
}

// ---- TSettingsIniFile ----

TSettingsIniFile::TSettingsIniFile(const QString& AKey, TScope AScope)
    : FFileName(AScope == LocalMachine ? MachineSettingsFile() : UserSettingsFile()),
      FReadOnly(AScope == LocalMachine) {
  SetKey(AKey);
  QString failure;
  FValues = CurrentValues(FFileName, failure);
  // The user's own settings that cannot be read are said; the defaults hold.
  if (!FReadOnly) NoteFailure(failure);
}

TSettingsIniFile::TSettingsIniFile(const QString& AKey, const QString& AFileName)
    : FFileName(AFileName), FReadOnly(true) {
  SetKey(AKey);
  QString failure;
  FValues = CurrentValues(FFileName, failure);
}

void TSettingsIniFile::SetKey(const QString& AKey) {
  const QString key = SettingsPath(AKey);
  const QString root = SettingsPath(SettingsKey);
  if (key.compare(root, Qt::CaseInsensitive) == 0)
    FGroup.clear();
  else if (key.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive))
    FGroup = key.mid(root.size() + 1);
  else
    throw EInvalidArgument(QStringLiteral("Der Schlüssel %1 liegt nicht unter %2").arg(AKey, SettingsKey));
}

TSettingsIniFile::~TSettingsIniFile() = default;

QString TSettingsIniFile::Path(const QString& Section, const QString& Ident) const {
  // A value's name is taken as it is; only the key and section name a place.
  const QString place = SettingsPath(FGroup + QLatin1Char('/') + Section);
  if (Ident.isEmpty()) return place;
  return place.isEmpty() ? Ident : place + QLatin1Char('/') + Ident;
}

void TSettingsIniFile::CheckWritable() const {
  if (FReadOnly) throw EInvalidOp(QStringLiteral("Die Einstellungen in %1 sind schreibgeschützt").arg(FileName()));
}

void TSettingsIniFile::Change(const QString& APath, const std::optional<QString>& AValue) {
  CheckWritable();
  FChanges.push_back({APath, AValue});
  FValues.Apply(FChanges.back());
}

std::vector<QString> TSettingsIniFile::PathsBelow(const QString& APath) const {
  const QString below = APath.isEmpty() ? QString() : APath + QLatin1Char('/');
  std::vector<QString> r;
  FValues.ForEach(below, [&](QStringView APath, QStringView) { r.push_back(APath.sliced(below.size()).toString()); });
  return r;
}

QString TSettingsIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
  return FValues.Find(Path(Section, Ident)).value_or(Default);
}
int TSettingsIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
  int r = Default;
  return ValueExists(Section, Ident) && TryStrToInt(ReadString(Section, Ident, QString()), r) ? r : Default;
}

bool TSettingsIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TSettingsIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const {
  double r = Default;
  return ValueExists(Section, Ident) && TryStrToFloatC(ReadString(Section, Ident, QString()), r) ? r : Default;
}

void TSettingsIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
  Change(Path(Section, Ident), Value);
}

void TSettingsIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
  WriteString(Section, Ident, QString::number(Value));
}

void TSettingsIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSettingsIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value) {
  // The shortest digits that read back to the same double; plain notation for
  // the usual magnitudes ("2180000", "0.02"), exponent notation otherwise.
  char buf[64];
  const double a = std::fabs(Value);
  const bool plain = std::isfinite(Value) && (a == 0 || (a >= 1e-5 && a < 1e15));
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, plain ? std::chars_format::fixed : std::chars_format::general);
  WriteString(Section, Ident, QString::fromLatin1(buf, r.ptr - buf));
}

bool TSettingsIniFile::ValueExists(const QString& Section, const QString& Ident) const {
  return FValues.Find(Path(Section, Ident)).has_value();
}

bool TSettingsIniFile::SectionExists(const QString& Section) const { return !PathsBelow(Path(Section)).empty(); }

QStringList TSettingsIniFile::ReadSection(const QString& Section) const {
  QStringList r;
  for (const QString& p : PathsBelow(Path(Section)))
    if (!p.contains(QLatin1Char('/'))) r.append(p);
  return r;
}

QStringList TSettingsIniFile::ReadSections(const QString& Section) const {
  QStringList r;
  for (const QString& p : PathsBelow(Path(Section))) {
    const qsizetype slash = p.indexOf(QLatin1Char('/'));
    if (slash > 0) r.append(p.left(slash));
  }
  r.sort();
  r.removeDuplicates();
  return r;
}

void TSettingsIniFile::EraseSection(const QString& Section) { Change(Path(Section), std::nullopt); }

void TSettingsIniFile::DeleteKey(const QString& Section, const QString& Ident) {
  Change(Path(Section, Ident), std::nullopt);
}

bool TSettingsIniFile::UpdateFile() {
  if (FReadOnly) return true;
  if (!FChanges.empty()) {
    QMutexLocker l(&gFilesLock);
    auto& pending = gFiles[FFileName].Pending;
    pending.insert(pending.end(), std::make_move_iterator(FChanges.begin()), std::make_move_iterator(FChanges.end()));
    FChanges.clear();
  }
  QString failure;
  const TWriteResult result = WritePending(FFileName, failure);
  QString readFailure;
  FValues = CurrentValues(FFileName, readFailure);
  // Another instance that held the lock all the while is no failure: the
  // changes go with the next write, or at the program's end.
  if (result == Failed) NoteFailure(failure);
  return result == Written;
}
