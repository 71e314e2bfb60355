// The chart under the mouse: dragging the vertical line, the hover cursor and
// the zoom and pan gestures, driven by QTest on the offscreen paint box.
#include "graphics/VomkChart.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// At 254 dpi one paint-box pixel is one page unit (0.1 mm).
struct TMouseFixture : ::testing::Test {
  TMouseFixture() {
    chart.SetScreenMetrics(TDeviceMetrics::FromDpi(254, 254));
    chart.Invalidate();
    chart.LeftAxis()->SetInvert(true);
    TVerticalLine* v = chart.VertLine();
    v->SetVisible(true);
    v->SetXValue(5);  // at x = 500
    v->SetOnGetYMin([] { return 2.0; });
    v->SetOnGetYMax([] { return 8.0; });  // from y = 740 up to 260
    chart.SetAfterDrawChart([this](QObject*, TCanvas*) { ++paints; });
  }
  QWidget* Box() { return chart.PaintBox(); }
  TVomkChart chart;
  int paints = 0;
};

}  // namespace

using ChartMouse = TMouseFixture;

TEST_F(ChartMouse, TheVerticalLineIsHitWithin7Units) {
  TVerticalLine* v = chart.VertLine();
  struct {
    int x, y;
    bool hit;
  } cases[] = {
      {500, 500, true}, {506, 500, true}, {494, 400, true}, {508, 500, false}, {492, 500, false},
      {500, 255, true}, {500, 250, false},  // the ends are grown by 7 as well
  };
  for (const auto& k : cases) EXPECT_EQ(chart.HitTestLine(k.x, k.y, v), k.hit) << k.x << " " << k.y;
  // Hidden, at an unknown time, or with an end that a logarithmic axis cannot
  // show: nothing to hit.
  v->SetVisible(false);
  EXPECT_FALSE(chart.HitTestLine(500, 500, v));
  v->SetVisible(true);
  v->SetXValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(chart.HitTestLine(500, 500, v));
  v->SetXValue(5);
  v->SetOnGetYMin([] { return 0.0; });
  chart.LeftAxis()->SetMin(0.1);
  chart.LeftAxis()->SetLog(true);
  EXPECT_FALSE(chart.HitTestLine(500, 500, v));
  EXPECT_FALSE(chart.HitTestLine(500, 500, nullptr));
}

TEST_F(ChartMouse, DraggingMovesOnlyTheLineAndAnnouncesItOnceOnRelease) {
  Box()->grab();
  ASSERT_EQ(paints, 1);
  QSignalSpy ups(chart.PaintBox(), &TVomkPaintBox::MouseUp);
  QSignalSpy moves(chart.PaintBox(), &TVomkPaintBox::MouseMove);
  std::vector<double> seen;  // what a form's move handler reads while dragging
  QObject::connect(chart.PaintBox(), &TVomkPaintBox::MouseMove, [&](Qt::KeyboardModifiers, int, int) {
    if (chart.VertLine()->Dragging()) seen.push_back(chart.VertLine()->XValue());
  });
  const double topMin = chart.TopAxis()->Min(), topMax = chart.TopAxis()->Max();
  const double fitB = chart.FitLine()->B();

  QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(504, 500));
  EXPECT_TRUE(chart.VertLine()->Dragging());
  EXPECT_EQ(Box()->cursor().shape(), Qt::DragMoveCursor);
  QTest::mouseMove(Box(), QPoint(620, 480));
  QTest::mouseMove(Box(), QPoint(980, 950));  // beyond the panel: still follows
  Box()->grab();
  EXPECT_EQ(paints, 1);  // frame and series come from the cache while dragging
  QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(980, 950));

  EXPECT_FALSE(chart.VertLine()->Dragging());
  EXPECT_NEAR(chart.VertLine()->XValue(), 10.0 * 880 / 800, 1e-9);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[0], 10.0 * 520 / 800, 1e-9);
  EXPECT_EQ(ups.count(), 1);
  EXPECT_EQ(moves.count(), 2);
  EXPECT_EQ(chart.TopAxis()->Min(), topMin);
  EXPECT_EQ(chart.TopAxis()->Max(), topMax);
  EXPECT_EQ(chart.FitLine()->B(), fitB);
  EXPECT_EQ(Box()->cursor().shape(), Qt::ArrowCursor);
  Box()->grab();
  EXPECT_EQ(paints, 2);  // one full repaint after the release
}

