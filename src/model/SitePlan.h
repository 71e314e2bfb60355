#pragma once
// The site plan of a project: the frame that ties world coordinates (metres),
// page coordinates (0.1 mm, y upwards, origin at the plan's lower-left corner)
// and the pixels of the background picture together; the scale that fits the
// shown boreholes; the drawing of the plan on a canvas; and its exports as a
// PNG picture and as shapefiles.
#include "platform/core/Canvas.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

class TProject;
class TVomkColorShadedContourMap;

// The plan of a project at the moment it was taken: the world rectangle from
// (XOrigin, YOrigin) spans Width × Height page units at the scale 1 : Scale.
struct TSitePlanFrame {
  explicit TSitePlanFrame(const TProject& AProject);
  TSitePlanFrame(double AXOrigin, double AYOrigin, int AWidth, int AHeight, int AScale);

  double XOrigin = 0, YOrigin = 0;
  int Width = 0, Height = 0;
  int Scale = 0;
  double ExtentX() const { return Width * (Scale / 10000.0); }
  double ExtentY() const { return Height * (Scale / 10000.0); }
  double XMax() const { return XOrigin + ExtentX(); }
  double YMax() const { return YOrigin + ExtentY(); }
  // Whether the plan has a size and a scale, so that its conversions mean something.
  bool Valid() const { return Width > 0 && Height > 0 && Scale > 0; }

  // World to page, rounded halves to even; 0 for a plan without size or a
  // coordinate that is not a number.
  int WorldToPageX(double x) const;
  int WorldToPageY(double y) const;
  // The same as doubles, before rounding (NaN for a plan without size).
  double WorldToPageXF(double x) const;
  double WorldToPageYF(double y) const;
  // Page to world; a plan whose width or height is not positive still gives
  // the point at its scale, never a division by zero.
  double PageToWorldX(double px) const;
  double PageToWorldY(double py) const;
  // The page point of a borehole symbol: world to page truncated towards zero;
  // false for NaN coordinates and for points off the plan.
  bool SymbolPoint(double x, double y, TPoint& P) const;
};

// World coordinates to pixels of a picture of the given size that covers the
// world rectangle (ImgMin, ImgMax): columns to the right, rows downwards.
// An arithmetic error (an empty extent, a coordinate that is not a number, a
// result beyond the integers) gives 0, and so does a negative row.
int WorldToPictureCol(double x, int BitmapWidth, double ImgXMin, double ImgXMax);
int WorldToPictureRow(double y, int BitmapHeight, double ImgYMin, double ImgYMax);

// The smallest value of the series 1, 2, 2.5, 5, 7.5, 10 times a power of ten
// that is not below s (s > 0 and finite; anything else gives 0).
double NextMapScale(double s);

// The part of the project's picture that the plan shows: its pixels in
// MapBMP and its place on the page (left, bottom, right, top). Empty when
// there is no picture or it lies off the plan.
struct TVisiblePicture {
  QRect Source;       // pixels of MapBMP, rows downwards
  int PageLeft = 0, PageBottom = 0, PageRight = 0, PageTop = 0;
  bool Empty() const { return Source.width() <= 0 || Source.height() <= 0; }
};
TVisiblePicture VisibleMapPicture(const TProject& AProject);

// How the plan draws the contour map and its colour legend. The drawing of
// contour maps lives with the charts; the program and the test programs that
// draw plans install it at start-up. Without it the plan leaves both out.
// The plan draws the shaded map's overlay itself, between the cells and the
// lines, so that its scaled pixels are kept between repaints like the picture's.
struct TSitePlanContourDrawing {
  void (*DrawCells)(TCanvas* ACanvas, const TVomkColorShadedContourMap& AMap) = nullptr;
  void (*DrawLines)(TCanvas* ACanvas, const TVomkColorShadedContourMap& AMap) = nullptr;
  void (*DrawLegend)(TCanvas* ACanvas, const TVomkColorShadedContourMap& AMap, const QString& AText,
                     double AFactor) = nullptr;
};
void SetSitePlanContourDrawing(const TSitePlanContourDrawing& ADrawing);

// The scaled picture (or shaded overlay) of the last repaint, kept while the
// plan shows the same part of the same image at the same size. Only the part
// that was on the screen (Shown, relative to Device) is scaled.
struct TMapPictureCache {
  qint64 Key = 0;
  QRect Source;
  QRect Device;
  QRect Shown;
  bool FlipX = false, FlipY = false;
  QImage Image;
};

// Draws the plan on a canvas set up in page units with y upwards. With
// ACacheImages a raster device keeps the scaled picture for the next repaint.
void DrawSitePlan(TProject& AProject, TCanvas* ACanvas, bool ACacheImages = true);

// The largest side of a plan picture in pixels (0.1 mm): 2 m of paper.
inline constexpr int MaxSitePlanSide = 20000;

// The plan in a picture of one pixel per 0.1 mm, white where nothing is
// drawn; a null image for a plan without size or one with a side beyond
// MaxSitePlanSide.
QImage RenderSitePlan(TProject& AProject);

// Writes the file under a temporary name beside it and renames it when it is
// complete (the pictures are drawn by the project's DrawMapToBitmap); on failure says so to the user and leaves any file of that name
// as it was. True when written.
bool SaveSitePlanPNG(TProject& AProject, const QString& AFilename);
bool SaveSitePlanBMP(TProject& AProject, const QString& AFilename);
bool ExportWellsShapefile(TProject& AProject, const QString& AFilename);
bool ExportContourShapefile(TProject& AProject, const QString& AFilename);

// The factor of one metre in the active test's map-length unit and in its
// length unit (1 without an active test or with a unit of another family).
double MapLengthFactor(const TProject& AProject);
double LengthFactor(const TProject& AProject);

// Fits scale and origin to the boreholes that shown tests use (see TProject::AutoscaleMap).
void AutoscaleSitePlan(TProject& AProject);
// Whether every borehole of a shown test is drawn whole on the plan: its
// symbol, cross hairs and name inside the frame (true when none is shown).
bool SitePlanShowsEveryBoreholeWhole(const TProject& AProject);
// For a printout, where nobody can move the plan: a plan that cuts or misses
// a shown borehole is scaled to them (AutoscaleMap), with room kept for names
// and symbols its margins cannot hold. A plan that shows every borehole whole
// stays as placed. True when scale or origin were changed.
bool FitSitePlanToBoreholes(TProject& AProject);
// Grid coordinates on the page, levels, colours and line styles of the
// project's contour map for the current plan (see TProject::PrepareContourMap).
void PrepareSitePlanContours(TProject& AProject);
