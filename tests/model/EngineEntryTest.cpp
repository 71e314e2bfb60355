// Every entry into the engine starts with a clean vector state, whatever the
// window drew before: one row per entry, each made ready, then called right
// after a drawing that leaves the upper halves of the AVX registers in use.
// The entry must be the first to announce itself (an entry left without its
// guard would be announced by one it calls, or not at all), and the state
// must be clean where it does.
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "model/ColorShadedContourMap.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/SitePlan.h"
#include "platform/core/VectorState.h"
#include "ContourTestUtil.h"
#include "TrtTestUtil.h"
#include "support/VectorStateProbe.h"
#include "support/ZorvTestUtil.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace {

using TAction = std::function<void()>;

// A parameter analysis of the sand-box test over its first two hours: a power
// that changes at every sample, the line source.
struct TSandBox {
  TTrtFixture F{ctHour};
  TAnalysis* A = nullptr;
  TSandBox() {
    SetDefaultPreferences();
    F.FillSandBox();
    A = F.Test->CreateAnalysis(atParams, QStringLiteral("p"));
    A->CalcMeth = cmLineSource;
    A->PowerType = ptDirectVar;
    A->SetNormalRB(0.1);
    A->TimeRange = trBefore;
    A->TimeEnd = 2;
    A->RefreshMtx();
    F.Test->ActivAnalysis = A;
  }
};

// A depth-profile test of three positions, its power changing every 5 minutes.
struct TDepthProfile {
  TZorvFixture F;
  TDepthProfile() {
    SetDefaultPreferences();
    F.SetTiming(60, 1, 10, 5);
    F.Test->SingleEnded = true;
    F.FillTemperatures(TVec{1, 2, 3}, [](double depth) { return TZorvGround{2.2, 2.4e6, 0.2, 10 + 0.02 * depth}; });
  }
};

// What is made ready is kept alive by the action.
template <class T, class F>
TAction With(F&& AUse) {
  auto made = std::make_shared<T>();
  return [made, use = std::forward<F>(AUse)] { use(*made); };
}

void FillSlope(TContourMap& m) {
  FillGrid(m, 12, 9, [](int i, int j) { return i + 0.5 * j; });
  m.Z = {2, 4, 6, 8};
}

struct TEntryRow {
  const char* Name;
  const char* Entry;  // as it appears in the compiler's name of the function
  std::function<TAction()> Prepare;
};

