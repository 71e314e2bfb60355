#pragma once
// Runs a program of our own that reads an outside file with a library that may
// crash on damaged input: started by absolute path with an argument list (no
// shell), under an address-space limit, within a time limit and with a bound
// on the output taken from it.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TProcessLimits {
  int TimeoutMs = 30'000;
  qint64 MemoryBytes = 1024LL * 1024 * 1024;  // address space of the child
  qint64 MaxOutputBytes = 256LL * 1024 * 1024;
};

enum class TProcessOutcome {
  Finished,       // exit code 0; Output holds everything it wrote
  Failed,         // a non-zero exit code
  Crashed,        // ended by a signal (a crash, or the memory limit)
  TimedOut,       // killed at the time limit
  OutputTooLarge, // killed when its output passed the bound
  NotStarted,     // the program is missing or cannot run
};

struct TProcessResult {
  TProcessOutcome Outcome = TProcessOutcome::NotStarted;
  int ExitCode = -1;
  QByteArray Output;  // standard output; standard error is discarded
};

// AInputFile, where given, is the program's standard input; else it reads
// nothing there.
TProcessResult RunLimitedProcess(const QString& program, const QStringList& arguments,
                                 const TProcessLimits& limits = TProcessLimits(),
                                 const QString& AInputFile = QString());
