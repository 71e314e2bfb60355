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
#include "model/PointerStyles.h"
#include "platform/core/Canvas.h"
#include "platform/core/Matrix.h"

#include <QCursor>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TVomkChart;

enum TChartState { csStandard, csZooming, csPanning };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };

// How a series joins its points: not at all (markers only), by a polyline, by
// a spline (reserved: draws no line) or by steps.
enum TDataLineStyle { dlNone, dlLine, dlSpline, dlHistogram };

// One entry of a legend: its text and its marker style.
struct TLegendItem {
  QString Text;
  const TPointerStyle* Style = nullptr;
};

// Values to page units for one pair of axes on its panel, with the range
// logarithms worked out once. GetScreenPoint maps through it, so a series
// drawn point by point lands exactly where GetScreenPoint puts each value.
struct TScreenMapping {
  struct TScale {
    bool Log = false;
    bool Empty = false;  // an empty or non-finite range: every value in the middle
    double Lo = 0, K = 0;
    int Base = 0, Mid = 0;
    int Map(double v) const {
      if (Empty) return Mid;
      return RoundCoord(K * ((Log ? std::log10(v) : v) - Lo) + Base);
    }
    // Whether v can be shown: finite, and positive on a logarithmic scale.
    bool Usable(double v) const { return std::isfinite(v) && (!Log || v > 0); }
  };
  TScale X, Y;
  int Top = 0, Bottom = 0;
  bool Invert = false;
  TPoint Map(double ax, double ay) const {
    int y = Top + Y.Map(ay);
    if (Invert) y = Top + Bottom - y;
    return {X.Map(ax), y};
  }
  bool MapValid(double ax, double ay, TPoint& P) const {
    if (!X.Usable(ax) || !Y.Usable(ay)) return false;
    P = Map(ax, ay);
    return true;
  }
};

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

  // The mapping that GetScreenPoint uses for these axes.
  TScreenMapping ScreenMapping(TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis) const;

  // --- Drawing of data. Every operation draws in page units under the mapping
  // in force on the canvas and clips to the plot area (a matrix series to the
  // panel of its y axis); the clip is removed at the end.

  // A marker of half size s at (x, y): filled in MarkerColor with a black
  // outline; crosses and stars are black, 1 to 3 units wide by size; a line-only
  // marker is a line 40 units long in MarkerColor, s wide. Nothing for s <= 0.
  static void DrawMarker(TCanvas* ACanvas, int x, int y, int MarkerSize, TColor MarkerColor, TMarkerShape MarkerShape);
  // The series of rows StartRow..EndRow, x from column XCol and y from column
  // YCol. Rows that cannot be shown (missing values, values <= 0 on a
  // logarithmic axis) are skipped: they break a polyline, and with LineOrigin
  // each piece starts with a segment from the value origin. Steps hold each
  // value from the previous point's x to its own, starting and ending on the
  // y = 0 level (the panel edge on a logarithmic axis), optionally filled.
  void DrawData(TCanvas* ACanvas, const TMtx* Mtx, int XCol, int YCol, int StartRow, int EndRow,
                TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, bool DrawPoints, TDataLineStyle LineStyle, int LineWidth,
                TMarkerShape Shape, int MarkerSize, TColor MarkerColor, TColor LineColor, bool FillHistogramm,
                TColor FillColor, bool LineOrigin);
  // Points drawn as they are (the caller passes valid values); with DrawArrow
  // an arrowhead on every other segment of a line.
  void DrawData(TCanvas* ACanvas, std::span<const TDblPoint> Points, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                bool DrawPoints, TDataLineStyle LineStyle, int LineWidth, TMarkerShape Shape, int MarkerSize,
                TColor MarkerColor, TColor LineColor, bool DrawArrow, int ArrowSize);
  // The same on the paint box during a paint (nothing outside one).
  void DrawData(std::span<const TDblPoint> Points, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, bool DrawPoints,
                TDataLineStyle LineStyle, int LineWidth, TMarkerShape Shape, int MarkerSize, TColor MarkerColor,
                TColor LineColor);
  // A profile against a vertical value axis, optionally filled to the left edge.
  void DrawDataVert(TCanvas* ACanvas, const TMtx* Mtx, int XCol, int YCol, int StartRow, int EndRow,
                    TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, bool DrawPoints, TDataLineStyle LineStyle,
                    int LineWidth, TMarkerShape Shape, int MarkerSize, TColor MarkerColor, TColor LineColor, bool Fill,
                    TColor FillColor);
  // Horizontal bars from x = 0 at y = 1, 2, 3 ... of the left axis.
  void DrawBarData(TCanvas* ACanvas, std::span<const double> Points, TVomkHorzAxis* XAxis, int LineWidth,
                   TColor BarColor);
  // The legend in LegendPosition with LegendFont (set on the canvas even when
  // the legend is hidden): rows of LegendCols entries at the top or bottom,
  // columns of LegendRows entries at the left or right.
  void DrawLegend(TCanvas* ACanvas, std::span<const TLegendItem> Items, bool WithLines, int ALinewidth);
  // A line between two values with the given pen; the pen width is restored
  // and the style set back to solid. Ends that cannot be mapped draw nothing.
  void DrawLine(TCanvas* ACanvas, double x1, double y1, double x2, double y2, TVomkHorzAxis* XAxis,
                TVomkVertAxis* YAxis, TPenStyle LineStyle, int LineWidth, TColor LineColor);
  // y' = a x' + b in display space over the whole x range.
  void DrawStraightLine(TCanvas* ACanvas, double a, double b, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                        TColor LineColor, int LineWidth);
  // x = xvalue over the whole y range.
  void DrawVerticalLine(TCanvas* ACanvas, double xvalue, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                        TColor LineColor, int LineWidth, TPenStyle LineStyle);
  // A hatch over the plot area: lines at Angle degrees, Distance apart.
  void DrawGrid(TCanvas* ACanvas, double Angle, int Distance, TColor GridColor, int GridWidth);
  // A point of interest on the top and left axes with gray guides to the axes.
  void DrawPOI(TCanvas* ACanvas, double AX, double AY);

  // --- Settings record.
  static constexpr int32_t ChartStreamMarker = -2;
  virtual void WriteToStream(BinWriter& S) const;
  // Reads a record of the current or the old layout. A damaged record raises
  // the stream's read error and leaves the chart as it was; values no chart
  // can use (legend counts below 1, segment counts below 1, ratios outside
  // [0, 1], absurd page sizes) are replaced by defaults.
  virtual void LoadFromStream(BinReader& S);
  // The record of old chart files (legacy fonts and strings).
  virtual void LoadLegacy(BinReader& S);

  // --- Mouse.
  void SetState(TChartState Value);
  // Whether paint-box pixel (X, Y) lies on a visible line (within 0.7 mm).
  virtual bool HitTestLine(int X, int Y, TVomkLine* ALine) const;
  // Applies a zoom rectangle: Axes[0] from Points[0].x to Points[1].x, Axes[1]
  // over the y values, Axes[2] from Points[2].x to Points[3].x when given.
  virtual void SetAxesRanges(std::span<const TDblPoint> Points, std::span<TVomkAxis* const> Axes);
  bool Zooming() const { return FZooming; }
  bool Panning() const { return FPanning; }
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
  // The top and bottom of the panel of a vertical axis for the mapping.
  virtual void GetPanelBounds(TVomkVertAxis* YAxis, int& T, int& B) const;
  // The point of (0, 0) as the base of steps and origin pieces: 0 on a
  // logarithmic axis, which no panel shows, is taken at the panel edge of Min.
  static TPoint ValueOrigin(const TScreenMapping& m, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis);

  // Everything a chart record holds, read completely before it is applied.
  struct TChartRecord {
    int32_t ChartWidth = 0, ChartHeight = 0;
    bool ChartWidthAuto = false, ChartHeightAuto = false;
    int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    TColor ChartColor = clWhite;
    bool LegendVisible = false;
    int32_t LegendCols = 0, LegendRows = 0;
    TAnchorKind LegendPosition = akBottom;
    TStreamFont LegendFont;
    TVomkHorzAxis TopAxis, BottomAxis;
    TVomkVertAxis LeftAxis, QAxis;
    bool CurrentLayout = false;
    bool QDiagram = false;
    double SplitRatio = 0;
  };
  void ReadChartRecord(BinReader& S, TChartRecord& R, bool Legacy) const;
  void ApplyChartRecord(const TChartRecord& R);
  void LoadRecord(BinReader& S, bool Legacy);
  // Replaces values no chart can use after loading.
  virtual void SanitizeLoaded();
  // The screen cursor: the paint box's while the mouse is over it or grabbed.
  void SetScreenCursor(const QCursor* ACursor);
  static const QCursor& CursorRotate();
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

  bool FZooming = false;
  bool FPanning = false;
  TDblPoint Original[4];
  TDblPoint ZoomOrigin, ZoomDest, ZoomOriginBottom, ZoomDestBottom;
  TDblPoint PanOrigin, PanOriginBottom;
  TPoint PtZoomOrigin, PtZoomDest;
  // Point buffer of the series drawing, kept between calls.
  std::vector<TPoint> FPoints;

