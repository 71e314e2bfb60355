/*
 * Tests the time-series classes: their exact stored bytes, rejection of damaged records, the
 * derived matrix columns of a temperature series and the lookups and averages of discharge and
 * power series. Expected records are built with the same writer calls the store uses.
 * EmptyFilteredList supplies the shared trailing bytes. TWiring hands each series its units and
 * fluid through callbacks that capture the wiring, so a wiring must outlive every series bound to
 * it. MeasuredFlow switches a discharge series to its points and refreshes its matrix, which the
 * flow-dependent tests read through.
 */
#include "model/SeriesObj.h"
#include "model/StreamUtils.h"
#include "platform/core/Prompts.h"
#include "RecordTestUtil.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace {

// The empty filtered-list record with the filter's defaults.
void EmptyFilteredList(BinWriter& w) {
  // The order and values must match, byte for byte, what a fresh series' filter writes; a change
  // to the filter's defaults or layout breaks every expected record that calls this.
  w.WriteDouble(NaN);
  w.WriteDouble(0.2);
  w.WriteByte(1);
  w.WriteByte(0);
  w.WriteByte(1);
  WriteStreamString(w, "");
  WriteStreamString(w, "");
  w.WriteInt32(-1);
  w.WriteByte(1);
  // The last four bytes are a zero count. The damaged-record test chops exactly these four bytes
  // and writes a count of 1 plus a point in their place.
  w.WriteInt32(0);
}

// A test's wiring: units and fluid as chosen, bound to the series.
struct TWiring {
  // The callbacks read these fields when they are called, not when Bind runs, so a field changed
  // after Bind still reaches the series.
  TConvType Time = ctSecond, Temperature = ctCelsius, Flow = ctCubicMeterPerSecond, Power = ctWatt;
  TFluid Fluid = flWasser;
  void Bind(TTimeTemperature& t) {
    t.SetOnGetUnitTime([this] { return Time; });
    t.SetOnGetUnit_Temperatur([this] { return Temperature; });
    t.OnGetUnit_Flow = [this] { return Flow; };
    t.OnGetUnit_Power = [this] { return Power; };
    t.OnGetFluid = [this] { return Fluid; };
  }
  void Bind(TTimeDischarge& q) {
    q.OnGetUnit_Flow = [this] { return Flow; };
    q.OnGetUnit_Time = [this] { return Time; };
  }
};

// Points count only with Constant false, and the matrix is rebuilt only by RefreshMTX, so the
// points must be added before the refresh.
void MeasuredFlow(TTimeDischarge& q, std::initializer_list<std::pair<double, double>> pts) {
  q.Constant = false;
  for (auto [t, r] : pts) q.AddDatapoint(t, r);
  q.RefreshMTX();
}

// The Reynolds tests rebuild the inner radius as 0.016 − 0.0029 = 0.0131 and the coax annulus from
// 0.005, so these values must stay in step with them.
TBorehole Probe(TTubeType type) {
  TBorehole b;
  b.TubeType = type;
  b.CasingRadius = 0.016;
  b.CasingThickness = 0.0029;
  b.CoreTubeRadius = 0.005;
  return b;
}

}  // namespace

