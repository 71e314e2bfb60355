// Dense noisy series drawn at what the device can show give the same picture as
// drawing every point, through a scaled painter at several zooms and in an SVG,
// and the SVG of seven 40,000-row series stays small.
#include "graphics/VomkChart.h"
#include "platform/core/QPainterCanvas.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <gtest/gtest.h>
#include <random>

namespace {

// Draws every point as it is given: polylines go out in pieces too short to be
// thinned and each repeated figure is drawn on its own, placed as the canvas
// places every figure. The reference picture.
class TEveryPointCanvas : public TCanvas {
public:
  explicit TEveryPointCanvas(TQPainterCanvas* inner) : FInner(inner) {}
  void SetMapping(const TMapping& m) override { FInner->SetMapping(m); }
  TMapping Mapping() const override { return FInner->Mapping(); }
  TDeviceMetrics Metrics() const override { return FInner->Metrics(); }
  void Polyline(const TPoint* pts, int count) override {
    Sync();
    for (int i = 0; i + 1 < count; i += 31) FInner->Polyline(pts + i, std::min(32, count - i));
  }
  void Polygon(const TPoint* pts, int count) override { Sync(), FInner->Polygon(pts, count); }
  void Rectangle(int l, int t, int r, int b) override { Sync(), FInner->Rectangle(l, t, r, b); }
  void Ellipse(int l, int t, int r, int b) override { Sync(), FInner->Ellipse(l, t, r, b); }
  void FillRect(const TRect& r) override { Sync(), FInner->FillRect(r); }
  void TextOut(int x, int y, const QString& text) override { Sync(), FInner->TextOut(x, y, text); }
  int TextWidth(const QString& text) override { return Sync(), FInner->TextWidth(text); }
  int TextHeight(const QString& text) override { return Sync(), FInner->TextHeight(text); }
  void DrawImage(const TRect& r, const QImage& image) override { FInner->DrawImage(r, image); }
  void DrawRepeated(std::span<const TPoint> Points, int Reach, const TFigure& Figure) override {
    Sync();
    for (const TPoint& p : Points) FInner->DrawRepeated({&p, 1}, Reach, Figure);
  }
  void PushClip(const TRect& logical) override { FInner->PushClip(logical); }
  void PopClip() override { FInner->PopClip(); }

protected:
  void DrawLine(TPoint a, TPoint b) override {
    Sync();
    FInner->MoveTo(a.X, a.Y);
    FInner->LineTo(b.X, b.Y);
  }

private:
  void Sync() {
    FInner->SetPenColor(PenColor());
    FInner->SetPenWidth(PenWidth());
    FInner->SetPenStyle(PenStyle());
    FInner->SetBrushColor(BrushColor());
    FInner->SetBrushStyle(BrushStyle());
    FInner->SetFont(Font());
  }
  TQPainterCanvas* FInner;
};

// Rows of a 120-hour test with seven series that jump from sample to sample by
// up to 3 % of the 10..40 axis, as flow and power loggers give them.
TMtx NoisySeries(int rows, int series) {
  std::mt19937 gen(4711);
  std::uniform_real_distribution<double> noise(-0.9, 0.9);
  TMtx m(rows, series + 1);
  for (int i = 0; i < rows; ++i) {
    const double t = 120.0 * i / rows;
    m(i, 0) = t;
    for (int k = 1; k <= series; ++k) m(i, k) = 12 + 3 * k + 2 * std::log1p(t) + noise(gen);
  }
  return m;
}

struct TDenseChart {
  TDenseChart() {
    // 300 x 200 mm with a 15 mm margin all round.
    chart.SetChartWidth(3000);
    chart.SetChartHeight(2000);
    for (auto set : {&TVomkChart::SetMarginLeft, &TVomkChart::SetMarginRight, &TVomkChart::SetMarginTop,
                     &TVomkChart::SetMarginBottom})
      (chart.*set)(150);
    chart.TopAxis()->SetMin(0);
    chart.TopAxis()->SetMax(120);
    chart.LeftAxis()->SetInvert(true);
    chart.LeftAxis()->SetMin(10);
    chart.LeftAxis()->SetMax(40);
  }
  // The series with lines 0.3 mm wide and markers of every kind, in 0.1 mm.
  void Draw(TCanvas* c, const TMtx& m) {
    static const TColor colors[] = {clRed, clBlue, clGreen, clFuchsia, clNavy, clOlive, clTeal};
    c->SetMapping({});
    for (int k = 1; k < m.Cols(); ++k)
      chart.DrawData(c, &m, 0, k, 0, m.Rows() - 1, chart.TopAxis(), chart.LeftAxis(), true, dlLine, 3,
                     static_cast<TMarkerShape>(k % 7), 6, colors[(k - 1) % 7], colors[(k - 1) % 7], false, clWhite,
                     false);
  }
  TVomkChart chart;
};

// The share of pixels that differ between two pictures of one size by more
// than ATolerance in a colour channel.
double DifferentShare(const QImage& a, const QImage& b, int ATolerance = 0) {
  EXPECT_EQ(a.size(), b.size());
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  qint64 differ = 0;
  for (int r = 0; r < x.height(); ++r) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
    const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
    for (int c = 0; c < x.width(); ++c)
      differ += std::abs(qRed(p[c]) - qRed(q[c])) > ATolerance || std::abs(qGreen(p[c]) - qGreen(q[c])) > ATolerance ||
                std::abs(qBlue(p[c]) - qBlue(q[c])) > ATolerance;
  }
  return double(differ) / (qint64(x.width()) * x.height());
}

