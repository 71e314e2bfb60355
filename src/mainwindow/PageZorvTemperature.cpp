/*
 * Shows a test's temperature matrix in a read-only grid and charts one grid row or column of it,
 * and lets the user set the inlet and outlet offsets, the loop and average options and the heating
 * start and end from that grid. The grid has one row per location and one column per measuring
 * time. TZorvGridModel reads the test's Temperatures, Location and TimePoint directly, so every
 * fill resets it through SetTest. The page's SetTest and FillZorvGrid hand the test to the model,
 * size the columns and cache the maxima that later set the axis ranges. A selection change picks
 * DisplayWhat and the axis ranges, and the chart's after-draw callback then draws the selected row
 * or column. Every user edit writes straight into the TZorv and calls Changed.
 */
#include "mainwindow/PageZorvTemperature.h"

#include "dialogs/NumberEdit.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "graphics/VomkChartTools.h"
#include "mainwindow/mainscreen.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "model/ZorvObj.h"
#include "platform/core/Colors.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/ui/GridSizing.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// AxisMax uses these steps to round a temperature maximum up to a tidy axis maximum.
constexpr double kTemperatureSteps[] = {1, 1.5, 2, 3, 4, 5, 6, 7, 8};
// These steps round the elapsed time in hours for the bottom axis of a time curve.
constexpr double kHourSteps[] = {1, 1.5, 2, 2.4, 3, 4, 5, 6, 7, 8, 9};

constexpr TColor kCurveColor = 0x2222B2;   // firebrick
constexpr TColor kPointColor = 0x998877;   // light slate grey
constexpr TColor kOffsetColor = 0x4F4F2F;  // dark slate grey

// How many of the first and last rows decide the columns' widths. A wide grid
// samples fewer rows per column, so that sizing stays quick however many
// measuring times a test holds.
constexpr int kSizingRows = 100;
// SizeZorvColumns samples kSizingCells divided by the column count, clamped to this range. With 50
// columns the quotient is 200, so 100 rows are sampled. With 500 columns it is 20. With 5000
// columns the quotient is 2, which is raised to 4.
constexpr int kMinSizingRows = 4;
constexpr int kSizingCells = 10000;

// The largest value that is a number; NaN when there is none.
template <typename Range>
double MaxOfValid(const Range& AValues) {
  // Starting at minus infinity means any real number replaces it. NaN compares false and is
  // skipped, so {NaN, 3, 7} gives 7.
  double m = -std::numeric_limits<double>::infinity();
  for (double v : AValues)
    if (v > m) m = v;
  // With no value above minus infinity, for example when all are NaN, m is unchanged and NaN is
  // returned.
  return m == -std::numeric_limits<double>::infinity() ? NaN : m;
}

// An axis maximum from a largest value: rounded up to a step, 1 when the
// value gives no range (no value, none above 0).
double AxisMax(std::span<const double> ASteps, double AValue) {
  // A NaN or infinite value skips the rounding, and NaN then fails the test m > 0.
  const double m = std::isfinite(AValue) ? RoundUpToSteps(ASteps, AValue) : NaN;
  return m > 0 ? m : 1;
}

// The value that occurs most often in a list that is not empty; of equally
// frequent ones the smallest.
int MostCommon(std::vector<int> AValues) {
  // Sorting makes equal values adjacent, so the loop below only needs to count runs.
  std::sort(AValues.begin(), AValues.end());
  int best = AValues.front(), bestCount = 0;
  for (size_t i = 0; i < AValues.size();) {
    size_t j = i;
    while (j < AValues.size() && AValues[j] == AValues[i]) ++j;
    // Only a strictly longer run wins, so a tie keeps the earlier and therefore smaller value.
    // {30,20,30,20,40} sorts to {20,20,30,30,40}, and 20 wins with two.
    if (int(j - i) > bestCount) {
      best = AValues[i];
      bestCount = int(j - i);
    }
    i = j;
  }
  return best;
}

}  // namespace

// A selection of several cells in one column gives dwTemperatureLocation, which DrawZorvData
// charts with DrawZorvRow. Several cells in one row give dwTimeTemperature, drawn with
// DrawZorvColumn. A single cell keeps the current kind, and a block gives dwNothing.
TDisplayWhat DisplayForSelection(const TGridRect& ARect, TDisplayWhat ACurrent) {
  if (ARect.OneCell()) return ACurrent;
  if (ARect.OneColumn()) return dwTemperatureLocation;
  if (ARect.OneRow()) return dwTimeTemperature;
  return dwNothing;
}

