#include "model/CanvasText.h"

#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"

#include <algorithm>
#include <cmath>

QString ReplaceText(const QString& S, const QString& Old, const QString& New) {
  QStringList pieces;
  SplitToList(S, Old, pieces);
  if (pieces.size() < 2) return S;
  return pieces.join(New);
}

int TextOutIndexed(TCanvas* Canvas, int X, int Y, const QString& Text, int From, int Count, bool Lowered) {
  if (!Canvas) return 0;
  const int n = static_cast<int>(Text.size());
  const int first = std::clamp(From - 1, 0, n);
  const int count = std::clamp(Count, 0, n - first);
  const QString head = Text.left(first);
  const QString index = Text.mid(first, count);
  const QString tail = Text.mid(first + count);

  Canvas->TextOut(X, Y, head);
  const int w1 = head.isEmpty() ? 0 : Canvas->TextWidth(head);

  const TCanvasFont full = Canvas->Font();
  const int drop = Lowered ? Canvas->TextHeight(QStringLiteral("X")) / 2 : 0;
  TCanvasFont small = full;
  small.Height = static_cast<int>(std::nearbyint(full.Height / 1.8));
  Canvas->SetFont(small);
  Canvas->TextOut(X + w1, Y + drop, index);
  const int w2 = index.isEmpty() ? 0 : Canvas->TextWidth(index);
  Canvas->SetFont(full);

  Canvas->TextOut(X + w1 + w2, Y, tail);
  const int w3 = tail.isEmpty() ? 0 : Canvas->TextWidth(tail);
  return w1 + w2 + w3;
}

int TextOutScientific(TCanvas* Canvas, int X, int Y, double Value) {
  // A missing result prints as an empty cell, never as the formatter's "NAN".
  if (!Canvas || !std::isfinite(Value)) return 0;
  static const QString times = QStringLiteral(" \u00D7 10");
  const QString s = ReplaceText(FormatFloat(QStringLiteral("0.00E-0"), Value), QStringLiteral("E"), times);
  const int p = static_cast<int>(s.indexOf(times)) + 1;
  return TextOutIndexed(Canvas, X, Y, s, p + 5, 3, false);
}

QStringList WrapText(TCanvas* Canvas, const QString& Text, int Width, bool WordBreak) {
  QStringList lines;
  if (Text.isEmpty()) return lines;
  QString t = Text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = t.split(QLatin1Char('\n'));
  for (const QString& para : paragraphs) {
    if (!WordBreak || Canvas->TextWidth(para) <= Width) {
      lines << para;
      continue;
    }
    const QStringList words = para.split(QLatin1Char(' '));
    QString line;
    for (const QString& w : words) {
      if (line.isEmpty()) {
        line = w;
        continue;
      }
      const QString longer = line + QLatin1Char(' ') + w;
      if (Canvas->TextWidth(longer) <= Width) {
        line = longer;
      } else {
        lines << line;
        line = w;
      }
    }
    lines << line;
  }
  return lines;
}

int DrawTextBox(TCanvas* Canvas, const QString& Text, TRect& R, unsigned Flags) {
  if (!Canvas) return 0;
  const QStringList lines = WrapText(Canvas, Text, R.Width(), Flags & dtWordBreak);
  const int lh = Canvas->TextHeight(QStringLiteral("Xy"));
  const int height = static_cast<int>(lines.size()) * lh;
  if (Flags & dtCalcRect) {
    int widest = 0;
    for (const QString& l : lines) widest = std::max(widest, Canvas->TextWidth(l));
    R.Bottom = R.Top + height;
    R.Right = std::max(R.Right, R.Left + widest);
    return height;
  }
  int y = R.Top;
  for (const QString& l : lines) {
    int x = R.Left;
    if (Flags & (dtCenter | dtRight)) {
      const int w = Canvas->TextWidth(l);
      x = (Flags & dtCenter) ? R.Left + (R.Width() - w) / 2 : R.Right - w;
    }
    Canvas->TextOut(x, y, l);
    y += lh;
  }
  return height;
}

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
