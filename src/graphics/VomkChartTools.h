#pragma once
// Axis-range helpers (decades, nice numbers), aligned text output and the linear
// mapping between a value box and a page rectangle. Page coordinates are
// integers with y growing downward.
#include "platform/core/Canvas.h"

#include <QString>
#include <span>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// 10^Floor(log10 x); 0.00001 for x <= 0. NaN stays NaN, so the caller keeps its range.
double LowerDecade(double x);
// 10^Ceil(log10 x); 1 for x <= 0. NaN stays NaN.
double UpperDecade(double x);
// |x| rounded up to the next m * 10^e whose mantissa m is one of Steps (ascending,
// within one decade), sign kept; 0 gives 0, NaN stays NaN.
double RoundUpToSteps(std::span<const double> Steps, double x);
// An axis range for a series that holds one value v: from 0 to a step (as
// RoundUpToSteps) a quarter above |v|, so that the line lies inside the panel
// rather than on its edge; mirrored below 0 for a negative v; 0 .. 1 for 0.
// False, the range untouched, for a value that is not finite.
bool ConstantValueRange(std::span<const double> Steps, double v, double& AMin, double& AMax);
// (AMax - AMin) / Count; Count 0 raises EDivByZero.
double SegmentStep(int Count, double AMin, double AMax);
// 1, 2, 5 or 10 times a power of ten, rounded up or to the nearest; 0 gives 1,
// NaN stays NaN.
double NiceNumber(bool RoundUp, double x);

// Text with its top at Y: left edge, right edge or centre at X.
void TextOutAligned(TCanvas* ACanvas, const QString& Text, int X, int Y, TAlignment Align);
// A number aligned on the decimal separator of the current locale at X.
void TextOutAtDecimal(TCanvas* ACanvas, const QString& Text, int X, int Y);

// Values to the rectangle, y growing downward from the top (YMin on the top edge).
// An empty or non-finite range maps every value to the middle of the rectangle.
TPoint RealToScreen(const TRect& ARect, double XMin, double YMin, double XMax, double YMax, double X, double Y);
// The inverse without rounding; whether P lies in ARect (right and bottom edges
// outside). A rectangle of no width or height gives the minimum.
bool ScreenToReal(const TRect& ARect, const TPoint& P, double XMin, double YMin, double XMax, double YMax, double& X,
                  double& Y);
// C mirrored inside [A, B].
inline int MirrorCoord(int A, int B, int C) { return A + B - C; }
