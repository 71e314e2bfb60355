/*
 * Shows one test's temperatures as an editable grid beside a chart: either the inlet/return series
 * or the reference series, chosen by two radio buttons. FillTemperatureGrid rebuilds the grid from
 * the series' matrix (refreshed by RefreshMTX) and ties each grid row to a series point by its
 * key. Edits come back through GridTemperaturesCellsChanged, which writes each changed row into
 * the series with GridTemperaturesToList, re-sorts, drops duplicates and recomputes the matrix.
 * FFilling is set during every refill so the model's change callbacks are ignored then. The chart
 * draws the matrix after its own drawing, and a click on it selects the grid row of a point near
 * the pointer.
 */
#include "mainwindow/PageTemperature.h"

#include "dialogs/NumberEdit.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "graphics/VomkChartTools.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ModelUi.h"
#include "model/PointerStyles.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/StatusList.h"
#include "platform/core/Colors.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_set>

namespace {

// The steps that RoundUpToSteps rounds the axis maxima up to in SetAxisMaxima.
constexpr double kAxisSteps[] = {1, 2, 3, 5, 7};

// Sets a flag for the lifetime of the guard, also when an exception leaves.
class TFlagGuard {
public:
  // The old value is restored rather than false, so a fill started inside another fill leaves the
  // flag set for the outer one.
  explicit TFlagGuard(bool& f) : F(f), Old(f) { F = true; }
  ~TFlagGuard() { F = Old; }

private:
  bool& F;
  bool Old;
};

// NaN never equals NaN, so two NaNs count as equal here; otherwise a point with a missing value
// could never be matched to its matrix row.
bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// "Zeit" with unit "s" becomes "Zeit [s]".
QString WithUnit(const QString& Text, const QString& Unit) { return Text + QStringLiteral(" [") + Unit + ']'; }

}  // namespace

