// The recent-files and example lists: order, limits, and what survives a write
// and a read of the settings.
#include "dialogs/MRUList.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString kMruKey = SettingsKey + QStringLiteral("\\MRU");
const QString kExamplesKey = SettingsKey + QStringLiteral("\\Examples");

// The user's recent files, as the main window keeps them.
struct TMru : TFileInfolist {
  TMru() { SetRegPath(kMruKey); }
};

class RecentFiles : public ::testing::Test {
protected:
  // Creates a file in the temporary folder and returns its path.
  QString MakeFile(const QString& name) {
    const QString path = Dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DWQ");
    return path;
  }
  QStringList Names(const TFileInfolist& l) const {
    QStringList r;
    for (int i = 0; i < l.Count(); ++i) r << QFileInfo(l.Items(i)->Filename()).fileName();
    return r;
  }

  TSettingsGuard Settings;
  QTemporaryDir Tmp;
  QDir Dir{Tmp.path()};
};

}  // namespace

TEST_F(RecentFiles, NewestLastDuplicatesMoveAndTheOldestDropsBeyondTheLimit) {
  TFileInfolist l;
  EXPECT_EQ(l.RegPath(), QStringLiteral("Software\\Quenlark"));
  EXPECT_EQ(l.MaxFilesInList(), 20);
  for (int i = 0; i < 21; ++i) l.AddFile(QStringLiteral("/p/f%1.DWQ").arg(i), QStringLiteral("P%1").arg(i));
  ASSERT_EQ(l.Count(), 20);
  EXPECT_EQ(l.Items(0)->Filename(), QStringLiteral("/p/f1.DWQ"));  // f0 dropped
  EXPECT_EQ(l.Items(19)->Filename(), QStringLiteral("/p/f20.DWQ"));

  TFileListInfo* e = l.AddFile(QStringLiteral("/p/f5.DWQ"), QStringLiteral("renamed"));
  ASSERT_EQ(l.Count(), 20);
  EXPECT_EQ(e, l.Items(19));
  EXPECT_EQ(e->ProjectName(), QStringLiteral("renamed"));
  EXPECT_FALSE(e->DateModified().isValid());
  EXPECT_EQ(l.Items(4)->Filename(), QStringLiteral("/p/f6.DWQ"));

  // Another letter case is another file.
  l.AddFile(QStringLiteral("/p/F5.DWQ"), QStringLiteral("x"));
  EXPECT_EQ(l.Count(), 20);
  EXPECT_EQ(l.Items(18)->Filename(), QStringLiteral("/p/f5.DWQ"));
  EXPECT_EQ(l.Items(0)->Filename(), QStringLiteral("/p/f2.DWQ"));
}

TEST_F(RecentFiles, WrittenAndReadBackWithDatesAndDefaultProjectName) {
  const QString a = MakeFile("a.DWQ"), b = MakeFile("b.DWQ");
  TMru l;
  l.AddFile(a, "Projekt A");
  l.AddFile(b, "Projekt B");
  l.WriteToRegistry();
  {
    QSettings raw(UserSettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("MRU/File00/Filename").toString(), a);
    EXPECT_EQ(raw.value("MRU/File01/Projectname").toString(), QStringLiteral("Projekt B"));
    raw.remove("MRU/File01/Projectname");
  }
  TMru r;
  r.CreateFromRegistry();
  ASSERT_EQ(Names(r), (QStringList{"a.DWQ", "b.DWQ"}));
  EXPECT_EQ(r.Items(0)->ProjectName(), QStringLiteral("Projekt A"));
  EXPECT_EQ(r.Items(1)->ProjectName(), QStringLiteral("Kein Projektname angegeben"));
  EXPECT_EQ(r.Items(0)->DateModified(), QFileInfo(a).lastModified());

  SetLanguage(LanguageEnglish);
  r.CreateFromRegistry();
  SetLanguage(LanguageGerman);
  EXPECT_EQ(r.Items(1)->ProjectName(), QStringLiteral("No project name given"));
}

// Entries of a longer earlier list must not return, and an old copy of an entry
// must not overtake the newer position of the same file.
TEST_F(RecentFiles, ShrunkListLeavesNoStaleEntriesBehind) {
  const QString a = MakeFile("a.DWQ"), b = MakeFile("b.DWQ"), c = MakeFile("c.DWQ");
  TMru l;
  l.AddFile(a, "A");
  l.AddFile(b, "B");
  l.AddFile(c, "C");
  l.WriteToRegistry();

  QFile::remove(b);  // b drops out at the next start
  TMru next;
  next.CreateFromRegistry();
  ASSERT_EQ(Names(next), (QStringList{"a.DWQ", "c.DWQ"}));
  next.AddFile(a, "A");  // a is now the most recent
  next.WriteToRegistry();

  MakeFile("b.DWQ");  // b is back on disk, but it left the list
  TMru last;
  last.CreateFromRegistry();
  EXPECT_EQ(Names(last), (QStringList{"c.DWQ", "a.DWQ"}));

  QSettings raw(UserSettingsFile(), QSettings::IniFormat);
  raw.beginGroup("MRU");
  EXPECT_EQ(raw.childGroups(), (QStringList{"File00", "File01"}));
}

