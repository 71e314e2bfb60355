/*
 * These tests check how a colour-shaded contour map turns grid values into cell colours and a
 * picture overlay. ValueToColor blends between MinColor and MaxColor over ZColorMin..ZColorMax and
 * uses the threshold colours outside that range. BuildContours sets the range from the grid unless
 * the auto flags are off, and colours each cell by the mean of its four corners. PrepareMap blends
 * those cells into an opaque copy of a picture, with an alpha taken from Transparency. A map
 * written and read back has no cells and no overlay.
 */
#include "ContourTestUtil.h"
#include "model/ColorShadedContourMap.h"
#include "platform/core/NumUtils.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Converts to QColor so that colours built from RGB triples and from TColor constants compare
// alike.
QColor C(TColor c) { return ColorToQColor(c); }

}  // namespace

TEST(ColorShading, ValueToColorBlendsInsideTheRangeAndThresholdsOutside) {
  TVomkColorShadedContourMap m;
  m.MinColor = clBlack;
  m.MaxColor = clWhite;
  m.MinThresColor = clRed;
  m.MaxThresColor = clGreen;
  m.ZColorMin = 0;
  m.ZColorMax = 10;
  const struct {
    double v;
    QColor want;
  } cases[] = {
      {2.5, QColor(64, 64, 64)},     // 63.75
      {5, QColor(128, 128, 128)},    // 127.5 rounds to even
      {0, C(clBlack)},               // exactly at the start: MinColor
      {10, C(clWhite)},              // exactly at the end: MaxColor
      {-0.001, C(clRed)},
      {10.001, C(clGreen)},
      {NaN, C(clRed)},
  };
  // Both range ends are inclusive and take MinColor and MaxColor; a NaN falls to MinThresColor.
  for (const auto& c : cases) EXPECT_EQ(C(m.ValueToColor(c.v)), c.want) << c.v;
  // 1.5 × 255 / 10 = 38.25 and 7.5 × 255 / 10 = 191.25; halves go to even.
  m.MaxColor = QColorToColor(QColor(255, 1, 3));
  // At 5 the channels sit at 127.5, 0.5 and 1.5, which round to the even 128, 0 and 2.
  EXPECT_EQ(C(m.ValueToColor(5)), QColor(128, 0, 2));
}

