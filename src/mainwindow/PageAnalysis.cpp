/*
 * Builds and drives the analysis page: a form with the active analysis's text fields, a triple
 * chart (temperature, flow and power panels) and a stack of result panes, one per analysis type.
 * The analysis shown is always the active test's active analysis. SetGUIAnalysis fills the fields
 * and calls SetAnalysisControls, which loads or defaults the chart layout, picks the pane and
 * scales the axes, all under FFilling so that edit handlers ignore the echoes. Edits write
 * straight into the analysis and mark the project changed. Fits run on a worker thread behind a
 * modal progress window, and while one runs the commands that could change or delete the analysis
 * stay disabled.
 */
#include "mainwindow/PageAnalysis.h"

#include "dialogs/DeleteForm.h"
#include "dialogs/FitDataProgress.h"
#include "dialogs/NumberEdit.h"
#include "mainwindow/DataGrid.h"
#include "graphics/VomkChart.h"
#include "graphics/VomkChartTools.h"
#include "mainwindow/mainscreen.h"
#include "mainwindow/AnalysisAppearanceBar.h"
#include "mainwindow/AnalysisPropertyBar.h"
#include "model/AnalysisFit.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ModelUi.h"
#include "model/Units.h"
#include "platform/core/ConvUtils.h"
#include "model/PointerStyles.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/StatusList.h"
#include "model/WellObj.h"
#include "model/ZorvObj.h"
#include "platform/core/BinStream.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/ui/DatePickers.h"

#include <QAction>
#include <QBuffer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QDateEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Step values handed to RoundUpToSteps for automatic axis maxima and to ConstantValueRange for the
// headroom above a constant flow.
const double AxisSteps[] = {1, 2, 3, 5, 7};

