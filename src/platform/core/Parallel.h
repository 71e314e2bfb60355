#pragma once
// Data-parallel loops over an index range. Every index is handled by exactly
// one call, so work that writes one result per index gives the same results,
// bit for bit, whatever the number of threads.
#include <functional>

// Calls fn(begin, end) for consecutive blocks of at most `grain` indices that
// together cover [0, n), on up to ParallelThreadCount() threads (the calling
// thread among them). The first exception thrown by fn is rethrown on the
// calling thread after all threads have finished; the remaining blocks are
// then skipped.
void ParallelFor(int n, int grain, const std::function<void(int begin, int end)>& fn);

// Threads ParallelFor uses: the hardware's count unless limited.
int ParallelThreadCount();
// Limits the thread count (benchmarks and tests compare serial and parallel
// runs); 0 removes the limit.
void SetParallelThreadLimit(int limit);
