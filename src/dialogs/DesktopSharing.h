#pragma once
// Remote support by desktop sharing: a small window explains the procedure
// with the support's phone number and starts an outside desktop-sharing client
// on request. The client is started by its absolute path with an empty
// argument list, never through a shell, and only when it is an executable file.
#include <QDialog>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;

// True when APath names a client that can be started: an absolute path of an
// executable file. Without one the command stays hidden.
bool DesktopSharingClientConfigured(const QString& APath);

// The text of the session window, the phone number shown as text.
QString DesktopSharingPanelText(const QString& APhoneNumber);

class TFormInfo : public QDialog {
public:
  explicit TFormInfo(QWidget* parent = nullptr);
  QLabel* AdvPanel;
  // The client program; started by the link "StartApp".
  QString LauncherFileName;
  // Starts the program (absolute path, no arguments); false when it could not
  // be started. By default a detached process.
  std::function<bool(const QString& AProgram)> OnStartProgram;
  // The links of the panel: "StartApp" starts the client (the window stays),
  // "Close" closes the window.
  void AdvPanelAnchorClick(const QString& AAnchor);

protected:
  // The window is as tall as its wrapped text needs, down to the last link.
  void showEvent(QShowEvent* e) override;
};

class TDesktopSharingSession : public QObject {
public:
  explicit TDesktopSharingSession(QObject* AOwner = nullptr) : QObject(AOwner) {}
  QString PhoneNumber;
  QString AppPath;
  // Replaces how the client is started (tests).
  std::function<bool(const QString& AProgram)> OnStartProgram;
  // The session window filled as Execute shows it (the caller owns it).
  TFormInfo* CreateForm(QWidget* AParent) const;
  // Shows the session window modally (through ARun when given, which returns
  // the modal result; tests answer it); the client keeps running on its own.
  virtual bool Execute(QWidget* AParent, const std::function<int(QDialog&)>& ARun = {});
};
