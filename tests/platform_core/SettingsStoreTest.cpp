#include "platform/core/Errors.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemErrors.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "support/NonRegularFiles.h"
#include "support/PlainUser.h"
#include "support/SettingsGuard.h"
#include "support/SmallFileSystem.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray FileText() {
  QFile f(UserSettingsFile());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteRawFile(const QString& file, const QByteArray& text) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  ASSERT_TRUE(f.flush());
}
}  // namespace

class SettingsIni : public testing::Test {
protected:
  TSettingsGuard FGuard;
};

TEST_F(SettingsIni, LivesInTheTestRootNotInTheUsersConfiguration) {
  EXPECT_TRUE(UserSettingsFile().startsWith(QString::fromLocal8Bit(qgetenv("DWQ_SETTINGS_ROOT"))));
  EXPECT_TRUE(UserSettingsFile().endsWith(QStringLiteral("Quenlark/DWQ/2.0.ini")));
}

TEST_F(SettingsIni, ValuesRoundTripWithTheirEncodings) {
  const double floats[] = {0.02, 1e-8, 2180000, 1.0 / 3, 6.02214076e23, -0.1, 5e-324,
                           std::numeric_limits<double>::max()};
  {
    TSettingsIniFile ini;
    ini.WriteBool("Report", "DrawFrame", true);
    ini.WriteBool("Report", "WellImage", false);
    ini.WriteInteger("Report", "MarginLeft", -200);
    ini.WriteString("Company", "Company0", "Quenlark GmbH, Werk Süd");
    ini.WriteString("Company", "Company1", "@home; \"quoted\" \\ back");
    for (int i = 0; i < int(std::size(floats)); ++i) ini.WriteFloat("Constants", QString("F%1").arg(i), floats[i]);
    ini.UpdateFile();
  }
  const QByteArray text = FileText();
  EXPECT_TRUE(text.contains("DrawFrame=1")) << text.constData();
  EXPECT_TRUE(text.contains("WellImage=0"));
  EXPECT_TRUE(text.contains("MarginLeft=-200"));
  EXPECT_TRUE(text.contains("F0=0.02"));
  EXPECT_TRUE(text.contains("F1=1e-08"));

  const TSettingsIniFile ini;
  EXPECT_TRUE(ini.ReadBool("Report", "DrawFrame", false));
  EXPECT_FALSE(ini.ReadBool("Report", "WellImage", true));
  EXPECT_EQ(ini.ReadInteger("Report", "MarginLeft", 0), -200);
  EXPECT_EQ(ini.ReadString("Company", "Company0", ""), QStringLiteral("Quenlark GmbH, Werk Süd"));
  EXPECT_EQ(ini.ReadString("Company", "Company1", ""), QStringLiteral("@home; \"quoted\" \\ back"));
  for (int i = 0; i < int(std::size(floats)); ++i)
    EXPECT_EQ(ini.ReadFloat("Constants", QString("F%1").arg(i), 0), floats[i]) << i;
}

TEST_F(SettingsIni, MissingOrUnreadableValuesGiveTheDefault) {
  WriteRawFile(UserSettingsFile(), "[Report]\n"
                                   "Number=12abc\n"
                                   "Text=1,5\n"
                                   "Spaced= 7 \n"
                                   "Two=2\n"
                                   "Word=true\n"
                                   "Float=1e400\n"
                                   "Nan=nan\n"
                                   "List=a, b\n"
                                   "Big=99999999999\n");
  const TSettingsIniFile ini;
  EXPECT_EQ(ini.ReadInteger("Report", "Number", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Report", "Big", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Report", "Spaced", 5), 7);
  EXPECT_EQ(ini.ReadInteger("Report", "Missing", 5), 5);
  EXPECT_TRUE(ini.ReadBool("Report", "Two", false));  // any number but 0 is true
  EXPECT_TRUE(ini.ReadBool("Report", "Word", true));
  EXPECT_FALSE(ini.ReadBool("Report", "Word", false));
  EXPECT_EQ(ini.ReadFloat("Report", "Text", 1.5), 1.5);
  EXPECT_EQ(ini.ReadFloat("Report", "Float", 1.5), 1.5);
  EXPECT_EQ(ini.ReadFloat("Report", "Nan", 1.5), 1.5);
  EXPECT_EQ(ini.ReadString("Report", "List", ""), QStringLiteral("a, b"));
  EXPECT_EQ(ini.ReadString("Report", "Missing", "x"), QStringLiteral("x"));
}

