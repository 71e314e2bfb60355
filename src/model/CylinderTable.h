#pragma once
// The cylinder-source integral tabulated for fits that evaluate it at
// thousands of lags per parameter set.
//
// At the borehole wall the integral depends on the time and the ground only
// through its lower limit c = 1/√(2·Fo) (Fo = λ·t/(ρc·r²)) and on the geometry
// through the erf scale a = H/(2·√2·r), which a fit holds fixed. For one a the
// integral is tabulated over ln c in cells of equal width, each holding a
// Chebyshev interpolant through values of CylinderIntegral itself, so the
// table returns the exact integral's values to about 1e-12 relative.
//
// The quadrature picks its number of nodes by c, and its estimate jumps a
// little wherever that number changes; no polynomial follows such a jump. A
// cell whose nodes do not all use the same rule is split into narrow parts,
// each tabulated alike; c in a part that still holds a change, like c outside
// the table's range, is integrated exactly.
//
// Built once per a (in parallel, a few milliseconds) and kept for the process;
// immutable and safe to share between threads; a lookup allocates nothing.
#include "model/HeatFunc.h"

#include <cmath>
#include <memory>
#include <span>
#include <vector>

class TCylinderTable {
public:
  explicit TCylinderTable(double ErfScale);

  // The table for ErfScale, made on first use and then shared (the last few
  // scales asked for are kept).
  static std::shared_ptr<const TCylinderTable> For(double ErfScale);

  double ErfScale() const { return FErfScale; }
  // CylinderIntegral(c, ErfScale()) from the table where it holds, else exact.
  double Integral(double c) const;
  // Model.Kernel(t) for a cylinder-source model of this erf scale.
  double Kernel(const TResponseModel& Model, double t) const {
    const double c = Model.IntegralLimit(t);
    return std::isnan(c) ? c : Model.FromIntegral(Integral(c));
  }
  // Model.Kernels(t, out) for a cylinder-source model of this erf scale.
  void Kernels(const TResponseModel& Model, std::span<const double> t, std::span<double> out) const;

  // Cells split into parts (a change of rule falls into them), and parts
  // integrated exactly (they hold the change).
  int SplitCells() const { return static_cast<int>(FParts.size() / (static_cast<size_t>(Parts) * (Degree + 1))); }
  int ExactParts() const { return FExactParts; }
  static int Cells() { return CellCount; }

  // ln c from LogCMin to LogCMax: Fo from about 1e-8 to 1e10.
  static constexpr double LogCMin = -12.0;
  static constexpr double LogCMax = 9.5;
  static constexpr int CellsPerUnit = 8;
  static constexpr int Parts = 128;
  static constexpr int Degree = 9;

private:
  static constexpr int CellCount = static_cast<int>((LogCMax - LogCMin) * CellsPerUnit);

  double FErfScale;
  int FExactParts = 0;
  // Chebyshev coefficients per cell; a NaN first coefficient marks a cell that
  // is split, or a part that is integrated exactly.
  std::vector<double> FCoeffs;
  // Per cell the number of its split (-1: not split); the coefficients of the
  // parts of each split cell, Parts after another.
  std::vector<int> FSplit;
  std::vector<double> FParts;
};
