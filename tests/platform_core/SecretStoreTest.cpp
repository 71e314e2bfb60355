/*
 * Tests three secret stores: one kept in a file of its own, a fallback store that puts a keyring
 * first and a file second, and the process-wide default store. The fake keyring lets each test
 * switch the keyring off or make it refuse deletions. The fallback tests keep raw pointers to both
 * inner stores after handing ownership over, so they can change the keyring's flags and look into
 * the file directly. The fixture's guard lives for the whole of each test.
 */
#include "platform/core/SecretStore.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <sys/stat.h>

namespace {
// A keyring that may be absent.
class TFakeKeyring : public ISecretStore {
public:
  bool Available = true;
  std::map<QString, QString> Items;
  bool ReadSecret(const QString& n, QString& v) override {
    // The count check has to come before operator[], which would otherwise add an empty entry for
    // a name that is missing.
    if (!Available || !Items.count(n)) return false;
    v = Items[n];
    return true;
  }
  bool WriteSecret(const QString& n, const QString& v) override {
    if (!Available) return false;
    Items[n] = v;
    return true;
  }
  bool DeleteSecret(const QString& n) override {
    // Stuck only blocks deletion, so a stuck keyring still gives back and accepts secrets.
    if (!Available || Stuck) return false;
    Items.erase(n);
    return true;
  }
  // Gives its secrets but refuses to delete them (a locked keyring).
  bool Stuck = false;
};
}  // namespace

class SecretStoreTest : public testing::Test {
protected:
  TSettingsGuard FGuard;
};

