/*
 * Edits one rate series of the active test in a data grid beside a step chart, with a choice
 * between one constant rate and a variable series. The subclass supplies the series, the constant
 * flag and the stored rate through Series, ConstantOf and RateOf, and every edit path writes into
 * those and then runs RateChanged, the axis update and Changed. Grid edits go through
 * CellsChanged, which calls GridToList row by row and then sorts the series and removes duplicate
 * times once. FillGrid runs the other way, from the series to the grid and controls, and sets
 * FFilling so that the model's change callback ignores these writes.
 */
#include "mainwindow/PageRateSeries.h"

#include "dialogs/NumberEdit.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "graphics/VomkChartTools.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/StatusList.h"
#include "platform/core/Colors.h"
#include "platform/core/NumUtils.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_set>

namespace {

// Step values handed to RoundUpToSteps and ConstantValueRange whenever an axis limit is rounded.
constexpr double kAxisSteps[] = {1, 2, 3, 5, 7};

// Sets a bool to true for its lifetime and restores the earlier value when destroyed, so early
// returns and nested guards leave the flag as it was.
class TFlagGuard {
public:
  explicit TFlagGuard(bool& f) : F(f), Old(f) { F = true; }
  ~TFlagGuard() { F = Old; }

private:
  bool& F;
  bool Old;
};

}  // namespace

TPageRateSeries::TPageRateSeries(TFormMain* AMain, QWidget* parent)
    : TTestPage(AMain, parent),
      PanelSettings(new QGroupBox(this)),
      RBConstant(new QRadioButton(PanelSettings)),
      RBVariable(new QRadioButton(PanelSettings)),
      EditRate(new QLineEdit(PanelSettings)),
      Grid(new TDataGrid(this)),
      Chart(new TVomkChart(this)) {
  auto* side = new QWidget(this);
  auto* sideLay = new QVBoxLayout(side);
  sideLay->setContentsMargins(4, 4, 4, 4);
  auto* panelLay = new QVBoxLayout(PanelSettings);
  auto* rateRow = new QHBoxLayout();
  rateRow->addWidget(RBConstant);
  rateRow->addWidget(EditRate, 1);
  panelLay->addLayout(rateRow);
  panelLay->addWidget(RBVariable);
  sideLay->addWidget(PanelSettings);
  sideLay->addWidget(Grid, 1);
  auto* split = new QSplitter(this);
  split->addWidget(side);
  split->addWidget(Chart);
  split->setStretchFactor(1, 1);
  split->setSizes({330, 1000});
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(split);

  // The model reports each edited row range here, and CellsChanged writes it back into the series.
  Grid->Model()->OnCellsChanged = [this](int t, int b) { CellsChanged(t, b); };
  Grid->OnClearAll = [this] { ClearAll(); };
  // Refused rows are only reported, and only when a status list exists.
  Grid->Model()->OnRefused = [this](const std::vector<int>& rows) {
    if (StatusList) StatusList->Add(RefusedRowsText(rows));
  };
  // A new row marks the test changed only once a test is set.
  Grid->Model()->OnRowAdded = [this] {
    if (FTest) Changed();
  };
  Chart->TopAxis()->SetVisible(false);
  TVomkAxis* b = Chart->BottomAxis();
  b->SetShowCaption(true);
  b->SetLabelFormat(QStringLiteral("0.####"));
  b->CaptionFont().SetSize(9);
  b->Font().SetSize(8);
  TVomkAxis* l = Chart->LeftAxis();
  l->SetInvert(true);
  l->SetShowCaption(true);
  l->SetLabelFormat(QStringLiteral("0.#####"));
  l->CaptionFont().SetSize(9);
  l->Font().SetSize(8);
  Chart->SetMarginLeft(200);
  Chart->SetMarginBottom(200);
  Chart->SetChartWidthAuto(true);
  Chart->SetChartHeightAuto(true);
  // The step line is drawn by DrawChart after the chart's own drawing.
  Chart->SetAfterDrawChart([this](QObject*, TCanvas* c) { DrawChart(c); });

  connect(RBConstant, &QRadioButton::clicked, this, [this] { RateKindClick(); });
  connect(RBVariable, &QRadioButton::clicked, this, [this] { RateKindClick(); });
  // The rate edit is active only with a test, and each value it accepts goes into RateOf and then
  // through the same update chain that RateKindClick uses.
  TNumberEditLink rate;
  rate.FieldName = [this] { return PanelSettings->title(); };
  rate.Active = [this] { return FTest != nullptr; };
  rate.Stored = [this] { return RateOf(); };
  rate.Write = [this](double v) {
    RateOf() = v;
    RateChanged();
    ConstantRateChanged();
    Changed();
  };
  ConnectNumberEdit(EditRate, std::move(rate));
}

