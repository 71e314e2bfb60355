#include "platform/core/Parallel.h"

#include "platform/core/VectorState.h"

#include <algorithm>
#include <utility>

namespace {

std::atomic<int> gThreadLimit{0};

int HardwareThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace

int ParallelThreadCount() {
  const int hardware = HardwareThreads();
  const int limit = gThreadLimit.load();
  return limit > 0 ? std::min(limit, hardware) : hardware;
}

void SetParallelThreadLimit(int limit) { gThreadLimit.store(std::max(0, limit)); }

// ---- TWorkerPool ----

TWorkerPool::TWorkerPool(int threads) {
  const int total = threads > 0 ? threads : ParallelThreadCount();
  FWorkers.reserve(static_cast<size_t>(total - 1));
  for (int i = 1; i < total; ++i) FWorkers.emplace_back([this] { WorkerLoop(); });
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FStart.notify_all();
  for (std::thread& t : FWorkers) t.join();
}

TWorkerPool& TWorkerPool::Shared() {
  // Sized for the hardware, not for the limit in force now: each loop takes as
  // many of its threads as the limit allows then.
  static TWorkerPool pool(HardwareThreads());
  return pool;
}

void TWorkerPool::RunInline(size_t n, size_t grain, TTask task, void* ctx) {
  // Between its chunks the thread runs only this loop: one cleaning serves them all.
  CleanVectorState();
  for (size_t b = 0; b < n; b += grain) task(ctx, b, std::min(n, b + grain));
}

void TWorkerPool::Run(size_t n, size_t grain, int maxThreads, TTask task, void* ctx) {
  if (n == 0) return;
  grain = std::max<size_t>(grain, 1);
  const size_t chunks = (n - 1) / grain + 1;
  size_t threads = static_cast<size_t>(Threads());
  if (maxThreads > 0) threads = std::min(threads, static_cast<size_t>(maxThreads));
  threads = std::min(threads, chunks);
  // A nested loop, or one from another thread while this pool is busy, runs
  // here: waiting for the pool could wait for ourselves.
  bool idle = false;
  if (threads <= 1 || !FBusy.compare_exchange_strong(idle, true, std::memory_order_acquire)) {
    RunInline(n, grain, task, ctx);
    return;
  }
  const int seats = static_cast<int>(threads) - 1;
  {
    std::lock_guard lock(FLock);
    FTask = task;
    FContext = ctx;
    FCount = n;
    FGrain = grain;
    FNext.store(0, std::memory_order_relaxed);
    FError = nullptr;
    FSeats = seats;
    FActive = 0;
    ++FGeneration;
  }
  if (seats == static_cast<int>(FWorkers.size()))
    FStart.notify_all();
  else
    for (int i = 0; i < seats; ++i) FStart.notify_one();
  Work();
  std::exception_ptr error;
  {
    std::unique_lock lock(FLock);
    // The work is handed out: workers that have not woken yet stay out.
    FSeats = 0;
    FDone.wait(lock, [this] { return FActive == 0; });
    FTask = nullptr;
    FContext = nullptr;
    error = std::exchange(FError, nullptr);
  }
  FBusy.store(false, std::memory_order_release);
  if (error) std::rethrow_exception(error);
}

void TWorkerPool::WorkerLoop() {
  uint64_t seen = 0;
  std::unique_lock lock(FLock);
  for (;;) {
    FStart.wait(lock, [&] { return FStop || FGeneration != seen; });
    if (FStop) return;
    seen = FGeneration;
    if (FSeats == 0) continue;
    --FSeats;
    ++FActive;
    lock.unlock();
    Work();
    lock.lock();
    if (--FActive == 0) FDone.notify_one();
  }
}

void TWorkerPool::Work() {
  CleanVectorState();
  for (;;) {
    const size_t begin = FNext.fetch_add(FGrain, std::memory_order_relaxed);
    if (begin >= FCount) return;
    const size_t end = std::min(begin + FGrain, FCount);
    try {
      FTask(FContext, begin, end);
    } catch (...) {
      std::lock_guard lock(FLock);
      if (!FError) FError = std::current_exception();
      FNext.store(FCount, std::memory_order_relaxed);
    }
  }
}
