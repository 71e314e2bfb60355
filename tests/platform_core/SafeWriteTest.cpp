#include "platform/core/SafeWrite.h"

#include "support/SmallFileSystem.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Many small writes, more than the device buffers at once.
QByteArray NewContent() {
  QByteArray b;
  for (int i = 0; i < 20000; ++i) b += QByteArray::number(i) + ' ';
  return b;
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

TEST(SafeWrite, TheWholeFileAndTheWriterThatNeedsANameFailAlike) {
  for (const TWriteStep step : {TWriteStep::Write, TWriteStep::Sync, TWriteStep::Rename}) {
    SCOPED_TRACE(int(step));
    QTemporaryDir dir;
    const QString name = dir.filePath("data.bin");
    ASSERT_TRUE(PutFileBytes(name, "old file"));
    TWriteFaultGuard fault(step, ENOSPC);
    EXPECT_THROW(SafeWriteFile(name, "new"), ESafeWriteError);
    EXPECT_THROW(SafeWriteThrough(name,
                                  [](const QString& tmp) {
                                    QFile f(tmp);
                                    return f.open(QIODevice::WriteOnly) && f.write("new") == 3 ? QString()
                                                                                               : f.errorString();
                                  }),
                 ESafeWriteError);
    EXPECT_EQ(BytesOfFile(name), "old file");
    EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"data.bin"});
  }
}

TEST(SafeWrite, AWriterThatNeedsANameWritesItsFileOrSaysWhy) {
  QTemporaryDir dir;
  const QString name = dir.filePath("book.xlsx");
  SafeWriteThrough(name, [](const QString& tmp) {
    QFile f(tmp);
    return f.open(QIODevice::WriteOnly) && f.write("sheet") == 5 ? QString() : f.errorString();
  });
  EXPECT_EQ(BytesOfFile(name), "sheet");
  try {
    SafeWriteThrough(name, [](const QString&) { return QStringLiteral("the workbook is damaged"); });
    ADD_FAILURE() << "the write succeeded";
  } catch (const ESafeWriteError& e) {
    EXPECT_TRUE(e.Message().contains("the workbook is damaged")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
  }
  EXPECT_EQ(BytesOfFile(name), "sheet");
  EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"book.xlsx"});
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
