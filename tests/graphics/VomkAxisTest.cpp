#include "graphics/VomkAxis.h"
#include "platform/core/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

// Label font Arial 8: height -28, so 14 units a character and a cell height of
// 35 on the recording canvas; caption font Arial 9 bold: -32, 16 a character, 40 high.

namespace {

struct TTick {
  TPoint a, b;
};

std::vector<TTick> Lines(const TRecordingCanvas& c) {
  std::vector<TTick> r;
  for (const auto& l : c.Calls(TCanvasOp::Line)) r.push_back({l.Points[0], l.Points[1]});
  return r;
}

std::vector<TPoint> TextOrigins(const TRecordingCanvas& c) {
  std::vector<TPoint> r;
  for (const auto& t : c.Calls(TCanvasOp::Text)) r.push_back(t.Points[0]);
  return r;
}

template <class A>
A MakeAxis(double min, double max) {
  A a;
  a.SetVisible(true);
  a.SetShowLabels(true);
  a.SetMin(min);
  a.SetMax(max);
  return a;
}

// Gives access to a count only a stored record can set.
struct TStoredHorzAxis : TVomkHorzAxis {
  void SetStoredSegmentCount(int n) { FSegmentCount = n; }
};

}  // namespace

TEST(Axis, NewAxisIsInvisibleWithoutLabels) {
  TVomkHorzAxis a;
  EXPECT_FALSE(a.Visible());
  EXPECT_FALSE(a.ShowLabels());
  EXPECT_EQ(a.Min(), 0);
  EXPECT_EQ(a.Max(), 10);
  EXPECT_EQ(a.SegmentCount(), 5);
  EXPECT_EQ(a.TickLen(), 15);
  EXPECT_EQ(a.LabelFormat(), QStringLiteral("0.#"));
  EXPECT_EQ(a.Font().FontName(), QStringLiteral("Arial"));
  EXPECT_EQ(a.Font().Size(), 8);
  EXPECT_EQ(a.CaptionFont().Size(), 9);
  EXPECT_TRUE(a.CaptionFont().Bold());
  EXPECT_TRUE(a.ShowCaption());
  EXPECT_TRUE(a.MinAuto() && a.MaxAuto());
  EXPECT_EQ(a.LabelPos(), THorzLabelPos::lpUp);
  EXPECT_TRUE(TVomkVertAxis().Leftside());
  a.SetSegmentCount(0);
  a.SetSegmentCount(-3);
  EXPECT_EQ(a.SegmentCount(), 5);
  TRecordingCanvas c;
  a.SetVisible(false);
  a.Draw(&c, 100, 100, 800, 800, true);
  EXPECT_TRUE(c.Calls().empty());
}

TEST(Axis, LinearHorizontalTicksAndLabels) {
  auto a = MakeAxis<TVomkHorzAxis>(0, 10);
  a.SetLabelPos(THorzLabelPos::lpdown);
  TRecordingCanvas c;
  a.Draw(&c, 100, 900, 800, 800, true);
  const auto lines = Lines(c);
  ASSERT_EQ(lines.size(), 6u);
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(lines[i].a, (TPoint{100 + 160 * i, 915}));
    EXPECT_EQ(lines[i].b, (TPoint{100 + 160 * i, 900}));
  }
  EXPECT_EQ(c.Texts(), (QStringList{"0", "2", "4", "6", "8", "10"}));
  EXPECT_EQ(TextOrigins(c)[0], (TPoint{93, 920}));   // centred: 100 - 14 div 2
  EXPECT_EQ(TextOrigins(c)[5], (TPoint{886, 920}));  // "10" is 28 wide
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].Font.Height, -28);
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].BrushStyle, TBrushStyle::bsClear);

  c.Clear();
  a.SetLabelsMinMaxOnly(true);
  a.SetLabelPos(THorzLabelPos::lpUp);
  a.SetMainGrid(true);
  a.Draw(&c, 100, 100, 800, 800, true);
  EXPECT_EQ(c.Texts(), (QStringList{"0", "10"}));
  EXPECT_EQ(TextOrigins(c)[0].Y, 100 - 15 - 35 - 5);
  const auto grid = Lines(c);
  ASSERT_EQ(grid.size(), 12u);  // tick, then on through the panel
  EXPECT_EQ(grid[0].a, (TPoint{100, 85}));
  EXPECT_EQ(grid[1].b, (TPoint{100, 900}));
}

