// The depth-profile test: construction, analyses, record, unit change, the
// profiles and series it hands out, theoretical curves and the sample data.
#include "model/ModelUi.h"
#include "model/Settings.h"
#include "model/StreamUtils.h"
#include "platform/core/DateUtils.h"
#include "platform/core/StringTable.h"
#include "RecordTestUtil.h"
#include "support/TestUtil.h"
#include "support/ZorvTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A new test starts with one depth-temperature analysis, which is also the active one. The
// language guard fixes its name and axis texts to the German strings. All cable settings are at
// their defaults, and no locations, times or temperatures are loaded.
TEST(Zorv, NewTestHasOneDepthTemperatureAnalysis) {
  TLanguageGuard g(LanguageGerman);
  TZorv z;
  ASSERT_EQ(z.AnalysisCount(), 1);
  const TAnalysis* a = z.Analysis(0);
  EXPECT_EQ(z.ActivAnalysis, a);
  EXPECT_EQ(a->AnalysisType, atDepthTemp);
  EXPECT_EQ(a->Name, "Tiefe-Temperatur");
  EXPECT_EQ(a->TopAxisText, "Temperatur");
  EXPECT_EQ(a->LeftAxisText, "Tiefe");
  EXPECT_FALSE(z.SingleEnded);
  EXPECT_FALSE(z.UseAverage);
  EXPECT_EQ(z.OffsetIn, 0);
  EXPECT_EQ(z.OffsetOut, 0);
  EXPECT_TRUE(z.Location.empty() && z.TimePoint.empty() && z.Temperatures.IsEmpty());
}

// CreateAnalysis returns nullptr for every type that is not a depth type and leaves the count at
// one. A depth-parameter analysis is appended and becomes the active analysis.
TEST(Zorv, CreatesOnlyDepthAnalyses) {
  TLanguageGuard g(LanguageGerman);
  TZorv z;
  for (TAnalysisType t : {atDocument, atRB, atParams}) {
    EXPECT_EQ(z.CreateAnalysis(t, "x"), nullptr);
    EXPECT_EQ(z.AnalysisCount(), 1);
  }
  TAnalysis* a = z.CreateAnalysis(atDepthParams, "P");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(z.AnalysisCount(), 2);
  EXPECT_EQ(z.ActivAnalysis, a);
  EXPECT_EQ(a->AnalysisType, atDepthParams);
  EXPECT_EQ(a->TopAxisText, QString::fromUtf8("Wärmeleitfähigkeit"));
  EXPECT_EQ(a->LeftAxisText, "Tiefe");
  EXPECT_EQ(a->Name, "P");
}

// The test is stored, loaded back and compared field by field. Storing the reloaded test again
// must give the same bytes.
TEST(Zorv, RecordRoundTripIsByteExact) {
  TZorvFixture f;
  f.SetTiming(6, 2, 4, 0);
  f.FillTemperatures({0, 1, 2}, [](double d) { return TZorvFixture::TGround{2, 2e6, 0.1, 10 + d}; });
  f.Test->OffsetIn = 0.5;
  f.Test->OffsetOut = 2.5;
  f.Test->UseAverage = true;
  TAnalysis* p = f.Test->CreateAnalysis(atDepthParams, "P");
  p->DepthParams = TMtx(2, 4, 1.5);
  p->Datasets().Add(new TDatasetTimeItem(4));
  const QByteArray bytes = StoreObject(f.Test.get());
  // The load runs with the loaded file version held at 2.0 for the rest of this test.
  TLoadedFileVersionGuard version(2, 0);
  std::unique_ptr<TObject> o = LoadObject(bytes);
  auto* back = dynamic_cast<TZorv*>(o.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Temperatures, f.Test->Temperatures);
  EXPECT_EQ(back->Location, f.Test->Location);
  EXPECT_EQ(back->TimePoint, f.Test->TimePoint);
  EXPECT_EQ(back->OffsetIn, 0.5);
  EXPECT_EQ(back->OffsetOut, 2.5);
  EXPECT_TRUE(back->UseAverage);
  EXPECT_FALSE(back->SingleEnded);
  ASSERT_EQ(back->AnalysisCount(), 2);
  EXPECT_EQ(back->Analysis(1)->DepthParams, p->DepthParams);
  // Bound to the wells again, the test writes the same bytes.
  back->SetWellList(&f.Wells);
  back->InitWells(&f.Wells);
  EXPECT_EQ(StoreObject(back), bytes);

  // The cable part is the end of the record; a damaged size there is refused.
  QByteArray bad = bytes;
  // The tail is 28 bytes for Location (a 4-byte size and 3 doubles) plus 52 for TimePoint (a
  // 4-byte size and 6 doubles), 80 bytes in all. Its first byte therefore lies in Location's size.
  const int tail = 4 + 8 * 3 + 4 + 8 * 6;  // Location and TimePoint vectors
  bad[bad.size() - tail] = char(0x7F);
  EXPECT_THROW(LoadObject(bad), EStreamError);
}

