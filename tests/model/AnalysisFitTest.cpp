// Merging of heat-rate samples, the fit objectives and their fast evaluation,
// and fits of λ, ρc (and Rb) on data made with the model itself.
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "model/HeatFunc.h"
#include "platform/core/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Ground and probe of the synthetic tests.
constexpr double TrueRhoCP = 2.4e6;
constexpr double TrueLambda = 2.3;
constexpr double TrueRB = 0.12;
constexpr double Radius = 0.06;
constexpr double Length = 100;
constexpr double Rate = 50;

TMtx Matrix(std::initializer_list<std::initializer_list<double>> rows) {
  TMtx m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()));
  int r = 0;
  for (const auto& row : rows) {
    int c = 0;
    for (double v : row) m(r, c++) = v;
    ++r;
  }
  return m;
}

double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// ---- ReducePowerSteps ----

TEST(ReducePowerSteps, MergesSamplesAgainstTheFirstSampleOfTheStep) {
  struct TCase {
    const char* Name;
    TMtx In;
    double Delta;
    TMtx Expected;
  };
  const TMtx ramp = Matrix({{60, 100}, {120, 101}, {180, 102}, {240, 103}});
  const std::vector<TCase> cases = {
      {"delta 0 keeps every row", ramp, 0, ramp},
      {"negative delta keeps every row", ramp, -1, ramp},
      {"NaN delta keeps every row", ramp, NaN, ramp},
      {"ramp by 1 with delta 2", ramp, 2, Matrix({{120, 100}, {240, 102}})},
      // A slow drift starts a new step once it has moved by delta in total.
      {"drift", Matrix({{1, 10}, {2, 10.6}, {3, 11.2}, {4, 11.8}, {5, 11.9}}), 1,
       Matrix({{2, 10}, {5, 11.2}})},
      {"exactly delta starts a step", Matrix({{1, 10}, {2, 11}, {3, 10.5}}), 1, Matrix({{1, 10}, {3, 11}})},
      {"single row", Matrix({{5, 40}}), 3, Matrix({{5, 40}})},
      {"extra columns are dropped", Matrix({{1, 10, 7}, {2, 20, 8}}), 1, Matrix({{1, 10}, {2, 20}})},
      {"no rate column is left alone", Matrix({{1}}), 1, Matrix({{1}})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMtx m = c.In;
    EXPECT_EQ(ReducePowerSteps(m, c.Delta), c.Expected.Rows());
    EXPECT_EQ(m, c.Expected);
  }
  TMtx empty;
  EXPECT_EQ(ReducePowerSteps(empty, 2), 0);
  EXPECT_TRUE(empty.IsEmpty());
}

// ---- Synthetic series ----

struct TSeries {
  TVec Times;
  TVec DeltaT;
};

// Rows every dt seconds from dt to hours, with the rows of [gapFrom, gapTo) h missing.
TVec SampleTimes(double dt, double hours, double gapFrom = 0, double gapTo = 0) {
  TVec t;
  for (int k = 1; k * dt <= hours * 3600; ++k) {
    const double x = k * dt;
    if (x >= gapFrom * 3600 && x < gapTo * 3600) continue;
    t.push_back(x);
  }
  return t;
}

// A varying heat rate at every time of the grid: 50 W/m with a slow swing and a
// cut to 5 W/m for half an hour.
TMtx RateSteps(const TVec& times) {
  TMtx s(static_cast<int>(times.size()), 2);
  for (int j = 0; j < s.Rows(); ++j) {
    const double t = times[j];
    s(j, 0) = t;
    s(j, 1) = t > 20 * 3600 && t <= 20.5 * 3600 ? 5 : Rate + 4 * std::sin(t / 7000) + 0.5 * std::sin(j * 0.7);
  }
  return s;
}

TSeries Synthetic(TCalcMethod m, const TVec& times, const TMtx* steps, double rhoC = TrueRhoCP,
                  double lambda = TrueLambda, double rb = TrueRB, double r = Radius, double H = Length) {
  TSeries s{times, {}};
  for (double t : times)
    s.DeltaT.push_back(steps ? TemperatureResponseSteps(m, *steps, rhoC, rb, lambda, r, t, H)
                             : TemperatureResponse(m, Rate, rhoC, rb, lambda, r, t, H));
  return s;
}

// Times on a millisecond grid that is not regular: a logger whose interval
// wanders between 59 and 61 s, with a gap.
TVec JitteredTimes(int n) {
  TVec t;
  int64_t ms = 0;
  for (int k = 0; k < n; ++k) {
    ms += 60000 + ((k * 7) % 5 - 2) * 500 + (k % 11 == 0 ? 1 : 0);
    if (k == n / 3) ms += 3600000;
    t.push_back(static_cast<double>(ms) / 1000.0);
  }
  return t;
}

// ---- The evaluator against the direct sums ----

// Largest relative difference between the evaluator's model values and
// TemperatureResponseSteps at its rows (at every stride-th row and the last).
double MaxDifferenceToDirectSum(TFitEvaluator& e, TCalcMethod m, const TMtx& steps, const TVec& rows,
                                size_t stride = 1) {
  const auto values = e.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
  double worst = 0;
  auto check = [&](size_t i) {
    worst = std::max(worst, Rel(values[i], TemperatureResponseSteps(m, steps, TrueRhoCP, TrueRB, TrueLambda,
                                                                    Radius, rows[i], Length)));
  };
  for (size_t i = 0; i < rows.size(); i += stride) check(i);
  if (!rows.empty()) check(rows.size() - 1);
  return worst;
}

// The line source takes ln t once per row (within about 1e-14); the cylinder
// source's integral comes from its table, within 1e-11 of the integral itself.
TEST(FitEvaluator, ConstantRateGivesTheResponse) {
  const TVec times = SampleTimes(60, 24, 5, 6);
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    SCOPED_TRACE(static_cast<int>(m));
    const TSeries d = Synthetic(m, times, nullptr, 2.1e6, 2.7, 0.1);
    TFitEvaluator e(d.Times, d.DeltaT, m, nullptr, 4);
    double expected = 0;
    const auto values = e.ModelValues(45, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    for (size_t i = 0; i < d.Times.size(); ++i) {
      const double mi = TemperatureResponse(m, 45, TrueRhoCP, TrueRB, TrueLambda, Radius, d.Times[i], Length);
      EXPECT_LE(Rel(values[i], mi), m == cmZylinder ? 1e-11 : 1e-13) << d.Times[i];
      expected += (mi - d.DeltaT[i]) * (mi - d.DeltaT[i]);
    }
    const double sum = e.SumOfSquares(45, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    EXPECT_LE(Rel(sum, expected), 1e-9);
  }
}

// Rows and steps on the same regular grid: the lags are exact multiples of the
// interval, so the values are those of the direct superposition and only one
// model evaluation per distinct lag is needed.
TEST(FitEvaluator, StepsOnARegularGridMatchTheDirectSum) {
  const TVec times = SampleTimes(600, 48);
  const TMtx steps = RateSteps(times);
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    SCOPED_TRACE(static_cast<int>(m));
    TFitEvaluator e(times, TVec(times.size(), 0.0), m, &steps, 1);
    EXPECT_EQ(e.KernelCount(), times.size());
    // Every row passes every earlier step; the half hour of constant rate adds no terms.
    EXPECT_LT(e.PairCount(), times.size() * (times.size() - 1) / 2);
    EXPECT_GT(e.PairCount(), times.size() * (times.size() - 1) / 2 - 4 * times.size());
    EXPECT_LE(MaxDifferenceToDirectSum(e, m, steps, times), 1e-13);
  }
}

// Real timestamps: rows and steps at different, irregular millisecond times,
// rows before the first step and after the last, repeated rates (no change).
TEST(FitEvaluator, StepsOnIrregularTimesAgreeWithTheDirectSum) {
  const TVec rows = JitteredTimes(400);
  TVec stepTimes;
  for (size_t k = 3; k + 20 < rows.size(); k += 2) stepTimes.push_back(rows[k] - 17.25);
  TMtx steps = RateSteps(stepTimes);
  for (int j = 10; j < 20; ++j) steps(j, 1) = steps(9, 1);
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    SCOPED_TRACE(static_cast<int>(m));
    TFitEvaluator e(rows, TVec(rows.size(), 0.0), m, &steps, 1);
    EXPECT_LT(e.KernelCount(), e.PairCount());
    EXPECT_LE(MaxDifferenceToDirectSum(e, m, steps, rows), 1e-9);
  }
}

