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

QString TooLargeText(const QString& AFileName) {
  return InterfaceText("Die Einstellungsdatei „%1“ ist größer als 16 MB. Sie bleibt, wie sie ist, und es gelten die "
                       "Voreinstellungen.",
                       "The settings file \"%1\" is larger than 16 MB. It is left as it is, and the defaults apply.")
      .arg(AFileName);
}

QString TooLargeReason() {
  return InterfaceText("die Datei ist größer als 16 MB", "the file is larger than 16 MB");
}

QString LockNotRegularReason(const QString& ALockName) {
  return InterfaceText("die Sperrdatei „%1“ ist keine gewöhnliche Datei", "the lock file \"%1\" is no regular file")
      .arg(ALockName);
}

QString LockHeldReason(const QString& ALockName) {
  return InterfaceText("ein anderes Programm hält die Sperrdatei „%1“", "another program holds the lock file \"%1\"")
      .arg(ALockName);
}

QString LockFailedReason(const QString& ALockName, int AErrno) {
  return InterfaceText("die Sperrdatei „%1“: %2", "the lock file \"%1\": %2").arg(ALockName, SystemErrorText(AErrno));
}

// How long a write waits for the lock that another instance holds while it
// writes (a few milliseconds), and the steps in which it looks again.
constexpr int kLockWaitMs = 300;
constexpr int kLockPollMs = 5;

// The lock beside the settings file: a lock on an open regular file, which the
// system releases when the descriptor closes, whatever ends its holder.
class TSettingsLock {
public:
  TSettingsLock() = default;
  ~TSettingsLock() {
    if (FFd >= 0) ::close(FFd);
  }
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