// A slider position: the value rounded (halves to even), held within what a
// slider can take; a missing value puts the slider at 0.
int SliderPosition(double v) {
  if (std::isnan(v)) return 0;
  // Clamping before RoundInt keeps large values and infinities from overflowing the int
  // conversion; +inf lands on INT_MAX, -inf on INT_MIN.
  return RoundInt(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// A non-finite value (NaN stands for a missing one) shows as an empty text, so labels and fields
// stay blank instead of showing "nan".
QString Fmt(const QString& mask, double v) { return std::isfinite(v) ? FormatFloat(mask, v) : QString(); }
// Overload for literal masks; converts them as Latin-1.
QString Fmt(const char* mask, double v) { return Fmt(QString::fromLatin1(mask), v); }

// The rate of the test's flow when it is constant and given; NaN otherwise.
double ConstantFlowRate(const TAnalysis* A) {
  // Only a TDWQ test has a flow. Any other kind of test, or a null test (dynamic_cast of null
  // gives null), yields NaN; A itself must not be null.
  const TDWQ* d = dynamic_cast<const TDWQ*>(A->Test);
  return d && d->Flow && d->Flow->Constant && std::isfinite(d->Flow->ConstantRate) ? d->Flow->ConstantRate : NaN;
}

// The latest time of the series a documentation draws over the test's time
// axis; AFallback when none has rows.
double LatestTime(const TAnalysis& A, double AFallback) {
  // NaN means no end found yet, so the first finite end is taken as it is and later ones only
  // raise it.
  double end = NaN;
  // Only each matrix's last row is read, so the latest time is taken to be in the final row of
  // column 0; empty matrices and non-finite last times are skipped.
  for (const TMtx* m : {&A.MtxTIn(), &A.MtxPower(), &A.MtxPowerCalc(), &A.MtxRef1(), &A.MtxRef2()})
    if (m->Rows() > 0 && m->Cols() > 0 && std::isfinite((*m)(m->Rows() - 1, 0)))
      end = std::isnan(end) ? (*m)(m->Rows() - 1, 0) : std::max(end, (*m)(m->Rows() - 1, 0));
  return std::isnan(end) ? AFallback : end;
}

// The navigation list's task items carry their command here.
constexpr int kTaskRole = Qt::UserRole + 1;

// Analysis items keep the analysis's address under Qt::UserRole. The task items and their group
// have nothing there, and a QVariant without a value converts to 0, so for them this gives null.
TAnalysis* ItemAnalysis(QTreeWidgetItem* AItem) {
  return AItem ? reinterpret_cast<TAnalysis*>(AItem->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

}  // namespace

// Rounds down to a 1-2-5 value of the same decade. For 37, mag is 10 and the candidates are 10,
// 20, 50 and 100; 10 and 20 fit, so the result is 20. The 1e-12 tolerance lets a value that
// floating error puts just below a step still take that step. Zero and non-finite values give 0.
double NiceFloor(double x) {
  if (!std::isfinite(x) || x == 0) return 0;
  const double mag = std::pow(10.0, std::floor(std::log10(std::fabs(x))));
  static const double up[] = {1, 2, 5, 10};
  if (x > 0) {
    double best = mag;
    for (double f : up)
      if (f * mag <= x * (1 + 1e-12)) best = f * mag;
    return best;
  }
  // Below zero: the smallest 1-2-5 magnitude that reaches at least |x|.
  for (double f : up)
    if (f * mag >= -x * (1 - 1e-12)) return -f * mag;
  // Fallback when no 1-2-5 multiple reached |x|: the next decade.
  return -10 * mag;
}

double AutoAxisMin(double AMin, double AMax) {
  // A minimum that lies within a thousandth of the range of zero (a
  // temperature difference that starts at −0.007 K on a 50 K axis) starts the
  // axis at zero: the data it leaves out lie within a pixel of the axis, and the
  // labels stay on round values.
  if (std::isfinite(AMin) && std::isfinite(AMax) && AMax > 0 && std::fabs(AMin) <= 1e-3 * AMax) return 0;
  // Otherwise the minimum rounds down to a 1-2-5 value: 12.3 on a 50 K axis lies above 0.05 and
  // gives NiceFloor(12.3) = 10.
  return NiceFloor(AMin);
}

// Retranslate runs last because it sets the texts of the widgets made by BuildUi and of the
// actions made by BuildActions, so both must exist by then.
TPageAnalysis::TPageAnalysis(TFormMain* AMain, QWidget* parent)
    : TMainPage(AMain, parent), FOptControl(std::make_unique<TOptControl>()) {
  BuildUi();
  BuildPropertyBar();
  BuildActions();
  BuildDepthUi();
  Retranslate();
}

// The quick check is closed and any running fit is stopped and waited for before the members go,
// so no worker or progress window uses FOptControl after it is freed.
TPageAnalysis::~TPageAnalysis() {
  CloseQuickCheck();
  AbandonFits();
}

namespace {
// Cancels a running worker, waits for it and deletes it with the termination
// still queued for it: that would read the page's control after the page.
template <class TThread>
void Abandon(QPointer<TThread>& AThread, TOptControl& AControl) {
  // A null pointer (no worker, or one already deleted) needs nothing.
  if (!AThread) return;
  // The shared control carries the stop request to the worker; wait() below blocks until its run
  // has returned.
  AControl.Cancel = true;
  // The callback is cleared first, so the worker's end does not reach back into a page that is
  // being torn down.
  AThread->OnTerminate = nullptr;
  AThread->wait();
  // The worker is deleted here by hand instead of through its queued termination.
  delete AThread.data();
}
}  // namespace

void TPageAnalysis::AbandonFits() {
  // Both workers go through Abandon; the one that is not running is skipped there.
  if (!FitRunning()) return;
  Abandon(FFitting, *FOptControl);
  Abandon(FFittingZorv, *FOptControl);
  // The progress window outlives the page: it closes and lets go of the control.
  FormFitData().FitFinished();
  FormFitData().OptControl = nullptr;
}

// Catches std::exception only and shows its text in an error box; other exception types pass on to
// the caller.
void TPageAnalysis::Guarded(const std::function<void()>& ACommand) {
  try {
    ACommand();
  } catch (const std::exception& e) {
    Prompts().MessageDlg(QString::fromStdString(e.what()), mtError, mbOK, QString());
  }
}

// Left side: the form of fields above the chart. Right side: a stack of result panes 260 px wide.
// Then every editor, link label, slider, lock button and chart hook is connected.
void TPageAnalysis::BuildUi() {
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* fields = new QFormLayout;
  EditAnaName = new QLineEdit(this);
  EditAnaEvalBy = new QLineEdit(this);
  EditAnaEnc = new QLineEdit(this);
  EditAnaUser = new QLineEdit(this);
  FLblName = new QLabel(this);
  FLblEvalBy = new QLabel(this);
  FLblEnc = new QLabel(this);
  FLblUser = new QLabel(this);
  FLblDate = new QLabel(this);
  DTAna = new QDateEdit(this);
  DTAna->setObjectName(QStringLiteral("DTAna"));
  DTAna->setCalendarPopup(true);
  EditAnaUser->setObjectName(QStringLiteral("LabeledEditAnalysisUser"));
  BtnAnalysisRemarks = new QPushButton(this);
  BtnAnalysisRemarks->setObjectName(QStringLiteral("BtnAnalysisRemarks"));
  fields->addRow(FLblName, EditAnaName);
  fields->addRow(FLblEvalBy, EditAnaEvalBy);
  fields->addRow(FLblDate, DTAna);
  fields->addRow(FLblEnc, EditAnaEnc);
  fields->addRow(FLblUser, EditAnaUser);
  // An empty label puts the remarks button in the field column, under the editors.
  fields->addRow(QString(), BtnAnalysisRemarks);
  FLblName->setBuddy(EditAnaName);
  FLblEvalBy->setBuddy(EditAnaEvalBy);
  FLblDate->setBuddy(DTAna);
  FLblEnc->setBuddy(EditAnaEnc);
  FLblUser->setBuddy(EditAnaUser);
  // The keyboard walks the fields as they stand.
  setTabOrder(EditAnaName, EditAnaEvalBy);
  setTabOrder(EditAnaEvalBy, DTAna);
  setTabOrder(DTAna, EditAnaEnc);
  setTabOrder(EditAnaEnc, EditAnaUser);
  setTabOrder(EditAnaUser, BtnAnalysisRemarks);
  left->addLayout(fields);
  Chart = new TVomkChartTriple(this);
  Chart->setMinimumSize(400, 300);
  // A new layout follows the page's size.
  Chart->SetChartWidthAuto(true);
  Chart->SetChartHeightAuto(true);
  // Room for the rotated captions: the temperature's at the left, the flow's
  // at the right beside its labels.
  Chart->SetMarginTop(150);
  Chart->SetMarginLeft(200);
  Chart->SetMarginRight(200);
  Chart->TopAxis()->SetCaption(InterfaceText("Zeit", "Time"));
  Chart->LeftAxis()->SetCaption(InterfaceText("Temperatur", "Temperature"));
  // An inverted left axis has its values rise upward, so higher temperatures plot higher.
  Chart->LeftAxis()->SetInvert(true);
  // The flow and power panels label small rates.
  for (TVomkAxis* ax : std::initializer_list<TVomkAxis*>{Chart->QAxis(), Chart->PowerAxis()}) {
    ax->SetShowCaption(true);
    ax->SetSegmentCount(5);
    ax->SetLabelFormat(QStringLiteral("0.#####"));
  }
  left->addWidget(Chart, 1);
  outer->addLayout(left, 1);

  // Three panes share one stack and only one shows at a time; SetAnalysisControls and
  // SetGUIAnalysis choose which.
  Panes = new QStackedWidget(this);
  Panes->setFixedWidth(260);
  PanelEmpty = new QWidget(Panes);
  PanelParamResults = new QWidget(Panes);
  PanelRBResults = new QWidget(Panes);
  Panes->addWidget(PanelEmpty);
  Panes->addWidget(PanelParamResults);
  Panes->addWidget(PanelRBResults);
  outer->addWidget(Panes);

  {  // parameters
    auto* l = new QVBoxLayout(PanelParamResults);
    LblSourceType = new QLabel(PanelParamResults);
    LblQh = new QLabel(PanelParamResults);
    LblBoreRadius = new QLabel(PanelParamResults);
    LblRBValue = new QLabel(PanelParamResults);
    LblLambda = new QLabel(PanelParamResults);
    LblRhoCP = new QLabel(PanelParamResults);
    LblChangeMethod = new QLabel(PanelParamResults);
    // These three labels carry links (href "change" or "data"), so they render rich text; their
    // linkActivated handlers below act on those hrefs.
    for (QLabel* lb : {LblSourceType, LblRBValue, LblChangeMethod}) {
      lb->setTextFormat(Qt::RichText);
      lb->setWordWrap(true);
    }
    EditLambda = new QLineEdit(PanelParamResults);
    EditRhoCP = new QLineEdit(PanelParamResults);
    TrackBarLambda = new QSlider(Qt::Horizontal, PanelParamResults);
    TrackBarRhoCP = new QSlider(Qt::Horizontal, PanelParamResults);
    BtnLockLambda = new QToolButton(PanelParamResults);
    BtnLockRhoCP = new QToolButton(PanelParamResults);
    // The checkable lock buttons mirror LambdaLocked and RhoCPLocked; a fit with both locked is
    // refused in AnalysisFitDataExecute.
    for (QToolButton* b : {BtnLockLambda, BtnLockRhoCP}) b->setCheckable(true);
    BtnFit = new QPushButton(PanelParamResults);
    BtnShowStatistics = new QPushButton(PanelParamResults);
    l->addWidget(LblSourceType);
    l->addWidget(LblChangeMethod);
    l->addWidget(LblQh);
    l->addWidget(LblBoreRadius);
    l->addWidget(LblRBValue);
    l->addWidget(LblLambda);
    auto* rl = new QHBoxLayout;
    rl->addWidget(EditLambda);
    rl->addWidget(BtnLockLambda);
    l->addLayout(rl);
    l->addWidget(TrackBarLambda);
    l->addWidget(LblRhoCP);
    auto* rr = new QHBoxLayout;
    rr->addWidget(EditRhoCP);
    rr->addWidget(BtnLockRhoCP);
    l->addLayout(rr);
    l->addWidget(TrackBarRhoCP);
    auto* rf = new QHBoxLayout;
    rf->addWidget(BtnFit, 1);
    rf->addWidget(BtnShowStatistics);
    l->addLayout(rf);
    l->addStretch(1);
    // The keyboard follows the pane from top to bottom.
    QWidget::setTabOrder(EditLambda, BtnLockLambda);
    QWidget::setTabOrder(BtnLockLambda, TrackBarLambda);
    QWidget::setTabOrder(TrackBarLambda, EditRhoCP);
    QWidget::setTabOrder(EditRhoCP, BtnLockRhoCP);
    QWidget::setTabOrder(BtnLockRhoCP, TrackBarRhoCP);
    QWidget::setTabOrder(TrackBarRhoCP, BtnFit);
    QWidget::setTabOrder(BtnFit, BtnShowStatistics);
  }
  {  // Rb
    auto* l = new QVBoxLayout(PanelRBResults);
    LblRBTimeTheo = new QLabel(PanelRBResults);
    LblSondenVol = new QLabel(PanelRBResults);
    LblDeviceVol = new QLabel(PanelRBResults);
    LblRBTime = new QLabel(PanelRBResults);
    EditRBTime = new QLineEdit(PanelRBResults);
    LblRB = new QLabel(PanelRBResults);
    LblRBPower = new QLabel(PanelRBResults);
    // Only the device-volume label carries a link, so only it renders rich text.
    LblDeviceVol->setTextFormat(Qt::RichText);
    for (QLabel* lb : {LblRBTimeTheo, LblSondenVol, LblDeviceVol, LblRB, LblRBPower}) lb->setWordWrap(true);
    for (QWidget* w : std::initializer_list<QWidget*>{LblRBTimeTheo, LblSondenVol, LblDeviceVol, LblRBTime, EditRBTime,
                                                      LblRB, LblRBPower})
      l->addWidget(w);
    l->addStretch(1);
  }

  // Wires a text field to a setter on the active analysis. textEdited fires only when the user
  // types, not on setText, and FFilling also stops writes while the controls are being filled.
  // Each accepted edit marks the project changed.
  auto edit = [this](QLineEdit* e, auto apply) {
    connect(e, &QLineEdit::textEdited, this, [this, apply] {
      Guarded([this, apply] {
        TAnalysis* a = ActiveAnalysis();
        if (!a || FFilling) return;
        apply(a);
        FMain->SetChanged();
      });
    });
  };
  // The name also renames the analysis's entry in the list beside the page.
  edit(EditAnaName, [this](TAnalysis* a) {
    a->Name = EditAnaName->text();
    UpdateAnalysisItem(a);
  });
  edit(EditAnaEvalBy, [this](TAnalysis* a) { a->MadeBy = EditAnaEvalBy->text(); });
  edit(EditAnaEnc, [this](TAnalysis* a) { a->Enclosure = EditAnaEnc->text(); });
  edit(EditAnaUser, [this](TAnalysis* a) { a->StrUser = EditAnaUser->text(); });
  // dateChanged also fires on programmatic changes; the blocker in SetGUIAnalysis and the FFilling
  // check keep those from writing back. An invalid date writes nothing.
  connect(DTAna, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    Guarded([this, d] {
      TAnalysis* a = ActiveAnalysis();
      if (!a || FFilling || !d.isValid()) return;
      // The date edit shows the day; a time of day the analysis had stays.
      const double day = DateTimeToOle(QDateTime(d, QTime(0, 0)));
      // A missing date gets midnight. A stored value with the fraction .75 keeps .75 on the newly
      // chosen day.
      const double frac = std::isfinite(a->Date) ? a->Date - std::floor(a->Date) : 0;
      a->Date = day + frac;
      FMain->SetChanged();
    });
  });
  connect(BtnAnalysisRemarks, &QPushButton::clicked, this, [this] { Guarded([this] { AnalysisEditCommentExecute(); }); });
  connect(LblDeviceVol, &QLabel::linkActivated, this,
          [this](const QString& link) { Guarded([this, link] { LblDeviceVolAnchorClick(link); }); });
  // The method label holds two links: "change" opens the method dialog, "data" the time limits.
  connect(LblChangeMethod, &QLabel::linkActivated, this, [this](const QString& link) {
    Guarded([this, link] {
      if (link == QLatin1String("change")) AnalysisChangeMethodExecute();
      if (link == QLatin1String("data")) AnalysisTimeRangeExecute();
    });
  });
  // λ and ρc have no missing value: an empty field is refused like a text
  // that is not a number, and the previous value stays. A value not above 0
  // is refused with a status line and leaves the field showing the kept value.
  const auto parameter = [this](QLabel* ALabel, std::function<double(TAnalysis&)> AStored,
                                std::function<void(double)> ATyped, std::function<QString(TAnalysis&, double)> AFormat,
                                const char* ARefusalDe, const char* ARefusalEn) {
    // Builds the link that one parameter field hands to ConnectNumberEdit: its label's text as the
    // field's name, the stored value, a writer run under Guarded and the formatter of shown
    // values.
    TNumberEditLink link;
    link.FieldName = [ALabel] { return ALabel->text(); };
    link.Active = [this] { return ActiveAnalysis() != nullptr && !FFilling; };
    link.Stored = [this, AStored] { return AStored(*ActiveAnalysis()); };
    link.Write = [this, ATyped](double v) { Guarded([ATyped, v] { ATyped(v); }); };
    link.Format = [this, AFormat](double v) { return AFormat(*ActiveAnalysis(), v); };
    link.EmptyAllowed = false;
    // Zero, negatives and infinities are refused; NaN fails v > 0 as well.
    link.Accepts = [](double v) { return v > 0 && std::isfinite(v); };
    link.Refused = [this, ARefusalDe, ARefusalEn](double) {
      FMain->StatusList()->Add(InterfaceText(ARefusalDe, ARefusalEn));
      FMain->ShowStatusHints();
    };
    return link;
  };
  ConnectNumberEdit(EditLambda, parameter(
                                    LblLambda, [](TAnalysis& a) { return a.Lambda; },
                                    [this](double v) { LambdaTyped(v); },
                                    [](TAnalysis& a, double v) { return Fmt(PowerFormatFine(a.Test), v); },
                                    "Die Wärmeleitfähigkeit muss größer als 0 sein.",
                                    "The thermal conductivity must be greater than 0."));
  // ρc is stored in J/(m³ K) and shown in MJ/(m³ K), hence the division by 1e6 here and the
  // multiplication in RhoCPTyped.
  ConnectNumberEdit(EditRhoCP, parameter(
                                   LblRhoCP, [](TAnalysis& a) { return a.GetNormalRhoCP() / 1e6; },
                                   [this](double v) { RhoCPTyped(v); },
                                   [](TAnalysis&, double v) { return FormatResultValue(v); },
                                   "Die Wärmekapazität muss größer als 0 sein.",
                                   "The heat capacity must be greater than 0."));
  // The Rb time field takes any text; EditRBTimeChange reads it and reports a time not above 0.
  connect(EditRBTime, &QLineEdit::textEdited, this, [this] { Guarded([this] { EditRBTimeChange(); }); });
  // valueChanged also fires on setValue; every programmatic setValue on these sliders runs under a
  // QSignalBlocker, so only user moves reach the handlers.
  connect(TrackBarLambda, &QSlider::valueChanged, this,
          [this](int v) { Guarded([this, v] { TrackBarLambdaChange(v); }); });
  connect(TrackBarRhoCP, &QSlider::valueChanged, this,
          [this](int v) { Guarded([this, v] { TrackBarRhoCPChange(v); }); });
  // toggled also fires on setChecked; SetParamPane blocks these buttons while filling, and
  // FFilling is checked as well.
  connect(BtnLockLambda, &QToolButton::toggled, this, [this](bool down) {
    if (TAnalysis* a = ActiveAnalysis(); a && !FFilling) {
      a->LambdaLocked = down;
      FMain->SetChanged();
    }
  });
  connect(BtnLockRhoCP, &QToolButton::toggled, this, [this](bool down) {
    if (TAnalysis* a = ActiveAnalysis(); a && !FFilling) {
      a->RhoCPLocked = down;
      FMain->SetChanged();
    }
  });
  connect(LblSourceType, &QLabel::linkActivated, this, [this](const QString& link) {
    if (link == QLatin1String("change")) Guarded([this] { ToggleSourceType(); });
  });
  // Only a true result from RBTimeDlg refills the controls and marks the project changed.
  connect(LblRBValue, &QLabel::linkActivated, this, [this](const QString& link) {
    Guarded([this, link] {
      TAnalysis* a = ActiveAnalysis();
      if (link == QLatin1String("change") && a && a->RBTimeDlg()) {
        SetAnalysisControls(a);
        FMain->SetChanged();
      }
    });
  });
  connect(BtnFit, &QPushButton::clicked, this, [this] { Guarded([this] { AnalysisFitDataExecute(); }); });
  connect(BtnShowStatistics, &QPushButton::clicked, this, [this] { Guarded([this] { AnalysisShowStatsExecute(); }); });

  // After each chart draw, the status warnings are brought up to date and the active analysis's
  // series are drawn over the axes.
  Chart->SetAfterDrawChart([this](QObject*, TCanvas* c) {
    DrawAnalysisWarnings();
    DrawAnalysisSeries(ActiveAnalysis(), c);
  });
  // The Rb marker line spans from the outlet temperature to the inlet temperature at its time (see
  // GetRBLineMin and GetRBLineMax).
  Chart->VertLine()->SetOnGetYMax([this] { return GetRBLineMax(); });
  Chart->VertLine()->SetOnGetYMin([this] { return GetRBLineMin(); });
  // Mouse moves count only while the marker line is being dragged; each one stores the line's new
  // time.
  connect(Chart->PaintBox(), &TVomkPaintBox::MouseMove, this, [this](Qt::KeyboardModifiers, int, int) {
    if (Chart->VertLine()->Dragging()) Guarded([this] { RBLineMoved(Chart->VertLine()->XValue()); });
  });
  // Clicks in the window's analysis list either select an analysis or run a task
  // (AnalysisItemClicked).
  connect(FMain->LVAnalysis, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* it) { Guarded([this, it] { AnalysisItemClicked(it); }); });
}

void TPageAnalysis::BuildActions() {
  // Every command goes into the window's analysis menu and runs under Guarded; the order of the
  // make calls is the menu order.
  auto make = [this](auto slot) {
    auto* a = new QAction(this);
    connect(a, &QAction::triggered, this, [this, slot] { Guarded([slot] { slot(); }); });
    FMain->Analysis1->addAction(a);
    return a;
  };
  AnalysisCreateDoc = make([this] { CreateAnalysisOfType(atDocument, InterfaceText("Dokumentation", "Documentation")); });
  AnalysisCreateRB = make([this] { CreateAnalysisOfType(atRB, InterfaceText("RB Bestimmung", "RB determination")); });
  AnalysisCreateParam = make([this] { CreateAnalysisOfType(atParams, InterfaceText("Untergrundparameter", "Ground parameters")); });
  AnalysisCreateDepthTemp = make([this] { CreateAnalysisOfType(atDepthTemp, InterfaceText("Tiefe-Temperatur", "Depth-temperature")); });
  AnalysisCreateDepthParams =
      make([this] { CreateAnalysisOfType(atDepthParams, InterfaceText("Tiefe-Wärmeleitfähigkeit", "Depth-thermal conductivity")); });
  FMain->Analysis1->addSeparator();
  AnalysisTimeRange = make([this] { AnalysisTimeRangeExecute(); });
  AnalysisEditComment = make([this] { AnalysisEditCommentExecute(); });
  FMain->Analysis1->addSeparator();
  AnalysisFitData = make([this] { AnalysisFitDataExecute(); });
  AnalysisShowStats = make([this] { AnalysisShowStatsExecute(); });
  AnalysisDelete = make([this] { AnalysisDeleteExecute(); });
  // The menu is hidden until this page has filled it.
  FMain->Analysis1->menuAction()->setVisible(true);
  // The chart's pop-up menu: a new documentation of the test, and the fit of
  // the analysis shown (its copy command comes first, with the window's).
  ChartCreateAnalysis = new QAction(this);
  // The chart's create entry triggers the documentation command itself; UpdateAnalysisActions
  // copies that command's enabled state onto it.
  connect(ChartCreateAnalysis, &QAction::triggered, AnalysisCreateDoc, &QAction::trigger);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  Chart->setContextMenuPolicy(Qt::ActionsContextMenu);
  // AnalysisFitData is the same action as in the menu, so it is enabled and named along with it.
  Chart->addActions({separator, ChartCreateAnalysis, AnalysisFitData});
  Analysis2 = new QAction(this);
  connect(Analysis2, &QAction::triggered, this, [this] { Guarded([this] { Analysis2Click(); }); });
  // The delete menu's entry opens a choice of the active test's analyses to delete
  // (Analysis2Click).
  FMain->MenuDeleteObject->addAction(Analysis2);
}

// Sets every caption in the interface language. It then rebuilds the analysis list, whose task
// captions are translated too, and refills the active analysis's controls, whose labels hold
// translated texts.
void TPageAnalysis::Retranslate() {
  FLblName->setText(InterfaceText("Bezeichnung", "Name"));
  FLblEvalBy->setText(InterfaceText("Bearbeiter", "Processed by"));
  FLblEnc->setText(InterfaceText("Anlage", "Enclosure"));
  FLblUser->setText(InterfaceText("Benutzerfeld", "User field"));
  BtnFit->setText(InterfaceText("Auswerten", "Evaluate"));
  BtnShowStatistics->setText(InterfaceText("Statistik", "Statistics"));
  BtnShowStatistics->setToolTip(InterfaceText("Statistik anzeigen", "Show statistics"));
  AnalysisShowStats->setText(InterfaceText("Statistik anzeigen...", "Show statistics..."));
  for (QToolButton* b : {BtnLockLambda, BtnLockRhoCP}) {
    b->setToolTip(InterfaceText("Parameter sperren", "Lock parameter"));
    b->setText(InterfaceText("Sperren", "Lock"));
  }
  LblRhoCP->setText(InterfaceText("Vol. Wärmekapazität [MJ / m³ K]", "Vol. heat capacity [MJ / m³ K]"));
  LblSourceType->setToolTip(InterfaceText("Quellentheorie", "Source theory"));
  AnalysisCreateDoc->setText(InterfaceText("Dokumentation erstellen", "Create documentation"));
  AnalysisCreateRB->setText(InterfaceText("Bestimmung von RB", "Determination of RB"));
  AnalysisCreateParam->setText(InterfaceText("Thermische Parameter bestimmen", "Determine thermal parameters"));
  AnalysisCreateDepthTemp->setText(InterfaceText("Tiefe-Temperatur-Darstellung", "Depth-temperature plot"));
  AnalysisCreateDepthParams->setText(InterfaceText("Tiefe-Thermische Parameter", "Depth-thermal parameters"));
  AnalysisFitData->setText(InterfaceText("Auswerten", "Evaluate"));
  ChartCreateAnalysis->setText(InterfaceText("Neue Auswertung erstellen", "Create new analysis"));
  AnalysisDelete->setText(InterfaceText("Auswertung löschen...", "Delete analysis..."));
  RetranslateDepth();
  AnalysisTimeRange->setText(InterfaceText("Zeitgrenzen...", "Time limits..."));
  AnalysisEditComment->setText(InterfaceText("Kommentar...", "Comment..."));
  Analysis2->setText(InterfaceText("Auswertung...", "Analysis..."));
  FLblDate->setText(InterfaceText("Datum", "Date"));
  ShowInInterfaceLocale(DTAna, false);
  BtnAnalysisRemarks->setText(InterfaceText("Kommentar...", "Comment..."));
  BtnAnalysisRemarks->setToolTip(InterfaceText("Kommentar zur Auswertung bearbeiten", "Edit the analysis comment"));
  LblChangeMethod->setText(InterfaceText("<A href=\"change\">Methodik ändern</A> oder <A href=\"data\">Zeitgrenzen festlegen</A>",
                                         "<A href=\"change\">Change method</A> or <A href=\"data\">set time limits</A>"));
  // The analysis user field takes its caption from the settings when one is given.
  FLblUser->setText(AnalysisField && !AnalysisField->Caption.isEmpty() ? AnalysisField->Caption
                                                                         : InterfaceText("Benutzerfeld", "User field"));
  // Rebuilding the list also resets the task items and the command states.
  SetAnalysisList();
  if (ActiveAnalysis()) SetAnalysisControls(ActiveAnalysis());
}

bool TPageAnalysis::FitRunning() const { return FFitting != nullptr || FFittingZorv != nullptr; }

// Null without a project or an active test. The analysis follows the active test, so it changes
// whenever the test does.
TAnalysis* TPageAnalysis::ActiveAnalysis() const {
  TProject* p = FMain->Project();
  if (!p || !p->ActiveTest) return nullptr;
  return p->ActiveTest->ActivAnalysis;
}

void TPageAnalysis::RefreshPage() {
  // The chart takes the page's current size before it repaints.
  Chart->AutoSize();
  Chart->Invalidate();
}

void TPageAnalysis::PageShown() {
  // The list entry is selected first, with signals blocked; then the page is filled.
  SelectAnalysisItem();
  SetGUIAnalysis();
}

// Returns the new analysis, or null when there is no TDWQ test, the test makes no analysis of the
// type, or creation fails. On success the page shows the new analysis with its name field focused.
TAnalysis* TPageAnalysis::CreateAnalysisOfType(TAnalysisType AType, const QString& AName) {
  TProject* p = FMain->Project();
  auto* d = p ? dynamic_cast<TDWQ*>(p->ActiveTest) : nullptr;
  // A test that makes no analysis of the type keeps the page as it is.
  if (!d || !d->CreatesAnalysisType(AType)) return nullptr;
  // The page comes up with the active analysis first: the chart then holds the
  // layout the new analysis starts from.
  if (FMain->CurrentPage() != pgAnalysis) {
    FMain->SelectPage(pgAnalysis);
    FMain->PageControlMainChange();
  }
  TAnalysis* a = d->CreateAnalysis(AType, AName);
  // A test that fails to create the analysis leaves the list as it was.
  if (!a) return nullptr;
  SetAnalysisList();
  SetGUIAnalysis();
  // The name field gets the focus so the default name can be overwritten at once.
  EditAnaName->setFocus();
  FMain->SetChanged();
  // The chart's current layout (the previous one with this type's defaults)
  // becomes the new analysis's own.
  StoreChartLayout(*Chart, *a);
  return a;
}

// Rebuilds the list with signals blocked, so clearing and re-selecting trigger no item handlers.
// FTaskGroup is reset first because clear() deletes the old group item.
void TPageAnalysis::SetAnalysisList() {
  QTreeWidget* lv = FMain->LVAnalysis;
  const QSignalBlocker b(lv);
  lv->clear();
  FTaskGroup = nullptr;
  TProject* p = FMain->Project();
  // Without a test the list stays empty and has no task group.
  if (!p || !p->ActiveTest) return;
  TTest* t = p->ActiveTest;
  for (int i = 0; i < t->AnalysisCount(); ++i) {
    TAnalysis* a = t->Analysis(i);
    auto* it = new QTreeWidgetItem(lv, {a->Name});
    // The analysis's address goes under UserRole, so clicks and FindAnalysisItem can map an item
    // back to its analysis.
    it->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(a)));
    // Types up to atParams in the enumeration get a file icon, the later types a detail icon.
    it->setIcon(0, style()->standardIcon(a->AnalysisType <= atParams ? QStyle::SP_FileIcon : QStyle::SP_FileDialogDetailedView));
    if (a == t->ActivAnalysis) lv->setCurrentItem(it);
  }
  // The tasks below the analyses: each runs its command. A command this
  // window does not offer shows greyed out.
  FTaskGroup = new QTreeWidgetItem(lv, {InterfaceText("Aufgaben", "Tasks")});
  // The group item is enabled but not selectable. It holds neither a task action nor an analysis,
  // so AnalysisItemClicked ignores clicks on it.
  FTaskGroup->setFlags(Qt::ItemIsEnabled);
  QFont f = FTaskGroup->font(0);
  f.setBold(true);
  FTaskGroup->setFont(0, f);
  const struct {
    QString Caption;
    QAction* Action;
    bool Shown;
  } tasks[] = {
      {InterfaceText("Zeitgrenzen festlegen...", "Set time limits..."), AnalysisTimeRange, true},
      {InterfaceText("Logger-Daten importieren...", "Import logger data..."), FMain->FileDataLoggerImport, true},
      // The sister application does not exist on this platform: its command
      // stays hidden until one is configured.
      {FMain->ToolsSendToKorvane ? FMain->ToolsSendToKorvane->text()
                                 : InterfaceText("Sonde an Korvane senden...", "Send borehole to Korvane..."),
       FMain->ToolsSendToKorvane, FMain->ToolsSendToKorvane != nullptr},
      {FMain->FileReadRemoteData ? FMain->FileReadRemoteData->text()
                                 : InterfaceText("Internet Datenabfrage", "Internet data query"),
       FMain->FileReadRemoteData, true},
  };
  for (const auto& task : tasks) {
    auto* it = new QTreeWidgetItem(FTaskGroup, {task.Caption});
    it->setToolTip(0, task.Caption);
    // The action's address goes under kTaskRole. A task whose action is null keeps its item, but
    // UpdateTaskItems never enables it.
    it->setData(0, kTaskRole, QVariant::fromValue(reinterpret_cast<quintptr>(task.Action)));
    if (task.Action) it->setIcon(0, task.Action->icon());
    it->setHidden(!task.Shown);
  }
  FTaskGroup->setExpanded(true);
  // The commands (and with them the task items) follow the test shown.
  UpdateAnalysisActions();
}

// Each task item follows its action's enabled state. A disabled or missing action leaves the item
// without flags: greyed out and not selectable.
void TPageAnalysis::UpdateTaskItems() {
  if (!FTaskGroup) return;
  for (int i = 0; i < FTaskGroup->childCount(); ++i) {
    QTreeWidgetItem* it = FTaskGroup->child(i);
    auto* task = reinterpret_cast<QAction*>(it->data(0, kTaskRole).value<quintptr>());
    it->setFlags(task && task->isEnabled() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
  }
}

// Searches top-level items only. Tasks sit under the group, so they never match, and the group has
// no analysis.
QTreeWidgetItem* TPageAnalysis::FindAnalysisItem(TAnalysis* A) const {
  QTreeWidget* lv = FMain->LVAnalysis;
  if (!A) return nullptr;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    if (ItemAnalysis(lv->topLevelItem(i)) == A) return lv->topLevelItem(i);
  return nullptr;
}

void TPageAnalysis::UpdateAnalysisItem(TAnalysis* A) {
  // Found by its analysis: the list's current entry may be a task by now.
  if (QTreeWidgetItem* it = FindAnalysisItem(A)) it->setText(0, A->Name);
}

// The current item is cleared first, so no entry stays highlighted when the active analysis has no
// item or there is no active analysis.
void TPageAnalysis::SelectAnalysisItem() {
  QTreeWidget* lv = FMain->LVAnalysis;
  const QSignalBlocker b(lv);
  lv->clearSelection();
  lv->setCurrentItem(nullptr);
  if (QTreeWidgetItem* it = FindAnalysisItem(ActiveAnalysis())) lv->setCurrentItem(it);
}

void TPageAnalysis::SelectAnalysis(TAnalysis* A) {
  TProject* p = FMain->Project();
  // Analyses that are not in the active test's list are ignored.
  if (!p || !p->ActiveTest || !A || p->ActiveTest->AnalysisList()->IndexOf(A) < 0) return;
  p->ActiveTest->ActivAnalysis = A;
  if (FMain->CurrentPage() == pgAnalysis) {
    SelectAnalysisItem();
    SetGUIAnalysis();
  } else {
    // On another page the view switches to this one and the filling is left to the page change.
    FMain->SelectPage(pgAnalysis);
    FMain->PageControlMainChange();
  }
}

void TPageAnalysis::AnalysisItemClicked(QTreeWidgetItem* AItem) {
  if (!AItem) return;
  // Task items run their action only when it is enabled, and never select an analysis.
  if (auto* task = reinterpret_cast<QAction*>(AItem->data(0, kTaskRole).value<quintptr>())) {
    if (task->isEnabled()) task->trigger();
    return;
  }
  if (TAnalysis* a = ItemAnalysis(AItem)) SelectAnalysis(a);
}

void TPageAnalysis::SetGUIAnalysis() {
  // The status list is cleared before filling; the warnings come back when the chart next draws
  // (DrawAnalysisWarnings).
  if (FMain->StatusList()) FMain->StatusList()->Clear();
  TAnalysis* a = ActiveAnalysis();
  {
    const QSignalBlocker b1(EditAnaName), b2(EditAnaEvalBy), b3(EditAnaEnc), b4(EditAnaUser);
    EditAnaName->setText(a ? a->Name : QString());
    EditAnaEvalBy->setText(a ? a->MadeBy : QString());
    EditAnaEnc->setText(a ? a->Enclosure : QString());
    EditAnaUser->setText(a ? a->StrUser : QString());
    const QSignalBlocker b5(DTAna);
    const QDateTime when = a && std::isfinite(a->Date) ? OleToDateTime(a->Date) : QDateTime();
    // Without an analysis or a valid date the edit shows today. The signal is blocked, so today is
    // not written back.
    DTAna->setDate(when.isValid() ? when.date() : QDate::currentDate());
  }
  for (QWidget* e : std::initializer_list<QWidget*>{EditAnaName, EditAnaEvalBy, EditAnaEnc, EditAnaUser, DTAna})
    e->setEnabled(a != nullptr);
  if (a) SetAnalysisControls(a);
  else {
    // Without an analysis the empty pane shows, the property bar is emptied and the Rb line points
    // at no analysis.
    Panes->setCurrentWidget(PanelEmpty);
    IBarAnalysis->Fill(nullptr);
    FMain->VertLineAnalysis = nullptr;
    Chart->Invalidate();
  }
  UpdateAnalysisActions();
  // The dataset list holds entries of a depth-temperature analysis only.
  FillDatasetList(a && a->AnalysisType == atDepthTemp ? a : nullptr);
  FMain->ShowStatusHints();
}

// Pairs each create command with the analysis type it makes, for UpdateAnalysisActions.
std::vector<std::pair<QAction*, TAnalysisType>> TPageAnalysis::CreateCommands() const {
  return {{AnalysisCreateDoc, atDocument},
          {AnalysisCreateRB, atRB},
          {AnalysisCreateParam, atParams},
          {AnalysisCreateDepthTemp, atDepthTemp},
          {AnalysisCreateDepthParams, atDepthParams}};
}

// Recomputes every command's enabled state from the active analysis, its test and whether a fit
// runs; call it after any of these changes.
void TPageAnalysis::UpdateAnalysisActions() {
  TAnalysis* a = ActiveAnalysis();
  // Documentations and depth-temperature analyses have nothing to fit, and nothing can be fitted
  // while a fit runs.
  const bool fit = a && a->AnalysisType != atDocument && a->AnalysisType != atDepthTemp && !FitRunning();
  AnalysisFitData->setEnabled(fit);
  BtnFit->setEnabled(fit);
  // Documentations have no statistics; every other type offers them even while a fit runs.
  const bool stats = a && a->AnalysisType != atDocument;
  AnalysisShowStats->setEnabled(stats);
  BtnShowStatistics->setEnabled(stats);
  AnalysisDelete->setEnabled(a && !FitRunning());
  const TDWQ* test = FMain->Project() ? dynamic_cast<const TDWQ*>(FMain->Project()->ActiveTest) : nullptr;
  const bool zorv = FMain->Project() && FMain->Project()->ActiveZorv();
  // The test decides which analyses it makes: a depth-profile test is a
  // thermal response test too, so its kind alone would offer both sets.
  for (const auto& [c, type] : CreateCommands())
    c->setEnabled(test && test->CreatesAnalysisType(type));
  ChartCreateAnalysis->setEnabled(AnalysisCreateDoc->isEnabled());
  // The depth tools beside the chart serve the depth analysis they stand with.
  const bool depthTemp = zorv && a && a->AnalysisType == atDepthTemp;
  const bool depthParams = zorv && a && a->AnalysisType == atDepthParams;
  AnalysisAddDataset->setEnabled(depthTemp);
  AnalysisDeleteDataset->setEnabled(depthTemp);
  AnalysisFitZorv->setEnabled(depthParams && fit);
  AnalysisQuickcheck->setEnabled(depthParams);
  AnalysisExcludePeriods->setEnabled(depthParams && !FitRunning());
  // Time limits are offered only for analyses that have a time range, and not while the project's
  // ActiveZorv is set.
  AnalysisTimeRange->setEnabled(a && a->HasTimeRange() && !zorv);
  AnalysisEditComment->setEnabled(a != nullptr);
  BtnAnalysisRemarks->setEnabled(a != nullptr);
  // The delete choice needs a test and no running fit, even without an active analysis.
  Analysis2->setEnabled(FMain->Project() && FMain->Project()->ActiveTest && !FitRunning());
  // Without an analysis shown there is no look to save.
  if (ToolbarAnalysis) ToolbarAnalysis->AnalysisSaveSettings->setEnabled(a != nullptr);
  if (ToolbarAnalysis) ToolbarAnalysis->AnalysisExcludeData->setEnabled(a && a->HasDataExclude() && !FitRunning());
  UpdateTaskItems();
  // The time markings depend on the analysis's state, so they are drawn anew.
  if (ShowTimeMarker) Chart->Invalidate();
}

// Shows A on the chart and the panes. FFilling stays set for the whole call, and TDone's
// destructor clears it even when a step throws, so handlers never write half-filled values back.
void TPageAnalysis::SetAnalysisControls(TAnalysis* A) {
  if (!A) return;
  FFilling = true;
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } done{FFilling};
  // The Rb marker line reads its temperatures from the analysis shown.
  FMain->VertLineAnalysis = A;
  // The matrices are refreshed before the axes read their ranges from them.
  A->RefreshMtx();
  const TAnalysisType t = A->AnalysisType;
  bool loaded = false;
  // A saved layout in ChartStream wins over the defaults below. An empty stream, or one whose
  // loading throws EDwqError, falls back to the defaults.
  if (!A->ChartStream.isEmpty()) {
    QBuffer buf;
    buf.setData(A->ChartStream);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    try {
      Chart->LoadFromStream(r);
      loaded = true;
    } catch (const EDwqError&) {
      // A damaged layout: the defaults below stand in for it.
    }
  }
  if (!loaded) {
    TVomkHorzAxis* top = Chart->TopAxis();
    // Parameter analyses get a logarithmic time axis, all others a linear one.
    top->SetLog(t == atParams);
    top->SetMin(A->MinTime());
    top->SetMax(A->MaxTime());
    top->SetMinAuto(true);
    top->SetMaxAuto(true);
    TVomkVertAxis* left = Chart->LeftAxis();
    left->SetMax(A->MaxTemperature());
    left->SetMaxAuto(true);
    // The default minimum is rounded down to a 1-2-5 value; AutoScaleAnalysisAxes may refine it
    // later, because the axis is flagged auto.
    left->SetMin(NiceFloor(A->MinTemperature(false)));
    left->SetMinAuto(true);
    left->SetLabelFormat(QStringLiteral("0.00"));
    Chart->PowerAxis()->SetMax(A->MaxPower());
    Chart->PowerAxis()->SetMin(A->MinPower());
    double qmin = A->MinFlow(), qmax = A->MaxFlow();
    // A constant flow would lie on the panel's top edge: it gets room above it.
    ConstantValueRange(AxisSteps, ConstantFlowRate(A), qmin, qmax);
    Chart->QAxis()->SetMax(qmax);
    Chart->QAxis()->SetMin(qmin);
    for (TVomkAxis* ax : std::initializer_list<TVomkAxis*>{Chart->PowerAxis(), Chart->QAxis()}) {
      ax->SetMinAuto(true);
      ax->SetMaxAuto(true);
    }
    if (t == atDepthParams) {
      A->QAxisText = InterfaceText("Vol. Wärmekapazität", "Vol. heat capacity");
      // The ρc axis below the plot leaves a legend at the bottom room beneath it.
      Chart->SetMarginBottom(std::max(Chart->MarginBottom(), 200));
    }
    // Types up to atParams in the enumeration show temperature rising upward.
    left->SetInvert(t <= atParams);
  }
  // Captions are the analysis's data; our own default captions show in the
  // interface language.
  Chart->LeftAxis()->SetCaption(ShownAxisText(A->LeftAxisText) + A->LeftAxisUnitText());
  Chart->TopAxis()->SetCaption(ShownAxisText(A->TopAxisText) + A->TopAxisUnitText());
  Chart->QAxis()->SetCaption(ShownAxisText(A->QAxisText) + A->QAxisUnitText());
  Chart->PowerAxis()->SetCaption(ShownAxisText(A->PowerAxisText) + A->PowerAxisUnitText());
  // Depth-parameter analyses caption their bottom axis with the ρc text set above and the ρc unit.
  if (t == atDepthParams) Chart->BottomAxis()->SetCaption(ShownAxisText(A->QAxisText) + A->RhoCPUnitTest());
  // The bottom axis shows only for depth-parameter analyses with ShowTempDiff set; there the top
  // axis shows only with an inlet or outlet series.
  Chart->BottomAxis()->SetVisible(t == atDepthParams && A->ShowTempDiff);
  Chart->TopAxis()->SetVisible(t == atDepthParams ? (A->ShowTempIn || A->ShowTempOut) : true);

  // The flow and power panels exist only in documentations, which also force a linear time axis
  // and fixed panel ratios of 0.5 and 0.25.
  Chart->SetQDiagram(t == atDocument && A->ShowFlow);
  const bool power = t == atDocument && (A->ShowPowerMeasured || A->ShowPowerCalc);
  Chart->SetPowerDiagram(power);
  if (t == atDocument) {
    Chart->PowerAxis()->SetShowCaption(true);
    Chart->TopAxis()->SetLog(false);
    Chart->SetSplitRatio(0.5);
    Chart->SetPowerRatio(0.25);
  }
  // Only parameter analyses keep a logarithmic temperature axis from their layout.
  if (t != atParams) Chart->LeftAxis()->SetLog(false);
  Panes->setCurrentWidget(PaneOfType(t));
  if (t == atParams) SetParamPane(A);
  if (t == atRB) SetRBPane(A);
  Chart->VertLine()->SetVisible(t == atRB);
  // A missing Rb time leaves the line where it was.
  if (t == atRB && std::isfinite(A->RBTime)) Chart->VertLine()->SetXValue(A->RBTime);
  IBarAnalysis->Fill(A);
  // The axes are scaled after the layout is loaded, so only axes flagged auto change. An
  // auto-sized chart then fits itself to the page.
  AutoScaleAnalysisAxes(A);
  if (Chart->ChartWidthAuto() || Chart->ChartHeightAuto()) Chart->AutoSize();
  Chart->Invalidate();
}

// A null AnalysisField leaves both caption and visibility as they are; an empty caption keeps the
// current label.
void TPageAnalysis::ApplyUserField() {
  if (!AnalysisField) return;
  if (!AnalysisField->Caption.isEmpty()) FLblUser->setText(AnalysisField->Caption);
  FLblUser->setVisible(AnalysisField->Visible);
  EditAnaUser->setVisible(AnalysisField->Visible);
}

void TPageAnalysis::SetSliderRanges() {
  const QSignalBlocker b1(TrackBarLambda), b2(TrackBarRhoCP);
  TrackBarLambda->setRange(SliderPosition(10 * LambdaMin), std::max(SliderPosition(10 * LambdaMin), SliderPosition(10 * LambdaMax)));
  TrackBarRhoCP->setRange(SliderPosition(RhoCPMin / 1e5), std::max(SliderPosition(RhoCPMin / 1e5), SliderPosition(RhoCPMax / 1e5)));
}

void TPageAnalysis::SetParamPane(TAnalysis* A) {
  TDWQ* d = dynamic_cast<TDWQ*>(A->Test);
  const QString power = d ? d->StrPower() : QString();
  const QString lmap = A->Test ? A->Test->StrLengthMap() : QString();
  const QString len = A->Test ? A->Test->StrLength() : QString();
  // Each method's label offers a "change" link to the other; ToggleSourceType acts on it.
  if (A->CalcMeth == cmLineSource) {
    LblSourceType->setText(InterfaceText("<B>Linienquelle wird verwendet</B><BR><A href=\"change\">zur Zylinderquelle wechseln</A>", "<B>Line source is used</B><BR><A href=\"change\">switch to cylinder source</A>"));
  } else {
    double ratio = NaN;
    // L/D is the casing length over twice the radius: 100 m and 0.06 m give 833.3. Without a
    // borehole the ratio stays NaN and shows empty.
    if (d && d->TestBorehole()) ratio = d->TestBorehole()->CasingLength / 2 / A->Radius();
    // The ratio keeps its bracket on one line: a line may break after a slash,
    // and the word joiner forbids that; the break before the bracket stays.
    LblSourceType->setText(InterfaceText("<B>Zylinderquelle wird verwendet</B>", "<B>Cylinder source is used</B>") +
                           " (L/" + QChar(0x2060) + "D=" + Fmt("0.#", ratio) + ")" +
                           InterfaceText("<BR><A href=\"change\">zur Linienquelle wechseln</A>", "<BR><A href=\"change\">switch to line source</A>"));
  }
  double r = A->Radius();
  // The model radius is in metres and shows in the test's length unit.
  if (A->Test) r = Convert(r, ctMeter, A->Test->Unit_L);
  LblBoreRadius->setText(QStringLiteral("r = %1 %2").arg(Fmt("0.##", r), len));
  LblRBValue->setText(QStringLiteral("RB = %1 %2 K / %3   <A href=\"change\">%4</A>")
                          .arg(FormatResultValue(A->GetRB()), lmap, power, InterfaceText("RB ändern", "change RB")));
  // A variable power has no single Qh to show.
  if (A->PowerType == ptDirectVar || A->PowerType == ptTempVar)
    LblQh->setText(InterfaceText("Qh = variabel", "Qh = variable"));
  else {
    // W/m in the model; shown per the test's power and map length units.
    double qh = A->GetNormalQH();
    // Convert(1, ctMeter, Unit_LMap) is one metre in the map unit, so dividing turns per metre
    // into per map unit: 50 W/m with a map unit of km gives 50 / 0.001 = 50000 per km.
    if (d) qh = Convert(qh, ctWatt, d->Unit_Power) / Convert(1, ctMeter, d->Unit_LMap);
    LblQh->setText(QStringLiteral("Qh = %1 %2/%3").arg(Fmt("0.##", qh), power, lmap));
  }
  LblLambda->setText(InterfaceText("Wärmeleitfähigkeit", "Thermal conductivity") + " [" + power + " / " + lmap + " K]");
  // The ranges are set before the values, so a value is not clipped to the previous limits.
  SetSliderRanges();
  // Signals stay blocked for the rest of the call, so filling the fields, sliders and locks fires
  // none of their handlers.
  const QSignalBlocker b1(EditLambda), b2(EditRhoCP), b3(TrackBarLambda), b4(TrackBarRhoCP), b5(BtnLockLambda),
      b6(BtnLockRhoCP);
  EditLambda->setText(Fmt(PowerFormatFine(A->Test), A->Lambda));
  // The slider takes the normal λ in tenths: 2.34 gives position 23.
  TrackBarLambda->setValue(SliderPosition(10 * A->GetNormalLambda()));
  EditRhoCP->setText(FormatResultValue(A->GetNormalRhoCP() / 1e6));
  // The slider takes ρc in units of 1e5: 2.2e6 J/(m³ K) gives position 22.
  TrackBarRhoCP->setValue(SliderPosition(A->GetNormalRhoCP() / 1e5));
  BtnLockLambda->setChecked(A->LambdaLocked);
  BtnLockRhoCP->setChecked(A->RhoCPLocked);
}

