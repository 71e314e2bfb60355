/*
 * Saves, reads, lists and deletes named chart presets as sections of a settings file, one section
 * per name. SaveSettings erases the section, then writes the analysis's view switches, the chart's
 * size, margins and legend, the marker size and line width, and both axes under the prefixes
 * LeftAxis and TopAxis. ReadSettings reads the same keys back, each defaulting to the current
 * value, and keeps the current value for sizes and margins below their lowest allowed value and
 * for legend positions outside 0 to 3. Each method opens its own settings object, and the two
 * writing methods call UpdateFile before returning.
 */
#include "graphics/AnalysisAppearance.h"

#include "model/ModelStrings.h"
#include "platform/core/Errors.h"

void TAnalysisAppearance::GetSettingsNames(QStringList& SL) const {
  const TSettingsIniFile ini(FFilename);
  // Names are appended; SL is not cleared first.
  SL << ini.ReadSections(QString());
}

bool TAnalysisAppearance::DeleteSetting(const QString& SettingsName) const {
  // An invalid name is refused before the file is opened, so a name with a slash cannot erase a
  // nested section.
  if (!IsValidSettingsName(SettingsName)) return false;
  TSettingsIniFile ini(FFilename);
  ini.EraseSection(SettingsName);
  ini.UpdateFile();
  // Checked after writing: also true when the preset did not exist beforehand.
  return !ini.SectionExists(SettingsName);
}

bool TAnalysisAppearance::IsValidSettingsName(const QString& SettingsName) {
  // Example: "  " and "a/b" are refused, "Print A4" passes.
  return !SettingsName.trimmed().isEmpty() && !SettingsName.contains(QLatin1Char('/')) &&
         !SettingsName.contains(QLatin1Char('\\'));
}

void TAnalysisAppearance::WriteAnalysis(TSettingsIniFile& Ini, const QString& S, const TAnalysis& A) {
  // Only these two values are written here; SaveSettings writes the view switches itself, while
  // ReadAnalysis reads all six.
  Ini.WriteInteger(S, "MarkerSize", A.MarkerSize);
  Ini.WriteInteger(S, "LineWidth", A.LineWidth);
}

void TAnalysisAppearance::ReadAnalysis(const TSettingsIniFile& Ini, const QString& S, TAnalysis& A) {
  A.ViewData = Ini.ReadBool(S, "ViewData", A.ViewData);
  A.ViewTypecurve = Ini.ReadBool(S, "ViewTypecurve", A.ViewTypecurve);
  A.ViewDataDerivation = Ini.ReadBool(S, "ViewDataDerivation", A.ViewDataDerivation);
  A.ViewTypecurveDerivation = Ini.ReadBool(S, "ViewTypecurveDerivation", A.ViewTypecurveDerivation);
  // Lowest 0: a negative marker size or line width in the file keeps the current value.
  ReadLength(Ini, S, "MarkerSize", 0, A.MarkerSize);
  ReadLength(Ini, S, "LineWidth", 0, A.LineWidth);
}

void TAnalysisAppearance::WriteAxis(TSettingsIniFile& Ini, const QString& S, const QString& Prefix,
                                    const QString& Caption, const TVomkAxis& Axis) {
  Ini.WriteString(S, Prefix + "Caption", Caption);
  // The caption font is stored under the same name as the caption text, Prefix + "Caption".
  Axis.CaptionFont().WriteToIniFile(&Ini, S, Prefix + "Caption");
  Ini.WriteBool(S, Prefix + "Log", Axis.Log());
  Ini.WriteBool(S, Prefix + "MinAuto", Axis.MinAuto());
  Ini.WriteFloat(S, Prefix + "Min", Axis.Min());
  Ini.WriteBool(S, Prefix + "MaxAuto", Axis.MaxAuto());
  Ini.WriteFloat(S, Prefix + "Max", Axis.Max());
  Ini.WriteBool(S, Prefix + "ShowLabels", Axis.ShowLabels());
  Axis.Font().WriteToIniFile(&Ini, S, Prefix + "Font");
  Ini.WriteString(S, Prefix + "LabelFormat", Axis.LabelFormat());
  Ini.WriteInteger(S, Prefix + "Segments", Axis.SegmentCount());
  Ini.WriteBool(S, Prefix + "MainGrid", Axis.MainGrid());
}

void TAnalysisAppearance::ReadAxis(const TSettingsIniFile& Ini, const QString& S, const QString& Prefix,
                                   QString& Caption, TVomkAxis& Axis) {
  // Every read passes the current value as default, so a key missing from the preset leaves that
  // value unchanged.
  Caption = Ini.ReadString(S, Prefix + "Caption", Caption);
  Axis.CaptionFont().ReadFromIniFile(&Ini, S, Prefix + "Caption");
  Axis.SetMinAuto(Ini.ReadBool(S, Prefix + "MinAuto", Axis.MinAuto()));
  Axis.SetMin(Ini.ReadFloat(S, Prefix + "Min", Axis.Min()));
  Axis.SetMaxAuto(Ini.ReadBool(S, Prefix + "MaxAuto", Axis.MaxAuto()));
  Axis.SetMax(Ini.ReadFloat(S, Prefix + "Max", Axis.Max()));
  // After the range, so that switching to a logarithmic scale checks the
  // range the preset brings.
  Axis.SetLog(Ini.ReadBool(S, Prefix + "Log", Axis.Log()));
  Axis.SetShowLabels(Ini.ReadBool(S, Prefix + "ShowLabels", Axis.ShowLabels()));
  Axis.Font().ReadFromIniFile(&Ini, S, Prefix + "Font");
  Axis.SetLabelFormat(Ini.ReadString(S, Prefix + "LabelFormat", Axis.LabelFormat()));
  Axis.SetSegmentCount(Ini.ReadInteger(S, Prefix + "Segments", Axis.SegmentCount()));
  Axis.SetMainGrid(Ini.ReadBool(S, Prefix + "MainGrid", Axis.MainGrid()));
}

