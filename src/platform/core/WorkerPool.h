#pragma once
// A fixed set of worker threads that runs one parallel loop at a time. The loop's
// indices are handed out in chunks, so which thread computes which index varies
// from run to run, but each index is computed exactly once: results written per
// index and combined afterwards in index order do not depend on the thread count.
//
// A loop allocates nothing; the threads are created with the pool and sleep
// between loops. One loop at a time: For is not reentrant and must be called
// from one thread only.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class TWorkerPool {
public:
  // threads: threads that take part in a loop, the calling thread included;
  // 0 or less means ParallelThreadCount(). A pool of 1 runs every loop in the
  // caller.
  explicit TWorkerPool(int threads = 0);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  int Threads() const { return static_cast<int>(FWorkers.size()) + 1; }

  // Calls body(begin, end) for consecutive chunks of at most grain indices that
  // together cover [0, n), on the pool's threads and the caller's, and returns
  // when all are done. The first exception a chunk throws is rethrown here
  // (chunks not yet started are then skipped).
  template <class F>
  void For(size_t n, size_t grain, F&& body) {
    using TBody = std::remove_reference_t<F>;
    Run(n, grain,
        [](void* ctx, size_t b, size_t e) { (*static_cast<TBody*>(ctx))(b, e); },
        const_cast<void*>(static_cast<const void*>(&body)));
  }

private:
  using TTask = void (*)(void* ctx, size_t begin, size_t end);
  void Run(size_t n, size_t grain, TTask task, void* ctx);
  void WorkerLoop();
  void Work();

  std::vector<std::thread> FWorkers;
  std::mutex FLock;
  std::condition_variable FStart;
  std::condition_variable FDone;
  uint64_t FGeneration = 0;
  int FActive = 0;
  bool FStop = false;

  TTask FTask = nullptr;
  void* FContext = nullptr;
  size_t FCount = 0;
  size_t FGrain = 1;
  std::atomic<size_t> FNext{0};
  std::exception_ptr FError;
};
