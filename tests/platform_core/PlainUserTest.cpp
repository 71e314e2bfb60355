// The part processes that the tests of two users rely on: a part runs under
// the account it is asked for, gets its arguments as they were given, and its
// failures and crashes become failures of the test.
#include "support/KillableChild.h"
#include "support/PlainUser.h"

#include "platform/core/SettingsStore.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QString Listed(std::vector<gid_t> AGroups) {
  std::sort(AGroups.begin(), AGroups.end());
  QStringList names;
  for (const gid_t g : AGroups) names << QString::number(g);
  return names.join(',');
}
}  // namespace

// Looks at the account: the user AArgs[0] with the group of the same id, the
// supplementary groups AArgs[1], the umask AArgs[2] (octal) and the settings
// root AArgs[3].
DWQ_TEST_PART(CheckTheAccount) {
  const uid_t user = AArgs.value(0).toUInt();
  EXPECT_EQ(::getuid(), user);
  EXPECT_EQ(::geteuid(), user);
  EXPECT_EQ(::getgid(), gid_t(user));
  EXPECT_EQ(::getegid(), gid_t(user));
  std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
  EXPECT_EQ(Listed(groups).toStdString(), AArgs.value(1).toStdString());
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(QString::number(mask, 8).toStdString(), AArgs.value(2).toStdString());
  EXPECT_EQ(SettingsRoot().toStdString(), AArgs.value(3).toStdString());
}

TEST(PlainUser, APartRunsUnderTheAccountItAsksFor) {
  TPlainUser users;
  if (!users.AsRoot()) GTEST_SKIP() << "only root can be two users";
  const mode_t own = ::umask(0);
  ::umask(own);
  const struct {
    const char* Name;
    TPartAccount Account;
    QString Groups;
    mode_t Umask;
  } cases[] = {
      {"a plain user", TPlainUser::Other, "", own},
      {"in groups, with a umask", {TPlainUser::Other, {TPlainUser::Nobody, 100}, 002}, "100,65534", 002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString settings = QDir::cleanPath(users.Path() + "/../settings");
    EXPECT_TRUE(users.RunAs(c.Account, "CheckTheAccount",
                            {QString::number(*c.Account.User), c.Groups, QString::number(c.Umask, 8), settings}))
        << users.Why().toStdString();
  }
}

// Fails with the text AArgs[0], or ends abnormally where there is none.
DWQ_TEST_PART(FailOnPurpose) {
  if (AArgs.isEmpty()) std::abort();
  ADD_FAILURE() << AArgs.value(0).toStdString();
}

TEST(PlainUser, APartsFailuresAreTheTests) {
  TPlainUser users;
  if (!users.AsRoot()) GTEST_SKIP() << "only root can be two users";
  EXPECT_NONFATAL_FAILURE(users.RunAs(TPlainUser::Other, "FailOnPurpose", {"as the plain user, „with\ttabs“"}),
                          "as the plain user, „with\ttabs“");
  EXPECT_NONFATAL_FAILURE(users.RunAs(TPlainUser::Other, "FailOnPurpose"), "ended abnormally");
  EXPECT_NONFATAL_FAILURE(users.RunAs(TPlainUser::Other, "NoSuchPart"), "there is no test part NoSuchPart");
  // A co-worker's failure makes his act fail, and is the test's as well; one
  // that has ended fails every act after it.
  const struct {
    const char* Name;
    QStringList Args;
    int Acts;
    const char* Said;
  } coWorkers[] = {{"fails", {"as the co-worker"}, 1, "as the co-worker"}, {"ends", {}, 2, "ended abnormally"}};
  for (const auto& c : coWorkers) {
    SCOPED_TRACE(c.Name);
    EXPECT_NONFATAL_FAILURE(
        {
          TCoWorker coWorker(TPlainUser::Nobody, "FailOnPurpose", c.Args);
          EXPECT_TRUE(coWorker.Started());
          for (int k = 0; k < c.Acts; ++k) EXPECT_FALSE(coWorker.Act());
        },
        c.Said);
  }
}

// Pauses (unless AArgs[1] is "ends first"), then writes the file AArgs[0].
DWQ_TEST_PART(PauseThenWrite) {
  if (AArgs.value(1) != "ends first") TestPartPause();
  QFile f(AArgs.value(0));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
}

// A killable part stops where it pauses: killed there, it does nothing more;
// let go on, it runs to its end; one that ends before it pauses is not seen
// as paused.
TEST(PlainUser, APartPausesUntilTheTestKillsItOrLetsItGoOn) {
  const struct {
    const char* Name;
    bool Paused;
    bool GoOn;
  } cases[] = {
      {"paused, then killed", true, false},
      {"paused, then let go on", true, true},
      {"ends first", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString written = dir.filePath("written");
    TKillableChild part("PauseThenWrite", {written, c.Name});
    EXPECT_EQ(part.Paused(), c.Paused);
    EXPECT_FALSE(QFileInfo::exists(written) && c.Paused);
    if (c.Paused && c.GoOn) {
      EXPECT_TRUE(part.GoOn());
    } else if (c.Paused) {
      part.Kill();
    }
    EXPECT_EQ(QFileInfo::exists(written), !c.Paused || c.GoOn);
  }
}
