#pragma once
// Data-parallel loops over an index range, run on a pool of threads that sleep
// between loops. Every index is handled by exactly one call, so work that
// writes one result per index gives the same results, bit for bit, whatever
// the number of threads; which thread handles which index varies from run to
// run.
//
// ParallelFor runs on one pool shared by the whole process; work that runs
// loops for a long time (a fit) keeps a TWorkerPool of its own. A loop
// allocates nothing. A pool runs one loop at a time: a loop started while the
// pool is busy (from inside one of its loops, or from another thread) runs
// entirely in the calling thread, so nested loops never wait for each other;
// so does a loop of one chunk or on one thread (a pool of one, a limit of one).
//
// Each thread that takes part in a loop, the caller included (also when it
// runs the whole loop alone), brings the vector state back once as it joins,
// before its first chunk (CleanVectorState): a worker may have been started
// by a thread that had drawn, and the caller may come from drawing. Not
// before every chunk: between its chunks a thread runs only the loop's code,
// which leaves the state as it found it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// Threads a loop uses: the hardware's count unless limited.
int ParallelThreadCount();
// Limits the thread count (benchmarks and tests compare serial and parallel
// runs); 0 removes the limit. Pools created later and ParallelFor's later
// loops follow it.
void SetParallelThreadLimit(int limit);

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

  // Calls body(begin, end) for consecutive chunks of at most grain indices
  // (each starting at a multiple of grain) that together cover [0, n), on up to
  // maxThreads of the pool's threads, the caller's included (0: all of them),
  // and returns when all are done. The first exception a chunk throws is
  // rethrown here after every thread has left the loop (chunks not yet started
  // are then skipped).
  template <class F>
  void For(size_t n, size_t grain, F&& body, int maxThreads = 0) {
    using TBody = std::remove_reference_t<F>;
    Run(n, grain, maxThreads,
        [](void* ctx, size_t b, size_t e) { (*static_cast<TBody*>(ctx))(b, e); },
        const_cast<void*>(static_cast<const void*>(&body)));
  }

  // The pool that ParallelFor uses, created on first use with a thread for
  // every core.
  static TWorkerPool& Shared();

private:
  using TTask = void (*)(void* ctx, size_t begin, size_t end);
  void Run(size_t n, size_t grain, int maxThreads, TTask task, void* ctx);
  static void RunInline(size_t n, size_t grain, TTask task, void* ctx);
  void WorkerLoop();
  void Work();

  std::vector<std::thread> FWorkers;
  std::atomic<bool> FBusy{false};  // a loop is running
  std::mutex FLock;
  std::condition_variable FStart;
  std::condition_variable FDone;
  uint64_t FGeneration = 0;
  int FSeats = 0;   // workers that may still join the current loop
  int FActive = 0;  // workers that joined it and have not yet left
  bool FStop = false;

  TTask FTask = nullptr;
  void* FContext = nullptr;
  size_t FCount = 0;
  size_t FGrain = 1;
  std::atomic<size_t> FNext{0};
  std::exception_ptr FError;
};

// Calls fn(begin, end) for consecutive blocks of at most `grain` indices that
// together cover [0, n), on up to ParallelThreadCount() threads of the shared
// pool (the calling thread among them). The first exception thrown by fn is
// rethrown on the calling thread after all threads have finished; the
// remaining blocks are then skipped.
template <class F>
void ParallelFor(int n, int grain, F&& fn) {
  if (n <= 0) return;
  TWorkerPool::Shared().For(
      static_cast<size_t>(n), static_cast<size_t>(grain > 0 ? grain : 1),
      [&fn](size_t b, size_t e) { fn(static_cast<int>(b), static_cast<int>(e)); }, ParallelThreadCount());
}
