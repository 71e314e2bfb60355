#include "platform/core/RewriteInPlace.h"

#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"

#include "support/KillableChild.h"
#include "support/PlainUser.h"
#include "support/TestPart.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A third user, in no group of the file: he may read the file where its mode
// lets everybody read it, and nothing of a journal.
constexpr uid_t Third = 65532;

// The old content: more than one piece of the copy.
QByteArray OldContent() {
  QByteArray b;
  for (int i = 0; i < 20000; ++i) b += QByteArray::number(i) + ' ';
  return b;
}

// The new content: several writes into the file.
const QByteArray kFresh(3 * 64 * 1024 + 7, 'n');

// The owner's (Nobody's) file AName, shared with the co-worker (Other) by its
// access control list; AOther is the mode's part for everybody else.
bool SharedFile(const QString& AName, const QByteArray& AContent, mode_t AOther = 0) {
  return PutFileBytes(AName, AContent) && TPlainUser::GiveTo(AName, TPlainUser::Nobody, 0600 | AOther) &&
         SetAttribute(AName, kAclAttribute, AclSharingWith(TPlainUser::Other)) &&
         (AOther == 0 || ::chmod(QFile::encodeName(AName).constData(), 0660 | AOther) == 0);
}

// Saves the new content as AArgs[0], pausing at the AArgs[2]-th time the
// save reaches the step AArgs[1]; the save fails where AArgs[3] says so.
DWQ_TEST_PART(SaveThePausedContent) {
  const auto step = TWriteStep(AArgs.value(1).toInt());
  const int call = AArgs.value(2).toInt();
  int calls = 0;
  SetWriteFaultHook([&](TWriteStep AAt, const QString&) {
    if (AAt == step && ++calls == call) TestPartPause();
    return 0;
  });
  const QString failure = FailureOf([&] { SafeWriteFile(AArgs.value(0), kFresh); });
  EXPECT_EQ(failure.isEmpty(), AArgs.value(3) != "fails") << failure.toStdString();
}

// The co-worker's save of AName, in a process of its own that pauses at the
// ACall-th time the save reaches the step AStep; the test then kills it or
// lets it go on (where the save is to fail, AFails).
class TPausedSave {
public:
  TPausedSave(const QString& AName, TWriteStep AStep, int ACall, bool AFails = false)
      : FChild("SaveThePausedContent",
               {AName, QString::number(int(AStep)), QString::number(ACall), AFails ? "fails" : "succeeds"},
               TPlainUser::Other) {}
  // Whether the save stopped there (else it ended: the step came fewer times).
  bool Paused() { return FChild.Paused(); }
  void Kill() { FChild.Kill(); }
  // Whether the save then ended as it was to.
  bool GoOn() { return FChild.GoOn(); }

private:
  TKillableChild FChild;
};

// Opens AArgs[0] through the central open of every reader: it reads the
// content whose SHA-256 is AArgs[1] (or is refused with AArgs[2]), and he is
// told AArgs[3...]. An open that succeeds is made twice, so that what he is
// told is told once.
DWQ_TEST_PART(OpenThroughTheReaders) {
  const QString name = AArgs.value(0), refusalWanted = AArgs.value(2);
  TLanguageGuard english(LanguageEnglish);
  TPromptsGuard prompts;
  for (int i = 0; i < (refusalWanted.isEmpty() ? 2 : 1); ++i) {
    TFileReader f(name);
    QString refusal;
    const bool opened = f.TryOpen(&refusal);
    EXPECT_EQ(refusal, refusalWanted);
    if (opened) {
      EXPECT_EQ(QCryptographicHash::hash(f.ReadWhole(1 << 24), QCryptographicHash::Sha256).toHex(), AArgs.value(1).toLatin1());
    }
  }
  EXPECT_EQ(prompts.Rec.Texts(), AArgs.mid(3));
}

// Opens AName as the user AUser through the central open of every reader:
// it reads AWant (or is refused with ARefusal), and he is told ATold.
void ExpectOpenAs(TPlainUser& AUsers, uid_t AUser, const QString& AName, const QByteArray& AWant,
                  const QString& ARefusal, const QStringList& ATold) {
  const QString want = QString::fromLatin1(QCryptographicHash::hash(AWant, QCryptographicHash::Sha256).toHex());
  EXPECT_TRUE(AUsers.RunAs(AUser, "OpenThroughTheReaders", QStringList{AName, want, ARefusal} + ATold))
      << AUsers.Why().toStdString();
}