TPageTemperature::TPageTemperature(TFormMain* AMain, QWidget* parent)
    : TTestPage(AMain, parent),
      GridTemperatures(new TDataGrid(this)),
      Chart(new TVomkChart(this)),
      EditStaticWL(new QLineEdit(this)),
      LblStaticWL(new QLabel(this)),
      LabeledEditWL(new QLineEdit(this)),
      LblWL(new QLabel(this)),
      EditRef1(new QLineEdit(this)),
      RBStdTemp(new QRadioButton(this)),
      RBRef1(new QRadioButton(this)),
      BtnFilter(new QToolButton(this)),
      LblPanel(new QLabel(this)) {
  setObjectName(QStringLiteral("TabSheetWL"));
  auto* side = new QWidget(this);
  auto* sideLay = new QVBoxLayout(side);
  sideLay->setContentsMargins(4, 4, 4, 4);
  LblPanel->setStyleSheet(QStringLiteral("font-weight: bold"));
  sideLay->addWidget(LblPanel);
  sideLay->addWidget(LblStaticWL);
  sideLay->addWidget(EditStaticWL);
  sideLay->addWidget(LblWL);
  sideLay->addWidget(LabeledEditWL);
  LblWL->setBuddy(LabeledEditWL);
  auto* choose = new QGridLayout();
  choose->addWidget(RBStdTemp, 0, 0, 1, 2);
  choose->addWidget(RBRef1, 1, 0);
  choose->addWidget(EditRef1, 1, 1);
  sideLay->addLayout(choose);
  // With MenuButtonPopup, the button's main part toggles the filter through clicked, and its arrow
  // opens the menu with the filter settings.
  auto* filterMenu = new QMenu(BtnFilter);
  QAction* filterSetup = filterMenu->addAction(QString());
  filterSetup->setObjectName(QStringLiteral("FilterSetup"));
  BtnFilter->setMenu(filterMenu);
  BtnFilter->setPopupMode(QToolButton::MenuButtonPopup);
  BtnFilter->setCheckable(true);
  sideLay->addWidget(BtnFilter);
  sideLay->addWidget(GridTemperatures, 1);
  // Inlet/return is the series shown first; the user field and its caption stay hidden.
  RBStdTemp->setChecked(true);
  LabeledEditWL->setVisible(false);
  LblWL->setVisible(false);

  FSide = side;
  FSplit = new QSplitter(this);
  FSplit->addWidget(side);
  FSplit->addWidget(Chart);
  FSplit->setStretchFactor(1, 1);
  // These are only initial sizes; FitSplit replaces them on each resize until the user drags the
  // divider.
  FSplit->setSizes({440, 960});
  connect(FSplit, &QSplitter::splitterMoved, this, [this] { FUserSplit = true; });
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(FSplit);
  // The units below the names keep the columns of short numbers narrow.
  GridTemperatures->Model()->SetUnitsOnOwnLine(true);

  GridTemperatures->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Sizing columns to their contents samples 200 rows, which bounds the cost on long series.
  GridTemperatures->horizontalHeader()->setResizeContentsPrecision(200);
  GridTemperatures->Model()->OnCellsChanged = [this](int t, int b) { GridTemperaturesCellsChanged(t, b); };
  GridTemperatures->OnClearAll = [this] { ClearAll(); };
  // Rows that the model refuses are reported in the status list, if there is one.
  GridTemperatures->Model()->OnRefused = [this](const std::vector<int>& rows) {
    if (StatusList) StatusList->Add(RefusedRowsText(rows));
  };
  GridTemperatures->Model()->OnRowAdded = [this] {
    if (FTest) Changed();
  };
  // The first three columns of rows inside the heating period turn dark red, the others black.
  // Heating runs after StartTime up to EndTime, or without end when EndTime is NaN. With StartTime
  // 10 and EndTime NaN, the row at t = 10 is black and the row at t = 11 is red. No test, a
  // non-finite time or a missing start gives the default colour.
  GridTemperatures->Model()->OnCellColor = [this](int r, int c) -> QColor {
    if (!FTest || c > 2) return {};
    const double t = GridTemperatures->Model()->Value(r, 0);
    const TTimePower& p = *FTest->HeatPower;
    if (!std::isfinite(t) || std::isnan(p.StartTime)) return {};
    const bool heating = t > p.StartTime && (std::isnan(p.EndTime) || t <= p.EndTime);
    return heating ? QColor(128, 0, 0) : QColor(Qt::black);
  };

  InitDataChartAxes(Chart);
  Chart->SetLegendVisible(true);
  Chart->SetLegendPosition(akBottom);
  Chart->SetChartWidthAuto(true);
  Chart->SetChartHeightAuto(true);
  // The measured curves are drawn after the chart has drawn its axes, by DrawChart.
  Chart->SetAfterDrawChart([this](QObject*, TCanvas* c) { DrawChart(c); });
  // A press on the chart's paint box goes to ChartClick with paint-box pixels.
  connect(Chart->findChild<TVomkPaintBox*>(), &TVomkPaintBox::MouseDown, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { ChartClick(x, y); });

  // Switching the series refills the grid and makes the filter button show that series' own filter
  // state.
  connect(RBStdTemp, &QRadioButton::clicked, this, [this] {
    FillTemperatureGrid();
    if (auto* s = SelectedTemperatures()) BtnFilter->setChecked(s->Filter()->Enabled);
  });
  connect(RBRef1, &QRadioButton::clicked, this, [this] {
    FillTemperatureGrid();
    if (auto* s = SelectedTemperatures()) BtnFilter->setChecked(s->Filter()->Enabled);
  });
  // Binds the ground temperature edit to TempU: it is active only with a test, and each write
  // marks the test changed.
  TNumberEditLink tempU;
  tempU.FieldName = [this] { return LblStaticWL->text(); };
  tempU.Active = [this] { return FTest != nullptr; };
  tempU.Stored = [this] { return FTest->Temperature->TempU; };
  tempU.Write = [this](double v) {
    FTest->Temperature->TempU = v;
    Changed();
  };
  ConnectNumberEdit(EditStaticWL, std::move(tempU));
  // The matrix columns are computed with TempU, so the grid is rebuilt once editing of that field
  // ends.
  connect(EditStaticWL, &QLineEdit::editingFinished, this, [this] { FillTemperatureGrid(); });
  // The reference series takes its name on every keystroke.
  connect(EditRef1, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (!FTest) return;
    FTest->Ref1->SetName(t);
    Changed();
  });
  connect(BtnFilter, &QToolButton::clicked, this, [this](bool down) { FilterClick(down); });
  connect(filterSetup, &QAction::triggered, this, [this] {
    auto* s = SelectedTemperatures();
    // Nothing changes unless the filter dialog reports an edit.
    if (!s || !s->Filter()->Edit()) return;
    Changed();
    FillTemperatureGrid();
  });
  Retranslate();
}

