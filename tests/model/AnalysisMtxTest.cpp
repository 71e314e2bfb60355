// The analysis's result matrices, the type curve, the model evaluation and the axis ranges.
#include "model/AnalysisObj.h"

#include "model/DWQObj.h"
#include "model/TrtTestUtil.h"
#include "platform/core/Parallel.h"

#include <QStandardItemModel>

#include <atomic>
#include <gtest/gtest.h>

namespace {

// A test in hours: temperatures every hour from 0 to 10 (inlet 11 + t, return
// 10 + t, ground 10), a measured flow every hour, heater on from 2 to 8 h.
struct TMtxFixture : TTrtFixture {
  TAnalysis* A;
  TMtxFixture() : TTrtFixture(ctHour) {
    Test->Temperature->TempU = 10;
    Test->Flow->Constant = false;
    Test->HeatPower->Constant = false;
    Test->HeatPower->StartTime = 2;
    Test->HeatPower->EndTime = 8;
    for (int t = 0; t <= 10; ++t) {
      Test->Temperature->AddHeatDatapoint(t, 11 + t, 10 + t);
      Test->Flow->AddDatapoint(t, 0.0003 + 0.00001 * t);
      Test->HeatPower->AddDatapoint(t, 4000 + 10 * t);
    }
    Refresh();
    A = Test->Analysis(0);
    A->RBTime = 1;
    A->SetNormalRB(0.1);
    A->RefreshMtx();
  }
};

TVec Times(const TMtx& m) { return m.Col(0); }

}  // namespace

TEST(AnalysisMtx, TemperatureMatricesOnTheirTimeBases) {
  TMtxFixture f;
  const TAnalysis& a = *f.A;
  ASSERT_EQ(a.MtxTIn().Rows(), 11);
  EXPECT_EQ(a.MtxTIn()(4, 0), 4);
  EXPECT_EQ(a.MtxTIn()(4, 1), 15);
  EXPECT_EQ(a.MtxTOut()(4, 1), 14);
  EXPECT_EQ(a.MtxTDiff()(4, 1), 4.5);  // (15 + 14) / 2 - 10
  // Since heating start.
  EXPECT_EQ(a.MtxTInRB()(4, 0), 2);
  EXPECT_EQ(a.MtxTOutRB()(0, 0), -2);
  EXPECT_EQ(a.MtxPowerCalc().Rows(), 11);
  EXPECT_EQ(a.MtxPowerCalc()(4, 1), f.Test->Temperature->MTX()(4, 5));
  // Since the first fluid exchange (3 h): above 0 (strict) and up to the end
  // of heating (8 - 3 = 5, inclusive); the value is the log-mean difference.
  EXPECT_EQ(Times(a.MtxDeltaT()), (TVec{1, 2, 3, 4, 5}));
  EXPECT_EQ(a.MtxDeltaT()(0, 1), f.Test->Temperature->MTX()(4, 3));
  // With the whole range, flow and power keep the rows outside the heating phase.
  EXPECT_EQ(a.MtxFlow().Rows(), 11);
  EXPECT_EQ(a.MtxPower().Rows(), 11);
  EXPECT_EQ(a.MtxRef1().Rows(), 0);
}

TEST(AnalysisMtx, TimeRangeBoundsOfTheTemperatureDifference) {
  TMtxFixture f;
  f.A->TimeRange = trBetween;
  f.A->TimeStart = 5;  // 2 h after the first exchange: excluded
  f.A->TimeEnd = 7;    // 4 h after it: included
  f.A->RefreshMtx();
  EXPECT_EQ(Times(f.A->MtxDeltaT()), (TVec{3, 4}));
  EXPECT_EQ(Times(f.A->MtxFlow()), (TVec{5, 6, 7}));
  f.A->TimeRange = trAfter;
  f.A->RefreshMtx();
  EXPECT_EQ(Times(f.A->MtxDeltaT()), (TVec{3, 4, 5}));
  f.A->TimeRange = trBefore;
  f.A->RefreshMtx();
  EXPECT_EQ(Times(f.A->MtxDeltaT()), (TVec{1, 2, 3, 4}));
}

