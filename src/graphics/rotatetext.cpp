/*
 * Draws text turned by an angle and places a label centred along a segment. TextAlongLine measures
 * the text in the given font. It then turns the offset of the text's corner by the segment's
 * direction about P1, and hands that point and the angle in degrees to TextOutRotated.
 */
#include "graphics/rotatetext.h"

#include <cmath>
#include <numbers>

void TextOutRotated(TCanvas* ACanvas, const TCanvasFont& AFont, int X, int Y, int Angle, const QString& Text) {
  if (Text.isEmpty()) return;
  const TCanvasFont previous = ACanvas->Font();
  TCanvasFont f = AFont;
  // Angle is in degrees and Escapement takes tenths, so 30 becomes 300.
  f.Escapement = 10 * Angle;
  ACanvas->SetFont(f);
  ACanvas->TextOut(X, Y, Text);
  ACanvas->SetFont(previous);
}

double VectorAngle(const TPoint& P1, const TPoint& P2) {
  const double dx = P2.X - P1.X, dy = P2.Y - P1.Y;
  constexpr double pi = std::numbers::pi;
  // Vertical directions are handled before the division by dx; coincident points give 0.
  if (dx == 0) return dy > 0 ? pi / 2 : dy < 0 ? 3 * pi / 2 : 0;
  if (dx < 0) return std::atan(dy / dx) + pi;
  if (dy > 0) return std::atan(dy / dx);
  if (dy < 0) return std::atan(dy / dx) + 2 * pi;
  return 0;
}

void TextAlongLine(TCanvas* ACanvas, const TPoint& P1, const TPoint& P2, const TCanvasFont& AFont,
                   const QString& Text, bool Side) {
  const int len = RoundCoord(std::hypot(double(P2.X - P1.X), double(P2.Y - P1.Y)));
  ACanvas->SetFont(AFont);
  // f moves the text start so that its middle meets the segment's midpoint, and h shifts it by
  // half the text height off the line.
  const int f = len / 2 - ACanvas->TextWidth(Text) / 2;
  const int h = ACanvas->TextHeight(Text) / 2;
  const double g = std::hypot(double(f), double(h));
  const double phi = VectorAngle({0, 0}, {f, h});
  const double theta = VectorAngle(P1, P2);
  int X, Y;
  if (Side) {
    X = P1.X + RoundCoord(g * std::cos(phi + theta));
    Y = P1.Y + RoundCoord(g * std::sin(phi + theta));
  } else {
    X = P1.X + RoundCoord(g * std::cos(phi - theta));
    Y = P1.Y - RoundCoord(g * std::sin(phi - theta));
  }
  // theta grows clockwise on a page with y downward, while TextOutRotated turns counter-clockwise,
  // so the angle is negated.
  TextOutRotated(ACanvas, AFont, X, Y, RoundCoord(-theta * 180 / std::numbers::pi), Text);
}
