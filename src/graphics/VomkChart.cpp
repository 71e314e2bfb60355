#include "graphics/VomkChart.h"

#include "graphics/VomkChartTools.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace {

// Display value of v on an axis: its logarithm on a logarithmic axis.
inline double Display(const TVomkAxis* a, double v) { return a->Log() ? std::log10(v) : v; }

// Offset of v on a length for the display range lo..hi: Round(len / (hi - lo) * (v - lo) + base).
// An empty or non-finite range puts every value in the middle.
inline int MapOffset(int len, double lo, double hi, double v, int base) {
  const double span = hi - lo;
  if (!std::isfinite(span) || span == 0) return base + len / 2;
  return RoundCoord(len / span * (v - lo) + base);
}

// The closed outline through the four corners of the plot area.
void DrawFrame(TCanvas* c, const TRect& plot) {
  const TPoint frame[5] = {{plot.Left, plot.Top}, {plot.Right, plot.Top}, {plot.Right, plot.Bottom},
                           {plot.Left, plot.Bottom}, {plot.Left, plot.Top}};
  c->Polyline(frame, 5);
}

}  // namespace

TVomkPaintBox::TVomkPaintBox(TVomkChart* AChart) : QWidget(AChart), FChart(AChart) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVomkPaintBox::paintEvent(QPaintEvent*) { FChart->PaintChart(this); }

void TVomkPaintBox::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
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

TVomkChart::TVomkChart(QWidget* AOwner)
    : QScrollArea(AOwner),
      FTopAxis(std::make_unique<TVomkHorzAxis>()),
      FLeftAxis(std::make_unique<TVomkVertAxis>()),
      FBottomAxis(std::make_unique<TVomkHorzAxis>()),
      FQAxis(std::make_unique<TVomkVertAxis>()) {
  FPaintBox = new TVomkPaintBox(this);
  FPaintBox->setObjectName(objectName() + QStringLiteral("SubPaintBox"));
  setWidget(FPaintBox);
  setWidgetResizable(false);
  for (TVomkAxis* a : {static_cast<TVomkAxis*>(FTopAxis.get()), static_cast<TVomkAxis*>(FLeftAxis.get()),
                       static_cast<TVomkAxis*>(FBottomAxis.get())}) {
    a->SetVisible(true);
    a->SetShowLabels(true);
  }
  FBottomAxis->SetLabelPos(THorzLabelPos::lpdown);
  FQAxis->SetShowLabels(true);
  FQAxis->SetInvert(true);
  FQAxis->SetLeftside(false);
  FLegendFont.SetFontName(QStringLiteral("Verdana"));
  FLegendFont.SetSize(9);
  FFitLine = std::make_unique<TVomkLine>(FTopAxis.get(), FLeftAxis.get());
  FVertLine = std::make_unique<TVerticalLine>(FTopAxis.get(), FLeftAxis.get());
  UpdatePaintBoxSize();
}

TVomkChart::~TVomkChart() = default;

void TVomkChart::SetQDiagram(bool v) {
  FQDiagram = v;
  FQAxis->SetVisible(v);
}

double TVomkChart::SplitRatio() const { return FQDiagram ? FSplitRatio : 1; }

void TVomkChart::SetSplitRatio(double v) {
  if (v >= 0 && v <= 1) FSplitRatio = v;
}

TDeviceMetrics TVomkChart::ScreenMetrics() const {
  if (FScreenMetrics) return *FScreenMetrics;
  return TDeviceMetrics::FromDpi(std::max(1, FPaintBox->logicalDpiX()), std::max(1, FPaintBox->logicalDpiY()));
}

TMapping TVomkChart::PageMapping(const TDeviceMetrics& m) const {
  TMapping r;
  r.WindowExt = {FChartWidth ? FChartWidth : 1, FChartHeight ? FChartHeight : 1};
  r.ViewportExt = {MulDiv(FChartWidth, m.HorzRes * FZoom, m.HorzSize * 1000),
                   MulDiv(FChartHeight, m.VertRes * FZoom, m.VertSize * 1000)};
  // The scroll area moves the paint box itself, so the window origin stays (0, 0).
  return r;
}

