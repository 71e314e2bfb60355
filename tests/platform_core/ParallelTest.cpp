#include "platform/core/Parallel.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>
#include <atomic>
#include <vector>

// Every index is handled exactly once, in blocks of the grain, for any thread limit.
TEST(Parallel, CoversEveryIndexOnce) {
  for (int limit : {1, 3, 0}) {
    SetParallelThreadLimit(limit);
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
  SetParallelThreadLimit(0);
}

TEST(Parallel, ThreadLimit) {
  SetParallelThreadLimit(1);
  EXPECT_EQ(ParallelThreadCount(), 1);
  SetParallelThreadLimit(0);
  EXPECT_GE(ParallelThreadCount(), 1);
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
