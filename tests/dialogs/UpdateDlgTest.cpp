// The version information and the web update, end to end against a small HTTP
// server on 127.0.0.1 that the test starts (no outside network).
#include "dialogs/ApplicationVersionHelper.h"
#include "dialogs/UpdateDlg.h"
#include "dialogs/VersionInfo.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Builds version data in memory instead of reading it from a file. StringToVersion packs the text,
// and one translation pair is listed. Its hex digits also form the "040704e4" prefix of the
// ProductName key, so a lookup through the first translation finds the product name.
TVersionData Version(const QString& text, const QString& product = QStringLiteral("DWQ")) {
  TVersionData d;
  d.FileVersion = TVersionInfo::StringToVersion(text);
  d.Translations = {{0x0407, 0x04e4}};
  d.Strings = {{QStringLiteral("040704e4\\ProductName"), product}};
  return d;
}

// One product entry with one release, as the maker's file lists it.
QByteArray Webinfo(const QString& release, const QString& news = QString(), const QString& product = "DWQ") {
  // %1 takes the release elements, %2 the news placed before Products, and %3 the product name. An
  // "Other" product with the higher release 2.9.9 comes first. A check that took the first product
  // or the highest release, instead of matching the name, would therefore get the wrong state.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Webinfo>%2\n<Products>"
             "<Product><Name>Other</Name><Release><Mainversion>2</Mainversion><Minversion>9</Minversion>"
             "<Build>9</Build></Release></Product>"
             "<Product><Name>%3</Name>%1</Product></Products></Webinfo>")
      .arg(release, news, product)
      .toUtf8();
}

// After .arg(main) fills %1, the three-string arg fills the lowest remaining markers %2, %3 and
// %4. Minor and build are strings so that tests can serve words, padded text or over-long numbers.
// Example: Release(2, "0", "3") gives Mainversion 2, Minversion 0 and Build 3.
QString Release(int main, const QString& minor, const QString& build, const QString& extra = QString()) {
  return QStringLiteral("<Release><Mainversion>%1</Mainversion><Minversion>%2</Minversion><Build>%3</Build>%4</Release>")
      .arg(main)
      .arg(minor, build, extra);
}

// Elements nested `levels` deep, each holding the next; the innermost holds text.
QByteArray Nested(int levels, bool closed = true) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += QByteArray("<a>").repeated(levels) + "1";
  if (closed) xml += QByteArray("</a>").repeated(levels);
  return xml;
}

// Each test gets three temporary folders and a local HTTP server process. Served holds what the
// server sends, Target receives installers and Info keeps the downloaded update information.
class UpdateCheck : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Served.isValid() && Target.isValid() && Info.isValid());
    QDir(Served.path()).mkpath("webinfo");
    QDir(Served.path()).mkpath("files");
    // The helper script serves the Served folder. Its first output line names the port it bound,
    // and that line is read back so the dialog knows where to ask.
    Server.setProgram(QStringLiteral("/usr/bin/python3"));
    Server.setArguments({TestDataPath("update_server.py"), Served.path()});
    Server.start();
    ASSERT_TRUE(Server.waitForStarted(10000));
    ASSERT_TRUE(Server.waitForReadyRead(10000));
    const QString line = QString::fromUtf8(Server.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("Serving HTTP on 127.0.0.1 port ")) << line.toStdString();
    // The port is the line's last space-separated field, so "... port 8123" gives 8123. toInt
    // returns 0 for anything else, which the next check rejects.
    Port = line.section(' ', -1).toInt();
    ASSERT_GT(Port, 0);
  }
  void TearDown() override {
    Server.kill();
    Server.waitForFinished(5000);
    // Some tests switch to English. German is set again because the expected panel texts of the
    // other tests are German.
    SetLanguage(LanguageGerman);
  }

  // Writes a file under Served, so the next request for that relative path answers with this
  // content. The webinfo and files folders must exist already, which SetUp ensures.
  void Serve(const QString& path, const QByteArray& content) {
    QFile f(QDir(Served.path()).filePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }

  // A dialog of the running version `version` that asks our server.
  std::unique_ptr<TUpdateDialog> Dialog(const QString& version = QStringLiteral("2.0.2.0")) {
    // Scheme, Host and Dir point to the local server and the Info folder. The folder picker, the
    // administrator query and the URL opener are lambdas, so no window, system query or browser is
    // involved. URLs the dialog would open are collected in Opened instead.
    auto d = std::make_unique<TUpdateDialog>(TVersionInfo(Version(version)), nullptr);
    d->Scheme = QStringLiteral("http");
    d->Host = QStringLiteral("127.0.0.1:%1").arg(Port);
    d->Dir = Info.path();
    d->OnPickFolder = [this](const QString&) { return Target.path(); };
    d->OnIsAdministrator = [this] { return Administrator; };
    d->OnOpenUrl = [this](const QUrl& u) { Opened << u.toString(); };
    return d;
  }

  // Administrator is what the dialog's administrator query answers. Messages collects the prompts
  // raised during a test, read back through Rec.Entries.
  QTemporaryDir Served, Target, Info;
  QProcess Server;
  int Port = 0;
  bool Administrator = true;
  QStringList Opened;
  TPromptsGuard Messages;
};

}  // namespace

