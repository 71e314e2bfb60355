// One response call per measured time of a 72-hour test sampled every minute
// (60 s ... 259,200 s), q = 50 W/m, RB = 0.1, r = 0.06 m, ρc = 2e6, λ = 2:
// c runs from about 5.5 down to 0.08 for the cylinder source.
//
// The loop starts as every entry into the engine does, with a clean vector
// state. "dirty" 1 runs it instead right after a drawing, without that reset:
// against the same line with "dirty" 0 (the state of a headless run) it shows
// what the drawing costs on this processor.
#include "BenchSupport.h"
#include "model/HeatFunc.h"
#include "platform/core/VectorState.h"
#include "support/VectorStateProbe.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<double> TestTimes() {
  const int n = BenchSmoke() ? 60 : 4320;
  std::vector<double> t(n);
  for (int i = 0; i < n; ++i) t[i] = 60.0 * (i + 1);
  return t;
}

// Arguments: method (0 line source, 1 cylinder source), H in metres, dirty
// (1: right after a drawing, without the engine's reset).
void BM_TemperatureResponse(benchmark::State& st) {
  const auto method = static_cast<TCalcMethod>(st.range(0));
  const double H = static_cast<double>(st.range(1));
  const bool dirty = st.range(2) != 0;
  const std::vector<double> times = TestTimes();
  for (auto _ : st) {
    st.PauseTiming();
    if (dirty)
      DrawAsTheWindowDoes();
    else
      CleanVectorState();
    st.ResumeTiming();
    double sum = 0;
    for (double t : times) sum += TemperatureResponse(method, 50, 2e6, 0.1, 2, 0.06, t, H);
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(times.size()));
  if (dirty) st.counters["upper_halves_in_use"] = CanProbeVectorState() && UpperVectorHalvesInUse();
  if (st.threads() == 1)
    st.counters["per_call"] = benchmark::Counter(static_cast<double>(times.size()),
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_TemperatureResponse)
    ->ArgNames({"method", "H", "dirty"})
    ->Args({cmLineSource, 100, 0})
    ->Args({cmLineSource, 100, 1})
    ->Args({cmZylinder, 100, 0})
    ->Args({cmZylinder, 100, 1})
    ->Args({cmZylinder, 1, 0})
    ->Unit(benchmark::kMicrosecond);
// The same calls from 8 threads at once (each thread runs all times): items per
// second over all threads.
BENCHMARK(BM_TemperatureResponse)
    ->ArgNames({"method", "H", "dirty"})
    ->Args({cmZylinder, 100, 0})
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
