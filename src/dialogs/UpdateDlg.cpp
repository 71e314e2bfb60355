/*
 * Checks a server for a newer release of the running program and lets the user download it.
 * Clicking the first panel's link downloads an XML information file. That file is checked for
 * nesting depth, parsed, searched for the product and main version, and searched for news entries.
 * Each outcome becomes one TState, and ShowState rebuilds the info, admin and news panels from
 * that state and refits the dialog height. A second link downloads the release into a folder the
 * user picks, and news links open in the browser. Picking the folder, testing for administrator
 * rights and opening URLs go through replaceable function members.
 */
#include "dialogs/UpdateDlg.h"

#include "dialogs/ApplicationVersionHelper.h"
#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "model/SheetReader.h"
#include "model/Settings.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "platform/core/StringTable.h"
#include "platform/ui/DownloadProgress.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <unistd.h>

namespace {

// Texts of the dialog in the interface language.
QString Tr(const char* German, const char* English) { return InterfaceText(German, English); }

// The panels' frame around every text: 9-point text (an HTML font size of 9
// would be the largest size a label knows).
QString Panel(const QString& Body) {
  // Every panel text goes through this wrapper, so all panels use the same point size whatever the
  // label's default font is.
  return QStringLiteral("<span style=\"font-size:9pt\">") + Body + QStringLiteral("</span>");
}

// The longest text from the server that a panel shows: a label lays its
// whole text out at once, which takes long or fails for huge texts.
constexpr qsizetype kMaxShownText = 2000;

QString Shortened(const QString& Text) {
  // Texts of at most kMaxShownText characters are returned unchanged; a longer text is cut to that
  // length and ends with an ellipsis character.
  if (Text.size() <= kMaxShownText) return Text;
  return Text.left(kMaxShownText) + QChar(0x2026);
}

// A text from the server as plain text inside a panel; its line breaks stay.
QString Plain(const QString& Text) {
  // The text is shortened before it is escaped, so the cut can never fall inside an entity such as
  // "&amp;".
  QString s = Shortened(Text.trimmed()).toHtmlEscaped();
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Windows line ends are turned into plain newlines first, so that each line break becomes
  // exactly one "<BR>".
  s.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
  return s;
}

// A missing child element gives an empty text, not an error.
QString ChildValue(const QDomElement& E, const QString& Name) { return E.firstChildElement(Name).text(); }

int ChildInteger(const QDomElement& E, const QString& Name) {
  // The text is trimmed, so " 3 " is read as 3. An empty or missing value fails the conversion and
  // raises EDwqError, just like a non-numeric one.
  const QString text = ChildValue(E, Name).trimmed();
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok)
    throw EDwqError(Tr("Die Versionsangabe %1 = '%2' ist keine ganze Zahl.",
                       "The version entry %1 = '%2' is not an integer.")
                        .arg(Name, text));
  return v;
}

// The address given without a scheme, with ours in front; a scheme written
// into it anyway is dropped, so that the server cannot lower the protection.
QUrl ServerUrl(const QString& Scheme, QString Address) {
  Address = Address.trimmed();
  const int sep = Address.indexOf(QStringLiteral("://"));
  if (sep >= 0) Address = Address.mid(sep + 3);
  return QUrl(Scheme + QStringLiteral("://") + Address, QUrl::TolerantMode);
}

}  // namespace

// ---- TUpdateProgramm ----

bool TUpdateProgramm::FindProgram(const QString& AProductName, int AMainVersion, const QDomDocument* XMLDocument) {
  // The search covers three levels: the root's children, their children as products, and each
  // product's Release children. The first Release whose Mainversion matches wins.
  if (!XMLDocument) return false;
  const QDomElement root = XMLDocument->documentElement();
  for (QDomElement level1 = root.firstChildElement(); !level1.isNull(); level1 = level1.nextSiblingElement())
    for (QDomElement product = level1.firstChildElement(); !product.isNull(); product = product.nextSiblingElement()) {
      // Product names are compared without regard to case, and the stored name is the server's
      // spelling.
      if (ChildValue(product, QStringLiteral("Name")).compare(AProductName, Qt::CaseInsensitive) != 0) continue;
      for (QDomElement r = product.firstChildElement(); !r.isNull(); r = r.nextSiblingElement()) {
        if (r.tagName() != QLatin1String("Release")) continue;
        // Each Release that is checked must have an integer Mainversion; otherwise the exception
        // ends the whole search.
        if (ChildInteger(r, QStringLiteral("Mainversion")) != AMainVersion) continue;
        // All the integers are read before any member is assigned, so a bad entry raises the
        // exception and leaves the object as it was.
        const int minVersion = ChildInteger(r, QStringLiteral("Minversion"));
        const int build = ChildInteger(r, QStringLiteral("Build"));
        fProductName = ChildValue(product, QStringLiteral("Name"));
        fMainVersion = AMainVersion;
        fMinVersion = minVersion;
        fBuild = build;
        fDownloadURL = ChildValue(r, QStringLiteral("DownloadURL")).trimmed();
        fInstructions = ChildValue(r, QStringLiteral("Instructions"));
        fDescripton = ChildValue(r, QStringLiteral("Description"));
        return true;
      }
    }
  // When nothing matches, the members keep their earlier values.
  return false;
}

