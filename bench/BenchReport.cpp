// The report preview and printing with the example project: changing the
// zoom of an analysis page and the page of the data listing (each draws the
// page once into the preview picture), one step of dragging a user field (a
// frame over the drawn page), and the data listing of 40,000 rows printed to a
// PDF file (with the peak memory of the process). Settings go to a temporary
// folder.
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "graphics/ReportPrint.h"
#include "mainwindow/MainPrint.h"
#include "mainwindow/PageReport.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "platform/core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <sys/resource.h>

namespace {
const QString kExample = QStringLiteral(DWQ_BENCH_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ");

struct TReportWindow {
  TReportWindow() {
    W = ShownBenchWindow(Dir, 1280, 900);
    Ok = W->Open(kExample);
    QCoreApplication::processEvents();
    R = dynamic_cast<TPageReport*>(W->Page(pgReport));
    Ok = Ok && R;
    if (!Ok) return;
    R->SetScreenMetrics(TDeviceMetrics::FromDpi(96, 96));
    W->SelectPage(pgReport);
    W->PageControlMainChange();
    QCoreApplication::processEvents();
  }
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TPageReport* R = nullptr;
  bool Ok = false;
};

void BM_PreviewZoomAnalysisPage(benchmark::State& state) {
  TReportWindow w;
  if (!w.Ok) return state.SkipWithError("example project not opened");
  QTreeWidget* tree = w.R->ReportTree;
  tree->setCurrentItem(tree->topLevelItem(1)->child(0));
  int k = 0;
  for (auto _ : state) {
    // 100 % and 75 %, one change per iteration.
    w.R->ReportZoom->setCurrentIndex(3 + (k++ & 1));
    benchmark::DoNotOptimize(w.R->PageImage().constBits());
  }
  state.counters["nproc"] = QThread::idealThreadCount();
}
BENCHMARK(BM_PreviewZoomAnalysisPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewNextDataPage(benchmark::State& state) {
  TReportWindow w;
  if (!w.Ok) return state.SkipWithError("example project not opened");
  QTreeWidget* tree = w.R->ReportTree;
  tree->setCurrentItem(tree->topLevelItem(0));
  w.R->ReportZoom->setCurrentIndex(3);
  for (auto _ : state) {
    if (w.R->CurrentPage >= w.R->PagesCount) w.R->CurrentPage = 0;
    w.R->BtnNextPageClick();
    benchmark::DoNotOptimize(w.R->PageImage().constBits());
  }
  state.counters["pages"] = w.R->PagesCount;
}
BENCHMARK(BM_PreviewNextDataPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewUserFieldDragStep(benchmark::State& state) {
  TestField->Visible = true;
  TestField->DefaultPos = false;
  TestField->X = 40;
  TestField->Y = 120;
  TReportWindow w;
  if (!w.Ok) return state.SkipWithError("example project not opened");
  w.W->Project()->ActiveTest->StrUser = QStringLiteral("Feld");
  QTreeWidget* tree = w.R->ReportTree;
  tree->setCurrentItem(tree->topLevelItem(0));
  w.R->ReportZoom->setCurrentIndex(3);
  const TPreviewGeometry g = w.R->Geometry();
  const TRect shown = g.ToPreview(w.R->FieldRect(TestField));
  const TPoint start{(shown.Left + shown.Right) / 2, (shown.Top + shown.Bottom) / 2};
  w.R->PreviewMouseMove(start);
  w.R->PreviewMouseDown(start);
  if (!w.R->DraggingField()) return state.SkipWithError("no field under the mouse");
  int k = 0;
  for (auto _ : state) {
    // The step and the repaint it asks for.
    w.R->PreviewMouseMove({start.X + (k++ % 40), start.Y + (k % 17)});
    w.R->PBReport->repaint();
  }
  w.R->PreviewMouseUp(start);
}
BENCHMARK(BM_PreviewUserFieldDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();

long PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

void BM_DataReport40000RowsToPdf(benchmark::State& state) {
  const int rows = BenchSmoke() ? 400 : 40000;
  TReportWindow w;
  if (!w.Ok) return state.SkipWithError("example project not opened");
  TDWQ* t = dynamic_cast<TDWQ*>(w.W->Project()->ActiveTest);
  // Inlet and return temperatures every 10 s.
  t->Temperature->Clear();
  for (int i = 0; i < rows; ++i) {
    const double h = i * 10.0 / 3600;
    t->Temperature->AddHeatDatapoint(h * 3600, 20 + 2 * std::log1p(h), 17 + 2 * std::log1p(h));
  }
  // The listing of the temperatures alone: the power as a constant rate.
  t->HeatPower->Constant = true;
  t->Temperature->RefreshMTX(t->GlobalCorrections(), t->Flow.get());
  t->BuildAllDataMtx();
  TReportPages pages;
  int printed = 0;
  for (auto _ : state) {
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath("data.pdf"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    const TReportJobResult r =
        PrintReports(pdf, pages, w.W->Project(), {{rkData, nullptr, t, QStringLiteral("Messungen")}}, {});
    printed = r.Pages;
  }
  state.counters["pages"] = printed;
  state.counters["rows"] = t->AllDataMtx().Rows();
  state.counters["peak_MB"] = static_cast<double>(PeakRssMb());
}
BENCHMARK(BM_DataReport40000RowsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