// ---------------------------------------------------------------- grid model

void TZorvGridModel::SetTest(const TZorv* ATest) {
  // The reset tells views to drop all indexes and sizes before the new test's dimensions are used.
  beginResetModel();
  FTest = ATest;
  // The matrix decides the size; texts of headers beyond their vectors stay empty.
  FRows = ATest ? ATest->Temperatures.Rows() : 0;
  FCols = ATest ? ATest->Temperatures.Cols() : 0;
  endResetModel();
}

// This re-reads the column headers (the times) without a reset, so widths and the selection
// survive. Retranslate uses it.
void TZorvGridModel::TimeTextsChanged() {
  if (FCols > 0) emit headerDataChanged(Qt::Horizontal, 0, FCols - 1);
}

// A valid parent has no children; this keeps the model a flat table.
int TZorvGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TZorvGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FCols; }

// Rows and columns are 0-based here. FRows and FCols are the sizes cached at the last SetTest.
QString TZorvGridModel::CellText(int r, int c) const {
  // The live matrix bounds too: a view may ask once more before the next reset.
  if (!FTest || r < 0 || c < 0 || r >= std::min(FRows, FTest->Temperatures.Rows()) ||
      c >= std::min(FCols, FTest->Temperatures.Cols()))
    return {};
  // The value is formatted with the default QLocale.
  return FloatToStrG(FTest->Temperatures(r, c), 8, QLocale());
}

// Each row header shows its location with two decimals. A row beyond Location shows an empty
// header.
QString TZorvGridModel::LocationText(int r) const {
  if (!FTest || r < 0 || r >= int(FTest->Location.size())) return {};
  return FormatFloat(QStringLiteral("0.00"), FTest->Location[size_t(r)]);
}

// Each column header shows the measuring time of that column.
QString TZorvGridModel::TimeText(int c) const {
  if (!FTest || c < 0 || c >= int(FTest->TimePoint.size())) return {};
  const TDateTime t = FTest->TimePoint[size_t(c)];
  // A time that is no date shows nothing.
  return InterfaceDateLongTimeText(t);
}

// Only display texts are served; every other role returns an empty QVariant.
QVariant TZorvGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return CellText(index.row(), index.column());
}

// Other roles fall back to the base class, while display texts come from TimeText for columns and
// LocationText for rows.
QVariant TZorvGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
  return o == Qt::Horizontal ? TimeText(section) : LocationText(section);
}

// Cells can be selected but never edited, matching the view's NoEditTriggers.
Qt::ItemFlags TZorvGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------- page

