/*
 * Turns the coordinate rows of a matrix about a centre and uses this to draw a triangular
 * arrowhead along a segment.
 */
#include "graphics/ArrowUtil.h"

#include <cmath>
#include <numbers>

void RotatePoints(TMtx& M, double Angle, double CX, double CY) {
  // Each row needs an x and a y column; a narrower matrix is left as it is.
  if (M.Cols() < 2) return;
  const double c = std::cos(Angle), s = std::sin(Angle);
  // The row (x, y, 1) times [[c, s, 0], [-s, c, 0], [CX(1 - c) + CY s, CY(1 - c) - CX s, 1]].
  const double tx = CX * (1 - c) + CY * s, ty = CY * (1 - c) - CX * s;
  for (int r = 0; r < M.Rows(); ++r) {
    const double x = M(r, 0), y = M(r, 1);
    M(r, 0) = x * c - y * s + tx;
    M(r, 1) = x * s + y * c + ty;
  }
}

void DrawArrowHead(TCanvas* ACanvas, const TPoint& P1, const TPoint& P2, int Size) {
  const int dx = P2.X - P1.X, dy = P2.Y - P1.Y;
  if (dx == 0 && dy == 0) return;
  // The triangle is built pointing along +x: its tip lies Size right of the midpoint, its base
  // Size left and Size/2 above and below.
  const double cx = (P1.X + P2.X) / 2.0, cy = (P1.Y + P2.Y) / 2.0;
  const int half = RoundCoord(Size / 2.0);
  TMtx m(3, 2);
  m(0, 0) = cx + Size;
  m(0, 1) = cy;
  m(1, 0) = cx - Size;
  m(1, 1) = cy - half;
  m(2, 0) = cx - Size;
  m(2, 1) = cy + half;
  constexpr double pi = std::numbers::pi;
  double angle;
  if (dy == 0)
    angle = dx > 0 ? 0 : pi;
  else if (dx == 0)
    angle = dy > 0 ? pi / 2 : 3 * pi / 2;
  else
    angle = std::atan(double(dy) / dx) + (dx < 0 ? pi : 0);
  RotatePoints(m, angle, cx, cy);
  TPoint pts[3];
  for (int i = 0; i < 3; ++i) pts[i] = {RoundCoord(m(i, 0)), RoundCoord(m(i, 1))};
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(1);
  ACanvas->Polygon(pts, 3);
}
