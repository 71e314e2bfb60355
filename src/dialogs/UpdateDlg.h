#pragma once
// The web update: downloads the update information from the maker's server,
// finds the release offered for this program and main version, compares it
// with the running version, shows the news items, and downloads the installer
// into a folder the user picks. Installing is up to the user: the program never
// runs what it downloads. Texts from the server are shown as plain text inside
// the panels, and every link is handled here.
#include "dialogs/VersionInfo.h"
#include "platform/core/Downloader.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QDomDocument;
class QFrame;
class QLabel;
class QPushButton;

// One news item of the update information: its text and its link (without "http://").
class TNews {
public:
  TNews(const QString& AText, const QString& AURL) : Text(AText), URL(AURL) {}
  QString Text;
  QString URL;
};

// The release offered on the server for the program.
class TUpdateProgramm {
public:
  const QString& ProductName() const { return fProductName; }
  int MainVersion() const { return fMainVersion; }
  int MinVersion() const { return fMinVersion; }
  int Build() const { return fBuild; }
  const QString& Instructions() const { return fInstructions; }
  const QString& Description() const { return fDescripton; }
  const QString& DownloadURL() const { return fDownloadURL; }

  // Looks for a product entry named AProductName (ignoring case) with a
  // release of main version AMainVersion and takes the first such release.
  // A version number of that product's releases that is not an integer
  // raises EDwqError.
  bool FindProgram(const QString& AProductName, int AMainVersion, const QDomDocument* XMLDocument);

private:
  QString fProductName;
  int fBuild = 0;
  int fMainVersion = 0;
  int fMinVersion = 0;
  QString fInstructions;
  QString fDescripton;
  QString fDownloadURL;
};

// The deepest nesting of elements an update information file may have.
inline constexpr int MaxUpdateInformationDepth = 16;

// Reads the update information file; raises EDwqError with the reason (and
// the place in the file) when it cannot be read, is no well-formed XML or
// nests its elements deeper than MaxUpdateInformationDepth. The file is read
// with a streaming reader first; a document is built only from one that passed.
void LoadUpdateInformation(const QString& FileName, QDomDocument& XMLDocument);
// The same for the file's bytes.
void ParseUpdateInformation(const QByteArray& Bytes, QDomDocument& XMLDocument);

// The most news items shown: the panel lays its whole text out at once.
inline constexpr size_t MaxNewsItems = 20;
// The news items of the document: its root's "News" children, at most MaxNewsItems.
std::vector<TNews> NewsItems(const QDomDocument& XMLDocument);

// The host of the maker's web server; the update information lies at
// "/webinfo/webinfo.xml" on it.
inline const char* const DefaultUpdateHost = "www.quenlark.de";

// True when the user can install programs: root, or the program's own folder
// is writable.
bool IsAdministrator();

class TUpdateDialog : public QDialog {
public:
  explicit TUpdateDialog(QWidget* parent = nullptr);
  // With the version information of the running program given (tests).
  TUpdateDialog(const TVersionInfo& Version, QWidget* parent);
  ~TUpdateDialog() override;

  // What the dialog shows; each state's texts are made again when the
  // interface language changes.
  enum TState { usStart, usDownloadFailed, usBadFile, usNotFound, usNewer, usUpToDate };
  TState State() const { return FState; }

  QLabel* AdvPanel1;
  QLabel* PanelInfo;
  QFrame* PanelAdmin;
  QLabel* PanelAdminText;
  QLabel* PanelNews;
  QPushButton* BtnClose;

  // The server: scheme and host (with port) of the update information, also
  // used for the installer's address. Downloads go over https unless set
  // otherwise.
  QString Scheme = QStringLiteral("https");
  QString Host = QString::fromLatin1(DefaultUpdateHost);
  // The folder the update information is saved in (created when needed).
  QString Dir;
  // Limits of the update information's download: the file is a few kilobytes,
  // so a larger or slower answer is no update information of ours.
  qint64 MaxInfoBytes = 1 << 20;
  long InfoTimeoutMs = 60000;

  // Seams to the desktop, replaced by tests: the folder picker (an empty
  // answer cancels), the administrator check, opening a web page.
  std::function<QString(const QString& StartFolder)> OnPickFolder;
  std::function<bool()> OnIsAdministrator;
  std::function<void(const QUrl&)> OnOpenUrl;

  // The links of the three panels.
  void AdvPanel1AnchorClick(const QString& Anchor);
  void PanelInfoAnchorClick(const QString& Anchor);
  void PanelNewsAnchorClick(const QString& Anchor);
  // Fills the news list from the document's "News" elements and shows them.
  void ReadNews(const QDomDocument& XMLDocument);

  const TUpdateProgramm& UpdateProgram() const { return *FUpdateProgram; }
  const std::vector<TNews>& NewsList() const { return FNewsList; }
  // The outcome of the last installer download (tests and diagnostics).
  const TDownloadResult& LastDownload() const { return FLastDownload; }
  QString CurVersion() const { return FCurVersion; }

protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void Init(const TVersionInfo& Version);
  void RetranslateUi();
  void ShowState(TState AState);
  void FitHeight();
  QString InfoText() const;
  QString NewsText() const;

  TState FState = usStart;
  QString fProductName;
  QString FCurVersion;
  std::unique_ptr<TUpdateProgramm> FUpdateProgram;
  std::vector<TNews> FNewsList;
  uint16_t FMainV = 0, FMinV = 0, FRel = 0, FBuild = 0;
  uint64_t FFileVersion = 0;
  bool FVersionValid = false;
  QString FFailure;  // why the last check failed, shown below the failure text
  TDownloadResult FLastDownload;
};
