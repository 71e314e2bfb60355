/*
 * Keeps the program's preferences in global variables, gives them built-in defaults during static
 * initialization, reads them from the settings ini file and writes them back in groups. Most
 * single-value settings are rows of a table giving section, value name, a pointer to the variable
 * and the operation that writes it. Reading walks every row, while each write function writes only
 * the rows of its own writer, so rows marked wNever are read but never written. Units, language,
 * company lines and font, the FTP password (kept in the secret store) and the user fields each
 * have their own code. TUserField holds one report field's visibility, caption, font and position;
 * it draws itself and measures its rectangle for selection.
 */
#include "model/Settings.h"

#include "model/ModelStrings.h"
#include "model/Units.h"
#include "platform/core/Errors.h"
#include "platform/core/SecretStore.h"
#include "platform/core/StringTable.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStandardPaths>
#include <QVariant>
#include <algorithm>
#include <variant>
#include <cmath>

// Report layout settings. ReadPreferences bounds the four margins to ±MaxMargin right after
// reading them, before any page layout scales them.
bool DrawFrame;
int MarginLeft, MarginTop, MarginRight, MarginBottom;
int LogoStyle;
QString LogoFile;
bool DrawTitleblock;
bool WellImage;
int WellColumns;
int AnalysesColumns;
bool AnalysesAverage;
bool AnalysisPWDist;
bool MapWithWells;

// Environment settings, stored in section "Environment" except ShowExamples' writer, which is
// separate.
QString WorkDir;
bool FullScreen;
bool CreateBackup;
bool AutoSave;
int AutoSaveTimer;
int Scaling;
bool Notification;
bool UnitLabels;
int PrintDelay;
double ParamFactor;
TColor TimeMarkerColor;
bool ShowTimeMarker;
bool MainToolbarTitles;
bool AnalysisToolbarTitles;
bool DataToolbarTitles;
bool MsgOnOldFiles;
bool ShowExamples;

QStringList CompanyLines;
TStreamFont CompanyFont;

int MaxIterations;
int NumMeanInitTemperature;
double FitTolerance;
double LambdaMin, LambdaMax, LambdaStd;
double RhoCPMin, RhoCPMax, RhoCPStd;
double LambdaBound, RhoCPBound, RBBound;

double Volumne;
bool FlowAfterHeater;

QString Phone;
QString AppName;

// Remote settings, written only by WriteRemoteSettings. RTDPassword is never written to the file:
// it goes to the secret store.
QString RTDDomain;
QString RTDFile;
QString RTDUsername;
QString RTDPassword;
QString RTDProtocol;

// Owns the user fields. SetDefaultPreferences rebuilds the vector and points the four named
// pointers at its elements 0 to 3 in that order.
std::vector<std::unique_ptr<TUserField>> UserFields;
TUserField* TestField = nullptr;
TUserField* DischargeField = nullptr;
TUserField* WaterlevelField = nullptr;
TUserField* AnalysisField = nullptr;

