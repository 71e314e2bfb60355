#pragma once
// Version information of a program file: the four-part file and product
// versions and the version strings per translation (language and code page).
// Program files here carry no version resource; the running program's
// information is compiled in from the build's version (see
// ApplicationVersionHelper.h), every other file reads as not valid.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// What a version resource holds, as far as the program reads it.
struct TVersionData {
  uint64_t FileVersion = 0;
  uint64_t ProductVersion = 0;
  // Translations: pairs of language and code-page identifiers.
  std::vector<std::pair<uint16_t, uint16_t>> Translations;
  // Strings per translation: key "040704e4\ProductName" (language and code
  // page as eight hexadecimal digits, a backslash, the key).
  std::vector<std::pair<QString, QString>> Strings;
};

class TVersionInfo {
public:
  // The version information of Filename: valid only for the running program.
  explicit TVersionInfo(const QString& Filename);
  // Information given directly (the running program's, or a test's).
  explicit TVersionInfo(const TVersionData& Data);

  bool Valid() const { return FValid; }
  uint64_t FileVersion() const { return FValid ? FData.FileVersion : 0; }
  uint64_t ProductVersion() const { return FValid ? FData.ProductVersion : 0; }
  // Fields of the fixed information that no program file here carries.
  uint32_t FileFlags() const { return 0; }
  uint32_t FileOS() const { return 0; }
  uint32_t FileType() const { return 0; }
  uint32_t FileSubType() const { return 0; }
  uint64_t FileDate() const { return 0; }

  int TranslationCount() const { return FValid ? int(FData.Translations.size()) : 0; }
  uint16_t Language(int Index) const;
  uint16_t Charset(int Index) const;
  QString LanguageName(int Index) const;

  // The version string Key of translation Index; empty when not valid or
  // missing. An index outside the translations raises EDwqError.
  QString GetString(const QString& Key, int Index = 0) const;
  QString GetString(const QString& Key, uint16_t ALanguage, uint16_t ACharset) const;
  // Translation given as its eight hexadecimal digits ("040704e4").
  QString GetString(const QString& Key, const QString& Translation) const;

  // "2.0.2.0" <-> 0x0002'0000'0002'0000: up to four dot-separated parts, the
  // first the most significant 16 bits. A part that is no number counts 0.
  static uint64_t StringToVersion(const QString& Value);
  static QString VersionToString(uint64_t Version);

private:
  void CheckIndex(int Index) const;

  bool FValid = false;
  TVersionData FData;
};

// The four 16-bit parts of a file version, most significant first.
struct TFileVersionParts {
  uint16_t Main = 0, Minor = 0, Release = 0, Build = 0;
};
TFileVersionParts SplitFileVersion(uint64_t FileVersion);
