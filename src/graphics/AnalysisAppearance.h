#pragma once
// Named appearance presets of the analysis chart, kept in the settings below
// the key Filename, one section per preset: which curves the analysis shows,
// the chart's page size, margins and legend, marker size and line width, and
// the captions, ranges, labels and fonts of the left and top axes.
//
// The chart is any type with the analysis chart's properties (ChartWidth,
// ChartWidthAuto, ChartHeight, ChartHeightAuto, the four margins,
// LegendPosition, LegendVisible, LegendFont, and LeftAxis/TopAxis as
// TVomkAxis), each with its Set... twin.
#include "graphics/VomkAxis.h"
#include "model/AnalysisObj.h"
#include "platform/core/SettingsStore.h"

#include <QString>
#include <QStringList>

#include <type_traits>

class TAnalysisAppearance {
public:
  explicit TAnalysisAppearance(const QString& AFilename) : FFilename(AFilename) {}
  virtual ~TAnalysisAppearance() = default;

  const QString& Filename() const { return FFilename; }

  // Adds the names of all presets to SL.
  virtual void GetSettingsNames(QStringList& SL) const;
  // Replaces the preset SettingsName by the look of A and C; false when either
  // is missing. A name that is no valid preset name (see IsValidSettingsName)
  // raises EInvalidArgument; errors of the settings file reach the caller.
  template <class TChart>
  bool SaveSettings(const QString& SettingsName, const TAnalysis* A, const TChart* C) const;
  // Applies the preset to A and C (values missing in it keep the current
  // ones); false, changing nothing, when A or C is missing or there is no such
  // preset. LocalMachine: read the presets installed for the machine instead.
  template <class TChart>
  bool ReadSettings(const QString& SettingsName, TAnalysis* A, TChart* C, bool LocalMachine) const;
  // Removes the preset; true when it no longer exists.
  virtual bool DeleteSetting(const QString& SettingsName) const;

  // A preset name must hold something besides blanks and no "/" or "\", which
  // would nest it inside another section.
  static bool IsValidSettingsName(const QString& SettingsName);

private:
  // The analysis's and the axes' part of a preset.
  static void WriteAnalysis(TSettingsIniFile& Ini, const QString& S, const TAnalysis& A);
  static void ReadAnalysis(const TSettingsIniFile& Ini, const QString& S, TAnalysis& A);
  static void WriteAxis(TSettingsIniFile& Ini, const QString& S, const QString& Prefix, const QString& Caption,
                        const TVomkAxis& Axis);
  static void ReadAxis(const TSettingsIniFile& Ini, const QString& S, const QString& Prefix, QString& Caption,
                       TVomkAxis& Axis);
  // Reads a length that must be positive (or not negative) into Value.
  static void ReadLength(const TSettingsIniFile& Ini, const QString& S, const QString& Name, int Lowest, int& Value);

  QString FFilename;
};

template <class TChart>
bool TAnalysisAppearance::SaveSettings(const QString& SettingsName, const TAnalysis* A, const TChart* C) const {
  if (!A || !C) return false;
  if (!IsValidSettingsName(SettingsName))
    throw EInvalidArgument(QStringLiteral("Ungültiger Name für die Einstellungen: %1").arg(SettingsName));
  TSettingsIniFile ini(FFilename);
  const QString& s = SettingsName;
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
  ini.WriteInteger(s, "ChartLegendPosition", int(C->LegendPosition()));
  ini.WriteBool(s, "ChartLegendVisible", C->LegendVisible());
  C->LegendFont().WriteToIniFile(&ini, s, "LegendFont");
  WriteAnalysis(ini, s, *A);
  WriteAxis(ini, s, "LeftAxis", A->LeftAxisText, C->LeftAxis());
  WriteAxis(ini, s, "TopAxis", A->TopAxisText, C->TopAxis());
  ini.UpdateFile();
  return true;
}

template <class TChart>
bool TAnalysisAppearance::ReadSettings(const QString& SettingsName, TAnalysis* A, TChart* C,
                                       bool LocalMachine) const {
  if (!A || !C || !IsValidSettingsName(SettingsName)) return false;
  const TSettingsIniFile ini(FFilename, LocalMachine ? TSettingsIniFile::LocalMachine : TSettingsIniFile::CurrentUser);
  const QString& s = SettingsName;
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
  using TPosition = std::decay_t<decltype(C->LegendPosition())>;
  const int position = ini.ReadInteger(s, "ChartLegendPosition", int(C->LegendPosition()));
  if (position >= 0 && position <= 3) C->SetLegendPosition(static_cast<TPosition>(position));
  C->SetLegendVisible(ini.ReadBool(s, "ChartLegendVisible", C->LegendVisible()));
  C->LegendFont().ReadFromIniFile(&ini, s, "LegendFont");
  ReadAxis(ini, s, "LeftAxis", A->LeftAxisText, C->LeftAxis());
  ReadAxis(ini, s, "TopAxis", A->TopAxisText, C->TopAxis());
  return true;
}
