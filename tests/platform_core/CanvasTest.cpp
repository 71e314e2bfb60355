#include "platform/core/QPainterCanvas.h"
#include "platform/core/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <limits>

namespace {

QImage WhiteImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// Bounding box of the dark pixels.
QRect Ink(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Dark(img, x, y)) r |= QRect(x, y, 1, 1);
  return r;
}

// 0.1 mm units on a 96 dpi image: 1000 units are 378 pixels.
TMapping PageMapping(int flipY = 1) { return {{0, 0}, {1000, 1000 * flipY}, {0, 0}, {378, 378}}; }

TCanvasFont TestFont(int height, int escapement = 0) {
  TCanvasFont f;
  f.Name = QStringLiteral("Liberation Sans");
  f.Height = height;
  f.Escapement = escapement;
  return f;
}

}  // namespace

TEST(Canvas, RoundCoordRoundsHalvesToEvenAndNeverConvertsNaN) {
  struct {
    double v;
    int r;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {112.5, 112}, {0.49, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), MaxCoord},
               {-1e300, -MaxCoord}};
  for (const auto& c : cases) EXPECT_EQ(RoundCoord(c.v), c.r) << c.v;
}

TEST(Canvas, MappingConvertsBothWays) {
  TRecordingCanvas c;
  c.SetMapping({{100, 50}, {1000, 1000}, {10, 20}, {378, 378}});
  EXPECT_EQ(c.LogicalToDevice({1100, 50}), (TPoint{388, 20}));
  EXPECT_EQ(c.DeviceToLogical({388, 20}), (TPoint{1100, 50}));
  EXPECT_EQ(c.DeviceToLogical({10 + 189, 20}), (TPoint{600, 50}));
}

TEST(Canvas, OneUnitPenIsVisibleAtScreenScale) {
  QImage img = WhiteImage(400, 400);
  {
    QPainter p(&img);
    TQPainterCanvas c(&p);
    c.SetMapping(PageMapping());
    c.SetPenWidth(1);
    c.MoveTo(100, 500);
    c.LineTo(900, 500);  // 0.38 px wide if scaled naively
    c.MoveTo(500, 100);
    c.LineTo(500, 900);
  }
  int dark = 0;
  for (int y = 185; y <= 193; ++y) dark += Dark(img, 120, y);
  EXPECT_EQ(dark, 1);  // exactly one device pixel
  dark = 0;
  for (int x = 185; x <= 193; ++x) dark += Dark(img, x, 120);
  EXPECT_EQ(dark, 1);
}

TEST(Canvas, WidePensScaleWithTheMapping) {
  QImage img = WhiteImage(400, 400);
  {
    QPainter p(&img);
    TQPainterCanvas c(&p);
    c.SetMapping(PageMapping());
    c.SetPenWidth(20);  // 2 mm = 7.6 px
    c.MoveTo(100, 500);
    c.LineTo(900, 500);
  }
  int dark = 0;
  for (int y = 170; y <= 210; ++y) dark += Dark(img, 200, y);
  EXPECT_NEAR(dark, 8, 1);
}

TEST(Canvas, RectanglesLeaveOutTheirRightAndBottomEdges) {
  QImage img = WhiteImage(60, 40);
  {
    QPainter p(&img);
    TQPainterCanvas c(&p);
    c.SetPenColor(clBlack);
    c.SetBrushColor(clRed);
    c.Rectangle(10, 10, 20, 20);
    c.SetBrushColor(clBlue);
    c.FillRect({30, 10, 40, 20});
  }
  EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(Qt::black));
  EXPECT_EQ(QColor(img.pixel(19, 19)), QColor(Qt::black));
  EXPECT_EQ(QColor(img.pixel(15, 15)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(20, 20)), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(20, 15)), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(39, 19)), QColor(Qt::blue));
  EXPECT_EQ(QColor(img.pixel(40, 19)), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(39, 20)), QColor(Qt::white));
}

