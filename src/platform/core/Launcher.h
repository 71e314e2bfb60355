#pragma once
// Starting another instance of the program: by the program's absolute path
// with an argument list, never through a shell, so that no file name can be
// read as a switch or a command. Tests install a recording launcher.
#include <QString>
#include <QStringList>

class ILauncher {
public:
  virtual ~ILauncher() = default;
  // Starts the program with the arguments; false when it could not be started.
  virtual bool StartInstance(const QStringList& Arguments) = 0;
};

class TProcessLauncher : public ILauncher {
public:
  bool StartInstance(const QStringList& Arguments) override;
};

// The arguments that open a file in a new instance: its absolute path, so that
// a name such as "-New" stays a file name.
QStringList OpenFileArguments(const QString& AFilename);
