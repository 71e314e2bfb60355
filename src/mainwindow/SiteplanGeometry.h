#pragma once
// The arithmetic of the site plan page, free of widgets (the plan's own frame
// between world and page coordinates is the project's, TSitePlanFrame): the
// paint box's mapping between its pixels and the page (0.1 mm, y up, origin
// at the plan's lower-left corner), the zoom ratio of a dragged rectangle and of "Zoom out", and the
// automatic plan size from the paper. Sizes and scales that come from a file may
// be zero or negative: nothing here divides by them, and every zoom ratio is
// finite and bounded.
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QTransform>

class TProject;

// Screen pixels per 0.1 mm of the plan: the bounds of every zoom. "Zoom out"
// stops where the whole plan fits the window, so the lower bound lets the
// largest plan (MaxSitePlanSide, 2 m of paper) fit a window of 20 pixels; a
// drag zooms to the rectangle dragged, so the upper bound lets a drag of a
// few pixels at the first zoom fill a large window.
inline constexpr double kMinZoomRatio = 0.001;
inline constexpr double kMaxZoomRatio = 100.0;
// The paint box never grows beyond this many pixels in either direction.
inline constexpr int kMaxMapBoxSide = 200000;
inline constexpr double kInitialZoomRatio = 0.2;

// The paint box of the plan at a zoom ratio: (round(Width · ratio),
// round(Height · ratio)), at least one pixel and at most kMaxMapBoxSide.
QSize MapBoxSize(int AMapWidth, int AMapHeight, double ARatio);

// The paint box's mapping (isotropic, y up): the page point (0, MapHeight) is
// the box's top-left pixel and one page unit is min(box width / MapWidth, box
// height / MapHeight) pixels. A plan size ≤ 0 counts as 1.
QTransform MapPageTransform(int AMapWidth, int AMapHeight, QSize ABox);
// A paint-box pixel to page units, and back.
QPointF MapDeviceToLogical(QPointF ADevice, int AMapWidth, int AMapHeight, QSize ABox);
QPointF MapLogicalToDevice(QPointF APage, int AMapWidth, int AMapHeight, QSize ABox);

// A zoom ratio within the bounds; a ratio that is not finite or not positive
// gives kInitialZoomRatio.
double BoundZoomRatio(double ARatio);
// The largest ratio at which a plan of AMapWidth × AMapHeight fits the
// client area, bounded; a plan size ≤ 0 counts as 1.
double FitZoomRatio(QSize AClient, int AMapWidth, int AMapHeight);
// "Zoom out": half the ratio, but not below the ratio that fits the plan.
double ZoomOutRatio(double ARatio, QSize AClient, int AMapWidth, int AMapHeight);

// Zoom to the rectangle between two page points (either may be any corner):
// the bounded ratio that shows it in the client area, and where the scroll
// bars go so that its top-left corner is at the top-left of the client area.
struct TZoomStep {
  double Ratio = kInitialZoomRatio;
  QSize Box;
  QPoint Scroll;
};
TZoomStep ZoomToRect(QPointF APageA, QPointF APageB, QSize AClient, int AMapWidth, int AMapHeight);

// What the automatic plan size leaves of the paper, all in 0.1 mm.
struct TSiteplanPaper {
  int PaperWidth = 2100, PaperHeight = 2970;
  int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  int PageHeaderHeight = 250;
  bool MapHeaderVisible = true;
  int MapHeaderHeight = 50;
  // The wells table under the plan: shown with at most 15 wells when WithWells.
  bool WithWells = false;
  int WellRowHeight = 40;
};
// Sets MapWidth and MapHeight where their automatic flags are set; never
// below 1, so that a small paper or wide margins leave a plan to divide by.
void ApplyAutoMapSize(TProject& AProject, const TSiteplanPaper& APaper);