TEST(ColorShading, FlatGridTakesTheStartColour) {
  TVomkColorShadedContourMap m;
  m.MinColor = QColorToColor(QColor(10, 20, 30));
  m.MaxColor = clWhite;
  FillGrid(m, 3, 3, [](int, int) { return 4.0; });
  m.BuildContours();
  // A 3 × 3 grid of one value gives an empty range and 2 × 2 cells. Every cell takes MinColor.
  EXPECT_EQ(m.ZColorMin, 4);
  EXPECT_EQ(m.ZColorMax, 4);
  ASSERT_EQ(m.CellRows(), 2);
  ASSERT_EQ(m.CellCols(), 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(C(m.CellColor(r, c)), QColor(10, 20, 30));
  // Flat up to rounding (one value spread over the grid): still one colour,
  // no cell past a threshold by an ulp.
  m.MinThresColor = clRed;
  m.MaxThresColor = clGreen;
  FillGrid(m, 3, 3, [](int i, int j) { return 2.1 * (1 + ((i * 3 + j) % 3) * 2e-16); });
  m.BuildContours();
  // The values differ by a few ulps, so the range is not empty. Every cell still gets MinColor and
  // none a threshold colour.
  ASSERT_LT(m.ZColorMin, m.ZColorMax);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(C(m.CellColor(r, c)), QColor(10, 20, 30)) << r << ' ' << c;
}

TEST(ColorShading, CellColoursFromTheMeanOfTheirCorners) {
  TVomkColorShadedContourMap m;
  m.MinColor = clBlack;
  m.MaxColor = clWhite;
  FillGrid(m, 3, 2, [](int i, int j) { return i * 2.0 + j * 6.0; });  // 0 2 4 / 6 8 10
  m.BuildContours();
  EXPECT_EQ(m.ZColorMin, 0);
  EXPECT_EQ(m.ZColorMax, 10);
  ASSERT_EQ(m.CellRows(), 1);
  ASSERT_EQ(m.CellCols(), 2);
  // FillGrid's first index runs across a row. Corners 0, 2, 6 and 8 average 4, and 4 / 10 × 255
  // gives 102; corners 2, 4, 8 and 10 average 6, giving 153.
  EXPECT_EQ(C(m.CellColor(0, 0)), QColor(102, 102, 102));  // mean 4
  EXPECT_EQ(C(m.CellColor(0, 1)), QColor(153, 153, 153));  // mean 6
  // Fixed range ends are kept.
  m.ZColorMinAuto = m.ZColorMaxAuto = false;
  m.ZColorMin = 5;
  m.ZColorMax = 6;
  m.MinThresColor = clRed;
  m.BuildContours();
  // With the range fixed at 5..6, the mean 4 lies below it and takes MinThresColor. The mean 6
  // equals ZColorMax and takes MaxColor.
  EXPECT_EQ(C(m.CellColor(0, 0)), C(clRed));
  EXPECT_EQ(C(m.CellColor(0, 1)), C(clWhite));
}

TEST(ColorShading, TransparencyGivesTheOverlayAlpha) {
  const struct {
    int t, alpha;
  } cases[] = {{60, 102}, {0, 255}, {100, 0}, {50, 127}, {-20, 255}, {300, 0}, {INT32_MIN, 255}};
  for (const auto& c : cases) {
    TVomkColorShadedContourMap m;
    m.Transparency = c.t;
    EXPECT_EQ(m.OverlayAlpha(), c.alpha) << c.t;
  }
}

// The overlay blends every cell into an opaque copy of the picture as
// source-over painting of the cell colour with the overlay's alpha would.
TEST(ColorShading, OverlayBlendsLikeSourceOverPainting) {
  TVomkColorShadedContourMap m;
  m.MinColor = QColorToColor(QColor(0, 200, 40));
  m.MaxColor = QColorToColor(QColor(250, 10, 90));
  FillGrid(m, 5, 4, [](int i, int j) { return std::sin(i * 0.9) + j * 0.4; });
  QImage picture(123, 77, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
  // The grid (0..40 × 0..30) lies on the page rectangle (-5, -3, 50 × 36).
  const QRect dest(-5, -3, 50, 36);
  for (int t : {0, 35, 60, 100}) {
    m.Transparency = t;
    m.PrepareMap(&picture, dest);
    const QImage& o = m.Overlay();
    ASSERT_EQ(o.size(), picture.size());
    EXPECT_FALSE(o.hasAlphaChannel());
    QImage ref = picture.convertToFormat(QImage::Format_RGB32);
    {
      QPainter p(&ref);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.setRenderHint(QPainter::Antialiasing, false);
      // sx and sy scale page units to picture pixels: 123 / 50 across and 77 / 36 down. A cell
      // edge at page x therefore lands at sx × (x + 5).
      const double sx = double(picture.width()) / dest.width(), sy = double(picture.height()) / dest.height();
      for (int r = 0; r < m.CellRows(); ++r)
        for (int c = 0; c < m.CellCols(); ++c) {
          QColor col = C(m.CellColor(r, c));
          col.setAlpha(m.OverlayAlpha());
          const double x0 = sx * (m.X[c] - dest.left()), y0 = sy * (m.Y[r] - dest.top());
          p.fillRect(QRectF(x0, y0, sx * (m.X[c + 1] - dest.left()) - x0, sy * (m.Y[r + 1] - dest.top()) - y0), col);
        }
    }
    int worst = 0;
    for (int y = 0; y < o.height(); ++y)
      for (int x = 0; x < o.width(); ++x) {
        const QRgb a = o.pixel(x, y), b = ref.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    // Rounding of cell edges and blending may differ by one per channel.
    EXPECT_LE(worst, 1) << "transparency " << t;
  }
  // Outside the grid the picture is untouched; without a picture there is no overlay.
  m.Transparency = 0;
  m.PrepareMap(&picture, QRect(0, 0, 100, 100));
  // Pixel 120 maps to a page x of about 97.6, beyond the grid's right edge at 40, so it keeps the
  // picture's colour. Pixel (2, 2) lies in the grid and, fully opaque at transparency 0, changes.
  EXPECT_EQ(m.Overlay().pixel(120, 75), picture.pixel(120, 75));
  EXPECT_NE(m.Overlay().pixel(2, 2), picture.pixel(2, 2));
  EXPECT_TRUE(m.OverlayCoversGrid());
  m.PrepareMap(&picture, QRect(10, 0, 100, 100));
  // A destination starting at x 10 leaves the grid's strip from 0 to 10 outside the picture.
  EXPECT_FALSE(m.OverlayCoversGrid());
  m.PrepareMap(nullptr, QRect(0, 0, 2, 2));
  EXPECT_TRUE(m.Overlay().isNull());
  EXPECT_FALSE(m.OverlayCoversGrid());
}

TEST(ColorShading, StoredMapReadsBackWithoutColours) {
  TVomkColorShadedContourMap m;
  FillGrid(m, 3, 3, [](int i, int) { return double(i); });
  m.BuildContours();
  ASSERT_EQ(m.CellRows(), 2);
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  BinWriter w(&b);
  m.WriteData(w);
  b.seek(0);
  BinReader r(&b);
  m.ReadData(r);
  // Reading back leaves no cells and no overlay.
  EXPECT_EQ(m.CellRows(), 0);
  EXPECT_TRUE(m.Overlay().isNull());
}
