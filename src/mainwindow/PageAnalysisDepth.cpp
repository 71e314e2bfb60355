// The analysis page's parts for a depth-profile test: the dataset pane of a
// depth-temperature analysis, the tool bar of a depth-parameter analysis (the
// per-depth fit with its protocol, the quick check, the exclusion periods) and
// the drawing of both kinds of profile.
#include "dialogs/FitDataProgress.h"
#include "dialogs/FittingReport.h"
#include "dialogs/QuickCheckForm.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "graphics/VomkChartTools.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/ModelStrings.h"
#include "model/PointerStyles.h"
#include "model/ProjectObj.h"
#include "model/Units.h"
#include "model/ZorvObj.h"
#include "platform/core/Colors.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Recovers the dataset pointer that FillDatasetList and AnalysisAddDatasetExecute stored as an
// integer in the entry's UserRole. A null entry gives null. The entry holds only the address, so
// it is valid only while the analysis still has that dataset.
TDatasetItem* EntryDataset(const QListWidgetItem* AItem) {
  return AItem ? reinterpret_cast<TDatasetItem*>(AItem->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// A dataset entry: the colour of its profile as a swatch, then its text.
class TDatasetDelegate : public QStyledItemDelegate {
public:
  // Keeps the main form so that paint can look up the project's pointer styles. The delegate is
  // parented to the list, so it lives as long as the list does.
  TDatasetDelegate(TFormMain* AMain, QObject* parent) : QStyledItemDelegate(parent), FMain(AMain) {}

  // Draws the standard item background first, which includes any selection highlight. Then it
  // draws a 20-pixel-wide swatch inset by 2 pixels, and the text from 26 pixels in. The swatch
  // takes the project's pointer style at the entry's row, which is the index DrawDepthSeries uses
  // for dataset i, so the swatch matches the line. It is black without a project or a style.
  // Example: a 20-pixel row gets a 20×16 swatch, and the max keeps the swatch at least 1 pixel
  // high on rows under 5 pixels.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
    const QRect r = opt.rect;
    TColor color = clBlack;
    if (TProject* p = FMain->Project())
      if (const TPointerStyle* s = p->GetPointerStyle(index.row())) color = s->Color;
    painter->fillRect(QRect(r.left() + 2, r.top() + 2, 20, std::max(1, r.height() - 4)), ColorToQColor(color));
    // The text colour follows the selection so that it stays readable on the highlight.
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(QRect(r.left() + 26, r.top(), std::max(0, r.width() - 26), r.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, opt.text);
  }

private:
  TFormMain* FMain;
};

// The mean of the finite values of a column; NaN without any.
double FiniteMean(const TMtx& M, int ACol) {
  // Sums and counts only finite cells, so NaN or infinite rows are skipped rather than poisoning
  // the result. Example: the column {2, NaN, 4} gives 6/2 = 3. The column {NaN} gives NaN, which
  // DrawDepthSeries takes as "draw no mean line".
  double sum = 0;
  int n = 0;
  for (int i = 0; i < M.Rows(); ++i)
    if (const double v = M(i, ACol); std::isfinite(v)) {
      sum += v;
      ++n;
    }
  return n > 0 ? sum / n : NaN;
}

// Ascending values handed to RoundUpToSteps in BtnQuickcheckClick to choose the maximum of the
// quick check's time axis from the record's span.
const double QuickCheckTimeSteps[] = {1, 1.5, 2, 2.4, 3, 4, 4.8, 5, 6, 7, 7.2, 8, 9};

constexpr TColor MeanLambdaColor = 0x4F4F2F;  // dark slate grey
constexpr TColor QuickCheckPointColor = 0x2222B2;  // firebrick red

}  // namespace

// ---------------------------------------------------------------- panes

void TPageAnalysis::BuildDepthUi() {
  // Each action's slot runs inside Guarded when triggered. The actions get no text here;
  // RetranslateDepth sets it.
  auto make = [this](auto slot) {
    auto* a = new QAction(this);
    connect(a, &QAction::triggered, this, [this, slot] { Guarded([slot] { slot(); }); });
    return a;
  };
  AnalysisAddDataset = make([this] { AnalysisAddDatasetExecute(); });
  AnalysisDeleteDataset = make([this] { AnalysisDeleteDatasetExecute(); });
  AnalysisFitZorv = make([this] { AnalysisFitZorvExecute(); });
  AnalysisQuickcheck = make([this] { BtnQuickcheckClick(); });
  AnalysisExcludePeriods = make([this] { BtnExcludeClick(); });

  // A button that follows its action's text, hint and state.
  auto button = [](QAction* a, QWidget* parent) {
    // The button copies the action's text, tooltip and enabled state only on QAction::changed, so
    // it shows them once the action next changes, for example when RetranslateDepth sets the
    // texts.
    auto* b = new QPushButton(parent);
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    connect(a, &QAction::changed, b, [a, b] {
      b->setText(a->text());
      b->setToolTip(a->toolTip());
      b->setEnabled(a->isEnabled());
    });
    return b;
  };
  PanelDataDepthTemp = new QWidget(Panes);
  PanelDataDepthTemp->setObjectName(QStringLiteral("PanelDataDepthTemp"));
  {
    auto* l = new QVBoxLayout(PanelDataDepthTemp);
    ListBoxDataDepthTemp = new QListWidget(PanelDataDepthTemp);
    // Extended selection lets AnalysisDeleteDatasetExecute remove several datasets in one go.
    ListBoxDataDepthTemp->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxDataDepthTemp->setItemDelegate(new TDatasetDelegate(FMain, ListBoxDataDepthTemp));
    l->addWidget(ListBoxDataDepthTemp, 1);
    auto* buttons = new QHBoxLayout;
    for (QAction* a : {AnalysisAddDataset, AnalysisDeleteDataset}) buttons->addWidget(button(a, PanelDataDepthTemp));
    l->addLayout(buttons);
  }
  // The depth-parameter tools, one button each, in a column.
  ToolbarAnalysisZORV = new QWidget(Panes);
  ToolbarAnalysisZORV->setObjectName(QStringLiteral("ToolbarAnalysisZORV"));
  {
    auto* l = new QVBoxLayout(ToolbarAnalysisZORV);
    for (QAction* a : {AnalysisFitZorv, AnalysisQuickcheck, AnalysisExcludePeriods})
      l->addWidget(button(a, ToolbarAnalysisZORV));
    l->addStretch(1);
  }
  // Both panes join the Panes stack; PaneOfType chooses which one a given analysis type shows.
  Panes->addWidget(PanelDataDepthTemp);
  Panes->addWidget(ToolbarAnalysisZORV);
}

// The buttons follow these texts through QAction::changed. An active depth-temperature analysis
// also has its list rebuilt, since every entry's text carries the test's time unit.
void TPageAnalysis::RetranslateDepth() {
  AnalysisAddDataset->setText(InterfaceText("Hinzufügen...", "Add..."));
  AnalysisAddDataset->setToolTip(InterfaceText("Eine Messreihe hinzufügen", "Add a data series"));
  AnalysisDeleteDataset->setText(InterfaceText("Löschen", "Delete"));
  AnalysisDeleteDataset->setToolTip(InterfaceText("Die markierte Messreihe löschen", "Delete the selected data series"));
  AnalysisFitZorv->setText(InterfaceText("Auswerten", "Evaluate"));
  AnalysisQuickcheck->setText(QStringLiteral("Quickcheck"));
  AnalysisExcludePeriods->setText(InterfaceText("Ausschließen...", "Exclude..."));
  if (TAnalysis* a = ActiveAnalysis(); a && a->AnalysisType == atDepthTemp) FillDatasetList(a);
}

// Analysis types without a pane of their own get PanelEmpty.
QWidget* TPageAnalysis::PaneOfType(TAnalysisType AType) const {
  switch (AType) {
    case atParams: return PanelParamResults;
    case atRB: return PanelRBResults;
    case atDepthTemp: return PanelDataDepthTemp;
    case atDepthParams: return ToolbarAnalysisZORV;
    default: return PanelEmpty;
  }
}

// ---------------------------------------------------------------- datasets

void TPageAnalysis::FillDatasetList(TAnalysis* A) {
  // Rebuilds the list from scratch so that row i is dataset i, the index both the delegate and
  // DrawDepthSeries use for the colour. A null analysis leaves the list empty.
  ListBoxDataDepthTemp->clear();
  if (!A) return;
  const QString unit = A->Test ? A->Test->StrTime() : QString();
  for (int i = 0; i < A->Datasets().Count(); ++i) {
    TDatasetItem* d = A->Datasets().Item(i);
    auto* it = new QListWidgetItem(QStringLiteral("%1 %2").arg(d->TextDescription(), unit), ListBoxDataDepthTemp);
    it->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(d)));
  }
  A->RefreshDatasets();
}

