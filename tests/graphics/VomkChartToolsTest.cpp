/*
 * Tests the chart helpers: rounding of axis limits to decades and nice numbers, the range given to
 * a constant series, segment step size, text aligned by edge or by decimal separator, conversion
 * between data and screen coordinates, vector angles, segment hit tests, arrow heads and rotated
 * text. Numeric tables pass each case through ExpectSame. Drawing tests paint on a
 * TRecordingCanvas and compare the recorded calls' points, fonts and colours rather than pixels.
 */
#include "graphics/ArrowUtil.h"
#include "graphics/VomkChartTools.h"
#include "graphics/rotatetext.h"
#include "graphics/vectorunit.h"
#include "platform/core/Errors.h"
#include "platform/core/RecordingCanvas.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Quiet NaN, used both as input and as the expected result where a function must pass NaN through
// unchanged.
const double kNaN = std::nan("");
const std::vector<double> kSteps{1, 2, 3, 5, 7};

// Only Height is set; the tests pass negative heights, and the recording canvas derives each
// character's width and cell height from it.
TCanvasFont FontOf(int height) {
  TCanvasFont f;
  f.Height = height;
  return f;
}

// EXPECT_NEAR never passes for NaN, so an expected NaN needs its own check; the tolerance is
// relative, so an expected 0 must match exactly.
void ExpectSame(double expected, double actual, const char* what, double x) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << what << "(" << x << ") = " << actual;
  else
    EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << what << "(" << x << ")";
}

}  // namespace

// Positive values are bracketed by powers of ten: 250 lies between 100 and 1000, an exact power
// such as 100 is both bounds, and 0 and negative values fall back to 0.00001 and 1.
TEST(ChartTools, DecadesAndNiceNumbers) {
  struct {
    double x, lower, upper;
  } decades[] = {{0, 0.00001, 1}, {-3, 0.00001, 1}, {250, 100, 1000}, {100, 100, 100},
                 {0.043, 0.01, 0.1}, {kNaN, kNaN, kNaN}};
  for (const auto& c : decades) {
    ExpectSame(c.lower, LowerDecade(c.x), "LowerDecade", c.x);
    ExpectSame(c.upper, UpperDecade(c.x), "UpperDecade", c.x);
  }
  struct {
    double x, r;
  } steps[] = {{0.043, 0.05}, {4, 5}, {7.2, 10}, {-2.5, -3}, {701, 1000}, {0, 0}, {kNaN, kNaN}};
  // 0.043 lies in the decade 0.01 with mantissa 4.3, which rounds up to the step 5, giving 0.05;
  // -2.5 gives -3, so the magnitude is what is rounded up.
  for (const auto& c : steps) ExpectSame(c.r, RoundUpToSteps(kSteps, c.x), "RoundUpToSteps", c.x);
  struct {
    bool up;
    double x, r;
  } nice[] = {{true, 230, 500},   {false, 230, 200}, {true, -230, -200}, {false, -230, -500}, {true, 1, 1},
              {true, 0, 1},       {false, 0, 1},     {true, 20, 20},     {false, 0.06, 0.05}, {true, kNaN, kNaN}};
  // For negative input the direction is reversed on the magnitude: rounding -230 up gives -200 and
  // rounding it down gives -500, the mirror of 230. Zero gives 1 in both directions.
  for (const auto& c : nice) ExpectSame(c.r, NiceNumber(c.up, c.x), c.up ? "NiceNumber up" : "NiceNumber", c.x);
}

// A series of one value lies inside its panel, never on the panel's edge.
TEST(ChartTools, ConstantValueRangeHasRoomAboveTheValue) {
  const struct {
    double v, min, max;
  } cases[] = {{0.197, 0, 0.3}, {5000, 0, 7000}, {0.55, 0, 0.7}, {2, 0, 3}, {1, 0, 2}, {0, 0, 1}, {-5000, -7000, 0}};
  for (const auto& c : cases) {
    // lo and hi start at values no case expects, so a call that leaves them alone cannot pass by
    // accident.
    double lo = 42, hi = 43;
    ASSERT_TRUE(ConstantValueRange(kSteps, c.v, lo, hi)) << c.v;
    ExpectSame(c.min, lo, "ConstantValueRange min", c.v);
    ExpectSame(c.max, hi, "ConstantValueRange max", c.v);
    // Below the top edge (above the bottom edge for a negative value).
    EXPECT_TRUE(c.v > 0 ? c.v < hi : c.v < 0 ? c.v > lo : true) << c.v;
  }
  // Non-finite values are refused: the call returns false and writes neither bound.
  for (double bad : {kNaN, HUGE_VAL, -HUGE_VAL}) {
    double lo = 42, hi = 43;
    EXPECT_FALSE(ConstantValueRange(kSteps, bad, lo, hi));
    EXPECT_EQ(lo, 42);
    EXPECT_EQ(hi, 43);
  }
}

