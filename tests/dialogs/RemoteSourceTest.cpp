// The remote data source: addresses, local copies and downloads against HTTP
// and FTP servers that the tests start on 127.0.0.1 (no outside network).
#include "dialogs/DlgRemoteSetup.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A server script from tests/data serving a temporary folder; its first line
// of output names the port.
class TTestServer {
public:
  // Runs python3 on the script from the test data with the folder as its argument, then waits up
  // to 10 seconds each for the process to start and for its first output. The port is the last
  // space-separated word of the first line, so an output line such as "listening 8123" gives 8123.
  // A last word that is not a number gives 0, which makes Start return false. AWhy keeps the line
  // and any error output so a failed start can be explained.
  bool Start(const QString& AScript, const QString& AFolder, QString& AWhy) {
    FProcess.setProgram(QStringLiteral("/usr/bin/python3"));
    FProcess.setArguments({TestDataPath(AScript), AFolder});
    FProcess.start();
    // When the process never starts or never prints, its error stream is the only clue left.
    if (!FProcess.waitForStarted(10000) || !FProcess.waitForReadyRead(10000)) {
      AWhy = QString::fromUtf8(FProcess.readAllStandardError());
      return false;
    }
    const QString line = QString::fromUtf8(FProcess.readLine()).trimmed();
    Port = line.section(u' ', -1).toInt();
    AWhy = line + QString::fromUtf8(FProcess.readAllStandardError());
    return Port > 0;
  }
  // The server is a local of each test body, so it is killed before the fixture's temporary
  // folders go away. The 5-second wait lets the process end before the next test starts its own
  // server.
  ~TTestServer() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  int Port = 0;

private:
  QProcess FProcess;
};

// Tries to import pyftpdlib. Only a normal exit with code 0 counts, so a timeout or a missing
// interpreter also returns false and the FTP tests are skipped.
bool HaveFtpServerModule() {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An unreadable file yields "<missing>" instead of an empty array, so comparisons with "old copy"
// fail visibly.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class RemoteDownload : public ::testing::Test {
protected:
  // big.log is 300 * 1024 = 307200 bytes, three times the 100 * 1024 in Limits, which matches the
  // "larger than 100 KB" reason the tests expect.
  void SetUp() override {
    ASSERT_TRUE(Served.isValid() && Local.isValid());
    Serve("daten.log", "h\nh\n60\t1.5\n");
    Serve("big.log", QByteArray(300 * 1024, 'x'));
  }
  // An ASSERT in this void helper only leaves the helper, not the calling test.
  void Serve(const QString& name, const QByteArray& content) {
    QFile f(QDir(Served.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // The local copy as an earlier download left it.
  QString OldCopy() {
    // The copy lies in Local and is the download target. After every failing download the tests
    // check that it still reads "old copy".
    const QString path = Local.filePath("daten.log");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old copy");
    return path;
  }
  // Starts a server script on the served folder; the domain to ask it by.
  QString Start(TTestServer& AServer, const QString& AScript) {
    QString why;
    // gtest allows ASSERT only in void functions, so this helper uses EXPECT. The callers then
    // ASSERT_GT on the port themselves.
    EXPECT_TRUE(AServer.Start(AScript, Served.path(), why)) << why.toStdString();
    return QStringLiteral("127.0.0.1:%1").arg(AServer.Port);
  }
  TDownloadResult Get(const TRemoteSource& s, const QString& target) {
    // Uses DirectDownload as the transfer. CancelKeepsTheOldCopy passes its own wrapper instead.
    return DownloadRemoteFile(s, target, Limits, DirectDownload);
  }
  QTemporaryDir Served, Local;
  TRemoteLimits Limits{100 * 1024, 60, 5, 5};
};

}  // namespace

TEST(RemoteSource, UrlsAreBuiltFromTheirPartsAndOddServerNamesAreRefused) {
  struct TCase {
    bool Http;
    const char* Domain;
    const char* File;
    const char* Url;  // empty: refused
  };
  // Worked rows: " host " is trimmed and the backslash in "sub\x.log" becomes "/". Space, "?" and
  // "#" in a file name are percent-encoded. A domain carrying a path, user, query, fragment, or a
  // port of 0, 99999 or letters is refused, as are an empty part and a file that climbs out with
  // "..".
  const TCase cases[] = {
      {true, "daten.quenlark.example", "daten.log", "http://daten.quenlark.example/daten.log"},
      {false, "127.0.0.1:2121", "/logs/daten.log", "ftp://127.0.0.1:2121/logs/daten.log"},
      {true, "[::1]:8080", "a b?c#d.log", "http://[::1]:8080/a%20b%3Fc%23d.log"},
      {true, " host ", "sub\\x.log", "http://host/sub/x.log"},
      {true, "evil.example/x", "daten.log", ""},
      {true, "user@evil.example", "daten.log", ""},
      {true, "host?x", "daten.log", ""},
      {true, "host#x", "daten.log", ""},
      {true, "host:0", "daten.log", ""},
      {true, "host:99999", "daten.log", ""},
      {true, "host:abc", "daten.log", ""},
      {true, "", "daten.log", ""},
      {true, "host", "", ""},
      {true, "host", "../../etc/passwd", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Domain) + " " + c.File);
    QString why;
    // The fourth and fifth fields stay empty here. Elsewhere they carry a user name and a
    // password.
    const QUrl url = RemoteFileUrl({c.Http, QString::fromUtf8(c.Domain), QString::fromUtf8(c.File), {}, {}}, &why);
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.Url));
    // A refusal must come with a reason, and a reason must come only with a refusal.
    EXPECT_EQ(why.isEmpty(), url.isValid() && !url.isEmpty());
  }
}

