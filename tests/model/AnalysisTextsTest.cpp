// The result block, comment, axis unit texts and captions of an analysis, laid
// out on the recording canvas (a -35 font: lines of 43 + 3, n characters n * 35 div 2 wide).
#include "model/AnalysisObj.h"

#include "model/DWQObj.h"
#include "model/Settings.h"
#include "model/TrtTestUtil.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
// Switches the interface language and default QLocale for one scope. The constructor saves the
// language and the global UnitLabels first. The destructor restores both, but it resets the locale
// to US English rather than to the locale set before.
struct TTextEnv {
  TTextEnv(int language, QLocale locale) : FLanguage(Language()), FUnitLabels(UnitLabels) {
    SetLanguage(language);
    QLocale::setDefault(locale);
  }
  ~TTextEnv() {
    SetLanguage(FLanguage);
    UnitLabels = FUnitLabels;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  int FLanguage;
  bool FUnitLabels;
};

// Every text joined; the pieces of an indexed line follow each other.
QString AllText(const TRecordingCanvas& c) { return c.Texts().join(QLatin1Char('|')); }

// The text pieces drawn at one height (an indexed line's lowered part aside).
QString LineAt(const TRecordingCanvas& c, int y) {
  // Collects each text piece whose baseline is y, plus pieces in a font other than the canvas's
  // current one at y + 21. That is where an index lowered by half of the 43-high line lands.
  // Pieces join in drawing order, so "R", "B" and " = …" form one string again.
  QString s;
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Text))
    if (k.Points[0].Y == y || (k.Font.Height != c.Font().Height && k.Points[0].Y == y + 21)) s += k.Text;
  return s;
}
}  // namespace

// DrawTable returns the height it used and draws only when that height is nonzero: 200 for the Rb
// block, 230 for the parameter block, and 0 for the document and depth-temperature types.
// atDepthParams gives 0 as long as DepthParams is not yet set here.
TEST(AnalysisDrawTable, HeightsByType) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  const struct {
    TAnalysisType type;
    int height;
  } cases[] = {{atDocument, 0}, {atRB, 200}, {atParams, 230}, {atDepthTemp, 0}, {atDepthParams, 0}};
  for (const auto& k : cases) {
    TRecordingCanvas c;
    a.AnalysisType = k.type;
    EXPECT_EQ(a.DrawTable(&c, 100, 50, 1800), k.height) << k.type;
    EXPECT_EQ(c.Calls().empty(), k.height == 0) << k.type;
  }
  // With a 2 × 4 matrix of ones, the per-depth block reaches the same 230 as the parameter block.
  a.AnalysisType = atDepthParams;
  a.DepthParams = TMtx(2, 4, 1.0);
  TRecordingCanvas c;
  EXPECT_EQ(a.DrawTable(&c, 0, 0, 1800), 230);
}

TEST(AnalysisDrawTable, ParameterBlockGermanAndEnglish) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = atParams;
  a.Lambda = 2.345;
  a.SetNormalRhoCP(2.25e6);
  a.RadiusType = rtUser;
  a.UserRadius = 0.0625;
  a.UseRBUser = true;
  a.RBUser = 0.125;
  {
    TTextEnv env(LanguageGerman, QLocale(QLocale::German, QLocale::Germany));
    TRecordingCanvas c;
    // DrawTable takes top before left: (100, 50) puts the bold title at x 50, y 100. Each further
    // line is 46 lower (43 + 3), giving 146, 192, 238 and 284.
    EXPECT_EQ(a.DrawTable(&c, 100, 50, 1800), 230);
    const auto t = c.Calls(TCanvasOp::Text);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].Text, "Berechnungsergebnis");
    EXPECT_TRUE(t[0].Font.Bold);
    EXPECT_EQ(t[0].Points[0], (TPoint{50, 100}));
    EXPECT_FALSE(c.Font().Bold) << "the font returns to its normal style";
    // The German locale gives decimal commas: rhoCP 2.25e6 prints as 2,25 MJ and the radius of
    // 0.0625 m as 62,5 mm.
    EXPECT_EQ(LineAt(c, 146), QString::fromUtf8("Wärmeleitfähigkeit: 2,345 W / (m K)"));
    EXPECT_EQ(LineAt(c, 192), QString::fromUtf8("Vol. Wärmekapazität: 2,25 MJ/(m³K)"));
    EXPECT_EQ(LineAt(c, 238), QString::fromUtf8("Angesetzter Radius: 62,5 mm"));
    EXPECT_EQ(LineAt(c, 284), QString::fromUtf8("Angesetztes RB = 0,125 m K / W"));
    // The Rb line starts right after "Angesetztes " with its lowered index.
    bool found = false;
    for (const TCanvasCall& k : t)
      if (k.Text == "B") {
        found = true;
        // The index starts after the widths of "Angesetztes " and "R". It sits 21 below the line,
        // in the -19 font of an index.
        EXPECT_EQ(k.Points[0], (TPoint{50 + c.TextWidth("Angesetztes ") + c.TextWidth("R"), 284 + 21}));
        EXPECT_EQ(k.Font.Height, -19);
      }
    EXPECT_TRUE(found);
  }
  {
    TTextEnv env(LanguageEnglish, QLocale(QLocale::English, QLocale::UnitedKingdom));
    TRecordingCanvas c;
    a.DrawTable(&c, 0, 0, 1800);
    EXPECT_EQ(c.Texts()[0], "Calculation result");
    EXPECT_EQ(LineAt(c, 46), "Thermal conductivity: 2.345 W / (m K)");
  }
}

