#include "dialogs/DialogStrings.h"
#include "dialogs/DialogsModelUi.h"
#include "mainwindow/mainscreen.h"
#include "model/ModelUi.h"
#include "model/StreamRegistration.h"
#include "platform/core/Errors.h"
#include "platform/core/SecretStore.h"
#include "platform/ui/QtPrompts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Quenlark"));
  QApplication::setApplicationName(QStringLiteral("DWQ"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quenlark DWQ"));
  RegisterStreamClasses();
  RegisterDialogStrings();
  // The FTP password goes to the desktop keyring when one answers.
  InstallKeyringSecretStore();
  TQtPrompts prompts;
  SetPrompts(&prompts);
  TFormMain w;
  prompts.SetParent(&w);
  // The model's editing dialogs, owned by the main window while shown.
  TDialogsModelUi modelUi(&w);
  SetModelUi(&modelUi);
  w.show();
  int rc = app.exec();
  SetModelUi(nullptr);
  SetPrompts(nullptr);
  return rc;
}