TEST(RemoteSource, TheLocalCopyIsNamedByTheBaseNameOnly) {
  // Only the last path component is kept, and backslashes also count as separators. So
  // "logs\2024\daten.log" and "../../.profile" both land directly in the folder.
  const QString folder = RemoteLocalFolder();
  EXPECT_EQ(RemoteLocalFile("daten.log"), QDir(folder).filePath("daten.log"));
  EXPECT_EQ(RemoteLocalFile("../../.profile"), QDir(folder).filePath(".profile"));
  EXPECT_EQ(RemoteLocalFile("logs\\2024\\daten.log"), QDir(folder).filePath("daten.log"));
  EXPECT_EQ(RemoteLocalFile("/abs/path/x.txt"), QDir(folder).filePath("x.txt"));
  // A name that begins with ":" stays in the folder too (a path of its own for Qt).
  for (const char* colon : {":daten.log", "logs/::1..]m2"})
    EXPECT_EQ(QFileInfo(RemoteLocalFile(colon)).absolutePath(), QDir(folder).absolutePath()) << colon;
  // Names whose last component is empty, "." or ".." give an empty path.
  for (const char* bad : {"", "..", ".", "logs/", "a/.."}) EXPECT_TRUE(RemoteLocalFile(bad).isEmpty()) << bad;
}

TEST_F(RemoteDownload, OverHttp) {
  TTestServer http;
  const QString domain = Start(http, "update_server.py");
  ASSERT_GT(http.Port, 0);
  const QString target = OldCopy();

  struct TCase {
    const char* Name;
    const char* File;
    bool Ok;
    const char* Reason;  // part of the English reason
  };
  // The server must refuse these files outright, and none of them may touch the old copy.
  const TCase cases[] = {
      {"not found", "none.log", false, "404"},
      {"truncated", "truncated.bin", false, "closed before the end"},
      {"larger than the cap", "big.log", false, "larger than 100 KB"},
  };
  // Switches the interface language for this scope so the reasons can be matched as English text.
  TLanguageGuard english(LanguageEnglish);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDownloadResult r = Get({true, domain, QString::fromUtf8(c.File), {}, {}}, target);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains(QLatin1String(c.Reason))) << r.Error.toStdString();
    EXPECT_EQ(ReadAll(target), "old copy");
    // Only daten.log may remain, so a failed transfer leaves no partial file behind.
    EXPECT_EQ(QDir(Local.path()).entryList(QDir::Files), QStringList{"daten.log"});
  }
  // A transfer beyond the time limit is ended.
  Limits.TotalSeconds = -1;
  const TDownloadResult slow = Get({true, domain, QStringLiteral("daten.log"), {}, {}}, target);
  EXPECT_FALSE(slow.Ok);
  EXPECT_FALSE(slow.Cancelled);
  EXPECT_TRUE(slow.Error.contains(QLatin1String("takes longer than"))) << slow.Error.toStdString();
  EXPECT_EQ(ReadAll(target), "old copy");
  // Restored so the closing download runs under the normal 60-second limit.
  Limits.TotalSeconds = 60;

  const TDownloadResult ok = Get({true, domain, QStringLiteral("daten.log"), {}, {}}, target);
  EXPECT_TRUE(ok.Ok) << ok.Error.toStdString();
  EXPECT_EQ(ReadAll(target), "h\nh\n60\t1.5\n");
}

