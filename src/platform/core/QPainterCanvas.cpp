#include "platform/core/QPainterCanvas.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace {

TDeviceMetrics DeviceMetrics(QPainter* p) {
  const QPaintDevice* d = p ? p->device() : nullptr;
  if (!d) return {};
  return TDeviceMetrics::FromDpi(std::max(1, d->logicalDpiX()), std::max(1, d->logicalDpiY()));
}

Qt::PenStyle QtPenStyle(TPenStyle s) {
  switch (s) {
    case TPenStyle::psSolid: return Qt::SolidLine;
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
  }
  return Qt::SolidLine;
}

bool SameFace(const TCanvasFont& a, const TCanvasFont& b) {
  return a.Name == b.Name && a.Height == b.Height && a.Bold == b.Bold && a.Italic == b.Italic &&
         a.Underline == b.Underline && a.StrikeOut == b.StrikeOut;
}

}  // namespace

TQPainterCanvas::TQPainterCanvas(QPainter* painter) : TQPainterCanvas(painter, DeviceMetrics(painter)) {}

TQPainterCanvas::TQPainterCanvas(QPainter* painter, const TDeviceMetrics& metrics)
    : FPainter(painter), FMetrics(metrics), FBase(painter->worldTransform()) {
  FPainter->setRenderHint(QPainter::Antialiasing, false);
  FPainter->setRenderHint(QPainter::TextAntialiasing, true);
  FFull = FBase;
}

TQPainterCanvas::~TQPainterCanvas() {
  // Clips left open are closed, so the caller gets its painter back as it was.
  while (!FClipStack.empty()) PopClip();
  FPainter->setWorldTransform(FBase);
}

void TQPainterCanvas::SetMapping(const TMapping& m) {
  FMapping = m;
  ApplyTransform();
}

void TQPainterCanvas::ApplyTransform() {
  const TMapping& m = FMapping;
  const double sx = m.ScaleX(), sy = m.ScaleY();
  // device = (logical - WindowOrg) * s + ViewportOrg
  const QTransform t(sx, 0, 0, sy, m.ViewportOrg.X - m.WindowOrg.X * sx, m.ViewportOrg.Y - m.WindowOrg.Y * sy);
  FFull = t * FBase;
  FPainter->setWorldTransform(FFull);
}

void TQPainterCanvas::ApplyPen() {
  if (FPenStyle == TPenStyle::psClear) {
    FPainter->setPen(Qt::NoPen);
    return;
  }
  QPen pen(ColorToQColor(FPenColor));
  pen.setStyle(QtPenStyle(FPenStyle));
  // The width in whole device pixels, never below one, as the classic canvas
  // draws it: lines stay crisp and a thin pen stays visible at any scale.
  const double scale = std::min(std::hypot(FFull.m11(), FFull.m12()), std::hypot(FFull.m21(), FFull.m22()));
  const int pixels = std::max(1, RoundCoord(FPenWidth * scale));
  pen.setCosmetic(true);
  pen.setWidth(pixels);
  if (pixels > 1) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  } else {
    pen.setCapStyle(Qt::SquareCap);
  }
  FPainter->setPen(pen);
}

void TQPainterCanvas::ApplyBrush() {
  if (FBrushStyle == TBrushStyle::bsClear)
    FPainter->setBrush(Qt::NoBrush);
  else
    FPainter->setBrush(ColorToQColor(FBrushColor));
}

void TQPainterCanvas::DrawLine(TPoint a, TPoint b) {
  ApplyPen();
  FPainter->drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
}

void TQPainterCanvas::Polyline(const TPoint* pts, int count) {
  if (count < 2) return;
  ApplyPen();
  FPoints.resize(count);
  for (int i = 0; i < count; ++i) FPoints[i] = QPointF(pts[i].X, pts[i].Y);
  FPainter->drawPolyline(FPoints.data(), count);
}

void TQPainterCanvas::Polygon(const TPoint* pts, int count) {
  if (count < 2) return;
  ApplyPen();
  ApplyBrush();
  FPoints.resize(count);
  for (int i = 0; i < count; ++i) FPoints[i] = QPointF(pts[i].X, pts[i].Y);
  FPainter->drawPolygon(FPoints.data(), count);
}