TEST(ChartTools, SegmentStepRefusesZeroSteps) {
  // (10 - 0) / 5 steps = 2 per step.
  EXPECT_DOUBLE_EQ(SegmentStep(5, 0, 10), 2);
  try {
    SegmentStep(0, 0, 10);
    FAIL() << "no error";
  } catch (const EDivByZero& e) {
    // The message is compared word for word, so any change to its text must be made here too.
    EXPECT_EQ(e.Message(), QStringLiteral("Number of steps must be greater then 0!"));
  }
}

// At a font height of -28, "abc" is 3 × 14 = 42 units wide: left alignment starts at x = 100,
// right alignment at 100 - 42 = 58, and centring at 100 - 21 = 79. y is always the text's top.
TEST(ChartTools, AlignedTextPlacesTheTopAtY) {
  TRecordingCanvas c;
  c.SetFont(FontOf(-28));  // 14 units a character
  TextOutAligned(&c, QStringLiteral("abc"), 100, 50, taLeftJustify);
  TextOutAligned(&c, QStringLiteral("abc"), 100, 50, taRightJustify);
  TextOutAligned(&c, QStringLiteral("abc"), 100, 50, taCenter);
  // An alignment outside the enum draws nothing, which is why four calls leave three Text records.
  TextOutAligned(&c, QStringLiteral("abc"), 100, 50, static_cast<TAlignment>(7));
  const auto texts = c.Calls(TCanvasOp::Text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Points[0], (TPoint{100, 50}));
  EXPECT_EQ(texts[1].Points[0], (TPoint{58, 50}));
  EXPECT_EQ(texts[2].Points[0], (TPoint{79, 50}));
}

// The part before the locale's decimal separator ends at x and the separator with the rest starts
// there: "12" is 28 wide and starts at 172. Text without that separator is placed as a whole
// ending at x, so "125" starts at 200 - 42 = 158 and English "12,5" starts at 200 - 56 = 144.
TEST(ChartTools, TextAtDecimalAlignsOnTheLocalesSeparator) {
  struct {
    QLocale locale;
    QString text;
    std::vector<std::pair<QString, int>> parts;  // text and left edge
  } cases[] = {
      {GermanLocale(), QStringLiteral("12,5"), {{QStringLiteral("12"), 172}, {QStringLiteral(",5"), 200}}},
      {GermanLocale(), QStringLiteral("125"), {{QStringLiteral("125"), 158}}},
      {EnglishLocale(), QStringLiteral("12,5"), {{QStringLiteral("12,5"), 144}}},
      {EnglishLocale(), QStringLiteral("12.5"), {{QStringLiteral("12"), 172}, {QStringLiteral(".5"), 200}}},
  };
  for (const auto& k : cases) {
    // The locale applies only for one case, because the guard's scope is the loop body.
    TLocaleGuard guard(k.locale);
    TRecordingCanvas c;
    c.SetFont(FontOf(-28));
    TextOutAtDecimal(&c, k.text, 200, 10);
    const auto texts = c.Calls(TCanvasOp::Text);
    ASSERT_EQ(texts.size(), k.parts.size()) << k.text.toStdString();
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].Text, k.parts[i].first);
      EXPECT_EQ(texts[i].Points[0], (TPoint{k.parts[i].second, 10})) << k.text.toStdString();
    }
  }
}

