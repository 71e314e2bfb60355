/*
 * Tests the unit-conversion registry. Each conversion type belongs to a family, and Convert works
 * only within one family, either by factor or affinely. Lookups go from German descriptions to ids
 * and back, and a family's types are listed in registration order. Families registered at run time
 * get fresh, rising ids, and unregistering one removes it and its types. Display text follows the
 * interface language while the stored description stays German; the last test leaves the language
 * set to German.
 */
#include "platform/core/ConvUtils.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Relative error measured against b. The denominator is clamped at 1e-300 so that an expected
// value of zero does not divide by zero.
double Rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }
}  // namespace

TEST(ConvRegistry, ConvertsFactorAndAffineUnitsBothWays) {
  struct {
    double v;
    TConvType* from;
    TConvType* to;
    double expected;
  } cases[] = {
      {1500, &ctMillimeter, &ctMeter, 1.5},
      {1, &ctFoot, &ctMeter, 0.3048},
      {1, &ctYard, &ctFoot, 3},
      {12, &ctInch, &ctFoot, 1},
      {90, &ctMinute, &ctHour, 1.5},
      {1, &ctDay, &ctSecond, 86400},
      {0, &ctKelvin, &ctCelsius, -273.15},
      {20, &ctCelsius, &ctKelvin, 293.15},
      {212, &ctFahrenheit, &ctCelsius, 100},
      {-40, &ctCelsius, &ctFahrenheit, -40},
      {300, &ctKelvin, &ctFahrenheit, 80.33},
      {1, &ctSquareMeter, &ctSquareFoot, 1 / 0.09290304},
      {1, &ctCubicMeter, &ctUSGallon, 1 / 0.003785411784},
      {1, &ctUKGallon, &ctCubicMeter, 0.00454609},
  };
  // Worked affine case: 300 K is 26.85 °C, and 26.85 · 9/5 + 32 gives 80.33 °F.
  for (const auto& c : cases) {
    const double r = Convert(c.v, *c.from, *c.to);
    EXPECT_LT(Rel(r, c.expected), 1e-12) << ConvTypeToDescription(*c.from).toStdString() << " -> "
                                         << ConvTypeToDescription(*c.to).toStdString() << ": " << r;
    // The round trip back to the source unit is checked with a tolerance scaled by the value's
    // size, but never below 1e-12 absolute, so small values are compared absolutely.
    EXPECT_LT(std::fabs(Convert(r, *c.to, *c.from) - c.v), 1e-12 * std::max(1.0, std::fabs(c.v)));
  }
  // The same unit keeps the value exactly, also for affine units.
  EXPECT_EQ(Convert(20.1, ctKelvin, ctKelvin), 20.1);
}

TEST(ConvRegistry, IncompatibleOrUnknownTypesRaiseTheConversionError) {
  try {
    Convert(1, ctMeter, ctSecond);
    FAIL();
  } catch (const EConversionError& e) {
    // The message names both descriptions in brackets, the source type first.
    EXPECT_EQ(e.Message(), QStringLiteral("Inkompatible Konvertierungstypen [Meter, Sekunde]"));
  }
  EXPECT_THROW(Convert(1, CIllegalConvType, ctMeter), EConversionError);
  EXPECT_THROW(Convert(1, ctMeter, 60000), EConversionError);
  // Even the illegal type is not compatible with itself.
  EXPECT_FALSE(CompatibleConversionTypes(CIllegalConvType, CIllegalConvType));
}

TEST(ConvRegistry, LookupsAreCaseInsensitiveAndKeepRegistrationOrder) {
  TConvFamily f = 0;
  // Matching ignores case but needs the whole description, so "Zeit" alone finds nothing.
  ASSERT_TRUE(DescriptionToConvFamily(QStringLiteral("uhrzeit"), f));
  EXPECT_EQ(f, cfTime);
  EXPECT_FALSE(DescriptionToConvFamily(QStringLiteral("Zeit"), f));

  TConvType t = 0;
  // Case folding also covers the German ß: "FUß" finds "Fuß".
  ASSERT_TRUE(DescriptionToConvType(cfDistance, QStringLiteral("FUß"), t));
  EXPECT_EQ(t, ctFoot);
  EXPECT_FALSE(DescriptionToConvType(cfTime, QStringLiteral("Meter"), t));
  // Without a family, every family is searched.
  ASSERT_TRUE(DescriptionToConvType(QStringLiteral("zentimeter"), t));
  EXPECT_EQ(t, ctCentimeter);
  EXPECT_EQ(ConvTypeToFamily(ctCentimeter), cfDistance);
  EXPECT_EQ(ConvFamilyToDescription(cfTemperature), QStringLiteral("Temperatur"));

  QStringList names;
  for (TConvType u : GetConvTypes(cfDistance)) names << ConvTypeToDescription(u);
  // Listed in registration order, not alphabetically.
  EXPECT_EQ(names, QStringList({"Millimeter", "Zentimeter", "Meter", "Zoll", "Fuß", "Yard"}));
}

