#pragma once
// Small pieces that the writers of files share where they work on the
// system's names and descriptors directly: names in the system's encoding,
// a path split as the system reads it, a descriptor closed on every way out,
// a folder's new names brought to the device, and the hidden names that a
// write keeps beside its target.
#include <QByteArray>
#include <QString>

#include <unistd.h>

// A name in the system's encoding, and back.
QByteArray Native(const QString& AName);
QString FromNative(const QByteArray& AName);

// A name as the user is shown it: absolute, with the system's separators.
QString ShownName(const QByteArray& AName);

// The folder and the name of a path, as the system reads them: nothing is
// cleaned, since ".." after a link leads where the link's folder's parent is.
void SplitPath(const QByteArray& APath, QByteArray& AFolder, QByteArray& AName);
QByteArray JoinPath(const QByteArray& AFolder, const QByteArray& AName);

// Brings the folder's entries (a name made or removed) to the device, as far
// as the file system allows.
void SyncFolder(const QByteArray& AFolder);

// The beginning of a hidden name that belongs to the file AName in AFolder:
// "." + AName, cut so that the rest (ARest more bytes) fits the longest name
// the folder takes, never inside a character, then "." and a hash of the
// whole name, which keeps cut names apart.
QByteArray HiddenStem(const QByteArray& AFolder, const QByteArray& AName, qsizetype ARest);

// A descriptor that is closed when it goes (-1: none).
struct TFdCloser {
  int Fd = -1;
  ~TFdCloser() {
    if (Fd >= 0) ::close(Fd);
  }
};
