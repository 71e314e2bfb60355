// A fit calls its objective thousands of times: once the evaluator is built, a
// call allocates nothing, on any of its paths and whatever the number of
// threads. The allocations are counted by replacing the global operator new
// of this test program (a program of its own for that reason); the count only
// runs while a test asks for it.
#include "model/AnalysisFit.h"
#include "model/HeatFunc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> Counting{false};
std::atomic<long> Allocations{0};

void* Allocate(std::size_t n) {
  if (Counting.load(std::memory_order_relaxed)) Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TVec Minutes(int n, double from = 60) {
  TVec t;
  for (int i = 0; i < n; ++i) t.push_back(from + 60.0 * i);
  return t;
}

TMtx StepsAt(const TVec& times) {
  TMtx s(static_cast<int>(times.size()), 2);
  for (int j = 0; j < s.Rows(); ++j) {
    s(j, 0) = times[j];
    s(j, 1) = 50 + 4 * std::sin(times[j] / 7000) + 0.5 * std::sin(j * 0.7);
  }
  return s;
}

TEST(FitEvaluator, ACallAllocatesNothing) {
  // The count sees an allocation.
  Allocations = 0;
  Counting = true;
  std::vector<double>* probe = new std::vector<double>(static_cast<size_t>(std::rand() % 7 + 3));
  Counting = false;
  EXPECT_EQ(Allocations.load(), 2);
  delete probe;

  const TVec minutes = Minutes(2000);
  TVec late = minutes;
  for (size_t i = 1000; i < late.size(); ++i) late[i] += 1;
  TVec jittered = minutes;
  for (size_t i = 0; i < jittered.size(); ++i) jittered[i] += 0.001 * static_cast<double>((i * 37) % 401);
  const TMtx steps = StepsAt(minutes), lateSteps = StepsAt(late), jitteredSteps = StepsAt(jittered);
  const TMtx fewSteps = StepsAt(TVec{0, 3 * 3600, 9 * 3600, 20 * 3600});
  struct TCase {
    const char* Name;
    const TVec& Rows;
    const TMtx* Steps;
  };
  const TCase cases[] = {
      {"constant rate", minutes, nullptr},
      {"a step every sample, one grid", minutes, &steps},
      {"a step every sample, 61 s once", late, &lateSteps},
      {"a few steps", jittered, &fewSteps},
      {"jittered, a step every sample", jittered, &jitteredSteps},
  };
  for (const TCase& c : cases) {
    for (TCalcMethod m : {cmLineSource, cmZylinder}) {
      for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << c.Name << ", method " << int(m) << ", " << threads << " threads");
        TFitEvaluator e(c.Rows, TVec(c.Rows.size(), 0.5), m, c.Steps, threads);
        // The first call may build what stays for the fit (the cylinder
        // source's table for this borehole).
        e.SumOfSquares(50, 2.2e6, 0.1, 2.5, 0.06, 100);
        Allocations = 0;
        Counting = true;
        double sum = 0;
        for (int k = 0; k < 5; ++k)
          sum += e.SumOfSquares(50, 2.0e6 + 1e5 * k, 0.1 + 0.01 * k, 2.1 + 0.1 * k, 0.06, 100);
        Counting = false;
        EXPECT_EQ(Allocations.load(), 0);
        EXPECT_TRUE(std::isfinite(sum));
      }
    }
  }
}

}  // namespace
