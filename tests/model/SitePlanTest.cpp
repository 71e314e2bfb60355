// The site plan: conversions between world, page and picture, the scale that
// fits the shown boreholes, the drawing of symbols, labels, axes and picture,
// the contour preparation, the bitmap and PNG, and the shapefile exports read
// back with shapelib.
#include "model/AnalysisObj.h"
#include "model/SitePlan.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/RecordingCanvas.h"
#include "support/SitePlanProject.h"
#include "support/SmallFileSystem.h"
#include "support/TestUtil.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <shapefil.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A plan 1000 × 800 (0.1 mm) at the scale 1 : 1000: 100 m × 80 m from the origin.
void SetPlan(TProject& p, double x0 = 0, double y0 = 0, int w = 1000, int h = 800, int scale = 1000) {
  p.MapXOrigin = x0;
  p.MapYOrigin = y0;
  p.MapWidth = w;
  p.MapHeight = h;
  p.MapScale = scale;
}

// The plan of SetPlan with one borehole "B1" in the given symbol colour.
std::unique_ptr<TProject> OneWellPlan(TColor AColor, double x, double y) {
  auto p = std::make_unique<TProject>();
  SetPlan(*p);
  p->MapSymbolColor = AColor;
  PlaceWells(*p, {{"B1", x, y}});
  return p;
}

std::vector<TCanvasCall> Drawn(TProject& p, TCanvasOp op) {
  TRecordingCanvas c;
  DrawSitePlan(p, &c);
  return c.Calls(op);
}

QStringList FilesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

}  // namespace

// ---------------------------------------------------------------- conversions

TEST(SitePlanFrame, WorldToPageAndBack) {
  const struct {
    double x0, y0;
    int w, h, scale;
    double wx, wy;
    int px, py;
  } cases[] = {
      {0, 0, 1000, 800, 1000, 50, 40, 500, 400},        // 100 m × 80 m
      {0, 0, 1000, 800, 1000, 100, 80, 1000, 800},      // the far corner
      {0, 0, 1000, 800, 1000, 0.25, 0.75, 2, 8},        // halves to even: 2.5 → 2, 7.5 → 8
      {-12.5, 100, 1700, 2500, 2500, -12.5, 100, 0, 0},  // origin of the autoscale example
      {-12.5, 100, 1700, 2500, 2500, 412.5, 725, 1700, 2500},
      {0, 0, 1000, 800, 1000, -10, -8, -100, -80},       // beyond the plan
  };
  for (const auto& c : cases) {
    const TSitePlanFrame f(c.x0, c.y0, c.w, c.h, c.scale);
    EXPECT_EQ(f.WorldToPageX(c.wx), c.px) << c.wx;
    EXPECT_EQ(f.WorldToPageY(c.wy), c.py) << c.wy;
    EXPECT_NEAR(f.PageToWorldX(c.px), c.x0 + (c.px * c.scale / 10000.0), 1e-9);
    EXPECT_NEAR(f.PageToWorldY(c.py), c.y0 + (c.py * c.scale / 10000.0), 1e-9);
  }
  const TSitePlanFrame f(0, 0, 1000, 800, 1000);
  EXPECT_DOUBLE_EQ(f.ExtentX(), 100);
  EXPECT_DOUBLE_EQ(f.ExtentY(), 80);
  EXPECT_EQ(f.WorldToPageX(kNaN), 0);
}

TEST(SitePlanFrame, PlanWithoutSizeIsNeverDividedBy) {
  for (const auto& [w, h] : {std::pair{0, 800}, std::pair{1000, 0}, std::pair{-5, -5}}) {
    TProject p;
    SetPlan(p, 10, 20, w, h, 1000);
    double wx = kNaN, wy = kNaN;
    p.GetMapCoordinates(QPoint(500, 400), wx, wy);
    EXPECT_TRUE(std::isfinite(wx) && std::isfinite(wy)) << w << " " << h;
    EXPECT_DOUBLE_EQ(wx, 10 + 50);
    EXPECT_DOUBLE_EQ(wy, 20 + 40);
    const TSitePlanFrame f(p);
    EXPECT_EQ(f.WorldToPageX(30), 0);
    TPoint pt;
    EXPECT_FALSE(f.SymbolPoint(30, 40, pt));
    QImage b(5, 5, QImage::Format_RGB32);
    EXPECT_FALSE(p.DrawMapToBitmap(&b));
    p.AutoscaleMap();
    p.PrepareContourMap();
    TRecordingCanvas c;
    DrawSitePlan(p, &c);
    EXPECT_TRUE(c.Calls().empty());
  }
}

TEST(SitePlanFrame, GetMapCoordinatesFollowsTheScale) {
  TProject p;
  SetPlan(p, 5, 15);
  double wx = 0, wy = 0;
  p.GetMapCoordinates(QPoint(250, 400), wx, wy);
  EXPECT_DOUBLE_EQ(wx, 30);
  EXPECT_DOUBLE_EQ(wy, 55);
}

TEST(SitePlanFrame, WorldToPicture) {
  // A picture of 800 × 600 pixels over (0, 0) .. (800, 600) m.
  const struct {
    double v;
    double lo, hi;
    int size;
    int col, row;
  } cases[] = {
      {0, 0, 800, 800, 0, 800},          // rows count from the top: the bottom edge is row "size"
      {100, 0, 800, 800, 100, 700},
      {800, 0, 800, 800, 800, 0},
      {0.5, 0, 800, 800, 0, 800},        // halves to even
      {1.5, 0, 800, 800, 2, 798},
      {900, 0, 800, 800, 900, 0},        // above the picture: a negative row gives 0
      {50, 0, 400, 800, 100, 700},       // two pixels a metre
      {kNaN, 0, 800, 800, 0, 0},          // arithmetic errors give 0
      {kInf, 0, 800, 800, 0, 0},
      {100, 50, 50, 800, 0, 0},          // an empty extent
      {1e300, 0, 1, 800, 0, 0},          // beyond the integers
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorldToPictureCol(c.v, c.size, c.lo, c.hi), c.col) << c.v << " " << c.lo << " " << c.hi;
    EXPECT_EQ(WorldToPictureRow(c.v, c.size, c.lo, c.hi), c.row) << c.v << " " << c.lo << " " << c.hi;
  }
}

