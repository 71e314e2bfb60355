#pragma once
// The chart control: a page of ChartWidth x ChartHeight units of 0.1 mm with
// margins, four axes, a split-off second panel, a fit line and a vertical line.
// It maps between values and the page and draws the frame; its user draws the
// series from AfterDrawChart, which fires after the frame is painted on the
// screen. The same Draw paints on printers and into pictures.
//
// Screen painting goes through a cached picture of frame and series: a change
// of the vertical line alone (InvalidateVertLine) repaints from the cache and
// draws only the line on top, without drawing the series again.
#include "graphics/VomkAxis.h"
#include "graphics/VomkChartLine.h"
#include "platform/core/Canvas.h"

#include <QPixmap>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVomkChart;

enum TChartState { csStandard, csZooming, csPanning };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };

// One time band drawn behind the data (the analysis has its own TTimeRange).
struct TTimeBand {
  double Starttime = 0;
  double Endtime = 0;
};

// The drawing surface inside the chart's scroll area. Mouse events go to the
// chart first, then out through the box's own signals.
class TVomkPaintBox : public QWidget {
  Q_OBJECT
public:
  explicit TVomkPaintBox(TVomkChart* AChart);
  // The canvas of the paint in progress (null outside a paint).
  TCanvas* Canvas() const { return FCanvas; }

signals:
  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  friend class TVomkChart;
  TVomkChart* FChart;
  TCanvas* FCanvas = nullptr;
};

class TVomkChart : public QScrollArea {
  Q_OBJECT
public:
  // Fired after every full paint of the control with the page mapping in force.
  using TAfterDrawChart = std::function<void(QObject* Sender, TCanvas* ACanvas)>;

  explicit TVomkChart(QWidget* AOwner = nullptr);
  ~TVomkChart() override;

  TVomkPaintBox* PaintBox() const { return FPaintBox; }
  int ChartWidth() const { return FChartWidth; }
  void SetChartWidth(int v) { FChartWidth = v; }
  int ChartHeight() const { return FChartHeight; }
  void SetChartHeight(int v) { FChartHeight = v; }
  bool ChartWidthAuto() const { return FChartWidthAuto; }
  void SetChartWidthAuto(bool v) { FChartWidthAuto = v; }
  bool ChartHeightAuto() const { return FChartHeightAuto; }
  void SetChartHeightAuto(bool v) { FChartHeightAuto = v; }
  int Zoom() const { return FZoom; }
  void SetZoom(int v) { FZoom = v; }
  int MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(int v) { FMarginLeft = v; }
  int MarginTop() const { return FMarginTop; }
  void SetMarginTop(int v) { FMarginTop = v; }
  int MarginRight() const { return FMarginRight; }
  void SetMarginRight(int v) { FMarginRight = v; }
  int MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(int v) { FMarginBottom = v; }
  TColor ChartColor() const { return FChartColor; }
  void SetChartColor(TColor v) { FChartColor = v; }
  TColor MarkingColor() const { return FMarkingColor; }
  void SetMarkingColor(TColor v) { FMarkingColor = v; }
  bool DrawTimeMarkings() const { return FDrawTimeMarkings; }
  void SetDrawTimeMarkings(bool v) { FDrawTimeMarkings = v; }
  bool LegendVisible() const { return FLegendVisible; }
  void SetLegendVisible(bool v) { FLegendVisible = v; }
  TStreamFont& LegendFont() { return FLegendFont; }
  const TStreamFont& LegendFont() const { return FLegendFont; }
  int LegendCols() const { return FLegendCols; }
  void SetLegendCols(int v) {
    if (v > 0) FLegendCols = v;
  }
  int LegendRows() const { return FLegendRows; }
  void SetLegendRows(int v) {
    if (v > 0) FLegendRows = v;
  }
  TAnchorKind LegendPosition() const { return FLegendPosition; }
  void SetLegendPosition(TAnchorKind v) { FLegendPosition = v; }
  bool QDiagram() const { return FQDiagram; }
  // Also shows or hides QAxis.
  void SetQDiagram(bool v);
  // The stored ratio while QDiagram is on, else 1.
  virtual double SplitRatio() const;
  // Stores values in [0, 1], ignores others.
  virtual void SetSplitRatio(double v);
  Qt::MouseButton DragButton() const { return FDragButton; }
  void SetDragButton(Qt::MouseButton v) { FDragButton = v; }
  Qt::MouseButton RotateButton() const { return FRotateButton; }
  void SetRotateButton(Qt::MouseButton v) { FRotateButton = v; }
  Qt::MouseButton ZoomButton() const { return FZoomButton; }
  void SetZoomButton(Qt::MouseButton v) { FZoomButton = v; }
  Qt::MouseButton PanButton() const { return FPanButton; }
  void SetPanButton(Qt::MouseButton v) { FPanButton = v; }
  int MouseThreshold() const { return FMouseThreshold; }
  void SetMouseThreshold(int v) {
    if (v > 0) FMouseThreshold = v;
  }
  TChartState State() const { return FState; }
  const TAfterDrawChart& AfterDrawChart() const { return FAfterDrawChart; }
  void SetAfterDrawChart(TAfterDrawChart f) { FAfterDrawChart = std::move(f); }

