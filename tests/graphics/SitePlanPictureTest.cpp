// The site plan as a picture: a PNG of a plan with boreholes, a background
// picture and a colour-shaded contour map, probed at the borehole marker, the
// legend and the picture's corner; and labels that read upright on the y-up
// plan.
#include "model/AnalysisObj.h"
#include "model/SitePlan.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/SitePlanProject.h"

#include <QTemporaryDir>
#include <utility>
#include <gtest/gtest.h>

namespace {

bool Greenish(const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }
bool Yellowish(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 120; }
bool Bluish(const QColor& c) { return c.blue() > 200 && c.red() < 120 && c.green() < 120; }
bool Ink(const QColor& c) { return c.red() + c.green() + c.blue() < 300; }

// A plan 1000 × 800 (0.1 mm) at 1 : 5000, 500 m × 400 m from the origin, over
// a picture of 400 × 300 pixels (one a metre) with a green top-left corner of
// 40 × 30 pixels: on the page it covers (0, 0) .. (800, 600).
void SetUpPlan(TProject& p) {
  p.MapXOrigin = 0;
  p.MapYOrigin = 0;
  p.MapWidth = 1000;
  p.MapHeight = 800;
  p.MapScale = 5000;
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) img.setPixelColor(x, y, QColor(0, 160, 0));
  SetMapPicture(p, img);
}

}  // namespace

TEST(SitePlanPicture, PngOfBoreholesPictureAndShadedContourMap) {
  TProject p;
  SetUpPlan(p);
  p.MapSymbolColor = clRed;
  PlaceWells(p, {{"B1", 450, 350}, {"B2", 100, 250}});
  // A 3 × 3 grid over the plan whose values rise to the right, shaded from
  // yellow to blue with the legend below.
  TVomkColorShadedContourMap& m = *p.ContourMap;
  p.ContourDWQ = p.ActiveTest;
  p.ContourAnalysis = p.ActiveTest->ActivAnalysis;
  m.ShowColors = true;
  m.ShowContours = true;
  m.MinColor = clYellow;
  m.MaxColor = clBlue;
  m.LegendPos = TLegendPos::lpBottom;
  m.X.assign(3, 0);
  m.Y.assign(3, 0);
  m.Data.Size(3, 3);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) m.Data(j, i) = i;
  p.PrepareContourMap();

  QTemporaryDir dir;
  const QString name = dir.filePath("plan.png");
  TPromptsGuard prompts;
  ASSERT_TRUE(p.SaveMapAsPNG(name));
  const QImage png(name);
  ASSERT_EQ(png.size(), QSize(1000, 800));
  // Page (x, y) is pixel (x, 800 − y).
  // Borehole B1 at page (900, 700): its red fill beside the cross hairs.
  EXPECT_EQ(png.pixelColor(895, 95), QColor(Qt::red));
  EXPECT_EQ(png.pixelColor(905, 105), QColor(Qt::red));
  // The picture's green corner lies at the top left of the picture (page
  // y 540 .. 600), shaded translucently, not at its bottom.
  EXPECT_TRUE(Greenish(png.pixelColor(20, 215))) << png.pixelColor(20, 215).name().toStdString();
  EXPECT_FALSE(Greenish(png.pixelColor(20, 785))) << png.pixelColor(20, 785).name().toStdString();
  EXPECT_FALSE(Greenish(png.pixelColor(120, 215)));
  // The legend bar, page x 200 .. 800 and y 150 .. 200, runs from yellow to blue, opaque.
  EXPECT_TRUE(Yellowish(png.pixelColor(205, 625))) << png.pixelColor(205, 625).name().toStdString();
  EXPECT_TRUE(Bluish(png.pixelColor(795, 625))) << png.pixelColor(795, 625).name().toStdString();
  // Beyond the picture the cells are painted opaque: page x 950 lies in the
  // right column of cells, near the blue end.
  const QColor right = png.pixelColor(950, 300);
  EXPECT_GT(right.blue(), right.red()) << right.name().toStdString();
}