// A download whose file the disk refuses keeps the earlier copy and names the
// file and the cause.
TEST_F(RemoteDownload, ADiskThatRefusesTheFileKeepsTheOldCopy) {
  TTestServer http;
  const QString domain = Start(http, "update_server.py");
  ASSERT_GT(http.Port, 0);
  const QString target = OldCopy();
  TLanguageGuard english(LanguageEnglish);
  // Each write step fails in turn with ENOSPC, from creating the file up to the final rename.
  for (const TWriteStep step : {TWriteStep::Create, TWriteStep::Write, TWriteStep::Flush, TWriteStep::Sync,
                                TWriteStep::Rename}) {
    SCOPED_TRACE(int(step));
    // The hook returns the error number for the chosen step and 0 for every other step. The step
    // is captured by value.
    SetWriteFaultHook([=](TWriteStep s, const QString&) { return s == step ? ENOSPC : 0; });
    const TDownloadResult r = Get({true, domain, QStringLiteral("daten.log"), {}, {}}, target);
    // Cleared before the checks, so the fault cannot reach later iterations or tests.
    SetWriteFaultHook({});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, QStringLiteral("The file \"%1\" could not be written: No space left on device").arg(target));
    EXPECT_EQ(ReadAll(target), "old copy");
    // Hidden is included so a dot-named temporary file left behind would also be caught.
    EXPECT_EQ(QDir(Local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"daten.log"});
  }
}

TEST_F(RemoteDownload, ServerDown) {
  // Listening and then closing yields a local port that nothing listens on any more.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const int port = closed.serverPort();
  closed.close();
  const QString target = OldCopy();
  for (bool http : {true, false}) {
    // Both protocols are tried with a user name and a password against the dead port.
    const TDownloadResult r = Get({http, QStringLiteral("127.0.0.1:%1").arg(port), "daten.log", "u", "p"}, target);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(ReadAll(target), "old copy");
  }
}

TEST_F(RemoteDownload, CancelKeepsTheOldCopy) {
  TTestServer http;
  const QString domain = Start(http, "update_server.py");
  ASSERT_GT(http.Port, 0);
  const QString target = OldCopy();
  // The wrapper calls the real progress callback, so its own work still runs, but it always
  // answers false. DownloadRemoteFile must report that answer as Cancelled and keep the old copy.
  const TDownloadResult r = DownloadRemoteFile(
      {true, domain, "daten.log", {}, {}}, target, Limits,
      [](const QUrl& url, const QString& t, TDownloadOptions o) {
        auto inner = o.Progress;
        o.Progress = [inner](qint64 done, qint64 total) { return inner(done, total) && false; };
        return DownloadFile(url, t, o);
      });
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Cancelled);
  EXPECT_EQ(ReadAll(target), "old copy");
}

TEST_F(RemoteDownload, OverFtp) {
  if (!HaveFtpServerModule()) GTEST_SKIP() << "python3-pyftpdlib is not installed: no FTP server to test against";
  TTestServer ftp;
  const QString domain = Start(ftp, "ftp_server.py");
  ASSERT_GT(ftp.Port, 0);
  const QString target = OldCopy();
  struct TCase {
    const char* Name;
    const char* File;
    const char* Password;
    const char* Reason;  // part of the English reason
  };
  // An empty Reason matches any text, so for those rows only the non-empty error is checked.
  const TCase failing[] = {
      {"wrong password", "daten.log", "wrong", ""},
      {"not found", "none.log", "s3cret", ""},
      {"larger than the cap", "big.log", "s3cret", "larger than 100 KB"},
  };
  TLanguageGuard english(LanguageEnglish);
  for (const TCase& c : failing) {
    SCOPED_TRACE(c.Name);
    const TDownloadResult r = Get({false, domain, c.File, "tester", c.Password}, target);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_TRUE(r.Error.contains(QLatin1String(c.Reason))) << r.Error.toStdString();
    // The password given, right or wrong, must never appear in the message.
    EXPECT_FALSE(r.Error.contains(QLatin1String(c.Password))) << "the password shows in the message";
    EXPECT_EQ(ReadAll(target), "old copy");
  }
  const TDownloadResult ok = Get({false, domain, "daten.log", "tester", "s3cret"}, target);
  EXPECT_TRUE(ok.Ok) << ok.Error.toStdString();
  EXPECT_EQ(ReadAll(target), "h\nh\n60\t1.5\n");
}

