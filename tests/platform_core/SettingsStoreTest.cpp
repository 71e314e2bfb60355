#include "platform/core/Errors.h"
#include "platform/core/SettingsStore.h"
#include "support/SettingsGuard.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <cmath>
#include <limits>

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
  // A parsed file is kept while its size and time stamp stay the same: every text gets a time stamp of its own.
  static QDateTime stamp = QDateTime::currentDateTimeUtc().addDays(-1);
  stamp = stamp.addSecs(1);
  ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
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

TEST_F(SettingsIni, FailedWriteIsReported) {
  QDir().mkpath(UserSettingsFile());  // a folder where the file should be
  TSettingsIniFile ini;
  ini.WriteBool("Report", "DrawFrame", true);
  EXPECT_THROW(ini.UpdateFile(), EDwqError);
}

// The failure names the file in the interface language.
TEST_F(SettingsIni, FailedWriteIsReportedInTheInterfaceLanguage) {
  QDir().mkpath(UserSettingsFile());
  const struct {
    int Language;
    const char* Start;
  } cases[] = {{LanguageGerman, "Die Einstellungen konnten nicht in "},
               {LanguageEnglish, "The settings could not be saved in "}};
  for (const auto& c : cases) {
    TLanguageGuard language(c.Language);
    TSettingsIniFile ini;
    ini.WriteBool("Report", "DrawFrame", true);
    try {
      ini.UpdateFile();
      ADD_FAILURE() << "no error";
    } catch (const EDwqError& e) {
      EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.Start))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(UserSettingsFile())) << e.Message().toStdString();
    }
  }
}