namespace {
// Section names of the ini file. The section and font helpers below bind to these constants, which
// live for the whole program.
const QString kReport = QStringLiteral("Report");
const QString kEnvironment = QStringLiteral("Environment");
const QString kCompany = QStringLiteral("Company");
const QString kFonts = QStringLiteral("Fonts");
const QString kConstants = QStringLiteral("Constants");
const QString kDevice = QStringLiteral("Device");
const QString kSupport = QStringLiteral("Support");
const QString kRTD = QStringLiteral("RTD");
const QString kUser = QStringLiteral("User");
const QString kUserFonts = QStringLiteral("User\\Fonts");
// Name of the FTP password in the secret store.
const QString kPasswordSecret = QStringLiteral("RTD/Password");

// Reads a value with the current one as default.
void Get(const TSettingsIniFile& R, const QString& s, const QString& n, bool& v) { v = R.ReadBool(s, n, v); }
// The overload is chosen by the type of v, so the std::visit lambdas over member or variable
// pointers pick the matching reader without a switch.
void Get(const TSettingsIniFile& R, const QString& s, const QString& n, int& v) { v = R.ReadInteger(s, n, v); }
void Get(const TSettingsIniFile& R, const QString& s, const QString& n, double& v) { v = R.ReadFloat(s, n, v); }
void Get(const TSettingsIniFile& R, const QString& s, const QString& n, QString& v) { v = R.ReadString(s, n, v); }

// Put mirrors Get by type, so each value is written with the same kind of call that reads it back.
void Put(TSettingsIniFile& W, const QString& s, const QString& n, bool v) { W.WriteBool(s, n, v); }
void Put(TSettingsIniFile& W, const QString& s, const QString& n, int v) { W.WriteInteger(s, n, v); }
void Put(TSettingsIniFile& W, const QString& s, const QString& n, double v) { W.WriteFloat(s, n, v); }
void Put(TSettingsIniFile& W, const QString& s, const QString& n, const QString& v) { W.WriteString(s, n, v); }

// A unit value names a unit of the setting's own family; a unit of another
// family or an unknown text leaves the unit as it is.
void GetUnit(const TSettingsIniFile& R, const QString& n, TConvFamily family, TConvType& unit) {
  // The default is the unit's current description, so a missing value keeps the unit; found
  // replaces it only when DescriptionToConvType succeeds for this family.
  const QString d = R.ReadString(kEnvironment, n, ConvTypeToDescription(unit));
  TConvType found = CIllegalConvType;
  if (DescriptionToConvType(family, d, found)) unit = found;
}

// Value names of section "Company" in the order of their line index
// ("Company2" before "Company10"); other names follow by name.
QStringList CompanyValueNames(const TSettingsIniFile& R) {
  // index gives the number after "Company", or -1 when there is none or it is negative:
  // "Company10" gives 10, "Company" gives -1 (empty text does not convert), "Note" gives -1.
  QStringList names = R.ReadSection(kCompany);
  auto index = [](const QString& n) {
    bool ok = false;
    const int i = n.startsWith(kCompany) ? n.mid(kCompany.size()).toInt(&ok) : -1;
    return ok && i >= 0 ? i : -1;
  };
  // Indexed names sort before the others, indexed names by index, ties and unindexed names by
  // text. Example: {"Note", "Company10", "Company2"} becomes Company2, Company10, Note;
  // "Company02" and "Company2" share index 2 and sort by text.
  std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
    const int ia = index(a), ib = index(b);
    if ((ia < 0) != (ib < 0)) return ia >= 0;
    if (ia >= 0 && ia != ib) return ia < ib;
    return a < b;
  });
  return names;
}

void WriteCompany(TSettingsIniFile& W) {
  // Erasing first drops stale lines: a file with Company0 to Company5 and three current lines
  // keeps only Company0 to Company2. The whole Fonts section is cleared too, so only the company
  // font is left in it.
  W.EraseSection(kCompany);
  W.EraseSection(kFonts);
  for (int i = 0; i < CompanyLines.size(); ++i) Put(W, kCompany, kCompany + QString::number(i), CompanyLines[i]);
  CompanyFont.WriteToIniFile(&W, kFonts, kCompany);
}

// Text drawn with its top-left corner at (x, y), as the report pages place text.
void TextOut(QPainter* p, int x, int y, const QString& text) {
  // drawText with a point places the baseline there, so adding the ascent moves the text's top to
  // y. The metrics use the painter's device, so a printer's resolution is taken into account.
  const QFontMetricsF fm(p->font(), p->device());
  p->drawText(QPointF(x, y + fm.ascent()), text);
}
}  // namespace

// ---- TUserField ----

TUserField::TUserField(const QString& AName) : Name(AName) {}

namespace {
// The values of a user field in section "User", each named field name + suffix.
using TFieldRef = std::variant<bool TUserField::*, int TUserField::*, QString TUserField::*>;
// Each suffix is appended to the field's name: field "TestField" with "PosX" reads and writes
// "TestFieldPosX" in section "User". The variant lets one loop serve bool, int and string members.
const std::pair<const char*, TFieldRef> kFieldValues[] = {
    {"Visible", &TUserField::Visible}, {"Caption", &TUserField::Caption}, {"DefFont", &TUserField::DefaultFont},
    {"DefPos", &TUserField::DefaultPos}, {"PosX", &TUserField::X},          {"PosY", &TUserField::Y},
};
}  // namespace

