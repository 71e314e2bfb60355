#pragma once
// The drawing seam: every chart, map, page and plan draws through TCanvas, a
// small canvas in the manner of the classic GDI canvas. Coordinates are integer
// logical units (0.1 mm under the page mappings); a mapping turns them into
// device pixels. Two implementations exist: TQPainterCanvas paints on a widget,
// image, printer or SVG generator, TRecordingCanvas logs the calls with fixed
// font metrics so that layouts can be checked exactly.
//
// Rules every implementation keeps:
// - Text is placed by the top-left corner of its unrotated box; a negative font
//   height is the character height (without internal leading), a positive one
//   the cell height. Escapement (tenths of a degree) turns text counter-clockwise
//   as seen on the device, and glyphs are never mirrored, whatever the mapping.
// - Pens are never thinner than one device pixel.
// - Rectangle and FillRect leave out the right and bottom edges.
// - Colours are TColor values (0x00BBGGRR, system colours included).
// - Clip rectangles nest: PushClip intersects with what is in force and PopClip
//   brings back exactly the clip before it, including one the caller had set.
#include "platform/core/Colors.h"

#include <QString>

class QImage;
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// A rectangle whose right and bottom edges lie outside it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(const TPoint& P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  bool operator==(const TRect&) const = default;
};

// Rounds a coordinate to the nearest integer, halves to even. This is the one
// conversion of computed doubles to canvas integers: NaN gives 0 and values
// beyond the drawable range are clamped, so no double is ever converted to int
// undefined.
int RoundCoord(double v);
inline constexpr int MaxCoord = 1 << 26;

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum class TBrushStyle : uint8_t { bsSolid, bsClear };

struct TCanvasFont {
  QString Name = QStringLiteral("Arial");
  int Height = -35;  // logical units; negative: character height
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  TColor Color = clBlack;
  int Escapement = 0;  // tenths of a degree, counter-clockwise on the device
  bool operator==(const TCanvasFont&) const = default;
};

// What the classic device capabilities report: HorzRes pixels span HorzSize
// millimetres. Only the ratios matter; FromDpi keeps them exact.
struct TDeviceMetrics {
  int HorzRes = 9600;
  int VertRes = 9600;
  int HorzSize = 2540;
  int VertSize = 2540;
  static TDeviceMetrics FromDpi(int dpiX, int dpiY) { return {dpiX * 100, dpiY * 100, 2540, 2540}; }
  bool operator==(const TDeviceMetrics&) const = default;
};

// An anisotropic mapping: device = (logical - WindowOrg) * ViewportExt / WindowExt + ViewportOrg.
// A negative extent flips that axis (a y-up mapping has a negative ratio in y).
struct TMapping {
  TPoint WindowOrg;
  TPoint WindowExt{1, 1};
  TPoint ViewportOrg;
  TPoint ViewportExt{1, 1};
  bool operator==(const TMapping&) const = default;
  double ScaleX() const { return WindowExt.X ? double(ViewportExt.X) / WindowExt.X : 1.0; }
  double ScaleY() const { return WindowExt.Y ? double(ViewportExt.Y) / WindowExt.Y : 1.0; }
};

// Device pixels to logical units (rounded to nearest) and back under a mapping.
TPoint MapDeviceToLogical(const TMapping& m, const TPoint& p);
TPoint MapLogicalToDevice(const TMapping& m, const TPoint& p);

class TCanvas {
public:
  virtual ~TCanvas() = default;

  // Drawing state. The pen draws lines and outlines, the brush fills.
  TColor PenColor() const { return FPenColor; }
  int PenWidth() const { return FPenWidth; }
  TPenStyle PenStyle() const { return FPenStyle; }
  TColor BrushColor() const { return FBrushColor; }
  TBrushStyle BrushStyle() const { return FBrushStyle; }
  const TCanvasFont& Font() const { return FFont; }
  void SetPenColor(TColor c) { FPenColor = c; }
  void SetPenWidth(int w) { FPenWidth = w; }
  void SetPenStyle(TPenStyle s) { FPenStyle = s; }
  void SetBrushColor(TColor c) { FBrushColor = c; }
  void SetBrushStyle(TBrushStyle s) { FBrushStyle = s; }
  void SetFont(const TCanvasFont& f) { FFont = f; }
  void SetFontColor(TColor c) { FFont.Color = c; }
  TPoint PenPos() const { return FPenPos; }

