// The measured series of a thermal response test at their full size: the
// temperature matrix, the flow look-ups of the analyses and loading a series.
#include "BenchSupport.h"
#include "model/SeriesObj.h"
#include "model/StreamUtils.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

int Rows() { return BenchSmoke() ? 500 : 40000; }

// A 10 s series: inlet and return temperatures rising like a heated borehole,
// a flow rate with small steps.
void FillSeries(TTimeTemperature& t, TTimeDischarge& q, int n) {
  for (int i = 0; i < n; ++i) {
    const double time = 10.0 * i;
    const double rise = 4 * std::log1p(time / 600);
    t.AddHeatDatapoint(time, 14 + rise + 4, 14 + rise);
    q.AddDatapoint(time, 0.0003 + 0.00001 * ((i / 97) % 5));
  }
  q.Constant = false;
}

void BM_TemperatureRefreshMTX(benchmark::State& st) {
  const int n = Rows();
  TTimeTemperature t;
  TTimeDischarge q;
  FillSeries(t, q, n);
  t.TempU = 11;
  t.SetOnGetUnitTime([] { return ctSecond; });
  t.SetOnGetUnit_Temperatur([] { return ctCelsius; });
  t.OnGetUnit_Flow = [] { return ctCubicMeterPerSecond; };
  t.OnGetUnit_Power = [] { return ctWatt; };
  t.OnGetFluid = [] { return flPE25; };
  TBorehole b;
  b.CasingRadius = 0.016;
  b.CasingThickness = 0.0029;
  t.SetWell(&b);
  for (auto _ : st) {
    t.RefreshMTX(nullptr, &q);  // also rebuilds the flow matrix for its average
    benchmark::DoNotOptimize(t.MTX()(n - 1, 5));
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_TemperatureRefreshMTX)->Unit(benchmark::kMillisecond);

void BM_FillMtxWithNearestValues(benchmark::State& st) {
  const int n = Rows();
  TTimeTemperature t;
  TTimeDischarge q;
  FillSeries(t, q, n);
  q.RefreshMTX();
  TMtx m(n, 2);
  for (int i = 0; i < n; ++i) m(i, 0) = 10.0 * i + 3.3;
  for (auto _ : st) {
    q.FillMtxWithNearestValues(&m);
    benchmark::DoNotOptimize(m(n - 1, 1));
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_FillMtxWithNearestValues)->Unit(benchmark::kMillisecond);

void BM_LoadTemperatureSeries(benchmark::State& st) {
  const int n = Rows();
  TTimeTemperature t;
  TTimeDischarge q;
  FillSeries(t, q, n);
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  BinWriter w(&buf);
  WriteStreamObject(&t, w);
  for (auto _ : st) {
    buf.seek(0);
    BinReader r(&buf);
    std::unique_ptr<TObject> o = ReadStreamObject(r);
    benchmark::DoNotOptimize(o.get());
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_LoadTemperatureSeries)->Unit(benchmark::kMillisecond);

}  // namespace
