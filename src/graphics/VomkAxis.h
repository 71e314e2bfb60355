#pragma once
// Chart axes: the range, scale and label settings of an axis and the drawing of
// its ticks, grid lines, labels and caption along one edge of a panel. The chart
// says where; lengths are page units (0.1 mm).
#include "model/Streamft.h"
#include "platform/core/Canvas.h"
#include "platform/core/Matrix.h"

#include <QString>
#include <functional>

struct TDblPoint {
  double x = 0;
  double y = 0;
};

enum TLineSlope { lsDontCare, lsPositive, lsNegative };
enum class THorzLabelPos : uint8_t { lpUp, lpdown };
// Formats one label of a vertical axis: (Mask, Depth) -> text.
using TOnGetDepthString = std::function<QString(const QString& Mask, double Depth)>;

// The label format with as many decimals as the tick step AStep needs (two
// significant digits of it, fewer when it is a round number): optional
// decimals ("#") are added or dropped, fixed ones ("0") stay; an exponent
// format stays as it is.
QString LabelMaskForStep(const QString& AMask, double AStep);
// The label format for the ticks AMin + i * AStep, i = 0 .. ACount: the
// decimals the step needs, and more where a tick value needs them (12.5, 14.5
// ... on an axis with a step of 2), each value to a thousandth of the step.
QString LabelMaskForTicks(const QString& AMask, double AMin, double AStep, int ACount);

class TVomkAxis {
public:
  // The most segments a loaded record keeps (a tick every 0.1 mm on a metre).
  static constexpr int MaxSegmentCount = 10000;

  TVomkAxis();
  virtual ~TVomkAxis() = default;

  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  double Min() const { return FMin; }
  void SetMin(double v) { FMin = v; }
  double Max() const { return FMax; }
  void SetMax(double v) { FMax = v; }
  bool MinAuto() const { return FMinAuto; }
  void SetMinAuto(bool v) { FMinAuto = v; }
  bool MaxAuto() const { return FMaxAuto; }
  void SetMaxAuto(bool v) { FMaxAuto = v; }
  int SegmentCount() const { return FSegmentCount; }
  // Values <= 0 are ignored.
  void SetSegmentCount(int v) {
    if (v > 0) FSegmentCount = v;
  }
  int TickLen() const { return FTickLen; }
  void SetTickLen(int v) { FTickLen = v; }
  bool ShowLabels() const { return FShowLabels; }
  void SetShowLabels(bool v) { FShowLabels = v; }
  bool LabelsMinMaxOnly() const { return FLabelsMinMaxOnly; }
  void SetLabelsMinMaxOnly(bool v) { FLabelsMinMaxOnly = v; }
  const QString& LabelFormat() const { return FLabelFormat; }
  void SetLabelFormat(const QString& v) { FLabelFormat = v; }
  TStreamFont& Font() { return FFont; }
  const TStreamFont& Font() const { return FFont; }
  void SetFont(const TStreamFont& v) { FFont = v; }
  bool Log() const { return FLog; }
  // Switching it on repairs a range a logarithmic axis cannot show.
  void SetLog(bool v);
  bool MainGrid() const { return FMainGrid; }
  void SetMainGrid(bool v) { FMainGrid = v; }
  bool MinGrid() const { return FMinGrid; }
  void SetMinGrid(bool v) { FMinGrid = v; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& v) { FCaption = v; }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool v) { FShowCaption = v; }
  TStreamFont& CaptionFont() { return FCaptionFont; }
  const TStreamFont& CaptionFont() const { return FCaptionFont; }
  void SetCaptionFont(const TStreamFont& v) { FCaptionFont = v; }
  bool Invert() const { return FInvert; }
  void SetInvert(bool v) { FInvert = v; }

  // Whether a logarithmic axis has a range it can show (both ends positive, Min < Max).
  bool LogRangeValid() const { return FMin > 0 && FMax > 0 && FMin < FMax && std::isfinite(FMax); }

  // Draws the axis from (X, Y), Length long, with grid lines Width long across
  // the panel; DrawLast: a linear vertical axis draws its last tick.
  virtual void Draw(TCanvas* ACanvas, int X, int Y, int Length, int Width, bool DrawLast) = 0;
  // Length div Accuracy + 1 values spread over the range; nothing for a missing
  // vector or Length or Accuracy <= 0.
  virtual void RangeValues(TVec* TheValues, int Length, int Accuracy) const;

  // The settings record: Visible, Min, Max, MinAuto, MaxAuto, SegmentCount,
  // TickLen, ShowLabels, Log, MinGrid, MainGrid, ShowCaption, Invert,
  // LabelsMinMaxOnly, Font, CaptionFont, Caption, LabelFormat; a horizontal
  // axis appends LabelPos. Reading stores the fields as they are (no setters),
  // except that a segment count below 1 becomes the default, one above
  // MaxSegmentCount that maximum, and the tick length is kept drawable; a
  // damaged record leaves the axis as it was.
  virtual void WriteToStream(BinWriter& S) const;
  virtual void LoadFromStream(BinReader& S) = 0;
  // The record of old chart files: legacy fonts and 8-bit strings.
  virtual void LoadLegacy(BinReader& S) = 0;

protected:
  void ReadFields(BinReader& S, bool Legacy);
  void SanitizeLoaded();

  // Shared start of Draw: false when nothing is to be drawn.
  bool BeginDraw(TCanvas* ACanvas, int Length) const;
  // The label of a decade v of a logarithmic axis in the label format.
  QString DecadeLabel(double v) const;

  bool FVisible = false;
  double FMin = 0;
  double FMax = 10;
  int FSegmentCount = 5;
  int FTickLen = 15;
  bool FShowLabels = false;
  TStreamFont FFont;
  bool FLog = false;
  bool FMinGrid = false;
  bool FMainGrid = false;
  QString FCaption;
  bool FShowCaption = true;
  TStreamFont FCaptionFont;
  bool FInvert = false;
  bool FLabelsMinMaxOnly = false;
  QString FLabelFormat = QStringLiteral("0.#");
  bool FMinAuto = true;
  bool FMaxAuto = true;
};

class TVomkHorzAxis : public TVomkAxis {
public:
  TVomkHorzAxis() = default;
  THorzLabelPos LabelPos() const { return FLabelPos; }
  void SetLabelPos(THorzLabelPos v) { FLabelPos = v; }
  void Draw(TCanvas* ACanvas, int X, int Y, int Length, int Width, bool DrawLast) override;
  void WriteToStream(BinWriter& S) const override;
  void LoadFromStream(BinReader& S) override;
  void LoadLegacy(BinReader& S) override;

protected:
  THorzLabelPos FLabelPos = THorzLabelPos::lpUp;
};

class TVomkVertAxis : public TVomkAxis {
public:
  TVomkVertAxis() = default;
  bool Leftside() const { return FLeftside; }
  void SetLeftside(bool v) { FLeftside = v; }
  const TOnGetDepthString& OnGetDepthString() const { return FOnGetDepthString; }
  void SetOnGetDepthString(TOnGetDepthString v) { FOnGetDepthString = std::move(v); }
  void Draw(TCanvas* ACanvas, int X, int Y, int Length, int Width, bool DrawLast) override;
  // Leftside and OnGetDepthString are not stored and stay as they are.
  void LoadFromStream(BinReader& S) override;
  void LoadLegacy(BinReader& S) override;

protected:
  bool FLeftside = true;
  TOnGetDepthString FOnGetDepthString;
};