void TAnalysisAppearance::ReadLength(const TSettingsIniFile& Ini, const QString& S, const QString& Name, int Lowest,
                                     int& Value) {
  // Value doubles as the default, so a missing key returns it unchanged; with Lowest 1, a stored 0
  // keeps the old value.
  const int v = Ini.ReadInteger(S, Name, Value);
  if (v >= Lowest) Value = v;
}

bool TAnalysisAppearance::SaveSettings(const QString& SettingsName, const TAnalysis* A, const TVomkChart* C) const {
  // Missing objects return false before the name is checked, so no exception is raised then.
  if (!A || !C) return false;
  if (!IsValidSettingsName(SettingsName))
    throw EInvalidArgument(
        InterfaceText("Ungültiger Name für die Einstellungen: %1", "Invalid name for the settings: %1").arg(SettingsName));
  TSettingsIniFile ini(FFilename);
  const QString& s = SettingsName;
  // Erasing first makes the section hold only what this save writes.
  ini.EraseSection(s);
  ini.WriteBool(s, "ViewData", A->ViewData);
  ini.WriteBool(s, "ViewTypecurve", A->ViewTypecurve);
  ini.WriteBool(s, "ViewDataDerivation", A->ViewDataDerivation);
  ini.WriteBool(s, "ViewTypecurveDerivation", A->ViewTypecurveDerivation);
  ini.WriteInteger(s, "ChartWidth", C->ChartWidth());
  ini.WriteBool(s, "ChartWidthAuto", C->ChartWidthAuto());
  ini.WriteInteger(s, "ChartHeight", C->ChartHeight());
  ini.WriteBool(s, "ChartHeightAuto", C->ChartHeightAuto());
  ini.WriteInteger(s, "ChartMarginLeft", C->MarginLeft());
  ini.WriteInteger(s, "ChartMarginTop", C->MarginTop());
  ini.WriteInteger(s, "ChartMarginRight", C->MarginRight());
  ini.WriteInteger(s, "ChartMarginBottom", C->MarginBottom());
  // Stored as its integer value; ReadSettings takes back only 0 to 3.
  ini.WriteInteger(s, "ChartLegendPosition", int(C->LegendPosition()));
  ini.WriteBool(s, "ChartLegendVisible", C->LegendVisible());
  C->LegendFont().WriteToIniFile(&ini, s, "LegendFont");
  WriteAnalysis(ini, s, *A);
  WriteAxis(ini, s, "LeftAxis", A->LeftAxisText, *C->LeftAxis());
  WriteAxis(ini, s, "TopAxis", A->TopAxisText, *C->TopAxis());
  ini.UpdateFile();
  return true;
}

bool TAnalysisAppearance::ReadSettings(const QString& SettingsName, TAnalysis* A, TVomkChart* C, bool LocalMachine) const {
  // An invalid name returns false here, whereas SaveSettings raises for it.
  if (!A || !C || !IsValidSettingsName(SettingsName)) return false;
  // LocalMachine picks the machine-wide settings instead of the current user's.
  const TSettingsIniFile ini(FFilename, LocalMachine ? TSettingsIniFile::LocalMachine : TSettingsIniFile::CurrentUser);
  const QString& s = SettingsName;
  // A missing preset returns before any value of A or C changes.
  if (!ini.SectionExists(s)) return false;
  ReadAnalysis(ini, s, *A);
  // Sizes and margins that no page can have keep the current ones.
  auto length = [&](const char* Name, int Lowest, int Current, auto Set) {
    ReadLength(ini, s, Name, Lowest, Current);
    Set(Current);
  };
  length("ChartWidth", 1, C->ChartWidth(), [C](int v) { C->SetChartWidth(v); });
  C->SetChartWidthAuto(ini.ReadBool(s, "ChartWidthAuto", C->ChartWidthAuto()));
  length("ChartHeight", 1, C->ChartHeight(), [C](int v) { C->SetChartHeight(v); });
  C->SetChartHeightAuto(ini.ReadBool(s, "ChartHeightAuto", C->ChartHeightAuto()));
  length("ChartMarginLeft", 0, C->MarginLeft(), [C](int v) { C->SetMarginLeft(v); });
  length("ChartMarginTop", 0, C->MarginTop(), [C](int v) { C->SetMarginTop(v); });
  length("ChartMarginRight", 0, C->MarginRight(), [C](int v) { C->SetMarginRight(v); });
  length("ChartMarginBottom", 0, C->MarginBottom(), [C](int v) { C->SetMarginBottom(v); });
  // Left, top, right, bottom; another number is no position.
  const int position = ini.ReadInteger(s, "ChartLegendPosition", int(C->LegendPosition()));
  // A stored 7, for example, leaves the legend where it was.
  if (position >= 0 && position <= 3) C->SetLegendPosition(static_cast<TAnchorKind>(position));
  C->SetLegendVisible(ini.ReadBool(s, "ChartLegendVisible", C->LegendVisible()));
  C->LegendFont().ReadFromIniFile(&ini, s, "LegendFont");
  // The axes come last, after the chart's size and margins have been applied.
  ReadAxis(ini, s, "LeftAxis", A->LeftAxisText, *C->LeftAxis());
  ReadAxis(ini, s, "TopAxis", A->TopAxisText, *C->TopAxis());
  return true;
}
