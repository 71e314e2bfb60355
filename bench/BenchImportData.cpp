// A week of 1-second logging (about 600,000 rows, 6 columns: date, time, flow,
// power, inlet and return temperature) through the import core: reading and
// decoding the file, splitting lines, the separated table, row dates and times,
// numbers, unit conversion, and writing the series into a test's lists.
//
// Besides, the data import of one series ("Daten importieren") from a text
// file of 50 MB (0.5 MB in the smoke run) with two TAB-separated columns,
// time and value with a decimal comma, about 3.6 million rows, into a flow
// list; and the worst case within the import's caps: ten million rows of
// "1<TAB>2". Counters: file_MB, rows, and peak_MB, the largest growth of the
// process's resident memory during one import (the points themselves take
// 16 bytes a row).
#include "BenchSupport.h"
#include "import/ImportDataCore.h"
#include "model/SeriesObj.h"
#include "model/SheetReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>

namespace {

int Rows() { return BenchSmoke() ? 5000 : 600000; }

// German logger text: semicolons, decimal commas, DD.MM.YYYY and HH:mm:ss.
QByteArray MakeFile(int rows) {
  QByteArray out;
  out.reserve(qsizetype(rows) * 64);
  out += "Datum;Uhrzeit;Durchfluss [l/s];Leistung [W];T_in [\xB0" "C];T_out [\xB0" "C]\r\n";
  const QDateTime start(QDate(2024, 10, 17), QTime(20, 0, 0), Qt::UTC);  // no time-zone look-ups
  QDate day;
  QByteArray dayText;
  for (int i = 0; i < rows; ++i) {
    const QDateTime t = start.addSecs(i);
    if (t.date() != day) {
      day = t.date();
      dayText = day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    }
    const double rise = 4 * std::log1p(i / 600.0);
    out += dayText;
    out += ';';
    out += t.time().toString(QStringLiteral("HH:mm:ss")).toLatin1();
    out += ';';
    out += QByteArray::number(1.65 + 0.01 * ((i / 97) % 5), 'f', 4).replace('.', ',');
    out += ';';
    out += QByteArray::number(22000 + (i % 113) * 3.7, 'f', 1).replace('.', ',');
    out += ';';
    out += QByteArray::number(15 + rise, 'f', 3).replace('.', ',');
    out += ';';
    out += QByteArray::number(11.8 + rise, 'f', 3).replace('.', ',');
    out += "\r\n";
  }
  return out;
}

TImportSettings Settings() {
  TImportSettings s;
  s.DateCol = 0;
  s.TimeCol = 1;
  s.DateFormat = DateFormatPatternFromText(QStringLiteral("DD.MM.YYYY"));
  s.Locale = QLocale(QLocale::German, QLocale::Germany);
  s.TimeUnit = ctMinute;
  const struct {
    TImportSeries S;
    int Col, Col2;
    TConvType From, To;
  } cols[] = {{isFlow, 2, -1, ctLiterPerSecond, ctCubicMeterPerSecond},
              {isPower, 3, -1, ctWatt, ctKilowatt},
              {isTemperature, 4, 5, ctCelsius, ctCelsius}};
  for (const auto& c : cols) {
    TImportSeriesChoice& sp = s.Series[c.S];
    sp.Active = true;
    sp.Col = c.Col;
    sp.Col2 = c.Col2;
    sp.Start = EncodeDateTime(2024, 10, 17, 20, 0, 0);
    sp.FileUnit = c.From;
    sp.TargetUnit = c.To;
  }
  return s;
}

TImportSettings SettingsTimeFilter() {
  TImportSettings s = Settings();
  for (TImportSeriesChoice& sp : s.Series) {
    sp.Filter = ifTimeChange;
    sp.DeltaTime = 1;  // one point a minute
  }
  return s;
}

void RunImport(benchmark::State& st, const TImportSettings& settings, bool writeLists) {
  const int n = Rows();
  QTemporaryFile file;
  file.open();
  file.write(MakeFile(n));
  file.close();
  TSeparatorSettings seps;
  seps.Semicolon = true;
  TTimeDischarge flow;
  TTimePower power;
  TTimeTemperature temperature;
  flow.OnGetUnit_Flow = [] { return ctCubicMeterPerSecond; };
  power.OnGetUnit_Power = [] { return ctKilowatt; };
  temperature.SetOnGetUnit_Temperatur([] { return ctCelsius; });
  for (auto _ : st) {
    auto lines = std::make_shared<const TTextLines>(LoadTextFile(file.fileName()));
    TImportTable table;
    table.Assign(lines, 2, seps);
    const TImportResults r = ImportSeries(table, settings);
    if (writeLists) WriteImportedSeries(r, TImportTargets{&flow, &power, &temperature, nullptr});
    benchmark::DoNotOptimize(r[isTemperature].Count());
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_ImportLoggerFile(benchmark::State& st) { RunImport(st, Settings(), false); }
BENCHMARK(BM_ImportLoggerFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportLoggerFileIntoLists(benchmark::State& st) { RunImport(st, Settings(), true); }
BENCHMARK(BM_ImportLoggerFileIntoLists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportLoggerFileTimeFilter(benchmark::State& st) { RunImport(st, SettingsTimeFilter(), true); }
BENCHMARK(BM_ImportLoggerFileTimeFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time in seconds and a temperature with a decimal comma, one row a second:
// "1234\t17,125\n" and the like.
QByteArray MakeSeriesFile(qint64 ABytes) {
  QByteArray out;
  out.reserve(ABytes + 64);
  out += "Zeit [s]\tTemperatur [\xB0" "C]\r\n";
  for (int i = 0; out.size() < ABytes; ++i) {
    out += QByteArray::number(i);
    out += '\t';
    out += QByteArray::number(15 + 4 * std::log1p(i / 600.0), 'f', 3).replace('.', ',');
    out += '\n';
  }
  return out;
}

// Imports the file into a flow list as often as the benchmark asks, with the
// counters named above.
void ImportIntoAFlowList(benchmark::State& st, const QString& path) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  qint64 peak = 0;
  int rows = 0;
  for (auto _ : st) {
    TTimeDischarge flow;
    ResetPeak();
    const qint64 before = StatusBytes("VmRSS:");
    if (!flow.ImportFile(path)) st.SkipWithError("nothing imported");
    peak = std::max(peak, StatusBytes("VmHWM:") - before);
    rows = flow.Count();
    benchmark::DoNotOptimize(rows);
  }
  st.counters["file_MB"] = double(QFile(path).size()) / 1e6;
  st.counters["rows"] = rows;
  st.counters["peak_MB"] = double(peak) / 1e6;
  st.SetItemsProcessed(st.iterations() * rows);
}

void WriteBenchFile(benchmark::State& st, const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) st.SkipWithError("cannot write the file");
}

void BM_DataImportOfATextFile(benchmark::State& st) {
  const qint64 bytes = BenchSmoke() ? 500'000 : 50'000'000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("series.txt"));
  WriteBenchFile(st, path, MakeSeriesFile(bytes));
  ImportIntoAFlowList(st, path);
}
BENCHMARK(BM_DataImportOfATextFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The most rows one import takes, each as short as a row can be ("1\t2"):
// ten million of them, 40 MB (ten thousand in the smoke run).
void BM_DataImportOfTheMostRows(benchmark::State& st) {
  const qint64 rows = BenchSmoke() ? 10'000 : MaxImportRows;
  QByteArray text;
  text.reserve(4 * rows);
  for (qint64 i = 0; i < rows; ++i) text += "1\t2\n";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rows.txt"));
  WriteBenchFile(st, path, text);
  text = QByteArray();
  ImportIntoAFlowList(st, path);
}
BENCHMARK(BM_DataImportOfTheMostRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