// A short axis with long labels labels every second (or n-th) tick so that
// neighbouring labels keep apart; the ticks stay.
TEST(Axis, CrowdedLabelsAreThinnedOut) {
  auto a = MakeAxis<TVomkHorzAxis>(0, 200000);
  a.SetLabelPos(THorzLabelPos::lpdown);
  TRecordingCanvas c;
  a.Draw(&c, 100, 900, 800, 800, true);  // "200000" is 84 wide, a segment 160
  EXPECT_EQ(c.Texts(), (QStringList{"0", "40000", "80000", "120000", "160000", "200000"}));
  const struct {
    int Length;
    QStringList Want;
  } cases[] = {
      {400, {"0", "80000", "160000"}},   // segments of 80 < 84 + 14
      {150, {"0", "160000"}},            // 30 a segment: every fourth
      {50, {"0"}},                       // not even the ends fit: the first alone
  };
  for (const auto& k : cases) {
    c.Clear();
    a.Draw(&c, 100, 900, k.Length, 800, true);
    EXPECT_EQ(c.Texts(), k.Want) << k.Length;
    EXPECT_EQ(Lines(c).size(), 6u) << k.Length;
    const auto texts = c.Calls(TCanvasOp::Text);
    for (size_t i = 1; i < texts.size(); ++i)
      EXPECT_GT(texts[i].Points[0].X, texts[i - 1].Points[0].X + c.TextWidth(texts[i - 1].Text)) << k.Length;
  }
}

TEST(Axis, TickPositionsRoundHalvesToEven) {
  auto a = MakeAxis<TVomkHorzAxis>(0, 4);
  a.SetSegmentCount(4);
  a.SetShowLabels(false);
  TRecordingCanvas c;
  a.Draw(&c, 0, 0, 10, 0, true);  // 2.5, 5, 7.5
  std::vector<int> xs;
  for (const auto& l : Lines(c)) xs.push_back(l.a.X);
  EXPECT_EQ(xs, (std::vector<int>{0, 2, 5, 8, 10}));
}

TEST(Axis, LinearVerticalAxisInvertAndLastTick) {
  auto a = MakeAxis<TVomkVertAxis>(0, 10);
  TRecordingCanvas c;
  a.Draw(&c, 100, 100, 800, 800, false);
  auto lines = Lines(c);
  ASSERT_EQ(lines.size(), 5u);  // the tick of Max is left out
  EXPECT_EQ(lines[0].a, (TPoint{85, 100}));
  EXPECT_EQ(lines[0].b, (TPoint{100, 100}));
  EXPECT_EQ(c.Texts().first(), QStringLiteral("0"));  // Min at the top
  EXPECT_EQ(TextOrigins(c)[0], (TPoint{100 - 15 - 5 - 14, 100 - 17}));

  c.Clear();
  a.SetInvert(true);
  a.Draw(&c, 100, 100, 800, 800, true);
  lines = Lines(c);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].a.Y, 900);  // Min at the bottom
  EXPECT_EQ(c.Texts().first(), QStringLiteral("0"));
  EXPECT_EQ(TextOrigins(c)[0].Y, 900 - 17);

  c.Clear();
  a.SetLeftside(false);
  a.SetMainGrid(true);
  a.Draw(&c, 900, 100, 800, 800, true);
  lines = Lines(c);
  EXPECT_EQ(lines[0].a, (TPoint{915, 900}));
  EXPECT_EQ(lines[1].b, (TPoint{100, 900}));
  EXPECT_EQ(TextOrigins(c)[0].X, 900 + 15 + 5);
}

