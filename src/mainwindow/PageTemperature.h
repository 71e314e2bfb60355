#pragma once
// The temperature measurement page: the inlet/return series with its derived
// quantities, or a reference series, as a grid beside a chart.
#include "mainwindow/MainPage.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TDataGrid;
class TDWQ;
class TStatus;
class TTimeSingleTemperature;
class TVomkChart;

class TPageTemperature : public TTestPage {
public:
  explicit TPageTemperature(TFormMain* AMain, QWidget* parent = nullptr);

  void SetTest(TDWQ* ATest) override;
  void RefreshPage() override {
    if (FTest) FillTemperatureGrid();
  }
  TDataGrid* DataGrid() const override { return GridTemperatures; }

  TDataGrid* GridTemperatures;
  TVomkChart* Chart;
  QLineEdit* EditStaticWL;
  QLabel* LblStaticWL;
  QLineEdit* LabeledEditWL;
  QLabel* LblWL;  // the user field's caption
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

  void Retranslate() override;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  // Divides the page between grid and chart (see FitSplit in the source).
  void FitSplit();
  class QSplitter* FSplit = nullptr;
  QWidget* FSide = nullptr;
  bool FUserSplit = false;  // the user has placed the divider
  void SetAxisMaxima();
  void DrawChart(class TCanvas* ACanvas);
  void AddDuplicateWarning();
  bool FFilling = false;
};
