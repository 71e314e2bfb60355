// Laying out and drawing every page of a 40,000-row measured-data table (time
// and three values, two blocks per page on an A4 page below the header) onto
// the recording canvas; each page starts on an empty canvas as a printer page
// does.
#include "BenchSupport.h"
#include "graphics/ReportTables.h"
#include "platform/core/RecordingCanvas.h"

#include <benchmark/benchmark.h>

#include <QThread>
#include <cmath>

namespace {

TMtx MakeData(int rows) {
  TMtx m(rows, 4);
  for (int r = 0; r < rows; ++r) {
    const double t = r * 10.0 / 3600;  // hours, a sample every 10 s
    m(r, 0) = t;
    m(r, 1) = 12.0 + 2 * std::log1p(t);
    m(r, 2) = 9.5 + 2 * std::log1p(t);
    m(r, 3) = 5000 + 25 * std::sin(r * 0.01);
  }
  return m;
}

void BM_DataTableAllPages(benchmark::State& state) {
  const int rows = BenchSmoke() ? 400 : 40000;
  const TMtx data = MakeData(rows);
  TDataTable table;
  table.Top = 650;
  table.Left = 200;
  table.Width = 1800;
  table.Height = 2150;
  table.DataColumns = 2;
  table.Header = QStringList{"Zeit [h]", "Vorlauf [°C]", "Rücklauf [°C]", "Leistung [W]"};
  table.DataMtx = &data;
  TRecordingCanvas canvas;
  int pages = 0;
  for (auto _ : state) {
    const int perPage = table.GetRows(&canvas) * table.DataColumns;
    pages = 0;
    for (int first = 0; first < rows; first += perPage) {
      canvas.Clear();
      table.RangeStart = first;
      table.RangeEnd = std::min(first + perPage, rows) - 1;
      table.Draw(&canvas);
      ++pages;
    }
    benchmark::DoNotOptimize(canvas.Calls().data());
  }
  state.counters["pages"] = pages;
  state.counters["nproc"] = QThread::idealThreadCount();
}
BENCHMARK(BM_DataTableAllPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
