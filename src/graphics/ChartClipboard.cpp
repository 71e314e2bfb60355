/*
 * Renders a chart in 0.1 mm logical units to SVG bytes or to a raster image, and offers both, with
 * optional text, as clipboard data. It also formats a matrix as tab-separated text and paints the
 * project's map into an image whose y axis points up.
 */
#include "graphics/ChartClipboard.h"

#include "graphics/VomkChart.h"
#include "model/ProjectObj.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>

namespace {

// The chart on a painter whose device has the resolution given in ACanvas's
// metrics: logical units are 0.1 mm.
void DrawChartOn(TVomkChart& AChart, TCanvas* ACanvas) {
  TVomkChart::MapModeMM10(ACanvas);
  AChart.Draw(ACanvas);
  // The chart's after-draw hook, when set, paints over the finished chart on the same canvas.
  if (AChart.AfterDrawChart()) AChart.AfterDrawChart()(&AChart, ACanvas);
}

}  // namespace

QByteArray ChartSvg(TVomkChart& AChart) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  // Chart sizes are in 0.1 mm; a size below 1 still gives a picture 1 unit across.
  const int w = std::max(1, AChart.ChartWidth()), h = std::max(1, AChart.ChartHeight());
  QSvgGenerator g;
  g.setOutputDevice(&out);
  g.setResolution(254);  // dots per inch: one dot is 0.1 mm
  g.setSize(QSize(w, h));
  g.setViewBox(QRect(0, 0, w, h));
  g.setTitle(QStringLiteral("VomkChart"));
  g.setDescription(QCoreApplication::applicationName());
  {
    // The painter lives only in this block, because its end finishes painting before the buffer is
    // read.
    QPainter p(&g);
    TQPainterCanvas c(&p, TDeviceMetrics::FromDpi(254, 254));
    DrawChartOn(AChart, &c);
  }
  return out.data();
}

QImage ChartImage(TVomkChart& AChart, int ADpi) {
  ADpi = std::clamp(ADpi, 1, 2400);
  // k is pixels per 0.1 mm: at 300 dpi a chart 1600 units (160 mm) wide gives ceil(1600 * 300 /
  // 254) = 1890 pixels.
  const double k = ADpi / 254.0;
  const int w = std::max(1, RoundCoord(std::ceil(AChart.ChartWidth() * k)));
  const int h = std::max(1, RoundCoord(std::ceil(AChart.ChartHeight() * k)));
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  // Dots per metre from dots per inch: 300 / 0.0254 gives 11811.
  const int dpm = RoundCoord(ADpi / 0.0254);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  {
    QPainter p(&img);
    TQPainterCanvas c(&p, TDeviceMetrics::FromDpi(ADpi, ADpi));
    DrawChartOn(AChart, &c);
  }
  return img;
}

std::unique_ptr<QMimeData> ChartMimeData(TVomkChart& AChart, const QString& AText) {
  auto d = std::make_unique<QMimeData>();
  if (!AText.isEmpty()) d->setText(AText);
  d->setData(QString::fromLatin1(SvgMimeType), ChartSvg(AChart));
  // Offered both as SVG and as an image, so a target that cannot take one can take the other.
  d->setImageData(ChartImage(AChart));
  return d;
}

QString MatrixText(const TMtx& AMatrix) {
  QString s;
  for (int i = 0; i < AMatrix.Rows(); ++i) {
    for (int j = 0; j < AMatrix.Cols(); ++j) {
      if (j > 0) s += QLatin1Char('\t');
      s += FloatToStrG(AMatrix(i, j));
    }
    // Each row, the last one included, ends with CR LF.
    s += QStringLiteral("\r\n");
  }
  return s;
}

QImage MapBitmap(TProject& AProject) {
  const int w = AProject.MapWidth, h = AProject.MapHeight;
  // The area is bounded so a damaged size cannot ask for a huge picture.
  if (w <= 0 || h <= 0 || qint64(w) * h > 100'000'000) return {};
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  // 254 dpi gives 10000 dots per metre, so one pixel is 0.1 mm.
  const int dpm = RoundCoord(254 / 0.0254);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  QPainter p(&img);
  // y points up: logical (0, h) is the top-left pixel.
  p.setWorldTransform(QTransform(1, 0, 0, -1, 0, h));
  AProject.DrawMap(&p);
  return img;
}