// ---------------------------------------------------------------- scale

TEST(SitePlanScale, NextValueOfTheSeries) {
  const struct {
    double s, next;
  } cases[] = {{350 * 10000.0 / 1500, 2500}, {500, 500}, {1000, 1000}, {1001, 2000}, {8, 10},  {7.5, 7.5},
               {0.3, 0.5},                   {2.4, 2.5}, {5.5, 7.5},   {7600, 10000}, {0, 0},  {-3, 0},
               {kNaN, 0},                     {kInf, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NextMapScale(c.s), c.next) << c.s;
}

TEST(SitePlanScale, AutoscaleFitsTheShownBoreholes) {
  const struct {
    const char* what;
    std::vector<TWellPlace> wells;
    int w, h;
    int scale;
    double x0, y0;
  } cases[] = {
      {"two wells", {{"A", 0, 0}, {"B", 350, 120}}, 1700, 2500, 2500, -12.5, -12.5},
      {"one well", {{"A", 10, 20}}, 100, 100, 1000, 5, 15},
      {"one well with a NaN neighbour", {{"A", 10, 20}, {"B", 500, kNaN}}, 100, 100, 1000, 5, 15},
      {"coincident wells", {{"A", 10, 20}, {"B", 10, 20}}, 100, 100, 1000, 5, 15},
      {"wells 1 mm apart", {{"A", 10, 20}, {"B", 10.001, 20}}, 100, 100, 1, 10 - 0.005, 20 - 0.005},
      {"wells 1 cm apart", {{"A", 10, 20}, {"B", 10.01, 20}}, 100, 100, 1, 10 - 0.005, 20 - 0.005},
  };
  for (const auto& c : cases) {
    TProject p;
    SetPlan(p, 0, 0, c.w, c.h, 1000);
    PlaceWells(p, c.wells);
    p.AutoscaleMap();
    EXPECT_EQ(p.MapScale, c.scale) << c.what;
    EXPECT_NEAR(p.MapXOrigin, c.x0, 1e-9) << c.what;
    EXPECT_NEAR(p.MapYOrigin, c.y0, 1e-9) << c.what;
  }
}

TEST(SitePlanScale, NoShownBoreholeChangesNothing) {
  TProject p;
  SetPlan(p, 3, 4);
  PlaceWells(p, {{"A", 10, 20}});
  p.ActiveTest->ShowInMap = false;
  p.AutoscaleMap();
  EXPECT_EQ(p.MapScale, 1000);
  EXPECT_EQ(p.MapXOrigin, 3);
  EXPECT_EQ(p.MapYOrigin, 4);
}

// ---------------------------------------------------------------- drawing

TEST(SitePlanDraw, BoreholeSymbolAndLabel) {
  auto owned = OneWellPlan(clLime, 50.09, 40.09);
  TProject& p = *owned;
  TRecordingCanvas c;
  DrawSitePlan(p, &c);
  // Truncated, not rounded: 500.9 → 500.
  const auto ellipses = c.Calls(TCanvasOp::Ellipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0].Points, (std::vector<TPoint>{{485, 385}, {515, 415}}));
  EXPECT_EQ(ellipses[0].BrushColor, clLime);
  EXPECT_EQ(ellipses[0].PenColor, clBlack);
  EXPECT_EQ(ellipses[0].PenWidth, 3);
  const auto lines = c.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{475, 400}, {525, 400}}));
  EXPECT_EQ(lines[1].Points, (std::vector<TPoint>{{500, 375}, {500, 425}}));
  const auto texts = c.Calls(TCanvasOp::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "B1");
  EXPECT_EQ(texts[0].Points.front(), (TPoint{520, 420}));
  EXPECT_EQ(texts[0].BrushStyle, TBrushStyle::bsSolid);
  EXPECT_EQ(texts[0].BrushColor, clWhite);
  EXPECT_TRUE(texts[0].Font.Bold);

  p.MapDeleteBackground = false;
  EXPECT_EQ(Drawn(p, TCanvasOp::Text).at(0).BrushStyle, TBrushStyle::bsClear);
}

TEST(SitePlanDraw, WhichBoreholesAreDrawn) {
  TProject p;
  SetPlan(p);
  // On the edges, off the plan, without a place, and one well of two shown tests.
  PlaceWells(p, {{"edge", 100, 80}, {"left", -0.05, 40}, {"off", -1, 40}, {"high", 50, 80.2}, {"nan", kNaN, 40}});
  auto* shared = dynamic_cast<TDWQ*>(p.CreateDWQ());
  shared->ShowInMap = true;
  shared->SetTestBorehole(dynamic_cast<TBorehole*>(p.Wells->Item(0)));
  auto* hidden = dynamic_cast<TDWQ*>(p.CreateDWQ());
  hidden->ShowInMap = false;
  hidden->SetTestBorehole(dynamic_cast<TBorehole*>(p.Wells->Item(0)));
  TRecordingCanvas c;
  DrawSitePlan(p, &c);
  // "left" lies at page x −0.5, which truncates to 0 and is drawn.
  EXPECT_EQ(c.Texts(), (QStringList{"edge", "left", "edge"}));
}

