#include "platform/core/SafeWrite.h"

#include "support/KillableChild.h"
#include "support/PlainUser.h"
#include "support/SmallFileSystem.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Many small writes, more than the device buffers at once.
QByteArray NewContent() {
  QByteArray b;
  for (int i = 0; i < 20000; ++i) b += QByteArray::number(i) + ' ';
  return b;
}

// The two ways to write a file safely, each writing ABytes to AName.
const struct {
  const char* Name;
  std::function<void(const QString&, const QByteArray&)> Write;
} kWriters[] = {
    {"whole file", [](const QString& f, const QByteArray& b) { SafeWriteFile(f, b); }},
    {"device",
     [](const QString& f, const QByteArray& b) {
       TSafeFile file(f);
       if (!file.open(QIODevice::WriteOnly)) file.ThrowError();
       file.write(b);
       file.Commit();
     }},
};

// Writes AContent to AName with AWrite and looks at every temporary file
// beside it (ALook) at each write, while the temporary file is being written;
// how many it saw.
int WriteSeeingTheTemporaryFile(const std::function<void(const QString&, const QByteArray&)>& AWrite,
                                const QString& AName, const QByteArray& AContent,
                                const std::function<void(const QString&)>& ALook) {
  const QFileInfo target(AName);
  int seen = 0;
  SetWriteFaultHook([&](TWriteStep AStep, const QString&) {
    if (AStep != TWriteStep::Write) return 0;
    for (const QString& f : AllFilesIn(target.path()))
      if (f != target.fileName()) {
        ALook(target.dir().filePath(f));
        ++seen;
      }
    return 0;
  });
  AWrite(AName, AContent);
  SetWriteFaultHook({});
  return seen;
}

}  // namespace

TEST(SafeWrite, WritesTheWholeFileAndKeepsTheReplacedFilesRights) {
  QTemporaryDir dir;
  const QString name = dir.filePath("data.txt");
  ASSERT_TRUE(PutFileBytes(name, "old"));
  QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray content = NewContent();
  {
    TSafeFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (qsizetype at = 0; at < content.size(); at += 7) ASSERT_GT(f.write(content.mid(at, 7)), 0);
    EXPECT_EQ(BytesOfFile(name), "old");  // nothing under the name before the commit
    f.Commit();
  }
  EXPECT_EQ(BytesOfFile(name), content);
  EXPECT_EQ(QFile::permissions(name) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
  EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"data.txt"});
}

TEST(SafeWrite, AFileThatIsNotCommittedLeavesTheOldOne) {
  QTemporaryDir dir;
  const QString name = dir.filePath("data.txt");
  ASSERT_TRUE(PutFileBytes(name, "old"));
  {
    TSafeFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("new");
  }
  EXPECT_EQ(BytesOfFile(name), "old");
  EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"data.txt"});
}

TEST(SafeWrite, EveryFailingStepNamesTheFileAndTheReasonAndLeavesTheOldFile) {
  TLanguageGuard english(LanguageEnglish);
  const struct {
    TWriteStep Step;
    int Errno;
    const char* Reason;
  } cases[] = {
      // A file that cannot be made is the folder's refusal.
      {TWriteStep::Create, EACCES, "The folder \"%1\" may not be written (Permission denied)"},
      {TWriteStep::Write, ENOSPC, "No space left on device"},
      {TWriteStep::Flush, ENOSPC, "No space left on device"},
      {TWriteStep::Flush, EDQUOT, "Disk quota exceeded"},
      {TWriteStep::Sync, EIO, "Input/output error"},
      {TWriteStep::Rename, EXDEV, "Invalid cross-device link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    SCOPED_TRACE(int(c.Step));
    QTemporaryDir dir;
    const QString name = dir.filePath("data.txt");
    ASSERT_TRUE(PutFileBytes(name, "old file"));
    TWriteFaultGuard fault(c.Step, c.Errno);
    try {
      TSafeFile f(name);
      if (!f.open(QIODevice::WriteOnly)) f.ThrowError();
      f.write(NewContent());
      f.Commit();
      ADD_FAILURE() << "the write succeeded";
    } catch (const ESafeWriteError& e) {
      EXPECT_EQ(e.FileName(), name);
      EXPECT_EQ(e.SystemError(), c.Errno);
      EXPECT_EQ(e.Message(), QStringLiteral("The file \"%1\" could not be written: %2")
                                 .arg(name, QString::fromUtf8(c.Reason).replace("%1", dir.path())));
    }
    EXPECT_EQ(BytesOfFile(name), "old file");
    EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"data.txt"});
  }
}

TEST(SafeWrite, ALinkedTargetStaysALinkAndItsFileIsReplaced) {
  QTemporaryDir dir;
  const QString real = dir.filePath("real.txt");
  const QString link = dir.filePath("link.txt");
  ASSERT_TRUE(PutFileBytes(real, "old"));
  ASSERT_TRUE(QFile::link(real, link));
  SafeWriteFile(link, "new");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(BytesOfFile(real), "new");
}

// A link to a link: the file at the end of the chain is replaced, and every
// link stays a link.
TEST(SafeWrite, AChainOfLinksLeadsToTheFileThatIsReplaced) {
  QTemporaryDir dir;
  const QString real = dir.filePath("real.txt");
  const QString inner = dir.filePath("inner.txt");
  const QString outer = dir.filePath("outer.txt");
  ASSERT_TRUE(PutFileBytes(real, "old"));
  ASSERT_TRUE(QFile::link(real, inner));
  ASSERT_TRUE(QFile::link(inner, outer));
  SafeWriteFile(outer, "new");
  EXPECT_TRUE(QFileInfo(outer).isSymLink());
  EXPECT_TRUE(QFileInfo(inner).isSymLink());
  EXPECT_EQ(BytesOfFile(real), "new");
}

