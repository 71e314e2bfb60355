/*
 * Checks the numeric helpers: rounding of doubles and of scaled integers, formatting by mask and
 * by significant digits, general 15- and 17-digit output, and parsing in the English or German
 * locale. It also covers what each helper does with NaN, infinity, overflow and text that is no
 * number. Most tests are case tables run in a loop, and each failure prints its input.
 */
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

TEST(Round, HalvesToEvenAndRefusesNonFinite) {
  struct {
    double v;
    int64_t r;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {1e15 + 0.5, 1000000000000000}};
  for (auto& c : cases) EXPECT_EQ(Round(c.v), c.r) << c.v;
  EXPECT_THROW(Round(NaN), EInvalidOp);
  EXPECT_THROW(Round(INFINITY), EInvalidOp);
  // 3e9 is finite but beyond the 32-bit maximum 2147483647, so RoundInt refuses it.
  EXPECT_THROW(RoundInt(3e9), EInvalidOp);
}

// MulDiv returns a*b/c rounded half away from zero, or -1 when c is 0 or the result does not fit
// an int. 2147483647 * 2 / 1 is such an overflow, while 100000 * 100000 = 1e10 only passes through
// the wider product.
TEST(MulDiv, RoundsHalfAwayFromZeroWith64BitProduct) {
  struct {
    int a, b, c, r;
  } cases[] = {
      {10, 254, 72, 35},             // 35.277..
      {9, 254, 72, 32},              // 31.75 -> 32
      {-9, 254, 72, -32},            // -31.75 -> -32
      {1, 1, 2, 1},                  // 0.5 -> 1
      {-1, 1, 2, -1},                // -0.5 -> -1
      {3, 1, -2, -2},                // -1.5 -> -2
      {100000, 100000, 100000, 100000},  // product exceeds 32 bits
      {5, 7, 0, -1},                 // zero divisor
      {2147483647, 2, 1, -1},        // overflow
  };
  for (auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

// In a mask, 0 always shows a digit and # only a needed one. Sections after ';' serve negatives
// and zero, quoted text is copied, and E+ or E- choose whether a positive exponent shows its sign.
// Under 0.00E-0, 9.999 rounds to 10.00 and is renormalised to 1.00E1. 1.005 becomes 1.01 although
// its double lies just below 1.005.
TEST(FormatFloat, MaskLanguage) {
  const QLocale en = EnglishLocale();
  struct {
    const char* mask;
    double v;
    const char* text;
  } cases[] = {
      {"0", 2.5, "3"},          {"0", -2.5, "-3"},          {"0", 0.4, "0"},
      {"0.0", 0.05, "0.1"},     {"0.00", 1.005, "1.01"},    {"0.##", 1.005, "1.01"},
      {"0.##", 2, "2"},         {"0.##", 2.1, "2.1"},       {"0.####", 0.123456, "0.1235"},
      {"0.#####", 1.0 / 3, "0.33333"}, {"0.###", -0.0004, "0"},  {"0.#", 9.96, "10"},
      {"0.00##", 1.5, "1.50"},  {"0.00##", 1.23456, "1.2346"}, {"0.0#", 3, "3.0"},
      {"0000", 42, "0042"},     {"##0.0#", 0.5, "0.5"},     {"####0.##", 12345.678, "12345.68"},
      {"0.0E-0", 12345, "1.2E4"},   {"0.0E-0", 0.000123, "1.2E-4"}, {"0.00E-0", 9.999, "1.00E1"},
      {"0.00E+00", 1234.5, "1.23E+03"}, {"#,##0.0", 1234567.89, "1,234,567.9"},
      {"0.0;(0.0)", -1.25, "(1.3)"}, {"0.0;-0.0;'zero'", 0.0, "zero"}, {"0.0 'K'", 3.14, "3.1 K"},
      {"0.000", 1e20, "100000000000000000000.000"},
  };
  for (auto& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.v, en), QString::fromUtf8(c.text)) << c.mask << " " << c.v;
  EXPECT_EQ(FormatFloat("0.##", 1.5, GermanLocale()), "1,5");
  EXPECT_EQ(FormatFloat("0.##", NaN, en), "");
  EXPECT_EQ(FormatFloat("0.##", -INFINITY, en), "-INF");
}

// A reading shows at least the digits asked for; masks that already show them
// and masks the widening cannot apply to stay as they are.
TEST(FormatFloatDigits, AddsOptionalDecimalsUpToTheDigitsAsked) {
  const QLocale en = EnglishLocale();
  struct {
    const char* mask;
    double v;
    const char* text;
  } cases[] = {
      {"0.####", 0.0016666, "0.00167"}, {"0.####", 0.0017, "0.0017"},   {"0.####", 1.6666, "1.6666"},
      {"0.00##", 0.0016666, "0.00167"}, {"0.00##", 12.5, "12.50"},      {"0.0", 22.14, "22.1"},
      {"0.0", 0.523, "0.523"},          {"0.0", -0.523, "-0.523"},     {"0", 12.345, "12.3"},
      {"0", 3215.4, "3215"},            {"0", 0.0009996, "0.001"},     {"0.##", 1.5, "1.5"},
      {"0.####", 0, "0"},               {"0.0 'K'", 0.523, "0.5 K"},   {"0.0E-0", 0.000123, "1.2E-4"},
      {"0.####", 1.23e-7, "0.000000123"},
  };
  // With 3 digits asked, the mask 0.#### would show 0.0016666 as 0.0017, only two significant
  // digits, so one optional decimal is added to give 0.00167. 0.0009996 reaches 0.00100, and its
  // trailing zeros drop because they are optional. Masks with quoted text or an exponent stay
  // unwidened.
  for (auto& c : cases)
    EXPECT_EQ(FormatFloatDigits(c.mask, c.v, 3, en), QString::fromUtf8(c.text)) << c.mask << " " << c.v;
  EXPECT_EQ(FormatFloatDigits("0.####", 0.0016666, 3, GermanLocale()), "0,00167");
  EXPECT_EQ(FormatFloatDigits("0.####", NaN, 3, en), "");
}

// Up to 15 significant digits. Output switches to exponent form once a value needs more integer
// digits, as 1234567890123456 does, or is as small as 0.0000015.
TEST(FloatToStrG, FifteenDigitsGeneral) {
  const QLocale en = EnglishLocale();
  struct {
    double v;
    const char* text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {-2.5, "-2.5"},
               {0.1, "0.1"},
               {1.0 / 3, "0.333333333333333"},
               {123456789012345.0, "123456789012345"},
               {1234567890123456.0, "1.23456789012346E15"},
               {1e20, "1E20"},
               {0.00001, "0.00001"},
               {0.0000015, "1.5E-6"},
               {2.0 / 3 * 1000, "666.666666666667"}};
  for (auto& c : cases) EXPECT_EQ(FloatToStrG(c.v, en), c.text) << c.v;
  EXPECT_EQ(FloatToStrG(1.5, GermanLocale()), "1,5");
  EXPECT_EQ(FloatToStrG(NaN, en), "");
}

TEST(FloatToStrG, SeventeenDigitsReadBackExactly) {
  // 17 significant digits identify every double; none may be lost.
  const QLocale en = EnglishLocale();
  for (double v : {0.1, 1.0 / 3, 2.0 / 3 * 1000, 123456.78901234567, 9.8765432109876543e-7, 1.7976931348623157e308,
                   4.9406564584124654e-324, 5000.000000000001}) {
    const QString text = FloatToStrG(v, 17, en);
    EXPECT_EQ(text.toDouble(), v) << text.toStdString();
  }
}

TEST(TryStrToFloat, LocaleAwareAndStrict) {
  struct {
    const char* text;
    bool german;
    bool ok;
    double v;
  } cases[] = {
      {"1.5", false, true, 1.5},   {" -2.25 ", false, true, -2.25}, {"1e3", false, true, 1000},
      {"1,5", true, true, 1.5},    {"1.5", true, false, 0},         {"1,500", false, false, 0},
      {"1.500,5", true, false, 0}, {"nan", false, false, 0},        {"inf", false, false, 0},
      {"12abc", false, false, 0},  {"", false, false, 0},           {"-", false, false, 0},
      {".5", false, true, 0.5},    {"5.", false, true, 5},          {"1e", false, false, 0},
      {"1e400", false, false, 0},  {"+3", false, true, 3},
  };
  // v starts at -99, and a value is compared only where both the reader and the case treat the
  // text as a number. The rejected cases show that the English reader takes no thousands separator
  // and the German one takes no point.
  for (auto& c : cases) {
    double v = -99;
    bool ok = TryStrToFloat(c.text, v, c.german ? GermanLocale() : EnglishLocale());
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    }
  }
  EXPECT_TRUE(std::isnan(StrToFloatOrNaN("x")));
  EXPECT_THROW(StrToFloat("x"), EConvertError);
}

