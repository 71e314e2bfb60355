// Drawing of series, markers, legends and lines, checked call by call on the
// recording canvas.
#include "graphics/VomkChart.h"
#include "platform/core/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using TPts = std::vector<TPoint>;

// A 1000 x 1000 page with a plot of 100..900 both ways; both axes 0..10, the
// left one with values rising upward: value (i, j) lies at (100 + 80 i, 900 - 80 j).
struct TDrawFixture : ::testing::Test {
  // The fixture fixes the chart's screen metrics at 96 dpi. All expected coordinates below are
  // worked out from the fixture's mapping of 80 units for each step of value.
  TDrawFixture() {
    chart.SetScreenMetrics(TDeviceMetrics::FromDpi(96, 96));
    // Inverting the left axis puts value 0 at the bottom (y 900) and 10 at the top (y 100). For
    // example, value 2 lies at 900 - 2 * 80 = 740.
    chart.LeftAxis()->SetInvert(true);
  }
  // Builds a two-column matrix in the given order, with x in column 0 and y in column 1, so each
  // pair becomes one row.
  TMtx Rows(std::initializer_list<std::pair<double, double>> rows) {
    TMtx m(static_cast<int>(rows.size()), 2);
    int i = 0;
    for (const auto& [x, y] : rows) {
      m(i, 0) = x;
      m(i, 1) = y;
      ++i;
    }
    return m;
  }
  void Series(const TMtx& m, TDataLineStyle style, bool points = false, bool fill = false, bool origin = false,
              TVomkVertAxis* y = nullptr) {
    // Draws column 0 against column 1 over every row. It uses pen width 2, a blue line, red
    // rectangle markers of size 5 and a yellow fill, and takes the left axis unless another
    // vertical axis is passed.
    chart.DrawData(&c, &m, 0, 1, 0, m.Rows() - 1, chart.TopAxis(), y ? y : chart.LeftAxis(), points, style, 2,
                   msRectangle, 5, clRed, clBlue, fill, clYellow, origin);
  }
  TVomkChart chart;
  TRecordingCanvas c;
};

}  // namespace

using ChartDraw = TDrawFixture;

// Each marker is drawn at (10, 20). A size-4 circle or square spans the centre plus or minus 4,
// from 6..14 by 16..24, while cross lines end one unit further out (15, 25). The expected pen
// width grows with size (1 at 4, 2 at 5, 3 at 8), and a line-only marker uses its size as the
// width.
TEST(ChartMarker, ShapesSizesAndPens) {
  struct {
    TMarkerShape shape;
    int size;
    std::vector<std::pair<TCanvasOp, TPts>> calls;
    int penWidth;
  } cases[] = {
      {msCircle, 4, {{TCanvasOp::Ellipse, {{6, 16}, {14, 24}}}}, 1},
      {msRectangle, 4, {{TCanvasOp::Rectangle, {{6, 16}, {14, 24}}}}, 1},
      {msTriangle, 4, {{TCanvasOp::Polygon, {{10, 16}, {14, 24}, {6, 24}}}}, 1},
      {msInvertTriangle, 4, {{TCanvasOp::Polygon, {{10, 24}, {14, 16}, {6, 16}}}}, 1},
      {msCross, 4, {{TCanvasOp::Line, {{6, 20}, {15, 20}}}, {TCanvasOp::Line, {{10, 16}, {10, 25}}}}, 1},
      {msDiagCross, 5, {{TCanvasOp::Line, {{6, 16}, {15, 25}}}, {TCanvasOp::Line, {{14, 16}, {5, 25}}}}, 2},
      {msStar,
       8,
       {{TCanvasOp::Line, {{2, 20}, {19, 20}}},
        {TCanvasOp::Line, {{10, 12}, {10, 29}}},
        {TCanvasOp::Line, {{3, 13}, {18, 28}}},
        {TCanvasOp::Line, {{17, 13}, {2, 28}}}},
       3},
      {msStar, 5, {}, 2},
      {msLineOnly, 3, {{TCanvasOp::Line, {{-10, 20}, {30, 20}}}}, 3},
      {msLineOnly, 12, {{TCanvasOp::Line, {{-10, 20}, {30, 20}}}}, 12},  // 40 units at any size
      {msCircle, 0, {}, 1},
  };
  for (const auto& k : cases) {
    TRecordingCanvas c;
    TVomkChart::DrawMarker(&c, 10, 20, k.size, clRed, k.shape);
    if (k.size == 0) {
      EXPECT_TRUE(c.Calls().empty());
      continue;
    }
    // For the size-5 star only the call count and pen width are checked. Its four line coordinates
    // are not pinned down.
    if (k.calls.empty()) {  // only the pen width is checked
      EXPECT_EQ(c.Calls().size(), 4u);
      EXPECT_EQ(c.Calls()[0].PenWidth, k.penWidth);
      continue;
    }
    ASSERT_EQ(c.Calls().size(), k.calls.size()) << int(k.shape) << "\n" << c.Dump().toStdString();
    for (size_t i = 0; i < k.calls.size(); ++i) {
      EXPECT_EQ(c.Calls()[i].Op, k.calls[i].first);
      EXPECT_EQ(c.Calls()[i].Points, k.calls[i].second) << int(k.shape) << " " << i;
      EXPECT_EQ(c.Calls()[i].PenWidth, k.penWidth);
    }
    const TCanvasCall& first = c.Calls()[0];
    EXPECT_EQ(first.BrushColor, clRed);
    // Markers fill with their colour and outline in black, except the line-only marker, whose line
    // takes the marker colour.
    EXPECT_EQ(first.PenColor, k.shape == msLineOnly ? clRed : clBlack);
  }
}

