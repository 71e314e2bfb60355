#pragma once
// What the flow and heating-power pages share: a rate series of the test as a
// grid beside a step chart, constant or variable.
#include "mainwindow/MainPage.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;
class TCanvas;
class TDataGrid;
class TDWQ;
class TFilteredDatalist;
class TStatus;
class TVomkChart;

class TPageRateSeries : public TTestPage {
public:
  TPageRateSeries(TFormMain* AMain, QWidget* parent);

  void SetTest(TDWQ* ATest) override;
  void RefreshPage() override;
  TDataGrid* DataGrid() const override { return Grid; }

  QGroupBox* PanelSettings;
  QRadioButton* RBConstant;
  QRadioButton* RBVariable;
  QLineEdit* EditRate;
  TDataGrid* Grid;
  TVomkChart* Chart;

  // The grid from the series (writes nothing back).
  void FillGrid();
  // The user changed model rows Top..Bottom.
  void CellsChanged(int Top, int Bottom);
  // Model row r (grid row r + 1) into the series.
  void GridToList(int r);
  // A click on "constant" or "variable".
  void RateKindClick();
  // "Alle Löschen".
  void ClearAll();


protected:
  virtual TFilteredDatalist* Series() const = 0;
  virtual bool& ConstantOf() const = 0;
  virtual double& RateOf() const = 0;
  // "Durchfluss" or "Leistung" with the unit.
  virtual QString ValueHeader() const = 0;
  virtual void FillOwnControls() {}
  virtual void RateChanged() {}
  void SetRateControls(bool AConstant);
  void SetAxisMaxima();
  // The rate of a constant series, NaN for a variable one or a missing rate.
  double ShownConstantRate() const;
  // The latest time of the test's measured series; NaN without any.
  double TestEndTime() const;
  // The chart after a change of the constant rate or of the rate kind.
  void ConstantRateChanged();
  void DrawChart(TCanvas* ACanvas);
  bool FFilling = false;
};
