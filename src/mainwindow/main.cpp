#include "import/BaseLoggerImport.h"
#include "dialogs/DialogStrings.h"
#include "dialogs/DialogsModelUi.h"
#include "graphics/ContourDraw.h"
#include "mainwindow/mainscreen.h"
#include "model/ModelStrings.h"
#include "model/ModelUi.h"
#include "model/Settings.h"
#include "model/StreamRegistration.h"
#include "platform/core/Errors.h"
#include "platform/core/ProcessSignals.h"
#include "platform/core/SecretStore.h"
#include "platform/core/SettingsStore.h"
#include "platform/ui/QtPrompts.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>

namespace {
// The window scale must be known before the application exists.
void ApplyScalingSetting() {
  try {
    const int scaling = TSettingsIniFile().ReadInteger(QStringLiteral("Environment"), QStringLiteral("Scaling"), 100);
    if (scaling != 100 && scaling >= 50 && scaling <= 400 && qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
      qputenv("QT_SCALE_FACTOR", QByteArray::number(scaling / 100.0));
  } catch (const std::exception&) {
    // An unreadable settings file leaves the scale as it is.
  }
}
}  // namespace

int main(int argc, char* argv[]) {
  IgnoreFileSizeLimitSignal();
  QApplication::setOrganizationName(QStringLiteral("Quenlark"));
  QApplication::setApplicationName(QStringLiteral("DWQ"));
  // Until the window shows, a failure of the settings file waits.
  HoldSettingsFailures(true);
  ApplyScalingSetting();
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Quenlark DWQ"));
  RegisterStreamClasses();
  RegisterDialogStrings();
  RegisterLoggerImportClasses();
  InstallSitePlanContourDrawing();
  // The FTP password goes to the desktop keyring when one answers.
  InstallKeyringSecretStore();
  TQtPrompts prompts;
  SetPrompts(&prompts);
  int rc = 0;
  {
    TFormMain w;
    prompts.SetParent(&w);
    // After the window read the settings' language.
    TQtTranslations qtTexts;
    // The model's editing dialogs, owned by the main window while shown.
    TDialogsModelUi modelUi(&w);
    SetModelUi(&modelUi);
    const TStartArgs args = ParseStartArgs(QCoreApplication::arguments());
    // A file that another instance holds is shown there; this one ends.
    if (args.Kind != TStartArgs::OpenFile || !w.ShowInHolder(args.FileName)) {
      w.show();
      // Said over the window, not in the middle of making it.
      HoldSettingsFailures(false);
      w.RunStartArgs(args);
      rc = app.exec();
    }
    // Changes that waited for another instance's lock go now, or are said lost.
    FinishSettingsSession();
    SetModelUi(nullptr);
    prompts.SetParent(nullptr);
  }
  SetPrompts(nullptr);
  return rc;
}
