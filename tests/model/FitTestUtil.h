#pragma once
// Helpers for tests of fits that run in a worker thread.
#include "model/VomkOptimization.h"
#include "support/TestUtil.h"

#include <QPointer>

#include <condition_variable>
#include <memory>
#include <mutex>

// Starts a fit thread and holds it where it publishes a progress of at least
// 2 (the simplex's second iteration, or a depth fit's second position), sets
// Cancel while the fit waits there, lets it go on and waits until it has
// deleted itself. False when the fit ended without reaching that point (a
// thread that has ended is never taken for a running one) or did not end in
// time.
template <class TThread>
bool CancelWhileRunning(TOptControl& control, const QPointer<TThread>& thread) {
  struct THold {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Held = false;
    bool Released = false;
  };
  const auto hold = std::make_shared<THold>();
  SetFitProgressHook([hold, &control](TOptControl& c) {
    if (&c != &control) return;
    {
      std::lock_guard<TOptControl> g(c);
      if (c.IterationCount < 2) return;
    }
    std::unique_lock lock(hold->Lock);
    if (hold->Released) return;
    hold->Held = true;
    hold->Changed.notify_all();
    hold->Changed.wait(lock, [&] { return hold->Released; });
  });
  // The worker is let go however this ends, so that it never waits forever.
  const auto release = [&] {
    std::lock_guard lock(hold->Lock);
    hold->Released = true;
    hold->Changed.notify_all();
  };
  thread->start();
  const bool held = WaitForEvents([&] {
    std::lock_guard lock(hold->Lock);
    return hold->Held || thread.isNull();
  });
  bool running = false;
  {
    std::lock_guard lock(hold->Lock);
    running = hold->Held;
  }
  if (running) control.Cancel = true;
  release();
  const bool ended = WaitForEvents([&] { return thread.isNull(); });
  SetFitProgressHook({});
  return held && running && ended;
}
