// The thermal response test: creation, analyses by type, wells, unit changes,
// the merged table, statistics and the whole test through its record.
#include "model/DWQObj.h"

#include "model/FakeModelUi.h"
#include "model/RecordTestUtil.h"
#include "model/Settings.h"
#include "model/TrtTestUtil.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
// Equal sizes and equal bits (NaN equals NaN).
bool SameBits(const TMtx& a, const TMtx& b) {
  // Sizes are checked first, so memcmp is only called on buffers of equal length.
  if (a.Rows() != b.Rows() || a.Cols() != b.Cols()) return false;
  // Empty matrices skip memcmp. The bitwise comparison makes NaN equal NaN, while −0 and 0 differ.
  return a.Values().empty() ||
         std::memcmp(a.Values().data(), b.Values().data(), a.Values().size() * sizeof(double)) == 0;
}
}  // namespace

// German is set only around construction, so the name "Neue Auswertung 1" shows the first analysis
// is named when the test is made.
TEST(DWQObj, ANewTestHasOneAnalysisAndNoSeries) {
  const int language = Language();
  SetLanguage(LanguageGerman);
  TDWQ t;
  SetLanguage(language);
  ASSERT_EQ(t.AnalysisCount(), 1);
  EXPECT_EQ(t.ActivAnalysis, t.Analysis(0));
  EXPECT_EQ(t.Analysis(0)->Name, "Neue Auswertung 1");
  EXPECT_EQ(t.Analysis(0)->Test, &t);
  EXPECT_EQ(t.Fluid, flWasser);
  EXPECT_EQ(t.DeviceVol, Volumne);
  EXPECT_EQ(t.Unit_Power, DefaultUnitPower);
  EXPECT_EQ(t.Unit_Temperature, DefaultUnitTemperature);
  EXPECT_EQ(t.Unit_T, DefaultUnitTime);
  EXPECT_EQ(t.Temperature, nullptr);
  EXPECT_EQ(t.Flow, nullptr);
  // The series are null until InitDatalists creates them.
  t.InitDatalists();
  ASSERT_NE(t.Ref2, nullptr);
  // The series ask the test for their units.
  t.Unit_Temperature = ctKelvin;
  EXPECT_EQ(t.Temperature->Unit_Temperature(), ctKelvin);
  EXPECT_EQ(t.Ref1->Unit_Temperature(), ctKelvin);
  EXPECT_EQ(t.HeatPower->Unit_Power(), t.Unit_Power);
  EXPECT_EQ(t.Flow->Unit_Flow(), t.Unit_Dis);
  EXPECT_EQ(t.HeatPower->Filter()->Unit_T(), t.Unit_T);
}

TEST(DWQObj, UnitTexts) {
  TDWQ t;
  const std::pair<TConvType, const char*> cases[] = {
      {ctCelsius, "°C"}, {ctKelvin, "K"}, {ctFahrenheit, "°F"}, {ctMeter, ""}};
  for (const auto& [unit, text] : cases) {
    t.Unit_Temperature = unit;
    EXPECT_EQ(t.StrTemperature(), QString::fromUtf8(text));
  }
  t.Unit_Power = ctKilowatt;
  EXPECT_EQ(t.StrPower(), "kW");
}

