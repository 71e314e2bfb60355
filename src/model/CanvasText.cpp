/*
 * Draws text on a TCanvas in the forms the reports need: a text with one part in a smaller font, a
 * number in scientific notation with a small exponent, and word-wrapped lines in a box that can
 * also just be measured. TextOutScientific formats the number, turns its "E" into " × 10" with
 * ReplaceText and hands the exponent to TextOutIndexed. DrawTextBox breaks the text with WrapText,
 * then either measures the lines or draws them one under the other.
 */
#include "model/CanvasText.h"

#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"

#include <algorithm>
#include <cmath>

// Splits S at each Old and joins the pieces with New; fewer than two pieces means Old was not
// found, so S comes back as it is.
QString ReplaceText(const QString& S, const QString& Old, const QString& New) {
  QStringList pieces;
  SplitToList(S, Old, pieces);
  if (pieces.size() < 2) return S;
  return pieces.join(New);
}

// The part is clamped to the text: for "ABCDE", From 2 and Count 9 give first 1 and count 4, so
// head "A", index "BCDE" and an empty tail. Each part starts where the one before it ends, and an
// empty part adds width 0.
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
  // The font changes only for the middle part and is put back before the tail; a height of 18
  // becomes 18 / 1.8 = 10.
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
  // For "1.23 × 10-3" the separator is at index 4, so p is its 1-based position 5, and p + 5 = 10
  // is the 1-based position of the first character after "10"; up to three exponent characters go
  // into the small font at the same Y.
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
    // A paragraph that fits, and every paragraph without WordBreak, stays one line; an empty
    // paragraph has width 0 and stays as an empty line.
    if (!WordBreak || Canvas->TextWidth(para) <= Width) {
      lines << para;
      continue;
    }
    // Words are split on single spaces, so a run of spaces gives empty words that stay in the
    // line.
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