// The leading byte follows Constant: the power series with Constant false writes 0, and the
// default discharge series writes 1.
TEST(SeriesRecords, HeaderFieldsPrecedeTheFilteredList) {
  TTimeTemperature t;
  t.TempU = 11.5;
  t.WellType = wtNotUsed;
  TTimePower p;
  p.Constant = false;
  p.ConstantRate = 1;
  p.StartTime = 2;
  p.EndTime = 3;
  TTimeDischarge q;
  q.ConstantRate = 4;
  q.FlowMeterPosition = flAfterHeater;
  TTimeSingleTemperature s;
  struct {
    TObject* obj;
    QByteArray expected;
  } const cases[] = {
      {&t, WrittenBytes([](BinWriter& w) {
         WriteStreamString(w, "TTimeTemperature");
         w.WriteByte(1);
         w.WriteDouble(11.5);
         EmptyFilteredList(w);
       })},
      {&p, WrittenBytes([](BinWriter& w) {
         WriteStreamString(w, "TTimePower");
         w.WriteByte(0);
         for (double v : {1, 2, 3}) w.WriteDouble(v);
         EmptyFilteredList(w);
       })},
      {&q, WrittenBytes([](BinWriter& w) {
         WriteStreamString(w, "TTimeDischarge");
         w.WriteByte(1);
         w.WriteDouble(4);
         w.WriteByte(1);
         EmptyFilteredList(w);
       })},
      {&s, WrittenBytes([](BinWriter& w) {
         WriteStreamString(w, "TTimeSingleTemperature");
         EmptyFilteredList(w);
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.obj->ClassName().toStdString());
    // Comparing hex strings shows the differing bytes when a record drifts.
    EXPECT_EQ(Hex(StoreObject(c.obj)), Hex(c.expected));
    auto read = LoadObject(c.expected);
    EXPECT_EQ(read->ClassName(), c.obj->ClassName());
    // Storing the loaded object again must reproduce the input, which shows that reading consumed
    // and kept every field.
    EXPECT_EQ(Hex(StoreObject(read.get())), Hex(c.expected));
  }
}

TEST(SeriesRecords, DamagedRecordsAreReadErrors) {
  TTimeTemperature t;
  t.AddHeatDatapoint(1, 2, 3);
  QByteArray good = StoreObject(&t);
  // The class name takes a four-byte prefix and two bytes per character. "TTimeTemperature" has 16
  // characters, so the byte right after it is the one the header test writes as 1 for wtNotUsed.
  const int wellTypeAt = 4 + 2 * 16;
  QByteArray badWellType = good;
  badWellType[wellTypeAt] = 2;
  TTimeDischarge q;
  QByteArray badMeter = StoreObject(&q);
  // Skips the 14-character name, one byte and one eight-byte double to reach the meter-position
  // byte, the one written as 1 for flAfterHeater above.
  badMeter[4 + 2 * 14 + 1 + 8] = 2;
  // A plain point in a temperature series would lack its return temperature.
  QByteArray plainPoint = WrittenBytes([](BinWriter& w) {
    WriteStreamString(w, "TTimeTemperature");
    w.WriteByte(0);
    w.WriteDouble(10);
    EmptyFilteredList(w);
  });
  // Drops the zero count and writes count 1, then a two-double TDatapoint where the reader expects
  // a point with a return temperature.
  plainPoint.chop(4);
  plainPoint += WrittenBytes([](BinWriter& w) {
    w.WriteInt32(1);
    WriteStreamString(w, "TDatapoint");
    w.WriteDouble(1);
    w.WriteDouble(2);
  });
  // Each record must throw EStreamError instead of loading part of the series.
  for (const QByteArray& bad : {badWellType, badMeter, plainPoint}) EXPECT_THROW(LoadObject(bad), EStreamError);
}

// The callbacks are set before ReadData, so the filter that reading creates must take its time and
// value units from them.
TEST(SeriesRecords, LoadedSeriesWiresItsNewFilter) {
  TTimeSingleTemperature s(Blank);
  s.SetOnGetUnitTime([] { return ctMinute; });
  s.SetOnGetUnit_Temperatur([] { return ctKelvin; });
  TTimeSingleTemperature src;
  QByteArray rec = StoreObject(&src);
  // ReadData reads only the body, so the four-byte prefix and the 22 UTF-16 characters of
  // "TTimeSingleTemperature" are removed first.
  rec.remove(0, 4 + 2 * 22);  // the record without the class name
  QBuffer b(&rec);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  s.ReadData(r);
  ASSERT_NE(s.Filter(), nullptr);
  EXPECT_EQ(s.Filter()->Unit_T(), ctMinute);
  EXPECT_EQ(s.Filter()->Unit_L(), ctKelvin);
}

TEST(TimeTemperature, MissingCallbacksRaiseTheirTexts) {
  TTimeTemperature t;
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { t.Unit_Flow(); }, "No unit specified for Flow"},
      {[&] { t.Unit_Power(); }, "No unit specified for Power"},
      {[&] { t.Unit_Time(); }, "No unit specified for Time"},
      {[&] { t.Unit_Temperature(); }, "No unit specified for Temperature"},
      {[&] { t.Fluid(); }, "No Fluid specified"},
  };
  for (const auto& [f, text] : cases) {
    try {
      f();
      // Reached only when the call did not throw; the text names the failing case.
      ADD_FAILURE() << text;
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
}

// Columns as the assertions pin them: 0 time, 1 flow temperature, 2 return temperature, 3 and 4
// differences to TempU, 5 power and 6 Reynolds number; the last two need a flow series.
TEST(TimeTemperature, MatrixWithoutFlow) {
  TWiring w;
  TTimeTemperature t;
  w.Bind(t);
  t.RefreshMTX();
  EXPECT_EQ(t.MTX().Rows(), 0);
  EXPECT_EQ(t.MTX().Cols(), 0);
  // An empty series reports MaxY 1 and MaxX 0.
  EXPECT_EQ(t.MaxY(), 1);
  EXPECT_EQ(t.MaxX(), 0);

  t.AddHeatDatapoint(0, 20, 15);
  t.AddHeatDatapoint(1, 14, 14);
  t.AddDatapoint(2, 30);  // no return temperature
  t.RefreshMTX();
  ASSERT_EQ(t.MTX().Rows(), 3);
  ASSERT_EQ(t.MTX().Cols(), 7);
  for (int c = 3; c < 7; ++c) EXPECT_TRUE(std::isnan(t.MTX()(0, c))) << c;  // TempU NaN

  t.TempU = 10;
  t.RefreshMTX();
  const TMtx& m = t.MTX();
  // Log-mean difference: (20−15)/ln((20−10)/(15−10)) = 5/ln 2. Column 4 is the plain mean,
  // (20+15)/2 − 10 = 7.5.
  EXPECT_NEAR(m(0, 3), 5 / std::log(2.0), 1e-12);
  EXPECT_EQ(m(0, 4), 7.5);
  // With 14 and 14 the log-mean formula is 0/0, so the expectation is its limit, 14 − 10.
  EXPECT_EQ(m(1, 3), 4);  // equal temperatures: the limit, not 0/0
  EXPECT_TRUE(std::isnan(m(2, 2)));
  EXPECT_TRUE(std::isnan(m(2, 3)));
  EXPECT_TRUE(std::isnan(m(0, 5)));
  EXPECT_TRUE(std::isnan(m(0, 6)));
  EXPECT_EQ(t.MaxX(), 2);
  // MaxY takes the flow temperature 30 from the plain point, which has no return temperature.
  EXPECT_EQ(t.MaxY(), 30);
}

// Power is flow × volumetric heat capacity × (flow − return temperature). The heat capacity is
// taken at the return temperature by default and at the flow temperature after the heater, so 5 K
// gives 1/3600 × 4.1745e6 × 5 ≈ 5798 W first.
TEST(TimeTemperature, PowerFollowsTheFlowMeterPositionAndUnits) {
  TWiring w;
  w.Flow = ctCubicMeterPerSecond;
  TTimeTemperature t;
  w.Bind(t);
  t.AddHeatDatapoint(0, 25, 20);
  TTimeDischarge q;
  q.ConstantRate = 1.0 / 3600;

  t.RefreshMTX(nullptr, &q);
  const double before = t.MTX()(0, 5);  // the return temperature sets the fluid
  EXPECT_NEAR(before, 1.0 / 3600 * 4.1745e6 * 5, 1);
  EXPECT_NEAR(before, 1.0 / 3600 * VolumetricHeatCapacity(flWasser, 20) * 5, 1e-9);
  q.FlowMeterPosition = flAfterHeater;
  t.RefreshMTX(nullptr, &q);
  EXPECT_NEAR(t.MTX()(0, 5), 1.0 / 3600 * VolumetricHeatCapacity(flWasser, 25) * 5, 1e-9);
  EXPECT_GT(std::fabs(t.MTX()(0, 5) - before), 1);

  // The same test in kelvin, m³/h and kW.
  TWiring k;
  k.Temperature = ctKelvin;
  k.Flow = ctCubicMeterPerSecond;
  DescriptionToConvType(cfFlow, "m³/h", k.Flow);
  k.Power = ctKilowatt;
  TTimeTemperature tk;
  k.Bind(tk);
  tk.AddHeatDatapoint(0, 298.15, 293.15);
  TTimeDischarge qk;
  qk.ConstantRate = 1;
  tk.RefreshMTX(nullptr, &qk);
  // The same state in kelvin, with 1 m³/h and kW, must give the first power divided by 1000.
  EXPECT_NEAR(tk.MTX()(0, 5), before / 1000, 1e-9);
}

TEST(TimeTemperature, MeasuredFlowIsAveragedOverTheSeries) {
  TWiring w;
  TTimeTemperature t;
  w.Bind(t);
  t.AddHeatDatapoint(0, 25, 20);
  t.AddHeatDatapoint(10, 25, 20);
  TTimeDischarge q;
  // Each rate holds over the interval that ends at its row: 0..5 takes 0.001 and 5..10 takes
  // 0.003, so the mean is 0.002 and not the sample mean.
  MeasuredFlow(q, {{0, 0.001}, {5, 0.001}, {10, 0.003}});  // mean 0.002 over 0..10
  t.RefreshMTX(nullptr, &q);
  EXPECT_NEAR(t.MTX()(1, 5), 0.002 * VolumetricHeatCapacity(flWasser, 20) * 5, 1e-6);
}

// Each bad row must give NaN power without throwing or spoiling the good rows 0 and 4.
TEST(TimeTemperature, BadSamplesGiveNaNInTheirRowOnly) {
  TWiring w;
  TTimeTemperature t;
  w.Bind(t);
  t.SetWell(nullptr);
  t.AddHeatDatapoint(0, 25, 20);
  t.AddHeatDatapoint(1, 850, -999);  // a logger's error values
  t.AddHeatDatapoint(2, NaN, 20);
  t.AddHeatDatapoint(3, 2, -3);      // brine below 0 °C with water selected
  t.AddHeatDatapoint(4, 26, 21);
  TBorehole b = Probe(ttSingleU);
  t.SetWell(&b);
  TTimeDischarge q;
  q.ConstantRate = 0.0003;
  ASSERT_NO_THROW(t.RefreshMTX(nullptr, &q));
  const TMtx& m = t.MTX();
  for (int r : {1, 2, 3}) EXPECT_TRUE(std::isnan(m(r, 5))) << r;
  for (int r : {0, 4}) EXPECT_GT(m(r, 5), 0) << r;
  // The Reynolds number uses the return temperature only, so row 2's NaN flow temperature leaves
  // it set.
  EXPECT_FALSE(std::isnan(m(2, 6)));  // the return temperature is fine
}

// Reynolds = velocity × diameter / viscosity at the 20 °C return. Double U halves the velocity;
// coax uses the annulus area and the diameter of a circle of that area.
TEST(TimeTemperature, ReynoldsNumberOfTheProbeTypes) {
  TWiring w;
  const double Q = 0.0003, ri = 0.016 - 0.0029, pi = std::numbers::pi;
  const double nu = KinematicViscosity(flWasser, 20);
  struct {
    TTubeType type;
    double d, v;
  } const cases[] = {
      {ttSingleU, 2 * ri, Q / (pi * ri * ri)},
      {ttDoubleU, 2 * ri, Q / 2 / (pi * ri * ri)},  // two circuits share the flow
      {ttCoax, 2 * std::sqrt(ri * ri - 0.005 * 0.005), Q / (pi * (ri * ri - 0.005 * 0.005))},
  };
  for (const auto& c : cases) {
    TTimeTemperature t;
    w.Bind(t);
    t.AddHeatDatapoint(0, 25, 20);
    TBorehole b = Probe(c.type);
    t.SetWell(&b);
    TTimeDischarge q;
  q.ConstantRate = Q;
    t.RefreshMTX(nullptr, &q);
    EXPECT_NEAR(t.MTX()(0, 6), c.v * c.d / nu, 1e-6) << b.Description().toStdString();
  }
  TTimeTemperature noBorehole;
  w.Bind(noBorehole);
  noBorehole.AddHeatDatapoint(0, 25, 20);
  TWell plain;
  // A plain TWell has no probe geometry, so column 6 is NaN while power is still computed.
  noBorehole.SetWell(&plain);
  TTimeDischarge q;
  q.ConstantRate = Q;
  noBorehole.RefreshMTX(nullptr, &q);
  EXPECT_TRUE(std::isnan(noBorehole.MTX()(0, 6)));
  EXPECT_FALSE(std::isnan(noBorehole.MTX()(0, 5)));
}

// The viscosity is known only over the range of the fluid's data: water 0 to
// 100 °C, the glycol mixtures -10 to 100 °C. Outside it (a logger's error
// value, steam) the Reynolds number is missing, as the power is, instead of a
// number from an extrapolated formula. The return temperature sets it, taken
// in °C whatever the test's unit.
TEST(TimeTemperature, ReynoldsNumberOnlyWithinTheFluidsRange) {
  struct TCase {
    TFluid Fluid;
    TConvType Unit;
    double Return;  // in Unit
    bool Given;
  };
  const TCase cases[] = {
      {flWasser, ctCelsius, 850, false},  {flWasser, ctCelsius, 100.5, false}, {flWasser, ctCelsius, -0.5, false},
      {flWasser, ctCelsius, -999, false}, {flWasser, ctCelsius, 100, true},    {flWasser, ctCelsius, 0, true},
      {flWasser, ctFahrenheit, 1562, false},  // 850 °C
      {flWasser, ctFahrenheit, 68, true},     // 20 °C
      {flWasser, ctKelvin, 200, false},       {flPE25, ctCelsius, -5, true},       {flPE25, ctCelsius, -10, true},
      {flPE33, ctCelsius, -10.5, false},  {flEE25, ctCelsius, 101, false},     {flEE33, ctCelsius, 850, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "fluid " << int(c.Fluid) << ", return " << c.Return << " in "
                                    << ConvTypeToDescription(c.Unit).toStdString());
    TWiring w;
    w.Fluid = c.Fluid;
    w.Temperature = c.Unit;
    TTimeTemperature t;
    w.Bind(t);
    // The flow temperature is 5 above the return, so the return value alone decides each case.
    t.AddHeatDatapoint(0, c.Return + 5, c.Return);
    TBorehole b = Probe(ttSingleU);
    t.SetWell(&b);
    TTimeDischarge q;
    q.ConstantRate = 0.0003;
    ASSERT_NO_THROW(t.RefreshMTX(nullptr, &q));
    const double re = t.MTX()(0, 6);
    if (!c.Given) {
      EXPECT_TRUE(std::isnan(re)) << re;
      continue;
    }
    const double ri = 0.016 - 0.0029;
    // The expected viscosity is taken in °C; for example, 68 °F becomes 20 °C.
    const double returnC = Convert(c.Return, c.Unit, ctCelsius);
    EXPECT_NEAR(re, 0.0003 / (std::numbers::pi * ri * ri) * 2 * ri / KinematicViscosity(c.Fluid, returnC), 1e-6);
  }
}

// With DeltaS 0.5 only rows 0 and 2 remain; row 2's return temperature rose 0.6 from row 0. All
// columns of a kept row stay together.
TEST(TimeTemperature, FilterThinsTheThreeColumnsTogether) {
  TWiring w;
  TTimeTemperature t;
  w.Bind(t);
  t.TempU = 10;
  for (auto [x, v, r] : std::initializer_list<std::array<double, 3>>{
           {0, 20, 15}, {1, 20.1, 15}, {2, 20.1, 15.6}, {3, 20.2, 15.7}})
    t.AddHeatDatapoint(x, v, r);
  t.Filter()->Enabled = true;
  t.Filter()->DeltaS = 0.5;
  t.RefreshMTX();
  const TMtx& m = t.MTX();
  ASSERT_EQ(m.Rows(), 2);
  EXPECT_EQ(m.Cols(), 7);
  EXPECT_EQ(m(1, 0), 2);
  EXPECT_EQ(m(1, 2), 15.6);
  EXPECT_EQ(m(1, 4), (20.1 + 15.6) / 2 - 10);

  int col = 0;
  // Near x 1.5 the hit is reported as row 1 of the thinned matrix, with column 2 when y is near a
  // return temperature and column 1 when y is near a flow temperature.
  EXPECT_EQ(t.FindDataPoint(1.5, 15.5, 1, 0.2, col), 1);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(t.FindDataPoint(1.5, 20, 1, 0.2, col), 1);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(t.FindDataPoint(0.5, 20, 1, 0.2, col), -1);
}

// TPromptsGuard collects the prompts an import raises instead of showing them.
TEST(TimeTemperature, ImportThreeColumns) {
  TPromptsGuard pg;
  TTimeTemperature t;
  t.AddHeatDatapoint(9, 9, 9);
  ASSERT_TRUE(t.ImportFile(TestDataPath("import_temperature.txt")));
  // The earlier point (9, 9, 9) is gone, so a successful import replaces the series.
  ASSERT_EQ(t.Count(), 3);
  const TPointView p = t.Point(2);
  EXPECT_TRUE(p.IsHeat());
  EXPECT_EQ(p.X(), 3);
  EXPECT_EQ(p.Y(), 15.5);
  EXPECT_EQ(p.YR(), 13.25);
  // A file with two columns only has no usable row for three.
  EXPECT_FALSE(t.ImportFile(TestDataPath("import_sample.xls")));
  // The failed import keeps the three points and records one prompt.
  EXPECT_EQ(t.Count(), 3);
  EXPECT_EQ(pg.Rec.Entries.size(), 1u);
}

// Rates are added at times 0, 1, 2…; the expected codes are the series' own return values.
TEST(TimeDischarge, IsOK) {
  struct {
    bool constant;
    double rate;
    std::vector<double> rates;
    int expected;
  } const cases[] = {
      {true, 1, {}, 1},       {true, NaN, {}, -1},     {false, 1, {}, -2},
      {false, 1, {2}, 1},     {false, 1, {2, 2, 3}, -4}, {false, 1, {2, 3, 2}, 1},
      {false, 1, {2, NaN}, -4},
  };
  for (const auto& c : cases) {
    TTimeDischarge q;
    q.Constant = c.constant;
    q.ConstantRate = c.rate;
    for (size_t i = 0; i < c.rates.size(); ++i) q.AddDatapoint(static_cast<double>(i), c.rates[i]);
    q.RefreshMTX();
    EXPECT_EQ(q.IsOK(), c.expected) << ::testing::PrintToString(c.rates);
  }
}

TEST(TimeDischarge, SummarizeKeepsTheLastPointOfEachRun) {
  TTimeDischarge q;
  MeasuredFlow(q, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 1}});
  q.Summarize();
  TVec x;
  // Runs of equal rate collapse to their last point: times 1, 4 and 5.
  EXPECT_EQ(q.GetXVec(x), TVec({1, 4, 5}));
  EXPECT_EQ(q.MTX().Rows(), 3);

  TTimeDischarge n;
  MeasuredFlow(n, {{0, 1}, {1, 2}, {2, NaN}, {3, NaN}});
  n.Summarize();
  // The NaN run keeps only its last point, 3, and the rates before it stay.
  EXPECT_EQ(n.GetXVec(x), TVec({0, 1, 3}));  // a missing rate takes no rate with it
}