// Steps out of order and before time 0 still follow the direct sum's rule
// (the leading steps below the row's time count).
TEST(FitEvaluator, StepsOutOfOrderFollowTheDirectSum) {
  const TVec rows{30, 90, 150, 210, 400, 1000, 5000};
  const TMtx steps = Matrix({{-120, 10}, {100, 40}, {60, 20}, {300, 35}, {200, 50}, {4000, 45}});
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    SCOPED_TRACE(static_cast<int>(m));
    TFitEvaluator e(rows, TVec(rows.size(), 0.0), m, &steps, 1);
    EXPECT_LE(MaxDifferenceToDirectSum(e, m, steps, rows), 1e-13);
  }
}

// Times counted from a theoretical first fluid exchange are no whole
// milliseconds: rows and steps share an offset of a fraction of a millisecond
// (the lags stay whole milliseconds). Each row's own response is taken at its
// exact time, so the values still agree with the direct sum.
TEST(FitEvaluator, TimesOffsetByAFractionOfAMillisecond) {
  for (double offset : {0.0003217, -0.0004999, 0.1234567, 37.0002}) {
    TVec times = SampleTimes(60, 12);
    for (double& t : times) t -= offset;
    const TMtx steps = RateSteps(times);
    for (TCalcMethod m : {cmLineSource, cmZylinder}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", method " << int(m));
      TFitEvaluator e(times, TVec(times.size(), 0.0), m, &steps, 1);
      EXPECT_LE(MaxDifferenceToDirectSum(e, m, steps, times), 1e-9);
      // Still one evaluation per distinct lag and one per row of its own.
      EXPECT_LE(e.KernelCount(), 2 * times.size());
    }
  }
}

