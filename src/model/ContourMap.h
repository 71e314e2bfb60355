#pragma once
// Contour maps: a rectangular grid of values turned into isolines, one set of
// polylines per level, drawn with a pen and labelled with the level's value
// along the line. Grid coordinates are page coordinates (0.1 mm) that the
// owner has mapped from the site.
//
// Contouring splits each grid cell into four triangles around its centre;
// within a triangle a level crossing is a straight segment. The segments of a
// level are then chained into polylines by their exactly equal end points.
// The maps and lines are drawn by graphics/ContourDraw.
#include "model/StreamClasses.h"
#include "model/Streamft.h"
#include "platform/core/Colors.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/Matrix.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QImage;

struct TContourPoint {
  double X = 0;
  double Y = 0;
  TContourPoint() = default;
  TContourPoint(double AX, double AY) : X(AX), Y(AY) {}
  bool operator==(const TContourPoint& o) const { return X == o.X && Y == o.Y; }
};

struct TContourSegment {
  TContourPoint P1, P2;
  TContourSegment() = default;
  TContourSegment(double AX, double AY, double AX2, double AY2) : P1(AX, AY), P2(AX2, AY2) {}
};

// The case table of the triangle pass, indexed by the signs (+1, 0, -1) of a
// triangle's three vertices.
using TCastArray = std::array<int32_t, 27>;

// One isoline: the segments of its level until they are chained, then the
// chained points.
class TContourLine : public TObject {
  DWQ_CLASS(TContourLine)
public:
  TContourLine();

  double ZLevel = 0;
  int Width = 1;
  TColor Color = clBlack;
  bool ShowLabels = false;
  int LabelDistance = 50;
  QString LabelMask;
  TStreamFont Font;
  bool DeleteBackground = false;
  double LabelFactor = 1.0;

  // The chained points, in order, and the same rounded to integers as drawn.
  const std::vector<TContourPoint>& Points() const { return FPoints; }
  const std::vector<QPoint>& PtArray() const { return FPtArray; }
  // Segments not yet chained.
  const std::vector<TContourSegment>& Segments() const { return FSegments; }

  virtual void AddSegment(double AX, double AY, double AX2, double AY2);
  // Chains the segments into the point list: starting from the first
  // segment, the first remaining segment (in list order) that touches an end
  // is joined, until none does. The segments left over move to a new line
  // (in reverse order), which is returned; null when none are left.
  virtual std::unique_ptr<TContourLine> MakePolyline();

  // Sets the points (and PtArray) directly.
  void SetPoints(std::vector<TContourPoint> APoints);

private:
  friend class TVomkContourMap;
  void MakePtArray();
  std::vector<TContourSegment> FSegments;
  std::vector<TContourPoint> FPoints;
  std::vector<QPoint> FPtArray;
};

// Grid, levels and the grid export; draws the raw contour segments.
class TContourMap : public TObject {
  DWQ_CLASS(TContourMap)
public:
  TContourMap();
  ~TContourMap() override = default;

  // Grid values: row index = y index, column index = x index (Y count × X count).
  TMtx Data;
  // Coordinates of the grid rows and columns, and the levels in ascending order.
  TVec Y;
  TVec X;
  TVec Z;

  // Record: X count, Y count (Int32 each).
  virtual void WriteData(BinWriter& S);
  virtual void ReadData(BinReader& S);
  // The grid as text lines "x<TAB>y<TAB>value" (map coordinates in AUnitMap,
  // values in AUnitWL), grid row by grid row. A grid whose Data is not
  // Y count × X count is refused with a message and nothing is written.
  virtual void SaveToFile(TConvType AUnitMap, TConvType AUnitWL, const QString& AFilename, double XOffset,
                          double YOffset, double MapScale);
  virtual void SaveToStrings(TConvType AUnitMap, TConvType AUnitWL, QStringList& TheStrings, double XOffset,
                             double YOffset, double MapScale);

  // The segments of the contouring pass per level, in the order it makes them.
  std::vector<std::vector<TContourSegment>> ContourSegments() const;

  // Whether Data has Y count rows and X count columns; reports the mismatch
  // (message) when Report is set.
  bool GridMatches(bool Report) const;
  static const TCastArray& CaseTable();

  // Largest X or Y count a record may give.
  static constexpr int MaxGridCount = 10000;

protected:
  // The contouring pass: calls Emit(level index, x1, y1, x2, y2) for every
  // segment, cells from the last row pair down and levels ascending.
  template <class F>
  void ContourPass(F&& Emit) const;
};

enum class TLegendPos : uint8_t { lpNone, lpBottom, lpTop };

// What the values of a contour grid are: lengths in metres (shown in a length
// unit), thermal conductivities (shown as they are), or none left to show.
enum class TContourValues : uint8_t { cvLengths, cvConductivity, cvNone };

// Collects the segments per level, chains them into lines and owns their styles.
class TVomkContourMap : public TContourMap {
  DWQ_CLASS(TVomkContourMap)
public:
  TVomkContourMap();
  ~TVomkContourMap() override;

  bool ZAutoMin = true;
  int LineLabelDist = 500;
  bool LineLabels = true;
  bool ZAutoDist = true;
  bool ZAutoMax = true;
  int LineWidth = 3;
  QString LineLabelFormat = QStringLiteral("##0.0#");
  TColor LineColor = clBlue;
  TStreamFont LineLabelFont;
  double ZDist = 0;
  double ZMin = 0;
  double ZMax = 0;
  bool ShowContours = false;
  bool AxisLabels = false;
  bool LineLabelDeleteBackground = true;

  // What the grid's values are and the length unit they are shown in. The
  // owner sets both, with the label factor, when it fills the grid, so that
  // the legend, the labels and the exports read the values as they are. Not
  // stored with the map.
  TContourValues ValueKind = TContourValues::cvLengths;
  TConvType ValueUnit = ctMeter;

  double LabelFactor() const { return FLabelFactor; }
  // Stores the factor and passes it to every line.
  virtual void SetLabelFactor(double Value);

  // The contour lines (owned): one per level in level order, then the further
  // pieces of levels with several separate lines.
  const std::vector<std::unique_ptr<TContourLine>>& TheLines() const { return FTheLines; }
  int LineCount() const { return static_cast<int>(FTheLines.size()); }
  TContourLine* Line(int i) const { return FTheLines.at(static_cast<size_t>(i)).get(); }

  // Recomputes the lines from X, Y, Data and Z.
  virtual void BuildContours();
  // Rebuilds the lines; the picture and its place serve the colour overlay.
  virtual void PrepareMap(const QImage* AMapBMP, const QRect& Dest);
  void WriteData(BinWriter& S) override;
  void ReadData(BinReader& S) override;

protected:
  std::vector<std::unique_ptr<TContourLine>> FTheLines;
  double FLabelFactor = 1.0;
};
