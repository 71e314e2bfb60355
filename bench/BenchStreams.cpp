// Reading and writing the stream primitives that every project file consists of.
#include "BenchSupport.h"
#include "model/StreamUtils.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

// Each iteration writes n pairs of a string and a double into a fresh buffer, then seeks to its
// start and reads them back in the same alternating order, as the reads must follow the writes.
static void BM_StreamStringRoundTrip(benchmark::State& st) {
  const int n = BenchSmoke() ? 100 : 100000;
  const QString text = QStringLiteral("TDatapoint");
  for (auto _ : st) {
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    BinWriter w(&b);
    for (int i = 0; i < n; ++i) {
      WriteStreamString(w, text);
      w.WriteDouble(i);
    }
    b.seek(0);
    BinReader r(&b);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(ReadStreamString(r));
      sum += r.ReadDouble();
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_StreamStringRoundTrip)->Unit(benchmark::kMillisecond);