TEST(VersionInfo, PartsAndStrings) {
  EXPECT_EQ(TVersionInfo::StringToVersion("2.0.2.0"), 0x0002000000020000ull);
  EXPECT_EQ(TVersionInfo::StringToVersion("1.2"), 0x0001000200000000ull);
  EXPECT_EQ(TVersionInfo::VersionToString(0x0002000100030004ull), QStringLiteral("2.1.3.4"));
  const TFileVersionParts p = SplitFileVersion(0x0002000100030004ull);
  EXPECT_EQ(std::tuple(p.Main, p.Minor, p.Release, p.Build), std::tuple(2, 1, 3, 4));

  const TVersionInfo v(Version("2.0.2.0"));
  EXPECT_TRUE(v.Valid());
  // Index 0 selects the first translation, and the overload taking the language and codepage
  // reaches the same string. A missing key gives an empty string, while an index past the
  // translation list throws.
  EXPECT_EQ(v.GetString("ProductName", 0), QStringLiteral("DWQ"));
  EXPECT_EQ(v.GetString("ProductName", uint16_t(0x0407), uint16_t(0x04e4)), QStringLiteral("DWQ"));
  EXPECT_EQ(v.GetString("CompanyName", 0), QString());
  EXPECT_EQ(v.LanguageName(0), QStringLiteral("German"));
  try {
    v.GetString("ProductName", 1);
    ADD_FAILURE() << "index 1 accepted";
  } catch (const EDwqError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Listenindex außerhalb des gültigen Bereichs (1)"));
  }

  // Another file has no version information here; the running program has the build's.
  const TVersionInfo other(TestDataPath("update_server.py"));
  // A plain script has no version information, so FileVersion is 0. GetString then returns empty
  // even for index 5, without the range error seen above.
  EXPECT_FALSE(other.Valid());
  EXPECT_EQ(other.FileVersion(), 0u);
  EXPECT_EQ(other.GetString("ProductName", 5), QString());
  // The test binary itself carries the build's version data. It must equal ApplicationVersionInfo
  // and have main version 2.
  const TVersionInfo self(QCoreApplication::applicationFilePath());
  ASSERT_TRUE(self.Valid());
  EXPECT_EQ(self.FileVersion(), ApplicationVersionInfo().FileVersion());
  EXPECT_EQ(SplitFileVersion(self.FileVersion()).Main, 2);
  EXPECT_EQ(self.GetString("ProductName"), QStringLiteral("DWQ"));
}