// A null test leaves the grid and chart as they were.
void TPageRateSeries::SetTest(TDWQ* ATest) {
  FTest = ATest;
  if (FTest) FillGrid();
}

void TPageRateSeries::RefreshPage() {
  if (!FTest) return;
  FillGrid();
  Chart->AutoSize();
  Chart->Invalidate();
}

// Constant mode enables the rate edit and disables the grid, and variable mode does the reverse;
// the "required" placeholder shows only in constant mode.
void TPageRateSeries::SetRateControls(bool AConstant) {
  EditRate->setEnabled(AConstant);
  EditRate->setPlaceholderText(AConstant ? InterfaceText("erforderlich", "required") : QString());
  Grid->setEnabled(!AConstant);
}

// The new kind is written into the test before RateChanged and the axis update, so that both read
// it.
void TPageRateSeries::RateKindClick() {
  if (!FTest) return;
  const bool constant = RBConstant->isChecked();
  SetRateControls(constant);
  ConstantOf() = constant;
  RateChanged();
  ConstantRateChanged();
  Changed();
}

double TPageRateSeries::ShownConstantRate() const {
  // NaN unless a series exists, the constant flag is set and the stored rate is finite; callers
  // test the result with std::isfinite to choose the constant drawing and scaling.
  return Series() && ConstantOf() && std::isfinite(RateOf()) ? RateOf() : NaN;
}

// Latest x over the test's five measured lists, skipping absent and empty ones; for example,
// temperature ending at 120 and flow at 90 gives 120.
double TPageRateSeries::TestEndTime() const {
  if (!FTest) return NaN;
  double end = NaN;
  for (const TDatalist* l : std::initializer_list<const TDatalist*>{FTest->Temperature.get(), FTest->HeatPower.get(),
                                                                     FTest->Flow.get(), FTest->Ref1.get(), FTest->Ref2.get()})
    if (l && l->Count() > 0) end = std::isnan(end) ? l->MaxX() : std::max(end, l->MaxX());
  return end;
}

// Constant mode scales by the test end and the rate; variable mode scales by the series' last time
// and largest value.
void TPageRateSeries::SetAxisMaxima() {
  TFilteredDatalist* s = Series();
  if (!s) return;
  const double rate = ShownConstantRate();
  if (std::isfinite(rate)) {
    // A constant rate holds over the whole test and gets room around its value.
    const double end = TestEndTime();
    // Without records, end is NaN or not above zero, so the bottom axis keeps its maximum.
    if (end > 0) Chart->BottomAxis()->SetMax(RoundUpToSteps(kAxisSteps, end));
    double lo = 0, hi = 0;
    // The left axis changes only when ConstantValueRange reports success.
    if (ConstantValueRange(kAxisSteps, rate, lo, hi)) {
      Chart->LeftAxis()->SetMin(lo);
      Chart->LeftAxis()->SetMax(hi);
    }
    return;
  }
  // An empty variable series leaves both axes unchanged.
  if (s->Count() == 0) return;
  // The last point's time is taken as the end, which is the latest time once CellsChanged has
  // sorted the series.
  Chart->BottomAxis()->SetMax(RoundUpToSteps(kAxisSteps, s->X(s->Count() - 1)));
  Chart->LeftAxis()->SetMin(0);
  Chart->LeftAxis()->SetMax(RoundUpToSteps(kAxisSteps, s->MaxY()));
}

void TPageRateSeries::ConstantRateChanged() {
  SetAxisMaxima();
  Chart->Invalidate();
}

