/*
 * Checks the fluid property functions against reference numbers, their range checks and error
 * texts, NaN temperatures, the Reynolds number, the logarithmic mean temperature difference, and
 * number and fluid-name texts. ExpectRel compares with a tolerance relative to the expected value.
 * RaisedMessage turns an EInvalidArgument into its message so the texts can be compared exactly.
 */
#include "model/ThermUtil.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {
void ExpectRel(double actual, double expected, double rel) {
  // The tolerance is |expected| × rel, so an expected 0 demands an exact 0.
  EXPECT_NEAR(actual, expected, std::fabs(expected) * rel) << "difference " << actual - expected;
}

QString RaisedMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const EInvalidArgument& e) {
    return e.Message();
  }
  // Other exception types are not caught and reach the test. When nothing is thrown, this text is
  // returned, and it matches no expected message.
  return "(nothing raised)";
}
}  // namespace

TEST(ThermUtil, ReferenceValuesAt20Degrees) {
  // The volumetric value equals density times heat capacity times 1000: 998.20 × 4.1820 × 1000 ≈
  // 4.1745e6. The 1e-9 tolerances hold those values to the digits written.
  struct {
    const char* what;
    double actual, expected, rel;
  } const cases[] = {
      {"water density", FluidDensity(flWasser, 20), 998.20, 1e-5},
      {"water heat capacity", FluidHeatCapacity(flWasser, 20), 4.1820, 1e-4},
      {"water volumetric", VolumetricHeatCapacity(flWasser, 20), 4.1745e6, 1e-4},
      {"water viscosity", KinematicViscosity(flWasser, 20), 1.003e-6, 1e-3},
      {"PE25 density", FluidDensity(flPE25, 20), 1026.1, 1e-4},
      {"PE25 heat capacity", FluidHeatCapacity(flPE25, 20), 3.9621, 1e-9},
      {"PE25 viscosity", KinematicViscosity(flPE25, 20), 2.544e-6, 1e-3},
      {"EE33 heat capacity", FluidHeatCapacity(flEE33, 50), 3.7302, 1e-9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRel(c.actual, c.expected, c.rel);
  }
}

TEST(ThermUtil, FittedPolynomialsFollowTheirTables) {
  // The fits smooth the tables only slightly: every mixture stays within a few
  // per mille of its table values, inside and at the ends of the grid.
  const double dens[][3] = {
      {flPE33, -10, 1.044}, {flPE33, 100, 0.979}, {flEE25, 50, 1.03}, {flEE33, 0, 1.065}};
  // Density table values are scaled by 1000 and viscosity values by 1e-6 to match the functions'
  // results. The viscosity fits are allowed 3 %.
  for (const auto& d : dens) ExpectRel(FluidDensity(TFluid(d[0]), d[1]), d[2] * 1000, 1e-3);
  const double visc[][3] = {{flPE33, -10, 14.3}, {flEE25, 30, 1.58}, {flEE33, 100, 0.6}};
  for (const auto& v : visc) ExpectRel(KinematicViscosity(TFluid(v[0]), v[1]), v[2] * 1e-6, 0.03);
  ExpectRel(HeatCapacityWater(0), 4.218, 1e-4);
  ExpectRel(HeatCapacityWater(100), 4.216, 1e-4);
  // The same coefficients every time they are computed.
  const TFluidPolynomials a = FitFluidPolynomials(), b = FitFluidPolynomials();
  EXPECT_EQ(a.HeatCapacityWater, b.HeatCapacityWater);
}

TEST(ThermUtil, RangeChecks) {
  EXPECT_NO_THROW(VolumetricHeatCapacity(flWasser, 0));
  EXPECT_NO_THROW(VolumetricHeatCapacity(flWasser, 100));
  EXPECT_NO_THROW(VolumetricHeatCapacity(flPE25, 0));
  EXPECT_NO_THROW(FluidDensity(flPE25, -5));  // the mixtures are not checked
  EXPECT_NO_THROW(KinematicViscosity(flWasser, -5));

  // The German locale writes a decimal comma, so -0.1 appearing with a point shows the message is
  // formatted without the locale.
  TLocaleGuard g(GermanLocale());  // %g always uses the decimal point
  EXPECT_EQ(RaisedMessage([] { VolumetricHeatCapacity(flPE25, -0.1); }),
            "The temperature [°C] must be in range 0 and 100 to determine volumetric heat capacity: -0.1 °C");
  EXPECT_EQ(RaisedMessage([] { VolumetricHeatCapacity(flWasser, 100.5); }),
            "The temperature [°C] must be in range 0 and 100 to determine volumetric heat capacity: 100.5 °C");
  EXPECT_EQ(RaisedMessage([] { FluidDensity(flWasser, -5); }),
            "The temperature [°C] must be in range 0 and 100 to determine density of liquid water: -5 °C");
  EXPECT_EQ(RaisedMessage([] { FluidHeatCapacity(flWasser, 850); }),
            "The temperature [°C] must be in range 0 and 100 to determine heat capacity of liquid water: 850 °C");
  // Fluid values outside the known ones raise texts that differ from function to function and must
  // match character by character.
  EXPECT_EQ(RaisedMessage([] { FluidDensity(TFluid(5), 20); }), "Unkown fluid is used to calculate fluid density");
  EXPECT_EQ(RaisedMessage([] { FluidHeatCapacity(TFluid(5), 20); }),
            "Unkown fluid is used to calculate heat capacity");
  EXPECT_EQ(RaisedMessage([] { KinematicViscosity(TFluid(9), 20); }), "Fluid not supported");
}

TEST(ThermUtil, NaNTemperatureIsMissingNotAnError) {
  for (TFluid f : {flWasser, flPE25, flEE33}) {
    // NaN skips the range check and comes back as NaN, even for water, which raises for any finite
    // temperature outside 0 to 100.
    EXPECT_TRUE(std::isnan(VolumetricHeatCapacity(f, NaN)));
    EXPECT_TRUE(std::isnan(FluidDensity(f, NaN)));
    EXPECT_TRUE(std::isnan(FluidHeatCapacity(f, NaN)));
    EXPECT_TRUE(std::isnan(ReynoldsNumber(f, NaN, 1, 0.03)));
  }
}

TEST(ThermUtil, ReynoldsNumber) {
  // The Reynolds number is the two last arguments multiplied, over the kinematic viscosity: 0.5 ×
  // 0.0262 / 1.003e-6 ≈ 13061.
  ExpectRel(ReynoldsNumber(flWasser, 20, 0.5, 0.0262), 0.5 * 0.0262 / KinematicViscosity(flWasser, 20), 1e-15);
  ExpectRel(ReynoldsNumber(flWasser, 20, 0.5, 0.0262), 13061, 1e-3);
}

TEST(ThermUtil, LogMeanTempDiff) {
  // (T1 - T2) / ln((T1 - Tu) / (T2 - Tu)) with its limits.
  struct {
    double T1, T2, Tu, expected;
  } const cases[] = {
      {20, 15, 10, 5 / std::log(2.0)},
      {15, 20, 10, 5 / std::log(2.0)},        // symmetric
      {14, 14, 10, 4},                        // equal temperatures: the limit, not 0/0
      {10, 10, 10, 0},
      {14 + 1e-9, 14, 10, 4 + 0.5e-9},        // close temperatures stay accurate
      {5, 2, 10, 3 / std::log(5.0 / 8.0)},    // both below the ground temperature: negative
      {12, 10, 10, 0},                        // one end at the ground temperature: the limit 0
      {12, 8, 10, NaN},                       // differences of opposite sign
      {NaN, 8, 10, NaN},
      {12, NaN, 10, NaN},
      {12, 8, NaN, NaN},
  };
  // For {5, 2, 10} the differences -5 and -8 give 3 / ln(5/8) ≈ -6.38. Equal differences give
  // their common value, 4 for {14, 14, 10}. Differences of opposite sign make the logarithm
  // undefined and give NaN.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.T1 << " " << c.T2 << " " << c.Tu);
    const double v = LogMeanTempDiff(c.T1, c.T2, c.Tu);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(v)) << v;
    else
      EXPECT_NEAR(v, c.expected, 1e-12);
  }
  // Swapping T1 and T2 must give the identical double, not just a close one.
  EXPECT_EQ(LogMeanTempDiff(21.3, 17.9, 11.2), LogMeanTempDiff(17.9, 21.3, 11.2));
}

TEST(ThermUtil, FloatToStrOrEmptyAndFluidNames) {
  EXPECT_EQ(FloatToStrOrEmpty(NaN), "");
  EXPECT_EQ(FloatToStrOrEmpty(1.5), "1.5");
  {
    TLocaleGuard g(GermanLocale());
    EXPECT_EQ(FloatToStrOrEmpty(1.5), "1,5");
  }
  EXPECT_EQ(Msg(996, LanguageEnglish), "Water");
  EXPECT_EQ(Msg(1000, LanguageGerman), "Ethylenglykol 33 %");
  EXPECT_EQ(Msg(997, LanguageGerman), "Propylenglykol 25 %");
  // EXPECT_EQ does not leave the test on failure, so the previous language is restored even when a
  // check fails.
  const int old = Language();
  SetLanguage(LanguageEnglish);
  EXPECT_EQ(FluidName(flEE25), "Ethylene glycol 25 %");
  SetLanguage(old);
}