TPageZorvTemperature::TPageZorvTemperature(TFormMain* AMain, QWidget* parent)
    : TTestPage(AMain, parent),
      LblDepthOfBorehole(new QLabel(this)),
      LblOffsetIn(new QLabel(this)),
      EdtOffsetIn(new QLineEdit(this)),
      LblOffsetOut(new QLabel(this)),
      EdtOffsetOut(new QLineEdit(this)),
      CBoxIsLoop(new QCheckBox(this)),
      CBoxUseAverage(new QCheckBox(this)),
      LblZorvMessungen(new QLabel(this)),
      LabeledEditZorvMessungen(new QLineEdit(this)),
      GridZorvTemp(new QTableView(this)),
      GridModel(new TZorvGridModel(this)),
      VomkChartZorvData(new TVomkChart(this)),
      PopupZorvGrid(new QMenu(this)) {
  setObjectName(QStringLiteral("TabSheetZorvTemp"));
  GridZorvTemp->setObjectName(QStringLiteral("GridZorvTemp"));
  EdtOffsetIn->setObjectName(QStringLiteral("EdtOffsetIn"));
  EdtOffsetOut->setObjectName(QStringLiteral("EdtOffsetOut"));
  CBoxIsLoop->setObjectName(QStringLiteral("CBoxIsLoop"));
  CBoxUseAverage->setObjectName(QStringLiteral("CBoxUseAverage"));
  LblDepthOfBorehole->setObjectName(QStringLiteral("LblDepthOfBorehole"));

  // The left half holds the offset and option fields above the grid, and the right half of the
  // splitter holds the chart.
  auto* side = new QWidget(this);
  auto* sideLay = new QVBoxLayout(side);
  sideLay->setContentsMargins(4, 4, 4, 4);
  auto* fields = new QGridLayout();
  fields->addWidget(LblOffsetIn, 0, 0);
  fields->addWidget(EdtOffsetIn, 0, 1);
  fields->addWidget(LblOffsetOut, 1, 0);
  fields->addWidget(EdtOffsetOut, 1, 1);
  fields->addWidget(CBoxIsLoop, 0, 2);
  fields->addWidget(CBoxUseAverage, 1, 2);
  fields->addWidget(LblZorvMessungen, 2, 0);
  fields->addWidget(LabeledEditZorvMessungen, 2, 1);
  fields->addWidget(LblDepthOfBorehole, 2, 2);
  // The empty fourth column takes all extra width, so the fields stay packed at the left.
  fields->setColumnStretch(3, 1);
  sideLay->addLayout(fields);
  sideLay->addWidget(GridZorvTemp, 1);
  // The user field takes its caption and visibility from the settings; it
  // shows no text of the test.
  LabeledEditZorvMessungen->setReadOnly(true);
  LabeledEditZorvMessungen->setVisible(false);
  LblZorvMessungen->setVisible(false);

  auto* split = new QSplitter(this);
  split->addWidget(side);
  split->addWidget(VomkChartZorvData);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  // Both panes start at equal width, and the equal stretch factors keep them even on resize.
  split->setSizes({700, 700});
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(split);

  GridZorvTemp->setModel(GridModel);
  // Contiguous selection allows one rectangle. Selection() merges all ranges into one bounding
  // rectangle anyway.
  GridZorvTemp->setSelectionMode(QAbstractItemView::ContiguousSelection);
  GridZorvTemp->setSelectionBehavior(QAbstractItemView::SelectItems);
  GridZorvTemp->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridZorvTemp->setWordWrap(false);
  // Sections keep the sizes they are given: no header measures its sections.
  GridZorvTemp->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  GridZorvTemp->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row is the font height plus 6 pixels, so large grids need no measuring per row.
  GridZorvTemp->verticalHeader()->setDefaultSectionSize(GridZorvTemp->fontMetrics().height() + 6);
  GridZorvTemp->setContextMenuPolicy(Qt::CustomContextMenu);
  // Each selection change recomputes the display kind and the axis ranges before redrawing.
  connect(GridZorvTemp->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { GridZorvTempSelectionChanged(); });

  // Each context action runs its command through Guarded.
  ActOffsetIn = PopupZorvGrid->addAction(QString(), this, [this] { Guarded([this] { AsOffsetIn(); }); });
  ActOffsetOut = PopupZorvGrid->addAction(QString(), this, [this] { Guarded([this] { AsOffsetOut(); }); });
  PopupZorvGrid->addSeparator();
  ActHeatStart = PopupZorvGrid->addAction(QString(), this, [this] { Guarded([this] { AsHeatingStart(); }); });
  ActHeatEnd = PopupZorvGrid->addAction(QString(), this, [this] { Guarded([this] { AsHeatingEnd(); }); });
  // The actions are enabled or disabled for the current selection just before the menu shows.
  connect(PopupZorvGrid, &QMenu::aboutToShow, this, [this] { PopupZorvGridPopup(); });
  connect(GridZorvTemp, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupZorvGrid->popup(GridZorvTemp->viewport()->mapToGlobal(pos)); });

  // Only the user's own changes write into the test.
  connect(CBoxIsLoop, &QCheckBox::clicked, this, [this] { CBoxIsLoopClick(); });
  connect(CBoxUseAverage, &QCheckBox::clicked, this, [this] { CBoxUseAverageClick(); });
  // This builds the link for one offset member of TZorv. The link is inactive without a TZorv, and
  // writing a value moves the depth label and marks the project changed.
  const auto offset = [this](QLabel* ALabel, double TZorv::*AOffset) {
    TNumberEditLink link;
    link.FieldName = [ALabel] { return ALabel->text(); };
    link.Active = [this] { return FZorv != nullptr; };
    link.Stored = [this, AOffset] { return FZorv->*AOffset; };
    link.Write = [this, AOffset](double v) {
      FZorv->*AOffset = v;
      UpdateDepthLabel();
      Changed();
    };
    return link;
  };
  ConnectNumberEdit(EdtOffsetIn, offset(LblOffsetIn, &TZorv::OffsetIn));
  ConnectNumberEdit(EdtOffsetOut, offset(LblOffsetOut, &TZorv::OffsetOut));
  // The link's writer does not redraw the chart, so finishing an edit redraws it to move the
  // offset lines.
  connect(EdtOffsetIn, &QLineEdit::editingFinished, this, [this] { VomkChartZorvData->Invalidate(); });
  connect(EdtOffsetOut, &QLineEdit::editingFinished, this, [this] { VomkChartZorvData->Invalidate(); });

  InitZorvDataChart();
  Retranslate();
}

