/*
 * Converts names between QString and the system's byte encoding, splits and joins paths on '/'
 * without cleaning them, brings a folder's entries to the device, and builds hidden names that sit
 * beside a target. HiddenStem hashes the whole name with FNV-1a and cuts only the visible part to
 * fit the folder's name limit.
 */
#include "platform/core/PosixFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>

QByteArray Native(const QString& AName) { return QFile::encodeName(AName); }
QString FromNative(const QByteArray& AName) { return QFile::decodeName(AName); }

QString ShownName(const QByteArray& AName) {
  return QDir::toNativeSeparators(QFileInfo(FromNative(AName)).absoluteFilePath());
}

void SplitPath(const QByteArray& APath, QByteArray& AFolder, QByteArray& AName) {
  const qsizetype slash = APath.lastIndexOf('/');
  // "a/b" gives "a" and "b", "/x" gives "/" and "x", "x" gives "." and "x"; "a/" gives "a" and an
  // empty name.
  AFolder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : APath.left(slash);
  AName = slash < 0 ? APath : APath.mid(slash + 1);
}

QByteArray JoinPath(const QByteArray& AFolder, const QByteArray& AName) {
  return AFolder.endsWith('/') ? AFolder + AName : AFolder + '/' + AName;
}

void SyncFolder(const QByteArray& AFolder) {
  // A folder that cannot be opened is skipped without an error.
  const int fd = ::open(AFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // a folder that cannot be synced still holds the new name
  ::close(fd);
}

namespace {
quint32 NameHash(const QByteArray& AName) {
  quint32 h = 2166136261u;  // FNV-1a
  for (const char c : AName) {
    h ^= quint8(c);
    h *= 16777619u;
  }
  return h;
}
}  // namespace

QByteArray HiddenStem(const QByteArray& AFolder, const QByteArray& AName, qsizetype ARest) {
  constexpr long Longest = 255;
  long nameMax = ::pathconf(AFolder.constData(), _PC_NAME_MAX);
  // pathconf gives -1 when there is no limit or it fails; 255 is used then.
  if (nameMax <= 0 || nameMax > Longest) nameMax = Longest;
  const QByteArray hash = QByteArray::number(NameHash(AName), 16).rightJustified(8, '0');
  // With a limit of 255, an 8-digit hash and ARest 10, at most 255-2-8-10 = 235 bytes of the name
  // are kept; a rest too long leaves none.
  qsizetype cut = std::clamp<qsizetype>(nameMax - 2 - hash.size() - ARest, 0, AName.size());
  // Never half a character of UTF-8.
  while (cut > 0 && cut < AName.size() && (quint8(AName.at(cut)) & 0xC0) == 0x80) --cut;
  return '.' + AName.left(cut) + '.' + hash;
}