  // False with the reason when the lock cannot be had soon. Anything but a
  // regular file at the lock's name (a pipe, a folder, a link) is refused at
  // once: it is opened without following a link and without waiting.
  bool Take(const QString& AName, QString& AWhy) {
    const QByteArray native = QFile::encodeName(AName);
    const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int err = errno;
      AWhy = err == ELOOP || err == EISDIR || err == ENXIO ? LockNotRegularReason(AName) : LockFailedReason(AName, err);
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      AWhy = LockNotRegularReason(AName);
      return false;
    }
    for (int waited = 0;; waited += kLockPollMs) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        FFd = fd;
        return true;
      }
      const int err = errno;
      if (err != EWOULDBLOCK && err != EINTR) {
        ::close(fd);
        AWhy = LockFailedReason(AName, err);
        return false;
      }
      if (waited >= kLockWaitMs) {
        ::close(fd);
        AWhy = LockHeldReason(AName);
        return false;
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

// What the process knows of one settings file: its values as last read (with
// the identity the file had then), and the changes not yet in it.
struct TFileState {
  std::optional<TFileIdentity> Read;  // the file the values are of
  TSettingsValues Values;
  QString Failure;  // why the file as read gives no values; empty when it does
  bool TooLarge = false;
  bool NotRegular = false;  // the safe write says why it does not replace it
  std::vector<TSettingsChange> Pending;
};

QMutex gFilesLock;
std::map<QString, TFileState> gFiles;
std::map<QString, qint64> gReads;
// The failure of the session: said once.
bool gHold = false;
bool gSaid = false;
QString gWaiting;

void Apply(TSettingsValues& AValues, const TSettingsChange& AChange) {
  if (AChange.Value) {
    AValues[AChange.Path] = *AChange.Value;
    return;
  }
  // The value of that name and every value below it.
  const QString below = AChange.Path.isEmpty() ? QString() : AChange.Path + QLatin1Char('/');
  AValues.erase(AChange.Path);
  for (auto i = AValues.lower_bound(below); i != AValues.end() && i->first.startsWith(below);) i = AValues.erase(i);
}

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
// within the tick of the clock in which it was read may change again
// unseen by its times: it is read again at the next use.
void Refresh(const QString& AFileName, TFileState& AState) {
  const QByteArray native = QFile::encodeName(AFileName);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) {
    const int err = errno;
    AState.Read.reset();
    AState.Values.clear();
    AState.TooLarge = AState.NotRegular = false;
    AState.Failure = err == ENOENT ? QString() : CannotReadFileText(AFileName, SystemErrorText(err));
    return;
  }
  const TFileIdentity identity(st);
  if (AState.Read && *AState.Read == identity) return;
  AState.Read.reset();
  AState.Values.clear();
  AState.Failure.clear();
  AState.TooLarge = AState.NotRegular = false;
  if (!S_ISREG(st.st_mode)) {
    AState.Failure = NotRegularFileText(AFileName);
    AState.NotRegular = true;
    return;
  }
  if (st.st_size > MaxSettingsFileSize) {
    AState.Failure = TooLargeText(AFileName);
    AState.TooLarge = true;
    AState.Read = identity;
    return;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  TFileReader f(AFileName);
  f.SetContentCompared(true);
  QString error;
  int err = 0;
  if (!f.TryOpen(&error, &err)) {
    if (err != ENOENT) AState.Failure = error;
    return;
  }
  if (f.size() > MaxSettingsFileSize) {  // grown since the look above
    AState.Failure = TooLargeText(AFileName);
    AState.TooLarge = true;
    return;
  }
  ++gReads[AFileName];
  try {
    AState.Values = ParseSettingsText(f.ReadWhole(MaxSettingsFileSize));
  } catch (const EStreamError& e) {
    // Another program shortened the file meanwhile, or the disk failed.
    AState.Values.clear();
    AState.Failure = f.ReadErrorText().isEmpty() ? e.Message() : f.ReadErrorText();
    return;
  }
  // Kept only when nothing changed it during the read, and not in the tick
  // of the clock it was read in.
  struct stat after {};
  if (::stat(native.constData(), &after) == 0 && TFileIdentity(after) == identity && !NotBefore(st.st_ctim, now))
    AState.Read = identity;
}

// The values of the file as it is now with the changes pending in this
// process; AFailure says why the file gave none.
TSettingsValues CurrentValues(const QString& AFileName, QString& AFailure) {
  QMutexLocker l(&gFilesLock);
  TFileState& state = gFiles[AFileName];
  Refresh(AFileName, state);
  // What is no regular file reads as empty; the first write says why it
  // cannot replace it.
  AFailure = state.NotRegular ? QString() : state.Failure;
  TSettingsValues values = state.Values;
  for (const TSettingsChange& c : state.Pending) Apply(values, c);
  return values;
}

// Writes the changes pending for the file under its lock; false with the
// message when they stay pending.
bool WritePending(const QString& AFileName, QString& AFailure) {
  QMutexLocker l(&gFilesLock);
  TFileState& state = gFiles[AFileName];
  if (state.Pending.empty()) return true;
  QDir().mkpath(QFileInfo(AFileName).absolutePath());
  // Instances that write at the same moment take turns, so that neither
  // loses the other's changes; nothing is written without the lock.
  TSettingsLock lock;
  QString why;
  if (!lock.Take(AFileName + QStringLiteral(".lock"), why)) {
    AFailure = NotSavedText(AFileName, why);
    return false;
  }
  Refresh(AFileName, state);
  if (!state.Failure.isEmpty() && !state.NotRegular) {
    // A file that cannot be read whole is no file to build on, and one
    // larger than the bound is never written over.
    AFailure = NotSavedText(AFileName, state.TooLarge ? TooLargeReason() : state.Failure);
    return false;
  }
  TSettingsValues values = state.Values;
  for (const TSettingsChange& c : state.Pending) Apply(values, c);
  try {
    SafeWriteFile(AFileName, SettingsText(values));
  } catch (const ESafeWriteError& e) {
    AFailure = NotSavedText(AFileName, e.Reason());
    return false;
  }
  state.Pending.clear();
  // What was written is read again at the next use: another program may have
  // changed it within the same tick of the clock.
  state.Read.reset();
  state.Values = std::move(values);
  return true;
}
}  // namespace

void HoldSettingsFailures(bool AHold) {
  {
    QMutexLocker l(&gFilesLock);
    gHold = AHold;
  }
  SayWaitingFailure();
}

qint64 SettingsFileReads(const QString& AFileName) {
  QMutexLocker l(&gFilesLock);
  const auto i = gReads.find(AFileName);
  return i == gReads.end() ? 0 : i->second;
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
  Apply(FValues, FChanges.back());
}

std::vector<QString> TSettingsIniFile::PathsBelow(const QString& APath) const {
  const QString below = APath.isEmpty() ? QString() : APath + QLatin1Char('/');
  std::vector<QString> r;
  for (auto i = FValues.lower_bound(below); i != FValues.end() && i->first.startsWith(below); ++i)
    r.push_back(i->first.mid(below.size()));
  return r;
}

QString TSettingsIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
  const auto i = FValues.find(Path(Section, Ident));
  return i == FValues.end() ? Default : i->second;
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
  return FValues.count(Path(Section, Ident)) != 0;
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
  const bool written = WritePending(FFileName, failure);
  QString readFailure;
  FValues = CurrentValues(FFileName, readFailure);
  if (!written) NoteFailure(failure);
  return written;
}
