/*
 * Keeps named secrets either in a JSON object file that is rewritten whole on each change, or in
 * the desktop keyring through QtKeychain with that file as fallback. Each file operation reads the
 * whole object, changes one member and writes everything back. The keyring store blocks in a local
 * event loop until its job finishes. SecretStore() returns whatever SetSecretStore or
 * InstallKeyringSecretStore set, or else a file store rebuilt on each call from the current
 * settings root.
 */
#include "platform/core/SecretStore.h"

#include "platform/core/SafeWrite.h"
#include "platform/core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#ifdef DWQ_HAVE_KEYCHAIN
#include <QEventLoop>
#include <qt6keychain/keychain.h>
#endif

namespace {
// A missing file gives an empty object and true. An unreadable file, or one that is not a JSON
// object, gives false with obj left empty, because obj is reset first.
bool ReadAll(const QString& file, QJsonObject& obj) {
  obj = QJsonObject();
  QFile f(file);
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) return false;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  obj = doc.object();
  return true;
}

// Writes the whole file anew, readable only by the user, through the safe
// path: the old file stays until the new one is complete.
bool WriteAll(const QString& file, const QJsonObject& obj) {
  const QString dir = QFileInfo(file).absolutePath();
  // Creates any missing parent folders before the file is opened; if that fails, nothing is
  // written.
  if (!QDir().mkpath(dir)) return false;
  TSafeFile f(file);
  f.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
  try {
    // Commit reports failure by throwing, and that is turned into false here.
    f.Commit();
  } catch (const ESafeWriteError&) {
    return false;
  }
  return true;
}

// gStore points at the store in use and does not own it. gInstalled owns the keyring store so that
// gStore can point into it.
ISecretStore* gStore = nullptr;
std::unique_ptr<ISecretStore> gInstalled;

#ifdef DWQ_HAVE_KEYCHAIN
const QString kService = QStringLiteral("Quenlark DWQ 2.0");

// The desktop keyring through QtKeychain; each call waits for its job.
class TKeychainSecretStore : public ISecretStore {
public:
  bool ReadSecret(const QString& AName, QString& AValue) override {
    QKeychain::ReadPasswordJob job(kService);
    if (!Run(job, AName)) return false;
    AValue = job.textData();
    return true;
  }
  bool WriteSecret(const QString& AName, const QString& AValue) override {
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(AValue);
    return Run(job, AName);
  }
  bool DeleteSecret(const QString& AName) override {
    QKeychain::DeletePasswordJob job(kService);
    // A name that was never stored counts as deleted, as the interface promises.
    return Run(job, AName) || job.error() == QKeychain::EntryNotFound;
  }

private:
  static bool Run(QKeychain::Job& job, const QString& name) {
    // Auto-delete is off because the job is a local owned by the caller's stack frame.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(name);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
  }
};
#endif
}  // namespace

bool TFileSecretStore::ReadSecret(const QString& AName, QString& AValue) {
  QJsonObject obj;
  // A damaged or unreadable file reads as if the secret were absent.
  if (!ReadAll(FFileName, obj) || !obj.contains(AName)) return false;
  AValue = obj.value(AName).toString();
  return true;
}

bool TFileSecretStore::WriteSecret(const QString& AName, const QString& AValue) {
  QJsonObject obj;
  ReadAll(FFileName, obj);  // a damaged file is replaced
  obj.insert(AName, AValue);
  return WriteAll(FFileName, obj);
}

bool TFileSecretStore::DeleteSecret(const QString& AName) {
  QJsonObject obj;
  if (!QFileInfo::exists(FFileName)) return true;
  // If the file is damaged, obj stays empty, so the next check returns true without rewriting the
  // file.
  ReadAll(FFileName, obj);
  if (!obj.contains(AName)) return true;
  obj.remove(AName);
  return WriteAll(FFileName, obj);
}

bool TFallbackSecretStore::ReadSecret(const QString& AName, QString& AValue) {
  // The fallback is asked only when the primary has no such name or fails.
  return FPrimary->ReadSecret(AName, AValue) || FFallback->ReadSecret(AName, AValue);
}

bool TFallbackSecretStore::WriteSecret(const QString& AName, const QString& AValue) {
  if (FPrimary->WriteSecret(AName, AValue)) {
    // Removes the older copy so the secret lives in one place. A failed removal does not fail the
    // write, because reads try the primary first.
    FFallback->DeleteSecret(AName);
    return true;
  }
  return FFallback->WriteSecret(AName, AValue);
}

bool TFallbackSecretStore::DeleteSecret(const QString& AName) {
  // A store that refuses the deletion but gives nothing under the name (a
  // keyring that is not there) holds no secret to lose: the secret is gone
  // when neither store can give it any more.
  auto gone = [&AName](ISecretStore& AStore) {
    QString value;
    return AStore.DeleteSecret(AName) || !AStore.ReadSecret(AName, value);
  };
  // The two calls are separate statements, so the fallback is cleaned even when the primary fails.
  const bool primaryGone = gone(*FPrimary);
  const bool fallbackGone = gone(*FFallback);
  return primaryGone && fallbackGone;
}

// For example, settings at root/Quenlark/DWQ/2.0.ini give root/Quenlark/DWQ/2.0.secrets.
QString SecretsFile() { return QDir(QFileInfo(UserSettingsFile()).absolutePath()).filePath("2.0.secrets"); }

ISecretStore& SecretStore() {
  if (gStore) return *gStore;
  // The file follows the settings root, which tests point elsewhere.
  static TFileSecretStore file(QString{});
  // Rebuilt on every call so that a changed settings root takes effect. The static keeps the
  // returned reference valid.
  file = TFileSecretStore(SecretsFile());
  return file;
}

void SetSecretStore(ISecretStore* AStore) { gStore = AStore; }

void InstallKeyringSecretStore() {
#ifdef DWQ_HAVE_KEYCHAIN
  // Replaces and destroys any store installed earlier, then points gStore at the new one.
  gInstalled = std::make_unique<TFallbackSecretStore>(std::make_unique<TKeychainSecretStore>(),
                                                      std::make_unique<TFileSecretStore>(SecretsFile()));
  gStore = gInstalled.get();
#endif
}