TEST(SitePlanDraw, AxesTickEvery25MillimetresInTheMapUnit) {
  TProject p;
  SetPlan(p, 100, 200);
  p.ContourMap->AxisLabels = true;
  p.ActiveTest->Unit_LMap = ctCentimeter;
  TRecordingCanvas c;
  DrawSitePlan(p, &c);
  const QStringList texts = c.Texts();
  // Bottom: page x 0, 250, 500, 750 are 100, 125, 150, 175 m; right: y 0, 250, 500, 750.
  EXPECT_EQ(texts.mid(0, 4), (QStringList{"10000", "12500", "15000", "17500"}));
  EXPECT_TRUE(texts.at(4).startsWith("[") && texts.at(4).endsWith("]")) << texts.at(4).toStdString();
  EXPECT_EQ(texts.mid(5), (QStringList{"20000", "22500", "25000", "27500"}));
  const auto lines = c.Calls(TCanvasOp::Line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{0, 0}, {1000, 0}}));
  EXPECT_EQ(lines[1].Points, (std::vector<TPoint>{{0, 0}, {0, -10}}));
  const auto calls = c.Calls(TCanvasOp::Text);
  // Labels below the ticks are centred on them; labels at the right edge centred on theirs.
  EXPECT_EQ(calls[1].Points.front().Y, -10);
  EXPECT_EQ(calls[1].Points.front().X + c.TextWidth("12500") / 2, 250);
  EXPECT_EQ(calls[4].Points.front(), (TPoint{1030, -10}));
  EXPECT_EQ(calls[6].Points.front().X, 1020);
  EXPECT_GT(calls[6].Points.front().Y, 250);

  p.ContourMap->AxisLabels = false;
  EXPECT_TRUE(Drawn(p, TCanvasOp::Text).empty());
}

TEST(SitePlanDraw, PictureShowsTheVisiblePartOfTheBitmap) {
  TProject p;
  QImage img(800, 600, QImage::Format_RGB32);
  img.fill(Qt::white);
  SetMapPicture(p, img);
  // 100 m × 80 m from (100, 100): columns 100 .. 200, rows 420 .. 500.
  SetPlan(p, 100, 100);
  auto images = Drawn(p, TCanvasOp::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Points, (std::vector<TPoint>{{0, 0}, {1000, 800}}));
  EXPECT_EQ(images[0].ImageSize, QSize(100, 80));
  // The plan reaches beyond the picture's right edge: only its part is drawn.
  SetPlan(p, 750, 0);
  images = Drawn(p, TCanvasOp::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Points, (std::vector<TPoint>{{0, 0}, {500, 800}}));
  EXPECT_EQ(images[0].ImageSize, QSize(50, 80));
  // Off the picture, hidden, or under a colour-shaded map: not drawn.
  SetPlan(p, 900, 0);
  EXPECT_TRUE(Drawn(p, TCanvasOp::Image).empty());
  SetPlan(p, 100, 100);
  p.MapShowImage = false;
  EXPECT_TRUE(Drawn(p, TCanvasOp::Image).empty());
  p.MapShowImage = true;
  p.ContourMap->ShowColors = true;
  EXPECT_TRUE(Drawn(p, TCanvasOp::Image).empty());
}

TEST(SitePlanDraw, MetafilePictureIsAPlaceholder) {
  TProject p;
  SetPlan(p);
  p.MapImage = CreateGraphicOfType(3);
  p.MapFileFormat = 3;
  p.MapBMP = QImage();
  p.MapImgXMax = 50;
  p.MapImgYMax = 40;
  TRecordingCanvas c;
  DrawSitePlan(p, &c);
  EXPECT_TRUE(c.Calls(TCanvasOp::Image).empty());
  const auto rects = c.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].Points, (std::vector<TPoint>{{0, 0}, {500, 400}}));
}

// ---------------------------------------------------------------- bitmap and PNG

TEST(SitePlanBitmap, FilledWhiteAndUpright) {
  TProject p;
  // One pixel a metre: the plan shows the picture 1 : 1.
  QImage img(800, 600, QImage::Format_RGB32);
  img.fill(Qt::white);
  img.setPixelColor(0, 0, Qt::red);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) img.setPixelColor(x, y, Qt::red);
  SetMapPicture(p, img);
  SetPlan(p, 0, 0, 800, 600, 10000);
  QImage b(3, 3, QImage::Format_RGB32);
  b.fill(Qt::black);
  ASSERT_TRUE(p.DrawMapToBitmap(&b));
  ASSERT_EQ(b.size(), QSize(800, 600));
  // The red corner of the picture is at the top left, not mirrored to the bottom.
  EXPECT_EQ(b.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(b.pixelColor(10, 590), QColor(Qt::white));
  EXPECT_EQ(b.pixelColor(790, 10), QColor(Qt::white));

  // Without a picture every pixel the plan leaves is white, whatever B held.
  p.ClearMapImage();
  b = QImage(3, 3, QImage::Format_RGB32);
  b.fill(Qt::black);
  ASSERT_TRUE(p.DrawMapToBitmap(&b));
  EXPECT_EQ(b.pixelColor(400, 300), QColor(Qt::white));
  EXPECT_EQ(b.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_FALSE(p.DrawMapToBitmap(nullptr));
}

TEST(SitePlanBitmap, MarkerAtItsPlace) {
  auto p = OneWellPlan(clRed, 20, 60);
  QImage b;
  ASSERT_TRUE(p->DrawMapToBitmap(&b));
  // Page (200, 600) is pixel (200, 800 − 600); the fill lies between the cross hairs.
  EXPECT_EQ(b.pixelColor(195, 195), QColor(Qt::red));
  EXPECT_EQ(b.pixelColor(195, 605), QColor(Qt::white));
}

// The PNG file and the bitmap hold the same picture of the plan.
TEST(SitePlanPng, WrittenAndReadBack) {
  const struct {
    const char* Name;
    const char* Format;
    bool (TProject::*Save)(const QString&);
  } cases[] = {
      {"plan.png", "PNG", &TProject::SaveMapAsPNG},
      {"plan.bmp", "BMP", &TProject::SaveMapAsBMP},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    auto p = OneWellPlan(clRed, 20, 60);
    const QString name = dir.filePath(c.Name);
    TPromptsGuard prompts;
    EXPECT_TRUE(((*p).*c.Save)(name)) << c.Name;
    EXPECT_TRUE(prompts.Rec.Entries.empty());
    QImage back(name, c.Format);
    ASSERT_FALSE(back.isNull()) << c.Name;
    EXPECT_EQ(back.size(), QSize(1000, 800));
    EXPECT_EQ(back.pixelColor(195, 195), QColor(Qt::red));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{c.Name});
  }
}

