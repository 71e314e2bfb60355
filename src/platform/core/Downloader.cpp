/*
 * Downloads one URL into a TSafeFile with libcurl and turns any failure into a text for the user.
 * DownloadFile checks the address, opens the file, then sets up a libcurl handle whose write and
 * progress callbacks share one TTransfer record. After the transfer it either commits the file, or
 * cancels it and picks an error text from the callbacks' flags and libcurl's code. GlobalInit must
 * run before curl_easy_init. DownloadErrorText maps codes and HTTP statuses to our texts, and
 * CurlDetails appends libcurl's own.
 */
#include "platform/core/Downloader.h"

#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"

#include <QElapsedTimer>
#include <QLocale>

#include <curl/curl.h>

#include <mutex>

namespace {

// State shared by both callbacks during one curl_easy_perform; its flags tell DownloadFile
// afterwards which of our own reasons stopped the transfer, since libcurl then reports only a
// write error or an abort.
struct TTransfer {
  TSafeFile* File;
  const TDownloadOptions* Options;
  bool WriteFailed = false;
  bool Cancelled = false;
  bool TooLarge = false;
  // Counts every byte libcurl hands over, including a chunk that was refused for crossing
  // MaxBytes.
  qint64 Received = 0;
};

// Returning anything but the full count stops libcurl. The limit is checked before writing, so it
// also holds when the server announces no size: with MaxBytes 1000, 900 bytes received and a chunk
// of 200, Received becomes 1100, TooLarge is set and the chunk is not written.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const qint64 n = qint64(size * count);
  t->Received += n;
  if (t->Options->MaxBytes > 0 && t->Received > t->Options->MaxBytes) {
    t->TooLarge = true;
    return 0;
  }
  if (t->File->write(data, n) != n) {
    t->WriteFailed = true;
    return 0;  // makes libcurl stop with a write error
  }
  return size_t(n);
}

// libcurl passes the download total and count first, then the upload pair, which is ignored; total
// is 0 while unknown. Returning 1 makes libcurl end with CURLE_ABORTED_BY_CALLBACK.
int ReportProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* t = static_cast<TTransfer*>(user);
  if (t->Options->Progress && !t->Options->Progress(qint64(done), qint64(total))) {
    t->Cancelled = true;
    return 1;
  }
  return 0;
}


// libcurl's own words for a failure, to follow ours: they name what the
// server or the system said (a status code, a reply line) for whoever has to
// look further.
QString CurlDetails(int Code, const QString& Details) {
  // Blank details (an empty error buffer) fall back to libcurl's generic text for the code.
  const QString text = Details.trimmed().isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(Code)))
                                                    : Details.trimmed();
  return QStringLiteral(" (%1)").arg(text);
}

}  // namespace

// The specific libcurl codes are tested first, and HTTP statuses count only under
// CURLE_HTTP_RETURNED_ERROR. For example, that code with status 500 gives "The server reports
// error 500." followed by the details.
QString DownloadErrorText(int ACurlCode, long AHttpStatus, const QUrl& AUrl, const QString& ADetails) {
  const QString host = AUrl.host();
  // A URL ending in a slash has an empty fileName, so the whole path is named instead.
  const QString file = AUrl.fileName().isEmpty() ? AUrl.path() : AUrl.fileName();
  const bool http = ACurlCode == CURLE_HTTP_RETURNED_ERROR;
  QString ours;
  if (ACurlCode == CURLE_COULDNT_RESOLVE_HOST)
    ours = InterfaceText("Der Server %1 ist nicht bekannt.", "The server %1 is not known.").arg(host);
  else if (ACurlCode == CURLE_COULDNT_CONNECT)
    ours = InterfaceText("Keine Verbindung zum Server %1.", "No connection to the server %1.").arg(host);
  else if (ACurlCode == CURLE_OPERATION_TIMEDOUT)
    ours = InterfaceText("Der Server %1 antwortet nicht.", "The server %1 does not answer.").arg(host);
  else if (ACurlCode == CURLE_LOGIN_DENIED || (http && (AHttpStatus == 401 || AHttpStatus == 407)))
    ours = InterfaceText("Der Server %1 hat die Anmeldung abgelehnt. Prüfen Sie Benutzername und Passwort.",
                "The server %1 refused the login. Check the user name and password.")
               .arg(host);
  else if (ACurlCode == CURLE_REMOTE_ACCESS_DENIED || (http && AHttpStatus == 403))
    ours = InterfaceText("Der Server %1 verweigert den Zugriff auf die Datei %2.",
                "The server %1 refuses access to the file %2.")
               .arg(host, file);
  else if (ACurlCode == CURLE_REMOTE_FILE_NOT_FOUND || (http && (AHttpStatus == 404 || AHttpStatus == 410)))
    ours = InterfaceText("Die Datei %2 gibt es auf dem Server %1 nicht.", "The file %2 does not exist on the server %1.")
               .arg(host, file);
  else if (http)
    ours = InterfaceText("Der Server meldet den Fehler %1.", "The server reports error %1.").arg(AHttpStatus);
  else if (ACurlCode == CURLE_FILESIZE_EXCEEDED)
    ours = InterfaceText("Die Datei ist größer als erlaubt.", "The file is larger than allowed.");
  else if (ACurlCode == CURLE_ABORTED_BY_CALLBACK)
    ours = InterfaceText("Der Download wurde abgebrochen.", "The download was cancelled.");
  else if (ACurlCode == CURLE_PARTIAL_FILE || ACurlCode == CURLE_RECV_ERROR || ACurlCode == CURLE_GOT_NOTHING)
    // Says all there is: libcurl would only add the count of missing bytes.
    return InterfaceText("Die Verbindung wurde vor dem Ende der Datei getrennt.",
                "The connection was closed before the end of the file.");
  else if (ACurlCode == CURLE_PEER_FAILED_VERIFICATION || ACurlCode == CURLE_SSL_CONNECT_ERROR)
    ours = InterfaceText("Die sichere Verbindung zum Server %1 kam nicht zustande.",
                "The secure connection to the server %1 failed.")
               .arg(host);
  else
    ours = InterfaceText("Die Übertragung von %1 ist fehlgeschlagen.", "The transfer from %1 failed.").arg(host);
  return ours + CurlDetails(ACurlCode, ADetails);
}

