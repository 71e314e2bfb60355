// Exclusion rules, datasets, depth rows and the analysis's editing operations.
#include "model/AnalysisObj.h"

#include "model/DWQObj.h"
#include "model/FakeModelUi.h"
#include "model/RecordTestUtil.h"
#include "model/TrtTestUtil.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// A depth-profile test as the analyses see it: three time points six hours
// apart from the test date, profiles whose temperatures grow with the column.
class TFakeDepthTest : public TDWQ, public IDepthProfileTest {
public:
  // Three OLE day numbers a quarter day apart: the test date, then 6 and 12 hours later.
  TVec TimePoint{45000.0, 45000.25, 45000.5};
  const TVec& DepthTimePoints() const override { return TimePoint; }
  // Reported as the profiles' maximal depth; DepthTemperatureAxes expects it as MaxTemperature.
  double MaximalDepth() override { return 120; }
  // For column ACol both rows are shifted by ACol, so column 2 gives 12, 1 and 14, 2.
  void TransferDepthTempData(TMtx& Dest, int ACol) override {
    Dest = TMtx(2, 2);
    Dest(0, 0) = 10 + ACol;
    Dest(0, 1) = 1;
    Dest(1, 0) = 12 + ACol;
    Dest(1, 1) = 2;
  }
};

// Returns a raw new rule; callers hand it to Rules().Add or wrap it in a unique_ptr.
TExcludeRule* Rule(double start, double end) {
  auto* r = new TExcludeRule();
  r->TimeStart = start;
  r->TimeEnd = end;
  return r;
}

}  // namespace

TEST(ExcludeRules, IntervalEndsBelongToTheRule) {
  TTrtFixture f(ctMinute);
  TAnalysis& a = *f.Test->Analysis(0);
  // In a minute test the rule from 10 to 20 min covers 600 to 1200 s.
  a.Rules().Add(Rule(10, 20));
  // Times in seconds since heating start, a second column that must follow.
  const double times[] = {599.4, 600, 900, 1200, 1200.6};
  TMtx m(5, 2);
  for (int i = 0; i < 5; ++i) {
    m(i, 0) = times[i];
    m(i, 1) = i;
  }
  a.ApplyRules(&m);
  // 600, 900 and 1200 lie within the rule, ends included, so only 599.4 and 1200.6 stay, each with
  // its second column.
  ASSERT_EQ(m.Rows(), 2);
  EXPECT_EQ(m(0, 0), 599.4);
  EXPECT_EQ(m(1, 0), 1200.6);
  EXPECT_EQ(m(1, 1), 4);
  // A second rule; every rule removes its rows.
  a.Rules().Add(Rule(0, 9.995));
  a.ApplyRules(&m);
  EXPECT_EQ(m.Rows(), 1);
}

TEST(ExcludeRules, WithoutRulesNothingChanges) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  TMtx m(3, 2, 5), empty;
  a.ApplyRules(&m);
  a.ApplyRules(&empty);
  // An empty matrix and a null pointer are both accepted without any change.
  a.ApplyRules(nullptr);
  EXPECT_EQ(m, TMtx(3, 2, 5));
  EXPECT_EQ(empty.Rows(), 0);
}

TEST(ExcludeRules, AssignAndRecord) {
  TExcludeRule r;
  // Assigning from null leaves the rule's times at their zero defaults.
  r.Assign(nullptr);
  EXPECT_EQ(r.TimeStart, 0);
  std::unique_ptr<TExcludeRule> src(Rule(1.5, 2.5));
  r.Assign(src.get());
  EXPECT_EQ(r.TimeEnd, 2.5);
  // The rule's record is only its start and end as two doubles.
  EXPECT_EQ(Hex(WrittenBytes([&](BinWriter& w) { r.Write(w); })),
            Hex(WrittenBytes([](BinWriter& w) {
              w.WriteDouble(1.5);
              w.WriteDouble(2.5);
            })));
}

TEST(Datasets, TextDescriptions) {
  // A German locale formats 2.5 as "2,5".
  TLocaleGuard locale(GermanLocale());
  TDatasetItem item(2.5);
  TDatasetTimeItem timeItem(2.5);
  EXPECT_EQ(item.IndexValue, -1);
  EXPECT_EQ(item.TextDescription(), "2,5");
  EXPECT_EQ(timeItem.TextDescription(), "t = 2,5");
  // A number that is not finite formats as empty; the time item keeps its "t = " prefix.
  for (double v : {NaN, std::numeric_limits<double>::infinity()}) {
    item.NumValue = timeItem.NumValue = v;
    EXPECT_EQ(item.TextDescription(), "");
    EXPECT_EQ(timeItem.TextDescription(), "t = ");
  }
}