// Saves AArgs[1] as AArgs[0]; the save fails with AArgs[2] (none: it succeeds).
DWQ_TEST_PART(SaveTheText) {
  TLanguageGuard english(LanguageEnglish);
  EXPECT_EQ(FailureOf([&] { SafeWriteFile(AArgs.value(0), AArgs.value(1).toUtf8()); }), AArgs.value(2));
}

// Saves AContent as AName as the user AUser; the save fails with AFailure
// (none: it succeeds).
void ExpectSaveAs(TPlainUser& AUsers, uid_t AUser, const QString& AName, const QByteArray& AContent,
                  const QString& AFailure = QString()) {
  EXPECT_TRUE(AUsers.RunAs(AUser, "SaveTheText", {AName, QString::fromUtf8(AContent), AFailure}))
      << AUsers.Why().toStdString();
}

// None of the files AArgs can be opened for reading.
DWQ_TEST_PART(OpenNoneOf) {
  for (const QString& f : AArgs) {
    QFile file(f);
    EXPECT_FALSE(file.open(QIODevice::ReadOnly)) << f.toStdString();
  }
}

QString PutBackText(const QString& AName) {
  return QStringLiteral("The last save of \"%1\" did not finish. The file is as it was before it.").arg(AName);
}

const QString kUnderWay = QStringLiteral("Another save of this file is still under way; try again in a moment");

}  // namespace

// A folder that the owner of a file (Nobody) and his co-worker (Other) both
// may write, and the file's names there.
class RewriteInPlace : public testing::Test {
protected:
  void SetUp() override {
    Team = Users.Folder("team", 0, 0777);
    if (Team.isEmpty()) GTEST_SKIP() << "only root can be two users";
    Name = QDir(Team).filePath("data.txt");
    Journal = JournalNameOf(Name);
  }
  // The co-worker's save killed at the ACall-th piece written into the file:
  // the file is half rewritten, and its journal beside it.
  void KillInTheRewrite(int ACall) {
    TPausedSave save(Name, TWriteStep::Rewrite, ACall);
    ASSERT_TRUE(save.Paused());
    save.Kill();
    ASSERT_TRUE(QFileInfo::exists(Journal));
  }

  TPlainUser Users;
  QString Team, Name, Journal;
};

// A co-worker's save killed at every step of its rewrite in place, and at
// each piece of the copy and of the rewrite: the owner's next open gives the
// whole old file, and says once that the last save did not finish where the
// file had been touched; the co-worker's and the owner's next saves then keep
// what they save, and leave no name behind. In a group folder and in a
// sticky one, where the owner may not remove the co-worker's journal.
TEST_F(RewriteInPlace, AKillAtEveryStepLeavesTheOldFileAndNothingIsLostAfterwards) {
  const QString sticky = Users.Folder("sticky", 0, 01777);
  ASSERT_FALSE(sticky.isEmpty());
  const QByteArray old = OldContent();
  int kills = 0, killsWithJournal = 0, whole = 0;
  for (const QString& folder : {Team, sticky}) {
    const QString name = QDir(folder).filePath("data.txt");
    const QString journal = JournalNameOf(name);
    for (const TWriteStep step :
         {TWriteStep::Keep, TWriteStep::Journal, TWriteStep::Rewrite, TWriteStep::Settle, TWriteStep::Discard}) {
      for (int call = 1;; ++call) {
        SCOPED_TRACE(folder.toStdString() + " step " + std::to_string(int(step)) + " call " + std::to_string(call));
        if (!SharedFile(name, old)) GTEST_SKIP() << "the file system takes no access control lists here";
        TPausedSave save(name, step, call);
        if (!save.Paused()) {  // the step came fewer times: the save ended
          EXPECT_EQ(BytesOfFile(name), kFresh);
          break;
        }
        save.Kill();
        ++kills;
        const bool journalThere = QFileInfo::exists(journal);
        if (journalThere) {
          ++killsWithJournal;
          // The saver's alone; the owner reads and writes it through its list.
          EXPECT_EQ(StatOf(journal).st_uid, TPlainUser::Other);
          EXPECT_EQ(StatOf(journal).st_mode & 07707, 0600u);
          // Nobody else of the saver's group opens it, as nobody of it opens the file.
          if (killsWithJournal == 1) {
            EXPECT_TRUE(Users.RunAs(TPartAccount(Third).InGroup(TPlainUser::Other), "OpenNoneOf", {journal, name}))
                << Users.Why().toStdString();
          }
        }
        ExpectOpenAs(Users, TPlainUser::Nobody, name, old, {},
                     journalThere ? QStringList{PutBackText(name)} : QStringList{});
        if (BytesOfFile(name) == old) ++whole;
        ExpectSaveAs(Users, TPlainUser::Other, name, "the co-worker's");
        EXPECT_EQ(BytesOfFile(name), "the co-worker's");
        ExpectSaveAs(Users, TPlainUser::Nobody, name, "the owner's");
        EXPECT_EQ(BytesOfFile(name), "the owner's");
        EXPECT_EQ(EntriesIn(folder), QStringList{"data.txt"});
        QFile::remove(name);
      }
    }
  }
  std::printf("kills: %d, inside the rewrite (a journal on the disk): %d, files found whole: %d\n", kills,
              killsWithJournal, whole);
  RecordProperty("kills", kills);
  RecordProperty("killsWithJournal", killsWithJournal);
  RecordProperty("filesWhole", whole);
  EXPECT_EQ(whole, kills);
  // In each folder: the four pieces of the rewrite, its cut, its sync and the journal's removal.
  EXPECT_GE(killsWithJournal, 2 * 7);
}