// Timestamps with sub-second jitter and a rate step at every sample give
// nearly every pair a lag of its own. The pairs are then evaluated directly
// instead of being collected into a table as large as themselves (rows²/2),
// with the values that the table would give; a regular grid keeps its table.
TEST(FitEvaluator, JitteredTimesWithAStepPerSampleSkipTheLagTable) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> jitter(-400, 400);
  TVec jittered;
  int64_t ms = 0;
  for (int k = 0; k < 400; ++k) {
    ms += 60000 + jitter(rng);
    jittered.push_back(static_cast<double>(ms) / 1000.0);
  }
  const TVec regular = SampleTimes(60, 400.0 / 60);
  ASSERT_EQ(regular.size(), jittered.size());
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    SCOPED_TRACE(int(m));
    const TMtx steps = RateSteps(jittered);
    const TVec zeros(jittered.size(), 0.0);
    TFitEvaluator serial(jittered, zeros, m, &steps, 1);
    EXPECT_FALSE(serial.UsesLagTable());
    EXPECT_EQ(serial.LagTableSize(), 0u);
    EXPECT_EQ(serial.KernelCount(), jittered.size() + serial.PairCount());
    EXPECT_LE(MaxDifferenceToDirectSum(serial, m, steps, jittered), 1e-12);
    const auto a = serial.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    const TVec va(a.begin(), a.end());
    TFitEvaluator parallel(jittered, zeros, m, &steps, 8);
    const auto b = parallel.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    EXPECT_EQ(va, TVec(b.begin(), b.end()));

    const TMtx regularSteps = RateSteps(regular);
    TFitEvaluator grid(regular, zeros, m, &regularSteps, 1);
    EXPECT_TRUE(grid.UsesConvolution());
    EXPECT_LE(grid.KernelCount(), regular.size());
    EXPECT_LE(MaxDifferenceToDirectSum(grid, m, regularSteps, regular), 1e-13);
  }
}

// Cancel stops the building of the lag table.
TEST(FitEvaluator, CancelStopsBuildingTheLagTable) {
  const TVec times = SampleTimes(60, 48);
  const TMtx steps = RateSteps(times);
  std::atomic<bool> cancel{true};
  TFitEvaluator e(times, TVec(times.size(), 1.0), cmLineSource, &steps, 1, &cancel);
  EXPECT_TRUE(e.Cancelled());
  for (double v : e.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length)) EXPECT_TRUE(std::isnan(v));
}

