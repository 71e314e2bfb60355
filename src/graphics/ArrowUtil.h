#pragma once
// Rotation of points and arrowheads.
#include "platform/core/Canvas.h"
#include "platform/core/Matrix.h"

// Turns every row (x, y) of M by Angle (radians) about (CX, CY), in place.
void RotatePoints(TMtx& M, double Angle, double CX, double CY);
// A filled arrowhead in the middle of P1 -> P2 pointing toward P2, with a solid
// black pen of width 1 and the canvas's brush; nothing when P1 = P2.
void DrawArrowHead(TCanvas* ACanvas, const TPoint& P1, const TPoint& P2, int Size);
