// The analysis page with the example project: from the fit command to the
// redrawn chart (line source), a full repaint of the analysis chart with about
// 40,000 points, and one step of dragging the Rb line (repainted from the
// cached layer). With a depth-profile test of about 2,000 cable positions: a
// full repaint of twenty temperature profiles, and of the fitted λ and ρc
// profiles. Settings go to a temporary folder.
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "graphics/VomkChart.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "platform/core/SettingsStore.h"
#include "support/DepthProfileProject.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {
const QString kExample = QStringLiteral(DWQ_BENCH_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ");

// A shown window with a project (the example unless given).
struct TPage {
  explicit TPage(const QString& AFile = kExample) {
    W = ShownBenchWindow(Dir, 1280, 800);
    Ok = W->Open(AFile);
    QCoreApplication::processEvents();
    P = W->PageAnalysis();
    T = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
    Ok = Ok && P && T;
  }
  // The example's measured power over the whole record as the heating period.
  bool HeatWholeRecord() {
    if (!Ok || !T->HeatPower || T->HeatPower->MTX().Rows() < 2) return false;
    T->HeatPower->Constant = false;
    T->HeatPower->StartTime = T->HeatPower->MTX()(0, 0);
    T->HeatPower->EndTime = T->HeatPower->MTX()(T->HeatPower->MTX().Rows() - 1, 0);
    return true;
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
  if (!page.HeatWholeRecord()) return state.SkipWithError("the example project did not open");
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
  if (!page.HeatWholeRecord()) return state.SkipWithError("the example project did not open");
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
  if (!page.HeatWholeRecord()) return state.SkipWithError("the example project did not open");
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

// A looped cable in a 500 m borehole read every 0.5 m (about 2,000 positions),
// saved and opened; its depth-temperature analysis with twenty profiles.
struct TDepthPage {
  TDepthPage() {
    TDepthProfileLayout L;
    L.Depth = 500;
    L.Spacing = 0.5;
    L.TimePoints = BenchSmoke() ? 40 : 200;
    const QString file = QDir(Files.path()).filePath("depth.DWQ");
    {
      SetSettingsRoot(Files.path());
      auto p = BuildDepthProfileProject(L);
      TAnalysis* profiles = p->ActiveZorv()->Analysis(0);
      profiles->Datasets().Clear();
      const double hours = (L.TimePoints - 1) * L.StepHours - L.HeatStartHours;
      for (int i = 0; i < 20; ++i) profiles->Datasets().Add(new TDatasetTimeItem(hours * i / 19));
      SaveProjectFile(*p, file, false);
    }
    Page = std::make_unique<TPage>(file);
    Z = Page->Ok ? Page->W->Project()->ActiveZorv() : nullptr;
  }
  QTemporaryDir Files;
  std::unique_ptr<TPage> Page;
  TZorv* Z = nullptr;
};

void BM_RepaintDepthProfiles(benchmark::State& state) {
  TDepthPage d;
  if (!d.Z) return state.SkipWithError("the depth-profile project did not open");
  TPage& page = *d.Page;
  page.P->SelectAnalysis(d.Z->Analysis(0));
  for (auto _ : state) {
    page.P->Chart->Invalidate();
    page.Paint();
  }
  state.counters["positions"] = static_cast<double>(d.Z->Location.size());
  state.counters["profiles"] = d.Z->Analysis(0)->Datasets().Count();
}
BENCHMARK(BM_RepaintDepthProfiles)->Unit(benchmark::kMillisecond);

void BM_RepaintDepthParameters(benchmark::State& state) {
  TDepthPage d;
  if (!d.Z) return state.SkipWithError("the depth-profile project did not open");
  TPage& page = *d.Page;
  TAnalysis* a = d.Z->Analysis(1);
  page.P->SelectAnalysis(a);
  // Fitted values at every depth inside the borehole (the fit is not measured here).
  std::vector<double> depths;
  for (double x : d.Z->Location)
    if (const double depth = d.Z->LocationToDepth(x); depth > 0) depths.push_back(depth);
  a->DepthParams = TMtx(static_cast<int>(depths.size()), 4);
  for (int i = 0; i < a->DepthParams.Rows(); ++i) {
    const TZorvGround g = DepthProfileGround(depths[i]);
    const double row[4] = {g.Lambda, depths[i], g.RhoCP, g.RB};
    std::copy(row, row + 4, a->DepthParams.Row(i));
  }
  page.P->SetAnalysisControls(a);
  for (auto _ : state) {
    page.P->Chart->Invalidate();
    page.Paint();
  }
  state.counters["depths"] = a->DepthParams.Rows();
}
BENCHMARK(BM_RepaintDepthParameters)->Unit(benchmark::kMillisecond);
}  // namespace