TEST_F(ChartDraw, MissingRowsBreakThePolyline) {
  // Row 3 lacks y and row 4 lacks x, so NaN in either column drops the row and splits the
  // polyline. The pieces are rows 0..2 and rows 5..6, with (5, 5) at (500, 500).
  const TMtx m = Rows({{0, 0}, {1, 1}, {2, 2}, {3, kNaN}, {kNaN, 4}, {5, 5}, {6, 6}});
  Series(m, dlLine);
  auto lines = c.Calls(TCanvasOp::Polyline);
  ASSERT_EQ(lines.size(), 2u) << c.Dump().toStdString();
  EXPECT_EQ(lines[0].Points, (TPts{{100, 900}, {180, 820}, {260, 740}}));
  EXPECT_EQ(lines[1].Points, (TPts{{500, 500}, {580, 420}}));
  EXPECT_EQ(lines[0].PenColor, clBlue);
  EXPECT_EQ(lines[0].PenWidth, 2);
  // While drawing, the series is clipped to the plot rectangle. Afterwards no clip is left pushed
  // and the pen width is back to 1, so DrawData restores the canvas it changed.
  EXPECT_EQ(lines[0].Clip, chart.PlotRect());  // the panel of the left axis
  EXPECT_EQ(c.ClipDepth(), 0);
  EXPECT_EQ(c.PenWidth(), 1);

  // With LineOrigin every piece starts at the value origin.
  c.Clear();
  // With the origin flag on, each piece gets the value origin (0, 0), at (100, 900), as its first
  // point. This is why the second piece is (100, 900) to (500, 500) rather than a single point.
  const TMtx m2 = Rows({{1, 1}, {2, 2}, {3, kNaN}, {kNaN, 4}, {5, 5}});
  Series(m2, dlLine, false, false, true);
  lines = c.Calls(TCanvasOp::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Points, (TPts{{100, 900}, {180, 820}, {260, 740}}));
  EXPECT_EQ(lines[1].Points, (TPts{{100, 900}, {500, 500}}));
}

