// Shared main of the test programs: headless platform, pinned time zone and
// locale, settings and user folders in a temporary directory, registered stream
// classes. Started as a part process (TestPart.h), it runs only that part.
#include "model/SheetReader.h"
#include "model/StreamRegistration.h"
#include "platform/core/SettingsStore.h"
#include "support/TestPart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <ctime>

#ifdef DWQ_TEST_WIDGETS
#include "graphics/ContourDraw.h"

#include <QApplication>
using TTestApp = QApplication;
#else
#include <QGuiApplication>
using TTestApp = QGuiApplication;
#endif

namespace {
// Every test starts as a new session of the program: no settings file read
// before, no change pending, no failure of the settings said yet.
class TNewSettingsSession : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { ResetSettingsSession(); }
};
}  // namespace

int main(int argc, char** argv) {
  // A part process takes its account first: nothing of Qt runs yet, and the
  // folders below are the account's own.
  const TTestPartRequest part = TestPartRequest(argc, argv);
  if (!part.Part.isEmpty()) EnterPartAccountOrExit(part);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  QTemporaryDir home;
  if (!home.isValid()) return 2;
  // Nothing a test writes may reach the user's own configuration or data.
  QDir(home.path()).mkpath("config");
  QDir(home.path()).mkpath("data");
  QDir(home.path()).mkpath("cache");
  QDir(home.path()).mkpath("runtime");
  QFile::setPermissions(QDir(home.path()).filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QDir(home.path()).filePath("runtime").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toLocal8Bit());
  qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath("cache").toLocal8Bit());
  qputenv("DWQ_SETTINGS_ROOT", QDir(home.path()).filePath("settings").toLocal8Bit());
  SetSettingsRoot(QDir(home.path()).filePath("settings"));
  if (!part.SettingsRoot.isEmpty()) {
    qputenv("DWQ_SETTINGS_ROOT", QFile::encodeName(part.SettingsRoot));
    SetSettingsRoot(part.SettingsRoot);
  }

  // The options of a part process are no one else's.
  if (!part.Part.isEmpty()) argc = 1;
  TTestApp app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  RegisterStreamClasses();
#ifdef DWQ_TEST_WIDGETS
  InstallSitePlanContourDrawing();
#endif
  // The .xls reading program of this build (the tests run from another folder).
  SetXlsCellsProgram(QStringLiteral(DWQ_XLSCELLS_PROGRAM));
  testing::InitGoogleMock(&argc, argv);
  if (!part.Part.isEmpty()) return RunTestPartRequest(part);
  testing::UnitTest::GetInstance()->listeners().Append(new TNewSettingsSession);
  return RUN_ALL_TESTS();
}