const TEntryRow EntryRows[] = {
    {"statistics", "TDWQ::FillStatistics",
     [] {
       return With<TSandBox>([](TSandBox& s) {
         QStandardItemModel table;
         s.F.Test->FillStatistics(table);
       });
     }},
    {"step_count", "TAnalysis::CountPowerSteps",
     [] { return With<TSandBox>([](TSandBox& s) { s.A->CountPowerSteps(ptDirectVar, 0, false); }); }},
    {"contours", "TVomkContourMap::BuildContours",
     [] {
       return With<TVomkContourMap>([](TVomkContourMap& m) {
         FillSlope(m);
         m.BuildContours();
       });
     }},
    {"shading", "TVomkColorShadedContourMap::CalcCellColors",
     [] {
       return With<TVomkColorShadedContourMap>([](TVomkColorShadedContourMap& m) {
         FillSlope(m);
         m.CalcCellColors();
       });
     }},
    {"site_plan_contours", "PrepareSitePlanContours",
     [] {
       return With<TProject>([](TProject& p) {
         p.MapWidth = 1000;
         p.MapHeight = 800;
         p.MapScale = 1000;
         p.ContourDWQ = p.ActiveTest;
         p.ContourAnalysis = p.ActiveTest->ActivAnalysis;
         p.ContourMap->ShowContours = true;
         FillSlope(*p.ContourMap);
         p.PrepareContourMap();
       });
     }},
    {"type_curve", "TAnalysis::RefreshMtx", [] { return With<TSandBox>([](TSandBox& s) { s.A->RefreshMtx(); }); }},
    {"model_temperatures", "TAnalysis::CalculateTemperatures",
     [] {
       return With<TSandBox>([](TSandBox& s) {
         TVec values;
         s.A->CalculateTemperatures(s.A->MtxDeltaT().Col(0), values);
       });
     }},
    {"fit", "TAnalysis::FitData", [] { return With<TSandBox>([](TSandBox& s) { s.A->FitData(nullptr); }); }},
    {"fit_thread_snapshot", "::TFitThreadBase(",
     [] {
       return With<TSandBox>([](TSandBox& s) {
         TOptControl control;
         delete new TFitThread(control, *s.A);
       });
     }},
    {"fit_of_given_series", "TAnalysis::FitExternalData",
     [] {
       return With<TSandBox>([](TSandBox& s) {
         const TMtx series = s.A->MtxDeltaT();
         s.A->FitExternalData(nullptr, series, nullptr);
       });
     }},
    {"fit_parameters", "FitParameters",
     [] {
       auto in = std::make_shared<TParamFitInput>();
       TSandBox s;
       s.A->PrepareFitData(*in);
       return TAction([in] { FitParameters(*in, nullptr); });
     }},
    {"fit_external", "FitExternal(",
     [] {
       auto in = std::make_shared<TExternalFitInput>();
       TSandBox s;
       s.A->PrepareFitExternalData(nullptr, *in);
       in->Times = s.A->MtxDeltaT().Col(0);
       in->DeltaT = s.A->MtxDeltaT().Col(1);
       return TAction([in] { FitExternal(*in, nullptr); });
     }},
    {"fit_evaluator", "TFitEvaluator::TFitEvaluator",
     [] {
       return With<TSandBox>([](TSandBox& s) {
         const TMtx& d = s.A->MtxDeltaT();
         TFitEvaluator evaluator(d.Col(0), d.Col(1), cmLineSource, nullptr);
       });
     }},
    {"depth_fit", "TZorv::FitData",
     [] { return With<TDepthProfile>([](TDepthProfile& z) { z.F.Test->FitData(nullptr); }); }},
    {"depth_fit_thread_snapshot", "::TFitThreadBase(",
     [] {
       return With<TDepthProfile>([](TDepthProfile& z) {
         TOptControl control;
         delete new TFitZORVThread(control, *z.F.Test);
       });
     }},
    {"depth_fit_positions", "TZorvDepthFit::TZorvDepthFit",
     [] { return With<TDepthProfile>([](TDepthProfile& z) { TZorvDepthFit fit(*z.F.Test); }); }},
    {"depth_model_temperatures", "TZorv::GetTheorecialDeltaTemperatures",
     [] {
       return With<TDepthProfile>([](TDepthProfile& z) {
         TVec out;
         z.F.Test->GetTheorecialDeltaTemperatures(TVec{600, 1200, 1800}, &out, 2.4e6, 2.2, 0.2);
       });
     }},
    {"depth_sample_data", "TZorv::MakeSampleData",
     [] { return With<TDepthProfile>([](TDepthProfile& z) { z.F.Test->MakeSampleData(); }); }},
};

void PrintTo(const TEntryRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

// The first entry announced, and whether the upper halves were in use there.
struct TFirstEntry {
  std::mutex Lock;
  std::string Name;
  bool Dirty = false;
  bool Seen = false;
};

class EngineEntry : public ::testing::TestWithParam<TEntryRow> {
protected:
  void TearDown() override { SetEngineEntryHook({}); }
};

TEST_P(EngineEntry, StartsCleanAfterADrawing) {
  if (!CanProbeVectorState()) GTEST_SKIP() << "the processor does not report which vector state is in use";
  const TEntryRow& row = GetParam();
  const TAction run = row.Prepare();
  auto first = std::make_shared<TFirstEntry>();
  SetEngineEntryHook([first](const char* AEntry) {
    // Looked at before anything else runs here.
    const bool dirty = UpperVectorHalvesInUse();
    std::lock_guard lock(first->Lock);
    if (first->Seen) return;
    first->Seen = true;
    first->Name = AEntry;
    first->Dirty = dirty;
  });
  if (!DrawLeavingUpperHalvesInUse()) GTEST_SKIP() << "drawing leaves the upper halves unused on this processor";
  run();
  SetEngineEntryHook({});
  ASSERT_TRUE(first->Seen) << "no entry announced itself";
  EXPECT_NE(first->Name.find(row.Entry), std::string::npos) << "the first entry was " << first->Name;
  EXPECT_FALSE(first->Dirty);
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, EngineEntry, ::testing::ValuesIn(EntryRows),
                         [](const testing::TestParamInfo<TEntryRow>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
