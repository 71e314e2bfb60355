#pragma once
// Plane vectors and the hit test of a segment.
#include "platform/core/Canvas.h"

struct TVector {
  double x = 0;
  double y = 0;
};

struct TProjection {
  TVector Projection;     // V projected onto U
  TVector Perpendicular;  // V - Projection
  double ProjectionLength = 0;
  double PerpendicularLength = 0;
};

TVector PointsToVector(const TPoint& P1, const TPoint& P2);
double DotProduct(const TVector& U, const TVector& V);
TVector SubVector(const TVector& U, const TVector& V);
double VectorLength(const TVector& U);
double VectorLengthSqr(const TVector& U);
// U must not be the zero vector (the parts are NaN then).
TProjection ProjectVector(const TVector& V, const TVector& U);
// Distance of P from the line through P1 and P2 (NaN when P1 = P2).
double DistanceToLine(const TPoint& P1, const TPoint& P2, const TPoint& P);
// Left <= Right and Top <= Bottom.
void NormalizeRect(TRect& R);
// Whether P is within Tolerance div 2 (at least 1) of the segment and inside its
// bounding box grown by as much. A segment of zero length is never hit.
bool PointNearSegment(const TPoint& P1, const TPoint& P2, const TPoint& P, int Tolerance);