void TPageTemperature::Retranslate() {
  RBStdTemp->setText(InterfaceText("Vor-/Rücklauf", "Inlet/return"));
  RBRef1->setText(InterfaceText("Referenzmessung", "Reference measurement"));
  BtnFilter->setText(InterfaceText("Filtern", "Filter"));
  BtnFilter->menu()->actions().constFirst()->setText(InterfaceText("Filter einstellen...", "Filter settings..."));
  GridTemperatures->setToolTip(InterfaceText("Eingabe der Temperatur", "Enter the temperatures"));
  // Only the part before '|' becomes the tooltip, here "Click a point".
  Chart->setToolTip(InterfaceText("Punkt anklicken|um ihn in der Tabelle anzuzeigen",
                                  "Click a point|to show it in the table")
                        .section('|', 0, 0));
  // The captions carry the test's units, so they are set again only when a test is shown.
  if (FTest) InitTemperaturePage();
}

void TPageTemperature::SetTest(TDWQ* ATest) {
  FTest = ATest;
  // A null test leaves the controls as they were.
  if (FTest) InitTemperaturePage();
}

bool TPageTemperature::ShowsInletReturn() const { return RBStdTemp->isChecked(); }

// Null without a test; otherwise the radio button picks the inlet/return series or the reference
// series.
TTimeSingleTemperature* TPageTemperature::SelectedTemperatures() const {
  if (!FTest) return nullptr;
  if (RBStdTemp->isChecked()) return FTest->Temperature.get();
  return FTest->Ref1.get();
}

void TPageTemperature::InitTemperaturePage() {
  if (!FTest) return;
  Chart->BottomAxis()->SetCaption(WithUnit(InterfaceText("Zeit", "Time"), FTest->StrTime()));
  Chart->LeftAxis()->SetCaption(WithUnit(InterfaceText("Temperatur", "Temperature"), FTest->StrTemperature()));
  // Axis captions and the panel title take the test's time and temperature units.
  LblPanel->setText(WithUnit(InterfaceText("Temperaturmessungen", "Temperature measurements"), FTest->StrTemperature()));
  UpdateTemperaturesCtrl();
}

void TPageTemperature::AddDuplicateWarning() {
  if (StatusList)
    StatusList->Add(InterfaceText(
        "[Warnung] - Doppelte Messwertangaben zum gleichen Zeitpunkt wurde vom Programm ignoriert.",
        "[Warning] - Duplicate values at the same time were ignored by the program."));
}

void TPageTemperature::UpdateTemperaturesCtrl() {
  if (!FTest) return;
  LabeledEditWL->setText(FTest->Temperature->StrUser());
  // A missing ground temperature (NaN) shows as an empty field.
  EditStaticWL->setText(std::isfinite(FTest->Temperature->TempU) ? FloatToStrG(FTest->Temperature->TempU) : QString());
  EditRef1->setText(FTest->Ref1->Name());
  TTimeSingleTemperature* s = SelectedTemperatures();
  // The series is sorted by time and freed of duplicates before it is shown, so the grid rows come
  // in time order.
  s->SortX();
  if (s->DeleteDuplicates()) AddDuplicateWarning();
  BtnFilter->setChecked(s->Filter()->Enabled);
  FillTemperatureGrid();
}

void TPageTemperature::resizeEvent(QResizeEvent* e) {
  TTestPage::resizeEvent(e);
  FitSplit();
}

// Until the user places the divider, the grid gets the width its columns need
// to show whole, but never more than kGridShare of the page: the chart keeps
// the rest, and on a small window the grid scrolls rather than squeeze its
// columns or the chart.
void TPageTemperature::FitSplit() {
  // Example: a splitter 1404 wide with a handle of 4 gives total 1400, and the cap is 1400 * 45 /
  // 100 = 630. Columns needing 700 get 630 and the chart 770. Columns needing 500 get 500 and the
  // chart 900, unless the side panel's minimum width is larger.
  constexpr int kGridShare = 45;  // percent of the page at most
  if (FUserSplit || !FSplit) return;
  const int total = FSplit->width() - FSplit->handleWidth();
  // Before the page is laid out the width can be zero, and nothing is divided then.
  if (total <= 0) return;
  int need = 2 * GridTemperatures->frameWidth() + GridTemperatures->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < GridTemperatures->model()->columnCount(); ++c) need += GridTemperatures->columnWidth(c);
  const QMargins m = FSide->layout()->contentsMargins();
  need += m.left() + m.right();
  const int side = std::max(std::min(need, total * kGridShare / 100), FSide->minimumSizeHint().width());
  FSplit->setSizes({side, std::max(total - side, 0)});
}

