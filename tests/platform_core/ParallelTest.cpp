#include "platform/core/Parallel.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct TLimitGuard {
  explicit TLimitGuard(int limit) { SetParallelThreadLimit(limit); }
  ~TLimitGuard() { SetParallelThreadLimit(0); }
};

// Every index is handled exactly once, in blocks of the grain, for any thread limit.
TEST(Parallel, CoversEveryIndexOnce) {
  for (int limit : {1, 3, 0}) {
    TLimitGuard guard(limit);
    for (int n : {0, 1, 7, 1000}) {
      std::vector<std::atomic<int>> hits(static_cast<size_t>(n));
      ParallelFor(n, 16, [&](int b, int e) {
        EXPECT_LE(e - b, 16);
        EXPECT_EQ(b % 16, 0);
        for (int i = b; i < e; ++i) ++hits[static_cast<size_t>(i)];
      });
      for (int i = 0; i < n; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << n << " " << limit;
    }
  }
}

// The limit caps the threads of the shared pool's loops (the pool itself has
// a thread for every core).
TEST(Parallel, ThreadLimit) {
  {
    TLimitGuard guard(1);
    EXPECT_EQ(ParallelThreadCount(), 1);
  }
  EXPECT_GE(ParallelThreadCount(), 1);
  if (ParallelThreadCount() < 3) GTEST_SKIP() << "needs 3 cores";
  TLimitGuard guard(2);
  std::mutex lock;
  std::set<std::thread::id> ids;
  ParallelFor(200, 1, [&](int, int) {
    std::lock_guard g(lock);
    ids.insert(std::this_thread::get_id());
  });
  EXPECT_LE(ids.size(), 2u);
}

// An exception in a worker reaches the caller after every thread has ended.
TEST(Parallel, ExceptionsReachTheCaller) {
  std::atomic<int> running{0};
  EXPECT_THROW(ParallelFor(1000, 1,
                           [&](int b, int) {
                             ++running;
                             if (b == 500) throw EInvalidArgument(QStringLiteral("bad"));
                             --running;
                           }),
               EInvalidArgument);
  EXPECT_EQ(running.load(), 1);  // only the failed block is still counted
}

// Loops inside loops, and loops from several threads at once, finish and
// cover every index once: a loop on a busy pool runs in its caller.
TEST(Parallel, NestedAndConcurrentLoops) {
  const int outer = 16, inner = 300;
  auto nested = [&] {
    std::vector<std::atomic<int>> hits(static_cast<size_t>(outer * inner));
    ParallelFor(outer, 1, [&](int b, int e) {
      for (int o = b; o < e; ++o)
        ParallelFor(inner, 7, [&](int ib, int ie) {
          for (int i = ib; i < ie; ++i) ++hits[static_cast<size_t>(o * inner + i)];
        });
    });
    for (const auto& h : hits)
      if (h.load() != 1) return false;
    return true;
  };
  bool ok[3] = {};
  std::thread a([&] { ok[0] = nested(); });
  std::thread b([&] { ok[1] = nested(); });
  ok[2] = nested();
  a.join();
  b.join();
  EXPECT_TRUE(ok[0] && ok[1] && ok[2]);
}

// Every index is handed out exactly once, over many loops of different sizes
// and grains, and the loop returns only when all chunks are done.
TEST(WorkerPool, CoversEveryIndexOnce) {
  for (int threads : {1, 3, 8}) {
    TWorkerPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (size_t n : {0u, 1u, 7u, 1000u, 4321u}) {
      for (size_t grain : {0u, 1u, 16u, 5000u}) {
        for (int maxThreads : {0, 2}) {
          std::vector<std::atomic<int>> hits(n);
          pool.For(
              n, grain, [&](size_t b, size_t e) {
                for (size_t i = b; i < e; ++i) hits[i].fetch_add(1);
              },
              maxThreads);
          for (size_t i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << threads << " " << n << " " << grain;
        }
      }
    }
  }
}

TEST(WorkerPool, UsesSeveralThreadsAndOnlyTheCallerWhenAlone) {
  TWorkerPool pool(4);
  std::vector<std::thread::id> ids(400);
  // The first chunk waits (at most 10 s) until a second one has started, which
  // only another thread can do.
  std::atomic<int> started{0};
  pool.For(ids.size(), 1, [&](size_t b, size_t e) {
    ++started;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (started < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    for (size_t i = b; i < e; ++i) ids[i] = std::this_thread::get_id();
  });
  bool other = false;
  for (auto id : ids) other = other || id != std::this_thread::get_id();
  EXPECT_TRUE(other);

  TWorkerPool single(1);
  single.For(ids.size(), 1, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) ids[i] = std::this_thread::get_id();
  });
  for (auto id : ids) EXPECT_EQ(id, std::this_thread::get_id());
}

// An exception of a chunk reaches the caller, and the pool stays usable.
TEST(WorkerPool, RethrowsTheFirstException) {
  TWorkerPool pool(4);
  EXPECT_THROW(pool.For(1000, 10,
                        [](size_t b, size_t) {
                          if (b == 500) throw std::runtime_error("chunk failed");
                        }),
               std::runtime_error);
  std::atomic<size_t> sum{0};
  pool.For(100, 3, [&](size_t b, size_t e) { sum += e - b; });
  EXPECT_EQ(sum.load(), 100u);
}

}  // namespace
