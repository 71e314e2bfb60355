// Laying out and drawing a chart frame: background, frame, four axes (top and
// bottom linear, left logarithmic, the Q panel's linear) with grid lines,
// labels and captions, onto a 1,600 x 1,000 image.
#include "BenchSupport.h"
#include "graphics/VomkChart.h"
#include "platform/core/QPainterCanvas.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

namespace {

void SetUpChart(TVomkChart& chart) {
  // 1,600 x 1,000 pixels at 96 dpi.
  chart.SetChartWidth(4233);
  chart.SetChartHeight(2646);
  chart.SetMarginLeft(250);
  chart.SetMarginRight(250);
  chart.SetMarginTop(200);
  chart.SetMarginBottom(200);
  for (TVomkHorzAxis* a : {chart.TopAxis(), chart.BottomAxis()}) {
    a->SetMin(0);
    a->SetMax(72);
    a->SetSegmentCount(12);
    a->SetMainGrid(true);
    a->SetCaption(QStringLiteral("Zeit [h]"));
  }
  TVomkVertAxis* left = chart.LeftAxis();
  left->SetInvert(true);
  left->SetMin(0.01);
  left->SetMax(1000);
  left->SetLog(true);
  left->SetMainGrid(true);
  left->SetMinGrid(true);
  left->SetCaption(QStringLiteral("Temperatur [°C]"));
  chart.SetQDiagram(true);
  chart.QAxis()->SetMin(0);
  chart.QAxis()->SetMax(2);
  chart.QAxis()->SetSegmentCount(4);
  chart.QAxis()->SetMainGrid(true);
  chart.QAxis()->SetCaption(QStringLiteral("Durchfluss [m³/h]"));
}

void BM_ChartFrame(benchmark::State& state) {
  const int w = BenchSmoke() ? 160 : 1600, h = BenchSmoke() ? 100 : 1000;
  TVomkChart chart;
  SetUpChart(chart);
  QImage image(w, h, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    TQPainterCanvas canvas(&p, TDeviceMetrics::FromDpi(96, 96));
    chart.PrepareCanvas(&canvas);
    chart.Draw(&canvas);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["pixels"] = double(w) * h;
}
BENCHMARK(BM_ChartFrame)->Unit(benchmark::kMillisecond);

}  // namespace
