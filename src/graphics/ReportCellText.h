#pragma once
// A text fitted whole into the cell of a printed table: set smaller or broken
// onto more lines rather than cut or run over the cell's rules.
#include "model/CanvasText.h"
#include "platform/core/Canvas.h"

#include <QString>
#include <QStringList>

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
