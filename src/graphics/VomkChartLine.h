#pragma once
// The two lines a chart draws above its axes: the straight fit line
// y' = A x' + B in the display space of its axes (logarithms on logarithmic
// axes), and the vertical line x = XValue whose ends come from callbacks.
#include "graphics/VomkAxis.h"

#include <functional>

using TDblFunction = std::function<double()>;

class TVomkLine {
public:
  TVomkLine(TVomkHorzAxis* XAxis = nullptr, TVomkVertAxis* YAxis = nullptr) : FXAxis(XAxis), FYAxis(YAxis) {}
  virtual ~TVomkLine() = default;

  double A() const { return FA; }
  // Honours LineSlope: lsPositive keeps only values > 0, lsNegative only < 0.
  void SetA(double v);
  double B() const { return FB; }
  void SetB(double v) { FB = v; }
  int Width() const { return FWidth; }
  void SetWidth(int v) { FWidth = v; }
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  TVomkHorzAxis* XAxis() const { return FXAxis; }
  void SetXAxis(TVomkHorzAxis* v) { FXAxis = v; }
  TVomkVertAxis* YAxis() const { return FYAxis; }
  void SetYAxis(TVomkVertAxis* v) { FYAxis = v; }
  bool Dragging() const { return FDragging; }
  void SetDragging(bool v) { FDragging = v; }
  bool Rotating() const { return FRotating; }
  void SetRotating(bool v) { FRotating = v; }
  TLineSlope LineSlope() const { return FLineSlope; }
  void SetLineSlope(TLineSlope v) { FLineSlope = v; }

  // A * AX + B, in display space.
  virtual double LineValue(double AX) const { return FA * AX + FB; }
  // Where the line enters (GetLeft) and leaves (GetRight) the axes' box; false
  // when it misses that side or an axis is missing.
  virtual bool GetLeft(TDblPoint& P) const;
  virtual bool GetRight(TDblPoint& P) const;

protected:
  bool GetEnd(TDblPoint& P, bool Left) const;

  double FA = 1;
  double FB = 0;
  int FWidth = 2;
  TColor FColor = clBlack;
  bool FVisible = false;
  TVomkHorzAxis* FXAxis;
  TVomkVertAxis* FYAxis;
  bool FDragging = false;
  bool FRotating = false;
  TLineSlope FLineSlope = lsDontCare;
};

class TVerticalLine : public TVomkLine {
public:
  using TVomkLine::TVomkLine;

  double XValue() const { return FXValue; }
  void SetXValue(double v) { FXValue = v; }
  const TDblFunction& OnGetYMin() const { return FOnGetYMin; }
  void SetOnGetYMin(TDblFunction f) { FOnGetYMin = std::move(f); }
  const TDblFunction& OnGetYMax() const { return FOnGetYMax; }
  void SetOnGetYMax(TDblFunction f) { FOnGetYMax = std::move(f); }
  // The callbacks' results, or 0 and 1 without callbacks.
  double YMin() const { return FOnGetYMin ? FOnGetYMin() : 0; }
  double YMax() const { return FOnGetYMax ? FOnGetYMax() : 1; }

private:
  double FXValue = 0;
  TDblFunction FOnGetYMin;
  TDblFunction FOnGetYMax;
};