// The threads only share the work; the values and the sum are bit-identical.
// Enough rows for the work to be shared out: a cylinder kernel from its table
// costs about as much as a few pairs.
TEST(FitEvaluator, ParallelEqualsSerial) {
  const TVec stepRows = JitteredTimes(700);
  const TMtx steps = RateSteps(stepRows);
  for (const TMtx* s : {static_cast<const TMtx*>(nullptr), &steps}) {
    const TSeries d = Synthetic(cmZylinder, s ? stepRows : JitteredTimes(8000), s, 2e6, 2, 0.1);
    TFitEvaluator serial(d.Times, d.DeltaT, cmZylinder, s, 1);
    TFitEvaluator parallel(d.Times, d.DeltaT, cmZylinder, s, 8);
    EXPECT_GT(parallel.Threads(), 1);
    const auto a = serial.ModelValues(Rate, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    const TVec va(a.begin(), a.end());
    const auto b = parallel.ModelValues(Rate, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    EXPECT_EQ(va, TVec(b.begin(), b.end()));
    EXPECT_EQ(serial.SumOfSquares(Rate, TrueRhoCP, TrueRB, TrueLambda, Radius, Length),
              parallel.SumOfSquares(Rate, TrueRhoCP, TrueRB, TrueLambda, Radius, Length));
  }
}

TEST(FitEvaluator, UnusableStepsGiveNaN) {
  const TVec times{60, 120};
  const TMtx none;
  TFitEvaluator e(times, TVec{1, 2}, cmLineSource, &none, 1);
  for (double v : e.ModelValues(Rate, TrueRhoCP, TrueRB, TrueLambda, Radius, Length)) EXPECT_TRUE(std::isnan(v));
  EXPECT_THROW(TFitEvaluator(times, TVec{1}, cmLineSource, nullptr, 1), EInvalidArgument);
}

// ---- The superposition by FFT on a common time grid ----

// Steps at the given times with the varying rate of RateSteps.
TMtx StepsAt(const TVec& times) { return RateSteps(times); }

TVec Shifted(TVec t, double by) {
  for (double& v : t) v += by;
  return t;
}

// A logger that once took a second longer: every time from the given one on
// is a second later.
TVec OneSecondLateFrom(TVec t, double from) {
  for (double& v : t)
    if (v >= from) v += 1;
  return t;
}

// A logger whose interval slipped now and then: from each given time on every
// time is later by the given seconds (negative: earlier).
TVec Slipped(TVec t, std::initializer_list<std::pair<double, double>> slips) {
  for (double& v : t) {
    const double at = v;
    for (const auto& [from, by] : slips)
      if (at >= from) v += by;
  }
  return t;
}

// Rows and steps on a common grid give the model values by a convolution; they
// stay within 1e-9 of the direct superposition whatever the grid's shape.
// Times that leave the grid once by a second (a logger's interval that was
// once a second longer) take a grid of lags for each offset between the rows'
// and the changes' remainders, leaving out the pairs of rows before and
// changes after such a second. Times off any common grid keep the exact
// evaluation.
TEST(FitEvaluator, ConvolutionOnACommonGridMatchesTheDirectSum) {
  struct TCase {
    const char* Name;
    TVec Rows;
    TVec StepTimes;
    int Convolved;  // 1 by convolution, 0 not, −1 as it costs less
    size_t Grids = 1;  // grids of lags when convolved
  };
  const TVec lateRows = OneSecondLateFrom(SampleTimes(60, 24), 14 * 3600);
  const TVec minutes = SampleTimes(60, 24);
  const TVec swaying = Slipped(minutes, {{5 * 3600, 1}, {15 * 3600, 1}, {15 * 3600 + 300, -1}, {15 * 3600 + 600, 1},
                                          {15 * 3600 + 900, -1}});
  TVec lateLater;
  for (double t : Slipped(minutes, {{5 * 3600, 1}, {15 * 3600, 1}}))
    if (t >= 10 * 3600) lateLater.push_back(t);
  TVec fiveMinutes;
  for (double t = 300; t <= 24 * 3600; t += 300) fiveMinutes.push_back(t);
  const std::vector<TCase> cases = {
      {"a step every sample", minutes, minutes, 1},
      {"a gap of three hours", SampleTimes(60, 24, 5, 8), SampleTimes(60, 24, 5, 8), 1},
      {"steps every 5 minutes, rows every 2", SampleTimes(120, 24), fiveMinutes, 1},
      {"rows half a second after the steps", Shifted(minutes, 0.5), minutes, 1},
      {"rows and steps a fraction of a millisecond off the grid", Shifted(minutes, -0.0003217),
       Shifted(minutes, -0.0003217), 1},
      {"rows 37 s before the steps", Shifted(minutes, -37), minutes, 1},
      {"steps before the first row and after the last", minutes, Shifted(SampleTimes(60, 30), -3 * 3600), 1},
      {"a few steps", minutes, TVec{0, 3 * 3600, 9 * 3600, 9 * 3600 + 60, 16 * 3600}, -1},
      {"jittered timestamps", JitteredTimes(600), JitteredTimes(600), 0},
      {"an interval of 61 s once, a step every sample", lateRows, lateRows, 1, 2},
      {"an interval of 61 s once in the steps", SampleTimes(60, 24), OneSecondLateFrom(minutes, 5 * 3600), 1, 2},
      {"an interval of 61 s once in the rows", lateRows, minutes, 1, 2},
      {"rows half a second after the steps, 61 s once", Shifted(lateRows, 0.5), lateRows, 1, 2},
      {"an interval of 61 s at three places", OneSecondLateFrom(OneSecondLateFrom(lateRows, 3 * 3600), 20 * 3600),
       OneSecondLateFrom(OneSecondLateFrom(lateRows, 3 * 3600), 20 * 3600), 1, 4},
      // As the Varennes logger: 61 s once, then 61 and 59 s in turn for a
      // while, so that a class of rows comes back after another.
      {"intervals of 61 and 59 s in turn", swaying, swaying, 1, 4},
      // A fit from the tenth hour on: the rows span only part of the changes.
      {"rows from the tenth hour, steps from the start, 61 s twice", lateLater, Slipped(minutes, {{5 * 3600, 1}, {15 * 3600, 1}}), 1, 3},
  };
  for (const TCase& c : cases) {
    const TMtx steps = StepsAt(c.StepTimes);
    for (TCalcMethod m : {cmLineSource, cmZylinder}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", method " << int(m));
      TFitEvaluator e(c.Rows, TVec(c.Rows.size(), 0.0), m, &steps, 1);
      if (c.Convolved >= 0) {
        EXPECT_EQ(e.UsesConvolution(), c.Convolved == 1);
      }
      if (c.Convolved == 1) {
        EXPECT_EQ(e.ConvolutionGrids(), c.Grids);
      }
      // The cylinder's direct sum integrates every pair: every fifth row.
      EXPECT_LE(MaxDifferenceToDirectSum(e, m, steps, c.Rows, m == cmZylinder ? 5 : 1), 1e-9);
    }
  }
}

// The cut to 5 W/m of RateSteps and rates that swing between heating and
// extraction leave values close to 0 next to large changes: still 1e-9 of the
// direct sum, relative to each value.
TEST(FitEvaluator, ConvolutionKeepsSmallValuesAmongLargeChanges) {
  const TVec rows = SampleTimes(60, 72);
  TMtx steps = RateSteps(rows);
  for (int j = 0; j < steps.Rows(); ++j) steps(j, 1) = (j / 90) % 2 == 0 ? 80 : -60 + 0.1 * j;
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    SCOPED_TRACE(int(m));
    TFitEvaluator e(rows, TVec(rows.size(), 0.0), m, &steps, 0);
    ASSERT_TRUE(e.UsesConvolution());
    const auto values = e.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    double worst = 0;
    for (size_t i = 0; i < rows.size(); i += (m == cmZylinder ? 7 : 1)) {
      const double direct =
          TemperatureResponseSteps(m, steps, TrueRhoCP, TrueRB, TrueLambda, Radius, rows[i], Length);
      worst = std::max(worst, Rel(values[i], direct));
    }
    EXPECT_LE(worst, 1e-9);
  }
}

