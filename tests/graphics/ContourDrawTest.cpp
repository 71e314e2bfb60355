/*
 * Checks how contour lines, their labels, the colour legend and the shaded map are drawn, mostly
 * by reading back the calls a recording canvas keeps (points, texts, pens and brushes). Label
 * orientation is instead checked by painting onto a white image with Labelled and measuring the
 * dark pixels with InkOf. StraightLine gives every line level 1.25 and factor 2, so each label
 * reads "2.5". Exact coordinates in the expectations rest on the recording canvas's fixed font
 * metrics.
 */
#include "graphics/ContourDraw.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/RecordingCanvas.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Mask "0.0" applied to ZLevel 1.25 times LabelFactor 2 yields the text "2.5" that the first test
// expects.
TContourLine StraightLine(const std::vector<TContourPoint>& pts) {
  TContourLine l;
  l.SetPoints(pts);
  l.ShowLabels = true;
  l.LabelMask = QStringLiteral("0.0");
  l.ZLevel = 1.25;
  l.LabelFactor = 2;
  return l;
}

std::vector<TCanvasCall> TextCalls(const TRecordingCanvas& c) { return c.Calls(TCanvasOp::Text); }

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// y grows upward, one logical unit per pixel.
TMapping YUp(int size) { return {{0, 0}, {size, size}, {0, size}, {size, -size}}; }

// Draws the labels of a line onto a white image under a y-up mapping.
QImage Labelled(TContourLine& l) {
  // A fixed face and size keep the ink measurements repeatable; the line passed in keeps this font
  // afterwards.
  QImage img(400, 400, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  TQPainterCanvas c(&p);
  c.SetMapping(YUp(400));
  l.Font.SetFontName(QStringLiteral("Liberation Sans"));
  l.Font.SetSize(17);
  DrawContourLabels(&c, l);
  return img;
}

// Centroid cx, cy in device pixels, principal-axis angle in degrees, count n of dark pixels, and
// the box bounding them.
struct TInk {
  double cx = 0, cy = 0, angle = 0;
  int n = 0;
  QRect box;
};

// Centre and direction of the principal axis of the dark pixels (degrees,
// counter-clockwise as seen).
TInk InkOf(const QImage& img) {
  TInk k;
  // Running first and second moments of the dark pixel coordinates.
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Dark(img, x, y)) {
        ++k.n;
        sx += x;
        sy += y;
        sxx += double(x) * x;
        syy += double(y) * y;
        sxy += double(x) * y;
        // Starting from a null QRect, the union grows the box to exactly the dark pixels.
        k.box |= QRect(x, y, 1, 1);
      }
  // With no ink every field stays zero, which avoids dividing by zero below.
  if (k.n == 0) return k;
  k.cx = sx / k.n;
  k.cy = sy / k.n;
  // Variances and covariance of the dark pixel coordinates.
  const double vxx = sxx / k.n - k.cx * k.cx, vyy = syy / k.n - k.cy * k.cy, vxy = sxy / k.n - k.cx * k.cy;
  // atan2 gives twice the principal-axis angle. The sign flips because device y grows downward.
  // Example: a diagonal rising to the right has vxx = vyy and vxy < 0, so atan2 gives −90°, and
  // −0.5 × −90 = 45.
  k.angle = -0.5 * std::atan2(2 * vxy, vxx - vyy) * 180 / std::numbers::pi;
  return k;
}

}  // namespace