QRect TQPainterCanvas::DeviceRect(int l, int t, int r, int b) const {
  const QPointF p1 = FFull.map(QPointF(l, t));
  const QPointF p2 = FFull.map(QPointF(r, b));
  const int L = RoundCoord(std::min(p1.x(), p2.x())), R = RoundCoord(std::max(p1.x(), p2.x()));
  const int T = RoundCoord(std::min(p1.y(), p2.y())), B = RoundCoord(std::max(p1.y(), p2.y()));
  return QRect(L, T, R - L, B - T);
}

void TQPainterCanvas::Rectangle(int l, int t, int r, int b) {
  // Drawn in device pixels so that the right and bottom edges stay outside.
  const QRect d = DeviceRect(l, t, r, b);
  if (d.isEmpty()) return;
  // d is in device pixels already: the painter's own transform is part of FFull.
  FPainter->setWorldTransform(QTransform());
  if (FBrushStyle == TBrushStyle::bsSolid) FPainter->fillRect(d, ColorToQColor(FBrushColor));
  if (FPenStyle != TPenStyle::psClear) {
    QPen pen(ColorToQColor(FPenColor));
    pen.setStyle(QtPenStyle(FPenStyle));
    const double scale = std::min(std::hypot(FFull.m11(), FFull.m12()), std::hypot(FFull.m21(), FFull.m22()));
    pen.setWidth(std::max(1, RoundCoord(FPenWidth * scale)));
    pen.setJoinStyle(Qt::MiterJoin);
    FPainter->setPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    FPainter->drawRect(d.adjusted(0, 0, -1, -1));
  }
  FPainter->setWorldTransform(FFull);
}

void TQPainterCanvas::FillRect(const TRect& r) {
  const QRect d = DeviceRect(r.Left, r.Top, r.Right, r.Bottom);
  if (d.isEmpty() || FBrushStyle == TBrushStyle::bsClear) return;
  FPainter->setWorldTransform(QTransform());
  FPainter->fillRect(d, ColorToQColor(FBrushColor));
  FPainter->setWorldTransform(FFull);
}

void TQPainterCanvas::Ellipse(int l, int t, int r, int b) {
  ApplyPen();
  ApplyBrush();
  FPainter->drawEllipse(QRectF(l, t, r - l, b - t));
}

QFont TQPainterCanvas::MakeFont(const TCanvasFont& f) {
  QFont q(f.Name);
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setBold(f.Bold);
  q.setItalic(f.Italic);
  q.setUnderline(f.Underline);
  q.setStrikeOut(f.StrikeOut);
  if (f.Height < 0) {
    q.setPixelSize(std::max(1, -f.Height));
  } else if (f.Height > 0) {
    // A positive height is the cell height: scale the character height to fit.
    q.setPixelSize(f.Height);
    const QFontMetricsF fm(q);
    const double cell = fm.ascent() + fm.descent();
    if (cell > 0) q.setPixelSize(std::max(1, RoundCoord(f.Height * f.Height / cell)));
  } else {
    q.setPixelSize(35);  // height 0: the default size of a 10-point font
  }
  return q;
}

const QFontMetricsF& TQPainterCanvas::Metrics(const TCanvasFont& f) {
  if (!FFontKey || !SameFace(*FFontKey, f)) {
    FFontKey = f;
    FQFont = MakeFont(f);
    FFontMetrics.emplace(FQFont);
  }
  return *FFontMetrics;
}

int TQPainterCanvas::TextWidth(const QString& text) { return RoundCoord(Metrics(FFont).horizontalAdvance(text)); }

int TQPainterCanvas::TextHeight(const QString&) {
  const QFontMetricsF& fm = Metrics(FFont);
  return RoundCoord(fm.ascent() + fm.descent());
}

