// Appearance presets: what a preset holds, replacing and deleting presets, the
// machine's presets, and names and values that must not be taken.
#include "graphics/AnalysisAppearance.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "model/AnalysisObj.h"
#include "platform/core/Errors.h"
#include "platform/core/SettingsStore.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Presets are stored under this key. In the raw INI file each one becomes the group
// "AnalysisAppearance/<name>".
const QString kKey = SettingsKey + QStringLiteral("\\AnalysisAppearance");

// A look that differs from the defaults in every item a preset holds.
void MakeLook(TAnalysis& a, TVomkChart& c) {
  a.ViewData = true;
  a.ViewTypecurve = false;
  a.ViewDataDerivation = true;
  a.ViewTypecurveDerivation = true;
  a.MarkerSize = 12;
  a.LineWidth = 3;
  a.LeftAxisText = QStringLiteral("ΔT [K]");
  a.TopAxisText = QStringLiteral("ln(t)");
  c.SetChartWidth(1800);
  c.SetChartWidthAuto(true);
  c.SetChartHeight(1200);
  c.SetChartHeightAuto(true);
  c.SetMarginLeft(150);
  c.SetMarginTop(80);
  c.SetMarginRight(60);
  c.SetMarginBottom(220);
  c.SetLegendPosition(akRight);
  c.SetLegendVisible(true);
  c.LegendFont().SetFontName(QStringLiteral("Liberation Serif"));
  c.LegendFont().SetBold(true);
  // Both axes get the same settings. The casts give the initializer list a single pointer type.
  for (TVomkAxis* axis : {static_cast<TVomkAxis*>(c.LeftAxis()), static_cast<TVomkAxis*>(c.TopAxis())}) {
    axis->SetMinAuto(false);
    axis->SetMin(0.5);
    axis->SetMaxAuto(false);
    axis->SetMax(2500.25);
    axis->SetLog(true);
    axis->SetShowLabels(false);
    axis->Font().SetSize(14);
    axis->CaptionFont().SetItalic(true);
    axis->SetLabelFormat(QStringLiteral("0.00E-0"));
    axis->SetSegmentCount(7);
    axis->SetMainGrid(true);
  }
}

void ExpectSameLook(const TAnalysis& a, const TVomkChart& c, const TAnalysis& wa, const TVomkChart& wc) {
  EXPECT_EQ(a.ViewData, wa.ViewData);
  EXPECT_EQ(a.ViewTypecurve, wa.ViewTypecurve);
  EXPECT_EQ(a.ViewDataDerivation, wa.ViewDataDerivation);
  EXPECT_EQ(a.ViewTypecurveDerivation, wa.ViewTypecurveDerivation);
  EXPECT_EQ(a.MarkerSize, wa.MarkerSize);
  EXPECT_EQ(a.LineWidth, wa.LineWidth);
  EXPECT_EQ(a.LeftAxisText, wa.LeftAxisText);
  EXPECT_EQ(a.TopAxisText, wa.TopAxisText);
  EXPECT_EQ(c.ChartWidth(), wc.ChartWidth());
  EXPECT_EQ(c.ChartWidthAuto(), wc.ChartWidthAuto());
  EXPECT_EQ(c.ChartHeight(), wc.ChartHeight());
  EXPECT_EQ(c.ChartHeightAuto(), wc.ChartHeightAuto());
  EXPECT_EQ(c.MarginLeft(), wc.MarginLeft());
  EXPECT_EQ(c.MarginTop(), wc.MarginTop());
  EXPECT_EQ(c.MarginRight(), wc.MarginRight());
  EXPECT_EQ(c.MarginBottom(), wc.MarginBottom());
  EXPECT_EQ(c.LegendPosition(), wc.LegendPosition());
  EXPECT_EQ(c.LegendVisible(), wc.LegendVisible());
  EXPECT_EQ(c.LegendFont(), wc.LegendFont());
  // The left and top axes are compared in pairs, each against its counterpart in the expected
  // chart.
  const std::pair<const TVomkAxis*, const TVomkAxis*> axes[] = {{c.LeftAxis(), wc.LeftAxis()},
                                                                {c.TopAxis(), wc.TopAxis()}};
  for (const auto& [x, w] : axes) {
    EXPECT_EQ(x->Log(), w->Log());
    EXPECT_EQ(x->MinAuto(), w->MinAuto());
    EXPECT_EQ(x->Min(), w->Min());
    EXPECT_EQ(x->MaxAuto(), w->MaxAuto());
    EXPECT_EQ(x->Max(), w->Max());
    EXPECT_EQ(x->ShowLabels(), w->ShowLabels());
    EXPECT_EQ(x->Font(), w->Font());
    EXPECT_EQ(x->CaptionFont(), w->CaptionFont());
    EXPECT_EQ(x->LabelFormat(), w->LabelFormat());
    EXPECT_EQ(x->SegmentCount(), w->SegmentCount());
    EXPECT_EQ(x->MainGrid(), w->MainGrid());
  }
}

