#pragma once
// A launcher for window tests: records the second instances a window would
// start instead of starting them.
#include "platform/core/Launcher.h"

#include <QList>
#include <QStringList>

class TRecordingLauncher : public ILauncher {
public:
  bool StartInstance(const QStringList& Arguments) override {
    Calls << Arguments;
    return true;
  }
  QList<QStringList> Calls;
};