TEST_F(ChartDraw, StepsStartAtTheFirstValidRowAndEndOnTheBase) {
  // Rows 0, 1 and 4 each have a NaN and draw no step. Each remaining row draws a step at its own
  // height from the previous step's x to its own x. For example, row (2, 3) runs from 180 to 260
  // at 900 - 240 = 660, and the last step drops back to the base at 900.
  const TMtx m = Rows({{kNaN, 1}, {0.5, kNaN}, {1, 2}, {2, 3}, {kNaN, 7}, {3, 1}});
  Series(m, dlHistogram, false, true);
  const auto lines = c.Calls(TCanvasOp::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Points,
            (TPts{{100, 900}, {100, 740}, {180, 740}, {180, 660}, {260, 660}, {260, 820}, {340, 820}, {340, 900}}));
  const auto fills = c.Calls(TCanvasOp::FillRect);
  ASSERT_EQ(fills.size(), 3u);
  // Each step is filled down to y 899, one unit above the base line at 900.
  EXPECT_EQ(fills[0].Points, (TPts{{100, 740}, {180, 899}}));
  EXPECT_EQ(fills[1].Points, (TPts{{180, 660}, {260, 899}}));
  EXPECT_EQ(fills[2].Points, (TPts{{260, 820}, {340, 899}}));
  EXPECT_EQ(fills[0].BrushColor, clYellow);

  // A missing last row leaves the steps up in the air.
  c.Clear();
  // When the last row is missing, the closing drop to the base is never drawn.
  Series(Rows({{1, 2}, {2, kNaN}}), dlHistogram);
  EXPECT_EQ(c.Calls(TCanvasOp::Polyline)[0].Points, (TPts{{100, 900}, {100, 740}, {180, 740}}));
}

TEST_F(ChartDraw, LogarithmicAxesSkipZeroAndKeepTheStepsBaseOnThePanel) {
  // 0 on a logarithmic y axis cannot be shown: the row is left out.
  TVomkVertAxis* y = chart.LeftAxis();
  y->SetMin(1);
  y->SetMax(100);
  y->SetLog(true);
  // Row (2, 0) cannot be placed on the log axis. That leaves (1, 1) as a one-point piece, which
  // draws no polyline. On 1..100 over 800 units, value 10 lies halfway at 500 and 100 at the top
  // at 100.
  Series(Rows({{1, 1}, {2, 0}, {3, 10}, {4, 100}}), dlLine, true);
  auto lines = c.Calls(TCanvasOp::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Points, (TPts{{340, 500}, {420, 100}}));  // the piece before 0 is one point
  EXPECT_EQ(c.Calls(TCanvasOp::Rectangle).size(), 3u);  // markers only at the valid rows

  // Steps on logarithmic axes: their base (0) lies at the panel edges of Min.
  c.Clear();
  TVomkHorzAxis* x = chart.TopAxis();
  x->SetMin(1);
  x->SetMax(1000);
  x->SetLog(true);
  // With x logarithmic on 1..1000, each decade is 800 / 3 wide. So 10 lies at 100 + 267 = 367 and
  // 100 at 633, and the steps' base falls on the panel edges at x 100 and y 900.
  Series(Rows({{10, 10}, {100, 100}}), dlHistogram, false, true);
  lines = c.Calls(TCanvasOp::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Points,
            (TPts{{100, 900}, {100, 500}, {367, 500}, {367, 100}, {633, 100}, {633, 900}}));
  EXPECT_EQ(c.Calls(TCanvasOp::FillRect)[0].Points, (TPts{{100, 500}, {367, 899}}));
}

TEST_F(ChartDraw, SplineDrawsOnlyMarkersAndTheSeriesIsClippedToItsPanel) {
  // The Q panel covers y 660..900, so the Q axis maps 0..10 onto 240 units, 24 per unit.
  chart.SetQDiagram(true);  // main panel 100..660, Q panel 660..900
  TVomkVertAxis* q = chart.QAxis();
  q->SetMin(0);
  q->SetMax(10);
  Series(Rows({{1, 1}, {2, 2}}), dlSpline, true, false, false, q);
  EXPECT_TRUE(c.Calls(TCanvasOp::Polyline).empty());
  const auto markers = c.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(markers.size(), 2u);
  // Value (2, 1) lies at x 180 and y 900 - 24 = 876. The size-5 marker spans plus or minus 5
  // around it.
  EXPECT_EQ(markers[0].Points, (TPts{{175, 871}, {185, 881}}));  // (180, 876): 900 - 24
  EXPECT_EQ(markers[0].Clip, (TRect{100, 660, 900, 900}));
  EXPECT_EQ(markers[0].BrushColor, clRed);
  // Rows outside the matrix are not read.
  c.Clear();
  const TMtx m = Rows({{1, 1}});
  // The row range -5..99 is limited to the matrix's single row, which gives one circle. The next
  // call asks for column 2 of a two-column matrix and adds nothing.
  chart.DrawData(&c, &m, 0, 1, -5, 99, chart.TopAxis(), chart.LeftAxis(), true, dlLine, 1, msCircle, 3, clRed,
                 clBlue, false, clRed, false);
  EXPECT_EQ(c.Calls(TCanvasOp::Ellipse).size(), 1u);
  chart.DrawData(&c, &m, 0, 2, 0, 0, chart.TopAxis(), chart.LeftAxis(), true, dlLine, 1, msCircle, 3, clRed,
                 clBlue, false, clRed, false);
  EXPECT_EQ(c.Calls(TCanvasOp::Ellipse).size(), 1u);
}

