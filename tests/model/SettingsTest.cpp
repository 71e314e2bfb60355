/*
 * Tests the persistence of the global application settings and the drawing of user fields. The
 * table kSettings lists each setting by section, key, a pointer to its global, the stored default
 * and the writer that saves it. The helpers Text, IsDefault and Change render, compare and alter
 * that global through the pointer's variant type. The SettingsTest fixture resets the defaults
 * before and after each test, so no global state leaks from one test into the next. The tests
 * cover reading an empty store, a full round trip, malformed and out-of-range values, the password
 * in the secret store, and write failures. The last tests draw TUserField on a blank image and
 * measure where ink lands.
 */
#include "model/Settings.h"
#include "model/Units.h"
#include "platform/core/Errors.h"
#include "platform/core/SecretStore.h"
#include "platform/core/StringTable.h"
#include "platform/core/Prompts.h"
#include "support/SettingsGuard.h"
#include "platform/core/SystemErrors.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <variant>

namespace {
// Says which of the four write functions saves a setting. wNever marks keys that are only read:
// the round-trip test expects them to be absent from the written file.
enum TWriter { wPrefs, wRemote, wToolbar, wExamples, wNever };
using TRef = std::variant<bool*, int*, double*, QString*>;

// One row of kSettings. The pointer type held in Ref decides how Text, IsDefault and Change treat
// the value.
struct TSetting {
  const char* Section;
  const char* Name;
  TRef Ref;
  const char* Default;  // as stored; null: left to the implementer (not empty)
  TWriter Writer;
};

// The row order matters: WrittenSettingsReadBackUnchanged matches values to rows by position, and
// Change gets each row's 1-based index so that every row receives a distinct value.
const TSetting kSettings[] = {
    {"Report", "DrawFrame", &DrawFrame, "1", wPrefs},
    {"Report", "MarginLeft", &MarginLeft, "200", wPrefs},
    {"Report", "MarginTop", &MarginTop, "150", wPrefs},
    {"Report", "MarginRight", &MarginRight, "100", wPrefs},
    {"Report", "MarginBottom", &MarginBottom, "150", wPrefs},
    {"Report", "LogoStyle", &LogoStyle, "1", wPrefs},
    {"Report", "LogoFile", &LogoFile, "", wPrefs},
    {"Report", "DrawTitleblock", &DrawTitleblock, "1", wPrefs},
    {"Report", "WellImage", &WellImage, "1", wPrefs},
    {"Report", "WellColumns", &WellColumns, "1407", wPrefs},
    {"Report", "AnalysesColumns", &AnalysesColumns, "63", wPrefs},
    {"Report", "AnalysesAverage", &AnalysesAverage, "0", wPrefs},
    {"Report", "AnalysisPWDist", &AnalysisPWDist, "1", wPrefs},
    {"Report", "MapWithWells", &MapWithWells, "0", wNever},
    {"Environment", "WorkDir", &WorkDir, "", wPrefs},
    {"Environment", "FullScreen", &FullScreen, "0", wPrefs},
    {"Environment", "CreateBackup", &CreateBackup, "0", wPrefs},
    {"Environment", "AutoSave", &AutoSave, "0", wPrefs},
    {"Environment", "AutoSaveTimer", &AutoSaveTimer, "10", wPrefs},
    {"Environment", "Scaling", &Scaling, "100", wPrefs},
    {"Environment", "Notification", &Notification, "1", wPrefs},
    {"Environment", "UnitLabels", &UnitLabels, "1", wPrefs},
    {"Environment", "PrintDelay", &PrintDelay, "30", wNever},
    {"Environment", "ParamFactor", &ParamFactor, "1.5", wPrefs},
    {"Environment", "TimeMarkerColor", &TimeMarkerColor, "12639424", wPrefs},
    {"Environment", "ShowTimeMarker", &ShowTimeMarker, "1", wPrefs},
    {"Environment", "MainToolbarTitles", &MainToolbarTitles, "1", wToolbar},
    {"Environment", "AnalysisToolbarTitles", &AnalysisToolbarTitles, "1", wToolbar},
    {"Environment", "DataToolbarTitles", &DataToolbarTitles, "1", wToolbar},
    {"Environment", "MsgOnOldFiles", &MsgOnOldFiles, "1", wNever},
    {"Environment", "ShowExamples", &ShowExamples, "1", wExamples},
    {"Constants", "MaxIterations", &MaxIterations, "1000", wPrefs},
    {"Constants", "NumMeanInitTemperature", &NumMeanInitTemperature, "10", wPrefs},
    {"Constants", "FitTolerance", &FitTolerance, "1e-08", wPrefs},
    {"Constants", "LambdaMin", &LambdaMin, "1", wPrefs},
    {"Constants", "LambdaMax", &LambdaMax, "6", wPrefs},
    {"Constants", "LambdaStd", &LambdaStd, "3", wPrefs},
    {"Constants", "RhoCPMin", &RhoCPMin, "1000000", wPrefs},
    {"Constants", "RhoCPMax", &RhoCPMax, "6000000", wPrefs},
    {"Constants", "RhoCPStd", &RhoCPStd, "2180000", wPrefs},
    {"Constants", "LambdaBound", &LambdaBound, "20", wPrefs},
    {"Constants", "RhoCPBound", &RhoCPBound, "100000000", wPrefs},
    {"Constants", "RBBound", &RBBound, "10", wPrefs},
    {"Device", "Volumne", &Volumne, "0.02", wPrefs},
    {"Device", "FlowAfterHeater", &FlowAfterHeater, "0", wPrefs},
    {"Support", "Phone", &Phone, nullptr, wNever},
    {"Support", "AppName", &AppName, "NV_o2o_Teilnehmer_DE.exe", wNever},
    {"RTD", "Domain", &RTDDomain, nullptr, wRemote},
    {"RTD", "File", &RTDFile, "daten.log", wRemote},
    {"RTD", "Username", &RTDUsername, "", wRemote},
    {"RTD", "Protocol", &RTDProtocol, "http", wRemote},
};

// The value as text (doubles with every digit).
QString Text(const TRef& r) {
  // Bools become "1" or "0", the form the defaults use. Doubles use 17 significant digits so that
  // a round trip compares exactly; for example, 0.1 renders as "0.10000000000000001".
  struct {
    QString operator()(bool* v) const { return *v ? "1" : "0"; }
    QString operator()(int* v) const { return QString::number(*v); }
    QString operator()(double* v) const { return QString::number(*v, 'g', 17); }
    QString operator()(QString* v) const { return *v; }
  } visit;
  return std::visit(visit, r);
}

// The value equals the default as the table gives it.
bool IsDefault(const TRef& r, const char* def) {
  // Doubles are compared as numbers, so the table can spell a default as "1e-08" or "1.5" whatever
  // form Text would print.
  if (auto d = std::get_if<double*>(&r)) return **d == QString::fromLatin1(def).toDouble();
  // Every other type is compared with the default as text.
  return Text(r) == QString::fromUtf8(def);
}

// Gives every setting a value other than its default.
void Change(const TRef& r, int i) {
  // Each operation is chosen so that the result differs from any default in the table.
  struct {
    int I;
    void operator()(bool* v) const { *v = !*v; }
    void operator()(int* v) const { *v = -7 * *v - I; }
    // A 0.0 becomes 1/(3+I), for example 0.25 for I=1.
    void operator()(double* v) const { *v = *v * 3.7 + 1.0 / (3 + I); }
    // The new text embeds the old value plus a comma, a semicolon, quotes and an umlaut, so the
    // escaping in the writers is exercised and the result is never the empty default.
    void operator()(QString* v) const { *v = QString("Wert %1, ä; \"x\" %2").arg(I).arg(*v); }
  } visit{i};
  std::visit(visit, r);
}

// Returns an empty array when the file cannot be opened, so contains() checks on a missing file
// simply find nothing.
QByteArray FileText() {
  QFile f(UserSettingsFile());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes exact bytes and bypasses the writers, so tests can plant malformed or stale content. A
// failed ASSERT here returns only from this helper, not from the calling test.
void WriteRawSettings(const QByteArray& text) {
  QDir().mkpath(QFileInfo(UserSettingsFile()).absolutePath());
  QFile f(UserSettingsFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  ASSERT_TRUE(f.flush());
}

// Calls one writer for each TWriter value except wNever.
void WriteAll() {
  WritePreferences();
  WriteRemoteSettings();
  WriteToolbarSettings();
  WriteShowExamples();
}

// A secret store that refuses everything.
class TBrokenStore : public ISecretStore {
public:
  // Every operation reports failure, which makes storing the password fail.
  bool ReadSecret(const QString&, QString&) override { return false; }
  bool WriteSecret(const QString&, const QString&) override { return false; }
  bool DeleteSecret(const QString&) override { return false; }
};
}  // namespace

// Resetting on both sides keeps each test independent of the globals that the previous test left
// behind.
class SettingsTest : public testing::Test {
protected:
  void SetUp() override { SetDefaultPreferences(); }
  void TearDown() override { SetDefaultPreferences(); }
  TSettingsGuard FGuard;
};

// The first check runs after SetUp's defaults, which give four company lines; after reading an
// empty store the lines are expected to be empty rather than kept.
TEST_F(SettingsTest, EmptyStoreLeavesEveryDefaultButTheCompanyLines) {
  EXPECT_EQ(CompanyLines.size(), 4);
  ReadPreferences();
  for (const auto& s : kSettings) {
    // Rows with a null default only need some non-empty value.
    if (s.Default)
      EXPECT_TRUE(IsDefault(s.Ref, s.Default)) << s.Section << "/" << s.Name << " = " << Text(s.Ref).toStdString();
    else
      EXPECT_FALSE(Text(s.Ref).isEmpty()) << s.Section << "/" << s.Name;
  }
  EXPECT_TRUE(RTDPassword.isEmpty());
  EXPECT_TRUE(CompanyLines.isEmpty());
  EXPECT_EQ(CompanyFont, TStreamFont());
  EXPECT_EQ(Language(), 3000);
  EXPECT_EQ(DefaultUnitLength, ctMillimeter);
  EXPECT_EQ(DefaultUnitMap, ctMeter);
  EXPECT_EQ(DefaultUnitTime, ctSecond);
  EXPECT_EQ(DefaultUnitFlow, ctCubicMeterPerSecond);
  EXPECT_EQ(DefaultUnitTrans, ctSquareMeterPerSecond);
  EXPECT_EQ(DefaultUnitPressure, ctPascal);
  // The four user fields have a fixed order, and each entry must be the same object as its named
  // pointer.
  ASSERT_EQ(UserFields.size(), 4u);
  const char* names[] = {"TestField", "DischargeField", "WaterlevelField", "AnalysisField"};
  TUserField* fields[] = {TestField, DischargeField, WaterlevelField, AnalysisField};
  for (int i = 0; i < 4; ++i) {
    const TUserField& f = *UserFields[i];
    EXPECT_EQ(fields[i], &f);
    EXPECT_EQ(f.Name, QString::fromLatin1(names[i]));
    EXPECT_FALSE(f.Visible || f.Selected);
    EXPECT_TRUE(f.DefaultFont && f.DefaultPos);
    EXPECT_EQ(f.X, 0);
    EXPECT_EQ(f.Y, 0);
    EXPECT_TRUE(f.Caption.isEmpty());
    EXPECT_EQ(f.Font, TStreamFont());
  }
}

TEST_F(SettingsTest, WrittenSettingsReadBackUnchanged) {
  int i = 0;
  for (const auto& s : kSettings) Change(s.Ref, ++i);
  RTDPassword = QStringLiteral("pw ä");
  SetLanguage(LanguageEnglish);
  DefaultUnitLength = ctCentimeter;
  DefaultUnitMap = ctFoot;
  DefaultUnitTime = ctHour;
  DefaultUnitFlow = ctLiterPerSecond;
  // These two units are looked up by description, and the ASSERT keeps the later checks from
  // comparing against an unset 0.
  TConvType t = 0;
  ASSERT_TRUE(DescriptionToConvType(cfTransmissivity, "cm²/s", t));
  DefaultUnitTrans = t;
  ASSERT_TRUE(DescriptionToConvType(cfPressure, "mm Hg", t));
  DefaultUnitPressure = t;
  DefaultUnitPower = ctKilowatt;
  DefaultUnitTemperature = ctKelvin;
  CompanyLines.clear();
  for (int n = 0; n < 12; ++n) CompanyLines << QString("Zeile %1, mit Komma").arg(n);
  CompanyFont.SetFontName("Liberation Serif");
  CompanyFont.SetSize(14);
  CompanyFont.SetBold(true);
  CompanyFont.SetColor(clBlue);
  for (int n = 0; n < 4; ++n) {
    TUserField& f = *UserFields[n];
    f.Visible = true;
    f.Caption = QString("Feld %1").arg(n);
    f.DefaultFont = n % 2;
    f.DefaultPos = n % 2;
    f.X = 10 + n;
    f.Y = -20 - n;
    f.Font.SetSize(6 + n);
    f.Font.SetItalic(true);
  }

  // Snapshots are taken before writing; expected[i] lines up with the i-th row of kSettings.
  QStringList expected;
  for (const auto& s : kSettings) expected << Text(s.Ref);
  const QStringList lines = CompanyLines;
  const TStreamFont font = CompanyFont;
  const TUserField field = *UserFields[2];

  WriteAll();
  // Resetting between the write and the read forces every value checked below to come from
  // storage.
  SetDefaultPreferences();
  ReadPreferences();

  i = 0;
  for (const auto& s : kSettings) {
    const QString key = QString("%1/%2").arg(s.Section, s.Name);
    // A wNever key must not appear as "Name=" in the file. After the reset it reads back at its
    // default, unless that default is null.
    if (s.Writer == wNever) {
      EXPECT_FALSE(FileText().contains(QByteArray(s.Name) + "=")) << key.toStdString();
      if (s.Default) {
        EXPECT_TRUE(IsDefault(s.Ref, s.Default)) << key.toStdString();
      }
    } else {
      EXPECT_EQ(Text(s.Ref), expected[i]) << key.toStdString();
    }
    ++i;
  }
  // The password comes back even though the next test shows it is never kept in the settings file.
  EXPECT_EQ(RTDPassword, QStringLiteral("pw ä"));
  EXPECT_EQ(Language(), LanguageEnglish);
  EXPECT_EQ(DefaultUnitLength, ctCentimeter);
  EXPECT_EQ(DefaultUnitMap, ctFoot);
  EXPECT_EQ(DefaultUnitTime, ctHour);
  EXPECT_EQ(DefaultUnitFlow, ctLiterPerSecond);
  EXPECT_EQ(ConvTypeToDescription(DefaultUnitTrans), QStringLiteral("cm²/s"));
  EXPECT_EQ(ConvTypeToDescription(DefaultUnitPressure), QStringLiteral("mm Hg"));
  EXPECT_EQ(DefaultUnitPower, ctKilowatt);
  EXPECT_EQ(DefaultUnitTemperature, ctKelvin);
  EXPECT_EQ(CompanyLines, lines);
  EXPECT_EQ(CompanyFont, font);
  const TUserField& back = *UserFields[2];
  EXPECT_EQ(back.Caption, field.Caption);
  EXPECT_EQ(back.Visible, field.Visible);
  EXPECT_EQ(back.DefaultFont, field.DefaultFont);
  EXPECT_EQ(back.DefaultPos, field.DefaultPos);
  EXPECT_EQ(back.X, field.X);
  EXPECT_EQ(back.Y, field.Y);
  EXPECT_EQ(back.Font, field.Font);

  // Units are stored by their German name and English as Language=0. User field fonts go into the
  // subsection "User\Fonts". Field 2 has DefaultPos set from 2 % 2, which is 0.
  const QByteArray text = FileText();
  EXPECT_TRUE(text.contains("UnitLength=Zentimeter"));
  EXPECT_TRUE(text.contains("Language=0"));
  EXPECT_TRUE(text.contains("[User]"));
  EXPECT_TRUE(text.contains("WaterlevelFieldDefPos=0"));
  EXPECT_TRUE(TSettingsIniFile().ReadSection("User\\Fonts").contains("WaterlevelFieldSize"));
  EXPECT_TRUE(text.contains("[Fonts]"));
  EXPECT_TRUE(text.contains("CompanySize=14"));
}

// Keys that no writer saves are still taken from the file when present.
TEST_F(SettingsTest, ReadOnlyValuesComeFromTheFile) {
  WriteRawSettings("[Report]\nMapWithWells=1\n[Environment]\nPrintDelay=5\nMsgOnOldFiles=0\n"
                   "[Support]\nPhone=+49 1\nAppName=client\n");
  ReadPreferences();
  EXPECT_TRUE(MapWithWells);
  EXPECT_EQ(PrintDelay, 5);
  EXPECT_FALSE(MsgOnOldFiles);
  EXPECT_EQ(Phone, QStringLiteral("+49 1"));
  EXPECT_EQ(AppName, QStringLiteral("client"));
}

TEST_F(SettingsTest, UnreadableValuesKeepTheirDefaults) {
  // Text in a number, "ja" for a bool, an empty value, a comma decimal, an exponent for an int and
  // a colour name must each leave the default in place.
  WriteRawSettings("[Report]\nMarginLeft=abc\nDrawFrame=ja\nLogoStyle=\n"
                   "[Constants]\nFitTolerance=1,5\nMaxIterations=1e3\n"
                   "[Environment]\nLanguage=x\nTimeMarkerColor=green\n");
  ReadPreferences();
  EXPECT_EQ(MarginLeft, 200);
  EXPECT_TRUE(DrawFrame);
  EXPECT_EQ(LogoStyle, 1);
  EXPECT_EQ(FitTolerance, 1e-8);
  EXPECT_EQ(MaxIterations, 1000);
  EXPECT_EQ(Language(), 3000);
  EXPECT_EQ(TimeMarkerColor, 12639424);
}

// The cases run from INT_MAX down to a small in-range value.
TEST_F(SettingsTest, MarginsAndFieldPositionsAreBoundedBeforeUse) {
  // Values that would overflow once drawing scales them; the last column is
  // what a bounded read gives.
  struct {
    const char* Value;
    int Margin, Position;
  } cases[] = {
      {"2147483647", MaxMargin, MaxUserFieldPos},
      {"-2147483648", -MaxMargin, -MaxUserFieldPos},
      {"214748365", MaxMargin, MaxUserFieldPos},
      {"-900", -900, -900},
      {"120", 120, 120},
  };
  // 214748365 is one above INT_MAX/10 (214748364), so scaling it by 10 would overflow; the read is
  // expected to clamp it to the limits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    SetDefaultPreferences();
    const QByteArray v(c.Value);
    WriteRawSettings("[Report]\nMarginLeft=" + v + "\nMarginTop=" + v + "\nMarginRight=" + v +
                     "\nMarginBottom=" + v + "\n[User]\nTestFieldPosX=" + v + "\nTestFieldPosY=" + v +
                     "\nTestFieldDefPos=0\nTestFieldVisible=1\nTestFieldCaption=Test\n");
    ReadPreferences();
    for (int m : {MarginLeft, MarginTop, MarginRight, MarginBottom}) EXPECT_EQ(m, c.Margin);
    EXPECT_EQ(TestField->X, c.Position);
    EXPECT_EQ(TestField->Y, c.Position);
    // A null painter is accepted here. The top-left corner is expected at ten times the stored
    // position, so -900 draws at -9000.
    const QRect r = TestField->GetDrawRect(nullptr, QStringLiteral("T1"), TStreamFont());
    EXPECT_EQ(r.topLeft(), QPoint(c.Position * 10, c.Position * 10));
  }
}

// Names match regardless of case ("zentimeter", "FUß", "L/S"). A name that is not accepted, or one
// from another family ("Sekunde" as a length, "K" as a power), keeps the default.
TEST_F(SettingsTest, UnitValuesNameAUnitOfTheirOwnFamily) {
  struct {
    const char* name;
    const char* value;
    TConvType* unit;
    TConvType* expected;
  } cases[] = {
      {"UnitLength", "zentimeter", &DefaultUnitLength, &ctCentimeter},
      {"UnitLength", "inch", &DefaultUnitLength, &ctMillimeter},
      {"UnitLength", "Sekunde", &DefaultUnitLength, &ctMillimeter},
      {"UnitMap", "FUß", &DefaultUnitMap, &ctFoot},
      {"UnitMap", "m³/s", &DefaultUnitMap, &ctMeter},
      {"UnitTime", "Meter", &DefaultUnitTime, &ctSecond},
      {"UnitTime", "stunde", &DefaultUnitTime, &ctHour},
      {"UnitFlow", "L/S", &DefaultUnitFlow, &ctLiterPerSecond},
      {"UnitFlow", "W", &DefaultUnitFlow, &ctCubicMeterPerSecond},
      {"UnitTrans", "m²/h", &DefaultUnitTrans, nullptr},
      {"UnitPressure", "Pa", &DefaultUnitPressure, &ctPascal},
      {"UnitPower", "BTU/h", &DefaultUnitPower, &ctBtuPerHour},
      {"UnitPower", "K", &DefaultUnitPower, &ctWatt},
      {"UnitTemperature", "kelvin", &DefaultUnitTemperature, &ctKelvin},
      {"UnitTemperature", "kW", &DefaultUnitTemperature, &ctCelsius},
  };
  for (const auto& c : cases) {
    SetDefaultPreferences();
    WriteRawSettings(QString("[Environment]\n%1=%2\n").arg(c.name, QString::fromUtf8(c.value)).toUtf8());
    ReadPreferences();
    // A null expected value means no named constant exists, so the check compares the unit's
    // description instead, as with "m²/h".
    if (c.expected)
      EXPECT_EQ(*c.unit, *c.expected) << c.name << "=" << c.value;
    else
      EXPECT_EQ(ConvTypeToDescription(*c.unit), QString::fromUtf8(c.value)) << c.name;
  }
}

TEST_F(SettingsTest, CompanyLinesFollowTheirIndex) {
  // Indexed names sort by number, so Company10 follows Company2. Names without an index follow
  // after them by name.
  WriteRawSettings("[Company]\nCompany10=k\nCompany2=c\nCompany1=b\nCompany0=a\nAnders=z\nCompanyX=y\n");
  ReadPreferences();
  // Names without an index follow by name ("Anders", then "CompanyX").
  EXPECT_EQ(CompanyLines, QStringList({"a", "b", "c", "k", "z", "y"}));

  // Writing replaces the whole sections "Company" and "Fonts".
  WriteRawSettings("[Company]\nCompany7=alt\n[Fonts]\nOtherName=x\n");
  // One line must give only Company0: the stale Company7 and the foreign Fonts key both disappear.
  CompanyLines = QStringList({"eins"});
  WritePreferences();
  const TSettingsIniFile ini;
  EXPECT_EQ(ini.ReadSection("Company"), QStringList({"Company0"}));
  EXPECT_FALSE(ini.ValueExists("Fonts", "OtherName"));
  EXPECT_TRUE(ini.ValueExists("Fonts", "CompanyName"));
}

// A stale plaintext Password key in the file must be removed by the write, and the new password
// must appear only in the secret store, under "RTD/Password".
TEST_F(SettingsTest, FtpPasswordNeverEntersTheSettingsFile) {
  WriteRawSettings("[RTD]\nPassword=alt-im-klartext\n");
  RTDPassword = QStringLiteral("Geheim-42");
  WriteRemoteSettings();
  EXPECT_FALSE(FileText().contains("Geheim-42"));
  EXPECT_FALSE(FileText().contains("Password"));
  QString v;
  ASSERT_TRUE(SecretStore().ReadSecret("RTD/Password", v));
  EXPECT_EQ(v, QStringLiteral("Geheim-42"));

  RTDPassword.clear();
  ReadPreferences();
  EXPECT_EQ(RTDPassword, QStringLiteral("Geheim-42"));

  // An empty password removes the stored one.
  RTDPassword.clear();
  WriteRemoteSettings();
  EXPECT_FALSE(SecretStore().ReadSecret("RTD/Password", v));

  // When the store refuses the password, WriteRemoteSettings throws EDwqError, and the file still
  // gains no Password line.
  TBrokenStore broken;
  SetSecretStore(&broken);
  RTDPassword = QStringLiteral("x");
  EXPECT_THROW(WriteRemoteSettings(), EDwqError);
  SetSecretStore(nullptr);
  EXPECT_FALSE(FileText().contains("Password"));
}

// Without a keyring the secret store falls back to its file; an empty
// password then removes nothing that is there and is no failure. A password
// that cannot be stored is reported in the interface language.
TEST_F(SettingsTest, RemoteSettingsWithoutAKeyringAreStoredAndFailuresSpeakTheInterfaceLanguage) {
  // The first store always fails, so every secret ends up in the file store at SecretsFile().
  TFallbackSecretStore noKeyring(std::make_unique<TBrokenStore>(), std::make_unique<TFileSecretStore>(SecretsFile()));
  SetSecretStore(&noKeyring);
  // The sequence empty, set, empty checks three things: an empty password with nothing stored
  // raises no error, a set password is stored, and clearing it removes the stored copy.
  for (const char* password : {"", "Geheim-42", ""}) {
    SCOPED_TRACE(password);
    RTDPassword = QString::fromUtf8(password);
    EXPECT_NO_THROW(WriteRemoteSettings());
    QString v;
    EXPECT_EQ(SecretStore().ReadSecret("RTD/Password", v), !RTDPassword.isEmpty());
  }
  TBrokenStore broken;
  SetSecretStore(&broken);
  RTDPassword = QStringLiteral("x");
  struct TCase {
    int Language;
    const char* Text;
  };
  for (const TCase& c : {TCase{LanguageGerman, "Das FTP-Passwort konnte nicht gespeichert werden"},
                         TCase{LanguageEnglish, "The FTP password could not be stored"}}) {
    // The guard sets the interface language for this iteration only.
    TLanguageGuard language(c.Language);
    try {
      WriteRemoteSettings();
      ADD_FAILURE() << "no error for " << c.Text;
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Text));
    }
  }
  SetSecretStore(nullptr);
}