TEST(AnalysisDrawTable, KilowattTestPrintsFiveDecimals) {
  TTrtFixture f;
  f.Test->Unit_Power = ctKilowatt;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = atParams;
  a.Lambda = 0.00234567;
  TRecordingCanvas c;
  a.DrawTable(&c, 0, 0, 1800);
  // 0.00234567 rounds at the fifth decimal to 0.00235, and the unit reads kW because the test's
  // Unit_Power is ctKilowatt.
  EXPECT_TRUE(LineAt(c, 46).contains("0.00235 kW / (m K)")) << LineAt(c, 46).toStdString();
}

TEST(AnalysisDrawTable, RbBlock) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = atRB;
  a.UseRBUser = true;
  a.RBUser = 0.1;
  a.RBTime = 1.5;
  TRecordingCanvas c;
  // The Rb block is three lines, at 46, 92 and 138 below top 0. Its labels come in the current
  // language, while the default locale gives 1.5 with a point.
  EXPECT_EQ(a.DrawTable(&c, 0, 0, 1800), 200);
  EXPECT_EQ(LineAt(c, 46), "RB = 0.1 m K / W");
  EXPECT_EQ(LineAt(c, 92), QString::fromUtf8("Zeit bis zur 1. Umwälzung: 1.5 h"));
  EXPECT_TRUE(LineAt(c, 138).startsWith("Angesetzte Leistung:")) << LineAt(c, 138).toStdString();
}

TEST(AnalysisDrawTable, MissingResultsPrintEmpty) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  f.Test->SetTestBorehole(nullptr);  // no radius, no power per metre
  a.UseRBUser = true;
  a.RBUser = NaN;
  a.Lambda = NaN;
  for (TAnalysisType type : {atRB, atParams}) {
    a.AnalysisType = type;
    TRecordingCanvas c;
    a.DrawTable(&c, 0, 0, 1800);
    // A NaN result or a missing borehole must print as an empty value, never as nan or inf, in
    // both the Rb and the parameter block.
    EXPECT_FALSE(AllText(c).contains("nan", Qt::CaseInsensitive)) << AllText(c).toStdString();
    EXPECT_FALSE(AllText(c).contains("inf", Qt::CaseInsensitive)) << AllText(c).toStdString();
  }
  a.AnalysisType = atDepthParams;
  a.DepthParams = TMtx(2, 4, 1.0);
  a.DepthParams(1, 0) = NaN;  // a depth the fit could not determine
  TRecordingCanvas c;
  a.DrawTable(&c, 0, 0, 1800);
  EXPECT_FALSE(AllText(c).contains("nan", Qt::CaseInsensitive)) << AllText(c).toStdString();
  // One NaN in the first column leaves the averaged conductivity empty, so only the unit remains
  // after the two spaces.
  EXPECT_EQ(LineAt(c, 46), QString::fromUtf8("gemittelte Wärmeleitfähigkeit:  W / (m K)"));
}

TEST(AnalysisDrawTable, DepthMeansShownInTheTestsUnits) {
  // The per-depth parameters are SI; the labels name the test's units (kW).
  TTrtFixture f;
  f.Test->Unit_Power = ctKilowatt;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = atDepthParams;
  a.DepthParams = TMtx(2, 4);
  // Column 0 holds conductivity, 2 the volumetric heat capacity and 3 Rb. Their means 2.2, 2.2e6
  // and 0.1 print as 0.0022 kW / (m K), 2.2 MJ and 100 m K / kW.
  const double rows[2][4] = {{2.0, 10, 2.0e6, 0.08}, {2.4, 20, 2.4e6, 0.12}};
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 4; ++k) a.DepthParams(r, k) = rows[r][k];
  TRecordingCanvas c;
  EXPECT_EQ(a.DrawTable(&c, 0, 0, 1800), 230);
  EXPECT_EQ(LineAt(c, 46), QString::fromUtf8("gemittelte Wärmeleitfähigkeit: 0.0022 kW / (m K)"));
  EXPECT_EQ(LineAt(c, 92), QString::fromUtf8("gemittelte vol. Wärmekapazität: 2.2 MJ/(m³K)"));
  EXPECT_EQ(LineAt(c, 138), "gemittelter RB = 100 m K / kW");
}

