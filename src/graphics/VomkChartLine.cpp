#include "graphics/VomkChartLine.h"

#include <cmath>

void TVomkLine::SetA(double v) {
  if ((FLineSlope == lsPositive && !(v > 0)) || (FLineSlope == lsNegative && !(v < 0))) return;
  FA = v;
}

bool TVomkLine::GetEnd(TDblPoint& P, bool Left) const {
  if (!FXAxis || !FYAxis) return false;
  const double x = Left ? FXAxis->Min() : FXAxis->Max();
  P.x = x;
  P.y = LineValue(FXAxis->Log() ? std::log10(x) : x);
  if (FYAxis->Log()) P.y = std::pow(10.0, P.y);
  if (FYAxis->Min() <= P.y && P.y <= FYAxis->Max()) return true;
  // The line crosses the bottom or the top instead. A horizontal line outside
  // the range gives an infinite or NaN x here and so misses the box.
  const bool rising = FA > 0;
  P.y = (rising == Left) ? FYAxis->Min() : FYAxis->Max();
  const double yd = FYAxis->Log() ? std::log10(P.y) : P.y;
  const double xd = (yd - FB) / FA;
  P.x = FXAxis->Log() ? std::pow(10.0, xd) : xd;
  return FXAxis->Min() <= P.x && P.x <= FXAxis->Max();
}

bool TVomkLine::GetLeft(TDblPoint& P) const { return GetEnd(P, true); }

bool TVomkLine::GetRight(TDblPoint& P) const { return GetEnd(P, false); }