TEST_F(ChartDraw, LegendRowsAndColumns) {
  // Verdana 9: height -32, cell height 40 on the recording canvas.
  chart.SetLegendVisible(true);
  // Twelve identical green circle styles. The legend items point into this vector, so it must
  // outlive them.
  std::vector<TPointerStyle> styles(12, TPointerStyle(clGreen, 5, msCircle));
  std::vector<TLegendItem> items;
  for (int i = 0; i < 12; ++i) items.push_back({QStringLiteral("S%1").arg(i), &styles[i]});

  // Bottom, 9 entries in rows of 4: 3 rows, the first at 1000 - 3 * (40 + 10) - 10.
  chart.SetLegendCols(4);
  // Nine entries in rows of 4 make 3 rows. Each row is 40 high plus 10 apart, so the first sits at
  // 1000 - 150 - 10 = 840.
  chart.DrawLegend(&c, std::span(items).first(9), false, 1);
  auto texts = c.Calls(TCanvasOp::Text);
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0].Points[0], (TPoint{125, 840}));  // marker at 100, + size 5 + 10 + 10
  EXPECT_EQ(texts[3].Points[0], (TPoint{725, 840}));  // column width 800 div 4
  EXPECT_EQ(texts[4].Points[0], (TPoint{125, 890}));
  EXPECT_EQ(texts[8].Points[0], (TPoint{125, 940}));
  EXPECT_EQ(texts[8].Text, QStringLiteral("S8"));
  EXPECT_EQ(texts[0].BrushStyle, TBrushStyle::bsClear);
  EXPECT_EQ(c.Calls(TCanvasOp::Ellipse)[0].Points, (TPts{{95, 855}, {105, 865}}));

  // Right, 12 entries in columns of 10: 2 columns, the second MarginRight div 2 further.
  c.Clear();
  chart.SetLegendPosition(akRight);
  chart.SetLegendRows(10);
  // With the legend on the right and columns of 10 rows, entries 0..9 fill the first column and
  // 10..11 start a second one.
  chart.DrawLegend(&c, items, true, 3);
  texts = c.Calls(TCanvasOp::Text);
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0].Points[0], (TPoint{980, 100}));  // 930 + 40 + 10
  EXPECT_EQ(texts[9].Points[0], (TPoint{980, 550}));
  EXPECT_EQ(texts[10].Points[0], (TPoint{1030, 100}));
  const auto lines = c.Calls(TCanvasOp::Line);
  ASSERT_FALSE(lines.empty());
  // The sample line runs 40 units from 930 to 970. It is drawn at y 125, with the legend's line
  // width 3 and the style's colour.
  EXPECT_EQ(lines[0].Points, (TPts{{930, 125}, {970, 125}}));
  EXPECT_EQ(lines[0].PenWidth, 3);
  EXPECT_EQ(lines[0].PenColor, clGreen);
  EXPECT_EQ(c.Calls(TCanvasOp::Ellipse)[0].Points, (TPts{{945, 120}, {955, 130}}));

  // Top, with lines: the text after the sample line.
  c.Clear();
  chart.SetLegendPosition(akTop);
  chart.DrawLegend(&c, std::span(items).first(2), true, 1);
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[1].Points[0], (TPoint{360, 10}));  // 300 + 40 + 10 + 10

  // Columns narrower than their texts: each entry starts after the text before it.
  c.Clear();
  chart.SetLegendCols(4);
  // These two texts are wider than a 200-unit column, so the layout has to shift the second entry
  // rather than use the column grid.
  const std::vector<TLegendItem> wide = {{QStringLiteral("Vorlauftemperatur"), &styles[0]},
                                         {QStringLiteral("Rücklauftemperatur"), &styles[1]}};
  chart.DrawLegend(&c, wide, false, 1);
  texts = c.Calls(TCanvasOp::Text);
  ASSERT_EQ(texts.size(), 2u);
  const int firstEnd = texts[0].Points[0].X + c.TextWidth(wide[0].Text);
  ASSERT_GT(firstEnd, 100 + 800 / 4);  // wider than its column
  EXPECT_GE(c.Calls(TCanvasOp::Ellipse)[1].Points[0].X, firstEnd);
  EXPECT_GT(texts[1].Points[0].X, firstEnd);

  // Hidden: the font is set, nothing is drawn.
  c.Clear();
  // The font is reset before drawing, so the checks below show that DrawLegend sets its font even
  // when it is hidden and draws nothing.
  c.SetFont(TCanvasFont());
  chart.SetLegendVisible(false);
  chart.DrawLegend(&c, items, true, 1);
  EXPECT_TRUE(c.Calls().empty());
  EXPECT_EQ(c.Font().Height, -32);
  EXPECT_EQ(c.Font().Name, QStringLiteral("Verdana"));
}