void TVomkChart::PrepareCanvas(TCanvas* ACanvas) { ACanvas->SetMapping(PageMapping(ACanvas->Metrics())); }

void TVomkChart::PrepareCanvasActualSize(TCanvas* ACanvas) {
  const TDeviceMetrics m = ACanvas->Metrics();
  TMapping r;
  r.WindowExt = {FChartWidth, FChartHeight};
  // Truncated; a device without a size gives an empty viewport.
  r.ViewportExt = {m.HorzSize > 0 ? RoundCoord(std::trunc(double(m.HorzRes) * (FChartWidth / 10) / m.HorzSize)) : 0,
                   m.VertSize > 0 ? RoundCoord(std::trunc(double(m.VertRes) * (FChartHeight / 10) / m.VertSize)) : 0};
  ACanvas->SetMapping(r);
}

void TVomkChart::MapModeMM10(TCanvas* ACanvas) {
  const TDeviceMetrics m = ACanvas->Metrics();
  TMapping r;
  r.WindowExt = {m.HorzSize * 10, m.VertSize * 10};
  r.ViewportExt = {m.HorzRes, m.VertRes};
  ACanvas->SetMapping(r);
}

QSize TVomkChart::PaintBoxSize() const {
  const TMapping m = PageMapping(ScreenMetrics());
  return QSize(std::max(0, m.ViewportExt.X), std::max(0, m.ViewportExt.Y));
}

void TVomkChart::UpdatePaintBoxSize() {
  const QSize s = PaintBoxSize();
  if (FPaintBox->size() != s) FPaintBox->resize(s);
}

TPoint TVomkChart::MapMousePos(int x, int y) const {
  const TMapping m = PageMapping(ScreenMetrics());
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
  GetAxisRect(YAxis, tl, br);
  const TRect r{tl.X, tl.Y, br.X, br.Y};
  const double xmin = Display(XAxis, XAxis->Min()), xmax = Display(XAxis, XAxis->Max());
  const double ymin = Display(YAxis, YAxis->Min()), ymax = Display(YAxis, YAxis->Max());
  double xv, yv;
  const bool inside = ScreenToReal(r, {x, y}, xmin, ymin, xmax, ymax, xv, yv);
  RealPos.x = XAxis->Log() ? std::pow(10.0, xv) : xv;
  if (YAxis->Invert()) yv = ymax - (yv - ymin);
  RealPos.y = YAxis->Log() ? std::pow(10.0, yv) : yv;
  return inside;
}

TPoint TVomkChart::GetScreenPoint(double ax, double ay, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis) const {
  if (!XAxis || !YAxis) return {};
  int T = FMarginTop, B = FChartHeight - FMarginBottom;
  if (FQDiagram) {
    const int h = RoundCoord(SplitRatio() * PlotHeight());
    if (YAxis == FQAxis.get())
      T = FMarginTop + h;
    else
      B = FMarginTop + h;
  }
  const int L = FMarginLeft, Rt = FChartWidth - FMarginRight;
  TPoint p;
  p.X = MapOffset(Rt - L, Display(XAxis, XAxis->Min()), Display(XAxis, XAxis->Max()), Display(XAxis, ax), L);
  p.Y = T + MapOffset(B - T, Display(YAxis, YAxis->Min()), Display(YAxis, YAxis->Max()), Display(YAxis, ay), 0);
  if (YAxis->Invert()) p.Y = MirrorCoord(T, B, p.Y);
  return p;
}

TPoint TVomkChart::GetScreenPoint(double ax, double ay, TVomkHorzAxis* XAxis, TVomkVertAxis* YAxis,
                                  bool& Valid) const {
  Valid = false;
  if (!std::isfinite(ax) || !std::isfinite(ay) || !XAxis || !YAxis) return {};
  Valid = (!XAxis->Log() || ax > 0) && (!YAxis->Log() || ay > 0);
  if (!Valid) return {};
  return GetScreenPoint(ax, ay, XAxis, YAxis);
}

