/*
 * Starts another detached instance of the running executable and builds the absolute-path argument
 * that opens a file there.
 */
#include "platform/core/Launcher.h"

#include "platform/core/UserFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

bool TProcessLauncher::StartInstance(const QStringList& Arguments) {
  return QProcess::startDetached(QCoreApplication::applicationFilePath(), Arguments);
}

QStringList OpenFileArguments(const QString& AFilename) {
  return {QFileInfo(UserFilePath(AFilename)).absoluteFilePath()};
}