TEST_F(ChartDraw, LinesBetweenValues) {
  // A straight line on a logarithmic x axis is y = A log10(x) + B: straight in the display.
  TVomkHorzAxis* x = chart.TopAxis();
  x->SetMin(1);
  x->SetMax(1000);
  x->SetLog(true);
  chart.LeftAxis()->SetMax(3);
  // The line y = 1 * log10(x) + 0 runs from 0 at x 1 to 3 at x 1000. Because the left axis max is
  // now 3, it crosses the plot corner to corner.
  chart.DrawStraightLine(&c, 1, 0, x, chart.LeftAxis(), clRed, 2);
  auto lines = c.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Points, (TPts{{100, 900}, {900, 100}}));
  EXPECT_EQ(lines[0].Clip, chart.PlotRect());

  c.Clear();
  // The pen width is set to 7 beforehand so the checks can show that DrawLine draws with its own
  // width and style. Afterwards it restores width 7 and a solid pen.
  c.SetPenWidth(7);
  chart.DrawLine(&c, 10, 1, 100, 2, x, chart.LeftAxis(), TPenStyle::psDash, 3, clBlue);
  lines = c.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Points, (TPts{{367, 633}, {633, 367}}));
  EXPECT_EQ(lines[0].PenStyle, TPenStyle::psDash);
  EXPECT_EQ(lines[0].PenWidth, 3);
  EXPECT_EQ(c.PenWidth(), 7);
  EXPECT_EQ(c.PenStyle(), TPenStyle::psSolid);
  // Ends no axis can show draw nothing.
  c.Clear();
  // These calls draw nothing. Here x 0 has no place on the log axis, y NaN has no place at all,
  // and the vertical line at -1 also fails on the log axis.
  chart.DrawLine(&c, 0, 1, 100, kNaN, x, chart.LeftAxis(), TPenStyle::psSolid, 1, clBlue);
  chart.DrawVerticalLine(&c, -1, x, chart.LeftAxis(), clBlue, 1, TPenStyle::psSolid);
  EXPECT_TRUE(c.Calls().empty());
  chart.DrawVerticalLine(&c, 10, x, chart.LeftAxis(), clBlue, 1, TPenStyle::psDot);
  EXPECT_EQ(c.Calls(TCanvasOp::Line)[0].Points, (TPts{{367, 900}, {367, 100}}));
}