TEST(Datasets, RefreshMapsTimesToTemperatureColumns) {
  TFakeDepthTest z;
  // An hour test dated 45000, so the time points lie at 0, 6 and 12 hours.
  z.Unit_T = ctHour;
  z.Date = 45000;
  z.InitDatalists();
  z.HeatPower->StartTime = 0;
  TAnalysis& a = *z.Analysis(0);
  // Between two points: the earlier; at the last point: the last; later or
  // before the first: none.
  const struct {
    double hours;
    int index;
  } cases[] = {{3, 0}, {6, 1}, {12, 2}, {13, -1}, {-1, -1}};
  for (const auto& c : cases) a.Datasets().Add(new TDatasetTimeItem(c.hours));
  a.RefreshDatasets();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Datasets().Item(i)->IndexValue, cases[i].index) << cases[i].hours;
  // The heater started an hour after the test date.
  z.HeatPower->StartTime = 1;
  a.RefreshDatasets();
  EXPECT_EQ(a.Datasets().Item(2)->IndexValue, -1);
  EXPECT_EQ(a.Datasets().Item(1)->IndexValue, 1);
  // In minutes, where the conversion to seconds rounds.
  z.HeatPower->StartTime = 0;
  // After converting to minutes the same times must give the same columns in spite of rounding.
  z.ConvertTime(ctMinute);
  a.RefreshDatasets();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Datasets().Item(i)->IndexValue, cases[i].index) << cases[i].hours;
}

TEST(Datasets, DepthTemperatureAxes) {
  TFakeDepthTest z;
  z.InitDatalists();
  TAnalysis& a = *z.Analysis(0);
  a.AnalysisType = atDepthTemp;
  // With no dataset pointing at a column, MaxTime stays at 1.
  EXPECT_EQ(a.MaxTime(), 1);
  a.Datasets().Add(new TDatasetTimeItem(0));
  a.Datasets().Add(new TDatasetTimeItem(0));
  a.Datasets().Item(0)->IndexValue = 2;
  // Only the first dataset has a column; its largest first-column value, 12 + 2, is the result.
  EXPECT_EQ(a.MaxTime(), 14);  // the highest temperature of column 2
  EXPECT_EQ(a.MaxTemperature(), 120);
  EXPECT_EQ(a.MinTemperature(false), 0);
}

TEST(Datasets, AddAsksForATimeSinceHeatingStart) {
  TLocaleGuard locale(GermanLocale());
  const int language = Language();
  SetLanguage(LanguageGerman);
  TTrtFixture f(ctHour);
  TAnalysis& a = *f.Test->Analysis(0);
  TFakeModelUi ui;
  TPromptsGuard prompts;
  // The German text "2,5" must parse with the decimal comma.
  ui.QueryText = QStringLiteral("2,5");
  // Other analysis types return null without calling the UI.
  EXPECT_EQ(a.AddDataset(), nullptr);  // not a depth-temperature analysis
  EXPECT_EQ(ui.Calls, 0);
  a.AnalysisType = atDepthTemp;
  TDatasetItem* d = a.AddDataset();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ui.QueryCaption, QString::fromUtf8("Messreihe hinzufügen"));
  // The prompt shows the test's time unit, here hours.
  EXPECT_EQ(ui.QueryPrompt, "Zeit seit Heizbeginn [h]:");
  EXPECT_EQ(d->NumValue, 2.5);
  EXPECT_EQ(d->IndexValue, -1);
  EXPECT_EQ(d->ClassName(), "TDatasetTimeItem");
  ui.QueryText = QStringLiteral("abc");
  // Text that does not parse gives null and exactly one prompt entry.
  EXPECT_EQ(a.AddDataset(), nullptr);
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
  ui.Answer = false;
  // A cancelled query adds nothing, so only the first dataset remains.
  EXPECT_EQ(a.AddDataset(), nullptr);
  EXPECT_EQ(a.Datasets().Count(), 1);
  SetLanguage(language);
}

