#pragma once
// A part of a test (DWQ_TEST_PART) that runs in a part process of its own
// which the test can kill on the way, as a program is killed (power cut,
// crash, kill -9), or let go on. The part calls TestPartPause() once, where it
// is to be stopped: the process tells the test and waits there until the test
// kills it or lets it go on. What the part is to do comes as text arguments.
#include "support/TestPart.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

class TKillableChild {
public:
  // Starts the part APart with AArgs as the account AAccount (the test's own
  // where none is given; another one needs root).
  explicit TKillableChild(const char* APart, const QStringList& AArgs = {}, const TPartAccount& AAccount = {}) {
    TPartProcess::TLaunch launch{QString::fromLatin1(APart), AArgs, AAccount};
    FLink = StartPartWithSocket(FProcess, launch, &TPartProcess::TLaunch::Pause);
  }
  // A part still paused is killed; one that ended has its failures made the
  // test's.
  ~TKillableChild() {
    if (FPaused) Kill();
    Close();
  }
  TKillableChild(const TKillableChild&) = delete;
  TKillableChild& operator=(const TKillableChild&) = delete;

  // Waits until the part pauses; false when it ended (or never started).
  bool Paused() {
    if (FLink < 0) return false;
    char c;
    ssize_t n;
    while ((n = ::recv(FLink, &c, 1, 0)) < 0 && errno == EINTR) {
    }
    FPaused = n == 1;
    return FPaused;
  }
  // Kills the part where it is, as the system kills a program.
  void Kill() {
    if (FProcess) FProcess->Kill();
    FPaused = false;
  }
  // Lets the part go on to its end; whether it ended by itself without a
  // failure (its failures are the test's as well).
  bool GoOn() {
    if (!FPaused) return false;
    FPaused = false;
    const char c = 'g';
    if (::send(FLink, &c, 1, MSG_NOSIGNAL) != 1) return false;
    return FProcess->Finish() && !FProcess->Failed();
  }
  // Why the part process did not start (or could not take the account).
  const QString& Why() const {
    static const QString none;
    return FProcess ? FProcess->Why() : none;
  }

private:
  void Close() {
    if (FLink >= 0) ::close(FLink);
    FLink = -1;
  }

  int FLink = -1;
  bool FPaused = false;
  std::optional<TPartProcess> FProcess;
};