TEST(DWQObj, CreateAnalysisTakesTheRbTimeOfTheOnlyRbAnalysis) {
  TTrtFixture f;
  f.FillConstant(1, 10, 0.25);
  TFakeModelUi ui;
  ui.Answer = false;
  // No Rb analysis: the default stays.
  TAnalysis* p0 = f.Test->CreateAnalysis(atParams, QStringLiteral("P0"));
  // With no Rb analysis yet, RBTime keeps 0 and no dialog is shown.
  EXPECT_EQ(p0->RBTime, 0);
  EXPECT_EQ(ui.Calls, 0);
  TAnalysis* rb1 = f.Test->CreateAnalysis(atRB, QStringLiteral("Rb1"));
  // A new Rb analysis takes its own theoretical Rb time.
  EXPECT_DOUBLE_EQ(rb1->RBTime, rb1->GetTheoRBTime());
  EXPECT_GT(rb1->RBTime, 0);
  rb1->RBTime = 0.4;
  // With exactly one Rb analysis, the new one copies its RBTime (0.4) without asking.
  TAnalysis* p1 = f.Test->CreateAnalysis(atParams, QStringLiteral("P1"));
  EXPECT_EQ(p1->RBTime, 0.4);
  EXPECT_EQ(ui.Calls, 0);
  // Two: the user is asked.
  f.Test->CreateAnalysis(atRB, QStringLiteral("Rb2"));
  // The callback is set after Rb2 exists. Only P2, created with two Rb analyses present, is
  // expected to open the dialog.
  ui.OnRBTime = [](TRBTimeDialogData& d) { EXPECT_EQ(d.RBAnalyses.size(), 2u); };
  f.Test->CreateAnalysis(atParams, QStringLiteral("P2"));
  EXPECT_EQ(ui.Calls, 1);
  EXPECT_EQ(f.Test->ActivAnalysis->Name, "P2");
  // The first analysis plus P0, Rb1, P1, Rb2 and P2.
  EXPECT_EQ(f.Test->AnalysisCount(), 6);
}

TEST(DWQObj, CreateAnalysisDefaultsByTypeAndProbe) {
  const int language = Language();
  SetLanguage(LanguageGerman);
  TTrtFixture f;
  const std::tuple<TTubeType, TRadiusType> radii[] = {
      {ttSingleU, rtSingleU}, {ttDoubleU, rtDoubleU}, {ttCoax, rtCasing}};
  // The radius type follows the probe's tube type: single U, double U or coax casing.
  for (const auto& [tube, radius] : radii) {
    f.Borehole->TubeType = tube;
    EXPECT_EQ(f.Test->CreateAnalysis(atDocument, QStringLiteral("d"))->RadiusType, radius);
  }
  EXPECT_EQ(f.Test->CreateAnalysis(atDocument, "d")->TopAxisText, "Zeit seit Versuchsbeginn");
  EXPECT_EQ(f.Test->CreateAnalysis(atRB, "r")->TopAxisText, "Zeit seit Einschalten der Heizung");
  EXPECT_EQ(f.Test->CreateAnalysis(atParams, "p")->TopAxisText, "Zeit seit 1. Wasserwechsel");
  EXPECT_EQ(f.Test->CreateAnalysis(atDepthTemp, "t")->TopAxisText, "Zeit seit Versuchsbeginn");
  // Without a borehole, a new analysis falls back to the double-U radius.
  f.Test->SetTestBorehole(nullptr);
  EXPECT_EQ(f.Test->CreateAnalysis(atParams, "p")->RadiusType, rtDoubleU);
  SetLanguage(language);
}

TEST(DWQObj, WellRoles) {
  TTrtFixture f;
  f.FillConstant(1, 3, 1);
  TBorehole other;
  EXPECT_TRUE(f.Test->WellIsUsed(f.Borehole));
  EXPECT_FALSE(f.Test->WellIsUsed(&other));
  EXPECT_FALSE(f.Test->WellIsUsed(nullptr));
  EXPECT_EQ(f.Test->GetWellType(f.Borehole), wtTestwell);
  EXPECT_EQ(f.Test->GetWellType(&other), wtNotUsed);
  EXPECT_EQ(f.Test->GetWellType(nullptr), wtNotUsed);
  // Another well not in use changes nothing.
  f.Test->SetWellType(&other, wtNotUsed);
  EXPECT_EQ(f.Test->TestBorehole(), f.Borehole);
  // Not used any more: the temperatures and the ground temperature go.
  f.Test->SetWellType(f.Borehole, wtNotUsed);
  EXPECT_EQ(f.Test->TestBorehole(), nullptr);
  EXPECT_EQ(f.Test->Temperature->Count(), 0);
  EXPECT_TRUE(std::isnan(f.Test->Temperature->TempU));
  EXPECT_EQ(f.Test->Temperature->MTX().Rows(), 0);
  f.Test->SetWellType(f.Borehole, wtTestwell);
  EXPECT_EQ(f.Test->TestBorehole(), f.Borehole);
}