// Needs a project with an active test and an active analysis. A null from AddDataset ends without
// touching the list or the chart. Otherwise the new entry is appended with the dataset's pointer,
// the axes are rescaled, the chart is redrawn and the project is marked changed.
void TPageAnalysis::AnalysisAddDatasetExecute() {
  TProject* p = FMain->Project();
  TAnalysis* a = ActiveAnalysis();
  if (!p || !p->ActiveZorv() || !a) return;
  TDatasetItem* d = a->AddDataset();
  if (!d) return;
  auto* it = new QListWidgetItem(
      QStringLiteral("%1 %2").arg(d->TextDescription(), a->Test ? a->Test->StrTime() : QString()), ListBoxDataDepthTemp);
  it->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(d)));
  a->RefreshDatasets();
  AutoScaleAnalysisAxes(a);
  Chart->Invalidate();
  FMain->SetChanged();
}

void TPageAnalysis::AnalysisDeleteDatasetExecute() {
  TAnalysis* a = ActiveAnalysis();
  if (!a) return;
  const QList<QListWidgetItem*> selected = ListBoxDataDepthTemp->selectedItems();
  if (selected.isEmpty()) return;
  // Rows are walked from last to first so that deleting an entry never shifts a row still to be
  // visited. Each selected dataset is removed from the analysis through the pointer its entry
  // carries, before the entry goes.
  for (int row = ListBoxDataDepthTemp->count() - 1; row >= 0; --row) {
    QListWidgetItem* it = ListBoxDataDepthTemp->item(row);
    if (!it->isSelected()) continue;
    a->DeleteDataset(EntryDataset(it));
    // Deleting a QListWidgetItem also takes it out of the list widget.
    delete it;
  }
  AutoScaleAnalysisAxes(a);
  Chart->Invalidate();
  FMain->SetChanged();
}