TEST(TimeDischarge, NearestValue) {
  TTimeDischarge q;
  EXPECT_TRUE(std::isnan(q.NearestValue(1)));
  MeasuredFlow(q, {{0, 100}, {10, 110}, {20, 120}});
  const std::pair<double, double> cases[] = {{5, 100}, {12, 110}, {100, 120}, {-3, 100}, {15, 110},
                                             {15.01, 120}, {10, 110}, {NaN, 100}};
  for (auto [t, rate] : cases) EXPECT_EQ(q.NearestValue(t), rate) << t;

  // Times that are not strictly increasing are walked as they come.
  TTimeDischarge d;
  MeasuredFlow(d, {{0, 1}, {0, 2}, {5, 3}, {10, 4}});
  // With times 0 and 0, the distance to 9 does not shrink at row 1, so the walk stops at row 0's
  // rate 1.
  EXPECT_EQ(d.NearestValue(9), 1);
  EXPECT_EQ(d.NearestValue(-1), 1);

  TMtx m(3, 2, 0);
  m(0, 0) = 2;
  m(1, 0) = 9;
  m(2, 0) = 30;
  // Column 1 is filled from the times in column 0: 2→100, 9→110, 30→120. A null matrix is ignored,
  // and an empty series leaves the matrix as it is.
  q.FillMtxWithNearestValues(&m);
  EXPECT_EQ(m.Col(1), TVec({100, 110, 120}));
  q.FillMtxWithNearestValues(nullptr);
  TTimeDischarge empty;
  empty.FillMtxWithNearestValues(&m);
  EXPECT_EQ(m.Col(1), TVec({100, 110, 120}));
}

