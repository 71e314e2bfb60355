// The per-depth fit of a depth-profile test: λ, ρc and Rb at every depth, the
// depths fitted in parallel on all cores, each fit serial inside (1000
// iterations at most, tolerance 1e-8, bounds 1e8 / 20 / 10).
//
// Synthetic test: a single-ended cable with 200 positions at depths 0.5 ...
// 100 m; 1001 time points 2 minutes apart, heating from minute 90 (955 time
// points after the start); the power changes every 5 minutes (382 steps,
// 55 ... 75 W) on a borehole of radius 0.025 m and length 1 m; three layers
// (λ 2.375 / 2.0 / 3.1, ρc 5e6 / 2.5e6 / 4e6, Rb 0.21) and a gradient of
// 1.5 K per 100 m. The temperatures come from the model that is fitted.
// Measured: taking the series out of the test, fitting every depth, storing
// the results and writing the protocol (into a temporary folder).
#include "BenchSupport.h"
#include "model/AnalysisFit.h"
#include "model/Settings.h"
#include "model/WellObj.h"
#include "model/ZorvObj.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// DWQ_BENCH_THREADS=n limits the fits to n threads (1 for the single-thread figures).
const bool ThreadLimit = [] {
  if (const char* s = std::getenv("DWQ_BENCH_THREADS")) SetParallelThreadLimit(std::atoi(s));
  return true;
}();

struct TBenchZorv {
  TVomkObjectList Wells{true};
  std::unique_ptr<TZorv> Test;

  explicit TBenchZorv(TCalcMethod method) {
    SetDefaultPreferences();
    auto* b = new TBorehole();
    b->BoringRadius = 0.025;
    b->CasingLength = 1;
    Wells.Add(b);
    Test = std::make_unique<TZorv>();
    TZorv& z = *Test;
    z.Unit_T = ctMinute;
    z.Unit_LMap = ctMeter;
    z.Unit_Power = ctWatt;
    z.Unit_Temperature = ctCelsius;
    z.Date = 45000;
    z.InitDatalists();
    z.SetWellList(&Wells);
    z.SetTestBorehole(b);
    z.ActivAnalysis->CalcMeth = method;

    const bool smoke = BenchSmoke();
    const int locations = smoke ? 8 : 200;
    const int timePoints = smoke ? 106 : 1001;
    z.SingleEnded = true;
    z.OffsetIn = -0.5;
    z.Location.resize(locations);
    for (int i = 0; i < locations; ++i) z.Location[i] = i * 0.5;
    z.TimePoint.resize(timePoints);
    for (int j = 0; j < timePoints; ++j) z.TimePoint[j] = z.Date + 2.0 * j / 1440;
    const double end = 2.0 * (timePoints - 1);
    z.HeatPower->Constant = false;
    z.HeatPower->StartTime = 90;
    z.HeatPower->EndTime = end;
    int k = 0;
    for (double t = 95; t <= end; t += 5, ++k) z.HeatPower->AddDatapoint(t, 65 + 10 * std::sin(k * 0.37));
    z.HeatPower->RefreshMTX();

    // The rises of the three layers, evaluated once each with the fit's own model.
    TMtx steps;
    z.ActivAnalysis->GetNormalQhMTX(steps, ptDirectVar);
    const double heatStart = z.HeatStartTime();
    TVec times;
    for (double tp : z.TimePoint)
      if (tp > heatStart) times.push_back(static_cast<double>(Round((tp - heatStart) * 86400000.0)) / 1000);
    const TVec none(times.size(), 0.0);
    TFitEvaluator evaluator(times, none, method, &steps);
    const double layers[3][2] = {{2.375, 5e6}, {2.0, 2.5e6}, {3.1, 4e6}};
    TVec rise[3];
    for (int l = 0; l < 3; ++l) {
      const std::span<const double> m = evaluator.ModelValues(0, layers[l][1], 0.21, layers[l][0], 0.025, 1);
      rise[l].assign(m.begin(), m.end());
    }
    const int first = timePoints - static_cast<int>(times.size());
    z.Temperatures.Size(locations, timePoints);
    for (int i = 0; i < locations; ++i) {
      const double d = z.LocationToDepth(z.Location[i]);
      const TVec& r = rise[d <= 30 ? 0 : d <= 70 ? 1 : 2];
      for (int j = 0; j < timePoints; ++j)
        z.Temperatures(i, j) = 10 + d * 0.015 + (j >= first ? r[j - first] : 0);
    }
  }
};

void BM_ZorvFit(benchmark::State& st) {
  TBenchZorv data(static_cast<TCalcMethod>(st.range(0)));
  QTemporaryDir dir;
  int failed = 0;
  double iterations = 0;
  for (auto _ : st) {
    TZorvDepthFit fit(*data.Test);
    fit.Run(nullptr);
    fit.Apply(dir.filePath("FitProtocol.txt"));
    failed = 0;
    iterations = 0;
    for (const TZorvDepthFit::TDepth& d : fit.Depths()) {
      failed += d.Result.Converged ? 0 : 1;
      iterations += d.Result.Iterations;
    }
  }
  const TMtx& p = data.Test->ActivAnalysis->DepthParams;
  st.counters["depths"] = p.Rows();
  st.counters["failed"] = failed;
  st.counters["iterations_per_depth"] = p.Rows() > 0 ? iterations / p.Rows() : 0;
  st.counters["lambda_last"] = p.Rows() > 0 ? p(p.Rows() - 1, 0) : NaN;
}

BENCHMARK(BM_ZorvFit)
    ->ArgName("method")
    ->Arg(cmLineSource)
    ->Arg(cmZylinder)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
