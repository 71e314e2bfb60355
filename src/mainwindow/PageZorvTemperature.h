#pragma once
// The depth-profile data page: the temperatures measured along the cable as a
// grid (one row per cable position, one column per measuring time) beside a
// chart of one position's time series or one time's profile, the cable
// offsets, loop and average boxes, and a pop-up menu that takes offsets or the
// heating start and end from the grid selection.
#include "mainwindow/MainPage.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class TCanvas;
class TVomkChart;
class TZorv;

// What the chart shows.
enum TDisplayWhat { dwNothing, dwTimeTemperature, dwTemperatureLocation };

// A selection in grid coordinates: row 0 and column 0 are the fixed header
// row and column, so location i is row i + 1 and measuring time j column j + 1.
// An empty selection is Left = -1.
struct TGridRect {
  int Left = -1, Top = -1, Right = -1, Bottom = -1;
  bool Empty() const { return Left < 0; }
  bool OneCell() const { return !Empty() && Left == Right && Top == Bottom; }
  bool OneColumn() const { return !Empty() && Left == Right; }
  bool OneRow() const { return !Empty() && Top == Bottom; }
  bool operator==(const TGridRect&) const = default;
};

// What the chart shows after the selection changed to ARect: one cell keeps
// what it showed, one column its profile, one row its time series, anything
// else nothing.
TDisplayWhat DisplayForSelection(const TGridRect& ARect, TDisplayWhat ACurrent);

// The test's temperature matrix as a table, formatted when a cell is shown:
// nothing is copied, so a grid of millions of cells costs no more to fill than
// a small one. The model only reads the test.
class TZorvGridModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;
  // Shows ATest (null: nothing); the model keeps no other reference.
  void SetTest(const TZorv* ATest);
  const TZorv* Test() const { return FTest; }
  // The measuring times are written in the interface language: its switch
  // tells the views to read them anew (cells and selection stay).
  void TimeTextsChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The texts of the grid: a temperature with up to 8 significant digits, a
  // location with 2 decimals, a measuring time as short date and long time.
  QString CellText(int r, int c) const;
  QString LocationText(int r) const;
  QString TimeText(int c) const;

private:
  const TZorv* FTest = nullptr;
  int FRows = 0, FCols = 0;
};

class TPageZorvTemperature : public TTestPage {
public:
  explicit TPageZorvTemperature(TFormMain* AMain, QWidget* parent = nullptr);
  ~TPageZorvTemperature() override;

  // Takes the test when it is a depth-profile test, sets the controls and
  // fills the grid.
  void SetTest(TDWQ* ATest) override;
  TZorv* Zorv() const { return FZorv; }
  void RefreshPage() override;
  void Retranslate() override;

  void InitZorvPage();
  void FillZorvGrid();
  void UpdateDepthLabel();
  // The columns (and the location column) as wide as their texts plus 4
  // pixels, judged on the header and a bounded sample of the first and last
  // rows; every fill of the grid ends with it.
  void SizeZorvColumns();

  // The grid's selection, in grid coordinates.
  TGridRect Selection() const;
  // Selects cells (grid coordinates) as the user would.
  void Select(const TGridRect& ARect);
  void GridZorvTempSelectionChanged();
  // The states of the pop-up items for the current selection.
  void PopupZorvGridPopup();

  // Handlers of the controls (the user's changes).
  void CBoxIsLoopClick();
  void CBoxUseAverageClick();
  void AsOffsetIn();
  void AsOffsetOut();
  void AsHeatingStart();
  void AsHeatingEnd();

  // The chart's after-draw: the curve the selection picks.
  void DrawZorvData(TCanvas* ACanvas);

  TDisplayWhat DisplayWhat = dwNothing;
  double maxlocation = 0;
  double maxtemperatues = 0;
  double elapsedtime = 0;  // days between the first and the last measuring time

  QLabel* LblDepthOfBorehole;
  QLabel* LblOffsetIn;
  QLineEdit* EdtOffsetIn;
  QLabel* LblOffsetOut;
  QLineEdit* EdtOffsetOut;
  QCheckBox* CBoxIsLoop;
  QCheckBox* CBoxUseAverage;
  QLabel* LblZorvMessungen;
  QLineEdit* LabeledEditZorvMessungen;
  QTableView* GridZorvTemp;
  TZorvGridModel* GridModel;
  TVomkChart* VomkChartZorvData;
  QMenu* PopupZorvGrid;
  QAction *ActOffsetIn, *ActOffsetOut, *ActHeatStart, *ActHeatEnd;

private:
  void InitZorvDataChart();
  // The axis captions of what the chart shows, in the interface language.
  void SetAxisCaptions();
  void DrawZorvColumn(TCanvas* ACanvas, const TGridRect& ASel);
  void DrawZorvRow(TCanvas* ACanvas, const TGridRect& ASel);
  // The measuring time of grid column ACol as time since the test start in
  // the test's time unit.
  double TimeSinceTestStart(int ACol) const;
  // The selected row's location as the inlet or outlet offset; the selected
  // column's time as the heating start or end.
  void TakeOffset(bool AOut);
  void TakeHeatingTime(bool AEnd);
  TZorv* FZorv = nullptr;
};