TEST(SitePlanPng, FailureIsReportedAndTheOldFileKept) {
  QTemporaryDir dir;
  TProject p;
  SetPlan(p);
  TPromptsGuard prompts;
  EXPECT_FALSE(p.SaveMapAsPNG(dir.filePath("missing/plan.png")));
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_EQ(prompts.Rec.Entries[0].Type, mtError);
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains("plan.png"));

  const QString name = dir.filePath("plan.png");
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  p.MapWidth = 0;
  prompts.Rec.Clear();
  EXPECT_FALSE(p.SaveMapAsPNG(name));
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "old");
}

// A bitmap that cannot be written is reported once and keeps the old file.
TEST(SitePlanBmp, FailureIsReportedAndTheOldFileKept) {
  QTemporaryDir dir;
  auto p = OneWellPlan(clRed, 20, 60);
  const QString name = dir.filePath("plan.bmp");
  TPromptsGuard prompts;
  ASSERT_TRUE(p->SaveMapAsBMP(name));
  EXPECT_FALSE(p->SaveMapAsBMP(dir.filePath("missing/plan.bmp")));
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains("plan.bmp"));

  p->MapWidth = MaxSitePlanSide + 1;
  prompts.Rec.Clear();
  EXPECT_FALSE(p->SaveMapAsBMP(name));
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_EQ(QImage(name, "BMP").size(), QSize(1000, 800));
}

// ---------------------------------------------------------------- contour preparation

namespace {
// A contour project: the active test and its analysis chosen, a 3 × 3 grid
// whose values rise from 0 to 2 to the right.
void SetContourGrid(TProject& p, int nx = 3, int ny = 3) {
  SetPlan(p);
  p.ContourDWQ = p.ActiveTest;
  p.ContourAnalysis = p.ActiveTest->ActivAnalysis;
  TVomkColorShadedContourMap& m = *p.ContourMap;
  m.ShowContours = true;
  m.X.assign(nx, 0);
  m.Y.assign(ny, 0);
  m.Data.Size(ny, nx);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) m.Data(j, i) = i;
}
}  // namespace

TEST(SitePlanContours, GridOnThePageAndAutomaticLevels) {
  TProject p;
  SetContourGrid(p);
  TVomkColorShadedContourMap& m = *p.ContourMap;
  m.LineColor = clRed;
  m.LineWidth = 7;
  m.LineLabels = false;
  m.LineLabelDist = 333;
  m.LineLabelFormat = "0.000";
  p.ActiveTest->Unit_L = ctMillimeter;
  p.PrepareContourMap();
  EXPECT_EQ(m.X, (TVec{0, 500, 1000}));
  EXPECT_EQ(m.Y, (TVec{0, 400, 800}));
  EXPECT_EQ(m.ZMin, 0);
  EXPECT_EQ(m.ZMax, 2);
  ASSERT_EQ(m.Z.size(), 10u);
  EXPECT_DOUBLE_EQ(m.Z[1], 0.2);
  ASSERT_GT(m.LineCount(), 0);
  for (const auto& l : m.TheLines()) {
    EXPECT_EQ(l->Color, clRed);
    EXPECT_EQ(l->Width, 7);
    EXPECT_FALSE(l->ShowLabels);
    EXPECT_EQ(l->LabelDistance, 333);
    EXPECT_EQ(l->LabelMask, "0.000");
    EXPECT_DOUBLE_EQ(l->LabelFactor, 1000);
  }
  EXPECT_DOUBLE_EQ(m.LabelFactor(), 1000);
}

// The grid's coordinates are page coordinates: whole units, rounded.
TEST(SitePlanContours, GridCoordinatesAreRoundedToThePage) {
  TProject p;
  SetContourGrid(p, 4, 4);
  p.PrepareContourMap();
  EXPECT_EQ(p.ContourMap->X, (TVec{0, 333, 667, 1000}));
  EXPECT_EQ(p.ContourMap->Y, (TVec{0, 267, 533, 800}));
}

TEST(SitePlanContours, LevelCountsStayBounded) {
  const struct {
    bool autoDist;
    double dist;
    size_t levels;
  } cases[] = {{false, 0.5, 5}, {false, 0, 0}, {false, -1, 0}, {false, kNaN, 0}, {false, 1e-9, 1000}, {true, 0, 10}};
  for (const auto& c : cases) {
    TProject p;
    SetContourGrid(p);
    p.ContourMap->ZAutoDist = c.autoDist;
    p.ContourMap->ZDist = c.dist;
    p.PrepareContourMap();
    EXPECT_EQ(p.ContourMap->Z.size(), c.levels) << c.dist;
  }
}

// A field that is flat up to rounding (one fitted λ spread over the plan) has
// no contour lines: levels a few ulps apart would draw rounding noise.
TEST(SitePlanContours, AFlatFieldHasNoLevels) {
  for (bool autoDist : {true, false}) {
    TProject p;
    SetContourGrid(p);
    TVomkColorShadedContourMap& m = *p.ContourMap;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) m.Data(j, i) = 2.1 * (1 + ((i + j) % 2) * 4e-16);
    m.ZAutoDist = autoDist;
    m.ZDist = 1e-18;
    p.PrepareContourMap();
    EXPECT_TRUE(m.Z.empty()) << autoDist;
    EXPECT_EQ(m.LineCount(), 0) << autoDist;
  }
}

