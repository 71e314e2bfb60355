/*
 * Plane-vector arithmetic on page points, used to measure how far a point lies from a segment.
 * PointNearSegment first rejects points outside the segment's bounding box grown by a margin. It
 * then compares the perpendicular distance from ProjectVector with that same margin.
 */
#include "graphics/vectorunit.h"

#include <cmath>
#include <utility>

TVector PointsToVector(const TPoint& P1, const TPoint& P2) { return {double(P2.X) - P1.X, double(P2.Y) - P1.Y}; }

double DotProduct(const TVector& U, const TVector& V) { return U.x * V.x + U.y * V.y; }

TVector SubVector(const TVector& U, const TVector& V) { return {U.x - V.x, U.y - V.y}; }

double VectorLengthSqr(const TVector& U) { return U.x * U.x + U.y * U.y; }

double VectorLength(const TVector& U) { return std::sqrt(VectorLengthSqr(U)); }

TProjection ProjectVector(const TVector& V, const TVector& U) {
  TProjection r;
  // k = (V·U) / (U·U); the projection is k·U and the perpendicular part is what remains of V.
  const double k = DotProduct(V, U) / DotProduct(U, U);
  r.Projection = {U.x * k, U.y * k};
  r.Perpendicular = SubVector(V, r.Projection);
  r.ProjectionLength = VectorLength(r.Projection);
  r.PerpendicularLength = VectorLength(r.Perpendicular);
  return r;
}

double DistanceToLine(const TPoint& P1, const TPoint& P2, const TPoint& P) {
  return ProjectVector(PointsToVector(P1, P), PointsToVector(P1, P2)).PerpendicularLength;
}

void NormalizeRect(TRect& R) {
  if (R.Left > R.Right) std::swap(R.Left, R.Right);
  if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
}

bool PointNearSegment(const TPoint& P1, const TPoint& P2, const TPoint& P, int Tolerance) {
  // A zero-length segment would make the projection NaN, so it is rejected first.
  if (P1 == P2) return false;
  // The margin is half the tolerance but at least 1: Tolerance 5 gives 2, while 1 and 2 both give
  // 1.
  const int e = Tolerance / 2.0 < 1 ? 1 : Tolerance / 2;
  TRect R{P1.X, P1.Y, P2.X, P2.Y};
  NormalizeRect(R);
  R = {R.Left - e, R.Top - e, R.Right + e, R.Bottom + e};
  if (!R.Contains(P)) return false;
  return DistanceToLine(P1, P2, P) <= e;
}
