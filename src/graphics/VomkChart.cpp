/*
 * Shows a chart page in a scroll area: the chart owns top, left, bottom and Q axes, a fit line and
 * a vertical line, lays out the plot in 0.1 mm units inside margins, and turns values into page
 * points through ScreenMapping. A TVomkPaintBox child passes its paint and mouse events to the
 * chart; PaintChart caches frame, axes, lines and the FAfterDrawChart drawing in a pixmap and
 * redraws only the vertical line and zoom rectangle over it until Invalidate drops the cache.
 * FState decides whether the mouse moves lines, zooms or pans. Loading reads a whole record before
 * applying and sanitizing it; TVomkChartTriple adds a power panel.
 */
#include "graphics/VomkChart.h"

#include "graphics/ArrowUtil.h"
#include "graphics/VomkChartTools.h"
#include "graphics/vectorunit.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Display value of v on an axis: its logarithm on a logarithmic axis.
inline double Display(const TVomkAxis* a, double v) { return a->Log() ? std::log10(v) : v; }

// The closed outline through the four corners of the plot area.
void DrawFrame(TCanvas* c, const TRect& plot) {
  // Five points, the last equal to the first, so the polyline closes the outline.
  const TPoint frame[5] = {{plot.Left, plot.Top}, {plot.Right, plot.Top}, {plot.Right, plot.Bottom},
                           {plot.Left, plot.Bottom}, {plot.Left, plot.Top}};
  c->Polyline(frame, 5);
}

}  // namespace

// Mouse tracking delivers move events without a pressed button, which ChartMouseMove needs to
// change the cursor over a line.
TVomkPaintBox::TVomkPaintBox(TVomkChart* AChart) : QWidget(AChart), FChart(AChart) {
  setMouseTracking(true);
  // The cached pixmap covers the whole box, so Qt need not clear the background before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVomkPaintBox::paintEvent(QPaintEvent*) { FChart->PaintChart(this); }

void TVomkPaintBox::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // The chart handles the press before the signal goes out, so listeners see the state it has
  // already changed.
  FChart->ChartMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
  emit MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TVomkPaintBox::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  FChart->ChartMouseMove(this, e->modifiers(), p.x(), p.y());
  emit MouseMove(e->modifiers(), p.x(), p.y());
}

void TVomkPaintBox::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  FChart->ChartMouseUp(this, e->button(), e->modifiers(), p.x(), p.y());
  emit MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

// The fit and vertical lines keep pointers to the top and left axes; these stay valid because the
// axes are later only assigned into, never replaced.
TVomkChart::TVomkChart(QWidget* AOwner)
    : QScrollArea(AOwner),
      FTopAxis(std::make_unique<TVomkHorzAxis>()),
      FLeftAxis(std::make_unique<TVomkVertAxis>()),
      FBottomAxis(std::make_unique<TVomkHorzAxis>()),
      FQAxis(std::make_unique<TVomkVertAxis>()) {
  // The paint box is sized to the page by UpdatePaintBoxSize, and with setWidgetResizable(false)
  // the scroll area scrolls it instead of fitting it to the viewport.
  FPaintBox = new TVomkPaintBox(this);
  FPaintBox->setObjectName(objectName() + QStringLiteral("SubPaintBox"));
  setWidget(FPaintBox);
  setWidgetResizable(false);
  // Top, left and bottom axes start visible with labels; the Q axis stays hidden until
  // SetQDiagram.
  for (TVomkAxis* a : {static_cast<TVomkAxis*>(FTopAxis.get()), static_cast<TVomkAxis*>(FLeftAxis.get()),
                       static_cast<TVomkAxis*>(FBottomAxis.get())}) {
    a->SetVisible(true);
    a->SetShowLabels(true);
  }
  FBottomAxis->SetLabelPos(THorzLabelPos::lpdown);
  FQAxis->SetShowLabels(true);
  // The Q axis is inverted and drawn on the right edge of the plot, so its values run upward from
  // the bottom of its panel.
  FQAxis->SetInvert(true);
  FQAxis->SetLeftside(false);
  FLegendFont.SetFontName(QStringLiteral("Verdana"));
  FLegendFont.SetSize(9);
  FFitLine = std::make_unique<TVomkLine>(FTopAxis.get(), FLeftAxis.get());
  FVertLine = std::make_unique<TVerticalLine>(FTopAxis.get(), FLeftAxis.get());
  // The box gets its page size from the start, before any paint or resize.
  UpdatePaintBoxSize();
}

TVomkChart::~TVomkChart() = default;

void TVomkChart::SetQDiagram(bool v) {
  FQDiagram = v;
  // The Q axis's visibility follows the flag; GetAxisRect looks at the axis while GetPanelBounds
  // looks at the flag.
  FQAxis->SetVisible(v);
}

// Without a Q diagram the main panel takes the whole plot height.
double TVomkChart::SplitRatio() const { return FQDiagram ? FSplitRatio : 1; }

void TVomkChart::SetSplitRatio(double v) {
  // Values outside 0 .. 1, and NaN, which fails both tests, are ignored.
  if (v >= 0 && v <= 1) FSplitRatio = v;
}

TDeviceMetrics TVomkChart::ScreenMetrics() const {
  if (FScreenMetrics) return *FScreenMetrics;
  // A set FScreenMetrics overrides the device; otherwise the paint box's DPI is used, at least 1
  // so it never divides by zero.
  return TDeviceMetrics::FromDpi(std::max(1, FPaintBox->logicalDpiX()), std::max(1, FPaintBox->logicalDpiY()));
}

TMapping TVomkChart::PageMapping(const TDeviceMetrics& m) const {
  TMapping r;
  // A zero chart size becomes 1 in the window so the mapping never divides by zero; the viewport
  // then stays 0.
  r.WindowExt = {FChartWidth ? FChartWidth : 1, FChartHeight ? FChartHeight : 1};
  // Pixels = page units x pixels per millimetre x FZoom / 1000. Example: 2000 units (200 mm) on a
  // device of 1920 pixels over 508 mm at FZoom 100 give 2000 x 192000 / 508000, about 756 pixels,
  // the physical size at 96 dpi.
  r.ViewportExt = {MulDiv(FChartWidth, m.HorzRes * FZoom, m.HorzSize * 1000),
                   MulDiv(FChartHeight, m.VertRes * FZoom, m.VertSize * 1000)};
  // The scroll area moves the paint box itself, so the window origin stays (0, 0).
  return r;
}

void TVomkChart::PrepareCanvas(TCanvas* ACanvas) { ACanvas->SetMapping(PageMapping(ACanvas->Metrics())); }

// Maps the chart at physical size, without FZoom, for devices such as printers.
void TVomkChart::PrepareCanvasActualSize(TCanvas* ACanvas) {
  const TDeviceMetrics m = ACanvas->Metrics();
  TMapping r;
  // FChartWidth / 10 is integer division to whole millimetres, e.g. 2005 units count as 200 mm,
  // and the product is truncated again.
  r.WindowExt = {FChartWidth, FChartHeight};
  // Truncated; a device without a size gives an empty viewport.
  r.ViewportExt = {m.HorzSize > 0 ? RoundCoord(std::trunc(double(m.HorzRes) * (FChartWidth / 10) / m.HorzSize)) : 0,
                   m.VertSize > 0 ? RoundCoord(std::trunc(double(m.VertRes) * (FChartHeight / 10) / m.VertSize)) : 0};
  ACanvas->SetMapping(r);
}

// Makes one logical unit 0.1 mm on the device: HorzSize millimetres are HorzSize x 10 units over
// HorzRes pixels.
void TVomkChart::MapModeMM10(TCanvas* ACanvas) {
  const TDeviceMetrics m = ACanvas->Metrics();
  TMapping r;
  r.WindowExt = {m.HorzSize * 10, m.VertSize * 10};
  r.ViewportExt = {m.HorzRes, m.VertRes};
  ACanvas->SetMapping(r);
}

QSize TVomkChart::PaintBoxSize() const {
  const TMapping m = PageMapping(ScreenMetrics());
  // The screen viewport of the page is the box size, negative extents made 0.
  return QSize(std::max(0, m.ViewportExt.X), std::max(0, m.ViewportExt.Y));
}

void TVomkChart::UpdatePaintBoxSize() {
  const QSize s = PaintBoxSize();
  // Resizing only on a change avoids a resize and repaint on every call, PaintChart included.
  if (FPaintBox->size() != s) FPaintBox->resize(s);
}

TPoint TVomkChart::MapMousePos(int x, int y) const {
  const TMapping m = PageMapping(ScreenMetrics());
  // Device pixels go back to page units through the same mapping the screen drawing uses.
  const TPoint p = MapDeviceToLogical(m, {x, y});
  return {p.X - m.WindowOrg.X, p.Y - m.WindowOrg.Y};
}

bool TVomkChart::MapMousePosReal(int x, int y, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                                 TDblPoint& RealPos) const {
  const TPoint p = MapMousePos(x, y);
  return MapChartToReal(p.X, p.Y, XAxis, YAxis, RealPos);
}

