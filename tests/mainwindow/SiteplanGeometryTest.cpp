// The site plan's arithmetic: world and page coordinates of the plan, the paint
// box's pixels and the page, the zoom to a dragged rectangle and "Zoom out",
// and the automatic plan size from the paper.
#include "mainwindow/SiteplanGeometry.h"
#include "model/ProjectObj.h"
#include "model/SitePlan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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

// The bounds follow what the zoom must do: "Zoom out" reaches the ratio at
// which even the largest plan fits a small window, and a drag of a few pixels
// at the first zoom is shown as large as the window allows.
TEST(SiteplanZoom, TheBoundsLetEveryPlanFitAndADragZoomIn) {
  const struct {
    const char* Name;
    double Ratio, Expected;
  } cases[] = {
      {"the largest plan fits 100 pixels", ZoomOutRatio(0.008, QSize(100, 100), MaxSitePlanSide, MaxSitePlanSide),
       100.0 / MaxSitePlanSide},
      {"an A0 plan fits 300 pixels", ZoomOutRatio(0.04, QSize(300, 300), 11890, 8410), 300.0 / 11890},
      {"a drag of 10 units fills 800 pixels", ZoomToRect({100, 100}, {110, 110}, QSize(800, 600), 1000, 800).Ratio,
       60},
      {"a speck zooms in fully", ZoomToRect({100, 100}, {100.001, 100.001}, QSize(800, 600), 1000, 800).Ratio,
       kMaxZoomRatio},
      {"a rectangle beyond the plan zooms out fully", ZoomToRect({0, 0}, {1e12, 1e12}, QSize(800, 600), 1000, 800).Ratio,
       kMinZoomRatio},
      {"zoom out halves a deep zoom", ZoomOutRatio(60, QSize(800, 600), 1000, 800), 30},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.Ratio, c.Expected) << c.Name;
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
