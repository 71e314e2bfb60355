#pragma once
// The text of a settings file: the INI layout that Qt's QSettings reads and
// writes, so that files of earlier versions load and the program's files stay
// readable by them. The program reads and writes this text itself and hands the
// bytes to the safe write: a file that cannot be written whole stays as it was.
//
// A value is named by its "/"-separated path ("User/Fonts/TestFieldName"). In
// the file the first part of a path is the section ("[User]"; values without
// a section are in "[General]", a section really called "General" is written
// "[%General]"), the rest the key with "\" for "/" ("Fonts\TestFieldName").
// Keys are written with letters, digits, "_", "-" and "." as they are and every
// other character as "%XX" or "%UXXXX"; values in UTF-8 with the C escapes
// ("\n", "\"", "\\", "\x1f"), in double quotes when they hold ",", ";" or "="
// or begin or end with a space, and with a second "@" when they begin with "@".
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <optional>
#include <string_view>

using TSettingsValues = std::map<QString, QString>;

// The order of paths (that of QString: by UTF-16 code units), and the place of
// the first "/" in a path (-1: none), written out for the millions of short
// paths a settings file may hold.
inline int CompareSettingsPaths(QStringView a, QStringView b) {
  return std::u16string_view(a.utf16(), size_t(a.size())).compare(std::u16string_view(b.utf16(), size_t(b.size())));
}
inline qsizetype FirstSlash(QStringView APath) {
  for (qsizetype i = 0; i < APath.size(); ++i)
    if (APath[i] == u'/') return i;
  return -1;
}

// The values of a settings file's text, read as QSettings reads them: a line
// without "=" and the rest of a line after an unquoted ";" are comments, a
// "\" at the end of a line continues it, and a later value of the same path
// replaces an earlier one. An unquoted list "a, b" reads as the text "a, b",
// a value "@Invalid()" as a missing value.
TSettingsValues ParseSettingsText(const QByteArray& AText);
// The same, each value handed to ASink in the order of the file as it is
// read: a path and its value, or no value where the file removes the path.
void ParseSettingsText(const QByteArray& AText,
                       const std::function<void(const QString& APath, const std::optional<QString>& AValue)>& ASink);

// The text of a settings file holding AValues.
QByteArray SettingsText(const TSettingsValues& AValues);
// The same for values that are not held in one map: AWalk hands every value
// whose path begins with its prefix ("" for all of them) to the visitor, in
// the order of the paths. The views it hands over stay valid until
// SettingsText returns.
using TSettingsVisitor = std::function<void(QStringView APath, QStringView AValue)>;
using TSettingsWalk = std::function<void(QStringView APrefix, const TSettingsVisitor& AVisit)>;
QByteArray SettingsText(const TSettingsWalk& AWalk);

// A path with "\" or "/" between its parts, as "/"-separated path without
// empty parts ("User\\Fonts" -> "User/Fonts").
QString SettingsPath(QString APath);