bool TVomkChart::MapChartToReal(int x, int y, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, TDblPoint& RealPos) const {
  if (!XAxis || !YAxis) return false;
  TPoint tl, br;
  // The panel belonging to YAxis is the rectangle in which the pixel is read, so the Q axis reads
  // its own panel.
  GetAxisRect(YAxis, tl, br);
  const TRect r{tl.X, tl.Y, br.X, br.Y};
  const double xmin = Display(XAxis, XAxis->Min()), xmax = Display(XAxis, XAxis->Max());
  const double ymin = Display(YAxis, YAxis->Min()), ymax = Display(YAxis, YAxis->Max());
  double xv, yv;
  // Min and max are display values, logarithms on a log axis, so the result is converted back with
  // 10 to its power below; RealPos is filled whatever ScreenToReal returns.
  const bool inside = ScreenToReal(r, {x, y}, xmin, ymin, xmax, ymax, xv, yv);
  RealPos.x = XAxis->Log() ? std::pow(10.0, xv) : xv;
  // An inverted axis mirrors the value inside its range: 0 .. 100 with yv = 30 gives 70.
  if (YAxis->Invert()) yv = ymax - (yv - ymin);
  RealPos.y = YAxis->Log() ? std::pow(10.0, yv) : yv;
  return inside;
}

void TVomkChart::GetPanelBounds(TVomkVertAxis* YAxis, int& T, int& B) const {
  T = FMarginTop;
  B = FChartHeight - FMarginBottom;
  // With a Q diagram the plot is split at SplitRatio: example PlotHeight 900 with 0.7 gives h =
  // 630; the Q axis gets the part from FMarginTop + 630 down, any other axis the part above.
  if (FQDiagram) {
    const int h = RoundCoord(SplitRatio() * PlotHeight());
    if (YAxis == FQAxis.get())
      T = FMarginTop + h;
    else
      B = FMarginTop + h;
  }
}

namespace {
// The scale of one axis over a length: offset Round(len / (hi - lo) * (v - lo) + base).
TScreenMapping::TScale MakeScale(const TVomkAxis* a, int len, int base) {
  // Example: an axis 0 .. 10 over len 1000 from base 200 gives K = 100, so 2.5 lies at 450; a log
  // axis 1 .. 100 has Lo 0, span 2 and K = 500.
  TScreenMapping::TScale s;
  s.Log = a->Log();
  s.Lo = Display(a, a->Min());
  const double span = Display(a, a->Max()) - s.Lo;
  // A zero or non-finite span, such as a log axis with a non-positive end, marks the scale empty
  // with K = 0 instead of dividing by it.
  s.Empty = !std::isfinite(span) || span == 0;
  s.K = s.Empty ? 0 : len / span;
  s.Base = base;
  // Mid is the middle of the length.
  s.Mid = base + len / 2;
  return s;
}
}  // namespace

TScreenMapping TVomkChart::ScreenMapping(TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis) const {
  TScreenMapping m;
  // Without both axes every value maps to (0, 0).
  if (!XAxis || !YAxis) {
    m.X.Empty = m.Y.Empty = true;  // every value at (0, 0)
    return m;
  }
  GetPanelBounds(YAxis, m.Top, m.Bottom);
  m.X = MakeScale(XAxis, FChartWidth - FMarginRight - FMarginLeft, FMarginLeft);
  // The vertical scale counts from 0 over the panel height; Top, Bottom and Invert are kept beside
  // it for the mapping to place and flip it.
  m.Y = MakeScale(YAxis, m.Bottom - m.Top, 0);
  m.Invert = YAxis->Invert();
  return m;
}

TPoint TVomkChart::GetScreenPoint(double ax, double ay, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis) const {
  // Unlike the overload below, this one does not check the values; a non-positive value on a log
  // axis goes straight into the mapping.
  if (!XAxis || !YAxis) return {};
  return ScreenMapping(XAxis, YAxis).Map(ax, ay);
}

TPoint TVomkChart::GetScreenPoint(double ax, double ay, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                                  bool& Valid) const {
  Valid = false;
  // NaN, infinite values, a missing axis, or a value at or below zero on a log axis give Valid
  // false and (0, 0).
  if (!std::isfinite(ax) || !std::isfinite(ay) || !XAxis || !YAxis) return {};
  Valid = (!XAxis->Log() || ax > 0) && (!YAxis->Log() || ay > 0);
  if (!Valid) return {};
  return GetScreenPoint(ax, ay, XAxis, YAxis);
}

void TVomkChart::GetAxisRect(TVomkVertAxis* YAxis, TPoint& TopLeft, TPoint& BottomRight) const {
  // h is the main panel's height; SplitRatio is 1 without a Q diagram, so h is then the whole plot
  // height.
  const int h = RoundCoord(SplitRatio() * PlotHeight());
  if (YAxis == FQAxis.get()) {
    TopLeft = {FMarginLeft, FMarginTop + h};
    BottomRight = {FChartWidth - FMarginRight, FChartHeight - FMarginBottom};
  } else {
    TopLeft = {FMarginLeft, FMarginTop};
    // The main panel ends at the split only while the Q axis is visible.
    BottomRight = {FChartWidth - FMarginRight, FQAxis->Visible() ? FMarginTop + h : FChartHeight - FMarginBottom};
  }
}

void TVomkChart::DrawLine(TCanvas* ACanvas, TVomkLine* ALine) {
  if (!ALine || !ALine->Visible() || !ALine->XAxis() || !ALine->YAxis()) return;
  TVomkHorzAxis* xa = ALine->XAxis();
  TVomkVertAxis* ya = ALine->YAxis();
  TPoint P1, P2;
  bool v1, v2;
  // A vertical line spans YMin to YMax at its XValue.
  if (auto* vl = dynamic_cast<TVerticalLine*>(ALine)) {
    // The position may be unknown (NaN) or the ends unusable on a logarithmic axis.
    P1 = GetScreenPoint(vl->XValue(), vl->YMin(), xa, ya, v1);
    P2 = GetScreenPoint(vl->XValue(), vl->YMax(), xa, ya, v2);
  } else {
    // The line is evaluated at both ends of the x range so it crosses the whole panel.
    double y[2];
    const double x[2] = {xa->Min(), xa->Max()};
    for (int i = 0; i < 2; ++i) {
      // LineValue works in display values: x goes in as its logarithm on a log x axis, and the
      // result is raised to 10 on a log y axis. Example on log-log axes 1 .. 100 with LineValue(u)
      // = u: x = 1 and 100 give 0 and 2, so y = 1 and 100.
      y[i] = ALine->LineValue(xa->Log() ? std::log10(x[i]) : x[i]);
      if (ya->Log()) y[i] = std::pow(10.0, y[i]);
    }
    P1 = GetScreenPoint(x[0], y[0], xa, ya, v1);
    P2 = GetScreenPoint(x[1], y[1], xa, ya, v2);
  }
  // A line with an end it cannot show is left out altogether.
  if (!v1 || !v2) return;
  // Clipped to the whole plot, so a line may cross panel borders.
  TClipGuard clip(ACanvas, PlotRect());
  const int oldWidth = ACanvas->PenWidth();
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenWidth(ALine->Width());
  ACanvas->SetPenColor(ALine->Color());
  ACanvas->MoveTo(P1.X, P1.Y);
  ACanvas->LineTo(P2.X, P2.Y);
  // Only the pen width is restored; colour and style stay as set for the line.
  ACanvas->SetPenWidth(oldWidth);
}

void TVomkChart::DrawPlotStart(TCanvas* c) {
  const TRect plot = PlotRect();
  // Pen and brush share the chart colour so the filled plot has no differing border.
  c->SetBrushStyle(TBrushStyle::bsSolid);
  c->SetBrushColor(FChartColor);
  c->SetPenStyle(TPenStyle::psSolid);
  c->SetPenWidth(1);
  c->SetPenColor(FChartColor);
  c->Rectangle(plot.Left, plot.Top, plot.Right, plot.Bottom);
  if (FDrawTimeMarkings && !TimeRanges.empty()) {
    c->SetBrushColor(FMarkingColor);
    c->SetPenColor(FMarkingColor);
    for (const TTimeBand& t : TimeRanges) {
      // Each band is cut to the top axis range. Example: axis 0 .. 100 and band 120 .. 150 give
      // start 120 and end 100, so P1.X > P2.X and the band is skipped.
      const double start = t.Starttime >= FTopAxis->Min() ? t.Starttime : FTopAxis->Min();
      const double end = t.Endtime <= FTopAxis->Max() ? t.Endtime : FTopAxis->Max();
      bool v1, v2;
      // The band spans the left axis from Min to Max, i.e. the height of the main panel.
      const TPoint P1 = GetScreenPoint(start, FLeftAxis->Min(), FTopAxis.get(), FLeftAxis.get(), v1);
      const TPoint P2 = GetScreenPoint(end, FLeftAxis->Max(), FTopAxis.get(), FLeftAxis.get(), v2);
      if (v1 && v2 && P1.X < P2.X) c->Rectangle(P1.X, P1.Y, P2.X, P2.Y);
    }
  }
  c->SetPenColor(clBlack);
  c->SetBrushStyle(TBrushStyle::bsClear);
  // The frame is drawn before the top axis and again in DrawPlotEnd, so it also lies over the grid
  // and lines drawn in between.
  DrawFrame(c, plot);
  // The top axis's grid lines run across the whole plot height.
  FTopAxis->Draw(c, FMarginLeft, FMarginTop, PlotWidth(), PlotHeight(), true);
}

void TVomkChart::DrawPlotEnd(TCanvas* c) {
  FBottomAxis->Draw(c, FMarginLeft, FChartHeight - FMarginBottom, PlotWidth(), PlotHeight(), true);
  DrawLine(c, FFitLine.get());
  // While the cache is drawn FSkipVertLine is set, so the vertical line is not baked into the
  // pixmap; PaintChart draws it over the cache.
  if (!FSkipVertLine) DrawLine(c, FVertLine.get());
  const TRect plot = PlotRect();
  c->SetPenWidth(1);
  c->SetPenColor(clBlack);
  c->SetPenStyle(TPenStyle::psSolid);
  c->SetBrushStyle(TBrushStyle::bsClear);
  // The frame last, over the grid and both lines.
  DrawFrame(c, plot);
}

