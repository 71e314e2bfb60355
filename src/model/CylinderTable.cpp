#include "model/CylinderTable.h"

#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

constexpr int Coefficients = TCylinderTable::Degree + 1;

// Chebyshev nodes of the first kind on [-1, 1].
struct TChebyshevNodes {
  double X[Coefficients];
  TChebyshevNodes() {
    for (int i = 0; i < Coefficients; ++i) X[i] = std::cos(std::numbers::pi * (i + 0.5) / Coefficients);
  }
};

// The Chebyshev coefficients of the integral over ln c in [lo, lo + width];
// false (and a NaN first coefficient) when the quadrature does not use one
// rule at every node and at both ends.
bool TabulatePiece(double a, double lo, double width, double* coeffs) {
  static const TChebyshevNodes nodes;
  constexpr int N = Coefficients;
  double values[N];
  int rule = 0;
  bool oneRule = true;
  for (int i = 0; i < N && oneRule; ++i) {
    int used;
    values[i] = CylinderIntegral(std::exp(lo + 0.5 * width * (1 + nodes.X[i])), a, used);
    if (i == 0) rule = used;
    oneRule = used == rule && std::isfinite(values[i]);
  }
  for (double x : {lo, lo + width}) {
    if (!oneRule) break;
    int used;
    CylinderIntegral(std::exp(x), a, used);
    oneRule = used == rule;
  }
  if (!oneRule) {
    coeffs[0] = NaN;
    return false;
  }
  for (int j = 0; j < N; ++j) {
    double sum = 0;
    for (int i = 0; i < N; ++i) sum += values[i] * std::cos(std::numbers::pi * j * (i + 0.5) / N);
    coeffs[j] = (j == 0 ? 1.0 : 2.0) * sum / N;
  }
  return true;
}

// Clenshaw's recurrence at x in [-1, 1].
double Chebyshev(const double* a, double x) {
  const double x2 = 2 * x;
  double b1 = 0, b2 = 0;
  for (int j = TCylinderTable::Degree; j >= 1; --j) {
    const double b0 = a[j] + x2 * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  return a[0] + x * b1 - b2;
}

}  // namespace

TCylinderTable::TCylinderTable(double ErfScale)
    : FErfScale(ErfScale),
      FCoeffs(static_cast<size_t>(CellCount) * Coefficients, 0.0),
      FSplit(CellCount, -1) {
  if (!std::isfinite(ErfScale)) {
    // Nothing to tabulate: every cell is integrated exactly.
    for (int k = 0; k < CellCount; ++k) FCoeffs[static_cast<size_t>(k) * Coefficients] = NaN;
    return;
  }
  constexpr double width = 1.0 / CellsPerUnit;
  ParallelFor(CellCount, 1, [&](int b, int e) {
    for (int k = b; k < e; ++k)
      TabulatePiece(FErfScale, LogCMin + k * width, width, FCoeffs.data() + static_cast<size_t>(k) * Coefficients);
  });
  // A cell in which the rule changes is split into parts, and only the parts
  // that hold the change are integrated exactly.
  std::vector<int> split;
  for (int k = 0; k < CellCount; ++k) {
    if (!std::isnan(FCoeffs[static_cast<size_t>(k) * Coefficients])) continue;
    FSplit[k] = static_cast<int>(split.size());
    split.push_back(k);
  }
  FParts.assign(split.size() * Parts * Coefficients, 0.0);
  std::vector<uint8_t> exact(split.size() * Parts, 0);
  ParallelFor(static_cast<int>(exact.size()), 1, [&](int b, int e) {
    for (int n = b; n < e; ++n) {
      const double lo = LogCMin + split[n / Parts] * width + (n % Parts) * (width / Parts);
      exact[n] = !TabulatePiece(FErfScale, lo, width / Parts, FParts.data() + static_cast<size_t>(n) * Coefficients);
    }
  });
  for (uint8_t x : exact) FExactParts += x;
}

double TCylinderTable::Integral(double c) const {
  const double u = (std::log(c) - LogCMin) * CellsPerUnit;
  // Also false for NaN.
  if (!(u >= 0 && u < CellCount)) return CylinderIntegral(c, FErfScale);
  const int k = static_cast<int>(u);
  double x = u - k;
  const double* a = FCoeffs.data() + static_cast<size_t>(k) * Coefficients;
  if (FSplit[k] >= 0) {
    const double v = x * Parts;
    const int p = std::min(static_cast<int>(v), Parts - 1);
    a = FParts.data() + (static_cast<size_t>(FSplit[k]) * Parts + p) * Coefficients;
    x = v - p;
  }
  if (std::isnan(a[0])) return CylinderIntegral(c, FErfScale);
  return Chebyshev(a, 2 * x - 1);
}

void TCylinderTable::Kernels(const TResponseModel& Model, std::span<const double> t, std::span<double> out) const {
  const size_t n = std::min(t.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = Kernel(Model, t[i]);
}

std::shared_ptr<const TCylinderTable> TCylinderTable::For(double ErfScale) {
  // Fits of one borehole share a scale; a handful covers a per-depth fit whose
  // lengths differ.
  constexpr size_t Kept = 8;
  // A scale that is no number is never found again: not worth keeping.
  if (!std::isfinite(ErfScale)) return std::make_shared<const TCylinderTable>(ErfScale);
  static std::mutex guard;
  static std::vector<std::shared_ptr<const TCylinderTable>> kept;
  // Built under the lock, so that fits that start together (the depths of a
  // per-depth fit) build it once and the others wait for it.
  std::lock_guard lock(guard);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->ErfScale() == ErfScale) {
      auto found = kept[i];
      // The most recent use goes to the back.
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      kept.push_back(found);
      return found;
    }
  }
  auto made = std::make_shared<const TCylinderTable>(ErfScale);
  if (kept.size() >= Kept) kept.erase(kept.begin());
  kept.push_back(made);
  return made;
}
