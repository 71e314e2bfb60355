// Reading the settings: a file of the largest size the program reads that is
// one line of commas (the worst a file can hold for the memory of one read),
// a start's many readers of a settings file of the usual size, and the window
// started and a project opened over a settings file of millions of short
// keys. Counters: the file size, the memory at its peak, and the reads of the
// file from the disk per start.
#include "BenchSupport.h"
#include "mainwindow/mainscreen.h"
#include "model/Settings.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/SettingsText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <malloc.h>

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

// A settings file of 2,800,000 distinct short keys in "[General]" (the
// numbers 0, 1, ... in 62 letters and digits), some of them with the value
// "1", 15.9 MiB in all, under the bound of what is read.
QByteArray ManyShortKeys(int AKeys, qint64 ASize) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  QByteArray text = "[General]\n";
  text.reserve(ASize);
  char key[8];
  for (int i = 0; i < AKeys; ++i) {
    int n = 0;
    for (int v = i; n == 0 || v > 0; v /= 62) key[n++] = kDigits[v % 62];
    text.append(key, n);
    text += "=\n";
  }
  // Values fill the file up to its size.
  QByteArray filled;
  filled.reserve(ASize);
  qint64 missing = ASize - text.size();
  for (const QByteArray& line : text.split('\n')) {
    if (line.isEmpty()) continue;
    filled += line;
    if (missing > 0 && line.endsWith('=')) {
      filled += '1';
      --missing;
    }
    filled += '\n';
  }
  return filled;
}

// What a start of the program reads and writes of its settings, up to an
// opened project: the window scale before the window, the window with its
// preferences, tool bars, recently used and example files, and the example
// project opened (which stores the marker styles and the recently used
// files). Each iteration is a new session over the same file: with the
// argument 1 the file of 2.8 million short keys, with 0 an ordinary one (all
// preferences and the tool bars, as the program writes them).
void BM_StartAndOpenProject(benchmark::State& st) {
  const bool many = st.range(0) == 1;
  const bool smoke = BenchSmoke();
  const int keys = smoke ? 28'000 : 2'800'000;
  const qint64 size = smoke ? 166'724 : qint64(15.9 * 1024 * 1024);
  QTemporaryDir dir;
  SetSettingsRoot(dir.path());
  TMainServices services;
  services.BusFolder = QDir(dir.path()).filePath(QStringLiteral("bus"));
  const QString example = QStringLiteral(DWQ_BENCH_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ");
  QByteArray ordinary;
  if (!many) {
    WritePreferences();
    WriteToolbarSettings();
    QFile f(UserSettingsFile());
    if (f.open(QIODevice::ReadOnly)) ordinary = f.readAll();
  }
  qint64 peak = 0, reads = 0, fileSize = 0;
  for (auto _ : st) {
    st.PauseTiming();
    {
      const QByteArray text = many ? ManyShortKeys(keys, size) : ordinary;
      fileSize = text.size();
      QDir().mkpath(QFileInfo(UserSettingsFile()).absolutePath());
      QFile f(UserSettingsFile());
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
        st.SkipWithError("the settings file could not be written");
        break;
      }
    }
    // A file written in the tick of the clock of its read is read again.
    QThread::msleep(50);
    ResetSettingsSession();
    const qint64 readsBefore = SettingsFileReads(UserSettingsFile());
    ::malloc_trim(0);
    ResetPeak();
    const qint64 before = StatusBytes("VmRSS:");
    st.ResumeTiming();

    benchmark::DoNotOptimize(
        TSettingsIniFile().ReadInteger(QStringLiteral("Environment"), QStringLiteral("Scaling"), 100));
    auto w = std::make_unique<TFormMain>(nullptr, services);
    QCoreApplication::processEvents();
    if (!w->Open(example)) st.SkipWithError("the example project did not open");
    QCoreApplication::processEvents();

    st.PauseTiming();
    peak = std::max(peak, StatusBytes("VmHWM:") - before);
    reads = std::max(reads, SettingsFileReads(UserSettingsFile()) - readsBefore);
    w.reset();
    st.ResumeTiming();
  }
  st.counters["file_MB"] = double(fileSize) / 1e6;
  st.counters["peak_MB"] = double(peak) / 1e6;
  st.counters["disk_reads"] = double(reads);
  SetSettingsRoot(QString());
}
BENCHMARK(BM_StartAndOpenProject)->Arg(0)->Arg(1)->ArgName("many_keys")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
