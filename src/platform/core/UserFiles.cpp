#include "platform/core/UserFiles.h"

#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString Text(const char* German, const char* English) {
  return QString::fromUtf8(Language() == LanguageGerman ? German : English);
}
}  // namespace

QString UserFilePath(const QString& AName) {
  // On this system a name beginning with ":" is always relative.
  return AName.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + AName : AName;
}

QString OpenFailedText(const QString& AFileName, const QString& AWhy) {
  return Text("Die Datei „%1“ kann nicht geöffnet werden: %2", "The file \"%1\" cannot be opened: %2")
      .arg(QDir::toNativeSeparators(AFileName), AWhy);
}

QString NotRegularFileText(const QString& AFileName) {
  return Text("\"%1\" ist keine gewöhnliche Datei und kann nicht gelesen werden.",
                       "\"%1\" is no regular file and cannot be read.")
      .arg(QDir::toNativeSeparators(AFileName));
}

void OpenUserFileForReading(QFile& AFile) {
  const QString name = UserFilePath(AFile.fileName());
  AFile.setFileName(name);
  const auto failed = [&](int AErrno) {
    throw EFileOpenError(AErrno, OpenFailedText(name, SystemErrorText(AErrno)));
  };
  // Without waiting: opening a FIFO for reading would wait for a writer.
  const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int why = errno;
    ::close(fd);
    failed(why);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EFileOpenError(0, NotRegularFileText(name));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!AFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw EFileOpenError(0, OpenFailedText(name, AFile.errorString()));
  }
}