TEST_F(ChartDraw, PointSeriesArrowsAndBars) {
  const TDblPoint pts[] = {{0, 0}, {5, 5}, {10, 0}};
  chart.DrawData(&c, pts, chart.TopAxis(), chart.LeftAxis(), true, dlLine, 2, msCircle, 4, clRed, clBlue, true, 20);
  ASSERT_EQ(c.Calls(TCanvasOp::Polyline).size(), 1u);
  EXPECT_EQ(c.Calls(TCanvasOp::Polyline)[0].Points, (TPts{{100, 900}, {500, 500}, {900, 900}}));
  EXPECT_EQ(c.Calls(TCanvasOp::Polygon).size(), 1u);  // an arrowhead on segment 0-1 only
  EXPECT_EQ(c.Calls(TCanvasOp::Ellipse).size(), 3u);
  c.Clear();
  // Without the fill flag, the step series still goes from (100, 900) through the points.
  // Zero-width steps show up as repeated points.
  chart.DrawData(&c, pts, chart.TopAxis(), chart.LeftAxis(), false, dlHistogram, 1, msCircle, 4, clRed, clBlue,
                 false, 20);
  EXPECT_EQ(c.Calls(TCanvasOp::Polyline)[0].Points,
            (TPts{{100, 900}, {100, 900}, {100, 900}, {100, 500}, {500, 500}, {500, 900}, {900, 900}, {900, 900}}));
  // Outside a paint the paint-box overload has no canvas and draws nothing.
  EXPECT_NO_THROW(chart.DrawData(pts, chart.TopAxis(), chart.LeftAxis(), true, dlLine, 1, msCircle, 4, clRed, clBlue));

  c.Clear();
  // The NaN bar draws no rectangle, so three values give two rectangles.
  const double bars[] = {2, kNaN, 4};
  chart.DrawBarData(&c, bars, chart.TopAxis(), 1, clGreen);
  const auto rects = c.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].Points, (TPts{{100, 820 - 66}, {260, 820 + 66}}));  // thickness 800 div 6
}

TEST_F(ChartDraw, HatchAndPointOfInterestStayInsideThePlot) {
  // Angle 0 with spacing 200 gives horizontal lines at y 100, 300, 500 and 700 across the plot's
  // width.
  chart.DrawGrid(&c, 0, 200, clGray, 1);
  auto lines = c.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 4u);  // y = 100, 300, 500, 700
  EXPECT_EQ(lines[3].Points, (TPts{{100, 700}, {900, 700}}));
  c.Clear();
  chart.DrawGrid(&c, 45, 0, clGray, 1);  // no spacing: nothing, and no endless loop
  EXPECT_TRUE(c.Calls().empty());
  chart.DrawGrid(&c, 45, 100, clGray, 1);
  lines = c.Calls(TCanvasOp::Line);
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) EXPECT_EQ(l.Clip, chart.PlotRect());
  c.Clear();
  // The point of interest (5, 5) lies at (500, 500). Its two guide lines reach 10 units beyond the
  // plot edges (90), drawn at width 5, and a circle of radius 10 marks the point.
  chart.DrawPOI(&c, 5, 5);
  lines = c.Calls(TCanvasOp::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Points, (TPts{{90, 500}, {500, 500}}));
  EXPECT_EQ(lines[1].Points, (TPts{{500, 500}, {500, 90}}));
  EXPECT_EQ(lines[0].PenWidth, 5);
  EXPECT_EQ(c.Calls(TCanvasOp::Ellipse)[0].Points, (TPts{{490, 490}, {510, 510}}));
}

TEST_F(ChartDraw, ProfileAgainstAVerticalAxis) {
  // With the left axis not inverted, value 0 lies at the top, so depth j is at 100 + 80 j. For
  // example, depth 1 is at 180 and depth 5 at 500.
  chart.LeftAxis()->SetInvert(false);  // depth grows downward
  const TMtx m = Rows({{2, 1}, {kNaN, 2}, {4, 3}, {6, 5}});
  chart.DrawDataVert(&c, &m, 0, 1, 0, 3, chart.TopAxis(), chart.LeftAxis(), false, dlLine, 1, msCircle, 3, clRed,
                     clBlue, true, clYellow);
  const auto poly = c.Calls(TCanvasOp::Polygon);
  ASSERT_EQ(poly.size(), 1u);
  // The row with NaN x is left out. The filled area runs from the x-axis minimum (x 100) at the
  // first valid depth, along the profile, and back to 100 at the last depth.
  EXPECT_EQ(poly[0].Points, (TPts{{100, 180}, {260, 180}, {420, 340}, {580, 500}, {100, 500}}));
  // The line does not break at the missing row.
  EXPECT_EQ(c.Calls(TCanvasOp::Polyline)[0].Points, (TPts{{260, 180}, {420, 340}, {580, 500}}));
}