TEST_F(RecentFiles, WritingLeavesOtherSettingsAlone) {
  {
    TSettingsIniFile ini(SettingsKey);
    ini.WriteString("Environment", "Language", "1");
    ini.WriteString("MRU", "Other", "kept");
    ini.UpdateFile();
  }
  TMru l;
  l.AddFile(MakeFile("a.DWQ"), "A");
  l.WriteToRegistry();
  TSettingsIniFile ini(SettingsKey);
  EXPECT_EQ(ini.ReadString("Environment", "Language", ""), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString("MRU", "Other", ""), QStringLiteral("kept"));
}

// A hand-edited or damaged settings file: missing, empty and directory names
// are skipped, junk lines change nothing, the limit still holds.
TEST_F(RecentFiles, DamagedSettingsGiveOnlyExistingFiles) {
  const QString a = MakeFile("a.DWQ");
  QDir().mkpath(QFileInfo(UserSettingsFile()).absolutePath());
  QFile f(UserSettingsFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("garbage without section\n[MRU]\nFile00\\Filename=" + a.toUtf8() +
          "\n=novalue\nFile01\\Filename=\nFile02\\Filename=" + Dir.path().toUtf8() +
          "\nFile03\\Projectname=only a name\nFile04\\Filename=/nowhere/x.DWQ\n"
          "File05\\Filename=\"unclosed\n[MRU\nFile06\\Filename=\x01\xff\xfe\n");
  f.close();
  TMru l;
  l.SetMaxFilesInList(1);
  l.CreateFromRegistry();
  ASSERT_EQ(Names(l), QStringList{"a.DWQ"});

  TFileInfolist missing;
  missing.SetRegPath(SettingsKey + "\\NoSuchKey");
  missing.CreateFromRegistry();
  EXPECT_EQ(missing.Count(), 0);
}

TEST_F(RecentFiles, ExamplesComeFromTheMachineAndAreNeverWritten) {
  const QString e = MakeFile("example.DWQ");
  QDir().mkpath(QFileInfo(MachineSettingsFile()).absolutePath());
  {
    QSettings machine(MachineSettingsFile(), QSettings::IniFormat);
    machine.setValue("Examples/File00/Filename", e);
    machine.setValue("Examples/File00/Projectname", "Beispiel");
  }
  {
    TSettingsIniFile user(SettingsKey);
    user.WriteString("Examples\\File00", "Filename", MakeFile("user.DWQ"));
    user.UpdateFile();
  }
  TExampleFilelist l;
  l.SetRegPath(kExamplesKey);
  l.CreateFromRegistry();
  ASSERT_EQ(Names(l), QStringList{"example.DWQ"});
  EXPECT_EQ(l.Items(0)->ProjectName(), QStringLiteral("Beispiel"));

  const QByteArray before = [] {
    QFile m(MachineSettingsFile());
    m.open(QIODevice::ReadOnly);
    return m.readAll();
  }();
  l.AddFile(MakeFile("other.DWQ"), "x");
  l.WriteToRegistry();
  QFile m(MachineSettingsFile());
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  EXPECT_EQ(m.readAll(), before);
}

// Without examples in the machine's settings, the list installed beside the
// program is read.
TEST_F(RecentFiles, ExamplesFromTheFileInstalledBesideTheProgram) {
  const QString e = MakeFile("installed.DWQ");
  const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath("examples.ini");
  // The build installs the real list beside the test programs: set it aside
  // for this test and put it back afterwards.
  const QString aside = installed + ".aside";
  QFile::remove(aside);
  const bool hadList = QFile::exists(installed);
  if (hadList) {
    ASSERT_TRUE(QFile::rename(installed, aside));
  }
  struct TRestore {
    QString From, To;
    bool Had;
    ~TRestore() {
      if (Had) {
        QFile::remove(To);
        QFile::rename(From, To);
      }
    }
  } restore{aside, installed, hadList};
  {
    QSettings file(installed, QSettings::IniFormat);
    file.setValue("Examples/File00/Filename", e);
    file.setValue("Examples/File00/Projectname", "Installiert");
  }
  TExampleFilelist l;
  l.SetRegPath(kExamplesKey);
  l.CreateFromRegistry();
  QFile::remove(installed);
  ASSERT_EQ(Names(l), QStringList{"installed.DWQ"});
  EXPECT_EQ(l.Items(0)->ProjectName(), QStringLiteral("Installiert"));
}