// ---------------------------------------------------------------- drawing

void TPageAnalysis::DrawDepthSeries(TAnalysis* A, TCanvas* ACanvas) {
  // Depth is always on the left axis. A depth-temperature analysis draws one profile per dataset
  // and returns early. A depth-parameter analysis draws λ and its mean on the top axis and ρc on
  // the bottom axis, each part switched by one of the analysis's Show flags.
  TProject* p = FMain->Project();
  TZorv* z = dynamic_cast<TZorv*>(A->Test);
  // lw is at least 1 so that a zero or negative line width still draws; the style copies and the
  // legend get the raw value.
  const int lw = std::max(1, A->LineWidth);
  TStyleCopies styles;
  std::vector<TLegendItem> legend;
  // Draws column 0 against column 1 (depth) over all rows as a line in the style's colour.
  auto profile = [&](const TMtx& m, TVomkHorzAxis* x, const TPointerStyle* s) {
    Chart->DrawData(ACanvas, &m, 0, 1, 0, m.Rows() - 1, x, Chart->LeftAxis(), false, dlLine, lw, s->Style, 0,
                    s->Color, s->Color, false, clBlack, false);
  };
  // A dataset whose IndexValue is -1 gets neither a line nor a legend entry. A dataset whose
  // transfer yields no rows still gets its legend entry.
  if (A->AnalysisType == atDepthTemp) {
    const QString unit = z ? z->StrTime() : QString();
    TMtx m;
    for (int i = 0; z && i < A->Datasets().Count(); ++i) {
      const TDatasetItem* d = A->Datasets().Item(i);
      if (d->IndexValue == -1) continue;
      // Each dataset starts from an empty matrix.
      m = TMtx();
      z->TDepthCable::TransferDepthTempData(m, d->IndexValue);
      TPointerStyle* s = styles.Copy(p ? p->GetPointerStyle(i) : nullptr, A->LineWidth, true);
      if (m.Rows() > 0) profile(m, Chart->TopAxis(), s);
      legend.push_back({QStringLiteral("%1 %2").arg(d->TextDescription(), unit), s});
    }
    Chart->DrawLegend(ACanvas, legend, true, A->LineWidth);
    return;
  }
  // Depth parameters: λ, its mean over the depths fitted, ρc.
  if (z && (A->ShowTempIn || A->ShowTempOut)) {
    TMtx lambda;
    z->TransferDepthParamData(A, lambda);
    if (lambda.Rows() > 0 && A->ShowTempIn) {
      TPointerStyle* s = styles.Copy(p ? p->GetPointerStyle(5) : nullptr, A->LineWidth, true);
      profile(lambda, Chart->TopAxis(), s);
      legend.push_back({InterfaceText("Wärmeleitfähigkeit", "Thermal conductivity"), s});
    }
    // Failed depths hold no value; the mean is taken over the others.
    if (const double mean = FiniteMean(lambda, 0); A->ShowTempOut && std::isfinite(mean))
      Chart->DrawLine(ACanvas, mean, Chart->LeftAxis()->Min(), mean, Chart->LeftAxis()->Max(), Chart->TopAxis(),
                      Chart->LeftAxis(), TPenStyle::psDash, 3, MeanLambdaColor);
  }
  if (z && A->ShowTempDiff) {
    TMtx rhoc;
    z->TransferDepthRhoCPData(A, rhoc);
    if (rhoc.Rows() > 0) {
      // Scales ρc by 10⁻⁶ before drawing; for example, 2 400 000 is drawn as 2.4.
      for (int i = 0; i < rhoc.Rows(); ++i) rhoc(i, 0) *= 0.000001;
      TPointerStyle* s = styles.Copy(p ? p->GetPointerStyle(6) : nullptr, A->LineWidth, true);
      profile(rhoc, Chart->BottomAxis(), s);
      legend.push_back({InterfaceText("Vol. Wärmekapazität", "Vol. heat capacity"), s});
    }
  }
  // Two entries to a row for this legend only.
  const int cols = Chart->LegendCols();
  Chart->SetLegendCols(2);
  Chart->DrawLegend(ACanvas, legend, true, A->LineWidth);
  // Restores the earlier column count so that other legends keep their own layout.
  Chart->SetLegendCols(cols);
}

