#pragma once
// The window shown while a fit runs in a worker thread: it polls the fit's
// control ten times a second for the iteration count and lets the user cancel.
// Cancelling only asks the worker to stop; the window stays, saying that the fit
// is being cancelled, until the worker has finished and its owner calls
// FitFinished, so nothing the worker still writes can meet a live user.
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TOptControl;

class TFormFitData : public QDialog {
public:
  explicit TFormFitData(QWidget* parent = nullptr);

  QLabel* LblFit;
  QProgressBar* FitProgress;
  QPushButton* BtnCancel;
  QTimer* TimerUpdate;

  // Format of the label with one integer placeholder ("%d").
  QString DescriptionString;
  // The control shared with the fit's worker; not owned; may be none.
  TOptControl* OptControl = nullptr;

  // Number of parts of the bar (200 unless set); a new fit starts from 0.
  void SetPartCount(int Count);
  // Prepares the window for the next fit with its control (may be none).
  void StartFit(TOptControl* AOptControl, int PartCount = 200, const QString& ADescription = QString());
  // One poll of the control: the bar and the label show its iteration count,
  // the bar's value clamped to its range.
  void UpdateProgress();
  // The cancel button: with a control, asks the worker to stop and waits for
  // it; without one, closes the window at once.
  void CancelFit();
  // The worker has finished: the window closes (accepted unless cancelled).
  void FitFinished();
  // Places the window in the middle of AWindow (the main window that runs the
  // fit) and keeps it above it; the window itself belongs to no window.
  void CentreOn(QWidget* AWindow);
  bool Cancelling() const { return FCancelling; }
  int LastCount() const { return FLastCount; }

protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

public:
  // Escape and the window's close request cancel like the button.
  void reject() override;

private:
  void RetranslateUi();
  void ShowLabel();
  bool FCancelling = false;
  bool FFinished = false;
  int FLastCount = 0;
};

// The program's progress window, made on first use.
TFormFitData& FormFitData();