// While one co-worker's save rewrites the file, a second save of it waits,
// then is refused, and an open of it is refused too; nothing changes, and the
// first save then ends as it would have. Held while it copies the old content
// (its journal not yet complete) and while it writes into the file.
TEST_F(RewriteInPlace, ASecondSaverAndAReaderWaitForTheRewriteAndAreThenRefused) {
  const QString &team = Team, &name = Name;
  const QByteArray old = OldContent();
  for (const TWriteStep step : {TWriteStep::Keep, TWriteStep::Rewrite}) {
    SCOPED_TRACE(int(step));
    if (!SharedFile(name, old)) GTEST_SKIP() << "the file system takes no access control lists here";
    TPausedSave first(name, step, 2);
    ASSERT_TRUE(first.Paused());
    const QByteArray held = BytesOfFile(name);
    ExpectSaveAs(Users, TPlainUser::Other, name, "second",
                 QStringLiteral("The file \"%1\" could not be written: %2").arg(name, kUnderWay));
    if (step == TWriteStep::Rewrite)
      ExpectOpenAs(Users, TPlainUser::Nobody, name, {},
                   QStringLiteral("The file \"%1\" cannot be opened: %2").arg(name, kUnderWay), {});
    EXPECT_EQ(BytesOfFile(name), held);
    EXPECT_TRUE(first.GoOn());
    EXPECT_EQ(BytesOfFile(name), kFresh);
    EXPECT_EQ(EntriesIn(team), QStringList{"data.txt"});
  }
}