TEST(SitePlanContours, NothingHappensWithoutAGridOrAChoice) {
  {
    // One column spans nothing: the coordinates stay finite and unchanged.
    TProject p;
    SetContourGrid(p, 1, 3);
    p.ContourMap->X = {7};
    p.PrepareContourMap();
    EXPECT_EQ(p.ContourMap->X, TVec{7});
    EXPECT_EQ(p.ContourMap->Y, (TVec{0, 0, 0}));
  }
  {
    TProject p;
    SetContourGrid(p);
    p.ContourAnalysis = nullptr;
    p.PrepareContourMap();
    EXPECT_EQ(p.ContourMap->X, (TVec{0, 0, 0}));
  }
  {
    TProject p;
    SetContourGrid(p);
    p.ContourMap->ShowContours = false;
    p.PrepareContourMap();
    EXPECT_EQ(p.ContourMap->X, (TVec{0, 0, 0}));
  }
}

TEST(SitePlanContours, OverlayGetsTheVisiblePictureUpsideDown) {
  TProject p;
  QImage img(800, 600, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) img.setPixelColor(x, y, Qt::red);  // top left of the picture
  SetMapPicture(p, img);
  SetContourGrid(p);
  SetPlan(p, 0, 0, 800, 600, 10000);
  p.ContourMap->ShowColors = true;
  p.PrepareContourMap();
  EXPECT_EQ(p.ContourMap->MapRect(), QRect(0, 0, 800, 600));
  const QImage& o = p.ContourMap->Overlay();
  ASSERT_EQ(o.size(), QSize(800, 600));
  // Handed over bottom row first: the picture's top-left corner is the last row.
  EXPECT_GT(o.pixelColor(5, 595).red(), o.pixelColor(5, 595).blue());
  EXPECT_GT(o.pixelColor(5, 5).blue(), o.pixelColor(5, 5).red());
}

// ---------------------------------------------------------------- shapefiles

namespace {
struct TShapeReadBack {
  SHPHandle Shp = nullptr;
  DBFHandle Dbf = nullptr;
  explicit TShapeReadBack(const QString& base) {
    Shp = SHPOpen(QFile::encodeName(base).constData(), "rb");
    Dbf = DBFOpen(QFile::encodeName(base).constData(), "rb");
  }
  ~TShapeReadBack() {
    if (Shp) SHPClose(Shp);
    if (Dbf) DBFClose(Dbf);
  }
  // The type as the file stores it: 'N' numbers (integers are numbers of
  // no decimals), 'C' texts.
  struct TField {
    std::string Name;
    char Type;
    int Width, Decimals;
    bool operator==(const TField&) const = default;
  };
  std::vector<TField> Fields() const {
    std::vector<TField> out;
    for (int i = 0; i < DBFGetFieldCount(Dbf); ++i) {
      char name[XBASE_FLDNAME_LEN_READ + 1] = {};
      int w = 0, d = 0;
      DBFGetFieldInfo(Dbf, i, name, &w, &d);
      out.push_back({name, DBFGetNativeFieldType(Dbf, i), w, d});
    }
    return out;
  }
};
}  // namespace

TEST(SitePlanShapefile, BoreholesAsPointsWithTheirTable) {
  QTemporaryDir dir;
  TProject p;
  const QString longName = QString(48, QChar('x')) + QStringLiteral("äö");  // 52 bytes of UTF-8
  PlaceWells(p, {{"B1", 10, 20}, {"B2", kNaN, 5}, {"B3", -1.5, 2.25}});
  p.Wells->Item(2)->Name = longName;
  p.Wells->Item(0)->Altitude = 3;
  // A well that no shown test uses is written as well.
  TBorehole* spare = p.CreateWell();
  spare->X = 1;
  spare->Y = 2;
  p.ActiveTest->Unit_LMap = ctCentimeter;
  const QString name = dir.filePath("wells.shp");
  TPromptsGuard prompts;
  ASSERT_TRUE(p.ExportSHP(name));
  EXPECT_TRUE(prompts.Rec.Entries.empty());
  EXPECT_EQ(FilesIn(dir.path()), (QStringList{"wells.cpg", "wells.dbf", "wells.shp", "wells.shx"}));

  TShapeReadBack r(dir.filePath("wells"));
  ASSERT_TRUE(r.Shp && r.Dbf);
  int n = 0, type = 0;
  SHPGetInfo(r.Shp, &n, &type, nullptr, nullptr);
  EXPECT_EQ(type, SHPT_POINT);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(r.Fields(), (std::vector<TShapeReadBack::TField>{{"ID", 'N', 11, 0},
                                                              {"NAME", 'C', 50, 0},
                                                              {"XCOORD", 'N', 12, 3},
                                                              {"YCOORD", 'N', 12, 3}}));
  ASSERT_EQ(DBFGetRecordCount(r.Dbf), 4);
  const struct {
    bool placed;
    double x, y;
  } expect[] = {{true, 1000, 2000}, {false, 0, 0}, {true, -150, 225}, {true, 100, 200}};
  for (int i = 0; i < 4; ++i) {
    SHPObject* o = SHPReadObject(r.Shp, i);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(DBFReadIntegerAttribute(r.Dbf, i, 0), i + 1);
    if (expect[i].placed) {
      EXPECT_EQ(o->nSHPType, SHPT_POINT) << i;
      ASSERT_EQ(o->nVertices, 1);
      EXPECT_DOUBLE_EQ(o->padfX[0], expect[i].x) << i;
      EXPECT_DOUBLE_EQ(o->padfY[0], expect[i].y) << i;
      EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(r.Dbf, i, 2), expect[i].x) << i;
      EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(r.Dbf, i, 3), expect[i].y) << i;
    } else {
      // No place: a null shape and empty coordinates, the record still its own.
      EXPECT_EQ(o->nSHPType, SHPT_NULL);
      EXPECT_TRUE(DBFIsAttributeNULL(r.Dbf, i, 2));
      EXPECT_TRUE(DBFIsAttributeNULL(r.Dbf, i, 3));
    }
    SHPDestroyObject(o);
  }
  EXPECT_STREQ(DBFReadStringAttribute(r.Dbf, 0, 1), "B1");
  EXPECT_STREQ(DBFReadStringAttribute(r.Dbf, 1, 1), "B2");
  // Cut between characters at 50 bytes.
  EXPECT_EQ(QString::fromUtf8(DBFReadStringAttribute(r.Dbf, 2, 1)), longName.left(49));
  double lo[4], hi[4];
  SHPGetInfo(r.Shp, nullptr, nullptr, lo, hi);
  EXPECT_DOUBLE_EQ(lo[0], -150);
  EXPECT_DOUBLE_EQ(hi[1], 2000);
}