// Every writer of the settings on a full disk (OK in the options, the remote
// set-up, the tool bars, the example list): the file stays byte for byte as
// it was, nothing is raised, and the file's name and the system's reason are
// said in the interface language.
TEST_F(SettingsTest, AFullDiskLeavesTheSettingsAsTheyWereAndSaysWhy) {
  // A baseline file is written first. Then each writer is given something new to save, so an
  // unchanged file proves the failed write was discarded.
  WriteAll();
  const QByteArray before = FileText();
  ASSERT_FALSE(before.isEmpty());
  CompanyLines = QStringList{QString(30000, QLatin1Char('c'))};
  RTDDomain = QStringLiteral("other.example");
  MainToolbarTitles = !MainToolbarTitles;
  ShowExamples = !ShowExamples;
  const std::pair<const char*, void (*)()> writers[] = {{"WritePreferences", WritePreferences},
                                                        {"WriteRemoteSettings", WriteRemoteSettings},
                                                        {"WriteToolbarSettings", WriteToolbarSettings},
                                                        {"WriteShowExamples", WriteShowExamples}};
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    TLanguageGuard guard(language);
    for (const auto& [name, write] : writers) {
      // Every language, writer and failing step (Write or Sync) is tried with ENOSPC injected.
      for (const TWriteStep step : {TWriteStep::Write, TWriteStep::Sync}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(int(step)));
        // Errors are reported only once (see the next test), and each round expects its own single
        // prompt, so the session is reset every time.
        ResetSettingsSession();
        TPromptsGuard prompts;
        {
          TWriteFaultGuard fault(step, ENOSPC);
          EXPECT_NO_THROW(write());
        }
        ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
        EXPECT_EQ(prompts.Rec.Entries[0].Text, InterfaceText("Die Einstellungen konnten nicht in „%1“ gespeichert werden: %2",
                                         "The settings could not be saved in \"%1\": %2")
                               .arg(UserSettingsFile(), SystemErrorText(ENOSPC)));
        EXPECT_EQ(FileText(), before);
      }
    }
  }
}

