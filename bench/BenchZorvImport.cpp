// Reading depth-profile files: 2,000 locations × 1,000 measuring times (2 M
// cells, in rows and in columns) and 5,000 × 2,000 (10 M cells, about 100 MB of
// text, in columns). German numbers ("12,345678") and date-times
// ("17.10.2024 08:00:00"), tab-separated, CR LF. Measured: opening, reading and
// parsing the file into the containers of a test.
//
// Counters: cells; peak_MB, the largest growth of the process's resident memory
// during one import (the mapped file counts in it); limit_MB, three times the
// matrix plus the file.
#include "BenchSupport.h"
#include "import/ZorvDataLoad.h"
#include "platform/core/DateUtils.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

namespace {

QString DateText(int j) {
  return QDateTime(QDate(2024, 10, 17), QTime(8, 0)).addSecs(60LL * j).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

void AppendTemperature(std::string& out, int i, int j) {
  // 10 + depth gradient + a slowly growing rise; six decimals as a logger writes them.
  const double v = 10 + i * 0.0015 + 4 * std::log1p(j / 60.0) * (1 + (i % 7) * 0.01);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  for (char* p = buf; p < r.ptr; ++p) out += *p == '.' ? ',' : *p;
}

// Writes the file line by line, so that the generator holds no copy of it.
qint64 WriteFile(const QString& path, int locations, int times, bool inRows) {
  std::ofstream f(path.toStdString(), std::ios::binary);
  std::string line = "DTS Messung\r\n\r\n\t";
  const int headerCount = inRows ? locations : times;
  for (int k = 0; k < headerCount; ++k) {
    line += '\t';
    line += inRows ? QString::number(k * 0.25, 'f', 2).replace('.', ',').toStdString() : DateText(k).toStdString();
  }
  line += "\r\n";
  f << line;
  const int lines = inRows ? times : locations;
  for (int n = 0; n < lines; ++n) {
    line.clear();
    line += std::to_string(n + 1);
    line += '\t';
    line += inRows ? DateText(n).toStdString() : QString::number(n * 0.25, 'f', 2).replace('.', ',').toStdString();
    for (int k = 0; k < headerCount; ++k) {
      line += '\t';
      AppendTemperature(line, inRows ? k : n, inRows ? n : k);
    }
    line += "\r\n";
    f << line;
  }
  f.close();
  return QFile(path).size();
}

// Resident memory now and its peak since the last reset, in bytes (0 where
// the system does not tell).
qint64 StatusBytes(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith(key)) return l.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_ZorvImport(benchmark::State& state) {
  const bool smoke = BenchSmoke();
  const int locations = smoke ? 50 : static_cast<int>(state.range(0));
  const int times = smoke ? 20 : static_cast<int>(state.range(1));
  const bool inRows = state.range(2) != 0;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("dts.txt"));
  const qint64 fileBytes = WriteFile(path, locations, times, inRows);
  const QLocale german(QLocale::German, QLocale::Germany);

  qint64 peak = 0;
  for (auto _ : state) {
    TMtx t;
    TVec loc, tp;
    ResetPeak();
    const qint64 before = StatusBytes("VmRSS:");
    const bool ok = TZorvDataToMtx::Import(path, inRows, &t, &loc, &tp, german);
    peak = std::max(peak, StatusBytes("VmHWM:") - before);
    if (!ok || t.Rows() != locations || t.Cols() != times) state.SkipWithError("file not read");
    benchmark::DoNotOptimize(t.Values().data());
  }
  const double matrixBytes = 8.0 * locations * times;
  state.counters["cells"] = double(locations) * times;
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["limit_MB"] = (3 * matrixBytes + fileBytes) / 1e6;
}

BENCHMARK(BM_ZorvImport)
    ->ArgNames({"locations", "times", "rows"})
    ->Args({2000, 1000, 1})
    ->Args({2000, 1000, 0})
    ->Args({5000, 2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