private:
  std::optional<TDeviceMetrics> FScreenMetrics;
  QPixmap FCache;
  bool FCacheValid = false;
};

// The chart of the analysis page: below the main panel an optional Q panel
// (QAxis, with QDiagram) and an optional power panel (PowerAxis, with
// PowerDiagram), from top to bottom in that order.
class TVomkChartTriple : public TVomkChart {
  Q_OBJECT
public:
  explicit TVomkChartTriple(QWidget* AOwner = nullptr);
  ~TVomkChartTriple() override;

  TVomkVertAxis* PowerAxis() const { return FPowerAxis.get(); }
  bool PowerDiagram() const { return FPowerDiagram; }
  // Also shows or hides PowerAxis.
  void SetPowerDiagram(bool v);
  // The stored ratio while PowerDiagram is on, else 0.
  double PowerRatio() const { return FPowerDiagram ? FPowerRatio : 0; }
  void SetPowerRatio(double v) { FPowerRatio = v; }
  // The stored ratio with QDiagram; else 1 - PowerRatio with PowerDiagram; else 1.
  double SplitRatio() const override;
  // Values outside [0, 1] are ignored; with the power panel on the value is cut
  // so that both panels fit.
  void SetSplitRatio(double v) override;

  // Panel heights in page units.
  virtual int MainPanelHeight() const;
  virtual int PowerPanelHeight() const;
  virtual int QPanelHeight() const;

  void GetAxisRect(TVomkVertAxis* YAxis, TPoint& TopLeft, TPoint& BottomRight) const override;
  void Draw(TCanvas* ACanvas) override;
  void WriteToStream(BinWriter& S) const override;
  void LoadFromStream(BinReader& S) override;
  void LoadLegacy(BinReader& S) override;

protected:
  void GetPanelBounds(TVomkVertAxis* YAxis, int& T, int& B) const override;
  void SanitizeLoaded() override;

private:
  void LoadTriple(BinReader& S, bool Legacy);

  std::unique_ptr<TVomkVertAxis> FPowerAxis;
  bool FPowerDiagram = false;
  double FPowerRatio = 0.25;
};
