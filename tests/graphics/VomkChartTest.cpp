/*
 * Exercises TVomkChart as a whole. The tests cover its defaults and the guards in its setters, and
 * the mapping between values, page units and pixels. That mapping is affected by axis inversion,
 * logarithmic axes and the Q panel below the main one. A TRecordingCanvas captures what Draw and
 * DrawLine emit, so their order, pens, clipping and coordinates can be checked. Painting through
 * the real paint box is covered too: the after-draw callback, the cache used when only the
 * vertical line moves, and containing a throwing callback.
 */
#include "graphics/VomkChart.h"
#include "platform/core/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A chart on a 96 dpi screen: 1000 page units are 378 pixels.
struct TChartFixture : ::testing::Test {
  // At 96 dpi, 100 mm is 100 / 25.4 · 96 ≈ 377.95, which rounds to 378 pixels.
  TChartFixture() { chart.SetScreenMetrics(TDeviceMetrics::FromDpi(96, 96)); }
  TVomkChart chart;
};

// Counts the recorded calls of one kind, used to tally ticks and labels.
int Count(const std::vector<TCanvasCall>& calls, TCanvasOp op) {
  int n = 0;
  for (const auto& c : calls) n += c.Op == op;
  return n;
}

}  // namespace

using Chart = TChartFixture;

TEST_F(Chart, NewChartDefaults) {
  EXPECT_EQ(chart.ChartWidth(), 1000);
  EXPECT_EQ(chart.ChartHeight(), 1000);
  // Margins of 100 on a 1000 × 1000 page leave a plot 800 units wide.
  EXPECT_EQ(chart.PlotRect(), (TRect{100, 100, 900, 900}));
  EXPECT_EQ(chart.PlotWidth(), 800);
  EXPECT_EQ(chart.ChartColor(), clWhite);
  EXPECT_EQ(chart.MarkingColor(), clMoneyGreen);
  EXPECT_EQ(chart.Zoom(), 100);
  EXPECT_FALSE(chart.QDiagram());
  EXPECT_EQ(chart.SplitRatio(), 1);  // 0.7 is stored
  chart.SetQDiagram(true);
  EXPECT_EQ(chart.SplitRatio(), 0.7);
  EXPECT_TRUE(chart.QAxis()->Visible());
  chart.SetQDiagram(false);
  EXPECT_FALSE(chart.QAxis()->Visible());
  for (TVomkAxis* a : {static_cast<TVomkAxis*>(chart.TopAxis()), static_cast<TVomkAxis*>(chart.LeftAxis()),
                       static_cast<TVomkAxis*>(chart.BottomAxis())})
    EXPECT_TRUE(a->Visible() && a->ShowLabels());
  EXPECT_EQ(chart.BottomAxis()->LabelPos(), THorzLabelPos::lpdown);
  EXPECT_TRUE(chart.QAxis()->ShowLabels());
  EXPECT_TRUE(chart.QAxis()->Invert());
  EXPECT_FALSE(chart.QAxis()->Leftside());
  EXPECT_EQ(chart.LegendFont().FontName(), QStringLiteral("Verdana"));
  EXPECT_EQ(chart.LegendFont().Size(), 9);
  EXPECT_EQ(chart.LegendRows(), 10);
  EXPECT_EQ(chart.LegendCols(), 4);
  EXPECT_EQ(chart.LegendPosition(), akBottom);
  EXPECT_EQ(chart.FitLine()->XAxis(), chart.TopAxis());
  EXPECT_EQ(chart.VertLine()->YAxis(), chart.LeftAxis());
  EXPECT_FALSE(chart.FitLine()->Visible() || chart.VertLine()->Visible());
  EXPECT_EQ(chart.PaintBox()->size(), QSize(378, 378));
}