TEST(AnalysisDrawComment, WrapsPlainTextAndAddsForty) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.CommentFont.SetSize(10);  // 35 high, 43 a line, 17 a character
  a.Comment = "<b>bold?</b> & <i>plain</i>";
  TRecordingCanvas c;
  c.SetBrushStyle(TBrushStyle::bsSolid);
  // 200 wide less 2 × 20: 160 holds 9 characters (157).
  EXPECT_EQ(a.DrawComment(&c, 100, 0, 200), 3 * 43 + 40);
  // Tags are drawn as plain characters. "<b>bold?</b>" and "<i>plain</i>" are 12 characters (204
  // wide) each and still get a line of their own. "&" cannot share a line with either, which gives
  // three lines.
  EXPECT_EQ(c.Texts(), (QStringList{"<b>bold?</b>", "&", "<i>plain</i>"}));
  // The text starts 20 in from the left and 20 below the top of 100. The brush is left clear
  // afterwards even though the canvas started with a solid one.
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].Points[0], (TPoint{20, 120}));
  EXPECT_EQ(c.BrushStyle(), TBrushStyle::bsClear);
  a.Comment.clear();
  TRecordingCanvas e;
  // An empty comment still takes the 40 of its two margins.
  EXPECT_EQ(a.DrawComment(&e, 0, 0, 200), 40);
}

TEST(AnalysisUnitTexts, ByTypeAndSwitches) {
  TTrtFixture f;
  TTextEnv env(LanguageGerman, QLocale(QLocale::German, QLocale::Germany));
  TAnalysis& a = *f.Test->Analysis(0);
  UnitLabels = true;
  a.AnalysisType = atParams;
  // With UnitLabels on, each text is a space and the unit in brackets; for atParams the axes show
  // hours and °C.
  EXPECT_EQ(a.TopAxisUnitText(), " [h]");
  EXPECT_EQ(a.LeftAxisUnitText(), QString::fromUtf8(" [°C]"));
  EXPECT_EQ(a.QAxisUnitText(), " [" + f.Test->StrDischarge() + "]");
  EXPECT_EQ(a.PowerAxisUnitText(), " [W]");
  EXPECT_EQ(a.RhoCPUnitTest(), QString::fromUtf8(" [MJ/m³/K]"));
  a.AnalysisType = atDepthTemp;
  // For atDepthTemp the axes swap: temperature on top, depth on the left.
  EXPECT_EQ(a.TopAxisUnitText(), QString::fromUtf8(" [°C]"));
  EXPECT_EQ(a.LeftAxisUnitText(), " [m]");
  a.AnalysisType = atDepthParams;
  EXPECT_EQ(a.TopAxisUnitText(), " [W / (m K)]");
  // Dimless blanks the top and left units but keeps the power axis unit.
  a.Dimless = true;
  EXPECT_EQ(a.TopAxisUnitText(), "");
  EXPECT_EQ(a.LeftAxisUnitText(), "");
  EXPECT_EQ(a.PowerAxisUnitText(), " [W]");
  // With UnitLabels off, every unit text is empty.
  UnitLabels = false;
  for (const QString& s : {a.TopAxisUnitText(), a.LeftAxisUnitText(), a.QAxisUnitText(), a.PowerAxisUnitText(),
                           a.RhoCPUnitTest()})
    EXPECT_EQ(s, "");
}

TEST(AnalysisCaptions, NamesAndPredicates) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  TTextEnv env(LanguageGerman, QLocale(QLocale::German, QLocale::Germany));
  a.AnalysisType = atDepthParams;
  EXPECT_EQ(a.ChartXAxisName(), QString::fromUtf8("Wärmeleitfähigkeitsachse"));
  EXPECT_EQ(a.ChartYAxisName(), "Tiefenachse");
  a.AnalysisType = atRB;
  EXPECT_EQ(a.ChartXAxisName(), "Zeitachse");
  EXPECT_EQ(a.ChartYAxisName(), "Temperaturachse");
  EXPECT_EQ(a.AnalysisLineText(), "Typkurve");
  EXPECT_EQ(a.DefaultLeftAxisCaption(), "Temperatur");
  EXPECT_EQ(a.DefaultTopAxisCaption(), "Zeit");
  EXPECT_EQ(a.MethodDescription(), "Methodenname");
  EXPECT_TRUE(a.HasModels() && a.HasTimeRange() && a.HasDefaultLeftAxisCaption());
  // Excluded periods are read by the per-depth fit alone.
  const struct {
    TAnalysisType Type;
    bool Exclude;
  } excludes[] = {{atDocument, false}, {atRB, false}, {atParams, false}, {atDepthTemp, false}, {atDepthParams, true}};
  for (const auto& k : excludes) {
    a.AnalysisType = k.Type;
    EXPECT_EQ(a.HasDataExclude(), k.Exclude) << int(k.Type);
  }
  a.AnalysisType = atRB;
  EXPECT_FALSE(a.HasDerivation());
  // English changes the type-curve label but not MethodDescription. The guard restores the saved
  // language when the scope ends.
  SetLanguage(LanguageEnglish);
  EXPECT_EQ(a.AnalysisLineText(), "Type curve");
  EXPECT_EQ(a.MethodDescription(), "Methodenname") << "a fixed text";
}