void TUserField::WriteToReg(TSettingsIniFile& R) const {
  for (const auto& value : kFieldValues) {
    const QString name = Name + QLatin1String(value.first);
    // this->*member has the member's own type, so the matching Put overload is chosen per row.
    std::visit([&](auto member) { Put(R, kUser, name, this->*member); }, value.second);
  }
  Font.WriteToIniFile(&R, kUserFonts, Name);
}

void TUserField::ReadFromReg(const TSettingsIniFile& R) {
  for (const auto& value : kFieldValues) {
    const QString name = Name + QLatin1String(value.first);
    std::visit([&](auto member) { Get(R, kUser, name, this->*member); }, value.second);
  }
  // Drawing multiplies the position by 10; a value from the file must not overflow it.
  X = std::clamp(X, -MaxUserFieldPos, MaxUserFieldPos);
  Y = std::clamp(Y, -MaxUserFieldPos, MaxUserFieldPos);
  // The field's own font is stored under its name in section "User\Fonts".
  Font.ReadFromIniFile(&R, kUserFonts, Name);
}

// Visibility and caption go through Qt properties, so any QObject with those properties works; a
// null object is skipped.
void TUserField::SetGUI(QObject* AEdit, QObject* ALabel) const {
  if (AEdit) AEdit->setProperty("visible", Visible);
  if (ALabel) {
    ALabel->setProperty("visible", Visible);
    ALabel->setProperty("text", Caption);
  }
}

// A field with its own font switches the painter to it and restores the given default afterwards,
// so later text is drawn in the default font. Without DefaultPos the caller's position is replaced
// by X and Y times 10: X = 12, Y = 3 draws at (120, 30).
void TUserField::Draw(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont, int xPos,
                      int yPos) const {
  if (!ACanvas || !Visible) return;
  if (!DefaultFont) Font.SetCanvasFont(ACanvas);
  if (!DefaultPos) {
    xPos = X * 10;
    yPos = Y * 10;
  }
  TextOut(ACanvas, xPos, yPos, AText);
  if (!DefaultFont) TheDefaultFont.SetCanvasFont(ACanvas);
}

// The same steps on a TCanvas, whose own TextOut receives the position.
void TUserField::Draw(TCanvas* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont, int xPos,
                      int yPos) const {
  if (!ACanvas || !Visible) return;
  if (!DefaultFont) Font.SetCanvasFont(ACanvas);
  if (!DefaultPos) {
    xPos = X * 10;
    yPos = Y * 10;
  }
  ACanvas->TextOut(xPos, yPos, AText);
  if (!DefaultFont) TheDefaultFont.SetCanvasFont(ACanvas);
}

// The rectangle measures "Caption: " plus the text in the font chosen by UsedFont; without a
// painter the font's default device gives the metrics. Its corner is always X, Y times 10,
// whatever DefaultPos says.
QRect TUserField::TextRect(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont) const {
  const QFont f = UsedFont(TheDefaultFont).CanvasFont();
  const QFontMetricsF fm = ACanvas ? QFontMetricsF(f, ACanvas->device()) : QFontMetricsF(f);
  const QString text = Caption + QStringLiteral(": ") + AText;
  // Rounding up makes the rectangle cover the text fully: an advance of 57.2 gives a width of 58.
  return QRect(X * 10, Y * 10, static_cast<int>(std::ceil(fm.horizontalAdvance(text))),
               static_cast<int>(std::ceil(fm.height())));
}

void TUserField::DrawSelected(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont) const {
  // Only visible, selected fields at their own position get the outline.
  if (!ACanvas || !Visible || !Selected || DefaultPos) return;
  const QRect r = TextRect(ACanvas, AText, TheDefaultFont);
  // save and restore keep the dashed blue pen and empty brush from leaking into later drawing; a
  // pen width of 0 draws a cosmetic line.
  ACanvas->save();
  QPen pen(QColor(Qt::blue), 0, Qt::DashLine);
  ACanvas->setPen(pen);
  ACanvas->setBrush(Qt::NoBrush);
  ACanvas->drawRect(QRectF(r.x(), r.y(), r.width(), r.height()));
  ACanvas->restore();
}

