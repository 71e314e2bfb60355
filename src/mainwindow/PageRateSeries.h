#pragma once
// What the flow and heating-power pages share: a rate series of the test as a
// grid beside a step chart, constant or variable.
#include "mainwindow/MainPage.h"

#include <functional>

class QGroupBox;
class QLineEdit;
class QRadioButton;
class TCanvas;
class TDataGrid;
class TDWQ;
class TFilteredDatalist;
class TStatus;
class TVomkChart;

class TPageRateSeries : public TMainPage {
public:
  TPageRateSeries(TFormMain* AMain, QWidget* parent);

  // The test shown (not owned); the main window sets the active one on showing.
  void SetTest(TDWQ* ATest);
  TDWQ* Test() const { return FTest; }
  TStatus* StatusList = nullptr;
  std::function<void()> OnChanged;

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

  void PageShown() override;

protected:
  virtual TFilteredDatalist* Series() const = 0;
  virtual bool& ConstantOf() const = 0;
  virtual double& RateOf() const = 0;
  // "Durchfluss" or "Leistung" with the unit.
  virtual QString ValueHeader() const = 0;
  virtual void FillOwnControls() {}
  virtual void RateChanged() {}
  void Changed();
  void SetRateControls(bool AConstant);
  void SetAxisMaxima();
  void DrawChart(TCanvas* ACanvas);
  TDWQ* FTest = nullptr;
  bool FFilling = false;
};
