#pragma once
// Helpers of the tests of safe writes: a step of every write made to fail, and
// the files a folder holds.
#include "platform/core/SafeWrite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <sys/xattr.h>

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

// An access control list in the system's form (version 2, then entries of
// tag, permissions and id) that shares a file with the user AUser:
// user::rw- user:AUser:rw- group::--- mask::rw- other::---.
inline QByteArray AclSharingWith(quint32 AUser) {
  const auto entry = [](quint16 ATag, quint16 APerm, quint32 AId) {
    QByteArray e(8, '\0');
    qToLittleEndian(ATag, e.data());
    qToLittleEndian(APerm, e.data() + 2);
    qToLittleEndian(AId, e.data() + 4);
    return e;
  };
  constexpr quint32 None = 0xffffffff;
  QByteArray acl(4, '\0');
  qToLittleEndian(quint32(2), acl.data());
  return acl + entry(0x01, 6, None) + entry(0x02, 6, AUser) + entry(0x04, 0, None) + entry(0x10, 6, None) +
         entry(0x20, 0, None);
}

inline constexpr char kAclAttribute[] = "system.posix_acl_access";

// The attribute AName of the file, or "<none>".
inline QByteArray AttributeOf(const QString& AFile, const char* AName) {
  QByteArray value(4096, '\0');
  const ssize_t n = ::lgetxattr(QFile::encodeName(AFile).constData(), AName, value.data(), size_t(value.size()));
  return n < 0 ? QByteArray("<none>") : value.left(n);
}

inline bool SetAttribute(const QString& AFile, const char* AName, const QByteArray& AValue) {
  return ::lsetxattr(QFile::encodeName(AFile).constData(), AName, AValue.constData(), size_t(AValue.size()), 0) == 0;
}

// An access control list in a short text ("u::rw-,u:42:r--,g::---,m::rw-,o::---",
// entries in the system's order: u, g, m, o with the named ones after the
// owner's and group's entry, by id) and in the system's form, both ways.
inline QByteArray AclOf(const char* AText) {
  QByteArray acl(4, '\0');
  qToLittleEndian(quint32(2), acl.data());
  for (const QByteArray& e : QByteArray(AText).split(',')) {
    const QList<QByteArray> f = e.split(':');
    if (f.size() != 3) continue;
    const bool named = !f[1].isEmpty();
    const quint16 tag = f[0] == "u" ? (named ? 0x02 : 0x01) : f[0] == "g" ? (named ? 0x08 : 0x04)
                      : f[0] == "m" ? 0x10 : 0x20;
    const quint16 perm = quint16((f[2].at(0) == 'r' ? 4 : 0) | (f[2].at(1) == 'w' ? 2 : 0) | (f[2].at(2) == 'x' ? 1 : 0));
    QByteArray r(8, '\0');
    qToLittleEndian(tag, r.data());
    qToLittleEndian(perm, r.data() + 2);
    qToLittleEndian(named ? f[1].toUInt() : 0xffffffffu, r.data() + 4);
    acl += r;
  }
  return acl;
}

inline QByteArray AclText(const QByteArray& AAcl) {
  QByteArrayList out;
  for (qsizetype at = 4; at + 8 <= AAcl.size(); at += 8) {
    const quint16 tag = qFromLittleEndian<quint16>(AAcl.constData() + at);
    const quint16 perm = qFromLittleEndian<quint16>(AAcl.constData() + at + 2);
    const quint32 id = qFromLittleEndian<quint32>(AAcl.constData() + at + 4);
    const char* letter = tag <= 0x02 ? "u" : tag <= 0x08 ? "g" : tag == 0x10 ? "m" : "o";
    const QByteArray who = tag == 0x02 || tag == 0x08 ? QByteArray::number(id) : QByteArray();
    QByteArray rights("---");
    if (perm & 4) rights[0] = 'r';
    if (perm & 2) rights[1] = 'w';
    if (perm & 1) rights[2] = 'x';
    out << QByteArray(letter) + ':' + who + ':' + rights;
  }
  return out.join(',');
}