void TQPainterCanvas::TextOut(int x, int y, const QString& text) {
  if (text.isEmpty()) return;
  const QFontMetricsF& fm = Metrics(FFont);
  // Placed in device space: the origin is mapped, then the text is turned and
  // scaled there with positive factors, so a flipped mapping never mirrors it.
  const QPointF d = FFull.map(QPointF(x, y));
  const double sx = std::hypot(FFull.m11(), FFull.m12());
  const double sy = std::hypot(FFull.m21(), FFull.m22());
  QTransform t;
  t.translate(d.x(), d.y());
  if (FFont.Escapement) t.rotate(-FFont.Escapement / 10.0);
  t.scale(sx, sy);
  FPainter->setWorldTransform(t);
  if (FBrushStyle == TBrushStyle::bsSolid)
    FPainter->fillRect(QRectF(0, 0, fm.horizontalAdvance(text), fm.ascent() + fm.descent()),
                       ColorToQColor(FBrushColor));
  FPainter->setFont(FQFont);
  FPainter->setPen(ColorToQColor(FFont.Color));
  FPainter->drawText(QPointF(0, fm.ascent()), text);
  FPainter->setWorldTransform(FFull);
}

void TQPainterCanvas::DrawImage(const TRect& r, const QImage& image) {
  if (image.isNull()) return;
  FPainter->drawImage(QRectF(r.Left, r.Top, r.Width(), r.Height()), image);
}

void TQPainterCanvas::DrawRepeated(std::span<const TPoint> Points, int Reach, const TFigure& Figure) {
  const QPaintDevice* dev = FPainter->device();
  const int type = dev ? dev->devType() : 0;
  const bool raster = type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
  // Vector devices (printers, SVG) keep every figure as drawn; so does a
  // mapping that turns or scales the painter's own base.
  const double sx = std::fabs(FFull.m11()), sy = std::fabs(FFull.m22());
  const int rx = RoundCoord(std::ceil(std::max(0, Reach) * sx)) + 2, ry = RoundCoord(std::ceil(std::max(0, Reach) * sy)) + 2;
  if (!raster || Points.empty() || FBase.type() > QTransform::TxTranslate || FFull.type() > QTransform::TxScale ||
      rx > 200 || ry > 200) {
    TCanvas::DrawRepeated(Points, Reach, Figure);
    return;
  }
  const qreal dpr = dev->devicePixelRatioF();
  QImage stamp(QSize(2 * rx + 1, 2 * ry + 1) * dpr, QImage::Format_ARGB32_Premultiplied);
  stamp.setDevicePixelRatio(dpr);
  stamp.fill(Qt::transparent);
  {
    QPainter sp(&stamp);
    TQPainterCanvas sc(&sp, FMetrics);
    // The figure's (0, 0) on the stamp's middle pixel, at the canvas's scale;
    // the stamp's pixels are its device.
    sc.FFull = QTransform(FFull.m11(), 0, 0, FFull.m22(), rx, ry);
    sp.setWorldTransform(sc.FFull);
    sc.CopyState(*this);
    Figure(&sc, 0, 0);
    CopyState(sc);
  }
  FPainter->setWorldTransform(QTransform());
  // The pixels of the last copies, to leave out those that would land on them again.
  constexpr int Ring = 16;
  QPoint recent[Ring];
  int count = 0;
  for (const TPoint& p : Points) {
    const QPointF d = FFull.map(QPointF(p.X, p.Y));
    const QPoint px(RoundCoord(d.x()), RoundCoord(d.y()));
    bool seen = false;
    for (int i = 0; i < std::min(count, Ring) && !seen; ++i) seen = recent[i] == px;
    if (seen) continue;
    recent[count++ % Ring] = px;
    FPainter->drawImage(QPoint(px.x() - rx, px.y() - ry), stamp);
  }
  FPainter->setWorldTransform(FFull);
}

void TQPainterCanvas::PushClip(const TRect& logical) {
  FClipStack.push_back(FMapping);
  FPainter->save();
  const QRectF r(logical.Left, logical.Top, logical.Width(), logical.Height());
  FPainter->setClipRect(r.normalized(), FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TQPainterCanvas::PopClip() {
  if (FClipStack.empty()) return;
  // The painter's saved state brings back the clip (and the transform) in
  // force before the matching PushClip, the caller's own clip included.
  FPainter->restore();
  FMapping = FClipStack.back();
  FClipStack.pop_back();
  ApplyTransform();
}
