#pragma once
// Drawing of contour maps on a canvas in page units (0.1 mm): the lines with
// their value labels, the coloured cells or the translucent overlay, and the
// colour legend. The maps themselves (grid, levels, lines, colours, records)
// are model objects; the site plan draws them through these functions.
#include "model/ColorShadedContourMap.h"
#include "platform/core/Canvas.h"

#include <QString>

// The raw segments of the contouring pass, each with the canvas's current pen.
void DrawContourSegments(TCanvas* ACanvas, const TContourMap& AMap);

// One line: a polyline through its points with the line's pen, then its
// labels when ShowLabels is set.
void DrawContourLine(TCanvas* ACanvas, const TContourLine& ALine);
// The value labels along a line: the first where the path length reaches 250
// (or LabelDistance when that is less), then every LabelDistance; never on the
// line's last segment. A label is centred on its segment, its baseline
// parallel to it and reading upright whichever way the mapping turns y.
void DrawContourLabels(TCanvas* ACanvas, const TContourLine& ALine);

// A circle of radius 3 around every grid node with the current pen and brush.
void DrawContourGrid(TCanvas* ACanvas, const TVomkContourMap& AMap);

// The map: for a colour-shaded map with ShowColors the cells (opaque where the
// overlay does not cover the grid) and the overlay, then the lines when
// ShowContours is set.
void DrawContourMap(TCanvas* ACanvas, const TVomkContourMap& AMap);
// Its parts: the opaque cells (only where the overlay does not cover the
// grid) and the lines (when ShowContours is set).
void DrawContourCells(TCanvas* ACanvas, const TVomkContourMap& AMap);
void DrawContourLines(TCanvas* ACanvas, const TVomkContourMap& AMap);

// The colour legend of a colour-shaded map, laid out for the site plan's
// y-up frame: bar, value labels (times AFactor) below it and the caption
// AText above it. Nothing without ShowColors, with LegendPos lpNone or
// without grid coordinates.
void DrawContourLegend(TCanvas* ACanvas, const TVomkColorShadedContourMap& AMap, const QString& AText,
                       double AFactor);

// Lets the site plan draw its contour map and legend with these functions.
void InstallSitePlanContourDrawing();
