#include "platform/core/Downloader.h"

#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"

#include <QElapsedTimer>
#include <QLocale>

#include <curl/curl.h>

#include <mutex>

namespace {

struct TTransfer {
  TSafeFile* File;
  const TDownloadOptions* Options;
  bool WriteFailed = false;
  bool Cancelled = false;
  bool TooLarge = false;
  qint64 Received = 0;
};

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

int ReportProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* t = static_cast<TTransfer*>(user);
  if (t->Options->Progress && !t->Options->Progress(qint64(done), qint64(total))) {
    t->Cancelled = true;
    return 1;
  }
  return 0;
}

QString Text(const char* German, const char* English) {
  return QString::fromUtf8(Language() == LanguageGerman ? German : English);
}

// The usual failures in the user's language; others in libcurl's words.
QString TransferError(CURLcode Code, const QString& Host, const char* Details) {
  switch (Code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return Text("Der Server %1 ist nicht bekannt.", "The server %1 is not known.").arg(Host);
    case CURLE_COULDNT_CONNECT:
      return Text("Keine Verbindung zum Server %1.", "No connection to the server %1.").arg(Host);
    case CURLE_OPERATION_TIMEDOUT:
      return Text("Der Server %1 antwortet nicht.", "The server %1 does not answer.").arg(Host);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return Text("Die Verbindung wurde vor dem Ende der Datei getrennt.",
                  "The connection was closed before the end of the file.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
      return Text("Die sichere Verbindung zum Server %1 kam nicht zustande.",
                  "The secure connection to the server %1 failed.").arg(Host);
    default:
      return QString::fromUtf8(Details[0] ? Details : curl_easy_strerror(Code));
  }
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

TDownloadResult DownloadFile(const QUrl& Url, const QString& TargetFile, const TDownloadOptions& Options) {
  TDownloadResult r;
  const QString scheme = Url.scheme().toLower();
  if (!Url.isValid() || Url.host().isEmpty() || (scheme != "http" && scheme != "https" && scheme != "ftp")) {
    r.Error = Text("Ungültige Adresse: %1", "Invalid address: %1").arg(Url.toDisplayString());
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
    r.Error = Text("Der Download konnte nicht gestartet werden.", "The download could not be started.");
    return r;
  }
  TTransfer t{&file, &Options};
  char errbuf[CURL_ERROR_SIZE] = {};
  const QByteArray url = Url.toEncoded();
  const QByteArray user = Options.UserName.toUtf8(), password = Options.Password.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, Options.ConnectTimeout);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, Options.StallTimeout);
  if (Options.TotalTimeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Options.TotalTimeoutMs);
  if (Options.MaxBytes > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Options.MaxBytes));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (!Options.UserName.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  QElapsedTimer elapsed;
  elapsed.start();
  const CURLcode code = curl_easy_perform(curl);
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
  if (t.Cancelled)
    r.Error = Text("Der Download wurde abgebrochen.", "The download was cancelled.");
  else if (t.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
    r.Error = Text("Die Datei ist größer als die erlaubten %1 Bytes.", "The file is larger than the %1 bytes allowed.")
                  .arg(Options.MaxBytes);
  // libcurl's own clock may end the transfer a little before ours reads the
  // limit, so a time-out close to it counts as the limit.
  else if (code == CURLE_OPERATION_TIMEDOUT && Options.TotalTimeoutMs > 0 &&
           elapsed.elapsed() >= Options.TotalTimeoutMs * 19 / 20)
    r.Error = Text("Der Download dauerte länger als die erlaubten %1 Sekunden.",
                   "The download took longer than the %1 seconds allowed.")
                  .arg(QLocale().toString(Options.TotalTimeoutMs / 1000.0, 'g', 3));
  else if (t.WriteFailed)
    r.Error = file.ErrorText();
  else if (code == CURLE_HTTP_RETURNED_ERROR)
    r.Error = Text("Der Server meldet den Fehler %1.", "The server reports error %1.").arg(r.HttpStatus);
  else
    r.Error = TransferError(code, Url.host(), errbuf);
  return r;
}
