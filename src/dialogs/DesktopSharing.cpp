/*
 * Shows the desktop-sharing instructions as rich text in a label whose two links the window
 * handles itself. StartApp starts the configured client only when its path passes
 * DesktopSharingClientConfigured, and Close accepts the window. TDesktopSharingSession creates the
 * form with its phone number, client path and optional starter, and runs it modally.
 */
#include "dialogs/DesktopSharing.h"

#include "model/ModelStrings.h"
#include "platform/core/Prompts.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

#include <memory>

bool DesktopSharingClientConfigured(const QString& APath) {
  // The empty path is refused before it ever reaches QFileInfo; a relative path is refused even
  // when such a file exists.
  if (APath.isEmpty()) return false;
  const QFileInfo fi(APath);
  return fi.isAbsolute() && fi.isFile() && fi.isExecutable();
}

QString DesktopSharingPanelText(const QString& APhoneNumber) {
  // Every translated text and the phone number are HTML-escaped, so none of them can add markup;
  // only the fixed anchors StartApp and Close are links.
  return QStringLiteral("<p align=\"center\"><font face=\"Verdana\"><b>Online Desktop Sharing</b><br><br>") +
         InterfaceText("Mit dieser Funktion können Sie auf den Bildschirm der Quenlark Software schauen. "
                       "Sie benötigen eine Internet-Verbindung um diese Funktion zu verwenden.",
                       "With this function the Quenlark software's support can look at your screen. "
                       "You need an internet connection to use it.")
             .toHtmlEscaped() +
         QStringLiteral("<br><br>") +
         InterfaceText("Wählen Sie die folgende Telefonnummer:", "Dial the following phone number:").toHtmlEscaped() +
         QStringLiteral("<br><b>%1</b><br>").arg(APhoneNumber.toHtmlEscaped()) +
         InterfaceText("um den technischen Support zu kontaktieren.", "to contact the technical support.")
             .toHtmlEscaped() +
         QStringLiteral("<br><br><a href=\"StartApp\">") +
         InterfaceText("Klicken Sie hier um die Desktop-Sharing-Software zu starten.",
                       "Click here to start the desktop-sharing software.")
             .toHtmlEscaped() +
         QStringLiteral("</a><br><br>") +
         InterfaceText("Geben Sie dann die Session-Nr. ein die Sie vom technischen Support erhalten haben.",
                       "Then enter the session number the technical support gave you.")
             .toHtmlEscaped() +
         QStringLiteral("<br><br><a href=\"Close\">") +
         InterfaceText("Fenster schließen", "Close window").toHtmlEscaped() + QStringLiteral("</a></font></p>");
}

TFormInfo::TFormInfo(QWidget* parent) : QDialog(parent) {
  setWindowTitle(InterfaceText("Desktop-Sharing starten", "Start desktop sharing"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  AdvPanel = new QLabel(this);
  AdvPanel->setTextFormat(Qt::RichText);
  AdvPanel->setWordWrap(true);
  AdvPanel->setAlignment(Qt::AlignCenter);
  AdvPanel->setAutoFillBackground(true);
  AdvPanel->setBackgroundRole(QPalette::Base);
  // Links are handled here, never opened as addresses.
  AdvPanel->setOpenExternalLinks(false);
  AdvPanel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(AdvPanel, &QLabel::linkActivated, this, [this](const QString& a) { AdvPanelAnchorClick(a); });
  layout->addWidget(AdvPanel);
  resize(519, 226);
  // The default starter starts the program detached with an empty argument list; the session may
  // replace it.
  OnStartProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
}

void TFormInfo::showEvent(QShowEvent* e) {
  // A top-level window does not grow for a word-wrapped label by itself: the
  // height follows from the text at the window's width.
  if (QLayout* l = layout(); l && l->hasHeightForWidth()) {
    // Example: when the wrapped text needs 300 px at the current width, a 226 px tall window grows
    // to 300; a window that is already taller is left as it is.
    const int h = l->totalHeightForWidth(width());
    if (h > height()) resize(width(), h);
  }
  QDialog::showEvent(e);
}

// Anchors other than the two are ignored; StartApp leaves the window open.
void TFormInfo::AdvPanelAnchorClick(const QString& AAnchor) {
  if (AAnchor == QLatin1String("Close")) {
    accept();
  } else if (AAnchor == QLatin1String("StartApp")) {
    // Only an absolute path of an executable file is started.
    const bool started = DesktopSharingClientConfigured(LauncherFileName) && OnStartProgram &&
                         OnStartProgram(LauncherFileName);
    if (!started)
      Prompts().MessageDlg(InterfaceText("Das Programm %1 konnte nicht gestartet werden.",
                                         "The program %1 could not be started.")
                               .arg(LauncherFileName),
                           mtError, mbOK);
  }
}

TFormInfo* TDesktopSharingSession::CreateForm(QWidget* AParent) const {
  auto* f = new TFormInfo(AParent);
  f->LauncherFileName = AppPath;
  // Only a starter that is set replaces the form's default detached start.
  if (OnStartProgram) f->OnStartProgram = OnStartProgram;
  f->AdvPanel->setText(DesktopSharingPanelText(PhoneNumber));
  return f;
}

bool TDesktopSharingSession::Execute(QWidget* AParent, const std::function<int(QDialog&)>& ARun) {
  // The form is deleted when the modal run ends; the result is true whatever happened in it.
  std::unique_ptr<TFormInfo> f(CreateForm(AParent));
  if (ARun)
    ARun(*f);
  else
    f->exec();
  return true;
}