void TPageTemperature::SetAxisMaxima() {
  TTimeSingleTemperature* s = SelectedTemperatures();
  // An empty series leaves the axis maxima as they were.
  if (!s || s->Count() == 0) return;
  Chart->BottomAxis()->SetMax(RoundUpToSteps(kAxisSteps, s->MaxX()));
  Chart->LeftAxis()->SetMax(RoundUpToSteps(kAxisSteps, s->MaxY()));
}

void TPageTemperature::FillTemperatureGrid() {
  TDataGridModel& m = *GridTemperatures->Model();
  // The model reports no change while it is filled, however the filling ends.
  TFlagGuard filling(FFilling);
  if (FTest) LblStaticWL->setText(WithUnit(InterfaceText("Temperatur des ungestörten Untergrundes",
                                                          "Undisturbed ground temperature"),
                                            FTest->StrTemperature()));
  TTimeSingleTemperature* s = SelectedTemperatures();
  // Without a test there is no series: the grid is emptied and the chart repaints with nothing to
  // draw.
  if (!s) {
    m.Setup({}, 0);
    Chart->Invalidate();
    return;
  }
  const QString t = FTest->StrTemperature();
  // Column 0 is the time. Inlet/return adds inlet and return temperatures followed by the computed
  // ΔT(ln), ΔT(lin), Q and Reynolds columns. The reference series has a single temperature column.
  // The third field is set on the time and temperature columns and cleared on the computed ones.
  std::vector<TGridColumn> cols;
  const QString hint2 = InterfaceText("Vorlauftemperatur", "Inlet temperature");
  cols.push_back({WithUnit(InterfaceText("Zeit", "Time"), FTest->StrTime()), QStringLiteral("0.####"), true,
                  InterfaceText("Zeit seit Versuchsbeginn", "Time since the start of the test")});
  const bool inlet = ShowsInletReturn();
  if (inlet) {
    // Power in watts is shown without decimals, other power units with up to three.
    const bool watt = FTest->Unit_Power == ctWatt;
    cols.push_back({WithUnit(InterfaceText("T (Vorlauf)", "T (inlet)"), t), QStringLiteral("0.####"), true, hint2});
    cols.push_back({WithUnit(InterfaceText("T (Rücklauf)", "T (return)"), t), QStringLiteral("0.####"), true,
                    InterfaceText("Rücklauftemperatur", "Return temperature")});
    cols.push_back({WithUnit(QStringLiteral("ΔT(ln)"), t), QStringLiteral("0.##"), false,
                    InterfaceText("Logarithmisch gemittelte Temperaturdifferenz zum Untergrund",
                                  "Logarithmic mean temperature difference to the ground")});
    cols.push_back({WithUnit(QStringLiteral("ΔT(lin)"), t), QStringLiteral("0.##"), false,
                    InterfaceText("Linear gemittelte Temperaturdifferenz zum Untergrund",
                                  "Linear mean temperature difference to the ground")});
    cols.push_back({WithUnit(QStringLiteral("Q"), FTest->StrPower()), watt ? QStringLiteral("0") : QStringLiteral("0.###"),
                    false, InterfaceText("Leistung unter Annahme einer gemittelten Durchflussrate",
                                         "Power at the mean flow rate")});
    cols.push_back({QStringLiteral("Reynolds"), QStringLiteral("0"), false,
                    InterfaceText("Reynolds-Zahl bei Rücklauftemperatur", "Reynolds number at the return temperature")});
  } else {
    cols.push_back({WithUnit(InterfaceText("Temperatur", "Temperature"), t), QStringLiteral("0.####"), true, hint2});
  }
  try {
    // The flow enters the computation only for inlet/return; the reference series gets none.
    s->RefreshMTX(FTest->GlobalCorrections(), inlet ? FTest->Flow.get() : nullptr, false);
  } catch (const EDwqError&) {
    // Without usable fluid data the derived power and Reynolds columns stay empty.
    s->RefreshMTX(FTest->GlobalCorrections(), nullptr, false);
  }
  const TMtx& M = s->MTX();
  const int rows = M.Rows();
  // The grid may have more columns than the matrix; those extra columns stay empty.
  const int nc = std::min(int(cols.size()), M.Cols());
  // The grid holds 100 empty rows beyond the data for new entries.
  m.Setup(cols, rows + 100);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < nc; ++c) m.SetValue(r, c, M(r, c));
  // Rows to points: both in time order, the matrix a subset when filtered.
  const int n = s->Count();
  // j only moves forward, so each point is linked at most once. Example: points at times 1, 2, 3
  // with 2 filtered out give matrix rows 1 and 3. Row 0 links point 0 and sets j to 1. Row 1 skips
  // point 1 and links point 2.
  int j = 0;
  for (int r = 0; r < rows && j < n; ++r) {
    int k = j;
    while (k < n && !(SameValue(s->X(k), M(r, 0)) && SameValue(s->Y(k), M(r, 1)))) ++k;
    if (k < n) {
      m.SetPoint(r, s->PointKey(k));
      j = k + 1;
    }
  }
  GridTemperatures->SizeColumns({35});
  // The column widths have just changed, so the split is fitted again.
  FitSplit();
  SetAxisMaxima();
  Chart->Invalidate();
}