// ---------------------------------------------------------------- per-depth fit

void TPageAnalysis::AnalysisFitZorvExecute() {
  // Does nothing unless there is an active test with at least one location, an active
  // depth-parameter analysis, and no fit already running. ResetFitControl runs first so that the
  // thread is built from freshly reset options.
  TProject* p = FMain->Project();
  TZorv* z = p ? p->ActiveZorv() : nullptr;
  // The depth parameters are fitted into the test's active analysis: only a
  // depth-parameter analysis keeps them.
  TAnalysis* a = ActiveAnalysis();
  if (!z || !a || a->AnalysisType != atDepthParams || z->Location.empty() || FitRunning()) return;
  ResetFitControl();
  // The thread takes what the fit needs now; the test's values change only
  // once every depth is fitted and the worker has ended.
  auto* thread = new TFitZORVThread(*FOptControl, *z);
  FFittingZorv = thread;
  thread->OnTerminate = [this](TFitZORVThread& th) {
    // The outcomes are: cancelled says nothing; not applied and not failed shows the status; not
    // applied and failed shows an error with any message; applied refreshes the controls and any
    // open quick check, marks the project changed, reports a non-converged status or an error
    // message, and opens the protocol.
    const TFitStatus st = th.Status();
    const bool applied = th.Applied();
    const QString err = th.ErrorMessage();
    FLastFitZorvStatus = st;
    // Cleared before anything else, so the page keeps no pointer to the ended thread.
    FFittingZorv = nullptr;
    FitEnded();
    if (st == fsCancelled) return;
    // A refused fit has changed nothing: the last fit's results stand.
    if (!applied && st != fsFailed) {
      Prompts().MessageDlg(FitStatusText(st), mtInformation, mbOK, QString());
      return;
    }
    if (!applied) {
      // Ended by an error before anything was stored.
      Prompts().MessageDlg(FitStatusText(fsFailed) + (err.isEmpty() ? QString() : "\n" + err), mtError, mbOK,
                           QString());
      return;
    }
    if (ActiveAnalysis()) SetAnalysisControls(ActiveAnalysis());
    // An open quick check shows the new parameters at its depth.
    if (QuickCheck().isVisible()) QuickCheck().ChartQC->Invalidate();
    FMain->SetChanged();
    // The depth parameters are stored; say that no depth converged, or that
    // the protocol could not be written.
    if (st != fsConverged) Prompts().MessageDlg(FitStatusText(st), mtInformation, mbOK, QString());
    if (!err.isEmpty()) Prompts().MessageDlg(err, mtError, mbOK, QString());
    ShowFitProtocol();
  };
  // Passes the location count and a per-location caption format along with the thread.
  RunFit(thread, static_cast<int>(z->Location.size()), InterfaceText("Location #%d", "Location #%d"));
}

