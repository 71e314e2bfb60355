/*
 * Computes water and brine properties over temperature: density, specific and volumetric heat
 * capacity, kinematic viscosity, Reynolds number and log-mean temperature difference. Water
 * density and water viscosity come from closed formulas. Mixture density, mixture viscosity and
 * water heat capacity come from polynomials fitted to the tables on first use and kept by Polys().
 * Mixtures are indexed as fluid - flPE25, so the enumeration order of flPE25 through flEE33 must
 * match the table rows. DensityWater, HeatCapacityWater and VolumetricHeatCapacity raise outside
 * 0–100 °C; the mixture polynomials and the viscosity formulas are evaluated at any temperature.
 */
#include "model/ThermUtil.h"

#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace {

constexpr int MixtureCount = 4;
constexpr int MixtureGridSize = 12;  // -10, 0, ..., 100 °C
constexpr int WaterGridSize = 11;    // 0, 10, ..., 100 °C
// Polynomials are fitted and evaluated in T / 100, which keeps the normal
// equations of the degree-7 fit well conditioned; the polynomial is the same.
constexpr double TScale = 100.0;

// Density [g/cm³] of flPE25, flPE33, flEE25, flEE33.
constexpr double kDensity[MixtureCount][MixtureGridSize] = {
    {1.034, 1.033, 1.03, 1.026, 1.021, 1.016, 1.01, 1.003, 0.996, 0.989, 0.981, 0.974},
    {1.044, 1.042, 1.038, 1.034, 1.028, 1.022, 1.016, 1.009, 1.002, 0.995, 0.987, 0.979},
    {1.051, 1.05, 1.047, 1.044, 1.04, 1.035, 1.03, 1.024, 1.019, 1.012, 1.006, 1.0},
    {1.067, 1.065, 1.061, 1.057, 1.053, 1.048, 1.042, 1.036, 1.03, 1.024, 1.018, 1.011},
};
// Kinematic viscosity [mm²/s] of the same mixtures.
constexpr double kViscosity[MixtureCount][MixtureGridSize] = {
    {9.45, 5.71, 3.7, 2.55, 1.85, 1.41, 1.13, 0.93, 0.79, 0.69, 0.61, 0.54},
    {14.3, 8.27, 5.14, 3.42, 2.42, 1.8, 1.41, 1.14, 0.95, 0.82, 0.71, 0.62},
    {5.52, 3.87, 2.79, 2.07, 1.58, 1.24, 1.0, 0.83, 0.71, 0.63, 0.57, 0.52},
    {7.35, 5.0, 3.51, 2.55, 1.91, 1.47, 1.17, 0.96, 0.82, 0.72, 0.65, 0.6},
};
// Specific heat capacity of water [kJ/(kg·K)].
constexpr double kHeatCapacityWater[WaterGridSize] = {4.218, 4.192, 4.182, 4.179, 4.179, 4.181,
                                                      4.184, 4.19,  4.196, 4.205, 4.216};

// Least-squares polynomial of degree N-1 through (x[i], y[i]), ascending powers.
template <size_t N>
std::array<double, N> PolyFit(const double* x, const double* y, int n) {
  Eigen::MatrixXd A(n, static_cast<int>(N));
  Eigen::VectorXd b(n);
  // Each row holds 1, x, x², … up to x^(N-1) at an already scaled grid point, giving a Vandermonde
  // matrix of n rows and N columns.
  for (int i = 0; i < n; ++i) {
    double p = 1;
    for (size_t k = 0; k < N; ++k) {
      A(i, static_cast<int>(k)) = p;
      p *= x[i];
    }
    b(i) = y[i];
  }
  // Column-pivoted Householder QR gives the least-squares coefficients of the system, which has
  // more rows than columns.
  const Eigen::VectorXd c = A.colPivHouseholderQr().solve(b);
  std::array<double, N> out{};
  for (size_t k = 0; k < N; ++k) out[k] = c(static_cast<int>(k));
  return out;
}

template <size_t N>
double PolyEval(const std::array<double, N>& c, double T) {
  // Callers pass T in °C; dividing by TScale matches the scaled grid the coefficients were fitted
  // on. Horner's scheme then runs from the highest power down.
  const double x = T / TScale;
  double r = 0;
  for (size_t k = N; k-- > 0;) r = r * x + c[k];
  return r;
}

const TFluidPolynomials& Polys() {
  // The polynomials are fitted once, on the first call, and C++ makes the initialisation of a
  // local static thread-safe.
  static const TFluidPolynomials p = FitFluidPolynomials();
  return p;
}

bool InWaterRange(double T) { return T >= 0 && T <= 100; }

[[noreturn]] void RaiseRange(const char* what, double T) {
  throw EInvalidArgument(
      QString::asprintf("The temperature [°C] must be in range 0 and 100 to determine %s: %g °C", what, T));
}

void CheckFluid(TFluid fluid, const char* message) {
  if (static_cast<int>(fluid) > FluidMax) throw EInvalidArgument(QString::fromLatin1(message));
}

}  // namespace

// The fluid's ordinal is added to a fixed string-table index, so the fluid names follow the
// enumeration order.
QString FluidName(TFluid fluid) { return Msg(996 + static_cast<int>(fluid)); }

