#pragma once
// The program's help: HTML pages shipped beside the program, one folder per
// language ("de", "en"), each topic reached by its context number. The help
// window shows them with their links between each other; links to the web open
// in the system's browser.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QTextBrowser;
class QToolButton;
class QUrl;

// Context numbers of the help commands.
inline constexpr int HelpContextContents = 123;
inline constexpr int HelpContextTutorial = 121;
inline constexpr int HelpContextLoggerFile = 2555;

// Every context number the program asks for.
QList<int> HelpContexts();
// The page of a context number ("index.html" ...); empty for an unknown one.
QString HelpTopicPage(int AContext);
// The help's folder name of a language offset: "de" for German, else "en".
QString HelpLanguageFolder(int ALanguage);
// Where the help is looked for beside a program in AProgramDir: the folder
// "help" beside it (build tree), then "../share/dwq/help" (an install).
QStringList HelpFolderCandidates(const QString& AProgramDir);
// The first candidate that holds the contents page of both languages; empty
// when there is none.
QString FindHelpFolder(const QString& AProgramDir);
// The file of a topic in a language below AHelpFolder; empty when it is missing.
QString HelpTopicFile(const QString& AHelpFolder, int AContext, int ALanguage);

class THelpWindow : public QDialog {
  Q_OBJECT
public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Shows the page of a file (and the anchor of the URL, if any).
  void ShowFile(const QString& AFile);
  // Shows the page on view in the language given (nothing when it has none).
  void ShowInLanguage(int ALanguage);
  QTextBrowser* Browser() const { return FBrowser; }
  // Links that leave the help (http, https, mailto) go here; by default to the
  // system's browser.
  std::function<void(const QUrl&)> OnOpenExternal;

protected:
  void changeEvent(QEvent* e) override;

private:
  void Retranslate();
  void AnchorClicked(const QUrl& AUrl);
  QTextBrowser* FBrowser;
  QToolButton *FBack, *FForward, *FHome;
  QString FHomeFile;
};

// Opens the topic of a context number in the current language in the help
// window of AOwner (made on first use, then brought forward). A missing help
// is reported with a message; returns the window or null.
THelpWindow* ShowHelpContext(QWidget* AOwner, int AContext, const QString& AProgramDir = QString());
