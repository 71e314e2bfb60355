#include "graphics/ReportCellText.h"

#include <algorithm>
#include <cmath>

int CharHeightOf(const TCanvasFont& f) {
  if (f.Height < 0) return -f.Height;
  if (f.Height > 0) return std::max(1, f.Height * 4 / 5);
  return 35;
}

TCanvasFont WithCharHeight(const TCanvasFont& AFont, int AChar) {
  TCanvasFont f = AFont;
  if (AFont.Height > 0)
    f.Height = std::max(1, static_cast<int>(std::lround(double(AFont.Height) * AChar / CharHeightOf(AFont))));
  else
    f.Height = -AChar;
  return f;
}

namespace {
bool AllWithin(TCanvas* Canvas, const QStringList& ALines, int AWidth) {
  for (const QString& l : ALines)
    if (Canvas->TextWidth(l) > AWidth) return false;
  return true;
}

// The lines with every one wider than AWidth broken between characters.
QStringList BrokenInside(TCanvas* Canvas, const QStringList& ALines, int AWidth) {
  QStringList out;
  for (QString l : ALines) {
    while (l.size() > 1 && Canvas->TextWidth(l) > AWidth) {
      qsizetype n = 1;
      while (n + 1 < l.size() && Canvas->TextWidth(l.left(n + 1)) <= AWidth) ++n;
      out << l.left(n);
      l = l.mid(n);
      // A blank at the break belongs to neither line.
      if (l.startsWith(QLatin1Char(' '))) l = l.mid(1);
    }
    out << l;
  }
  return out;
}

// The lines of AText broken at blanks as evenly as the same number of lines
// allows: the narrowest width that still takes the text on ALines' count,
// so that no last word stands alone on its line.
QStringList Balanced(TCanvas* Canvas, const QString& AText, const QStringList& ALines, int AWidth) {
  if (ALines.size() < 2) return ALines;
  QStringList best = ALines;
  int lo = 1, hi = AWidth;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const QStringList l = WrapText(Canvas, AText, mid, true);
    if (l.size() == ALines.size() && AllWithin(Canvas, l, mid)) {
      best = l;
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return best;
}

// AText cut with "..." to AWidth.
QString CutToWidth(TCanvas* Canvas, const QString& AText, int AWidth) {
  const QString dots = QStringLiteral("...");
  if (Canvas->TextWidth(AText) <= AWidth) return AText;
  qsizetype n = AText.size();
  while (n > 0 && Canvas->TextWidth(AText.left(n) + dots) > AWidth) --n;
  return AText.left(n) + dots;
}
}  // namespace

TCellText FitCellText(TCanvas* Canvas, const QString& AText, int AWidth, int AHeight, int AMinCharHeight) {
  TCellText r;
  if (!Canvas) return r;
  const TCanvasFont given = Canvas->Font();
  r.Font = given;
  r.LineHeight = Canvas->TextHeight(QStringLiteral("Xy"));
  if (AText.isEmpty()) return r;
  const int width = std::max(AWidth, 1);
  const int top = CharHeightOf(given);
  const int least = std::min(std::max(AMinCharHeight, 1), top);
  auto fits = [&](const QStringList& ALines, int ALineHeight) {
    return static_cast<int>(ALines.size()) * ALineHeight <= AHeight;
  };
  for (int c = top; c >= least; --c) {
    r.Font = c == top ? given : WithCharHeight(given, c);
    Canvas->SetFont(r.Font);
    r.LineHeight = Canvas->TextHeight(QStringLiteral("Xy"));
    r.Lines = WrapText(Canvas, AText, width, true);
    if (AllWithin(Canvas, r.Lines, width) && fits(r.Lines, r.LineHeight)) {
      r.Lines = Balanced(Canvas, AText, r.Lines, width);
      Canvas->SetFont(given);
      return r;
    }
  }
  // The smallest type: words too long for the cell are broken inside.
  r.Lines = BrokenInside(Canvas, r.Lines, width);
  if (!fits(r.Lines, r.LineHeight)) {
    // As many lines as the cell holds; the last one tells that more follows.
    const qsizetype room = std::max(1, AHeight / std::max(r.LineHeight, 1));
    const QString rest = QStringList(r.Lines.mid(room - 1)).join(QLatin1Char(' '));
    r.Lines.resize(room);
    r.Lines.last() = CutToWidth(Canvas, rest, width);
    r.Whole = r.Lines.last() == rest;
  }
  Canvas->SetFont(given);
  return r;
}

TCellText DrawCellText(TCanvas* Canvas, const QString& AText, const TRect& ACell, int ATextTop, unsigned AFlags,
                       int AMinCharHeight) {
  if (!Canvas) return {};
  const TCellText t = FitCellText(Canvas, AText, ACell.Width(), ACell.Height(), AMinCharHeight);
  if (t.Lines.isEmpty()) return t;
  const TCanvasFont given = Canvas->Font();
  // What fits as it is stands where a plain text would, moved up only as far
  // as it would run out of the cell at the bottom.
  const int height = static_cast<int>(t.Lines.size()) * t.LineHeight;
  const bool asGiven = t.Whole && t.Font == given;
  int y = ATextTop;
  if (asGiven || !(AFlags & dtVCenter))
    y = std::max(std::min(y, ACell.Bottom - height), std::min(ACell.Top, y));
  else
    y = ACell.Top + (ACell.Height() - height) / 2;
  Canvas->SetFont(t.Font);
  for (const QString& l : t.Lines) {
    int x = ACell.Left;
    if (AFlags & (dtCenter | dtRight)) {
      const int w = Canvas->TextWidth(l);
      x = (AFlags & dtCenter) ? ACell.Left + (ACell.Width() - w) / 2 : ACell.Right - w;
    }
    Canvas->TextOut(x, y, l);
    y += t.LineHeight;
  }
  Canvas->SetFont(given);
  return t;
}
