#include "platform/core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
std::atomic<int> gThreadLimit{0};
}

int ParallelThreadCount() {
  const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const int limit = gThreadLimit.load();
  return limit > 0 ? std::min(limit, hardware) : hardware;
}

void SetParallelThreadLimit(int limit) { gThreadLimit.store(std::max(0, limit)); }

void ParallelFor(int n, int grain, const std::function<void(int begin, int end)>& fn) {
  if (n <= 0) return;
  grain = std::max(1, grain);
  const int blocks = (n - 1) / grain + 1;
  const int threads = std::min(ParallelThreadCount(), blocks);
  if (threads <= 1) {
    for (int b = 0; b < n; b += grain) fn(b, std::min(n, b + grain));
    return;
  }
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto work = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const int b = next.fetch_add(grain);
      if (b >= n) return;
      try {
        fn(b, std::min(n, b + grain));
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorLock);
        if (!error) error = std::current_exception();
        failed.store(true);
        return;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}