// Every object reads the file as it is now: a file replaced by one of the
// same size and time stamp (two writes within one tick of the clock) is not
// taken for the one read before, so that a write never builds on old values.
TEST_F(SettingsIni, AFileOfTheSameSizeAndTimeIsReadAnew) {
  const QDateTime stamp = QDateTime::currentDateTimeUtc().addDays(-1);
  for (const char* text : {"[Report]\nDrawFrame=0\n", "[Report]\nDrawFrame=1\n"}) {
    WriteRawFile(UserSettingsFile(), text);
    QFile f(UserSettingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(TSettingsIniFile().ReadString("Report", "DrawFrame", ""), QString::fromLatin1(text).mid(19, 1));
  }
}

TEST_F(SettingsIni, KeysBelowTheSettingsKeyAreGroups) {
  {
    TSettingsIniFile ini(SettingsKey + "\\AnalysisAppearance");
    ini.WriteString("Preset A", "LegendFontName", "Arial");
    TSettingsIniFile root;
    root.WriteInteger("User\\Fonts", "TestFieldSize", 12);
    root.WriteInteger("User", "TestFieldPosX", 3);
    ini.UpdateFile();
    root.UpdateFile();
  }
  QSettings raw(UserSettingsFile(), QSettings::IniFormat);
  EXPECT_EQ(raw.value("AnalysisAppearance/Preset A/LegendFontName").toString(), QStringLiteral("Arial"));
  EXPECT_EQ(raw.value("User/Fonts/TestFieldSize").toString(), QStringLiteral("12"));

  TSettingsIniFile root(QStringLiteral("software\\quenlark\\dwq\\2.0\\"));
  EXPECT_EQ(root.ReadSections("AnalysisAppearance"), QStringList({"Preset A"}));
  EXPECT_EQ(root.ReadSection("User"), QStringList({"TestFieldPosX"}));
  EXPECT_EQ(root.ReadSections("User"), QStringList({"Fonts"}));
  EXPECT_TRUE(root.SectionExists("User\\Fonts"));
  root.EraseSection("User");
  EXPECT_FALSE(root.SectionExists("User"));
  EXPECT_FALSE(root.ValueExists("User\\Fonts", "TestFieldSize"));
  EXPECT_TRUE(root.SectionExists("AnalysisAppearance"));
  root.DeleteKey("AnalysisAppearance\\Preset A", "LegendFontName");
  EXPECT_FALSE(root.SectionExists("AnalysisAppearance"));

  EXPECT_THROW(TSettingsIniFile(QStringLiteral("Software\\Other\\App")), EInvalidArgument);
  EXPECT_THROW(TSettingsIniFile(QStringLiteral("Software\\Quenlark\\DWQ\\2.01")), EInvalidArgument);
}

TEST_F(SettingsIni, LocalMachineFileIsReadOnly) {
  WriteRawFile(MachineSettingsFile(), "[Examples]\nFile0=/opt/dwq/beispiel.dwq\n");
  TSettingsIniFile ini(SettingsKey, TSettingsIniFile::LocalMachine);
  EXPECT_TRUE(ini.ReadOnly());
  EXPECT_EQ(ini.ReadString("Examples", "File0", ""), QStringLiteral("/opt/dwq/beispiel.dwq"));
  EXPECT_THROW(ini.WriteString("Examples", "File1", "x"), EInvalidOp);
  EXPECT_THROW(ini.EraseSection("Examples"), EInvalidOp);
  // The user's file is a different one.
  EXPECT_FALSE(TSettingsIniFile().ValueExists("Examples", "File0"));
}

// A write that fails raises nothing: the value holds in the process, and the
// failure is said once per session, naming the file, in the interface
// language, however often the settings are written after it.
TEST_F(SettingsIni, AFailedWriteIsSaidOncePerSessionInTheInterfaceLanguage) {
  QDir().mkpath(UserSettingsFile());  // a folder where the file should be
  const struct {
    int Language;
    const char* Start;
  } cases[] = {{LanguageGerman, "Die Einstellungen konnten nicht in "},
               {LanguageEnglish, "The settings could not be saved in "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    ResetSettingsSession();
    TLanguageGuard language(c.Language);
    TPromptsGuard prompts;
    for (int write = 0; write < 3; ++write) {
      TSettingsIniFile ini;
      ini.WriteInteger("Report", "MarginLeft", write);
      EXPECT_FALSE(ini.UpdateFile());
      EXPECT_EQ(TSettingsIniFile().ReadInteger("Report", "MarginLeft", -1), write);
    }
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    const QString message = prompts.Rec.Entries[0].Text;
    EXPECT_EQ(prompts.Rec.Entries[0].Type, mtWarning);
    EXPECT_TRUE(message.startsWith(QLatin1String(c.Start))) << message.toStdString();
    EXPECT_TRUE(message.contains(UserSettingsFile())) << message.toStdString();
  }
  // Once the file can be written, what is pending goes into it.
  QDir().rmdir(UserSettingsFile());
  EXPECT_TRUE(TSettingsIniFile().UpdateFile());
  EXPECT_TRUE(FileText().contains("MarginLeft=2")) << FileText().constData();
}

// Until the program can show a message, a failure waits, and is said when it
// can: a failure met before the window exists is not kept silent.
TEST_F(SettingsIni, AFailureMetWhileHeldIsSaidWhenTheHoldEnds) {
  QDir().mkpath(UserSettingsFile());
  TPromptsGuard prompts;
  HoldSettingsFailures(true);
  TSettingsIniFile ini;
  ini.WriteBool("Report", "DrawFrame", true);
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_TRUE(prompts.Rec.Entries.empty());
  HoldSettingsFailures(false);
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_FALSE(TSettingsIniFile().UpdateFile());
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
}

// ---- the file's text ----

namespace {
// Values that the INI layout must escape, quote or encode, under keys and
// sections that it must escape: each reads back as it was written.
const TSettingsValues& AwkwardValues() {
  static const TSettingsValues values = {
      {"Company/Company0", "Quenlark GmbH, Werk Süd"},
      {"Company/Company1", "\"quoted\" and \\back\\slashes\\"},
      {"Company/Company2", "  leading and trailing spaces  "},
      {"Company/Company3", ""},
      {"Company/Company4", "semi;colon = equals, comma"},
      {"Company/Company5", "@home"},
      {"Company/Company6", "@@twice"},
      {"Company/Company7", "€ 😀 漢字 ÄÖÜß"},
      {"Company/Company8", "tab\there\nnew line\r\x01" "a\x1f" "F end"},
      {"Company/Company9", "# not a comment ; nor this"},
      {"Company/Company10", "[Section]"},
      {"Company/Company11", "trailing backslash \\"},
      {"Company/Company12", "\t"},
      {"Company/Company13", "a, b"},
      {"Company/Company14", "@Invalid()"},
      {"Environment/WorkDir", "/home/user/Projekte mit Leerzeichen/2026"},
      {"User/Fonts/TestFieldName", "Arial"},
      {"User/Fonts/Sub Group/Ä-Key.x_y", "deep"},
      {"User/TestFieldCaption", "Bohrung:"},
      {"General/Value", "a section named General"},
      {"%General/x", "percent"},
      {"Root", "a value without a section"},
      {"Key with spaces/and=equals;semi", "v"},
      {"Ünïcödé 😀/ключ", "значение"},
      {"AnalysisAppearance/Preset A/LegendFontName", "Times New Roman"},
  };
  return values;
}

// A file of its own for every QSettings in a test: QSettings keeps what it has
// parsed by file name.
QString FreshFileName(const QString& ADir) {
  static int n = 0;
  return QDir(ADir).filePath(QStringLiteral("qsettings-%1.ini").arg(++n));
}

// The values one a line, "path=value", for messages that show the difference.
QString Listed(const TSettingsValues& AValues) {
  QStringList lines;
  for (const auto& [path, value] : AValues) lines << path + QLatin1Char('=') + value;
  return lines.join(QLatin1Char('\n'));
}

TSettingsValues ReadByQSettings(const QString& AFileName) {
  QSettings s(AFileName, QSettings::IniFormat);
  TSettingsValues r;
  for (const QString& k : s.allKeys()) {
    const QVariant v = s.value(k);
    if (!v.isValid()) continue;  // "@Invalid()": no value
    r[k] = v.typeId() == QMetaType::QStringList ? v.toStringList().join(", ") : v.toString();
  }
  return r;
}
}  // namespace

TEST(SettingsText, AwkwardValuesReadBackAsWritten) {
  const QByteArray text = SettingsText(AwkwardValues());
  EXPECT_EQ(Listed(ParseSettingsText(text)), Listed(AwkwardValues())) << text.constData();
  // Nothing but sections and "key=value" lines: no value runs into the next line.
  for (const QByteArray& line : text.split('\n'))
    EXPECT_TRUE(line.isEmpty() || line.startsWith('[') || line.contains('=')) << line.constData();
}

// The program's files stay readable by the versions before (which read them
// with QSettings), and files those versions wrote load with the same values.
TEST(SettingsText, TheLayoutIsTheOneOfQSettings) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString ours = FreshFileName(dir.path());
  ASSERT_TRUE(PutFileBytes(ours, SettingsText(AwkwardValues())));
  EXPECT_EQ(Listed(ReadByQSettings(ours)), Listed(AwkwardValues()));

  const QString theirs = FreshFileName(dir.path());
  {
    QSettings s(theirs, QSettings::IniFormat);
    for (const auto& [path, value] : AwkwardValues()) s.setValue(path, value);
    s.sync();
    ASSERT_EQ(s.status(), QSettings::NoError);
  }
  EXPECT_EQ(Listed(ParseSettingsText(BytesOfFile(theirs))), Listed(AwkwardValues())) << BytesOfFile(theirs).constData();
}

// Hand-edited files: comments, continued lines, lists, line ends of other
// systems, a byte order mark, sections met twice.
TEST(SettingsText, HandEditedFilesReadAsQSettingsReadsThem) {
  const QByteArray texts[] = {
      "; a comment\n[Report]\nDrawFrame = 1 ; trailing comment\nLogoFile=\"C:\\\\Logo;1.png\"\n",
      "\xef\xbb\xbf[General]\r\nRoot=r\r\n\r\n[User\\Fonts]\r\nTestFieldName=Arial\r\n",
      "[Company]\nCompany0=unquoted, list ,  of three\nCompany1=con\\\ntinued\nCompany2=\"multi\nline\"\n",
      "[Report]\nMarginLeft=1\n[Environment]\nWorkDir=/x\n[Report]\nMarginLeft=2\nno equals sign\n",
      "[%General]\nx=1\n[general]\ny=2\n[a%2Fb]\nc%20d=%41\n[Odd]\nEmpty=\nGone=@Invalid()\nAt=@@at\n",
      "[Escapes]\nOctal=\\101\\x42\\x43z\\q\nHex=\\x263a\nQuote=\"a\" \"b\"\n",
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QByteArray& text : texts) {
    SCOPED_TRACE(text.constData());
    const QString file = FreshFileName(dir.path());
    ASSERT_TRUE(PutFileBytes(file, text));
    EXPECT_EQ(Listed(ParseSettingsText(text)), Listed(ReadByQSettings(file)));
  }
}

// ---- writing the file ----

namespace {
QString SettingsFolder() { return QFileInfo(UserSettingsFile()).absolutePath(); }

void WriteCompany(const QString& AValue) {
  TSettingsIniFile ini;
  ini.WriteString("Company", "Company0", AValue);
  ini.UpdateFile();
}

QString NotSaved(const QString& AReason) {
  return InterfaceText("Die Einstellungen konnten nicht in „%1“ gespeichert werden: %2",
                       "The settings could not be saved in \"%1\": %2")
      .arg(UserSettingsFile(), AReason);
}

// What a failed update said: the one message of the session.
QString FailureOf(TSettingsIniFile& AIni) {
  TPromptsGuard prompts;
  EXPECT_FALSE(AIni.UpdateFile());
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
  return prompts.Rec.Texts().value(0);
}

// The settings file and the lock beside it.
const QStringList kSettingsFiles{"2.0.ini", "2.0.ini.lock"};
}  // namespace

// A disk that fills up while the settings are written: the file stays byte for
// byte as it was, the message names the file and the system's reason in the
// interface language, and the changes can be written once there is room.
TEST_F(SettingsIni, AFullDiskLeavesTheFileAsItWasAndSaysWhy) {
  WriteCompany("old");
  const QByteArray before = FileText();
  ASSERT_TRUE(before.contains("Company0=old"));
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    TLanguageGuard guard(language);
    for (const TWriteStep step : kWriteStepsAfterCreate) {
      SCOPED_TRACE(int(step));
      ResetSettingsSession();
      TSettingsIniFile ini;
      ini.WriteString("Company", "Company0", QString(20000, QLatin1Char('x')));
      ini.EraseSection("Report");
      QString message;
      {
        TWriteFaultGuard fault(step, ENOSPC);
        message = FailureOf(ini);
      }
      EXPECT_EQ(message, NotSaved(SystemErrorText(ENOSPC)));
      if (language == LanguageGerman) {
        EXPECT_TRUE(message.endsWith(QString::fromUtf8(": Kein Platz auf dem Gerät")));
      }
      EXPECT_EQ(FileText(), before);
      EXPECT_EQ(AllFilesIn(SettingsFolder()), kSettingsFiles);
      // What the object holds is what it was told.
      EXPECT_EQ(ini.ReadString("Company", "Company0", "").size(), 20000);
    }
  }
  TSettingsIniFile ini;
  ini.WriteString("Company", "Company0", "new");
  ini.UpdateFile();
  EXPECT_EQ(TSettingsIniFile().ReadString("Company", "Company0", ""), QStringLiteral("new"));
}