namespace {

QString PlaceText(qint64 Line, qint64 Column, const QString& What) {
  return Tr("Zeile %1, Spalte %2: %3", "Line %1, column %2: %3").arg(Line).arg(Column).arg(What);
}

// Reads the whole file with a streaming reader before any document is built:
// a document is built by recursion, one level per nested element, so a file
// of deeply nested elements takes long and then overflows the stack. The
// update information needs five levels (root, group, product, release,
// value); a file nested deeper than a few more is no update information.
void CheckUpdateInformation(const QByteArray& Bytes) {
  // The streaming reader works in a loop rather than by recursion, so even a deeply nested file
  // only moves a counter.
  QXmlStreamReader xml(Bytes);
  int depth = 0;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType t = xml.readNext();
    if (t == QXmlStreamReader::EndElement) {
      --depth;
    } else if (t == QXmlStreamReader::StartElement && ++depth > MaxUpdateInformationDepth) {
      throw EDwqError(PlaceText(xml.lineNumber(), xml.columnNumber(),
                                Tr("Die Elemente sind tiefer als %1 Ebenen verschachtelt.",
                                   "The elements are nested deeper than %1 levels.")
                                    .arg(MaxUpdateInformationDepth)));
    }
  }
  // A syntax error or an early end makes atEnd true, so the error is only looked at after the loop
  // and is reported with its line and column.
  if (xml.hasError()) throw EDwqError(PlaceText(xml.lineNumber(), xml.columnNumber(), xml.errorString()));
}

}  // namespace

// The depth check runs before setContent, so a deeply nested file never reaches the recursive
// document builder.
void ParseUpdateInformation(const QByteArray& Bytes, QDomDocument& XMLDocument) {
  CheckUpdateInformation(Bytes);
  QString error;
  int line = 0, column = 0;
  if (!XMLDocument.setContent(Bytes, &error, &line, &column)) throw EDwqError(PlaceText(line, column, error));
}

void LoadUpdateInformation(const QString& FileName, QDomDocument& XMLDocument) {
  // The system's reason, in the interface language, where the file cannot be
  // opened or read.
  TFileReader f(FileName);
  // Open and the read report their own failures, and at most MaxImportTextBytes are read.
  f.Open();
  ParseUpdateInformation(f.ReadWhole(MaxImportTextBytes), XMLDocument);
}

std::vector<TNews> NewsItems(const QDomDocument& XMLDocument) {
  std::vector<TNews> items;
  const QDomElement root = XMLDocument.documentElement();
  // Only direct children of the root named News are read, and no more than MaxNewsItems of them; a
  // missing Message or FurtherInfoURL gives an empty string.
  for (QDomElement e = root.firstChildElement(QStringLiteral("News")); !e.isNull() && items.size() < MaxNewsItems;
       e = e.nextSiblingElement(QStringLiteral("News")))
    items.emplace_back(ChildValue(e, QStringLiteral("Message")), ChildValue(e, QStringLiteral("FurtherInfoURL")));
  return items;
}

bool IsAdministrator() {
  // A process counts as administrator when it runs with effective user id 0 or can write to the
  // folder that holds the executable.
  return geteuid() == 0 || QFileInfo(QCoreApplication::applicationDirPath()).isWritable();
}

// ---- TUpdateDialog ----

TUpdateDialog::TUpdateDialog(QWidget* parent) : QDialog(parent) { Init(ApplicationVersionInfo()); }

