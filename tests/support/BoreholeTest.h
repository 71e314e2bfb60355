#pragma once
// A test with one single-U borehole of 100 m, SI units and a constant flow, its
// series empty; shared by the page tests and the page benchmarks.
#include "model/DWQObj.h"
#include "model/SeriesObj.h"
#include "model/Units.h"
#include "model/WellObj.h"

inline void InitBoreholeTest(TDWQ& Test, TVomkObjectList& Wells, TConvType Time = ctSecond) {
  auto* b = new TBorehole();
  b->CasingRadius = 0.016;
  b->CasingThickness = 0.0029;
  b->CasingLength = 100;
  b->TubeType = ttSingleU;
  Wells.Add(b);
  Test.Unit_T = Time;
  Test.Unit_LMap = ctMeter;
  Test.Unit_L = ctMillimeter;
  Test.Unit_Dis = ctCubicMeterPerSecond;
  Test.Unit_Power = ctWatt;
  Test.Unit_Temperature = ctCelsius;
  Test.InitDatalists();
  Test.SetWellList(&Wells);
  Test.SetTestBorehole(b);
  Test.Flow->Constant = true;
  Test.Flow->ConstantRate = 0.0003;
}