TEST(SafeWrite, TheSystemsReasonsReadInTheInterfaceLanguage) {
  const struct {
    int Errno;
    const char* German;
    const char* English;
  } cases[] = {
      {ENOSPC, "Kein Platz auf dem Gerät", "No space left on device"},
      {EACCES, "Keine Berechtigung", "Permission denied"},
      {EROFS, "Das Dateisystem ist nur lesbar", "Read-only file system"},
      {EFBIG, "Die Datei ist zu groß", "File too large"},
  };
  for (const auto& c : cases) {
    {
      TLanguageGuard german(LanguageGerman);
      EXPECT_EQ(SystemErrorText(c.Errno), QString::fromUtf8(c.German));
    }
    TLanguageGuard english(LanguageEnglish);
    EXPECT_EQ(SystemErrorText(c.Errno), QString::fromUtf8(c.English));
  }
  TLanguageGuard german(LanguageGerman);
  EXPECT_EQ(WriteFailedText("/a/b.DWQ", "Kein Platz auf dem Gerät"),
            QStringLiteral("Die Datei „/a/b.DWQ“ konnte nicht geschrieben werden: Kein Platz auf dem Gerät"));
}

TEST(SafeWrite, AFullFileSystemGivesItsReasonAndKeepsTheOldFile) {
  TSmallFileSystem fs(64);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  TLanguageGuard german(LanguageGerman);
  const QString name = fs.FilePath("data.txt");
  const QByteArray old(5000, 'o');
  SafeWriteFile(name, old);
  for (const int freeKb : {0, 4, 8}) {
    SCOPED_TRACE(freeKb);
    ASSERT_TRUE(fs.LeaveFree(freeKb * 1024));
    try {
      SafeWriteFile(name, QByteArray(12000, 'n'));
      ADD_FAILURE() << "the write succeeded";
    } catch (const ESafeWriteError& e) {
      EXPECT_EQ(e.SystemError(), ENOSPC);
      EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": Kein Platz auf dem Gerät"))) << e.Message().toStdString();
    }
    EXPECT_EQ(BytesOfFile(name), old);
    EXPECT_EQ(fs.Entries(), QStringList{"data.txt"});
  }
}

TEST(SafeWrite, ANewFileHasTheUsualRightsAndAPrivateOneOnlyTheUsers) {
  QTemporaryDir dir;
  const mode_t mask = ::umask(022);
  const QString plain = dir.filePath("plain.txt");
  const QString secret = dir.filePath("secret.txt");
  SafeWriteFile(plain, "x");
  TSafeFile f(secret);
  f.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("y");
  f.Commit();
  ::umask(mask);
  EXPECT_EQ(QFile::permissions(plain) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther);
  EXPECT_EQ(QFile::permissions(secret) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// The new file has the owner, group and mode of the file it replaces, and so
// has the temporary file from before its first byte. Root gives the file back
// to its owner.
TEST(SafeWrite, TheNewFileHasTheOwnerGroupAndModeOfTheOldOne) {
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {0600, 0640, 0604, 0660, 0444, 0755}) {
    if (!root && !(mode & S_IWUSR)) continue;  // refused: a test of its own
    for (const auto& w : kWriters) {
      SCOPED_TRACE(w.Name);
      SCOPED_TRACE(mode);
      QTemporaryDir dir;
      const QString name = dir.filePath("data.txt");
      ASSERT_TRUE(PutFileBytes(name, "old"));
      const QByteArray native = QFile::encodeName(name);
      if (root) {
        ASSERT_EQ(::chown(native.constData(), TPlainUser::Nobody, TPlainUser::Nobody), 0);
      }
      ASSERT_EQ(::chmod(native.constData(), mode), 0);
      const struct stat old = StatOf(name);
      EXPECT_GT(WriteSeeingTheTemporaryFile(w.Write, name, "new",
                                            [&](const QString& ATemp) {
                                              const struct stat tmp = StatOf(ATemp);
                                              EXPECT_EQ(tmp.st_mode & 07777, mode);
                                              EXPECT_EQ(tmp.st_uid, old.st_uid);
                                              EXPECT_EQ(tmp.st_gid, old.st_gid);
                                            }),
                0);
      EXPECT_EQ(BytesOfFile(name), "new");
      const struct stat now = StatOf(name);
      EXPECT_EQ(now.st_mode & 07777, mode);
      EXPECT_EQ(now.st_uid, old.st_uid);
      EXPECT_EQ(now.st_gid, old.st_gid);
      EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"data.txt"});
    }
  }
}

// As the plain user: a write-protected file in his folder AArgs[0].
DWQ_TEST_PART(WriteAProtectedFile) {
  const QString home = AArgs.value(0);
  TLanguageGuard english(LanguageEnglish);
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.Name);
    const QString name = QDir(home).filePath("protected.txt");
    ASSERT_TRUE(PutFileBytes(name, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0444), 0);
    EXPECT_EQ(FailureOf([&] { w.Write(name, "new"); }),
              QStringLiteral("The file \"%1\" could not be written: Permission denied").arg(name));
    EXPECT_EQ(BytesOfFile(name), "old");
    EXPECT_EQ(StatOf(name).st_mode & 07777, 0444u);
    EXPECT_EQ(AllFilesIn(home), QStringList{"protected.txt"});
    ASSERT_TRUE(QFile::remove(name));
  }
}

