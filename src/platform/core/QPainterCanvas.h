#pragma once
// TCanvas over a QPainter: widgets, images, printers and SVG generators. The
// painter's transform at construction is the base; the canvas mapping is applied
// on top of it. Lines are drawn without antialiasing, as the classic canvas does.
#include "platform/core/Canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QTransform>
#include <optional>
#include <vector>

class QPainter;

class TQPainterCanvas : public TCanvas {
public:
  // Metrics from the painter's device (its logical resolution).
  explicit TQPainterCanvas(QPainter* painter);
  // Metrics given, for printers without metrics and for tests.
  TQPainterCanvas(QPainter* painter, const TDeviceMetrics& metrics);
  ~TQPainterCanvas() override;

  QPainter* Painter() const { return FPainter; }

  void SetMapping(const TMapping& m) override;
  TMapping Mapping() const override { return FMapping; }
  TDeviceMetrics Metrics() const override { return FMetrics; }

  void Polyline(const TPoint* pts, int count) override;
  void Polygon(const TPoint* pts, int count) override;
  void Rectangle(int l, int t, int r, int b) override;
  void Ellipse(int l, int t, int r, int b) override;
  void FillRect(const TRect& r) override;
  void TextOut(int x, int y, const QString& text) override;
  int TextWidth(const QString& text) override;
  int TextHeight(const QString& text) override;
  void DrawImage(const TRect& r, const QImage& image) override;
  void DrawRepeated(std::span<const TPoint> Points, int Reach, const TFigure& Figure) override;
  void PushClip(const TRect& logical) override;
  void PopClip() override;

  // The Qt font of a canvas font (pixel size in logical units, no hinting).
  static QFont MakeFont(const TCanvasFont& f);

protected:
  void DrawLine(TPoint a, TPoint b) override;

private:
  void ApplyTransform();
  void ApplyPen();
  void ApplyBrush();
  // The device rectangle of a logical one, right and bottom edges outside.
  QRect DeviceRect(int l, int t, int r, int b) const;
  const QFontMetricsF& Metrics(const TCanvasFont& f);

  QPainter* FPainter;
  TDeviceMetrics FMetrics;
  TMapping FMapping;
  QTransform FBase;
  QTransform FFull;
  std::vector<TMapping> FClipStack;
  std::vector<QPointF> FPoints;
  // The font and its metrics for the last font used (text of one font in a row).
  std::optional<TCanvasFont> FFontKey;
  QFont FQFont;
  std::optional<QFontMetricsF> FFontMetrics;
};