void TPageRateSeries::FillGrid() {
  TFilteredDatalist* s = Series();
  if (!s) return;
  // Keeps CellsChanged from reacting to the model writes below until the scope ends.
  TFlagGuard filling(FFilling);
  TDataGridModel& m = *Grid->Model();
  const QString timeHeader = InterfaceText("Zeit", "Time") + QStringLiteral(" [") + FTest->StrTime() + ']';
  // The model gets 100 rows beyond the series as blank rows to type into; for example, 12 points
  // give 112 rows.
  m.Setup({{timeHeader, GridTimeMask(FTest), true, QString()}, {ValueHeader(), QString(), true, QString()}},
          s->Count() + 100);
  for (int i = 0; i < s->Count(); ++i) {
    m.SetValue(i, 0, s->X(i));
    m.SetValue(i, 1, s->Y(i));
    // Each row keeps its point's key, so later edits still find that point after sorting reorders
    // the series.
    m.SetPoint(i, s->PointKey(i));
  }
  const bool constant = ConstantOf();
  RBConstant->setChecked(constant);
  RBVariable->setChecked(!constant);
  // The edit shows a rate only in constant mode with a finite rate, and is empty otherwise.
  EditRate->setText(constant && std::isfinite(RateOf()) ? FloatToStrG(RateOf()) : QString());
  SetRateControls(constant);
  FillOwnControls();
  // An empty grid keeps usable columns.
  Grid->SizeColumns({35, 60, 92});
  SetAxisMaxima();
  Chart->BottomAxis()->SetCaption(timeHeader);
  Chart->LeftAxis()->SetCaption(ValueHeader());
  Chart->Invalidate();
}

// Finite time and value update the point keyed to the row, or add a point and key the row to it.
// Otherwise, an existing point is deleted, and a row without a point changes nothing.
void TPageRateSeries::GridToList(int r) {
  TFilteredDatalist* s = Series();
  if (!s || r < 0) return;
  TDataGridModel& m = *Grid->Model();
  const double t = m.Value(r, 0), v = m.Value(r, 1);
  // Negative when the row's key matches no point of the series.
  const int p = s->IndexOfKey(m.Point(r));
  if (std::isfinite(t) && std::isfinite(v)) {
    if (p >= 0)
      s->SetXY(p, t, v);
    else
      m.SetPoint(r, s->PointKey(s->AddDatapoint(t, v)));
  } else if (p >= 0) {
    // The point goes; the row keeps its texts.
    s->Delete(p);
    m.SetPoint(r, 0);
  }
}

void TPageRateSeries::CellsChanged(int Top, int Bottom) {
  // Writes made by FillGrid itself are ignored.
  if (FFilling) return;
  TFilteredDatalist* s = Series();
  if (!s) return;
  TDataGridModel& m = *Grid->Model();
  for (int r = Top; r <= Bottom; ++r) GridToList(r);
  // Sorted and cleared of duplicate times once for the whole change.
  s->SortX();
  // When duplicates were removed, rows keyed to points that are gone forget their keys; kept holds
  // every key still in the series.
  if (s->DeleteDuplicates()) {
    std::unordered_set<TPointKey> kept;
    kept.reserve(size_t(s->Count()));
    for (int i = 0; i < s->Count(); ++i) kept.insert(s->PointKey(i));
    m.ForgetPoints([&](TPointKey p) { return !kept.count(p); });
  }
  SetAxisMaxima();
  RateChanged();
  Changed();
  Chart->Invalidate();
}

// After the series is emptied, FillGrid leaves only the 100 blank rows.
void TPageRateSeries::ClearAll() {
  if (!Series()) return;
  Series()->Clear();
  Changed();
  FillGrid();
}

// Constant mode draws one histogram step through the row (end, rate); variable mode draws the
// whole series matrix.
void TPageRateSeries::DrawChart(TCanvas* ACanvas) {
  TFilteredDatalist* s = Series();
  if (!s) return;
  const double rate = ShownConstantRate();
  if (std::isfinite(rate)) {
    // One step from the start of the test to the end of its records (to the
    // axis end without any).
    const double end = TestEndTime();
    TMtx M(1, 2);
    // Without records, the current bottom axis maximum serves as the step end.
    M(0, 0) = end > 0 ? end : Chart->BottomAxis()->Max();
    M(0, 1) = rate;
    Chart->DrawData(ACanvas, &M, 0, 1, 0, 0, Chart->BottomAxis(), Chart->LeftAxis(), false, dlHistogram, 2, msCircle,
                    5, clRed, clBlack, false, clBlack, false);
    return;
  }
  // The series as measured: no corrections, no flow list, no absolute values.
  s->RefreshMTX(nullptr, nullptr, false);
  const TMtx& M = s->MTX();
  // An empty series draws nothing.
  if (M.Rows() == 0) return;
  Chart->DrawData(ACanvas, &M, 0, 1, 0, M.Rows() - 1, Chart->BottomAxis(), Chart->LeftAxis(), true, dlHistogram, 2,
                  msCircle, 5, clRed, clBlack, false, clBlack, false);
}
