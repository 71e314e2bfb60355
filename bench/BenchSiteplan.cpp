// The site plan page: one zoom step, that is a drag to a rectangle (or the
// return to the whole plan) with the repaint of the window that follows. The
// plan is A3 with 500 boreholes over a 4,000 × 3,000 picture.
#include "BenchSupport.h"
#include "mainwindow/PageSiteplan.h"
#include "model/ProjectObj.h"
#include "model/TestObj.h"
#include "model/WellObj.h"
#include "platform/ui/PrintInfo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QThread>
#include <QToolButton>

namespace {

// A printer that always reports itself present with fixed A3 values: 297 × 420 mm at 3508 × 4961
// dots, handed to the page's print info in BM_ZoomStep.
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

// Wells lie in rows of 25, 150 apart in X and 140 in Y from (20, 20); well 26 sits at (170, 160),
// and the last of 500 at (3620, 2680), inside the 4,000 × 3,000 picture.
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

// The event goes straight to the widget; the release carries no held button, the press and the
// move carry the left one.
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
  // Checked once before the loop, so each drag of the even iterations acts under the zoom-in tool.
  page.BtnMapZoomIn->setChecked(true);
  int k = 0;
  for (auto _ : state) {
    // Even iterations drag from (40, 60) to (140, 120); odd ones go back to the whole plan, so two
    // iterations measure one zoom and one return.
    if (k++ & 1) {
      page.RefreshPage();  // back to the whole plan
    } else {
      Mouse(page.PaintBoxMap, QEvent::MouseButtonPress, QPoint(40, 60));
      Mouse(page.PaintBoxMap, QEvent::MouseMove, QPoint(140, 120));
      Mouse(page.PaintBoxMap, QEvent::MouseButtonRelease, QPoint(140, 120));
    }
    // The viewport drawn into an image of its own size stands for the repaint after the step.
    QPainter p(&image);
    view->render(&p);
  }
  state.counters["ratio"] = page.fZoomRatio;
  state.counters["nproc"] = QThread::idealThreadCount();
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace
