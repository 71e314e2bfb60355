#include "model/VomkOptimization.h"
#include "platform/core/NumUtils.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <numbers>
#include <thread>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Inf = std::numeric_limits<double>::infinity();

// An objective that records every point it is asked for.
struct TRecorder {
  std::function<double(const TVec&)> F;
  std::vector<TVec> Calls;

  TRealFunction Fn() {
    return [this](const TVec& p, std::span<const double>, std::span<const std::any>) {
      Calls.push_back(p);
      return F(p);
    };
  }
};

// An objective of the parameters alone.
TRealFunction Obj(std::function<double(const TVec&)> f) {
  return [f](const TVec& p, std::span<const double>, std::span<const std::any>) { return f(p); };
}

struct TResult {
  TVec Pars;
  double FMin = NaN;
  TOptStopReason Reason = optNANValue;
  int Iterations = -1;
};

TResult Minimize(const TRealFunction& f, TVec start, int maxIter = 1000, double tol = 1e-8,
                 TOptControl* control = nullptr, QStringList* log = nullptr) {
  TResult r;
  r.Pars = std::move(start);
  r.Iterations = SimplexMinimize(f, r.Pars, {}, {}, r.FMin, r.Reason, maxIter, tol, log, control);
  return r;
}

TResult MinimizeBounded(const TRealFunction& f, TVec start, const TVec& lb, const TVec& ub, int maxIter = 1000) {
  TResult r;
  r.Pars = std::move(start);
  r.Iterations = SimplexBounded(f, r.Pars, {}, {}, lb, ub, r.FMin, r.Reason, maxIter, 1e-8);
  return r;
}

double Rosenbrock(const TVec& p) { return 100 * std::pow(p[1] - p[0] * p[0], 2) + std::pow(1 - p[0], 2); }

// A test may clear or replace the progress hook while a fit's worker is
// inside it (a cancel that gave up waiting does): the hook the worker called
// stays whole, with all it holds, until that call returns.
TEST(FitProgressHook, ClearedWhileAWorkerIsInsideItStaysWholeUntilTheCallReturns) {
  std::promise<void> entered, released;
  std::shared_future<void> release = released.get_future().share();
  auto held = std::make_shared<int>(7);
  const std::weak_ptr<int> watch = held;
  SetFitProgressHook([held = std::move(held), &entered, &release](TOptControl&) {
    entered.set_value();
    release.wait();
  });
  TOptControl control;
  std::thread worker([&control] { FitProgressPublished(control); });
  entered.get_future().wait();
  SetFitProgressHook({});
  const bool wholeDuringTheCall = !watch.expired();
  released.set_value();
  worker.join();
  EXPECT_TRUE(wholeDuringTheCall);
  EXPECT_TRUE(watch.expired());
}

}  // namespace

// ---- The search path ----

TEST(SimplexMinimize, StartSimplexSteps) {
  // Coordinate k of vertex k is multiplied by 1.05, or set to 0.0025 when it is
  // exactly 0; the last vertex is the start itself.
  TRecorder rec{[](const TVec& p) { return p[0] * p[0] + p[1] * p[1] + p[2] * p[2]; }, {}};
  Minimize(rec.Fn(), {0.0, 2.0, -4.0}, 0);
  ASSERT_GE(rec.Calls.size(), 4u);
  EXPECT_EQ(rec.Calls[0], (TVec{0.0025, 2.0, -4.0}));
  EXPECT_EQ(rec.Calls[1], (TVec{0.0, 2.0 * 1.05, -4.0}));
  EXPECT_EQ(rec.Calls[2], (TVec{0.0, 2.0, -4.0 * 1.05}));
  EXPECT_EQ(rec.Calls[3], (TVec{0.0, 2.0, -4.0}));
}

TEST(SimplexMinimize, OneParameterPath) {
  // Two vertices; the centroid is the vertex that is not the worst.
  TRecorder rec{[](const TVec& p) { return (p[0] - 3) * (p[0] - 3); }, {}};
  Minimize(rec.Fn(), {3.1}, 1);
  const double v0 = 3.1 * 1.05, v1 = 3.1;
  // Iteration 0: best v1, worst v0; reflection is better than the best, the
  // expansion is not, so the reflection replaces v0.
  const double r0 = 2 * v1 - v0, e0 = 3 * r0 - 2 * v1;
  // Iteration 1: best r0, worst v1; the reflection is worse than all, so the
  // contraction halfway between v1 and the centroid r0 replaces v1.
  const double r1 = 2 * r0 - v1, k1 = (v1 + r0) / 2;
  const std::vector<double> expected{v0, v1, r0, e0, r1, k1};
  ASSERT_GE(rec.Calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rec.Calls[i][0], expected[i]) << i;
}

TEST(SimplexMinimize, ConvergesAndReportsTheValueOfItsPoint) {
  TRecorder rec{Rosenbrock, {}};
  const TResult r = Minimize(rec.Fn(), {-1.2, 1.0}, 5000, 1e-10);
  EXPECT_EQ(r.Reason, OptResConverged);
  EXPECT_NEAR(r.Pars[0], 1.0, 1e-6);
  EXPECT_NEAR(r.Pars[1], 1.0, 1e-6);
  EXPECT_EQ(r.FMin, Rosenbrock(r.Pars));
  EXPECT_GT(r.Iterations, 10);
}

TEST(SimplexMinimize, MinimumIsTheValueOfTheReturnedPointAfterShrinks) {
  // A kinked objective makes the simplex shrink often; a shrink moves vertices
  // without evaluating them, so the returned vertex can carry an old value.
  auto kinked = [](const TVec& p) {
    return std::fabs(p[0] - 0.3) + 2 * std::fabs(p[1] + 0.7) + std::fabs(p[0] + p[1]) * 0.5;
  };
  for (int maxIter = 0; maxIter < 60; ++maxIter) {
    TRecorder rec{kinked, {}};
    const TResult r = Minimize(rec.Fn(), {1.0, 1.0}, maxIter);
    EXPECT_EQ(r.FMin, kinked(r.Pars)) << maxIter;
  }
}

TEST(SimplexMinimize, MaxIterZeroRunsOneIteration) {
  TRecorder rec{Rosenbrock, {}};
  TResult r = Minimize(rec.Fn(), {-1.2, 1.0}, 0);
  EXPECT_EQ(r.Iterations, 1);
  EXPECT_EQ(r.Reason, OptResMaxIter);
  // Even when that iteration converged, the final check reports the limit.
  r = Minimize(rec.Fn(), {-1.2, 1.0}, 0, 1e9);
  EXPECT_EQ(r.Iterations, 1);
  EXPECT_EQ(r.Reason, OptResMaxIter);
  r = Minimize(rec.Fn(), {-1.2, 1.0}, 1, 1e9);
  EXPECT_EQ(r.Iterations, 1);
  EXPECT_EQ(r.Reason, OptResConverged);
}

TEST(SimplexMinimize, NonFiniteValuesRankWorst) {
  // Vertex 0 (x = 1.05) lies where the objective is undefined; ranked as NaN it
  // made best and worst coincide and reported a false convergence.
  auto f = [](const TVec& p) { return p[0] > 1.01 ? NaN : (p[0] + 2) * (p[0] + 2) + (p[1] - 1) * (p[1] - 1); };
  for (double bad : {NaN, Inf, -Inf}) {
    auto g = [&](const TVec& p) { return std::isnan(f(p)) ? bad : f(p); };
    TRecorder rec{g, {}};
    const TResult r = Minimize(rec.Fn(), {1.0, 3.0});
    EXPECT_EQ(r.Reason, OptResConverged) << bad;
    EXPECT_NEAR(r.Pars[0], -2, 1e-4) << bad;
    EXPECT_NEAR(r.Pars[1], 1, 1e-4) << bad;
    EXPECT_GT(r.Iterations, 5);
  }
}

TEST(SimplexMinimize, NoFiniteStartVertex) {
  TOptControl control;
  control.StopReason = OptResConverged;  // left over from an earlier fit
  TRecorder rec{[](const TVec&) { return NaN; }, {}};
  const TResult r = Minimize(rec.Fn(), {1.0, 2.0}, 1000, 1e-8, &control);
  EXPECT_EQ(r.Reason, OptResNotFound);
  EXPECT_EQ(control.StopReason, OptResNotFound);
  EXPECT_EQ(r.Iterations, 0);
  EXPECT_EQ(r.Pars, (TVec{1.0, 2.0}));
  EXPECT_TRUE(std::isnan(r.FMin));
  EXPECT_EQ(rec.Calls.size(), 3u);
}

TEST(SimplexMinimize, NaNCoordinateEndsTheSearch) {
  TRecorder rec{[](const TVec& p) { return p[1] * p[1]; }, {}};
  const TResult r = Minimize(rec.Fn(), {NaN, 2.0});
  EXPECT_EQ(r.Reason, OptResNotFound);
  EXPECT_EQ(r.Iterations, 1);
}

TEST(SimplexMinimize, Log) {
  // Digits of the log: |log10(1e-4)| = 4 significant digits of the best value.
  auto f = [](const TVec& p) { return (p[0] - 3) * (p[0] - 3) + 0.123456789; };
  for (const QLocale& loc : {EnglishLocale(), GermanLocale()}) {
    TLocaleGuard guard(loc);
    QStringList log;
    const TResult r = Minimize(Obj(f), {1.0}, 1000, 1e-4, nullptr, &log);
    ASSERT_EQ(log.size(), r.Iterations + 2);
    EXPECT_EQ(log[0], "Simplex");
    EXPECT_EQ(log[1], "Iteration\tFun");
    // Start values f(1.05) = 3.9259... and f(1) = 4.1234...; the best is 3.926.
    EXPECT_EQ(log[2], loc.language() == QLocale::German ? "0000\t3,926" : "0000\t3.926");
    EXPECT_TRUE(log.last().startsWith(FormatFloat("0000", r.Iterations - 1) + "\t")) << log.last().toStdString();
    EXPECT_EQ(log.last().section('\t', 1), FloatToStrG(0.123456789, 4, loc));
  }
}

// ---- Fit control ----

TEST(OptControl, CancelBeforeTheStart) {
  TOptControl control;
  control.IterationCount = 42;
  control.Cancel = true;
  const TResult r = Minimize(Obj(Rosenbrock), {-1.2, 1.0}, 1000, 1e-8, &control);
  EXPECT_EQ(r.Iterations, 1);
  EXPECT_EQ(r.Reason, OptResMaxIter);
  EXPECT_EQ(control.StopReason, OptResMaxIter);
  EXPECT_EQ(control.IterationCount, 42);  // never written
}

TEST(OptControl, PublishesProgressAndStopReason) {
  TOptControl control;
  const TResult r = Minimize(Obj(Rosenbrock), {-1.2, 1.0}, 1000, 1e-8, &control);
  EXPECT_EQ(control.StopReason, r.Reason);
  EXPECT_EQ(control.IterationCount, r.Iterations - 1);  // published at the start of each iteration
}

TEST(OptControl, CancelFromAnotherThread) {
  // A search that never converges (Tol 0) and has no practical limit; the
  // interface thread watches the count under the lock and cancels.
  TOptControl control;
  TResult r;
  std::atomic<bool> done{false};
  std::thread fit([&] {
    r = Minimize(Obj(Rosenbrock), {-1.2, 1.0}, std::numeric_limits<int>::max() - 1, 0.0, &control);
    done = true;
  });
  for (;;) {
    int count;
    {
      std::lock_guard<TOptControl> guard(control);
      count = control.IterationCount;
    }
    if (count >= 50 || done) break;
    std::this_thread::yield();
  }
  const bool endedByItself = done;
  control.Cancel = true;
  fit.join();
  ASSERT_FALSE(endedByItself);
  EXPECT_EQ(r.Reason, OptResMaxIter);
  std::lock_guard<TOptControl> guard(control);
  EXPECT_EQ(control.StopReason, OptResMaxIter);
  EXPECT_GE(control.IterationCount, 50);
}

TEST(OptControl, StatusMessagesSortedWithoutDuplicates) {
  TOptControl control;
  for (const char* s : {"beta", "Alpha", "gamma", "ALPHA", "Beta"}) control.AddStatusMessage(s);
  EXPECT_EQ(control.StatusMessages(), (QStringList{"Alpha", "beta", "gamma"}));
}

// ---- Bounded form ----

TEST(SimplexBounded, LengthsMustAgree) {
  TRecorder rec{[](const TVec&) { return 0.0; }, {}};
  TVec pars{1, 2};
  double fmin = 0;
  TOptStopReason reason = OptResConverged;
  try {
    SimplexBounded(rec.Fn(), pars, {}, {}, TVec{0, 0, 0}, TVec{5, 5}, fmin, reason, 100, 1e-8);
    FAIL() << "no exception";
  } catch (const EMtxVecException& e) {
    EXPECT_EQ(e.Message(), "Simplex: Lengths of n, LB and UB do not match!");
  }
  EXPECT_TRUE(rec.Calls.empty());
}

TEST(SimplexBounded, FixedParameterLeavesTwoCoordinates) {
  TRecorder rec{[](const TVec& p) { return (p[0] - 2) * (p[0] - 2) + p[1] * p[1] + (p[2] - 0.5) * (p[2] - 0.5); }, {}};
  const TResult r = MinimizeBounded(rec.Fn(), {1.0, 0.0, 0.2}, {0, 0, 0}, {5, 0, 1});
  EXPECT_EQ(r.Reason, OptResConverged);
  EXPECT_EQ(r.Pars[1], 0.0);
  EXPECT_NEAR(r.Pars[0], 2.0, 1e-6);
  EXPECT_NEAR(r.Pars[2], 0.5, 1e-6);
  for (const TVec& p : rec.Calls) {
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], 0.0);
  }
  // Two free coordinates: a start simplex of three vertices (the last one the
  // start), each of the first two stepping one free parameter.
  ASSERT_GE(rec.Calls.size(), 3u);
  EXPECT_NEAR(rec.Calls[2][0], 1.0, 1e-15);
  EXPECT_NEAR(rec.Calls[2][2], 0.2, 1e-15);
  EXPECT_NE(rec.Calls[0][0], rec.Calls[2][0]);
  EXPECT_EQ(rec.Calls[0][2], rec.Calls[2][2]);
  EXPECT_EQ(rec.Calls[1][0], rec.Calls[2][0]);
  EXPECT_NE(rec.Calls[1][2], rec.Calls[2][2]);
  TSimplexParams P(3);
  P.SetBounds(TVec{0, 0, 0}, TVec{5, 0, 1});
  EXPECT_EQ(P.BoundClass, (std::vector<int>{3, 4, 3}));
  EXPECT_EQ(P.BoundedToFree({1.0, 0.0, 0.2}).size(), 2u);
}

TEST(SimplexBounded, Transformations) {
  TSimplexParams P(5);
  P.SetBounds(TVec{-Inf, 1, -Inf, 0, 0}, TVec{Inf, Inf, 4, 10, 10});
  EXPECT_EQ(P.BoundClass, (std::vector<int>{0, 1, 2, 3, 3}));
  // Start values on the bounds: square roots of 0 and ±π/2.
  EXPECT_EQ(P.BoundedToFree({7.0, 1.0, 4.0, 0.0, 10.0}), (TVec{7.0, 0.0, 0.0, -Pi / 2, Pi / 2}));
  // Inside: y = sqrt(distance) and 2π + arcsin(x).
  const TVec y = P.BoundedToFree({7.0, 10.0, 3.0, 2.5, 5.0});
  EXPECT_EQ(y, (TVec{7.0, 3.0, 1.0, 2 * Pi + std::asin(-0.5), 2 * Pi}));
  TVec back;
  P.FreeToBounded(y, back);
  const TVec expected{7.0, 10.0, 3.0, 2.5, 5.0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(back[i], expected[i], 1e-12) << i;
  // Any free coordinate maps inside the bounds.
  P.FreeToBounded({1e300, -1e3, 1e3, 123.456, -7.0}, back);
  EXPECT_GE(back[1], 1.0);
  EXPECT_LE(back[2], 4.0);
  EXPECT_TRUE(back[3] >= 0 && back[3] <= 10);
  EXPECT_TRUE(back[4] >= 0 && back[4] <= 10);
}

TEST(SimplexBounded, StartOnTheBounds) {
  // The first evaluations are the start simplex in bounded terms: vertex 0
  // steps ±π/2 by 1.05, vertex 1 steps the lower-bounded coordinate 0 to 0.0025.
  TRecorder rec{[](const TVec& p) { return (p[0] - 3) * (p[0] - 3) + (p[1] - 2) * (p[1] - 2); }, {}};
  const TResult r = MinimizeBounded(rec.Fn(), {10.0, 1.0}, {0, 1}, {10, Inf});
  ASSERT_GE(rec.Calls.size(), 3u);
  EXPECT_EQ(rec.Calls[0], (TVec{10 * (std::sin(Pi / 2 * 1.05) + 1) / 2, 1.0}));
  EXPECT_EQ(rec.Calls[1], (TVec{10.0, 1 + 0.0025 * 0.0025}));
  EXPECT_EQ(rec.Calls[2], (TVec{10.0, 1.0}));
  EXPECT_EQ(r.Reason, OptResConverged);
  EXPECT_NEAR(r.Pars[0], 3, 1e-5);
  EXPECT_NEAR(r.Pars[1], 2, 1e-5);
}

TEST(SimplexBounded, StaysWithinTheBoundsAndPassesObjectsThrough) {
  // The minimum of the unbounded problem lies outside; the objective sees only
  // its own objects.
  const std::any objects[] = {std::any(42)};
  std::vector<TVec> calls;
  const TRealFunction f = [&](const TVec& p, std::span<const double> c, std::span<const std::any> o) {
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(o.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(o[0]), 42);
    calls.push_back(p);
    return (p[0] - c[0]) * (p[0] - c[0]);
  };
  TVec pars{1.0};
  double fmin = 0;
  TOptStopReason reason = OptResNotFound;
  const double target[] = {5.0};
  SimplexBounded(f, pars, target, objects, TVec{0}, TVec{2}, fmin, reason, 1000, 1e-8);
  EXPECT_EQ(reason, OptResConverged);
  EXPECT_NEAR(pars[0], 2.0, 1e-6);
  EXPECT_EQ(fmin, (pars[0] - 5) * (pars[0] - 5));
  for (const TVec& p : calls) EXPECT_TRUE(p[0] >= 0 && p[0] <= 2) << p[0];
}