// A value maps linearly, without flipping y: x = 2.5 in 0..10 over 100..900 gives 100 + 0.25 × 800
// = 300. Rounding is half to even (2.5 to 2, 3.5 to 4) and is applied to the whole sum. An empty
// range gives the middle, (100 + 900) / 2 = 500. A NaN x gives 0, and a NaN ymax also falls back
// to the middle.
TEST(ChartTools, RealToScreenRoundsLikeTheFormulaAndSurvivesEmptyRanges) {
  struct {
    TRect r;
    double xmin, ymin, xmax, ymax, x, y;
    TPoint p;
  } cases[] = {
      {{100, 100, 900, 900}, 0, 0, 10, 10, 0, 0, {100, 100}},
      {{100, 100, 900, 900}, 0, 0, 10, 10, 10, 10, {900, 900}},
      {{100, 100, 900, 900}, 0, 0, 10, 10, 2.5, 5, {300, 500}},
      {{0, 0, 5, 5}, 0, 0, 10, 10, 5, 7, {2, 4}},     // 2.5 -> 2, 3.5 -> 4
      {{1, 1, 6, 6}, 0, 0, 10, 10, 5, 5, {4, 3}},     // Round(2.5 + 1) = 4, but 1 + Round(2.5) = 3
      {{100, 100, 900, 900}, 20, 20, 20, 20, 20, 25, {500, 500}},  // empty range: the middle
      {{100, 100, 900, 900}, 0, 0, 10, kNaN, kNaN, 5, {0, 500}},  // NaN never reaches an int
  };
  for (const auto& c : cases)
    EXPECT_EQ(RealToScreen(c.r, c.xmin, c.ymin, c.xmax, c.ymax, c.x, c.y), c.p) << c.x << " " << c.y;
}

// The rect spans 800 × 400 units for data ranges of 10 and 20. The far corner (900, 500) still
// converts to (10, 20) but is reported outside; (500, 499) is inside with x = 5. A zero-size rect
// returns false with the data minima (3, 4).
TEST(ChartTools, ScreenToRealReportsTheRightAndBottomEdgesOutside) {
  const TRect r{100, 100, 900, 500};
  double x, y;
  EXPECT_TRUE(ScreenToReal(r, {100, 100}, 0, 0, 10, 20, x, y));
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 0);
  EXPECT_FALSE(ScreenToReal(r, {900, 500}, 0, 0, 10, 20, x, y));
  EXPECT_DOUBLE_EQ(x, 10);
  EXPECT_DOUBLE_EQ(y, 20);
  EXPECT_TRUE(ScreenToReal(r, {500, 499}, 0, 0, 10, 20, x, y));
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_FALSE(ScreenToReal({100, 100, 100, 100}, {100, 100}, 3, 4, 10, 20, x, y));
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 4);
  // The coordinate is mirrored within the span: 100 + 900 - 150 = 850.
  EXPECT_EQ(MirrorCoord(100, 900, 150), 850);
}

TEST(ChartTools, VectorAngleAndSegmentHits) {
  constexpr double pi = std::numbers::pi;
  struct {
    TPoint p;
    double a;
  } angles[] = {{{0, -5}, 3 * pi / 2}, {{3, 0}, 0}, {{-3, 0}, pi}, {{0, 5}, pi / 2},
                {{0, 0}, 0},           {{1, 1}, pi / 4}, {{1, -1}, 7 * pi / 4}, {{-1, -1}, 5 * pi / 4}};
  // Angles lie in [0, 2π): (1, -1) gives 7π/4, not -π/4, and a zero vector gives 0.
  for (const auto& c : angles) EXPECT_NEAR(VectorAngle({0, 0}, c.p), c.a, 1e-12) << c.p.X << "," << c.p.Y;

  struct {
    TPoint p;
    int tolerance;
    bool hit;
  } hits[] = {// tolerance 15: within 7 units, in the box grown by 7 whose right and bottom edges lie outside
              {{50, 6}, 15, true},   {{50, -7}, 15, true}, {{50, 7}, 15, false}, {{50, -8}, 15, false},
              {{-7, 0}, 15, true},   {{106, 0}, 15, true}, {{107, 0}, 15, false}, {{-8, 0}, 15, false},
              {{50, -1}, 1, true},   {{50, 1}, 1, false},  {{50, -2}, 1, false}};
  // With tolerance 15 the segment from 0 to 100 on y = 0 takes hits for y from -7 to 6 and x from
  // -7 to 106. With tolerance 1 a point one unit above the segment counts, while one unit below
  // and two above do not.
  for (const auto& c : hits)
    EXPECT_EQ(PointNearSegment({0, 0}, {100, 0}, c.p, c.tolerance), c.hit) << c.p.X << "," << c.p.Y;
  EXPECT_FALSE(PointNearSegment({10, 10}, {10, 10}, {10, 10}, 15));  // no length, never hit
  // The distance from (10, 0) to the diagonal through the origin is 10 / √2 = √50 ≈ 7.07.
  EXPECT_NEAR(DistanceToLine({0, 0}, {10, 10}, {10, 0}), std::sqrt(50.0), 1e-12);
  TRect r{10, 20, 0, 5};
  // Corners are swapped so that left ≤ right and top ≤ bottom.
  NormalizeRect(r);
  EXPECT_EQ(r, (TRect{0, 5, 10, 20}));
}

