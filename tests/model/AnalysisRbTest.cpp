// Radius, heat input, borehole resistance and the theoretical time of the first fluid exchange.
#include "model/AnalysisObj.h"

#include "model/DWQObj.h"
#include "model/ThermUtil.h"
#include "model/TrtTestUtil.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>
#include <numbers>

TEST(AnalysisRadius, ByRadiusType) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  const struct {
    TRadiusType type;
    double r;
  } cases[] = {{rtSingleU, 0.018526}, {rtDoubleU, 0.0262}, {rtBorehole, 0.063}, {rtCasing, 0.032}, {rtUser, 0.05}};
  a.UserRadius = 0.05;
  for (const auto& c : cases) {
    a.RadiusType = c.type;
    EXPECT_NEAR(a.Radius(), c.r, 5e-7) << c.type;
  }
  f.Test->SetTestBorehole(nullptr);
  a.RadiusType = rtDoubleU;
  EXPECT_TRUE(std::isnan(a.Radius()));
}

struct TInterpolationCase {
  double time;
  bool ok;
  double value;
};

class InterpolateAtTime : public testing::TestWithParam<TInterpolationCase> {};

TEST_P(InterpolateAtTime, ValueOfATimeValueMatrix) {
  // Two rows share the time 2.
  TMtx m(4, 2);
  const double rows[4][2] = {{1, 10}, {2, 20}, {2, 30}, {4, 50}};
  for (int i = 0; i < 4; ++i) {
    m(i, 0) = rows[i][0];
    m(i, 1) = rows[i][1];
  }
  const TInterpolationCase c = GetParam();
  double v = -1;
  EXPECT_EQ(TAnalysis::InterpolateAtTime(&m, v, c.time), c.ok);
  if (c.ok) {
    EXPECT_DOUBLE_EQ(v, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterpolateAtTime,
                         testing::Values(TInterpolationCase{1, true, 10},    // one row at the time
                                         TInterpolationCase{1.5, true, 15},  // between rows
                                         TInterpolationCase{2, true, 30},    // two rows: from the following one
                                         TInterpolationCase{3, true, 40}, TInterpolationCase{4, true, 50},
                                         TInterpolationCase{0.5, false, 0},   // before the first row
                                         TInterpolationCase{4.5, false, 0}));  // after the last

TEST(AnalysisRb, InterpolationNeedsTwoColumnsAndRows) {
  double v = 0;
  TMtx empty, one(3, 1, 1);
  EXPECT_FALSE(TAnalysis::InterpolateAtTime(nullptr, v, 1));
  EXPECT_FALSE(TAnalysis::InterpolateAtTime(&empty, v, 1));
  EXPECT_FALSE(TAnalysis::InterpolateAtTime(&one, v, 1));
}

namespace {
// A test in minutes with a constant flow of 0.0003 m³/s and temperatures every
// minute; heater on at 10 min, the first fluid exchange 5 min later.
struct TRbFixture : TTrtFixture {
  TAnalysis* A;
  TRbFixture() : TTrtFixture(ctMinute) {
    Test->Temperature->TempU = 10;
    Test->Flow->Constant = true;
    Test->Flow->ConstantRate = 0.0003;
    Test->HeatPower->Constant = true;
    Test->HeatPower->ConstantRate = 6000;
    Test->HeatPower->StartTime = 10;
    Test->HeatPower->EndTime = 70;
    for (int t = 0; t <= 80; ++t) Test->Temperature->AddHeatDatapoint(t, 14 + 0.1 * t, 9.5 + 0.1 * t);
    Refresh();
    A = Test->CreateAnalysis(atRB, QStringLiteral("Rb"));
    A->RBTime = 5;
    A->RefreshMtx();
  }
};
}  // namespace

TEST(AnalysisRb, RbFromTheTemperaturesAtTheRbTime) {
  TRbFixture f;
  const TAnalysis& a = *f.A;
  double tin = 0, tout = 0;
  ASSERT_TRUE(a.GetTemperaturesRB(tin, tout));
  EXPECT_DOUBLE_EQ(tin, 15.5);  // at 15 min on the test axis
  EXPECT_DOUBLE_EQ(tout, 11);
  // The flow meter sits before the heater: the fluid at the return temperature.
  const double P = 0.0003 * (15.5 - 11) * VolumetricHeatCapacity(flWasser, 11);
  EXPECT_DOUBLE_EQ(a.GetPowerAtTime(5), P);
  const double dT = LogMeanTempDiff(15.5, 11, 10);
  EXPECT_NEAR(a.GetRB(), dT * 2 * std::numbers::pi * 100 / P, 1e-12);
  // SI: the test is in metres and watts.
  EXPECT_DOUBLE_EQ(a.GetNormalRB(), a.GetRB());
}

TEST(AnalysisRb, UndeterminedAndNegativeRb) {
  TRbFixture f;
  TAnalysis& a = *f.A;
  a.UseRBUser = true;
  a.RBUser = NaN;
  EXPECT_TRUE(std::isnan(a.GetRB()));
  a.UseRBUser = false;
  // Swapped sensors give a negative Rb, which is reported as 0.
  f.Test->Temperature->TempU = 20;
  EXPECT_EQ(a.GetRB(), 0);
  f.Test->Temperature->TempU = 10;
  // Before the first temperature row nothing can be interpolated.
  a.RBTime = -20;
  EXPECT_TRUE(std::isnan(a.GetPowerAtTime(a.RBTime)));
  EXPECT_TRUE(std::isnan(a.GetRB()));
  // No flow: no power, and Rb stays undetermined instead of infinite.
  a.RBTime = 5;
  f.Test->Flow->ConstantRate = 0;
  EXPECT_TRUE(std::isnan(a.GetRB()));
}

TEST(AnalysisRb, FlowAtTimeOfAMeasuredFlow) {
  TRbFixture f;
  f.Test->Flow->Constant = false;
  for (int t : {0, 20, 40}) f.Test->Flow->AddDatapoint(t, 0.0001 * (t + 1));
  f.Refresh();
  f.A->RefreshMtx();
  // Times since heating start (10 min): the first row at or after it.
  EXPECT_DOUBLE_EQ(f.A->GetFlowAtTime(5), 0.0021);
  EXPECT_DOUBLE_EQ(f.A->GetFlowAtTime(10), 0.0021);
  EXPECT_DOUBLE_EQ(f.A->GetFlowAtTime(11), 0.0041);
  EXPECT_EQ(f.A->GetFlowAtTime(31), 0);
}

TEST(AnalysisRb, TheoreticalRbTime) {
  TRbFixture f;
  TAnalysis& a = *f.A;
  // Probe and device hold 0.03 m³ together.
  f.Test->DeviceVol = 0.03 - f.Borehole->GetVol();
  f.Test->Flow->ConstantRate = 0.0002;
  EXPECT_NEAR(a.GetTheoRBTime(), 2.5, 1e-9);  // 150 s
  f.Test->Unit_T = ctSecond;
  EXPECT_NEAR(a.GetTheoRBTime(), 150, 1e-7);
  f.Test->Unit_T = ctMinute;
  f.Test->Flow->ConstantRate = NaN;
  EXPECT_EQ(a.GetTheoRBTime(), 0);

  // A measured flow: 0.0001 m³/s up to 12 min, then 0.0002 m³/s; heater on at 10 min.
  f.Test->Flow->Constant = false;
  f.Test->Flow->AddDatapoint(5, 0.0001);
  f.Test->Flow->AddDatapoint(12, 0.0001);
  f.Test->Flow->AddDatapoint(60, 0.0002);
  f.Refresh();
  a.RefreshMtx();
  // 0.012 m³ in the first 2 min, the remaining 0.018 m³ take 90 s more.
  EXPECT_NEAR(a.GetTheoRBTime(), 3.5, 1e-9);
  // A flow that never pumps the volume gives 0.
  f.Test->DeviceVol = 10;
  EXPECT_EQ(a.GetTheoRBTime(), 0);
}

TEST(AnalysisHeatInput, ConstantAndVariablePowerTypes) {
  TRbFixture f;
  TAnalysis& a = *f.A;
  a.PowerType = ptSingleValue;
  EXPECT_DOUBLE_EQ(a.GetNormalQH(), 60);  // 6000 W over 100 m
  f.Test->Unit_Power = ctKilowatt;
  f.Test->HeatPower->ConstantRate = 6;
  EXPECT_DOUBLE_EQ(a.GetNormalQH(), 60);
  for (TPowerType t : {ptDirectVar, ptTempVar}) {
    a.PowerType = t;
    EXPECT_EQ(a.GetNormalQH(), 0);
  }
  a.PowerType = ptSingleValue;
  f.Test->SetTestBorehole(nullptr);
  EXPECT_EQ(a.GetNormalQH(), 0);
}

TEST(AnalysisHeatInput, MeanPowerFromTemperaturesOverTheHeatingPhase) {
  TRbFixture f;  // heater from 10 to 70 min
  TAnalysis& a = *f.A;
  a.PowerType = ptTempMean;
  f.Test->Temperature->Clear();
  // Rows at 20 and 40 min only: powers P1, P2 held over 10 and 20 min; the
  // integral is divided by the 60 min of heating.
  f.Test->Temperature->AddHeatDatapoint(20, 15, 10);
  f.Test->Temperature->AddHeatDatapoint(40, 16, 11);
  f.Refresh();
  const double P1 = 0.0003 * 5 * VolumetricHeatCapacity(flWasser, 10);
  const double P2 = 0.0003 * 5 * VolumetricHeatCapacity(flWasser, 11);
  EXPECT_NEAR(a.GetNormalQH(), (10 * P1 + 20 * P2) / 60 / 100, 1e-12);
  // After the heater: the flow meter's temperature is the inlet's.
  f.Test->Flow->FlowMeterPosition = flAfterHeater;
  const double P1a = 0.0003 * 5 * VolumetricHeatCapacity(flWasser, 15);
  const double P2a = 0.0003 * 5 * VolumetricHeatCapacity(flWasser, 16);
  EXPECT_NEAR(a.GetNormalQH(), (10 * P1a + 20 * P2a) / 60 / 100, 1e-12);
  // A temperature the fluid tables do not hold gives 0.
  f.Test->Temperature->AddHeatDatapoint(50, 150, 120);
  f.Refresh();
  EXPECT_EQ(a.GetNormalQH(), 0);
}

TEST(AnalysisHeatInput, StepsFromTemperaturesAndTheMeasuredFlow) {
  TRbFixture f;
  TAnalysis& a = *f.A;
  f.Test->Flow->Constant = false;
  f.Test->Flow->AddDatapoint(0, 0.0002);
  f.Test->Flow->AddDatapoint(40, 0.0004);
  f.Refresh();
  TMtx steps;
  a.GetNormalQhMTX(steps, ptTempVar);
  // Rows after the first exchange at 15 min, time in seconds since it.
  ASSERT_EQ(steps.Rows(), 80 - 15);
  EXPECT_DOUBLE_EQ(steps(0, 0), 60);
  const TMtx& tm = f.Test->Temperature->MTX();
  auto rate = [&](int row, double Q) {
    return Q * (tm(row, 1) - tm(row, 2)) * VolumetricHeatCapacity(flWasser, tm(row, 2)) / 100;
  };
  EXPECT_NEAR(steps(0, 1), rate(16, 0.0002), 1e-12);   // 16 min: nearest flow sample at 0
  EXPECT_NEAR(steps(63, 1), rate(79, 0.0004), 1e-12);  // 79 min: the sample at 40
  a.UseAverageFlow = true;
  a.GetNormalQhMTX(steps, ptTempVar);
  // The time-weighted mean from 15 to 70 min: the sample at 40 holds back to 0
  // and on after it.
  EXPECT_NEAR(steps(0, 1), rate(16, 0.0004), 1e-12);
}

TEST(AnalysisRb, PowerReportLine) {
  TRbFixture f;
  const int language = Language();
  TLocaleGuard locale(GermanLocale());
  SetLanguage(LanguageGerman);
  const double P = f.A->GetPowerAtTime(5);
  EXPECT_EQ(f.A->GetRBPowerStr(), QStringLiteral("Angesetzte Leistung: %1 W").arg(FormatFloat("0", P)));
  f.Test->ConvertPower(ctKilowatt);
  f.A->RefreshMtx();
  EXPECT_EQ(f.A->GetRBPowerStr(), QStringLiteral("Angesetzte Leistung: %1 kW").arg(FormatFloat("0.###", P / 1000)));
  SetLanguage(language);
}