TEST_F(ChartMouse, OtherButtonsAndMissesDoNotDrag) {
  QTest::mousePress(Box(), Qt::RightButton, {}, QPoint(500, 500));
  EXPECT_FALSE(chart.VertLine()->Dragging());
  QTest::mouseRelease(Box(), Qt::RightButton, {}, QPoint(500, 500));
  QTest::mousePress(Box(), Qt::MiddleButton, {}, QPoint(500, 500));  // turns only the fit line
  EXPECT_FALSE(chart.VertLine()->Dragging());
  QTest::mouseRelease(Box(), Qt::MiddleButton, {}, QPoint(500, 500));
  QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(520, 500));
  EXPECT_FALSE(chart.VertLine()->Dragging());
  QTest::mouseMove(Box(), QPoint(700, 500));
  QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(700, 500));
  EXPECT_EQ(chart.VertLine()->XValue(), 5);
}

TEST_F(ChartMouse, HoverCursor) {
  chart.ChartMouseMove(Box(), {}, 503, 500);
  EXPECT_EQ(Box()->cursor().shape(), Qt::DragMoveCursor);
  chart.ChartMouseMove(Box(), {}, 600, 500);
  EXPECT_EQ(Box()->cursor().shape(), Qt::ArrowCursor);
  chart.VertLine()->SetVisible(false);
  chart.ChartMouseMove(Box(), {}, 500, 500);
  EXPECT_EQ(Box()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ChartMouse, TheFitLineMovesWithTheMouseAndTurnsAboutItsLeftEnd) {
  TVomkLine* f = chart.FitLine();  // y = x over 0..10: (100, 900) to (900, 100)
  f->SetVisible(true);
  chart.ChartMouseDown(Box(), Qt::LeftButton, {}, 300, 700);
  ASSERT_TRUE(f->Dragging());
  chart.ChartMouseMove(Box(), {}, 300, 620);  // one unit up
  EXPECT_DOUBLE_EQ(f->A(), 1);
  EXPECT_NEAR(f->B(), 1, 1e-9);
  chart.ChartMouseUp(Box(), Qt::LeftButton, {}, 300, 620);
  f->SetB(0);
  chart.ChartMouseDown(Box(), Qt::MiddleButton, {}, 500, 500);
  ASSERT_TRUE(f->Rotating());
  chart.ChartMouseMove(Box(), {}, 900, 500);  // through (10, 5)
  EXPECT_NEAR(f->A(), 0.5, 1e-9);
  EXPECT_NEAR(f->B(), 0, 1e-9);
  chart.ChartMouseUp(Box(), Qt::MiddleButton, {}, 900, 500);
  EXPECT_FALSE(f->Rotating());
}

TEST_F(ChartMouse, ZoomInAndBackAndPan) {
  chart.SetState(csZooming);
  // Right and down zooms in on the rectangle.
  QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(180, 180));
  QTest::mouseMove(Box(), QPoint(300, 400));
  QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(420, 420));
  EXPECT_NEAR(chart.TopAxis()->Min(), 1, 1e-9);
  EXPECT_NEAR(chart.TopAxis()->Max(), 4, 1e-9);
  EXPECT_NEAR(chart.BottomAxis()->Max(), 4, 1e-9);
  EXPECT_NEAR(chart.LeftAxis()->Min(), 6, 1e-9);
  EXPECT_NEAR(chart.LeftAxis()->Max(), 9, 1e-9);
  // Lower right to upper left restores the ranges saved on entering the mode.
  QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(600, 600));
  QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(chart.TopAxis()->Min(), 0);
  EXPECT_EQ(chart.TopAxis()->Max(), 10);
  EXPECT_EQ(chart.LeftAxis()->Min(), 0);
  EXPECT_EQ(chart.LeftAxis()->Max(), 10);

  // Panning keeps the grabbed value under the mouse.
  chart.SetState(csPanning);
  QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(500, 500));
  QTest::mouseMove(Box(), QPoint(580, 420));
  EXPECT_NEAR(chart.TopAxis()->Min(), -1, 1e-9);
  EXPECT_NEAR(chart.LeftAxis()->Min(), -1, 1e-9);
  EXPECT_NEAR(chart.BottomAxis()->Max(), 9, 1e-9);
  QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(580, 420));
  EXPECT_FALSE(chart.Panning());
}