void TPageTemperature::GridTemperaturesToList(int r) {
  if (r < 0) return;
  TTimeSingleTemperature* s = SelectedTemperatures();
  TDataGridModel& m = *GridTemperatures->Model();
  const bool inlet = ShowsInletReturn();
  // The return temperature counts as 0 for the reference series, so only time and temperature
  // decide whether that row is complete.
  const double t = m.Value(r, 0), y = m.Value(r, 1), yr = inlet ? m.Value(r, 2) : 0.0;
  // -1 when the row is tied to no point, for example a new row.
  const int p = s->IndexOfKey(m.Point(r));
  if (std::isfinite(t) && std::isfinite(y) && std::isfinite(yr)) {
    if (p >= 0) {
      if (inlet)
        s->SetXYYR(p, t, y, yr);
      else
        s->SetXY(p, t, y);
    } else {
      // In inlet/return mode the selected series is Temperature, so the point goes in with both
      // inlet and return values; the returned index gives the key that ties the row to the new
      // point.
      const int added = inlet ? FTest->Temperature->AddHeatDatapoint(t, y, yr) : s->AddDatapoint(t, y);
      m.SetPoint(r, s->PointKey(added));
    }
  } else if (p >= 0) {
    s->Delete(p);
    m.SetPoint(r, 0);
    for (int c = 2; c < m.DataColumns(); ++c) m.SetValue(r, c, NaN);
  }
  // The test is marked changed even when the row neither wrote nor removed a point.
  Changed();
}

void TPageTemperature::GridTemperaturesCellsChanged(int Top, int Bottom) {
  // Changes reported while the page fills the grid are not user edits.
  if (FFilling) return;
  TTimeSingleTemperature* s = SelectedTemperatures();
  if (!s) return;
  // An answer that is no number leaves the temperature missing and asks again.
  while (ShowsInletReturn() && std::isnan(FTest->Temperature->TempU)) {
    // The prompt starts with "0"; an answer that is not a number leaves TempU NaN, and the loop
    // asks again.
    QString answer = QStringLiteral("0");
    const QString prompt = InterfaceText("Bitte geben Sie die Temperatur des ungestörten Untergrunds [%s] an:",
                                         "Please enter a value for the undisturbed ground temperature [%s] first:")
                               .replace(QStringLiteral("%s"), FTest->StrTemperature());
    // Cancelling drops the whole edit; the cells keep their texts until the next refill.
    if (!ModelUi().InputQuery(InterfaceText("Untergrundtemperatur", "Ground temperature"), prompt, answer)) return;
    // The answer goes through the edit field, so the field shows it and it is parsed like a typed
    // value.
    EditStaticWL->setText(answer);
    EditStaticWLChange();
  }
  TDataGridModel& m = *GridTemperatures->Model();
  // Rows are written from top to bottom, one point each.
  for (int r = Top; r <= Bottom; ++r) GridTemperaturesToList(r);
  if (s->Count() > 0) {
    // An edit that keeps the times in order (the usual case) needs no sorting.
    bool sorted = true;
    for (int i = 1; i < s->Count() && sorted; ++i) sorted = s->X(i - 1) <= s->X(i);
    // A NaN time at index 0 also forces the sort, which covers a series of a single point.
    if (!sorted || std::isnan(s->X(0))) s->SortX();
    // Rows whose point was dropped as a duplicate lose their key, so a later edit of such a row
    // adds a point instead of addressing one that is gone.
    if (s->DeleteDuplicates()) {
      AddDuplicateWarning();
      std::unordered_set<TPointKey> kept;
      kept.reserve(size_t(s->Count()));
      for (int i = 0; i < s->Count(); ++i) kept.insert(s->PointKey(i));
      m.ForgetPoints([&](TPointKey p) { return !kept.count(p); });
    }
  }
  // The edited rows are repainted, which also updates their heating colours.
  emit m.dataChanged(m.index(Top, 0), m.index(Bottom, m.DataColumns()));
  // The matrix the chart draws is recomputed from the edited series.
  s->RefreshMTX(FTest->GlobalCorrections(), nullptr, false);
  SetAxisMaxima();
  Chart->Invalidate();
}