// A journal that is not a whole journal of this very file, by someone who
// could have written it, is never written into the file: the file is neither
// read nor written, and the message names the journal. The half-rewritten
// file stays as it is for whoever can put the journal right.
TEST_F(RewriteInPlace, AJournalThatIsDamagedOrForeignIsRefusedAndTheFileIsNotRead) {
  const QString &team = Team, &name = Name, &journal = Journal;
  if (!SharedFile(name, OldContent())) GTEST_SKIP() << "the file system takes no access control lists here";
  KillInTheRewrite(3);
  const QByteArray mixed = BytesOfFile(name), whole = BytesOfFile(journal);
  ASSERT_NE(mixed, OldContent());
  // The file itself under a second name, for after a case put another in its place.
  const QString original = QDir(team).filePath("original");
  ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(original).constData()), 0);
  const struct {
    const char* Name;
    std::function<bool()> Spoil;
  } cases[] = {
      {"cut off", [&] { return PutFileBytes(journal, whole.chopped(1)); }},
      {"a byte of the old content changed",
       [&] {
         QByteArray b = whole;
         b[b.size() - 100] = '#';
         return PutFileBytes(journal, b);
       }},
      {"another magic", [&] { return PutFileBytes(journal, QByteArray("DWQJRNL2") + whole.mid(8)); }},
      // Last: the file is another one from here on.
      {"of another file",
       [&] {
         const QString other = QDir(team).filePath("other.txt");
         return PutFileBytes(other, mixed) && TPlainUser::GiveTo(other, TPlainUser::Nobody, 0666) &&
                ::rename(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()) == 0;
       }},
  };
  TLanguageGuard english(LanguageEnglish);
  const QString refusal = QStringLiteral("\"%1\" is no complete journal of this file and is not written back; the file "
                                         "is left untouched until \"%1\" is removed")
                              .arg(journal);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(journal);
    ASSERT_TRUE(PutFileBytes(journal, whole) && TPlainUser::GiveTo(journal, TPlainUser::Other, 0600));
    ASSERT_TRUE(c.Spoil());
    const QByteArray before = BytesOfFile(name);
    TPromptsGuard prompts;
    TFileReader f(name);
    QString error;
    EXPECT_FALSE(f.TryOpen(&error));
    EXPECT_EQ(error, QStringLiteral("The file \"%1\" cannot be opened: %2").arg(name, refusal));
    EXPECT_EQ(FailureOf([&] { SafeWriteFile(name, "new"); }),
              QStringLiteral("The file \"%1\" could not be written: %2").arg(name, refusal));
    EXPECT_EQ(BytesOfFile(name), before);
    EXPECT_EQ(prompts.Rec.Texts(), QStringList{});
  }
  // The whole journal, beside the file it was made of, gives the old file again.
  QFile::remove(journal);
  ASSERT_EQ(::rename(QFile::encodeName(original).constData(), QFile::encodeName(name).constData()), 0);
  ASSERT_EQ(BytesOfFile(name), mixed);
  ASSERT_TRUE(PutFileBytes(journal, whole) && TPlainUser::GiveTo(journal, TPlainUser::Other, 0600));
  EXPECT_EQ(RecoverInterruptedRewrite(name), QString());
  EXPECT_EQ(BytesOfFile(name), OldContent());
  EXPECT_FALSE(QFileInfo::exists(journal));
}

// The owner replaces his file by a rename and need not wait for a
// journal's lock: his save while a co-worker's rewrite runs waits for it and
// is then refused; one that took the name all the same (before the rewrite
// began looking) leaves the rewrite refused and the file it rewrote (here
// kept under a second name, as a backup keeps it) as it was. One save's
// content is at the name, whole, and nobody is told a save succeeded that
// did not.
TEST_F(RewriteInPlace, TheOwnersSaveDuringACoWorkersRewriteLeavesOneSaveWhole) {
  const QString &team = Team, &name = Name, &journal = Journal;
  TLanguageGuard english(LanguageEnglish);
  {
    if (!SharedFile(name, OldContent())) GTEST_SKIP() << "the file system takes no access control lists here";
    TPausedSave rewrite(name, TWriteStep::Rewrite, 2);
    ASSERT_TRUE(rewrite.Paused());
    ExpectSaveAs(Users, TPlainUser::Nobody, name, "the owner's",
                 QStringLiteral("The file \"%1\" could not be written: %2").arg(name, kUnderWay));
    EXPECT_TRUE(rewrite.GoOn());
    EXPECT_EQ(BytesOfFile(name), kFresh);
  }
  {
    ASSERT_TRUE(SharedFile(name, OldContent()));
    const QString kept = QDir(team).filePath("kept");
    ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(kept).constData()), 0);
    TPausedSave rewrite(name, TWriteStep::Settle, 1, true);
    ASSERT_TRUE(rewrite.Paused());
    const QString owners = QDir(team).filePath("owners");
    ASSERT_TRUE(PutFileBytes(owners, "the owner's") && TPlainUser::GiveTo(owners, TPlainUser::Nobody, 0600));
    ASSERT_EQ(::rename(QFile::encodeName(owners).constData(), QFile::encodeName(name).constData()), 0);
    EXPECT_TRUE(rewrite.GoOn());
    EXPECT_EQ(BytesOfFile(name), "the owner's");
    EXPECT_EQ(BytesOfFile(kept), OldContent());
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(EntriesIn(team), (QStringList{"data.txt", "kept"}));
  }
}