// The decimals of the labels follow the tick step: a format with too few gets
// optional ones, so that neighbouring labels differ, and optional ones the step
// does not need go; fixed decimals and an exponent format stay.
TEST(Axis, LabelDecimalsFollowTheTickStep) {
  const struct {
    const char* Mask;
    double Step;
    const char* Want;
  } cases[] = {{"0.#", 0.05, "0.##"},      {"0.#", 0.25, "0.##"},     {"0.00", 10, "0.00"},
               {"0.#####", 0.05, "0.##"}, {"0.#####", 0.0394, "0.###"}, {"0.####", 14, "0"},
               {"0.00##", 0.5, "0.00"},  {"0", 0.5, "0.#"},       {"0.00", 10.002, "0.00"},
               {"0.0E-0", 0.001, "0.0E-0"}, {"0.#", 0.0500001, "0.###"}, {"0.#", 0.125, "0.##"},
               {"0 K", 0.2, "0.# K"},      {"0.#", 0, "0.#"}};
  for (const auto& c : cases) EXPECT_EQ(LabelMaskForStep(c.Mask, c.Step), c.Want) << c.Mask << " " << c.Step;
  // The flow panel of a documentation: 0 to 0.25 in five steps.
  auto a = MakeAxis<TVomkVertAxis>(0, 0.25);
  TRecordingCanvas c;
  a.Draw(&c, 100, 100, 800, 800, true);
  EXPECT_EQ(c.Texts(), (QStringList{"0", "0.05", "0.1", "0.15", "0.2", "0.25"}));
  // Decades below 1 on a logarithmic axis.
  auto l = MakeAxis<TVomkHorzAxis>(0.01, 1);
  l.SetLog(true);
  c.Clear();
  l.Draw(&c, 100, 900, 800, 800, true);
  EXPECT_EQ(c.Texts(), (QStringList{"0.01", "0.1", "1"}));
}

// Every label shows its tick's value: a minimum off the step's grid keeps the
// decimals it needs, whatever the step alone would ask for.
TEST(Axis, LabelsShowEveryTickValue) {
  const struct {
    double Min, Max;
    const char* Mask;
    QStringList Want;
  } cases[] = {
      {12.5, 22.5, "0.#", {"12.5", "14.5", "16.5", "18.5", "20.5", "22.5"}},
      {0.5, 5.5, "0.#", {"0.5", "1.5", "2.5", "3.5", "4.5", "5.5"}},
      {0.5, 5.5, "0", {"0.5", "1.5", "2.5", "3.5", "4.5", "5.5"}},
      {0, 12.5, "0.#", {"0", "2.5", "5", "7.5", "10", "12.5"}},
      {0, 10, "0.#####", {"0", "2", "4", "6", "8", "10"}},
      {0.1 + 0.2, 1.3, "0.#", {"0.3", "0.5", "0.7", "0.9", "1.1", "1.3"}},
      {20, 20.5, "0.00", {"20.00", "20.10", "20.20", "20.30", "20.40", "20.50"}},
      {20.05, 21.05, "0.00", {"20.05", "20.25", "20.45", "20.65", "20.85", "21.05"}},
      // A quarter on a step of 1000 is below what a label tells apart.
      {1000.25, 6000.25, "0", {"1000", "2000", "3000", "4000", "5000", "6000"}},
  };
  for (const auto& k : cases) {
    auto h = MakeAxis<TVomkHorzAxis>(k.Min, k.Max);
    h.SetLabelFormat(QString::fromLatin1(k.Mask));
    TRecordingCanvas c;
    h.Draw(&c, 100, 900, 800, 800, true);
    EXPECT_EQ(c.Texts(), k.Want) << k.Min << " .. " << k.Max << " " << k.Mask;
    auto v = MakeAxis<TVomkVertAxis>(k.Min, k.Max);
    v.SetLabelFormat(QString::fromLatin1(k.Mask));
    c.Clear();
    v.Draw(&c, 100, 100, 800, 800, true);
    EXPECT_EQ(c.Texts(), k.Want) << k.Min << " .. " << k.Max << " " << k.Mask;
  }
  // A label is read to a thousandth of the step, not to the last bit.
  EXPECT_EQ(LabelMaskForTicks(QStringLiteral("0.#"), 12.3456789, 2, 5), QStringLiteral("0.###"));
  EXPECT_EQ(LabelMaskForTicks(QStringLiteral("0.0E-0"), 12.5, 2, 5), QStringLiteral("0.0E-0"));
}

