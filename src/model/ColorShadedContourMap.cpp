#include "model/ColorShadedContourMap.h"

#include "platform/core/Canvas.h"
#include "platform/core/NumUtils.h"
#include "platform/core/VectorState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// First pixel column (or row) whose centre lies after the edge a, as painting
// fills a rectangle without antialiasing: the rectangle from a to b covers the
// pixels FirstPixel(a) .. FirstPixel(b) - 1, so neighbouring cells neither
// overlap nor leave a gap.
int FirstPixel(double a) { return static_cast<int>(std::floor(std::clamp(a, -1e9, 1e9) - 0.5)) + 1; }
}  // namespace

TVomkColorShadedContourMap::TVomkColorShadedContourMap() = default;
TVomkColorShadedContourMap::~TVomkColorShadedContourMap() = default;

double FlatRangeTolerance(double ALow, double AHigh) {
  return 1e-9 * std::max({1.0, std::abs(ALow), std::abs(AHigh)});
}

int TVomkColorShadedContourMap::OverlayAlpha() const {
  return static_cast<int>(std::clamp<double>(std::nearbyint((100.0 - Transparency) * 2.55), 0, 255));
}

TColor TVomkColorShadedContourMap::ValueToColor(double Value) const {
  // A range flat up to rounding (one value spread over the grid) takes the
  // colour at its start, and values within its rounding are inside it: a
  // ratio of ulps would paint the rounding noise.
  const double span = ZColorMax - ZColorMin;
  const double tolerance = FlatRangeTolerance(ZColorMin, ZColorMax);
  const bool flat = IsFlatRange(ZColorMin, ZColorMax);
  const double slack = flat && std::isfinite(tolerance) ? tolerance : 0.0;
  if (!(Value >= ZColorMin - slack)) return MinThresColor;
  if (Value > ZColorMax + slack) return MaxThresColor;
  const double t = flat ? 0.0 : (Value - ZColorMin) / span;
  const QColor c1 = ColorToQColor(MinColor), c2 = ColorToQColor(MaxColor);
  auto ch = [t](int a, int b) { return std::clamp(RoundCoord(a + (b - a) * t), 0, 255); };
  return QColorToColor(QColor(ch(c1.red(), c2.red()), ch(c1.green(), c2.green()), ch(c1.blue(), c2.blue())));
}

void TVomkColorShadedContourMap::CalcCellColors() {
  EnterEngine();
  const int rows = Data.Rows(), cols = Data.Cols();
  if (rows < 2 || cols < 2) {
    // A grid without cells has no colours; those of an earlier grid would
    // paint values it no longer holds.
    FCellColors.clear();
    FCellRows = FCellCols = 0;
    return;
  }
  if (ZColorMinAuto || ZColorMaxAuto) {
    double lo = NaN, hi = NaN;
    for (double v : Data.Values()) {
      if (std::isnan(v)) continue;
      if (!(v >= lo)) lo = v;
      if (!(v <= hi)) hi = v;
    }
    if (ZColorMinAuto) ZColorMin = lo;
    if (ZColorMaxAuto) ZColorMax = hi;
  }
  FCellRows = rows - 1;
  FCellCols = cols - 1;
  FCellColors.resize(static_cast<size_t>(FCellRows) * FCellCols);
  for (int r = 0; r < FCellRows; ++r) {
    const double* a = Data.Row(r);
    const double* b = Data.Row(r + 1);
    for (int c = 0; c < FCellCols; ++c)
      FCellColors[static_cast<size_t>(r) * FCellCols + c] = ValueToColor((a[c] + a[c + 1] + b[c] + b[c + 1]) / 4);
  }
}

void TVomkColorShadedContourMap::BuildContours() {
  TVomkContourMap::BuildContours();
  CalcCellColors();
}

