// The fit command on a real logger record, the way the window runs it: the
// Varennes record from the start of heating (bench/data/varennes-2024/
// trt_from_heating.csv, 18,090 rows a minute apart) imported into a new
// project's test through the logger import's core as the wizard drives it
// (comma and blank separators, dates YYYY-MM-DD, flow in l/s, power in W,
// inlet and return temperature, test start at the first row), then the
// analysis page's "Evaluate": preparing the fit's input, the fit in its
// worker behind the progress window, applying the result and the redrawn
// analysis chart with its model curve.
//
// Test: borehole radius 0.0825 m, length 208 m, undisturbed ground 11.5 °C,
// heater on from the start to the last row. Analysis: ground parameters,
// cylinder source, radius of the borehole, own Rb 0.15, measured power as
// steps with no step filter (a step at every row), from λ 2 W/(m K) and
// ρc 2 MJ/(m³ K); 1000 iterations at most, tolerance 1e-8, all cores
// (DWQ_BENCH_THREADS=n limits them).
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "import/ImportDataCore.h"
#include "graphics/VomkChart.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/WellObj.h"
#include "platform/core/Parallel.h"
#include "platform/core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

const bool ThreadLimit = [] {
  if (const char* s = std::getenv("DWQ_BENCH_THREADS")) SetParallelThreadLimit(std::atoi(s));
  return true;
}();

const QString kRecord = QStringLiteral(DWQ_BENCH_DATA_DIR "/varennes-2024/trt_from_heating.csv");

// The wizard's choices for the record: date and time in column 0 (a blank
// splits them into columns 0 and 1), the time since the start in column 2,
// inlet and return in 3 and 4, the flow in 5, the power in 7.
TImportSettings WizardSettings(const TDWQ& ATest, TDateTime AStart) {
  TImportSettings s;
  s.DateCol = 0;
  s.TimeCol = 1;
  s.DateFormat = DateFormatPatternFromText(QStringLiteral("YYYY-MM-DD"));
  s.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
  s.TimeUnit = ATest.Unit_T;
  const struct {
    TImportSeries S;
    int Col, Col2;
    TConvType From, To;
  } cols[] = {{isFlow, 5, -1, ctLiterPerSecond, ATest.Unit_Dis},
              {isPower, 7, -1, ctWatt, ATest.Unit_Power},
              {isTemperature, 3, 4, ctCelsius, ATest.Unit_Temperature}};
  for (const auto& c : cols) {
    TImportSeriesChoice& sp = s.Series[c.S];
    sp.Active = true;
    sp.Col = c.Col;
    sp.Col2 = c.Col2;
    sp.Start = AStart;
    sp.FileUnit = c.From;
    sp.TargetUnit = c.To;
  }
  return s;
}

// The record through the import core into the test's lists, with the
// refreshes the window runs when the wizard finishes. Returns the number of
// temperature rows imported.
int ImportRecord(TDWQ& ATest, int AMaxRows) {
  QStringList lines = LoadTextLines(kRecord);
  if (AMaxRows > 0 && lines.size() > AMaxRows + 1) lines.resize(AMaxRows + 1);
  auto text = std::make_shared<const TTextLines>(lines);
  TSeparatorSettings seps;
  seps.Tab = false;
  seps.Comma = true;
  seps.Space = true;
  TImportTable table;
  table.Assign(text, 2, seps);
  // The test starts at the first row: its date and time.
  TFieldBuffer b;
  TMSecs day = 0, time = 0;
  if (!TryParseDate(table.Cell(0, 0, b), DateFormatPatternFromText(QStringLiteral("YYYY-MM-DD")), day) ||
      !TryParseTime(table.Cell(0, 1, b), QLocale(QLocale::English, QLocale::UnitedStates), time))
    return 0;
  ATest.Date = MSecsToOle(day + time);
  const TImportResults r = ImportSeries(table, WizardSettings(ATest, ATest.Date));
  WriteImportedSeries(r, TImportTargets{ATest.Flow.get(), ATest.HeatPower.get(), ATest.Temperature.get(), nullptr});
  for (TDatalist* l : {static_cast<TDatalist*>(ATest.Flow.get()), static_cast<TDatalist*>(ATest.HeatPower.get())})
    l->RefreshMTX(nullptr, nullptr, false);
  ATest.Temperature->RefreshMTX(ATest.GlobalCorrections(), ATest.Flow.get(), false);
  return r[isTemperature].Count();
}

