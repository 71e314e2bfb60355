#pragma once
// A small file system of its own (tmpfs) that a test fills to see how a save
// behaves on a full disk. Mounting needs the right to mount (root, as CI runs);
// elsewhere Mounted() is false and Why() says why, for GTEST_SKIP.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class TSmallFileSystem {
public:
  explicit TSmallFileSystem(int AKiloBytes = 64) {
    if (!FDir.isValid()) {
      FWhy = QStringLiteral("no temporary folder");
      return;
    }
    const QByteArray options = "size=" + QByteArray::number(AKiloBytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(FDir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
      FWhy = QStringLiteral("a tmpfs cannot be mounted here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    FMounted = true;
  }
  ~TSmallFileSystem() {
    if (FMounted) ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
  }
  TSmallFileSystem(const TSmallFileSystem&) = delete;
  TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

  bool Mounted() const { return FMounted; }
  const QString& Why() const { return FWhy; }
  QString FilePath(const QString& AName) const { return QDir(FDir.path()).filePath(AName); }
  // The names in the file system but the filler's.
  QStringList Entries() const {
    QStringList l = QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    l.removeAll(QLatin1String(kFiller));
    return l;
  }

  qint64 FreeBytes() const {
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(FDir.path()).constData(), &s) != 0) return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
  }

  // Fills the file system with a file of its own until AFree bytes are left.
  bool LeaveFree(qint64 AFree) {
    const QString filler = FilePath(QLatin1String(kFiller));
    QFile::remove(filler);
    const qint64 fill = FreeBytes() - AFree;
    if (fill < 0) return false;
    const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    qint64 left = fill;
    bool ok = true;
    while (ok && left > 0) {
      const ssize_t n = ::write(fd, block.constData(), size_t(std::min<qint64>(left, block.size())));
      ok = n > 0;
      if (ok) left -= n;
    }
    ::close(fd);
    return ok && FreeBytes() == AFree;
  }

private:
  static constexpr const char* kFiller = ".filler";
  QTemporaryDir FDir;
  bool FMounted = false;
  QString FWhy;
};