TEST(AnalysisMtx, ATestWithoutTemperaturesStillCutsFlowAndPower) {
  TMtxFixture f;
  f.Test->Temperature->Clear();
  f.Refresh();
  f.A->RefreshMtx();
  for (auto i : {TAnalysis::miTIn, TAnalysis::miTOut, TAnalysis::miTDiff, TAnalysis::miTInRB, TAnalysis::miTOutRB,
                 TAnalysis::miDeltaT, TAnalysis::miPowerCalc, TAnalysis::miTypeCurve})
    EXPECT_EQ(f.A->Mtx(i).Rows(), 0) << i;
  EXPECT_EQ(f.A->MtxFlow().Rows(), 11);
  EXPECT_EQ(f.A->MtxPower().Rows(), 11);
  EXPECT_EQ(f.A->MaxTime(), 10);
}

TEST(AnalysisMtx, TypeCurveSpansTheMeasuredDifferences) {
  TMtxFixture f;
  const TMtx& c = f.A->MtxTypeCurve();
  ASSERT_EQ(c.Rows(), TAnalysis::TypeCurvePoints);
  EXPECT_EQ(c(0, 0), 1);
  EXPECT_EQ(c(c.Rows() - 1, 0), 5);
  EXPECT_DOUBLE_EQ(c(1, 0), 1 + 4.0 / 4999);
  // Each value is the model at its time.
  TVec model;
  ASSERT_TRUE(f.A->CalculateTemperatures(TVec{c(17, 0)}, model));
  EXPECT_EQ(c(17, 1), model[0]);
}

TEST(AnalysisMtx, NoTypeCurveWithoutASpanOfPositiveTimes) {
  TMtxFixture f;
  // Only one row after the first exchange.
  f.A->TimeRange = trBefore;
  f.A->TimeEnd = 4;
  f.A->RefreshMtx();
  EXPECT_EQ(f.A->MtxDeltaT().Rows(), 1);
  EXPECT_EQ(f.A->MtxTypeCurve().Rows(), 0);
  // Every time before it.
  f.A->TimeRange = trAll;
  f.A->RBTime = 20;
  f.A->RefreshMtx();
  EXPECT_EQ(f.A->MtxDeltaT().Rows(), 0);
  EXPECT_EQ(f.A->MtxTypeCurve().Rows(), 0);
}

struct TRangeCase {
  TTimeRange range;
  double start, end;
  TVec times;
};

class ApplyTimeRange : public testing::TestWithParam<TRangeCase> {};

