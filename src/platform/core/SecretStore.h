#pragma once
// Where secrets such as the FTP password are kept: never in the settings file.
// The program uses the desktop keyring when one answers and otherwise a separate
// file that only the user may read (0600) beside the settings file.
#include <QString>
#include <memory>

class ISecretStore {
public:
  virtual ~ISecretStore() = default;
  // False when no secret of that name is stored or the store cannot be read.
  virtual bool ReadSecret(const QString& AName, QString& AValue) = 0;
  // False when the secret could not be stored.
  virtual bool WriteSecret(const QString& AName, const QString& AValue) = 0;
  // True when the secret is gone afterwards (also when there was none).
  virtual bool DeleteSecret(const QString& AName) = 0;
};

// Secrets in one file readable and writable only by the user, replaced
// atomically on every change.
class TFileSecretStore : public ISecretStore {
public:
  explicit TFileSecretStore(const QString& AFileName) : FFileName(AFileName) {}
  bool ReadSecret(const QString& AName, QString& AValue) override;
  bool WriteSecret(const QString& AName, const QString& AValue) override;
  bool DeleteSecret(const QString& AName) override;
  const QString& FileName() const { return FFileName; }

private:
  QString FFileName;
};

// A primary store (the keyring) with a fallback (the file): reading tries the
// primary first; a secret the primary stores is removed from the fallback, and
// one the primary refuses goes to the fallback.
class TFallbackSecretStore : public ISecretStore {
public:
  TFallbackSecretStore(std::unique_ptr<ISecretStore> APrimary, std::unique_ptr<ISecretStore> AFallback)
      : FPrimary(std::move(APrimary)), FFallback(std::move(AFallback)) {}
  bool ReadSecret(const QString& AName, QString& AValue) override;
  bool WriteSecret(const QString& AName, const QString& AValue) override;
  bool DeleteSecret(const QString& AName) override;

private:
  std::unique_ptr<ISecretStore> FPrimary, FFallback;
};

// The secrets file beside the user settings file.
QString SecretsFile();
// The store in use: by default the secrets file alone (tests never reach the
// user's keyring); the program installs the keyring with InstallKeyringSecretStore.
ISecretStore& SecretStore();
// Replaces the store in use (null: back to the default); the caller keeps ownership.
void SetSecretStore(ISecretStore* AStore);
// Uses the desktop keyring with the secrets file as fallback, when the program
// was built with keyring support; otherwise the secrets file stays in use.
void InstallKeyringSecretStore();