// A shown window with a new project whose test holds the record.
struct TVarennesWindow {
  // AMaxRows: only the first rows of the record (0: all of it).
  explicit TVarennesWindow(int AMaxRows = 0) {
    W = ShownBenchWindow(Dir, 1280, 800);
    W->ResetToNewProject();
    QCoreApplication::processEvents();
    P = W->PageAnalysis();
    T = dynamic_cast<TDWQ*>(W->Project()->ActiveTest);
    if (!P || !T || !T->TestBorehole()) return;
    TBorehole* b = T->TestBorehole();
    b->BoringRadius = 0.0825;
    b->CasingLength = 208;
    Rows = ImportRecord(*T, BenchSmoke() ? 240 : AMaxRows);
    const TMtx& power = T->HeatPower->MTX();
    if (power.Rows() < 2) return;
    T->HeatPower->Constant = false;
    T->HeatPower->StartTime = 0;
    T->HeatPower->EndTime = power(power.Rows() - 1, 0);
    T->Temperature->TempU = 11.5;
    T->Temperature->RefreshMTX(T->GlobalCorrections(), T->Flow.get(), false);
    P->AnalysisCreateParam->trigger();
    A = P->ActiveAnalysis();
    if (!A) return;
    A->RadiusType = rtBorehole;
    A->CalcMeth = cmZylinder;
    A->PowerType = ptDirectVar;
    A->PowerDeltaFilter = 0;
    A->UseRBUser = true;
    A->RBUser = 0.15;
    A->ViewData = A->ViewTypecurve = true;
    A->SetNormalLambda(2);
    A->SetNormalRhoCP(2e6);
    P->SetAnalysisControls(A);
    Ok = true;
  }
  void Paint() { P->Chart->PaintBox()->repaint(); }

  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TPageAnalysis* P = nullptr;
  TDWQ* T = nullptr;
  TAnalysis* A = nullptr;
  int Rows = 0;
  bool Ok = false;
};