// A file without write permission stays as it is, as a write in place would
// be refused; root may write it, as the system lets him, and it stays
// write-protected.
TEST(SafeWrite, AWriteProtectedFileIsRefusedAndKeptAsItWas) {
  TPlainUser plain;
  const bool ran = plain.Run("WriteAProtectedFile", {plain.Path()});
  if (plain.AsRoot()) {
    QTemporaryDir dir;
    const QString name = dir.filePath("protected.txt");
    ASSERT_TRUE(PutFileBytes(name, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0444), 0);
    SafeWriteFile(name, "new");
    EXPECT_EQ(BytesOfFile(name), "new");
    EXPECT_EQ(StatOf(name).st_mode & 07777, 0444u);
  }
  if (!ran) GTEST_SKIP() << plain.Why().toStdString();
}

// As the plain user: a file in a folder of his folder AArgs[0] that takes no new files.
DWQ_TEST_PART(WriteIntoAClosedFolder) {
  const QString home = AArgs.value(0);
  const QString folder = QDir(home).filePath("closed");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString name = QDir(folder).filePath("data.txt");
  ASSERT_TRUE(PutFileBytes(name, "old"));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  {
    TLanguageGuard german(LanguageGerman);
    EXPECT_EQ(FailureOf([&] { SafeWriteFile(name, "new"); }),
              QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Der Ordner „%2“ darf nicht "
                             "beschrieben werden (Keine Berechtigung)")
                  .arg(name, folder));
  }
  TLanguageGuard english(LanguageEnglish);
  EXPECT_EQ(FailureOf([&] { SafeWriteFile(name, "new"); }),
            QStringLiteral("The file \"%1\" could not be written: The folder \"%2\" may not be written "
                           "(Permission denied)")
                .arg(name, folder));
  EXPECT_EQ(BytesOfFile(name), "old");
  EXPECT_EQ(AllFilesIn(folder), QStringList{"data.txt"});
}

// A file in a folder that takes no new files: the folder is named as the
// cause, in the interface language, and the file stays.
TEST(SafeWrite, AFolderThatMayNotBeWrittenIsNamedAsTheCause) {
  TPlainUser plain;
  const bool ran = plain.Run("WriteIntoAClosedFolder", {plain.Path()});
  if (!ran) GTEST_SKIP() << plain.Why().toStdString();
}

// A file of the system's own that exists but whose folder takes no files
// (/proc) is not "not found".
TEST(SafeWrite, AFileWhoseFolderTakesNoFilesIsNotCalledMissing) {
  const QString name = QStringLiteral("/proc/self/comm");
  if (!QFileInfo(name).isFile()) GTEST_SKIP() << "no /proc here";
  TLanguageGuard german(LanguageGerman);
  const QString failure = FailureOf([&] { SafeWriteFile(name, "x"); });
  EXPECT_TRUE(failure.contains(QString::fromUtf8("nimmt keine neuen Dateien an"))) << failure.toStdString();
  EXPECT_FALSE(failure.contains(QString::fromUtf8("nicht gefunden"))) << failure.toStdString();
}

// What is not a regular file is refused before anything is written, with its
// name and why; it stays what it was. A link that leads nowhere is written
// through: the file it names is made, and the link stays a link.
TEST(SafeWrite, ATargetThatIsNotARegularFileIsRefused) {
  TLanguageGuard english(LanguageEnglish);
  const bool root = ::geteuid() == 0;
  const struct {
    const char* Name;
    std::function<bool(const QString& AName, const QString& ADir)> Make;
    const char* Reason;
  } cases[] = {
      {"folder", [](const QString& n, const QString&) { return QDir().mkdir(n); }, "Is a directory"},
      {"FIFO", [](const QString& n, const QString&) { return ::mkfifo(QFile::encodeName(n).constData(), 0644) == 0; },
       "Not a regular file"},
      {"device",
       [root](const QString& n, const QString&) {
         return root && ::mknod(QFile::encodeName(n).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       "Not a regular file"},
      // Never a link to a device of the system: a write that followed it
      // would replace the system's file.
      {"link to a FIFO",
       [](const QString& n, const QString& d) {
         const QString fifo = QDir(d).filePath("fifo");
         return ::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0 && QFile::link(fifo, n);
       },
       "Not a regular file"},
      {"link to a folder", [](const QString& n, const QString& d) { return QFile::link(d, n); }, "Is a directory"},
      {"link to itself",
       [](const QString& n, const QString&) { return ::symlink("target", QFile::encodeName(n).constData()) == 0; },
       "Too many levels of symbolic links"},
      {"loop of two links",
       [](const QString& n, const QString& d) {
         return QFile::link(n, QDir(d).filePath("other")) && QFile::link(QDir(d).filePath("other"), n);
       },
       "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    for (const auto& w : kWriters) {
      SCOPED_TRACE(w.Name);
      SCOPED_TRACE(c.Name);
      QTemporaryDir dir;
      const QString name = dir.filePath("target");
      if (!c.Make(name, dir.path())) continue;  // a device only where root may make one
      const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot);
      const struct stat old = StatOf(name);
      EXPECT_EQ(FailureOf([&] { w.Write(name, "new"); }),
                QStringLiteral("The file \"%1\" could not be written: %2").arg(name, c.Reason));
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                before);
      EXPECT_EQ(StatOf(name).st_mode, old.st_mode);
      EXPECT_EQ(StatOf(name).st_ino, old.st_ino);
    }
  }
  QTemporaryDir dir;
  const QString link = dir.filePath("link.txt");
  ASSERT_TRUE(QFile::link(dir.filePath("named.txt"), link));
  SafeWriteFile(link, "new");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(BytesOfFile(dir.filePath("named.txt")), "new");
}