// The same on a real file system of 2 MB with 4 KB free (only where a test
// may mount one: as root, outside a sandbox that forbids it).
TEST_F(SettingsIni, ANearlyFullFileSystemLeavesTheFileAsItWas) {
  TSmallFileSystem fs(2048);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  struct TRootBack {
    QString Root;
    ~TRootBack() { SetSettingsRoot(Root); }
  } back{SettingsRoot()};
  SetSettingsRoot(QFileInfo(fs.FilePath("x")).absolutePath());
  WriteCompany("old");
  const QByteArray before = FileText();
  ASSERT_TRUE(fs.LeaveFree(4096));
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    TLanguageGuard guard(language);
    ResetSettingsSession();
    TSettingsIniFile ini;
    ini.WriteString("Company", "Company0", QString(8192, QLatin1Char('y')));
    EXPECT_EQ(FailureOf(ini), NotSaved(SystemErrorText(ENOSPC)));
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(AllFilesIn(SettingsFolder()), kSettingsFiles);
  }
}

// The settings file keeps its owner, group and mode like every file the
// program writes: a write by root does not make another user's file root's.
TEST_F(SettingsIni, TheFileKeepsItsOwnerAndMode) {
  WriteCompany("old");
  const QByteArray name = QFile::encodeName(UserSettingsFile());
  ASSERT_EQ(::chmod(name.constData(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
  }
  const struct stat before = StatOf(UserSettingsFile());
  WriteCompany("new");
  const struct stat after = StatOf(UserSettingsFile());
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
  EXPECT_EQ(TSettingsIniFile().ReadString("Company", "Company0", ""), QStringLiteral("new"));
}

// A write applies its own changes to the file as it is then: what another
// object (another window) wrote meanwhile stays. Nothing reaches the file but
// through UpdateFile.
TEST_F(SettingsIni, AWriteKeepsWhatOthersWroteMeanwhile) {
  TSettingsIniFile first, second;
  first.WriteString("Report", "A", "1");
  first.EraseSection("MRU");
  second.WriteString("MRU\\File00", "Filename", "/x.DWQ");
  second.WriteString("Report", "B", "2");
  second.UpdateFile();
  first.UpdateFile();
  const TSettingsIniFile read;
  EXPECT_EQ(read.ReadString("Report", "A", ""), QStringLiteral("1"));
  EXPECT_EQ(read.ReadString("Report", "B", ""), QStringLiteral("2"));
  // An erase, too, applies to the file as it is at the update.
  EXPECT_FALSE(read.SectionExists("MRU"));

  {
    TSettingsIniFile unsaved;
    unsaved.WriteString("Report", "C", "3");
  }
  EXPECT_FALSE(TSettingsIniFile().ValueExists("Report", "C"));
}

// ---- the lock ----

// Takes the lock AArgs[0] and keeps it until the process ends (the
// descriptor stays open).
DWQ_TEST_PART(HoldTheSettingsLock) {
  const int fd = ::open(QFile::encodeName(AArgs.value(0)).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0) << std::strerror(errno);
}

namespace {
// Another process that holds the lock beside the settings file until the
// object dies.
class TLockHolder {
public:
  explicit TLockHolder(const QString& ALockName) : FHolder({}, "HoldTheSettingsLock", {ALockName}) {
    FHeld = FHolder.Act();
  }
  bool Held() const { return FHeld; }

private:
  TCoWorker FHolder;
  bool FHeld = false;
};

QString LockName() { return UserSettingsFile() + QStringLiteral(".lock"); }
}  // namespace

namespace {
QString LockNotRemoved(int AErrno) {
  return InterfaceText("an der Stelle der Sperrdatei „%1“ steht etwas anderes als eine gewöhnliche Datei, und es kann "
                       "nicht entfernt werden: %2",
                       "something other than a regular file stands in the place of the lock file \"%1\" and cannot "
                       "be removed: %2")
      .arg(LockName(), SystemErrorText(AErrno));
}

// A regular file under that very name (no link to one).
bool IsRegularFile(const QString& AName) {
  struct stat st {};
  return ::lstat(QFile::encodeName(AName).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

// The lock's name is the program's own: it is never followed, and nothing is
// written through it. A pipe (which would make an open wait for good), a
// folder or a link (dangling or not) there is removed as a name and the write
// goes on; what cannot be removed (a folder with files in it) refuses the
// write at once, naming the entry, and the change stays pending.
TEST_F(SettingsIni, WhatStandsAtTheLocksNameIsReplacedOrNamed) {
  const QString folder = SettingsFolder();
  const QString target = folder + "/target";
  const struct {
    const char* Name;
    std::function<bool()> Make;
    bool Replaced;
  } cases[] = {
      {"pipe", [] { return ::mkfifo(QFile::encodeName(LockName()).constData(), 0600) == 0; }, true},
      {"empty folder", [] { return QDir().mkdir(LockName()); }, true},
      {"dangling link", [&] { return QFile::link(target, LockName()); }, true},
      {"link to a file", [&] { return PutFileBytes(target, "mine") && QFile::link(target, LockName()); }, true},
      {"folder with a file in it",
       [] { return QDir().mkdir(LockName()) && PutFileBytes(LockName() + "/notes.txt", "kept"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSettingsGuard::Clean();
    QDir(folder).removeRecursively();
    WriteCompany("old");
    const QByteArray before = FileText();
    QFile::remove(LockName());
    ASSERT_TRUE(c.Make());
    const bool targetExisted = QFileInfo::exists(target);
    const QByteArray targetBefore = BytesOfFile(target);
    TSettingsIniFile ini;
    ini.WriteString("Company", "Company0", "new");
    TPromptsGuard prompts;
    {
      TPipeWatchdog watchdog(folder);
      EXPECT_EQ(ini.UpdateFile(), c.Replaced);
      EXPECT_FALSE(watchdog.Fired()) << "the write waited on the pipe";
    }
    // Nothing was made or written through a link.
    EXPECT_EQ(BytesOfFile(target), targetBefore);
    EXPECT_EQ(QFileInfo::exists(target), targetExisted);
    if (c.Replaced) {
      EXPECT_TRUE(prompts.Rec.Entries.empty()) << prompts.Rec.Texts().join('\n').toStdString();
      EXPECT_TRUE(FileText().contains("Company0=new")) << FileText().constData();
      EXPECT_TRUE(IsRegularFile(LockName()));
      continue;
    }
    EXPECT_EQ(prompts.Rec.Texts(), QStringList{NotSaved(LockNotRemoved(ENOTEMPTY))});
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(BytesOfFile(LockName() + "/notes.txt"), QByteArray("kept"));
    // Pending: what the process reads holds the change, and the next update
    // writes it once the name is free.
    EXPECT_EQ(TSettingsIniFile().ReadString("Company", "Company0", ""), QStringLiteral("new"));
    QDir(LockName()).removeRecursively();
    EXPECT_TRUE(TSettingsIniFile().UpdateFile());
    EXPECT_TRUE(FileText().contains("Company0=new")) << FileText().constData();
  }
}

// Another instance that holds the lock while it writes is waited for, and a
// write that still finds it held after the wait (about 2 s) is no failure: it
// says nothing and keeps its changes pending for the next write. Only what
// is still unwritten when the program ends is said, as lost.
TEST_F(SettingsIni, WaitingForAnotherInstanceIsNoFailure) {
  WriteCompany("old");
  TPromptsGuard prompts;
  {
    std::optional<TLockHolder> holder;
    holder.emplace(LockName());
    ASSERT_TRUE(holder->Held());
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      holder.reset();
    });
    TSettingsIniFile ini;
    ini.WriteString("Company", "Company0", "after the wait");
    EXPECT_TRUE(ini.UpdateFile());
    release.join();
    EXPECT_TRUE(FileText().contains("Company0=after the wait")) << FileText().constData();
  }
  {
    TLockHolder holder(LockName());
    ASSERT_TRUE(holder.Held());
    TSettingsIniFile ini;
    ini.WriteString("Company", "Company1", "pending");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(prompts.Rec.Entries.empty()) << prompts.Rec.Texts().join('\n').toStdString();
    EXPECT_EQ(TSettingsIniFile().ReadString("Company", "Company1", ""), QStringLiteral("pending"));
    TLanguageGuard german(LanguageGerman);
    EXPECT_FALSE(FinishSettingsSession());
    EXPECT_EQ(prompts.Rec.Texts(),
              QStringList{QStringLiteral("Geänderte Einstellungen konnten bis zum Ende des Programms nicht in „%1“ "
                                         "gespeichert werden und gehen verloren: ein anderes Programm hält die "
                                         "Sperrdatei „%2“")
                              .arg(UserSettingsFile(), LockName())});
  }
  // The next write takes what is pending along.
  TSettingsIniFile ini;
  ini.WriteString("Company", "Company2", "next");
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_TRUE(FileText().contains("Company1=pending")) << FileText().constData();
  EXPECT_TRUE(FileText().contains("Company2=next")) << FileText().constData();
  EXPECT_TRUE(FinishSettingsSession());
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
}

// Writes 40 values under the number AArgs[0], one update each; all of them
// reach the file (a write that met the lock held keeps its values pending for
// the next one), and the waiting is never said.
DWQ_TEST_PART(WriteFortyValues) {
  const QString section = QStringLiteral("Process%1").arg(AArgs.value(0));
  TPromptsGuard prompts;
  for (int k = 0; k < 40; ++k) {
    TSettingsIniFile ini;
    ini.WriteInteger(section, QStringLiteral("Key%1").arg(k), k);
    ini.UpdateFile();
  }
  bool written = false;
  for (int attempt = 0; attempt < 100 && !written; ++attempt) written = TSettingsIniFile().UpdateFile();
  EXPECT_TRUE(written);
  EXPECT_TRUE(prompts.Rec.Entries.empty()) << prompts.Rec.Texts().join('\n').toStdString();
}

// Eight instances writing at once (seven other processes and this one) keep
// every value of each other, and none of them says a word about the waiting.
TEST_F(SettingsIni, EightInstancesWritingAtOnceKeepEveryValueAndSayNothing) {
  constexpr int kOthers = 7;
  std::vector<std::unique_ptr<TPartProcess>> writers;
  for (int p = 0; p < kOthers; ++p) {
    writers.push_back(std::make_unique<TPartProcess>(
        TPartProcess::TLaunch{QStringLiteral("WriteFortyValues"), {QString::number(p)}, {}, SettingsRoot()}));
  }
  {
    // This instance's share, as the others write theirs: one update a value,
    // then what a write that waited past the bound left pending.
    TPromptsGuard prompts;
    const QString section = QStringLiteral("Process%1").arg(kOthers);
    for (int k = 0; k < 40; ++k) {
      TSettingsIniFile ini;
      ini.WriteInteger(section, QStringLiteral("Key%1").arg(k), k);
      ini.UpdateFile();
    }
    bool written = false;
    int attempts = 0;
    while (!written && attempts++ < 100) written = TSettingsIniFile().UpdateFile();
    EXPECT_TRUE(written);
    EXPECT_TRUE(prompts.Rec.Entries.empty()) << prompts.Rec.Texts().join('\n').toStdString();
  }
  for (const auto& w : writers) {
    ASSERT_TRUE(w->Started()) << w->Why().toStdString();
    EXPECT_TRUE(w->Finish()) << w->Why().toStdString();
  }
  ResetSettingsSession();
  const TSettingsIniFile ini;
  int kept = 0;
  for (int p = 0; p <= kOthers; ++p)
    for (int k = 0; k < 40; ++k)
      kept += ini.ReadInteger(QStringLiteral("Process%1").arg(p), QStringLiteral("Key%1").arg(k), -1) == k;
  EXPECT_EQ(kept, 320);
}

// ---- reading the file ----

namespace {
// Waits until a change of the file at this moment would give it other times:
// the file is then one that the reading may keep.
void LetTheClockPass(const QString& AFileName) {
  const struct stat st = StatOf(AFileName);
  for (;;) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
      return;
    ::usleep(1000);
  }
}
}  // namespace

// Many settings objects read the file once while it stays the same file, and
// again once it is another one (its inode, size or times tell).
TEST_F(SettingsIni, TheFileIsReadOncePerChangeOfItsIdentity) {
  WriteRawFile(UserSettingsFile(), "[Report]\nMarginLeft=1\n");
  LetTheClockPass(UserSettingsFile());
  const qint64 before = SettingsFileReads(UserSettingsFile());
  for (int k = 0; k < 50; ++k) EXPECT_EQ(TSettingsIniFile().ReadInteger("Report", "MarginLeft", 0), 1);
  EXPECT_EQ(SettingsFileReads(UserSettingsFile()) - before, 1);

  const struct {
    const char* Name;
    std::function<void()> Change;
    int Expected;
  } changes[] = {
      {"replaced", [] { ASSERT_TRUE(PutFileBytes(UserSettingsFile() + ".new", "[Report]\nMarginLeft=2\n"));
                        ASSERT_TRUE(::rename(QFile::encodeName(UserSettingsFile() + ".new").constData(),
                                             QFile::encodeName(UserSettingsFile()).constData()) == 0); }, 2},
      {"rewritten in place, same size", [] { WriteRawFile(UserSettingsFile(), "[Report]\nMarginLeft=3\n"); }, 3},
      {"longer", [] { WriteRawFile(UserSettingsFile(), "[Report]\nMarginLeft=44\n"); }, 44},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    c.Change();
    LetTheClockPass(UserSettingsFile());
    const qint64 reads = SettingsFileReads(UserSettingsFile());
    for (int k = 0; k < 10; ++k) EXPECT_EQ(TSettingsIniFile().ReadInteger("Report", "MarginLeft", 0), c.Expected);
    EXPECT_EQ(SettingsFileReads(UserSettingsFile()) - reads, 1);
  }
}

// Every settings object shares the one reading of the file and keeps only its
// own changes: an object sees another's changes once they are written and it
// is made (or updated) afterwards, as when each object held a copy.
TEST_F(SettingsIni, ObjectsShareOneReadingAndSeeOthersChangesOnceWritten) {
  WriteRawFile(UserSettingsFile(), "[Report]\nA=1\nB=2\n");
  LetTheClockPass(UserSettingsFile());
  const qint64 reads = SettingsFileReads(UserSettingsFile());
  TSettingsIniFile first, second;
  first.WriteString("Report", "A", "changed");
  second.DeleteKey("Report", "B");
  EXPECT_EQ(SettingsFileReads(UserSettingsFile()) - reads, 1);
  EXPECT_EQ(SettingsObjectsSharingTheReading(UserSettingsFile()), 2);

  const auto values = [](const TSettingsIniFile& AIni) {
    return AIni.ReadString("Report", "A", "-") + AIni.ReadString("Report", "B", "-");
  };
  EXPECT_EQ(values(first), QStringLiteral("changed2"));
  EXPECT_EQ(values(second), QStringLiteral("1-"));
  EXPECT_EQ(values(TSettingsIniFile()), QStringLiteral("12"));
  EXPECT_TRUE(first.UpdateFile());
  EXPECT_EQ(values(second), QStringLiteral("1-"));
  EXPECT_EQ(values(TSettingsIniFile()), QStringLiteral("changed2"));
  EXPECT_TRUE(second.UpdateFile());
  EXPECT_EQ(values(second), QStringLiteral("changed-"));
  EXPECT_EQ(values(first), QStringLiteral("changed2"));
  EXPECT_EQ(FileText(), QByteArray("[Report]\nA=changed\n"));
}

// A settings file that cannot even be looked at is worded as one that cannot
// be opened, as every reader words it: the file and the system's reason.
TEST_F(SettingsIni, AFileThatCannotBeLookedAtIsWordedAsAFailedOpening) {
  const QString folder = SettingsFolder();
  const struct {
    const char* Name;
    std::function<bool()> Make;
    int Errno;
  } cases[] = {
      {"a file in place of the folder", [&] { return PutFileBytes(folder, "x"); }, ENOTDIR},
      {"a link to itself",
       [&] { return QDir().mkpath(folder) && QFile::link(UserSettingsFile(), UserSettingsFile()); }, ELOOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(folder).removeRecursively();
    QFile::remove(folder);
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ASSERT_TRUE(c.Make());
    for (const int language : {LanguageGerman, LanguageEnglish}) {
      TLanguageGuard guard(language);
      ResetSettingsSession();
      TPromptsGuard prompts;
      EXPECT_EQ(TSettingsIniFile().ReadString("Report", "A", "default"), QStringLiteral("default"));
      EXPECT_EQ(prompts.Rec.Texts(), QStringList{OpenFailedText(UserSettingsFile(), SystemErrorText(c.Errno))});
    }
    QFile::remove(UserSettingsFile());
    QFile::remove(folder);
  }
}

DWQ_TEST_PART(NameTheFolderThatMayNotBeWritten) {
  struct TRootBack {
    QString Root;
    ~TRootBack() { SetSettingsRoot(Root); }
  } back{SettingsRoot()};
  const struct {
    const char* Name;
    bool Folder;  // the settings folder is there
    bool Files;   // the file and its lock are there
  } cases[] = {{"no settings folder yet", false, false},
               {"an empty settings folder", true, false},
               {"a folder with the file and its lock", true, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString root = QDir(AArgs.value(0)).filePath(QStringLiteral("root%1").arg(++n));
    ASSERT_TRUE(QDir().mkpath(root));
    SetSettingsRoot(root);
    ResetSettingsSession();
    if (c.Folder) {
      ASSERT_TRUE(QDir().mkpath(SettingsFolder()));
    }
    if (c.Files) WriteCompany("old");
    const QString readOnly = c.Folder ? SettingsFolder() : root;
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    for (const int language : {LanguageGerman, LanguageEnglish}) {
      TLanguageGuard guard(language);
      ResetSettingsSession();
      TSettingsIniFile ini;
      ini.WriteString("Company", "Company0", "new");
      const QString message = FailureOf(ini);
      EXPECT_EQ(message, NotSaved(InterfaceText("in den Ordner „%1“ darf nicht geschrieben werden (%2)",
                                                "the folder \"%1\" may not be written (%2)")
                                      .arg(readOnly, SystemErrorText(EACCES))));
      EXPECT_FALSE(message.contains(SystemErrorText(ENOENT))) << message.toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0755), 0);
  }
}

// A settings folder that may not be written (mode 0555) is named as the
// cause, in the interface language: whether the folders are still to be
// made, the lock is still to be made beside the file, or only the file is
// to be replaced (seen only as a plain user).
TEST_F(SettingsIni, AFolderThatMayNotBeWrittenIsNamed) {
  TPlainUser user;
  if (!user.Run("NameTheFolderThatMayNotBeWritten", {user.Path()})) GTEST_SKIP() << user.Why().toStdString();
}

// A settings file larger than the bound is neither read nor written over: the
// defaults hold, and that is said once.
TEST_F(SettingsIni, AFileLargerThanTheBoundIsLeftAsItIs) {
  QByteArray text = "[Report]\nMarginLeft=7\n;";
  text += QByteArray(MaxSettingsFileSize - text.size(), ',');
  WriteRawFile(UserSettingsFile(), text);
  {
    // At the bound the file is still read.
    TPromptsGuard prompts;
    EXPECT_EQ(TSettingsIniFile().ReadInteger("Report", "MarginLeft", 0), 7);
    EXPECT_TRUE(prompts.Rec.Entries.empty());
  }
  text += ',';
  WriteRawFile(UserSettingsFile(), text);
  const struct stat before = StatOf(UserSettingsFile());
  const qint64 reads = SettingsFileReads(UserSettingsFile());
  TPromptsGuard prompts;
  QString said;
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    TLanguageGuard guard(language);
    // The default, then the value that is pending in memory.
    TSettingsIniFile ini;
    EXPECT_EQ(ini.ReadInteger("Report", "MarginLeft", 0), said.isEmpty() ? 0 : 9);
    ini.WriteInteger("Report", "MarginLeft", 9);
    EXPECT_FALSE(ini.UpdateFile());
    if (said.isEmpty())
      said = InterfaceText("Die Einstellungsdatei „%1“ ist größer als 16 MB. Sie bleibt, wie sie ist, und es gelten "
                           "die Voreinstellungen.",
                           "The settings file \"%1\" is larger than 16 MB. It is left as it is, and the defaults "
                           "apply.")
                 .arg(UserSettingsFile());
  }
  EXPECT_EQ(SettingsFileReads(UserSettingsFile()), reads);
  const struct stat after = StatOf(UserSettingsFile());
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(FileText(), text);
  EXPECT_EQ(prompts.Rec.Texts(), QStringList{said});
}

// A file the writer cannot read whole is no file to build on: nothing is
// written, and the reason is named, a file that got shorter as such.
TEST_F(SettingsIni, AFileThatCannotBeReadIsNotWrittenOver) {
  QByteArray text = "[Company]\n";
  for (int k = 0; k < 2000; ++k) text += "Company" + QByteArray::number(k) + "=line\n";
  WriteRawFile(UserSettingsFile(), text);
  TSettingsIniFile ini;
  ini.WriteString("Company", "Company0", "new");
  // Another file by the time of the write, which reads it again.
  WriteRawFile(UserSettingsFile(), text + "Company2000=last\n");
  QByteArray left;
  QString message;
  {
    // Another program cuts the file to half at every read.
    SetReadPieceHook([&](const QString& AFile, qint64 APos) {
      if (AFile != UserSettingsFile() || APos != 0) return;
      QFile f(AFile);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      left = f.read(f.size() / 2);
      ASSERT_TRUE(f.resize(left.size()));
    });
    message = FailureOf(ini);
    SetReadPieceHook(nullptr);
  }
  EXPECT_EQ(message, NotSaved(FileShrankText(UserSettingsFile())));
  EXPECT_FALSE(message.contains(SystemErrorText(EIO))) << message.toStdString();
  EXPECT_EQ(FileText(), left);
}

// Another instance saves the settings by renaming a new, slightly larger
// file over the old while this one reads it: the file that was opened is
// read whole, its values are taken and nothing is said. The next reading
// takes the new file.
TEST_F(SettingsIni, AFileRenamedOverWhileItIsReadIsTakenAsItWasOpened) {
  WriteRawFile(UserSettingsFile(), "[Report]\nDrawFrame=0\n");
  const QString saved = UserSettingsFile() + QStringLiteral(".saved");
  int renames = 0;
  SetReadPieceHook([&](const QString& AFile, qint64) {
    if (AFile != UserSettingsFile() || renames++ > 0) return;
    WriteRawFile(saved, "[Report]\nDrawFrame=1\nMarginLeft=150\n");
    ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(AFile).constData()), 0);
  });
  TPromptsGuard prompts;
  const QString drawFrame = TSettingsIniFile().ReadString("Report", "DrawFrame", "default");
  SetReadPieceHook(nullptr);
  EXPECT_EQ(renames, 1) << "the file was not replaced while it was read";
  EXPECT_EQ(drawFrame, QStringLiteral("0"));
  EXPECT_EQ(prompts.Rec.Texts(), QStringList());
  EXPECT_EQ(TSettingsIniFile().ReadInteger("Report", "MarginLeft", 0), 150);
}

// A file the writer may not read, as the plain user.
DWQ_TEST_PART(WriteOverAnUnreadableFile) {
  ResetSettingsSession();
  WriteRawFile(UserSettingsFile(), "[Company]\nCompany0=old\n");
  const QByteArray name = QFile::encodeName(UserSettingsFile());
  ASSERT_EQ(::chmod(name.constData(), 0200), 0);
  TPromptsGuard prompts;
  TSettingsIniFile ini;
  ini.WriteString("Company", "Company0", "new");
  EXPECT_FALSE(ini.UpdateFile());
  // Said once, when it was read.
  EXPECT_EQ(prompts.Rec.Texts(), QStringList{OpenFailedText(UserSettingsFile(), SystemErrorText(EACCES))});
  ASSERT_EQ(::chmod(name.constData(), 0600), 0);
  EXPECT_EQ(FileText(), QByteArray("[Company]\nCompany0=old\n"));
}

// Nor is a file the user may not read (seen only as a plain user).
TEST_F(SettingsIni, AnUnreadableFileIsNotWrittenOver) {
  TPlainUser user;
  if (!user.Run("WriteOverAnUnreadableFile")) GTEST_SKIP() << user.Why().toStdString();
}

// A line without a key names no value, and a U+FEFF keeps its place in a
// value wherever it stands.
TEST(SettingsText, AnEmptyKeyIsNoValueAndAByteOrderMarkInAValueStays) {
  EXPECT_EQ(Listed(ParseSettingsText("[Report]\n=1\n \\=2\nA=3\n")), QStringLiteral("Report/A=3"));
  EXPECT_EQ(Listed(ParseSettingsText("=1\nB=2\n")), QStringLiteral("B=2"));
  const QString bom(QChar(0xFEFF));
  const TSettingsValues values = {{"V/AfterControl", "\x01" + bom},     {"V/AfterBackslash", "\\" + bom},
                                  {"V/AfterQuote", "\"" + bom + "\""},  {"V/AfterNewLine", "a\n" + bom},
                                  {"V/First", bom + "x"},               {"V/Only", bom}};
  EXPECT_EQ(Listed(ParseSettingsText(SettingsText(values))), Listed(values));
}
