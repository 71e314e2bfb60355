#pragma once
// The temperature measurement page: the inlet/return series with its derived
// quantities, or a reference series, as a grid beside a chart.
#include "mainwindow/MainPage.h"

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TDataGrid;
class TDWQ;
class TStatus;
class TTimeSingleTemperature;
class TVomkChart;

class TPageTemperature : public TMainPage {
public:
  explicit TPageTemperature(TFormMain* AMain, QWidget* parent = nullptr);

  // The test shown (not owned); the main window sets the active one on showing.
  void SetTest(TDWQ* ATest);
  TDWQ* Test() const { return FTest; }
  // Where duplicate warnings go, and what marks the project changed (tests set
  // their own; with a main window these are its own).
  TStatus* StatusList = nullptr;
  std::function<void()> OnChanged;

  TDataGrid* GridTemperatures;
  TVomkChart* Chart;
  QLineEdit* EditStaticWL;
  QLabel* LblStaticWL;
  QLineEdit* LabeledEditWL;
  QLineEdit* EditRef1;
  QRadioButton* RBStdTemp;
  QRadioButton* RBRef1;
  QToolButton* BtnFilter;
  QLabel* LblPanel;

  TTimeSingleTemperature* SelectedTemperatures() const;
  bool ShowsInletReturn() const;
  void InitTemperaturePage();
  void UpdateTemperaturesCtrl();
  void FillTemperatureGrid();
  // The user changed model rows Top..Bottom.
  void GridTemperaturesCellsChanged(int Top, int Bottom);
  // Model row r (grid row r + 1) into the series.
  void GridTemperaturesToList(int r);
  // A click on the chart at paint-box pixels: selects the row of the point found.
  bool ChartClick(int X, int Y);
  // "Alle Löschen": clears the shown series.
  void ClearAll();
  void EditStaticWLChange();
  void FilterClick(bool ADown);

  void PageShown() override;
  void Retranslate() override;

private:
  void Changed();
  void SetAxisMaxima();
  void DrawChart(class TCanvas* ACanvas);
  void AddDuplicateWarning();
  TDWQ* FTest = nullptr;
  bool FFilling = false;
};
