// The site plan's arithmetic: world and page coordinates of the plan, the paint
// box's pixels and the page, the zoom to a dragged rectangle and "Zoom out",
// and the automatic plan size from the paper.
#include "mainwindow/SiteplanGeometry.h"
#include "model/ProjectObj.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TWorldCase {
  const char* Name;
  TSiteplanFrame Frame;
  double X, Y;      // world
  int PageX, PageY;  // page
};

// Page x = round(MapWidth / ExtentX · (x − XOrigin)), rounding halves to even.
const TWorldCase kWorldCases[] = {
    {"corner of the plan", {0, 0, 1000, 800, 1000}, 100, 80, 1000, 800},
    {"origin", {10, 20, 1000, 800, 1000}, 10, 20, 0, 0},
    {"middle", {10, 20, 1000, 800, 1000}, 60, 60, 500, 400},
    {"scale 2500", {-12.5, -12.5, 1700, 2500, 2500}, 350, 120, 1450, 530},
    {"halves to even", {0, 0, 1000, 1000, 1000}, 0.25, 0.75, 2, 8},
    {"left of the plan", {0, 0, 1000, 1000, 1000}, -5, -2, -50, -20},
};

class WorldToPage : public testing::TestWithParam<TWorldCase> {};

TEST_P(WorldToPage, FollowsThePlansScaleAndOrigin) {
  const TWorldCase& c = GetParam();
  EXPECT_EQ(c.Frame.WorldToPageX(c.X), c.PageX);
  EXPECT_EQ(c.Frame.WorldToPageY(c.Y), c.PageY);
  // And back, where the page point is exact.
  const QPointF w = c.Frame.PageToWorld(QPointF(c.PageX, c.PageY));
  EXPECT_NEAR(w.x(), c.Frame.XOrigin + c.PageX * c.Frame.Scale / 10000.0, 1e-9);
  EXPECT_NEAR(w.y(), c.Frame.YOrigin + c.PageY * c.Frame.Scale / 10000.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, WorldToPage, testing::ValuesIn(kWorldCases),
                         [](const testing::TestParamInfo<TWorldCase>& i) {
                           std::string n = i.param.Name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(SiteplanFrame, APlan1000By800AtScale1000Shows100By80Metres) {
  const TSiteplanFrame f{0, 0, 1000, 800, 1000};
  EXPECT_DOUBLE_EQ(f.ExtentX(), 100);
  EXPECT_DOUBLE_EQ(f.ExtentY(), 80);
  const QPointF w = f.PageToWorld(QPointF(1000, 800));
  EXPECT_DOUBLE_EQ(w.x(), 100);
  EXPECT_DOUBLE_EQ(w.y(), 80);
}

// A plan size or scale of 0 (or a damaged one) from a file is an arithmetic
// error of the conversion: it gives 0, never a division by zero or an overflow.
TEST(SiteplanFrame, ArithmeticErrorsGiveZero) {
  const struct {
    TSiteplanFrame Frame;
    double X, Y;
  } cases[] = {
      {{0, 0, 0, 0, 1000}, 5, 5},
      {{0, 0, 1000, 800, 0}, 5, 5},
      {{0, 0, 1000, 800, 1000}, NAN, NAN},
      {{0, 0, 1000, 800, 1000}, 1e300, -1e300},
      {{0, 0, 1000, 800, 1}, 1e12, 1e12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Frame.WorldToPageX(c.X), 0);
    EXPECT_EQ(c.Frame.WorldToPageY(c.Y), 0);
  }
  // Page to world needs no division at all.
  const QPointF w = TSiteplanFrame{3, 4, 0, 0, 1000}.PageToWorld(QPointF(100, 50));
  EXPECT_DOUBLE_EQ(w.x(), 13);
  EXPECT_DOUBLE_EQ(w.y(), 9);
}

TEST(SiteplanFrame, TakesTheProjectsPlan) {
  TProject p;
  p.MapXOrigin = 7;
  p.MapYOrigin = -3;
  p.MapWidth = 1700;
  p.MapHeight = 2500;
  p.MapScale = 2500;
  const TSiteplanFrame f = TSiteplanFrame::Of(p);
  double wx = 0, wy = 0;
  p.GetMapCoordinates(QPoint(340, 250), wx, wy);
  const QPointF w = f.PageToWorld(QPointF(340, 250));
  EXPECT_DOUBLE_EQ(w.x(), wx);
  EXPECT_DOUBLE_EQ(w.y(), wy);
}

// ---------------------------------------------------------------- paint box

struct TDeviceCase {
  int MapWidth, MapHeight;
  QSize Box;
  QPointF Device, Page;
};

TEST(SiteplanPaintBox, PixelsAndPageUnitsWithYUp) {
  const TDeviceCase cases[] = {
      // Ratio 0.2: 1000 × 800 units in 200 × 160 pixels.
      {1000, 800, {200, 160}, {0, 0}, {0, 800}},
      {1000, 800, {200, 160}, {0, 160}, {0, 0}},
      {1000, 800, {200, 160}, {200, 0}, {1000, 800}},
      {1000, 800, {200, 160}, {100, 80}, {500, 400}},
      // Ratio 2, far into a large box.
      {1000, 800, {2000, 1600}, {1500, 100}, {750, 750}},
      // An isotropic mapping takes the smaller scale of the two sides.
      {1000, 1000, {200, 100}, {50, 0}, {500, 1000}},
  };
  for (const TDeviceCase& c : cases) {
    const QPointF page = MapDeviceToLogical(c.Device, c.MapWidth, c.MapHeight, c.Box);
    EXPECT_NEAR(page.x(), c.Page.x(), 1e-9) << c.Device.x() << "," << c.Device.y();
    EXPECT_NEAR(page.y(), c.Page.y(), 1e-9) << c.Device.x() << "," << c.Device.y();
    const QPointF back = MapLogicalToDevice(c.Page, c.MapWidth, c.MapHeight, c.Box);
    EXPECT_NEAR(back.x(), c.Device.x(), 1e-9);
    EXPECT_NEAR(back.y(), c.Device.y(), 1e-9);
  }
}

TEST(SiteplanPaintBox, SizeFollowsTheZoomWithinBounds) {
  EXPECT_EQ(MapBoxSize(1000, 800, 0.2), QSize(200, 160));
  EXPECT_EQ(MapBoxSize(1001, 803, 0.5), QSize(500, 402));  // halves to even
  EXPECT_EQ(MapBoxSize(0, -5, 0.2), QSize(1, 1));
  EXPECT_EQ(MapBoxSize(1000, 1000, NAN), QSize(1, 1));
  EXPECT_EQ(MapBoxSize(2000000000, 10, 20), QSize(kMaxMapBoxSide, 200));
  // A plan of no size still maps without dividing by zero.
  const QTransform t = MapPageTransform(0, -10, QSize(50, 50));
  EXPECT_TRUE(t.isInvertible());
  EXPECT_TRUE(std::isfinite(MapDeviceToLogical(QPointF(3, 3), 0, 0, QSize(1, 1)).x()));
}

// ---------------------------------------------------------------- zoom

// A drag zooms to the rectangle dragged, whichever corner it started from:
// the same ratio and the rectangle's top-left corner at the window's top-left.
TEST(SiteplanZoom, ADragFromAnyCornerZoomsToTheRectangle) {
  const QSize client(400, 300);
  const QPointF corners[] = {{200, 500}, {400, 500}, {400, 400}, {200, 400}};
  for (int from = 0; from < 4; ++from) {
    const TZoomStep z = ZoomToRect(corners[from], corners[(from + 2) % 4], client, 1000, 800);
    // 200 × 100 units into 400 × 300 pixels: the width limits, ratio 2.
    EXPECT_DOUBLE_EQ(z.Ratio, 2) << from;
    EXPECT_EQ(z.Box, QSize(2000, 1600)) << from;
    EXPECT_EQ(z.Scroll, QPoint(400, 1600 - 1000)) << from;
    // The corner at the scroll position is the rectangle's top-left.
    const QPointF topLeft = MapDeviceToLogical(QPointF(z.Scroll), 1000, 800, z.Box);
    EXPECT_NEAR(topLeft.x(), 200, 1e-9);
    EXPECT_NEAR(topLeft.y(), 500, 1e-9);
  }
}

TEST(SiteplanZoom, TheRatioIsAlwaysFiniteAndBounded) {
  const QSize client(400, 300);
  const struct {
    QPointF A, B;
    int MapWidth, MapHeight;
  } cases[] = {
      {{10, 10}, {10, 10}, 1000, 800},        // no size
      {{10, 10}, {10, 200}, 1000, 800},       // no width
      {{10, 10}, {10.001, 10.001}, 1000, 800},  // a speck
      {{0, 0}, {1e9, 1e9}, 1000, 800},        // beyond the plan
      {{0, 0}, {50, 50}, 0, 0},               // no plan
      {{0, 0}, {1, 1}, 1000000000, 10},       // a plan too wide to show fully zoomed
      {{NAN, 0}, {1, 1}, 1000, 800},
  };
  for (const auto& c : cases) {
    const TZoomStep z = ZoomToRect(c.A, c.B, client, c.MapWidth, c.MapHeight);
    EXPECT_TRUE(std::isfinite(z.Ratio));
    EXPECT_GE(z.Ratio, kMinZoomRatio);
    EXPECT_LE(z.Ratio, kMaxZoomRatio);
    EXPECT_LE(z.Box.width(), kMaxMapBoxSide);
    EXPECT_LE(z.Box.height(), kMaxMapBoxSide);
    EXPECT_GE(z.Scroll.x(), 0);
    EXPECT_GE(z.Scroll.y(), 0);
    EXPECT_LE(z.Scroll.x(), z.Box.width());
    EXPECT_LE(z.Scroll.y(), z.Box.height());
  }
}

TEST(SiteplanZoom, ZoomOutHalvesButStopsWhereThePlanFits) {
  // A4 plan in a large window: from 0.2 it stops at the fitting ratio.
  const QSize client(1600, 1200);
  const double fit = std::min(1600.0 / 1700, 1200.0 / 2500);
  EXPECT_DOUBLE_EQ(ZoomOutRatio(0.2, client, 1700, 2500), fit);
  EXPECT_DOUBLE_EQ(ZoomOutRatio(4, client, 1700, 2500), 2);
  // A plan of no size or a broken ratio never gives ∞ or NaN.
  for (double r : {ZoomOutRatio(0.2, client, 0, 0), ZoomOutRatio(NAN, client, 1700, 2500),
                   ZoomOutRatio(0.2, QSize(0, 0), 1700, 2500), FitZoomRatio(client, -4, 0)}) {
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GE(r, kMinZoomRatio);
    EXPECT_LE(r, kMaxZoomRatio);
  }
}

// ---------------------------------------------------------------- paper

TEST(SiteplanPaper, TheAutomaticSizeIsWhatThePaperLeaves) {
  TProject p;
  TSiteplanPaper paper;
  paper.MarginLeft = 200;
  paper.MarginTop = 150;
  paper.MarginRight = 100;
  paper.MarginBottom = 150;
  ApplyAutoMapSize(p, paper);
  EXPECT_EQ(p.MapWidth, 2100 - 300);
  EXPECT_EQ(p.MapHeight, 2970 - 300 - 250 - 50);
  // The wells table under the plan: one row per well and its title row.
  paper.WithWells = true;
  ApplyAutoMapSize(p, paper);
  EXPECT_EQ(p.MapHeight, 2970 - 300 - 250 - 50 - (p.Wells->Count() + 1) * 40);
  // A size that is not automatic stays; a paper too small leaves one unit.
  p.MapWidthAuto = false;
  p.MapWidth = 1234;
  paper.PaperHeight = 100;
  ApplyAutoMapSize(p, paper);
  EXPECT_EQ(p.MapWidth, 1234);
  EXPECT_EQ(p.MapHeight, 1);
}

}  // namespace
