#include "platform/core/QPainterCanvas.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>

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

// Figures of one repeated drawing that a vector device gets one by one; more
// go as one picture.
constexpr size_t VectorFigureLimit = 3000;

// The pixels of a figure drawn once: offsets from its middle and colours
// (premultiplied), the clear ones left out.
struct TInkPixel {
  int dx, dy;
  QRgb color;
};

// The figure's pixels laid over the picture's with its middle at AAt, within
// AClip (AInkBounds: the offsets' bounds): an opaque pixel replaces the
// picture's, a partly covering one is blended over it.
void BlitInk(QImage& APicture, uchar* ABits, qsizetype ALine, const std::vector<TInkPixel>& AInk,
             const QRect& AInkBounds, QPoint AAt, const QRect& AClip) {
  const QRect r = AInkBounds.translated(AAt);
  if (!r.intersects(AClip)) return;
  const bool inside = AClip.contains(r);
  const bool opaqueTarget = APicture.format() == QImage::Format_RGB32;
  for (const TInkPixel& p : AInk) {
    const int x = AAt.x() + p.dx, y = AAt.y() + p.dy;
    if (!inside && !AClip.contains(x, y)) continue;
    QRgb& d = reinterpret_cast<QRgb*>(ABits + y * ALine)[x];
    const uint a = qAlpha(p.color);
    if (a == 255) {
      d = p.color;
      continue;
    }
    const QRgb b = d;
    const uint k = 255 - a;
    const uint ba = opaqueTarget ? 255 : qAlpha(b);
    d = qRgba(qRed(p.color) + (qRed(b) * k + 127) / 255, qGreen(p.color) + (qGreen(b) * k + 127) / 255,
              qBlue(p.color) + (qBlue(b) * k + 127) / 255, a + (ba * k + 127) / 255);
  }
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
  FPoints.clear();
  FPoints.reserve(count);
  if (count < 64 || FFull.type() > QTransform::TxScale) {
    for (int i = 0; i < count; ++i) FPoints.emplace_back(pts[i].X, pts[i].Y);
  } else {
    // A run of points that stays within one device column draws no more than
    // a stroke from its lowest to its highest point: keep the run's first and
    // last point and its extremes in their order. A series of tens of thousands
    // of points then costs what the device has columns, on a screen, in a
    // preview at any zoom, on a printer and in a vector file alike.
    const double sx = FFull.m11(), dx = FFull.dx();
    auto column = [&](int x) { return static_cast<int64_t>(std::floor(x * sx + dx)); };
    int i = 0;
    while (i < count) {
      const int64_t col = column(pts[i].X);
      int j = i + 1, lo = i, hi = i;
      while (j < count && column(pts[j].X) == col) {
        if (pts[j].Y < pts[lo].Y) lo = j;
        if (pts[j].Y > pts[hi].Y) hi = j;
        ++j;
      }
      const int last = j - 1;
      int keep[4] = {i, std::min(lo, hi), std::max(lo, hi), last};
      int prev = -1;
      for (int k : keep)
        if (k != prev) {
          FPoints.emplace_back(pts[k].X, pts[k].Y);
          prev = k;
        }
      i = j;
    }
  }
  FPainter->drawPolyline(FPoints.data(), static_cast<int>(FPoints.size()));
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
  // The figures are laid on a grid of the device's pixels; on a vector device
  // (printer, PDF, SVG, picture) on one of at most 300 dpi, finer than a
  // printed marker's edge can be told apart.
  const int dpi = dev ? std::max(1, dev->logicalDpiX()) : 96;
  const double g = raster ? 1.0 : std::min(1.0, 300.0 / dpi);
  const double sx = FFull.m11() * g, sy = FFull.m22() * g;
  const int rx = RoundCoord(std::ceil(std::max(0, Reach) * std::fabs(sx))) + 2;
  const int ry = RoundCoord(std::ceil(std::max(0, Reach) * std::fabs(sy))) + 2;
  if (Points.empty() || FFull.type() > QTransform::TxScale || rx > 200 || ry > 200) {
    TCanvas::DrawRepeated(Points, Reach, Figure);
    return;
  }
  // The figure once, on a stamp of the grid's pixels with its (0, 0) in the
  // middle; on a raster device the stamp is what is copied to every point.
  const qreal dpr = raster ? dev->devicePixelRatioF() : 1.0;
  QImage stamp(QSize(2 * rx + 1, 2 * ry + 1) * dpr, QImage::Format_ARGB32_Premultiplied);
  stamp.setDevicePixelRatio(dpr);
  stamp.fill(Qt::transparent);
  {
    QPainter sp(&stamp);
    TQPainterCanvas sc(&sp, FMetrics);
    sc.FFull = QTransform(sx, 0, 0, sy, rx, ry);
    sp.setWorldTransform(sc.FFull);
    sc.CopyState(*this);
    Figure(&sc, 0, 0);
    CopyState(sc);
  }
  // The figures' grid positions, within the clip (the others cannot show).
  const QRectF clipDev = FPainter->hasClipping() ? FFull.mapRect(FPainter->clipBoundingRect())
                                                 : QRectF(-1e9, -1e9, 2e9, 2e9);
  const QRectF area(clipDev.left() * g - rx - 1, clipDev.top() * g - ry - 1, clipDev.width() * g + 2 * rx + 2,
                    clipDev.height() * g + 2 * ry + 2);
  std::vector<QPoint> at;
  std::vector<int> index;
  at.reserve(Points.size());
  index.reserve(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) {
    const double gx = (Points[i].X * FFull.m11() + FFull.dx()) * g, gy = (Points[i].Y * FFull.m22() + FFull.dy()) * g;
    if (!(gx > area.left() && gx < area.right() && gy > area.top() && gy < area.bottom())) continue;
    at.emplace_back(RoundCoord(gx), RoundCoord(gy));
    index.push_back(static_cast<int>(i));
  }
  if (at.empty()) return;

  QImage* img = type == QInternal::Image ? static_cast<QImage*>(FPainter->device()) : nullptr;
  const bool plain = raster && img && dpr == 1.0 && FPainter->opacity() == 1.0 &&
                     FPainter->compositionMode() == QPainter::CompositionMode_SourceOver &&
                     (img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32_Premultiplied) &&
                     (!FPainter->hasClipping() || FPainter->clipRegion().rectCount() <= 1);
  if (raster && !plain) {
    FPainter->setWorldTransform(QTransform());
    QPoint last(INT_MIN, INT_MIN);
    for (const QPoint& q : at)
      if (q != last) {  // a copy on the same pixel as the one before adds nothing
        FPainter->drawImage(QPoint(q.x() - rx, q.y() - ry), stamp);
        last = q;
      }
    FPainter->setWorldTransform(FFull);
    return;
  }
  // The stamp's pixels that leave ink, and its bounds.
  std::vector<TInkPixel> ink;
  QRect inkBounds;
  for (int y = 0; y < stamp.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(stamp.constScanLine(y));
    for (int x = 0; x < stamp.width(); ++x)
      if (qAlpha(line[x]) > 0) {
        ink.push_back({x - rx, y - ry, line[x]});
        inkBounds |= QRect(x - rx, y - ry, 1, 1);
      }
  }
  if (ink.empty()) return;
  if (plain) {
    // Straight into the picture's pixels: a few dozen writes a figure.
    QRect clip = img->rect();
    if (FPainter->hasClipping()) clip &= clipDev.toAlignedRect();
    uchar* bits = img->bits();
    const qsizetype line = img->bytesPerLine();
    QPoint last(INT_MIN, INT_MIN);
    for (const QPoint& q : at)
      if (q != last) {
        BlitInk(*img, bits, line, ink, inkBounds, q, clip);
        last = q;
      }
    return;
  }
  // A vector device. A figure that later figures of the series cover wholly
  // cannot be seen: going from the last figure back, one is kept only where it
  // shows ink that none of those kept after it covers.
  QRect box;
  for (const QPoint& q : at) box |= inkBounds.translated(q);
  std::vector<char> keep(at.size(), 1);
  if (qint64(box.width()) * box.height() <= (qint64(1) << 26)) {
    std::vector<uint8_t> covered(size_t(box.width()) * box.height(), 0);
    auto cell = [&](QPoint q, const TInkPixel& o) -> uint8_t& {
      return covered[size_t(q.y() + o.dy - box.top()) * box.width() + (q.x() + o.dx - box.left())];
    };
    for (size_t k = at.size(); k-- > 0;) {
      const QPoint q = at[k];
      bool shows = false;
      for (const TInkPixel& o : ink)
        if (!cell(q, o)) {
          shows = true;
          break;
        }
      keep[k] = shows;
      if (shows)
        for (const TInkPixel& o : ink)
          if (qAlpha(o.color) == 255) cell(q, o) = 1;
    }
  }
  size_t kept = 0;
  for (char k : keep) kept += k;
  if (kept > VectorFigureLimit) {
    // More figures than a vector file keeps small: they are laid on a picture
    // of the grid's resolution, which the device takes as one image.
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    uchar* bits = layer.bits();
    for (size_t k = 0; k < at.size(); ++k)
      if (keep[k])
        BlitInk(layer, bits, layer.bytesPerLine(), ink, inkBounds, at[k] - box.topLeft(), layer.rect());
    FPainter->setWorldTransform(QTransform::fromScale(1 / g, 1 / g));
    FPainter->drawImage(box.topLeft(), layer);
    FPainter->setWorldTransform(FFull);
    return;
  }
  // Each figure kept is drawn as itself, each from the state the one before
  // left, as when every point is drawn.
  for (size_t k = 0; k < at.size(); ++k)
    if (keep[k]) Figure(this, Points[index[k]].X, Points[index[k]].Y);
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
