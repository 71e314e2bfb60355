/*
 * Runs the quick-check window: a chart with an inverted depth axis and a vertical depth slider.
 * The slider holds depth times DepthScale as an integer. Each value change refreshes the tool tip
 * and invalidates the chart. On release, the depth snaps to the step marks that start at FMin.
 * SetDepthRange retunes the slider and the snapping, and QuickCheck keeps a single window that is
 * remade after deletion.
 */
#include "dialogs/QuickCheckForm.h"

#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSlider>
#include <QToolTip>
#include <QVBoxLayout>

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

TQuickCheck::TQuickCheck(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint),
      ChartQC(new TVomkChart(this)),
      DepthBar(new QSlider(Qt::Vertical, this)),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)) {
  setObjectName(QStringLiteral("QuickCheck"));
  ChartQC->setObjectName(QStringLiteral("ChartQC"));
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  top->addWidget(ChartQC, 1);
  top->addWidget(DepthBar);
  lay->addLayout(top, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(Label1);
  bottom->addWidget(Label2, 1);
  lay->addLayout(bottom);

  ChartQC->TopAxis()->SetVisible(false);
  TVomkAxis* b = ChartQC->BottomAxis();
  b->SetShowCaption(true);
  b->CaptionFont().SetSize(9);
  b->SetLabelFormat(QStringLiteral("0.####"));
  b->Font().SetSize(8);
  b->SetSegmentCount(5);
  TVomkAxis* l = ChartQC->LeftAxis();
  l->SetInvert(true);  // depth grows downwards
  l->SetShowCaption(true);
  l->CaptionFont().SetSize(9);
  l->SetLabelFormat(QStringLiteral("0.###"));
  l->Font().SetSize(8);
  l->SetSegmentCount(5);
  ChartQC->SetMarginBottom(150);
  ChartQC->SetMarginLeft(150);
  ChartQC->SetLegendVisible(false);
  ChartQC->SetChartWidthAuto(true);
  ChartQC->SetChartHeightAuto(true);
  ChartQC->setFrameShape(QFrame::NoFrame);
  ChartQC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ChartQC->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // The slider starts in integer units: -3500 to 500, steps of 250, value -500.
  DepthBar->setRange(int(DepthMin * DepthScale), int(DepthMax * DepthScale));
  DepthBar->setSingleStep(int(DepthStep * DepthScale));
  DepthBar->setPageStep(int(DepthStep * DepthScale));
  DepthBar->setTickInterval(int(DepthStep * DepthScale));
  DepthBar->setTickPosition(QSlider::TicksLeft);
  DepthBar->setValue(int(DepthStart * DepthScale));
  {
    // The groove below the handle looks like the rest: a depth is no progress.
    QPalette pal = DepthBar->palette();
    pal.setColor(QPalette::Highlight, pal.color(QPalette::Window).darker(115));
    DepthBar->setPalette(pal);
  }
  // Every move, while dragging and when done, repaints the chart.
  connect(DepthBar, &QSlider::valueChanged, this, [this] { DepthMoved(); });
  // Snapping uses the current FMin and FStep, not the constants. If the snap moves the value,
  // valueChanged fires again and repaints.
  connect(DepthBar, &QSlider::sliderReleased, this, [this] { SetDepth(SnapDepth(Depth(), FMin, FStep)); });
  resize(600, 500);
  RetranslateUi();
}

double TQuickCheck::Depth() const { return double(DepthBar->value()) / DepthScale; }

// Rounding keeps tenths: -62.37 becomes -623.7, then -624, and Depth() then reads -62.4.
void TQuickCheck::SetDepth(double v) { DepthBar->setValue(int(std::lround(v * DepthScale))); }

QString TQuickCheck::DepthHint() const { return QString::asprintf("%.1f", Depth()); }

double TQuickCheck::SnapDepth(double v) { return SnapDepth(v, DepthMin, DepthStep); }

double TQuickCheck::SnapDepth(double v, double AMin, double AStep) {
  if (!(AStep > 0)) return v;
  // With AMin -350 and a step of 25, -58 gives (292/25 = 11.68) rounded to 12, so the mark is -50.
  // The gap of 8 is within SnapMargin 10, so -58 snaps to -50. -62 stays as it is, because its gap
  // is 12.
  const double mark = AMin + std::round((v - AMin) / AStep) * AStep;
  return std::abs(v - mark) <= SnapMargin ? mark : v;
}

void TQuickCheck::SetDepthRange(double AMin, double AMax, double AStep) {
  // An empty, reversed or non-finite range is ignored and leaves the slider as it was.
  if (!(AMax > AMin) || !std::isfinite(AMin) || !std::isfinite(AMax)) return;
  FMin = AMin;
  // A step of zero or less becomes a tenth of the span: 0 to 100 gives 10. The slider step is at
  // least one unit.
  FStep = AStep > 0 ? AStep : (AMax - AMin) / 10;
  const int step = std::max(1, int(std::lround(FStep * DepthScale)));
  // Changing the range can clamp the value. Blocked signals keep that from repainting here, so the
  // tool tip is refreshed directly.
  const QSignalBlocker b(DepthBar);
  DepthBar->setRange(int(std::lround(AMin * DepthScale)), int(std::lround(AMax * DepthScale)));
  DepthBar->setSingleStep(step);
  DepthBar->setPageStep(step);
  DepthBar->setTickInterval(step);
  DepthBar->setToolTip(DepthHint());
}

void TQuickCheck::DepthMoved() {
  DepthBar->setToolTip(DepthHint());
  // While dragging, the hint is shown at the slider's top-left corner so the depth can be read
  // live.
  if (DepthBar->isSliderDown())
    QToolTip::showText(DepthBar->mapToGlobal(QPoint(0, 0)), DepthHint(), DepthBar);
  ChartQC->Invalidate();
}

void TQuickCheck::RetranslateUi() { setWindowTitle(QStringLiteral("Quickcheck")); }

void TQuickCheck::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

TQuickCheck& QuickCheck() {
  // The QPointer turns null when the window is deleted, and the next call makes a new one. That
  // window has no parent.
  static QPointer<TQuickCheck> form;
  if (!form) form = new TQuickCheck();
  return *form;
}
