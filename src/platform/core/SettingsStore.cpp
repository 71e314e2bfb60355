#include "platform/core/SettingsStore.h"

#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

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

std::unique_ptr<QSettings> OpenUserSettings() {
  QDir().mkpath(QFileInfo(UserSettingsFile()).absolutePath());
  return std::make_unique<QSettings>(UserSettingsFile(), QSettings::IniFormat);
}

std::unique_ptr<QSettings> OpenMachineSettings() {
  return std::make_unique<QSettings>(MachineSettingsFile(), QSettings::IniFormat);
}

// ---- TSettingsIniFile ----

namespace {
QString ToGroupPath(QString path) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return parts.join(QLatin1Char('/'));
}
}  // namespace

TSettingsIniFile::TSettingsIniFile(const QString& AKey, TScope AScope) : FReadOnly(AScope == LocalMachine) {
  SetKey(AKey);
  FSettings = FReadOnly ? OpenMachineSettings() : OpenUserSettings();
}

TSettingsIniFile::TSettingsIniFile(const QString& AKey, const QString& AFileName) : FReadOnly(true) {
  SetKey(AKey);
  FSettings = std::make_unique<QSettings>(AFileName, QSettings::IniFormat);
}

void TSettingsIniFile::SetKey(const QString& AKey) {
  const QString key = ToGroupPath(AKey);
  const QString root = ToGroupPath(SettingsKey);
  if (key.compare(root, Qt::CaseInsensitive) == 0)
    FGroup.clear();
  else if (key.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive))
    FGroup = key.mid(root.size() + 1);
  else
    throw EInvalidArgument(QStringLiteral("Der Schlüssel %1 liegt nicht unter %2").arg(AKey, SettingsKey));
}

TSettingsIniFile::~TSettingsIniFile() = default;

QString TSettingsIniFile::Path(const QString& Section, const QString& Ident) const {
  QStringList parts;
  if (!FGroup.isEmpty()) parts << FGroup;
  const QString s = ToGroupPath(Section);
  if (!s.isEmpty()) parts << s;
  if (!Ident.isEmpty()) parts << Ident;
  return parts.join(QLatin1Char('/'));
}

void TSettingsIniFile::CheckWritable() const {
  if (FReadOnly) throw EInvalidOp(QStringLiteral("Die Einstellungen in %1 sind schreibgeschützt").arg(FileName()));
}

QString TSettingsIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
  const QVariant v = FSettings->value(Path(Section, Ident));
  if (!v.isValid()) return Default;
  // An unquoted text with commas in a hand-edited file reads as a list.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
  return v.toString();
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
  CheckWritable();
  FSettings->setValue(Path(Section, Ident), Value);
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
  return FSettings->contains(Path(Section, Ident));
}

bool TSettingsIniFile::SectionExists(const QString& Section) const {
  FSettings->beginGroup(Path(Section));
  const bool r = !FSettings->allKeys().isEmpty();
  FSettings->endGroup();
  return r;
}

QStringList TSettingsIniFile::ReadSection(const QString& Section) const {
  FSettings->beginGroup(Path(Section));
  QStringList r = FSettings->childKeys();
  FSettings->endGroup();
  return r;
}

QStringList TSettingsIniFile::ReadSections(const QString& Section) const {
  FSettings->beginGroup(Path(Section));
  QStringList r = FSettings->childGroups();
  FSettings->endGroup();
  return r;
}

void TSettingsIniFile::EraseSection(const QString& Section) {
  CheckWritable();
  FSettings->remove(Path(Section));
}

void TSettingsIniFile::DeleteKey(const QString& Section, const QString& Ident) {
  CheckWritable();
  FSettings->remove(Path(Section, Ident));
}

void TSettingsIniFile::UpdateFile() {
  if (FReadOnly) return;
  FSettings->sync();
  if (FSettings->status() != QSettings::NoError)
    throw EDwqError((Language() == LanguageEnglish ? QStringLiteral("The settings could not be saved in %1")
                                                   : QStringLiteral("Die Einstellungen konnten nicht in %1 gespeichert werden"))
                        .arg(FileName()));
}

QString TSettingsIniFile::FileName() const { return FSettings->fileName(); }