// Every name the file system takes is written, with the temporary file's name
// kept within the longest name: plain letters and names of two- and three-byte
// characters up to 255 bytes. A longer name is refused with the system's
// reason.
TEST(SafeWrite, EveryNameTheFileSystemTakesIsWritten) {
  TLanguageGuard english(LanguageEnglish);
  QTemporaryDir dir;
  QStringList names;
  for (int length = 5; length <= 255; length += length < 200 ? 39 : 1)
    names << QString(length - 4, QLatin1Char('a')) + ".txt";
  names << QString(127, QChar(0xE4)) + "x" << QString(85, QChar(0x20AC)) << QString(84, QChar(0x20AC)) + "ab";
  for (const QString& n : names) {
    const QString name = dir.filePath(n);
    ASSERT_LE(QFile::encodeName(n).size(), 255);
    for (const auto& w : kWriters) {
      EXPECT_EQ(FailureOf([&] { w.Write(name, "new " + QByteArray(w.Name)); }), QString())
          << QFile::encodeName(n).size() << " bytes";
      EXPECT_EQ(BytesOfFile(name), "new " + QByteArray(w.Name));
    }
    EXPECT_TRUE(QFile::remove(name));
  }
  const QString tooLong = dir.filePath(QString(256, QLatin1Char('b')));
  EXPECT_EQ(FailureOf([&] { SafeWriteFile(tooLong, "x"); }),
            QStringLiteral("The file \"%1\" could not be written: File name too long").arg(tooLong));
  EXPECT_TRUE(AllFilesIn(dir.path()).isEmpty());
}

// Writes the new content as AArgs[1] with the writer named AArgs[0], pausing
// in its first write: the temporary file exists.
DWQ_TEST_PART(WriteTheNewContentPausedInItsFirstWrite) {
  SetWriteFaultHook([](TWriteStep AStep, const QString&) {
    if (AStep == TWriteStep::Write) TestPartPause();
    return 0;
  });
  for (const auto& w : kWriters)
    if (AArgs.value(0) == QLatin1String(w.Name)) return w.Write(AArgs.value(1), NewContent());
  ADD_FAILURE() << "no writer is named " << AArgs.value(0).toStdString();
}

// A writer killed on the way leaves its temporary file; the next write of the
// same target removes it, and leaves those of other targets.
TEST(SafeWrite, WhatAKilledWriterLeftIsRemovedByTheNextWrite) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.Name);
    QTemporaryDir dir;
    const QString name = dir.filePath("data.txt");
    const QString other = dir.filePath("other.txt");
    ASSERT_TRUE(PutFileBytes(name, "old"));
    for (const QString& target : {name, other}) {
      TKillableChild writer("WriteTheNewContentPausedInItsFirstWrite", {w.Name, target});
      ASSERT_TRUE(writer.Paused());
      writer.Kill();
    }
    ASSERT_EQ(AllFilesIn(dir.path()).size(), 3);  // data.txt and two temporary files
    w.Write(name, "new");
    EXPECT_EQ(BytesOfFile(name), "new");
    const QStringList left = AllFilesIn(dir.path());
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left.at(1), "data.txt");
    EXPECT_TRUE(left.at(0).startsWith(".other.txt.")) << left.at(0).toStdString();
  }
}

// Writes the new content as AArgs[0] and pauses before its commit.
DWQ_TEST_PART(WriteTheNewContentPausedBeforeItsCommit) {
  const QByteArray content = NewContent();
  TSafeFile f(AArgs.value(0));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(content), content.size());
  TestPartPause();
  f.Commit();
}

// The temporary file of a writer that still runs is its own: another write of
// the same target leaves it, and the writer then finishes its file.
TEST(SafeWrite, ARunningWritersTemporaryFileIsLeftToIt) {
  QTemporaryDir dir;
  const QString name = dir.filePath("data.txt");
  const QByteArray content = NewContent();
  TKillableChild writer("WriteTheNewContentPausedBeforeItsCommit", {name});
  ASSERT_TRUE(writer.Paused());
  ASSERT_EQ(AllFilesIn(dir.path()).size(), 1);
  const QString temporary = AllFilesIn(dir.path()).at(0);
  SafeWriteFile(name, "another window");
  EXPECT_EQ(AllFilesIn(dir.path()), (QStringList{temporary, "data.txt"}));
  EXPECT_TRUE(writer.GoOn());
  EXPECT_EQ(BytesOfFile(name), content);
  EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"data.txt"});
}