// A file of update information that cannot be opened is named with the
// system's reason in the interface language.
TEST(UpdateInformation, AFileThatCannotBeOpenedSaysWhyInTheInterfaceLanguage) {
  QTemporaryDir dir;
  // The name lies inside a fresh temporary folder, so the file never exists. Each case sets the
  // interface language through a guard, and the system's reason must come in that language too.
  const QString missing = dir.filePath(QStringLiteral("webinfo.xml"));
  const struct {
    int Language;
    const char* Expected;
  } cases[] = {
      {LanguageGerman, "Die Datei „%1“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden"},
      {LanguageEnglish, "The file \"%1\" cannot be opened: No such file or directory"},
  };
  for (const auto& c : cases) {
    TLanguageGuard lg(c.Language);
    QDomDocument doc;
    try {
      LoadUpdateInformation(missing, doc);
      ADD_FAILURE() << "read";
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Expected).arg(missing));
    }
  }
}

TEST(UpdateInformation, DeeplyNestedFilesAreRefusedBeforeADocumentIsBuilt) {
  const struct {
    const char* name;
    QByteArray file;
    bool read;
  } cases[] = {
      {"the maker's layout", Webinfo(Release(2, "0", "3"), "<News><Message>m</Message></News>"), true},
      {"as deep as allowed", Nested(MaxUpdateInformationDepth), true},
      {"one level deeper", Nested(MaxUpdateInformationDepth + 1), false},
      // Under the download's cap of 1 MiB, and deep enough to overflow the
      // stack of a document built by recursion.
      {"149,000 levels", Nested(149000), false},
      {"149,000 levels never closed", Nested(149000, false), false},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases reuse one file name; Truncate drops a previous case's longer content.
    const QString name = dir.filePath(QStringLiteral("webinfo.xml"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.file);
    f.close();
    QDomDocument doc;
    if (c.read) {
      EXPECT_NO_THROW(LoadUpdateInformation(name, doc));
      EXPECT_FALSE(doc.documentElement().isNull());
      continue;
    }
    try {
      LoadUpdateInformation(name, doc);
      ADD_FAILURE() << "read";
    } catch (const EDwqError& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Zeile 2, Spalte "))) << e.Message().toStdString();
      // The message names MaxUpdateInformationDepth. The "as deep as allowed" case shows that
      // exactly that many levels still load.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("tiefer als %1 Ebenen").arg(MaxUpdateInformationDepth)));
    }
    // A refused file leaves doc without a root element, so the depth check runs before any
    // document content is kept.
    EXPECT_TRUE(doc.documentElement().isNull());
  }
}

// The server's Build is compared with the running release; the running build
// number takes no part.
TEST_F(UpdateCheck, ComparesTheServerReleaseWithTheRunningVersion) {
  struct TCase {
    const char* Running;
    const char* Minor;
    const char* Build;
    TUpdateDialog::TState Expected;
  } cases[] = {
      {"2.0.2.0", "0", "3", TUpdateDialog::usNewer},     {"2.0.2.0", "0", "2", TUpdateDialog::usUpToDate},
      {"2.0.2.0", "1", "0", TUpdateDialog::usNewer},     {"2.1.0.0", "0", "9", TUpdateDialog::usUpToDate},
      {"2.0.2.7", "0", "2", TUpdateDialog::usUpToDate},  {"2.0.2.0", " 0 ", "\n3\n", TUpdateDialog::usNewer},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Running) + " vs 2." + c.Minor + "." + c.Build);
    // Serve overwrites the same file for each case, and every case builds a fresh dialog for its
    // running version.
    Serve("webinfo/webinfo.xml", Webinfo(Release(2, c.Minor, c.Build)));
    auto d = Dialog(c.Running);
    d->AdvPanel1AnchorClick("updateinfo");
    EXPECT_EQ(d->State(), c.Expected);
  }
}

