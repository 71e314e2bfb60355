#pragma once
// Properties of the heat-carrier fluid that circulates through a borehole heat
// exchanger: density, heat capacity and kinematic viscosity as functions of the
// fluid temperature in °C, the Reynolds number, the logarithmic mean
// temperature difference and a number text that leaves NaN empty.
//
// Units: temperature °C, density kg/m³, specific heat capacity kJ/(kg·K),
// volumetric heat capacity J/(m³·K), kinematic viscosity m²/s, velocity m/s,
// diameter m. A NaN temperature gives NaN (it is the missing value, not an
// error); a temperature outside a checked range raises EInvalidArgument.
#include <QString>
#include <array>
#include <cstdint>

// Heat-carrier fluid, stored as one byte: water, propylene glycol 25 % and 33 %,
// ethylene glycol 25 % and 33 %.
enum TFluid : uint8_t { flWasser, flPE25, flPE33, flEE25, flEE33 };
inline constexpr int FluidMax = flEE33;

// Display name of a fluid from the string table (current language).
QString FluidName(TFluid fluid);

// Least-squares polynomials fitted to the tables of the mixtures and of water.
// Coefficients are in ascending powers of T / 100.
struct TFluidPolynomials {
  std::array<std::array<double, 5>, 4> Density;       // g/cm³, degree 4, per mixture
  std::array<std::array<double, 4>, 4> LogViscosity;  // ln(m²/s), degree 3, per mixture
  std::array<double, 8> HeatCapacityWater;            // kJ/(kg·K), degree 7
};
// Computes every fitted polynomial. The program uses one set computed once, on
// first use, and read-only afterwards (safe from any thread).
TFluidPolynomials FitFluidPolynomials();

double DensityWater(double T);       // 0 <= T <= 100
double HeatCapacityWater(double T);  // 0 <= T <= 100
double FluidDensity(TFluid fluid, double T);
double FluidHeatCapacity(TFluid fluid, double T);
double VolumetricHeatCapacity(TFluid fluid, double T);  // 0 <= T <= 100 for every fluid
double KinematicViscosity(TFluid fluid, double T);
double ReynoldsNumber(TFluid fluid, double T, double v, double d);
// T (°C) lies within the range the fluid's viscosity is known for: 0 to 100
// for water, -10 to 100 for the mixtures (their tables). Outside it the
// formulas give numbers without meaning (water at 850 °C: a negative viscosity).
bool ViscosityKnownAt(TFluid fluid, double T);

// (T1 - T2) / ln((T1 - Tu) / (T2 - Tu)). Equal differences give their common
// value (the limit); differences of opposite sign or zero give NaN.
double LogMeanTempDiff(double T1, double T2, double Tu);

// General number text in the user's locale; empty for NaN.
QString FloatToStrOrEmpty(double x);
