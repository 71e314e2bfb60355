#include "platform/core/LimitedProcess.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

#include <sys/resource.h>

TProcessResult RunLimitedProcess(const QString& program, const QStringList& arguments,
                                 const TProcessLimits& limits, const QString& AInputFile) {
  TProcessResult result;
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  p.setStandardInputFile(AInputFile.isEmpty() ? QProcess::nullDevice() : AInputFile);
  p.setStandardErrorFile(QProcess::nullDevice());
  const rlim_t memory = static_cast<rlim_t>(limits.MemoryBytes);
  // Runs in the child between fork and exec: only async-signal-safe calls.
  p.setChildProcessModifier([memory] {
    const rlimit as{memory, memory};
    setrlimit(RLIMIT_AS, &as);
    const rlimit core{0, 0};  // a crash leaves no core file behind
    setrlimit(RLIMIT_CORE, &core);
  });
  p.start(QIODevice::ReadOnly);
  if (!p.waitForStarted(limits.TimeoutMs)) return result;

  const QDeadlineTimer deadline(limits.TimeoutMs);
  auto stop = [&](TProcessOutcome outcome) {
    p.kill();
    p.waitForFinished(-1);
    result.Outcome = outcome;
    result.Output.clear();
    return result;
  };
  for (;;) {
    result.Output += p.readAllStandardOutput();
    if (result.Output.size() > limits.MaxOutputBytes) return stop(TProcessOutcome::OutputTooLarge);
    if (p.state() == QProcess::NotRunning) break;
    if (deadline.hasExpired()) return stop(TProcessOutcome::TimedOut);
    // Returns on new output, on the end of the process or after a step; a
    // child that closed its output is waited for without spinning.
    const int step = static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000));
    if (!p.waitForReadyRead(step) && p.state() != QProcess::NotRunning) p.waitForFinished(step);
  }
  result.Output += p.readAllStandardOutput();
  if (result.Output.size() > limits.MaxOutputBytes) return stop(TProcessOutcome::OutputTooLarge);
  result.ExitCode = p.exitCode();
  if (p.exitStatus() == QProcess::CrashExit)
    result.Outcome = TProcessOutcome::Crashed;
  else
    result.Outcome = p.exitCode() == 0 ? TProcessOutcome::Finished : TProcessOutcome::Failed;
  return result;
}