TEST_F(Chart, SettersIgnoreValuesOutOfRange) {
  chart.SetQDiagram(true);
  // Values above 1, below 0 and NaN are refused, while the bounds 0 and 1 themselves are accepted.
  for (double v : {1.2, -0.1, kNaN}) {
    chart.SetSplitRatio(v);
    EXPECT_EQ(chart.SplitRatio(), 0.7) << v;
  }
  chart.SetSplitRatio(0);
  EXPECT_EQ(chart.SplitRatio(), 0);
  chart.SetSplitRatio(1);
  EXPECT_EQ(chart.SplitRatio(), 1);
  // Counts below 1 and a zero threshold are refused, and the previous values stay.
  chart.SetLegendCols(0);
  chart.SetLegendRows(-1);
  chart.SetMouseThreshold(0);
  EXPECT_EQ(chart.LegendCols(), 4);
  EXPECT_EQ(chart.LegendRows(), 10);
  EXPECT_EQ(chart.MouseThreshold(), 10);
}

TEST_F(Chart, ValuesToThePage) {
  TVomkHorzAxis* x = chart.TopAxis();
  TVomkVertAxis* y = chart.LeftAxis();
  struct {
    bool invert, xlog, ylog, q;
    double xmin, xmax, ymin, ymax, ax, ay;
    // Worked cases use the 800-unit plot from 100 to 900. Log x over 1..1000 puts 10 at a third of
    // the way, 100 + 266.7 ≈ 367. Log y over 0.1..1000 puts 100 three quarters up, 900 - 600 =
    // 300. With Q on, the main panel is 0.7·800 = 560, so its bottom lies at 660.
    TPoint p;
  } cases[] = {
      {false, false, false, false, 0, 10, 0, 10, 0, 0, {100, 100}},  // Min at the top
      {true, false, false, false, 0, 10, 0, 10, 0, 0, {100, 900}},   // Min at the bottom
      {true, false, false, false, 0, 10, 0, 10, 10, 10, {900, 100}},
      {true, false, false, false, 0, 10, 0, 10, 2.5, 7.5, {300, 300}},
      {false, false, false, false, 0, 1600, 0, 1600, 1, 3, {100, 102}},  // 0.5 -> 0, 1.5 -> 2
      {true, true, false, false, 1, 1000, 0, 10, 10, 5, {367, 500}},
      {true, false, true, false, 0, 10, 0.1, 1000, 0, 100, {100, 300}},
      {true, false, false, true, 0, 10, 0, 10, 0, 0, {100, 660}},  // main panel 560 of 800
      {false, false, false, true, 0, 10, 0, 10, 0, 10, {100, 660}},
      // An empty range (constant data) maps to the middle instead of dividing by zero.
      {true, false, false, false, 20, 20, 20, 20, 20, 20, {500, 500}},
      {true, true, true, false, 0, 10, -1, 10, 5, 5, {500, 500}},
  };
  for (const auto& k : cases) {
    y->SetInvert(k.invert);
    x->SetLog(false);
    y->SetLog(false);
    x->SetMin(k.xmin);
    x->SetMax(k.xmax);
    y->SetMin(k.ymin);
    y->SetMax(k.ymax);
    x->SetLog(k.xlog);
    y->SetLog(k.ylog);
    x->SetMin(k.xmin);  // keep an unusable log range as it is
    y->SetMin(k.ymin);
    chart.SetQDiagram(k.q);
    EXPECT_EQ(chart.GetScreenPoint(k.ax, k.ay, x, y), k.p) << k.ax << " " << k.ay;
    bool valid = false;
    const TPoint p = chart.GetScreenPoint(k.ax, k.ay, x, y, valid);
    // Only a value at or below zero on a logarithmic axis is reported as invalid in these cases.
    EXPECT_EQ(valid, !(k.xlog && k.ax <= 0) && !(k.ylog && k.ay <= 0));
    if (valid) {
      EXPECT_EQ(p, k.p);
    }
  }
}

TEST_F(Chart, QPanelTakesTheRestOfThePlot) {
  chart.SetQDiagram(true);
  TVomkVertAxis* q = chart.QAxis();
  q->SetMin(0);
  q->SetMax(10);
  // The Q panel spans 660..900, and the Q axis is inverted, so 0 sits at its bottom.
  EXPECT_EQ(chart.GetScreenPoint(0, 0, chart.TopAxis(), q), (TPoint{100, 900}));  // inverted
  EXPECT_EQ(chart.GetScreenPoint(0, 10, chart.TopAxis(), q), (TPoint{100, 660}));
  TPoint tl, br;
  chart.GetAxisRect(q, tl, br);
  EXPECT_EQ(tl, (TPoint{100, 660}));
  EXPECT_EQ(br, (TPoint{900, 900}));
  chart.GetAxisRect(chart.LeftAxis(), tl, br);
  EXPECT_EQ(tl, (TPoint{100, 100}));
  EXPECT_EQ(br, (TPoint{900, 660}));
  chart.SetQDiagram(false);
  chart.GetAxisRect(chart.LeftAxis(), tl, br);
  EXPECT_EQ(br, (TPoint{900, 900}));
}

