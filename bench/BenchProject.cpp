// Saving and opening a large project: 10 thermal response tests with 40,000
// rows in each of their five series. Counters: the file size, and the memory
// the open took at its peak and while the project is open, as multiples of
// the file size.
#include "BenchSupport.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "platform/core/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace {

int Rows() { return BenchSmoke() ? 400 : 40000; }
constexpr int TestCount = 10;

// Resident and peak resident memory of the process in bytes (Linux).
long ProcStatus(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(f, line))
    if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size())) * 1024;
  return 0;
}

// On Linux, writing "5" to clear_refs sets the peak resident size (VmHWM) back to the current
// resident size, so each open's peak is measured from its own start.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::unique_ptr<TProject> LargeProject() {
  auto p = std::make_unique<TProject>();
  while (p->Count() < TestCount) p->CreateDWQ();
  const int rows = Rows();
  for (int k = 0; k < p->Count(); ++k) {
    auto* t = static_cast<TDWQ*>(p->Test(k));
    t->Date = 45000.25 + k;
    t->Unit_T = ctSecond;
    t->HeatPower->Constant = false;
    t->Flow->Constant = false;
    t->HeatPower->StartTime = 600;
    t->HeatPower->EndTime = rows * 10.0;
    t->Temperature->TempU = 10;
    for (int i = 0; i < rows; ++i) {
      const double time = i * 10.0;
      // The rise stays 0 until the heating starts at 600 s (HeatPower->StartTime); at 610 s it is
      // 2 + ln(11), about 4.40 K.
      const double rise = time > 600 ? 2 + std::log1p(time - 600) : 0;
      t->Temperature->AddHeatDatapoint(time, 11.5 + rise + 0.01 * k, 10 + rise);
      t->HeatPower->AddDatapoint(time, 5000 + (i % 17));
      t->Flow->AddDatapoint(time, 0.0003 + 1e-7 * (i % 13));
      t->Ref1->AddDatapoint(time, 9 + 0.001 * (i % 101));
      t->Ref2->AddDatapoint(time, 8 + 0.001 * (i % 103));
    }
  }
  return p;
}

struct TBenchFiles {
  QTemporaryDir Dir;
  // Members are built in declaration order, so Dir exists before its path is taken here.
  QString Name = Dir.filePath(QStringLiteral("large.DWQ"));
  std::unique_ptr<TProject> Project = LargeProject();
};

TBenchFiles& Files() {
  // Built once on first use, so the large project is made only once and both benchmarks share it
  // and its file.
  static TBenchFiles f;
  return f;
}

void BM_ProjectSave(benchmark::State& st) {
  TBenchFiles& f = Files();
  for (auto _ : st) SaveProjectFile(*f.Project, f.Name, false);
  st.counters["file_MB"] = QFileInfo(f.Name).size() / 1e6;
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectOpen(benchmark::State& st) {
  TBenchFiles& f = Files();
  // The open benchmark may run without the save benchmark, so it writes the file itself if needed.
  if (!QFile::exists(f.Name)) SaveProjectFile(*f.Project, f.Name, false);
  const double size = static_cast<double>(QFileInfo(f.Name).size());
  double peak = 0, held = 0;
  for (auto _ : st) {
    ResetPeak();
    const long before = ProcStatus("VmRSS");
    std::unique_ptr<TProject> p = OpenProjectFile(f.Name);
    // Timing stops before the /proc reads and the project's release, so only OpenProjectFile is
    // timed.
    st.PauseTiming();
    peak = std::max(peak, (ProcStatus("VmHWM") - before) / size);
    held = std::max(held, (ProcStatus("VmRSS") - before) / size);
    p.reset();
    st.ResumeTiming();
  }
  st.counters["file_MB"] = size / 1e6;
  st.counters["peak_x_file"] = peak;
  st.counters["open_x_file"] = held;
}
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