void TVomkChart::GetAxisRect(TVomkVertAxis* YAxis, TPoint& TopLeft, TPoint& BottomRight) const {
  const int h = RoundCoord(SplitRatio() * PlotHeight());
  if (YAxis == FQAxis.get()) {
    TopLeft = {FMarginLeft, FMarginTop + h};
    BottomRight = {FChartWidth - FMarginRight, FChartHeight - FMarginBottom};
  } else {
    TopLeft = {FMarginLeft, FMarginTop};
    BottomRight = {FChartWidth - FMarginRight, FQAxis->Visible() ? FMarginTop + h : FChartHeight - FMarginBottom};
  }
}

void TVomkChart::DrawLine(TCanvas* ACanvas, TVomkLine* ALine) {
  if (!ALine || !ALine->Visible() || !ALine->XAxis() || !ALine->YAxis()) return;
  TVomkHorzAxis* xa = ALine->XAxis();
  TVomkVertAxis* ya = ALine->YAxis();
  TPoint P1, P2;
  bool v1, v2;
  if (auto* vl = dynamic_cast<TVerticalLine*>(ALine)) {
    // The position may be unknown (NaN) or the ends unusable on a logarithmic axis.
    P1 = GetScreenPoint(vl->XValue(), vl->YMin(), xa, ya, v1);
    P2 = GetScreenPoint(vl->XValue(), vl->YMax(), xa, ya, v2);
  } else {
    double y[2];
    const double x[2] = {xa->Min(), xa->Max()};
    for (int i = 0; i < 2; ++i) {
      y[i] = ALine->LineValue(xa->Log() ? std::log10(x[i]) : x[i]);
      if (ya->Log()) y[i] = std::pow(10.0, y[i]);
    }
    P1 = GetScreenPoint(x[0], y[0], xa, ya, v1);
    P2 = GetScreenPoint(x[1], y[1], xa, ya, v2);
  }
  if (!v1 || !v2) return;
  TClipGuard clip(ACanvas, PlotRect());
  const int oldWidth = ACanvas->PenWidth();
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenWidth(ALine->Width());
  ACanvas->SetPenColor(ALine->Color());
  ACanvas->MoveTo(P1.X, P1.Y);
  ACanvas->LineTo(P2.X, P2.Y);
  ACanvas->SetPenWidth(oldWidth);
}

void TVomkChart::DrawPlotStart(TCanvas* c) {
  const TRect plot = PlotRect();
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
      const double start = t.Starttime >= FTopAxis->Min() ? t.Starttime : FTopAxis->Min();
      const double end = t.Endtime <= FTopAxis->Max() ? t.Endtime : FTopAxis->Max();
      bool v1, v2;
      const TPoint P1 = GetScreenPoint(start, FLeftAxis->Min(), FTopAxis.get(), FLeftAxis.get(), v1);
      const TPoint P2 = GetScreenPoint(end, FLeftAxis->Max(), FTopAxis.get(), FLeftAxis.get(), v2);
      if (v1 && v2 && P1.X < P2.X) c->Rectangle(P1.X, P1.Y, P2.X, P2.Y);
    }
  }
  c->SetPenColor(clBlack);
  c->SetBrushStyle(TBrushStyle::bsClear);
  DrawFrame(c, plot);
  FTopAxis->Draw(c, FMarginLeft, FMarginTop, PlotWidth(), PlotHeight(), true);
}

void TVomkChart::DrawPlotEnd(TCanvas* c) {
  FBottomAxis->Draw(c, FMarginLeft, FChartHeight - FMarginBottom, PlotWidth(), PlotHeight(), true);
  DrawLine(c, FFitLine.get());
  if (!FSkipVertLine) DrawLine(c, FVertLine.get());
  const TRect plot = PlotRect();
  c->SetPenWidth(1);
  c->SetPenColor(clBlack);
  c->SetPenStyle(TPenStyle::psSolid);
  c->SetBrushStyle(TBrushStyle::bsClear);
  DrawFrame(c, plot);
}

