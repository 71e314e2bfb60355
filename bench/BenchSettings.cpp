// Reading the settings: a file of the largest size the program reads that is
// one line of commas (the worst a file can hold for the memory of one read),
// and a start's many readers of a settings file of the usual size. Counters:
// the file size, the memory one read took at its peak, and the reads of the
// file from the disk per start.
#include "BenchSupport.h"
#include "model/Settings.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/SettingsText.h"

#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

void BM_SettingsLineOfCommas(benchmark::State& st) {
  const qint64 size = BenchSmoke() ? 1'000'000 : MaxSettingsFileSize;
  QByteArray text = "[Company]\nCompany0=";
  text += QByteArray(size - text.size(), ',');
  qint64 peak = 0;
  for (auto _ : st) {
    ResetPeak();
    const qint64 before = StatusBytes("VmRSS:");
    const TSettingsValues values = ParseSettingsText(text);
    peak = std::max(peak, StatusBytes("VmHWM:") - before);
    benchmark::DoNotOptimize(values.size());
  }
  st.counters["file_MB"] = double(size) / 1e6;
  st.counters["peak_MB"] = double(peak) / 1e6;
}
BENCHMARK(BM_SettingsLineOfCommas)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the main window reads at its start (each iteration a new session):
// all preferences, then the values of a few single readers, each with a
// settings object of its own.
void BM_SettingsReadAtStart(benchmark::State& st) {
  QTemporaryDir dir;
  SetSettingsRoot(dir.path());
  WritePreferences();
  WriteToolbarSettings();
  // A file written in the tick of the clock of its read is read again.
  QThread::msleep(50);
  const qint64 before = SettingsFileReads(UserSettingsFile());
  for (auto _ : st) {
    ResetSettingsSession();
    ReadPreferences();
    for (int k = 0; k < 20; ++k)
      benchmark::DoNotOptimize(TSettingsIniFile().ReadString(QStringLiteral("Toolbars"), QStringLiteral("MainToolbar"),
                                                             QString()));
  }
  st.counters["disk_reads_per_start"] =
      double(SettingsFileReads(UserSettingsFile()) - before) / double(std::max<qint64>(1, st.iterations()));
  SetSettingsRoot(QString());
}
BENCHMARK(BM_SettingsReadAtStart)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