TFluidPolynomials FitFluidPolynomials() {
  TFluidPolynomials p{};
  double grid[MixtureGridSize];
  // The grid runs in twelve points from -10 °C to 100 °C, scaled to -0.1 … 1.0 like T in PolyEval.
  for (int i = 0; i < MixtureGridSize; ++i) grid[i] = (-10.0 + 10.0 * i) / TScale;
  for (int m = 0; m < MixtureCount; ++m) {
    // PolyFit<5> gives a degree-4 polynomial in g/cm³, which FluidDensity multiplies by 1000.
    p.Density[m] = PolyFit<5>(grid, kDensity[m], MixtureGridSize);
    double lnNu[MixtureGridSize];
    // Viscosity is fitted as the logarithm of m²/s (mm²/s × 1e-6), so the exp in
    // KinematicViscosity always gives a positive value in m²/s.
    for (int i = 0; i < MixtureGridSize; ++i) lnNu[i] = std::log(kViscosity[m][i] * 1e-6);
    p.LogViscosity[m] = PolyFit<4>(grid, lnNu, MixtureGridSize);
  }
  double wgrid[WaterGridSize];
  for (int i = 0; i < WaterGridSize; ++i) wgrid[i] = (10.0 * i) / TScale;
  // A degree-7 polynomial is fitted through the eleven water points from 0 °C to 100 °C.
  p.HeatCapacityWater = PolyFit<8>(wgrid, kHeatCapacityWater, WaterGridSize);
  return p;
}

double DensityWater(double T) {
  if (IsNaN(T)) return NaN;
  if (!InWaterRange(T)) RaiseRange("density of liquid water", T);
  // Kell's formula.
  const double T2 = T * T, T3 = T2 * T, T4 = T3 * T, T5 = T4 * T;
  return (999.83952 + 16.952577 * T - 7.9905127e-3 * T2 - 4.6241757e-5 * T3 + 1.0584601e-7 * T4 -
          2.8103006e-10 * T5) /
         (1 + 0.0168872 * T);
}

double HeatCapacityWater(double T) {
  if (IsNaN(T)) return NaN;
  if (!InWaterRange(T)) RaiseRange("heat capacity of liquid water", T);
  return PolyEval(Polys().HeatCapacityWater, T);
}

double FluidDensity(TFluid fluid, double T) {
  CheckFluid(fluid, "Unkown fluid is used to calculate fluid density");
  // Water goes through DensityWater and its range check; the mixtures use the fitted polynomial
  // without a range check.
  if (fluid == flWasser) return DensityWater(T);
  return PolyEval(Polys().Density[fluid - flPE25], T) * 1000;  // g/cm³ -> kg/m³
}

double FluidHeatCapacity(TFluid fluid, double T) {
  switch (fluid) {
    case flWasser: return HeatCapacityWater(T);
    // Mixture heat capacities are linear in T with no range check. For example, flPE25 at 20 °C
    // gives 3.9321 + 0.03 = 3.9621.
    case flPE25: return 3.9321 + 0.0015 * T;
    case flPE33: return 3.7984 + 0.0022 * T;
    case flEE25: return 3.7862 + 0.0017 * T;
    case flEE33: return 3.6202 + 0.0022 * T;
  }
  // Execution reaches this line only for an ordinal outside the five cases.
  throw EInvalidArgument(QStringLiteral("Unkown fluid is used to calculate heat capacity"));
}

double VolumetricHeatCapacity(TFluid fluid, double T) {
  if (IsNaN(T)) return NaN;
  if (!InWaterRange(T)) RaiseRange("volumetric heat capacity", T);
  // kJ/(kg·K) × kg/m³ × 1000 gives J/(m³·K). The range check above also bounds the mixtures, which
  // FluidHeatCapacity and FluidDensity do not.
  return FluidHeatCapacity(fluid, T) * FluidDensity(fluid, T) * 1000;
}

double KinematicViscosity(TFluid fluid, double T) {
  CheckFluid(fluid, "Fluid not supported");
  // Water uses the reciprocal of a cubic in T (°C), evaluated without a range check.
  if (fluid == flWasser) return 1 / (556272.7 + 19703.39 * T + 124.4091 * T * T - 0.3770952 * T * T * T);
  return std::exp(PolyEval(Polys().LogViscosity[fluid - flPE25], T));
}

double ReynoldsNumber(TFluid fluid, double T, double v, double d) { return v * d / KinematicViscosity(fluid, T); }

bool ViscosityKnownAt(TFluid fluid, double T) {
  // Mixtures are tabulated from -10 °C, but water only from 0 °C.
  const double lowest = fluid == flWasser ? 0.0 : -10.0;
  return T >= lowest && T <= 100;
}

double LogMeanTempDiff(double T1, double T2, double Tu) {
  if (std::isnan(T1) || std::isnan(T2) || std::isnan(Tu)) return NaN;
  // Ordered so that swapping T1 and T2 gives the very same bits.
  const double hi = std::max(T1, T2), lo = std::min(T1, T2);
  const double a = hi - Tu, b = lo - Tu;
  // For example, T1 = 20, T2 = 30 and Tu = 10 give a = 20, b = 10 and 10 / ln 2 ≈ 14.43. Equal T1
  // and T2 return a directly.
  if (a == b) return a;          // the limit of the formula; avoids 0/0
  // A Tu strictly between T1 and T2 gives a and b of opposite sign, and so NaN.
  if (!(a / b > 0)) return NaN;  // no logarithm of a non-positive ratio
  // ln(a / b) as log1p((a - b) / b) stays accurate when T1 and T2 are close.
  return (hi - lo) / std::log1p((a - b) / b);
}

// The number is formatted with the application's default QLocale, so the decimal separator follows
// that locale rather than the C locale.
QString FloatToStrOrEmpty(double x) { return FloatToStrG(x, QLocale()); }