QRect TUserField::GetDrawRect(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont) const {
  // A hidden field or one at its default position gives an empty rectangle.
  if (!Visible || DefaultPos) return QRect(0, 0, 0, 0);
  return TextRect(ACanvas, AText, TheDefaultFont);
}

// ---- settings ----

void SetDefaultPreferences() {
  // Sets every global of this file to its built-in default, sets the language and the default
  // units, and rebuilds the user fields. ReadPreferences later overrides only what the file holds.
  DrawFrame = true;
  MarginLeft = 200;
  MarginTop = 150;
  MarginRight = 100;
  MarginBottom = 150;
  LogoStyle = 1;
  LogoFile.clear();
  DrawTitleblock = true;
  WellImage = true;
  WellColumns = 1407;
  AnalysesColumns = 63;
  AnalysesAverage = false;
  AnalysisPWDist = true;
  MapWithWells = false;

  WorkDir.clear();
  FullScreen = false;
  CreateBackup = false;
  AutoSave = false;
  AutoSaveTimer = 10;
  SetLanguage(LanguageGerman);
  Scaling = 100;
  Notification = true;
  UnitLabels = true;
  PrintDelay = 30;
  ParamFactor = 1.5;
  TimeMarkerColor = 12639424;  // light green, RGB 192, 220, 192
  ShowTimeMarker = true;
  MainToolbarTitles = true;
  AnalysisToolbarTitles = true;
  DataToolbarTitles = true;
  MsgOnOldFiles = true;
  ShowExamples = true;
  SetDefaultUnits();

  CompanyLines = QStringList({QStringLiteral("Quenlark"), QStringLiteral("GmbH"), QStringLiteral("Musterstadt"),
                              QStringLiteral("www.quenlark.example")});
  CompanyFont = TStreamFont();

  MaxIterations = 1000;
  NumMeanInitTemperature = 10;
  FitTolerance = 1e-8;
  LambdaMin = 1;
  LambdaMax = 6;
  LambdaStd = 3;
  RhoCPMin = 1000000;
  RhoCPMax = 6000000;
  RhoCPStd = 2180000;
  LambdaBound = 20;
  RhoCPBound = 100000000;
  RBBound = 10;

  Volumne = 0.02;
  FlowAfterHeater = false;

  Phone = QStringLiteral("+49 000 0000000");
  AppName = QStringLiteral("NV_o2o_Teilnehmer_DE.exe");

  RTDDomain = QStringLiteral("daten.quenlark.example");
  RTDFile = QStringLiteral("daten.log");
  RTDUsername.clear();
  RTDPassword.clear();
  RTDProtocol = QStringLiteral("http");

  // Clearing destroys the old fields, so the four named pointers must be set again below; the
  // order of the names fixes which index each gets.
  UserFields.clear();
  for (const char* name : {"TestField", "DischargeField", "WaterlevelField", "AnalysisField"})
    UserFields.push_back(std::make_unique<TUserField>(QString::fromLatin1(name)));
  TestField = UserFields[0].get();
  DischargeField = UserFields[1].get();
  WaterlevelField = UserFields[2].get();
  AnalysisField = UserFields[3].get();
}

namespace {
// The built-in defaults exist before start-up code runs; the units get theirs
// once they are registered.
const bool kDefaultsSet = (SetDefaultPreferences(), true);
}  // namespace

