/*
 * Turns computed doubles into canvas coordinates and maps points between device pixels and logical
 * units; LineTo draws from the pen position and moves it.
 */
#include "platform/core/Canvas.h"

#include <algorithm>

int RoundCoord(double v) {
  // Checked first, because std::clamp passes NaN through and converting NaN to int is undefined.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -double(MaxCoord), double(MaxCoord));
  return static_cast<int>(std::nearbyint(v));  // default rounding mode: halves to even
}

TPoint MapDeviceToLogical(const TMapping& m, const TPoint& p) {
  // A zero viewport extent keeps that axis at scale 1 instead of dividing by zero.
  const double sx = m.ViewportExt.X ? double(m.WindowExt.X) / m.ViewportExt.X : 1.0;
  const double sy = m.ViewportExt.Y ? double(m.WindowExt.Y) / m.ViewportExt.Y : 1.0;
  return {RoundCoord((p.X - m.ViewportOrg.X) * sx + m.WindowOrg.X),
          RoundCoord((p.Y - m.ViewportOrg.Y) * sy + m.WindowOrg.Y)};
}

TPoint MapLogicalToDevice(const TMapping& m, const TPoint& p) {
  return {RoundCoord((p.X - m.WindowOrg.X) * m.ScaleX() + m.ViewportOrg.X),
          RoundCoord((p.Y - m.WindowOrg.Y) * m.ScaleY() + m.ViewportOrg.Y)};
}

void TCanvas::LineTo(int x, int y) {
  DrawLine(FPenPos, {x, y});
  FPenPos = {x, y};
}