TEST(TimeDischarge, NearestValueBisectionMatchesTheWalk) {
  // The fixed seed makes failures reproducible.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(0.01, 3), query(-5, 400);
  TTimeDischarge q;
  q.Constant = false;
  double t = 0;
  for (int i = 0; i < 200; ++i) q.AddDatapoint(t += step(rng), i);
  q.RefreshMTX();
  const TMtx& m = q.MTX();
  auto walk = [&](double a) {
    double prev = std::fabs(m(0, 0) - a);
    for (int i = 1; i < m.Rows(); ++i) {
      const double d = std::fabs(m(i, 0) - a);
      // Equal distances and NaN distances both end the walk, so ties and NaN queries return the
      // earlier row.
      if (!(d < prev)) return m(i - 1, 1);
      prev = d;
    }
    return m(m.Rows() - 1, 1);
  };
  for (int i = 0; i < 2000; ++i) {
    const double a = query(rng);
    ASSERT_EQ(q.NearestValue(a), walk(a)) << a;
  }
  // Midpoints and their neighbouring doubles test the tie rule at every boundary.
  for (int i = 0; i + 1 < m.Rows(); ++i) {
    const double mid = (m(i, 0) + m(i + 1, 0)) / 2;
    for (double a : {m(i, 0), mid, std::nextafter(mid, 0.0), std::nextafter(mid, 1e9)})
      ASSERT_EQ(q.NearestValue(a), walk(a)) << a;
  }
}