// A safe write makes the file whole and new: a mode that would read it, add
// to it or depend on whether it exists is refused with a reason, and the file
// stays as it was.
TEST(SafeWrite, OpenModesThatASafeWriteCannotHonourAreRefused) {
  TLanguageGuard english(LanguageEnglish);
  const struct {
    const char* Name;
    QIODevice::OpenMode Mode;
    bool Opens;
  } cases[] = {
      {"append", QIODevice::WriteOnly | QIODevice::Append, false},
      {"read", QIODevice::ReadOnly, false},
      {"read and write", QIODevice::ReadWrite, false},
      {"new only", QIODevice::WriteOnly | QIODevice::NewOnly, false},
      {"existing only", QIODevice::WriteOnly | QIODevice::ExistingOnly, false},
      {"write", QIODevice::WriteOnly, true},
      {"write and truncate", QIODevice::WriteOnly | QIODevice::Truncate, true},
      {"write as text", QIODevice::WriteOnly | QIODevice::Text, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString name = dir.filePath("data.txt");
    ASSERT_TRUE(PutFileBytes(name, "old "));
    TSafeFile f(name);
    ASSERT_EQ(f.open(c.Mode), c.Opens);
    if (c.Opens) {
      f.write("new");
      f.Commit();
      EXPECT_EQ(BytesOfFile(name), "new");
      continue;
    }
    EXPECT_EQ(f.errorString(), "A file that is replaced whole can only be opened for writing");
    EXPECT_EQ(FailureOf([&] { f.ThrowError(); }),
              QStringLiteral("The file \"%1\" could not be written: %2").arg(name, f.errorString()));
    EXPECT_EQ(BytesOfFile(name), "old ");
    EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"data.txt"});
  }
}

namespace {

// user::rw- user:1234:rw- group::--- mask::rw- other::---.
QByteArray SampleAcl() { return AclSharingWith(1234); }

constexpr const char* kAcl = kAclAttribute;

}  // namespace

// The new file has the old one's access control list and the attributes its
// users gave it, and so has the temporary file while it is written: a list
// that denies the owning group what the mode's group bits (the list's mask)
// seem to allow is not widened to the mode.
TEST(SafeWrite, TheNewFileKeepsTheAccessControlListAndUserAttributes) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.Name);
    QTemporaryDir dir;
    const QString name = dir.filePath("data.txt");
    ASSERT_TRUE(PutFileBytes(name, "old"));
    if (!SetAttribute(name, kAcl, SampleAcl()) || !SetAttribute(name, "user.origin", "logger 7"))
      GTEST_SKIP() << "the file system takes no access control lists or attributes here";
    ASSERT_EQ(StatOf(name).st_mode & 07777, 0660u);
    EXPECT_GT(WriteSeeingTheTemporaryFile(w.Write, name, "new",
                                          [](const QString& ATemp) { EXPECT_EQ(AttributeOf(ATemp, kAcl), SampleAcl()); }),
              0);
    EXPECT_EQ(BytesOfFile(name), "new");
    EXPECT_EQ(AttributeOf(name, kAcl), SampleAcl());
    EXPECT_EQ(AttributeOf(name, "user.origin"), "logger 7");
    EXPECT_EQ(StatOf(name).st_mode & 07777, 0660u);
    // A file without a list gets none, and loses what it no longer has.
    ASSERT_EQ(::removexattr(QFile::encodeName(name).constData(), kAcl), 0);
    ASSERT_EQ(::removexattr(QFile::encodeName(name).constData(), "user.origin"), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0640), 0);
    w.Write(name, "newer");
    EXPECT_EQ(AttributeOf(name, kAcl), "<none>");
    EXPECT_EQ(AttributeOf(name, "user.origin"), "<none>");
    EXPECT_EQ(StatOf(name).st_mode & 07777, 0640u);
  }
}

namespace {
// Writes a file in ADir while another program changes its rights; APlain: as
// a plain user, whom a write-protected file refuses.
void WriteWhileTheRightsChange(const QString& ADir, bool APlain) {
  TLanguageGuard english(LanguageEnglish);
  const struct {
    const char* Name;
    std::function<bool(const QString&)> Change;
    mode_t Mode;         // afterwards, when the write succeeds
    const char* Reason;  // the write's refusal, or nullptr
  } cases[] = {
      {"made private", [](const QString& n) { return ::chmod(QFile::encodeName(n).constData(), 0600) == 0; }, 0600,
       nullptr},
      {"opened to the group",
       [](const QString& n) { return ::chmod(QFile::encodeName(n).constData(), 0660) == 0; }, 0660, nullptr},
      {"given a list", [](const QString& n) { return SetAttribute(n, kAcl, SampleAcl()); }, 0660, nullptr},
      {"given an attribute", [](const QString& n) { return SetAttribute(n, "user.origin", "x"); }, 0644, nullptr},
      {"write-protected", [](const QString& n) { return ::chmod(QFile::encodeName(n).constData(), 0444) == 0; },
       0444, APlain ? "Permission denied" : nullptr},
      {"replaced by a FIFO",
       [](const QString& n) {
         return QFile::remove(n) && ::mkfifo(QFile::encodeName(n).constData(), 0644) == 0;
       },
       0, "Not a regular file"},
      {"replaced by a folder", [](const QString& n) { return QFile::remove(n) && QDir().mkdir(n); }, 0,
       "Is a directory"},
  };
  for (const auto& c : cases) {
    for (const auto& w : kWriters) {
      SCOPED_TRACE(w.Name);
      SCOPED_TRACE(c.Name);
      const QString name = QDir(ADir).filePath("data.txt");
      ASSERT_TRUE(PutFileBytes(name, "old"));
      ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0644), 0);
      bool changed = false;
      SetWriteFaultHook([&](TWriteStep AStep, const QString&) {
        if (AStep == TWriteStep::Sync) changed = c.Change(name);
        return 0;
      });
      const QString failure = FailureOf([&] { w.Write(name, "new"); });
      SetWriteFaultHook({});
      if (!changed) continue;  // a list where the file system takes none
      const QStringList left = QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
      EXPECT_EQ(left, QStringList{"data.txt"});
      if (c.Reason) {
        EXPECT_EQ(failure, QStringLiteral("The file \"%1\" could not be written: %2").arg(name, c.Reason));
        if (QFileInfo(name).isFile()) {
          EXPECT_EQ(BytesOfFile(name), "old");
        }
      } else {
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(BytesOfFile(name), "new");
        EXPECT_EQ(StatOf(name).st_mode & 07777, c.Mode);
        if (QByteArray(c.Name) == "given a list") {
          EXPECT_EQ(AttributeOf(name, kAcl), SampleAcl());
        }
        if (QByteArray(c.Name) == "given an attribute") {
          EXPECT_EQ(AttributeOf(name, "user.origin"), "x");
        }
      }
      if (QFileInfo(name).isDir())
        QDir(name).removeRecursively();
      else
        QFile::remove(name);
    }
  }
}
}  // namespace

