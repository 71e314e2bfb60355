#include "model/CylinderTable.h"

#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

TCylinderTable::TCylinderTable(double ErfScale)
    : FErfScale(ErfScale), FCoeffs(static_cast<size_t>(CellCount) * Coefficients, 0.0) {
  if (!std::isfinite(ErfScale)) {
    // Nothing to tabulate: every cell is integrated exactly.
    for (int k = 0; k < CellCount; ++k) FCoeffs[static_cast<size_t>(k) * Coefficients] = NaN;
    FExactCells = CellCount;
    return;
  }
  // Chebyshev nodes of the first kind on [-1, 1], and the cosines that turn
  // values there into coefficients.
  constexpr int N = Coefficients;
  double nodes[N];
  for (int i = 0; i < N; ++i) nodes[i] = std::cos(std::numbers::pi * (i + 0.5) / N);
  std::vector<int> exact(CellCount, 0);
  ParallelFor(CellCount, 1, [&](int b, int e) {
    for (int k = b; k < e; ++k) {
      const double lo = LogCMin + static_cast<double>(k) / CellsPerUnit;
      const double half = 0.5 / CellsPerUnit;
      double values[N];
      int rule = 0;
      bool oneRule = true;
      for (int i = 0; i < N && oneRule; ++i) {
        int nodesUsed;
        values[i] = CylinderIntegral(std::exp(lo + half * (1 + nodes[i])), FErfScale, nodesUsed);
        if (i == 0) rule = nodesUsed;
        oneRule = nodesUsed == rule && std::isfinite(values[i]);
      }
      // The ends of the cell too: the nodes lie inside it.
      for (double x : {lo, lo + 2 * half}) {
        int nodesUsed;
        CylinderIntegral(std::exp(x), FErfScale, nodesUsed);
        oneRule = oneRule && nodesUsed == rule;
      }
      double* c = FCoeffs.data() + static_cast<size_t>(k) * Coefficients;
      if (!oneRule) {
        c[0] = NaN;
        exact[k] = 1;
        continue;
      }
      for (int j = 0; j < N; ++j) {
        double s = 0;
        for (int i = 0; i < N; ++i) s += values[i] * std::cos(std::numbers::pi * j * (i + 0.5) / N);
        c[j] = (j == 0 ? 1.0 : 2.0) * s / N;
      }
    }
  });
  for (int k : exact) FExactCells += k;
}

double TCylinderTable::Integral(double c) const {
  const double u = (std::log(c) - LogCMin) * CellsPerUnit;
  // Also false for NaN.
  if (!(u >= 0 && u < CellCount)) return CylinderIntegral(c, FErfScale);
  const int k = static_cast<int>(u);
  const double* a = FCoeffs.data() + static_cast<size_t>(k) * Coefficients;
  if (std::isnan(a[0])) return CylinderIntegral(c, FErfScale);
  // Clenshaw's recurrence at x in [-1, 1].
  const double x = 2 * (u - k) - 1, x2 = 2 * x;
  double b1 = 0, b2 = 0;
  for (int j = Degree; j >= 1; --j) {
    const double b0 = a[j] + x2 * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  return a[0] + x * b1 - b2;
}

void TCylinderTable::Kernels(const TResponseModel& Model, std::span<const double> t, std::span<double> out) const {
  const size_t n = std::min(t.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = Kernel(Model, t[i]);
}

std::shared_ptr<const TCylinderTable> TCylinderTable::For(double ErfScale) {
  // Fits of one borehole share a scale; a handful covers a per-depth fit whose
  // lengths differ.
  constexpr size_t Kept = 8;
  static std::mutex guard;
  static std::vector<std::shared_ptr<const TCylinderTable>> kept;
  {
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
  }
  // Built outside the lock; two threads asking at once may both build it.
  auto made = std::make_shared<const TCylinderTable>(ErfScale);
  std::lock_guard lock(guard);
  if (kept.size() >= Kept) kept.erase(kept.begin());
  kept.push_back(made);
  return made;
}