// Numbers of any length read alike, short ones and those longer than any a
// file usually holds; underflow reads as zero, overflow is no number.
TEST(TryStrToFloat, LongTextsReadLikeShortOnes) {
  // 80 zeros make long texts: "1" plus them is 1e80, and "0." plus them plus "25" is 2.5e-81. The
  // exact comparison requires the same correctly rounded double that the compiler gives the
  // literal.
  const QString zeros(80, u'0');
  const struct {
    QString text;
    bool ok;
    double v;
  } cases[] = {
      {QStringLiteral("1") + zeros, true, 1e80},
      {QStringLiteral("0.") + zeros + QStringLiteral("25"), true, 2.5e-81},
      {QStringLiteral("-0.") + zeros + QStringLiteral("1e-400"), true, 0},
      {QStringLiteral("1e-400"), true, 0},
      {zeros + QStringLiteral("1e400"), false, 0},
      {zeros + QStringLiteral("1x"), false, 0},
      {QStringLiteral(" 12345678901234567890.5 "), true, 12345678901234567890.5},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v, EnglishLocale()), c.ok) << c.text.toStdString();
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.text.toStdString();
    }
  }
}

// The message of a text that is no number speaks the interface language.
TEST(StrToFloat, ConversionErrorInTheInterfaceLanguage) {
  const struct {
    int Language;
    const char* Message;
  } cases[] = {{LanguageGerman, "'1,5x' ist kein gültiger Gleitkommawert"},
               {LanguageEnglish, "'1,5x' is not a valid floating point value"}};
  for (const auto& c : cases) {
    SetLanguage(c.Language);
    try {
      StrToFloat(QStringLiteral("1,5x"));
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
    }
  }
  // Sets German again so the language of the last case does not carry into later tests.
  SetLanguage(LanguageGerman);
}
