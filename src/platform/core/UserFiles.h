#pragma once
// File names that the user typed or chose, on their way into the program, and
// the opening of such a file for reading.
#include "platform/core/Errors.h"

#include <QString>

class QFile;

// The name as a path that Qt reads as a file of the file system. Qt takes a
// name beginning with ":" for one of the program's built-in resources, while
// the user means a file of the current folder by it (":site.DWQ"): "./" in
// front says so. Every other name stays as it is.
QString UserFilePath(const QString& AName);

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

// "Die Datei „name“ kann nicht geöffnet werden: why" in the interface language.
QString OpenFailedText(const QString& AFileName, const QString& AWhy);
// Opens AFile (its name taken through UserFilePath) for reading when it names a
// regular file or a link to one, as OpenRegularFile does. A folder, FIFO or
// device is refused at once, without waiting for a writer; any failure raises
// EFileOpenError with the system's reason in the interface language.
void OpenUserFileForReading(QFile& AFile);
