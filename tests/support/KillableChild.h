#pragma once
// A part of a test that runs in a child process which the test can kill on
// the way, as a program is killed (power cut, crash, kill -9), or let go on.
// The part calls its pause function where it is to be stopped: the child tells
// the parent and waits there until the parent kills it or lets it go on.
#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

class TKillableChild {
public:
  using TPause = std::function<void()>;

  // ABody runs in the child; its result is the child's exit code.
  explicit TKillableChild(const std::function<int(const TPause& APause)>& ABody) {
    int ready[2], go[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(go) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    std::fflush(nullptr);
    FPid = ::fork();
    if (FPid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const TPause pause = [&] {
        const char c = 'p';
        if (::write(ready[1], &c, 1) != 1) ::_exit(4);
        char answer;
        if (::read(go[0], &answer, 1) != 1) ::_exit(3);  // the parent went away
      };
      int code = 2;
      try {
        code = ABody(pause);
      } catch (...) {
      }
      ::_exit(code);
    }
    ::close(ready[1]);
    ::close(go[0]);
    FReady = ready[0];
    FGo = go[1];
    if (FPid < 0) Close();
  }
  ~TKillableChild() {
    if (FPid > 0) Kill();
    Close();
  }
  TKillableChild(const TKillableChild&) = delete;
  TKillableChild& operator=(const TKillableChild&) = delete;

  // Waits until the child pauses; false when it ended (or never started).
  bool Paused() {
    if (FReady < 0) return false;
    char c;
    ssize_t n;
    while ((n = ::read(FReady, &c, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
  }
  // Kills the child where it is, as the system kills a program.
  void Kill() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    Reap();
  }
  // Lets the child go on to its end; its exit code (-1: it did not end by
  // itself).
  int GoOn() {
    if (FPid <= 0) return -1;
    const char c = 'g';
    if (::write(FGo, &c, 1) != 1) return -1;
    const int status = Reap();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  int Reap() {
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    return status;
  }
  void Close() {
    if (FReady >= 0) ::close(FReady);
    if (FGo >= 0) ::close(FGo);
    FReady = FGo = -1;
  }

  pid_t FPid = -1;
  int FReady = -1;
  int FGo = -1;
};
