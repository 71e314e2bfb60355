#pragma once
// Where the program keeps its settings (the stand-in for the registry key
// "Software\Quenlark\DWQ\2.0"): an INI file in the user's configuration folder,
// and a read-only file of the local machine's keys. Tests point the root at a
// temporary folder with SetSettingsRoot or the environment variable
// DWQ_SETTINGS_ROOT.
#include <QString>
#include <memory>

class QSettings;

// Folder under which "Quenlark/DWQ/2.0.ini" lies; empty = the platform's config folder.
void SetSettingsRoot(const QString& folder);
QString SettingsRoot();
// Full path of the user settings file and of the read-only local-machine file.
QString UserSettingsFile();
QString MachineSettingsFile();
// A QSettings on the user file (INI format, UTF-8), or on the machine file.
std::unique_ptr<QSettings> OpenUserSettings();
std::unique_ptr<QSettings> OpenMachineSettings();