TUpdateDialog::TUpdateDialog(const TVersionInfo& Version, QWidget* parent) : QDialog(parent) { Init(Version); }

TUpdateDialog::~TUpdateDialog() = default;

void TUpdateDialog::Init(const TVersionInfo& Version) {
  // The dialog strings are registered before RetranslateUi needs them. FUpdateProgram is made
  // before RetranslateUi, because InfoText reads through it without a null check.
  RegisterDialogStrings();
  Dir = QDir(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA)).filePath(QStringLiteral("Quenlark"));
  FUpdateProgram = std::make_unique<TUpdateProgramm>();
  OnPickFolder = [this](const QString& start) { return QFileDialog::getExistingDirectory(this, QString(), start); };
  OnIsAdministrator = &IsAdministrator;
  OnOpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  // With no valid version info, the version parts, the product name and the version text keep
  // their initial values, and the start panel stays empty.
  FVersionValid = Version.Valid();
  if (FVersionValid) {
    const TFileVersionParts v = SplitFileVersion(Version.FileVersion());
    FMainV = v.Main;
    FMinV = v.Minor;
    FRel = v.Release;
    FBuild = v.Build;
    FFileVersion = Version.FileVersion();
    // A version resource without translations gives an empty product name, which no product in the
    // server file is expected to match.
    fProductName = Version.TranslationCount() > 0 ? Version.GetString(QStringLiteral("ProductName"), 0) : QString();
    FCurVersion = QStringLiteral("%1 V. %2").arg(fProductName, TVersionInfo::VersionToString(Version.FileVersion()));
  }

  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setMinimumWidth(460);
  // A height of zero here is replaced by FitHeight once the texts are known.
  resize(480, 0);
  auto* layout = new QVBoxLayout(this);
  auto newPanel = [](QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    // Links are not opened by the label; each one reaches the slot connected below, which checks
    // the anchor itself.
    l->setOpenExternalLinks(false);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
  };
  AdvPanel1 = newPanel(this);
  PanelInfo = newPanel(this);
  PanelAdmin = new QFrame(this);
  PanelAdmin->setFrameShape(QFrame::StyledPanel);
  auto* adminLayout = new QHBoxLayout(PanelAdmin);
  auto* stop = new QLabel(PanelAdmin);
  stop->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  stop->setAlignment(Qt::AlignTop);
  adminLayout->addWidget(stop);
  PanelAdminText = newPanel(PanelAdmin);
  adminLayout->addWidget(PanelAdminText, 1);
  PanelNews = newPanel(this);
  layout->addWidget(AdvPanel1);
  layout->addWidget(PanelInfo);
  layout->addWidget(PanelAdmin);
  layout->addWidget(PanelNews);
  layout->addStretch(1);
  auto* buttons = new QDialogButtonBox(this);
  BtnClose = buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(AdvPanel1, &QLabel::linkActivated, this, &TUpdateDialog::AdvPanel1AnchorClick);
  connect(PanelInfo, &QLabel::linkActivated, this, &TUpdateDialog::PanelInfoAnchorClick);
  connect(PanelNews, &QLabel::linkActivated, this, &TUpdateDialog::PanelNewsAnchorClick);
  // The admin and news panels stay hidden until ShowState or ReadNews has something for them.
  PanelAdmin->hide();
  PanelNews->hide();
  RetranslateUi();
}

void TUpdateDialog::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

void TUpdateDialog::RetranslateUi() {
  setWindowTitle(QStringLiteral("Quenlark Software Update"));
  BtnClose->setText(Msg(32));
  AdvPanel1->setText(Panel(
      Tr("Stellen Sie sicher das der Computer mit dem Intenet verbunden ist und klicken Sie auf nachstehenden "
         "Link:<BR><BR><A href=\"updateinfo\">Auf Updates prüfen</A>",
         "Make sure that the computer is connected to the Internet and click the link below:<BR><BR>"
         "<A href=\"updateinfo\">Check for updates</A>")));
  PanelAdminText->setText(
      Panel(Tr("<B>Sie besitzen keine Administrator-Rechte zur Installation des Updates!</B><BR>Sie können das "
               "Update trotzdem herunterladen - lassen Sie die Installation vom Administrator durchführen.",
               "<B>You have no administrator rights to install the update!</B><BR>You can still download the "
               "update - have the administrator install it.")));
  // The info and news panels are rebuilt for the current state, so a language change mid-check
  // keeps what was found.
  PanelInfo->setText(InfoText());
  PanelNews->setText(NewsText());
}