// The import itself, from the file's text to the refreshed series.
void BM_ImportVarennesRecord(benchmark::State& st) {
  int rows = 0;
  for (auto _ : st) {
    st.PauseTiming();
    auto p = std::make_unique<TProject>();
    auto* t = dynamic_cast<TDWQ*>(p->ActiveTest);
    st.ResumeTiming();
    if (!t) return st.SkipWithError("a new project has no test");
    rows = ImportRecord(*t, BenchSmoke() ? 240 : 0);
    benchmark::DoNotOptimize(t->Temperature->MTX().Rows());
  }
  st.counters["rows"] = rows;
}
BENCHMARK(BM_ImportVarennesRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the command one at a time: the fit's input from the analysis
// (its matrices computed before, as the page has them).
void BM_PrepareFitVarennes(benchmark::State& st) {
  TVarennesWindow w;
  if (!w.Ok) return st.SkipWithError("the record did not import");
  TParamFitInput in;
  for (auto _ : st) {
    w.A->PrepareFitData(in);
    benchmark::DoNotOptimize(in.Steps.Rows());
  }
  st.counters["rows"] = static_cast<double>(in.Times.size());
  st.counters["steps"] = in.Steps.Rows();
}
BENCHMARK(BM_PrepareFitVarennes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitParametersVarennes(benchmark::State& st) {
  TVarennesWindow w;
  if (!w.Ok) return st.SkipWithError("the record did not import");
  TParamFitInput in;
  w.A->PrepareFitData(in);
  TParamFitResult res;
  for (auto _ : st) {
    res = FitParameters(in, nullptr);
    benchmark::DoNotOptimize(res);
  }
  TFitEvaluator e(in.Times, in.DeltaT, in.Method, in.HasSteps ? &in.Steps : nullptr);
  st.counters["iterations"] = res.Iterations;
  st.counters["threads"] = e.Threads();
  st.counters["grids"] = static_cast<double>(e.ConvolutionGrids());
  st.counters["transform"] = static_cast<double>(e.ConvolutionSize());
  st.counters["models_per_call"] = static_cast<double>(e.KernelCount());
  st.counters["lambda"] = res.Lambda;
  st.counters["rhoc"] = res.RhoCP;
}
BENCHMARK(BM_FitParametersVarennes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSmoke() ? 1 : 3);

// The page after a fit: the analysis's matrices with the model curve, and the chart drawn.
void BM_RepaintVarennesChart(benchmark::State& st) {
  TVarennesWindow w;
  if (!w.Ok) return st.SkipWithError("the record did not import");
  for (auto _ : st) {
    w.P->SetAnalysisControls(w.A);
    w.Paint();
  }
}
BENCHMARK(BM_RepaintVarennesChart)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole command: from "Evaluate" to the chart redrawn with the fitted
// curve. Argument: the source (0 line, 1 cylinder).
void BM_FitCommandVarennes(benchmark::State& st) {
  TVarennesWindow w;
  if (!w.Ok) return st.SkipWithError("the record did not import");
  w.A->CalcMeth = st.range(0) ? cmZylinder : cmLineSource;
  w.P->SetAnalysisControls(w.A);
  w.Paint();
  for (auto _ : st) {
    st.PauseTiming();
    w.A->SetNormalLambda(2);
    w.A->SetNormalRhoCP(2e6);
    w.P->SetAnalysisControls(w.A);
    w.Paint();
    st.ResumeTiming();
    w.P->AnalysisFitDataExecute();
    w.Paint();
    if (w.P->LastFitStatus() != fsConverged) st.SkipWithError("the fit did not converge");
  }
  st.counters["imported"] = w.Rows;
  st.counters["rows"] = w.A->MtxDeltaT().Rows();
  st.counters["threads"] = ParallelThreadCount();
  st.counters["lambda"] = w.A->GetNormalLambda();
  st.counters["rhoc"] = w.A->GetNormalRhoCP();
}
BENCHMARK(BM_FitCommandVarennes)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSmoke() ? 1 : 3);

// The analysis chart's model curve (5,000 points over every power step) with
// the analysis's matrices. Argument: the source (0 line, 1 cylinder).
void BM_ModelCurveVarennes(benchmark::State& st) {
  TVarennesWindow w;
  if (!w.Ok) return st.SkipWithError("the record did not import");
  w.A->CalcMeth = st.range(0) ? cmZylinder : cmLineSource;
  for (auto _ : st) {
    w.A->RefreshMtx();
    benchmark::DoNotOptimize(w.A->MtxTypeCurve().Rows());
  }
  st.counters["points"] = w.A->MtxTypeCurve().Rows();
  st.counters["steps"] = w.A->NumberPowerSteps();
  st.counters["threads"] = ParallelThreadCount();
}
BENCHMARK(BM_ModelCurveVarennes)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSmoke() ? 1 : 3);

// "Statistics" after the fit: the model at every measured time over every
// power step, into the statistics window's table. Arguments: the source
// (0 line, 1 cylinder) and the rows of the record taken (0: all 18,090).
void BM_StatisticsVarennes(benchmark::State& st) {
  TVarennesWindow w(static_cast<int>(st.range(1)));
  if (!w.Ok) return st.SkipWithError("the record did not import");
  w.A->CalcMeth = st.range(0) ? cmZylinder : cmLineSource;
  w.T->ActivAnalysis = w.A;
  QStandardItemModel table;
  for (auto _ : st) {
    if (!w.T->FillStatistics(table)) return st.SkipWithError("no statistics");
    benchmark::DoNotOptimize(table.rowCount());
  }
  st.counters["rows"] = w.A->MtxDeltaT().Rows();
  st.counters["steps"] = w.A->NumberPowerSteps();
  st.counters["threads"] = ParallelThreadCount();
}
BENCHMARK(BM_StatisticsVarennes)
    ->ArgsProduct({{0, 1}, {2000, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSmoke() ? 1 : 3);

}  // namespace
