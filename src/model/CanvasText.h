#pragma once
// Text output shared by the report pages and the analysis texts: a number in
// scientific form with a raised exponent, a text with a smaller (raised or
// lowered) part, replacing a separator and a word-wrapped text box on a canvas.
#include "platform/core/Canvas.h"

#include <QString>
#include <QStringList>

// Every occurrence of Old in S replaced by New (case-sensitive); S unchanged
// when Old does not occur.
QString ReplaceText(const QString& S, const QString& Old, const QString& New);

// Draws Text at (X, Y) with the Count characters from position From (1-based)
// in a font of Round(h / 1.8) of the canvas font's height h, raised to the
// text's top, or lowered by half the height of "X" when Lowered. Returns the
// width of the whole text. The canvas font is restored afterwards.
int TextOutIndexed(TCanvas* Canvas, int X, int Y, const QString& Text, int From, int Count, bool Lowered);

// Value as "1.23 × 10" with the exponent raised ("0.00E-0" in the current
// locale); returns its width. A missing value (NaN or infinite) draws nothing
// and returns 0.
int TextOutScientific(TCanvas* Canvas, int X, int Y, double Value);

// Flags of DrawTextBox, after the classic multi-line text call.
enum TDrawTextFlags : unsigned {
  dtLeft = 0x0,
  dtCenter = 0x1,
  dtRight = 0x2,
  dtVCenter = 0x4,
  dtWordBreak = 0x10,
  dtCalcRect = 0x400,
};

// The lines of Text broken at line ends and, with WordBreak, before the word
// that would pass Width (a single word wider than Width keeps its own line).
QStringList WrapText(TCanvas* Canvas, const QString& Text, int Width, bool WordBreak);
// Draws Text into R, one line under the other with the canvas font's line
// height, aligned by the flags; nothing is clipped. With dtCalcRect nothing is
// drawn: R's bottom becomes R.Top + the height of the lines (0 for an empty
// text) and its right edge moves out to the widest line when that is wider.
// Returns the height of the lines.
int DrawTextBox(TCanvas* Canvas, const QString& Text, TRect& R, unsigned Flags);
