/*
 * Each icon asks the desktop theme first and falls back to a picture drawn with QPainter into 16-
 * and 32-pixel pixmaps.
 */
#include "platform/ui/CommandIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Drawn at two sizes so that tool bar and menu both get a sharp picture.
QIcon Drawn(void (*ADraw)(QPainter&)) {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing functions work in a 32-unit square, which this scales by one half at 16 pixels.
    p.scale(size / 32.0, size / 32.0);
    ADraw(p);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

void DrawPage(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(90, 90, 90), 1.5));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(QPen(QColor(150, 150, 150), 1.2));
  // Text lines are drawn every 4 units from 5 below the top, kept 3 units inside the sides and the
  // bottom.
  for (double y = r.top() + 5; y < r.bottom() - 3; y += 4) p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void DrawPrinter(QPainter& p) {
  DrawPage(p, QRectF(9, 2.5, 14, 12));                       // paper going in
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(QColor(170, 175, 185));
  p.drawRoundedRect(QRectF(3, 12.5, 26, 11), 2.5, 2.5);      // body
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8, 20.5, 16, 9));                        // paper coming out
  p.setBrush(QColor(80, 170, 80));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(25, 16.5), 1.5, 1.5);                // power light
}

void DrawCopy(QPainter& p) {
  DrawPage(p, QRectF(4.5, 3.5, 16, 20));
  // The second page is drawn last, so it covers the lower right of the first.
  DrawPage(p, QRectF(11.5, 8.5, 16, 20));
}
}  // namespace

// The drawn fallback is built even when the theme has the icon.
QIcon PrintCommandIcon() { return QIcon::fromTheme(QStringLiteral("document-print"), Drawn(DrawPrinter)); }
QIcon CopyCommandIcon() { return QIcon::fromTheme(QStringLiteral("edit-copy"), Drawn(DrawCopy)); }