void TVomkChart::Draw(TCanvas* c) {
  DrawPlotStart(c);
  const int W = PlotWidth(), H = PlotHeight();
  if (FQDiagram) {
    // Example: PlotHeight 900 and SplitRatio 0.7 put the main panel on the top 630 units and the Q
    // panel on the remaining 270.
    const int h = RoundCoord(SplitRatio() * H);
    FLeftAxis->Draw(c, FMarginLeft, FMarginTop, h, W, true);
    const int oldWidth = c->PenWidth();
    // A 4-wide separator marks the split, then the old width comes back.
    c->SetPenWidth(4);
    c->MoveTo(FMarginLeft, FMarginTop + h);
    c->LineTo(FChartWidth - FMarginRight, FMarginTop + h);
    c->SetPenWidth(oldWidth);
    // The Q axis is drawn in the left axis's fonts, copied on each draw.
    FQAxis->SetFont(FLeftAxis->Font());
    FQAxis->SetCaptionFont(FLeftAxis->CaptionFont());
    // The Q axis stands at the right edge of the plot from the split down.
    FQAxis->Draw(c, FChartWidth - FMarginRight, FMarginTop + h, H - h, W, true);
  } else {
    FLeftAxis->Draw(c, FMarginLeft, FMarginTop, H, W, true);
  }
  DrawPlotEnd(c);
}

void TVomkChart::AutoSize() {
  const TDeviceMetrics metrics = ScreenMetrics();
  TMapping m = PageMapping(metrics);
  // A page too small to show gives no usable ratio: use the device's own.
  if (m.ViewportExt.X <= 0 || m.ViewportExt.Y <= 0) {
    // When the current page gives an empty viewport, e.g. a chart width of 0, the device's
    // millimetres and pixels with FZoom give the same pixels-to-units ratio PageMapping would.
    m.WindowExt = {metrics.HorzSize * 1000, metrics.VertSize * 1000};
    m.ViewportExt = {metrics.HorzRes * FZoom, metrics.VertRes * FZoom};
  }
  // The widget's size less 9 pixels on each side is turned into page units.
  const TPoint p = MapDeviceToLogical(m, {std::max(0, width() - 9), std::max(0, height() - 9)});
  // Only the dimensions marked automatic follow the widget; the margins are not changed.
  if (FChartWidthAuto) FChartWidth = p.X;
  if (FChartHeightAuto) FChartHeight = p.Y;
  UpdatePaintBoxSize();
}

void TVomkChart::MakeIsometric(TVomkAxis* XAxis, TVomkAxis* YAxis) {
  // Both ranges are measured in decades, so the axes are taken as logarithmic with positive ends.
  const double dx = std::log10(XAxis->Max()) - std::log10(XAxis->Min());
  const double dy = std::log10(YAxis->Max()) - std::log10(YAxis->Min());
  // s is the smaller of the two units-per-decade scales. Example: x 1 .. 1000 (3 decades) and y 1
  // .. 100 (2) with PlotWidth 900 and PlotHeight 800 give 300 and 400, so s = 300 and the plot
  // becomes 900 by 600.
  const double s = std::min(PlotWidth() / dx, PlotHeight() / dy);
  // A non-positive end or zero span makes these non-finite, and the size is left as it is.
  if (!std::isfinite(dx * s) || !std::isfinite(dy * s)) return;
  // Only the chart size changes; the cache and paint box are not touched here.
  FChartHeight = RoundCoord(std::floor(dy * s)) + FMarginTop + FMarginBottom;
  FChartWidth = RoundCoord(std::floor(dx * s)) + FMarginLeft + FMarginRight;
}

// Drops the cache so the next paint redraws everything; InvalidateVertLine below only repaints
// over the cache.
void TVomkChart::Invalidate() {
  FCacheValid = false;
  UpdatePaintBoxSize();
  FPaintBox->update();
}

void TVomkChart::InvalidateVertLine() { FPaintBox->update(); }

void TVomkChart::PaintChart(QWidget* Sender) {
  UpdatePaintBoxSize();
  // The pixmap has the box's size in device pixels, with the same ratio set on it, so the drawing
  // stays sharp on high-density screens.
  const qreal dpr = FPaintBox->devicePixelRatioF();
  const QSize pixels = FPaintBox->size() * dpr;
  const TDeviceMetrics metrics = ScreenMetrics();
  // Exceptions never leave the event loop: a failing user drawing leaves the
  // frame as far as it got.
  try {
    // The cache is rebuilt after Invalidate or when the box size changed.
    if (!FCacheValid || FCache.size() != pixels) {
      FCache = QPixmap(pixels);
      FCache.setDevicePixelRatio(dpr);
      // The window colour fills what the chart does not draw, such as the margins.
      FCache.fill(FPaintBox->palette().color(QPalette::Window));
      QPainter p(&FCache);
      TQPainterCanvas c(&p, metrics);
      PrepareCanvas(&c);
      // FCanvas is exposed while the cache is drawn, so FAfterDrawChart can draw series through
      // the canvas-less DrawData.
      FSkipVertLine = true;
      FPaintBox->FCanvas = &c;
      try {
        Draw(&c);
        if (FAfterDrawChart) FAfterDrawChart(Sender, &c);
      } catch (...) {
        FSkipVertLine = false;
        FPaintBox->FCanvas = nullptr;
        // Flag and canvas are reset before the exception is passed on, so the paint box never
        // keeps a pointer to this local canvas.
        throw;
      }
      FSkipVertLine = false;
      FPaintBox->FCanvas = nullptr;
      // Reached only when drawing finished.
      FCacheValid = true;
    }
    QPainter p(FPaintBox);
    // The cache is copied first; the items below go on top of it on each paint, for the box only.
    p.drawPixmap(0, 0, FCache);
    TQPainterCanvas c(&p, metrics);
    PrepareCanvas(&c);
    // The vertical line is redrawn over the cache on every paint, so dragging it needs no new
    // cache.
    DrawLine(&c, FVertLine.get());
    // A PtZoomDest of (0, 0) means no rubber band yet; ChartMouseUp resets it to that.
    if (FZooming && PtZoomDest.X != 0 && PtZoomDest.Y != 0) {
      // The rubber band of a zoom in progress, in paint-box pixels.
      p.resetTransform();
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      // The rectangle is normalized so a drag in any direction draws it.
      p.drawRect(QRect(QPoint(PtZoomOrigin.X, PtZoomOrigin.Y), QPoint(PtZoomDest.X, PtZoomDest.Y)).normalized());
    }
  } catch (const std::exception& e) {
    qWarning("Chart painting failed: %s", e.what());
    // The cache is marked valid with what was drawn so far, so the next paint shows it instead of
    // failing again.
    FCacheValid = true;  // no endless repaint of a failing drawing
  }
}

void TVomkChart::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  // Only charts with an automatic size follow the widget; Invalidate then rebuilds the cache at
  // the new size.
  if (FChartWidthAuto || FChartHeightAuto) {
    AutoSize();
    Invalidate();
  }
}


// ---------------------------------------------------------------------------
// Drawing of data

void TVomkChart::DrawMarker(TCanvas* ACanvas, int x, int y, int s, TColor MarkerColor, TMarkerShape MarkerShape) {
  // s is half the marker's size around (x, y); zero or less draws nothing, and it is capped at
  // MaxCoord.
  if (s <= 0) return;
  s = std::min(s, MaxCoord);
  ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
  ACanvas->SetBrushColor(MarkerColor);
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(1);
  // Cross pens widen with size: s > 7 gives 3, s of 5 .. 7 gives 2, smaller 1.
  const int crossWidth = s > 7 ? 3 : (s >= 5 ? 2 : 1);
  auto cross = [&] {
    ACanvas->MoveTo(x - s, y);
    ACanvas->LineTo(x + s + 1, y);
    ACanvas->MoveTo(x, y - s);
    ACanvas->LineTo(x, y + s + 1);
  };
  auto diagCross = [&] {
    ACanvas->MoveTo(x - s + 1, y - s + 1);
    ACanvas->LineTo(x + s, y + s);
    ACanvas->MoveTo(x + s - 1, y - s + 1);
    ACanvas->LineTo(x - s, y + s);
  };
  switch (MarkerShape) {
    // Filled shapes use the brush in MarkerColor with a black outline.
    case msCircle: ACanvas->Ellipse(x - s, y - s, x + s, y + s); break;
    case msRectangle: ACanvas->Rectangle(x - s, y - s, x + s, y + s); break;
    case msTriangle: {
      const TPoint pts[3] = {{x, y - s}, {x + s, y + s}, {x - s, y + s}};
      ACanvas->Polygon(pts, 3);
      break;
    }
    case msInvertTriangle: {
      const TPoint pts[3] = {{x, y + s}, {x + s, y - s}, {x - s, y - s}};
      ACanvas->Polygon(pts, 3);
      break;
    }
    case msCross:
      ACanvas->SetPenWidth(crossWidth);
      cross();
      break;
    case msDiagCross:
      ACanvas->SetPenWidth(crossWidth);
      diagCross();
      break;
    case msStar:
      ACanvas->SetPenWidth(crossWidth);
      cross();
      diagCross();
      break;
    // msLineOnly draws a horizontal stroke 40 units long in MarkerColor, s wide, for legends of
    // line-only series.
    case msLineOnly:
      ACanvas->SetPenColor(MarkerColor);
      ACanvas->SetPenWidth(s);
      ACanvas->MoveTo(x - 20, y);
      ACanvas->LineTo(x + 20, y);
      break;
  }
}

TPoint TVomkChart::ValueOrigin(const TScreenMapping& m, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis) {
  // Min is where a logarithmic axis's panel edge lies on the side of 0.
  return m.Map(XAxis->Log() ? XAxis->Min() : 0.0, YAxis->Log() ? YAxis->Min() : 0.0);
}

void TVomkChart::DrawData(TCanvas* ACanvas, const TMtx* Mtx, int XCol, int YCol, int StartRow, int EndRow,
                          TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, bool DrawPoints, TDataLineStyle LineStyle,
                          int LineWidth, TMarkerShape Shape, int MarkerSize, TColor MarkerColor, TColor LineColor,
                          bool FillHistogramm, TColor FillColor, bool LineOrigin) {
  if (!ACanvas || !Mtx || Mtx->Rows() == 0 || !XAxis || !YAxis) return;
  // Columns outside the matrix draw nothing; the rows are clamped to it below, and a StartRow past
  // EndRow leaves the loops empty.
  if (XCol < 0 || YCol < 0 || XCol >= Mtx->Cols() || YCol >= Mtx->Cols()) return;
  StartRow = std::max(StartRow, 0);
  EndRow = std::min(EndRow, Mtx->Rows() - 1);
  TPoint tl, br;
  GetAxisRect(YAxis, tl, br);
  // Unlike the other overloads, series are clipped to the panel of their own vertical axis.
  TClipGuard clip(ACanvas, {tl.X, tl.Y, br.X, br.Y});
  if (DrawPoints) {
    ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
    ACanvas->SetBrushColor(MarkerColor);
  }
  // The range logarithms once for the whole series; one polyline per unbroken piece.
  const TScreenMapping m = ScreenMapping(XAxis, YAxis);
  // Column XCol of row j is read at Row(0) + XCol + j x cols, so the rows must lie one after
  // another with Cols values each.
  const int cols = Mtx->Cols();
  const double* xs = Mtx->Row(0) + XCol;
  const double* ys = Mtx->Row(0) + YCol;
  // MapValid refuses values the axes cannot show (such as NaN or non-positive values on a log
  // axis); the line branch breaks there, the histogram skips them.
  auto at = [&](int j, TPoint& P) { return m.MapValid(xs[size_t(j) * cols], ys[size_t(j) * cols], P); };
  // FPoints is a buffer kept by the chart, cleared before and after each use.
  std::vector<TPoint>& pts = FPoints;
  pts.clear();
  TPoint P;
  if (LineStyle == dlLine) {
    ACanvas->SetPenWidth(LineWidth);
    ACanvas->SetPenColor(LineColor);
    const TPoint O = ValueOrigin(m, XAxis, YAxis);
    auto flush = [&] {
      if (pts.size() >= 2) ACanvas->Polyline(pts.data(), static_cast<int>(pts.size()));
      pts.clear();
    };
    for (int j = StartRow; j <= EndRow; ++j) {
      if (!at(j, P)) {
        flush();  // a missing value breaks the line
        continue;
      }
      // With LineOrigin each unbroken piece starts at the origin. Example: rows valid, valid,
      // missing, valid give O-P0-P1 and O-P3; without LineOrigin the lone P3 is not drawn.
      if (pts.empty() && LineOrigin) pts.push_back(O);
      pts.push_back(P);
    }
    flush();
  } else if (LineStyle == dlHistogram) {
    if (FillHistogramm) {
      ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
      ACanvas->SetBrushColor(FillColor);
    }
    ACanvas->SetPenColor(LineColor);
    ACanvas->SetPenWidth(LineWidth);
    // The steps' base is the y = 0 level; invalid rows are skipped without a break.
    const TPoint O = ValueOrigin(m, XAxis, YAxis);
    TPoint prev = O;
    bool started = false;
    for (int j = StartRow; j <= EndRow; ++j) {
      if (!at(j, P)) continue;
      // The fill of a step runs from the previous x to this one, from the step's top down to the
      // base, one unit short of it.
      if (FillHistogramm) ACanvas->FillRect({prev.X, P.Y, P.X, O.Y - 1});
      if (!started) pts.push_back(O);
      // Each value gives a vertical move at the previous x and then a horizontal run. Example: O =
      // (100, 500) and points (200, 300) and (300, 400) give O, (100, 300), (200, 300), (200,
      // 400), (300, 400), (300, 500).
      pts.push_back({prev.X, P.Y});
      pts.push_back(P);
      prev = P;
      started = true;
      // The drop back to the base at the last x is added when row EndRow itself is valid.
      if (j == EndRow) pts.push_back({P.X, O.Y});
    }
    if (pts.size() >= 2) ACanvas->Polyline(pts.data(), static_cast<int>(pts.size()));
    pts.clear();
  }
  ACanvas->SetPenWidth(1);
  if (DrawPoints && MarkerSize > 0) {
    // One figure copied to every valid row on raster canvases.
    for (int j = StartRow; j <= EndRow; ++j)
      if (at(j, P)) pts.push_back(P);
    // reach is the extent of one figure around its centre given to DrawRepeated: 20 units either
    // side plus the size for a line-only marker, the size plus 3 otherwise.
    const int reach = Shape == msLineOnly ? 20 + MarkerSize : MarkerSize + 3;
    ACanvas->DrawRepeated(pts, reach, [&](TCanvas* c, int x, int y) {
      DrawMarker(c, x, y, MarkerSize, MarkerColor, Shape);
    });
    pts.clear();
  }
}

void TVomkChart::DrawData(TCanvas* ACanvas, std::span<const TDblPoint> Points, TVomkHorzAxis* XAxis,
                          TVomkVertAxis* YAxis, bool DrawPoints, TDataLineStyle LineStyle, int LineWidth,
                          TMarkerShape Shape, int MarkerSize, TColor MarkerColor, TColor LineColor, bool DrawArrow,
                          int ArrowSize) {
  // Points are mapped without a validity check, and all of them are drawn in one polyline.
  if (!ACanvas || Points.empty() || !XAxis || !YAxis) return;
  TClipGuard clip(ACanvas, PlotRect());
  const TScreenMapping m = ScreenMapping(XAxis, YAxis);
  std::vector<TPoint>& pts = FPoints;
  pts.clear();
  if (LineStyle == dlLine || LineStyle == dlHistogram) {
    ACanvas->SetPenWidth(LineWidth);
    ACanvas->SetPenColor(LineColor);
  }
  if (LineStyle == dlLine) {
    for (const TDblPoint& d : Points) pts.push_back(m.Map(d.x, d.y));
    ACanvas->Polyline(pts.data(), static_cast<int>(pts.size()));
    if (DrawArrow && pts.size() >= 2) {
      ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
      ACanvas->SetBrushColor(LineColor);
      // Arrow heads go on the segments 0-1, 2-3 and so on, and the pen is set again after them.
      for (size_t i = 0; i + 1 < pts.size(); i += 2) DrawArrowHead(ACanvas, pts[i], pts[i + 1], ArrowSize);
      ACanvas->SetPenWidth(LineWidth);
      ACanvas->SetPenColor(LineColor);
    }
  } else if (LineStyle == dlHistogram) {
    // The histogram base here is the corner of the axes' minima, not the y = 0 level used by the
    // matrix overload.
    const TPoint O = m.Map(XAxis->Min(), YAxis->Min());
    TPoint prev = O;
    pts.push_back(O);
    for (const TDblPoint& d : Points) {
      const TPoint P = m.Map(d.x, d.y);
      pts.push_back({prev.X, P.Y});
      pts.push_back(P);
      prev = P;
    }
    // The outline returns to the base under the last x.
    pts.push_back({prev.X, O.Y});
    ACanvas->Polyline(pts.data(), static_cast<int>(pts.size()));
  }
  pts.clear();
  ACanvas->SetPenWidth(1);
  if (DrawPoints)
    for (const TDblPoint& d : Points) {
      const TPoint P = m.Map(d.x, d.y);
      DrawMarker(ACanvas, P.X, P.Y, MarkerSize, MarkerColor, Shape);
    }
}

void TVomkChart::DrawData(std::span<const TDblPoint> Points, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                          bool DrawPoints, TDataLineStyle LineStyle, int LineWidth, TMarkerShape Shape, int MarkerSize,
                          TColor MarkerColor, TColor LineColor) {
  // The paint box's canvas; PaintChart sets FCanvas only while the cached frame is drawn, so this
  // works from within FAfterDrawChart.
  TCanvas* c = FPaintBox->Canvas();
  if (!c) return;
  // The page mapping is set again in case the caller changed it.
  PrepareCanvas(c);
  // Drawn without arrows.
  DrawData(c, Points, XAxis, YAxis, DrawPoints, LineStyle, LineWidth, Shape, MarkerSize, MarkerColor, LineColor,
           false, 20);
}