TEST(SitePlanShapefile, ContourLinesAsPolylinesInWorldCoordinates) {
  QTemporaryDir dir;
  TProject p;
  SetContourGrid(p);
  p.MapXOrigin = 1000;
  p.MapYOrigin = 2000;
  p.ContourMap->ZAutoDist = false;
  p.ContourMap->ZDist = 0.5;
  p.ActiveTest->Unit_L = ctCentimeter;
  p.PrepareContourMap();
  int withPoints = 0;
  for (const auto& l : p.ContourMap->TheLines()) withPoints += l->Points().empty() ? 0 : 1;
  ASSERT_GT(withPoints, 0);
  const QString name = dir.filePath("lines.shp");
  ASSERT_TRUE(p.ExportContourSHP(name));

  TShapeReadBack r(dir.filePath("lines"));
  ASSERT_TRUE(r.Shp && r.Dbf);
  int n = 0, type = 0;
  SHPGetInfo(r.Shp, &n, &type, nullptr, nullptr);
  EXPECT_EQ(type, SHPT_ARC);
  ASSERT_EQ(n, withPoints);
  EXPECT_EQ(r.Fields(),
            (std::vector<TShapeReadBack::TField>{{"ID", 'N', 11, 0}, {"DRAWDOWN", 'N', 11, 3}}));
  int line = 0;
  for (const auto& l : p.ContourMap->TheLines()) {
    if (l->Points().empty()) continue;
    SHPObject* o = SHPReadObject(r.Shp, line);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nParts, 1);
    ASSERT_EQ(o->nVertices, static_cast<int>(l->Points().size()));
    for (int v = 0; v < o->nVertices; ++v) {
      // Page to world: 0.1 m a page unit from the origin.
      EXPECT_NEAR(o->padfX[v], 1000 + l->Points()[v].X / 10, 1e-9);
      EXPECT_NEAR(o->padfY[v], 2000 + l->Points()[v].Y / 10, 1e-9);
    }
    // The values rise by 1 a grid column (500 page units): a level's line lies at its value.
    EXPECT_NEAR(o->padfX[0], 1000 + l->ZLevel * 50, 1e-6);
    EXPECT_EQ(DBFReadIntegerAttribute(r.Dbf, line, 0), line + 1);
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(r.Dbf, line, 1), l->ZLevel * 100);
    SHPDestroyObject(o);
    ++line;
  }
}