TEST(TimeDischarge, AverageOfTheSteps) {
  TTimeDischarge q;
  // An empty series averages to 0.
  EXPECT_EQ(q.Average(0, 10), 0);
  MeasuredFlow(q, {{10, 1}, {20, 3}, {30, 2}});
  struct {
    double from, to, expected;
  } const cases[] = {
      {0, 10, 1},                             // the first rate holds before the first row
      {12, 18, 3},                            // inside one interval: that row's rate
      {5, 15, (5 * 1 + 5 * 3) / 10.0},
      {10, 30, (10 * 3 + 10 * 2) / 20.0},
      {25, 45, (5 * 2 + 15 * 2) / 20.0},      // beyond the last row: the last rate
      {0, 40, (10 * 1 + 10 * 3 + 10 * 2 + 10 * 2) / 40.0},
      {5, 5, 0},
      {6, 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(q.Average(c.from, c.to), c.expected) << c.from << " " << c.to;
    // AverageDT must agree with Average on every interval, including the empty and reversed ones
    // that give 0.
    EXPECT_DOUBLE_EQ(q.AverageDT(c.from, c.to), c.expected);
  }
}

TEST(TimeDischarge, LastStepExtremesAndImport) {
  TTimeDischarge q;
  EXPECT_EQ(q.LastStep(), 0);
  MeasuredFlow(q, {{0, 2}, {1, 3}, {2, 0}, {3, NaN}});
  EXPECT_EQ(q.LastStep(), 3);
  // The NaN rate is skipped for the extremes.
  EXPECT_EQ(q.MaxY(), 3);
  EXPECT_EQ(q.MinY(), 0);
  q.Constant = true;
  q.ConstantRate = 7;
  EXPECT_EQ(q.MaxY(), 7);
  EXPECT_EQ(q.MinY(), 7);
  q.ConstantRate = NaN;
  // A NaN constant rate makes the extremes fall back to the measured points.
  EXPECT_EQ(q.MaxY(), 3);

  TPromptsGuard pg;
  TTimeDischarge imp;
  EXPECT_FALSE(imp.ImportFile(TestDataPath("import_comma_separated.csv")));
  // The failed import leaves Constant true; a successful one clears it.
  EXPECT_TRUE(imp.Constant);  // a failed import leaves the constant rate in use
  EXPECT_TRUE(imp.ImportFile(TestDataPath("import_sample.xls")));
  EXPECT_FALSE(imp.Constant);
}

TEST(TimePower, AveragePower) {
  TTimePower p;
  p.ConstantRate = 5;
  EXPECT_EQ(p.AveragePower(), 5);
  p.Constant = false;
  p.RefreshMTX();
  // A measured series without points has NaN average power.
  EXPECT_TRUE(std::isnan(p.AveragePower()));
  for (auto [t, w] : std::initializer_list<std::pair<double, double>>{{10, 100}, {20, 200}, {30, 300}})
    p.AddDatapoint(t, w);
  p.RefreshMTX();
  struct {
    double start, end, expected;
  } const cases[] = {
      {5, 25, (5 * 100 + 10 * 200 + 5 * 300) / 20.0},
      {0, 10, 100},
      {25, 50, (5 * 300 + 20 * 300) / 25.0},  // the last power continues up to EndTime
      {NaN, 25, 0},                           // no start time
      {30, 40, 0},                            // no sample after the start
      {20, 20, 0},
  };
  for (const auto& c : cases) {
    p.StartTime = c.start;
    p.EndTime = c.end;
    EXPECT_DOUBLE_EQ(p.AveragePower(), c.expected) << c.start << " " << c.end;
  }
}