void TVomkChart::DrawDataVert(TCanvas* ACanvas, const TMtx* Mtx, int XCol, int YCol, int StartRow, int EndRow,
                              TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis, bool DrawPoints, TDataLineStyle LineStyle,
                              int LineWidth, TMarkerShape Shape, int MarkerSize, TColor MarkerColor, TColor LineColor,
                              bool Fill, TColor FillColor) {
  if (!ACanvas || !Mtx || Mtx->Rows() == 0 || !XAxis || !YAxis) return;
  if (XCol < 0 || YCol < 0 || XCol >= Mtx->Cols() || YCol >= Mtx->Cols()) return;
  StartRow = std::max(StartRow, 0);
  EndRow = std::min(EndRow, Mtx->Rows() - 1);
  // Clipped to the whole plot, not to the panel of YAxis.
  TClipGuard clip(ACanvas, PlotRect());
  ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
  ACanvas->SetBrushColor(FillColor);
  ACanvas->SetPenColor(LineColor);
  ACanvas->SetPenWidth(LineWidth);
  const TScreenMapping m = ScreenMapping(XAxis, YAxis);
  // The valid rows as values.
  std::vector<TDblPoint> v;
  for (int j = StartRow; j <= EndRow; ++j) {
    const double x = (*Mtx)(j, XCol), y = (*Mtx)(j, YCol);
    // Only rows both scales can use are kept, and the fill and line run through them without
    // breaks.
    if (m.X.Usable(x) && m.Y.Usable(y)) v.push_back({x, y});
  }
  std::vector<TPoint> pts;
  // Filling needs at least two rows in the range and one usable value.
  if (LineStyle != dlNone && Fill && EndRow - StartRow >= 1 && !v.empty()) {
    const double x0 = XAxis->Min();
    // The line fill is a polygon from the left edge (the x axis minimum) at the first y, through
    // the points, back to the left edge at the last y.
    if (LineStyle == dlLine) {
      pts.push_back(m.Map(x0, v.front().y));
      for (const TDblPoint& d : v) pts.push_back(m.Map(d.x, d.y));
      pts.push_back(m.Map(x0, v.back().y));
    } else if (LineStyle == dlHistogram && v.size() >= 2) {
      // Histogram bands reach halfway to the neighbouring values; the outer halves are clamped to
      // the axis range. Example: y = 10, 20, 40 give bands 5 .. 15, 15 .. 30 and 30 .. 50.
      const double lo = std::min(YAxis->Min(), YAxis->Max()), hi = std::max(YAxis->Min(), YAxis->Max());
      auto clampY = [&](double y) { return std::clamp(y, lo, hi); };
      double lower = clampY(v[0].y - (v[1].y - v[0].y) / 2);
      pts.push_back(m.Map(x0, lower));
      for (size_t i = 0; i < v.size(); ++i) {
        const double upper = i + 1 < v.size() ? (v[i].y + v[i + 1].y) / 2
                                              : clampY(v[i].y + (v[i].y - v[i - 1].y) / 2);
        pts.push_back(m.Map(v[i].x, lower));
        pts.push_back(m.Map(v[i].x, upper));
        lower = upper;
      }
      pts.push_back(m.Map(x0, lower));
    }
    // The polygon is filled in FillColor and outlined with the line pen; a histogram gets no other
    // outline.
    if (pts.size() >= 3) ACanvas->Polygon(pts.data(), static_cast<int>(pts.size()));
  }
  if (LineStyle == dlLine) {
    pts.clear();
    for (const TDblPoint& d : v) pts.push_back(m.Map(d.x, d.y));
    if (pts.size() >= 2) ACanvas->Polyline(pts.data(), static_cast<int>(pts.size()));
  }
  ACanvas->SetPenWidth(1);
  if (DrawPoints)
    for (const TDblPoint& d : v) {
      const TPoint P = m.Map(d.x, d.y);
      DrawMarker(ACanvas, P.X, P.Y, MarkerSize, MarkerColor, Shape);
    }
}

void TVomkChart::DrawBarData(TCanvas* ACanvas, std::span<const double> Points, TVomkHorzAxis* XAxis, int LineWidth,
                             TColor BarColor) {
  if (!ACanvas || Points.empty() || !XAxis) return;
  TClipGuard clip(ACanvas, PlotRect());
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(LineWidth);
  ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
  ACanvas->SetBrushColor(BarColor);
  // Bar i stands at y = i + 1 on the left axis and each bar is PlotHeight / (count + 3) thick.
  // Example: 5 values over a PlotHeight of 800 give 100. The count is capped so the divisor stays
  // an int.
  const int t = PlotHeight() / (static_cast<int>(std::min<size_t>(Points.size(), MaxCoord)) + 3);
  const TScreenMapping m = ScreenMapping(XAxis, FLeftAxis.get());
  // Bars start at x = 0 of the given axis.
  const int x0 = m.Map(0, 0).X;
  for (size_t i = 0; i < Points.size(); ++i) {
    // NaN values leave their bar out, but the other bars keep their places.
    if (std::isnan(Points[i])) continue;
    const TPoint P = m.Map(Points[i], double(i + 1));
    ACanvas->Rectangle(x0, P.Y - t / 2, P.X, P.Y + t / 2);
  }
}

void TVomkChart::DrawLegend(TCanvas* ACanvas, std::span<const TLegendItem> Items, bool WithLines, int ALinewidth) {
  constexpr int L = 40;  // sample line length
  if (!ACanvas || Items.empty()) return;
  // The legend font is set before the visibility check, so the canvas carries it either way.
  FLegendFont.SetCanvasFont(ACanvas);
  if (!FLegendVisible) return;
  const int count = static_cast<int>(Items.size());
  // sample draws the line and marker, or only the marker, and returns how far the text starts from
  // x.
  auto sample = [&](const TLegendItem& it, int x, int ym) {
    // With a line: the line, then the marker in its middle; the text's offset.
    const TPointerStyle none;
    // An item without a style is drawn with a default one.
    const TPointerStyle& st = it.Style ? *it.Style : none;
    if (WithLines) {
      ACanvas->SetPenStyle(TPenStyle::psSolid);
      ACanvas->SetPenColor(st.Color);
      ACanvas->SetPenWidth(ALinewidth);
      ACanvas->MoveTo(x, ym);
      ACanvas->LineTo(x + L, ym);
      DrawMarker(ACanvas, x + L / 2, ym, st.Size, st.Color, st.Style);
      return L + 10;
    }
    DrawMarker(ACanvas, x, ym, st.Size, st.Color, st.Style);
    return st.Size + 10;
  };
  if (FLegendPosition == akTop || FLegendPosition == akBottom) {
    const int cols = std::max(1, FLegendCols);
    // Items fill rows of cols entries. Example: 7 items in 3 columns give 3 rows, the last with
    // one item; at the bottom, y starts at FChartHeight - 3 x (h + 10) - 10.
    const int n = (count - 1) / cols + 1;
    const int cw = PlotWidth() / cols;
    const int h = ACanvas->TextHeight(QStringLiteral("Xy"));
    int y = FLegendPosition == akTop ? 10 : FChartHeight - n * (h + 10) - 10;
    for (int r = 0; r < n; ++r) {
      // On a chart too narrow for its columns an entry starts after the text
      // before it instead of writing over it.
      int free = FMarginLeft;
      for (int k = 0; k < cols && k + r * cols < count; ++k) {
        const TLegendItem& it = Items[k + r * cols];
        // An entry starts at its column or just after the previous entry's text, whichever lies
        // further right.
        int x = std::max(FMarginLeft + cw * k, free);
        x += sample(it, x, y + h / 2);
        ACanvas->SetBrushStyle(TBrushStyle::bsClear);
        ACanvas->TextOut(x + 10, y, it.Text);
        free = x + 10 + ACanvas->TextWidth(it.Text) + 20;
      }
      y += 10 + h;
    }
  } else if (FLegendPosition == akLeft || FLegendPosition == akRight) {
    const int rows = std::max(1, FLegendRows);
    // Items fill columns of rows entries, laid into the side margin; the column step divides the
    // margin among them. Example: a right margin of 600 with 25 items in rows of 10 gives 3
    // columns 200 apart.
    const int n = (count - 1) / rows + 1;
    const int rh = ACanvas->TextHeight(QStringLiteral("Xy")) + 10;
    int x = FLegendPosition == akRight ? FChartWidth - FMarginRight + 30 : 10;
    const int step = (FLegendPosition == akRight ? FMarginRight : FMarginLeft) / n;
    for (int c = 0; c < n; ++c) {
      for (int b = 0; b < rows && b + c * rows < count; ++b) {
        const TLegendItem& it = Items[b + c * rows];
        const int y = FMarginTop + b * rh;
        const int dx = sample(it, x, y + rh / 2);
        ACanvas->SetBrushStyle(TBrushStyle::bsClear);
        ACanvas->TextOut(x + dx, y, it.Text);
      }
      x += step;
    }
  }
}

void TVomkChart::DrawLine(TCanvas* ACanvas, double x1, double y1, double x2, double y2, TVomkHorzAxis* XAxis,
                          TVomkVertAxis* YAxis, TPenStyle LineStyle, int LineWidth, TColor LineColor) {
  if (!ACanvas || !XAxis || !YAxis) return;
  const TScreenMapping m = ScreenMapping(XAxis, YAxis);
  TPoint P1, P2;
  // A line with an end the axes cannot show is left out.
  if (!m.MapValid(x1, y1, P1) || !m.MapValid(x2, y2, P2)) return;
  TClipGuard clip(ACanvas, PlotRect());
  const int oldWidth = ACanvas->PenWidth();
  ACanvas->SetPenWidth(LineWidth);
  ACanvas->SetPenColor(LineColor);
  ACanvas->SetPenStyle(LineStyle);
  ACanvas->MoveTo(P1.X, P1.Y);
  ACanvas->LineTo(P2.X, P2.Y);
  ACanvas->SetPenWidth(oldWidth);
  // Width is restored and style reset to solid; the colour stays.
  ACanvas->SetPenStyle(TPenStyle::psSolid);
}

void TVomkChart::DrawStraightLine(TCanvas* ACanvas, double a, double b, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                                  TColor LineColor, int LineWidth) {
  if (!XAxis || !YAxis) return;
  // A temporary line drawn like the fit line, so a and b are in display values, logarithms on log
  // axes.
  TVomkLine line(XAxis, YAxis);
  line.SetA(a);
  line.SetB(b);
  line.SetVisible(true);
  line.SetColor(LineColor);
  line.SetWidth(LineWidth);
  DrawLine(ACanvas, &line);
}

