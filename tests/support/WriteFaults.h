#pragma once
// Helpers of the tests of safe writes: a step of every write made to fail, and
// the files a folder holds.
#include "platform/core/SafeWrite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

// Makes one step of every safe write fail with AErrno while it lives.
class TWriteFaultGuard {
public:
  TWriteFaultGuard(TWriteStep AStep, int AErrno) {
    SetWriteFaultHook([=](TWriteStep s, const QString&) { return s == AStep ? AErrno : 0; });
  }
  ~TWriteFaultGuard() { SetWriteFaultHook({}); }
  TWriteFaultGuard(const TWriteFaultGuard&) = delete;
  TWriteFaultGuard& operator=(const TWriteFaultGuard&) = delete;
};

// The steps after the temporary file is made, where a full disk shows.
inline constexpr TWriteStep kWriteStepsAfterCreate[] = {TWriteStep::Write, TWriteStep::Flush, TWriteStep::Sync,
                                                        TWriteStep::Rename};

// The file's bytes, or "<missing>".
inline QByteArray BytesOfFile(const QString& AName) {
  QFile f(AName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes the file plainly (the old file a test then tries to replace).
inline bool PutFileBytes(const QString& AName, const QByteArray& ABytes) {
  QFile f(AName);
  return f.open(QIODevice::WriteOnly) && f.write(ABytes) == ABytes.size();
}

// Every file of the folder, hidden ones too, by name.
inline QStringList AllFilesIn(const QString& ADir) {
  return QDir(ADir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Every entry of a folder (files, folders, links, hidden ones), by name.
inline QStringList EntriesIn(const QString& ADir) {
  return QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The file's own status (a link's, not its file's).
inline struct stat StatOf(const QString& AName) {
  struct stat st {};
  ::lstat(QFile::encodeName(AName).constData(), &st);
  return st;
}

// The message a writer failed with; empty when it succeeded.
inline QString FailureOf(const std::function<void()>& AWrite) {
  try {
    AWrite();
  } catch (const EDwqError& e) {
    return e.Message();
  }
  return {};
}
