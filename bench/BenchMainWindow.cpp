// The main window built offscreen up to its welcome panel, and the example
// project opened into it (the file read, the test page filled, the work area
// shown). Settings go to a temporary folder.
#include "mainwindow/mainscreen.h"
#include "platform/core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {
const QString kExample = QStringLiteral(DWQ_BENCH_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ");

struct TBenchSettings {
  TBenchSettings() { SetSettingsRoot(Dir.path()); }
  QTemporaryDir Dir;
};

TMainServices Services(const QTemporaryDir& dir) {
  TMainServices s;
  s.BusFolder = QDir(dir.path()).filePath("bus");
  return s;
}

void BM_WindowToWelcomePanel(benchmark::State& state) {
  TBenchSettings settings;
  for (auto _ : state) {
    TFormMain w(nullptr, Services(settings.Dir));
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(w.WelcomeShown());
  }
}
BENCHMARK(BM_WindowToWelcomePanel)->Unit(benchmark::kMillisecond);

void BM_OpenExampleProject(benchmark::State& state) {
  TBenchSettings settings;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<TFormMain>(nullptr, Services(settings.Dir));
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!w->Open(kExample)) state.SkipWithError("the example project did not open");
    QCoreApplication::processEvents();
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenExampleProject)->Unit(benchmark::kMillisecond);
}  // namespace
