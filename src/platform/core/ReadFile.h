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

#include <sys/stat.h>

#include <functional>
#include <map>
#include <utility>

// A file that could not be opened for reading: the whole message, which names
// the file, and the system's error number (0 when the reason is not one of the
// system's).
class EFileOpenError : public EStreamError {
public:
  EFileOpenError(int AErrno, const QString& AMessage) : EStreamError(AMessage), FErrno(AErrno) {}
  int SystemError() const noexcept { return FErrno; }

private:
  int FErrno;
};

// A file that another program changed while it was read, twice over: the
// message is FileChangedText.
class EFileChanged : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// "„name“ ist keine gewöhnliche Datei und kann nicht gelesen werden." in the
// interface language.
QString NotRegularFileText(const QString& AFileName);
// "Die Datei „name“ kann nicht gelesen werden: why" in the interface language.
QString CannotReadFileText(const QString& AFileName, const QString& AWhy);
// "Die Datei „name“ kann nicht geöffnet werden: why" in the interface language.
QString OpenFailedText(const QString& AFileName, const QString& AWhy);

// Opens AFile (whose name is set, and taken through UserFilePath) for reading
// when it is a regular file; raises EFileOpenError with one of the texts above
// otherwise: a file the system does not open is named with OpenFailedText and
// the system's reason, whatever reads it. A file that says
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
// "Die Datei „name“ ist größer als N MB und wird nicht gelesen: So große
// <kind> liest der Import nicht." in the interface language: the refusal of a
// file that an import would hold whole, beyond ACapBytes (N in whole MB).
// AKindGerman and AKindEnglish name such files in the plural ("Textdateien",
// "text files").
QString ImportFileTooLargeText(const QString& AFileName, qint64 ACapBytes, const char* AKindGerman,
                               const char* AKindEnglish);
// "Die Datei „name“ wurde beim Lesen verändert ..." in the interface language:
// another program wrote the file anew while it was read, and it changed again
// while it was read a second time.
QString FileChangedText(const QString& AFileName);

// A regular file the user named, read as it was when it was opened. It is
// opened as OpenRegularFile opens it and read in pieces, never mapped into
// memory (another process that shortens a mapped file kills the reader), and
// only up to the size it had when it was opened: what another process appends
// meanwhile (a logger that goes on writing) is left for the next reading, and
// a file that ends before that size is refused with FileShrankText. size() is
// that size; the device reads without a buffer of its own and can seek.
//
// Another program may also rewrite the file in place while it is read (cut it
// to nothing and write it anew, or write new bytes over the old): what was
// read is then part of the old and part of the new file. Changed() tells this
// after the read; ReadWhole and ReadStandingFile read such a file once more
// and refuse it with FileChangedText when it changed again.
class TFileReader : public QIODevice {
public:
  explicit TFileReader(QString AFileName);
  ~TFileReader() override;
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  // Opens the file as TryOpenRegularFile does (the same messages and errno).
  bool TryOpen(QString* AError = nullptr, int* AErrno = nullptr);
  // The same, raising EFileOpenError.
  void Open();

  qint64 size() const override { return FSize; }
  bool isSequential() const override { return false; }
  // The next AMax bytes of the file from the current position, or fewer where
  // the file (as it was opened) ends first; raises EStreamError with
  // ReadErrorText when they cannot all be read.
  QByteArray ReadBytes(qint64 AMax);
  // The whole file from its start, as it was opened. A file that Changed()
  // meanwhile is opened and read once more, as it stands then, when it is no
  // larger than AMaxBytes (the reader's own bound, whatever size the file had
  // at the first opening); one that is larger or changed again is refused
  // with FileChangedText.
  QByteArray ReadWhole(qint64 AMaxBytes);
  // Whether the file changed since it was opened in any other way than by
  // growing past what was read: it got shorter, or a byte that was read is no
  // longer what the file holds there. Another file renamed over its name is
  // no change: the file that was opened is still the one that was read.
  // The file's times tell an old file that stood still at once; for one that
  // changed lately, or grew, what was read is read again and compared.
  bool Changed();
  // Whether Changed() reads every piece again and compares it whatever the
  // file's times say. Another program that writes through a shared mapping
  // of the file changes its bytes without changing its times (tmpfs always,
  // other file systems until the pages are written back); for a file that
  // costs little to read twice (the settings, a project) the content itself
  // is compared. Off by default: the times and the samples decide.
  void SetContentCompared(bool AOn) { FContentCompared = AOn; }
  // Why the last read failed, naming the file: the system's reason, or that
  // the file got shorter. Empty when no read failed.
  const QString& ReadErrorText() const { return FReadError; }
  // The system's error number of the last failed read; 0 when none failed or
  // the file got shorter.
  int ReadErrno() const { return FReadErrno; }

protected:
  qint64 readData(char* AData, qint64 AMax) override;
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  // Reads the whole file from its start, as far as it was when it was opened.
  QByteArray ReadFromStart();

  QString FName;
  QFile FFile;
  qint64 FSize = 0;
  QString FReadError;
  int FReadErrno = 0;
  // The file as it was looked at when it was opened.
  struct stat FOpened {};
  // Whether its last change lies so far back that any later one changes its
  // times (a change within the same tick of the file system's clock leaves
  // them as they were).
  bool FSettled = false;
  bool FContentCompared = false;
  // A fingerprint of every piece read, by its place and length; a piece read
  // twice with different bytes in it marks the file as changed.
  std::map<std::pair<qint64, qint64>, size_t> FPieces;
  bool FPieceDiffered = false;
};

// Reads a file with ARead, which opens the reader it is given and reads from
// it, and gives what ARead gives when the file did not change meanwhile
// (TFileReader::Changed). A file that changed is read once more by ARead on a
// fresh reader; one that changed again is refused with FileChangedText. An
// error that ARead raises about a file that changed under it counts as that
// change; one that the reader itself raised (a failed read, a file that got
// shorter) is raised as it is, as is a failed opening.
template <class F>
auto ReadStandingFile(const QString& AFileName, F ARead) {
  for (int reading = 1;; ++reading) {
    TFileReader f(AFileName);
    try {
      auto result = ARead(f);
      if (!f.Changed()) return result;
    } catch (const EDwqError&) {
      if (!f.ReadErrorText().isEmpty() || !f.isOpen() || !f.Changed()) throw;
    }
    if (reading == 2) throw EFileChanged(FileChangedText(AFileName));
  }
}

// Test seam: called with the file's name and the position before every piece
// that a TFileReader reads; an empty hook (the default) does nothing.
void SetReadPieceHook(std::function<void(const QString& AFileName, qint64 APos)> AHook);

// Reads the whole file at the name AFileName, opened without following a
// link there; its status in AStatus (when given). 1 when it was read, 0 when
// the name holds no regular file (nothing, a link, a folder), -1 with errno
// set when the read failed. With AKeptOpen the file that was read stays open
// for the caller, who closes it (-1 there when none was read).
int ReadFileAtName(const QString& AFileName, QByteArray& ABytes, struct stat* AStatus = nullptr,
                   int* AKeptOpen = nullptr);