void TVomkChart::DrawVerticalLine(TCanvas* ACanvas, double xvalue, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                                  TColor LineColor, int LineWidth, TPenStyle LineStyle) {
  if (!YAxis) return;
  // The line runs from the y axis minimum to its maximum at xvalue.
  DrawLine(ACanvas, xvalue, YAxis->Min(), xvalue, YAxis->Max(), XAxis, YAxis, LineStyle, LineWidth, LineColor);
}

void TVomkChart::DrawGrid(TCanvas* ACanvas, double Angle, int Distance, TColor GridColor, int GridWidth) {
  if (!ACanvas) return;
  const double rad = Angle * std::numbers::pi / 180;
  // r is how far a line rises or falls across the plot width, and d the vertical spacing that
  // keeps Distance between the lines square to them. Example: 45 degrees, Distance 50 and
  // PlotWidth 800 give r of about 800 and d = 71.
  const int r = RoundCoord(std::tan(rad) * PlotWidth());
  const int d = RoundCoord(Distance / std::fabs(std::cos(rad)));
  if (d <= 0) return;  // no spacing: the hatch would never end
  TClipGuard clip(ACanvas, PlotRect());
  ACanvas->SetPenWidth(GridWidth);
  ACanvas->SetPenColor(GridColor);
  const int L = FMarginLeft, R = FChartWidth - FMarginRight, bottom = FChartHeight - FMarginBottom;
  // Each line runs from the left edge at y to the right edge at y + r; 64-bit positions keep steep
  // angles from overflowing while stepping.
  auto line = [&](int64_t y) {
    ACanvas->MoveTo(L, RoundCoord(double(y)));
    ACanvas->LineTo(R, RoundCoord(double(y + r)));
  };
  // Lines start from the top down to the bottom; for rising lines (r < 0) it goes on below the
  // plot while their right ends still cross it.
  for (int64_t y = FMarginTop; y < bottom || (r < 0 && y + r < FChartHeight + FMarginTop); y += d) line(y);
  // Lines starting above the plot are added while their right end still reaches below the top.
  for (int64_t y = int64_t(FMarginTop) - d; y + r > FMarginTop; y -= d) line(y);
}

void TVomkChart::DrawPOI(TCanvas* ACanvas, double AX, double AY) {
  if (!ACanvas) return;
  // Uses the top and left axes; only the X of the minimum corner is used.
  const TScreenMapping m = ScreenMapping(FTopAxis.get(), FLeftAxis.get());
  TPoint O, P;
  if (!m.MapValid(FTopAxis->Min(), FLeftAxis->Min(), O) || !m.MapValid(AX, AY, P)) return;
  TClipGuard clip(ACanvas, PlotRect());
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clGray);
  ACanvas->SetPenWidth(5);
  // A gray L from just left of the plot to the point and up to just above the top, cut by the clip
  // at the plot edges, with a gray circle at the point.
  ACanvas->MoveTo(O.X - 10, P.Y);
  ACanvas->LineTo(P.X, P.Y);
  ACanvas->LineTo(P.X, FMarginTop - 10);
  DrawMarker(ACanvas, P.X, P.Y, 10, clGray, msCircle);
}

// ---------------------------------------------------------------------------
// Settings record

namespace {
// Page sizes and margins beyond 1.2 m (an A0 sheet) are no chart page; they
// would make the screen picture of the page too big to allocate.
constexpr int32_t MaxPageUnits = 12000;
}  // namespace

void TVomkChart::WriteToStream(BinWriter& S) const {
  // ReadChartRecord treats a first value below -1 as the mark of the current layout; older records
  // begin with the width itself.
  S.WriteInt32(ChartStreamMarker);
  S.WriteInt32(FChartWidth);
  S.WriteBool(FChartWidthAuto);
  S.WriteInt32(FChartHeight);
  S.WriteBool(FChartHeightAuto);
  S.WriteInt32(FMarginLeft);
  S.WriteInt32(FMarginTop);
  S.WriteInt32(FMarginRight);
  S.WriteInt32(FMarginBottom);
  S.WriteInt32(static_cast<int32_t>(FChartColor));
  S.WriteBool(FLegendVisible);
  S.WriteInt32(FLegendCols);
  S.WriteInt32(FLegendRows);
  S.WriteEnum(FLegendPosition);
  FLegendFont.Store(S);
  FTopAxis->WriteToStream(S);
  FLeftAxis->WriteToStream(S);
  FBottomAxis->WriteToStream(S);
  // The Q axis and the split come last, the part older records do not have.
  FQAxis->WriteToStream(S);
  S.WriteBool(FQDiagram);
  S.WriteDouble(FSplitRatio);
}

void TVomkChart::ReadChartRecord(BinReader& S, TChartRecord& R, bool Legacy) const {
  // The axes start as they are, so what their records do not hold stays.
  R.TopAxis = *FTopAxis;
  // Reading starts from the current state, so whatever an older record lacks keeps its value.
  R.LeftAxis = *FLeftAxis;
  R.BottomAxis = *FBottomAxis;
  R.QAxis = *FQAxis;
  R.QDiagram = FQDiagram;
  R.SplitRatio = FSplitRatio;
  const int32_t m = S.ReadInt32();
  // After the marker comes the width; older records already gave it as m.
  R.CurrentLayout = m < -1;
  R.ChartWidth = R.CurrentLayout ? S.ReadInt32() : m;
  R.ChartWidthAuto = S.ReadBool();
  R.ChartHeight = S.ReadInt32();
  R.ChartHeightAuto = S.ReadBool();
  R.MarginLeft = S.ReadInt32();
  R.MarginTop = S.ReadInt32();
  R.MarginRight = S.ReadInt32();
  R.MarginBottom = S.ReadInt32();
  R.ChartColor = static_cast<TColor>(S.ReadInt32());
  R.LegendVisible = S.ReadBool();
  R.LegendCols = S.ReadInt32();
  R.LegendRows = S.ReadInt32();
  R.LegendPosition = static_cast<TAnchorKind>(S.ReadEnum(akBottom));
  // The legend font also starts as the current one and is read after the legend position and
  // before the axes.
  R.LegendFont = FLegendFont;
  // Legacy selects the old font and string form for the axes too, apart from the layout mark.
  auto axis = [&](TVomkAxis& a) { Legacy ? a.LoadLegacy(S) : a.LoadFromStream(S); };
  if (Legacy)
    R.LegendFont.LoadShortString(S);
  else
    R.LegendFont.Load(S);
  axis(R.TopAxis);
  axis(R.LeftAxis);
  axis(R.BottomAxis);
  // Only the current layout carries the Q axis, its flag and the split ratio.
  if (R.CurrentLayout) {
    axis(R.QAxis);
    R.QDiagram = S.ReadBool();
    R.SplitRatio = S.ReadDouble();
  }
}

// Nothing is applied until the whole record has been read. The axes are assigned into their
// existing objects, so the lines' axis pointers stay valid.
void TVomkChart::ApplyChartRecord(const TChartRecord& R) {
  FChartWidth = R.ChartWidth;
  FChartWidthAuto = R.ChartWidthAuto;
  FChartHeight = R.ChartHeight;
  FChartHeightAuto = R.ChartHeightAuto;
  FMarginLeft = R.MarginLeft;
  FMarginTop = R.MarginTop;
  FMarginRight = R.MarginRight;
  FMarginBottom = R.MarginBottom;
  FChartColor = R.ChartColor;
  FLegendVisible = R.LegendVisible;
  FLegendCols = R.LegendCols;
  FLegendRows = R.LegendRows;
  FLegendPosition = R.LegendPosition;
  FLegendFont = R.LegendFont;
  *FTopAxis = R.TopAxis;
  *FLeftAxis = R.LeftAxis;
  *FBottomAxis = R.BottomAxis;
  *FQAxis = R.QAxis;
  FQDiagram = R.QDiagram;
  FSplitRatio = R.SplitRatio;
}

void TVomkChart::SanitizeLoaded() {
  // Page sizes and margins are clamped to 0 .. MaxPageUnits.
  for (int32_t* v : {&FChartWidth, &FChartHeight, &FMarginLeft, &FMarginTop, &FMarginRight, &FMarginBottom})
    *v = std::clamp(*v, 0, MaxPageUnits);
  // The legend layout divides by these counts.
  if (FLegendCols < 1) FLegendCols = 4;
  if (FLegendRows < 1) FLegendRows = 10;
  // NaN fails this test too and gets the default 0.7.
  if (!(FSplitRatio >= 0 && FSplitRatio <= 1)) FSplitRatio = 0.7;
}

void TVomkChart::LoadRecord(BinReader& S, bool Legacy) {
  TChartRecord R;
  ReadChartRecord(S, R, Legacy);
  ApplyChartRecord(R);
  // Sanitizing after applying checks the final values, including those kept from before.
  SanitizeLoaded();
  // Clears the cache and resizes the paint box to the loaded page.
  Invalidate();
}

void TVomkChart::LoadFromStream(BinReader& S) { LoadRecord(S, false); }

void TVomkChart::LoadLegacy(BinReader& S) { LoadRecord(S, true); }

// ---------------------------------------------------------------------------
// Mouse