TEST(Zorv, DatasetsFollowTheTimePointsAfterReading) {
  TZorvFixture f;
  f.SetTiming(6, 2, 4, 0);
  f.FillTemperatures({0, 1}, [](double) { return TZorvFixture::TGround{2, 2e6, 0.1, 10}; });
  f.Test->ActivAnalysis->Datasets().Add(new TDatasetTimeItem(3));  // 7 minutes: column 3
  TLoadedFileVersionGuard version(2, 0);
  std::unique_ptr<TObject> o = LoadObject(StoreObject(f.Test.get()));
  auto* back = dynamic_cast<TZorv*>(o.get());
  ASSERT_NE(back, nullptr);
  // After reading, the dataset's column index is found again from the reloaded time points and
  // lands on the same column 3.
  EXPECT_EQ(back->Analysis(0)->Datasets().Item(0)->IndexValue, 3);
}

TEST(Zorv, ConvertLengthMapScalesTheCable) {
  TZorvFixture f;
  f.Test->OffsetIn = 10;
  f.Test->OffsetOut = 210;
  f.Test->Location = {0, 100};
  f.Test->ConvertLengthMap(ctFoot);
  EXPECT_EQ(f.Test->Unit_LMap, ctFoot);
  // One foot is 0.3048 m, so the 10 m offset becomes about 32.81 ft.
  EXPECT_NEAR(f.Test->OffsetIn, 10 / 0.3048, 1e-9);
  EXPECT_NEAR(f.Test->OffsetOut, 210 / 0.3048, 1e-9);
  EXPECT_NEAR(f.Test->Location[1], 100 / 0.3048, 1e-9);
  // This loop turns halfway between its offsets, 100 m down, so the depth of the borehole is 100 m
  // expressed in feet.
  EXPECT_NEAR(f.Test->DepthOfBorehole(), 100 / 0.3048, 1e-9);
}

// 10 °C becomes 50 °F and converts back to 10 °C, while a missing (NaN) sample stays NaN through
// both conversions.
TEST(Zorv, TemperaturesFollowTheTemperatureUnit) {
  TZorvFixture f;
  f.SetTiming(3, 1, 1, 0);
  f.FillTemperatures({0}, [](double) { return TZorvFixture::TGround{2, 2e6, 0.1, 10}; });
  f.Test->Temperatures(0, 0) = NaN;
  f.Test->ConvertTemperature(ctFahrenheit);
  EXPECT_EQ(f.Test->Unit_Temperature, ctFahrenheit);
  EXPECT_TRUE(std::isnan(f.Test->Temperatures(0, 0)));
  EXPECT_NEAR(f.Test->Temperatures(0, 1), 50, 1e-9);
  f.Test->ConvertTemperature(ctCelsius);
  EXPECT_NEAR(f.Test->Temperatures(0, 1), 10, 1e-9);
}