  TVomkHorzAxis* TopAxis() const { return FTopAxis.get(); }
  TVomkVertAxis* LeftAxis() const { return FLeftAxis.get(); }
  TVomkHorzAxis* BottomAxis() const { return FBottomAxis.get(); }
  TVomkVertAxis* QAxis() const { return FQAxis.get(); }
  TVomkLine* FitLine() const { return FFitLine.get(); }
  TVerticalLine* VertLine() const { return FVertLine.get(); }
  std::vector<TTimeBand> TimeRanges;

  // Plot width and height and the plot area (right and bottom edges outside).
  int PlotWidth() const { return FChartWidth - FMarginLeft - FMarginRight; }
  int PlotHeight() const { return FChartHeight - FMarginTop - FMarginBottom; }
  TRect PlotRect() const { return {FMarginLeft, FMarginTop, FChartWidth - FMarginRight, FChartHeight - FMarginBottom}; }

  // Device metrics of the screen the chart is shown on; tests inject their own.
  TDeviceMetrics ScreenMetrics() const;
  void SetScreenMetrics(std::optional<TDeviceMetrics> m) { FScreenMetrics = m; }
  // The page mapping on a device: 0.1 mm units at Zoom percent.
  TMapping PageMapping(const TDeviceMetrics& m) const;

  virtual void PrepareCanvas(TCanvas* ACanvas);
  void PrepareCanvasActualSize(TCanvas* ACanvas);
  static void MapModeMM10(TCanvas* ACanvas);

  // Paint-box pixels to page units.
  virtual TPoint MapMousePos(int x, int y) const;
  virtual bool MapMousePosReal(int x, int y, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, TDblPoint& RealPos) const;
  // Page units to values; whether the point lies in the panel of YAxis.
  virtual bool MapChartToReal(int x, int y, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, TDblPoint& RealPos) const;
  // Values to page units, without checks (an empty range maps to the panel's middle).
  virtual TPoint GetScreenPoint(double ax, double ay, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis) const;
  // The same; Valid false (and (0, 0)) for NaN, infinities and values <= 0 on a
  // logarithmic axis.
  virtual TPoint GetScreenPoint(double ax, double ay, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, bool& Valid) const;
  // The panel rectangle of a vertical axis.
  virtual void GetAxisRect(TVomkVertAxis* YAxis, TPoint& TopLeft, TPoint& BottomRight) const;

  // A visible line, clipped to the plot area; a vertical line with an end that
  // cannot be mapped is not drawn.
  virtual void DrawLine(TCanvas* ACanvas, TVomkLine* ALine);
  virtual void Draw(TCanvas* ACanvas);
  virtual void Print(TCanvas* ACanvas) { Draw(ACanvas); }
  // The page follows the control: (width - 9) x (height - 9) pixels in page units.
  virtual void AutoSize();
  void MakeIsometric(TVomkAxis* XAxis, TVomkAxis* YAxis);

  // The paint handler of the paint box.
  virtual void PaintChart(QWidget* Sender);
  // Repaint everything (frame and series) on the next paint.
  void Invalidate();
  // Repaint with only the vertical line moved: the cached frame and series stay.
  void InvalidateVertLine();

  // Mouse events of the paint box, in its pixels.
  virtual void ChartMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void ChartMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void ChartMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
  void resizeEvent(QResizeEvent* e) override;
  // Draw in two halves so that a chart with more panels can put its own in
  // between: background, time bands, frame and top axis; then bottom axis,
  // lines and the frame again.
  void DrawPlotStart(TCanvas* ACanvas);
  void DrawPlotEnd(TCanvas* ACanvas);
  // The paint box size of the page on the screen.
  QSize PaintBoxSize() const;
  void UpdatePaintBoxSize();

  TVomkPaintBox* FPaintBox;
  int FChartWidth = 1000;
  int FChartHeight = 1000;
  int FZoom = 100;
  std::unique_ptr<TVomkHorzAxis> FTopAxis;
  int FMarginTop = 100;
  int FMarginLeft = 100;
  int FMarginRight = 100;
  int FMarginBottom = 100;
  std::unique_ptr<TVomkVertAxis> FLeftAxis;
  TAfterDrawChart FAfterDrawChart;
  TColor FChartColor = clWhite;
  std::unique_ptr<TVomkHorzAxis> FBottomAxis;
  bool FChartWidthAuto = false;
  bool FChartHeightAuto = false;
  bool FLegendVisible = false;
  int FLegendRows = 10;
  int FLegendCols = 4;
  TStreamFont FLegendFont;
  TAnchorKind FLegendPosition = akBottom;
  bool FQDiagram = false;
  std::unique_ptr<TVomkVertAxis> FQAxis;
  double FSplitRatio = 0.7;
  std::unique_ptr<TVomkLine> FFitLine;
  TPoint StartPoint;
  Qt::MouseButton FDragButton = Qt::LeftButton;
  Qt::MouseButton FRotateButton = Qt::MiddleButton;
  int FMouseThreshold = 10;
  TColor FMarkingColor = clMoneyGreen;
  bool FDrawTimeMarkings = false;
  std::unique_ptr<TVerticalLine> FVertLine;
  TChartState FState = csStandard;
  Qt::MouseButton FZoomButton = Qt::LeftButton;
  Qt::MouseButton FPanButton = Qt::LeftButton;

  // While true, Draw leaves out the vertical line (it goes on top of the cache).
  bool FSkipVertLine = false;

private:
  std::optional<TDeviceMetrics> FScreenMetrics;
  QPixmap FCache;
  bool FCacheValid = false;
};