TEST(DWQObj, HeatStartTime) {
  TTrtFixture f(ctHour);
  f.Test->Date = 45000;
  f.Test->HeatPower->StartTime = NaN;
  // A NaN start time leaves the heat start at the test date.
  EXPECT_EQ(f.Test->HeatStartTime(), 45000);
  f.Test->HeatPower->StartTime = 6;
  // Times are in hours and the date in days: 6 h / 24 = 0.25, so the result is 45000.25.
  EXPECT_EQ(f.Test->HeatStartTime(), 45000.25);
}

TEST(DWQObj, AverageFlow) {
  TTrtFixture f;
  f.Test->Flow->Constant = true;
  f.Test->Flow->ConstantRate = NaN;
  // A constant flow with NaN rate, or a measured flow without points, averages to NaN.
  EXPECT_TRUE(std::isnan(f.Test->GetAverageFlow()));
  f.Test->Flow->ConstantRate = 2;
  EXPECT_EQ(f.Test->GetAverageFlow(), 2);
  f.Test->Flow->Constant = false;
  EXPECT_TRUE(std::isnan(f.Test->GetAverageFlow()));
  // Each rate holds up to its own time, the first from 0.
  f.Test->Flow->AddDatapoint(2, 1);
  f.Test->Flow->AddDatapoint(3, 4);
  f.Test->Flow->AddDatapoint(5, 2);
  // Time-weighted: rate 1 over 0–2, 4 over 2–3 and 2 over 3–5 give (2 + 4 + 4) / 5 = 2.
  EXPECT_DOUBLE_EQ(f.Test->GetAverageFlow(), (2 * 1 + 1 * 4 + 2 * 2) / 5.0);
}

// Hours to minutes multiplies by 60: time 2 becomes 120, start 0.5 becomes 30, end 2.5 becomes
// 150, filter steps 0.25 and 0.5 become 15 and 30, and TimeEnd 2 becomes 120.
TEST(DWQObj, ConvertTimeMultipliesEveryTime) {
  TTrtFixture f(ctHour);
  f.Test->Flow->Constant = false;
  f.Test->HeatPower->Constant = false;
  for (int t = 0; t < 3; ++t) {
    f.Test->Temperature->AddHeatDatapoint(t, 20, 15);
    f.Test->Flow->AddDatapoint(t, 1);
    f.Test->HeatPower->AddDatapoint(t, 100);
    f.Test->Ref1->AddDatapoint(t, 10);
    f.Test->Ref2->AddDatapoint(t, 11);
  }
  f.Test->HeatPower->StartTime = 0.5;
  f.Test->HeatPower->EndTime = 2.5;
  f.Test->Temperature->Filter()->DeltaT = 0.25;
  f.Test->Flow->Filter()->DeltaT = 0.5;
  f.Test->Analysis(0)->TimeEnd = 2;
  // The matrices are rebuilt before the conversion, so the check covers converting both points and
  // matrices.
  f.Refresh();
  f.Test->ConvertTime(ctMinute);
  EXPECT_EQ(f.Test->Unit_T, ctMinute);
  for (TFilteredDatalist* list : {static_cast<TFilteredDatalist*>(f.Test->Temperature.get()),
                                  static_cast<TFilteredDatalist*>(f.Test->Flow.get()),
                                  static_cast<TFilteredDatalist*>(f.Test->HeatPower.get()),
                                  static_cast<TFilteredDatalist*>(f.Test->Ref1.get()),
                                  static_cast<TFilteredDatalist*>(f.Test->Ref2.get())}) {
    EXPECT_DOUBLE_EQ(list->Point(2).X(), 120);
    EXPECT_DOUBLE_EQ(list->MTX()(2, 0), 120);
  }
  EXPECT_DOUBLE_EQ(f.Test->HeatPower->StartTime, 30);
  EXPECT_DOUBLE_EQ(f.Test->HeatPower->EndTime, 150);
  EXPECT_DOUBLE_EQ(f.Test->Temperature->Filter()->DeltaT, 15);
  EXPECT_DOUBLE_EQ(f.Test->Flow->Filter()->DeltaT, 30);
  EXPECT_DOUBLE_EQ(f.Test->Analysis(0)->TimeEnd, 120);
  // The analyses follow at once.
  EXPECT_DOUBLE_EQ(f.Test->Analysis(0)->MtxTIn()(2, 0), 120);
}

