/*
 * Shows a modal, frameless progress window for a fit running on another thread. A 100 ms timer
 * polls IterationCount of the shared TOptControl under its lock and shows it on the bar and label.
 * While a fit runs, Cancel, Escape and closing the window only set OptControl->Cancel and wait.
 * FitFinished stops the timer and closes the window with Accepted, or with Rejected after a
 * cancel. StartFit resets the state for each fit, and FormFitData hands out one shared window.
 */
#include "dialogs/FitDataProgress.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "model/VomkOptimization.h"
#include "platform/core/StringTable.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <mutex>

TFormFitData::TFormFitData(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      LblFit(new QLabel(this)),
      FitProgress(new QProgressBar(this)),
      BtnCancel(new QPushButton(this)),
      TimerUpdate(new QTimer(this)),
      DescriptionString(QStringLiteral("Iteration %d")) {
  RegisterDialogStrings();
  setObjectName(QStringLiteral("FormFitData"));
  setModal(true);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(LblFit);
  lay->addWidget(FitProgress);
  lay->addWidget(BtnCancel, 0, Qt::AlignHCenter);
  // This default of 200 parts holds until StartFit sets the part count.
  FitProgress->setRange(0, 200);
  FitProgress->setValue(0);
  FitProgress->setTextVisible(false);  // parts, no percentage
  FitProgress->setMinimumWidth(300);
  TimerUpdate->setInterval(100);
  connect(TimerUpdate, &QTimer::timeout, this, [this] { UpdateProgress(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CancelFit(); });
  RetranslateUi();
}

void TFormFitData::RetranslateUi() {
  setWindowTitle(QStringLiteral("Fitting..."));
  BtnCancel->setText(Msg(2));
  ShowLabel();
}

void TFormFitData::ShowLabel() {
  if (FCancelling)
    LblFit->setText(InterfaceText("Die Anpassung wird abgebrochen...", "Cancelling the fit..."));
  else
    LblFit->setText(QString(DescriptionString).replace(QStringLiteral("%d"), QString::number(FLastCount)));
}

void TFormFitData::CentreOn(QWidget* AWindow) {
  if (!AWindow) return;
  QWidget* top = AWindow->window();
  // A window never sized gets its layout size first, so centring uses real dimensions.
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  const QRect frame = top->frameGeometry();
  // A frame centred at (500,400) with a 300x100 window moves the window to (350,350).
  move(frame.center() - QPoint(width() / 2, height() / 2));
  // The window system keeps the window above the one it belongs with.
  winId();
  if (QWindow* own = windowHandle()) own->setTransientParent(top->windowHandle());
}

// A count of 0 or less still gives the range 0..1 instead of an empty range.
void TFormFitData::SetPartCount(int Count) { FitProgress->setRange(0, std::max(Count, 1)); }

void TFormFitData::StartFit(TOptControl* AOptControl, int PartCount, const QString& ADescription) {
  OptControl = AOptControl;
  DescriptionString = ADescription.isEmpty() ? QStringLiteral("Iteration %d") : ADescription;
  SetPartCount(PartCount);
  FitProgress->setValue(0);
  FCancelling = false;
  FFinished = false;
  FLastCount = 0;
  BtnCancel->setEnabled(true);
  ShowLabel();
}

void TFormFitData::UpdateProgress() {
  if (!OptControl) return;
  int count;
  {
    // The worker thread writes IterationCount, so it is read under the control's lock.
    std::lock_guard lock(*OptControl);
    count = OptControl->IterationCount;
  }
  FLastCount = count;
  // The bar ignores values outside its range, so a fit that runs longer than
  // its parts would freeze it: a full bar says so instead.
  FitProgress->setValue(std::clamp(count, FitProgress->minimum(), FitProgress->maximum()));
  ShowLabel();
}

void TFormFitData::CancelFit() {
  // With no fit, or one already finished, there is nothing to stop, so Cancel just closes the
  // window.
  if (!OptControl || FFinished) {
    done(QDialog::Rejected);
    return;
  }
  OptControl->Cancel = true;
  FCancelling = true;
  BtnCancel->setEnabled(false);
  ShowLabel();
}

void TFormFitData::FitFinished() {
  FFinished = true;
  TimerUpdate->stop();
  // A window not yet shown is closed by showEvent, which sees FFinished.
  if (isVisible()) done(FCancelling ? QDialog::Rejected : QDialog::Accepted);
}

void TFormFitData::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  TimerUpdate->start();
  // A worker that ended before the window came up closes it at once.
  if (FFinished) QTimer::singleShot(0, this, [this] { FitFinished(); });
}

void TFormFitData::hideEvent(QHideEvent* e) {
  TimerUpdate->stop();
  QDialog::hideEvent(e);
}

void TFormFitData::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

void TFormFitData::reject() {
  if (FFinished || !OptControl) {
    QDialog::reject();
    return;
  }
  // Escape comes through reject, so during a fit it cancels instead of closing.
  CancelFit();
}

void TFormFitData::closeEvent(QCloseEvent* e) {
  if (!FFinished && OptControl) {
    e->ignore();
    CancelFit();
    return;
  }
  QDialog::closeEvent(e);
}

TFormFitData& FormFitData() {
  // The QPointer turns null if the window is deleted, so the next call creates a new one, without
  // a parent.
  static QPointer<TFormFitData> form;
  if (!form) form = new TFormFitData();
  return *form;
}
