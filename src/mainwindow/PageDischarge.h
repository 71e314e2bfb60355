#pragma once
// The flow page: the test's flow series, constant or measured, and where the
// flow meter sits.
#include "mainwindow/PageRateSeries.h"

class QLabel;

class TPageDischarge : public TPageRateSeries {
public:
  explicit TPageDischarge(TFormMain* AMain, QWidget* parent = nullptr);

  QRadioButton* RBtnBefore;
  QRadioButton* RBtnAfter;
  QLineEdit* EditDischarge;
  QLabel* LblDischarge;  // the user field's caption

  void Retranslate() override;
  // The leave rule: a constant flow needs its rate, a measured one at least
  // one point; equal consecutive rates may be merged first.
  bool CanLeave() override;

protected:
  TFilteredDatalist* Series() const override;
  bool& ConstantOf() const override;
  double& RateOf() const override;
  QString ValueHeader() const override;
  void FillOwnControls() override;
};