TEST_F(UpdateCheck, NewerReleaseFoundAndItsInstallerDownloaded) {
  // The 300000 bytes follow the pattern i*7, wrapping in a char. A shortened, shifted or reordered
  // copy therefore compares unequal, which a block of one value would not show.
  QByteArray installer(300000, '\0');
  for (int i = 0; i < installer.size(); ++i) installer[i] = char(i * 7);
  Serve("files/DWQ-Setup.exe", installer);
  // DownloadURL has no scheme, Description carries escaped markup and Instructions holds a
  // newline.
  Serve("webinfo/webinfo.xml",
        Webinfo(Release(2, "0", "3",
                        QStringLiteral("<DownloadURL>127.0.0.1:%1/files/DWQ-Setup.exe</DownloadURL>"
                                       "<Description>Neu: &lt;b&gt;Rb&lt;/b&gt; &amp; mehr</Description>"
                                       "<Instructions>Setup starten\nund folgen</Instructions>")
                            .arg(Port))));
  Administrator = false;
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");
  ASSERT_EQ(d->State(), TUpdateDialog::usNewer);
  // The XML reader decodes the entities, and the panel escapes them again, so "<b>Rb</b>" shows as
  // text instead of bold. The newline of the instructions becomes <BR>, and both versions show
  // three parts.
  EXPECT_EQ(d->PanelInfo->text(),
            QStringLiteral("<span style=\"font-size:9pt\">Ihre Programmversion:<BR><B>DWQ 2.0.2</B><BR><BR>"
                           "Version auf dem Server:<BR><B>DWQ 2.0.3</B><BR>Neu: &lt;b&gt;Rb&lt;/b&gt; &amp; mehr"
                           "<BR><A href=\"downloadupdate\">Jetzt herunterladen</A><BR><BR>Installationsanweisung:"
                           "<BR>Setup starten<BR>und folgen</span>"));
  // With Administrator false and a newer release, the administrator panel is shown.
  EXPECT_FALSE(d->PanelAdmin->isHidden());
  // A successful check keeps its copy of the update information in Info.
  EXPECT_TRUE(QFile::exists(QDir(Info.path()).filePath("webinfo.xml")));

  // The folder picker returns Target, so the installer is saved there under the last part of its
  // URL.
  d->PanelInfoAnchorClick("downloadupdate");
  ASSERT_TRUE(d->LastDownload().Ok) << d->LastDownload().Error.toStdString();
  QFile f(QDir(Target.path()).filePath("DWQ-Setup.exe"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), installer);
  // The saved installer must not carry an owner or user execute permission.
  EXPECT_FALSE(f.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeUser));
  EXPECT_TRUE(Messages.Rec.Entries.empty());

  // An administrator is not warned.
  Administrator = true;
  // The administrator panel is worked out again on every check instead of kept from the previous
  // one.
  d->AdvPanel1AnchorClick("updateinfo");
  EXPECT_TRUE(d->PanelAdmin->isHidden());
}

TEST_F(UpdateCheck, UpToDateAndNotFoundTexts) {
  Serve("webinfo/webinfo.xml", Webinfo(Release(2, "0", "2")));
  Administrator = false;
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");
  EXPECT_EQ(d->PanelInfo->text(),
            QStringLiteral("<span style=\"font-size:9pt\">Ihre Programmversion:<BR><B>DWQ 2.0.2</B><BR><BR>"
                           "Version auf dem Server:<BR><B>DWQ 2.0.2</B><BR><BR>Kein Update notwendig!</span>"));
  // Up to date with Administrator false still hides the panel, because it accompanies a newer
  // release and not an up-to-date one.
  EXPECT_TRUE(d->PanelAdmin->isHidden());
  d->PanelInfoAnchorClick("downloadupdate");  // no link in this state
  // Target stays empty, showing that the anchor did nothing in this state.
  EXPECT_TRUE(QDir(Target.path()).isEmpty());

  // The product only under another main version; then another product name.
  for (const QByteArray& file : {Webinfo(Release(3, "0", "9")), Webinfo(Release(2, "0", "9"), {}, "DWQ Pro")}) {
    Serve("webinfo/webinfo.xml", file);
    d->AdvPanel1AnchorClick("updateinfo");
    EXPECT_EQ(d->State(), TUpdateDialog::usNotFound);
    // The not-found text shows the running version with "V. " and all four parts, unlike the
    // three-part form used after a comparison.
    EXPECT_EQ(d->PanelInfo->text(),
              QStringLiteral("<span style=\"font-size:9pt\">Ihre Programmversion:<BR><B>DWQ V. 2.0.2.0</B><BR><BR>"
                             "Kein Updateinformationen zu dieser Programmversion auf dem Server vorhanden.</span>"));
  }
}