  // Mapping between logical units and device pixels.
  virtual void SetMapping(const TMapping& m) = 0;
  virtual TMapping Mapping() const = 0;
  virtual TDeviceMetrics Metrics() const = 0;
  // Device pixels to logical units (rounded) and back.
  TPoint DeviceToLogical(const TPoint& p) const { return MapDeviceToLogical(Mapping(), p); }
  TPoint LogicalToDevice(const TPoint& p) const { return MapLogicalToDevice(Mapping(), p); }

  void MoveTo(int x, int y) { FPenPos = {x, y}; }
  // A line from the pen position to (x, y), which becomes the pen position.
  void LineTo(int x, int y);
  virtual void Polyline(const TPoint* pts, int count) = 0;
  // Filled with the brush and outlined with the pen.
  virtual void Polygon(const TPoint* pts, int count) = 0;
  virtual void Rectangle(int l, int t, int r, int b) = 0;
  virtual void Ellipse(int l, int t, int r, int b) = 0;
  // The brush only, no outline.
  virtual void FillRect(const TRect& r) = 0;

  // Text with the current font, top-left corner of its unrotated box at (x, y);
  // transparent unless the brush is solid.
  virtual void TextOut(int x, int y, const QString& text) = 0;
  virtual int TextWidth(const QString& text) = 0;
  // The cell height (ascent + descent) of the current font.
  virtual int TextHeight(const QString& text) = 0;

  // An image stretched onto the rectangle.
  virtual void DrawImage(const TRect& r, const QImage& image) = 0;

  // A figure drawn by Figure(canvas, x, y) around (x, y), within Reach logical
  // units of it, at each of the points; the drawing state afterwards is what
  // Figure leaves. This draws it at every point. A raster canvas instead draws
  // it once and copies its pixels to each point rounded to whole device
  // pixels, leaving out a copy on a pixel that one of the copies just before
  // it covered: thousands of markers of a long series cost little more than
  // the few hundred pixels they can fill.
  using TFigure = std::function<void(TCanvas* ACanvas, int x, int y)>;
  virtual void DrawRepeated(std::span<const TPoint> Points, int /*Reach*/, const TFigure& Figure) {
    for (const TPoint& p : Points) Figure(this, p.X, p.Y);
  }

  virtual void PushClip(const TRect& logical) = 0;
  virtual void PopClip() = 0;

protected:
  virtual void DrawLine(TPoint a, TPoint b) = 0;
  // Pen, brush, font and pen position of another canvas.
  void CopyState(const TCanvas& c) {
    FPenColor = c.FPenColor;
    FPenWidth = c.FPenWidth;
    FPenStyle = c.FPenStyle;
    FBrushColor = c.FBrushColor;
    FBrushStyle = c.FBrushStyle;
    FFont = c.FFont;
    FPenPos = c.FPenPos;
  }

  TColor FPenColor = clBlack;
  int FPenWidth = 1;
  TPenStyle FPenStyle = TPenStyle::psSolid;
  TColor FBrushColor = clWhite;
  TBrushStyle FBrushStyle = TBrushStyle::bsSolid;
  TCanvasFont FFont;
  TPoint FPenPos;
};

// Clips to a rectangle for the lifetime of the guard.
class TClipGuard {
public:
  TClipGuard(TCanvas* c, const TRect& r) : FCanvas(c) { FCanvas->PushClip(r); }
  ~TClipGuard() { FCanvas->PopClip(); }
  TClipGuard(const TClipGuard&) = delete;
  TClipGuard& operator=(const TClipGuard&) = delete;

private:
  TCanvas* FCanvas;
};