// A protocol that fails to load with EDwqError is reported, and the report dialog is not opened.
// Otherwise the dialog is shown modally.
void TPageAnalysis::ShowFitProtocol() {
  TFormFitReport& r = FormFitReport();
  try {
    r.LoadProtocol(FitProtocolFileName());
  } catch (const EDwqError& e) {
    Prompts().MessageDlg(e.Message(), mtError, mbOK, QString());
    return;
  }
  r.exec();
}

// ---------------------------------------------------------------- quick check

void TPageAnalysis::BtnQuickcheckClick() {
  TProject* p = FMain->Project();
  TZorv* z = p ? p->ActiveZorv() : nullptr;
  if (!z) return;
  TQuickCheck& q = QuickCheck();
  // The depth range runs from -D up to 0 in tenths of D; for example, D = 100 gives -100..0 in
  // steps of 10. A non-finite or non-positive D keeps the window's earlier range.
  const double D = NiceNumber(true, z->MaximalDepth());
  if (std::isfinite(D) && D > 0) q.SetDepthRange(-D, 0, D / 10);
  TVomkChart* c = q.ChartQC;
  c->LeftAxis()->SetMin(0);
  c->LeftAxis()->SetMax(40);
  // The rise axis is fixed at 0..40 and inverted.
  c->LeftAxis()->SetInvert(true);
  c->LeftAxis()->SetCaption(InterfaceText("ΔTemperatur [°C]", "ΔTemperature [°C]"));
  // The span of the record, taken from the test itself.
  double hours = z->TimePoint.size() > 1 ? (z->TimePoint.back() - z->TimePoint.front()) * 24 : NaN;
  // TimePoint is in days, so the span is multiplied by 24; for example, 0 to 2.5 gives 60 hours.
  // Fewer than two points give NaN. The negated test catches NaN as well as spans of 0.01 h or
  // less, all of which fall back to 1 hour.
  if (!(hours > 0.01)) hours = 1;
  c->BottomAxis()->SetLog(true);
  c->BottomAxis()->SetMin(0.01);
  c->BottomAxis()->SetMax(RoundUpToSteps(QuickCheckTimeSteps, hours));
  c->BottomAxis()->SetCaption(InterfaceText("Zeit seit Einschalten der Heizung [h]", "Time since heating on [h]"));
  // The points are drawn in the after-draw hook, so every redraw recomputes them for the window's
  // current depth. CloseQuickCheck removes the hook, and FQuickCheck marks the window as opened
  // from here.
  c->SetAfterDrawChart([this](QObject*, TCanvas* ACanvas) { UpdateQuickCheckDepth(ACanvas); });
  FQuickCheck = &q;
  q.show();
  q.raise();
  c->Invalidate();
}

// The hook is detached before hiding so that the chart stops calling back into this page. Nothing
// happens if the window was not opened through BtnQuickcheckClick.
void TPageAnalysis::CloseQuickCheck() {
  if (!FQuickCheck) return;
  FQuickCheck->ChartQC->SetAfterDrawChart(nullptr);
  FQuickCheck->hide();
  FQuickCheck = nullptr;
}

