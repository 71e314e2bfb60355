// A remote logger file of 100,000 lines (timestamps every 10 s for about 11.6
// days across the autumn clock change, reference, inlet and return
// temperature, flow and power) read by the timestamped logger reader: the
// file, decoding, splitting, numbers and the local time of every line.
// Target: at most 0.3 s per file on 8 cores.
#include "BenchSupport.h"
#include "import/BaseLoggerImport.h"

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

namespace {

int Lines() { return BenchSmoke() ? 2000 : 100000; }

QByteArray MakeFile(int lines) {
  QByteArray out;
  out.reserve(qsizetype(lines) * 56);
  out += "Station 7 Versuch 2024-10\r\nts\tT_ref\tT_in\tT_out\tV\tQ\r\n";
  const qint64 start = QDateTime(QDate(2024, 10, 20), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
  for (int i = 0; i < lines; ++i) {
    const double rise = 4 * std::log1p(i / 600.0);
    out += QByteArray::number(start + 10LL * i);
    out += '\t';
    out += QByteArray::number(11.5 + 0.01 * (i % 7), 'f', 3);
    out += '\t';
    out += QByteArray::number(15 + rise, 'f', 3);
    out += '\t';
    out += QByteArray::number(11.8 + rise, 'f', 3);
    out += '\t';
    out += QByteArray::number(0.00165 + 0.00001 * ((i / 97) % 5), 'f', 6);
    out += '\t';
    out += QByteArray::number(22000 + (i % 113) * 3.7, 'f', 1);
    out += "\r\n";
  }
  return out;
}

void BM_ReadTimestampedLoggerFile(benchmark::State& st) {
  // The time zone of the test mains, so that every line needs its own offset.
  qputenv("TZ", "Europe/Berlin");
  tzset();
  const int n = Lines();
  QTemporaryFile file;
  file.open();
  file.write(MakeFile(n));
  file.close();
  for (auto _ : st) {
    TMtx m;
    std::vector<int64_t> utc;
    const int rows = TBaseLoggerImport::ImportFile(file.fileName(), true, 3, 0, -1, -1, {1, 2, 3, 4, 5},
                                                   QStringLiteral("\t"), &m, &utc);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(m.Values().data());
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_ReadTimestampedLoggerFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