TEST(Axis, LogarithmicAxisLabelsItsDecades) {
  auto a = MakeAxis<TVomkHorzAxis>(0.5, 200);
  a.SetLog(true);
  a.SetMinGrid(true);
  a.SetLabelPos(THorzLabelPos::lpdown);
  TRecordingCanvas c;
  a.Draw(&c, 100, 900, 800, 800, true);
  EXPECT_EQ(c.Texts(), (QStringList{"1", "10", "100"}));
  const double k = 800 / (std::log10(200.0) - std::log10(0.5));
  const auto lines = Lines(c);
  // Decade 0.1: minor ticks 0.5 .. 0.9; decades 1 and 10: main tick and 8
  // minor ones; decade 100: main tick and 200. Minor ticks carry a gray grid line.
  int main = 0, minor = 0, grid = 0;
  for (const auto& l : lines) {
    if (l.a.Y == 915) ++main;
    if (l.a.Y == 907) ++minor;
  }
  for (const auto& l : c.Calls(TCanvasOp::Line)) grid += l.PenColor == clGray;
  EXPECT_EQ(main, 3);
  EXPECT_EQ(minor, 22);
  EXPECT_EQ(grid, 22);
  EXPECT_EQ(lines[0].a.X, 100);  // 0.5 is the first minor tick
  const int p10 = 100 + static_cast<int>(std::nearbyint((1 - std::log10(0.5)) * k));
  bool found = false;
  for (const auto& l : lines) found |= l.a == TPoint{p10, 915} && l.b == TPoint{p10, 900};
  EXPECT_TRUE(found) << p10;
  EXPECT_EQ(c.Calls(TCanvasOp::Line).back().PenColor, clGray);
  EXPECT_EQ(c.PenColor(), clBlack);  // black again after each grid line
}

// Eleven decades on a short axis: a decade's label that would run into the
// last one drawn is left out, its tick stays.
TEST(Axis, CrowdedDecadeLabelsAreLeftOut) {
  auto a = MakeAxis<TVomkHorzAxis>(1e-5, 1e6);
  a.SetLog(true);
  a.SetLabelPos(THorzLabelPos::lpdown);
  TRecordingCanvas c;
  a.Draw(&c, 100, 900, 4000, 800, true);  // 364 a decade: every label fits
  EXPECT_EQ(c.Texts().size(), 12);
  c.Clear();
  a.Draw(&c, 100, 900, 800, 800, true);  // 73 a decade
  const QStringList texts = c.Texts();
  EXPECT_LT(texts.size(), 12);
  EXPECT_EQ(texts.front(), "0.00001");
  // Narrow labels stand at every decade, wide ones at every second.
  EXPECT_EQ(texts, (QStringList{"0.00001", "0.001", "0.1", "1", "10", "100", "1000", "100000"}));
  const auto calls = c.Calls(TCanvasOp::Text);
  for (size_t i = 1; i < calls.size(); ++i)
    EXPECT_GT(calls[i].Points[0].X, calls[i - 1].Points[0].X + c.TextWidth(calls[i - 1].Text)) << i;
  int main = 0;
  for (const auto& l : Lines(c)) main += l.a.Y == 915;
  EXPECT_EQ(main, 12);
}

TEST(Axis, LogarithmicVerticalAxisMirrorsWhenInverted) {
  auto a = MakeAxis<TVomkVertAxis>(1, 100);
  a.SetLog(true);
  a.SetInvert(true);
  a.SetOnGetDepthString([](const QString&, double) { return QStringLiteral("x"); });
  TRecordingCanvas c;
  a.Draw(&c, 100, 100, 800, 800, true);
  EXPECT_EQ(c.Texts(), (QStringList{"1", "10", "100"}));  // the callback serves linear axes only
  EXPECT_EQ(Lines(c)[0].a, (TPoint{85, 900}));          // 1 at the bottom
  EXPECT_EQ(TextOrigins(c).back().Y, 100 - 17);         // 100 at the top
}

TEST(Axis, DepthCallbackLabelsALinearVerticalAxis) {
  auto a = MakeAxis<TVomkVertAxis>(0, 10);
  a.SetSegmentCount(2);
  a.SetOnGetDepthString([](const QString& mask, double v) { return mask + QString::number(v); });
  TRecordingCanvas c;
  a.Draw(&c, 100, 100, 800, 800, true);
  EXPECT_EQ(c.Texts(), (QStringList{"0.#0", "0.#5", "0.#10"}));
}

