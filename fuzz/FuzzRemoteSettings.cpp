// libFuzzer target over the settings that the internet data query is set up
// from.
//
// The whole input is the user's settings file. It is read as the program reads
// its preferences at start; the remote source they name is then taken as far
// as the download, as the remote import does (the download itself is
// replaced: nothing goes out). Besides crashes, sanitizer reports and hangs it
// traps on broken invariants: the download goes only to an http or ftp
// address with a host and without a login in it, the FTP login is passed on
// only for ftp, and the local copy lies directly in the program's folder for
// remote files.
#include "dialogs/DlgRemoteSetup.h"
#include "model/Settings.h"
#include "platform/core/SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

QTemporaryDir* Home = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Settings, secrets and the remote folder all below a folder of our own.
  Home = new QTemporaryDir;
  qputenv("XDG_DATA_HOME", QFile::encodeName(Home->filePath(QStringLiteral("data"))));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home->filePath(QStringLiteral("config"))));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  SetSettingsRoot(Home->filePath(QStringLiteral("settings")));
  QDir().mkpath(QFileInfo(UserSettingsFile()).absolutePath());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    QFile f(UserSettingsFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  SetDefaultPreferences();
  ReadPreferences();

  const TRemoteSource source{RTDProtocol == QLatin1String("http"), RTDDomain, RTDFile, RTDUsername, RTDPassword};
  const QString local = RemoteLocalFile(RTDFile);
  if (!local.isEmpty()) Check(QFileInfo(local).absolutePath() == QDir(RemoteLocalFolder()).absolutePath());
  bool asked = false;
  const TDownloadResult r = DownloadRemoteFile(
      source, local, TRemoteLimits(), [&](const QUrl& url, const QString& target, TDownloadOptions o) {
        asked = true;
        Check(url.isValid());
        Check(url.scheme() == QLatin1String(source.IsHttp ? "http" : "ftp"));
        Check(!url.host().isEmpty());
        Check(url.userInfo().isEmpty());
        Check(target == local);
        Check(source.IsHttp ? o.UserName.isEmpty() && o.Password.isEmpty() : o.UserName == source.Username);
        TDownloadResult failed;
        failed.Error = QStringLiteral("no network here");
        return failed;
      });
  Check(!r.Ok);
  Check(asked || !r.Error.isEmpty());
  return 0;
}
