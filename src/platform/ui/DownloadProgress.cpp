#include "platform/ui/DownloadProgress.h"

#include "platform/core/StringTable.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {
// How long a quiet download runs before its progress dialog shows.
constexpr int kQuietMs = 500;
}  // namespace

TDownloadResult RunDownload(QWidget* Parent, const QUrl& Url, const QString& TargetFile, bool ShowProgress,
                            TDownloadOptions Options) {
  // Shared with the worker, which may report once more after the dialog has gone.
  struct TState {
    std::atomic<bool> Cancel{false};
    std::atomic<qint64> Done{0}, Total{0};
  };
  auto state = std::make_shared<TState>();
  auto outer = Options.Progress;
  Options.Progress = [state, outer](qint64 done, qint64 total) {
    state->Done = done;
    state->Total = total;
    return !state->Cancel && (!outer || outer(done, total));
  };

  QFutureWatcher<TDownloadResult> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<TDownloadResult>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(QtConcurrent::run([=] { return DownloadFile(Url, TargetFile, Options); }));

  std::unique_ptr<QProgressDialog> progress;
  std::unique_ptr<QTimer> timer;
  const auto showProgress = [&] {
    const bool german = Language() == LanguageGerman;
    progress = std::make_unique<QProgressDialog>(Parent);
    progress->setWindowTitle(QStringLiteral("Download"));
    progress->setLabelText((german ? QStringLiteral("Lade %1 herunter ...") : QStringLiteral("Downloading %1 ..."))
                               .arg(QFileInfo(TargetFile).fileName()));
    progress->setCancelButtonText(german ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setRange(0, 0);
    QObject::connect(progress.get(), &QProgressDialog::canceled, [state] { state->Cancel = true; });
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, progress.get(), [&progress, state] {
      const qint64 total = state->Total, done = state->Done;
      if (total > 0) {
        // Per mille, so that files beyond 2 GB fit the bar's int range.
        progress->setRange(0, 1000);
        progress->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
      }
    });
    timer->start(100);
    progress->show();
  };
  if (ShowProgress) {
    showProgress();
  } else if (!watcher.isFinished()) {
    // Quietly, behind a busy cursor where nothing can be clicked; a transfer
    // that takes longer gets the progress dialog, whose button cancels it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    quiet.start(kQuietMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (!watcher.isFinished()) showProgress();
  }
  if (!watcher.isFinished()) loop.exec(QEventLoop::AllEvents);
  return watcher.result();
}
