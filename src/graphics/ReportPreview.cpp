/*
 * Converts between the print preview's screen pixels and page units (0.1 mm): the paper plus
 * strip, in whole millimetres, is scaled by the screen's pixels per millimetre and the zoom, which
 * FitZoom solves for, Extent and Mapping apply and ToPage inverts.
 */
#include "graphics/ReportPreview.h"

#include <algorithm>
#include <cmath>

namespace {
int Safe(int v) { return v > 0 ? v : 1; }
}  // namespace

int TPreviewGeometry::FitZoom(int ABoxWidth, int ABoxHeight, bool AWholePage) const {
  const double w = std::max(ABoxWidth - 20, PreviewMinBox);
  const double h = std::max(ABoxHeight - 20, PreviewMinBox);
  // Example: a screen of 500 mm and 2000 pixels with A4 gives (2100+22)/10 = 212 mm, and an
  // 870-pixel box leaves 850, so 850·500·100/212/2000 truncates to 100 %.
  const double fw = std::trunc(w * Screen.HorzSize * 100.0 / Safe((PaperWidth + PreviewStrip) / 10) / Safe(Screen.HorzRes));
  if (!AWholePage) return std::max(1, static_cast<int>(fw));
  const double fh = std::trunc(h * Screen.VertSize * 100.0 / Safe((PaperHeight + PreviewStrip) / 10) / Safe(Screen.VertRes));
  return std::max(1, static_cast<int>(std::min(fw, fh)));
}

TPoint TPreviewGeometry::Extent() const {
  const double vx = std::trunc(double((PaperWidth + PreviewStrip) / 10) * Screen.HorzRes * Zoom / 100.0 / Safe(Screen.HorzSize));
  const double vy = std::trunc(double((PaperHeight + PreviewStrip) / 10) * Screen.VertRes * Zoom / 100.0 / Safe(Screen.VertSize));
  return {std::max(1, static_cast<int>(vx)), std::max(1, static_cast<int>(vy))};
}

TMapping TPreviewGeometry::Mapping() const {
  TMapping m;
  m.WindowExt = {PaperWidth + PreviewStrip, PaperHeight + PreviewStrip};
  m.ViewportExt = Extent();
  return m;
}

TPoint TPreviewGeometry::ToPage(const TPoint& APixel) const {
  const TPoint e = Extent();
  // The product goes through long long so that it cannot overflow int; at an extent of 848 pixels,
  // pixel 424 gives 424·2122/848 = 1061.
  return {static_cast<int>(static_cast<long long>(APixel.X) * (PaperWidth + PreviewStrip) / e.X),
          static_cast<int>(static_cast<long long>(APixel.Y) * (PaperHeight + PreviewStrip) / e.Y)};
}

TRect TPreviewGeometry::ToPreview(const TRect& APage) const {
  const TMapping m = Mapping();
  const TPoint a = MapLogicalToDevice(m, {APage.Left, APage.Top});
  const TPoint b = MapLogicalToDevice(m, {APage.Right, APage.Bottom});
  return {a.X, a.Y, b.X, b.Y};
}

// Example: a drag from X 1234 to X 1200 moves the field 3 mm to the left.
TPoint DraggedFieldPosition(const TPoint& AFieldMm, const TPoint& ASource, const TPoint& ATarget) {
  // C++ integer division truncates toward zero, as the millimetre rule asks.
  return {AFieldMm.X - (ASource.X - ATarget.X) / 10, AFieldMm.Y - (ASource.Y - ATarget.Y) / 10};
}
