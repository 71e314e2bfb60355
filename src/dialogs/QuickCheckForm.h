#pragma once
// The quick-check window: a chart that its owner draws into after every
// repaint, with a depth slider beside it whose every move repaints the chart.
#include <QDialog>

class QLabel;
class QSlider;
class TVomkChart;

class TQuickCheck : public QDialog {
public:
  explicit TQuickCheck(QWidget* parent = nullptr);

  TVomkChart* ChartQC;
  // Holds ten times the depth, so that it moves in tenths.
  QSlider* DepthBar;
  QLabel* Label1;
  QLabel* Label2;

  // The slider's depth (-350 to 50, steps of 25, starting at -50).
  double Depth() const;
  void SetDepth(double v);
  // The depth text of the slider's tool tip ("%.1f").
  QString DepthHint() const;

  // The slider's range and step (depths, the top at AMax); positions keep
  // snapping to the step marks from AMin.
  void SetDepthRange(double AMin, double AMax, double AStep);
  double DepthStepNow() const { return FStep; }

  static constexpr int DepthScale = 10;
  static constexpr double DepthMin = -350, DepthMax = 50, DepthStep = 25, DepthStart = -50, SnapMargin = 10;
  // A depth within the snap margin of a step mark goes to the mark.
  static double SnapDepth(double v);
  static double SnapDepth(double v, double AMin, double AStep);

protected:
  void changeEvent(QEvent* e) override;

private:
  void RetranslateUi();
  void DepthMoved();
  double FMin = DepthMin, FStep = DepthStep;
};

// The program's quick-check window, made on first use.
TQuickCheck& QuickCheck();