void TVomkChart::Draw(TCanvas* c) {
  DrawPlotStart(c);
  const int W = PlotWidth(), H = PlotHeight();
  if (FQDiagram) {
    const int h = RoundCoord(SplitRatio() * H);
    FLeftAxis->Draw(c, FMarginLeft, FMarginTop, h, W, true);
    const int oldWidth = c->PenWidth();
    c->SetPenWidth(4);
    c->MoveTo(FMarginLeft, FMarginTop + h);
    c->LineTo(FChartWidth - FMarginRight, FMarginTop + h);
    c->SetPenWidth(oldWidth);
    FQAxis->SetFont(FLeftAxis->Font());
    FQAxis->SetCaptionFont(FLeftAxis->CaptionFont());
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
    m.WindowExt = {metrics.HorzSize * 1000, metrics.VertSize * 1000};
    m.ViewportExt = {metrics.HorzRes * FZoom, metrics.VertRes * FZoom};
  }
  const TPoint p = MapDeviceToLogical(m, {std::max(0, width() - 9), std::max(0, height() - 9)});
  if (FChartWidthAuto) FChartWidth = p.X;
  if (FChartHeightAuto) FChartHeight = p.Y;
  UpdatePaintBoxSize();
}

void TVomkChart::MakeIsometric(TVomkAxis* XAxis, TVomkAxis* YAxis) {
  const double dx = std::log10(XAxis->Max()) - std::log10(XAxis->Min());
  const double dy = std::log10(YAxis->Max()) - std::log10(YAxis->Min());
  const double s = std::min(PlotWidth() / dx, PlotHeight() / dy);
  if (!std::isfinite(dx * s) || !std::isfinite(dy * s)) return;
  FChartHeight = RoundCoord(std::floor(dy * s)) + FMarginTop + FMarginBottom;
  FChartWidth = RoundCoord(std::floor(dx * s)) + FMarginLeft + FMarginRight;
}

void TVomkChart::Invalidate() {
  FCacheValid = false;
  UpdatePaintBoxSize();
  FPaintBox->update();
}

void TVomkChart::InvalidateVertLine() { FPaintBox->update(); }

void TVomkChart::PaintChart(QWidget* Sender) {
  UpdatePaintBoxSize();
  const qreal dpr = FPaintBox->devicePixelRatioF();
  const QSize pixels = FPaintBox->size() * dpr;
  const TDeviceMetrics metrics = ScreenMetrics();
  // Exceptions never leave the event loop: a failing user drawing leaves the
  // frame as far as it got.
  try {
    if (!FCacheValid || FCache.size() != pixels) {
      FCache = QPixmap(pixels);
      FCache.setDevicePixelRatio(dpr);
      FCache.fill(FPaintBox->palette().color(QPalette::Window));
      QPainter p(&FCache);
      TQPainterCanvas c(&p, metrics);
      PrepareCanvas(&c);
      FSkipVertLine = true;
      FPaintBox->FCanvas = &c;
      try {
        Draw(&c);
        if (FAfterDrawChart) FAfterDrawChart(Sender, &c);
      } catch (...) {
        FSkipVertLine = false;
        FPaintBox->FCanvas = nullptr;
        throw;
      }
      FSkipVertLine = false;
      FPaintBox->FCanvas = nullptr;
      FCacheValid = true;
    }
    QPainter p(FPaintBox);
    p.drawPixmap(0, 0, FCache);
    TQPainterCanvas c(&p, metrics);
    PrepareCanvas(&c);
    DrawLine(&c, FVertLine.get());
  } catch (const std::exception& e) {
    qWarning("Chart painting failed: %s", e.what());
    FCacheValid = true;  // no endless repaint of a failing drawing
  }
}

void TVomkChart::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  if (FChartWidthAuto || FChartHeightAuto) {
    AutoSize();
    Invalidate();
  }
}

void TVomkChart::ChartMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TVomkChart::ChartMouseMove(QObject*, Qt::KeyboardModifiers, int, int) {}
void TVomkChart::ChartMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