QString TUpdateDialog::InfoText() const {
  const QString yours = Tr("Ihre Programmversion:", "Your program version:");
  // The product and version names come from the program's version resource and are escaped before
  // they go into the HTML.
  const QString product = fProductName.toHtmlEscaped();
  const QString current = FCurVersion.toHtmlEscaped();
  const TUpdateProgramm& p = *FUpdateProgram;
  switch (FState) {
    case usStart:
      if (!FVersionValid) return QString();
      return Panel(yours + QStringLiteral("<BR><B>%1 %2</B>").arg(product, TVersionInfo::VersionToString(FFileVersion)));
    case usDownloadFailed:
    case usBadFile:
      return Panel(yours + QStringLiteral("<BR><B>") + current + QStringLiteral("</B><BR><BR>") +
                   (FState == usDownloadFailed
                        ? Tr("Download der Updateinformationen fehlgeschlagen.",
                             "Downloading the update information failed.")
                        : Tr("Die Updateinformationen vom Server sind fehlerhaft.",
                             "The update information from the server is damaged.")) +
                   QStringLiteral("<BR>") + Plain(FFailure));
    case usNotFound:
      return Panel(yours + QStringLiteral("<BR><B>") + current + QStringLiteral("</B><BR><BR>") +
                   Tr("Kein Updateinformationen zu dieser Programmversion auf dem Server vorhanden.",
                      "The server holds no update information for this program version."));
    case usNewer:
    case usUpToDate: {
      // The local line shows main, minor and release, and the server line shows Mainversion,
      // Minversion and Build.
      const QString versions = yours + QStringLiteral("<BR><B>%1 %2.%3.%4</B><BR><BR>")
                                           .arg(product)
                                           .arg(FMainV)
                                           .arg(FMinV)
                                           .arg(FRel) +
                               Tr("Version auf dem Server:", "Version on the server:") +
                               QStringLiteral("<BR><B>%1 %2.%3.%4</B><BR>")
                                   .arg(product)
                                   .arg(p.MainVersion())
                                   .arg(p.MinVersion())
                                   .arg(p.Build());
      if (FState == usUpToDate) return Panel(versions + QStringLiteral("<BR>") + Tr("Kein Update notwendig!", "No update needed!"));
      // Only the usNewer state offers the download link; its anchor is handled by
      // PanelInfoAnchorClick, which checks the state again.
      return Panel(versions + Plain(p.Description()) + QStringLiteral("<BR><A href=\"downloadupdate\">") +
                   Tr("Jetzt herunterladen", "Download now") + QStringLiteral("</A><BR><BR>") +
                   Tr("Installationsanweisung:", "Installation instructions:") + QStringLiteral("<BR>") +
                   Plain(p.Instructions()));
    }
  }
  return QString();
}

QString TUpdateDialog::NewsText() const {
  if (FNewsList.empty()) return QString();
  QString s = QStringLiteral("<b>") + Tr("Allgemeine Informationen", "General information") + QStringLiteral("</b>");
  for (size_t i = 0; i < FNewsList.size(); ++i)
    s += QStringLiteral("<BR>") + Plain(FNewsList[i].Text) + QStringLiteral(" <A href=\"%1\">").arg(i) +
         Tr("Mehr...", "More...") + QStringLiteral("</A>");
  return Panel(s);
}

void TUpdateDialog::ShowState(TState AState) {
  FState = AState;
  PanelInfo->setText(InfoText());
  // The admin warning is shown for a newer release when the rights test is not set or returns
  // false.
  PanelAdmin->setVisible(FState == usNewer && !(OnIsAdministrator && OnIsAdministrator()));
  PanelNews->setText(NewsText());
  PanelNews->setVisible(!FNewsList.empty());
  FitHeight();
}

void TUpdateDialog::FitHeight() {
  // Word-wrapped panels need the height their text takes at the dialog's width.
  layout()->activate();
  const int needed = layout()->totalHeightForWidth(width());
  // Setting the minimum height as well keeps the user from shrinking the dialog so far that
  // wrapped text is cut off.
  setMinimumHeight(needed);
  resize(width(), needed);
}

void TUpdateDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The height is measured again once the dialog is shown, because the final width is only known
  // then.
  FitHeight();
}

void TUpdateDialog::ReadNews(const QDomDocument& XMLDocument) {
  FNewsList = NewsItems(XMLDocument);
  PanelNews->setText(NewsText());
  PanelNews->setVisible(!FNewsList.empty());
}

void TUpdateDialog::AdvPanel1AnchorClick(const QString& Anchor) {
  if (Anchor != QLatin1String("updateinfo")) return;
  // Failure text and news from an earlier check are cleared first, so a new failure never shows
  // old items.
  FFailure.clear();
  FNewsList.clear();
  QDir().mkpath(Dir);
  const QString file = QDir(Dir).filePath(QStringLiteral("webinfo.xml"));
  TDownloadOptions limits;
  limits.MaxBytes = MaxInfoBytes;
  limits.TotalTimeoutMs = InfoTimeoutMs;
  const TDownloadResult r =
      RunDownload(this, ServerUrl(Scheme, Host + QStringLiteral("/webinfo/webinfo.xml")), file, false, limits);
  if (!r.Ok) {
    FFailure = r.Error;
    ShowState(usDownloadFailed);
    return;
  }
  try {
    QDomDocument doc;
    LoadUpdateInformation(file, doc);
    // News is read before the product lookup, so the news is shown even when no release for this
    // version exists.
    ReadNews(doc);
    TUpdateProgramm found;
    if (!found.FindProgram(fProductName, FMainV, &doc)) {
      ShowState(usNotFound);
      return;
    }
    *FUpdateProgram = found;
    const bool newer =
        FMinV < found.MinVersion() || (FMinV == found.MinVersion() && FRel < found.Build());
    ShowState(newer ? usNewer : usUpToDate);
  } catch (const EDwqError& e) {
    // A file that fails anywhere, including a non-integer version entry, shows no news at all,
    // even if ReadNews had already filled the list.
    FNewsList.clear();
    FFailure = e.Message();
    ShowState(usBadFile);
  }
}

void TUpdateDialog::PanelInfoAnchorClick(const QString& Anchor) {
  // The link acts only while the dialog is in the usNewer state, so an outdated link in the text
  // does nothing.
  if (Anchor != QLatin1String("downloadupdate") || FState != usNewer) return;
  const QUrl url = ServerUrl(Scheme, FUpdateProgram->DownloadURL());
  // Only the last part of the address names the file, so that the server
  // cannot direct it into another folder.
  const QString name = QFileInfo(url.path()).fileName();
  // A path that ends in "/" gives an empty name and is refused, as are ".." and any address
  // without a host. The refusal shows at most kMaxShownText characters of the address.
  if (!url.isValid() || url.host().isEmpty() || name.isEmpty() || name == QLatin1String("..")) {
    Prompts().MessageDlg(Tr("Die Download-Adresse auf dem Server ist ungültig: %1",
                            "The download address on the server is invalid: %1")
                             .arg(Shortened(FUpdateProgram->DownloadURL())),
                         mtError, mbOK);
    return;
  }
  const QString folder =
      OnPickFolder ? OnPickFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) : QString();
  // An empty folder, such as a cancelled picker or no picker set, ends the download before it
  // starts.
  if (folder.isEmpty()) return;
  // Joined as text: QDir::filePath keeps a name that begins with ":" as it is.
  FLastDownload = RunDownload(this, url, folder + QLatin1Char('/') + name, true);
  // A download the user cancels is not reported; any other failure shows its error text. The last
  // result stays in FLastDownload.
  if (!FLastDownload.Ok && !FLastDownload.Cancelled) Prompts().MessageDlg(FLastDownload.Error, mtError, mbOK);
}

void TUpdateDialog::PanelNewsAnchorClick(const QString& Anchor) {
  bool ok = false;
  int i = Anchor.toInt(&ok);
  // Any anchor that is not a number becomes -1, so it fails the range check below like an index
  // past the end.
  if (!ok) i = -1;
  if (i < 0 || i >= int(FNewsList.size())) return;
  // News links always open with the http scheme, whatever scheme the server gave, and only when
  // the address has a host and an opener is set.
  const QUrl url = ServerUrl(QStringLiteral("http"), FNewsList[size_t(i)].URL);
  if (url.isValid() && !url.host().isEmpty() && OnOpenUrl) OnOpenUrl(url);
}