DWQ_TEST_PART(WriteWhileTheRightsChange) { WriteWhileTheRightsChange(AArgs.value(0), true); }

// The rights are those the target has when the new file takes its name:
// another program may change them while the file is written. What may no
// longer be replaced then (write-protected, no regular file any more) is
// refused, and what took the name stays.
TEST(SafeWrite, TheNewFileTakesTheRightsTheTargetHasWhenItIsReplaced) {
  const bool root = ::geteuid() == 0;
  QTemporaryDir dir;
  WriteWhileTheRightsChange(dir.path(), !root);
  TPlainUser plain;
  if (root) {
    // Given to another user meanwhile: root gives the new file to him.
    const QString name = dir.filePath("given.txt");
    ASSERT_TRUE(PutFileBytes(name, "old"));
    SetWriteFaultHook([&](TWriteStep AStep, const QString&) {
      if (AStep == TWriteStep::Sync) {
        EXPECT_EQ(::chown(QFile::encodeName(name).constData(), TPlainUser::Nobody, TPlainUser::Nobody), 0);
      }
      return 0;
    });
    SafeWriteFile(name, "new");
    SetWriteFaultHook({});
    EXPECT_EQ(StatOf(name).st_uid, TPlainUser::Nobody);
    EXPECT_EQ(StatOf(name).st_gid, TPlainUser::Nobody);
    if (!plain.Run("WriteWhileTheRightsChange", {plain.Path()})) GTEST_SKIP() << plain.Why().toStdString();
  }
}

namespace {

// A file of AUser with AContent and AMode (made by root).
bool PutFileOf(const QString& AName, uid_t AUser, const QByteArray& AContent, mode_t AMode = 0644) {
  return PutFileBytes(AName, AContent) && TPlainUser::GiveTo(AName, AUser, AMode);
}

// A symbolic link ALink to ATo that belongs to AUser (made by root).
bool LinkOf(const QString& ATo, const QString& ALink, uid_t AUser) {
  return QFile::link(ATo, ALink) && TPlainUser::GiveTo(ALink, AUser, 0);
}

}  // namespace

// As the other user: a write to the link AArgs[0] in a shared folder, which
// is refused for the link AArgs[1] where one is named.
DWQ_TEST_PART(WriteThroughALinkInASharedFolder) {
  const QString foreignLink = AArgs.value(0), refused = AArgs.value(1);
  TLanguageGuard english(LanguageEnglish);
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.Name);
    const QString failure = FailureOf([&] { w.Write(foreignLink, "project"); });
    if (refused.isEmpty()) {
      EXPECT_EQ(failure, QString());
      continue;
    }
    EXPECT_EQ(failure, QStringLiteral("The file \"%1\" could not be written: The link \"%2\" belongs to another "
                                      "user of the shared folder and is not followed")
                           .arg(foreignLink, refused));
    EXPECT_THROW(CheckedTarget(foreignLink), ESafeWriteError);
  }
}

// In a folder that every user may write and only the owner of a name may
// clean (sticky, as /tmp), a link is followed only when it is the writing
// user's or the folder owner's, as the system follows links there: another
// user of the folder cannot send a write to a file of the user's. Each link
// of a chain is looked at; a refusal names the link, and nothing is written.
TEST(SafeWrite, InASharedFolderOnlyTheUsersAndTheFolderOwnersLinksAreFollowed) {
  TPlainUser users;
  QString shared, own;
  if (!users.SharedFolders(shared, own)) GTEST_SKIP() << "only root can be two users";
  const QString precious = QDir(own).filePath("precious.txt");
  const QString fresh = QDir(own).filePath("fresh.txt");
  ASSERT_TRUE(PutFileOf(precious, TPlainUser::Other, "precious"));
  const QString foreignLink = QDir(shared).filePath("report.txt");
  const QString innerLink = QDir(shared).filePath("inner.txt");
  const struct {
    const char* Name;
    uid_t Owner;  // of the link in the shared folder
    bool Chain;   // the link leads through the other user's link
    const char* To;
    const char* Refused;  // the link named in the refusal
  } cases[] = {
      {"the other user's link", TPlainUser::Nobody, false, "precious.txt", "report.txt"},
      {"the other user's link to a new file", TPlainUser::Nobody, false, "fresh.txt", "report.txt"},
      {"the user's link through the other's", TPlainUser::Other, true, "precious.txt", "inner.txt"},
      {"the user's own link", TPlainUser::Other, false, "precious.txt", nullptr},
      {"the folder owner's link", 0, false, "precious.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString to = QDir(own).filePath(c.To);
    if (c.Chain) {
      ASSERT_TRUE(LinkOf(to, innerLink, TPlainUser::Nobody));
      ASSERT_TRUE(LinkOf(innerLink, foreignLink, c.Owner));
    } else {
      ASSERT_TRUE(LinkOf(to, foreignLink, c.Owner));
    }
    const QStringList before = EntriesIn(shared);
    ASSERT_TRUE(users.RunAs(TPlainUser::Other, "WriteThroughALinkInASharedFolder",
                          {foreignLink, c.Refused ? QDir(shared).filePath(c.Refused) : QString()}))
        << users.Why().toStdString();
    EXPECT_EQ(BytesOfFile(precious), c.Refused ? "precious" : "project");
    EXPECT_EQ(QFileInfo::exists(fresh), false);
    EXPECT_EQ(EntriesIn(shared), before);
    EXPECT_EQ(EntriesIn(own), QStringList{"precious.txt"});
    ASSERT_TRUE(PutFileOf(precious, TPlainUser::Other, "precious"));
    QFile::remove(foreignLink);
    QFile::remove(innerLink);
  }
}

// As the other user: writes to another user's files AArgs[0] (through the
// link AArgs[1] as well) and AArgs[2] (write-protected) and to his own AArgs[3]
// in a sticky folder.
DWQ_TEST_PART(WriteInAStickyFolder) {
  const QString theirs = AArgs.value(0), link = AArgs.value(1), locked = AArgs.value(2), mine = AArgs.value(3);
  TLanguageGuard german(LanguageGerman);
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.Name);
    for (const QString& name : {theirs, link})
      EXPECT_EQ(FailureOf([&] { w.Write(name, QByteArray("new ") + w.Name); }), QString());
    EXPECT_EQ(FailureOf([&] { w.Write(locked, "new"); }),
              QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Keine Berechtigung").arg(locked));
    EXPECT_EQ(FailureOf([&] { w.Write(mine, "new"); }), QString());
  }
}

