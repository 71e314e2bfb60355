/*
 * Checks the line objects the chart draws, without a chart around them. TVomkLine holds y = A·x +
 * B and a slope rule that makes SetA refuse a value of the wrong sign, or zero. GetLeft and
 * GetRight clip the line to the box spanned by its two axes, and fail when no axes are set or the
 * line misses the box. On two logarithmic axes, the same A and B are applied to the decades.
 * TVerticalLine takes its ends from callbacks, with 0 and 1 used until they are set.
 */
#include "graphics/VomkChartLine.h"

#include <gtest/gtest.h>

namespace {

// Works for both axis kinds because it uses only setters the horizontal and vertical axes share.
template <class A>
A MakeAxis(double min, double max) {
  A a;
  a.SetVisible(true);
  a.SetMin(min);
  a.SetMax(max);
  return a;
}

}  // namespace

TEST(ChartLine, NewLineAndSlopeConstraint) {
  TVomkLine l;
  EXPECT_EQ(l.A(), 1);
  EXPECT_EQ(l.B(), 0);
  EXPECT_EQ(l.Width(), 2);
  EXPECT_EQ(l.Color(), clBlack);
  EXPECT_FALSE(l.Visible());
  // Under lsPositive, the negative value and zero are both refused, so A keeps its default of 1.
  l.SetLineSlope(lsPositive);
  l.SetA(-0.5);
  l.SetA(0);
  EXPECT_EQ(l.A(), 1);
  l.SetA(3);
  EXPECT_EQ(l.A(), 3);
  l.SetLineSlope(lsNegative);
  l.SetA(2);
  EXPECT_EQ(l.A(), 3);
  l.SetA(-2);
  EXPECT_EQ(l.A(), -2);
  // With A = -2 and B = 0, x = 2 gives -2·2 + 0 = -4.
  EXPECT_DOUBLE_EQ(l.LineValue(2), -4);
  TDblPoint p;
  EXPECT_FALSE(l.GetLeft(p));  // no axes
}

TEST(ChartLine, EndsOfTheLineInsideTheAxesBox) {
  auto x = MakeAxis<TVomkHorzAxis>(0, 10);
  auto y = MakeAxis<TVomkVertAxis>(0, 10);
  TVomkLine l(&x, &y);
  // Worked cases: for a=2, b=1 the left end is y = 1 at x = 0, and y reaches 10 at x = (10-1)/2 =
  // 4.5. For a=1, b=20, y runs from 20 to 30, above the box everywhere. For a=-1, b=12, the line
  // enters at x = 2 and leaves at y = 2.
  struct {
    double a, b;
    bool left;
    TDblPoint pl;
    bool right;
    TDblPoint pr;
  } cases[] = {
      {2, 1, true, {0, 1}, true, {4.5, 10}},
      {1, 20, false, {}, false, {}},
      {-1, 12, true, {2, 10}, true, {10, 2}},
      {0, 20, false, {}, false, {}},  // horizontal, above the range: no division result used
      {0, 5, true, {0, 5}, true, {10, 5}},
  };
  for (const auto& k : cases) {
    l.SetA(k.a);
    l.SetB(k.b);
    TDblPoint p;
    EXPECT_EQ(l.GetLeft(p), k.left) << k.a << " " << k.b;
    if (k.left) {
      EXPECT_NEAR(p.x, k.pl.x, 1e-12);
      EXPECT_NEAR(p.y, k.pl.y, 1e-12);
    }
    EXPECT_EQ(l.GetRight(p), k.right) << k.a << " " << k.b;
    if (k.right) {
      EXPECT_NEAR(p.x, k.pr.x, 1e-12);
      EXPECT_NEAR(p.y, k.pr.y, 1e-12);
    }
  }
  // On log-log axes the line is a power law: y' = 2 x' on 1..100 x 1..100.
  x.SetLog(true);
  x.SetMin(1);
  x.SetMax(100);
  y.SetLog(true);
  y.SetMin(1);
  y.SetMax(100);
  // In decades, log y = 2·log x, so x = 1 gives y = 1 and y = 100 is reached at x = 10.
  l.SetA(2);
  l.SetB(0);
  TDblPoint p;
  EXPECT_TRUE(l.GetLeft(p));
  EXPECT_NEAR(p.y, 1, 1e-12);
  EXPECT_TRUE(l.GetRight(p));
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 100, 1e-9);
}

TEST(ChartLine, VerticalLineEndsComeFromCallbacks) {
  TVerticalLine v;
  EXPECT_EQ(v.YMin(), 0);
  EXPECT_EQ(v.YMax(), 1);
  EXPECT_EQ(v.XValue(), 0);
  // Once set, the callbacks replace the defaults.
  v.SetOnGetYMin([] { return 4.0; });
  v.SetOnGetYMax([] { return 9.0; });
  EXPECT_EQ(v.YMin(), 4);
  EXPECT_EQ(v.YMax(), 9);
}