// Removing the after-draw callback means a late paint no longer calls DrawZorvData.
TPageZorvTemperature::~TPageZorvTemperature() {
  // The chart may paint once more while the page goes; it then finds no test.
  VomkChartZorvData->SetAfterDrawChart(nullptr);
  FZorv = nullptr;
  FTest = nullptr;
}

// The chart only draws axes itself. All curves, points and offset lines come from DrawZorvData in
// the after-draw callback.
void TPageZorvTemperature::InitZorvDataChart() {
  TVomkChart* c = VomkChartZorvData;
  InitDataChartAxes(c);
  c->SetLegendVisible(false);
  c->SetChartWidthAuto(true);
  c->SetChartHeightAuto(true);
  c->SetAfterDrawChart([this](QObject*, TCanvas* ACanvas) { DrawZorvData(ACanvas); });
}

// The actions already exist here because the constructor creates them before it calls Retranslate.
void TPageZorvTemperature::Retranslate() {
  LblOffsetIn->setText(InterfaceText("Offset Eingang (Location=GOK)", "Offset inlet (location = ground level)"));
  LblOffsetOut->setText(InterfaceText("Offset Ausgang (Location=GOK)", "Offset outlet (location = ground level)"));
  CBoxIsLoop->setText(InterfaceText("Schleife", "Loop"));
  CBoxUseAverage->setText(InterfaceText("Mittelwert verwenden", "Use the average"));
  ActOffsetIn->setText(InterfaceText("als Offset Eingang", "as offset inlet"));
  ActOffsetOut->setText(InterfaceText("als Offset Ausgang", "as offset outlet"));
  ActHeatStart->setText(InterfaceText("als Beginn der Heizphase", "as start of heating"));
  ActHeatEnd->setText(InterfaceText("als Ende der Heizphase", "as end of heating"));
  SetAxisCaptions();
  // Refilling the controls rebuilds the depth label text in the new language.
  if (FZorv) InitZorvPage();
  if (GridModel->Test()) {
    GridModel->TimeTextsChanged();
    SizeZorvColumns();
  }
  VomkChartZorvData->Invalidate();
}

// Axis captions follow DisplayWhat. dwNothing and any other kind get the generic depth and
// temperature captions.
void TPageZorvTemperature::SetAxisCaptions() {
  TVomkAxis* b = VomkChartZorvData->BottomAxis();
  TVomkAxis* l = VomkChartZorvData->LeftAxis();
  const QString temperature = InterfaceText("Temperatur °C", "Temperature °C");
  switch (DisplayWhat) {
    case dwTemperatureLocation:
      l->SetCaption(InterfaceText("Location", "Location"));
      b->SetCaption(temperature);
      break;
    case dwTimeTemperature:
      l->SetCaption(temperature);
      b->SetCaption(InterfaceText("Zeit seit Beginn der Messungen [h]", "Time since the start of the measurements [h]"));
      break;
    default:
      l->SetCaption(InterfaceText("Tiefe", "Depth"));
      b->SetCaption(InterfaceText("Temperatur", "Temperature"));
      break;
  }
}

