#pragma once
// Stream primitives shared by every record: the stream string, the two legacy
// string forms of old records, the file header and the version of the file that
// is being read.
#include "platform/core/BinStream.h"

#include <QString>
#include <QStringList>

inline constexpr int ProjectFileMajor = 2;
inline constexpr int ProjectFileMinor = 0;
inline const QString ProjectFileSignature = QStringLiteral("Quenlark DWQ");

// Version of the project file being read (0.0 at start). Version-dependent
// record readers consult them; only the main thread loads files.
extern int LoadedFileMajor;
extern int LoadedFileMinor;
// True when the file being read is at least major.minor.
bool LoadedFileAtLeast(int major, int minor);

// Sets the version of the data being read for its lifetime (records read from
// memory, tests) and restores the previous one afterwards.
class TLoadedFileVersionGuard {
public:
  TLoadedFileVersionGuard(int major, int minor) : FMajor(LoadedFileMajor), FMinor(LoadedFileMinor) {
    LoadedFileMajor = major;
    LoadedFileMinor = minor;
  }
  ~TLoadedFileVersionGuard() {
    LoadedFileMajor = FMajor;
    LoadedFileMinor = FMinor;
  }
  TLoadedFileVersionGuard(const TLoadedFileVersionGuard&) = delete;
  TLoadedFileVersionGuard& operator=(const TLoadedFileVersionGuard&) = delete;

private:
  int FMajor, FMinor;
};

// Int32 count of UTF-16 code units, then the code units (little-endian).
void WriteStreamString(BinWriter& S, const QString& text);
void ReadStreamString(BinReader& S, QString& text);
QString ReadStreamString(BinReader& S);
// Legacy 8-bit string: Int32 byte count, bytes in the system code page.
void ReadStreamAnsiString(BinReader& S, QString& text);
// Legacy short string: one length byte, bytes in the system code page.
void ReadStreamShortString(BinReader& S, QString& text);

// Writes signature, major and minor version; nothing when S is null.
void WriteFileHeader(BinWriter* S, const QString& signature, int major, int minor);
// Reads and checks a file header; never throws. Wrong signatures and newer
// versions are reported (when ShowMessages) through the prompts.
bool CheckFileHeader(BinReader* S, const QString& signature, int progMajor, int progMinor, int& fileMajor,
                     int& fileMinor, bool ShowMessages);
// The same check, telling why a header was refused. Only a header that ends
// before its last field gives Truncated, which is never reported here.
enum class THeaderCheck { Accepted, WrongSignature, NewerVersion, Truncated };
THeaderCheck ReadFileHeader(BinReader* S, const QString& signature, int progMajor, int progMinor, int& fileMajor,
                            int& fileMinor, bool ShowMessages);

// Appends the pieces of text between occurrences of delimiter to list.
QStringList& SplitToList(const QString& text, const QString& delimiter, QStringList& list);
