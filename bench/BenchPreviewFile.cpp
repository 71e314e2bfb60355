// The depth-profile preview's reading of a file of one line of 200 MB (2 MB in
// the smoke run): tab-separated temperatures with a decimal point, no line end.
// Measured: reading the head of the file into what the preview holds.
//
// Counters: file_MB; held_chars, the characters the preview keeps; peak_MB,
// the largest growth of the process's resident memory during one read, which
// stays near the head read (4 MiB and its decoding), whatever the file's size.
#include "BenchSupport.h"
#include "import/PreviewFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace {

void BM_PreviewOfAOneLineFile(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("one-line.txt"));
  const int megabytes = BenchSmoke() ? 2 : 200;
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) state.SkipWithError("cannot write the file");
    const QByteArray chunk = QByteArray("\t12.5").repeated(200000);  // 1 MB
    for (int i = 0; i < megabytes; ++i) f.write(chunk);
  }
  qint64 peak = 0, held = 0;
  for (auto _ : state) {
    ResetPeak();
    const qint64 before = StatusBytes("VmRSS:");
    const TPreviewLines lines = ReadPreviewFile(path);
    peak = std::max(peak, StatusBytes("VmHWM:") - before);
    held = lines.HeldChars();
    benchmark::DoNotOptimize(held);
  }
  state.counters["file_MB"] = megabytes;
  state.counters["held_chars"] = double(held);
  state.counters["peak_MB"] = peak / 1e6;
}

BENCHMARK(BM_PreviewOfAOneLineFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
