/*
 * Maps help contexts to HTML pages under a language folder ("de" or "en") of a help folder found
 * next to the program, and shows them in a window with back, forward and contents buttons.
 * ShowHelpContext is the entry point: it finds the folder, picks the page for the context in the
 * current language, and reuses the owner's help window or makes one. AnchorClicked keeps help
 * pages in the window and hands web and mail links outward. A language change moves the shown page
 * to the other language's folder.
 */
#include "dialogs/HelpViewer.h"

#include "model/ModelStrings.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// A topic's page name is the same in every language folder.
struct TTopic {
  int Context;
  const char* Page;
};
// A context missing from this table has no page, so HelpTopicPage returns an empty string for it.
constexpr TTopic kTopics[] = {
    {HelpContextContents, "index.html"},
    {HelpContextTutorial, "tutorial.html"},
    {HelpContextLoggerFile, "loggerfile.html"},
};
// The object name lets ShowHelpContext find an existing help window among the owner's children.
constexpr const char* kHelpWindowName = "DwqHelpWindow";
}  // namespace

QList<int> HelpContexts() {
  QList<int> c;
  for (const TTopic& t : kTopics) c << t.Context;
  return c;
}

QString HelpTopicPage(int AContext) {
  for (const TTopic& t : kTopics)
    if (t.Context == AContext) return QString::fromLatin1(t.Page);
  return {};
}

QString HelpLanguageFolder(int ALanguage) {
  return ALanguage == LanguageGerman ? QStringLiteral("de") : QStringLiteral("en");
}

// The order counts, because FindHelpFolder takes the first folder that is complete: "help" beside
// the program, then "../share/dwq/help", with cleanPath resolving the "..".
QStringList HelpFolderCandidates(const QString& AProgramDir) {
  const QDir dir(AProgramDir);
  return {QDir::cleanPath(dir.filePath(QStringLiteral("help"))),
          QDir::cleanPath(dir.filePath(QStringLiteral("../share/dwq/help")))};
}

QString FindHelpFolder(const QString& AProgramDir) {
  for (const QString& folder : HelpFolderCandidates(AProgramDir)) {
    // A folder counts only when the contents page exists in both language folders; one with only
    // "de" is skipped.
    bool whole = true;
    for (int lang : {LanguageGerman, LanguageEnglish})
      whole = whole && !HelpTopicFile(folder, HelpContextContents, lang).isEmpty();
    if (whole) return folder;
  }
  return {};
}

QString HelpTopicFile(const QString& AHelpFolder, int AContext, int ALanguage) {
  const QString page = HelpTopicPage(AContext);
  // An unknown context or an empty folder (none found) yields an empty name, which ShowHelpContext
  // reports as help not found.
  if (page.isEmpty() || AHelpFolder.isEmpty()) return {};
  const QString file = QDir(AHelpFolder).filePath(HelpLanguageFolder(ALanguage) + QLatin1Char('/') + page);
  return QFileInfo(file).isFile() ? file : QString();
}

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kHelpWindowName));
  setWindowFlag(Qt::WindowMinMaxButtonsHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  FBack = new QToolButton(this);
  FForward = new QToolButton(this);
  FHome = new QToolButton(this);
  FBack->setArrowType(Qt::LeftArrow);
  FForward->setArrowType(Qt::RightArrow);
  bar->addWidget(FBack);
  bar->addWidget(FForward);
  bar->addWidget(FHome);
  bar->addStretch(1);
  layout->addLayout(bar);
  FBrowser = new QTextBrowser(this);
  // Every link is looked at here first: pages of the help stay in the window,
  // anything else goes to the system's browser.
  FBrowser->setOpenLinks(false);
  layout->addWidget(FBrowser, 1);
  connect(FBrowser, &QTextBrowser::anchorClicked, this, &THelpWindow::AnchorClicked);
  // The back and forward buttons follow the browser's own history, and their enabled state follows
  // whether that history has a step to go.
  connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
  connect(FForward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
  connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QToolButton::setEnabled);
  connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QToolButton::setEnabled);
  // Before any page has been shown, the contents button does nothing.
  connect(FHome, &QToolButton::clicked, this, [this] {
    if (!FHomeFile.isEmpty()) ShowFile(FHomeFile);
  });
  // The title comes from the page's own title, or "Help" when it has none.
  connect(FBrowser, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = FBrowser->documentTitle();
    setWindowTitle(title.isEmpty() ? InterfaceText("Hilfe", "Help") : title);
  });
  FBack->setEnabled(false);
  FForward->setEnabled(false);
  // AnchorClicked calls this only when it is set; by default it hands the link to the system's
  // handler.
  OnOpenExternal = [](const QUrl& u) { QDesktopServices::openUrl(u); };
  resize(820, 640);
  Retranslate();
}