TEST_P(ApplyTimeRange, CutsTheRowsInTheRange) {
  const TRangeCase c = GetParam();
  TAnalysis a(nullptr);
  a.TimeRange = c.range;
  a.TimeStart = c.start;
  a.TimeEnd = c.end;
  TMtx source(5, 3);
  for (int i = 0; i < 5; ++i) {
    source(i, 0) = i + 1;
    source(i, 1) = 10 * (i + 1);
  }
  TMtx target(2, 2, 99);  // previous content goes in every case
  a.ApplyTimeRange(&source, &target);
  EXPECT_EQ(Times(target), c.times);
  if (target.Rows() > 0) {
    EXPECT_EQ(target.Cols(), 2);
    EXPECT_EQ(target(0, 1), 10 * c.times[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyTimeRange,
    testing::Values(TRangeCase{trAll, 0, 0, {1, 2, 3, 4, 5}}, TRangeCase{trBefore, 0, 3, {1, 2, 3}},
                    TRangeCase{trAfter, 3, 0, {3, 4, 5}}, TRangeCase{trBetween, 2, 4, {2, 3, 4}},
                    TRangeCase{trBetween, 4, 2, {}}, TRangeCase{trBefore, 0, 0.5, {}},
                    TRangeCase{trAfter, 6, 0, {}}));

TEST(AnalysisMtx, ExtractPositiveRows) {
  TAnalysis a(nullptr);
  TMtx s(3, 4, 0);
  for (int i = 0; i < 3; ++i) {
    s(i, 0) = i;
    s(i, 1) = 10 * i;
  }
  s(0, 3) = 1;
  s(2, 3) = 0.5;
  s(1, 3) = -1;
  TMtx t;
  a.ExtractPositiveRows(&s, &t);
  EXPECT_EQ(Times(t), (TVec{0, 2}));
  EXPECT_EQ(t(1, 1), 20);
  a.ExtractPositiveRows(nullptr, &t);
  EXPECT_EQ(t.Rows(), 2);
}

TEST(AnalysisMtx, CalculateTemperaturesOfAConstantRate) {
  TMtxFixture f;
  TAnalysis& a = *f.A;
  a.PowerType = ptSingleValue;
  f.Test->HeatPower->Constant = true;
  f.Test->HeatPower->ConstantRate = 5000;
  TVec none, out{7};
  EXPECT_FALSE(a.CalculateTemperatures(none, out));
  EXPECT_EQ(out, TVec{7});
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    a.CalcMeth = m;
    TVec values;
    ASSERT_TRUE(a.CalculateTemperatures(TVec{0.5, 2}, values));
    // q = 5000 W / 100 m; r = 2 (0.016 - 0.0029) m for a double U; times in s.
    EXPECT_EQ(values[1], TemperatureResponse(m, 50, a.GetNormalRhoCP(), a.GetNormalRB(), a.GetNormalLambda(),
                                             2 * (0.016 - 0.0029), 7200, 100));
  }
}

TEST(AnalysisMtx, HeatRateStepsFromTheMeasuredPower) {
  TMtxFixture f;
  TAnalysis& a = *f.A;
  TMtx steps(1, 1, 42);
  a.GetNormalQhMTX(steps, ptSingleValue);
  EXPECT_EQ(steps, TMtx(1, 1, 42));
  a.GetNormalQhMTX(steps, ptDirectVar);
  // Seconds since the first exchange at 3 h: the rows after it.
  ASSERT_EQ(steps.Rows(), 7);
  EXPECT_DOUBLE_EQ(steps(0, 0), 3600);
  EXPECT_DOUBLE_EQ(steps(0, 1), 40.4);  // 4040 W / 100 m
  EXPECT_DOUBLE_EQ(steps(6, 0), 7 * 3600);
  a.PowerType = ptDirectVar;
  a.PowerDeltaFilter = 0.25;  // merges pairs of 0.1 W/m steps
  TVec values;
  a.CalculateTemperatures(TVec{1, 2}, values);
  EXPECT_EQ(a.NumberPowerSteps(), 3);
}

// A cylinder-source analysis of the sand-box test's measured power, up to
// timeEnd hours.
TAnalysis* SandBoxCylinder(TTrtFixture& f, double timeEnd) {
  f.FillSandBox();
  TAnalysis* a = f.Test->CreateAnalysis(atParams, QStringLiteral("p"));
  a->CalcMeth = cmZylinder;
  a->PowerType = ptDirectVar;
  a->SetNormalRB(0.1);
  a->TimeRange = trBefore;
  a->TimeEnd = timeEnd;
  return a;
}

// The points are computed in parallel; the results equal a serial run bit for bit.
TEST(AnalysisMtx, ParallelTypeCurveEqualsTheSerialOne) {
  TTrtFixture f(ctHour);
  TAnalysis* a = SandBoxCylinder(f, 1);  // one hour keeps the run short
  SetParallelThreadLimit(1);
  a->RefreshMtx();
  const TMtx serial = a->MtxTypeCurve();
  SetParallelThreadLimit(0);
  a->RefreshMtx();
  ASSERT_EQ(serial.Rows(), TAnalysis::TypeCurvePoints);
  EXPECT_EQ(a->MtxTypeCurve(), serial);
  EXPECT_GT(a->NumberPowerSteps(), 100);
  for (double v : serial.Values()) ASSERT_TRUE(std::isfinite(v));
}

// A drawn curve over many power steps takes no exact sum over them: the
// cylinder source's over many steps interpolates a kernel tabulated once per
// refresh, any other is evaluated as the fit evaluates its model (the line
// source's points moved between the steps of their time grid, within the
// measured span). Each stays within 1e-6 of the exact sum at the times it
// shows, and none integrates or evaluates a kernel once per point and step:
// the cylinder source's integral (once its table is made) no more often than
// there are points and steps, the line source's kernel about once per point
// and per lag of the grid.
TEST(AnalysisMtx, DrawnCurveOverManyStepsWithinOneMillionthOfTheExactSumAndEvaluatesRarely) {
  struct TCase {
    TCalcMethod Method;
    double Hours;   // of the sand-box test taken (all of it: 51.8 h)
    double Filter;  // W/m: 0 keeps a step every minute
    bool Tabulated;
  };
  const TCase cases[] = {{cmZylinder, 4, 0, true},
                         {cmZylinder, 4, 3, false},
                         {cmLineSource, 60, 0, false},
                         {cmLineSource, 60, 1, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << int(c.Method) << ", filter " << c.Filter);
    TTrtFixture f(ctHour);
    TAnalysis* a = SandBoxCylinder(f, c.Hours);
    a->CalcMeth = c.Method;
    a->PowerDeltaFilter = c.Filter;
    a->RefreshMtx();
    const int steps = a->NumberPowerSteps();
    ASSERT_EQ(c.Tabulated, c.Method == cmZylinder && steps > TAnalysis::TabulateFromSteps) << steps;
    ASSERT_GT(steps, 10);
    std::atomic<uint64_t> integrals{0}, kernels{0};
    SetCylinderIntegralHook([&integrals] { ++integrals; });
    TResponseModel::SetKernelHook([&kernels](size_t n) { kernels += n; });
    a->RefreshMtx();
    SetCylinderIntegralHook({});
    TResponseModel::SetKernelHook({});
    const uint64_t points = TAnalysis::TypeCurvePoints;
    if (c.Method == cmZylinder) {
      EXPECT_LE(integrals.load(), points + steps);
    } else {
      EXPECT_LE(kernels.load(), 2 * (points + steps));
    }

    const TMtx& curve = a->MtxTypeCurve();
    ASSERT_EQ(curve.Rows(), TAnalysis::TypeCurvePoints);
    const TMtx& measured = a->MtxDeltaT();
    EXPECT_GE(curve(0, 0), measured(0, 0) - 1e-9);
    EXPECT_LE(curve(curve.Rows() - 1, 0), measured(measured.Rows() - 1, 0) + 1e-9);
    TMtx q;
    a->GetNormalQhMTX(q, ptDirectVar);
    ReducePowerSteps(q, a->PowerDeltaFilter);
    double worst = 0;
    for (int i = 0; i < curve.Rows(); i += 10) {
      if (i > 0) {
        ASSERT_GE(curve(i, 0), curve(i - 10, 0));
      }
      const double exact = TemperatureResponseSteps(c.Method, q, a->GetNormalRhoCP(), a->GetNormalRB(),
                                                    a->GetNormalLambda(), a->Radius(),
                                                    Convert(curve(i, 0), ctHour, ctSecond), f.Borehole->CasingLength);
      worst = std::max(worst, std::fabs(curve(i, 1) / exact - 1));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(worst, 0);  // no exact sum was taken
  }
}

// The statistics evaluate the model at every measured time, over every power
// step, the way the fit evaluates it: they agree with the direct sum of
// exact responses within what the fit's own evaluation keeps (1e-9), and the
// cylinder source's integral is not evaluated once per time and step (once
// its table is made, no more often than there are times and steps). The
// fit takes times to the millisecond, so a power step at a measured time
// is not yet counted there even when the times since the first fluid
// exchange (an Rb time of 6 minutes) round the step a hair below it; the
// direct sum is taken on the same times. Without that shift they are the
// times as they are.
TEST(AnalysisMtx, StatisticsOverManyStepsAgreeWithTheExactSumAndIntegrateRarely) {
  auto ms = [](double s) { return std::round(s * 1000) / 1000; };
  for (TCalcMethod m : {cmLineSource, cmZylinder})
    for (double rbTime : {0.0, 0.1}) {
      SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(m) << ", Rb time " << rbTime);
      TTrtFixture f(ctHour);
      TAnalysis* a = SandBoxCylinder(f, 12);
      a->CalcMeth = m;
      a->RBTime = rbTime;
      a->RefreshMtx();
      f.Test->ActivAnalysis = a;
      const TVec times = a->MtxDeltaT().Col(0);
      TVec model;
      ASSERT_TRUE(a->CalculateTemperatures(times, model));
      const int steps = a->NumberPowerSteps();
      ASSERT_GT(steps, 500);
      ASSERT_GT(times.size(), 500u);

      std::atomic<uint64_t> integrals{0};
      SetCylinderIntegralHook([&integrals] { ++integrals; });
      QStandardItemModel table;
      const bool filled = f.Test->FillStatistics(table);
      SetCylinderIntegralHook({});
      ASSERT_TRUE(filled);
      EXPECT_LE(integrals.load(), times.size() + steps);

      TMtx q;
      a->GetNormalQhMTX(q, ptDirectVar);
      ReducePowerSteps(q, a->PowerDeltaFilter);
      for (int j = 0; j < q.Rows(); ++j) q(j, 0) = ms(q(j, 0));
      const double H = f.Borehole->CasingLength;
      double worst = 0;
      auto check = [&](size_t i) {
        const double exact = TemperatureResponseSteps(m, q, a->GetNormalRhoCP(), a->GetNormalRB(),
                                                      a->GetNormalLambda(), a->Radius(),
                                                      ms(Convert(times[i], ctHour, ctSecond)), H);
        worst = std::max(worst, std::fabs(model[i] / exact - 1));
      };
      for (size_t i = 0; i < times.size(); i += 7) check(i);
      check(times.size() - 1);
      EXPECT_LE(worst, 1e-9);
    }
}

TEST(AnalysisAxes, AnAnalysisWithoutDataHasUnitRanges) {
  for (TAnalysisType type : {atDocument, atParams, atRB, atDepthParams}) {
    TAnalysis a(nullptr);
    a.AnalysisType = type;
    EXPECT_EQ(a.MaxTime(), 1) << type;
    EXPECT_EQ(a.MinTime(), 0) << type;
    EXPECT_EQ(a.MaxFlow(), 1);
    EXPECT_EQ(a.MaxPower(), 1);
    EXPECT_EQ(a.MinFlow(), 0);
    EXPECT_EQ(a.MinPower(), 0);
    EXPECT_EQ(a.MaxRhoCP(), 1);
  }
}

TEST(AnalysisAxes, DocumentationRangesFollowTheShownSeries) {
  TMtxFixture f;
  TAnalysis& a = *f.A;
  EXPECT_EQ(a.MaxTime(), 10);
  EXPECT_EQ(a.MinTime(), 0);
  EXPECT_EQ(a.MaxTemperature(), 21);
  EXPECT_EQ(a.MinTemperature(false), 0.5);  // the mean above ground at time 0
  a.ShowTempDiff = false;
  EXPECT_EQ(a.MinTemperature(false), 10);
  a.ShowTempIn = a.ShowTempOut = false;
  EXPECT_EQ(a.MaxTemperature(), 1);
  EXPECT_EQ(a.MinTemperature(false), 0);
  EXPECT_DOUBLE_EQ(a.MaxFlow(), 0.0004);
  EXPECT_EQ(a.MaxPower(), 4100);
  f.Test->Flow->Constant = true;
  f.Test->Flow->ConstantRate = 0.0002;
  EXPECT_EQ(a.MaxFlow(), 0.0002);
}

TEST(AnalysisAxes, ParameterAndRbRanges) {
  TMtxFixture f;
  TAnalysis& a = *f.A;
  a.AnalysisType = atParams;
  EXPECT_EQ(a.MinTime(), 1);
  EXPECT_EQ(a.MaxTime(), 10);
  EXPECT_EQ(a.MaxTemperature(), a.MtxDeltaT()(4, 1));
  a.AnalysisType = atRB;
  // The Rb chart: from 0 to three theoretical exchange times, temperatures
  // bounded by 1 above and 70 below.
  EXPECT_EQ(a.MinTime(), 0);
  EXPECT_DOUBLE_EQ(a.MaxTime(), 3 * a.GetTheoRBTime());
  EXPECT_GE(a.MaxTemperature(), 11);
  EXPECT_LE(a.MinTemperature(false), 70);
  f.Test->Temperature->Clear();
  for (int t = 0; t <= 10; ++t) f.Test->Temperature->AddHeatDatapoint(t, 0.2, 80);
  f.Refresh();
  a.RefreshMtx();
  EXPECT_EQ(a.MaxTemperature(), 1);
  EXPECT_EQ(a.MinTemperature(false), 70);
}

TEST(AnalysisAxes, DepthParameterRanges) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = atDepthParams;
  a.DepthParams = TMtx(2, 4);
  a.DepthParams(0, 0) = 2.5;
  a.DepthParams(1, 0) = 3.5;
  a.DepthParams(0, 2) = 2.1e6;
  a.DepthParams(1, 2) = 1.9e6;
  EXPECT_EQ(a.MaxTime(), 3.5);
  EXPECT_EQ(a.MaxRhoCP(), 2.1);
  f.Test->Unit_Power = ctKilowatt;
  EXPECT_DOUBLE_EQ(a.MaxTime(), 0.0035);  // λ in the test's units
}

