#pragma once
// Opening a file that the user named, for reading. Only a regular file (or a
// link to one) is opened: a folder, a device such as /dev/zero or a named pipe
// is refused with a message that names it, so that reading can neither run
// without end nor wait for a writer that never comes. The name is looked at
// before it is opened, so that a device is not even opened; the file is then
// opened without waiting and looked at once more, so that a pipe put in its
// place between the two cannot make the open wait either.
#include "platform/core/Errors.h"

#include <QFile>
#include <QString>

#include <functional>

// "„name“ ist keine gewöhnliche Datei und kann nicht gelesen werden." in the
// interface language.
QString NotRegularFileText(const QString& AFileName);
// "Die Datei „name“ kann nicht gelesen werden: why" in the interface language.
QString CannotReadFileText(const QString& AFileName, const QString& AWhy);

// Opens AFile (whose name is set) for reading when it is a regular file;
// raises EStreamError with one of the texts above otherwise. A file that says
// it is empty is read once at its start, so that one that cannot be read
// (as /proc/self/mem) is refused with the system's reason. The file is
// opened through the descriptor that was checked, so QFile forgets its name:
// fileName() is empty afterwards, and messages take the name from the caller.
void OpenRegularFile(QFile& AFile);
// The same without an exception: false, with the message in AError and the
// system's error number in AErrno (0 when the file is no regular file or the
// reason is not the system's); both may be null.
bool TryOpenRegularFile(QFile& AFile, QString* AError = nullptr, int* AErrno = nullptr);

// A name under which a library that opens files by name itself reaches the
// very file that AFile holds open (/proc/self/fd/N where the system offers
// it, else AFileName): nothing put in the file's place after the check is
// read instead.
QString OpenedFilePath(const QFile& AFile, const QString& AFileName);

// Test seam: called with the file's name after its name has been looked at
// and before it is opened; an empty hook (the default) does nothing.
void SetOpenRegularFileHook(std::function<void(const QString& AFileName)> AHook);

// "Die Datei „name“ ist beim Lesen kürzer geworden ..." in the interface
// language: another process changed the file while it was read.
QString FileShrankText(const QString& AFileName);

// A regular file the user named, read as it was when it was opened. It is
// opened as OpenRegularFile opens it and read in pieces, never mapped into
// memory (another process that shortens a mapped file kills the reader), and
// only up to the size it had when it was opened: what another process appends
// meanwhile (a logger that goes on writing) is left for the next reading, and
// a file that ends before that size is refused with FileShrankText. size() is
// that size; the device reads without a buffer of its own and can seek.
class TFileReader : public QIODevice {
public:
  explicit TFileReader(QString AFileName);
  ~TFileReader() override;
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  // Opens the file as TryOpenRegularFile does (the same messages and errno).
  bool TryOpen(QString* AError = nullptr, int* AErrno = nullptr);
  // The same, raising EStreamError.
  void Open();

  qint64 size() const override { return FSize; }
  bool isSequential() const override { return false; }
  // The next AMax bytes of the file from the current position, or fewer where
  // the file (as it was opened) ends first; raises EStreamError with
  // ReadErrorText when they cannot all be read.
  QByteArray ReadBytes(qint64 AMax);
  // The whole file as it was opened, from its start.
  QByteArray ReadWhole();
  // Why the last read failed, naming the file: the system's reason, or that
  // the file got shorter. Empty when no read failed.
  const QString& ReadErrorText() const { return FReadError; }
  // The system's error number of the last failed read; 0 when none failed or
  // the file got shorter.
  int ReadErrno() const { return FReadErrno; }
  const QString& FileName() const { return FName; }
  // The descriptor, for OpenedFilePath and the like.
  const QFile& File() const { return FFile; }

protected:
  qint64 readData(char* AData, qint64 AMax) override;
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QString FName;
  QFile FFile;
  qint64 FSize = 0;
  QString FReadError;
  int FReadErrno = 0;
};

// Test seam: called with the file's name and the position before every piece
// that a TFileReader reads; an empty hook (the default) does nothing.
void SetReadPieceHook(std::function<void(const QString& AFileName, qint64 APos)> AHook);