TEST_F(SecretStoreTest, FileIsReadableOnlyByTheUserAndSeparateFromTheSettings) {
  TFileSecretStore store(SecretsFile());
  QString v;
  EXPECT_FALSE(store.ReadSecret("RTD/Password", v));
  // Quotes, a backslash and a non-ASCII letter check that the file's encoding brings the value
  // back unchanged.
  ASSERT_TRUE(store.WriteSecret("RTD/Password", "gEh3im: ä\"\\"));
  ASSERT_TRUE(store.WriteSecret("Other", "x"));
  EXPECT_NE(SecretsFile(), UserSettingsFile());
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(SecretsFile()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(store.ReadSecret("RTD/Password", v));
  EXPECT_EQ(v, QStringLiteral("gEh3im: ä\"\\"));
  EXPECT_TRUE(store.DeleteSecret("RTD/Password"));
  EXPECT_FALSE(store.ReadSecret("RTD/Password", v));
  EXPECT_TRUE(store.ReadSecret("Other", v));
  // No temporary files are left beside it.
  EXPECT_EQ(QDir(QFileInfo(SecretsFile()).absolutePath()).entryList({"secrets-*"}, QDir::Files).size(), 0);
}

TEST_F(SecretStoreTest, DamagedFileReadsAsEmptyAndIsReplacedOnWrite) {
  // The folder may not exist yet under the guarded settings root, and QFile does not create it.
  QDir().mkpath(QFileInfo(SecretsFile()).absolutePath());
  QFile f(SecretsFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{not json");
  f.close();
  TFileSecretStore store(SecretsFile());
  QString v;
  EXPECT_FALSE(store.ReadSecret("RTD/Password", v));
  EXPECT_TRUE(store.WriteSecret("RTD/Password", "p"));
  EXPECT_TRUE(store.ReadSecret("RTD/Password", v));
  EXPECT_EQ(v, QStringLiteral("p"));
}

TEST_F(SecretStoreTest, KeyringFirstFileWhenTheKeyringIsAbsent) {
  auto keyringOwned = std::make_unique<TFakeKeyring>();
  // The raw pointers stay valid only while store, which owns both objects, is alive.
  TFakeKeyring* keyring = keyringOwned.get();
  auto fileOwned = std::make_unique<TFileSecretStore>(SecretsFile());
  TFileSecretStore* file = fileOwned.get();
  TFallbackSecretStore store(std::move(keyringOwned), std::move(fileOwned));
  QString v;

  // With the keyring unavailable the write can only land in the file, which the direct read
  // through file confirms.
  keyring->Available = false;
  ASSERT_TRUE(store.WriteSecret("RTD/Password", "one"));
  EXPECT_TRUE(file->ReadSecret("RTD/Password", v));
  ASSERT_TRUE(store.ReadSecret("RTD/Password", v));
  EXPECT_EQ(v, QStringLiteral("one"));

  // Once the keyring answers, the secret moves there and leaves the file.
  keyring->Available = true;
  // Now the keyring accepts "two", and the copy of "one" left in the file is removed, so the
  // keyring is the only place the secret can be read from.
  ASSERT_TRUE(store.WriteSecret("RTD/Password", "two"));
  EXPECT_EQ(keyring->Items["RTD/Password"], QStringLiteral("two"));
  EXPECT_FALSE(file->ReadSecret("RTD/Password", v));
  ASSERT_TRUE(store.ReadSecret("RTD/Password", v));
  EXPECT_EQ(v, QStringLiteral("two"));

  EXPECT_TRUE(store.DeleteSecret("RTD/Password"));
  EXPECT_FALSE(store.ReadSecret("RTD/Password", v));
}

// Deleting asks for the secret to be gone: a store that refuses the deletion
// but has nothing to give under the name (no keyring on the machine) does not
// make it fail; one that still gives the secret does.
TEST_F(SecretStoreTest, DeleteSucceedsWhenNeitherStoreGivesTheSecretAfterwards) {
  struct TCase {
    const char* Name;
    bool KeyringAvailable;
    bool InKeyring;
    bool KeyringStuck;
    bool InFile;
    bool Deleted;
  };
  const TCase cases[] = {
      {"no keyring, nothing stored", false, false, false, false, true},
      {"no keyring, secret in the file", false, false, false, true, true},
      {"keyring without the secret", true, false, false, false, true},
      {"secret in the keyring", true, true, false, false, true},
      {"secret in both", true, true, false, true, true},
      {"keyring that keeps the secret", true, true, true, false, false},
  };
  // Take "keyring that keeps the secret": the keyring is available, holds "k" and is stuck, so the
  // delete fails and the store still reads "k", which gives Deleted false.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts with no secrets file on disk, so a secret written in one case cannot leak
    // into the next.
    QFile::remove(SecretsFile());
    auto keyringOwned = std::make_unique<TFakeKeyring>();
    TFakeKeyring* keyring = keyringOwned.get();
    auto fileOwned = std::make_unique<TFileSecretStore>(SecretsFile());
    TFileSecretStore* file = fileOwned.get();
    if (c.InKeyring) keyring->Items["RTD/Password"] = QStringLiteral("k");
    if (c.InFile) {
      ASSERT_TRUE(file->WriteSecret("RTD/Password", "f"));
    }
    // The flags are set after seeding because the file write above goes through file directly, and
    // the keyring items are set into the map without checking Available.
    keyring->Available = c.KeyringAvailable;
    keyring->Stuck = c.KeyringStuck;
    TFallbackSecretStore store(std::move(keyringOwned), std::move(fileOwned));
    EXPECT_EQ(store.DeleteSecret("RTD/Password"), c.Deleted);
    QString v;
    // The file copy is gone after every case, even when the keyring refuses the delete.
    EXPECT_FALSE(file->ReadSecret("RTD/Password", v));
    EXPECT_EQ(store.ReadSecret("RTD/Password", v), !c.Deleted);
  }
}

TEST_F(SecretStoreTest, DefaultStoreIsTheFileInTheSettingsRoot) {
  ASSERT_TRUE(SecretStore().WriteSecret("RTD/Password", "p"));
  EXPECT_TRUE(QFileInfo::exists(SecretsFile()));
  TFakeKeyring fake;
  SetSecretStore(&fake);
  QString v;
  // The fake starts empty, so this read fails even though the file holds "p".
  EXPECT_FALSE(SecretStore().ReadSecret("RTD/Password", v));
  // Passing nullptr brings back the default file store, which still holds the value written above.
  SetSecretStore(nullptr);
  EXPECT_TRUE(SecretStore().ReadSecret("RTD/Password", v));
}
