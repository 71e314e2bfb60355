// The site plan: a repaint of a plan of 500 boreholes over a 4,000 × 3,000
// picture with a 200 × 200 colour-shaded contour map on a 1,600 × 1,000 pixel
// view (the scaled picture kept from the repaint before), one zoom step of the
// view (the picture scaled again to the new size), and the PNG export of
// an A3 plan (4,200 × 2,970 pixels).
#include "BenchSupport.h"
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "support/SitePlanProject.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

namespace {

struct TPlanSize {
  int Wells, PicW, PicH, Grid;
};
TPlanSize PlanSize() { return BenchSmoke() ? TPlanSize{20, 400, 300, 20} : TPlanSize{500, 4000, 3000, 200}; }

// A field of boreholes spread over the picture (one pixel a metre), the
// picture a colour gradient with a grid of lines, and a drawdown-like field
// on the contour grid, shaded and contoured at 10 levels.
std::unique_ptr<TProject> MakePlan() {
  const TPlanSize n = PlanSize();
  auto p = std::make_unique<TProject>();
  QImage img(n.PicW, n.PicH, QImage::Format_RGB32);
  for (int y = 0; y < n.PicH; ++y)
    for (int x = 0; x < n.PicW; ++x)
      img.setPixel(x, y, (x % 100 == 0 || y % 100 == 0) ? 0xff404040 : qRgb(x * 255 / n.PicW, 200, y * 255 / n.PicH));
  SetMapPicture(*p, img);
  std::vector<TWellPlace> places;
  std::vector<QByteArray> names;
  for (int i = 0; i < n.Wells; ++i) names.push_back("B" + QByteArray::number(i + 1));
  for (int i = 0; i < n.Wells; ++i) {
    const double a = i * 2.399963, r = std::sqrt(i + 0.5) / std::sqrt(n.Wells) * 0.45;
    places.push_back({names[i].constData(), n.PicW * (0.5 + r * std::cos(a)), n.PicH * (0.5 + r * std::sin(a))});
  }
  PlaceWells(*p, places);
  p->MapWidth = 3200;
  p->MapHeight = 2400;
  p->AutoscaleMap();
  TVomkColorShadedContourMap& m = *p->ContourMap;
  p->ContourDWQ = p->ActiveTest;
  p->ContourAnalysis = p->ActiveTest->ActivAnalysis;
  m.ShowColors = true;
  m.ShowContours = true;
  m.X.assign(n.Grid, 0);
  m.Y.assign(n.Grid, 0);
  m.Data.Size(n.Grid, n.Grid);
  for (int j = 0; j < n.Grid; ++j)
    for (int i = 0; i < n.Grid; ++i) {
      const double dx = i - n.Grid * 0.4, dy = j - n.Grid * 0.55;
      m.Data(j, i) = 3 * std::log(n.Grid * 2.0 / (std::hypot(dx, dy) + 2)) + 0.2 * std::sin(i * 0.1);
    }
  p->PrepareContourMap();
  return p;
}

// A view of 1,600 × 1,000 pixels showing the whole plan, y upwards.
void Repaint(TProject& p, QImage& view) {
  QPainter painter(&view);
  painter.fillRect(view.rect(), Qt::white);
  const double s = std::min(view.width() / double(p.MapWidth), view.height() / double(p.MapHeight));
  painter.translate(0, p.MapHeight * s);
  painter.scale(s, -s);
  p.DrawMap(&painter);
}

void BM_SitePlanRepaint(benchmark::State& state) {
  auto p = MakePlan();
  QImage view(1600, 1000, QImage::Format_RGB32);
  Repaint(*p, view);  // the picture scaled once, as on the screen
  for (auto _ : state) {
    Repaint(*p, view);
    benchmark::DoNotOptimize(view.constBits());
  }
}
BENCHMARK(BM_SitePlanRepaint)->Unit(benchmark::kMillisecond);

// A zoom step of the view: the plan itself stays, the picture (here the
// shaded overlay) is scaled again to the new size.
void BM_SitePlanZoomStep(benchmark::State& state) {
  auto p = MakePlan();
  QImage views[2] = {QImage(1600, 1000, QImage::Format_RGB32), QImage(1200, 750, QImage::Format_RGB32)};
  int k = 0;
  for (auto _ : state) {
    QImage& view = views[++k % 2];
    Repaint(*p, view);
    benchmark::DoNotOptimize(view.constBits());
  }
}
BENCHMARK(BM_SitePlanZoomStep)->Unit(benchmark::kMillisecond);

std::unique_ptr<TProject> MakeA3Plan() {
  auto p = MakePlan();
  p->MapWidth = BenchSmoke() ? 420 : 4200;
  p->MapHeight = BenchSmoke() ? 297 : 2970;
  p->AutoscaleMap();
  p->PrepareContourMap();
  return p;
}

// The A3 plan drawn into its bitmap, without the PNG encoding.
void BM_SitePlanBitmapA3(benchmark::State& state) {
  auto p = MakeA3Plan();
  QImage b;
  for (auto _ : state) benchmark::DoNotOptimize(p->DrawMapToBitmap(&b));
}
BENCHMARK(BM_SitePlanBitmapA3)->Unit(benchmark::kMillisecond);

void BM_SitePlanPngA3(benchmark::State& state) {
  auto p = MakeA3Plan();
  QTemporaryDir dir;
  const QString name = dir.filePath("plan.png");
  for (auto _ : state) benchmark::DoNotOptimize(p->SaveMapAsPNG(name));
}
BENCHMARK(BM_SitePlanPngA3)->Unit(benchmark::kMillisecond);

}  // namespace