// Runs after each quick-check chart draw. The window's depth is negative (its range is -D..0), so
// it is negated to look up a location. A NaN location means below the cable, and a depth of 0 or
// less means above it; both clear the value label and draw nothing.
void TPageAnalysis::UpdateQuickCheckDepth(TCanvas* ACanvas) {
  TProject* p = FMain->Project();
  TZorv* z = p ? p->ActiveZorv() : nullptr;
  if (!z || !ACanvas) return;
  TQuickCheck& q = QuickCheck();
  // The labels say what the chart shows: texts of an earlier depth stay
  // nowhere once the slider has left it.
  const double location = z->FindLocationOfDepth(-q.Depth());
  if (std::isnan(location)) {
    // Deeper than the deepest reading of the cable: no points to draw.
    if (z->Location.empty())
      q.Label1->clear();
    else
      q.Label1->setText(InterfaceText(" Tiefe: unterhalb", " Depth: below"));
    q.Label2->clear();
    return;
  }
  const double d = z->LocationToDepth(location);
  if (d <= 0) {
    q.Label1->setText(InterfaceText(" Tiefe: oberhalb", " Depth: above"));
    q.Label2->clear();
    return;
  }
  // 15 significant digits show the depth without visible rounding.
  q.Label1->setText(InterfaceText("Tiefe %1 [%2]", "Depth %1 [%2]").arg(QLocale().toString(d, 'g', 15), z->StrLengthMap()));
  double t0 = 0;
  TMtx m;
  z->GetTimeDeltaTempData(location, z->HeatStartTime(), m, false, t0);
  TVec seconds;
  if (m.Rows() > 0) {
    // The seconds are kept before the conversion because the theoretical model is computed from
    // them. Column 0 is then turned into hours, so 7200 s becomes 2 h.
    seconds = m.Col(0);
    // Rises in kelvin whatever unit the test keeps temperatures in, against hours.
    const double toKelvin = TemperatureDifferenceToKelvin(z->Unit_Temperature);
    for (int i = 0; i < m.Rows(); ++i) {
      m(i, 0) /= 3600;
      m(i, 1) *= toKelvin;
    }
    q.ChartQC->DrawData(ACanvas, &m, 0, 1, 0, m.Rows() - 1, q.ChartQC->BottomAxis(), q.ChartQC->LeftAxis(), true,
                        dlNone, 1, msCircle, 8, QuickCheckPointColor, QuickCheckPointColor, false, clBlack, false);
  }
  // The depth parameters are kept in metres whatever the test's length unit.
  TAnalysis* a = ActiveAnalysis();
  // The depth is converted from the test's length unit to metres before the row lookup. No
  // analysis or no matching row clears the label and skips the model curve.
  const int r = a ? a->RowOfDepth(Convert(d, z->Unit_LMap, ctMeter)) : -1;
  if (r < 0) {
    // Values of another depth would mislead.
    q.Label2->clear();
    return;
  }
  // Columns 0, 2 and 3 of the depth parameters are λ, ρc and RB; column 1 is not shown.
  const double lambda = a->DepthParams(r, 0), rhoc = a->DepthParams(r, 2), rb = a->DepthParams(r, 3);
  const QLocale loc;
  // ρc is divided by 10⁶ for the MJ label; for example, 2 300 000 becomes 2.3.
  q.Label2->setText(QStringLiteral("λ: %1 [W/m/K]  ρCp: %2 [MJ/m³/K]  RB: %3 [m K/W]")
                        .arg(loc.toString(lambda, 'g', 3), loc.toString(rhoc / 1e6, 'g', 3), loc.toString(rb, 'g', 3)));
  TVec model;
  // The model curve is drawn only when measured points exist and the model call succeeds. Its x
  // values are the hours of the same rows, so model[i] pairs with measured time i.
  if (seconds.empty() || !z->GetTheorecialDeltaTemperatures(seconds, &model, rhoc, lambda, rb)) return;
  TMtx curve(static_cast<int>(model.size()), 2);
  for (int i = 0; i < curve.Rows(); ++i) {
    curve(i, 0) = m(i, 0);
    curve(i, 1) = model[i];
  }
  q.ChartQC->DrawData(ACanvas, &curve, 0, 1, 0, curve.Rows() - 1, q.ChartQC->BottomAxis(), q.ChartQC->LeftAxis(),
                      false, dlLine, 4, msCircle, 0, clBlack, clBlack, false, clBlack, false);
}

// ---------------------------------------------------------------- exclusion

void TPageAnalysis::BtnExcludeClick() {
  // Ends unless EditRules succeeds and reports a change. The project is marked changed before
  // asking, so the edited periods count as a change even if recalculation is declined. "Yes" calls
  // AnalysisFitZorvExecute, which itself does nothing unless the analysis is a depth-parameter
  // one.
  TAnalysis* a = ActiveAnalysis();
  // Only an analysis whose evaluation reads the excluded periods has them.
  if (!a || !a->HasDataExclude() || FitRunning()) return;
  bool changed = false;
  if (!a->EditRules(changed) || !changed) return;
  FMain->SetChanged();
  if (Prompts().MessageDlg(InterfaceText("Auswertung jetzt neu berechnen?", "Recalculate the analysis now?") +
                               QStringLiteral("\n\n") +
                               InterfaceText("Die Zeiträume wurden geändert.", "The periods have been changed."),
                           mtConfirmation, mbYes | mbNo, QString()) == mrYes)
    AnalysisFitZorvExecute();
}
