#pragma once
#include <QImage>
#include <QPainter>
#include <QString>

// A small drawing as the window makes all the time: an image filled, a text
// and a line. On x86-64 Qt's drawing code (the fill, the line) leaves the upper
// halves of the AVX registers in use, the state the window's engine calls
// start from.
inline void DrawAsTheWindowDoes() {
  QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.drawText(20, 40, QStringLiteral("ΔT 1,23 K"));
  p.drawLine(10, 10, 300, 180);
}
