/*
 * Run publishes one loop under FLock and raises FGeneration to wake WorkerLoop's threads, then
 * takes chunks itself in Work. All threads claim chunks from the shared FNext counter, and the
 * last worker to finish wakes the waiting caller through FActive and FDone.
 */
#include "platform/core/WorkerPool.h"

#include "platform/core/Parallel.h"

#include <algorithm>
#include <utility>

TWorkerPool::TWorkerPool(int threads) {
  // The caller is one of the threads, so 4 threads make 3 workers.
  const int total = threads > 0 ? threads : ParallelThreadCount();
  FWorkers.reserve(total - 1);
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

void TWorkerPool::Run(size_t n, size_t grain, TTask task, void* ctx) {
  if (n == 0) return;
  grain = std::max<size_t>(grain, 1);
  // With one chunk or no workers the loop runs inline: n = 8, grain = 10 is one call task(ctx, 0,
  // 8).
  if (FWorkers.empty() || n <= grain) {
    task(ctx, 0, n);
    return;
  }
  {
    std::lock_guard lock(FLock);
    FTask = task;
    FContext = ctx;
    FCount = n;
    FGrain = grain;
    FNext.store(0, std::memory_order_relaxed);
    FError = nullptr;
    FActive = static_cast<int>(FWorkers.size());
    ++FGeneration;
  }
  FStart.notify_all();
  Work();
  std::exception_ptr error;
  {
    std::unique_lock lock(FLock);
    FDone.wait(lock, [this] { return FActive == 0; });
    FTask = nullptr;
    FContext = nullptr;
    error = std::exchange(FError, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

void TWorkerPool::WorkerLoop() {
  uint64_t seen = 0;
  std::unique_lock lock(FLock);
  for (;;) {
    FStart.wait(lock, [&] { return FStop || FGeneration != seen; });
    if (FStop) return;
    seen = FGeneration;
    lock.unlock();
    Work();
    lock.lock();
    if (--FActive == 0) FDone.notify_one();
  }
}

void TWorkerPool::Work() {
  for (;;) {
    // With n = 25, grain = 10 the claims are [0,10), [10,20), [20,25), and then 30 ends the loop.
    const size_t begin = FNext.fetch_add(FGrain, std::memory_order_relaxed);
    if (begin >= FCount) return;
    const size_t end = std::min(begin + FGrain, FCount);
    try {
      FTask(FContext, begin, end);
    } catch (...) {
      std::lock_guard lock(FLock);
      if (!FError) FError = std::current_exception();
      // Pushing FNext to FCount makes every later claim end its thread's Work.
      FNext.store(FCount, std::memory_order_relaxed);
    }
  }
}
