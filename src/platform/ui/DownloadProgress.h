#pragma once
// Runs a download on a worker thread while the window stays responsive: with a
// modal progress dialog that can cancel it, or quietly behind a busy cursor
// until it takes longer than half a second, when the dialog shows after all.
#include "platform/core/Downloader.h"

class QWidget;

TDownloadResult RunDownload(QWidget* Parent, const QUrl& Url, const QString& TargetFile, bool ShowProgress,
                            TDownloadOptions Options = {});