// In a sticky folder the system lets only the file's owner, the folder's
// owner and root replace or remove a name. Another user's file that the user
// may write is rewritten in place there and stays its owner's; one he may not
// write is refused. Either way the folder holds no name afterwards that was
// not there before, also where the write came through a link elsewhere.
TEST(SafeWrite, InAStickyFolderAnotherUsersFileIsRewrittenInPlace) {
  TPlainUser users;
  QString shared, own;
  if (!users.SharedFolders(shared, own)) GTEST_SKIP() << "only root can be two users";
  const QString theirs = QDir(shared).filePath("theirs.txt");
  const QString locked = QDir(shared).filePath("locked.txt");
  const QString mine = QDir(shared).filePath("mine.txt");
  const QString link = QDir(own).filePath("link.txt");
  ASSERT_TRUE(PutFileOf(theirs, TPlainUser::Nobody, "theirs", 0666));
  ASSERT_TRUE(PutFileOf(locked, TPlainUser::Nobody, "locked", 0644));
  ASSERT_TRUE(PutFileOf(mine, TPlainUser::Other, "mine", 0644));
  ASSERT_TRUE(LinkOf(theirs, link, TPlainUser::Other));
  const QStringList before = EntriesIn(shared);
  const struct stat theirsBefore = StatOf(theirs);
  ASSERT_TRUE(users.RunAs(TPlainUser::Other, "WriteInAStickyFolder", {theirs, link, locked, mine}))
      << users.Why().toStdString();
  EXPECT_EQ(BytesOfFile(theirs), QByteArray("new ") + kWriters[std::size(kWriters) - 1].Name);
  const struct stat theirsNow = StatOf(theirs);
  EXPECT_EQ(theirsNow.st_ino, theirsBefore.st_ino);
  EXPECT_EQ(theirsNow.st_uid, TPlainUser::Nobody);
  EXPECT_EQ(theirsNow.st_mode & 07777, 0666u);
  EXPECT_EQ(BytesOfFile(locked), "locked");
  EXPECT_EQ(BytesOfFile(mine), "new");
  EXPECT_EQ(EntriesIn(shared), before);
  EXPECT_EQ(EntriesIn(own), QStringList{"link.txt"});
  // Root may replace it, as the system lets him; the file stays the other user's.
  SafeWriteFile(theirs, "root's");
  EXPECT_EQ(BytesOfFile(theirs), "root's");
  EXPECT_EQ(StatOf(theirs).st_uid, TPlainUser::Nobody);
}

namespace {

// A file of the plain user's, shared with the other user by its access
// control list, with a second hard link beside it (made by root): what the
// other user's write must leave its owner's. False where the file system
// takes no list.
bool SharedFile(const QString& AName, const QString& ALink, const QByteArray& AContent) {
  return PutFileOf(AName, TPlainUser::Nobody, AContent, 0600) &&
         SetAttribute(AName, kAcl, AclSharingWith(TPlainUser::Other)) && SetAttribute(AName, "user.origin", "A") &&
         ::link(QFile::encodeName(AName).constData(), QFile::encodeName(ALink).constData()) == 0;
}

// What the other user writes into the shared file: several writes into it.
QByteArray RewrittenContent() { return QByteArray(3 * 64 * 1024 + 7, 'n'); }

// The steps of the rewrite in place that fail.
const struct {
  const char* Name;
  TWriteStep Step;
  int Call;  // the call of the step that fails; 0: none fails
  int Errno;
  const char* Reason;
} kRewriteFaults[] = {
    {"succeeds", TWriteStep::Write, 0, 0, nullptr},
    {"no room for the copy", TWriteStep::Keep, 1, ENOSPC, "No space left on device"},
    {"copy cut off", TWriteStep::Keep, 2, ENOSPC, "No space left on device"},
    {"first write into the file", TWriteStep::Rewrite, 1, EIO, "Input/output error"},
    {"a later write into the file", TWriteStep::Rewrite, 3, ENOSPC, "No space left on device"},
    {"the cut to the new length", TWriteStep::Rewrite, 5, EIO, "Input/output error"},
    {"to the device", TWriteStep::Settle, 1, EIO, "Input/output error"},
};

}  // namespace

