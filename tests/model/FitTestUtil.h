#pragma once
// Helpers for tests of fits that run in a worker thread.
#include "model/VomkOptimization.h"
#include "support/TestUtil.h"

#include <QPointer>

#include <mutex>

// Lets a started fit thread publish its second iteration (or end), asks it to
// cancel and waits until it has deleted itself. False when it did not end in
// time.
template <class TThread>
bool CancelWhileRunning(TOptControl& control, const QPointer<TThread>& thread) {
  const bool running = WaitForEvents([&] {
    std::lock_guard<TOptControl> lock(control);
    return control.IterationCount >= 2 || thread.isNull();
  });
  if (!running) return false;
  control.Cancel = true;
  return WaitForEvents([&] { return thread.isNull(); });
}