// Eleven points spaced 100 apart make ten segments of length 100; each case lists the segment that
// carries each label.
TEST(ContourLabels, FirstLabelAfter250OrTheLabelDistanceThenEveryDistance) {
  std::vector<TContourPoint> pts;
  for (int i = 0; i <= 10; ++i) pts.emplace_back(100.0 * i, 0);
  const struct {
    int distance;
    std::vector<int> segments;  // segment index of each label
  } cases[] = {{500, {2, 7}}, {100, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {250, {2, 5, 8}}, {2000, {2}}};
  for (const auto& c : cases) {
    TContourLine l = StraightLine(pts);
    l.LabelDistance = c.distance;
    TRecordingCanvas canvas;
    DrawContourLabels(&canvas, l);
    const auto texts = TextCalls(canvas);
    ASSERT_EQ(texts.size(), c.segments.size()) << c.distance;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].Text, QStringLiteral("2.5"));
      // Font 8 points: character height 28, cell 35, width 3 × 14; centred on the segment.
      EXPECT_EQ(texts[i].Points[0], (TPoint{100 * c.segments[i] + 50 - 21, -18})) << c.distance << " " << i;
      EXPECT_EQ(texts[i].Font.Escapement, 0);
      EXPECT_EQ(texts[i].BrushStyle, TBrushStyle::bsClear);
    }
  }
  // A two-point line has no label position; an empty line draws nothing.
  TRecordingCanvas canvas;
  // Two points leave no label position, yet the line itself is still drawn as one polyline.
  TContourLine two = StraightLine({{0, 0}, {5000, 0}});
  DrawContourLine(&canvas, two);
  EXPECT_TRUE(TextCalls(canvas).empty());
  EXPECT_EQ(canvas.Calls(TCanvasOp::Polyline).size(), 1u);
  TContourLine none = StraightLine({});
  // Clear drops earlier calls, so the empty check sees only the empty line's drawing.
  canvas.Clear();
  DrawContourLine(&canvas, none);
  EXPECT_TRUE(canvas.Calls().empty());
}

TEST(ContourLabels, LinePenAndLabelBackground) {
  // The line is 900 long and the distance 1000, yet one label is still expected. DeleteBackground
  // is expected to give it a solid white brush.
  TContourLine l = StraightLine({{0, 0}, {300, 0}, {600, 0}, {900, 0}});
  l.Width = 4;
  l.Color = clRed;
  l.DeleteBackground = true;
  l.LabelDistance = 1000;
  TRecordingCanvas canvas;
  DrawContourLine(&canvas, l);
  const auto poly = canvas.Calls(TCanvasOp::Polyline);
  ASSERT_EQ(poly.size(), 1u);
  EXPECT_EQ(poly[0].PenWidth, 4);
  EXPECT_EQ(poly[0].PenColor, clRed);
  EXPECT_EQ(poly[0].Points.size(), 4u);
  const auto texts = TextCalls(canvas);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].BrushStyle, TBrushStyle::bsSolid);
  EXPECT_EQ(texts[0].BrushColor, clWhite);
}

// On the site plan y grows upward. A label on a line that rises to the right
// must rise with it, centred on its segment; one on a line drawn from right to
// left must still read upright.
TEST(ContourLabels, LabelsLieAlongTheirLineAndReadUprightOnAYUpPlan) {
  TContourLine rising = StraightLine({{50, 50}, {150, 150}, {250, 250}, {350, 350}});
  // A block of "8" characters gives a dense ink mass whose principal axis follows the text
  // direction.
  rising.LabelMask = QStringLiteral("8888");
  rising.LabelDistance = 1000;
  const TInk a = InkOf(Labelled(rising));
  ASSERT_GT(a.n, 100);
  EXPECT_NEAR(a.angle, 45, 5);
  // The label sits on segment 1, whose middle is (200, 200) (device row 200).
  EXPECT_NEAR(a.cx, 200, 6);
  EXPECT_NEAR(a.cy, 200, 6);

  // The line runs right to left at y 200. Its expected label centre x 300 is the middle of the
  // first segment.
  TContourLine leftward = StraightLine({{350, 200}, {250, 200}, {150, 200}});
  leftward.LabelMask = QStringLiteral("TTTT");
  leftward.LabelDistance = 100;
  const QImage img = Labelled(leftward);
  const TInk b = InkOf(img);
  ASSERT_GT(b.n, 100);
  EXPECT_NEAR(b.angle, 0, 3);
  EXPECT_NEAR(b.box.center().x(), 300, 4);
  EXPECT_NEAR(b.box.center().y(), 200, 10);
  EXPECT_GT(b.box.width(), b.box.height());
  // Counts dark pixels one row inside the top and bottom of the box; a T's bar makes the top row
  // much darker.
  int top = 0, bottom = 0;
  for (int x = b.box.left(); x <= b.box.right(); ++x) {
    top += Dark(img, x, b.box.top() + 1);
    bottom += Dark(img, x, b.box.bottom() - 1);
  }
  EXPECT_GT(top, 2 * bottom);  // the bars of the T on top: upright
}