TEST(ChartTools, ArrowHeadPointsAlongTheSegment) {
  TRecordingCanvas c;
  c.SetBrushColor(clRed);
  // A zero-length segment has no direction, so nothing is drawn at all.
  DrawArrowHead(&c, {5, 5}, {5, 5}, 10);
  EXPECT_TRUE(c.Calls().empty());
  DrawArrowHead(&c, {0, 0}, {100, 0}, 10);
  DrawArrowHead(&c, {0, 0}, {0, 100}, 10);
  const auto polys = c.Calls(TCanvasOp::Polygon);
  ASSERT_EQ(polys.size(), 2u);
  // The head sits on the segment's middle, 50. For size 10 the tip is at 60 and the base at 40,
  // with corners 5 to either side. For the vertical segment the corner order follows the rotation.
  EXPECT_EQ(polys[0].Points, (std::vector<TPoint>{{60, 0}, {40, -5}, {40, 5}}));
  EXPECT_EQ(polys[1].Points, (std::vector<TPoint>{{0, 60}, {5, 40}, {-5, 40}}));
  // The outline is a 1-unit black pen, while the fill keeps the canvas brush colour set before the
  // call.
  EXPECT_EQ(polys[0].PenColor, clBlack);
  EXPECT_EQ(polys[0].PenWidth, 1);
  EXPECT_EQ(polys[0].BrushColor, clRed);

  TMtx m(1, 2);
  m(0, 0) = 2;
  m(0, 1) = 1;
  // The point (2, 1) sits at (1, 0) relative to the centre (1, 1). A quarter turn takes it to (0,
  // 1), that is (1, 2).
  RotatePoints(m, std::numbers::pi / 2, 1, 1);
  EXPECT_NEAR(m(0, 0), 1, 1e-12);
  EXPECT_NEAR(m(0, 1), 2, 1e-12);
}

TEST(ChartTools, RotatedTextAndTextAlongALine) {
  TRecordingCanvas c;
  c.SetFont(FontOf(-20));  // 10 units a character, cell height 25
  TextOutRotated(&c, FontOf(-40), 5, 6, 90, QString());
  EXPECT_TRUE(c.Calls().empty());
  TextOutRotated(&c, FontOf(-40), 5, 6, 90, QStringLiteral("Up"));
  ASSERT_EQ(c.Calls(TCanvasOp::Text).size(), 1u);
  // Escapement is in tenths of a degree, so 90° is 900, and the passed font, not the canvas font,
  // is used for the text.
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].Font.Escapement, 900);
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].Font.Height, -40);
  EXPECT_EQ(c.Font().Height, -20);  // the previous font is back

  c.Clear();
  // f = 100 - 20 = 80 along the segment, h = 12 across it.
  TextAlongLine(&c, {0, 0}, {200, 0}, FontOf(-20), QStringLiteral("abcd"), true);
  TextAlongLine(&c, {0, 0}, {200, 0}, FontOf(-20), QStringLiteral("abcd"), false);
  TextAlongLine(&c, {0, 0}, {0, 200}, FontOf(-20), QStringLiteral("abcd"), true);
  const auto t = c.Calls(TCanvasOp::Text);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].Points[0], (TPoint{80, 12}));
  EXPECT_EQ(t[0].Font.Escapement, 0);
  EXPECT_EQ(t[1].Points[0], (TPoint{80, -12}));
  EXPECT_EQ(t[2].Points[0], (TPoint{-12, 80}));
  // For a downward segment the text is turned by -90° and the 12-unit offset moves to x, giving
  // (-12, 80).
  EXPECT_EQ(t[2].Font.Escapement, -900);
}