TEST(DWQObj, ConvertValueUnits) {
  TTrtFixture f;
  f.Test->Flow->Constant = false;
  f.Test->Flow->AddDatapoint(1, 0.001);
  f.Test->HeatPower->Constant = true;
  f.Test->HeatPower->ConstantRate = 5000;
  f.Test->HeatPower->AddDatapoint(1, 4000);
  f.Test->Temperature->TempU = 10;
  f.Test->Temperature->AddHeatDatapoint(1, 20, 15);
  f.Test->Ref1->AddDatapoint(1, 12);
  f.Refresh();
  f.Test->ConvertPower(ctKilowatt);
  // Watts to kilowatts divides by 1000: 5000 becomes 5 and 4000 becomes 4.
  EXPECT_EQ(f.Test->HeatPower->ConstantRate, 5);
  EXPECT_EQ(f.Test->HeatPower->Point(0).Y(), 4);
  EXPECT_EQ(f.Test->HeatPower->MTX()(0, 1), 4);
  // The temperature series' power column follows too.
  const double powerW = 0.001 * 5 * VolumetricHeatCapacity(flWasser, 15);
  EXPECT_NEAR(f.Test->Temperature->MTX()(0, 5), powerW / 1000, 1e-12);

  f.Test->ConvertTemperature(ctKelvin);
  // Celsius to Kelvin adds 273.15 to every absolute temperature: 10, 20, 15 and 12 become 283.15,
  // 293.15, 288.15 and 285.15.
  EXPECT_DOUBLE_EQ(f.Test->Temperature->TempU, 283.15);
  const TPointView p = f.Test->Temperature->Point(0);
  EXPECT_DOUBLE_EQ(p.Y(), 293.15);
  EXPECT_DOUBLE_EQ(p.YR(), 288.15);
  EXPECT_DOUBLE_EQ(f.Test->Ref1->MTX()(0, 1), 285.15);
  // Column 4 is (20 + 15) / 2 − 10 = 7.5, a difference, so the offset does not change it.
  EXPECT_DOUBLE_EQ(f.Test->Temperature->MTX()(0, 4), 7.5);

  const TConvType perHour = UnitOf(cfFlow, "m³/h");
  f.Test->ConvertDischarge(perHour);
  EXPECT_EQ(f.Test->Unit_Dis, perHour);
  // Per second to per hour multiplies by 3600: 0.001 becomes 3.6.
  EXPECT_DOUBLE_EQ(f.Test->Flow->Point(0).Y(), 3.6);
  EXPECT_DOUBLE_EQ(f.Test->Flow->MTX()(0, 1), 3.6);
  // The power column keeps its kilowatt value, since only the flow unit changed.
  EXPECT_NEAR(f.Test->Temperature->MTX()(0, 5), powerW / 1000, 1e-12);
}

