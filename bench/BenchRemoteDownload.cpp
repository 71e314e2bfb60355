// The remote data source's download: a 50 MB logger file (1 MB in the smoke
// run) from an HTTP server on 127.0.0.1 that the benchmark starts (Python's
// http.server), fetched through the remote source's download with a progress
// callback, as the internet query fetches it.
//
// BM_RemoteDownload: the whole transfer into the local copy.
// BM_RemoteDownloadCancel: the transfer is cancelled from the progress callback
// once half the file has come; measured is only the time from that answer to
// the return of the download, which must stay well below 0.2 s (the counter
// max_cancel_ms gives the slowest of the run).
#include "BenchSupport.h"
#include "dialogs/DlgRemoteSetup.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

qint64 FileBytes() { return BenchSmoke() ? (qint64(1) << 20) : 50LL * 1000 * 1000; }

// Serves a folder on 127.0.0.1 at a free port for as long as it lives.
class THttpServer {
public:
  explicit THttpServer(const QString& AFolder) {
    FProcess.setProgram(QStringLiteral("/usr/bin/python3"));
    FProcess.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                           QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--directory"), AFolder});
    // Its log of every request (and of every cancelled one) goes nowhere: a
    // pipe that nobody reads would fill up and stop the server.
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start();
    if (!FProcess.waitForStarted(10000)) return;
    // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
    const QRegularExpression portText(QStringLiteral("port (\\d+)"));
    QByteArray out;
    while (Port == 0 && FProcess.waitForReadyRead(10000)) {
      out += FProcess.readAllStandardOutput();
      const QRegularExpressionMatch m = portText.match(QString::fromUtf8(out));
      if (m.hasMatch()) Port = m.captured(1).toInt();
    }
  }
  ~THttpServer() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  int Port = 0;

private:
  QProcess FProcess;
};

// The served folder with the logger file (fixed content: numbered lines of
// tab-separated values), the server, and the folder of the local copy.
struct TSetup {
  QTemporaryDir Served, Local;
  std::unique_ptr<THttpServer> Server;
  TRemoteSource Source;
  QString Target;
  QString Error;

  TSetup() {
    QFile f(QDir(Served.path()).filePath(QStringLiteral("daten.log")));
    if (!f.open(QIODevice::WriteOnly)) {
      Error = QStringLiteral("cannot write the served file");
      return;
    }
    QByteArray chunk;
    for (int i = 0; chunk.size() < (1 << 20); ++i)
      chunk += QByteArray::number(i) + "\t17.10.2024\t20:30:00\t1,65\t22000,0\t15,123\t11,987\r\n";
    for (qint64 left = FileBytes(); left > 0; left -= chunk.size())
      f.write(chunk.left(qsizetype(std::min<qint64>(left, chunk.size()))));
    f.close();
    Server = std::make_unique<THttpServer>(Served.path());
    if (Server->Port <= 0) {
      Error = QStringLiteral("the HTTP server did not start");
      return;
    }
    Source = {true, QStringLiteral("127.0.0.1:%1").arg(Server->Port), QStringLiteral("daten.log"), {}, {}};
    Target = QDir(Local.path()).filePath(QStringLiteral("daten.log"));
  }
};

TRemoteLimits Limits() {
  TRemoteLimits l;
  l.MaxBytes = FileBytes() + 1;
  return l;
}

void BM_RemoteDownload(benchmark::State& st) {
  TSetup s;
  if (!s.Error.isEmpty()) {
    st.SkipWithError(s.Error.toUtf8().constData());
    return;
  }
  qint64 reported = 0;
  const TDownloadRunner runner = [&](const QUrl& url, const QString& target, TDownloadOptions o) {
    auto limits = o.Progress;
    o.Progress = [&reported, limits](qint64 done, qint64 total) {
      reported = done;
      return limits(done, total);
    };
    return DirectDownload(url, target, std::move(o));
  };
  for (auto _ : st) {
    const TDownloadResult r = DownloadRemoteFile(s.Source, s.Target, Limits(), runner);
    if (!r.Ok || QFileInfo(s.Target).size() != FileBytes() || reported != FileBytes()) {
      st.SkipWithError(("download failed: " + r.Error).toUtf8().constData());
      break;
    }
  }
  st.SetBytesProcessed(st.iterations() * FileBytes());
}
BENCHMARK(BM_RemoteDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSmoke() ? 1 : 10);

void BM_RemoteDownloadCancel(benchmark::State& st) {
  using TClock = std::chrono::steady_clock;
  TSetup s;
  if (!s.Error.isEmpty()) {
    st.SkipWithError(s.Error.toUtf8().constData());
    return;
  }
  TClock::time_point cancelled;
  bool asked = false;
  const TDownloadRunner runner = [&](const QUrl& url, const QString& target, TDownloadOptions o) {
    auto limits = o.Progress;
    o.Progress = [&, limits](qint64 done, qint64 total) {
      if (!limits(done, total)) return false;
      if (total > 0 && done >= total / 2) {
        asked = true;
        cancelled = TClock::now();
        return false;
      }
      return true;
    };
    return DirectDownload(url, target, std::move(o));
  };
  double slowest = 0;
  for (auto _ : st) {
    asked = false;
    const TDownloadResult r = DownloadRemoteFile(s.Source, s.Target, Limits(), runner);
    const double secs = std::chrono::duration<double>(TClock::now() - cancelled).count();
    if (!asked || r.Ok || !r.Cancelled || QFileInfo::exists(s.Target)) {
      st.SkipWithError(("the download was not cancelled: " + r.Error).toUtf8().constData());
      break;
    }
    st.SetIterationTime(secs);
    slowest = std::max(slowest, secs);
  }
  st.counters["max_cancel_ms"] = slowest * 1000;
}
BENCHMARK(BM_RemoteDownloadCancel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(BenchSmoke() ? 1 : 30);

}  // namespace