TEST(Datasets, Delete) {
  TAnalysis a(nullptr);
  auto* d1 = new TDatasetTimeItem(1);
  auto* d2 = new TDatasetTimeItem(2);
  a.Datasets().Add(d1);
  a.Datasets().Add(d2);
  TDatasetTimeItem stranger(3);
  // Deleting an item that is not in the list, or an index past its end, changes nothing.
  a.DeleteDataset(&stranger);
  a.DeleteDataset(7);
  EXPECT_EQ(a.Datasets().Count(), 2);
  a.DeleteDataset(d1);
  EXPECT_EQ(a.Datasets().Item(0), d2);
  a.DeleteDataset(0);
  EXPECT_EQ(a.Datasets().Count(), 0);
}

TEST(DepthRows, RowOfDepthToleratesRoundingOfUnitChanges) {
  TAnalysis a(nullptr);
  // With no depth rows every depth gives -1.
  EXPECT_EQ(a.RowOfDepth(1), -1);
  a.DepthParams = TMtx(3, 4);
  a.DepthParams(0, 1) = 10;
  a.DepthParams(1, 1) = 12.5;
  a.DepthParams(2, 1) = 12.5;
  // A depth that went through feet and back.
  const double d = 12.5 / 0.3048 * 0.3048;
  // The depth that went through feet and back still matches; with two rows at 12.5, the first of
  // them is returned.
  EXPECT_EQ(a.RowOfDepth(d), 1);
  EXPECT_EQ(a.RowOfDepth(10), 0);
  // 0.001 off is beyond the tolerance, so no row matches.
  EXPECT_EQ(a.RowOfDepth(10.001), -1);
}

TEST(AnalysisDialogs, ExclusionRulesAreEditedAsCopies) {
  TTrtFixture f(ctMinute);
  TAnalysis& a = *f.Test->Analysis(0);
  a.Rules().Add(Rule(1, 2));
  TExcludeRule* original = a.Rules().Item(0);
  TFakeModelUi ui;
  bool changed = false;
  // The dialog is cancelled after emptying its list, so the analysis must keep its original rule
  // object.
  ui.Answer = false;
  ui.OnRules = [](TExcludeDialogData& d) {
    EXPECT_EQ(d.TimeString, "min");
    d.Rules.clear();
    d.SettingsChanged = true;
  };
  EXPECT_FALSE(a.EditRules(changed));
  EXPECT_FALSE(changed);
  ASSERT_EQ(a.Rules().Count(), 1);
  EXPECT_EQ(a.Rules().Item(0), original);

  // Confirmed, the dialog's copies replace the rules: the copied 1–2 rule and the new 5–6 rule.
  ui.Answer = true;
  ui.OnRules = [](TExcludeDialogData& d) {
    ASSERT_EQ(d.Rules.size(), 1u);
    EXPECT_EQ(d.Rules[0]->TimeEnd, 2);
    d.Rules.push_back(std::unique_ptr<TExcludeRule>(Rule(5, 6)));
    d.SettingsChanged = true;
  };
  EXPECT_TRUE(a.EditRules(changed));
  EXPECT_TRUE(changed);
  ASSERT_EQ(a.Rules().Count(), 2);
  EXPECT_EQ(a.Rules().Item(0)->TimeStart, 1);
  EXPECT_EQ(a.Rules().Item(1)->TimeStart, 5);
}

TEST(AnalysisDialogs, TimeRangeWritesTheBoundsItNeeds) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.TimeStart = 1;
  a.TimeEnd = 2;
  TFakeModelUi ui;
  ui.OnTimeRange = [](TTimeRangeDialogData& d) {
    EXPECT_EQ(d.UnitTimeStr, "h");
    EXPECT_EQ(d.TimeRange, trAll);
    // trBefore uses only the end, so TimeStart keeps 1 while TimeEnd takes 8.
    d.TimeRange = trBefore;
    d.TimeStart = 7;
    d.TimeEnd = 8;
  };
  EXPECT_TRUE(a.DlgTimeRangeExecute(QStringLiteral("h")));
  EXPECT_EQ(a.TimeRange, trBefore);
  EXPECT_EQ(a.TimeStart, 1);
  EXPECT_EQ(a.TimeEnd, 8);
  ui.OnTimeRange = nullptr;
  ui.Answer = false;
  // A cancelled dialog leaves the bounds alone.
  EXPECT_FALSE(a.DlgTimeRangeExecute(QStringLiteral("h")));
  EXPECT_EQ(a.TimeEnd, 8);
}

