// The figures the help quotes from the example project, computed with the
// model's own fit: a change of the fit or of the example shows here first.
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "platform/core/NumUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

struct TFitCase {
  double FromHours;  // 0: the whole record
  double RB;         // as typed where RB is asked; NaN: determined at the Rb time
  TRadiusType Radius = rtBorehole;
  TPowerType Power = ptDirectMean;
};

struct TFitFigures {
  double RB = NaN;  // SI, as the analysis uses it
  double RBTime = NaN;  // h
  double Lambda = NaN, RhoCP = NaN;
  bool Converged = false;
};

TFitFigures FitExample(const TFitCase& c) {
  std::unique_ptr<TProject> p = OpenProjectFile(ExampleFile());
  auto* test = dynamic_cast<TDWQ*>(p->ActiveTest);
  EXPECT_NE(test, nullptr);
  if (!test) return {};
  // As the tutorial goes: an RB analysis first, whose RB time the parameter
  // analysis takes over.
  test->CreateAnalysis(atRB, QStringLiteral("RB"));
  TAnalysis* a = test->CreateAnalysis(atParams, QStringLiteral("fit"));
  a->RadiusType = c.Radius;
  a->PowerType = c.Power;
  a->UseRBUser = !std::isnan(c.RB);
  if (a->UseRBUser) a->RBUser = c.RB;
  if (c.FromHours > 0) {
    a->TimeRange = trAfter;
    a->TimeStart = c.FromHours;
  }
  a->RefreshMtx();
  TParamFitInput in;
  TFitStatus refusal = fsConverged;
  EXPECT_TRUE(a->PrepareFitData(in, &refusal)) << int(refusal);
  TOptControl ctl;
  const TParamFitResult r = FitParameters(in, &ctl);
  return {a->GetNormalRB(), a->RBTime, r.Lambda, r.RhoCP, r.Converged};
}

}  // namespace

// The tutorial's steps: the RB analysis finds the first fluid exchange after
// about 3.5 minutes with RB 0.14; the fit from 12 h with RB 0.69 (a R'b of
// 0.11 m K/W) gives λ 2.97 and ρc 0.41 MJ/(m³ K).
TEST(HelpFigures, TheTutorialsStepsGiveTheQuotedResults) {
  const TFitFigures rb = FitExample({12, NaN});
  EXPECT_NEAR(rb.RBTime * 60, 3.5, 0.1);
  EXPECT_NEAR(rb.RB, 0.14, 0.005);
  const TFitFigures fit = FitExample({12, 0.69});
  ASSERT_TRUE(fit.Converged);
  EXPECT_NEAR(fit.Lambda, 2.97, 0.01);
  EXPECT_NEAR(fit.RhoCP / 1e6, 0.41, 0.01);
}

// Why the early hours stay out: over the whole record λ comes out at 2.18,
// from 12 h at 2.97.
TEST(HelpFigures, TheWholeRecordGivesALowerConductivityThanTheFitFrom12Hours) {
  const TFitFigures whole = FitExample({0, 0.69});
  const TFitFigures late = FitExample({12, 0.69});
  ASSERT_TRUE(whole.Converged && late.Converged);
  EXPECT_NEAR(whole.Lambda, 2.18, 0.01);
  EXPECT_NEAR(late.Lambda, 2.97, 0.01);
}

// What RB means: a textbook R'b of 0.11 typed where RB (2π·R'b = 0.69) is asked
// leaves λ where it is and gives a ρc about 13 times too low (whole record:
// 1.51 against 0.12 MJ/(m³ K)).
TEST(HelpFigures, ARbTypedWhereRBIsAskedGivesARhoCAbout13TimesTooLow) {
  const TFitFigures right = FitExample({0, 0.69});
  const TFitFigures wrong = FitExample({0, 0.11});
  ASSERT_TRUE(right.Converged && wrong.Converged);
  EXPECT_NEAR(right.Lambda, wrong.Lambda, 0.01);
  EXPECT_NEAR(right.RhoCP / 1e6, 1.51, 0.01);
  EXPECT_NEAR(wrong.RhoCP / 1e6, 0.12, 0.005);
  EXPECT_NEAR(right.RhoCP / wrong.RhoCP, 13, 0.5);
}