TEST(DWQObj, AllDataTableMergesTheSeriesTimes) {
  TTrtFixture f;
  f.Test->Flow->Constant = true;
  f.Test->HeatPower->Constant = true;
  f.Test->BuildAllDataMtx();
  // With constant flow and power and no temperatures, the table has no rows.
  EXPECT_EQ(f.Test->AllDataMtx().Rows(), 0);
  f.Test->Temperature->AddHeatDatapoint(1, 20, 15);
  f.Test->Temperature->AddHeatDatapoint(2, 21, 16);
  f.Test->Temperature->AddHeatDatapoint(2, 22, 17);  // a second sample at the same time
  f.Refresh();
  f.Test->BuildAllDataMtx();
  ASSERT_EQ(f.Test->AllDataMtx().Cols(), 3);
  ASSERT_EQ(f.Test->AllDataMtx().Rows(), 2);
  // The second sample at time 2 is dropped, and the row keeps 21 from the first.
  EXPECT_EQ(f.Test->AllDataMtx()(1, 1), 21);  // the first row at that time
  // A reference temperature adds a column; its own time a row without temperatures.
  f.Test->Ref1->AddDatapoint(1.5, 9);
  // Ref2 is expected neither as a column nor as its own row.
  f.Test->Ref2->AddDatapoint(1.7, 8);  // never part of the table
  f.Refresh();
  f.Test->BuildAllDataMtx();
  const TMtx& m = f.Test->AllDataMtx();
  ASSERT_EQ(m.Cols(), 4);
  ASSERT_EQ(m.Rows(), 3);
  EXPECT_EQ(m.Col(0), (TVec{1, 1.5, 2}));
  // The row added for Ref1's time 1.5 holds NaN in both temperature columns.
  EXPECT_TRUE(std::isnan(m(1, 1)) && std::isnan(m(1, 2)));
  EXPECT_EQ(m(1, 3), 9);
  EXPECT_TRUE(std::isnan(m(0, 3)));
  // Measured flow and power each add a column, in that order.
  f.Test->Flow->Constant = false;
  f.Test->Flow->AddDatapoint(2, 0.5);
  f.Test->HeatPower->Constant = false;
  f.Test->HeatPower->AddDatapoint(0.5, 4000);
  f.Refresh();
  f.Test->BuildAllDataMtx();
  ASSERT_EQ(f.Test->AllDataMtx().Cols(), 6);
  // Power's time 0.5 adds a new first row.
  EXPECT_EQ(f.Test->AllDataMtx().Col(0), (TVec{0.5, 1, 1.5, 2}));
  // The expected indices put the flow in column 3 and the power in column 4, ahead of the
  // reference column that was column 3 before.
  EXPECT_EQ(f.Test->AllDataMtx()(3, 3), 0.5);
  EXPECT_EQ(f.Test->AllDataMtx()(0, 4), 4000);
}

TEST(DWQObj, VarianceOfAPopulationAndASample) {
  // Population variance divides by n: deviations ±1 give 2 / 2 = 1. The sample variance divides by
  // n − 1, giving 2.
  EXPECT_EQ(Variance({1, 3}, true), 1);
  EXPECT_EQ(Variance({1, 3}, false), 2);
  // A sample of one value, or an empty population, has no variance and gives NaN.
  EXPECT_TRUE(std::isnan(Variance({1}, false)));
  EXPECT_TRUE(std::isnan(Variance({}, true)));
}

