// libFuzzer target: the project file reader. Every input must end in a project
// that loads and saves again or in a clean EDwqError; anything else (a crash,
// a sanitizer report, a foreign exception, a huge allocation, a hang) is a
// finding.
#include "model/ProjectObj.h"
#include "model/StreamRegistration.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/core/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
// Header refusals show a message; here it goes nowhere.
class TSilentPrompts : public IPrompts {
public:
  int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, const QString&) override { return mrOk; }
};
TSilentPrompts gPrompts;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // New projects read and write their marker styles in the settings: keep
  // them away from the user's own.
  const QString root = QDir::temp().filePath(QStringLiteral("dwq-fuzz-settings"));
  SetSettingsRoot(root);
  static QGuiApplication app(*argc, *argv);
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
  RegisterStreamClasses();
  SetPrompts(&gPrompts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QBuffer in;
  in.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  in.open(QIODevice::ReadOnly);
  try {
    auto project = std::make_unique<TProject>();
    project->ClearForLoading();
    BinReader r(&in);
    project->ReadData(r);
    if (project->Count() < 1 || project->IndexOf(project->ActiveTest) < 0) std::abort();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    BinWriter w(&out);
    project->WriteData(w);
  } catch (const EDwqError&) {
    // a refused file is the expected outcome for damaged input
  }
  return 0;
}