// The usual failures are told in the interface language, with libcurl's own
// words after them.
TEST_F(RemoteDownload, FailuresAreToldInTheInterfaceLanguageWithLibcurlsWordsAfter) {
  TTestServer http, ftp;
  const QString httpDomain = Start(http, "update_server.py");
  const bool haveFtp = HaveFtpServerModule();
  // The FTP server is only started when pyftpdlib exists. Otherwise its cases are skipped in the
  // loop.
  const QString ftpDomain = haveFtp ? Start(ftp, "ftp_server.py") : QString();
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString closedDomain = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  struct TCase {
    const char* Name;
    bool Ftp;
    QString Domain;
    const char* File;
    const char* Password;
    const char* German;
    const char* Detail;  // part of libcurl's words
  };
  // The German prefixes end in "(" and every message must end in ")". So libcurl's words follow
  // the translated sentence in parentheses, and Detail, possibly empty, must appear among them.
  const TCase cases[] = {
      {"http file not found", false, httpDomain, "none.log", "",
       "Die Datei none.log gibt es auf dem Server 127.0.0.1 nicht. (", "404"},
      {"no connection", false, closedDomain, "daten.log", "", "Keine Verbindung zum Server 127.0.0.1. (", ""},
      {"ftp login refused", true, ftpDomain, "daten.log", "wrong", "Der Server 127.0.0.1 hat die Anmeldung abgelehnt.",
       "530"},
      {"ftp file not found", true, ftpDomain, "none.log", "s3cret",
       "Die Datei none.log gibt es auf dem Server 127.0.0.1 nicht. (", ""},
  };
  TLanguageGuard german(LanguageGerman);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Ftp && !haveFtp) continue;
    // The Http flag is the opposite of c.Ftp. The target x.log does not exist beforehand.
    const TDownloadResult r = Get({!c.Ftp, c.Domain, c.File, "tester", c.Password}, Local.filePath("x.log"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.startsWith(QString::fromUtf8(c.German))) << r.Error.toStdString();
    EXPECT_TRUE(r.Error.endsWith(u')')) << r.Error.toStdString();
    EXPECT_TRUE(r.Error.contains(QLatin1String(c.Detail))) << r.Error.toStdString();
  }
}

TEST(RemoteMapping, ColumnCellsAreCheckedInTheDialogsOrder) {
  using C = std::array<QString, ColumnMappingCount>;
  struct TCase {
    const char* Name;
    C Cells;
    TMappingProblem Problem;
  };
  // Cell order, from the rows: 0 timestamp, 1 date, 2 time, then value columns. Numbers start at
  // 1, and an empty cell or -1 means none; " 3 " is accepted after trimming. The last row shows
  // order: 3 and 3 appear before the 0, yet the bad column is reported, so every number is checked
  // before duplicates are sought.
  const TCase cases[] = {
      {"timestamp and values", {"1", "", "", "-1", "2", "3", "4", "5"}, mpNone},
      {"date and time", {"", "1", "2", "", " 3 ", "", "", ""}, mpNone},
      {"zero", {"1", "", "", "0", "", "", "", ""}, mpBadColumn},
      {"below -1", {"1", "", "", "-2", "", "", "", ""}, mpBadColumn},
      {"no number", {"1", "", "", "x", "", "", "", ""}, mpBadColumn},
      {"fraction", {"1", "", "", "2.5", "", "", "", ""}, mpBadColumn},
      {"twice", {"1", "", "", "2", "2", "", "", ""}, mpDuplicate},
      {"timestamp and date", {"1", "2", "", "", "", "", "", ""}, mpTimeTwice},
      {"timestamp and time", {"1", "", "3", "", "", "", "", ""}, mpTimeTwice},
      {"date without time", {"", "2", "", "", "", "", "", ""}, mpNoTime},
      {"no time at all", {"", "", "", "1", "", "", "", ""}, mpNoTime},
      {"zero before a duplicate", {"1", "", "", "3", "3", "0", "", ""}, mpBadColumn},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::array<int, ColumnMappingCount> cols{};
    // Filled with 99 so any write by a refused check shows up.
    cols.fill(99);
    EXPECT_EQ(CheckMappingColumns(c.Cells, cols), c.Problem);
    if (c.Problem != mpNone) {
      EXPECT_EQ(cols[0], 99) << "columns changed by a refused check";
    }
  }
  std::array<int, ColumnMappingCount> cols{};
  ASSERT_EQ(CheckMappingColumns({"1", "", "", "-1", "2", "3", "4", "5"}, cols), mpNone);
  // Worked example: "1" becomes 0, "" and "-1" become -1, and "2" to "5" become 1 to 4, turning
  // 1-based input into 0-based columns.
  EXPECT_EQ(cols, (std::array<int, ColumnMappingCount>{0, -1, -1, -1, 1, 2, 3, 4}));
  TLanguageGuard german(LanguageGerman);
  // The problem texts are checked in German, the other interface language.
  EXPECT_EQ(MappingProblemText(mpBadColumn),
            QString::fromUtf8("Ungültige Spaltenangabe. Die Spaltennumerierung beginnt mit 1. Bitte überprüfen Sie "
                              "die Angaben."));
  EXPECT_EQ(MappingProblemText(mpTimeTwice),
            QString::fromUtf8("Die Zeitangabe kann nur einmal importiert werden!\nEntfernen Sie die Spaltenangabe "
                              "entweder bei Zeitstempel (UTC) oder bei Datum und Uhrzeit"));
}