TEST_F(Chart, InvalidValuesAreNeverMapped) {
  TVomkHorzAxis* x = chart.TopAxis();
  TVomkVertAxis* y = chart.LeftAxis();
  x->SetMin(1);
  y->SetMin(1);
  x->SetLog(true);
  y->SetLog(true);
  struct {
    double ax, ay;
  } cases[] = {{kNaN, 5}, {5, kNaN}, {kInf, 5}, {5, -kInf}, {0, 5}, {5, 0}, {-1, 5}, {5, -2}};
  for (const auto& k : cases) {
    bool valid = true;
    EXPECT_EQ(chart.GetScreenPoint(k.ax, k.ay, x, y, valid), (TPoint{0, 0}));
    EXPECT_FALSE(valid) << k.ax << " " << k.ay;
  }
  // The unchecked overload does not crash on them either.
  EXPECT_NO_THROW(chart.GetScreenPoint(kNaN, 1e308, x, y));
}

TEST_F(Chart, PageToValues) {
  TVomkHorzAxis* x = chart.TopAxis();
  TVomkVertAxis* y = chart.LeftAxis();
  y->SetInvert(true);
  TDblPoint v;
  // Inverted 0..10 over 100..900: y = 899 gives (900 - 899) / 800 · 10 = 0.0125.
  EXPECT_TRUE(chart.MapChartToReal(100, 899, x, y, v));
  EXPECT_NEAR(v.x, 0, 1e-12);
  EXPECT_NEAR(v.y, 10.0 / 800, 1e-12);
  EXPECT_FALSE(chart.MapChartToReal(900, 500, x, y, v));  // right edge: converted, but outside
  EXPECT_NEAR(v.x, 10, 1e-12);
  EXPECT_NEAR(v.y, 5, 1e-12);
  EXPECT_FALSE(chart.MapChartToReal(500, 900, x, y, v));
  x->SetMin(1);
  x->SetMax(1000);
  x->SetLog(true);
  // x = 100 + 266 covers 266/800 of three decades, so the value is 10 to the power 266/800 · 3. y
  // = 300 gives (900 - 300) / 800 · 10 = 7.5.
  EXPECT_TRUE(chart.MapChartToReal(100 + 800 / 3, 300, x, y, v));
  EXPECT_NEAR(v.x, std::pow(10.0, 266.0 / 800 * 3), 1e-9);
  EXPECT_NEAR(v.y, 7.5, 1e-12);
  // Pixels: 378 of them span the 1000 units.
  EXPECT_EQ(chart.MapMousePos(189, 378), (TPoint{500, 1000}));
  EXPECT_TRUE(chart.MapMousePosReal(189, 189, x, y, v));
  EXPECT_NEAR(v.y, 5, 1e-12);
}

TEST_F(Chart, DrawPaintsBackgroundAxesAndFrame) {
  TRecordingCanvas c;
  chart.Draw(&c);
  const auto& calls = c.Calls();
  ASSERT_FALSE(calls.empty());
  // The background comes first, in the chart colour. The frame is drawn both right after it and as
  // the very last call, with a pen of width 1.
  EXPECT_EQ(calls[0].Op, TCanvasOp::Rectangle);
  EXPECT_EQ(calls[0].Points, (std::vector<TPoint>{{100, 100}, {900, 900}}));
  EXPECT_EQ(calls[0].BrushColor, clWhite);
  EXPECT_EQ(calls[0].PenColor, clWhite);
  EXPECT_EQ(calls[1].Op, TCanvasOp::Polyline);
  const std::vector<TPoint> frame{{100, 100}, {900, 100}, {900, 900}, {100, 900}, {100, 100}};
  EXPECT_EQ(calls[1].Points, frame);
  EXPECT_EQ(calls.back().Points, frame);
  EXPECT_EQ(calls.back().PenWidth, 1);
  // Top, left and bottom axes: 6 ticks and labels each.
  EXPECT_EQ(Count(calls, TCanvasOp::Line), 18);
  EXPECT_EQ(Count(calls, TCanvasOp::Text), 18);
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].Points[0].Y, 100 - 15 - 35 - 5);  // top axis labels above
  EXPECT_EQ(c.Calls(TCanvasOp::Text).back().Points[0].Y, 900 + 15 + 5);   // bottom axis labels below
}