void TPageAnalysis::SetRBPane(TAnalysis* A) {
  const QString time = A->Test ? A->Test->StrTime() : QString();
  // The volume labels come before the Rb time; SetRBVolumeLabels also refreshes them alone when
  // the device volume changes.
  SetRBVolumeLabels(A);
  LblRBTime->setText(InterfaceText("Wasserwechsel nach ", "Fluid exchange after ") + " [" + time + "]");
  {
    const QSignalBlocker b(EditRBTime);
    EditRBTime->setText(FormatTimeValue(A->Test, A->RBTime));
  }
  SetRBLabels(A);
}

// Refreshes the theoretical duration, the borehole volume and the device-volume link; missing
// values show empty.
void TPageAnalysis::SetRBVolumeLabels(TAnalysis* A) {
  TDWQ* d = dynamic_cast<TDWQ*>(A->Test);
  const QString time = A->Test ? A->Test->StrTime() : QString();
  LblRBTimeTheo->setText(InterfaceText("Theoretische Dauer: ", "Theoretical duration: ") +
                         FormatTimeValue(A->Test, A->GetTheoRBTime()) + " [" + time + "]");
  const double vol = d && d->TestBorehole() ? d->TestBorehole()->GetVol() : NaN;
  LblSondenVol->setText(InterfaceText("Sondenvolumen: ", "Heat exchanger volume: ") + Fmt("0.000", vol) + " m³");
  LblDeviceVol->setText(InterfaceText("<A href=\"change\">Gerätevolumen: ", "<A href=\"change\">Device volume: ") +
                        Fmt("0.000", d ? d->DeviceVol : NaN) + " m³</A>");
}

