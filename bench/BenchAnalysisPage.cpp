// The analysis page with the example project: from the fit command to the
// redrawn chart (line source), a full repaint of the analysis chart with about
// 40,000 points, and one step of dragging the Rb line (repainted from the
// cached layer). Settings go to a temporary folder.
#include "BenchSupport.h"
#include "graphics/VomkChart.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "platform/core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {
const QString kExample = QStringLiteral(DWQ_BENCH_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ");

// A shown window with the example project, its measured power over the whole
// record as the heating period.
struct TPage {
  TPage() {
    SetSettingsRoot(Dir.path());
    TMainServices s;
    s.BusFolder = QDir(Dir.path()).filePath("bus");
    W = std::make_unique<TFormMain>(nullptr, s);
    W->resize(1280, 800);
    W->show();
    Ok = W->Open(kExample);
    QCoreApplication::processEvents();
    P = W->PageAnalysis();
    T = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
    Ok = Ok && P && T && T->HeatPower && T->HeatPower->MTX().Rows() > 1;
    if (!Ok) return;
    T->HeatPower->Constant = false;
    T->HeatPower->StartTime = T->HeatPower->MTX()(0, 0);
    T->HeatPower->EndTime = T->HeatPower->MTX()(T->HeatPower->MTX().Rows() - 1, 0);
  }
  // Each measured interval split until the record holds at least ARows rows.
  void Densify(int ARows) {
    const TMtx m = T->Temperature->MTX();
    const int rows = m.Rows();
    const int k = std::max(0, (ARows + rows - 1) / std::max(rows, 1) - 1);
    for (int i = 1; i < rows; ++i)
      for (int j = 1; j <= k; ++j) {
        const double f = double(j) / (k + 1);
        T->Temperature->AddHeatDatapoint(m(i - 1, 0) + f * (m(i, 0) - m(i - 1, 0)),
                                         m(i - 1, 1) + f * (m(i, 1) - m(i - 1, 1)),
                                         m(i - 1, 2) + f * (m(i, 2) - m(i - 1, 2)));
      }
    T->Temperature->RefreshMTX(nullptr, T->Flow.get());
  }
  TAnalysis* Params() {
    P->AnalysisCreateParam->trigger();
    TAnalysis* a = P->ActiveAnalysis();
    a->RadiusType = rtBorehole;
    a->UseRBUser = true;
    a->RBUser = 0.1;
    a->ViewData = a->ViewTypecurve = true;
    P->SetAnalysisControls(a);
    return a;
  }
  void Paint() {
    P->Chart->PaintBox()->repaint();
  }
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TPageAnalysis* P = nullptr;
  TDWQ* T = nullptr;
  bool Ok = false;
};

void BM_FitCommandToChart(benchmark::State& state) {
  TPage page;
  if (!page.Ok) return state.SkipWithError("the example project did not open");
  TAnalysis* a = page.Params();
  const double lambda = a->GetNormalLambda(), rhoc = a->GetNormalRhoCP();
  for (auto _ : state) {
    state.PauseTiming();
    a->SetNormalLambda(lambda);
    a->SetNormalRhoCP(rhoc);
    state.ResumeTiming();
    page.P->AnalysisFitDataExecute();
    page.Paint();
  }
  state.counters["rows"] = a->MtxDeltaT().Rows();
}
BENCHMARK(BM_FitCommandToChart)->Unit(benchmark::kMillisecond);

void BM_RepaintChart40k(benchmark::State& state) {
  TPage page;
  if (!page.Ok) return state.SkipWithError("the example project did not open");
  page.Densify(BenchSmoke() ? 4000 : 40000);
  TAnalysis* a = page.Params();
  for (auto _ : state) {
    page.P->Chart->Invalidate();
    page.Paint();
  }
  state.counters["points"] = a->MtxDeltaT().Rows();
}
BENCHMARK(BM_RepaintChart40k)->Unit(benchmark::kMillisecond);

void BM_RbLineDragStep(benchmark::State& state) {
  TPage page;
  if (!page.Ok) return state.SkipWithError("the example project did not open");
  page.Densify(BenchSmoke() ? 4000 : 40000);
  page.P->AnalysisCreateRB->trigger();
  page.Paint();
  double x = 0.5;
  for (auto _ : state) {
    x = x > 2 ? 0.5 : x + 0.01;
    page.P->RBLineMoved(x);
    page.Paint();
  }
}
BENCHMARK(BM_RbLineDragStep)->Unit(benchmark::kMillisecond);
}  // namespace