// A test that is not a TZorv clears the page. FZorv is then null as well, so every handler returns
// early.
void TPageZorvTemperature::SetTest(TDWQ* ATest) {
  FTest = ATest;
  FZorv = dynamic_cast<TZorv*>(ATest);
  if (!FZorv) {
    // Nothing of a test that may go is kept.
    FTest = nullptr;
    GridModel->SetTest(nullptr);
    VomkChartZorvData->Invalidate();
    return;
  }
  InitZorvPage();
  FillZorvGrid();
}

// Only the grid, maxima and chart are refreshed here. The offset fields and checkboxes keep their
// texts.
void TPageZorvTemperature::RefreshPage() {
  if (FZorv) FillZorvGrid();
}

// A loop is the opposite of SingleEnded. The outlet offset and the averaging option are enabled
// only for a loop.
void TPageZorvTemperature::InitZorvPage() {
  if (!FZorv) return;
  // Filling the controls writes nothing back: their handlers follow only the
  // user's clicks and typing.
  CBoxIsLoop->setChecked(!FZorv->SingleEnded);
  CBoxUseAverage->setChecked(FZorv->UseAverage);
  EdtOffsetIn->setText(FloatToStrG(FZorv->OffsetIn));
  EdtOffsetOut->setText(FloatToStrG(FZorv->OffsetOut));
  EdtOffsetOut->setEnabled(!FZorv->SingleEnded);
  CBoxUseAverage->setEnabled(!FZorv->SingleEnded);
  if (WaterlevelField) WaterlevelField->SetGUI(LabeledEditZorvMessungen, LblZorvMessungen);
  UpdateDepthLabel();
}

// A depth that is NaN or infinite, or a missing test, leaves the label empty.
void TPageZorvTemperature::UpdateDepthLabel() {
  const double d = FZorv ? FZorv->DepthOfBorehole() : NaN;
  if (!std::isfinite(d)) {
    LblDepthOfBorehole->clear();
    return;
  }
  // The depth is shown with one decimal and the test's length-map unit.
  LblDepthOfBorehole->setText(InterfaceText("Max. Tiefe: %1 [%2]", "Max. depth: %1 [%2]")
                                  .arg(FormatFloat(QStringLiteral("0.0"), d), FZorv->StrLengthMap()));
}

// An empty matrix hides the grid and unsets the model. DrawZorvData then finds GridModel->Test()
// differing from FZorv and draws nothing.
void TPageZorvTemperature::FillZorvGrid() {
  if (!FZorv || FZorv->Temperatures.Rows() == 0 || FZorv->Temperatures.Cols() == 0) {
    GridModel->SetTest(nullptr);
    GridZorvTemp->setVisible(false);
    VomkChartZorvData->Invalidate();
    return;
  }
  GridZorvTemp->setVisible(true);
  {
    const TWaitCursor wait;
    GridModel->SetTest(FZorv);
    // A new model forgets the widths: every fill sizes the columns afresh.
    SizeZorvColumns();
  }
  // These maxima are kept for the axis ranges set in GridZorvTempSelectionChanged.
  maxlocation = MaxOfValid(FZorv->Location);
  maxtemperatues = MaxOfValid(FZorv->Temperatures.Values());
  // The difference is a TDateTime span in days; GridZorvTempSelectionChanged multiplies it by 24
  // to get hours.
  if (FZorv->TimePoint.size() >= 2) elapsedtime = FZorv->TimePoint.back() - FZorv->TimePoint.front();
  // New locations (an import) move the borehole's depth.
  UpdateDepthLabel();
  VomkChartZorvData->Invalidate();
}