TEST(DWQObj, StatisticsOfTheResiduals) {
  TLocaleGuard locale(EnglishLocale());
  TTrtFixture f(ctHour);
  // Inlet equals return, so the log-mean difference is the rise above ground:
  // 1 K and 3 K; with no heat input the model is 0 everywhere.
  f.Test->Temperature->TempU = 10;
  f.Test->HeatPower->Constant = true;
  f.Test->HeatPower->ConstantRate = 0;
  f.Test->HeatPower->StartTime = 0;
  f.Test->HeatPower->EndTime = 10;
  f.Test->Flow->Constant = true;
  f.Test->Flow->ConstantRate = 0.0003;
  f.Test->Temperature->AddHeatDatapoint(1, 11, 11);
  f.Test->Temperature->AddHeatDatapoint(2, 13, 13);
  f.Refresh();
  TAnalysis* a = f.Test->CreateAnalysis(atParams, QStringLiteral("p"));
  // A zero power keeps the model at 0 everywhere, so the residuals equal the measured rises of 1 K
  // and 3 K.
  a->SetNormalRB(0.1);
  a->RefreshMtx();
  ASSERT_EQ(a->MtxDeltaT().Rows(), 2);
  TFakeModelUi ui;
  f.Test->ShowStatistics();
  ASSERT_EQ(ui.Calls, 1);
  const QList<QStringList>& rows = ui.StatisticsRows;
  // Only two data rows, but the summary needs rows down to index 6 in columns 5 and 6.
  ASSERT_EQ(rows.size(), 7);  // two data rows, but room for the summary
  EXPECT_EQ(rows[0][1], "Time [h]");
  EXPECT_EQ(rows[0][2], QString::fromUtf8("ΔT data [°C]"));
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_EQ(rows[1][1], "1");
  EXPECT_EQ(rows[2][2], "3");
  EXPECT_EQ(rows[2][3], "0");
  EXPECT_EQ(rows[2][5], "Statistics of the fit");
  EXPECT_EQ(rows[3][5], QString::fromUtf8("Mean ΔT [°C]"));
  // The mean of 1 and 3 is 2, and the deviations ±1 give a sum of squares of 2.
  EXPECT_EQ(rows[3][6], "2");
  EXPECT_EQ(rows[4][6], "2");  // the sum of squared deviations from the mean
  EXPECT_EQ(rows[5][6], "1");
  EXPECT_EQ(rows[6][5], "Standard Deviation [°C]");
  EXPECT_EQ(rows[6][6], "1");

  // With one point the statistics are refused with a message, and the dialog is not shown again,
  // so Calls stays 1.
  TPromptsGuard prompts;
  f.Test->Temperature->Clear();
  f.Test->Temperature->AddHeatDatapoint(1, 11, 11);
  f.Refresh();
  a->RefreshMtx();
  f.Test->ShowStatistics();
  EXPECT_EQ(ui.Calls, 1);
  EXPECT_EQ(prompts.Rec.Texts(), QStringList{"Not enough data points for statistics!"});
}

