#pragma once
// A shown main window for the window benchmarks: its settings and instance
// messages go to the given temporary folder, never to the user's.
#include "mainwindow/mainscreen.h"
#include "platform/core/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

inline std::unique_ptr<TFormMain> ShownBenchWindow(const QTemporaryDir& ADir, int AWidth, int AHeight) {
  SetSettingsRoot(ADir.path());
  TMainServices s;
  s.BusFolder = QDir(ADir.path()).filePath("bus");
  auto w = std::make_unique<TFormMain>(nullptr, s);
  w->resize(AWidth, AHeight);
  w->show();
  return w;
}
