// What a failed download tells the user: the usual failures in the interface
// language, each followed by libcurl's own words.
#include "platform/core/Downloader.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

// Runs every case in both languages. The text must open with the translated sentence for that
// failure and close with libcurl's error buffer in parentheses, so anything between them, such as
// a hint, is left free.
TEST(DownloadErrorText, UsualFailuresSpeakTheInterfaceLanguageAndKeepLibcurlsWords) {
  // One failure: the libcurl code, the HTTP status (0 where the code is not an HTTP one) and the
  // expected opening sentence in each language.
  struct TCase {
    const char* Name;
    int Code;
    long Status;
    const char* Details;  // libcurl's error buffer
    const char* German;
    const char* English;
  };
  // Three cases share CURLE_HTTP_RETURNED_ERROR and differ only by status. 401 reads as a refused
  // login like CURLE_LOGIN_DENIED, 404 reads as a missing file like CURLE_REMOTE_FILE_NOT_FOUND,
  // and 503 falls through to a sentence naming the status. CURLE_SEND_ERROR stands for codes with
  // no sentence of their own.
  const TCase cases[] = {
      {"host not found", CURLE_COULDNT_RESOLVE_HOST, 0, "Could not resolve host: daten.example",
       "Der Server daten.example ist nicht bekannt.", "The server daten.example is not known."},
      {"refused", CURLE_COULDNT_CONNECT, 0, "Failed to connect to daten.example port 21: Connection refused",
       "Keine Verbindung zum Server daten.example.", "No connection to the server daten.example."},
      {"time-out", CURLE_OPERATION_TIMEDOUT, 0, "Connection timed out after 15001 milliseconds",
       "Der Server daten.example antwortet nicht.", "The server daten.example does not answer."},
      {"ftp login refused", CURLE_LOGIN_DENIED, 0, "Access denied: 530",
       "Der Server daten.example hat die Anmeldung abgelehnt.", "The server daten.example refused the login."},
      {"http login refused", CURLE_HTTP_RETURNED_ERROR, 401, "The requested URL returned error: 401",
       "Der Server daten.example hat die Anmeldung abgelehnt.", "The server daten.example refused the login."},
      {"access refused", CURLE_REMOTE_ACCESS_DENIED, 0, "Access denied: 550",
       "Der Server daten.example verweigert den Zugriff auf die Datei daten.log.",
       "The server daten.example refuses access to the file daten.log."},
      {"ftp file not found", CURLE_REMOTE_FILE_NOT_FOUND, 0, "Given file does not exist",
       "Die Datei daten.log gibt es auf dem Server daten.example nicht.",
       "The file daten.log does not exist on the server daten.example."},
      {"http file not found", CURLE_HTTP_RETURNED_ERROR, 404, "The requested URL returned error: 404",
       "Die Datei daten.log gibt es auf dem Server daten.example nicht.",
       "The file daten.log does not exist on the server daten.example."},
      {"other http error", CURLE_HTTP_RETURNED_ERROR, 503, "The requested URL returned error: 503",
       "Der Server meldet den Fehler 503.", "The server reports error 503."},
      {"too large", CURLE_FILESIZE_EXCEEDED, 0, "Maximum file size exceeded", "Die Datei ist größer als erlaubt.",
       "The file is larger than allowed."},
      {"cancelled", CURLE_ABORTED_BY_CALLBACK, 0, "Callback aborted", "Der Download wurde abgebrochen.",
       "The download was cancelled."},
      {"anything else", CURLE_SEND_ERROR, 0, "Failed sending data to the peer",
       "Die Übertragung von daten.example ist fehlgeschlagen.", "The transfer from daten.example failed."},
  };
  // The server name in the sentences comes from the URL's host and the file name from its last
  // path segment, so daten.example and daten.log appear while logs does not.
  const QUrl url(QStringLiteral("ftp://daten.example/logs/daten.log"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString details = QString::fromUtf8(c.Details);
    // Details "Access denied: 530" give the required ending " (Access denied: 530)".
    const QString after = QStringLiteral(" (%1)").arg(details);
    for (int language : {LanguageGerman, LanguageEnglish}) {
      TLanguageGuard guard(language);
      const QString text = DownloadErrorText(c.Code, c.Status, url, details);
      const QString ours = QString::fromUtf8(language == LanguageGerman ? c.German : c.English);
      EXPECT_TRUE(text.startsWith(ours)) << text.toStdString();
      EXPECT_TRUE(text.endsWith(after)) << text.toStdString();
    }
  }
}

// Where the error buffer is empty, the parentheses hold curl_easy_strerror's text for the code
// instead. The whole message is compared here, so this test also fixes the login hint after the
// sentence and shows that the host appears without its port 2121.
TEST(DownloadErrorText, WithoutAnErrorBufferLibcurlsTextForTheCodeFollows) {
  TLanguageGuard german(LanguageGerman);
  const QString text =
      DownloadErrorText(CURLE_LOGIN_DENIED, 0, QUrl(QStringLiteral("ftp://127.0.0.1:2121/daten.log")), QString());
  EXPECT_EQ(text, QStringLiteral("Der Server 127.0.0.1 hat die Anmeldung abgelehnt. Prüfen Sie Benutzername und "
                                 "Passwort. (%1)")
                      .arg(QString::fromUtf8(curl_easy_strerror(CURLE_LOGIN_DENIED))));
}