// The laboratory sand-box test with analyses of every kind: computed, written,
// read back and computed again to the same numbers.
TEST(DWQObj, ATestComputesStreamsReloadsAndComputesTheSame) {
  // The sand-box data in hours with one analysis of each kind. Every one is refreshed before the
  // values are read.
  TTrtFixture f(ctHour);
  f.FillSandBox();
  TDWQ& t = *f.Test;
  t.Name = QStringLiteral("Sand box");
  t.Unit_Power = ctWatt;
  TAnalysis* doc = t.Analysis(0);
  TAnalysis* rb = t.CreateAnalysis(atRB, QStringLiteral("Rb"));
  rb->RBTime = 0.5;
  TAnalysis* line = t.CreateAnalysis(atParams, QStringLiteral("Line"));
  line->PowerType = ptDirectMean;
  line->SetNormalLambda(2.8);
  line->SetNormalRhoCP(3.2e6);
  TAnalysis* cyl = t.CreateAnalysis(atParams, QStringLiteral("Cylinder"));
  cyl->CalcMeth = cmZylinder;
  cyl->PowerType = ptDirectVar;
  cyl->PowerDeltaFilter = 1;
  cyl->TimeRange = trBefore;
  cyl->TimeEnd = 12;
  cyl->SetNormalRB(0.15);
  TAnalysis* temp = t.CreateAnalysis(atParams, QStringLiteral("From temperatures"));
  temp->PowerType = ptTempVar;
  temp->UseAverageFlow = true;
  temp->PowerDeltaFilter = 2;
  temp->TimeRange = trBetween;
  temp->TimeStart = 2;
  temp->TimeEnd = 20;
  TAnalysis* depthT = t.CreateAnalysis(atDepthTemp, QStringLiteral("Depth T"));
  // The dataset and exclusion rule give the depth analyses content that the record must carry.
  depthT->Datasets().Add(new TDatasetTimeItem(5));
  TAnalysis* depthP = t.CreateAnalysis(atDepthParams, QStringLiteral("Depth P"));
  auto* rule = new TExcludeRule();
  rule->TimeStart = 1;
  rule->TimeEnd = 2;
  depthP->Rules().Add(rule);
  depthP->DepthParams = TMtx(2, 4);
  const double row0[] = {2.1, 5.25, 2.2e6, 0.08}, row1[] = {2.4, 10.5, 2.3e6, 0.09};
  for (int c = 0; c < 4; ++c) {
    depthP->DepthParams(0, c) = row0[c];
    depthP->DepthParams(1, c) = row1[c];
  }
  // The matrices are refreshed before comparing, so the copy must match computed results rather
  // than empty ones.
  for (int i = 0; i < t.AnalysisCount(); ++i) t.Analysis(i)->RefreshMtx();

  // Numbers that make sense for this test.
  EXPECT_GT(rb->GetRB(), 0.05);
  EXPECT_LT(rb->GetRB(), 1);
  EXPECT_NEAR(line->GetNormalQH(), 1056.0 / 18.3, 3);
  EXPECT_EQ(cyl->MtxTypeCurve().Rows(), TAnalysis::TypeCurvePoints);
  EXPECT_EQ(temp->MtxTypeCurve().Rows(), TAnalysis::TypeCurvePoints);
  for (const TAnalysis* a : {line, cyl, temp}) {
    const TMtx& c = a->MtxTypeCurve();
    EXPECT_TRUE(std::isfinite(c(0, 1)) && std::isfinite(c(c.Rows() - 1, 1))) << a->Name.toStdString();
    EXPECT_GT(c(c.Rows() - 1, 1), c(0, 1));
  }
  EXPECT_EQ(doc->MtxTIn().Rows(), 2832);

  // The test is written and read back, and the copy is bound to the same well list.
  std::unique_ptr<TDWQ> copy = StreamThrough(&t, &f.Wells);
  ASSERT_EQ(copy->AnalysisCount(), t.AnalysisCount());
  EXPECT_EQ(copy->Name, "Sand box");
  EXPECT_EQ(copy->TestBorehole(), f.Borehole);
  EXPECT_EQ(copy->ActivAnalysis, copy->Analysis(0));
  for (int i = 0; i < t.AnalysisCount(); ++i) {
    const TAnalysis& a = *t.Analysis(i);
    const TAnalysis& b = *copy->Analysis(i);
    SCOPED_TRACE(a.Name.toStdString());
    // Binding the read test leaves the matrices to their first reading.
    EXPECT_TRUE(b.MtxPending());
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.Test, copy.get());
    // Every matrix is compared bit for bit through SameBits, so NaN entries must match too.
    for (int m = 0; m < TAnalysis::MtxCount; ++m)
      EXPECT_TRUE(SameBits(b.Mtx(TAnalysis::TMtxIndex(m)), a.Mtx(TAnalysis::TMtxIndex(m)))) << m;
    const double rbA = a.GetRB(), rbB = b.GetRB();
    // Rb may be NaN for analyses that do not compute it, so NaN on both sides counts as equal.
    EXPECT_TRUE(rbA == rbB || (std::isnan(rbA) && std::isnan(rbB)));
    EXPECT_EQ(b.GetNormalQH(), a.GetNormalQH());
    EXPECT_EQ(b.GetTheoRBTime(), a.GetTheoRBTime());
    EXPECT_EQ(b.DepthParams, a.DepthParams);
    EXPECT_EQ(b.Datasets().Count(), a.Datasets().Count());
    EXPECT_EQ(b.Rules().Count(), a.Rules().Count());
  }
  // The record is the same written again.
  copy->SetWellList(&f.Wells);
  EXPECT_EQ(StoreObject(copy.get()), StoreObject(&t));
}

