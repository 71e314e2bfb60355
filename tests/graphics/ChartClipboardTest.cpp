// What the copy command puts on the clipboard, made without a window: the
// chart as an SVG of its true size in millimetres with a 300-dpi picture, a
// matrix as tab-separated text, the site plan on white with y pointing up.
#include "graphics/ChartClipboard.h"
#include "graphics/VomkChart.h"
#include "model/ProjectObj.h"

#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The value of an attribute of the SVG's root element.
QString SvgAttribute(const QByteArray& svg, const QString& name) {
  const QRegularExpression re(QStringLiteral("<svg[^>]*\\s%1=\"([^\"]*)\"").arg(name));
  return re.match(QString::fromUtf8(svg)).captured(1);
}

// A project whose map is a filled square at the plan's origin.
class TSquareMapProject : public TProject {
public:
  void DrawMap(QPainter* p) override { p->fillRect(QRect(0, 0, 100, 100), Qt::black); }
};

}  // namespace

TEST(ChartClipboard, SvgHasTheChartsSizeInMillimetresAndPictureIs300Dpi) {
  const struct {
    int Width, Height;  // 0.1 mm
    const char *Mm, *MmHigh;
    int Pixels, PixelsHigh;
  } cases[] = {
      {1500, 1000, "150", "100", 1772, 1182},
      {4233, 2646, "423.3", "264.6", 5000, 3126},
      {10, 10, "1", "1", 12, 12},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Width);
    TVomkChart chart;
    chart.SetChartWidth(k.Width);
    chart.SetChartHeight(k.Height);
    bool series = false;
    chart.SetAfterDrawChart([&](QObject*, TCanvas*) { series = true; });
    const QByteArray svg = ChartSvg(chart);
    EXPECT_EQ(SvgAttribute(svg, "width"), QString::fromLatin1(k.Mm) + "mm");
    EXPECT_EQ(SvgAttribute(svg, "height"), QString::fromLatin1(k.MmHigh) + "mm");
    EXPECT_EQ(SvgAttribute(svg, "viewBox"), QStringLiteral("0 0 %1 %2").arg(k.Width).arg(k.Height));
    EXPECT_TRUE(series);  // the page's series are drawn after the frame
    const QImage png = ChartImage(chart);
    EXPECT_EQ(png.size(), QSize(k.Pixels, k.PixelsHigh));
    EXPECT_EQ(png.dotsPerMeterX(), 11811);
    EXPECT_EQ(png.pixel(0, 0), qRgb(255, 255, 255));
  }
}

TEST(ChartClipboard, OneEntryHoldsTheVectorThePictureAndTextOnlyWhenGiven) {
  TVomkChart chart;
  chart.SetChartWidth(800);
  chart.SetChartHeight(500);
  for (const QString& text : {QString(), QStringLiteral("1\t2\r\n")}) {
    const std::unique_ptr<QMimeData> d = ChartMimeData(chart, text);
    EXPECT_TRUE(d->hasFormat(SvgMimeType));
    EXPECT_TRUE(d->hasImage());
    EXPECT_EQ(d->hasText(), !text.isEmpty());
    EXPECT_EQ(d->text(), text);
  }
}

TEST(ChartClipboard, MatrixTextSeparatesByTabEndsRowsWithCrLfAndLeavesNaNEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TMtx m(2, 4);
  const double rows[2][4] = {{2.5, 10, 2.4e6, 0.1}, {nan, 20.25, 2300000, 1e-7}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) m(i, j) = rows[i][j];
  EXPECT_EQ(MatrixText(m), "2.5\t10\t2400000\t0.1\r\n\t20.25\t2300000\t1E-7\r\n");
  EXPECT_EQ(MatrixText(TMtx(0, 4)), "");
}

TEST(ChartClipboard, SitePlanIsDrawnOnWhiteWithTheYAxisUp) {
  TSquareMapProject p;
  p.MapWidth = 400;
  p.MapHeight = 300;
  const QImage map = MapBitmap(p);
  ASSERT_EQ(map.size(), QSize(400, 300));
  EXPECT_EQ(map.pixel(50, 250), qRgb(0, 0, 0));  // the origin's square at the bottom left
  EXPECT_EQ(map.pixel(50, 50), qRgb(255, 255, 255));
  EXPECT_EQ(map.pixel(399, 0), qRgb(255, 255, 255));
  p.MapWidth = 0;
  EXPECT_TRUE(MapBitmap(p).isNull());
}
