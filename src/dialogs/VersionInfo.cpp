/*
 * Answers version queries from compiled-in version data instead of reading the file. A file counts
 * as valid only when it resolves to the running program's own executable. String lookups take a
 * translation index, a language and code-page pair, or the eight-digit hexadecimal key; each form
 * narrows down to the last one, which matches keys ignoring case. Version numbers pack four 16-bit
 * parts into 64 bits, most significant first.
 */
#include "dialogs/VersionInfo.h"

#include "dialogs/ApplicationVersionHelper.h"
#include "platform/core/Errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

TVersionInfo::TVersionInfo(const QString& Filename) {
  const QFileInfo file(Filename), self(QCoreApplication::applicationFilePath());
  // Comparing canonical paths lets a relative path or link to the program count as the program;
  // exists() comes first because a missing file has no canonical path, and an empty name never
  // matches.
  if (!Filename.isEmpty() && file.exists() && file.canonicalFilePath() == self.canonicalFilePath()) {
    FData = ProgramVersionData();
    FValid = true;
  }
}

TVersionInfo::TVersionInfo(const TVersionData& Data) : FValid(true), FData(Data) {}

void TVersionInfo::CheckIndex(int Index) const {
  // An invalid object has a TranslationCount of 0, so every index raises here.
  if (Index < 0 || Index >= TranslationCount())
    throw EDwqError(QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(Index));
}

uint16_t TVersionInfo::Language(int Index) const {
  CheckIndex(Index);
  return FData.Translations[size_t(Index)].first;
}

uint16_t TVersionInfo::Charset(int Index) const {
  CheckIndex(Index);
  return FData.Translations[size_t(Index)].second;
}

QString TVersionInfo::LanguageName(int Index) const {
  // Windows language identifiers: the primary language in the low 10 bits.
  static const std::pair<uint16_t, QLocale::Language> kPrimary[] = {
      {0x07, QLocale::German}, {0x09, QLocale::English}, {0x0c, QLocale::French},
      {0x10, QLocale::Italian}, {0x0a, QLocale::Spanish}, {0x13, QLocale::Dutch}};
  // Masking keeps the primary language: 0x0407 & 0x3ff gives 0x07, which the table pairs with
  // German, so every sublanguage of one primary language gets the same name.
  const uint16_t primary = Language(Index) & 0x3ff;
  for (const auto& [id, lang] : kPrimary)
    if (id == primary) return QLocale::languageToString(lang).left(255);
  return QString();
}

QString TVersionInfo::GetString(const QString& Key, int Index) const {
  // Checked before CheckIndex, so an invalid object returns empty instead of raising.
  if (!FValid) return QString();
  CheckIndex(Index);
  return GetString(Key, Language(Index), Charset(Index));
}

QString TVersionInfo::GetString(const QString& Key, uint16_t ALanguage, uint16_t ACharset) const {
  // Each identifier becomes four zero-padded lowercase hexadecimal digits: language 0x407 with
  // code page 0x4e4 gives "040704e4".
  return GetString(Key, QStringLiteral("%1%2").arg(ALanguage, 4, 16, QLatin1Char('0')).arg(ACharset, 4, 16, QLatin1Char('0')));
}

QString TVersionInfo::GetString(const QString& Key, const QString& Translation) const {
  if (!FValid) return QString();
  const QString path = Translation + QLatin1Char('\\') + Key;
  for (const auto& [k, v] : FData.Strings)
    if (k.compare(path, Qt::CaseInsensitive) == 0) return v;
  return QString();
}

uint64_t TVersionInfo::StringToVersion(const QString& Value) {
  const QStringList parts = Value.split(QLatin1Char('.'));
  uint64_t r = 0;
  for (int i = 0; i < 4; ++i) {
    // Missing parts count 0 and parts after the fourth are ignored, so "2.0.2" gives
    // 0x0002000000020000; a part above 65535 keeps only its low 16 bits (70000 becomes 4464).
    const uint16_t part = i < parts.size() ? uint16_t(parts[i].trimmed().toUInt()) : 0;
    r = (r << 16) | part;
  }
  return r;
}

QString TVersionInfo::VersionToString(uint64_t Version) {
  const TFileVersionParts p = SplitFileVersion(Version);
  return QStringLiteral("%1.%2.%3.%4").arg(p.Main).arg(p.Minor).arg(p.Release).arg(p.Build);
}

TFileVersionParts SplitFileVersion(uint64_t FileVersion) {
  // Each cast to uint16_t drops the bits above that part.
  return {uint16_t(FileVersion >> 48), uint16_t(FileVersion >> 32), uint16_t(FileVersion >> 16), uint16_t(FileVersion)};
}