const QCursor& TVomkChart::CursorRotate() {
  // A turning arrow, 32 x 32 in two colours, hot spot (10, 10).
  static const QCursor cursor = [] {
    // Built once on first use. Shape and mask hold the same arc and arrow head, the mask with a
    // 4-wide pen, so a white rim surrounds the black figure.
    QBitmap shape(32, 32), mask(32, 32);
    for (QBitmap* b : {&shape, &mask}) {
      b->fill(Qt::color0);
      QPainter p(b);
      p.setPen(QPen(Qt::color1, b == &mask ? 4 : 2));
      // Qt angles are sixteenths of a degree: an arc from 30 degrees over 300, leaving a gap for
      // the head.
      p.drawArc(QRect(4, 4, 18, 18), 30 * 16, 300 * 16);
      p.setBrush(Qt::color1);
      const QPoint head[3] = {QPoint(17, 1), QPoint(25, 7), QPoint(16, 11)};
      p.drawPolygon(head, 3);
    }
    return QCursor(shape, mask, 10, 10);
  }();
  return cursor;
}

// With no cursor the paint box shows its parent's cursor again.
void TVomkChart::SetScreenCursor(const QCursor* ACursor) {
  if (ACursor)
    FPaintBox->setCursor(*ACursor);
  else
    FPaintBox->unsetCursor();
}

void TVomkChart::SetState(TChartState Value) {
  FState = Value;
  // Entering zoom mode stores the current ranges as four corners in SetAxesRanges's order: 0 and 1
  // for the top and left axes, 2 and 3 for the bottom one; a zoom drag toward the upper left
  // restores them.
  if (Value == csZooming) {
    Original[0] = {FTopAxis->Min(), FLeftAxis->Min()};
    Original[1] = {FTopAxis->Max(), FLeftAxis->Max()};
    Original[2] = {FBottomAxis->Min(), FLeftAxis->Min()};
    Original[3] = {FBottomAxis->Max(), FLeftAxis->Max()};
  }
}

bool TVomkChart::HitTestLine(int X, int Y, TVomkLine* ALine) const {
  if (!ALine || !ALine->Visible() || !ALine->XAxis() || !ALine->YAxis()) return false;
  const TPoint M = MapMousePos(X, Y);
  TVomkHorzAxis* xa = ALine->XAxis();
  TVomkVertAxis* ya = ALine->YAxis();
  // The same mapping DrawLine uses, so only a line that is drawn can be hit.
  const TScreenMapping m = ScreenMapping(xa, ya);
  TPoint P1, P2;
  bool ok;
  if (auto* vl = dynamic_cast<TVerticalLine*>(ALine)) {
    // A line at an unknown place (NaN) or with an end on 0 of a logarithmic
    // axis is not drawn, so it cannot be hit either.
    ok = m.MapValid(vl->XValue(), vl->YMin(), P1) && m.MapValid(vl->XValue(), vl->YMax(), P2);
  } else {
    // As in DrawLine, the fit line is taken at both ends of its x range, in display values.
    const double x1 = xa->Min(), x2 = xa->Max();
    auto y = [&](double x) {
      const double v = ALine->LineValue(xa->Log() ? std::log10(x) : x);
      return ya->Log() ? std::pow(10.0, v) : v;
    };
    ok = m.MapValid(x1, y(x1), P1) && m.MapValid(x2, y(x2), P2);
  }
  // The mouse must be within 15 page units (1.5 mm) of the segment.
  return ok && PointNearSegment(P1, P2, M, 15);
}

void TVomkChart::SetAxesRanges(std::span<const TDblPoint> Points, std::span<TVomkAxis* const> Axes) {
  // Fewer than two points or axes change nothing.
  if (Points.size() < 2 || Axes.size() < 2) return;
  // x keeps the given order; y is sorted. Example: (2, 50) and (8, 10) give x 2 .. 8 and y 10 ..
  // 50. The third axis is set only when four points are given.
  Axes[0]->SetMin(Points[0].x);
  Axes[0]->SetMax(Points[1].x);
  Axes[1]->SetMin(std::min(Points[0].y, Points[1].y));
  Axes[1]->SetMax(std::max(Points[0].y, Points[1].y));
  if (Axes.size() >= 3 && Points.size() >= 4) {
    Axes[2]->SetMin(Points[2].x);
    Axes[2]->SetMax(Points[3].x);
  }
}

namespace {
// Moves an axis range so that value From lands where To was: linear axes by
// the difference, logarithmic ones by the difference of the logarithms.
void ShiftAxis(TVomkAxis* a, double From, double To) {
  if (a->Log()) {
    // Example: a log axis 1 .. 100 with From 10 and To 5 shifts by log10 2 to 2 .. 200; a linear 0
    // .. 10 with From 4 and To 3 becomes 1 .. 11, so 4 is where 3 was.
    const double d = std::log10(From) - std::log10(To);
    if (!std::isfinite(d)) return;
    a->SetMin(std::pow(10.0, std::log10(a->Min()) + d));
    a->SetMax(std::pow(10.0, std::log10(a->Max()) + d));
  } else {
    const double d = From - To;
    if (!std::isfinite(d)) return;
    a->SetMin(a->Min() + d);
    a->SetMax(a->Max() + d);
  }
}
}  // namespace

void TVomkChart::ChartMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
  switch (FState) {
    case csStandard:
      // Only the drag and rotate buttons start anything in standard mode.
      if (Button != FDragButton && Button != FRotateButton) return;
      // The fit line is tested first and wins where both lines are near the mouse; the vertical
      // line can only be dragged, not turned.
      if (HitTestLine(X, Y, FFitLine.get())) {
        StartPoint = MapMousePos(X, Y);
        FFitLine->SetDragging(Button == FDragButton);
        if (FFitLine->Dragging()) {
          const QCursor drag(Qt::DragMoveCursor);
          SetScreenCursor(&drag);
        }
        FFitLine->SetRotating(Button == FRotateButton);
        if (FFitLine->Rotating()) SetScreenCursor(&CursorRotate());
      } else if (HitTestLine(X, Y, FVertLine.get())) {
        StartPoint = MapMousePos(X, Y);
        FVertLine->SetDragging(Button == FDragButton);
        if (FVertLine->Dragging()) {
          const QCursor drag(Qt::DragMoveCursor);
          SetScreenCursor(&drag);
        }
      }
      break;
    case csZooming:
      // A zoom starts only with the zoom button; the pixel origin is kept for the rubber band and
      // the values for both horizontal axes against the left axis.
      FZooming = Button == FZoomButton;
      if (FZooming) {
        PtZoomOrigin = {X, Y};
        MapMousePosReal(X, Y, FTopAxis.get(), FLeftAxis.get(), ZoomOrigin);
        MapMousePosReal(X, Y, FBottomAxis.get(), FLeftAxis.get(), ZoomOriginBottom);
      }
      break;
    case csPanning:
      // The grabbed values stay fixed for the whole drag.
      FPanning = Button == FPanButton;
      if (FPanning) {
        MapMousePosReal(X, Y, FTopAxis.get(), FLeftAxis.get(), PanOrigin);
        MapMousePosReal(X, Y, FBottomAxis.get(), FLeftAxis.get(), PanOriginBottom);
      }
      break;
  }
}

void TVomkChart::ChartMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) {
  switch (FState) {
    case csStandard: {
      TVomkLine* f = FFitLine.get();
      if (FVertLine->Dragging()) {
        // The line follows the mouse, also outside the panel; only the line is
        // drawn again, over the cached frame and series.
        TDblPoint R;
        MapMousePosReal(X, Y, FVertLine->XAxis(), FVertLine->YAxis(), R);
        StartPoint = MapMousePos(X, Y);
        FVertLine->SetXValue(R.x);
        InvalidateVertLine();
      } else if (f->Dragging() || f->Rotating()) {
        TVomkHorzAxis* xa = f->XAxis();
        TVomkVertAxis* ya = f->YAxis();
        if (!xa || !ya) return;
        TDblPoint R;
        MapMousePosReal(X, Y, xa, ya, R);
        // Both moves work in display values, so they act on the logarithms of log axes.
        const double rx = Display(xa, R.x), ry = Display(ya, R.y);
        if (f->Dragging()) {
          TDblPoint S0;
          // The move is measured from the last mouse position, which is then updated, so each
          // event adds only its own step.
          MapChartToReal(StartPoint.X, StartPoint.Y, xa, ya, S0);
          StartPoint = MapMousePos(X, Y);
          const double dx = rx - Display(xa, S0.x), dy = ry - Display(ya, S0.y);
          const double xm = (Display(xa, xa->Min()) + Display(xa, xa->Max())) / 2;
          const double ym = f->LineValue(xm);
          // The slope stays; B puts the line through the middle point moved by (dx, dy). Example:
          // A = 2, xm = 5, ym = 11, dx = 1 and dy = -2 give b = 9 - 12 = -3.
          const double b = (ym + dy) - f->A() * (xm + dx);
          if (std::isfinite(b)) f->SetB(b);
        } else {
          TDblPoint Lp, Rp;
          // The line turns about its left end to pass through the mouse; both ends must be
          // available, and a mouse straight above the left end changes nothing.
          if (f->GetLeft(Lp) && f->GetRight(Rp)) {
            const double lx = Display(xa, Lp.x), ly = Display(ya, Lp.y);
            if (rx != lx) {
              f->SetA((ry - ly) / (rx - lx));
              f->SetB(ly - f->A() * lx);
            }
          }
        }
        // The fit line is part of the cache, so the whole frame is redrawn.
        Invalidate();
      } else if (HitTestLine(X, Y, f) || HitTestLine(X, Y, FVertLine.get())) {
        const QCursor drag(Qt::DragMoveCursor);
        SetScreenCursor(&drag);
      } else {
        SetScreenCursor(nullptr);
      }
      break;
    }
    case csZooming:
      if (FZooming) {
        // Only the rubber band changes, so the cache stays.
        PtZoomDest = {X, Y};
        InvalidateVertLine();  // the rubber band goes on top of the cache
      }
      break;
    case csPanning:
      if (FPanning) {
        TDblPoint R, R2;
        MapMousePosReal(X, Y, FTopAxis.get(), FLeftAxis.get(), R);
        // Each move measures the mouse against the ranges already shifted, so the grabbed value
        // keeps following the mouse.
        ShiftAxis(FTopAxis.get(), PanOrigin.x, R.x);
        ShiftAxis(FLeftAxis.get(), PanOrigin.y, R.y);
        // The bottom axis is read after the top and left axes have moved.
        MapMousePosReal(X, Y, FBottomAxis.get(), FLeftAxis.get(), R2);
        ShiftAxis(FBottomAxis.get(), PanOriginBottom.x, R2.x);
        Invalidate();
      }
      break;
  }
}