void TVomkColorShadedContourMap::PrepareMap(const QImage* AMapBMP, const QRect& Dest) {
  BuildContours();
  if (!AMapBMP || AMapBMP->isNull()) {
    FOverlay = QImage();
    return;
  }
  FMapRect = Dest;
  // The cells are blended into an opaque copy of the picture, so drawing and
  // printing it needs no alpha. Source-over with the colour's alpha a:
  // out = (colour × a + picture × (255 − a)) / 255 per channel.
  // The overlay's pixels are reused when the picture keeps its size.
  const QImage src = AMapBMP->format() == QImage::Format_RGB32 ? *AMapBMP
                                                                : AMapBMP->convertToFormat(QImage::Format_RGB32);
  if (FOverlay.size() != src.size() || FOverlay.format() != QImage::Format_RGB32)
    FOverlay = QImage(src.size(), QImage::Format_RGB32);
  const int W = FOverlay.width(), H = FOverlay.height();
  for (int y = 0; y < H; ++y)
    std::memcpy(FOverlay.scanLine(y), src.constScanLine(y), static_cast<size_t>(W) * sizeof(QRgb));
  const int nx = static_cast<int>(X.size()), ny = static_cast<int>(Y.size());
  if (Dest.width() == 0 || Dest.height() == 0 || FCellRows <= 0 || FCellCols <= 0) return;
  const int rows = std::min(FCellRows, ny - 1), cols = std::min(FCellCols, nx - 1);
  if (rows <= 0 || cols <= 0) return;
  const double sx = double(W) / Dest.width(), sy = double(H) / Dest.height();
  const uint32_t a = static_cast<uint32_t>(OverlayAlpha()), ia = 255 - a;
  std::vector<int> px(static_cast<size_t>(cols) + 1);
  for (int c = 0; c <= cols; ++c) px[c] = FirstPixel(sx * (X[c] - Dest.left()));
  for (int r = 0; r < rows; ++r) {
    int y0 = FirstPixel(sy * (Y[r] - Dest.top())), y1 = FirstPixel(sy * (Y[r + 1] - Dest.top()));
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, H);
    for (int c = 0; c < cols; ++c) {
      int x0 = px[c], x1 = px[c + 1];
      if (x0 > x1) std::swap(x0, x1);
      x0 = std::max(x0, 0);
      x1 = std::min(x1, W);
      if (x0 >= x1 || y0 >= y1) continue;
      const QColor col = ColorToQColor(CellColor(r, c));
      const uint32_t cr = col.red() * a + 127, cg = col.green() * a + 127, cb = col.blue() * a + 127;
      for (int y = y0; y < y1; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(FOverlay.scanLine(y));
        for (int x = x0; x < x1; ++x) {
          const QRgb p = line[x];
          line[x] = qRgb((cr + qRed(p) * ia) / 255, (cg + qGreen(p) * ia) / 255, (cb + qBlue(p) * ia) / 255);
        }
      }
    }
  }
}

bool TVomkColorShadedContourMap::OverlayCoversGrid() const {
  if (FOverlay.isNull() || X.empty() || Y.empty()) return false;
  return !(FMapRect.left() > 0 || FMapRect.width() < X.back() || FMapRect.top() > 0 || FMapRect.height() < Y.back());
}

void TVomkColorShadedContourMap::WriteData(BinWriter& S) {
  S.WriteInt32(MinThresColor);
  S.WriteInt32(MaxThresColor);
  S.WriteInt32(MinColor);
  S.WriteInt32(MaxColor);
  S.WriteDouble(ZColorMin);
  S.WriteDouble(ZColorMax);
  S.WriteBool(ZColorMinAuto);
  S.WriteBool(ZColorMaxAuto);
  S.WriteInt32(Transparency);
  S.WriteBool(ShowColors);
  S.WriteEnum(static_cast<int>(LegendPos));
  TVomkContourMap::WriteData(S);
}

void TVomkColorShadedContourMap::ReadData(BinReader& S) {
  MinThresColor = S.ReadInt32();
  MaxThresColor = S.ReadInt32();
  MinColor = S.ReadInt32();
  MaxColor = S.ReadInt32();
  ZColorMin = S.ReadDouble();
  ZColorMax = S.ReadDouble();
  ZColorMinAuto = S.ReadBool();
  ZColorMaxAuto = S.ReadBool();
  Transparency = S.ReadInt32();
  ShowColors = S.ReadBool();
  LegendPos = static_cast<TLegendPos>(S.ReadEnum(static_cast<int>(TLegendPos::lpTop)));
  TVomkContourMap::ReadData(S);
  // A stored map has no colours until the owner prepares it again.
  FCellColors.clear();
  FCellRows = FCellCols = 0;
  FOverlay = QImage();
}
