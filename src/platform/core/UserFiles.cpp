#include "platform/core/UserFiles.h"

#include "platform/core/ReadFile.h"
#include "platform/core/SystemErrors.h"
#include "platform/core/StringTable.h"

#include <QDir>
#include <QFile>

QString UserFilePath(const QString& AName) {
  // On this system a name beginning with ":" is always relative.
  return AName.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + AName : AName;
}

QString OpenFailedText(const QString& AFileName, const QString& AWhy) {
  return InterfaceText("Die Datei „%1“ kann nicht geöffnet werden: %2", "The file \"%1\" cannot be opened: %2")
      .arg(QDir::toNativeSeparators(AFileName), AWhy);
}

void OpenUserFileForReading(QFile& AFile) {
  const QString name = UserFilePath(AFile.fileName());
  AFile.setFileName(name);
  QString error;
  int why = 0;
  if (!TryOpenRegularFile(AFile, &error, &why))
    throw EFileOpenError(why, why != 0 ? OpenFailedText(name, SystemErrorText(why)) : error);
}
