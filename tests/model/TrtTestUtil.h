#pragma once
// Thermal response tests built in memory for the analysis tests.
#include "model/DWQObj.h"
#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

// A unit of a family by its description.
inline TConvType UnitOf(TConvFamily family, const char* description) {
  TConvType t = CIllegalConvType;
  EXPECT_TRUE(DescriptionToConvType(family, QString::fromUtf8(description), t)) << description;
  return t;
}

using TFileVersionGuard = TLoadedFileVersionGuard;

// A thermal response test with its series and a well list holding its borehole.
struct TTrtFixture {
  TVomkObjectList Wells{true};
  std::unique_ptr<TDWQ> Test;
  TBorehole* Borehole = nullptr;

  // A test in the given units with a single-U borehole: casing radius 0.016 m,
  // wall 0.0029 m, drilled radius 0.063 m, length 100 m.
  explicit TTrtFixture(TConvType time = ctHour) {
    Borehole = new TBorehole();
    Borehole->Name = QStringLiteral("BHE 1");
    Borehole->CasingRadius = 0.016;
    Borehole->CasingThickness = 0.0029;
    Borehole->BoringRadius = 0.063;
    Borehole->CasingLength = 100;
    Borehole->Depth = 100;
    Borehole->TubeType = ttSingleU;
    Wells.Add(Borehole);
    Test = std::make_unique<TDWQ>();
    Test->Unit_T = time;
    Test->Unit_LMap = ctMeter;
    Test->Unit_L = ctMillimeter;
    Test->Unit_Dis = ctCubicMeterPerSecond;
    Test->Unit_Power = ctWatt;
    Test->Unit_Temperature = ctCelsius;
    Test->Date = 45000;  // a day number
    Test->InitDatalists();
    Test->SetWellList(&Wells);
    Test->SetTestBorehole(Borehole);
  }

  // A synthetic heating phase on the test axis (test time unit): temperatures
  // every `step` from 0 to `end`, heater on from `start` to `end` with `power`
  // (W), constant flow `flow` (m³/s), ground at `tempU` °C.
  void FillConstant(double start, double end, double step, double power = 5000, double flow = 0.0003,
                    double tempU = 10) {
    Test->HeatPower->Constant = true;
    Test->HeatPower->ConstantRate = power;
    Test->HeatPower->StartTime = start;
    Test->HeatPower->EndTime = end;
    Test->Flow->Constant = true;
    Test->Flow->ConstantRate = flow;
    Test->Temperature->TempU = tempU;
    for (double t = 0; t <= end + 1e-9; t += step) {
      const double rise = t > start ? 2 + std::log1p(t - start) : 0;
      Test->Temperature->AddHeatDatapoint(t, tempU + rise + 1.5, tempU + rise);
    }
    Refresh();
  }

  void Refresh() {
    Test->Flow->RefreshMTX();
    Test->HeatPower->RefreshMTX();
    Test->Temperature->RefreshMTX(Test->GlobalCorrections(), Test->Flow.get());
    Test->Ref1->RefreshMTX();
    Test->Ref2->RefreshMTX();
  }

  // The laboratory sand-box test: time in the test unit (hours), °C, W; flow
  // constant 0.000197 m³/s. Variable power on from time 0 to the last sample.
  void FillSandBox() {
    QFile f(TestDataPath(QStringLiteral("sandbox_beier_2011.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextStream in(&f);
    in.readLine();
    in.readLine();
    Borehole->CasingLength = 18.3;
    Borehole->Depth = 18.3;
    Borehole->BoringRadius = 0.063;
    Borehole->CasingRadius = 0.0167;
    Borehole->CasingThickness = 0.003;
    Test->Temperature->TempU = 22.1;
    Test->Flow->Constant = true;
    Test->Flow->ConstantRate = 0.000197;
    Test->HeatPower->Constant = false;
    const double toUnit = Convert(1, ctSecond, Test->Unit_T);
    double last = 0;
    while (!in.atEnd()) {
      const QStringList cells = in.readLine().split(QLatin1Char('\t'));
      if (cells.size() < 4) continue;
      const double t = cells[0].toDouble() * toUnit;
      Test->Temperature->AddHeatDatapoint(t, cells[1].toDouble(), cells[2].toDouble());
      Test->HeatPower->AddDatapoint(t, cells[3].toDouble() * 1056);
      last = t;
    }
    Test->HeatPower->StartTime = 0;
    Test->HeatPower->EndTime = last;
    Refresh();
  }
};

// The object record of a test, read back into a new one (file version 2.0).
inline std::unique_ptr<TDWQ> StreamThrough(TDWQ* test, TVomkObjectList* wells) {
  test->SetWellList(wells);
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  BinWriter w(&b);
  WriteStreamObject(test, w);
  b.seek(0);
  TFileVersionGuard version(2, 0);
  BinReader r(&b);
  std::unique_ptr<TDWQ> copy = ReadStreamObjectAs<TDWQ>(r);
  EXPECT_TRUE(r.AtEnd());
  copy->InitWells(wells);
  return copy;
}
