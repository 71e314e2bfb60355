#include "model/CylinderTable.h"
#include "platform/core/NumUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

double ErfScale(double H, double r) { return H / (2 * std::numbers::sqrt2 * r); }

struct TScaleCase {
  const char* Name;
  double H, r;
};

// Boreholes from a short probe to a deep one, thin and wide: the erf factor
// matters at small c for the short ones only.
const TScaleCase ScaleCases[] = {
    {"short wide", 2, 0.2},
    {"depth segment", 10, 0.075},
    {"typical", 100, 0.063},
    {"field test", 208, 0.0825},
    {"deep thin", 400, 0.02},
};

// Over the whole range of ln c, including the cells whose rule changes and
// points just inside the ends, every value is that of the exact integral to
// 1e-11 relative.
TEST(CylinderTable, FollowsTheExactIntegralOverTheWholeRange) {
  for (const TScaleCase& s : ScaleCases) {
    const TCylinderTable table(ErfScale(s.H, s.r));
    EXPECT_LT(table.SplitCells(), TCylinderTable::Cells() / 10) << s.Name;
    EXPECT_LE(table.ExactParts(), 2 * table.SplitCells()) << s.Name;
    double worst = 0, worstAt = 0;
    auto check = [&](double logC) {
      const double c = std::exp(logC);
      const double exact = CylinderIntegral(c, table.ErfScale());
      const double rel = std::fabs(table.Integral(c) - exact) / std::fabs(exact);
      if (!(rel <= worst)) {
        worst = rel;
        worstAt = c;
      }
    };
    const int samples = 200000;
    const double lo = TCylinderTable::LogCMin, hi = TCylinderTable::LogCMax;
    int rule = 0;
    for (int i = 0; i <= samples; ++i) {
      const double logC = lo + (hi - lo) * (i + 0.37) / (samples + 1);
      check(logC);
      // Densely on both sides of every change of the quadrature's rule.
      int used;
      CylinderIntegral(std::exp(logC), table.ErfScale(), used);
      if (i > 0 && used != rule)
        for (int j = -2000; j <= 2000; ++j) check(logC + j * 1e-7);
      rule = used;
    }
    EXPECT_LE(worst, 1e-11) << s.Name << " at c = " << worstAt;
  }
}

TEST(CylinderTable, OutsideTheRangeAndDegenerateLimitsAreExact) {
  const TCylinderTable table(ErfScale(100, 0.063));
  for (double c : {1e-7, std::exp(TCylinderTable::LogCMax) * 1.01, 1e5, -1.0, 0.0})
    EXPECT_EQ(table.Integral(c), CylinderIntegral(c, table.ErfScale())) << c;
  EXPECT_TRUE(std::isnan(table.Integral(NaN)));
  const TCylinderTable noScale(NaN);
  EXPECT_TRUE(std::isnan(noScale.Integral(0.5)));
}

// The kernels of a model from the table are the model's own to 1e-11; a model
// without a radius gives NaN as it does.
TEST(CylinderTable, KernelsOfAModel) {
  const double r = 0.063, H = 100;
  const TResponseModel model(cmZylinder, 2.2e6, 0.09, 2.1, r, H);
  const auto table = TCylinderTable::For(model.ErfScale());
  EXPECT_EQ(table, TCylinderTable::For(model.ErfScale()));
  std::vector<double> t, out(400);
  for (int i = 0; i < 400; ++i) t.push_back(std::pow(10.0, -1 + 8.0 * i / 399));
  table->Kernels(model, t, out);
  for (int i = 0; i < 400; ++i) EXPECT_NEAR(out[i], model.Kernel(t[i]), 1e-11 * std::fabs(model.Kernel(t[i]))) << t[i];
  const TResponseModel noRadius(cmZylinder, 2.2e6, 0.09, 2.1, 0, H);
  table->Kernels(noRadius, t, out);
  EXPECT_TRUE(std::isnan(out[10]));
}

// Fits that start together share one table for their scale.
TEST(CylinderTable, OneTablePerScaleForFitsStartedTogether) {
  const double scale = ErfScale(87, 0.071);
  std::vector<std::shared_ptr<const TCylinderTable>> got(6);
  std::vector<std::thread> fits;
  for (auto& g : got) fits.emplace_back([&g, scale] { g = TCylinderTable::For(scale); });
  for (auto& f : fits) f.join();
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
  EXPECT_NE(TCylinderTable::For(NaN), nullptr);
}

}  // namespace