// The kernel values are shared out among threads, the transform is not: the
// same bits whatever the number of threads, and from one call to the next.
TEST(FitEvaluator, ConvolutionGivesTheSameBitsOnAnyNumberOfThreads) {
  // On one grid, on two grids whose transforms run side by side, and on four
  // with three classes of rows summed side by side.
  const TVec base = SampleTimes(20, 48);
  const struct {
    const char* Name;
    TVec Rows;
    size_t Grids;
  } shapes[] = {{"one grid", base, 1},
                {"61 s once", OneSecondLateFrom(base, 20 * 3600), 2},
                {"21 and 19 s in turn", Slipped(base, {{10 * 3600, 1}, {30 * 3600, 1}, {30 * 3600 + 200, -1}}), 4}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.Name);
    const TVec& rows = shape.Rows;
    const TMtx steps = RateSteps(rows);
    TFitEvaluator serial(rows, TVec(rows.size(), 0.0), cmZylinder, &steps, 1);
    TFitEvaluator parallel(rows, TVec(rows.size(), 0.0), cmZylinder, &steps, 8);
    ASSERT_TRUE(serial.UsesConvolution());
    ASSERT_EQ(serial.ConvolutionGrids(), shape.Grids);
    EXPECT_GT(parallel.Threads(), 1);
    const auto a = serial.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    const TVec va(a.begin(), a.end());
    const auto b = parallel.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    EXPECT_EQ(va, TVec(b.begin(), b.end()));
    const auto c = parallel.ModelValues(0, TrueRhoCP, TrueRB, TrueLambda, Radius, Length);
    EXPECT_EQ(va, TVec(c.begin(), c.end()));
  }
}

// ---- Objectives ----

// Each objective reads its parameters and constants from its own places: at
// the true values it gives 0 on data made with them (with steps up to the
// rounding of the superposition's transform, and for the cylinder source up to
// its tabulated integral).
TEST(FitObjectives, ParameterAndConstantLayout) {
  const TVec times = SampleTimes(900, 12);
  const TMtx steps = RateSteps(times);
  const double q = Rate, rb = TrueRB, r = Radius, rc = TrueRhoCP, l = TrueLambda, H = Length;
  struct TCase {
    const char* Name;
    TRealFunction F;
    TVec P;
    TVec C;
  };
  const std::vector<TCase> cases = {
      {"RhoCPLambda", FitFuncRhoCPLambda, {rc, l}, {q, rb, r, H}},
      {"Lambda", FitFuncLambda, {l}, {q, rb, r, rc, H}},
      {"RhoCP", FitFuncRhoCP, {rc}, {q, rb, r, l, H}},
      {"RhoCPLambdaRB", FitFuncRhoCPLambdaRB, {rc, l, rb}, {q, r, H}},
  };
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    for (const TMtx* s : {static_cast<const TMtx*>(nullptr), &steps}) {
      const TSeries d = Synthetic(m, times, s);
      std::vector<std::any> objects{d.Times, d.DeltaT, static_cast<int>(m)};
      if (s) objects.emplace_back(*s);
      for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (s ? " steps " : " constant ") + std::to_string(m));
        EXPECT_LE(c.F(c.P, c.C, objects), 1e-20);
        TVec off = c.P;
        off[0] *= 1.01;
        EXPECT_GT(c.F(off, c.C, objects), 0.0);
        // A prepared evaluator gives the same value.
        TFitEvaluator e(d.Times, d.DeltaT, m, s, 2);
        std::vector<std::any> withEvaluator = objects;
        withEvaluator.emplace_back(&e);
        EXPECT_EQ(c.F(off, c.C, withEvaluator), c.F(off, c.C, objects));
      }
    }
  }
}

