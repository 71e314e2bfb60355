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

// "\"name\" ist keine gewöhnliche Datei und kann nicht gelesen werden." in the
// interface language.
QString NotRegularFileText(const QString& AFileName);
// "Die Datei \"name\" kann nicht gelesen werden: why" in the interface language.
QString CannotReadFileText(const QString& AFileName, const QString& AWhy);

// Opens AFile (whose name is set) for reading when it is a regular file;
// raises EStreamError with one of the texts above otherwise. The file is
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
