/*
 * Makes the program's version data from the build's compiled-in numbers, with the version strings
 * keyed under one translation block. ApplicationVersionInfo builds its reader from that data once
 * and hands out the same object on every later call.
 */
#include "dialogs/ApplicationVersionHelper.h"

#include "dialogs/BuildVersion.h"

TVersionData ProgramVersionData() {
  TVersionData d;
  d.FileVersion = (uint64_t(DwqVersionMajor) << 48) | (uint64_t(DwqVersionMinor) << 32) |
                  (uint64_t(DwqVersionRelease) << 16) | uint64_t(DwqVersionBuild);
  d.ProductVersion = d.FileVersion;
  d.Translations = {{0x0407, 0x04e4}};
  // The string keys are prefixed with the same language and code-page pair as the Translations
  // entry, so lookups through that entry find them.
  const QString t = QStringLiteral("040704e4\\");
  const QString version = TVersionInfo::VersionToString(d.FileVersion);
  d.Strings = {{t + "CompanyName", QStringLiteral("Quenlark")},
               {t + "FileDescription", QStringLiteral("DWQ")},
               {t + "FileVersion", version},
               {t + "ProductName", QStringLiteral("DWQ")},
               {t + "ProductVersion", QStringLiteral("%1.%2").arg(DwqVersionMajor).arg(DwqVersionMinor)}};
  return d;
}

const TVersionInfo& ApplicationVersionInfo() {
  // A function-local static is built on the first call only, and that first build is thread-safe
  // in C++11 and later.
  static const TVersionInfo info(ProgramVersionData());
  return info;
}
