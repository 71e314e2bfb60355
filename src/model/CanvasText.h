#pragma once
// Text output shared by the report pages and the analysis texts: a number in
// scientific form with a raised exponent, a text with a smaller (raised or
// lowered) part, replacing a separator, a word-wrapped text box on a canvas,
// and a text fitted whole into the cell of a printed table.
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

// The smallest character height (6 points in 0.1 mm) a printed cell text is
// shrunk to; smaller type is hard to read on paper.
inline constexpr int MinCellCharHeight = 21;

// The character height a font asks for: a positive (cell) height holds about
// four fifths of it in characters, a height of 0 is a 10-point font.
int CharHeightOf(const TCanvasFont& AFont);
// AFont with a character height of AChar, its kind of height kept.
TCanvasFont WithCharHeight(const TCanvasFont& AFont, int AChar);

// A text laid out for a cell: the font to draw it in and its lines, each as
// wide as the cell at most. Whole is false only when even the smallest type on
// as many lines as the cell holds could not take the whole text; its last line
// then ends with "...".
struct TCellText {
  TCanvasFont Font;
  QStringList Lines;
  int LineHeight = 0;
  bool Whole = true;
};

// Lays AText out in the canvas's font for a cell AWidth wide and AHeight high
// (the text's own line ends kept). A text whose lines fit into the cell in
// the canvas's font (broken at blanks where it has more than one) stays as it
// is; one that does not is set in the largest smaller font (down to a
// character height of AMinCharHeight) on which it fits, on one line or on as
// many lines broken at blanks as the cell is high enough for; a word wider
// than the cell at the smallest font is broken inside. The canvas font is left
// as it was.
TCellText FitCellText(TCanvas* Canvas, const QString& AText, int AWidth, int AHeight,
                      int AMinCharHeight = MinCellCharHeight);

// Draws AText inside ACell, aligned by the flags dtLeft, dtCenter or dtRight,
// its first line's top at ATextTop; with dtVCenter a text that had to be
// shrunk or broken (FitCellText) is centred in the cell's height instead,
// while one that fits in the canvas's font stays where a plain text would be
// (moved up only as far as it would run out at the cell's bottom).
// The canvas font is left as it was. Returns the layout used.
TCellText DrawCellText(TCanvas* Canvas, const QString& AText, const TRect& ACell, int ATextTop,
                       unsigned AFlags = dtLeft, int AMinCharHeight = MinCellCharHeight);