TEST(FitObjectives, MissingObjectsAreRefused) {
  const TVec p{TrueRhoCP, TrueLambda};
  const TVec c{Rate, TrueRB, Radius, Length};
  const std::vector<std::any> noMethod{TVec{60}, TVec{1}};
  EXPECT_THROW(FitFuncRhoCPLambda(p, c, noMethod), EInvalidArgument);
  const std::vector<std::any> wrong{TVec{60}, 1.0, 0};
  EXPECT_THROW(FitFuncRhoCPLambda(p, c, wrong), EInvalidArgument);
  const std::vector<std::any> ok{TVec{60}, TVec{1}, 0};
  EXPECT_THROW(FitFuncRhoCPLambda(p, TVec{Rate, TrueRB}, ok), EInvalidArgument);
}

// ---- Fits ----

TParamFitInput FitInput(TCalcMethod m, const TSeries& d, const TMtx* steps) {
  TParamFitInput in;
  in.Times = d.Times;
  in.DeltaT = d.DeltaT;
  in.Method = m;
  in.HasSteps = steps != nullptr;
  if (steps) in.Steps = *steps;
  in.q = Rate;
  in.RB = TrueRB;
  in.r = Radius;
  in.H = Length;
  in.RhoCP = 2.18e6;
  in.Lambda = 3;
  return in;
}

TEST(FitParameters, FitsSyntheticDataBack) {
  const TVec times = SampleTimes(600, 72, 30, 34);
  const TMtx steps = RateSteps(times);
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    for (const TMtx* s : {static_cast<const TMtx*>(nullptr), &steps}) {
      SCOPED_TRACE(std::string(s ? "steps " : "constant ") + std::to_string(m));
      const TSeries d = Synthetic(m, times, s);
      TOptControl control;
      const TParamFitResult res = FitParameters(FitInput(m, d, s), &control);
      ASSERT_TRUE(res.Converged);
      EXPECT_EQ(control.StopReason, OptResConverged);
      EXPECT_LT(Rel(res.Lambda, TrueLambda), 1e-4);
      EXPECT_LT(Rel(res.RhoCP, TrueRhoCP), 1e-4);
      EXPECT_LT(res.FMin, 1e-8);
    }
  }
}

// The simplex from the fit's start on the sum of squares of the model's own
// functions (the direct superposition with steps): fast ends within 1e-7 of it.
void ExpectTheExactFitsEnd(const TParamFitInput& in, const TSeries& d, const TMtx* steps,
                           const TParamFitResult& fast) {
  const TCalcMethod m = in.Method;
  const TRealFunction exact = [&](const TVec& p, std::span<const double>, std::span<const std::any>) {
    double sum = 0;
    for (size_t i = 0; i < d.Times.size(); ++i) {
      const double v = (steps ? TemperatureResponseSteps(m, *steps, p[0], TrueRB, p[1], Radius, d.Times[i], Length)
                              : TemperatureResponse(m, Rate, p[0], TrueRB, p[1], Radius, d.Times[i], Length)) -
                       d.DeltaT[i];
      sum += v * v;
    }
    return sum;
  };
  TVec pars{in.RhoCP, in.Lambda};
  double fMin = 0;
  TOptStopReason stop = OptResNotFound;
  SimplexMinimize(exact, pars, TVec{}, {}, fMin, stop, in.MaxIterations, in.FitTolerance);
  ASSERT_EQ(stop, OptResConverged);
  EXPECT_LE(Rel(fast.RhoCP, pars[0]), 1e-7);
  EXPECT_LE(Rel(fast.Lambda, pars[1]), 1e-7);
}

// A fit on the convolution ends where a fit on the direct superposition ends,
// also when the logger's interval was once a second longer (two grids of
// lags; the line source only, whose direct sum over a day of minutes is quick).
TEST(FitParameters, ConvolutionFitsLikeTheDirectSum) {
  for (bool late : {false, true}) {
    for (TCalcMethod m : {cmLineSource, cmZylinder}) {
      if (late && m == cmZylinder) continue;
      SCOPED_TRACE(testing::Message() << "method " << int(m) << (late ? ", 61 s once" : ""));
      const TVec times = late                ? OneSecondLateFrom(SampleTimes(60, 24), 5 * 3600)
                         : m == cmZylinder ? SampleTimes(900, 12)
                                           : SampleTimes(300, 12);
      const TMtx steps = RateSteps(times);
      TSeries d = Synthetic(m, times, &steps);
      for (size_t i = 0; i < d.DeltaT.size(); ++i) d.DeltaT[i] += 0.01 * std::sin(double(i));
      TParamFitInput in = FitInput(m, d, &steps);
      {
        TFitEvaluator e(d.Times, d.DeltaT, m, &steps, 1);
        ASSERT_TRUE(e.UsesConvolution());
        ASSERT_EQ(e.ConvolutionGrids(), late ? 2u : 1u);
      }
      const TParamFitResult fast = FitParameters(in, nullptr, 1);
      ASSERT_TRUE(fast.Converged);
      ExpectTheExactFitsEnd(in, d, &steps, fast);
    }
  }
}

