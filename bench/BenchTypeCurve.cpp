// The 5,000-point type curve of a cylinder-source analysis whose heat input
// changes every minute: a 72-hour test sampled every minute, every power step
// kept (no step filter). Pinned inputs: H = 100 m, double-U radius 0.0262 m,
// λ = 3 W/(m K), ρc = 2.18e6 J/(m³ K), Rb = 0.1 m K/W, about 50 W/m.
// "parallel" uses every core, "serial" one thread; both give the same bits.
#include "BenchSupport.h"
#include "model/DWQObj.h"
#include "platform/core/Parallel.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

struct TBenchTest {
  TVomkObjectList wells{true};
  std::unique_ptr<TDWQ> test;
  TAnalysis* analysis = nullptr;

  TBenchTest() {
    const int minutes = BenchSmoke() ? 120 : 72 * 60;
    auto* b = new TBorehole();
    b->CasingRadius = 0.016;
    b->CasingThickness = 0.0029;
    b->CasingLength = 100;
    b->TubeType = ttDoubleU;
    wells.Add(b);
    test = std::make_unique<TDWQ>();
    test->Unit_T = ctMinute;
    test->Unit_Power = ctWatt;
    test->Unit_LMap = ctMeter;
    test->Unit_Dis = ctCubicMeterPerSecond;
    test->Unit_Temperature = ctCelsius;
    test->InitDatalists();
    test->SetWellList(&wells);
    test->SetTestBorehole(b);
    test->Temperature->TempU = 10;
    test->Flow->Constant = true;
    test->Flow->ConstantRate = 0.0003;
    test->HeatPower->Constant = false;
    test->HeatPower->StartTime = 0;
    test->HeatPower->EndTime = minutes;
    for (int t = 0; t <= minutes; ++t) {
      // A measured power that changes at every sample.
      test->HeatPower->AddDatapoint(t, 5000 + 60 * std::sin(t * 0.37) + 0.01 * t);
      const double rise = t > 0 ? 3 + 1.2 * std::log(t) : 0;
      test->Temperature->AddHeatDatapoint(t, 10 + rise + 2, 10 + rise);
    }
    test->HeatPower->RefreshMTX();
    test->Temperature->RefreshMTX(test->GlobalCorrections(), test->Flow.get());
    analysis = test->CreateAnalysis(atParams, QStringLiteral("bench"));
    analysis->CalcMeth = cmZylinder;
    analysis->PowerType = ptDirectVar;
    analysis->PowerDeltaFilter = 0;
    analysis->RadiusType = rtDoubleU;
    analysis->SetNormalLambda(3);
    analysis->SetNormalRhoCP(2.18e6);
    analysis->SetNormalRB(0.1);
  }
};

void RunTypeCurve(benchmark::State& st, int threads) {
  TBenchTest b;
  SetParallelThreadLimit(threads);
  for (auto _ : st) {
    b.analysis->RefreshMtx();
    benchmark::DoNotOptimize(b.analysis->MtxTypeCurve().Values().data());
  }
  SetParallelThreadLimit(0);
  st.counters["points"] = b.analysis->MtxTypeCurve().Rows();
  st.counters["steps"] = b.analysis->NumberPowerSteps();
  st.counters["threads"] = threads > 0 ? threads : ParallelThreadCount();
}

void BM_TypeCurveCylinderSteps_parallel(benchmark::State& st) { RunTypeCurve(st, 0); }
void BM_TypeCurveCylinderSteps_serial(benchmark::State& st) { RunTypeCurve(st, 1); }

}  // namespace

BENCHMARK(BM_TypeCurveCylinderSteps_parallel)->Unit(benchmark::kSecond)->Iterations(BenchSmoke() ? 1 : 3);
BENCHMARK(BM_TypeCurveCylinderSteps_serial)->Unit(benchmark::kSecond)->Iterations(1);