// A missing file (404) and a server that does not answer both say the download
// failed; a copy from an earlier check is not overwritten by an error page.
TEST_F(UpdateCheck, ServerErrorsSayTheDownloadFailed) {
  // An earlier copy sits in Info before the check.
  QFile old(QDir(Info.path()).filePath("webinfo.xml"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("earlier copy");
  old.close();
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");  // nothing served: 404
  EXPECT_EQ(d->State(), TUpdateDialog::usDownloadFailed);
  EXPECT_TRUE(d->PanelInfo->text().contains("Download der Updateinformationen fehlgeschlagen.<BR>"));
  EXPECT_TRUE(d->PanelInfo->text().contains("404"));
  // After the 404 the earlier copy still holds its old bytes.
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("earlier copy"));

  QTcpServer closed;  // a port that nobody serves once it is closed again
  // listen without a port takes a free one from the system. Closing it right away leaves a port
  // where connections are refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  d->Host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  // A valid file is served meanwhile, so the failure can only come from the connection.
  Serve("webinfo/webinfo.xml", Webinfo(Release(2, "0", "3")));
  d->AdvPanel1AnchorClick("updateinfo");
  EXPECT_EQ(d->State(), TUpdateDialog::usDownloadFailed);
  EXPECT_TRUE(d->PanelInfo->text().contains("<BR>Keine Verbindung zum Server 127.0.0.1.")) << d->PanelInfo->text().toStdString();
  // The news panel stays hidden when the download fails.
  EXPECT_TRUE(d->PanelNews->isHidden());
}

// A damaged file or a version that is no number gives a message in the panel,
// never an exception.
TEST_F(UpdateCheck, DamagedUpdateInformationIsReported) {
  // Cut-off XML, an empty file and eight binary bytes fail in the XML reader with a line number.
  // The binary case passes its length explicitly because of the embedded zero bytes. A word, a
  // decimal, an eleven-digit number and a Roman numeral fail as numbers, and the message names the
  // field. Deep nesting fails with the depth message.
  struct TCase {
    QByteArray File;
    const char* Detail;
  } cases[] = {
      {QByteArray("<Webinfo><Products><Product><Name>DWQ</Name>"), "Zeile"},
      {QByteArray(), "Zeile"},
      {QByteArray("\xff\xfe\x00<\x00x\x01\x02", 8), "Zeile"},
      {Webinfo(Release(2, "zwei", "3")), "Minversion = 'zwei'"},
      {Webinfo(Release(2, "0", "3.5")), "Build = '3.5'"},
      {Webinfo(Release(2, "0", "99999999999")), "Build"},
      {Webinfo(QStringLiteral("<Release><Mainversion>II</Mainversion></Release>")), "Mainversion"},
      {Nested(149000), "verschachtelt"},
  };
  // One dialog serves every case, so each check must set usBadFile and its panel text afresh.
  auto d = Dialog();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Detail);
    Serve("webinfo/webinfo.xml", c.File);
    EXPECT_NO_THROW(d->AdvPanel1AnchorClick("updateinfo"));
    EXPECT_EQ(d->State(), TUpdateDialog::usBadFile);
    EXPECT_TRUE(d->PanelInfo->text().contains("Die Updateinformationen vom Server sind fehlerhaft.<BR>"));
    EXPECT_TRUE(d->PanelInfo->text().contains(c.Detail)) << d->PanelInfo->text().toStdString();
  }
}

