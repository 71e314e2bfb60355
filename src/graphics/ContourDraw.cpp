#include "graphics/ContourDraw.h"

#include "graphics/VomkChartTools.h"
#include "graphics/rotatetext.h"
#include "model/SitePlan.h"
#include "platform/core/NumUtils.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

TPoint ToPoint(const QPoint& p) { return {p.x(), p.y()}; }

// A label centred on the segment P1-P2. The angle is taken as the segment
// appears on the device, so that under a mapping with y upwards (the site
// plan) the text still lies along the line; a segment that runs to the left
// is read from its other end, so the text is never upside down.
void LabelAlongSegment(TCanvas* ACanvas, const TPoint& P1, const TPoint& P2, const TCanvasFont& AFont,
                       const QString& Text) {
  const TMapping m = ACanvas->Mapping();
  // +1 when the device's y turns the same way as its x relative to the
  // logical axes, -1 when the mapping flips one of them against the other.
  const double sx = m.ScaleX() < 0 ? -1 : 1, sy = m.ScaleY() < 0 ? -1 : 1;
  // The segment in a frame that looks like the device (x right, y down).
  double dx = (P2.X - P1.X) * sx, dy = (P2.Y - P1.Y) * sy;
  if (dx < 0 || (dx == 0 && dy > 0)) {
    dx = -dx;
    dy = -dy;
  }
  const double len = std::hypot(dx, dy);
  if (len == 0) return;
  const double ux = dx / len, uy = dy / len;  // along the baseline
  const double vx = -uy, vy = ux;             // from the text's top towards its bottom
  ACanvas->SetFont(AFont);
  const double w = ACanvas->TextWidth(Text), h = ACanvas->TextHeight(Text);
  const double mx = (P1.X + P2.X) / 2.0 * sx, my = (P1.Y + P2.Y) / 2.0 * sy;
  const double tx = mx - ux * w / 2 - vx * h / 2, ty = my - uy * w / 2 - vy * h / 2;
  const int angle = RoundCoord(-std::atan2(dy, dx) * 180 / std::numbers::pi);
  TextOutRotated(ACanvas, AFont, RoundCoord(tx * sx), RoundCoord(ty * sy), angle, Text);
}

}  // namespace

void DrawContourSegments(TCanvas* ACanvas, const TContourMap& AMap) {
  if (!ACanvas) return;
  for (const auto& level : AMap.ContourSegments())
    for (const TContourSegment& s : level) {
      ACanvas->MoveTo(RoundCoord(s.P1.X), RoundCoord(s.P1.Y));
      ACanvas->LineTo(RoundCoord(s.P2.X), RoundCoord(s.P2.Y));
    }
}

void DrawContourLine(TCanvas* ACanvas, const TContourLine& ALine) {
  if (!ACanvas || ALine.PtArray().empty()) return;
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenWidth(ALine.Width);
  ACanvas->SetPenColor(ALine.Color);
  std::vector<TPoint> pts;
  pts.reserve(ALine.PtArray().size());
  for (const QPoint& p : ALine.PtArray()) pts.push_back(ToPoint(p));
  ACanvas->Polyline(pts.data(), static_cast<int>(pts.size()));
  if (ALine.ShowLabels) DrawContourLabels(ACanvas, ALine);
}

void DrawContourLabels(TCanvas* ACanvas, const TContourLine& ALine) {
  if (!ACanvas) return;
  const std::vector<QPoint>& pts = ALine.PtArray();
  const TCanvasFont font = ALine.Font.ToCanvasFont();
  ACanvas->SetFont(font);
  ACanvas->SetBrushColor(clWhite);
  ACanvas->SetBrushStyle(ALine.DeleteBackground ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
  const QString text = FormatFloat(ALine.LabelMask, ALine.ZLevel * ALine.LabelFactor);
  double s = 0;
  bool first = true;
  // The last segment of the line never carries a label.
  for (size_t i = 0; i + 2 < pts.size(); ++i) {
    const TPoint a = ToPoint(pts[i]), b = ToPoint(pts[i + 1]);
    s += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
    if ((first && s >= 250) || s >= ALine.LabelDistance) {
      LabelAlongSegment(ACanvas, a, b, font, text);
      first = false;
      s = 0;
    }
  }
}

void DrawContourGrid(TCanvas* ACanvas, const TVomkContourMap& AMap) {
  if (!ACanvas) return;
  for (double y : AMap.Y)
    for (double x : AMap.X) {
      const int cx = RoundCoord(x), cy = RoundCoord(y);
      ACanvas->Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
    }
}

void DrawContourCells(TCanvas* ACanvas, const TVomkContourMap& AMap) {
  if (!ACanvas) return;
  const auto* shaded = dynamic_cast<const TVomkColorShadedContourMap*>(&AMap);
  if (!shaded || !shaded->ShowColors || shaded->OverlayCoversGrid()) return;
  const TVec& X = shaded->X;
  const TVec& Y = shaded->Y;
  const int rows = std::min(shaded->CellRows(), static_cast<int>(Y.size()) - 1);
  const int cols = std::min(shaded->CellCols(), static_cast<int>(X.size()) - 1);
  ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      ACanvas->SetBrushColor(shaded->CellColor(r, c));
      ACanvas->FillRect({RoundCoord(X[c]), RoundCoord(Y[r]), RoundCoord(X[c + 1]), RoundCoord(Y[r + 1])});
    }
}

