#include "platform/core/SettingsStore.h"

#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <charconv>
#include <cmath>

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

// ---- TSettingsIniFile ----

namespace {
// "Die Einstellungen konnten nicht in „file“ gespeichert werden: why".
QString NotSavedText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Die Einstellungen konnten nicht in „%1“ gespeichert werden: %2",
                       "The settings could not be saved in \"%1\": %2")
      .arg(AFileName, AWhy);
}

// The values of a settings file; a file that does not exist has none. False
// with the system's error number when the file exists but cannot be read; a
// name that is no regular file reads as empty (the write refuses it).
bool LoadValues(const QString& AFileName, TSettingsValues& AValues, int& AErrno) {
  AValues.clear();
  AErrno = 0;
  TFileReader f(AFileName);
  int err = 0;
  if (!f.TryOpen(nullptr, &err)) {
    AErrno = err == ENOENT ? 0 : err;
    return AErrno == 0;
  }
  try {
    AValues = ParseSettingsText(f.ReadWhole());
  } catch (const EStreamError&) {
    // A file another instance shortened meanwhile is no file to build on.
    AErrno = f.ReadErrno() != 0 ? f.ReadErrno() : EIO;
    return false;
  }
  return true;
}
}  // namespace

TSettingsIniFile::TSettingsIniFile(const QString& AKey, TScope AScope)
    : FFileName(AScope == LocalMachine ? MachineSettingsFile() : UserSettingsFile()),
      FReadOnly(AScope == LocalMachine) {
  SetKey(AKey);
  int err = 0;
  LoadValues(FFileName, FValues, err);  // an unreadable file reads as empty
}

TSettingsIniFile::TSettingsIniFile(const QString& AKey, const QString& AFileName)
    : FFileName(AFileName), FReadOnly(true) {
  SetKey(AKey);
  int err = 0;
  LoadValues(FFileName, FValues, err);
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

void TSettingsIniFile::Apply(TSettingsValues& AValues, const TChange& AChange) {
  if (AChange.Value) {
    AValues[AChange.Path] = *AChange.Value;
    return;
  }
  // The value of that name and every value below it.
  const QString below = AChange.Path.isEmpty() ? QString() : AChange.Path + QLatin1Char('/');
  AValues.erase(AChange.Path);
  for (auto i = AValues.lower_bound(below); i != AValues.end() && i->first.startsWith(below);) i = AValues.erase(i);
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

void TSettingsIniFile::UpdateFile() {
  if (FReadOnly || FChanges.empty()) return;
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  // Instances that write at the same moment take turns, so that neither loses
  // the other's changes; a lock that cannot be had does not stop the write.
  QLockFile lock(FFileName + QStringLiteral(".lock"));
  lock.tryLock(5000);
  TSettingsValues values;
  int err = 0;
  if (!LoadValues(FFileName, values, err)) throw EStreamError(NotSavedText(FFileName, SystemErrorText(err)));
  for (const TChange& c : FChanges) Apply(values, c);
  try {
    SafeWriteFile(FFileName, SettingsText(values));
  } catch (const ESafeWriteError& e) {
    throw EStreamError(NotSavedText(FFileName, e.Reason()));
  }
  FValues = std::move(values);
  FChanges.clear();
}
