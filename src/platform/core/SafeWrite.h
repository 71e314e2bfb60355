#pragma once
// The one way the program writes a file. The bytes go to a temporary file
// beside the target; every write is checked, and only when the last bytes have
// reached the system, the system has reported the device's data and the file
// is closed without an error does the temporary file take the target's name,
// in one rename. Any failure leaves the old file byte for byte, removes the
// temporary file and raises an error that names the file and the system's
// reason in the interface language ("Kein Platz auf dem Gerät").
#include "platform/core/Errors.h"

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <functional>

// A write that failed: the target's name, the system's error number (0 when
// the reason is not one of the system's) and the whole message for the user.
class ESafeWriteError : public EStreamError {
public:
  ESafeWriteError(const QString& AFileName, int AErrno, const QString& AMessage)
      : EStreamError(AMessage), FFileName(AFileName), FErrno(AErrno) {}
  const QString& FileName() const noexcept { return FFileName; }
  int SystemError() const noexcept { return FErrno; }

private:
  QString FFileName;
  int FErrno;
};

// The file a safe write of ATarget replaces: the file a symbolic link names,
// so that the link stays a link; any other name as it is.
QString ResolvedTarget(const QString& ATarget);

// The system's reason for the error number in the interface language.
QString SystemErrorText(int AErrno);

// "Die Datei „name“ konnte nicht geschrieben werden: why" in the interface language.
QString WriteFailedText(const QString& AFileName, const QString& AWhy);

// The steps of a safe write that can fail.
enum class TWriteStep {
  Create,  // the temporary file is made
  Write,   // bytes are handed to the file (each write)
  Flush,   // the last buffered bytes go to the system
  Sync,    // the system writes the file's data to the device
  Rename   // the temporary file takes the target's name
};

// Test seam: called at every step with the target's name; a result other than
// 0 makes the step fail with that error number, as if the system had said it.
// An empty hook (the default) lets every step run.
using TWriteFaultHook = std::function<int(TWriteStep AStep, const QString& ATarget)>;
void SetWriteFaultHook(TWriteFaultHook AHook);

// A file written safely. Open it, write through it as through any device, then
// Commit; a file that is destroyed without a commit leaves the target as it was.
// The first failing write is remembered: later writes fail as well, and Commit
// reports it.
class TSafeFile : public QIODevice {
public:
  // A symbolic link as target is followed: the file it names is replaced.
  explicit TSafeFile(const QString& ATarget);
  ~TSafeFile() override;

  // Only write modes; makes the temporary file. A new file gets the usual
  // permissions, a replaced one keeps its own unless APermissions is given.
  bool open(OpenMode AMode) override;
  void SetPermissions(QFileDevice::Permissions APermissions);
  bool isSequential() const override { return false; }
  bool seek(qint64 APos) override;
  qint64 size() const override;

  // Finishes the file and gives it the target's name; throws ESafeWriteError.
  void Commit();
  // Removes the temporary file; the target stays as it was.
  void Cancel();

  const QString& Target() const { return FTarget; }
  QString TemporaryName() const { return FTemp; }
  // The first failure's error number (0: none yet) and its message.
  int SystemError() const { return FErrno; }
  QString ErrorText() const;
  [[noreturn]] void ThrowError() const;

protected:
  qint64 readData(char* AData, qint64 AMaxSize) override;
  qint64 writeData(const char* AData, qint64 ASize) override;

private:
  bool Fail(int AErrno);
  bool FlushBuffer();
  void RemoveTemporary();

  QString FTarget;
  QString FTemp;
  int FFd = -1;
  int FErrno = 0;
  qint64 FSize = 0;
  bool FOwnPermissions = false;
  QFileDevice::Permissions FPermissions;
  QByteArray FBuffer;
  qint64 FBufferPos = 0;  // file position of the buffer's first byte
};

// Writes ABytes as the whole file AFileName; throws ESafeWriteError.
void SafeWriteFile(const QString& AFileName, const QByteArray& ABytes);

// For a writer that needs a file name of its own (a library that opens the
// file itself): AWrite writes the complete file under the temporary name it is
// given and returns an empty text, or the reason why it failed. The file is
// then checked, brought to the device and renamed like any other; throws
// ESafeWriteError.
void SafeWriteThrough(const QString& AFileName, const std::function<QString(const QString& ATempName)>& AWrite);

// Gives the file AFrom the name ATo in one step, for writers that replace
// several files or keep a backup; false with errno set on failure.
bool RenameFile(const QString& AFrom, const QString& ATo);
// Brings the folder's entries (new names) to the device, as far as the file
// system allows.
void SyncFolderOf(const QString& AFileName);