TEST_F(Chart, QPanelSeparatorAndAxis) {
  chart.SetQDiagram(true);
  chart.LeftAxis()->Font().SetSize(12);
  TRecordingCanvas c;
  chart.Draw(&c);
  bool separator = false;
  for (const auto& l : c.Calls(TCanvasOp::Line))
    if (l.Points[0] == TPoint{100, 660} && l.Points[1] == TPoint{900, 660} && l.PenWidth == 4) separator = true;
  EXPECT_TRUE(separator);
  EXPECT_EQ(chart.QAxis()->Font().Size(), 12);  // takes the left axis's fonts
  // The Q axis stands on the right, inverted: its first tick at the panel's bottom.
  bool qTick = false;
  for (const auto& l : c.Calls(TCanvasOp::Line))
    if (l.Points[0] == TPoint{915, 900} && l.Points[1] == TPoint{900, 900}) qTick = true;
  EXPECT_TRUE(qTick);
}

TEST_F(Chart, TimeBandsAreClampedToTheTopAxis) {
  chart.LeftAxis()->SetInvert(true);
  chart.SetDrawTimeMarkings(true);
  // Bands are clamped to the top axis's 0..10: -5..2.5 becomes 100..300 and 8..20 becomes
  // 740..900. The empty 6..6 band draws nothing.
  chart.TimeRanges = {{-5, 2.5}, {8, 20}, {6, 6}};
  TRecordingCanvas c;
  chart.Draw(&c);
  const auto rects = c.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(rects.size(), 3u);  // background and two bands (the empty one is left out)
  EXPECT_EQ(rects[1].Points, (std::vector<TPoint>{{100, 900}, {300, 100}}));
  EXPECT_EQ(rects[2].Points, (std::vector<TPoint>{{740, 900}, {900, 100}}));
  EXPECT_EQ(rects[1].BrushColor, clMoneyGreen);
}

TEST_F(Chart, LinesAreClippedAndUnmappableEndsSkipped) {
  chart.LeftAxis()->SetInvert(true);
  TVerticalLine* v = chart.VertLine();
  v->SetVisible(true);
  v->SetXValue(5);
  v->SetOnGetYMin([] { return 0.0; });
  v->SetOnGetYMax([] { return 10.0; });
  v->SetColor(clRed);
  TRecordingCanvas c;
  chart.DrawLine(&c, v);
  auto lines = c.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 1u);
  // Inverted axis: y = 0 maps to 900 and y = 10 to 100, so the line runs upwards at x = 500.
  EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{500, 900}, {500, 100}}));
  EXPECT_EQ(lines[0].PenWidth, 2);
  EXPECT_EQ(lines[0].PenColor, clRed);
  // The line is clipped to the plot. Afterwards no clip remains pushed and the canvas's previous
  // pen width is restored.
  EXPECT_EQ(lines[0].Clip, chart.PlotRect());
  EXPECT_EQ(c.ClipDepth(), 0);
  EXPECT_EQ(c.PenWidth(), 1);  // the previous width is back

  // An unknown position, or an end at 0 on a logarithmic axis, draws nothing.
  c.Clear();
  v->SetXValue(kNaN);
  chart.DrawLine(&c, v);
  v->SetXValue(5);
  chart.LeftAxis()->SetMin(0.1);
  chart.LeftAxis()->SetLog(true);
  chart.DrawLine(&c, v);
  EXPECT_TRUE(c.Calls().empty());

  // The fit line y = x over the top axis's range.
  chart.LeftAxis()->SetLog(false);
  chart.LeftAxis()->SetMin(0);
  TVomkLine* f = chart.FitLine();
  f->SetVisible(true);
  chart.DrawLine(&c, f);
  lines = c.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 1u);
  // The fit line's defaults A = 1, B = 0 run from (0, 0) to (10, 10), corner to corner.
  EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{100, 900}, {900, 100}}));
}