TEST(SitePlanShapefile, FailureIsReportedAndLeavesNothing) {
  QTemporaryDir dir;
  TProject p;
  PlaceWells(p, {{"B1", 10, 20}});
  TPromptsGuard prompts;
  EXPECT_FALSE(p.ExportSHP(dir.filePath("missing/wells.shp")));
  EXPECT_FALSE(p.ExportContourSHP(dir.filePath("missing/lines.shp")));
  ASSERT_EQ(prompts.Rec.Entries.size(), 2u);
  EXPECT_EQ(prompts.Rec.Entries[0].Type, mtError);
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains("wells.shp"));
  EXPECT_TRUE(prompts.Rec.Entries[1].Text.contains("lines.shp"));
  EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(SitePlanShapefile, ReplacesAnEarlierExport) {
  QTemporaryDir dir;
  TProject p;
  PlaceWells(p, {{"B1", 10, 20}, {"B2", 30, 40}});
  const QString name = dir.filePath("wells.shp");
  ASSERT_TRUE(p.ExportSHP(name));
  p.DeleteWell(p.Wells->Item(1));
  ASSERT_TRUE(p.ExportSHP(name));
  TShapeReadBack r(dir.filePath("wells"));
  int n = 0;
  SHPGetInfo(r.Shp, &n, nullptr, nullptr, nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(DBFGetRecordCount(r.Dbf), 1);
  EXPECT_EQ(FilesIn(dir.path()).size(), 4);
}

TEST(SitePlanContours, GridTakesTheFittedLambdaOfTheChosenAnalyses) {
  TProject p;
  SetContourGrid(p);
  // Two shown tests with parameter fits, 80 m apart on the middle row; a third
  // test is not shown and a fourth has no fit: neither counts.
  PlaceWells(p, {{"A", 10, 40}, {"B", 90, 40}, {"hidden", 50, 40}, {"nofit", 50, 0}});
  const double lambdas[] = {2.0, 3.0, 9.0};
  for (int t = 0; t < 3; ++t) {
    TAnalysis* a = p.Test(t)->ActivAnalysis;
    a->AnalysisType = atParams;
    a->SetNormalLambda(lambdas[t]);
  }
  p.Test(2)->ShowInMap = false;
  p.PrepareContourMap();
  const TMtx& d = p.ContourMap->Data;
  ASSERT_EQ(d.Rows(), 3);
  ASSERT_EQ(d.Cols(), 3);
  // Nodes 0, 50, 100 m: the middle one lies halfway, the outer ones nearer one well.
  EXPECT_NEAR(d(1, 1), 2.5, 1e-12);
  EXPECT_LT(d(1, 0), 2.5);
  EXPECT_GT(d(1, 0), 2.0);
  EXPECT_GT(d(1, 2), 2.5);
  EXPECT_NEAR(d(0, 1), 2.5, 1e-12);
  EXPECT_DOUBLE_EQ(p.ContourMap->ZMin, d(1, 0));
  // λ is shown as it is, whatever the length unit.
  EXPECT_DOUBLE_EQ(p.ContourMap->LabelFactor(), 1);

  // The contour analysis of the contour test is its chosen one.
  TAnalysis* other = dynamic_cast<TDWQ*>(p.Test(0))->CreateAnalysis(atParams, "other");
  other->SetNormalLambda(4.0);
  p.ContourAnalysis = other;
  p.PrepareContourMap();
  EXPECT_NEAR(p.ContourMap->Data(1, 1), 3.5, 1e-12);
}

namespace {
// Two shown tests with parameter fits of λ 2 and 3 W/(m K), 80 m apart, on
// a 3 × 3 grid; the length unit is the millimetre, so that a length factor
// would show as 1000.
void FittedLambdaPlan(TProject& p) {
  SetContourGrid(p);
  p.ContourMap->ShowColors = true;
  PlaceWells(p, {{"A", 10, 40}, {"B", 90, 40}});
  for (int t = 0; t < 2; ++t) {
    TAnalysis* a = p.Test(t)->ActivAnalysis;
    a->AnalysisType = atParams;
    a->SetNormalLambda(2.0 + t);
  }
  p.ActiveTest->Unit_L = ctMillimeter;
}

int LinesWithPoints(const TProject& p) {
  int n = 0;
  for (const auto& l : p.ContourMap->TheLines()) n += l->Points().empty() ? 0 : 1;
  return n;
}
}  // namespace

// The field of λ belongs to the chosen tests: once none of them is shown, the
// map holds no values, lines or colours, and nothing of it turns into lengths.
TEST(SitePlanContours, AFieldOfLambdaGoesWithTheTestsThatGaveIt) {
  TProject p;
  FittedLambdaPlan(p);
  p.PrepareContourMap();
  TVomkColorShadedContourMap& m = *p.ContourMap;
  ASSERT_EQ(m.ValueKind, TContourValues::cvConductivity);
  ASSERT_GT(LinesWithPoints(p), 0);
  ASSERT_GT(m.CellRows(), 0);

  for (int t = 0; t < 2; ++t) p.Test(t)->ShowInMap = false;
  p.PrepareContourMap();
  EXPECT_EQ(m.ValueKind, TContourValues::cvNone);
  EXPECT_TRUE(m.Data.IsEmpty());
  EXPECT_EQ(LinesWithPoints(p), 0);
  EXPECT_EQ(m.CellRows(), 0);
  EXPECT_NE(m.LabelFactor(), 1000);

  // Shown again, the field comes back as λ.
  for (int t = 0; t < 2; ++t) p.Test(t)->ShowInMap = true;
  p.PrepareContourMap();
  EXPECT_EQ(m.ValueKind, TContourValues::cvConductivity);
  EXPECT_DOUBLE_EQ(m.LabelFactor(), 1);
  EXPECT_GT(LinesWithPoints(p), 0);
}

// The contour export writes the levels as the grid was filled: λ as it is,
// lengths in the test's length unit.
TEST(SitePlanShapefile, ContourLevelsAreWrittenAsTheGridHoldsThem) {
  const struct {
    const char* Name;
    bool Lambda;
    double Factor;
  } cases[] = {{"lambda", true, 1}, {"lengths", false, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    TProject p;
    if (c.Lambda) {
      FittedLambdaPlan(p);
    } else {
      SetContourGrid(p);
      p.ActiveTest->Unit_L = ctMillimeter;
    }
    p.PrepareContourMap();
    const QString name = dir.filePath("lines.shp");
    ASSERT_TRUE(p.ExportContourSHP(name));
    // Hidden afterwards, the tests change nothing of what was filled.
    for (int t = 0; t < p.Count(); ++t) p.Test(t)->ShowInMap = false;
    ASSERT_TRUE(p.ExportContourSHP(dir.filePath("again.shp")));
    for (const char* file : {"lines", "again"}) {
      TShapeReadBack r(dir.filePath(file));
      ASSERT_TRUE(r.Shp && r.Dbf);
      ASSERT_GT(DBFGetRecordCount(r.Dbf), 0);
      const TContourLine* first = nullptr;
      for (const auto& l : p.ContourMap->TheLines())
        if (!first && !l->Points().empty()) first = l.get();
      ASSERT_NE(first, nullptr);
      EXPECT_NEAR(DBFReadDoubleAttribute(r.Dbf, 0, 1), first->ZLevel * c.Factor, 1e-3) << file;
    }
  }
}

namespace {
QByteArray FileBytes(const QString& AName) {
  QFile f(AName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// A coordinate that its field (12 characters with 3 decimals) cannot hold is
// never cut: the export is refused, naming the borehole and the value, and
// writes no file.
TEST(SitePlanShapefile, CoordinatesTooLargeForTheirFieldAreRefused) {
  const struct {
    const char* Name;
    double X, Y;
    bool Written;
  } cases[] = {
      {"far east", 1.5e12, 5, false},
      {"far south", 5, -1e8, false},
      {"just too long", 1e8, 5, false},
      {"largest that fits", 99999999.999, -9999999.999, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    TProject p;
    PlaceWells(p, {{"B1", 10, 20}, {"Far", c.X, c.Y}});
    TPromptsGuard prompts;
    EXPECT_EQ(p.ExportSHP(dir.filePath("wells.shp")), c.Written);
    if (c.Written) {
      EXPECT_TRUE(prompts.Rec.Entries.empty());
      TShapeReadBack r(dir.filePath("wells"));
      ASSERT_TRUE(r.Dbf);
      EXPECT_NEAR(DBFReadDoubleAttribute(r.Dbf, 1, 2), c.X, 1e-3);
      EXPECT_NEAR(DBFReadDoubleAttribute(r.Dbf, 1, 3), c.Y, 1e-3);
      continue;
    }
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    const QString text = prompts.Rec.Entries[0].Text;
    EXPECT_EQ(prompts.Rec.Entries[0].Type, mtError);
    EXPECT_TRUE(text.contains(QStringLiteral("„Far“"))) << text.toStdString();
    EXPECT_TRUE(text.contains(FloatToStrG(std::abs(c.X) > 1e7 ? c.X : c.Y))) << text.toStdString();
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty()) << FilesIn(dir.path()).join(' ').toStdString();
  }
}

// The four files of a shapefile are replaced as one set: whichever rename
// fails, the earlier set stays whole, byte for byte, and nothing else is left.
// An export that runs out of disk says so with the system's reason, in the
// interface language, and leaves the earlier export and no other file.
TEST(SitePlanShapefile, AFullDiskIsToldWithItsReasonAndKeepsTheEarlierSet) {
  TSmallFileSystem fs(128);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  TLanguageGuard german(LanguageGerman);
  TProject p;
  PlaceWells(p, {{"B1", 10, 20}});
  const QString name = fs.FilePath("wells.shp");
  ASSERT_TRUE(p.ExportSHP(name));
  const QStringList files{"wells.cpg", "wells.dbf", "wells.shp", "wells.shx"};
  std::map<QString, QByteArray> earlier;
  for (const QString& f : files) earlier[f] = BytesOfFile(fs.FilePath(f));
  // Some 45 KB of boreholes: the disk fills in the table, in the shapes or at once.
  std::vector<QByteArray> names;
  for (int i = 0; i < 400; ++i) names.push_back("B" + QByteArray::number(i));
  std::vector<TWellPlace> wells;
  for (size_t i = 0; i < names.size(); ++i) wells.push_back({names[i].constData(), 10.0 + double(i), 20.0});
  TProject large;
  PlaceWells(large, wells);
  for (const int freeKb : {0, 8, 24, 40}) {
    SCOPED_TRACE(freeKb);
    ASSERT_TRUE(fs.LeaveFree(freeKb * 1024));
    TPromptsGuard prompts;
    EXPECT_FALSE(large.ExportSHP(name));
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(QStringLiteral("wells.shp")));
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.endsWith(QStringLiteral("Kein Platz auf dem Gerät")))
        << prompts.Rec.Entries[0].Text.toStdString();
    EXPECT_EQ(fs.Entries(), files);
    for (const QString& f : files) EXPECT_EQ(BytesOfFile(fs.FilePath(f)), earlier[f]) << f.toStdString();
  }
}

TEST(SitePlanShapefile, AFailedRenameLeavesTheEarlierSetWhole) {
  TLanguageGuard english(LanguageEnglish);
  const QStringList exts = {".shp", ".shx", ".dbf", ".cpg"};
  for (int failing = 1; failing <= exts.size(); ++failing) {
    SCOPED_TRACE(failing);
    QTemporaryDir dir;
    TProject p;
    PlaceWells(p, {{"B1", 10, 20}, {"B2", 30, 40}});
    const QString name = dir.filePath("wells.shp");
    ASSERT_TRUE(p.ExportSHP(name));
    std::map<QString, QByteArray> before;
    for (const QString& e : exts) before[e] = FileBytes(dir.filePath("wells" + e));

    int calls = 0;
    SetWriteFaultHook([&](TWriteStep AStep, const QString&) {
      return AStep == TWriteStep::Rename && ++calls == failing ? EXDEV : 0;
    });
    p.DeleteWell(p.Wells->Item(1));
    TPromptsGuard prompts;
    EXPECT_FALSE(p.ExportSHP(name));
    SetWriteFaultHook({});
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.endsWith("Invalid cross-device link"))
        << prompts.Rec.Entries[0].Text.toStdString();
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"wells.cpg", "wells.dbf", "wells.shp", "wells.shx"}));
    EXPECT_EQ(AllFilesIn(dir.path()), FilesIn(dir.path()));  // nothing hidden left
    for (const QString& e : exts) EXPECT_EQ(FileBytes(dir.filePath("wells" + e)), before[e]) << e.toStdString();
  }
}