// The depth parameters are SI in memory and in the test's units in the file.
TEST(DWQObj, DepthParametersAreStoredInTheTestsUnits) {
  TTrtFixture f;
  // Kilowatts and feet, so the stored numbers must differ from the SI ones in memory.
  f.Test->Unit_Power = ctKilowatt;
  f.Test->Unit_LMap = ctFoot;
  TAnalysis* a = f.Test->CreateAnalysis(atDepthParams, QStringLiteral("d"));
  a->DepthParams = TMtx(1, 4);
  a->DepthParams(0, 0) = 2.5;     // W/(m K)
  a->DepthParams(0, 1) = 30.48;   // m
  a->DepthParams(0, 2) = 2.2e6;   // J/(m³ K)
  a->DepthParams(0, 3) = 0.1;     // m K/W
  const QByteArray record = WrittenBytes([&](BinWriter& w) { a->WriteData(w); });
  TMtx stored;
  // The matrix is expected at the end of the record: an 8-byte head and four doubles.
  QByteArray tail = record.right(8 + 4 * 8);
  QBuffer b(&tail);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  ReadMtxFromStream(r, stored);
  // 2.5 W/(m K) is 0.0025 kW/(m K), and per foot it is multiplied by 0.3048 m. 30.48 m is 100 ft,
  // and the last two columns stay as they are.
  EXPECT_NEAR(stored(0, 0), 2.5 / 1000 * 0.3048, 1e-15);  // kW/(ft K)
  EXPECT_NEAR(stored(0, 1), 100, 1e-12);                   // ft
  EXPECT_EQ(stored(0, 2), 2.2e6);
  EXPECT_EQ(stored(0, 3), 0.1);

  std::unique_ptr<TDWQ> copy = StreamThrough(f.Test.get(), &f.Wells);
  const TMtx& back = copy->Analysis(copy->AnalysisCount() - 1)->DepthParams;
  EXPECT_NEAR(back(0, 0), 2.5, 1e-14);
  EXPECT_NEAR(back(0, 1), 30.48, 1e-12);
  EXPECT_EQ(back(0, 2), 2.2e6);
  EXPECT_EQ(back(0, 3), 0.1);
}

TEST(DWQObj, RecordWithoutSeriesAndAfterAFailedAnalysisRefresh) {
  // A test whose series were never made writes empty ones and reads back.
  TDWQ bare;
  TVomkObjectList wells(true);
  std::unique_ptr<TDWQ> copy = StreamThrough(&bare, &wells);
  ASSERT_NE(copy->Temperature, nullptr);
  EXPECT_EQ(copy->Temperature->Count(), 0);
  // A test whose power unit the registry does not know: its analyses cannot
  // compute, binding the wells still succeeds.
  TTrtFixture f;
  f.FillConstant(1, 5, 1);
  QByteArray bytes = StoreObject(f.Test.get());
  // The bytes of ctWatt as written. They are replaced below by a unit written as two strings that
  // the registry does not know.
  const QByteArray watt = WrittenBytes([](BinWriter& w) { WriteConvType(w, ctWatt); });
  const QByteArray unknown = WrittenBytes([](BinWriter& w) {
    WriteStreamString(w, QStringLiteral("Power"));
    WriteStreamString(w, QStringLiteral("Pferdestärke"));
  });
  const int at = bytes.indexOf(watt);
  ASSERT_GE(at, 0);
  // The test assumes the first match of these bytes in the record is the power unit.
  bytes.replace(at, watt.size(), unknown);
  TLoadedFileVersionGuard version(2, 0);
  std::unique_ptr<TObject> o = LoadObject(bytes);
  auto* t = dynamic_cast<TDWQ*>(o.get());
  ASSERT_NE(t, nullptr);
  // The unknown unit reads as CIllegalConvType instead of failing the load.
  EXPECT_EQ(t->Unit_Power, CIllegalConvType);
  EXPECT_NO_THROW(t->InitWells(&f.Wells));
  // Nor does reading the matrices the analysis could not compute.
  EXPECT_NO_THROW(t->Analysis(0)->MtxTypeCurve());
  EXPECT_FALSE(t->Analysis(0)->MtxPending());
  EXPECT_EQ(t->Analysis(0)->MtxTypeCurve().Rows(), 0);
}
