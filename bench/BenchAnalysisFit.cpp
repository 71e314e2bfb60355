// Whole fits of ρc and λ (Rb fixed) as the analysis runs them, from the
// program's start values ρc = 2.18e6, λ = 3; 1000 iterations at most,
// tolerance 1e-8, all cores.
//
// Synthetic test: 72 h sampled every minute (4,320 rows, 60 ... 259,200 s),
// q = 50 W/m, Rb = 0.1, r = 0.06 m, H = 100 m; the data come from ρc = 2.4e6,
// λ = 2.3 plus a small fixed ripple. With steps, the rate changes at every
// sample (a swing of ±4 W/m around 50 W/m, a ripple, a cut to 5 W/m for half an
// hour), as with a power-step filter of 0.
//
// Real test: the Varennes heating phase (bench/data/varennes-2024), times
// from the logger's timestamps (one interval of 61 s after 105 h, another
// after 168 h), the measured power at every sample as the steps, the mean
// fluid temperature above 11.5 °C as the temperature difference; H = 208 m,
// r = 0.0825 m, Rb = 0.6. Either the last 72 h (4,320 rows) of the first
// 108.5 h (6,509 steps, including the power cut), or all 244 h (14,640 rows,
// 14,639 steps).
#include "BenchSupport.h"
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "platform/core/Errors.h"
#include "platform/core/Parallel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

// DWQ_BENCH_THREADS=n limits the fits to n threads (1 for the single-thread figures).
const bool ThreadLimit = [] {
  if (const char* s = std::getenv("DWQ_BENCH_THREADS")) SetParallelThreadLimit(std::atoi(s));
  return true;
}();

int Rows() { return BenchSmoke() ? 60 : 4320; }

TParamFitInput Synthetic(TCalcMethod m, bool steps) {
  TParamFitInput in;
  in.Method = m;
  in.q = 50;
  in.RB = 0.1;
  in.r = 0.06;
  in.H = 100;
  in.RhoCP = 2.18e6;
  in.Lambda = 3;
  const int n = Rows();
  for (int i = 0; i < n; ++i) in.Times.push_back(60.0 * (i + 1));
  if (steps) {
    in.HasSteps = true;
    in.Steps.Size(n, 2);
    for (int j = 0; j < n; ++j) {
      const double t = in.Times[j];
      in.Steps(j, 0) = t;
      in.Steps(j, 1) = t > 20 * 3600 && t <= 20.5 * 3600 ? 5 : 50 + 4 * std::sin(t / 7000) + 0.5 * std::sin(j * 0.7);
    }
    ReducePowerSteps(in.Steps, 0);
  }
  for (int i = 0; i < n; ++i) {
    const double t = in.Times[i];
    const double model = steps ? TemperatureResponseSteps(m, in.Steps, 2.4e6, in.RB, 2.3, in.r, t, in.H)
                               : TemperatureResponse(m, in.q, 2.4e6, in.RB, 2.3, in.r, t, in.H);
    in.DeltaT.push_back(model + 0.01 * std::sin(i));
  }
  return in;
}

// The Varennes heating phase: its first totalRows rows give the steps, the
// last fitRows of them the fitted series.
TParamFitInput Varennes(int totalRows, int fitRows) {
  const std::vector<TVarennesRow> rows = ReadVarennesHeating(BenchSmoke() ? 120 : totalRows);
  const int n = static_cast<int>(rows.size());
  if (BenchSmoke()) fitRows = 60;
  TParamFitInput in;
  in.Method = cmZylinder;
  in.RB = 0.6;
  in.r = 0.0825;
  in.H = 208;
  in.RhoCP = 2.18e6;
  in.Lambda = 3;
  in.HasSteps = true;
  in.Steps.Size(n - 1, 2);
  for (int j = 1; j < n; ++j) {
    in.Steps(j - 1, 0) = static_cast<double>(rows[j].Ms - rows[0].Ms) / 1000.0;
    in.Steps(j - 1, 1) = rows[j].Q / in.H;
  }
  ReducePowerSteps(in.Steps, 0);
  for (int i = std::max(0, n - fitRows); i < n; ++i) {
    in.Times.push_back(static_cast<double>(rows[i].Ms - rows[0].Ms) / 1000.0);
    in.DeltaT.push_back((rows[i].TIn + rows[i].TOut) / 2 - 11.5);
  }
  return in;
}