// What somebody who could never have rewritten the file puts at its
// journal's names (here a user without any right to it, in a folder where
// only he may remove what he made) is no journal of it: it locks the owner
// out of nothing and stays where it is.
TEST_F(RewriteInPlace, WhatANonWriterPutsAtTheJournalsNamesLocksNobodyOut) {
  const QString sticky = Users.Folder("sticky", 0, 01777);
  ASSERT_FALSE(sticky.isEmpty());
  const QString name = QDir(sticky).filePath("site.DWQ");
  const QString journal = JournalNameOf(name);
  const struct {
    const char* Name;
    std::function<bool(const QString&)> Plant;
  } kinds[] = {
      {"a file of his", [](const QString& AAt) { return PutFileBytes(AAt, "junk"); }},
      {"a file of his that nobody may open",
       [](const QString& AAt) { return PutFileBytes(AAt, "junk") && ::chmod(QFile::encodeName(AAt).constData(), 0) == 0; }},
      {"a link of his", [](const QString& AAt) { return QFile::link(QStringLiteral("/nonexistent"), AAt); }},
      {"a pipe of his", [](const QString& AAt) { return ::mkfifo(QFile::encodeName(AAt).constData(), 0600) == 0; }},
  };
  for (const QString& at : {journal, journal + ".new"})
    for (const auto& k : kinds) {
      SCOPED_TRACE(QFileInfo(at).fileName().toStdString() + ": " + k.Name);
      ASSERT_TRUE(PutFileBytes(name, "the owner's") && TPlainUser::GiveTo(name, TPlainUser::Nobody, 0600));
      ASSERT_TRUE(k.Plant(at));
      ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), Third, Third), 0);
      ExpectOpenAs(Users, TPlainUser::Nobody, name, "the owner's", {}, {});
      ExpectSaveAs(Users, TPlainUser::Nobody, name, "saved again");
      EXPECT_EQ(BytesOfFile(name), "saved again");
      EXPECT_TRUE(QFileInfo(at).isSymLink() || QFileInfo::exists(at));
      ASSERT_EQ(::unlink(QFile::encodeName(at).constData()), 0);
      QFile::remove(name);
    }
}

// A user who may read the file but not write it cannot put the journal back:
// his open is refused, naming the journal and who can put it back; the
// owner's open then does.
TEST_F(RewriteInPlace, AUserWhoMayNotWriteTheFileIsToldWhoCanPutItBack) {
  const QString &name = Name, &journal = Journal;
  if (!SharedFile(name, OldContent(), 0004)) GTEST_SKIP() << "the file system takes no access control lists here";
  KillInTheRewrite(3);
  const QByteArray mixed = BytesOfFile(name);
  ExpectOpenAs(Users, Third, name, {},
               QStringLiteral("The file \"%1\" cannot be opened: The last save of this file did not finish, and its "
                              "old content is kept in \"%2\". Opening the file as its owner or as the user who saved "
                              "it puts it back")
                   .arg(name, journal),
               {});
  EXPECT_EQ(BytesOfFile(name), mixed);
  ExpectOpenAs(Users, TPlainUser::Nobody, name, OldContent(), {}, {PutBackText(name)});
  EXPECT_EQ(BytesOfFile(name), OldContent());
}

// A journal that someone puts at the journal's name while the save copies
// the old content is never replaced: the save is refused, naming it, and the
// file stays as it was.
TEST_F(RewriteInPlace, WhatTakesTheJournalsNameMeanwhileIsNeverReplaced) {
  const QString &team = Team, &name = Name, &journal = Journal;
  if (!SharedFile(name, OldContent())) GTEST_SKIP() << "the file system takes no access control lists here";
  TPausedSave save(name, TWriteStep::Journal, 1, true);
  ASSERT_TRUE(save.Paused());
  ASSERT_TRUE(PutFileBytes(journal, "planted"));
  EXPECT_TRUE(save.GoOn());
  EXPECT_EQ(BytesOfFile(journal), "planted");
  EXPECT_EQ(BytesOfFile(name), OldContent());
  EXPECT_EQ(EntriesIn(team), (QStringList{QFileInfo(journal).fileName(), "data.txt"}));
}
