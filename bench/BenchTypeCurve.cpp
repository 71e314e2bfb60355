// The 5,000-point type curve of a cylinder-source analysis whose heat input
// changes every minute: a 72-hour test sampled every minute, every power step
// kept (no step filter). Pinned inputs: H = 100 m, double-U radius 0.0262 m,
// λ = 3 W/(m K), ρc = 2.18e6 J/(m³ K), Rb = 0.1 m K/W, about 50 W/m.
// "parallel" uses every core, "serial" one thread; both give the same bits.
//
// The refresh of a cylinder-source analysis of the Varennes heating phase
// (bench/data/varennes-2024): 108.5 h, a power step at every sample (6,509
// steps, the power cut included), H = 208 m, r = 0.0825 m (drilled radius),
// λ = 3 W/(m K), ρc = 2.18e6 J/(m³ K), Rb = 0.6 m K/W, ground 11.5 °C. The
// refresh draws its curve with the kernel tabulated once per refresh;
// "as_fit" evaluates the same 5,000 points by CalculateTemperatures, which
// evaluates the model as the fit does (the statistics' path).
#include "BenchSupport.h"
#include "model/DWQObj.h"
#include "platform/core/Errors.h"
#include "platform/core/Parallel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A test in minutes, W, m, m³/s and °C with a constant flow and a measured
// power, and its cylinder-source analysis of that power.
struct TBenchTest {
  TVomkObjectList wells{true};
  std::unique_ptr<TDWQ> test;
  TAnalysis* analysis = nullptr;

  void Begin(TBorehole* b, double tempU, double flow) {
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
    test->Temperature->TempU = tempU;
    test->Flow->Constant = true;
    test->Flow->ConstantRate = flow;
    test->HeatPower->Constant = false;
    test->HeatPower->StartTime = 0;
  }

  void Finish(TRadiusType radius, double rb) {
    test->HeatPower->RefreshMTX();
    test->Temperature->RefreshMTX(test->GlobalCorrections(), test->Flow.get());
    analysis = test->CreateAnalysis(atParams, QStringLiteral("bench"));
    analysis->CalcMeth = cmZylinder;
    analysis->PowerType = ptDirectVar;
    analysis->PowerDeltaFilter = 0;
    analysis->RadiusType = radius;
    analysis->SetNormalLambda(3);
    analysis->SetNormalRhoCP(2.18e6);
    analysis->SetNormalRB(rb);
  }
};

struct TSyntheticTest : TBenchTest {
  TSyntheticTest() {
    const int minutes = BenchSmoke() ? 120 : 72 * 60;
    auto* b = new TBorehole();
    b->CasingRadius = 0.016;
    b->CasingThickness = 0.0029;
    b->CasingLength = 100;
    b->TubeType = ttDoubleU;
    Begin(b, 10, 0.0003);
    test->HeatPower->EndTime = minutes;
    for (int t = 0; t <= minutes; ++t) {
      // A measured power that changes at every sample.
      test->HeatPower->AddDatapoint(t, 5000 + 60 * std::sin(t * 0.37) + 0.01 * t);
      const double rise = t > 0 ? 3 + 1.2 * std::log(t) : 0;
      test->Temperature->AddHeatDatapoint(t, 10 + rise + 2, 10 + rise);
    }
    Finish(rtDoubleU, 0.1);
  }
};

void RunTypeCurve(benchmark::State& st, int threads) {
  TSyntheticTest b;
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

// The Varennes heating phase.
struct TVarennesTest : TBenchTest {
  TVarennesTest() {
    auto* b = new TBorehole();
    b->BoringRadius = 0.0825;
    b->CasingRadius = 0.02;
    b->CasingThickness = 0.002;
    b->CasingLength = 208;
    b->TubeType = ttSingleU;
    Begin(b, 11.5, 0.0005);
    double last = 0;
    const std::vector<TVarennesRow> rows = ReadVarennesHeating(BenchSmoke() ? 240 : 6510);
    for (const TVarennesRow& r : rows) {
      const double t = static_cast<double>(r.Ms - rows.front().Ms) / 60000.0;
      test->HeatPower->AddDatapoint(t, r.Q);
      test->Temperature->AddHeatDatapoint(t, r.TOut, r.TIn);
      last = t;
    }
    test->HeatPower->EndTime = last;
    Finish(rtBorehole, 0.6);
  }
};

// The analysis page's refresh: every matrix and the drawn 5,000-point curve.
void BM_RefreshCylinderVarennes(benchmark::State& st) {
  TVarennesTest b;
  for (auto _ : st) {
    b.analysis->RefreshMtx();
    benchmark::DoNotOptimize(b.analysis->MtxTypeCurve().Values().data());
  }
  st.counters["points"] = b.analysis->MtxTypeCurve().Rows();
  st.counters["steps"] = b.analysis->NumberPowerSteps();
  st.counters["threads"] = ParallelThreadCount();
}

// The same points as the fit evaluates its model.
void BM_RefreshCylinderVarennes_as_fit(benchmark::State& st) {
  TVarennesTest b;
  b.analysis->RefreshMtx();
  const TVec times = b.analysis->MtxTypeCurve().Col(0);
  TVec values;
  for (auto _ : st) {
    b.analysis->CalculateTemperatures(times, values);
    benchmark::DoNotOptimize(values.data());
  }
  st.counters["points"] = static_cast<double>(times.size());
  st.counters["steps"] = b.analysis->NumberPowerSteps();
  st.counters["threads"] = ParallelThreadCount();
}

}  // namespace

BENCHMARK(BM_RefreshCylinderVarennes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSmoke() ? 1 : 5);
BENCHMARK(BM_RefreshCylinderVarennes_as_fit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TypeCurveCylinderSteps_parallel)->Unit(benchmark::kSecond)->Iterations(BenchSmoke() ? 1 : 3);
BENCHMARK(BM_TypeCurveCylinderSteps_serial)->Unit(benchmark::kSecond)->Iterations(1);
