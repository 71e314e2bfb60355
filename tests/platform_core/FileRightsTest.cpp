// The rights a copy of a file is given: nobody may open the copy who could
// not open the file.
#include "platform/core/FileRights.h"

#include "support/PlainUser.h"
#include "support/TestPart.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file made with AMode, given to AUser:AGroup and, where AAcl is given,
// that list; open for reading and writing. -1 with the reason in AWhy.
int MadeFile(const QString& AName, mode_t AMode, uid_t AUser, gid_t AGroup, const char* AAcl, QString& AWhy) {
  const QByteArray name = QFile::encodeName(AName);
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchown(fd, AUser, AGroup) != 0 || ::fchmod(fd, AMode) != 0) {
    AWhy = QStringLiteral("only root can give files away");
  } else if (AAcl && !SetAttribute(AName, kAclAttribute, AclOf(AAcl))) {
    AWhy = QStringLiteral("the file system takes no access control lists here");
  } else {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

struct TFd {
  int Fd;
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

constexpr uid_t Owner = 1001, Saver = 1002;
constexpr gid_t Group = 2001, SaversGroup = 2002;

}  // namespace

// The copy's entries are the file's effective rights, moved to the copy's
// owner and group; the mode's group bits of a file with a list are its mask,
// never the group's rights.
TEST(FileRights, ACopyIsOpenToNobodyWhoCouldNotOpenTheFile) {
  const struct {
    const char* Name;
    mode_t Mode;
    const char* Acl;  // the file's list; none: its mode says all
    uid_t CopyUser;
    gid_t CopyGroup;
    const char* Want;  // the copy's list; none: only a mode
    mode_t WantMode;
  } cases[] = {
      {"shared with the saver by a list", 0600, "u::rw-,u:1002:rw-,g::---,m::rw-,o::---", Saver, SaversGroup,
       "u::rw-,u:1001:rw-,g::---,m::rw-,o::---", 0660},
      {"the group's rights, the saver in another group", 0640, nullptr, Saver, SaversGroup,
       "u::rw-,u:1001:rw-,g::---,g:2001:r--,m::rw-,o::---", 0660},
      {"the owner's own copy", 0640, nullptr, Owner, Group, nullptr, 0640},
      {"entries as the mask lets them through", 0660, "u::rw-,u:1003:rwx,g::rw-,g:2003:rwx,m::r--,o::r--", Owner,
       Group, "u::rw-,u:1003:r--,g::r--,g:2003:r--,m::r--,o::r--", 0644},
      {"the saver's group named in the list", 0600, "u::rw-,g::---,g:2002:r--,m::r--,o::---", Saver, SaversGroup,
       "u::rw-,u:1001:rw-,g::r--,m::rw-,o::---", 0660},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    QString why;
    const TFd file{MadeFile(dir.filePath("site.DWQ"), c.Mode, Owner, Group, c.Acl, why)};
    if (file.Fd < 0) GTEST_SKIP() << why.toStdString();
    const QString copyName = dir.filePath("site.BAK");
    const TFd copy{MadeFile(copyName, 0600, c.CopyUser, c.CopyGroup, nullptr, why)};
    ASSERT_GE(copy.Fd, 0) << why.toStdString();
    EXPECT_EQ(GiveCopyRights(copy.Fd, file.Fd), 0);
    EXPECT_EQ(c.Want ? AclText(AttributeOf(copyName, kAclAttribute)) : AttributeOf(copyName, kAclAttribute),
              c.Want ? QByteArray(c.Want) : QByteArray("<none>"));
    struct stat st {};
    ASSERT_EQ(::fstat(copy.Fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.WantMode);
  }
}

// On a file system that keeps no lists, a copy that would need one is its
// owner's only.
TEST(FileRights, ACopyWhereNoListCanBeKeptIsTheOwnersOnly) {
  QTemporaryDir dir;
  QString why;
  const TFd file{MadeFile(dir.filePath("site.DWQ"), 0640, Owner, Group, nullptr, why)};
  if (file.Fd < 0) GTEST_SKIP() << why.toStdString();
  const QByteArray mounted = QFile::encodeName(dir.filePath("ram"));
  ASSERT_TRUE(QDir().mkdir(dir.filePath("ram")));
  if (::mount("ramfs", mounted.constData(), "ramfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0)
    GTEST_SKIP() << "a file system without lists cannot be mounted here: " << std::strerror(errno);
  {
    const TFd copy{MadeFile(dir.filePath("ram/site.BAK"), 0600, Saver, SaversGroup, nullptr, why)};
    ASSERT_GE(copy.Fd, 0) << why.toStdString();
    EXPECT_EQ(GiveCopyRights(copy.Fd, file.Fd), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(copy.Fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  ::umount(mounted.constData());
}

// As the saver (AArgs[0] his folder): a new file that replaces the owner's
// file AArgs[1] but cannot be given its owner and group gets the rights of a
// copy, not the old list and mode, which would open it to the saver's group
// as they opened the old file to the owner's. AArgs[2]: the new file's list.
DWQ_TEST_PART(GiveTheRightsOfAFileNotOurs) {
  const QString name = QDir(AArgs.value(0)).filePath("new");
  TRights old;
  ASSERT_EQ(ReadRights(QFile::encodeName(AArgs.value(1)), old), 0);
  const TFd made{::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  ASSERT_GE(made.Fd, 0) << std::strerror(errno);
  const mode_t mode = old.Status.st_mode & 07777;
  EXPECT_EQ(GiveRights(made.Fd, &old, &mode, false), 0);
  EXPECT_EQ(AclText(AttributeOf(name, kAclAttribute)), AArgs.value(2).toLatin1());
}

TEST(FileRights, ANewFileThatCannotTakeTheOldOnesOwnerAndGroupIsOpenAsACopy) {
  const struct {
    const char* Name;
    mode_t Mode;
    const char* Acl;
    const char* Want;
  } cases[] = {
      {"the group may read", 0640, nullptr, "u::rw-,u:1001:rw-,g::---,g:2001:r--,m::rw-,o::---"},
      {"shared with the saver by a list", 0640, "u::rw-,u:1002:rw-,g::r--,m::rw-,o::---",
       "u::rw-,u:1001:rw-,g::---,g:2001:r--,m::rw-,o::---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPlainUser users;
    const QString folder = users.Folder("saver", Saver, 0700);
    if (folder.isEmpty()) GTEST_SKIP() << "only root can be two users";
    const QString file = users.FilePath("site.DWQ");
    QString why;
    const TFd made{MadeFile(file, c.Mode, Owner, Group, c.Acl, why)};
    if (made.Fd < 0) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(users.RunAs(TPartAccount(Saver).InGroup(SaversGroup), "GiveTheRightsOfAFileNotOurs",
                            {folder, file, QString::fromLatin1(c.Want)}))
        << users.Why().toStdString();
  }
}
