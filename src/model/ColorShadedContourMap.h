#pragma once
// The contour map of the site plan: besides the isolines every grid cell is
// coloured by its value (a linear blend between two colours inside a value
// range, threshold colours outside), laid translucently over the site-map
// picture, with a colour legend bar.
#include "model/ContourMap.h"

#include <QImage>
#include <QRect>
#include <vector>

// How far apart the ends of a value range may lie and still count as one
// value (a field flat up to rounding): 1e-9 of the larger end, at least 1e-9.
// Levels or colour steps inside it would trace the rounding noise.
double FlatRangeTolerance(double ALow, double AHigh);
// The range spans no more than FlatRangeTolerance (also for a NaN end).
inline bool IsFlatRange(double ALow, double AHigh) { return !(AHigh - ALow > FlatRangeTolerance(ALow, AHigh)); }

class TVomkColorShadedContourMap : public TVomkContourMap {
  DWQ_CLASS(TVomkColorShadedContourMap)
public:
  TVomkColorShadedContourMap();
  ~TVomkColorShadedContourMap() override;

  bool ZColorMinAuto = true;
  bool ZColorMaxAuto = true;
  double ZColorMax = 0;
  double ZColorMin = 0;
  // Percent transparency of the overlay: 0 opaque ... 100 invisible.
  int Transparency = 60;
  TColor MaxThresColor = clNavy;
  TColor MinThresColor = clWhite;
  TColor MinColor = clWhite;
  TColor MaxColor = clBlue;
  bool ShowColors = false;
  TLegendPos LegendPos = TLegendPos::lpBottom;

  // The colour of a value: MinThresColor below ZColorMin (and for NaN),
  // MaxThresColor above ZColorMax, else the blend of MinColor and MaxColor.
  virtual TColor ValueToColor(double Value) const;
  // Cell colours from the means of the four corner values.
  virtual void CalcCellColors();

  void BuildContours() override;
  void PrepareMap(const QImage* AMapBMP, const QRect& Dest) override;
  // Record: the colour fields, then the contour map's record.
  void WriteData(BinWriter& S) override;
  void ReadData(BinReader& S) override;

  // Alpha of the overlay's cells: Round((100 - Transparency) × 2.55).
  int OverlayAlpha() const;
  // Colour of cell (r, c); the cells are (Data rows − 1) × (Data columns − 1).
  int CellRows() const { return FCellRows; }
  int CellCols() const { return FCellCols; }
  TColor CellColor(int r, int c) const { return FCellColors[static_cast<size_t>(r) * FCellCols + c]; }
  // The map picture with the cells blended in (null without a picture), and
  // the place on the page it was prepared for (left, top, width, height).
  const QImage& Overlay() const { return FOverlay; }
  const QRect& MapRect() const { return FMapRect; }
  // Whether the overlay covers the whole grid; where it does not, the cells
  // are painted opaque under it.
  bool OverlayCoversGrid() const;

private:
  std::vector<TColor> FCellColors;
  int FCellRows = 0;
  int FCellCols = 0;
  QRect FMapRect;
  QImage FOverlay;
};
