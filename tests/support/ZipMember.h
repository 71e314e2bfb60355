#pragma once
// One member of a zip file (a workbook the program wrote), read back.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <unzip.h>

// The member's bytes, or empty when it is missing.
inline QByteArray ZipMember(const QString& AZip, const char* AMember) {
  unzFile z = unzOpen64(QFile::encodeName(AZip).constData());
  if (!z) return {};
  QByteArray out;
  if (unzLocateFile(z, AMember, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
    char buf[4096];
    int n;
    while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0) out.append(buf, n);
    unzCloseCurrentFile(z);
  }
  unzClose(z);
  return out;
}
