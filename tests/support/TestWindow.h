#pragma once
// Main windows for widget tests: instance messages go to the test's own
// folder, never to the user's.
#include "mainwindow/mainscreen.h"
#include "model/Settings.h"
#include "platform/core/StringTable.h"

#include <QLocale>
#include <QTemporaryDir>
#include <memory>

inline std::unique_ptr<TFormMain> TestWindow(const QTemporaryDir& ADir) {
  TMainServices s;
  s.BusFolder = ADir.filePath("bus");
  return std::make_unique<TFormMain>(nullptr, s);
}

// The same after a fresh start in German: default preferences, German texts
// and German numbers.
inline std::unique_ptr<TFormMain> GermanTestWindow(const QTemporaryDir& ADir) {
  SetDefaultPreferences();
  SetLanguage(LanguageGerman);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  return TestWindow(ADir);
}
