#pragma once
// Starts a test with no settings and no secrets file (in the test main's
// temporary settings root) and removes what the test wrote.
#include "platform/core/SecretStore.h"
#include "platform/core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class TSettingsGuard {
public:
  TSettingsGuard() { Clean(); }
  ~TSettingsGuard() { Clean(); }

  static void Clean() {
    ResetSettingsSession();
    for (const QString& f : {UserSettingsFile(), MachineSettingsFile(), SecretsFile()}) {
      QFileInfo fi(f);
      if (fi.isDir())
        QDir(f).removeRecursively();
      else
        QFile::remove(f);
    }
  }
};
