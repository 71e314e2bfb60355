#include "graphics/AnalysisAppearance.h"

void TAnalysisAppearance::GetSettingsNames(QStringList& SL) const {
  const TSettingsIniFile ini(FFilename);
  SL << ini.ReadSections(QString());
}

bool TAnalysisAppearance::DeleteSetting(const QString& SettingsName) const {
  if (!IsValidSettingsName(SettingsName)) return false;
  TSettingsIniFile ini(FFilename);
  ini.EraseSection(SettingsName);
  ini.UpdateFile();
  return !ini.SectionExists(SettingsName);
}

bool TAnalysisAppearance::IsValidSettingsName(const QString& SettingsName) {
  return !SettingsName.trimmed().isEmpty() && !SettingsName.contains(QLatin1Char('/')) &&
         !SettingsName.contains(QLatin1Char('\\'));
}

void TAnalysisAppearance::WriteAnalysis(TSettingsIniFile& Ini, const QString& S, const TAnalysis& A) {
  Ini.WriteInteger(S, "MarkerSize", A.MarkerSize);
  Ini.WriteInteger(S, "LineWidth", A.LineWidth);
}

void TAnalysisAppearance::ReadAnalysis(const TSettingsIniFile& Ini, const QString& S, TAnalysis& A) {
  A.ViewData = Ini.ReadBool(S, "ViewData", A.ViewData);
  A.ViewTypecurve = Ini.ReadBool(S, "ViewTypecurve", A.ViewTypecurve);
  A.ViewDataDerivation = Ini.ReadBool(S, "ViewDataDerivation", A.ViewDataDerivation);
  A.ViewTypecurveDerivation = Ini.ReadBool(S, "ViewTypecurveDerivation", A.ViewTypecurveDerivation);
  ReadLength(Ini, S, "MarkerSize", 0, A.MarkerSize);
  ReadLength(Ini, S, "LineWidth", 0, A.LineWidth);
}

void TAnalysisAppearance::WriteAxis(TSettingsIniFile& Ini, const QString& S, const QString& Prefix,
                                    const QString& Caption, const TVomkAxis& Axis) {
  Ini.WriteString(S, Prefix + "Caption", Caption);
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
  const int v = Ini.ReadInteger(S, Name, Value);
  if (v >= Lowest) Value = v;
}