TEST(ContourLegend, LaidOutBelowAndAboveTheBar) {
  TVomkColorShadedContourMap m;
  m.X = {0, 500, 1000};
  m.Y = {0, 400, 800};
  m.ShowColors = true;
  m.ZColorMin = 1;
  m.ZColorMax = 3;
  m.LineLabelFormat = QStringLiteral("0.0");
  TRecordingCanvas c;
  // The last argument scales the printed levels, so 1 prints as "1000.0". That is 6 characters ×
  // 21, half-width 63, centred on 200.
  DrawContourLegend(&c, m, QStringLiteral("Drawdown [mm]"), 1000);
  // W = 600, L = 200, B = 150; Verdana 12: character height 42, cell 52, width 21 per character.
  const auto texts = TextCalls(c);
  ASSERT_EQ(texts.size(), 4u) << c.Dump().toStdString();
  EXPECT_EQ(texts[0].Text, QStringLiteral("1000.0"));
  EXPECT_EQ(texts[0].Points[0], (TPoint{200 - 63, 140}));
  EXPECT_EQ(texts[1].Text, QStringLiteral("2000.0"));
  EXPECT_EQ(texts[1].Points[0], (TPoint{500 - 63, 140}));
  EXPECT_EQ(texts[2].Text, QStringLiteral("3000.0"));
  EXPECT_EQ(texts[3].Text, QStringLiteral("Drawdown [mm]"));
  // The title has 13 characters × 21 = 273, and integer half-width 136.
  EXPECT_EQ(texts[3].Points[0], (TPoint{500 - 136, 150 + 50 + 52 + 10}));
  // Frame: M = 31 + 30 + 31 = 92 (unscaled labels "1.0", "3.0").
  const auto rects = c.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].Points[0], (TPoint{200 - 46, 150 - 52 - 20}));
  EXPECT_EQ(rects[0].Points[1], (TPoint{800 + 46, 150 + 50 + 52 + 20}));
  EXPECT_EQ(rects[0].BrushColor, clWhite);
  EXPECT_EQ(rects[0].PenWidth, 3);
  EXPECT_EQ(rects[1].BrushStyle, TBrushStyle::bsClear);
  // The gradient: 600 columns from MinColor (white) to MaxColor (blue).
  const auto cols = c.Calls(TCanvasOp::FillRect);
  ASSERT_EQ(cols.size(), 600u);
  EXPECT_EQ(cols[0].BrushColor, clWhite);
  // Column 300 of 600 lies halfway from white to blue.
  EXPECT_EQ(ColorToQColor(cols[300].BrushColor), QColor(128, 128, 255));

  // A fixed lower end adds its threshold box and "<"; the top position moves the bar.
  m.ZColorMinAuto = false;
  m.LegendPos = TLegendPos::lpTop;
  c.Clear();
  DrawContourLegend(&c, m, QStringLiteral("x"), 1);
  EXPECT_TRUE(c.Texts().contains(QStringLiteral("<")));
  EXPECT_FALSE(c.Texts().contains(QStringLiteral(">")));
  const auto r2 = c.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(r2.size(), 3u);
  EXPECT_EQ(r2[1].Points[0], (TPoint{200, 650}));
  EXPECT_EQ(r2[2].Points[0], (TPoint{100, 650}));
  EXPECT_EQ(r2[2].BrushColor, m.MinThresColor);
}

