// Fitting ρc and λ of a constant-rate test with the simplex: 4,320 points (72 h
// sampled every minute), q = 50 W/m, RB = 0.1, r = 0.06 m, H = 100 m; the data
// come from ρc = 2.4e6, λ = 2.3 plus a small fixed ripple; the start is
// ρc = 2e6, λ = 2; 1000 iterations at most, tolerance 1e-8.
#include "BenchSupport.h"
#include "model/HeatFunc.h"
#include "model/VomkOptimization.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct TFitData {
  std::vector<double> Times;
  std::vector<double> DeltaT;
};

TFitData MakeData(TCalcMethod method) {
  const int n = BenchSmoke() ? 60 : 4320;
  TFitData d;
  for (int i = 0; i < n; ++i) {
    const double t = 60.0 * (i + 1);
    d.Times.push_back(t);
    d.DeltaT.push_back(TemperatureResponse(method, 50, 2.4e6, 0.1, 2.3, 0.06, t, 100) + 0.01 * std::sin(i));
  }
  return d;
}

// Arguments: method (0 line source, 1 cylinder source).
void BM_SimplexMinimize(benchmark::State& st) {
  const auto method = static_cast<TCalcMethod>(st.range(0));
  const TFitData data = MakeData(method);
  int64_t evaluations = 0;
  int iterations = 0;
  const TRealFunction sse = [&](const TVec& p, std::span<const double>, std::span<const std::any>) {
    ++evaluations;
    double s = 0;
    for (size_t i = 0; i < data.Times.size(); ++i) {
      const double m = TemperatureResponse(method, 50, p[0], 0.1, p[1], 0.06, data.Times[i], 100);
      s += (m - data.DeltaT[i]) * (m - data.DeltaT[i]);
    }
    return s;
  };
  for (auto _ : st) {
    TVec pars{2e6, 2.0};
    double fmin = 0;
    TOptStopReason reason = OptResNotFound;
    iterations = SimplexMinimize(sse, pars, {}, {}, fmin, reason, 1000, 1e-8);
    if (reason != OptResConverged) st.SkipWithError("the fit did not converge");
    benchmark::DoNotOptimize(pars);
  }
  st.counters["iterations"] = iterations;
  st.counters["evaluations"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SimplexMinimize)->ArgName("method")->Arg(cmLineSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplexMinimize)->ArgName("method")->Arg(cmZylinder)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
