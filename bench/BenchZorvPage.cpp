// The depth-profile data page with a large measurement: filling the page for
// 5,000 locations x 2,000 measuring times (10 M cells) and painting it,
// selecting a column or a row with its chart drawn, and scrolling the grid.
#include "BenchSupport.h"
#include "graphics/VomkChart.h"
#include "mainwindow/PageZorvTemperature.h"
#include "model/ZorvObj.h"
#include "platform/core/DateUtils.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

int Locations() { return BenchSmoke() ? 500 : 5000; }
int Times() { return BenchSmoke() ? 200 : 2000; }

// A looped cable read every minute: ground temperature over depth plus a
// logarithmic rise after the first hour.
struct TBenchZorv {
  TZorv Test;
  TBenchZorv() {
    const int n = Locations(), m = Times();
    Test.Date = EncodeDateTime(2024, 5, 14, 8, 0);
    Test.OffsetIn = 10;
    Test.OffsetOut = 0.5 * (n - 20);
    Test.Location.resize(n);
    Test.TimePoint.resize(m);
    for (int i = 0; i < n; ++i) Test.Location[i] = 0.5 * i;
    for (int j = 0; j < m; ++j) Test.TimePoint[j] = Test.Date + j / 1440.0;
    Test.Temperatures.Size(n, m);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j)
        Test.Temperatures(i, j) = 10.5 + 0.001 * i + (j > 60 ? 2 * std::log(j / 60.0) : 0);
  }
};

struct TBenchPage {
  TPageZorvTemperature Page{nullptr};
  QImage Image;
  TBenchPage() {
    Page.resize(1400, 900);
    Page.show();
    Image = QImage(Page.size(), QImage::Format_RGB32);
  }
  void Paint(QWidget* w) {
    QPainter p(&Image);
    w->render(&p);
  }
};

void BM_FillZorvPage(benchmark::State& state) {
  TBenchZorv data;
  TBenchPage b;
  for (auto _ : state) {
    b.Page.SetTest(nullptr);
    b.Page.SetTest(&data.Test);
    b.Paint(&b.Page);
    benchmark::DoNotOptimize(b.Page.maxtemperatues);
  }
  state.counters["cells"] = double(Locations()) * Times();
}
BENCHMARK(BM_FillZorvPage)->Unit(benchmark::kMillisecond);

// One whole column (a profile) or one whole row (a time series) selected, the
// grid and the chart painted.
void BM_SelectWithChart(benchmark::State& state) {
  const bool column = state.range(0) == 0;
  TBenchZorv data;
  TBenchPage b;
  b.Page.SetTest(&data.Test);
  int k = 0;
  for (auto _ : state) {
    const int at = 1 + (k++ % 7) * 13;
    b.Page.Select(column ? TGridRect{at, 1, at, Locations()} : TGridRect{1, at, Times(), at});
    b.Paint(&b.Page);
  }
  state.SetLabel(column ? "column" : "row");
}
BENCHMARK(BM_SelectWithChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A page of the grid further down and right, painted.
void BM_ScrollGrid(benchmark::State& state) {
  TBenchZorv data;
  TBenchPage b;
  b.Page.SetTest(&data.Test);
  QScrollBar* v = b.Page.GridZorvTemp->verticalScrollBar();
  QScrollBar* h = b.Page.GridZorvTemp->horizontalScrollBar();
  int k = 0;
  for (auto _ : state) {
    ++k;
    v->setValue((k * 997) % std::max(1, v->maximum()));
    h->setValue((k * 131) % std::max(1, h->maximum()));
    b.Paint(b.Page.GridZorvTemp);
  }
}
BENCHMARK(BM_ScrollGrid)->Unit(benchmark::kMillisecond);

}  // namespace
