// The engine's loops start with the upper halves of the AVX registers unused,
// whatever drawing came before (where the processor reports that state).
#include "platform/core/Parallel.h"
#include "platform/core/VectorState.h"
#include "support/VectorStateProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

TEST(VectorState, CleanVectorStateEndsTheDrawingsUseOfTheUpperHalves) {
  if (!CanProbeVectorState()) GTEST_SKIP() << "the processor does not report which vector state is in use";
  if (!DrawLeavingUpperHalvesInUse()) GTEST_SKIP() << "drawing leaves the upper halves unused on this processor";
  CleanVectorState();
  EXPECT_FALSE(UpperVectorHalvesInUse());
}

// Every block starts clean: in the shared pool (the caller's own blocks
// included), in a pool whose threads were started after the drawing and so
// inherit its state, and in a loop that runs in the caller alone.
TEST(VectorState, EveryBlockOfAParallelLoopStartsClean) {
  if (!CanProbeVectorState()) GTEST_SKIP() << "the processor does not report which vector state is in use";
  struct TCase {
    const char* Name;
    int Threads;  // of a pool made after the drawing; 0: the shared pool
  };
  for (const TCase& c : {TCase{"the shared pool", 0}, TCase{"a pool started after the drawing", 4},
                         TCase{"a loop in the caller", 1}}) {
    SCOPED_TRACE(c.Name);
    if (!DrawLeavingUpperHalvesInUse()) GTEST_SKIP() << "drawing leaves the upper halves unused on this processor";
    std::unique_ptr<TWorkerPool> own;
    if (c.Threads > 0) own = std::make_unique<TWorkerPool>(c.Threads);
    TWorkerPool& pool = own ? *own : TWorkerPool::Shared();
    std::atomic<int> blocks{0}, dirty{0};
    pool.For(256, 1, [&](size_t, size_t) {
      ++blocks;
      if (UpperVectorHalvesInUse()) ++dirty;
    });
    EXPECT_EQ(blocks.load(), 256);
    EXPECT_EQ(dirty.load(), 0);
  }
}

}  // namespace