// Each case breaks one condition; any one of them alone must leave the canvas without a single
// call.
TEST(ContourLegend, NothingWithoutColoursPositionOrGrid) {
  const struct {
    const char* name;
    bool colors;
    TLegendPos pos;
    bool grid;
  } cases[] = {{"colours off", false, TLegendPos::lpBottom, true},
               {"no position", true, TLegendPos::lpNone, true},
               {"no grid", true, TLegendPos::lpBottom, false}};
  for (const auto& k : cases) {
    TVomkColorShadedContourMap m;
    m.ShowColors = k.colors;
    m.LegendPos = k.pos;
    if (!k.grid) {
      m.X.clear();
      m.Y.clear();
    }
    TRecordingCanvas c;
    DrawContourLegend(&c, m, QStringLiteral("x"), 1);
    EXPECT_TRUE(c.Calls().empty()) << k.name;
  }
}

// Grid values are 0, 1, 0 across both rows, with one level at 0.5. The nullptr picture means no
// overlay, so both cells are filled.
TEST(ContourMapDrawing, CellsOverlayAndLines) {
  TVomkColorShadedContourMap m;
  m.X = {0, 100, 200};
  m.Y = {0, 100};
  m.Data = TMtx(2, 3);
  m.Data(0, 1) = m.Data(1, 1) = 1;
  m.Z = {0.5};
  m.ShowColors = true;
  m.PrepareMap(nullptr, QRect(0, 0, 2, 2));
  TRecordingCanvas c;
  DrawContourMap(&c, m);
  // Two opaque cells, no overlay, no lines (ShowContours off).
  auto fills = c.Calls(TCanvasOp::FillRect);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].Points[0], (TPoint{100, 0}));
  EXPECT_TRUE(c.Calls(TCanvasOp::Image).empty());
  EXPECT_TRUE(c.Calls(TCanvasOp::Polyline).empty());

  QImage pic(50, 25, QImage::Format_RGB32);
  pic.fill(Qt::gray);
  const struct {
    QRect dest;
    size_t fills;
  } cases[] = {{QRect(0, 0, 200, 100), 0}, {QRect(0, 0, 150, 100), 2}, {QRect(10, 0, 300, 100), 2}};
  m.ShowContours = true;
  for (const auto& k : cases) {
    m.PrepareMap(&pic, k.dest);
    c.Clear();
    DrawContourMap(&c, m);
    EXPECT_EQ(c.Calls(TCanvasOp::FillRect).size(), k.fills);
    const auto img = c.Calls(TCanvasOp::Image);
    ASSERT_EQ(img.size(), 1u);
    EXPECT_EQ(img[0].Points[0], (TPoint{k.dest.left(), 0}));
    // Level 0.5 is crossed between columns 0–1 and 1–2, giving two separate pieces.
    EXPECT_EQ(c.Calls(TCanvasOp::Polyline).size(), 2u);  // two pieces of level 0.5
  }
}

// One Line call per raw segment of level 0. Each of the 3 × 2 grid nodes is drawn as an ellipse 3
// units around it; for node (200, 100) that is (197, 97)–(203, 103).
TEST(ContourMapDrawing, RawSegmentsAndGridNodes) {
  TVomkContourMap m;
  m.X = {0, 100, 200};
  m.Y = {0, 100};
  m.Data = TMtx(2, 3);
  m.Data(0, 1) = m.Data(1, 1) = 1;
  m.Z = {0.5};
  TRecordingCanvas c;
  DrawContourSegments(&c, m);
  const auto segs = m.ContourSegments();
  EXPECT_EQ(c.Calls(TCanvasOp::Line).size(), segs[0].size());
  c.Clear();
  DrawContourGrid(&c, m);
  const auto nodes = c.Calls(TCanvasOp::Ellipse);
  ASSERT_EQ(nodes.size(), 6u);
  EXPECT_EQ(nodes[5].Points[0], (TPoint{197, 97}));
  EXPECT_EQ(nodes[5].Points[1], (TPoint{203, 103}));
}
