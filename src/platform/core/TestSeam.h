#pragma once
// A hook that tests set to look into, or to steer, the program at one place.
//
// Tests set and clear it from their own thread while the code that calls it
// may run in worker threads: the hook is copied under a lock and called
// outside it, so a hook may take long (hold a worker, wait for the test)
// without holding up another setter, and a hook cleared meanwhile is still
// whole for the call that copied it. While none is set, a call costs one
// atomic load: seams may sit in loops that run millions of times.
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

template <class TSignature>
class TTestSeam;

template <class R, class... TArgs>
class TTestSeam<R(TArgs...)> {
public:
  using THook = std::function<R(TArgs...)>;

  // An empty hook clears the seam.
  void Set(THook AHook) {
    std::lock_guard<std::mutex> lock(FLock);
    FHook = std::move(AHook);
    FSet.store(static_cast<bool>(FHook), std::memory_order_release);
  }

  // The hook's answer, or R() while none is set.
  R operator()(TArgs... AArgs) const {
    if (!FSet.load(std::memory_order_acquire)) return R();
    THook hook;
    {
      std::lock_guard<std::mutex> lock(FLock);
      hook = FHook;
    }
    if (!hook) return R();
    return hook(std::forward<TArgs>(AArgs)...);
  }

private:
  mutable std::mutex FLock;
  THook FHook;
  std::atomic<bool> FSet{false};
};