// Refreshes only the Rb value and its power text; an Rb time change or a line drag needs no more.
void TPageAnalysis::SetRBLabels(TAnalysis* A) {
  TDWQ* d = dynamic_cast<TDWQ*>(A->Test);
  LblRB->setText("RB = " + FormatResultValue(A->GetRB()) + " " + (A->Test ? A->Test->StrLengthMap() : QString()) + " K / " +
                 (d ? d->StrPower() : QString()));
  LblRBPower->setText(A->GetRBPowerStr());
}

// ---------------------------------------------------------------- λ, ρc, Rb edits

void TPageAnalysis::ParamsChanged() {
  // Callers have already checked that an analysis is active. The matrices are recomputed from the
  // new λ or ρc, and the chart is redrawn.
  TAnalysis* a = ActiveAnalysis();
  a->RefreshMtx();
  Chart->Invalidate();
  FMain->SetChanged();
}

void TPageAnalysis::LambdaTyped(double v) {
  TAnalysis* a = ActiveAnalysis();
  if (!a || FFilling) return;
  // ConnectNumberEdit passes only values its link accepts (finite, above 0); the slider follows
  // with its signals blocked, so it does not write a second time.
  a->Lambda = v;
  {
    const QSignalBlocker b(TrackBarLambda);
    TrackBarLambda->setValue(SliderPosition(10 * a->GetNormalLambda()));
  }
  ParamsChanged();
}

void TPageAnalysis::RhoCPTyped(double v) {
  TAnalysis* a = ActiveAnalysis();
  if (!a || FFilling) return;
  // Typed MJ/(m³ K) become J/(m³ K): 2.2 is stored as 2.2e6, and the slider moves to 22.
  a->SetNormalRhoCP(v * 1e6);
  {
    const QSignalBlocker b(TrackBarRhoCP);
    TrackBarRhoCP->setValue(SliderPosition(a->GetNormalRhoCP() / 1e5));
  }
  ParamsChanged();
}

void TPageAnalysis::TrackBarLambdaChange(int APosition) {
  TAnalysis* a = ActiveAnalysis();
  if (!a || FFilling) return;
  if (APosition <= 0) {
    // No conductivity: the slider shows the kept value again.
    const QSignalBlocker b(TrackBarLambda);
    TrackBarLambda->setValue(SliderPosition(10 * a->GetNormalLambda()));
    return;
  }
  // Position 23 sets the normal λ to 2.3; the field then shows the stored λ in the test's format.
  a->SetNormalLambda(APosition / 10.0);
  {
    const QSignalBlocker b(EditLambda);
    EditLambda->setText(Fmt(PowerFormatFine(a->Test), a->Lambda));
  }
  ParamsChanged();
}

void TPageAnalysis::TrackBarRhoCPChange(int APosition) {
  TAnalysis* a = ActiveAnalysis();
  if (!a || FFilling) return;
  if (APosition <= 0) {
    const QSignalBlocker b(TrackBarRhoCP);
    TrackBarRhoCP->setValue(SliderPosition(a->GetNormalRhoCP() / 1e5));
    return;
  }
  // Position 22 sets ρc to 2.2e6 J/(m³ K); the field shows 2.2.
  a->SetNormalRhoCP(APosition * 1e5);
  {
    const QSignalBlocker b(EditRhoCP);
    EditRhoCP->setText(FormatResultValue(a->GetNormalRhoCP() / 1e6));
  }
  ParamsChanged();
}

void TPageAnalysis::EditRBTimeChange() {
  TAnalysis* a = ActiveAnalysis();
  if (!a || FFilling) return;
  double v = 0;
  // An empty or unreadable text stores NaN, not the previous time.
  a->RBTime = TryStrToFloat(EditRBTime->text().trimmed(), v) ? v : NaN;
  // A time not above 0 is reported but stays stored; the marker line keeps its place.
  if (std::isfinite(a->RBTime) && a->RBTime > 0)
    Chart->VertLine()->SetXValue(a->RBTime);
  else
    ReportRBTimeNotAboveZero();
  try {
    a->RefreshMtx();
    SetRBLabels(a);
  } catch (const EDwqError&) {
    // The stored time stays; the labels show what could be computed.
  }
  Chart->Invalidate();
  FMain->SetChanged();
}

void TPageAnalysis::ReportRBTimeNotAboveZero() {
  FMain->StatusList()->Add(InterfaceText("[FEHLER] Die Zeit bis zum Wasserwechsel muss ein Zahl >0 sein!",
                                         "[ERROR] The time until the fluid exchange must be a number >0!"));
  FMain->ShowStatusHints();
}

// Only Rb analyses take the line's time. A drag to 12.34567 shows 12.346 and stores 12.346; should
// the text not read back, the raw time is kept.
void TPageAnalysis::RBLineMoved(double ATime) {
  TAnalysis* a = ActiveAnalysis();
  if (!a || a->AnalysisType != atRB) return;
  // The time goes through the field: what it shows (three decimals) is stored.
  {
    const QSignalBlocker b(EditRBTime);
    EditRBTime->setText(Fmt("0.###", ATime));
  }
  double shown = 0;
  a->RBTime = TryStrToFloat(EditRBTime->text(), shown) ? shown : ATime;
  // A line dragged to the start of heating or before it is told as a typed time is.
  if (!(std::isfinite(a->RBTime) && a->RBTime > 0)) ReportRBTimeNotAboveZero();
  SetRBLabels(a);
  FMain->SetChanged();
  // The series do not depend on the line: repaint from the cached layer.
  Chart->InvalidateVertLine();
}

// ---------------------------------------------------------------- source type, deletion

bool TPageAnalysis::ConfirmCylinderSource() {
  // Asks only when the current method is not the cylinder source and the power is variable; every
  // other switch is confirmed without a question.
  TAnalysis* a = ActiveAnalysis();
  if (!a) return false;
  if (a->CalcMeth == cmZylinder || (a->PowerType != ptDirectVar && a->PowerType != ptTempVar)) return true;
  // Keeping the line source is the recommended answer and the one that Enter and Escape give.
  enum { kUseCylinder = 100, kKeepLineSource = 101 };
  return Prompts().TaskDialog(
             QStringLiteral("Quenlark DWQ"), InterfaceText("Zur Zylinderquelle wechseln?", "Switch to the cylinder source?"),
             InterfaceText("Die Auswertung erfolgt gegenwärtig mit variabler Leistung. Die Berechnung kann sehr lange "
                           "dauern.",
                           "The analysis currently uses a variable power. The calculation can take very long."),
             mtConfirmation,
             {{InterfaceText("Ja, Zylinderquelle verwenden (nicht empfohlen)", "Yes, use the cylinder source (not recommended)"),
               kUseCylinder},
              {InterfaceText("Nein, Linienquelle beibehalten (empfohlen)", "No, keep the line source (recommended)"),
               kKeepLineSource}},
             kKeepLineSource) == kUseCylinder;
}

void TPageAnalysis::ToggleSourceType() {
  TAnalysis* a = ActiveAnalysis();
  // No switch while a fit runs, since its result belongs to the current method.
  if (!a || FitRunning() || !ConfirmCylinderSource()) return;
  a->CalcMeth = a->CalcMeth == cmLineSource ? cmZylinder : cmLineSource;
  // The source label and the L/D ratio change with the method, so the controls are refilled.
  SetAnalysisControls(a);
  FMain->SetChanged();
}

void TPageAnalysis::AnalysisDeleteExecute() {
  TAnalysis* a = ActiveAnalysis();
  if (!a) return;
  if (FitRunning()) return;  // the worker's result belongs to this analysis
  if (Prompts().MessageDlg(InterfaceText("Die Auswertung <%s> wirklich löschen?", "Really delete the analysis <%s>?").replace("%s", a->Name), mtConfirmation,
                           mbYes | mbNo, QString()) != mrYes)
    return;
  // ActiveAnalysis has returned an analysis, so the project and its active test exist here.
  TTest* t = FMain->Project()->ActiveTest;
  FMain->SetChanged();
  // The index is taken before deletion, so the neighbour that took its place becomes active.
  const int i = t->AnalysisList()->IndexOf(a);
  // The Rb line's analysis is cleared before deletion, so the line no longer reads from the
  // analysis being freed.
  if (FMain->VertLineAnalysis == a) FMain->VertLineAnalysis = nullptr;
  // The pages and the project forget every reference they keep to the analysis.
  FMain->PagesForget(a);
  FMain->Project()->DeleteAnalysis(a);
  if (t->AnalysisCount() > 0) {
    // The neighbour at the same index becomes active, clamped to the list: deleting the last of
    // three (index 2) selects the new last (index 1).
    t->ActivAnalysis = t->Analysis(std::min(std::max(i, 0), t->AnalysisCount() - 1));
    SetAnalysisList();
    FMain->PageControlMainChange();
  } else {
    // With the last analysis gone, a default one takes its place.
    CreateDefaultAnalysis();
  }
}

void TPageAnalysis::CreateDefaultAnalysis() {
  TProject* p = FMain->Project();
  if (!p || !p->ActiveTest) return;
  // A TZorv test gets a depth-temperature analysis; every other test gets a documentation.
  if (dynamic_cast<TZorv*>(p->ActiveTest))
    CreateAnalysisOfType(atDepthTemp, InterfaceText("Tiefe-Temperatur", "Depth-temperature"));
  else
    CreateAnalysisOfType(atDocument, InterfaceText("Dokumentation", "Documentation"));
}

// Lists every analysis of the active test for choosing; nothing happens while a fit runs.
void TPageAnalysis::Analysis2Click() {
  TProject* p = FMain->Project();
  if (!p || !p->ActiveTest || FitRunning()) return;
  TTest* t = p->ActiveTest;
  TDeleteDlg dlg(FMain);
  for (int i = 0; i < t->AnalysisCount(); ++i) dlg.AddEntry(t->Analysis(i)->Name, t->Analysis(i));
  if (dlg.exec() != QDialog::Accepted) return;
  std::vector<TAnalysis*> chosen;
  for (void* o : dlg.SelectedObjects()) chosen.push_back(static_cast<TAnalysis*>(o));
  DeleteAnalyses(chosen);
}