// A painter that the caller set up already (moved, or turned y-up like the
// site plan) keeps its transform once under the canvas's rectangles.
TEST(Canvas, RectanglesFollowThePaintersOwnTransform) {
  const struct {
    const char* what;
    QTransform base;
    QPoint inside, outside;
  } cases[] = {
      {"moved", QTransform::fromTranslate(5, 3), {16, 14}, {27, 24}},
      {"y upwards", QTransform(1, 0, 0, -1, 0, 40), {15, 25}, {15, 15}},
  };
  for (const auto& c : cases) {
    QImage img = WhiteImage(60, 40);
    {
      QPainter p(&img);
      p.setWorldTransform(c.base);
      TQPainterCanvas canvas(&p);
      canvas.SetBrushColor(clRed);
      canvas.SetPenStyle(TPenStyle::psClear);
      canvas.Rectangle(10, 10, 20, 20);
      canvas.SetBrushColor(clBlue);
      canvas.FillRect({30, 10, 40, 20});
    }
    const QPoint redAt = c.base.map(QPoint(15, 15)), blueAt = c.base.map(QPoint(35, 15));
    EXPECT_EQ(QColor(img.pixel(redAt)), QColor(Qt::red)) << c.what;
    EXPECT_EQ(QColor(img.pixel(blueAt)), QColor(Qt::blue)) << c.what;
    EXPECT_EQ(QColor(img.pixel(c.inside)), QColor(Qt::red)) << c.what;
    EXPECT_EQ(QColor(img.pixel(c.outside)), QColor(Qt::white)) << c.what;
  }
}

TEST(Canvas, ClipHoldsAndTheCallersClipSurvives) {
  QImage img = WhiteImage(100, 100);
  {
    QPainter p(&img);
    p.setClipRect(QRect(0, 0, 50, 100));  // the caller's own clip
    TQPainterCanvas c(&p);
    c.SetBrushColor(clRed);
    c.PushClip({0, 0, 100, 30});
    c.FillRect({0, 0, 100, 100});
    c.PopClip();
    c.SetBrushColor(clBlue);
    c.PushClip({0, 60, 100, 100});
    c.FillRect({0, 0, 100, 100});
    c.PopClip();
    EXPECT_TRUE(p.hasClipping());
    EXPECT_EQ(p.clipBoundingRect().toRect(), QRect(0, 0, 50, 100));
  }
  EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(10, 29)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(10, 30)), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(10, 70)), QColor(Qt::blue));
  EXPECT_EQ(QColor(img.pixel(60, 10)), QColor(Qt::white));  // outside the caller's clip
  EXPECT_EQ(QColor(img.pixel(60, 70)), QColor(Qt::white));
}

TEST(Canvas, TextHangsFromItsTopLeftCorner) {
  QImage img = WhiteImage(200, 100);
  {
    QPainter p(&img);
    TQPainterCanvas c(&p);
    c.SetBrushStyle(TBrushStyle::bsClear);
    c.SetFont(TestFont(-30));
    c.TextOut(20, 20, QStringLiteral("HHH"));
    EXPECT_NEAR(c.TextHeight(QStringLiteral("Xy")), 34, 1);  // cell height of Liberation Sans at 30 px
  }
  const QRect ink = Ink(img);
  EXPECT_GE(ink.top(), 20);
  EXPECT_LE(ink.top(), 28);   // the capital's top sits below the internal leading
  EXPECT_LE(ink.bottom(), 20 + 30);
  EXPECT_NEAR(ink.left(), 22, 3);
}

TEST(Canvas, VerticalTextReadsUpward) {
  QImage img = WhiteImage(200, 300);
  {
    QPainter p(&img);
    TQPainterCanvas c(&p);
    c.SetBrushStyle(TBrushStyle::bsClear);
    c.SetFont(TestFont(-30, 900));
    c.TextOut(100, 250, QStringLiteral("TTTT"));
  }
  const QRect ink = Ink(img);
  // Turned counter-clockwise about the reference point: the text runs up from
  // y = 250 and its top faces left, so the ink lies right of x = 100.
  EXPECT_GE(ink.left(), 100);
  EXPECT_LE(ink.right(), 100 + 36);
  EXPECT_LE(ink.bottom(), 250);
  EXPECT_LT(ink.top(), 250 - 60);
  // The bars of the T's are on the text's top, now its left side.
  int left = 0, right = 0;
  for (int y = ink.top(); y <= ink.bottom(); ++y) {
    left += Dark(img, ink.left() + 1, y);
    right += Dark(img, ink.right() - 1, y);
  }
  EXPECT_GT(left, 2 * right);
}

