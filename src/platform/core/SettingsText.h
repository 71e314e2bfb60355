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

#include <map>

using TSettingsValues = std::map<QString, QString>;

// The values of a settings file's text, read as QSettings reads them: a line
// without "=" and the rest of a line after an unquoted ";" are comments, a
// "\" at the end of a line continues it, and a later value of the same path
// replaces an earlier one. An unquoted list "a, b" reads as the text "a, b",
// a value "@Invalid()" as a missing value.
TSettingsValues ParseSettingsText(const QByteArray& AText);

// The text of a settings file holding AValues.
QByteArray SettingsText(const TSettingsValues& AValues);

// A path with "\" or "/" between its parts, as "/"-separated path without
// empty parts ("User\\Fonts" -> "User/Fonts").
QString SettingsPath(QString APath);