// A fit on the evaluator's shortcuts ends where a fit on the model's own
// functions ends: the line source with ln t taken once per row and the
// cylinder source on the tabulated integral, at a constant rate, and with
// steps at irregular times (the lag table), on noisy data so that the minimum
// is no exact zero.
TEST(FitParameters, FitsLikeTheModelsOwnFunctions) {
  struct TCase {
    const char* Name;
    TCalcMethod Method;
    TVec Times;
    bool Steps;
  };
  const TCase cases[] = {
      {"line source, constant rate, three days of minutes", cmLineSource, SampleTimes(60, 72), false},
      {"line source, constant rate, from the first seconds", cmLineSource, SampleTimes(5, 24, 5, 6), false},
      {"line source, steps at jittered times", cmLineSource, JitteredTimes(90), true},
      {"cylinder source, constant rate, a day of minutes", cmZylinder, SampleTimes(60, 24, 5, 6), false},
      {"cylinder source, steps at jittered times", cmZylinder, JitteredTimes(90), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TMtx steps = RateSteps(c.Times);
    const TMtx* s = c.Steps ? &steps : nullptr;
    TSeries d = Synthetic(c.Method, c.Times, s);
    for (size_t i = 0; i < d.DeltaT.size(); ++i) d.DeltaT[i] += 0.01 * std::sin(double(i));
    TParamFitInput in = FitInput(c.Method, d, s);
    if (c.Steps) {
      TFitEvaluator e(d.Times, d.DeltaT, c.Method, s, 1);
      ASSERT_TRUE(e.UsesLagTable());
    }
    const TParamFitResult fast = FitParameters(in, nullptr, 1);
    ASSERT_TRUE(fast.Converged);
    ExpectTheExactFitsEnd(in, d, s, fast);
  }
}

TEST(FitParameters, ALockedParameterKeepsItsValue) {
  const TVec times = SampleTimes(600, 48);
  const TSeries d = Synthetic(cmLineSource, times, nullptr);
  TParamFitInput in = FitInput(cmLineSource, d, nullptr);
  in.LambdaLocked = true;
  in.Lambda = TrueLambda;
  TParamFitResult res = FitParameters(in, nullptr);
  ASSERT_TRUE(res.Converged);
  EXPECT_EQ(res.Lambda, TrueLambda);
  EXPECT_LT(Rel(res.RhoCP, TrueRhoCP), 1e-4);

  in = FitInput(cmLineSource, d, nullptr);
  in.RhoCPLocked = true;
  in.RhoCP = TrueRhoCP;
  res = FitParameters(in, nullptr);
  ASSERT_TRUE(res.Converged);
  EXPECT_EQ(res.RhoCP, TrueRhoCP);
  EXPECT_LT(Rel(res.Lambda, TrueLambda), 1e-4);
}

// Unusable inputs are refused before the simplex runs, and the stop reason of
// an earlier successful fit does not survive.
TEST(FitParameters, RefusesUnusableInputs) {
  const TVec times = SampleTimes(600, 24);
  const TMtx steps = RateSteps(times);
  const TSeries d = Synthetic(cmLineSource, times, nullptr);
  struct TCase {
    const char* Name;
    std::function<void(TParamFitInput&)> Change;
    TFitStatus Status;
  };
  const std::vector<TCase> cases = {
      {"both locked", [](TParamFitInput& in) { in.LambdaLocked = in.RhoCPLocked = true; }, fsBothLocked},
      {"no rows", [](TParamFitInput& in) { in.Times.clear(), in.DeltaT.clear(); }, fsTooFewRows},
      {"times not above 0, NaN differences",
       [](TParamFitInput& in) {
         for (size_t i = 0; i < in.Times.size(); ++i) {
           if (i % 2) in.Times[i] = -in.Times[i];
           else in.DeltaT[i] = NaN;
         }
       },
       fsTooFewRows},
      {"two rows for two parameters",
       [](TParamFitInput& in) { in.Times.resize(2), in.DeltaT.resize(2); }, fsTooFewRows},
      {"radius NaN", [](TParamFitInput& in) { in.r = NaN; }, fsNoRadius},
      {"radius 0", [](TParamFitInput& in) { in.r = 0; }, fsNoRadius},
      {"Rb NaN", [](TParamFitInput& in) { in.RB = NaN; }, fsNoRB},
      {"rate 0", [](TParamFitInput& in) { in.q = 0; }, fsNoHeatInput},
      {"rate NaN", [](TParamFitInput& in) { in.q = NaN; }, fsNoHeatInput},
      {"length 0", [](TParamFitInput& in) { in.H = 0; }, fsNoLength},
      {"length NaN", [](TParamFitInput& in) { in.H = NaN; }, fsNoLength},
      {"no steps", [](TParamFitInput& in) { in.HasSteps = true, in.Steps = TMtx(); }, fsNoHeatInput},
      {"NaN step",
       [&](TParamFitInput& in) {
         in.HasSteps = true, in.Steps = steps;
         in.Steps(3, 1) = NaN;
       },
       fsNoHeatInput},
      {"no heat in the steps",
       [&](TParamFitInput& in) {
         in.HasSteps = true, in.Steps = steps;
         for (int j = 0; j < in.Steps.Rows(); ++j) in.Steps(j, 1) = 0;
       },
       fsNoHeatInput},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TParamFitInput in = FitInput(cmLineSource, d, nullptr);
    c.Change(in);
    TOptControl control;
    control.StopReason = OptResConverged;
    const TParamFitResult res = FitParameters(in, &control);
    EXPECT_FALSE(res.Ran);
    EXPECT_FALSE(res.Converged);
    EXPECT_EQ(res.Status, c.Status);
    EXPECT_EQ(control.StopReason, OptResNotFound);
  }
  // One usable row more than free parameters is enough to run.
  TParamFitInput in = FitInput(cmLineSource, d, nullptr);
  in.Times.resize(3);
  in.DeltaT.resize(3);
  EXPECT_TRUE(FitParameters(in, nullptr).Ran);
}

TEST(FitParameters, CancelledFitIsNotAccepted) {
  const TSeries d = Synthetic(cmLineSource, SampleTimes(600, 24), nullptr);
  TOptControl control;
  control.Cancel = true;
  const TParamFitResult res = FitParameters(FitInput(cmLineSource, d, nullptr), &control);
  EXPECT_TRUE(res.Ran);
  EXPECT_EQ(res.Iterations, 1);
  EXPECT_FALSE(res.Converged);
  EXPECT_EQ(control.StopReason, OptResMaxIter);
}

// A fit cancelled while its lag table is built has not run and reports the
// cancel as the simplex does.
TEST(FitParameters, CancelWhileTheLagTableIsBuilt) {
  const TVec times = SampleTimes(60, 48);
  const TMtx steps = RateSteps(times);
  TOptControl control;
  control.Cancel = true;
  const TParamFitResult res = FitParameters(FitInput(cmLineSource, Synthetic(cmLineSource, times, &steps), &steps), &control);
  EXPECT_FALSE(res.Ran);
  EXPECT_FALSE(res.Converged);
  EXPECT_EQ(res.Status, fsCancelled);
  EXPECT_EQ(control.StopReason, OptResMaxIter);
}

// ---- Fit of ρc, λ and Rb to a series from outside ----

TExternalFitInput ExternalInput(TCalcMethod m, const TSeries& d, double r) {
  TExternalFitInput in;
  in.Times = d.Times;
  in.DeltaT = d.DeltaT;
  in.Method = m;
  in.q = Rate;
  in.r = r;
  return in;
}

TEST(FitExternal, FitsThreeParametersWithinBounds) {
  const TVec times = SampleTimes(600, 72);
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    SCOPED_TRACE(static_cast<int>(m));
    TSeries d = Synthetic(m, times, nullptr, TrueRhoCP, TrueLambda, TrueRB, 0.075, 1.0);
    TExternalFitInput in = ExternalInput(m, d, 0.075);
    TExternalFitResult res = FitExternal(in, nullptr);
    ASSERT_TRUE(res.Converged);
    EXPECT_LT(Rel(res.Lambda, TrueLambda), 1e-4);
    EXPECT_LT(Rel(res.RhoCP, TrueRhoCP), 1e-4);
    EXPECT_LT(Rel(res.RB, TrueRB), 1e-4);

    // Samples that are missing are left out of the fit.
    d.DeltaT[5] = NaN;
    d.Times[9] = NaN;
    res = FitExternal(ExternalInput(m, d, 0.075), nullptr);
    ASSERT_TRUE(res.Converged);
    EXPECT_LT(Rel(res.Lambda, TrueLambda), 1e-4);

    // An upper bound below the truth holds.
    in.LambdaBound = 2;
    res = FitExternal(in, nullptr);
    EXPECT_LE(res.Lambda, 2.0);
    EXPECT_GT(res.FMin, 1e-6);
  }
}

TEST(FitExternal, RefusesTooFewRowsAndUnusableGeometry) {
  const TSeries d = Synthetic(cmLineSource, SampleTimes(600, 12), nullptr);
  TExternalFitInput in = ExternalInput(cmLineSource, d, 0.075);
  in.Times.resize(3);
  in.DeltaT.resize(3);
  EXPECT_FALSE(FitExternal(in, nullptr).Ran);
  in = ExternalInput(cmLineSource, d, NaN);
  EXPECT_FALSE(FitExternal(in, nullptr).Ran);
  in = ExternalInput(cmLineSource, d, 0.075);
  in.q = 0;
  EXPECT_FALSE(FitExternal(in, nullptr).Ran);
}

}  // namespace
