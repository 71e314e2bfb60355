// One response call per measured time of a 72-hour test sampled every minute
// (60 s ... 259,200 s), q = 50 W/m, RB = 0.1, r = 0.06 m, ρc = 2e6, λ = 2:
// c runs from about 5.5 down to 0.08 for the cylinder source.
#include "BenchSupport.h"
#include "model/HeatFunc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<double> TestTimes() {
  const int n = BenchSmoke() ? 60 : 4320;
  std::vector<double> t(n);
  for (int i = 0; i < n; ++i) t[i] = 60.0 * (i + 1);
  return t;
}

// Arguments: method (0 line source, 1 cylinder source), H in metres.
void BM_TemperatureResponse(benchmark::State& st) {
  const auto method = static_cast<TCalcMethod>(st.range(0));
  const double H = static_cast<double>(st.range(1));
  const std::vector<double> times = TestTimes();
  for (auto _ : st) {
    double sum = 0;
    for (double t : times) sum += TemperatureResponse(method, 50, 2e6, 0.1, 2, 0.06, t, H);
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(times.size()));
  if (st.threads() == 1)
    st.counters["per_call"] = benchmark::Counter(static_cast<double>(times.size()),
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_TemperatureResponse)
    ->ArgNames({"method", "H"})
    ->Args({cmLineSource, 100})
    ->Args({cmZylinder, 100})
    ->Args({cmZylinder, 1})
    ->Unit(benchmark::kMicrosecond);
// The same calls from 8 threads at once (each thread runs all times): items per
// second over all threads.
BENCHMARK(BM_TemperatureResponse)
    ->ArgNames({"method", "H"})
    ->Args({cmZylinder, 100})
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