// A contour export of a map without lines says so and writes no empty layer.
TEST(SitePlanShapefile, AMapWithoutContourLinesIsNotExported) {
  const struct {
    const char* Name;
    bool Prepared;
  } cases[] = {{"never prepared", false}, {"a flat field", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    TProject p;
    SetContourGrid(p);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) p.ContourMap->Data(j, i) = 1.5;
    if (c.Prepared) p.PrepareContourMap();
    TPromptsGuard prompts;
    EXPECT_FALSE(p.ExportContourSHP(dir.filePath("lines.shp")));
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    const QString text = prompts.Rec.Entries[0].Text;
    EXPECT_TRUE(text.contains("no contour lines") || text.contains(QString::fromUtf8("keine Höhenlinien")))
        << text.toStdString();
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
  }
}

// A view zoomed deep into the plan scales only the part of the picture that
// it paints (the painter's clip), and shows there what a view without a clip
// shows.
TEST(SitePlanDraw, AZoomedViewScalesOnlyThePictureItPaints) {
  TProject p;
  SetPlan(p, 0, 0, 1000, 800, 1000);
  QImage img(100, 80, QImage::Format_RGB32);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) img.setPixel(x, y, qRgb(x * 2, y * 3, 100));
  SetMapPicture(p, img);
  p.MapShowImage = true;
  const QRect clips[] = {{0, 0, 300, 200}, {1700, 900, 400, 300}, {3600, 3000, 400, 200}};
  for (const QRect& clip : clips) {
    SCOPED_TRACE(clip.x());
    // Ratio 4: the plan is a box of 4,000 × 3,200 pixels.
    const auto draw = [&](bool clipped) {
      QImage view(4000, 3200, QImage::Format_RGB32);
      view.fill(Qt::black);
      QPainter painter(&view);
      if (clipped) painter.setClipRect(clip);
      painter.setTransform(QTransform(4, 0, 0, -4, 0, 3200));
      p.MapPictureCache.reset();
      p.DrawMap(&painter);
      return view.copy(clip);
    };
    const QImage whole = draw(false);
    const QImage part = draw(true);
    ASSERT_TRUE(p.MapPictureCache);
    EXPECT_EQ(p.MapPictureCache->Image.size(), clip.size());
    EXPECT_EQ(part, whole);
  }
}