void DrawContourLines(TCanvas* ACanvas, const TVomkContourMap& AMap) {
  if (!ACanvas || !AMap.ShowContours) return;
  for (const auto& l : AMap.TheLines()) DrawContourLine(ACanvas, *l);
}

void DrawContourMap(TCanvas* ACanvas, const TVomkContourMap& AMap) {
  if (!ACanvas) return;
  DrawContourCells(ACanvas, AMap);
  const auto* shaded = dynamic_cast<const TVomkColorShadedContourMap*>(&AMap);
  if (shaded && shaded->ShowColors && !shaded->Overlay().isNull()) {
    // Drawn through the canvas mapping onto the map rectangle it was
    // prepared for; the picture was handed over bottom row first, so the
    // y-up mapping shows it the right way up.
    const QRect& r = shaded->MapRect();
    ACanvas->DrawImage({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, shaded->Overlay());
  }
  DrawContourLines(ACanvas, AMap);
}

void DrawContourLegend(TCanvas* ACanvas, const TVomkColorShadedContourMap& AMap, const QString& AText,
                       double AFactor) {
  if (!ACanvas || !AMap.ShowColors || AMap.LegendPos == TLegendPos::lpNone) return;
  // The legend is laid out from the grid's extent; a map without grid
  // coordinates has none.
  if (AMap.X.empty() || AMap.Y.empty()) return;
  const double lastX = AMap.X.back(), lastY = AMap.Y.back();
  const int W = RoundCoord(0.6 * lastX);
  const int L = RoundCoord(lastX - W) / 2;
  const int B = AMap.LegendPos == TLegendPos::lpBottom ? 150 : RoundCoord(lastY) - 150;
  const int H = 50;
  const QColor c1 = ColorToQColor(AMap.MinColor), c2 = ColorToQColor(AMap.MaxColor);

  AMap.LineLabelFont.SetCanvasFont(ACanvas);
  auto label = [&](double v) { return FormatFloat(AMap.LineLabelFormat, v); };
  const int th = ACanvas->TextHeight(AText);

  // Frame.
  const int M = ACanvas->TextWidth(label(AMap.ZColorMin)) / 2 + 30 + ACanvas->TextWidth(label(AMap.ZColorMax)) / 2;
  int left = L - M / 2, right = L + W + (M - M / 2);
  if (!AMap.ZColorMinAuto) left -= W / 6;
  if (!AMap.ZColorMaxAuto) right += W / 6;
  ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
  ACanvas->SetBrushColor(clWhite);
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(3);
  ACanvas->Rectangle(left, B - th - 20, right, B + H + th + 20);

  // Bar: one column per unit.
  for (int c = 0; c < W; ++c) {
    auto ch = [&](int a, int b) { return std::clamp(RoundCoord(double(c) * (b - a) / W + a), 0, 255); };
    ACanvas->SetBrushColor(QColorToColor(QColor(ch(c1.red(), c2.red()), ch(c1.green(), c2.green()),
                                                ch(c1.blue(), c2.blue()))));
    ACanvas->FillRect({L + c, B, L + c + 1, B + H});
  }
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  ACanvas->Rectangle(L, B, L + W, B + H);

  // Ticks and value labels below the bar.
  const double mid = AMap.ZColorMin + (AMap.ZColorMax - AMap.ZColorMin) / 2;
  const struct {
    int x;
    double v;
  } ticks[] = {{L, AMap.ZColorMin}, {L + W / 2, mid}, {L + W, AMap.ZColorMax}};
  for (const auto& t : ticks) {
    ACanvas->MoveTo(t.x, B);
    ACanvas->LineTo(t.x, B - 10);
    TextOutAligned(ACanvas, label(AFactor * t.v), t.x, B - 10, taCenter);
  }

  // Threshold boxes where a range end is fixed.
  if (!AMap.ZColorMinAuto) {
    ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
    ACanvas->SetBrushColor(AMap.MinThresColor);
    ACanvas->Rectangle(L - W / 6, B, L, B + H);
    ACanvas->SetBrushStyle(TBrushStyle::bsClear);
    TextOutAligned(ACanvas, QStringLiteral("<"), L - W / 12, B - 10, taCenter);
  }
  if (!AMap.ZColorMaxAuto) {
    ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
    ACanvas->SetBrushColor(AMap.MaxThresColor);
    ACanvas->Rectangle(L + W, B, L + W + W / 6, B + H);
    ACanvas->SetBrushStyle(TBrushStyle::bsClear);
    TextOutAligned(ACanvas, QStringLiteral(">"), L + W + W / 12, B - 10, taCenter);
  }

  // Caption above the bar.
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  TextOutAligned(ACanvas, AText, L + W / 2, B + H + th + 10, taCenter);
}

void InstallSitePlanContourDrawing() {
  TSitePlanContourDrawing d;
  d.DrawCells = [](TCanvas* ACanvas, const TVomkColorShadedContourMap& AMap) { DrawContourCells(ACanvas, AMap); };
  d.DrawLines = [](TCanvas* ACanvas, const TVomkColorShadedContourMap& AMap) { DrawContourLines(ACanvas, AMap); };
  d.DrawLegend = DrawContourLegend;
  SetSitePlanContourDrawing(d);
}
