#pragma once
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimeZone>

#include <cstdlib>
#include <stdexcept>
#include <vector>

// True in the short smoke run of CI: benchmarks shrink their inputs.
inline bool BenchSmoke() {
  const char* s = std::getenv("DWQ_BENCH_SMOKE");
  return s && *s && *s != '0';
}

// Resident memory now ("VmRSS:") and its peak since the last reset
// ("VmHWM:"), in bytes (0 where the system does not tell).
inline qint64 StatusBytes(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith(key)) return l.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}
inline void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// A row of the Varennes heating phase (bench/data/varennes-2024): the logger's
// time in ms since the epoch (its clock read as UTC), the inlet and outlet
// temperatures in °C and the heating power in W.
struct TVarennesRow {
  qint64 Ms;
  double TIn, TOut, Q;
};

// The first rows of the heating phase, at most maxRows of them (244 h a
// minute apart in all; 6,510 rows are the first 108.5 h).
inline std::vector<TVarennesRow> ReadVarennesHeating(int maxRows) {
  QFile f(QStringLiteral(DWQ_BENCH_DATA_DIR "/varennes-2024/trt_heating_244h.csv"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + f.fileName().toStdString());
  QTextStream s(&f);
  s.readLine();
  std::vector<TVarennesRow> rows;
  while (static_cast<int>(rows.size()) < maxRows && !s.atEnd()) {
    const QStringList c = s.readLine().split(QLatin1Char(','));
    if (c.size() < 4) continue;
    QDateTime d = QDateTime::fromString(c[0], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    d.setTimeZone(QTimeZone::utc());
    rows.push_back({d.toMSecsSinceEpoch(), c[1].toDouble(), c[2].toDouble(), c[3].toDouble()});
  }
  return rows;
}
