#include "platform/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every index is handed out exactly once, over many loops of different sizes
// and grains, and the loop returns only when all chunks are done.
TEST(WorkerPool, CoversEveryIndexOnce) {
  for (int threads : {1, 3, 8}) {
    TWorkerPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (size_t n : {0u, 1u, 7u, 1000u, 4321u}) {
      for (size_t grain : {0u, 1u, 16u, 5000u}) {
        std::vector<std::atomic<int>> hits(n);
        pool.For(n, grain, [&](size_t b, size_t e) {
          for (size_t i = b; i < e; ++i) hits[i].fetch_add(1);
        });
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << threads << " " << n << " " << grain;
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
