#pragma once
// Downloads one file over HTTP(S) or FTP with libcurl. The file is written
// under a temporary name beside the target and takes the target's name only
// when the transfer has completed, so a failed, cancelled or truncated download
// leaves no partial file under the final name and keeps an earlier copy.
// Server errors (HTTP status 400 and above) are failures, not saved pages.
// Safe to call from a worker thread; the progress callback runs there.
#include <QString>
#include <QUrl>

#include <functional>

struct TDownloadOptions {
  // Seconds to wait for a connection, and for any data while the transfer stalls.
  long ConnectTimeout = 15;
  long StallTimeout = 30;
  // The most the whole transfer may take, in milliseconds (0: no limit); a
  // server that keeps trickling bytes is given up after it.
  long TotalTimeoutMs = 0;
  // The most bytes the file may have (0: no limit); a larger answer fails,
  // whether the server announces its size or not.
  qint64 MaxBytes = 0;
  // Called with the bytes received and the expected total (0 when unknown);
  // returning false cancels the transfer.
  std::function<bool(qint64 Done, qint64 Total)> Progress;
  // FTP login; passed to libcurl as options, never inside the URL.
  QString UserName;
  QString Password;
};

struct TDownloadResult {
  bool Ok = false;
  bool Cancelled = false;
  long HttpStatus = 0;  // 0 when no HTTP answer came
  QString Error;        // what went wrong, for the user; empty on success
};

// What a failed transfer tells the user: a text of ours in the interface
// language for the usual failures (server not known, no connection, no
// answer, login refused, access refused, file not found, too large,
// cancelled), a general one for the rest, each followed by libcurl's own text
// (ADetails, else libcurl's text for the code) in parentheses; a connection
// lost before the end of the file is told by our text alone. AHttpStatus
// counts for CURLE_HTTP_RETURNED_ERROR.
QString DownloadErrorText(int ACurlCode, long AHttpStatus, const QUrl& AUrl, const QString& ADetails);

// Accepts http, https and ftp URLs only (also when redirected; an https
// transfer is never redirected to plain http).
TDownloadResult DownloadFile(const QUrl& Url, const QString& TargetFile, const TDownloadOptions& Options = {});
