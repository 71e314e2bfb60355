#pragma once
// A project with one depth-profile test as it stands after a measurement has
// been imported: a looped fibre-optic cable in an 80 m double-U borehole, read
// every 10 minutes for an hour before and twelve hours during heating with
// 4 kW. The temperatures come from the model (line source per depth) over
// three ground layers with a geothermal gradient, with a small deterministic
// scatter rounded to the 0.01 K the logger writes. The test has its
// depth-temperature analysis with five profiles and a depth-parameter
// analysis that is not fitted yet (the active one), named in the interface
// language.
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "platform/core/DateUtils.h"
#include "support/ZorvTestUtil.h"

#include <cmath>
#include <cstdint>

struct TDepthProfileLayout {
  double Depth = 80;          // m
  double OffsetIn = 6;        // cable position at the borehole top, m
  double Spacing = 1;         // between cable positions, m
  int TimePoints = 79;        // every 10 minutes
  double StepHours = 1.0 / 6;
  double HeatStartHours = 1;  // one hour of undisturbed readings first
  double PowerW = 4000;
};

// The ground at a depth: sand and gravel, marl, then sandstone.
inline TZorvGround DepthProfileGround(double depth) {
  const double t0 = 10.6 + 0.03 * std::max(depth, 0.0);
  if (depth <= 18) return {1.8, 2.2e6, 0.55, t0};
  if (depth <= 52) return {2.3, 2.4e6, 0.55, t0};
  return {3.0, 2.3e6, 0.55, t0};
}

// Logger scatter of about ±0.03 K, the same for every build.
inline double DepthProfileScatter(int i, int j) {
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ (static_cast<uint32_t>(j) + 0x9e3779b9u) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return (static_cast<double>(h % 6001u) / 6000.0 - 0.5) * 0.06;
}

inline std::unique_ptr<TProject> BuildDepthProfileProject(const TDepthProfileLayout& L = {}) {
  auto project = std::make_unique<TProject>();
  TProject& p = *project;
  p.Name = QStringLiteral("Enhanced response test");
  p.Client = QStringLiteral("Municipal utility");
  p.Location = QStringLiteral("School campus, probe field north");
  // A new project starts with a thermal response test; this one holds the cable's record only.
  TTest* first = p.ActiveTest;
  TWell* firstWell = first ? static_cast<TDWQ*>(first)->TestBorehole() : nullptr;
  TZorv* z = p.CreateZorv();
  p.ActiveTest = z;
  if (first) p.DeleteTest(first);
  if (firstWell) p.DeleteWell(firstWell);
  p.ActiveTest = z;
  p.ContourDWQ = z;

  z->Name = QStringLiteral("DTS 2024");
  z->PerformedBy = QStringLiteral("Field crew");
  z->Date = EncodeDateTime(2024, 5, 14, 8, 0);
  z->Unit_T = ctHour;
  z->Unit_LMap = ctMeter;
  z->Unit_L = ctMillimeter;
  z->Unit_Power = ctWatt;
  z->Unit_Temperature = ctCelsius;
  TBorehole* b = z->TestBorehole();
  b->Name = QStringLiteral("EWS 1");
  b->Depth = L.Depth;
  b->CasingLength = L.Depth;
  b->BoringRadius = 0.075;
  b->TubeType = ttDoubleU;
  b->CasingRadius = 0.016;
  b->CasingThickness = 0.0029;
  z->Flow->Constant = true;
  z->Flow->ConstantRate = 0.0004;

  z->SingleEnded = false;
  z->UseAverage = false;
  z->OffsetIn = L.OffsetIn;
  z->OffsetOut = L.OffsetIn + 2 * L.Depth;
  SetZorvTiming(*z, L.TimePoints, L.StepHours, L.HeatStartHours, 0, L.PowerW);
  // The cable runs on a few metres beyond the borehole's exit.
  const int n = static_cast<int>(std::floor((z->OffsetOut + L.OffsetIn) / L.Spacing)) + 1;
  TVec locations(n);
  for (int i = 0; i < n; ++i) locations[i] = i * L.Spacing;
  FillZorvTemperatures(*z, *b, locations, DepthProfileGround, DepthProfileScatter);
  for (double& v : z->Temperatures.Values()) v = std::nearbyint(v * 100) / 100;

  TAnalysis* profiles = z->ActivAnalysis;
  for (double hours : {0.0, 1.0, 3.0, 6.0, 12.0}) profiles->Datasets().Add(new TDatasetTimeItem(hours));
  profiles->RefreshDatasets();
  p.ContourAnalysis = profiles;
  z->CreateAnalysis(atDepthParams, InterfaceText("Tiefe-Wärmeleitfähigkeit", "Depth-thermal conductivity"));
  z->ActivAnalysis->RefreshMtx();
  return project;
}