// Settings that cannot be stored never stop the caller: the values hold in
// memory, and the failure is said once, not once per writer.
TEST_F(SettingsTest, WriteErrorsAreSaidOnceAndStopNoCaller) {
  // A directory at the settings file's path makes every write fail. Three writers fail, yet only
  // one prompt appears.
  QDir().mkpath(UserSettingsFile());
  TPromptsGuard prompts;
  ShowExamples = !ShowExamples;
  const bool shown = ShowExamples;
  EXPECT_NO_THROW(WritePreferences());
  EXPECT_NO_THROW(WriteToolbarSettings());
  EXPECT_NO_THROW(WriteShowExamples());
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
  ShowExamples = !shown;
  // Reading after the failed writes gives back the value that could not be saved, so unsaved
  // values hold in memory.
  ReadPreferences();
  EXPECT_EQ(ShowExamples, shown);
}

// Both the local and the common folder map to the generic data location, which the test
// environment's XDG_DATA_HOME decides; any other id gives an empty path.
TEST(SpecialFolder, LocalAndCommonApplicationDataFolders) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  EXPECT_EQ(data, QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), data);
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_APPDATA), data);
  EXPECT_TRUE(GetSpecialFolderPath(0x0005).isEmpty());
}

// ---- TUserField ----

namespace {
// Bounding box of the pixels that are not white.
QRect Ink(const QImage& img, QRgb background = qRgb(255, 255, 255)) {
  // Unites 1x1 rects, one per differing pixel; the result is empty when every pixel matches the
  // background.
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != background) r |= QRect(x, y, 1, 1);
  return r;
}

