/*
 * Records every drawing call as a TCanvasCall stamped with the pen, brush, font and combined clip
 * in force when it was added, so tests can query the list by op or by text, or print it. Text
 * metrics come from the font height alone, so a layout measures the same on any machine. Clips
 * form a stack: PushClip records its call and then pushes, PopClip pops and then records, and
 * ClipRect intersects whatever is on the stack.
 */
#include "platform/core/RecordingCanvas.h"

#include <QImage>
#include <QStringList>
#include <algorithm>

namespace {
const char* OpName(TCanvasOp op) {
  switch (op) {
    case TCanvasOp::Line: return "Line";
    case TCanvasOp::Polyline: return "Polyline";
    case TCanvasOp::Polygon: return "Polygon";
    case TCanvasOp::Rectangle: return "Rectangle";
    case TCanvasOp::Ellipse: return "Ellipse";
    case TCanvasOp::FillRect: return "FillRect";
    case TCanvasOp::Text: return "Text";
    case TCanvasOp::Image: return "Image";
    case TCanvasOp::PushClip: return "PushClip";
    case TCanvasOp::PopClip: return "PopClip";
  }
  return "?";
}
}  // namespace

QString TCanvasCall::ToString() const {
  QString s = QString::fromLatin1(OpName(Op));
  for (const TPoint& p : Points) s += QStringLiteral(" %1 %2").arg(p.X).arg(p.Y);
  // Text calls append the quoted text, font height and escapement. Line and polyline calls append
  // the pen width and the colour as a zero-padded six-digit hex number.
  if (Op == TCanvasOp::Text) s += QStringLiteral(" \"%1\" h%2 e%3").arg(Text).arg(Font.Height).arg(Font.Escapement);
  if (Op == TCanvasOp::Line || Op == TCanvasOp::Polyline)
    s += QStringLiteral(" pen %1/%2").arg(PenWidth).arg(PenColor, 6, 16, QLatin1Char('0'));
  return s;
}

TRecordingCanvas::TRecordingCanvas(const TDeviceMetrics& metrics) : FMetrics(metrics) {}

std::vector<TCanvasCall> TRecordingCanvas::Calls(TCanvasOp op) const {
  std::vector<TCanvasCall> r;
  for (const TCanvasCall& c : FCalls)
    if (c.Op == op) r.push_back(c);
  return r;
}

QStringList TRecordingCanvas::Texts() const {
  QStringList r;
  for (const TCanvasCall& c : FCalls)
    if (c.Op == TCanvasOp::Text) r << c.Text;
  return r;
}

QString TRecordingCanvas::Dump() const {
  QStringList r;
  for (const TCanvasCall& c : FCalls) r << c.ToString();
  return r.join(QLatin1Char('\n'));
}

TRect TRecordingCanvas::ClipRect() const {
  // Starts from the whole ±MaxCoord range and narrows it by each pushed rectangle, so an empty
  // stack gives the whole range. Disjoint clips leave Left above Right, and this is not
  // normalised.
  TRect r{-MaxCoord, -MaxCoord, MaxCoord, MaxCoord};
  for (const TRect& c : FClips)
    r = {std::max(r.Left, c.Left), std::max(r.Top, c.Top), std::min(r.Right, c.Right), std::min(r.Bottom, c.Bottom)};
  return r;
}

TCanvasCall& TRecordingCanvas::Add(TCanvasOp op, std::vector<TPoint> pts) {
  // Because ClipRect runs before PushClip pushes, a PushClip call stores the clip as it was before
  // the push. A PopClip call stores the outer clip, since it is added after the pop.
  FCalls.push_back(TCanvasCall{op, std::move(pts), QString(), FPenColor, FPenWidth, FPenStyle, FBrushColor,
                               FBrushStyle, FFont, ClipRect(), QSize()});
  return FCalls.back();
}

void TRecordingCanvas::DrawLine(TPoint a, TPoint b) { Add(TCanvasOp::Line, {a, b}); }

void TRecordingCanvas::Polyline(const TPoint* pts, int count) {
  // Fewer than two points records nothing.
  if (count < 2) return;
  Add(TCanvasOp::Polyline, std::vector<TPoint>(pts, pts + count));
}

void TRecordingCanvas::Polygon(const TPoint* pts, int count) {
  if (count < 2) return;
  Add(TCanvasOp::Polygon, std::vector<TPoint>(pts, pts + count));
}

void TRecordingCanvas::Rectangle(int l, int t, int r, int b) { Add(TCanvasOp::Rectangle, {{l, t}, {r, b}}); }

void TRecordingCanvas::Ellipse(int l, int t, int r, int b) { Add(TCanvasOp::Ellipse, {{l, t}, {r, b}}); }

void TRecordingCanvas::FillRect(const TRect& r) {
  Add(TCanvasOp::FillRect, {{r.Left, r.Top}, {r.Right, r.Bottom}});
}

void TRecordingCanvas::TextOut(int x, int y, const QString& text) {
  // Empty text records nothing, so Texts never holds an empty string.
  if (text.isEmpty()) return;
  Add(TCanvasOp::Text, {{x, y}}).Text = text;
}

int TRecordingCanvas::CharHeight(const TCanvasFont& f) {
  // Height -20 gives 20, Height 25 gives 25*4/5 = 20, and Height 0 falls back to 35.
  if (f.Height < 0) return -f.Height;
  if (f.Height > 0) return f.Height * 4 / 5;
  return 35;
}

int TRecordingCanvas::CellHeight(const TCanvasFont& f) {
  if (f.Height > 0) return f.Height;
  const int c = CharHeight(f);
  // Height -20 gives c = 20 and a cell of 25; Height 0 gives 35 + 8 = 43.
  return c + c / 4;
}

int TRecordingCanvas::TextWidth(const QString& text) {
  // The multiplication comes before the halving, so "abcd" at Height -20 gives 4*20/2 = 40.
  return static_cast<int>(text.size()) * CharHeight(FFont) / 2;
}

int TRecordingCanvas::TextHeight(const QString&) { return CellHeight(FFont); }

void TRecordingCanvas::DrawImage(const TRect& r, const QImage& image) {
  Add(TCanvasOp::Image, {{r.Left, r.Top}, {r.Right, r.Bottom}}).ImageSize = image.size();
}

void TRecordingCanvas::PushClip(const TRect& logical) {
  Add(TCanvasOp::PushClip, {{logical.Left, logical.Top}, {logical.Right, logical.Bottom}});
  FClips.push_back(logical);
}

void TRecordingCanvas::PopClip() {
  // A pop on an empty stack is ignored and records no call.
  if (FClips.empty()) return;
  FClips.pop_back();
  Add(TCanvasOp::PopClip, {});
}