// As the other user: writes the shared file AArgs[2] with the writer AArgs[1]
// while the step of the rewrite AArgs[0] fails.
DWQ_TEST_PART(RewriteASharedFile) {
  const auto& c = kRewriteFaults[AArgs.value(0).toInt()];
  const auto& w = kWriters[AArgs.value(1).toInt()];
  const QString name = AArgs.value(2);
  TLanguageGuard english(LanguageEnglish);
  int calls = 0;
  SetWriteFaultHook([&](TWriteStep AStep, const QString&) {
    return AStep == c.Step && ++calls == c.Call ? c.Errno : 0;
  });
  const QString failure = FailureOf([&] { w.Write(name, RewrittenContent()); });
  SetWriteFaultHook({});
  EXPECT_EQ(failure, c.Reason ? QStringLiteral("The file \"%1\" could not be written: %2").arg(name, c.Reason)
                              : QString());
}

// The other user may write the file but cannot give a new file its owner:
// the file is rewritten in place and stays its owner's, with its mode, list,
// attributes and second name. A failure at any step of the rewrite puts the
// old content back and says why; before the copy of the old content exists,
// nothing is changed at all. In a sticky folder, where the user may remove
// only his own names, no name is left behind either.
TEST(SafeWrite, AFileSharedWithAnotherUserIsRewrittenInPlaceAndGivenBackOnFailure) {
  TPlainUser users;
  const QString team = users.Folder("team", 0, 0777);
  // Where only the owner of a file may replace or remove its names.
  const QString sticky = users.Folder("sticky", 0, 01777);
  if (team.isEmpty() || sticky.isEmpty()) GTEST_SKIP() << "only root can be two users";
  const QByteArray old = NewContent();
  const QByteArray fresh = RewrittenContent();
  for (const auto& c : kRewriteFaults)
    for (const auto& w : kWriters)
      for (const QString& folder : {team, sticky}) {
        SCOPED_TRACE(w.Name);
        SCOPED_TRACE(c.Name);
        SCOPED_TRACE(folder.toStdString());
        const QString name = QDir(folder).filePath("data.txt");
        const QString link = QDir(folder).filePath("second.txt");
        if (!SharedFile(name, link, old)) GTEST_SKIP() << "the file system takes no access control lists here";
        const struct stat before = StatOf(name);
        ASSERT_TRUE(users.RunAs(TPlainUser::Other, "RewriteASharedFile",
                                {QString::number(&c - kRewriteFaults), QString::number(&w - kWriters), name}))
            << users.Why().toStdString();
        EXPECT_EQ(BytesOfFile(name), c.Reason ? old : fresh);
        const struct stat now = StatOf(name);
        EXPECT_EQ(now.st_ino, before.st_ino);
        EXPECT_EQ(now.st_nlink, 2u);
        EXPECT_EQ(now.st_uid, TPlainUser::Nobody);
        EXPECT_EQ(now.st_gid, TPlainUser::Nobody);
        EXPECT_EQ(now.st_mode & 07777, 0660u);  // the list's mask shows as the group's bits
        EXPECT_EQ(AttributeOf(name, kAcl), AclSharingWith(TPlainUser::Other));
        EXPECT_EQ(AttributeOf(name, "user.origin"), "A");
        EXPECT_EQ(EntriesIn(folder), (QStringList{"data.txt", "second.txt"}));
        QFile::remove(name);
        QFile::remove(link);
      }
}

// As the other user: writes the file AArgs[0] in place on a disk too full for
// the copy of its old content.
DWQ_TEST_PART(WriteOnAFullDisk) {
  const QString name = AArgs.value(0);
  TLanguageGuard german(LanguageGerman);
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.Name);
    EXPECT_EQ(FailureOf([&] { w.Write(name, QByteArray(16 * 1024, 'n')); }),
              QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Kein Platz auf dem Gerät").arg(name));
  }
}

// Where not even the copy of the old content fits on the disk, the other
// user's write is refused with the system's reason and nothing is changed.
TEST(SafeWrite, AFileThatCannotBeRewrittenInPlaceForAFullDiskStaysAsItWas) {
  TPlainUser users;
  if (!users.AsRoot()) GTEST_SKIP() << "only root can be two users";
  TSmallFileSystem fs(64);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  ASSERT_EQ(::chmod(QFile::encodeName(fs.FilePath(".")).constData(), 0777), 0);
  const QString name = fs.FilePath("data.txt");
  const QByteArray old(16 * 1024, 'o');
  ASSERT_TRUE(PutFileOf(name, TPlainUser::Nobody, old, 0666));
  const struct stat before = StatOf(name);
  // Room for the new content in its temporary file, not for the copy besides.
  ASSERT_TRUE(fs.LeaveFree(24 * 1024));
  ASSERT_TRUE(users.RunAs(TPlainUser::Other, "WriteOnAFullDisk", {name})) << users.Why().toStdString();
  EXPECT_EQ(BytesOfFile(name), old);
  EXPECT_EQ(StatOf(name).st_ino, before.st_ino);
  EXPECT_EQ(StatOf(name).st_uid, TPlainUser::Nobody);
  EXPECT_EQ(fs.Entries(), QStringList{"data.txt"});
}
