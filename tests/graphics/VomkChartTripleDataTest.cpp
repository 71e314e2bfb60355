// The three-panel chart of the analysis page with a measured test: the
// laboratory sand-box test (temperatures, constant flow, heating power) drawn
// in its three panels, probed by pixel. With DWQ_SCREENSHOT_DIR set the picture
// is saved there as triple_chart.png for a look.
#include "graphics/VomkChart.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTextStream>

namespace {

// Rows of time [h], inlet and return [°C], flow [m³/h] and power [W].
TMtx SandBox() {
  QFile f(TestDataPath(QStringLiteral("sandbox_beier_2011.txt")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QTextStream in(&f);
  std::vector<std::array<double, 5>> rows;
  while (!in.atEnd()) {
    const QStringList cells = in.readLine().split(QLatin1Char('\t'));
    if (cells.size() < 4) continue;
    // 0.197 kg/s of water are about 0.71 m³/h.
    rows.push_back({cells[0].toDouble() / 3600, cells[1].toDouble(), cells[2].toDouble(), 0.71,
                    cells[3].toDouble() * 1056});
  }
  TMtx m(static_cast<int>(rows.size()), 5);
  for (int i = 0; i < m.Rows(); ++i)
    for (int k = 0; k < 5; ++k) m(i, k) = rows[i][k];
  return m;
}

// Pixels of a colour in a band of rows inside the plot's columns (the
// labels' smoothed text beside it has all shades of gray).
int CountColour(const QImage& img, QColor c, int top, int bottom) {
  int n = 0;
  for (int y = std::max(0, top); y < std::min(img.height(), bottom); ++y)
    for (int x = 260 * 378 / 1000 + 2; x < 2340 * 378 / 1000 - 2; ++x) n += QColor(img.pixel(x, y)) == c;
  return n;
}

}  // namespace

TEST(TripleChartData, MeasuredSeriesLandInTheirPanels) {
  const TMtx m = SandBox();
  ASSERT_GT(m.Rows(), 2800);
  TVomkChartTriple chart;
  chart.SetScreenMetrics(TDeviceMetrics::FromDpi(96, 96));
  chart.SetChartWidth(2600);
  chart.SetChartHeight(1800);
  chart.SetMarginLeft(260);
  chart.SetMarginRight(260);
  chart.SetMarginTop(160);
  chart.SetMarginBottom(260);  // plot 2080 x 1380
  chart.SetQDiagram(true);
  chart.SetPowerDiagram(true);
  chart.SetPowerRatio(0.2);
  chart.SetSplitRatio(0.6);  // main 828, Q 276, power 276
  for (TVomkHorzAxis* a : {chart.TopAxis(), chart.BottomAxis()}) {
    a->SetMin(0);
    a->SetMax(55);
    a->SetSegmentCount(11);
    a->SetMainGrid(true);
    a->SetLabelFormat(QStringLiteral("0"));
  }
  chart.TopAxis()->SetShowLabels(false);
  chart.BottomAxis()->SetCaption(QStringLiteral("Zeit [h]"));
  TVomkVertAxis* left = chart.LeftAxis();
  left->SetInvert(true);
  left->SetMin(20);
  left->SetMax(40);
  left->SetSegmentCount(4);
  left->SetMainGrid(true);
  left->SetLabelFormat(QStringLiteral("0"));
  left->SetCaption(QStringLiteral("Temperatur [°C]"));
  TVomkVertAxis* q = chart.QAxis();
  q->SetMin(0);
  q->SetMax(1);
  q->SetSegmentCount(2);
  q->SetCaption(QStringLiteral("Durchfluss [m³/h]"));
  TVomkVertAxis* p = chart.PowerAxis();
  p->SetMin(0);
  p->SetMax(1500);
  p->SetSegmentCount(3);
  p->SetLabelFormat(QStringLiteral("0"));
  p->SetCaption(QStringLiteral("Leistung [W]"));
  chart.SetLegendVisible(true);
  chart.SetLegendCols(4);
  TVerticalLine* v = chart.VertLine();
  v->SetVisible(true);
  v->SetColor(clGreen);
  v->SetXValue(10);
  v->SetOnGetYMin([] { return 24.0; });
  v->SetOnGetYMax([] { return 36.0; });

  const TPointerStyle inlet(clRed, 4, msCircle), outlet(clBlue, 4, msRectangle), flow(clTeal, 0, msLineOnly),
      power(clMaroon, 0, msLineOnly);
  const TLegendItem legend[] = {{QStringLiteral("Vorlauf"), &inlet},
                                {QStringLiteral("Rücklauf"), &outlet},
                                {QStringLiteral("Durchfluss"), &flow},
                                {QStringLiteral("Leistung"), &power}};
  chart.SetAfterDrawChart([&](QObject*, TCanvas* c) {
    const int last = m.Rows() - 1;
    // Every twentieth row marked, all rows joined.
    chart.DrawData(c, &m, 0, 1, 0, last, chart.TopAxis(), left, false, dlLine, 4, msCircle, 0, clRed, clRed, false,
                   clWhite, false);
    chart.DrawData(c, &m, 0, 2, 0, last, chart.TopAxis(), left, false, dlLine, 4, msRectangle, 0, clBlue, clBlue,
                   false, clWhite, false);
    TMtx marks(last / 20 + 1, 3);
    for (int i = 0; i < marks.Rows(); ++i)
      for (int k = 0; k < 3; ++k) marks(i, k) = m(i * 20, k);
    chart.DrawData(c, &marks, 0, 1, 0, marks.Rows() - 1, chart.TopAxis(), left, true, dlNone, 1, msCircle, 8,
                   clRed, clRed, false, clWhite, false);
    chart.DrawData(c, &marks, 0, 2, 0, marks.Rows() - 1, chart.TopAxis(), left, true, dlNone, 1, msRectangle, 8,
                   clBlue, clBlue, false, clWhite, false);
    chart.DrawData(c, &m, 0, 3, 0, last, chart.TopAxis(), q, false, dlHistogram, 4, msCircle, 0, clTeal, clTeal,
                   true, clAqua, false);
    chart.DrawData(c, &m, 0, 4, 0, last, chart.TopAxis(), p, false, dlHistogram, 2, msCircle, 0, clMaroon, clMaroon,
                   true, clSilver, false);
    chart.DrawLegend(c, legend, true, 4);
  });
  chart.Invalidate();
  const QImage img = chart.PaintBox()->grab().toImage();
  if (const QByteArray dir = qgetenv("DWQ_SCREENSHOT_DIR"); !dir.isEmpty())
    img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/triple_chart.png"));

  // Panel bands in pixels (1000 units are 378 pixels).
  auto px = [](int units) { return units * 378 / 1000; };
  const int mainTop = px(160), qTop = px(160 + 828), powerTop = px(160 + 828 + 276), plotBottom = px(1540);
  EXPECT_GT(CountColour(img, Qt::red, mainTop, qTop), 500);
  EXPECT_GT(CountColour(img, Qt::blue, mainTop, qTop), 500);
  for (int y = qTop + 2; y < plotBottom; ++y)  // clipped to the main panel
    EXPECT_EQ(CountColour(img, Qt::red, y, y + 1), 0) << y;
  EXPECT_GT(CountColour(img, QColor(0, 255, 255), qTop, powerTop), 10000);       // flow filled in its panel
  EXPECT_EQ(CountColour(img, QColor(0, 255, 255), mainTop, qTop - 2), 0);
  EXPECT_GT(CountColour(img, QColor(192, 192, 192), powerTop, plotBottom), 10000);  // power filled
  EXPECT_EQ(CountColour(img, QColor(192, 192, 192), mainTop, powerTop - 2), 0);
  EXPECT_GT(CountColour(img, QColor(0, 128, 0), mainTop, qTop), 50);  // the vertical line at 10 h
}