namespace {
// Which operation writes a setting.
enum TWriter { wPreferences, wRemote, wToolbar, wShowExamples, wNever };
using TSettingRef = std::variant<bool*, int*, double*, QString*>;
// Section is a reference to one of the section constants above, which are defined earlier in this
// file and so are initialized before the table.
struct TSettingItem {
  const QString& Section;
  const char* Name;
  TSettingRef Ref;
  TWriter Writer;
};

// The settings that are one value each. The default units, the language, the
// company lines and font, the FTP password and the user fields are handled
// apart.
const TSettingItem kItems[] = {
    {kRTD, "Domain", &RTDDomain, wRemote},
    {kRTD, "File", &RTDFile, wRemote},
    {kRTD, "Username", &RTDUsername, wRemote},
    {kRTD, "Protocol", &RTDProtocol, wRemote},
    {kEnvironment, "ShowExamples", &ShowExamples, wShowExamples},
    {kReport, "MapWithWells", &MapWithWells, wNever},
    {kReport, "DrawFrame", &DrawFrame, wPreferences},
    {kReport, "MarginLeft", &MarginLeft, wPreferences},
    {kReport, "MarginTop", &MarginTop, wPreferences},
    {kReport, "MarginRight", &MarginRight, wPreferences},
    {kReport, "MarginBottom", &MarginBottom, wPreferences},
    {kReport, "LogoStyle", &LogoStyle, wPreferences},
    {kReport, "LogoFile", &LogoFile, wPreferences},
    {kReport, "DrawTitleblock", &DrawTitleblock, wPreferences},
    {kReport, "WellImage", &WellImage, wPreferences},
    {kReport, "WellColumns", &WellColumns, wPreferences},
    {kReport, "AnalysesColumns", &AnalysesColumns, wPreferences},
    {kReport, "AnalysesAverage", &AnalysesAverage, wPreferences},
    {kReport, "AnalysisPWDist", &AnalysisPWDist, wPreferences},
    {kEnvironment, "WorkDir", &WorkDir, wPreferences},
    {kEnvironment, "FullScreen", &FullScreen, wPreferences},
    {kEnvironment, "CreateBackup", &CreateBackup, wPreferences},
    {kEnvironment, "AutoSave", &AutoSave, wPreferences},
    {kEnvironment, "AutoSaveTimer", &AutoSaveTimer, wPreferences},
    {kEnvironment, "Scaling", &Scaling, wPreferences},
    {kEnvironment, "TimeMarkerColor", &TimeMarkerColor, wPreferences},
    {kEnvironment, "ShowTimeMarker", &ShowTimeMarker, wPreferences},
    {kEnvironment, "Notification", &Notification, wPreferences},
    {kEnvironment, "UnitLabels", &UnitLabels, wPreferences},
    {kEnvironment, "PrintDelay", &PrintDelay, wNever},
    {kEnvironment, "ParamFactor", &ParamFactor, wPreferences},
    {kConstants, "MaxIterations", &MaxIterations, wPreferences},
    {kConstants, "NumMeanInitTemperature", &NumMeanInitTemperature, wPreferences},
    {kConstants, "FitTolerance", &FitTolerance, wPreferences},
    {kConstants, "LambdaMin", &LambdaMin, wPreferences},
    {kConstants, "LambdaMax", &LambdaMax, wPreferences},
    {kConstants, "LambdaStd", &LambdaStd, wPreferences},
    {kConstants, "RhoCPMin", &RhoCPMin, wPreferences},
    {kConstants, "RhoCPMax", &RhoCPMax, wPreferences},
    {kConstants, "RhoCPStd", &RhoCPStd, wPreferences},
    {kConstants, "LambdaBound", &LambdaBound, wPreferences},
    {kConstants, "RhoCPBound", &RhoCPBound, wPreferences},
    {kConstants, "RBBound", &RBBound, wPreferences},
    {kEnvironment, "MainToolbarTitles", &MainToolbarTitles, wToolbar},
    {kEnvironment, "AnalysisToolbarTitles", &AnalysisToolbarTitles, wToolbar},
    {kEnvironment, "DataToolbarTitles", &DataToolbarTitles, wToolbar},
    {kEnvironment, "MsgOnOldFiles", &MsgOnOldFiles, wNever},
    {kSupport, "Phone", &Phone, wNever},
    {kSupport, "AppName", &AppName, wNever},
    {kDevice, "Volumne", &Volumne, wPreferences},
    {kDevice, "FlowAfterHeater", &FlowAfterHeater, wPreferences},
};

// The family is read through the pointer when ReadPreferences runs, not when the table is built.
struct TUnitItem {
  const char* Name;
  TConvType* Unit;
  TConvFamily* Family;
};
const TUnitItem kUnits[] = {
    {"UnitMap", &DefaultUnitMap, &cfDistance},     {"UnitLength", &DefaultUnitLength, &cfDistance},
    {"UnitTime", &DefaultUnitTime, &cfTime},       {"UnitFlow", &DefaultUnitFlow, &cfFlow},
    {"UnitTrans", &DefaultUnitTrans, &cfTransmissivity}, {"UnitPressure", &DefaultUnitPressure, &cfPressure},
};

// The variable's current value is the default, so a missing key keeps the built-in value.
void ReadItem(const TSettingsIniFile& R, const TSettingItem& item) {
  const QString name = QString::fromLatin1(item.Name);
  std::visit([&](auto* v) { Get(R, item.Section, name, *v); }, item.Ref);
}

// Only rows of the given writer are written; no caller passes wNever, so those rows are only ever
// read.
void WriteItems(TSettingsIniFile& W, TWriter writer) {
  for (const auto& item : kItems) {
    if (item.Writer != writer) continue;
    const QString name = QString::fromLatin1(item.Name);
    std::visit([&](auto* v) { Put(W, item.Section, name, *v); }, item.Ref);
  }
}

// Opens the settings key, writes the values of one writer and saves the file.
void WriteSection(TWriter writer) {
  TSettingsIniFile W(SettingsKey);
  WriteItems(W, writer);
  W.UpdateFile();
}
}  // namespace

