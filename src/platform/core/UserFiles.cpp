#include "platform/core/UserFiles.h"

QString UserFilePath(const QString& AName) {
  // On this system a name beginning with ":" is always relative.
  return AName.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + AName : AName;
}
