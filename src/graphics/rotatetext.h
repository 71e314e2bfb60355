#pragma once
// Rotated text and text written along a segment.
#include "platform/core/Canvas.h"

#include <QString>

// Text turned by Angle degrees counter-clockwise with its reference point (top
// left of the unrotated text) at (X, Y), in a font like AFont (its height as it
// stands); the canvas font is restored afterwards. An empty text draws nothing.
void TextOutRotated(TCanvas* ACanvas, const TCanvasFont& AFont, int X, int Y, int Angle, const QString& Text);
// Angle of P1 -> P2 in [0, 2 pi).
double VectorAngle(const TPoint& P1, const TPoint& P2);
// Text centred along the segment and turned to its direction, on one side or
// the other of it (Side).
void TextAlongLine(TCanvas* ACanvas, const TPoint& P1, const TPoint& P2, const TCanvasFont& AFont,
                   const QString& Text, bool Side);