// Walks the chosen list backwards. Entries no longer in the test (duplicates, or analyses already
// deleted) are skipped.
void TPageAnalysis::DeleteAnalyses(const std::vector<TAnalysis*>& AAnalyses) {
  TProject* p = FMain->Project();
  if (!p || !p->ActiveTest || FitRunning() || AAnalyses.empty()) return;
  TTest* t = p->ActiveTest;
  for (auto it = AAnalyses.rbegin(); it != AAnalyses.rend(); ++it) {
    TAnalysis* a = *it;
    if (t->AnalysisList()->IndexOf(a) < 0) continue;
    if (FMain->VertLineAnalysis == a) FMain->VertLineAnalysis = nullptr;
    FMain->PagesForget(a);
    p->DeleteAnalysis(a);  // clears the active analysis when it is this one
    FMain->SetChanged();
  }
  SetAnalysisList();
  // With analyses left, the page change refills the page; if the active one was deleted, the page
  // shows none.
  if (t->AnalysisCount() > 0)
    FMain->PageControlMainChange();  // with no active analysis the page shows none
  else
    CreateDefaultAnalysis();
}

void TPageAnalysis::AnalysisTimeRangeExecute() {
  TProject* p = FMain->Project();
  TAnalysis* a = ActiveAnalysis();
  // An active analysis implies a project, so p is not null here; TZorv tests have no time limits.
  if (!a || FitRunning() || dynamic_cast<TZorv*>(p->ActiveTest)) return;
  if (!a->DlgTimeRangeExecute(p->ActiveTest->StrTime())) return;
  FMain->SetChanged();
  SetAnalysisControls(a);
}

void TPageAnalysis::AnalysisChangeMethodExecute() {
  TAnalysis* a = ActiveAnalysis();
  // Only a confirmed change of the calculation refills the controls.
  if (!a || FitRunning() || !a->EditCalculation()) return;
  SetAnalysisControls(a);
  FMain->SetChanged();
}

void TPageAnalysis::AnalysisShowStatsExecute() {
  TProject* p = FMain->Project();
  // Statistics belong to a TDWQ test; other tests show nothing.
  if (auto* t = p ? dynamic_cast<TDWQ*>(p->ActiveTest) : nullptr) t->ShowStatistics();
}

void TPageAnalysis::AnalysisEditCommentExecute() {
  // The project is marked changed only when the comment dialog reports a change.
  TAnalysis* a = ActiveAnalysis();
  if (a && a->EditComment()) FMain->SetChanged();
}

void TPageAnalysis::LblDeviceVolAnchorClick(const QString& AAnchor) {
  TAnalysis* a = ActiveAnalysis();
  auto* d = a ? dynamic_cast<TDWQ*>(a->Test) : nullptr;
  // Only the "change" link of a TDWQ test opens the query.
  if (AAnchor != QLatin1String("change") || !d) return;
  QString text = FloatToStrG(d->DeviceVol);
  if (!ModelUi().InputQuery(InterfaceText("Gerätevolumen", "Device volume"),
                            InterfaceText("Gerätevolumen in m³", "Device volume in m³"), text))
    return;
  double v = 0;
  // An unreadable or non-finite answer leaves the volume unchanged, yet the labels are still
  // refreshed and the project marked changed.
  if (TryStrToFloat(text.trimmed(), v) && std::isfinite(v)) {
    if (v < 0) {
      // A volume below zero would shorten the theoretical time: refused, the old one stays.
      FMain->StatusList()->Add(InterfaceText("Das Gerätevolumen kann nicht negativ sein; der bisherige Wert bleibt.",
                                             "The device volume cannot be negative; the previous value stays."));
      FMain->ShowStatusHints();
      return;
    }
    d->DeviceVol = v;
  }
  SetRBVolumeLabels(a);
  FMain->SetChanged();
}

// ---------------------------------------------------------------- drawing

namespace {

// Every radius warning begins so, the own radius's "Der Radius wurde nicht
// angegeben" as well.
const char* const kRadiusWarningGerman = "Fehler: Der Radius ";
// Both languages are matched, so a warning written in the other language is still found and
// replaced.
const char* const kRadiusWarningEnglish = "Error: The radius ";

// Radius warnings are recognised by their prefix, because RadiusMethodWarning builds them with
// changing method names and details.
bool IsRadiusWarning(const QString& line) {
  return line.startsWith(QLatin1String(kRadiusWarningGerman)) ||
         line.startsWith(QLatin1String(kRadiusWarningEnglish));
}

// What a radius taken from the borehole lacks, named as the method dialog
// names the method and the test page the values; empty when the radius is
// usable. The own radius has its warning of its own.
QString RadiusMethodWarning(const TAnalysis& A) {
  // For a double U-pipe whose borehole lacks a wall thickness the text reads "Error: The radius by
  // "r(w) double U-pipe" needs values of the borehole: wall thickness s". Without a chosen
  // borehole it names that instead.
  QString method;
  switch (A.RadiusType) {
    case rtSingleU: method = InterfaceText("r(w) U-Rohr", "r(w) single U-pipe"); break;
    case rtDoubleU: method = InterfaceText("r(w) Doppel-U-Rohr", "r(w) double U-pipe"); break;
    case rtBorehole: method = InterfaceText("Radius der Bohrung", "Radius of the borehole"); break;
    case rtCasing: method = InterfaceText("Rohrdurchmesser", "Pipe diameter"); break;
    case rtUser: return QString();
  }
  const QString head = InterfaceText("Fehler: Der Radius nach „%1“ ", "Error: The radius by \"%1\" ").arg(method);
  const TDWQ* d = dynamic_cast<const TDWQ*>(A.Test);
  const TBorehole* b = d ? d->TestBorehole() : nullptr;
  if (!b) return head + InterfaceText("braucht eine ausgewählte Sonde", "needs a chosen borehole");
  QStringList missing;
  const bool pipes = A.RadiusType == rtSingleU || A.RadiusType == rtDoubleU;
  // U-pipe and pipe-diameter radii need the casing radius, U-pipes also the wall thickness; the
  // borehole radius needs only the boring radius.
  if ((pipes || A.RadiusType == rtCasing) && !std::isfinite(b->CasingRadius))
    missing << InterfaceText("Durchmesser d", "diameter d");
  if (pipes && !std::isfinite(b->CasingThickness)) missing << InterfaceText("Wandstärke s", "wall thickness s");
  if (A.RadiusType == rtBorehole && !std::isfinite(b->BoringRadius))
    missing << InterfaceText("Bohrradius r", "borehole radius r");
  if (!missing.isEmpty())
    return head + InterfaceText("braucht Angaben der Sonde: ", "needs values of the borehole: ") +
           missing.join(QStringLiteral(", "));
  // All values are present, but the computed radius must still be finite and above 0.
  const double r = A.Radius();
  if (!(std::isfinite(r) && r > 0)) return head + InterfaceText("ist nicht größer als 0", "is not above 0");
  return QString();
}

}  // namespace

// Runs after every chart draw. It computes the warnings the analysis needs now, drops every
// earlier warning of these kinds from the status list and appends the new ones. The list is
// rewritten only when its sorted content differs, so a redraw with unchanged warnings leaves the
// list and its hints alone.
void TPageAnalysis::DrawAnalysisWarnings() {
  TAnalysis* a = ActiveAnalysis();
  TStatus* s = FMain->StatusList();
  if (!a || !s) return;
  struct TWarning {
    const char* German;
    const char* English;
  };
  static constexpr TWarning kRadius{"Fehler: Der Radius wurde nicht angegeben", "Error: The radius was not given"};
  static constexpr TWarning kPower{"Fehler: Die Leistung wurde nicht angegeben", "Error: The power was not given"};
  static constexpr TWarning kRB{"Fehler: RB wurde nicht angegeben", "Error: RB was not given"};
  // What to do about a missing Rb, as a hint line of its own; the list is
  // sorted, and "Hinweis"/"Hint" puts it below the error lines.
  static constexpr TWarning kRBHelp{
      "Hinweis: Erstellen Sie eine RB-Bestimmung (Auswertung > Bestimmung von RB) oder wählen Sie mit \"RB ändern\" "
      "einen Rb-Zeitpunkt oder einen eigenen Rb-Wert.",
      "Hint: Create an Rb analysis (Analysis > Determination of RB), or choose an Rb time or your own Rb with "
      "\"change RB\"."};
  static constexpr TWarning kGeometry{"Fehler: Überprüfen Sie die Angaben zur Sondengeometrie",
                                      "Error: Check the geometry of the borehole heat exchanger"};
  // Both evaluations measure the fluid against the undisturbed ground; without
  // it their chart stays empty.
  static constexpr TWarning kGroundTemperature{
      "Fehler: Die Temperatur des ungestörten Untergrundes wurde nicht angegeben (Seite Temperaturmessungen)",
      "Error: The undisturbed ground temperature was not given (page Temperatures)"};
  QStringList wanted;
  auto warn = [&](const TWarning& w) { wanted << InterfaceText(w.German, w.English); };
  if (a->AnalysisType == atParams || a->AnalysisType == atRB) {
    const TDWQ* d = dynamic_cast<const TDWQ*>(a->Test);
    // A test without a temperature record gives no ground-temperature warning here.
    if (d && d->Temperature && std::isnan(d->Temperature->TempU)) warn(kGroundTemperature);
  }
  if (a->AnalysisType == atParams) {
    // A radius of one's own needs only a finite value; the other radius types need their borehole
    // values.
    if (a->RadiusType == rtUser) {
      if (!std::isfinite(a->Radius())) warn(kRadius);
    } else {
      const QString r = RadiusMethodWarning(*a);
      if (!r.isEmpty()) wanted << r;
    }
    if (!std::isfinite(a->GetNormalQH())) warn(kPower);
    if (!std::isfinite(a->GetRB())) {
      warn(kRB);
      warn(kRBHelp);
    }
  } else if (a->AnalysisType == atRB) {
    TDWQ* d = dynamic_cast<TDWQ*>(a->Test);
    // An Rb analysis needs the borehole's volume; without a borehole or volume the geometry
    // warning shows.
    if (!d || !d->TestBorehole() || !std::isfinite(d->TestBorehole()->GetVol())) warn(kGeometry);
  }
  // The warnings follow the analysis as it is drawn now: one whose cause is gone (or that was written in the
  // other language) leaves the list; other lines stay.
  auto isWarning = [](const QString& line) {
    if (IsRadiusWarning(line)) return true;
    for (const TWarning* w : {&kRadius, &kPower, &kRB, &kRBHelp, &kGeometry, &kGroundTemperature})
      if (line == QString::fromUtf8(w->German) || line == QString::fromUtf8(w->English)) return true;
    return false;
  };
  QStringList next;
  for (const QString& line : s->Lines())
    if (!isWarning(line)) next << line;
  next << wanted;
  // The comparison ignores order, so warnings that would merely move to the end count as
  // unchanged.
  QStringList sortedNext = next, sortedNow = s->Lines();
  sortedNext.sort();
  sortedNow.sort();
  if (sortedNext == sortedNow) return;
  s->Clear();
  for (const QString& line : next) s->Add(line);
  FMain->ShowStatusHints();
}

TStyleCopies::TStyleCopies() = default;
TStyleCopies::~TStyleCopies() = default;

// Copies the base style, or a default-constructed one when the base is null, with its own size;
// ALineOnly turns the markers off. The copy lives as long as this TStyleCopies object, so no
// pointer it returns may outlive it.
TPointerStyle* TStyleCopies::Copy(const TPointerStyle* ABase, int ASize, bool ALineOnly) {
  auto s = std::make_unique<TPointerStyle>();
  if (ABase) s->Assign(ABase);
  s->Size = ASize;
  if (ALineOnly) s->Style = msLineOnly;
  FStyles.push_back(std::move(s));
  return FStyles.back().get();
}

