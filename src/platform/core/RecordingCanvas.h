#pragma once
// TCanvas that records every drawing call with the state in force, for layout
// tests. Its font metrics are fixed and independent of installed fonts:
// - character height c = -Height for a negative height; for a positive height
//   the cell height is Height and c = Height * 4 div 5;
// - TextHeight = c + c div 4 for a negative height (the cell height), else Height;
// - TextWidth = number of characters * c div 2.
#include "platform/core/Canvas.h"

#include <QSize>
#include <vector>

enum class TCanvasOp : uint8_t { Line, Polyline, Polygon, Rectangle, Ellipse, FillRect, Text, Image, PushClip, PopClip };

struct TCanvasCall {
  TCanvasOp Op;
  std::vector<TPoint> Points;  // end points, corners, or the text origin
  QString Text;
  TColor PenColor;
  int PenWidth;
  TPenStyle PenStyle;
  TColor BrushColor;
  TBrushStyle BrushStyle;
  TCanvasFont Font;
  TRect Clip;  // the clip in force (logical units)
  QSize ImageSize;
  // "Line 100 200 300 200" and the like, for messages of failed tests.
  QString ToString() const;
};

class TRecordingCanvas : public TCanvas {
public:
  explicit TRecordingCanvas(const TDeviceMetrics& metrics = {});

  const std::vector<TCanvasCall>& Calls() const { return FCalls; }
  std::vector<TCanvasCall> Calls(TCanvasOp op) const;
  // The texts drawn, in order.
  QStringList Texts() const;
  void Clear() { FCalls.clear(); }
  QString Dump() const;
  int ClipDepth() const { return static_cast<int>(FClips.size()); }
  TRect ClipRect() const;

  void SetMapping(const TMapping& m) override { FMapping = m; }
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
  void PushClip(const TRect& logical) override;
  void PopClip() override;

  static int CharHeight(const TCanvasFont& f);
  static int CellHeight(const TCanvasFont& f);

protected:
  void DrawLine(TPoint a, TPoint b) override;

private:
  TCanvasCall& Add(TCanvasOp op, std::vector<TPoint> pts);

  TDeviceMetrics FMetrics;
  TMapping FMapping;
  std::vector<TRect> FClips;
  std::vector<TCanvasCall> FCalls;
};