void THelpWindow::ShowFile(const QString& AFile) {
  const QFileInfo fi(AFile);
  // The contents page of the same language is the way home.
  FHomeFile = fi.dir().filePath(HelpTopicPage(HelpContextContents));
  FBrowser->setSource(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

void THelpWindow::AnchorClicked(const QUrl& AUrl) {
  // Relative links such as "tutorial.html#step2" are resolved against the page shown now.
  const QUrl target = FBrowser->source().resolved(AUrl);
  // Only local .html files open in the window; other local files, and any scheme but http, https
  // and mailto, are ignored.
  if (target.isLocalFile() && target.toLocalFile().endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
    FBrowser->setSource(target);
    return;
  }
  const QString scheme = target.scheme().toLower();
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) &&
      OnOpenExternal)
    OnOpenExternal(target);
}

void THelpWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) {
    Retranslate();
    // The page is changed after the texts, so the window follows the new interface language.
    ShowInLanguage(Language());
  }
  QDialog::changeEvent(e);
}

void THelpWindow::ShowInLanguage(int ALanguage) {
  // The same page (and place on it) from the other language's folder.
  const QUrl shown = FBrowser->source();
  if (!shown.isLocalFile()) return;
  const QFileInfo fi(shown.toLocalFile());
  const QString folder = HelpLanguageFolder(ALanguage);
  // A page that is already in the folder of the wanted language stays as it is.
  if (fi.dir().dirName() == folder) return;
  QDir root = fi.dir();
  root.cdUp();
  // For example, ".../help/de/tutorial.html" becomes ".../help/en/tutorial.html" when English is
  // wanted.
  const QString other = root.filePath(folder + QLatin1Char('/') + fi.fileName());
  // When the other language lacks the page, the window keeps the current one.
  if (!QFileInfo(other).isFile()) return;
  QUrl target = QUrl::fromLocalFile(other);
  target.setFragment(shown.fragment());
  // Home moves with the language so the contents button stays in the same folder as the shown
  // page.
  FHomeFile = QDir(root.filePath(folder)).filePath(HelpTopicPage(HelpContextContents));
  FBrowser->setSource(target);
}

void THelpWindow::Retranslate() {
  FBack->setToolTip(InterfaceText("Zurück", "Back"));
  FForward->setToolTip(InterfaceText("Vor", "Forward"));
  FHome->setText(InterfaceText("Inhalt", "Contents"));
  // The window title is reset only when the page supplies no title of its own.
  if (FBrowser->documentTitle().isEmpty()) setWindowTitle(InterfaceText("Hilfe", "Help"));
}

THelpWindow* ShowHelpContext(QWidget* AOwner, int AContext, const QString& AProgramDir) {
  // An empty AProgramDir means the folder of the running executable.
  const QString programDir = AProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : AProgramDir;
  const QString folder = FindHelpFolder(programDir);
  const QString file = HelpTopicFile(folder, AContext, Language());
  if (file.isEmpty()) {
    Prompts().MessageDlg(InterfaceText("Die Hilfe wurde nicht gefunden (gesucht in %1).",
                                       "The help was not found (looked for in %1).")
                             .arg(HelpFolderCandidates(programDir).join(QStringLiteral(", "))),
                         mtError, mbOK);
    return nullptr;
  }
  // Without an owner there is nothing to search, so every call makes a new window.
  auto* w = AOwner ? AOwner->findChild<THelpWindow*>(QString::fromLatin1(kHelpWindowName), Qt::FindDirectChildrenOnly)
                   : nullptr;
  if (!w) {
    w = new THelpWindow(AOwner);
    // A window of its own beside the main window, not a modal dialog.
    w->setWindowFlag(Qt::Window);
    // Closing only hides the window, so with an owner the next call finds it again and keeps its
    // history.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  w->ShowFile(file);
  // Raising and activating bring an already open window in front of the owner.
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}