TEST(ConvRegistry, UnregisteredFamilyDisappearsAndItsIdsAreNotReused) {
  const TConvFamily f = RegisterConversionFamily(QStringLiteral("Testfamilie"));
  const TConvType a = RegisterConversionType(f, QStringLiteral("eins"), 1);
  const TConvType b = RegisterConversionType(f, QStringLiteral("zwei"), 2);
  // Types registered at run time get ids after the standard ones.
  EXPECT_GT(a, ctDay);
  // With factors 1 and 2, three of b are six of a.
  EXPECT_EQ(Convert(3, b, a), 6);
  EXPECT_EQ(GetConvTypes(f).size(), 2);

  // After this, conversions, descriptions, lookups and new registrations for f all fail.
  UnregisterConversionFamily(f);
  EXPECT_THROW(Convert(3, b, a), EConversionError);
  EXPECT_TRUE(ConvTypeToDescription(a).isEmpty());
  TConvFamily found = 0;
  EXPECT_FALSE(DescriptionToConvFamily(QStringLiteral("Testfamilie"), found));
  EXPECT_FALSE(GetConvFamilies().contains(f));
  EXPECT_THROW(RegisterConversionType(f, QStringLiteral("drei"), 3), EConversionError);

  const TConvFamily g = RegisterConversionFamily(QStringLiteral("Testfamilie"));
  // A family registered again under the same name gets a new, higher id, and its types get ids
  // above those of the removed family.
  EXPECT_GT(g, f);
  EXPECT_GT(RegisterConversionType(g, QStringLiteral("eins"), 1), b);
  UnregisterConversionFamily(g);
}

TEST(ConvRegistry, RefusesUnusableConversions) {
  const TConvFamily f = RegisterConversionFamily(QStringLiteral("Testfamilie"));
  // A zero or NaN factor, or a type with no conversion functions, is refused, and nothing is left
  // registered in the family.
  EXPECT_THROW(RegisterConversionType(f, QStringLiteral("null"), 0.0), EInvalidArgument);
  EXPECT_THROW(RegisterConversionType(f, QStringLiteral("nan"), std::nan("")), EInvalidArgument);
  EXPECT_THROW(RegisterConversionType(f, QStringLiteral("ohne"), nullptr, nullptr), EInvalidArgument);
  EXPECT_TRUE(GetConvTypes(f).isEmpty());
  UnregisterConversionFamily(f);
}

// What the user sees of a standard unit: its German description in the German
// interface and its English twin in the English one. The description itself,
// which files and settings store, stays German in both.
TEST(ConvRegistry, StandardUnitsShowEnglishTwinsInTheEnglishInterface) {
  RegisterStandardConversions();
  const struct {
    TConvType* Type;
    const char* German;
    const char* English;
  } cases[] = {
      {&ctMillimeter, "Millimeter", "millimeters"},   {&ctCentimeter, "Zentimeter", "centimeters"},
      {&ctMeter, "Meter", "meters"},                  {&ctInch, "Zoll", "inches"},
      {&ctFoot, "Fuß", "feet"},                       {&ctYard, "Yard", "yards"},
      {&ctSecond, "Sekunde", "seconds"},              {&ctMinute, "Minute", "minutes"},
      {&ctHour, "Stunde", "hours"},                   {&ctDay, "Tag", "days"},
      {&ctCelsius, "Celsius", "degrees Celsius"},     {&ctKelvin, "Kelvin", "kelvin"},
      {&ctFahrenheit, "Fahrenheit", "degrees Fahrenheit"},
      {&ctSquareMeter, "Quadratmeter", "square meters"}, {&ctSquareFoot, "Quadratfuß", "square feet"},
      {&ctCubicMeter, "Kubikmeter", "cubic meters"},  {&ctCubicFoot, "Kubikfuß", "cubic feet"},
      {&ctUSGallon, "Gallone (Flüssigkeit)", "gallons (US liquid)"}, {&ctUKGallon, "Gallone (UK)", "gallons (UK)"},
  };
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    SetLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.German);
      // The display text changes with the language, while the description stays German in both.
      EXPECT_EQ(ConvTypeToDisplayText(*c.Type), QString::fromUtf8(language == LanguageGerman ? c.German : c.English));
      EXPECT_EQ(ConvTypeToDescription(*c.Type), QString::fromUtf8(c.German));
    }
  }
  // A unit without a twin shows its description in both languages; an unknown
  // one shows nothing.
  const TConvFamily f = RegisterConversionFamily(QStringLiteral("Testfamilie"));
  const TConvType t = RegisterConversionType(f, QStringLiteral("m³/s"), 1);
  EXPECT_EQ(ConvTypeToDisplayText(t), QStringLiteral("m³/s"));
  UnregisterConversionFamily(f);
  // Once the family is gone, the type's display text is empty.
  EXPECT_EQ(ConvTypeToDisplayText(t), QString());
  SetLanguage(LanguageGerman);
}
