#pragma once
// Named appearance presets of the analysis chart, kept in the settings below
// the key Filename, one section per preset: which curves the analysis shows,
// the chart's page size, margins and legend, marker size and line width, and
// the captions, ranges, labels and fonts of the left and top axes.
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "model/AnalysisObj.h"
#include "platform/core/SettingsStore.h"

#include <QString>
#include <QStringList>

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
  virtual bool SaveSettings(const QString& SettingsName, const TAnalysis* A, const TVomkChart* C) const;
  // Applies the preset to A and C (values missing in it keep the current
  // ones); false, changing nothing, when A or C is missing or there is no such
  // preset. LocalMachine: read the presets installed for the machine instead.
  virtual bool ReadSettings(const QString& SettingsName, TAnalysis* A, TVomkChart* C, bool LocalMachine) const;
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
