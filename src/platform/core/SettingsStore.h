#pragma once
// Where the program keeps its settings (the stand-in for the registry key
// "Software\Quenlark\DWQ\2.0"): an INI file in the user's configuration folder,
// and a read-only file of the local machine's keys. Tests point the root at a
// temporary folder with SetSettingsRoot or the environment variable
// DWQ_SETTINGS_ROOT.
#include "platform/core/SettingsValues.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Folder under which "Quenlark/DWQ/2.0.ini" lies; empty = the platform's config folder.
void SetSettingsRoot(const QString& folder);
QString SettingsRoot();
// Full path of the user settings file and of the read-only local-machine file.
QString UserSettingsFile();
QString MachineSettingsFile();
// The program's registry key; keys below it are INI groups of the settings file.
inline const QString SettingsKey = QStringLiteral("Software\\Quenlark\\DWQ\\2.0");

// What the program says when its settings cannot be read or stored: once
// per session, as a warning through the prompts, and never again after that
// (a failing disk would otherwise speak at every write). While held (before
// any window can show a message) the first failure waits and is said when
// the hold ends. Waiting for another instance is no failure: a write that
// finds the lock held by another instance for longer than its wait keeps its
// changes pending, without a word, for the next write or the program's end.
void HoldSettingsFailures(bool AHold);
// At the program's end: writes the changes still pending (waiting for the
// lock as a write does) and says, for every settings file that still cannot
// take them, that they are lost and why. True when nothing was left unwritten.
bool FinishSettingsSession();

// Test seams: the number of times the settings file AFileName was read from
// the disk, and a new session (no file read, no change pending, no failure
// said).
qint64 SettingsFileReads(const QString& AFileName);
void ResetSettingsSession();
// Test seam: how many settings objects hold the values of AFileName as the
// process read them last (one reading, shared).
long SettingsObjectsSharingTheReading(const QString& AFileName);

// The largest settings file the program reads or writes over; a larger one is
// left as it is and the defaults hold.
inline constexpr qint64 MaxSettingsFileSize = 16 * 1024 * 1024;

// A registry key opened as an ini file: a section is a subkey of the key (an
// INI group; "User\Fonts" is the group "User/Fonts"), a value is a named text.
// Booleans are stored as "0"/"1", Integers as decimal text, Floats as the
// shortest text that reads back to the same double. A value that is missing or
// does not read as its type gives the caller's default.
//
// The file is read when the object is made, and only when it is not the one
// read before (its device, inode, size and times tell); what was read is held
// once and shared by every object, and each object keeps only its own
// changes over it. An object sees the file as it was when the object was
// made (or last updated) with its own changes: the changes of another object
// show in objects made after that object's update. Changes are kept in
// memory and reach the file only through UpdateFile, which applies them to
// the file as it is then (what another instance wrote meanwhile stays) and
// writes it with the safe write, holding the lock beside the file: a failed
// write leaves the file byte for byte as it was. Changes that could not be
// written stay pending in the process: every settings object made afterwards
// sees them, and the next update writes them.
class TSettingsIniFile {
public:
  enum TScope { CurrentUser, LocalMachine };
  // AKey is SettingsKey or a key below it; other keys raise EInvalidArgument.
  // The local machine's file is read-only: writing to it raises EInvalidOp.
  explicit TSettingsIniFile(const QString& AKey = SettingsKey, TScope AScope = CurrentUser);
  // The same key in another settings file laid out as the machine's (a file
  // installed with the program), opened read-only.
  TSettingsIniFile(const QString& AKey, const QString& AFileName);
  ~TSettingsIniFile();
  TSettingsIniFile(const TSettingsIniFile&) = delete;
  TSettingsIniFile& operator=(const TSettingsIniFile&) = delete;

  QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
  int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
  bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
  double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
  void WriteString(const QString& Section, const QString& Ident, const QString& Value);
  void WriteInteger(const QString& Section, const QString& Ident, int Value);
  void WriteBool(const QString& Section, const QString& Ident, bool Value);
  void WriteFloat(const QString& Section, const QString& Ident, double Value);

  bool ValueExists(const QString& Section, const QString& Ident) const;
  bool SectionExists(const QString& Section) const;
  // Names of the values of a section, and of its subsections (sorted by name).
  QStringList ReadSection(const QString& Section) const;
  QStringList ReadSections(const QString& Section) const;
  // Removes a section with its values and subsections.
  void EraseSection(const QString& Section);
  void DeleteKey(const QString& Section, const QString& Ident);
  // Writes the changes made since the last update and those still pending
  // (none: nothing is written). True when the file holds them; false when it
  // could not be read, locked or written: the changes then stay pending, and
  // the failure, naming the file and the reason, is said once per session,
  // unless it was only that another instance held the lock all the while.
  bool UpdateFile();

  QString FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }

private:
  QString Path(const QString& Section, const QString& Ident = QString()) const;
  void CheckWritable() const;
  void SetKey(const QString& AKey);
  void Change(const QString& APath, const std::optional<QString>& AValue);
  // The paths of the values below APath ("" for all of them).
  std::vector<QString> PathsBelow(const QString& APath) const;

  QString FFileName;
  TSettingsView FValues;
  std::vector<TSettingsChange> FChanges;  // not yet handed to the update
  QString FGroup;                 // the key's place below SettingsKey, "/"-separated
  bool FReadOnly;
};
