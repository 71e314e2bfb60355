#pragma once
// The heating-power page: the test's power series, constant or measured, the
// heating start and end, and the power per length of the borehole.
#include "mainwindow/PageRateSeries.h"

class QLabel;

class TPageHeat : public TPageRateSeries {
public:
  explicit TPageHeat(TFormMain* AMain, QWidget* parent = nullptr);

  QLineEdit* EditHeatStart;
  QLineEdit* EditHeatEnd;
  QLabel* LblHeatStart;
  QLabel* LblHeatEnd;
  QLabel* LblHeatInjectionRate;

  void UpdateHeatRateLabel();
  void Retranslate() override;

protected:
  TFilteredDatalist* Series() const override;
  bool& ConstantOf() const override;
  double& RateOf() const override;
  QString ValueHeader() const override;
  void FillOwnControls() override;
  void RateChanged() override { UpdateHeatRateLabel(); }
};