TEST(Zorv, DepthParameterProfilesInTestUnits) {
  TZorvFixture f;
  TAnalysis* a = f.Test->CreateAnalysis(atDepthParams, "P");
  // SI: λ, depth (m), ρc, Rb; a loop's legs at 1 m and 2 m.
  a->DepthParams = TMtx(4, 4);
  const double rows[4][4] = {{2, 1, 2e6, 0.1}, {NaN, 2, 3e6, 0.2}, {3, 2, 5e6, 0.2}, {4, 1, 4e6, 0.1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a->DepthParams(i, j) = rows[i][j];
  f.Test->Unit_LMap = ctFoot;
  f.Test->Unit_Power = ctKilowatt;
  TMtx d;
  f.Test->TransferDepthParamData(a, d);
  ASSERT_EQ(d.Rows(), 4);
  // 2 W/(m·K) is 2e-3 kW/(m·K). A foot is 0.3048 m, so this gives 6.096e-4 kW/(ft·K).
  EXPECT_NEAR(d(0, 0), 2e-3 * 0.3048, 1e-15);  // kW/(ft·K)
  EXPECT_NEAR(d(0, 1), 1 / 0.3048, 1e-12);
  f.Test->TransferDepthRhoCPData(a, d);
  // Row 2's ρc comes out unchanged at 5e6 under these units.
  EXPECT_EQ(d(2, 0), 5e6);

  // Averaging a loop merges rows of equal depth. At depth 1 m, λ 2 and 4 give 3. At depth 2 m, λ
  // NaN and 3 give 3.
  f.Test->UseAverage = true;
  f.Test->SingleEnded = false;
  f.Test->Unit_LMap = ctMeter;
  f.Test->Unit_Power = ctWatt;
  f.Test->TransferDepthParamData(a, d);
  ASSERT_EQ(d.Rows(), 2);
  EXPECT_DOUBLE_EQ(d(0, 0), 3);
  EXPECT_DOUBLE_EQ(d(1, 0), 3);  // the NaN leg is left out
  EXPECT_DOUBLE_EQ(d(1, 1), 2);
  f.Test->TransferDepthRhoCPData(a, d);
  EXPECT_DOUBLE_EQ(d(0, 0), 3e6);
  // For ρc the row with the NaN λ still counts, because its own ρc is finite: at 2 m, (3e6 + 5e6)
  // / 2 = 4e6.
  EXPECT_DOUBLE_EQ(d(1, 0), 4e6);
  // A single-ended cable never averages.
  f.Test->SingleEnded = true;
  f.Test->TransferDepthParamData(a, d);
  EXPECT_EQ(d.Rows(), 4);
}

TEST(Zorv, SeriesAtALocationCountFromTheStartOfHeating) {
  TZorvFixture f;
  // The columns are one minute apart, so columns 0 to 3 come before heating and column 4 is the
  // first one after it.
  f.SetTiming(20, 1, 3.5, 0);  // heating starts between columns 3 and 4
  f.FillTemperatures({0, 1}, [](double) { return TZorvFixture::TGround{2, 2e6, 0.1, 10}; });
  for (int j = 0; j < 4; ++j) f.Test->Temperatures(1, j) = 10 + j;
  TMtx d;
  double t0 = -1;
  f.Test->GetTimeDeltaTempData(1, f.Test->HeatStartTime(), d, true, t0);
  // The start temperature is the mean of 10, 11, 12 and 13 at location 1. The remaining columns 4
  // to 19 give the 16 rows.
  EXPECT_DOUBLE_EQ(t0, 11.5);  // columns 0 ... 3
  ASSERT_EQ(d.Rows(), 16);
  EXPECT_NEAR(d(0, 0), 0.5, 1e-12);  // minutes
  EXPECT_DOUBLE_EQ(d(0, 1), f.Test->Temperatures(1, 4) - 11.5);
  f.Test->GetTimeTempData(1, 0, d, false);
  EXPECT_NEAR(d(0, 0), 30, 1e-9);
  EXPECT_DOUBLE_EQ(d(0, 1), f.Test->Temperatures(1, 4));
  // An unknown location leaves Dest alone and the start temperature 0.
  TMtx keep(1, 1, 7);
  // Location 0.5 is not among the locations 0 and 1.
  f.Test->GetTimeDeltaTempData(0.5, f.Test->HeatStartTime(), keep, true, t0);
  EXPECT_EQ(keep, TMtx(1, 1, 7));
  EXPECT_EQ(t0, 0);
}

TEST(Zorv, ProfileOfATimePoint) {
  TZorvFixture f;
  f.SetTiming(5, 1, 2, 0);
  f.Test->SingleEnded = true;
  f.FillTemperatures({0, 1, 2}, [](double d) { return TZorvFixture::TGround{2, 2e6, 0.1, 10 + d}; });
  TMtx d;
  // A time just past column 1 gives column 1's profile when the flag is set and column 2's when it
  // is not.
  f.Test->TransferDepthTempData(d, f.Test->TimePoint[1] + 1e-5, true);
  ASSERT_EQ(d.Rows(), 3);
  EXPECT_EQ(d(2, 0), f.Test->Temperatures(2, 1));
  f.Test->TransferDepthTempData(d, f.Test->TimePoint[1] + 1e-5, false);
  EXPECT_EQ(d(2, 0), f.Test->Temperatures(2, 2));
  TMtx keep(1, 1, 7);
  // A time past the last column gives no profile.
  f.Test->TransferDepthTempData(keep, f.Test->TimePoint[4] + 1, false);
  EXPECT_EQ(keep, TMtx(1, 1, 7));
}

TEST(Zorv, TheoreticalCurves) {
  TZorvFixture f;
  const TVec times{60, 600, 6000};
  TVec out;
  // Constant power: the line source with q = 65 W / 1 m.
  f.SetTiming(10, 10, 5, 0);
  // This call takes ρc, λ and Rb in that order. TemperatureResponse takes ρc, Rb, λ and then the
  // borehole radius 0.025.
  ASSERT_TRUE(f.Test->GetTheorecialDeltaTemperatures(times, &out, 2e6, 2.5, 0.1));
  ASSERT_EQ(out.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(out[i], TemperatureResponse(cmLineSource, 65, 2e6, 0.1, 2.5, 0.025, times[i], 0));
  // Measured power: the steps of the power series; the analysis keeps its choice.
  f.SetTiming(100, 1, 5, 10);
  // Computing the curve for a varying power must not change the analysis's chosen power type.
  const TPowerType before = f.Test->ActivAnalysis->PowerType;
  ASSERT_TRUE(f.Test->GetTheorecialDeltaTemperatures(times, &out, 2e6, 2.5, 0.1));
  EXPECT_EQ(f.Test->ActivAnalysis->PowerType, before);
  TMtx steps;
  f.Test->ActivAnalysis->GetNormalQhMTX(steps, ptDirectVar);
  EXPECT_DOUBLE_EQ(out[2], TemperatureResponseSteps(cmLineSource, steps, 2e6, 0.1, 2.5, 0.025, 6000, 0));
  // Missing borehole data, times or output: false.
  EXPECT_FALSE(f.Test->GetTheorecialDeltaTemperatures({}, &out, 2e6, 2.5, 0.1));
  EXPECT_FALSE(f.Test->GetTheorecialDeltaTemperatures(times, nullptr, 2e6, 2.5, 0.1));
  f.Borehole->BoringRadius = NaN;
  EXPECT_FALSE(f.Test->GetTheorecialDeltaTemperatures(times, &out, 2e6, 2.5, 0.1));
  f.Borehole->BoringRadius = 0.025;
  // A casing length of 0 gives no heated length to divide the power by, and the call refuses.
  f.Borehole->CasingLength = 0;
  EXPECT_FALSE(f.Test->GetTheorecialDeltaTemperatures(times, &out, 2e6, 2.5, 0.1));
  // A constant power of 0 gives no curve.
  f.Borehole->CasingLength = 1;
  // The timing is reset to constant power first, so that the zero rate is the only cause of the
  // refusal.
  f.SetTiming(10, 10, 5, 0);
  f.Test->HeatPower->ConstantRate = 0;
  EXPECT_FALSE(f.Test->GetTheorecialDeltaTemperatures(times, &out, 2e6, 2.5, 0.1));
}

// Counts the questions and hands back Answer as the chosen file. An empty Answer acts as a
// cancelled question and returns false.
class TSaveUi : public IModelUi {
public:
  QString Answer;
  int Asked = 0;
  bool SaveFileName(const QString&, const QString& DefaultName, const QString&, QString& FileName) override {
    ++Asked;
    EXPECT_EQ(DefaultName, "Zorv Sample Data.txt");
    FileName = Answer;
    return !Answer.isEmpty();
  }
};

TEST(Zorv, SampleDataAreSavedWhereTheUserChooses) {
  TLocaleGuard g(EnglishLocale());
  TZorvFixture f;
  QTemporaryDir dir;
  TSaveUi ui;
  ui.Answer = dir.filePath("sample.txt");
  SetModelUi(&ui);
  const bool made = f.Test->MakeSampleData();
  SetModelUi(nullptr);
  ASSERT_TRUE(made);
  EXPECT_EQ(ui.Asked, 1);
  TZorv& z = *f.Test;
  EXPECT_TRUE(z.SingleEnded);
  EXPECT_TRUE(std::isnan(z.OffsetOut));
  ASSERT_EQ(z.Location.size(), 200u);
  EXPECT_EQ(z.Location[199], 99.5);
  ASSERT_EQ(z.TimePoint.size(), 1001u);
  EXPECT_NEAR((z.TimePoint[1000] - z.TimePoint[0]) * 1440, 2000, 1e-6);
  EXPECT_EQ(f.Borehole->CasingLength, 1);
  EXPECT_EQ(f.Borehole->BoringRadius, 0.025);
  EXPECT_EQ(z.ActivAnalysis->PowerType, ptDirectVar);
  EXPECT_DOUBLE_EQ(z.HeatPower->StartTime, 90);
  // Outside the borehole the ground is at 10 °C throughout; inside it has the
  // gradient before heating and the model's rise after it.
  EXPECT_EQ(z.Temperatures(20, 1000), 10.0);  // location 10: depth 0
  // Index 100 is location 50. With depth 0 at location 10, this is depth 40, so the expected value
  // is 10 + 40 × 0.015 = 10.6 °C.
  EXPECT_DOUBLE_EQ(z.Temperatures(100, 0), 10 + 40 * 1.5 / 100);
  TMtx steps;
  z.ActivAnalysis->GetNormalQhMTX(steps, ptDirectVar);
  // Columns are two minutes apart, so column 100 lies at 200 min, or 12000 s. Heating starts at 90
  // min, or 5400 s, which leaves 6600 s.
  const double t = 100 * 120 - 90 * 60;  // column 100, 6600 s after the start
  EXPECT_NEAR(z.Temperatures(100, 100),
              10 + 0.6 + TemperatureResponseSteps(cmLineSource, steps, 2.5e6, 0.21, 2.0, 0.025, t, 1), 1e-9);
  // Index 199 is location 99.5, which is depth 89.5.
  EXPECT_NEAR(z.Temperatures(199, 100) - 10 - 89.5 * 0.015,
              TemperatureResponseSteps(cmLineSource, steps, 4e6, 0.21, 3.1, 0.025, t, 1), 1e-9);

  QFile file(ui.Answer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // The file has three header lines and 200 location lines. The final '\n' leaves one empty piece
  // after the split.
  ASSERT_EQ(lines.size(), 3 + 200 + 1);
  EXPECT_EQ(lines[0], "Zorv Sample Dataset created by Quenlark DWQ\r");
  EXPECT_TRUE(lines[1].startsWith("\t\t1\t2\t3"));
  // Each line holds the index, the location and 1001 samples, which is 1002 tabs.
  EXPECT_EQ(lines[2].count('\t'), 1 + 1001);
  EXPECT_TRUE(lines[3].startsWith("1\t0.00\t10.00\t10.00"));
  EXPECT_TRUE(lines[203 - 1].startsWith("200\t99.50\t"));
  EXPECT_EQ(lines[23].count('\t'), 1 + 1001);

  // Cancelling the question leaves no file but keeps the data.
  ui.Answer.clear();
  SetModelUi(&ui);
  // With an empty answer MakeSampleData still returns true: the data are made but no file is
  // written.
  EXPECT_TRUE(f.Test->MakeSampleData());
  SetModelUi(nullptr);
  EXPECT_EQ(ui.Asked, 2);
  // Without a borehole there is nothing to generate.
  f.Test->SetTestBorehole(nullptr);
  // Without a borehole, MakeSampleData generates nothing and returns false.
  EXPECT_FALSE(f.Test->MakeSampleData());
}

}  // namespace