TEST_F(UpdateCheck, TruncatedInstallerLeavesNoFileUnderItsName) {
  // This DownloadURL carries the http scheme. The expected message shows that the server ends the
  // connection before the file is complete.
  Serve("webinfo/webinfo.xml",
        Webinfo(Release(2, "1", "0",
                        QStringLiteral("<DownloadURL>http://127.0.0.1:%1/files/truncated.bin</DownloadURL>").arg(Port))));
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");
  ASSERT_EQ(d->State(), TUpdateDialog::usNewer);
  d->PanelInfoAnchorClick("downloadupdate");
  EXPECT_FALSE(d->LastDownload().Ok);
  // No part of the broken download remains in Target under any name. The listing is printed if the
  // check fails.
  EXPECT_TRUE(QDir(Target.path()).isEmpty()) << QDir(Target.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(", ").toStdString();
  // Exactly one prompt, an error, reports the broken connection.
  ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
  EXPECT_EQ(Messages.Rec.Entries[0].Type, mtError);
  EXPECT_EQ(Messages.Rec.Entries[0].Text, QStringLiteral("Die Verbindung wurde vor dem Ende der Datei getrennt."));
}

// The installer keeps only the last part of its address as its name; an
// address without a file name is refused before anything is asked.
TEST_F(UpdateCheck, InstallerNameIsTheAddressesLastPart) {
  // A "../" inside the path is resolved, and the file still downloads as setup.bin.
  // Percent-encoded dots and slash are refused, a path ending in "/" has no file name, and an
  // address without a host is refused. Each refusal raises one prompt and saves nothing.
  Serve("files/setup.bin", "setup");
  struct TCase {
    QString Url;
    bool Downloads;
  } cases[] = {
      {QStringLiteral("127.0.0.1:%1/files/../files/setup.bin").arg(Port), true},
      {QStringLiteral("127.0.0.1:%1/files/%2e%2e%2fsetup.bin").arg(Port), false},
      {QStringLiteral("127.0.0.1:%1/files/").arg(Port), false},
      {QStringLiteral("/files/setup.bin"), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Url.toStdString());
    // Prompts are cleared so that each case counts only its own.
    Messages.Rec.Clear();
    Serve("webinfo/webinfo.xml",
          Webinfo(Release(2, "1", "0", QStringLiteral("<DownloadURL>%1</DownloadURL>").arg(c.Url))));
    auto d = Dialog();
    d->AdvPanel1AnchorClick("updateinfo");
    ASSERT_EQ(d->State(), TUpdateDialog::usNewer);
    d->PanelInfoAnchorClick("downloadupdate");
    EXPECT_EQ(QDir(Target.path()).entryList(QDir::Files), c.Downloads ? QStringList{"setup.bin"} : QStringList{});
    EXPECT_EQ(Messages.Rec.Entries.size(), c.Downloads ? 0u : 1u);
    // Removing the download keeps the next case's listing check independent.
    QFile::remove(QDir(Target.path()).filePath("setup.bin"));
  }
  // The served file still exists, so no download wrote or removed anything outside Target.
  EXPECT_TRUE(QDir(Served.path()).exists("files/setup.bin"));

  // A name that begins with ":" is saved in the folder picked too.
  Serve("files/:setup.bin", "setup");
  Serve("webinfo/webinfo.xml", Webinfo(Release(
                                   2, "1", "0", QStringLiteral("<DownloadURL>127.0.0.1:%1/files/:setup.bin</DownloadURL>").arg(Port))));
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");
  ASSERT_EQ(d->State(), TUpdateDialog::usNewer);
  d->PanelInfoAnchorClick("downloadupdate");
  // Qt reads paths beginning with ":" as resource paths. The name is still written as a plain file
  // in Target.
  EXPECT_EQ(QDir(Target.path()).entryList(QDir::Files), QStringList{":setup.bin"});
}

TEST_F(UpdateCheck, NewsItemsWithTheirLinks) {
  // There are two news items. The second message is escaped markup, and neither URL has a scheme.
  Serve("webinfo/webinfo.xml",
        Webinfo(Release(2, "0", "2"),
                "<News><Message>Schulung am 5.3.</Message><FurtherInfoURL>www.example.org/a</FurtherInfoURL></News>"
                "<News><Message>&lt;img src=x&gt;</Message><FurtherInfoURL>www.example.org/b?x=1</FurtherInfoURL>"
                "</News>"));
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");
  ASSERT_EQ(d->NewsList().size(), 2u);
  EXPECT_FALSE(d->PanelNews->isHidden());
  // Each item's link anchor is its index in the news list. The message is escaped again, so the
  // img tag shows as text.
  EXPECT_EQ(d->PanelNews->text(),
            QStringLiteral("<span style=\"font-size:9pt\"><b>Allgemeine Informationen</b>"
                           "<BR>Schulung am 5.3. <A href=\"0\">Mehr...</A>"
                           "<BR>&lt;img src=x&gt; <A href=\"1\">Mehr...</A></span>"));
  for (const char* anchor : {"1", "2", "-1", "", "x", "updateinfo"}) d->PanelNewsAnchorClick(anchor);
  EXPECT_EQ(Opened, QStringList{"http://www.example.org/b?x=1"});

  SwitchLanguage(LanguageEnglish);
  // processEvents lets the language change reach the dialog. It rebuilds every panel, news
  // included, from the data of the last check without fetching again.
  QCoreApplication::processEvents();
  EXPECT_TRUE(d->PanelNews->text().contains("<b>General information</b>"));
  EXPECT_TRUE(d->PanelNews->text().contains("<A href=\"1\">More...</A>"));
  EXPECT_TRUE(d->PanelInfo->text().contains("Version on the server:"));
  EXPECT_TRUE(d->AdvPanel1->text().contains("<A href=\"updateinfo\">Check for updates</A>"));
  // German is set back for the rest of this test.
  SwitchLanguage(LanguageGerman);
  QCoreApplication::processEvents();

  // A later file without news hides the panel again.
  Serve("webinfo/webinfo.xml", Webinfo(Release(2, "0", "2")));
  d->AdvPanel1AnchorClick("updateinfo");
  // Each check replaces NewsList instead of appending to it.
  EXPECT_TRUE(d->NewsList().empty());
  EXPECT_TRUE(d->PanelNews->isHidden());
}

TEST_F(UpdateCheck, StartTextsAndOtherAnchors) {
  auto d = Dialog();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Quenlark Software Update"));
  EXPECT_EQ(d->CurVersion(), QStringLiteral("DWQ V. 2.0.2.0"));
  EXPECT_EQ(d->PanelInfo->text(),
            QStringLiteral("<span style=\"font-size:9pt\">Ihre Programmversion:<BR><B>DWQ 2.0.2.0</B></span>"));
  EXPECT_TRUE(d->PanelAdmin->isHidden());
  EXPECT_TRUE(d->PanelNews->isHidden());
  // An anchor other than "updateinfo" leaves the dialog in usStart and fetches nothing.
  d->AdvPanel1AnchorClick("other");
  EXPECT_EQ(d->State(), TUpdateDialog::usStart);
  EXPECT_FALSE(QFile::exists(QDir(Info.path()).filePath("webinfo.xml")));
}


// Answers far beyond the size of update information stop at the limit and
// leave nothing on disk: one that announces 2 GiB, one that never ends, news of
// 150 MB. An earlier copy stays as it was.
TEST_F(UpdateCheck, OversizedUpdateInformationIsRefusedAndLeavesNothing) {
  // A first good check leaves a copy in Info, which the refused answers must not replace.
  Serve("webinfo/webinfo.xml", Webinfo(Release(2, "0", "3")));
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");
  ASSERT_EQ(d->State(), TUpdateDialog::usNewer);
  // Hidden entries are listed too, so a leftover temporary file of a refused download would change
  // the listing.
  const QStringList before = QDir(Info.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
  for (const char* path : {"huge", "endless", "bignews"}) {
    SCOPED_TRACE(path);
    // The host carries a path segment, so requests reach the server's special answers named huge,
    // endless and bignews.
    d->Host = QStringLiteral("127.0.0.1:%1/%2").arg(Port).arg(QLatin1String(path));
    d->AdvPanel1AnchorClick("updateinfo");
    EXPECT_EQ(d->State(), TUpdateDialog::usDownloadFailed);
    // The 1048576 bytes in the message are the 1 MiB limit on update information.
    EXPECT_TRUE(d->PanelInfo->text().contains("größer als die erlaubten 1048576 Bytes")) << d->PanelInfo->text().toStdString();
    EXPECT_EQ(QDir(Info.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), before);
    EXPECT_TRUE(d->PanelNews->isHidden());
  }
  // The kept copy still equals the first served file byte for byte.
  EXPECT_EQ(Webinfo(Release(2, "0", "3")), [&] {
    QFile f(QDir(Info.path()).filePath("webinfo.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }());
}

// A server that trickles a byte every half second is given up after the
// total time.
TEST_F(UpdateCheck, ATricklingServerIsGivenUpAfterTheTotalTime) {
  auto d = Dialog();
  d->Host = QStringLiteral("127.0.0.1:%1/slow").arg(Port);
  // The limit counts the whole download. At a byte every 500 ms, about three bytes arrive within
  // 1500 ms, and no single gap is long, so a limit between bytes would never end it.
  d->InfoTimeoutMs = 1500;
  d->AdvPanel1AnchorClick("updateinfo");
  EXPECT_EQ(d->State(), TUpdateDialog::usDownloadFailed);
  EXPECT_TRUE(d->PanelInfo->text().contains("länger als die erlaubten")) << d->PanelInfo->text().toStdString();
  // A download given up this way leaves nothing in Info.
  EXPECT_TRUE(QDir(Info.path()).isEmpty());
}

// A check that takes long shows a progress window whose button cancels it.
TEST_F(UpdateCheck, TheUserCancelsASlowCheck) {
  auto d = Dialog();
  d->Host = QStringLiteral("127.0.0.1:%1/slow").arg(Port);
  // The dialog is shown so that its progress window can appear on screen.
  d->show();
  bool cancelled = false;
  QTimer poll;
  // Every 100 ms the timer looks for a visible progress window and clicks its button once. The
  // timer fires while AdvPanel1AnchorClick is still running, so the check has to process events
  // while it waits.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QProgressDialog* p : d->findChildren<QProgressDialog*>())
      if (p->isVisible() && !cancelled) {
        cancelled = true;
        QTest::mouseClick(p->findChild<QPushButton*>(), Qt::LeftButton);
      }
  });
  poll.start(100);
  d->AdvPanel1AnchorClick("updateinfo");
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(d->State(), TUpdateDialog::usDownloadFailed);
  EXPECT_TRUE(d->PanelInfo->text().contains("Der Download wurde abgebrochen.")) << d->PanelInfo->text().toStdString();
  EXPECT_TRUE(QDir(Info.path()).isEmpty());
}

// Texts from the server are shortened before they go into the panels, and only
// the first news items are shown.
TEST_F(UpdateCheck, LongServerTextsAreShortenedBeforeTheyAreShown) {
  // Description and Instructions are each 300000 characters. Of the 200 news items, the first
  // holds that same long text.
  const QString longText(300000, QLatin1Char('w'));
  QString news;
  for (int i = 0; i < 200; ++i)
    news += QStringLiteral("<News><Message>%1</Message><FurtherInfoURL>x.example/%2</FurtherInfoURL></News>")
                .arg(i == 0 ? longText : QStringLiteral("kurz"))
                .arg(i);
  Serve("webinfo/webinfo.xml",
        Webinfo(Release(2, "1", "0",
                        QStringLiteral("<Description>%1</Description><Instructions>%1</Instructions>").arg(longText)),
                news));
  auto d = Dialog();
  d->AdvPanel1AnchorClick("updateinfo");
  ASSERT_EQ(d->State(), TUpdateDialog::usNewer);
  // The panel stays below 10000 characters, although the server sent 600000 for it.
  EXPECT_LT(d->PanelInfo->text().size(), 10000);
  // A shortened text ends in "ww", the ellipsis U+2026, and then the <BR> that follows the field.
  EXPECT_TRUE(d->PanelInfo->text().contains(QStringLiteral("ww") + QChar(0x2026) + QStringLiteral("<BR>")));
  // Only 20 of the 200 news items are kept.
  EXPECT_EQ(d->NewsList().size(), 20u);
  EXPECT_LT(d->PanelNews->text().size(), 10000);
  d->PanelNewsAnchorClick("19");
  EXPECT_EQ(Opened, QStringList{"http://x.example/19"});
}
