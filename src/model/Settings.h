#pragma once
// The user settings: process-wide values with built-in defaults, read from the
// settings key at start-up (and when another instance announces a change) and
// written back after the options dialog or a few direct changes. All reading
// and writing happens on the main thread.
//
// The interface language ("Environment"/"Language") is the string table's
// Language(); the default units are those of Units.h.
#include "model/Streamft.h"
#include "platform/core/Colors.h"
#include "platform/core/SettingsStore.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QObject;
class QPainter;

// Section "Report".
extern bool DrawFrame;
extern int MarginLeft, MarginTop, MarginRight, MarginBottom;  // 0.1 mm
extern int LogoStyle;                                          // 0 none, 1 small, 2 large
extern QString LogoFile;
extern bool DrawTitleblock;
extern bool WellImage;
extern int WellColumns;
extern int AnalysesColumns;
extern bool AnalysesAverage;
extern bool AnalysisPWDist;
extern bool MapWithWells;  // read only, never written

// Section "Environment".
extern QString WorkDir;
extern bool FullScreen;
extern bool CreateBackup;
extern bool AutoSave;
extern int AutoSaveTimer;  // minutes
extern int Scaling;        // percent
extern bool Notification;
extern bool UnitLabels;
extern int PrintDelay;  // read only, never written
extern double ParamFactor;
extern TColor TimeMarkerColor;
extern bool ShowTimeMarker;
extern bool MainToolbarTitles;
extern bool AnalysisToolbarTitles;
extern bool DataToolbarTitles;
extern bool MsgOnOldFiles;  // read only, never written
extern bool ShowExamples;

// Section "Company": the lines of the page title block and their font.
extern QStringList CompanyLines;
extern TStreamFont CompanyFont;

// Section "Constants".
extern int MaxIterations;
extern int NumMeanInitTemperature;
extern double FitTolerance;
extern double LambdaMin, LambdaMax, LambdaStd;  // W/(m K)
extern double RhoCPMin, RhoCPMax, RhoCPStd;     // J/(m³ K)
extern double LambdaBound, RhoCPBound, RBBound;

// Section "Device".
extern double Volumne;  // m³
extern bool FlowAfterHeater;

// Section "Support" (read only, never written).
extern QString Phone;
extern QString AppName;

// Section "RTD": the remote data source. The password is kept in the secret
// store (SecretStore.h), never in the settings file.
extern QString RTDDomain;
extern QString RTDFile;
extern QString RTDUsername;
extern QString RTDPassword;
extern QString RTDProtocol;

// A movable text field of the report pages. Positions are millimetres from the
// page origin; drawing happens in 0.1 mm logical units.
class TUserField {
public:
  explicit TUserField(const QString& AName);

  bool Visible = false;
  QString Caption;
  QString Name;
  bool DefaultFont = true;
  bool DefaultPos = true;
  int Y = 0;
  int X = 0;
  TStreamFont Font;
  bool Selected = false;  // selected for moving in the report preview

  // Section "User": Name + "Visible", "Caption", "DefFont", "DefPos", "PosX",
  // "PosY"; the font in section "User\Fonts" with Name as prefix.
  void WriteToReg(TSettingsIniFile& R) const;
  void ReadFromReg(const TSettingsIniFile& R);
  // Shows or hides the edit and the label (either may be null) and puts the
  // caption into the label.
  void SetGUI(QObject* AEdit, QObject* ALabel) const;
  // Writes AText (the caller passes caption, ": " and the value) at (xPos,
  // yPos), or at the field's own position, in the field's own font unless
  // DefaultFont; TheDefaultFont is selected again afterwards.
  void Draw(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont, int xPos, int yPos) const;
  // The same on a canvas in 0.1 mm logical units (report pages).
  void Draw(TCanvas* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont, int xPos, int yPos) const;
  // A blue dashed frame round Caption + ": " + AText at the field's own
  // position, for a visible, selected field that has one; pen and font stay.
  void DrawSelected(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont) const;
  // The extent of Caption + ": " + AText at the own position; an empty
  // rectangle when the field is hidden or at its default position.
  QRect GetDrawRect(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont) const;

private:
  const TStreamFont& UsedFont(const TStreamFont& TheDefaultFont) const { return DefaultFont ? TheDefaultFont : Font; }
  QRect TextRect(QPainter* ACanvas, const QString& AText, const TStreamFont& TheDefaultFont) const;
};

// Section "User": the four fields in this order.
extern std::vector<std::unique_ptr<TUserField>> UserFields;
extern TUserField* TestField;
extern TUserField* DischargeField;
extern TUserField* WaterlevelField;
extern TUserField* AnalysisField;

// Puts every setting back to its built-in default (the four company lines, the
// default fonts, the default units, German).
void SetDefaultPreferences();
// Reads every setting; missing or unreadable values keep the current value.
void ReadPreferences();
// Writes the settings the options dialog edits. Errors of the settings file
// reach the caller (EDwqError).
void WritePreferences();
void WriteRemoteSettings();
void WriteToolbarSettings();
void WriteShowExamples();

// Shell folders of the program's files.
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
// The folder's path (not created), or an empty text for an unknown folder.
QString GetSpecialFolderPath(int CSIDL);
