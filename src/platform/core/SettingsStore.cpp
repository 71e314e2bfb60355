#include "platform/core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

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

QString SettingsRoot() {
  {
    QMutexLocker l(&gRootLock);
    if (gRootSet && !gRoot.isEmpty()) return gRoot;
  }
  QByteArray env = qgetenv("DWQ_SETTINGS_ROOT");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString UserSettingsFile() { return QDir(SettingsRoot()).filePath("Quenlark/DWQ/2.0.ini"); }

QString MachineSettingsFile() {
  QString root;
  {
    QMutexLocker l(&gRootLock);
    if (gRootSet && !gRoot.isEmpty()) root = gRoot;
  }
  if (root.isEmpty()) {
    QByteArray env = qgetenv("DWQ_SETTINGS_ROOT");
    if (!env.isEmpty()) root = QString::fromLocal8Bit(env);
  }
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
