#pragma once
// Temperature rise of the heat-carrier fluid of a borehole heat exchanger heated
// at a rate per metre: infinite line source and cylinder source, for a constant
// rate or a sequence of rate steps, and the special functions they need.
//
// Every routine is a pure function of its arguments (SI units throughout) and
// may run in several threads at once; nothing allocates per call.
#include "platform/core/Matrix.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Calculation method; an analysis stores it as one byte.
enum TCalcMethod : uint8_t { cmLineSource = 0, cmZylinder = 1 };

// E1(u), the exponential integral (well function), by a piecewise
// approximation; 1 for u <= 0.
double ExpIntegral(double u);

// Fluid temperature rise in K at time t (s) for a rate q (W/m) constant since
// t = 0; rhoC in J/(m³·K), RB in K·m/W (entering as q·RB/(2π)), lambda in
// W/(m·K), r the radius of the response in m, H the active length in m (used by
// the cylinder source). The cylinder source gives NaN for r <= 0 or NaN.
double TemperatureResponse(TCalcMethod AMethod, double q, double rhoC, double RB, double lambda, double r,
                           double t, double H);

// Fluid temperature rise at time t for heat-rate steps: row j holds t_j (column
// 0, s), the end of the rate q_j (column 1, W/m) that holds up to t_j. After the
// last row its rate is held. NaN when ASteps has no row or fewer than 2 columns.
double TemperatureResponseSteps(TCalcMethod AMethod, const TMtx& ASteps, double rhoC, double RB, double lambda,
                                double r, double t, double H);

// Error function as sign(x)·P(½, x²).
double Erf(double x);

// Regularized lower incomplete gamma function P(a, x): 0 for a <= 0 or x <= 0,
// NaN for a NaN argument, 1 for x = +inf. Never loops forever: an evaluation that
// does not settle gives NaN.
double GammaP(double a, double x);

// Modified Bessel function of the first kind of real order nu at the real
// argument z, unscaled (overflows to infinity). A negative z gives the complex
// value e^(i·nu·π)·I_nu(|z|).
std::complex<double> BesselI(double nu, double z);

// ---- Lower-level entry points for fits that evaluate the model very often ----

// e^(-z)·I0(z) as one function: finite for every z >= 0 (0 at +inf), where the
// product of the unscaled factors would be ∞·0. Within a few ulp.
double ScaledBesselI0(double z);

// erf as the cylinder integrand evaluates it: the C library's erf, and exactly 1
// from 6 on (where erf rounds to 1). Within a few ulp.
double FastErf(double x);

// The cylinder-source integral ∫ from c to c + 10 of e^(-u²)·I0(u²)/u·erf(a·u) du
// by Gauss–Legendre quadrature with node doubling (2, 4, ..., 512 nodes; an
// estimate is accepted once it differs from the previous one by less than 1e-4
// relative or 1e-8 absolute). a = H/(2·√2·r). NaN for a NaN c or a.
double CylinderIntegral(double c, double a);
// The same, and the number of nodes of the rule whose estimate it is (0 for NaN
// arguments). The estimate changes by a small jump wherever that number does.
double CylinderIntegral(double c, double a, int& Nodes);
// Test seam: while set, every evaluation of CylinderIntegral calls the hook
// (from whichever thread evaluates); an empty hook (the default) does nothing.
void SetCylinderIntegralHook(std::function<void()> AHook);

// Gauss–Legendre rule of n nodes on [-1, 1] for n = 2, 4, 8, ..., 512: the n/2
// positive nodes in ascending order and their weights (the rule is symmetric).
// Built once for the whole program; empty spans for any other n.
struct TGaussLegendreHalf {
  std::span<const double> X;
  std::span<const double> W;
};
TGaussLegendreHalf GaussLegendreRule(int n);

// The response for one parameter set, split so that a fit can evaluate it at
// many times (and many lags) cheaply:
//   TemperatureResponse(AMethod, q, rhoC, RB, lambda, r, t, H)
//     == RateFactor(q) * Kernel(t)   (bit for bit)
// Kernel is E1(u)/(4πλ) + RB/(2π) for the line source and RB + I/λ for the
// cylinder source; RateFactor is q or q/(2π). Cheap to construct, immutable, and
// safe to share between threads.
class TResponseModel {
public:
  TResponseModel(TCalcMethod AMethod, double rhoC, double RB, double lambda, double r, double H);