void TPageTemperature::EditStaticWLChange() {
  if (!FTest) return;
  double v;
  // Text that does not parse, or an infinite value, stores NaN.
  FTest->Temperature->TempU = TryStrToFloat(EditStaticWL->text().trimmed(), v) && std::isfinite(v) ? v : NaN;
  Changed();
}

void TPageTemperature::FilterClick(bool ADown) {
  TTimeSingleTemperature* s = SelectedTemperatures();
  if (!s) return;
  // The filter flag belongs to the series shown, and the grid is rebuilt from the filtered matrix.
  s->Filter()->Enabled = ADown;
  FillTemperatureGrid();
  Changed();
}

void TPageTemperature::ClearAll() {
  TTimeSingleTemperature* s = SelectedTemperatures();
  if (!s) return;
  s->Clear();
  Changed();
  FillTemperatureGrid();
}

void TPageTemperature::DrawChart(TCanvas* ACanvas) {
  TTimeSingleTemperature* s = SelectedTemperatures();
  if (!s || s->MTX().Rows() == 0) return;
  const TMtx& M = s->MTX();
  // Matrix column 1 is drawn in red; in inlet/return mode column 2 follows in blue with a legend
  // naming both.
  const int last = M.Rows() - 1;
  Chart->DrawData(ACanvas, &M, 0, 1, 0, last, Chart->BottomAxis(), Chart->LeftAxis(), true, dlLine, 2, msCircle, 8,
                  clRed, clRed, false, clRed, false);
  if (ShowsInletReturn() && M.Cols() > 2) {
    Chart->DrawData(ACanvas, &M, 0, 2, 0, last, Chart->BottomAxis(), Chart->LeftAxis(), true, dlLine, 2, msCircle,
                    8, clBlue, clBlue, false, clBlue, false);
    // The styles are built once and shared by every drawing of the legend.
    static const TPointerStyle inletStyle(clRed, 8, msCircle), returnStyle(clBlue, 8, msCircle);
    const TLegendItem items[] = {{InterfaceText("Vorlauf", "Inlet"), &inletStyle},
                                 {InterfaceText("Rücklauf", "Return"), &returnStyle}};
    Chart->DrawLegend(ACanvas, items, false, 1);
  }
}

bool TPageTemperature::ChartClick(int X, int Y) {
  TTimeSingleTemperature* s = SelectedTemperatures();
  if (!s) return false;
  TDblPoint at, mid, off;
  if (!Chart->MapMousePosReal(X, Y, Chart->BottomAxis(), Chart->LeftAxis(), at)) return false;
  // The tolerance: what 6 pixels span in values, around the chart's middle.
  QWidget* box = Chart->widget();
  const int cx = box->width() / 2, cy = box->height() / 2;
  Chart->MapMousePosReal(cx, cy, Chart->BottomAxis(), Chart->LeftAxis(), mid);
  Chart->MapMousePosReal(cx + 6, cy + 6, Chart->BottomAxis(), Chart->LeftAxis(), off);
  const double dx = std::abs(off.x - mid.x), dy = std::abs(off.y - mid.y);
  int col = 0;
  int idx;
  // Inlet/return searches both curves, and col reports which one was hit; the reference series has
  // only one curve.
  if (ShowsInletReturn())
    idx = FTest->Temperature->FindDataPoint(at.x - dx, at.y - dy, 2 * dx, 2 * dy, col);
  else
    idx = s->FindDataPoint(at.x - dx, at.y - dy, 2 * dx, 2 * dy);
  if (idx < 0) return false;
  const TDataGridModel& m = *GridTemperatures->Model();
  // If no grid row holds the point's key, the point's index is used as the row.
  int row = idx;
  for (int r = 0; r < m.rowCount(); ++r)
    if (m.Point(r) == s->PointKey(idx)) {
      row = r;
      break;
    }
  // In inlet/return mode col + 1 is the column of the curve hit; the reference series' temperature
  // is column 1.
  GridTemperatures->setCurrentIndex(m.index(row, ShowsInletReturn() ? col + 1 : 1));
  return true;
}
