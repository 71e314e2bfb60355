/*
 * Reads and writes the length-prefixed strings, the legacy 8-bit strings and the file header of
 * project records. It also keeps the version of the file being read in two globals, which record
 * readers test through LoadedFileAtLeast. SplitToList is a plain text helper that sits beside
 * these.
 */
#include "model/StreamUtils.h"

#include "platform/core/Prompts.h"
#include "platform/core/TextCodec.h"

int LoadedFileMajor = 0;
int LoadedFileMinor = 0;

bool LoadedFileAtLeast(int major, int minor) {
  // The comparison is lexicographic: with file 2.0 loaded, (1, 5) and (2, 0) give true and (2, 1)
  // gives false.
  return LoadedFileMajor > major || (LoadedFileMajor == major && LoadedFileMinor >= minor);
}

void WriteStreamString(BinWriter& S, const QString& text) {
  // The count is in UTF-16 code units, so a character outside the basic plane counts twice, and
  // the byte length is count × 2.
  S.WriteInt32(static_cast<int32_t>(text.size()));
  S.WriteRaw(text.utf16(), qint64(text.size()) * 2);
}

void ReadStreamString(BinReader& S, QString& text) {
  int32_t n = S.ReadInt32();
  // The count is checked with element size 2 before the buffer is sized. The string is read into a
  // temporary, so text stays unchanged when a read throws.
  S.CheckCount(n, 2);
  QString t;
  t.resize(n);
  S.ReadRaw(t.data(), qint64(n) * 2);
  text = std::move(t);
}

QString ReadStreamString(BinReader& S) {
  QString t;
  ReadStreamString(S, t);
  return t;
}

void ReadStreamAnsiString(BinReader& S, QString& text) {
  int32_t n = S.ReadInt32();
  text = Cp1252ToString(S.ReadBytes(n));
}

void ReadStreamShortString(BinReader& S, QString& text) {
  int n = S.ReadByte();
  text = Cp1252ToString(S.ReadBytes(n));
}

void WriteFileHeader(BinWriter* S, const QString& signature, int major, int minor) {
  if (!S) return;
  WriteStreamString(*S, signature);
  S->WriteInt32(major);
  S->WriteInt32(minor);
}

THeaderCheck ReadFileHeader(BinReader* S, const QString& signature, int progMajor, int progMinor, int& fileMajor,
                            int& fileMinor, bool ShowMessages) {
  if (!S) return THeaderCheck::Truncated;
  try {
    S->ReadInt32();  // the stored count is not trusted: the expected length is read
    QString stored;
    stored.resize(signature.size());
    // Only as many code units as the expected signature has are read. fileMajor and fileMinor are
    // assigned only after the signature matches.
    S->ReadRaw(stored.data(), qint64(signature.size()) * 2);
    if (stored != signature) {
      if (ShowMessages) Prompts().MessageDlg(QStringLiteral("Dies ist keine Datei für %1").arg(signature), mtError, mbOK);
      return THeaderCheck::WrongSignature;
    }
    fileMajor = S->ReadInt32();
    fileMinor = S->ReadInt32();
    // Files up to the program's version pass: with program 2.0, files 1.9 and 2.0 are Accepted and
    // 2.1 is NewerVersion.
    if (fileMajor < progMajor || (fileMajor == progMajor && fileMinor <= progMinor)) return THeaderCheck::Accepted;
    if (ShowMessages)
      Prompts().MessageDlg(QStringLiteral("Die Versionen stimmen nicht überein:\n\rProgrammversion: %1.%2\n\r"
                                          "Datei wurde erstellt mit V. %3.%4")
                               .arg(progMajor)
                               .arg(progMinor)
                               .arg(fileMajor)
                               .arg(fileMinor),
                           mtError, mbOK);
    return THeaderCheck::NewerVersion;
  } catch (const std::exception&) {
    return THeaderCheck::Truncated;
  }
}

bool CheckFileHeader(BinReader* S, const QString& signature, int progMajor, int progMinor, int& fileMajor,
                     int& fileMinor, bool ShowMessages) {
  return ReadFileHeader(S, signature, progMajor, progMinor, fileMajor, fileMinor, ShowMessages) ==
         THeaderCheck::Accepted;
}

QStringList& SplitToList(const QString& text, const QString& delimiter, QStringList& list) {
  if (delimiter.isEmpty()) {
    list << text;
    return list;
  }
  qsizetype start = 0;
  for (;;) {
    // Pieces between adjacent delimiters are kept as empty strings: "a;;b;" split at ";" appends
    // "a", "", "b", "". Entries already in list stay.
    qsizetype p = text.indexOf(delimiter, start, Qt::CaseSensitive);
    if (p < 0) {
      list << text.mid(start);
      return list;
    }
    list << text.mid(start, p - start);
    start = p + delimiter.size();
  }
}
