// Scientific and indexed text, separator replacement and word-wrapped boxes on
// the recording canvas (fixed metrics: a -35 font is 43 high, n characters n * 35 div 2 wide).
#include "model/CanvasText.h"

#include "platform/core/RecordingCanvas.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {
// Sets the default QLocale for one scope and, on exit, resets it to US English rather than to the
// locale in force before.
struct TLocaleGuard {
  explicit TLocaleGuard(QLocale::Language l, QLocale::Territory t) { QLocale::setDefault(QLocale(l, t)); }
  ~TLocaleGuard() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};
}  // namespace

TEST(ReplaceText, EveryOccurrenceCaseSensitive) {
  EXPECT_EQ(ReplaceText("1.23E-4", "E", " x "), "1.23 x -4");
  EXPECT_EQ(ReplaceText("aEbEc", "E", "--"), "a--b--c");
  EXPECT_EQ(ReplaceText("no separator", "E", "x"), "no separator");
  // Matching is case-sensitive, so a lowercase e is left alone; an empty text stays empty.
  EXPECT_EQ(ReplaceText("e", "E", "x"), "e");
  EXPECT_EQ(ReplaceText("", "E", "x"), "");
}

TEST(TextOutIndexed, LoweredIndexInASmallerFont) {
  TRecordingCanvas c;
  // Position 2 and length 1 pick "B" out of "RB = 0.12", so positions count from 1.
  const int w = TextOutIndexed(&c, 100, 200, "RB = 0.12", 2, 1, true);
  const auto t = c.Calls(TCanvasOp::Text);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].Text, "R");
  EXPECT_EQ(t[0].Points[0], (TPoint{100, 200}));
  EXPECT_EQ(t[1].Text, "B");
  // Round(-35 / 1.8) = -19; lowered by half the height of "X" (43 div 2).
  EXPECT_EQ(t[1].Font.Height, -19);
  // R is 17 wide in the -35 font, so B starts at 117. Its -19 font makes it 9 wide (19 div 2), and
  // the rest resumes at 126 on the original line in the restored -35 font.
  EXPECT_EQ(t[1].Points[0], (TPoint{117, 221}));
  EXPECT_EQ(t[2].Text, " = 0.12");
  EXPECT_EQ(t[2].Points[0], (TPoint{117 + 9, 200}));
  EXPECT_EQ(t[2].Font.Height, -35);
  EXPECT_EQ(c.Font().Height, -35);
  EXPECT_EQ(w, 17 + 9 + c.TextWidth(" = 0.12"));
}

TEST(TextOutIndexed, RangesBeyondTheTextDrawWhatExists) {
  TRecordingCanvas c;
  // Position 5 lies beyond "AB", so nothing is indexed and the whole text is drawn once.
  EXPECT_EQ(TextOutIndexed(&c, 0, 0, "AB", 5, 3, false), c.TextWidth("AB"));
  EXPECT_EQ(c.Texts(), QStringList{"AB"});
}

struct TSciCase {
  double value;
  const char* mantissa;
  const char* exponent;
};

TEST(TextOutScientific, MantissaAndRaisedExponent) {
  // The mantissa keeps two decimals and carries the sign; the exponent is a separate piece. Zero
  // gives 0.00 × 10 with exponent 0.
  const TSciCase cases[] = {{0.000123, "1.23 \u00D7 10", "-4"},
                            {0, "0.00 \u00D7 10", "0"},
                            {2000, "2.00 \u00D7 10", "3"},
                            {0.000015, "1.50 \u00D7 10", "-5"},
                            {-12345, "-1.23 \u00D7 10", "4"}};
  for (const TSciCase& k : cases) {
    TRecordingCanvas c;
    TextOutScientific(&c, 10, 20, k.value);
    const auto t = c.Calls(TCanvasOp::Text);
    ASSERT_EQ(t.size(), 2u) << k.value;
    EXPECT_EQ(t[0].Text, QString::fromUtf8(k.mantissa)) << k.value;
    EXPECT_EQ(t[1].Text, k.exponent) << k.value;
    EXPECT_EQ(t[1].Font.Height, -19) << k.value;
    // The exponent keeps the mantissa's y and the -19 font, starting right after the mantissa's
    // width.
    EXPECT_EQ(t[1].Points[0].Y, 20) << "raised, not lowered";
    EXPECT_EQ(t[1].Points[0].X, 10 + c.TextWidth(t[0].Text));
  }
}

TEST(TextOutScientific, GermanDecimalComma) {
  TLocaleGuard g(QLocale::German, QLocale::Germany);
  TRecordingCanvas c;
  TextOutScientific(&c, 0, 0, 0.000123);
  EXPECT_EQ(c.Texts(), (QStringList{QString::fromUtf8("1,23 \u00D7 10"), "-4"}));
}

TEST(TextOutScientific, MissingValuesDrawNothing) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    TRecordingCanvas c;
    // NaN and infinity return width 0 and draw nothing.
    EXPECT_EQ(TextOutScientific(&c, 0, 0, v), 0);
    EXPECT_TRUE(c.Texts().isEmpty());
  }
}

TEST(DrawTextBox, WrapsAtWordsAndMeasures) {
  TRecordingCanvas c;  // 17 per character, lines 43 high
  TRect r{100, 50, 100 + 17 * 11, 60};
  const QString text = "one two three four\r\nfive";
  // The box is 11 characters (187) wide. "one two three" would need 13, so the first line breaks
  // after "two". "three four" fits in 10, and CR LF forces "five" onto a third line.
  EXPECT_EQ(DrawTextBox(&c, text, r, dtWordBreak | dtCalcRect), 3 * 43);
  EXPECT_TRUE(c.Calls().empty()) << "measuring draws nothing";
  EXPECT_EQ(r.Bottom, 50 + 3 * 43);
  EXPECT_EQ(r.Right, 100 + 17 * 11);
  DrawTextBox(&c, text, r, dtWordBreak);
  EXPECT_EQ(c.Texts(), (QStringList{"one two", "three four", "five"}));
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[1].Points[0], (TPoint{100, 93}));
}

TEST(DrawTextBox, LongWordKeepsItsLineAndCentring) {
  TRecordingCanvas c;
  TRect r{0, 0, 170, 0};
  // A 14-character word (238 wide) that exceeds 170 is not split: it takes one line and widens the
  // measured box.
  EXPECT_EQ(DrawTextBox(&c, "abcdefghijklmn", r, dtWordBreak | dtCalcRect), 43);
  EXPECT_EQ(r.Right, c.TextWidth("abcdefghijklmn")) << "the box widens to the word";
  TRect box{0, 0, 170, 100};
  DrawTextBox(&c, "ab", box, dtCenter | dtWordBreak);
  // dtCenter starts the text at half of the width left over.
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].Points[0].X, (170 - c.TextWidth("ab")) / 2);
  TRect empty{0, 0, 170, 100};
  EXPECT_EQ(DrawTextBox(&c, "", empty, dtWordBreak | dtCalcRect), 0);
  EXPECT_EQ(empty.Height(), 0);
}