// Members are built in declaration order and destroyed in reverse. Settings therefore exists
// before Presets is built on kKey and outlives it.
class AppearancePresets : public ::testing::Test {
protected:
  TSettingsGuard Settings;
  TAnalysisAppearance Presets{kKey};
};

}  // namespace

TEST_F(AppearancePresets, SavedLookIsAppliedToAnotherAnalysis) {
  TAnalysis a(nullptr), b(nullptr);
  TVomkChart c, d;
  MakeLook(a, c);
  ASSERT_TRUE(Presets.SaveSettings("Bericht", &a, &c));
  {
    // Read as raw INI, the user file shows the stored form: the legend position akRight is saved
    // as the number 2, booleans as "1" and doubles in plain decimal.
    QSettings raw(UserSettingsFile(), QSettings::IniFormat);
    raw.beginGroup("AnalysisAppearance/Bericht");
    EXPECT_EQ(raw.value("ChartLegendPosition").toString(), QStringLiteral("2"));
    EXPECT_EQ(raw.value("LeftAxisCaption").toString(), QStringLiteral("ΔT [K]"));
    EXPECT_EQ(raw.value("LeftAxisMax").toString(), QStringLiteral("2500.25"));
    EXPECT_EQ(raw.value("TopAxisLog").toString(), QStringLiteral("1"));
    EXPECT_EQ(raw.value("LegendFontName").toString(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(raw.value("TopAxisCaptionItalic").toString(), QStringLiteral("1"));
    EXPECT_EQ(raw.value("LeftAxisFontSize").toString(), QStringLiteral("14"));
    EXPECT_EQ(raw.value("MarkerSize").toString(), QStringLiteral("12"));
  }
  ASSERT_TRUE(Presets.ReadSettings("Bericht", &b, &d, false));
  ExpectSameLook(b, d, a, c);

  QStringList names;
  Presets.GetSettingsNames(names);
  EXPECT_EQ(names, QStringList{"Bericht"});
  // A null analysis or chart makes saving and reading return false.
  EXPECT_FALSE(Presets.SaveSettings("x", nullptr, &c));
  EXPECT_FALSE(Presets.SaveSettings("x", &a, nullptr));
  EXPECT_FALSE(Presets.ReadSettings("Bericht", &b, nullptr, false));
}

// A missing preset changes nothing; a missing value keeps the current one.
TEST_F(AppearancePresets, MissingPresetOrValueKeepsTheCurrentLook) {
  TAnalysis a(nullptr), b(nullptr), wb(nullptr);
  TVomkChart c, d, wd;
  MakeLook(a, c);
  ASSERT_TRUE(Presets.SaveSettings("P", &a, &c));
  // An unknown preset returns false, and b and d still match freshly built objects.
  EXPECT_FALSE(Presets.ReadSettings("Q", &b, &d, false));
  ExpectSameLook(b, d, wb, wd);

  {
    TSettingsIniFile ini(kKey);
    // Deleting three keys simulates a preset written without them.
    ini.DeleteKey("P", "ChartWidth");
    ini.DeleteKey("P", "LeftAxisCaption");
    ini.DeleteKey("P", "TopAxisFontSize");
    ini.UpdateFile();
  }
  ASSERT_TRUE(Presets.ReadSettings("P", &b, &d, false));
  // ChartWidth keeps d's 1000, the default of a new chart, while ChartHeight still reads 1200 from
  // the preset.
  EXPECT_EQ(d.ChartWidth(), 1000);
  EXPECT_EQ(b.LeftAxisText, wb.LeftAxisText);
  EXPECT_EQ(d.TopAxis()->Font().Size(), wd.TopAxis()->Font().Size());
  EXPECT_EQ(d.ChartHeight(), 1200);
  EXPECT_EQ(b.TopAxisText, QStringLiteral("ln(t)"));
}

// Saving under an existing name replaces the whole section.
TEST_F(AppearancePresets, SavingReplacesTheWholePresetAndDeleteRemovesIt) {
  TAnalysis a(nullptr);
  TVomkChart c;
  ASSERT_TRUE(Presets.SaveSettings("P", &a, &c));
  {
    TSettingsIniFile ini(kKey);
    // A stale key and a subsection are added to the preset by hand.
    ini.WriteString("P", "Stale", "1");
    ini.WriteString("P\\Sub", "Deep", "1");
    ini.UpdateFile();
  }
  ASSERT_TRUE(Presets.SaveSettings("P", &a, &c));
  TSettingsIniFile ini(kKey);
  EXPECT_FALSE(ini.ValueExists("P", "Stale"));
  EXPECT_FALSE(ini.SectionExists("P\\Sub"));
  EXPECT_TRUE(ini.ValueExists("P", "TopAxisMainGrid"));

  ASSERT_TRUE(Presets.SaveSettings("Q", &a, &c));
  // Deleting a name that was never saved also returns true.
  EXPECT_TRUE(Presets.DeleteSetting("P"));
  EXPECT_TRUE(Presets.DeleteSetting("never there"));
  QStringList names;
  Presets.GetSettingsNames(names);
  EXPECT_EQ(names, QStringList{"Q"});
}

TEST_F(AppearancePresets, MachinePresetsOnlyWithLocalMachine) {
  TAnalysis a(nullptr), b(nullptr);
  TVomkChart c, d;
  MakeLook(a, c);
  ASSERT_TRUE(Presets.SaveSettings("Firma", &a, &c));
  // Move the user's preset to the machine's file.
  QDir().mkpath(QFileInfo(MachineSettingsFile()).absolutePath());
  ASSERT_TRUE(QFile::rename(UserSettingsFile(), MachineSettingsFile()));
  // With the last argument false the moved preset is not found, and with true it is read from the
  // machine's file.
  EXPECT_FALSE(Presets.ReadSettings("Firma", &b, &d, false));
  ASSERT_TRUE(Presets.ReadSettings("Firma", &b, &d, true));
  ExpectSameLook(b, d, a, c);

  TAnalysis e(nullptr);
  TVomkChart f;
  ASSERT_TRUE(Presets.SaveSettings("Eigen", &e, &f));
  // A preset saved later to the user's file is not found with true, which reads the machine's
  // presets.
  EXPECT_FALSE(Presets.ReadSettings("Eigen", &b, &d, true));
}

// Names that would nest a section or name none are refused; nothing is written.
TEST_F(AppearancePresets, NamesThatAreNoSectionAreRefused) {
  TAnalysis a(nullptr);
  TVomkChart c;
  ASSERT_TRUE(Presets.SaveSettings("Keep", &a, &c));
  for (const char* name : {"", "  ", "a/b", "a\\b", "/", "\\"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TAnalysisAppearance::IsValidSettingsName(name));
    EXPECT_THROW(Presets.SaveSettings(name, &a, &c), EInvalidArgument);
    EXPECT_FALSE(Presets.ReadSettings(name, &a, &c, false));
    EXPECT_FALSE(Presets.DeleteSetting(name));
  }
  QStringList names;
  Presets.GetSettingsNames(names);
  EXPECT_EQ(names, QStringList{"Keep"});
  // Spaces, dots, non-ASCII letters and INI-special characters are accepted. Together with Keep
  // that makes five names.
  for (const char* name : {"Bericht 2024", "a.b", "ÄÖÜ ß", "[x]=1;%"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Presets.SaveSettings(name, &a, &c));
    EXPECT_TRUE(Presets.ReadSettings(name, &a, &c, false));
  }
  names.clear();
  Presets.GetSettingsNames(names);
  EXPECT_EQ(names.size(), 5);
  EXPECT_TRUE(names.contains("[x]=1;%"));
}

// Hand-edited values that no chart can take keep the current ones.
TEST_F(AppearancePresets, DamagedValuesKeepTheCurrentLook) {
  {
    TSettingsIniFile ini(kKey);
    // Each value written here is one no chart can take. ReadSettings must skip it and keep the
    // current value.
    for (const char* v : {"ChartWidth", "ChartHeight"}) ini.WriteString("P", v, "0");
    ini.WriteString("P", "ChartMarginLeft", "-5");
    ini.WriteString("P", "ChartMarginTop", "zehn");
    ini.WriteString("P", "ChartLegendPosition", "7");
    ini.WriteString("P", "MarkerSize", "-1");
    ini.WriteString("P", "LeftAxisMin", "nan");
    ini.WriteString("P", "LeftAxisMax", "1e999");
    ini.WriteString("P", "LeftAxisSegments", "0");
    ini.WriteString("P", "TopAxisMin", "0");
    ini.WriteString("P", "TopAxisLog", "1");
    ini.UpdateFile();
  }
  TAnalysis a(nullptr), wa(nullptr);
  TVomkChart c, wc;
  a.MarkerSize = wa.MarkerSize = 8;
  ASSERT_TRUE(Presets.ReadSettings("P", &a, &c, false));
  // Zero sizes keep 1000, and the negative and non-numeric margins keep 100. Legend position 7
  // keeps akBottom, marker size -1 keeps 8, and "nan" and "1e999" (which overflows to infinity)
  // keep the axis range. Zero segments keep 5.
  EXPECT_EQ(c.ChartWidth(), 1000);
  EXPECT_EQ(c.ChartHeight(), 1000);
  EXPECT_EQ(c.MarginLeft(), 100);
  EXPECT_EQ(c.MarginTop(), 100);
  EXPECT_EQ(c.LegendPosition(), akBottom);
  EXPECT_EQ(a.MarkerSize, 8);
  EXPECT_EQ(c.LeftAxis()->Min(), wc.LeftAxis()->Min());
  EXPECT_EQ(c.LeftAxis()->Max(), wc.LeftAxis()->Max());
  EXPECT_EQ(c.LeftAxis()->SegmentCount(), 5);
  // A logarithmic axis whose stored range starts at 0 gets a range it can show.
  EXPECT_TRUE(c.TopAxis()->Log());
  EXPECT_TRUE(c.TopAxis()->LogRangeValid());
}
