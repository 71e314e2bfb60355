/*
 * Numeric helpers for chart axes and page drawing: decade bounds and step rounding for axis
 * ranges, nice-number rounding, text placement by alignment or by decimal separator, and a linear
 * map between a value box and a pixel rectangle with its inverse. The functions share no state.
 * TextOutAtDecimal builds on TextOutAligned, ConstantValueRange on RoundUpToSteps, and both
 * mapping functions work from the rectangle's width and height.
 */
#include "graphics/VomkChartTools.h"

#include "platform/core/Errors.h"

#include <QLocale>
#include <cmath>

// Example: 350 has log10 2.544, which floors to 2, so the result is 100.
double LowerDecade(double x) {
  if (std::isnan(x)) return x;
  if (x <= 0) return 0.00001;
  return std::pow(10.0, std::floor(std::log10(x)));
}

double UpperDecade(double x) {
  if (std::isnan(x)) return x;
  if (x <= 0) return 1;
  return std::pow(10.0, std::ceil(std::log10(x)));
}

// Works in log space. The fractional part f of log10|x| is replaced by the log of the first step
// not below it. With Steps {1, 2, 5} and x = 340, f = 0.531, so step 5 is taken and the result is
// 500. For x = 700, f = 0.845 is above every step, so the result wraps to the first step of the
// next decade: 1000.
double RoundUpToSteps(std::span<const double> Steps, double x) {
  if (x == 0 || std::isnan(x) || Steps.empty()) return x;
  const double l = std::log10(std::fabs(x));
  double e = std::floor(l);
  double f = l - e;
  bool found = false;
  for (double s : Steps) {
    const double si = std::log10(s);
    if (f <= si) {
      f = si;
      found = true;
      break;
    }
  }
  if (!found) {
    f = std::log10(Steps[0]);
    e += 1;
  }
  const double r = std::pow(10.0, e + f);
  return x < 0 ? -r : r;
}

bool ConstantValueRange(std::span<const double> Steps, double v, double& AMin, double& AMax) {
  if (!std::isfinite(v)) return false;
  // Example with Steps {1, 2, 5} and v = -4: 1.25 * 4 = 5 rounds to 5, giving the range -5 .. 0.
  const double reach = v == 0 ? 1 : RoundUpToSteps(Steps, 1.25 * std::fabs(v));
  // A huge v can overflow to infinity here. Such a range is refused, and AMin and AMax keep their
  // values.
  if (!std::isfinite(reach) || reach <= 0) return false;
  AMin = v < 0 ? -reach : 0;
  AMax = v < 0 ? 0 : reach;
  return true;
}

double SegmentStep(int Count, double AMin, double AMax) {
  if (Count == 0) throw EDivByZero(QStringLiteral("Number of steps must be greater then 0!"));
  return (AMax - AMin) / Count;
}

// Example for x = 0.23: e = -1 and f = 2.3. Rounding up gives 5 * 0.1 = 0.5, while rounding to the
// nearest gives 2 * 0.1 = 0.2.
double NiceNumber(bool RoundUp, double x) {
  if (x == 0) return 1;
  if (std::isnan(x)) return x;
  const bool negative = x < 0;
  // For a negative x, the magnitude is rounded with the other rule: RoundUp true uses the nearest
  // thresholds, false the upward ones.
  if (negative) RoundUp = !RoundUp;
  const double a = std::fabs(x);
  const double e = std::floor(std::log10(a));
  const double p = std::pow(10.0, e);
  const double f = a / p;
  double nice;
  if (RoundUp)
    nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
  else
    nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
  const double r = nice * p;
  return negative ? -r : r;
}

void TextOutAligned(TCanvas* ACanvas, const QString& Text, int X, int Y, TAlignment Align) {
  switch (Align) {
    case taLeftJustify: ACanvas->TextOut(X, Y, Text); break;
    case taRightJustify: ACanvas->TextOut(X - ACanvas->TextWidth(Text), Y, Text); break;
    case taCenter: ACanvas->TextOut(X - ACanvas->TextWidth(Text) / 2, Y, Text); break;
  }
}

void TextOutAtDecimal(TCanvas* ACanvas, const QString& Text, int X, int Y) {
  // The part before the separator ends at X and the rest starts at X. For "12.5" with ".", "12"
  // ends at X and ".5" begins there. Text without the separator is right-aligned at X.
  const int k = Text.indexOf(QLocale().decimalPoint());
  if (k < 0) {
    TextOutAligned(ACanvas, Text, X, Y, taRightJustify);
    return;
  }
  TextOutAligned(ACanvas, Text.left(k), X, Y, taRightJustify);
  ACanvas->TextOut(X, Y, Text.mid(k));
}

namespace {
// Factor of a linear map from a value range onto a length, or NaN when the range is empty.
double Factor(int length, double lo, double hi) {
  const double span = hi - lo;
  // A zero or non-finite span yields NaN, and the callers then map to the centre.
  if (!std::isfinite(span) || span == 0) return std::nan("");
  return length / span;
}
}  // namespace

TPoint RealToScreen(const TRect& R, double XMin, double YMin, double XMax, double YMax, double X, double Y) {
  const double fx = Factor(R.Right - R.Left, XMin, XMax);
  const double fy = Factor(R.Bottom - R.Top, YMin, YMax);
  TPoint p;
  // Example: a rectangle from 0 to 100 with XMin 0 and XMax 10 gives a factor of 10, so X = 2.5
  // lands on 25.
  p.X = std::isnan(fx) ? R.Left + (R.Right - R.Left) / 2 : RoundCoord(fx * (X - XMin) + R.Left);
  p.Y = R.Top + (std::isnan(fy) ? (R.Bottom - R.Top) / 2 : RoundCoord(fy * (Y - YMin)));
  return p;
}

bool ScreenToReal(const TRect& R, const TPoint& P, double XMin, double YMin, double XMax, double YMax, double& X,
                  double& Y) {
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  // Same example in reverse: P.X at R.Left + 25 gives 0 + 10 / 100 * 25 = 2.5.
  X = w ? XMin + (XMax - XMin) / w * (P.X - R.Left) : XMin;
  Y = h ? YMin + (YMax - YMin) / h * (P.Y - R.Top) : YMin;
  return R.Contains(P);
}