// Widths come from a sample of rows, so sizing cost stays bounded for long tests.
void TPageZorvTemperature::SizeZorvColumns() {
  const int cols = GridModel->columnCount();
  if (GridModel->rowCount() == 0 || cols == 0) return;
  const TWaitCursor wait;
  const std::vector<int> sample =
      SizingRows(GridModel->rowCount(), std::clamp(kSizingCells / cols, kMinSizingRows, kSizingRows));
  const std::vector<int> widths = ColumnTextWidths(*GridZorvTemp, sample, 4);
  QHeaderView* head = GridZorvTemp->horizontalHeader();
  // Repainting is suspended while many sections change size, and turned back on at the end.
  GridZorvTemp->setUpdatesEnabled(false);
  // Most columns need the same width: it becomes the default of all, and only
  // the others are resized one by one.
  const int common = MostCommon(widths);
  // For widths {60,60,60,72} the default becomes 60, and only the last column is resized.
  head->setDefaultSectionSize(common);
  for (int c = 0; c < cols; ++c)
    if (widths[size_t(c)] != common) head->resizeSection(c, widths[size_t(c)]);
  // The row header is made wide enough for the sampled location texts.
  GridZorvTemp->verticalHeader()->setMinimumWidth(RowHeaderTextWidth(*GridZorvTemp, sample, 4));
  GridZorvTemp->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- selection

TGridRect TPageZorvTemperature::Selection() const {
  // Qt's 0-based ranges become a 1-based TGridRect. The selected cells rows 2 to 4 of column 0
  // give Left 1, Top 3, Right 1, Bottom 5.
  TGridRect r;
  const QItemSelection sel = GridZorvTemp->selectionModel()->selection();
  for (const QItemSelectionRange& range : sel) {
    if (!range.isValid()) continue;
    if (r.Empty()) {
      // The first valid range sets the rectangle, and later ranges only widen it.
      r = {range.left() + 1, range.top() + 1, range.right() + 1, range.bottom() + 1};
      continue;
    }
    r.Left = std::min(r.Left, range.left() + 1);
    r.Top = std::min(r.Top, range.top() + 1);
    r.Right = std::max(r.Right, range.right() + 1);
    r.Bottom = std::max(r.Bottom, range.bottom() + 1);
  }
  return r;
}

// This is the reverse of Selection(): 1-based TGridRect corners become 0-based model indexes.
void TPageZorvTemperature::Select(const TGridRect& ARect) {
  QItemSelectionModel* s = GridZorvTemp->selectionModel();
  if (ARect.Empty()) {
    s->clearSelection();
    return;
  }
  const QModelIndex tl = GridModel->index(ARect.Top - 1, ARect.Left - 1);
  const QModelIndex br = GridModel->index(ARect.Bottom - 1, ARect.Right - 1);
  // The current index moves to the top-left corner without touching the selection, and the next
  // line then replaces the selection.
  s->setCurrentIndex(tl, QItemSelectionModel::NoUpdate);
  s->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
}

// Axis ranges change only for a selection of several cells in one column or one row. A single cell
// or a block keeps the previous ranges.
void TPageZorvTemperature::GridZorvTempSelectionChanged() {
  const TGridRect sel = Selection();
  DisplayWhat = DisplayForSelection(sel, DisplayWhat);
  TVomkAxis* l = VomkChartZorvData->LeftAxis();
  TVomkAxis* b = VomkChartZorvData->BottomAxis();
  // A column selection shows temperature on the bottom axis against location on the left axis,
  // from 0 to the largest location, or 1 when there is none above 0.
  if (!sel.OneCell() && sel.OneColumn()) {
    l->SetMin(0);
    l->SetMax(std::isfinite(maxlocation) && maxlocation > 0 ? maxlocation : 1);
    l->SetInvert(false);
    b->SetMin(0);
    b->SetMax(AxisMax(kTemperatureSteps, maxtemperatues));
  } else if (!sel.OneCell() && sel.OneRow()) {
    l->SetMin(0);
    l->SetMax(AxisMax(kTemperatureSteps, maxtemperatues));
    l->SetInvert(true);
    b->SetMin(0);
    // An elapsed time of 0.5 days gives 12 hours, which AxisMax rounds up on kHourSteps.
    b->SetMax(AxisMax(kHourSteps, elapsedtime * 24));
  }
  SetAxisCaptions();
  VomkChartZorvData->Invalidate();
}

// ---------------------------------------------------------------- chart

void TPageZorvTemperature::DrawZorvData(TCanvas* ACanvas) {
  // The chart may paint before a fill or after a test change, so the model must show this very
  // test.
  if (!FZorv || !ACanvas || GridModel->Test() != FZorv) return;
  // The grid and the matrix agree after every fill; a matrix changed since
  // draws nothing until the grid is filled again.
  if (GridModel->rowCount() != FZorv->Temperatures.Rows() || GridModel->columnCount() != FZorv->Temperatures.Cols())
    return;
  // Grids with fewer than three rows or columns are not charted.
  if (GridModel->rowCount() < 3 || GridModel->columnCount() < 3) return;
  const TGridRect sel = Selection();
  // A block selection draws nothing, and so does an empty one if it is neither one row nor one
  // column.
  if (!sel.OneColumn() && !sel.OneRow()) return;
  if (DisplayWhat == dwTimeTemperature)
    DrawZorvColumn(ACanvas, sel);
  else if (DisplayWhat == dwTemperatureLocation)
    DrawZorvRow(ACanvas, sel);
}

// This draws one grid row: that location's temperature over the hours since the first measuring
// time.
void TPageZorvTemperature::DrawZorvColumn(TCanvas* ACanvas, const TGridRect& ASel) {
  // Only a selection within a single row is drawn; Top is 1-based.
  if (ASel.Top < 1 || ASel.Top != ASel.Bottom) return;
  const int row = ASel.Top - 1;
  const TZorv& z = *FZorv;
  // The count is limited by both the grid and TimePoint, so a shorter time vector cannot be read
  // past its end.
  const int n = std::min(GridModel->columnCount(), int(z.TimePoint.size()));
  if (n == 0) return;
  TMtx m(n, 2);
  for (int j = 0; j < n; ++j) {
    // Hours count from the first time point, not from the test's Date. Time points 08:00 and 10:30
    // give 0 and 2.5.
    m(j, 0) = (z.TimePoint[size_t(j)] - z.TimePoint[0]) * 24;
    m(j, 1) = z.Temperatures(row, j);
  }
  TVomkChart* c = VomkChartZorvData;
  c->DrawData(ACanvas, &m, 0, 1, 0, n - 1, c->BottomAxis(), c->LeftAxis(), false, dlLine, 2, msCircle, 0, kCurveColor,
              kCurveColor, false, kCurveColor, false);
  // When one cell is selected, its point is drawn enlarged over the curve if both coordinates are
  // finite.
  const int col = ASel.Left - 1;
  if (ASel.Left == ASel.Right && col >= 0 && col < n) {
    const TDblPoint p[] = {{m(col, 0), m(col, 1)}};
    if (std::isfinite(p[0].x) && std::isfinite(p[0].y))
      c->DrawData(ACanvas, p, c->BottomAxis(), c->LeftAxis(), true, dlNone, 1, msCircle, 12, kPointColor,
                  kPointColor, false, 0);
  }
}

// This draws one grid column: the temperature at every location at that measuring time, with
// temperature across and location up.
void TPageZorvTemperature::DrawZorvRow(TCanvas* ACanvas, const TGridRect& ASel) {
  const int col = ASel.Left - 1;
  const TZorv& z = *FZorv;
  const int n = std::min(GridModel->rowCount(), int(z.Location.size()));
  // The count is limited by both the grid and Location. A column outside the grid draws nothing.
  if (col < 0 || col >= GridModel->columnCount() || n == 0) return;
  TMtx m(n, 2);
  for (int i = 0; i < n; ++i) {
    m(i, 0) = z.Temperatures(i, col);
    m(i, 1) = z.Location[size_t(i)];
  }
  TVomkChart* c = VomkChartZorvData;
  c->DrawData(ACanvas, &m, 0, 1, 0, n - 1, c->BottomAxis(), c->LeftAxis(), false, dlLine, 2, msCircle, 0, kCurveColor,
              kCurveColor, false, kCurveColor, false);
  // Offset lines span the bottom axis's whole current range at the offset's location.
  const double xmin = c->BottomAxis()->Min(), xmax = c->BottomAxis()->Max();
  // Offsets that are missing (NaN) fail the comparison and draw no line.
  if (z.OffsetIn > 0)
    c->DrawLine(ACanvas, xmin, z.OffsetIn, xmax, z.OffsetIn, c->BottomAxis(), c->LeftAxis(), TPenStyle::psDash, 3,
                kOffsetColor);
  // A single-ended test shows no outlet line, even if an outlet offset is stored.
  if (!z.SingleEnded && z.OffsetOut > 0)
    c->DrawLine(ACanvas, xmin, z.OffsetOut, xmax, z.OffsetOut, c->BottomAxis(), c->LeftAxis(), TPenStyle::psDash, 3,
                kOffsetColor);
  const int row = ASel.Top - 1;
  if (ASel.Top == ASel.Bottom && row >= 0 && row < n) {
    const TDblPoint p[] = {{m(row, 0), m(row, 1)}};
    if (std::isfinite(p[0].x) && std::isfinite(p[0].y))
      c->DrawData(ACanvas, p, c->BottomAxis(), c->LeftAxis(), true, dlNone, 1, msCircle, 12, kPointColor,
                  kPointColor, false, 0);
  }
}

// ---------------------------------------------------------------- user changes

void TPageZorvTemperature::CBoxIsLoopClick() {
  // This writes only on the user's click; setChecked in InitZorvPage does not emit clicked.
  if (!FZorv) return;
  // A checked loop box means the test is not single-ended.
  FZorv->SingleEnded = !CBoxIsLoop->isChecked();
  EdtOffsetOut->setEnabled(CBoxIsLoop->isChecked());
  CBoxUseAverage->setEnabled(CBoxIsLoop->isChecked());
  UpdateDepthLabel();
  Changed();
  // The outlet offset line belongs to a loop only.
  VomkChartZorvData->Invalidate();
}

void TPageZorvTemperature::CBoxUseAverageClick() {
  if (!FZorv) return;
  FZorv->UseAverage = CBoxUseAverage->isChecked();
  Changed();
}

// An offset takes a location, so it needs a single row. A heating time takes a measuring time, so
// it needs a single column.
void TPageZorvTemperature::PopupZorvGridPopup() {
  const TGridRect sel = Selection();
  const bool grid = FZorv && GridModel->Test() == FZorv;
  ActOffsetIn->setEnabled(grid && sel.OneRow());
  // An outlet offset can only be taken for a loop.
  ActOffsetOut->setEnabled(grid && sel.OneRow() && CBoxIsLoop->isChecked());
  ActHeatStart->setEnabled(grid && sel.OneColumn());
  ActHeatEnd->setEnabled(grid && sel.OneColumn());
}

void TPageZorvTemperature::AsOffsetIn() { TakeOffset(false); }

void TPageZorvTemperature::AsOffsetOut() { TakeOffset(true); }

// This stores the selected row's location as the inlet or outlet offset and shows it in the
// matching field.
void TPageZorvTemperature::TakeOffset(bool AOut) {
  const TGridRect sel = Selection();
  // Rows beyond Location are refused, because the grid's row count comes from the matrix, not from
  // Location.
  if (!FZorv || !sel.OneRow() || sel.Top - 1 >= int(FZorv->Location.size())) return;
  if (AOut && !CBoxIsLoop->isChecked()) return;
  double& offset = AOut ? FZorv->OffsetOut : FZorv->OffsetIn;
  // Top is 1-based, so row Top - 1 of Location is read.
  offset = FZorv->Location[size_t(sel.Top - 1)];
  (AOut ? EdtOffsetOut : EdtOffsetIn)->setText(FloatToStrG(offset));
  Changed();
  UpdateDepthLabel();
  VomkChartZorvData->Invalidate();
}

// ACol is 1-based, like TGridRect. This counts from the test's Date rather than from the first
// time point.
double TPageZorvTemperature::TimeSinceTestStart(int ACol) const {
  if (!FZorv || ACol < 1 || ACol > int(FZorv->TimePoint.size())) return NaN;
  // Whole milliseconds, so that 10:30 after 08:00 is 9000 s exactly.
  const double seconds = std::nearbyint((FZorv->TimePoint[size_t(ACol - 1)] - FZorv->Date) * MSecsPerDay) / 1000;
  // The seconds are converted into the test's time unit Unit_T.
  return Convert(seconds, ctSecond, FZorv->Unit_T);
}

void TPageZorvTemperature::AsHeatingStart() { TakeHeatingTime(false); }

void TPageZorvTemperature::AsHeatingEnd() { TakeHeatingTime(true); }

// This stores the selected column's time since the test start as the heating power's start or end
// time.
void TPageZorvTemperature::TakeHeatingTime(bool AEnd) {
  const TGridRect sel = Selection();
  // Anything but a single column gives NaN, and nothing is written.
  const double t = sel.OneColumn() ? TimeSinceTestStart(sel.Left) : NaN;
  if (!FZorv || std::isnan(t)) return;
  (AEnd ? FZorv->HeatPower->EndTime : FZorv->HeatPower->StartTime) = t;
  Changed();
}