  TCalcMethod Method() const { return FMethod; }
  double RateFactor(double q) const;
  double Kernel(double t) const;
  double Response(double q, double t) const { return RateFactor(q) * Kernel(t); }
  // The cylinder source's parts of Kernel(t), for a kernel taken from a table
  // of the integral: the integral's lower limit c at t, its erf scale, and the
  // kernel from the integral's value (Kernel(t) == FromIntegral(
  // CylinderIntegral(IntegralLimit(t), ErfScale()))). IntegralLimit is NaN for
  // r <= 0.
  double IntegralLimit(double t) const;
  double ErfScale() const { return FErfScale; }
  double FromIntegral(double I) const { return FRB + I / FLambda; }
  // Kernels and responses at many times; out must be as long as t.
  void Kernels(std::span<const double> t, std::span<double> out) const;
  // The line source's kernels at times whose natural logarithms are given
  // (logT[i] = ln t[i], computed once by the caller): ln u is taken as
  // ln(r²ρc/(4λ)) − ln t, one logarithm per call instead of one per time,
  // and E1 is multiplied by 1/(4πλ). Within about 1e-14 relative of Kernel
  // (ln u formed as a difference carries the rounding of the larger
  // logarithm); the cylinder source goes to Kernels.
  void LineKernels(std::span<const double> t, std::span<const double> logT, std::span<double> out) const;
  void Responses(double q, std::span<const double> t, std::span<double> out) const;
  // Equal to TemperatureResponseSteps with the same arguments.
  double ResponseSteps(const TMtx& ASteps, double t) const;

  // Test seam: while set, every evaluation of kernels (Kernel and all that
  // build on it, LineKernels) calls the hook with their number, from
  // whichever thread evaluates; an empty hook (the default) does nothing.
  static void SetKernelHook(std::function<void(size_t ACount)> AHook);

private:
  TCalcMethod FMethod;
  double FR2RhoC;        // r²·ρc
  double FDenominator;   // 4λ (line source) or 2λ (cylinder source)
  double FLambda;
  double FRB;            // RB (cylinder source) or RB/(2π) (line source)
  double FFourPiLambda;  // 4πλ
  double FErfScale;      // H/(2·√2·r)
  bool FValidRadius;
};

// The kernel of a cylinder-source model tabulated once on a fine grid and
// interpolated by cubic polynomials through the four nearest grid points: for
// drawing a model curve whose rate changes at thousands of steps, where each
// point would otherwise integrate the cylinder source once per step. The grid
// is uniform within each octave of t (64 points per octave, so that a point
// is found from the bits of t without a logarithm) and covers [tMin, tMax];
// the interpolation stays within about 1e-8 relative of the model's own
// kernel there, and times outside are evaluated directly. Fits keep the exact
// evaluation. (The line source's well function is a piecewise approximation
// whose pieces meet with a kink, where interpolation loses digits; it is
// cheap enough not to need a table.) Immutable once built, safe to share
// between threads.
class TTabulatedKernel {
public:
  // The grid is built in parallel.
  TTabulatedKernel(const TResponseModel& Model, double tMin, double tMax);

  const TResponseModel& Model() const { return FModel; }
  size_t GridPoints() const { return FValues.size(); }
  double Kernel(double t) const;
  double Response(double q, double t) const { return FModel.RateFactor(q) * Kernel(t); }
  // TResponseModel::ResponseSteps with the tabulated kernel.
  double ResponseSteps(const TMtx& ASteps, double t) const;
  // The same at many times (in parallel); out must be as long as t.
  void ResponsesSteps(const TMtx& ASteps, std::span<const double> t, std::span<double> out) const;

  static constexpr int PointsPerOctave = 64;

private:
  TResponseModel FModel;
  int FFirstOctave = 0;  // binary exponent of the first octave
  int FOctaves = 0;
  double FTMin = 0, FTMax = 0;
  // Per octave PointsPerOctave + 3 values, at 2^e·(1 + (i − 1)/PointsPerOctave).
  std::vector<double> FValues;
};