// The password comes from the secret store; a failed read keeps the current one. Every table row
// is read next, then the margins are bounded.
void ReadPreferences() {
  const TSettingsIniFile R(SettingsKey);
  QString password;
  if (SecretStore().ReadSecret(kPasswordSecret, password)) RTDPassword = password;
  for (const auto& item : kItems) ReadItem(R, item);
  // Page layouts scale the margins to device units; values from the file are
  // bounded before anything multiplies them.
  for (int* m : {&MarginLeft, &MarginTop, &MarginRight, &MarginBottom}) *m = std::clamp(*m, -MaxMargin, MaxMargin);
  // The current language is the default when the file has none.
  SetLanguage(R.ReadInteger(kEnvironment, QStringLiteral("Language"), Language()));
  for (const auto& u : kUnits) GetUnit(R, QString::fromLatin1(u.Name), *u.Family, *u.Unit);

  // The company lines are replaced as a whole: a file without a Company section leaves no lines at
  // all.
  CompanyLines.clear();
  for (const QString& n : CompanyValueNames(R)) CompanyLines.append(R.ReadString(kCompany, n, QString()));
  CompanyFont.ReadFromIniFile(&R, kFonts, kCompany);

  for (const auto& f : UserFields) f->ReadFromReg(R);
}

// Writes the preference rows, the language, each default unit as the description GetUnit reads
// back, the company lines and font and every user field, and saves the file once at the end.
void WritePreferences() {
  TSettingsIniFile W(SettingsKey);
  WriteItems(W, wPreferences);
  Put(W, kEnvironment, QStringLiteral("Language"), Language());
  for (const auto& u : kUnits) Put(W, kEnvironment, QString::fromLatin1(u.Name), ConvTypeToDescription(*u.Unit));
  WriteCompany(W);
  for (const auto& f : UserFields) f->WriteToReg(W);
  W.UpdateFile();
}

void WriteRemoteSettings() {
  TSettingsIniFile W(SettingsKey);
  WriteItems(W, wRemote);
  // The password goes to the secret store; a plain copy never stays in the file.
  W.DeleteKey(kRTD, QStringLiteral("Password"));
  // An empty password removes the stored secret; otherwise the store is overwritten.
  const bool stored = RTDPassword.isEmpty() ? SecretStore().DeleteSecret(kPasswordSecret)
                                            : SecretStore().WriteSecret(kPasswordSecret, RTDPassword);
  // The file is saved before the result is checked, so the other remote values persist even when
  // storing the password fails.
  W.UpdateFile();
  if (!stored)
    throw EDwqError(InterfaceText("Das FTP-Passwort konnte nicht gespeichert werden",
                                  "The FTP password could not be stored"));
}

// Each of these opens the settings, writes only its own rows and saves.
void WriteToolbarSettings() { WriteSection(wToolbar); }

void WriteShowExamples() { WriteSection(wShowExamples); }

// Both supported folder ids map to the generic data location; any other id gives an empty string,
// which callers must handle.
QString GetSpecialFolderPath(int CSIDL) {
  switch (CSIDL) {
    // There is no folder that every user may write to; the machine's data
    // folder is the user's own as well.
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
      return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    default:
      return QString();
  }
}