TEST_F(Chart, AutoSizeFollowsTheControl) {
  chart.SetChartWidthAuto(true);
  chart.SetChartHeightAuto(true);
  // The control is 9 pixels larger than the 400 × 300 the paint box ends up with.
  chart.resize(409, 309);
  chart.AutoSize();
  // 400 x 300 pixels at 96 dpi are 105.8 x 79.4 mm.
  EXPECT_NEAR(chart.ChartWidth(), 1058, 1);
  EXPECT_NEAR(chart.ChartHeight(), 794, 1);
  EXPECT_NEAR(chart.PaintBox()->width(), 400, 1);
  EXPECT_NEAR(chart.PaintBox()->height(), 300, 1);
  // Down to nothing and back: the page recovers its size.
  chart.resize(5, 5);
  chart.AutoSize();
  EXPECT_EQ(chart.ChartWidth(), 0);
  chart.resize(409, 309);
  chart.AutoSize();
  EXPECT_NEAR(chart.ChartWidth(), 1058, 1);
}

TEST_F(Chart, PaintFiresAfterDrawChartButDrawDoesNot) {
  int fired = 0;
  QObject* sender = nullptr;
  // The callback sees the paint box's canvas with the window mapped to the whole page, and only
  // during a paint.
  chart.SetAfterDrawChart([&](QObject* s, TCanvas* c) {
    ++fired;
    sender = s;
    EXPECT_EQ(c, chart.PaintBox()->Canvas());
    EXPECT_EQ(c->Mapping().WindowExt, (TPoint{1000, 1000}));
  });
  TRecordingCanvas c;
  chart.Draw(&c);
  EXPECT_EQ(fired, 0);
  chart.PaintBox()->grab();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(sender, chart.PaintBox());
  // Once the paint ends, the paint box no longer hands out a canvas.
  EXPECT_EQ(chart.PaintBox()->Canvas(), nullptr);
}

TEST_F(Chart, MovingTheVerticalLineRepaintsFromTheCache) {
  chart.LeftAxis()->SetInvert(true);
  TVerticalLine* v = chart.VertLine();
  v->SetVisible(true);
  v->SetOnGetYMax([] { return 10.0; });
  v->SetColor(clRed);
  v->SetXValue(2.5);
  int series = 0;
  chart.SetAfterDrawChart([&](QObject*, TCanvas*) { ++series; });
  // Scans row 189, the middle of the 378-pixel box, for the first red pixel.
  auto redColumn = [&](const QImage& img) {
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, 189)) == QColor(Qt::red)) return x;
    return -1;
  };
  QImage img = chart.PaintBox()->grab().toImage();
  EXPECT_EQ(series, 1);
  // 300 units · 0.378 ≈ 113 pixels, and 700 units ≈ 265 pixels.
  EXPECT_NEAR(redColumn(img), 113, 1);  // 300 units
  v->SetXValue(7.5);
  // Repaints only the vertical line, so the callback counter stays at 1 until Invalidate forces a
  // full redraw.
  chart.InvalidateVertLine();
  img = chart.PaintBox()->grab().toImage();
  EXPECT_EQ(series, 1);  // frame and series came from the cache
  EXPECT_NEAR(redColumn(img), 265, 1);  // 700 units
  chart.Invalidate();
  chart.PaintBox()->grab();
  EXPECT_EQ(series, 2);
}

TEST_F(Chart, AFailingSeriesDrawingStaysInsideThePaint) {
  chart.SetAfterDrawChart([](QObject*, TCanvas*) { throw std::runtime_error("broken series"); });
  // An exception from the callback is contained within the paint, and the canvas is still released
  // afterwards.
  EXPECT_NO_THROW(chart.PaintBox()->grab());
  EXPECT_EQ(chart.PaintBox()->Canvas(), nullptr);
}
