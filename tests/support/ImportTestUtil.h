#pragma once
// Shared by the import tests: the series of a test with their unit callbacks,
// and the Varennes source rows read independently of the import code.
#include "import/ImportDataCore.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The five series of a test, wired to units that a test may change.
struct TTestSeries {
  TConvType TimeUnit = ctSecond, FlowUnit = ctCubicMeterPerSecond, PowerUnit = ctWatt, TempUnit = ctCelsius;
  TTimeDischarge Flow;
  TTimePower Power;
  TTimeTemperature Temperature;
  TTimeSingleTemperature Ref1, Ref2;

  TTestSeries() {
    Flow.OnGetUnit_Flow = [this] { return FlowUnit; };
    Flow.OnGetUnit_Time = [this] { return TimeUnit; };
    Power.OnGetUnit_Power = [this] { return PowerUnit; };
    for (TTimeSingleTemperature* t : {static_cast<TTimeSingleTemperature*>(&Temperature), &Ref1, &Ref2}) {
      t->SetOnGetUnitTime([this] { return TimeUnit; });
      t->SetOnGetUnit_Temperatur([this] { return TempUnit; });
    }
  }
  TImportTargets Targets() { return TImportTargets{&Flow, &Power, &Temperature, &Ref1}; }
  // Old points, to see that a list was (or was not) rewritten.
  void FillOld() {
    Flow.AddDatapoint(1, 111);
    Flow.Constant = true;
    Power.AddDatapoint(1, 222);
    Power.Constant = false;
    Temperature.AddHeatDatapoint(1, 3, 33);
    Ref1.AddDatapoint(1, 444);
    Ref2.AddDatapoint(1, 555);
  }
};

// One row of the published Varennes data.
struct TSourceRow {
  QDateTime When;
  double TIn, TOut, VGeo, Q;
};

inline std::vector<TSourceRow> LoadVarennesSource() {
  std::vector<TSourceRow> rows;
  QFile f(TestDataPath(QStringLiteral("varennes_source.csv")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&f);
  in.readLine();  // header
  while (!in.atEnd()) {
    const QStringList c = in.readLine().split(u',');
    if (c.size() != 7) continue;
    rows.push_back({QDateTime::fromString(c[0], QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    std::stod(c[2].toStdString()), std::stod(c[3].toStdString()), std::stod(c[4].toStdString()),
                    std::stod(c[6].toStdString())});
  }
  return rows;
}

// Checks a list against expected (x, y) pairs with a relative tolerance.
inline void ExpectPoints(const TDatalist& AList, const std::vector<std::pair<double, double>>& AExpected,
                         double ARelTol) {
  ASSERT_EQ(AList.Count(), static_cast<int>(AExpected.size()));
  for (int i = 0; i < AList.Count(); ++i) {
    const auto [x, y] = AExpected[static_cast<size_t>(i)];
    EXPECT_NEAR(AList.Point(i).X(), x, 1e-9 * std::max(1.0, std::fabs(x))) << "point " << i;
    EXPECT_NEAR(AList.Point(i).Y(), y, ARelTol * std::max(1.0, std::fabs(y))) << "point " << i;
  }
}

// What the source rows after t0 (and before AEnd when it is valid) must give:
// time in minutes since t0, flow in m³/h, power in kW, the temperatures in °C.
struct TExpectedSeries {
  std::vector<std::pair<double, double>> Flow, Power, Inlet, Return;
};

inline TExpectedSeries ExpectedFromSource(const QDateTime& t0, const QDateTime& AEnd, bool AInletIsTOut) {
  TExpectedSeries e;
  for (const TSourceRow& r : LoadVarennesSource()) {
    if (r.When <= t0 || (AEnd.isValid() && r.When >= AEnd)) continue;
    const double t = t0.secsTo(r.When) / 60.0;
    e.Flow.emplace_back(t, r.VGeo * 3.6);
    e.Power.emplace_back(t, r.Q / 1000);
    e.Inlet.emplace_back(t, AInletIsTOut ? r.TOut : r.TIn);
    e.Return.emplace_back(t, AInletIsTOut ? r.TIn : r.TOut);
  }
  return e;
}

// Flow, power and both temperatures of the test against the expected series.
inline void ExpectSeries(const TTestSeries& s, const TExpectedSeries& e, double AFlowTol, double APowerTol,
                         double ATempTol) {
  ExpectPoints(s.Flow, e.Flow, AFlowTol);
  ExpectPoints(s.Power, e.Power, APowerTol);
  ExpectPoints(s.Temperature, e.Inlet, ATempTol);
  ASSERT_EQ(s.Temperature.Count(), static_cast<int>(e.Return.size()));
  for (int i = 0; i < s.Temperature.Count(); ++i) {
    const double expected = e.Return[static_cast<size_t>(i)].second;
    EXPECT_NEAR(s.Temperature.Point(i).YR(), expected,
                ATempTol * std::max(1.0, std::fabs(expected)))
        << "point " << i;
  }
  EXPECT_FALSE(s.Flow.Constant);
  EXPECT_FALSE(s.Power.Constant);
}
