#pragma once
// Depth-profile tests built in memory: a borehole, a power series and a
// temperature matrix made with the model itself from known parameters per depth.
#include "model/ZorvObj.h"
#include "model/SeriesObj.h"
#include "model/WellObj.h"
#include "platform/core/NumUtils.h"

#include <functional>
#include <memory>

// Ground parameters at a depth (SI; T0 the undisturbed temperature in °C).
struct TZorvGround {
  double Lambda, RhoCP, RB, T0;
};

// Time points every `step` test time units from the test's Date, heating from
// `start`; the power changes every `powerEvery` time units between 50 and 80 W
// (0: a constant `constantPower` W).
inline void SetZorvTiming(TZorv& Test, int timePoints, double step, double start, double powerEvery,
                          double constantPower = 65) {
  const double day = Convert(1, ctDay, Test.Unit_T);
  Test.TimePoint.resize(timePoints);
  for (int j = 0; j < timePoints; ++j) Test.TimePoint[j] = Test.Date + j * step / day;
  const double end = (timePoints - 1) * step;
  Test.HeatPower->StartTime = start;
  Test.HeatPower->EndTime = end;
  Test.HeatPower->Clear();
  if (powerEvery <= 0) {
    Test.HeatPower->Constant = true;
    Test.HeatPower->ConstantRate = constantPower;
  } else {
    Test.HeatPower->Constant = false;
    int k = 0;
    for (double t = start + powerEvery; t <= end + powerEvery; t += powerEvery, ++k)
      Test.HeatPower->AddDatapoint(t, 50 + 10 * (k % 4));
  }
  Test.HeatPower->RefreshMTX();
}

// Temperatures at the locations from the model with the ground of each
// location's depth (line source, as the depth fit uses it); `noise` (may be
// empty) adds to each value by location and time index.
inline void FillZorvTemperatures(TZorv& Test, const TBorehole& Borehole, const TVec& locations,
                                 const std::function<TZorvGround(double depth)>& ground,
                                 const std::function<double(int, int)>& noise = {}) {
  Test.Location = locations;
  const int nt = static_cast<int>(Test.TimePoint.size());
  Test.Temperatures.Size(static_cast<int>(locations.size()), nt);
  TMtx steps;
  const bool variable = !Test.HeatPower->Constant;
  if (variable) Test.ActivAnalysis->GetNormalQhMTX(steps, ptDirectVar);
  const double q = Test.HeatPower->ConstantRate / Borehole.CasingLength;
  const double heatStart = Test.HeatStartTime();
  for (int i = 0; i < Test.Temperatures.Rows(); ++i) {
    const TZorvGround g = ground(Test.LocationToDepth(locations[i]));
    const TResponseModel model(cmLineSource, g.RhoCP, g.RB, g.Lambda, Borehole.BoringRadius, 1);
    for (int j = 0; j < nt; ++j) {
      double T = g.T0;
      if (Test.TimePoint[j] > heatStart) {
        const double t = static_cast<double>(Round((Test.TimePoint[j] - heatStart) * 86400000.0)) / 1000;
        T += variable ? model.ResponseSteps(steps, t) : model.Response(q, t);
      }
      Test.Temperatures(i, j) = noise ? T + noise(i, j) : T;
    }
  }
}

struct TZorvFixture {
  TVomkObjectList Wells{true};
  std::unique_ptr<TZorv> Test;
  TBorehole* Borehole = nullptr;

  using TGround = TZorvGround;

  // Minutes, metres, watts, °C; a borehole of radius 0.025 m and length 1 m.
  TZorvFixture() {
    Borehole = new TBorehole();
    Borehole->Name = QStringLiteral("DTS");
    Borehole->BoringRadius = 0.025;
    Borehole->CasingLength = 1;
    Borehole->Depth = 100;
    Wells.Add(Borehole);
    Test = std::make_unique<TZorv>();
    Test->Unit_T = ctMinute;
    Test->Unit_LMap = ctMeter;
    Test->Unit_L = ctMillimeter;
    Test->Unit_Dis = ctCubicMeterPerSecond;
    Test->Unit_Power = ctWatt;
    Test->Unit_Temperature = ctCelsius;
    Test->Date = 45000;
    Test->InitDatalists();
    Test->SetWellList(&Wells);
    Test->SetTestBorehole(Borehole);
  }

  // See SetZorvTiming (minutes, 65 W when constant).
  void SetTiming(int timePoints, double step, double start, double powerEvery) {
    SetZorvTiming(*Test, timePoints, step, start, powerEvery);
  }

  void FillTemperatures(const TVec& locations, const std::function<TGround(double depth)>& ground) {
    FillZorvTemperatures(*Test, *Borehole, locations, ground);
  }
};
