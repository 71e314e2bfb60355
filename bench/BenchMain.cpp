// Shared main of the benchmark programs: prints the core count and registers
// the stream classes.
#include "model/StreamRegistration.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <thread>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RegisterStreamClasses();
  benchmark::AddCustomContext("nproc", std::to_string(std::thread::hardware_concurrency()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