TEST(SitePlanPicture, LabelsReadUpright) {
  TProject p;
  SetUpPlan(p);
  p.ClearMapImage();
  p.MapFont.SetSize(20);
  PlaceWells(p, {{"T", 250, 200}});
  QImage b;
  ASSERT_TRUE(p.DrawMapToBitmap(&b));
  // The label's box starts at page (500 + 20, 400 + 20): pixel row 380, from
  // where an upright text runs downwards on the picture. The bar of a "T" is
  // its widest row and lies at the top of its ink.
  int firstInk = -1, lastInk = -1, widestRow = -1, widest = 0;
  for (int y = 370; y < 460; ++y) {
    int n = 0;
    for (int x = 528; x < 600; ++x) n += Ink(b.pixelColor(x, y)) ? 1 : 0;
    if (n == 0) continue;
    if (firstInk < 0) firstInk = y;
    lastInk = y;
    if (n > widest) {
      widest = n;
      widestRow = y;
    }
  }
  ASSERT_GE(firstInk, 380);
  ASSERT_GT(lastInk, firstInk + 10);
  EXPECT_LT(widestRow, firstInk + (lastInk - firstInk) / 4) << firstInk << " " << widestRow << " " << lastInk;
}

TEST(SitePlanPicture, LegendCaptionInTheInterfaceLanguage) {
  TProject p;
  SetUpPlan(p);
  TVomkColorShadedContourMap& m = *p.ContourMap;
  m.ShowColors = true;
  m.X = {0, 500, 1000};
  m.Y = {0, 400, 800};
  p.ActiveTest->Unit_L = ctMeter;
  const int language = Language();
  for (const auto& [offset, caption] :
       {std::pair{LanguageGerman, "Absenkung [m]"}, std::pair{LanguageEnglish, "Drawdown [m]"}}) {
    SetLanguage(offset);
    TRecordingCanvas c;
    DrawSitePlan(p, &c);
    EXPECT_TRUE(c.Texts().contains(QString::fromUtf8(caption))) << c.Texts().join('|').toStdString();
  }
  SetLanguage(language);
}

// The legend reads the values as the grid was filled: a field of λ keeps its
// caption and its numbers while the tests are unticked, until the map is
// prepared again, which leaves no field and so no legend.
TEST(SitePlanPicture, TheLegendReadsTheValuesAsTheGridWasFilled) {
  const int language = Language();
  SetLanguage(LanguageEnglish);
  TProject p;
  SetUpPlan(p);
  p.ClearMapImage();
  PlaceWells(p, {{"A", 100, 200}, {"B", 400, 200}});
  for (int t = 0; t < 2; ++t) {
    TAnalysis* a = p.Test(t)->ActivAnalysis;
    a->AnalysisType = atParams;
    a->SetNormalLambda(2.0 + t);
  }
  p.ActiveTest->Unit_L = ctMillimeter;
  p.ContourDWQ = p.ActiveTest;
  p.ContourAnalysis = p.ActiveTest->ActivAnalysis;
  TVomkColorShadedContourMap& m = *p.ContourMap;
  m.ShowColors = true;
  m.X.assign(3, 0);
  m.Y.assign(3, 0);
  p.PrepareContourMap();
  for (int t = 0; t < 2; ++t) p.Test(t)->ShowInMap = false;

  const QString lambda = QString::fromUtf8("Thermal conductivity λ [W/(m K)]");
  TRecordingCanvas c;
  DrawSitePlan(p, &c);
  const QStringList texts = c.Texts();
  EXPECT_TRUE(texts.contains(lambda)) << texts.join('|').toStdString();
  EXPECT_FALSE(texts.contains(QStringLiteral("Drawdown [mm]")));
  for (const QString& t : texts) {
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) {
      EXPECT_LT(v, 10) << "a λ of " << v;
    }
  }

  p.PrepareContourMap();
  TRecordingCanvas after;
  DrawSitePlan(p, &after);
  EXPECT_FALSE(after.Texts().contains(lambda));
  EXPECT_FALSE(after.Texts().contains(QStringLiteral("Drawdown [mm]")));
  SetLanguage(language);
}
