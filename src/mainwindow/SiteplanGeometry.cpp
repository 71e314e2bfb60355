/*
 * Pure page arithmetic for the site plan. It sizes the paint box for a zoom ratio and builds the
 * isotropic, y-up transform between box pixels and page units. It also bounds every zoom ratio,
 * whether it comes from fitting, zooming out or a dragged rectangle, and derives the automatic
 * plan size from the paper. Each divisor taken from a plan size passes through PositiveOrOne
 * first, so sizes read from a file as zero or negative never reach a division.
 */
#include "mainwindow/SiteplanGeometry.h"

#include "model/ProjectObj.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Sizes of zero or less count as one, so the plan's sides can always be divided by.
int PositiveOrOne(int v) { return v > 0 ? v : 1; }

// The ratio at which the larger side of the plan reaches the paint box's limit.
double BoxLimitedRatio(double ARatio, int AMapWidth, int AMapHeight) {
  // Only the larger side of the plan matters, because it is the first to reach the box limit.
  const int side = std::max(PositiveOrOne(AMapWidth), PositiveOrOne(AMapHeight));
  // Example: with a side of 20000 the cap is 200000 / 20000 = 10, so a ratio of 50 becomes 10.
  return std::min(ARatio, static_cast<double>(kMaxMapBoxSide) / side);
}

}  // namespace

QSize MapBoxSize(int AMapWidth, int AMapHeight, double ARatio) {
  const auto side = [ARatio](int len) {
    // Example: a width of 2100 at ratio 0.2 gives 420 pixels.
    const double v = std::nearbyint(len * ARatio);
    // The negated test also turns NaN into the one-pixel minimum.
    if (!(v >= 1)) return 1;
    return v > kMaxMapBoxSide ? kMaxMapBoxSide : static_cast<int>(v);
  };
  return {side(AMapWidth), side(AMapHeight)};
}

// The box is usually made by MapBoxSize, so the scale below equals the zoom ratio, apart from
// rounding and the box limits.
QTransform MapPageTransform(int AMapWidth, int AMapHeight, QSize ABox) {
  const int w = PositiveOrOne(AMapWidth), h = PositiveOrOne(AMapHeight);
  // Taking the smaller of the two factors keeps the mapping isotropic. Example: a 420 × 594 box
  // for a 2100 × 2970 plan gives min(0.2, 0.2) = 0.2.
  const double s = std::min(static_cast<double>(ABox.width()) / w, static_cast<double>(ABox.height()) / h);
  // Window origin (0, MapHeight) at the box's top-left, y growing upwards.
  return QTransform(s, 0, 0, -s, 0, s * h);
}

QPointF MapDeviceToLogical(QPointF ADevice, int AMapWidth, int AMapHeight, QSize ABox) {
  const QTransform t = MapPageTransform(AMapWidth, AMapHeight, ABox);
  // A box with no width or height gives a scale of 0, and such a transform cannot be inverted; the
  // origin is returned then.
  if (!t.isInvertible()) return {0, 0};
  return t.inverted().map(ADevice);
}

QPointF MapLogicalToDevice(QPointF APage, int AMapWidth, int AMapHeight, QSize ABox) {
  return MapPageTransform(AMapWidth, AMapHeight, ABox).map(APage);
}

double BoundZoomRatio(double ARatio) {
  // NaN and non-positive ratios fall back to the initial ratio. +infinity is clamped to
  // kMaxZoomRatio.
  if (std::isnan(ARatio) || ARatio <= 0) return kInitialZoomRatio;
  return std::clamp(ARatio, kMinZoomRatio, kMaxZoomRatio);
}

double FitZoomRatio(QSize AClient, int AMapWidth, int AMapHeight) {
  // This is the ratio at which the whole plan just fits the client area in both directions.
  const double fit = std::min(static_cast<double>(AClient.width()) / PositiveOrOne(AMapWidth),
                              static_cast<double>(AClient.height()) / PositiveOrOne(AMapHeight));
  // The box limit is applied before the zoom bounds, so a fit never yields a paint box larger than
  // kMaxMapBoxSide.
  return BoundZoomRatio(BoxLimitedRatio(fit, AMapWidth, AMapHeight));
}

double ZoomOutRatio(double ARatio, QSize AClient, int AMapWidth, int AMapHeight) {
  // The result is never below the fit ratio. From 0.2 with a fit of 0.05 it gives 0.1, but from
  // 0.2 with a fit of 0.3 it gives 0.3.
  return std::max(BoundZoomRatio(ARatio) / 2, FitZoomRatio(AClient, AMapWidth, AMapHeight));
}

TZoomStep ZoomToRect(QPointF APageA, QPointF APageB, QSize AClient, int AMapWidth, int AMapHeight) {
  const double dx = std::abs(APageA.x() - APageB.x());
  const double dy = std::abs(APageA.y() - APageB.y());
  // A side of no length sets no limit; a rectangle of no size zooms in fully.
  const double rx = dx > 0 ? AClient.width() / dx : std::numeric_limits<double>::infinity();
  const double ry = dy > 0 ? AClient.height() / dy : std::numeric_limits<double>::infinity();
  TZoomStep z;
  // The box is recomputed for the new ratio, because the scroll positions below are measured in
  // its pixels.
  z.Ratio = BoundZoomRatio(BoxLimitedRatio(std::min(rx, ry), AMapWidth, AMapHeight));
  z.Box = MapBoxSize(AMapWidth, AMapHeight, z.Ratio);
  // The left edge is the smaller x, but the top edge is the larger y, because page y grows
  // upwards.
  const double left = std::min(APageA.x(), APageB.x());
  const double top = std::max(APageA.y(), APageB.y());
  const auto clampScroll = [](double v, int limit) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  // Because of the y flip, the vertical scroll is the box height minus the scaled top. Example:
  // box height 594, top 2000 and ratio 0.2 give 594 − 400 = 194. Both positions are clamped into
  // the box, and non-finite values give 0.
  z.Scroll = QPoint(clampScroll(std::nearbyint(left * z.Ratio), z.Box.width()),
                    clampScroll(z.Box.height() - std::nearbyint(top * z.Ratio), z.Box.height()));
  return z;
}

// Each flag is checked on its own, so a fixed width can go with an automatic height and vice
// versa.
void ApplyAutoMapSize(TProject& AProject, const TSiteplanPaper& APaper) {
  if (AProject.MapWidthAuto)
    AProject.MapWidth = std::max(1, APaper.PaperWidth - APaper.MarginRight - APaper.MarginLeft);
  if (AProject.MapHeightAuto) {
    // Example with the default paper: 2970 − 0 − 0 − 250 = 2720, then 2670 after the visible map
    // header.
    int h = APaper.PaperHeight - APaper.MarginTop - APaper.MarginBottom - APaper.PageHeaderHeight;
    if (APaper.MapHeaderVisible) h -= APaper.MapHeaderHeight;
    // A project without a wells container counts as having no wells.
    const int wells = AProject.Wells ? AProject.Wells->Count() : 0;
    // The table reserves one row more than the number of wells. With more than 15 wells no room is
    // reserved. Example: 3 wells take 4 × 40 = 160 units.
    if (APaper.WithWells && wells <= 15) h -= (wells + 1) * APaper.WellRowHeight;
    // Small paper or wide margins can drive the height negative; the floor of 1 keeps it a valid
    // divisor.
    AProject.MapHeight = std::max(1, h);
  }
}