TEST(Canvas, TextStaysUprightUnderAYUpMapping) {
  QImage img = WhiteImage(400, 400);
  {
    QPainter p(&img);
    TQPainterCanvas c(&p);
    // y grows upward: logical (0, 0) is the bottom-left corner of the image.
    c.SetMapping({{0, 0}, {1000, 1000}, {0, 378}, {378, -378}});
    c.SetBrushStyle(TBrushStyle::bsClear);
    c.SetFont(TestFont(-100));
    c.TextOut(100, 600, QStringLiteral("TTT"));  // device (38, 151)
  }
  const QRect ink = Ink(img);
  EXPECT_GE(ink.top(), 151);  // hangs below its corner on the device
  EXPECT_LE(ink.top(), 151 + 12);
  EXPECT_NEAR(ink.left(), 38, 4);
  int top = 0, bottom = 0;
  for (int x = ink.left(); x <= ink.right(); ++x) {
    top += Dark(img, x, ink.top() + 1);
    bottom += Dark(img, x, ink.bottom() - 1);
  }
  EXPECT_GT(top, 2 * bottom);  // bars on top: not mirrored
}

TEST(Canvas, RecordingCanvasLogsCallsWithFixedMetrics) {
  TRecordingCanvas c;
  c.SetFont(TestFont(-28));
  EXPECT_EQ(c.TextHeight(QStringLiteral("Xy")), 35);
  EXPECT_EQ(c.TextWidth(QStringLiteral("12,5")), 56);
  c.SetFont(TestFont(40));
  EXPECT_EQ(c.TextHeight(QStringLiteral("Xy")), 40);
  EXPECT_EQ(c.TextWidth(QStringLiteral("ab")), 32);

  c.SetPenWidth(3);
  c.MoveTo(1, 2);
  c.LineTo(3, 4);
  EXPECT_EQ(c.PenPos(), (TPoint{3, 4}));
  c.PushClip({0, 0, 100, 100});
  c.PushClip({50, -10, 200, 80});
  EXPECT_EQ(c.ClipRect(), (TRect{50, 0, 100, 80}));
  c.TextOut(5, 6, QStringLiteral("a"));
  c.PopClip();
  c.PopClip();
  c.PopClip();  // unbalanced pops are ignored
  EXPECT_EQ(c.ClipDepth(), 0);
  ASSERT_EQ(c.Calls(TCanvasOp::Line).size(), 1u);
  EXPECT_EQ(c.Calls(TCanvasOp::Line)[0].ToString(), QStringLiteral("Line 1 2 3 4 pen 3/000000"));
  EXPECT_EQ(c.Calls(TCanvasOp::Text)[0].Clip, (TRect{50, 0, 100, 80}));
  EXPECT_EQ(c.Calls(TCanvasOp::PopClip).size(), 2u);
}

TEST(Canvas, RepeatedFiguresAreCopiesOfOneDrawing) {
  // A filled square and a circle drawn at three points each, once directly and
  // once copied; the copies sit within a pixel of the direct drawing, keep the
  // clip, and leave the state the figure set.
  auto figure = [](TCanvas* c, int x, int y) {
    c->SetPenColor(clBlack);
    c->SetBrushColor(clRed);
    c->Rectangle(x - 20, y - 20, x + 20, y + 20);
    c->SetBrushColor(clBlue);
    c->Ellipse(x - 10, y - 10, x + 10, y + 10);
  };
  const std::vector<TPoint> pts{{200, 200}, {600, 200}, {1000, 2000}, {600, 200}};
  QImage direct = WhiteImage(300, 300), copied = WhiteImage(300, 300);
  for (QImage* img : {&direct, &copied}) {
    QPainter p(img);
    TQPainterCanvas c(&p);
    c.SetMapping(PageMapping());
    c.PushClip({0, 0, 1000, 500});
    if (img == &direct)
      for (const TPoint& q : pts) figure(&c, q.X, q.Y);
    else
      c.DrawRepeated(pts, 22, figure);
    c.PopClip();
    EXPECT_EQ(c.BrushColor(), clBlue);
  }
  EXPECT_EQ(QColor(copied.pixel(76, 76)), QColor(Qt::blue));   // the middle of (200, 200)
  EXPECT_EQ(QColor(copied.pixel(70, 70)), QColor(Qt::red));
  EXPECT_EQ(QColor(copied.pixel(227, 76)), QColor(Qt::blue));
  EXPECT_EQ(QColor(copied.pixel(60, 60)), QColor(Qt::white));
  EXPECT_EQ(Ink(copied).adjusted(-1, -1, 1, 1).contains(Ink(direct)), true);
  EXPECT_LE(std::abs(Ink(copied).width() - Ink(direct).width()), 1);
  // The recording canvas records the figure at every point.
  TRecordingCanvas r;
  r.DrawRepeated(pts, 22, figure);
  EXPECT_EQ(r.Calls(TCanvasOp::Rectangle).size(), 4u);
}
