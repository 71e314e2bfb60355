// Contouring and shading of the site plan's contour map: a 200 × 200 grid of
// a drawdown-like field (three cones and a gentle wave) at 20 levels, chained
// into lines; and the translucent shading of the same map onto a 2,000 × 2,000
// picture (PrepareMap: lines, cell colours and the overlay).
#include "BenchSupport.h"
#include "model/ColorShadedContourMap.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

namespace {

void FillMap(TVomkColorShadedContourMap& m, int n, int levels) {
  m.X.resize(n);
  m.Y.resize(n);
  // The grid spans 2000 page units (20 cm) in both directions.
  for (int i = 0; i < n; ++i) m.X[i] = m.Y[i] = 2000.0 * i / (n - 1);
  m.Data.Size(n, n);
  const double wells[][3] = {{600, 700, 3.0}, {1400, 1200, 2.2}, {900, 1600, 1.4}};
  double lo = 1e300, hi = -1e300;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double v = 0.2 * std::sin(m.X[i] / 300) * std::cos(m.Y[j] / 410);
      for (const auto& w : wells) {
        const double r = std::hypot(m.X[i] - w[0], m.Y[j] - w[1]) + 20;
        v += w[2] * std::log(4000 / r);
      }
      m.Data(j, i) = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  m.Z.resize(levels);
  const double step = (hi - lo) / levels;
  for (int k = 0; k < levels; ++k) m.Z[k] = lo + (k + 0.5) * step;
  m.ShowContours = true;
  m.ShowColors = true;
  m.Transparency = 60;
}

void BM_Contouring(benchmark::State& state) {
  const int n = BenchSmoke() ? 20 : 200;
  TVomkColorShadedContourMap m;
  FillMap(m, n, 20);
  size_t lines = 0, points = 0;
  for (auto _ : state) {
    m.TVomkContourMap::BuildContours();
    lines = m.TheLines().size();
    benchmark::DoNotOptimize(lines);
  }
  for (const auto& l : m.TheLines()) points += l->Points().size();
  state.counters["lines"] = double(lines);
  state.counters["points"] = double(points);
}
BENCHMARK(BM_Contouring)->Unit(benchmark::kMillisecond);

void BM_ShadingOverlay(benchmark::State& state) {
  const int n = BenchSmoke() ? 20 : 200, size = BenchSmoke() ? 200 : 2000;
  TVomkColorShadedContourMap m;
  FillMap(m, n, 20);
  QImage picture(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < size; ++x) line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  const QRect dest(0, 0, 2000, 2000);
  for (auto _ : state) {
    m.PrepareMap(&picture, dest);
    benchmark::DoNotOptimize(m.Overlay().constBits());
  }
  state.counters["pixels"] = double(size) * size;
}
BENCHMARK(BM_ShadingOverlay)->Unit(benchmark::kMillisecond);

}  // namespace