// Draws A's series on ACanvas against the chart's current axes and collects their legend. The
// page's own painting and the print chart (ChartFor) both call it.
void TPageAnalysis::DrawAnalysisSeries(TAnalysis* A, TCanvas* ACanvas) {
  if (!A || !ACanvas) return;
  TProject* p = FMain->Project();
  if (!p) return;
  // The drawn lines are at least 1 wide, even for a width of 0 or below.
  const int lw = std::max(1, A->LineWidth);
  // Styles are the project's shared objects: copies carry this analysis's size,
  // and a short or empty style list draws with a plain default.
  TStyleCopies styles;
  auto byKind = [&](TDataDisplay k) {
    TPointerStyle* base = nullptr;
    try {
      // A failing style lookup gives a default style instead of stopping the drawing.
      base = p->GetPointerStyle(k);
    } catch (const EDwqError&) {
    }
    return styles.Copy(base, A->MarkerSize);
  };
  std::vector<TLegendItem> legend;
  auto series = [&](const TMtx& m, const QString& text, TPointerStyle* s, TVomkVertAxis* y, TDataLineStyle ls,
                    bool points, bool fill = false) {
    // An empty matrix draws nothing but still gets its legend entry.
    if (m.Rows() > 0)
      Chart->DrawData(ACanvas, &m, 0, 1, 0, m.Rows() - 1, Chart->TopAxis(), y, points, ls, lw, s->Style, s->Size,
                      s->Color, s->Color, fill, A->FillQColor, false);
    legend.push_back({text, s});
  };
  switch (A->AnalysisType) {
    case atDocument:
      if (A->ShowTempIn) series(A->MtxTIn(), InterfaceText("T (Vorlauf)", "T (inlet)"), byKind(ddTIn), Chart->LeftAxis(), dlLine, true);
      if (A->ShowTempOut) series(A->MtxTOut(), InterfaceText("T (Rücklauf)", "T (return)"), byKind(ddTOut), Chart->LeftAxis(), dlLine, true);
      if (A->ShowTempDiff)
        series(A->MtxTDiff(), InterfaceText("ΔT (linear)", "ΔT (linear)"), byKind(ddTDiff), Chart->LeftAxis(), dlLine, true);
      if (A->ShowFlow && Chart->QDiagram()) {
        const double rate = ConstantFlowRate(A);
        if (std::isfinite(rate)) {
          // A constant flow has no samples: one step at its rate over the records drawn.
          TMtx constant(1, 2);
          // The step ends at the latest time of the drawn series, or at the time axis's maximum
          // when none has rows.
          constant(0, 0) = LatestTime(*A, Chart->TopAxis()->Max());
          constant(0, 1) = rate;
          series(constant, InterfaceText("Durchfluss", "Flow"), byKind(ddFlow), Chart->QAxis(), dlHistogram, false, A->FillQ);
        } else {
          series(A->MtxFlow(), InterfaceText("Durchfluss", "Flow"), byKind(ddFlow), Chart->QAxis(), dlHistogram, true, A->FillQ);
        }
      }
      // The power series need the power panel, which SetAnalysisControls turns on for
      // documentations only.
      if (A->ShowPowerMeasured && Chart->PowerDiagram())
        series(A->MtxPower(), InterfaceText("Leistung gemessen", "Power measured"), byKind(ddPowerM), Chart->PowerAxis(), dlLine, true);
      if (A->ShowPowerCalc && Chart->PowerDiagram())
        series(A->MtxPowerCalc(), InterfaceText("Leistung berechnet", "Power calculated"), byKind(ddPowerC), Chart->PowerAxis(), dlLine, true);
      if (A->ShowRef1) {
        // The reference series goes by the name the user gave its list.
        const TDWQ* d = dynamic_cast<const TDWQ*>(A->Test);
        series(A->MtxRef1(), d && d->Ref1 ? d->Ref1->Name() : QString(), byKind(ddRef1), Chart->LeftAxis(), dlLine, true);
      }
      Chart->DrawLegend(ACanvas, legend, true, A->LineWidth);
      break;
    case atRB:
      series(A->MtxTInRB(), InterfaceText("T (Vorlauf)", "T (inlet)"), byKind(ddTIn), Chart->LeftAxis(), dlLine, true);
      series(A->MtxTOutRB(), InterfaceText("T (Rücklauf)", "T (return)"), byKind(ddTOut), Chart->LeftAxis(), dlLine, true);
      Chart->DrawLegend(ACanvas, legend, true, A->LineWidth);
      break;
    case atParams: {
      TPointerStyle* diff = byKind(ddTDiff);
      // Measured ΔT draws as points only. The type curve draws as a line in the same colour
      // without markers, its size set to the analysis's line width.
      if (A->ViewData) series(A->MtxDeltaT(), InterfaceText("ΔT Messung", "ΔT measured"), diff, Chart->LeftAxis(), dlNone, true);
      if (A->ViewTypecurve)
        series(A->MtxTypeCurve(), InterfaceText("ΔT berechnet", "ΔT calculated"), styles.Copy(diff, A->LineWidth, true), Chart->LeftAxis(), dlLine,
               false);
      Chart->DrawLegend(ACanvas, legend, false, A->LineWidth);
      break;
    }
    case atDepthTemp:
    case atDepthParams:
      // Depth analyses draw their own series and legend.
      DrawDepthSeries(A, ACanvas);
      break;
  }
}

// Only axes flagged auto get new limits. Linear maxima round up by AxisSteps and logarithmic axes
// go to whole decades; a linear time axis starts at 0.
void TPageAnalysis::AutoScaleAnalysisAxes(TAnalysis* A) {
  if (!A) return;
  TVomkHorzAxis* top = Chart->TopAxis();
  if (top->MinAuto()) top->SetMin(top->Log() ? LowerDecade(A->MinTime()) : 0);
  if (top->MaxAuto()) top->SetMax(top->Log() ? UpperDecade(A->MaxTime()) : RoundUpToSteps(AxisSteps, A->MaxTime()));
  TVomkVertAxis* left = Chart->LeftAxis();
  const double tmin = A->MinTemperature(false);
  if (left->MaxAuto())
    left->SetMax(left->Log() ? UpperDecade(A->MaxTemperature()) : RoundUpToSteps(AxisSteps, A->MaxTemperature()));
  // The minimum uses the maximum just set, so AutoAxisMin compares against the rounded top.
  if (left->MinAuto()) left->SetMin(left->Log() ? LowerDecade(tmin) : AutoAxisMin(tmin, left->Max()));
  if (Chart->PowerDiagram()) {
    if (Chart->PowerAxis()->MaxAuto()) Chart->PowerAxis()->SetMax(RoundUpToSteps(AxisSteps, A->MaxPower()));
    // The power minimum takes the data's minimum unrounded.
    if (Chart->PowerAxis()->MinAuto()) Chart->PowerAxis()->SetMin(A->MinPower());
  }
  if (Chart->BottomAxis()->Visible() && A->AnalysisType == atDepthParams) {
    if (Chart->BottomAxis()->MaxAuto()) Chart->BottomAxis()->SetMax(RoundUpToSteps(AxisSteps, A->MaxRhoCP()));
    // The ρc axis always starts at 0 when auto.
    if (Chart->BottomAxis()->MinAuto()) Chart->BottomAxis()->SetMin(0);
  }
}

// Both ends read the same Rb temperatures of the line's analysis: the maximum is the inlet, the
// minimum the outlet; 0 when they are unknown.
double TPageAnalysis::GetRBLineMax() const {
  double tin = 0, tout = 0;
  if (!FMain->VertLineAnalysis || !FMain->VertLineAnalysis->GetTemperaturesRB(tin, tout)) return 0;
  return tin;
}

double TPageAnalysis::GetRBLineMin() const {
  double tin = 0, tout = 0;
  if (!FMain->VertLineAnalysis || !FMain->VertLineAnalysis->GetTemperaturesRB(tin, tout)) return 0;
  return tout;
}

// ---------------------------------------------------------------- fit

void TPageAnalysis::AnalysisFitDataExecute() {
  TAnalysis* a = ActiveAnalysis();
  // The conditions match the fit command's enabled state, so a stale trigger does nothing.
  if (!a || FitRunning() || a->AnalysisType == atDocument || a->AnalysisType == atDepthTemp) return;
  // A depth-parameter analysis is fitted depth by depth.
  if (a->AnalysisType == atDepthParams) {
    AnalysisFitZorvExecute();
    return;
  }
  // With both parameters locked nothing is left to fit.
  if (a->LambdaLocked && a->RhoCPLocked) {
    Prompts().MessageDlg(FitStatusText(fsBothLocked), mtError, mbOK, QString());
    return;
  }
  // The stop flag and the iteration count are reset before the new worker reads the control.
  ResetFitControl();
  // The thread prepares its snapshot of the analysis here and resets the stop reason.
  auto* thread = new TFitThread(*FOptControl, *a);
  FFitting = thread;
  // Runs when the worker ends. FFitting is cleared before FitEnded, so UpdateAnalysisActions sees
  // no fit running and enables the commands again.
  thread->OnTerminate = [this](TFitThread& th) {
    const TFitStatus st = th.Status();
    const QString err = th.ErrorMessage();
    FLastFitStatus = st;
    FFitting = nullptr;
    FitEnded();
    // A cancelled fit ends silently.
    if (st == fsCancelled) return;
    if (st == fsConverged) {
      // Only a converged fit refills the controls with the new values and marks the project
      // changed.
      if (ActiveAnalysis()) SetAnalysisControls(ActiveAnalysis());
      FMain->SetChanged();
    } else if (st == fsNotConverged) {
      Prompts().MessageDlg(FitStatusText(fsNotConverged), mtInformation, mbOK, QString());
    } else {
      QString text = FitStatusText(st);
      // A failed fit adds the worker's error text, when it has one, below the status text.
      if (st == fsFailed && !err.isEmpty()) text += "\n" + err;
      Prompts().MessageDlg(text, mtError, mbOK, QString());
    }
  };
  RunFit(thread, MaxIterations, InterfaceText("Iteration %d", "Iteration %d"));
}

void TPageAnalysis::ResetFitControl() {
  FOptControl->Cancel = false;
  FOptControl->IterationCount = 0;
}

// The progress window is set up before the thread starts, and exec() then blocks in the modal
// window's loop until it closes; the commands are disabled first.
void TPageAnalysis::RunFit(QThread* AThread, int AParts, const QString& ADescription) {
  FMain->SetFitRunning(true);
  UpdateAnalysisActions();
  FormFitData().StartFit(FOptControl.get(), AParts, ADescription);
  FormFitData().CentreOn(FMain);
  AThread->start();
  FormFitData().exec();
}

// Clears the window's fit mark, closes the progress window and enables the commands again; the
// termination callbacks call it after clearing their worker pointer.
void TPageAnalysis::FitEnded() {
  FMain->SetFitRunning(false);
  FormFitData().FitFinished();
  UpdateAnalysisActions();
}