namespace {

// call_once keeps curl_global_init to a single run even when several threads start downloads at
// the same moment.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

TDownloadResult DownloadFile(const QUrl& Url, const QString& TargetFile, const TDownloadOptions& Options) {
  TDownloadResult r;
  const QString scheme = Url.scheme().toLower();
  // Checked before the target file is opened, so a bad address creates nothing.
  if (!Url.isValid() || Url.host().isEmpty() || (scheme != "http" && scheme != "https" && scheme != "ftp")) {
    r.Error = InterfaceText("Ungültige Adresse: %1", "Invalid address: %1").arg(Url.toDisplayString());
    return r;
  }
  GlobalInit();
  TSafeFile file(TargetFile);
  if (!file.open(QIODevice::WriteOnly)) {
    r.Error = file.ErrorText();
    return r;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.Error = InterfaceText("Der Download konnte nicht gestartet werden.", "The download could not be started.");
    return r;
  }
  TTransfer t{&file, &Options};
  // errbuf and t are handed to libcurl by pointer and must stay alive until curl_easy_perform
  // returns.
  char errbuf[CURL_ERROR_SIZE] = {};
  const QByteArray url = Url.toEncoded();
  const QByteArray user = Options.UserName.toUtf8(), password = Options.Password.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  // A transfer that starts on https may only be redirected to https.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Makes an HTTP status of 400 or more end with CURLE_HTTP_RETURNED_ERROR instead of saving the
  // error page.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // libcurl must not use signals for its time-outs when it runs on a worker thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, Options.ConnectTimeout);
  // Less than 1 byte per second for StallTimeout seconds ends the transfer with
  // CURLE_OPERATION_TIMEDOUT.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, Options.StallTimeout);
  if (Options.TotalTimeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Options.TotalTimeoutMs);
  if (Options.MaxBytes > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Options.MaxBytes));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Without this, libcurl never calls the progress function.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (!Options.UserName.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  QElapsedTimer elapsed;
  elapsed.start();
  const CURLcode code = curl_easy_perform(curl);
  // Read before cleanup, since the handle is gone afterwards; it stays 0 when no HTTP answer came.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.HttpStatus);
  curl_easy_cleanup(curl);

  r.Cancelled = t.Cancelled;
  if (code == CURLE_OK) {
    try {
      file.Commit();
      r.Ok = true;
    } catch (const ESafeWriteError& e) {
      r.Error = e.Message();
    }
    return r;
  }
  file.Cancel();  // removes what was written
  // A cancel is checked first because it also shows up as an error code. After TooLarge, libcurl
  // has only a write error to report, so no details are added.
  if (t.Cancelled)
    r.Error = DownloadErrorText(CURLE_ABORTED_BY_CALLBACK, 0, Url, QString::fromUtf8(errbuf));
  else if (t.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
    r.Error = InterfaceText("Die Datei ist größer als die erlaubten %1 Bytes.", "The file is larger than the %1 bytes allowed.")
                  .arg(Options.MaxBytes) +
              (t.TooLarge ? QString() : CurlDetails(code, QString::fromUtf8(errbuf)));
  // libcurl's own clock may end the transfer a little before ours reads the
  // limit, so a time-out close to it counts as the limit.
  else if (code == CURLE_OPERATION_TIMEDOUT && Options.TotalTimeoutMs > 0 &&
           elapsed.elapsed() >= Options.TotalTimeoutMs * 19 / 20)
    r.Error = InterfaceText("Der Download dauerte länger als die erlaubten %1 Sekunden.",
                   "The download took longer than the %1 seconds allowed.")
                  .arg(QLocale().toString(Options.TotalTimeoutMs / 1000.0, 'g', 3)) +
              CurlDetails(code, QString::fromUtf8(errbuf));
  else if (t.WriteFailed)
    r.Error = file.ErrorText();
  else
    r.Error = DownloadErrorText(code, r.HttpStatus, Url, QString::fromUtf8(errbuf));
  // With TotalTimeoutMs 10000, a time-out after 9500 ms or more is shown as the 10 seconds
  // allowed; an earlier one, such as a stall, falls through to the general text.
  return r;
}