QImage Blank() {
  // A 600x400 white canvas, wide enough for every drawing position the tests use.
  QImage img(600, 400, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// A visible field at its own position (10,5) with a caption and the default font.
TUserField Placed() {
  TUserField f(QStringLiteral("TestField"));
  f.Visible = true;
  f.Caption = QStringLiteral("Bohrung");
  f.DefaultPos = false;
  f.X = 10;
  f.Y = 5;
  return f;
}
}  // namespace

// The frame's corner is the position times ten, (100,50). Its size is the text "Caption: value"
// measured in the field's 14-point font and rounded up.
TEST(UserField, DrawRectIsTheTextAtTheOwnPosition) {
  TStreamFont def;
  def.SetSize(8);
  TUserField f = Placed();
  f.Font.SetSize(14);
  f.DefaultFont = false;
  QImage img = Blank();
  QPainter p(&img);
  const QRect r = f.GetDrawRect(&p, QStringLiteral("B1"), def);
  const QFontMetricsF fm(f.Font.CanvasFont(), &img);
  EXPECT_EQ(r.topLeft(), QPoint(100, 50));
  EXPECT_EQ(r.width(), int(std::ceil(fm.horizontalAdvance("Bohrung: B1"))));
  EXPECT_EQ(r.height(), int(std::ceil(fm.height())));
  // With the default font the frame follows the default font.
  f.DefaultFont = true;
  // The 8-point default font makes a narrower frame.
  EXPECT_LT(f.GetDrawRect(&p, QStringLiteral("B1"), def).width(), r.width());

  f.DefaultPos = true;
  // Both a field at its default position and a hidden field give the empty QRect(0,0,0,0).
  EXPECT_EQ(f.GetDrawRect(&p, "B1", def), QRect(0, 0, 0, 0));
  f.DefaultPos = false;
  f.Visible = false;
  EXPECT_EQ(f.GetDrawRect(&p, "B1", def), QRect(0, 0, 0, 0));
}

TEST(UserField, DrawWritesAtTheOwnPositionAndRestoresTheDefaultFont) {
  TStreamFont def;
  TUserField f = Placed();
  f.DefaultFont = false;
  f.Font.SetSize(12);
  QImage img = Blank();
  {
    QPainter p(&img);
    def.SetCanvasFont(&p);
    f.Draw(&p, QStringLiteral("Bohrung: B1"), def, 400, 300);
    // Draw restores the painter's font to the default canvas font.
    EXPECT_EQ(p.font(), def.CanvasFont());
    const QRect frame = f.GetDrawRect(&p, QStringLiteral("B1"), def);
    const QRect ink = Ink(img);
    ASSERT_FALSE(ink.isEmpty());
    // The 2-pixel margin allows for antialiased edges falling just outside the measured frame.
    EXPECT_TRUE(frame.adjusted(-2, -2, 2, 2).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width();
  }
  // At its default position the field writes where the caller says.
  f.DefaultPos = true;
  img = Blank();
  {
    QPainter p(&img);
    f.Draw(&p, QStringLiteral("Bohrung: B1"), def, 400, 300);
  }
  // At its default position the ink starts at or beyond the caller's (400,300).
  EXPECT_GE(Ink(img).top(), 300);
  EXPECT_GE(Ink(img).left(), 400);
  // A hidden field draws nothing.
  f.Visible = false;
  img = Blank();
  {
    QPainter p(&img);
    f.Draw(&p, QStringLiteral("Bohrung: B1"), def, 400, 300);
  }
  EXPECT_TRUE(Ink(img).isEmpty());
}

TEST(UserField, SelectionFrameOnlyForAFieldWithItsOwnPosition) {
  TStreamFont def;
  TUserField f = Placed();
  f.Selected = true;
  QImage img = Blank();
  QRect frame;
  {
    QPainter p(&img);
    def.SetCanvasFont(&p);
    p.setPen(QPen(Qt::red, 3));
    const QFont before = p.font();
    // DrawSelected restores the pen and the font the caller set.
    f.DrawSelected(&p, QStringLiteral("B1"), def);
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    EXPECT_EQ(p.pen().width(), 3);
    EXPECT_EQ(p.font(), before);
    frame = f.GetDrawRect(&p, QStringLiteral("B1"), def);
  }
  const QRect ink = Ink(img);
  // The frame's ink starts at the rect's corner, and its left edge is drawn blue.
  EXPECT_EQ(ink.topLeft(), frame.topLeft());
  EXPECT_NEAR(ink.width(), frame.width() + 1, 1);
  EXPECT_EQ(img.pixel(frame.left(), frame.top() + 1), qRgb(0, 0, 255));

  // Not selected, at default position and hidden are the three cases; none of them may draw
  // anything.
  for (int variant = 0; variant < 3; ++variant) {
    TUserField g = Placed();
    g.Selected = variant != 0;
    g.DefaultPos = variant == 1;
    g.Visible = variant != 2;
    img = Blank();
    QPainter p(&img);
    g.DrawSelected(&p, QStringLiteral("B1"), def);
    p.end();
    EXPECT_TRUE(Ink(img).isEmpty()) << variant;
  }
}

// Plain QObjects receive the "visible" and "text" properties. A null argument is skipped, so each
// call updates only the control it is given.
TEST(UserField, SetGuiShowsOrHidesAndCaptionsTheControls) {
  TUserField f = Placed();
  QObject edit, label;
  f.SetGUI(&edit, &label);
  EXPECT_TRUE(edit.property("visible").toBool());
  EXPECT_TRUE(label.property("visible").toBool());
  EXPECT_EQ(label.property("text").toString(), QStringLiteral("Bohrung"));
  f.Visible = false;
  f.SetGUI(&edit, nullptr);
  f.SetGUI(nullptr, &label);
  EXPECT_FALSE(edit.property("visible").toBool());
  EXPECT_FALSE(label.property("visible").toBool());
}