TEST(AnalysisDialogs, CalculationShowsTheOwnRadiusInTheTestsLengthUnit) {
  TTrtFixture f;
  f.Test->Unit_L = ctMillimeter;
  TAnalysis& a = *f.Test->Analysis(0);
  TFakeModelUi ui;
  ui.OnCalculation = [](TCalculationDialogData& d) {
    // The unset user radius reaches the dialog as NaN.
    EXPECT_TRUE(std::isnan(d.UserRadius));
    d.RadiusType = rtUser;
    // 60 is in the test's millimetres and is stored as 0.06 m.
    d.UserRadius = 60;
    d.PowerType = ptDirectVar;
    d.PowerDeltaFilter = NaN;  // did not read: unchanged
    d.UseAverageFlow = true;
  };
  a.PowerDeltaFilter = 2;
  EXPECT_TRUE(a.EditCalculation());
  EXPECT_DOUBLE_EQ(a.UserRadius, 0.06);
  EXPECT_EQ(a.RadiusType, rtUser);
  EXPECT_EQ(a.PowerType, ptDirectVar);
  // The NaN from the dialog leaves the earlier filter of 2 in place.
  EXPECT_EQ(a.PowerDeltaFilter, 2);
  EXPECT_TRUE(a.UseAverageFlow);
  ui.OnCalculation = nullptr;
  ui.Answer = false;
  EXPECT_FALSE(a.EditCalculation());
  // The dialog receives the stored radius converted back to 60 mm, together with the length unit.
  EXPECT_DOUBLE_EQ(ui.LastCalculation.UserRadius, 60);
  EXPECT_EQ(ui.LastCalculation.LengthUnit, ctMillimeter);
}

TEST(AnalysisDialogs, CommentAndFont) {
  TAnalysis a(nullptr);
  TFakeModelUi ui;
  ui.OnComment = [](TCommentDialogData& d) {
    d.Comment = QStringLiteral("new");
    d.CommentFont.SetSize(14);
  };
  EXPECT_TRUE(a.EditComment());
  EXPECT_EQ(a.Comment, "new");
  EXPECT_EQ(a.CommentFont.Size(), 14);
}

TEST(AnalysisDialogs, RbTimeOnlyForParameterAnalyses) {
  TTrtFixture f;
  f.FillConstant(1, 10, 0.25);
  TAnalysis* rb = f.Test->CreateAnalysis(atRB, QStringLiteral("Rb A"));
  TAnalysis& a = *f.Test->Analysis(0);
  TFakeModelUi ui;
  // An atDocument analysis gets no Rb time dialog and the UI is never asked.
  EXPECT_FALSE(a.RBTimeDlg());
  EXPECT_EQ(ui.Calls, 0);
  a.AnalysisType = atParams;
  ui.OnRBTime = [](TRBTimeDialogData& d) {
    d.RBTime = 0.3;
    d.UseRBUser = true;
    d.RBUser = 0.11;
  };
  EXPECT_TRUE(a.RBTimeDlg());
  EXPECT_EQ(a.RBTime, 0.3);
  EXPECT_TRUE(a.UseRBUser);
  EXPECT_EQ(a.RBUser, 0.11);
  // The dialog gets the Rb and time unit texts and, from the test's other analyses, each Rb
  // analysis with its name, Rb time and Rb.
  EXPECT_EQ(ui.LastRBTime.RBUnitText, "RB [m K/W]");
  EXPECT_EQ(ui.LastRBTime.TimeUnitText, "h");
  ASSERT_EQ(ui.LastRBTime.RBAnalyses.size(), 1u);
  EXPECT_EQ(ui.LastRBTime.RBAnalyses[0].Name, "Rb A");
  EXPECT_EQ(ui.LastRBTime.RBAnalyses[0].RBTime, rb->RBTime);
  EXPECT_EQ(ui.LastRBTime.RBAnalyses[0].RB, rb->GetRB());
}

TEST(AnalysisDialogs, HeadlessUiCancelsEverything) {
  // With no fake UI created, every dialog counts as cancelled and AddDataset returns null.
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = atParams;
  bool changed = false;
  EXPECT_FALSE(a.DlgTimeRangeExecute(QStringLiteral("h")));
  EXPECT_FALSE(a.EditComment());
  EXPECT_FALSE(a.EditCalculation());
  EXPECT_FALSE(a.RBTimeDlg());
  EXPECT_FALSE(a.EditRules(changed));
  a.AnalysisType = atDepthTemp;
  EXPECT_EQ(a.AddDataset(), nullptr);
}