TEST(Axis, LogarithmicAxisWithUnusableRangeDrawsNothing) {
  for (auto [min, max] : {std::pair{0.0, 10.0}, {-1.0, 10.0}, {10.0, 10.0}, {20.0, 10.0}, {1.0, HUGE_VAL},
                          {std::nan(""), 10.0}}) {
    TStoredHorzAxis a;
    a.SetVisible(true);
    a.SetShowLabels(true);
    a.SetCaption(QStringLiteral("Time"));
    a.SetLog(true);
    a.SetMin(min);
    a.SetMax(max);
    TRecordingCanvas c;
    a.Draw(&c, 100, 100, 800, 800, true);
    EXPECT_TRUE(c.Calls().empty()) << min << " " << max;
  }
}

TEST(Axis, StoredZeroSegmentCountDrawsOnlyTheCaption) {
  TStoredHorzAxis a;
  a.SetVisible(true);
  a.SetShowLabels(true);
  a.SetCaption(QStringLiteral("Time"));
  for (int n : {0, -2}) {
    a.SetStoredSegmentCount(n);
    TRecordingCanvas c;
    EXPECT_NO_THROW(a.Draw(&c, 100, 100, 800, 800, true));
    EXPECT_TRUE(c.Calls(TCanvasOp::Line).empty());
    EXPECT_EQ(c.Texts(), QStringList{"Time"});
  }
}

TEST(Axis, LogSwitchRepairsTheRange) {
  struct {
    double min, max, newMin, newMax;
  } cases[] = {{0, 50, 0.5, 50}, {-5, -1, 0.01, 0.1}, {0, 0, 0.01, 0.1}, {5, -1, 0.01, 0.1},
               {2, 40, 2, 40},   {-3, 0.001, 0.00001, 0.001}};
  for (const auto& k : cases) {
    TVomkHorzAxis a;
    a.SetMin(k.min);
    a.SetMax(k.max);
    a.SetLog(true);
    EXPECT_DOUBLE_EQ(a.Min(), k.newMin) << k.min << ".." << k.max;
    EXPECT_DOUBLE_EQ(a.Max(), k.newMax) << k.min << ".." << k.max;
  }
  TVomkHorzAxis a;
  a.SetMin(-5);
  a.SetLog(false);
  EXPECT_EQ(a.Min(), -5);  // switching off leaves the range
}

TEST(Axis, CaptionsSitBesideTicksAndLabels) {
  struct {
    THorzLabelPos pos;
    bool labels;
    int top;
  } horz[] = {{THorzLabelPos::lpUp, false, 100 - 15 - 5 - 40},
              {THorzLabelPos::lpUp, true, 100 - 15 - 5 - 80},
              {THorzLabelPos::lpdown, false, 100 + 15 + 5},
              {THorzLabelPos::lpdown, true, 100 + 15 + 5 + 40}};
  for (const auto& k : horz) {
    auto a = MakeAxis<TVomkHorzAxis>(0, 10);
    a.SetShowLabels(k.labels);
    a.SetLabelPos(k.pos);
    a.SetCaption(QStringLiteral("Time"));
    TRecordingCanvas c;
    a.Draw(&c, 100, 100, 800, 800, true);
    const auto t = c.Calls(TCanvasOp::Text).back();
    EXPECT_EQ(t.Text, QStringLiteral("Time"));
    EXPECT_EQ(t.Points[0], (TPoint{500 - 32, k.top}));
    EXPECT_EQ(t.Font.Height, -32);
    EXPECT_TRUE(t.Font.Bold);
  }
  // Vertical: turned 90 degrees, centred on the axis beside the widest label ("10", 28).
  for (bool left : {true, false}) {
    auto a = MakeAxis<TVomkVertAxis>(0, 10);
    a.SetLeftside(left);
    a.SetCaption(QStringLiteral("Temp"));
    TRecordingCanvas c;
    a.Draw(&c, 100, 100, 800, 800, true);
    const auto t = c.Calls(TCanvasOp::Text).back();
    EXPECT_EQ(t.Font.Escapement, 900);
    const int x = left ? 100 - 15 - 28 - 40 - 30 : 100 + 15 + 28 + 15;
    EXPECT_EQ(t.Points[0], (TPoint{x, 500 + 32}));
  }
}
