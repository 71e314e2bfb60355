#include "platform/core/Launcher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

bool TProcessLauncher::StartInstance(const QStringList& Arguments) {
  return QProcess::startDetached(QCoreApplication::applicationFilePath(), Arguments);
}

QStringList OpenFileArguments(const QString& AFilename) { return {QFileInfo(AFilename).absoluteFilePath()}; }