void RunFit(benchmark::State& st, const TParamFitInput& in) {
  TParamFitResult res;
  for (auto _ : st) {
    res = FitParameters(in, nullptr);
    if (!res.Ran || res.StopReason != OptResConverged) st.SkipWithError("the fit did not converge");
    benchmark::DoNotOptimize(res);
  }
  TFitEvaluator e(in.Times, in.DeltaT, in.Method, in.HasSteps ? &in.Steps : nullptr);
  st.counters["iterations"] = res.Iterations;
  st.counters["threads"] = e.Threads();
  st.counters["models_per_call"] = static_cast<double>(e.KernelCount());
  st.counters["terms_per_call"] = static_cast<double>(e.PairCount());
  st.counters["lambda"] = res.Lambda;
  st.counters["rhoc"] = res.RhoCP;
}

// Arguments: method (0 line source, 1 cylinder source), steps (0 constant rate, 1 a step per sample).
void BM_FitSynthetic(benchmark::State& st) {
  RunFit(st, Synthetic(static_cast<TCalcMethod>(st.range(0)), st.range(1) != 0));
}
BENCHMARK(BM_FitSynthetic)->ArgNames({"method", "steps"})->Args({cmLineSource, 0})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitSynthetic)
    ->ArgNames({"method", "steps"})
    ->Args({cmZylinder, 0})
    ->Args({cmLineSource, 1})
    ->Args({cmZylinder, 1})
    ->Iterations(BenchSmoke() ? 1 : 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: rows of the heating phase that give the steps (6,510: 108.5 h;
// 14,640: 244 h), rows fitted (the last ones).
void BM_FitVarennes(benchmark::State& st) {
  RunFit(st, Varennes(static_cast<int>(st.range(0)), static_cast<int>(st.range(1))));
}
BENCHMARK(BM_FitVarennes)
    ->ArgNames({"rows", "fitted"})
    ->Args({6510, 4320})
    ->Args({14640, 14640})
    ->Iterations(BenchSmoke() ? 1 : 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Preparing a fit whose rate changes at every sample (line source): 8,000 rows
// a minute apart, either on a common grid of whole minutes ("regular") or
// with logger timestamps that carry sub-second jitter ("jittered", up to
// ±0.4 s, whole milliseconds). One iteration builds the evaluator (lag table
// or not) and evaluates the model once.
void BM_PrepareSteps(benchmark::State& st) {
  const bool jittered = st.range(0) != 0;
  const int n = BenchSmoke() ? 400 : 8000;
  TVec times;
  uint64_t seed = 12345;
  int64_t ms = 0;
  for (int k = 0; k < n; ++k) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    ms += 60000 + (jittered ? static_cast<int>((seed >> 33) % 801) - 400 : 0);
    times.push_back(static_cast<double>(ms) / 1000.0);
  }
  TMtx steps(n, 2);
  for (int j = 0; j < n; ++j) {
    steps(j, 0) = times[j];
    steps(j, 1) = 50 + 4 * std::sin(times[j] / 7000) + 0.5 * std::sin(j * 0.7);
  }
  const TVec zeros(times.size(), 0.0);
  size_t lags = 0, pairs = 0, kernels = 0;
  bool table = false;
  for (auto _ : st) {
    TFitEvaluator e(times, zeros, cmLineSource, &steps);
    benchmark::DoNotOptimize(e.ModelValues(0, 2.4e6, 0.1, 2.3, 0.06, 100).data());
    lags = e.LagTableSize();
    pairs = e.PairCount();
    kernels = e.KernelCount();
    table = e.UsesLagTable();
  }
  st.counters["lag_table"] = table;
  st.counters["lags"] = static_cast<double>(lags);
  st.counters["table_MB"] = static_cast<double>(lags) * 3 * sizeof(double) / 1e6;
  st.counters["pairs"] = static_cast<double>(pairs);
  st.counters["models_per_call"] = static_cast<double>(kernels);
  st.counters["threads"] = ParallelThreadCount();
}
BENCHMARK(BM_PrepareSteps)
    ->ArgNames({"jittered"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(BenchSmoke() ? 1 : 5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