void TVomkChart::ChartMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  // Any release ends panning, whatever the mode.
  FPanning = false;
  switch (FState) {
    case csStandard:
      FFitLine->SetDragging(false);
      FFitLine->SetRotating(false);
      FVertLine->SetDragging(false);
      SetScreenCursor(nullptr);
      // Rebuilds the cache so the line lies at its new place.
      Invalidate();
      break;
    case csZooming:
      if (FZooming) {
        FZooming = false;
        PtZoomDest = {X, Y};
        // A click, or a drag along one axis only, changes no range.
        if (X != PtZoomOrigin.X && Y != PtZoomOrigin.Y) {
          TVomkAxis* const axes[3] = {FTopAxis.get(), FLeftAxis.get(), FBottomAxis.get()};
          // Dragging toward the lower right zooms to the rectangle; any other direction restores
          // the ranges stored by SetState.
          if (PtZoomOrigin.X < X && PtZoomOrigin.Y < Y) {
            MapMousePosReal(X, Y, FTopAxis.get(), FLeftAxis.get(), ZoomDest);
            MapMousePosReal(X, Y, FBottomAxis.get(), FLeftAxis.get(), ZoomDestBottom);
            const TDblPoint pts[4] = {ZoomOrigin, ZoomDest, ZoomOriginBottom, ZoomDestBottom};
            SetAxesRanges(pts, axes);
          } else {
            SetAxesRanges(Original, axes);
          }
          Invalidate();
          // Paints at once instead of waiting for the event loop.
          FPaintBox->repaint();
        }
        // Hides the rubber band.
        PtZoomDest = {0, 0};
      }
      break;
    case csPanning: break;
  }
}

// ---------------------------------------------------------------------------
// Three-panel chart

TVomkChartTriple::TVomkChartTriple(QWidget* AOwner)
    : TVomkChart(AOwner), FPowerAxis(std::make_unique<TVomkVertAxis>()) {
  // The power axis starts hidden, on the left and inverted; the panels start at a split of 0.5 and
  // a power share of 0.25.
  FPowerAxis->SetVisible(false);
  FPowerAxis->SetShowLabels(true);
  FPowerAxis->SetInvert(true);
  FPowerAxis->SetLeftside(true);
  FSplitRatio = 0.5;
  FPowerRatio = 0.25;
  FPowerDiagram = false;
}

TVomkChartTriple::~TVomkChartTriple() = default;

void TVomkChartTriple::SetPowerDiagram(bool v) {
  FPowerDiagram = v;
  FPowerAxis->SetVisible(v);
}

// With a Q diagram the split applies as set; with only a power panel the main panel takes what the
// power panel leaves.
double TVomkChartTriple::SplitRatio() const {
  if (FQDiagram) return FSplitRatio;
  if (FPowerDiagram) return 1 - PowerRatio();
  return 1;
}

void TVomkChartTriple::SetSplitRatio(double v) {
  if (!(v >= 0 && v <= 1)) return;
  // With a power panel the split is capped so both fit: a power share of 0.25 turns 0.9 into 0.75.
  if (FPowerDiagram && v + PowerRatio() > 1) v = 1 - PowerRatio();
  FSplitRatio = v;
}

int TVomkChartTriple::MainPanelHeight() const {
  if (!FQDiagram && !FPowerDiagram) return PlotHeight();
  return RoundCoord(PlotHeight() * SplitRatio());
}

// The power panel's height is its share of the plot height, 0 when hidden.
int TVomkChartTriple::PowerPanelHeight() const { return FPowerDiagram ? RoundCoord(PlotHeight() * PowerRatio()) : 0; }

int TVomkChartTriple::QPanelHeight() const {
  // The Q panel takes what the other two leave, so the three heights add up to the plot height
  // whatever the rounding.
  return FQDiagram ? PlotHeight() - MainPanelHeight() - PowerPanelHeight() : 0;
}

void TVomkChartTriple::GetPanelBounds(TVomkVertAxis* YAxis, int& T, int& B) const {
  T = FMarginTop;
  B = FChartHeight - FMarginBottom;
  // Without either extra panel every axis gets the whole plot height.
  if (!FQDiagram && !FPowerDiagram) return;
  const int main = MainPanelHeight(), q = QPanelHeight();
  // Panels from the top: main, then Q, then power.
  if (YAxis == FQAxis.get()) {
    T = FMarginTop + main;
    B = T + q;
  } else if (YAxis == FPowerAxis.get()) {
    T = FMarginTop + main + q;
    B = T + PowerPanelHeight();
  } else {
    // Any other axis ends at the split, the main panel's height.
    B = FMarginTop + RoundCoord(SplitRatio() * PlotHeight());
  }
}

void TVomkChartTriple::GetAxisRect(TVomkVertAxis* YAxis, TPoint& TopLeft, TPoint& BottomRight) const {
  const int main = MainPanelHeight(), q = QPanelHeight();
  const int L = FMarginLeft, R = FChartWidth - FMarginRight;
  if (YAxis == FQAxis.get()) {
    TopLeft = {L, FMarginTop + main};
    BottomRight = {R, FMarginTop + main + q};
  } else if (YAxis == FPowerAxis.get()) {
    TopLeft = {L, FMarginTop + main + q};
    // The power panel reaches down to the bottom margin.
    BottomRight = {R, FChartHeight - FMarginBottom};
  } else {
    TopLeft = {L, FMarginTop};
    BottomRight = {R, FMarginTop + main};
  }
}

void TVomkChartTriple::Draw(TCanvas* c) {
  DrawPlotStart(c);
  const int W = PlotWidth(), main = MainPanelHeight(), q = QPanelHeight();
  FLeftAxis->Draw(c, FMarginLeft, FMarginTop, main, W, true);
  // A 4-wide separator at a panel border, pen width restored.
  auto separator = [&](int y) {
    const int oldWidth = c->PenWidth();
    c->SetPenWidth(4);
    c->MoveTo(FMarginLeft, y);
    c->LineTo(FChartWidth - FMarginRight, y);
    c->SetPenWidth(oldWidth);
  };
  if (FQDiagram) {
    separator(FMarginTop + main);
    FQAxis->SetFont(FLeftAxis->Font());
    FQAxis->SetCaptionFont(FLeftAxis->CaptionFont());
    FQAxis->Draw(c, FChartWidth - FMarginRight, FMarginTop + main, q, W, true);
  }
  if (FPowerDiagram) {
    separator(FMarginTop + main + q);
    FPowerAxis->SetFont(FLeftAxis->Font());
    FPowerAxis->SetCaptionFont(FLeftAxis->CaptionFont());
    // The power axis stands at the left or right edge of the plot as its Leftside says.
    FPowerAxis->Draw(c, FPowerAxis->Leftside() ? FMarginLeft : FChartWidth - FMarginRight, FMarginTop + main + q,
                     PowerPanelHeight(), W, true);
  }
  DrawPlotEnd(c);
}

void TVomkChartTriple::WriteToStream(BinWriter& S) const {
  TVomkChart::WriteToStream(S);
  // The power axis, its flag and its share follow the base record, the order LoadTriple reads them
  // in.
  FPowerAxis->WriteToStream(S);
  S.WriteBool(FPowerDiagram);
  S.WriteDouble(FPowerRatio);
}

void TVomkChartTriple::LoadTriple(BinReader& S, bool Legacy) {
  TChartRecord R;
  ReadChartRecord(S, R, Legacy);
  // The power axis is read into a copy, and everything is read before any of it is applied.
  TVomkVertAxis power = *FPowerAxis;
  Legacy ? power.LoadLegacy(S) : power.LoadFromStream(S);
  const bool diagram = S.ReadBool();
  const double ratio = S.ReadDouble();
  ApplyChartRecord(R);
  *FPowerAxis = power;
  FPowerDiagram = diagram;
  FPowerRatio = ratio;
  // Sanitizing covers the power share and the fit of both panels.
  SanitizeLoaded();
  Invalidate();
}

void TVomkChartTriple::LoadFromStream(BinReader& S) { LoadTriple(S, false); }

void TVomkChartTriple::LoadLegacy(BinReader& S) { LoadTriple(S, true); }

void TVomkChartTriple::SanitizeLoaded() {
  // Checked before the base method, so an invalid split gets this chart's default 0.5, not the
  // base's 0.7.
  if (!(FSplitRatio >= 0 && FSplitRatio <= 1)) FSplitRatio = 0.5;
  TVomkChart::SanitizeLoaded();
  // NaN or a share outside 0 .. 1 gets the default 0.25.
  if (!(FPowerRatio >= 0 && FPowerRatio <= 1)) FPowerRatio = 0.25;
  // Both panels must fit below the main panel.
  if (FQDiagram && FPowerDiagram && FSplitRatio + FPowerRatio > 1) FSplitRatio = 1 - FPowerRatio;
}
