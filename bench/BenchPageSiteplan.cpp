// The site plan page: one zoom step, that is a drag to a rectangle (or the
// return to the whole plan) with the repaint of the window that follows. The
// plan is A3 with 500 boreholes over a 4,000 × 3,000 picture. And the zoom
// step into a box of 2,560 × 2,560 pixels over a picture shaded by the fitted
// λ of 40 tests, where only the part of the box on the screen is scaled.
#include "BenchSupport.h"
#include "mainwindow/PageSiteplan.h"
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "model/TestObj.h"
#include "model/WellObj.h"
#include "platform/ui/PrintInfo.h"
#include "support/SitePlanProject.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QThread>
#include <QToolButton>

namespace {

class TA3Caps : public IPrinterCapsSource {
public:
  bool HasPrinter() override { return true; }
  TPrinterCaps Read() override {
    TPrinterCaps c;
    c.HorzSize = 297;
    c.VertSize = 420;
    c.HorzRes = c.PaperHorzRes = 3508;
    c.VertRes = c.PaperVertRes = 4961;
    return c;
  }
};

struct TBenchPlan {
  TProject Project;
  explicit TBenchPlan(int AWells) {
    for (int i = 0; i < AWells; ++i) {
      TBorehole* b = Project.CreateWell();
      b->X = 20 + (i % 25) * 150.0;
      b->Y = 20 + (i / 25) * 140.0;
    }
    for (int i = 0; i < Project.Count(); ++i) Project.Test(i)->ShowInMap = true;
    QImage picture(BenchSmoke() ? 400 : 4000, BenchSmoke() ? 300 : 3000, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    Project.MapBMP = picture;
    Project.MapImgXMax = picture.width();
    Project.MapImgYMax = picture.height();
    Project.MapScale = 10000;
  }
};

void Mouse(QWidget* w, QEvent::Type t, QPoint p) {
  QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

void BM_ZoomStep(benchmark::State& state) {
  TBenchPlan plan(BenchSmoke() ? 50 : 500);
  TPageSiteplan page(nullptr);
  page.SetPrintInfo(std::make_unique<TPrintInfo>(nullptr, std::make_unique<TA3Caps>()));
  page.SetProject(&plan.Project);
  page.resize(1400, 900);
  page.show();
  page.PageShown();
  page.RefreshPage();
  QWidget* view = page.ScrollBoxMap->viewport();
  QImage image(view->size(), QImage::Format_RGB32);
  page.BtnMapZoomIn->setChecked(true);
  int k = 0;
  for (auto _ : state) {
    if (k++ & 1) {
      page.RefreshPage();  // back to the whole plan
    } else {
      Mouse(page.PaintBoxMap, QEvent::MouseButtonPress, QPoint(40, 60));
      Mouse(page.PaintBoxMap, QEvent::MouseMove, QPoint(140, 120));
      Mouse(page.PaintBoxMap, QEvent::MouseButtonRelease, QPoint(140, 120));
    }
    QPainter p(&image);
    view->render(&p);
  }
  state.counters["ratio"] = page.fZoomRatio;
  state.counters["nproc"] = QThread::idealThreadCount();
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// A plan of 1,280 × 1,280 page units over a 2,000 × 1,500 picture, shaded by
// the λ of 40 shown tests (2.0 … 3.95 W/(m K)) on a 50 × 50 grid.
std::unique_ptr<TProject> ShadedPlan() {
  auto p = std::make_unique<TProject>();
  const int w = BenchSmoke() ? 400 : 2000, h = BenchSmoke() ? 300 : 1500;
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(x * 255 / w, 160, y * 255 / h));
  SetMapPicture(*p, picture);
  p->MapShowImage = true;
  std::vector<QByteArray> names;
  std::vector<TWellPlace> places;
  constexpr int Tests = 40;
  for (int i = 0; i < Tests; ++i) names.push_back("B" + QByteArray::number(i + 1));
  for (int i = 0; i < Tests; ++i) places.push_back({names[i].constData(), w * (0.1 + 0.8 * (i % 8) / 7.0), h * (0.1 + 0.8 * (i / 8) / 4.0)});
  PlaceWells(*p, places);
  for (int t = 0; t < p->Count(); ++t) {
    TAnalysis* a = p->Test(t)->ActivAnalysis;
    a->AnalysisType = atParams;
    a->SetNormalLambda(2.0 + 0.05 * t);
  }
  p->MapWidthAuto = p->MapHeightAuto = false;
  p->MapWidth = p->MapHeight = 1280;
  // 1,600 m a side: the picture fills the plan but for its top strip.
  p->MapScale = BenchSmoke() ? 2500 : 12500;
  p->MapXOrigin = p->MapYOrigin = 0;
  p->ContourDWQ = p->ActiveTest;
  p->ContourAnalysis = p->ActiveTest->ActivAnalysis;
  TVomkColorShadedContourMap& m = *p->ContourMap;
  m.ShowColors = true;
  m.ShowContours = true;
  m.X.assign(50, 0);
  m.Y.assign(50, 0);
  p->PrepareContourMap();
  return p;
}

// One zoom step and the repaint of the window: into the box of 2,560 × 2,560
// pixels (ratio 2) and back out to the whole plan, in turn.
void BM_ZoomStepShaded(benchmark::State& state) {
  auto project = ShadedPlan();
  TPageSiteplan page(nullptr);
  page.SetPrintInfo(std::make_unique<TPrintInfo>(nullptr, std::make_unique<TA3Caps>()));
  page.SetProject(project.get());
  page.resize(1400, 900);
  page.show();
  page.PageShown();
  QWidget* view = page.ScrollBoxMap->viewport();
  QImage image(view->size(), QImage::Format_RGB32);
  int k = 0;
  for (auto _ : state) {
    page.fZoomRatio = ++k & 1 ? 2.0 : 0.5;
    page.UpdateLayout();
    QPainter p(&image);
    view->render(&p);
  }
  state.counters["box"] = page.PaintBoxMap->width();
  state.counters["nproc"] = QThread::idealThreadCount();
}
BENCHMARK(BM_ZoomStepShaded)->Unit(benchmark::kMillisecond);

}  // namespace
