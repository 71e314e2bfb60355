// Shared main of the benchmark programs: prints the core count and registers
// the stream classes. A headless application, so that drawing benchmarks can
// use fonts and widgets. It draws before anything is measured, so that every
// benchmark starts from the processor state the window leaves.
#include "graphics/ContourDraw.h"
#include "model/StreamRegistration.h"
#include "support/VectorStateProbe.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <thread>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterStreamClasses();
  InstallSitePlanContourDrawing();
  DrawAsTheWindowDoes();
  benchmark::AddCustomContext("nproc", std::to_string(std::thread::hardware_concurrency()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
