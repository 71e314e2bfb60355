// Laying out and drawing a chart frame: background, frame, four axes (top and
// bottom linear, left logarithmic, the Q panel's linear) with grid lines,
// labels and captions, onto a 1,600 x 1,000 image; seven measured series with
// lines and markers on it, smooth ones on the screen and noisy ones through a
// scaled painter as the preview draws them; one step of dragging the vertical line.
#include "BenchSupport.h"
#include "graphics/VomkChart.h"
#include "platform/core/QPainterCanvas.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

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

// Seven series of 40,000 rows: a 120-hour test logged every 10 s, time in hours,
// temperatures between 10 and 30 degrees with a little noise.
TMtx SeriesMatrix(int rows) {
  TMtx m(rows, 8);
  for (int i = 0; i < rows; ++i) {
    const double t = 120.0 * i / rows;
    m(i, 0) = t;
    for (int k = 1; k < 8; ++k)
      m(i, k) = 12 + 2 * k + 3 * std::log1p(t) + 0.05 * std::sin(i * 0.7 + k);
  }
  return m;
}

void SetUpSeriesChart(TVomkChart& chart) {
  SetUpChart(chart);
  chart.SetQDiagram(false);
  for (TVomkHorzAxis* a : {chart.TopAxis(), chart.BottomAxis()}) a->SetMax(120);
  TVomkVertAxis* left = chart.LeftAxis();
  left->SetLog(false);
  left->SetMin(10);
  left->SetMax(40);
  left->SetSegmentCount(6);
}

void DrawSeries(TVomkChart& chart, TCanvas* c, const TMtx& m) {
  static const TColor colors[] = {clRed, clBlue, clGreen, clFuchsia, clNavy, clOlive, clTeal};
  for (int k = 1; k < 8; ++k)
    chart.DrawData(c, &m, 0, k, 0, m.Rows() - 1, chart.TopAxis(), chart.LeftAxis(), true, dlLine, 2,
                   static_cast<TMarkerShape>(k % 4), 6, colors[k - 1], colors[k - 1], false, clWhite, false);
}

void BM_ChartSeries(benchmark::State& state) {
  const int w = BenchSmoke() ? 160 : 1600, h = BenchSmoke() ? 100 : 1000;
  const TMtx m = SeriesMatrix(BenchSmoke() ? 400 : 40000);
  TVomkChart chart;
  SetUpSeriesChart(chart);
  QImage image(w, h, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    TQPainterCanvas canvas(&p, TDeviceMetrics::FromDpi(96, 96));
    chart.PrepareCanvas(&canvas);
    DrawSeries(chart, &canvas, m);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = 7.0 * m.Rows();
}
BENCHMARK(BM_ChartSeries)->Unit(benchmark::kMillisecond);

// Seven series of 40,000 rows as flow and power loggers give them: the value
// jumps from sample to sample by up to 3 % of the axis range.
TMtx NoisyMatrix(int rows) {
  std::mt19937 gen(20261214);
  std::uniform_real_distribution<double> noise(-0.9, 0.9);
  TMtx m(rows, 8);
  for (int i = 0; i < rows; ++i) {
    const double t = 120.0 * i / rows;
    m(i, 0) = t;
    for (int k = 1; k < 8; ++k) m(i, k) = 12 + 3 * k + 2 * std::log1p(t) + noise(gen);
  }
  return m;
}

// The chart of the noisy series drawn on an image through a painter scaled to
// the zoom in per cent (100 %: the chart's true size on a 96-dpi screen), with
// lines 0.3 mm wide and markers, as the report preview draws a page.
void BM_ChartNoisySeriesScaled(benchmark::State& state) {
  const double zoom = state.range(0) / 100.0;
  const TMtx m = NoisyMatrix(BenchSmoke() ? 400 : 40000);
  TVomkChart chart;
  SetUpSeriesChart(chart);
  const double k = zoom * 96 / 254;  // 0.1 mm to screen pixels
  QImage image(int(4233 * k) + 1, int(2646 * k) + 1, QImage::Format_RGB32);
  static const TColor colors[] = {clRed, clBlue, clGreen, clFuchsia, clNavy, clOlive, clTeal};
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(k, k);
    TQPainterCanvas canvas(&p, TDeviceMetrics::FromDpi(254, 254));
    chart.PrepareCanvas(&canvas);
    for (int c = 1; c < 8; ++c)
      chart.DrawData(&canvas, &m, 0, c, 0, m.Rows() - 1, chart.TopAxis(), chart.LeftAxis(), true, dlLine, 3,
                     static_cast<TMarkerShape>(c % 4), 6, colors[c - 1], colors[c - 1], false, clWhite, false);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = 7.0 * m.Rows();
}
BENCHMARK(BM_ChartNoisySeriesScaled)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

// One mouse move while the vertical line is dragged: the line moves and the
// paint box repaints from the cached frame and series.
void BM_VertLineDragStep(benchmark::State& state) {
  const TMtx m = SeriesMatrix(BenchSmoke() ? 400 : 40000);
  TVomkChart chart;
  chart.SetScreenMetrics(TDeviceMetrics::FromDpi(96, 96));
  SetUpSeriesChart(chart);
  chart.resize(1650, 1050);
  chart.SetAfterDrawChart([&](QObject*, TCanvas* c) { DrawSeries(chart, c, m); });
  TVerticalLine* v = chart.VertLine();
  v->SetVisible(true);
  v->SetOnGetYMin([] { return 10.0; });
  v->SetOnGetYMax([] { return 40.0; });
  v->SetXValue(60);
  chart.Invalidate();  // the paint box takes the page's size
  QImage image(chart.PaintBox()->size(), QImage::Format_RGB32);
  chart.PaintBox()->render(&image);  // fills the cache
  const TPoint at = MapLogicalToDevice(chart.PageMapping(chart.ScreenMetrics()),
                                       chart.GetScreenPoint(60, 25, chart.TopAxis(), chart.LeftAxis()));
  chart.ChartMouseDown(chart.PaintBox(), Qt::LeftButton, {}, at.X, at.Y);
  int x = at.X;
  for (auto _ : state) {
    x = x >= at.X + 200 ? at.X - 200 : x + 1;
    chart.ChartMouseMove(chart.PaintBox(), {}, x, at.Y);
    chart.PaintBox()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  if (!v->Dragging()) state.SkipWithError("the line was not grabbed");
  if (getenv("DWQ_BENCH_SAVE")) image.save(QString::fromLocal8Bit(getenv("DWQ_BENCH_SAVE")));
  chart.ChartMouseUp(chart.PaintBox(), Qt::LeftButton, {}, x, at.Y);
}
BENCHMARK(BM_VertLineDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
