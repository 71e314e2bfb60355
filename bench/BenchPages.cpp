// The temperature page with a long test: filling the grid model and drawing the
// chart, and one cell edit back into the series with the chart's repaint.
#include "BenchSupport.h"
#include "graphics/VomkChart.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageTemperature.h"
#include "model/DWQObj.h"
#include "model/SeriesObj.h"
#include "model/Units.h"
#include "model/WellObj.h"
#include "support/BoreholeTest.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// A test of n rows every 10 s with a borehole, water and constant flow.
struct TBenchTest {
  TVomkObjectList Wells{true};
  TDWQ Test;
  explicit TBenchTest(int n) {
    InitBoreholeTest(Test, Wells);
    Test.Temperature->TempU = 10;
    Test.Temperature->Reserve(n);
    for (int i = 0; i < n; ++i) {
      const double t = i * 10.0;
      Test.Temperature->AddHeatDatapoint(t, 14 + 2 * std::log1p(t / 600), 12 + 2 * std::log1p(t / 600));
    }
  }
};

int Rows() { return BenchSmoke() ? 2000 : 40000; }

void PaintChart(TPageTemperature& page, QImage& image) {
  page.Chart->Invalidate();
  QPainter p(&image);
  page.Chart->widget()->render(&p);
}

void BM_FillTemperaturePage(benchmark::State& state) {
  TBenchTest data(Rows());
  TPageTemperature page(nullptr);
  page.resize(1400, 900);
  page.show();
  QImage image(page.Chart->widget()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    page.SetTest(&data.Test);
    PaintChart(page, image);
    benchmark::DoNotOptimize(page.GridTemperatures->Model()->rowCount());
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_FillTemperaturePage)->Unit(benchmark::kMillisecond);

void BM_EditOneCell(benchmark::State& state) {
  TBenchTest data(Rows());
  TPageTemperature page(nullptr);
  page.resize(1400, 900);
  page.show();
  page.SetTest(&data.Test);
  QImage image(page.Chart->widget()->size(), QImage::Format_RGB32);
  TDataGridModel& m = *page.GridTemperatures->Model();
  int k = 0;
  for (auto _ : state) {
    // Alternating values, so every edit is a change.
    m.setData(m.index(Rows() / 2, 2), (k++ & 1) ? QStringLiteral("20") : QStringLiteral("21"), Qt::EditRole);
    PaintChart(page, image);
  }
  state.counters["rows"] = Rows();
}
BENCHMARK(BM_EditOneCell)->Unit(benchmark::kMillisecond);

}  // namespace