// Black where something was drawn with at least half its colour, white
// elsewhere (smoothed rims fade out).
QImage Silhouette(const QImage& a) {
  QImage x = a.convertToFormat(QImage::Format_RGB32);
  for (int r = 0; r < x.height(); ++r) {
    QRgb* p = reinterpret_cast<QRgb*>(x.scanLine(r));
    for (int c = 0; c < x.width(); ++c) p[c] = std::min({qRed(p[c]), qGreen(p[c]), qBlue(p[c])}) > 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  }
  return x;
}

// The share of pixels that anything was drawn on.
double InkedShare(const QImage& a) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  qint64 inked = 0;
  for (int r = 0; r < x.height(); ++r) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
    for (int c = 0; c < x.width(); ++c) inked += p[c] != qRgb(255, 255, 255);
  }
  return double(inked) / (qint64(x.width()) * x.height());
}

}  // namespace

TEST(ChartDenseSeries, ScaledPainterShowsWhatEveryPointShows) {
  // Four dense series over the plot's width: several points to a pixel.
  const TMtx m = NoisySeries(20000, 4);
  for (int zoom : {40, 100}) {
    SCOPED_TRACE(zoom);
    const double k = zoom / 100.0 * 96 / 254;
    TDenseChart d;
    QImage thinned(int(3000 * k), int(2000 * k), QImage::Format_RGB32), every = thinned;
    for (QImage* img : {&thinned, &every}) {
      img->fill(Qt::white);
      QPainter p(img);
      p.scale(k, k);
      TQPainterCanvas c(&p, TDeviceMetrics::FromDpi(254, 254));
      if (img == &every) {
        TEveryPointCanvas e(&c);
        d.Draw(&e, m);
      } else {
        d.Draw(&c, m);
      }
    }
    EXPECT_GT(InkedShare(every), 0.15);  // the series fill much of the plot
    EXPECT_LT(DifferentShare(thinned, every), 0.005);
  }
}

TEST(ChartDenseSeries, SvgShowsWhatEveryPointShowsAndStaysSmall) {
  // A picture of 0.1 mm units, as the chart copy writes it.
  auto svg = [](const TMtx& m, bool everyPoint) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QSvgGenerator g;
    g.setOutputDevice(&out);
    g.setResolution(254);
    g.setSize(QSize(3000, 2000));
    g.setViewBox(QRect(0, 0, 3000, 2000));
    {
      TDenseChart d;
      QPainter p(&g);
      TQPainterCanvas c(&p);
      if (everyPoint) {
        TEveryPointCanvas e(&c);
        d.Draw(&e, m);
      } else {
        d.Draw(&c, m);
      }
    }
    return out.data();
  };
  auto render = [](const QByteArray& data) {
    QImage img(1200, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    QSvgRenderer r(data);
    QPainter p(&img);
    r.render(&p);
    return img;
  };
  const TMtx few = NoisySeries(8000, 3);
  const QImage thinned = render(svg(few, false)), every = render(svg(few, true));
  EXPECT_GT(InkedShare(every), 0.1);
  // Many markers go into the file as one picture of 0.1 mm pixels, where a
  // hairline stays 0.1 mm wide, while the renderer draws a hairline one of its
  // own pixels wide: the shading inside the band of markers differs, what the
  // series cover does not.
  EXPECT_LT(DifferentShare(Silhouette(thinned), Silhouette(every)), 0.005);

  const QByteArray full = svg(NoisySeries(40000, 7), false);
  EXPECT_LE(full.size(), 5 * 1024 * 1024);
}
