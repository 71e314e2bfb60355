/*
 * Draws the report tables onto a canvas in page units (0.1 mm): the measured-data listing in
 * side-by-side blocks with row numbers, the results table of one analysis, the wells table and the
 * analyses' summary table. The caller sets each table's position, size, row range and data before
 * Draw. Draw calls GetRowHeight first, which sets the table's font on the canvas and, for most
 * tables, the vertical text offset ty. The wells and summary tables also store the height they
 * cover in Height.
 */
#include "graphics/ReportTables.h"

#include "graphics/ReportCellText.h"
#include "graphics/VomkChartTools.h"
#include "model/CanvasText.h"
#include "model/Settings.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
const QString kXy = QStringLiteral("Xy");

void SolidPen(TCanvas* c) {
  c->SetPenStyle(TPenStyle::psSolid);
  c->SetPenColor(clBlack);
  c->SetPenWidth(2);
}

void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// Room left between a cell's text and the rules beside it.
constexpr int CellGap = 5;

// Divisors of the column layouts: never zero or negative.
int AtLeastOne(int v) { return v < 1 ? 1 : v; }
}  // namespace

// ---------------------------------------------------------------- TDataTable

TDataTable::TDataTable() { DefaultFont.SetSize(8); }

// The row is a fixed 4 mm; ty centres an "X" in it, e.g. a text height of 28 gives ty 6.
int TDataTable::GetRowHeight(TCanvas* ACanvas) {
  DefaultFont.SetCanvasFont(ACanvas);
  ty = (40 - ACanvas->TextHeight(QStringLiteral("X"))) / 2;
  return 40;
}

// Room for the caption row is taken off first; e.g. Height 2400, rh 40 and an "Xy" 30 high give
// trunc(2330/40) = 58 rows per block.
int TDataTable::GetRows(TCanvas* ACanvas) {
  const int rh = GetRowHeight(ACanvas);
  const double rows = std::trunc(double(Height - (rh + ACanvas->TextHeight(kXy))) / rh);
  // A page too low for one row still takes one, so that the page count is finite.
  return rows < 1 ? 1 : static_cast<int>(std::min(rows, 1.0e6));
}

// Draws rows RangeStart..RangeEnd (0-based, numbered from 1) in blocks of GetRows rows placed side
// by side, at most DataColumns blocks; it always returns 0.
int TDataTable::Draw(TCanvas* ACanvas) {
  if (Header.isEmpty()) return 0;
  const int c = static_cast<int>(Header.size());
  const int rh = GetRowHeight(ACanvas);
  const int rows = GetRows(ACanvas);
  const int hh = rh + 30;
  // The row-number column fits five digits plus tx on each side.
  const int nw = ACanvas->TextWidth(QStringLiteral("99999")) + 2 * tx;
  const int columns = AtLeastOne(DataColumns);
  SolidPen(ACanvas);

  const int count = RangeEnd - RangeStart + 1;
  if (count <= 0) return 0;
  // Blocks needed, rounded up, then capped: 130 rows at 58 a block need 3, but with DataColumns 2
  // only 2 are drawn, and rows past 116 are not drawn by this call.
  const int n = std::min((count + rows - 1) / rows, columns);
  // Width left after the number columns is shared by all value columns, at most 30 mm each: Width
  // 1800, nw 100, 2 blocks of 4 values give (1800-200)/8 = 200, so a block is 100+4·200 = 900
  // wide.
  const int b = std::min((Width - nw * columns) / (c * columns), 300);
  const int f = nw + c * b;
  const int mtxRows = DataMtx ? DataMtx->Rows() : 0;
  const int mtxCols = DataMtx ? DataMtx->Cols() : 0;

  // One locale for the page: its decimal separator lies on each column's centre.
  const QLocale locale;
  // The same locale formats the numbers below, so the separator searched for is the one they
  // contain.
  const QString point = locale.decimalPoint();
  const QString mask0 = QStringLiteral("0.####");
  const QString mask = QStringLiteral("0.00##");

  for (int k = 0; k < n; ++k) {
    const int x = Left + k * f;
    Line(ACanvas, x + nw, Top, x + nw, Top + hh);
    for (int i = 0; i < c; ++i) {
      // A caption keeps to its cell: a long name is set smaller.
      const TRect r{x + nw + i * b + CellGap, Top, x + nw + (i + 1) * b - CellGap, Top + hh};
      DrawCellText(ACanvas, Header[i], r, Top + ty, dtCenter | dtVCenter);
      Line(ACanvas, x + nw + (i + 1) * b, Top, x + nw + (i + 1) * b, Top + hh);
    }
    Line(ACanvas, x, Top, x + f, Top);
    Line(ACanvas, x, Top + hh, x + f, Top + hh);

    int drawn = 0;
    for (int t = 0; t < rows; ++t) {
      const int row = k * rows + t;
      const int u = RangeStart + row;
      if (u > RangeEnd) break;
      const int y = Top + hh + t * rh;
      const QString number = QString::number(u + 1);
      // A row number too wide for its column is drawn through DrawCellText in the box instead.
      if (ACanvas->TextWidth(number) <= nw - 2 * tx)
        TextOutAligned(ACanvas, number, x + nw - tx, y + ty, taRightJustify);
      else
        DrawCellText(ACanvas, number, {x + CellGap, y, x + nw - tx, y + rh}, y + ty, dtRight | dtVCenter);
      for (int i = 0; i < c; ++i) {
        // Cells outside the matrix and NaN readings stay blank.
        if (u < 0 || u >= mtxRows || i >= mtxCols) continue;
        const double v = (*DataMtx)(u, i);
        if (std::isnan(v)) continue;
        // The whole part is right-aligned to the column's centre and the fraction starts there, so
        // decimal separators line up down the column.
        const int cx = x + nw + i * b + b / 2;
        // A small reading (a flow in m³/s) keeps three significant digits.
        const QString text = FormatFloatDigits(i == 0 ? mask0 : mask, v, 3, locale);
        const qsizetype p = text.indexOf(point);
        const QString whole = p < 0 ? text : text.left(p);
        const QString fraction = p < 0 ? QString() : text.mid(p);
        // Both halves stay within the column: a number too long for it is
        // set smaller, its decimal separator still on the centre.
        const int half = b / 2 - CellGap;
        const int wide = std::max(ACanvas->TextWidth(whole), fraction.isEmpty() ? 0 : ACanvas->TextWidth(fraction));
        const TCanvasFont font = ACanvas->Font();
        int ny = y + ty;
        if (wide > half && half > 0) {
          const int ch = CharHeightOf(font);
          // The height shrinks in proportion, e.g. ch 30, half 90, wide 120 gives 22, but never
          // below the smaller of MinCellCharHeight and ch.
          ACanvas->SetFont(WithCharHeight(font, std::max(std::min(MinCellCharHeight, ch), ch * half / wide)));
          ny = y + (rh - ACanvas->TextHeight(QStringLiteral("X"))) / 2;
        }
        TextOutAligned(ACanvas, whole, cx, ny, taRightJustify);
        if (!fraction.isEmpty()) ACanvas->TextOut(cx, ny, fraction);
        // The previous font comes back, so the next cell starts at full size.
        if (wide > half) ACanvas->SetFont(font);
      }
      Line(ACanvas, x, y + rh, x + f, y + rh);
      ++drawn;
    }
    // The column lines of all rows at once: the same strokes as one per row,
    // with a fraction of the drawing calls.
    const int bottom = Top + hh + drawn * rh;
    if (drawn > 0) {
      Line(ACanvas, x + nw, Top + hh, x + nw, bottom);
      for (int i = 0; i < c; ++i) Line(ACanvas, x + nw + (i + 1) * b, Top + hh, x + nw + (i + 1) * b, bottom);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- TResultsTable

TResultsTable::TResultsTable() { DefaultFont.SetSize(10); }

// The row is an "Xy" plus ty above and below; ty is not computed here.
int TResultsTable::GetRowHeight(TCanvas* ACanvas) {
  DefaultFont.SetCanvasFont(ACanvas);
  return ACanvas->TextHeight(kXy) + 2 * ty;
}

// Lays out a description row, HeaderRows caption rows, then one row per label in Data with the
// matrix's values beside it; the first column is 40 mm wide and the return value is the table's
// height.
int TResultsTable::Draw(TCanvas* ACanvas) {
  const int rh = GetRowHeight(ACanvas);
  // Without caption lines there are no caption rows; the value columns keep
  // their full width.
  const int hr = std::max(HeaderRows, 0);
  // Header is column by column, HeaderRows captions each: 12 captions in 3 rows make 4 columns,
  // caption k of column j at j·hr+k.
  const int C = hr > 0 ? static_cast<int>(Header.size()) / hr : 0;
  ACanvas->SetBrushColor(clWhite);
  ACanvas->SetBrushStyle(TBrushStyle::bsSolid);
  ACanvas->TextOut(Left + tx, Top + ty, MethodDescription);

  int a = 300;
  // Example: Width 1700 with 5 columns gives 1300/4 = 325, clamped to 300.
  if (AutosizeColWidth) a = std::clamp((Width - 400) / AtLeastOne(C - 1), 100, 300);
  auto colWidth = [&](int j) { return j == 0 ? 400 : a; };
  // Column 0 starts at Left+tx, column 1 after the 400-wide label column, each later one a further
  // a.
  auto colLeft = [&](int j) { return Left + tx + (j >= 1 ? 400 : 0) + a * (j >= 2 ? j - 1 : 0); };

  // Caption rows grow to their tallest caption; a word too long for its
  // column is set smaller rather than run into the next one.
  std::vector<int> rowH(hr > 0 && C > 0 ? hr : 0, rh);
  for (int j = 0; j < C; ++j)
    for (int k = 0; k < int(rowH.size()); ++k) {
      const TCellText t = FitCellText(ACanvas, Header[j * hr + k], colWidth(j) - 2 * tx, 10 * rh);
      const int h = static_cast<int>(t.Lines.size()) * t.LineHeight;
      // A taller caption raises its row to its text plus ty on both sides, e.g. two lines of 35
      // give 70+2·ty.
      if (h > rowH[k]) rowH[k] = h + 2 * ty;
    }
  int H = 0;
  for (int h : rowH) H += h;

  for (int j = 0; j < C; ++j) {
    int top = Top + ty + rh;
    for (int k = 0; k < int(rowH.size()); ++k) {
      const TRect r{colLeft(j), top, colLeft(j) + colWidth(j) - 2 * tx, top + 10 * rh};
      DrawCellText(ACanvas, Header[j * hr + k], r, top);
      top += rowH[k];
    }
  }

  // Offset of the first label row: the description row plus the caption rows.
  const int s = ty + rh + H;
  const int labels = static_cast<int>(Data.size());
  for (int i = 0; i < labels; ++i)
    DrawCellText(ACanvas, Data[i], {Left + tx, Top + s + i * rh, Left + 400 - tx, Top + s + (i + 1) * rh},
                 Top + s + i * rh + ty, dtVCenter);

  const int mrows = DataMtx ? DataMtx->Rows() : 0;
  const int mcols = DataMtx ? DataMtx->Cols() : 0;
  for (int j = 0; j < mrows; ++j) {
    const int y = Top + s + j * rh + ty;
    for (int k = 0; k < mcols; ++k) {
      // Matrix column k lies under caption column k+1, since column 0 holds the labels.
      const int x = Left + tx + 400 + a * k;
      const double v = (*DataMtx)(j, k);
      // A distance in the last column is shown only when positive, and never on a last row marked
      // as the average.
      if (LastColIsDistance && k == mcols - 1) {
        const bool average = LastRowIsAverage && j == mrows - 1;
        if (v > 0 && !average) ACanvas->TextOut(x, y, FormatFloat(QStringLiteral("0.0#"), v));
      } else {
        TextOutScientific(ACanvas, x, y, v);
      }
    }
  }

  // The extra row is the description row; the frame's height follows the label count, not the
  // matrix's rows.
  const int T = H + (labels + 1) * rh + ty;
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  const TPoint frame[5] = {{Left, Top}, {Left + Width - 1, Top}, {Left + Width - 1, Top + T}, {Left, Top + T},
                           {Left, Top}};
  ACanvas->Polyline(frame, 5);
  Line(ACanvas, Left, Top + rh, Left + Width, Top + rh);
  Line(ACanvas, Left, Top + s, Left + Width, Top + s);
  for (int i = 0; i + 1 < labels; ++i) Line(ACanvas, Left, Top + s + (i + 1) * rh, Left + Width, Top + s + (i + 1) * rh);
  Line(ACanvas, Left + 400, Top + rh, Left + 400, Top + T);
  // One rule after each matrix column closes it on the right.
  for (int m = 1; m <= mcols; ++m) Line(ACanvas, Left + 400 + a * m, Top + rh, Left + 400 + a * m, Top + T);
  return T;
}

// ---------------------------------------------------------------- TWellsTable

TWellsTable::TWellsTable() { DefaultFont.SetSize(10); }

int TWellsTable::GetRowHeight(TCanvas* ACanvas) {
  DefaultFont.SetCanvasFont(ACanvas);
  // Rows are a fixed 4 mm; ty centres an "Xy" in them.
  ty = (40 - ACanvas->TextHeight(kXy)) / 2;
  return 40;
}

// ColStrings holds one list per column; column 0 comes first and the n later ones to its right.
// Row r of every list is drawn at Top+(r-RangeStart)·rh; returns rh·HeaderRows.
int TWellsTable::Draw(TCanvas* ACanvas) {
  if (ColStrings.empty()) return 0;
  const int rh = GetRowHeight(ACanvas);
  const int n = static_cast<int>(ColStrings.size()) - 1;
  // Texts go onto the page as they are, with no box of their own: a text as
  // tall as its row would otherwise blank out the rules around it.
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  SolidPen(ACanvas);
  // With FirstColNumbers column 0 is 7 mm and column 1 35 mm, so the other n-1 share Width-420;
  // otherwise column 0 is 35 mm and the n share Width-350.
  const int a = FirstColNumbers ? (Width - 420) / AtLeastOne(n - 1) : (Width - 350) / AtLeastOne(n);
  const int entries0 = static_cast<int>(ColStrings[0].size());
  // The last entry of each column is never drawn: 12 entries with RangeStart 0 and RangeEnd 20
  // give min(11, 21)-0 = 11 rows.
  Height = rh * (std::min(entries0 - 1, RangeEnd + 1) - RangeStart);

  // Each entry stays in its column, up to the next column's rule.
  auto drawColumn = [&](const QStringList& col, int x, int right) {
    const int last = std::min(static_cast<int>(col.size()) - 2, RangeEnd);
    for (int r = std::max(RangeStart, 0); r <= last; ++r) {
      const int top = Top + (r - RangeStart) * rh;
      DrawCellText(ACanvas, col[r], {x, top, right - tx, top + rh}, top + ty, dtVCenter);
    }
  };
  auto columnEnd = [&](int m, int x) {
    // The last column reaches the table's right edge; every other stops tx before the next rule.
    if (m >= n) return Left + Width;
    return x + ((FirstColNumbers && m == 1) ? 350 : a) - tx;
  };
  drawColumn(ColStrings[0], Left + tx, Left + tx + (FirstColNumbers ? 70 : 350) - tx);
  // Rules between drawn rows, none above the first.
  for (int r = std::max(RangeStart, 0) + 1; r <= std::min(entries0 - 2, RangeEnd); ++r)
    Line(ACanvas, Left, Top + (r - RangeStart) * rh, Left + Width, Top + (r - RangeStart) * rh);

  int x = Left + tx + (FirstColNumbers ? 70 : 350);
  for (int m = 1; m <= n; ++m) {
    Line(ACanvas, x - tx, Top, x - tx, Top + Height);
    drawColumn(ColStrings[m], x, columnEnd(m, x));
    x += (FirstColNumbers && m == 1) ? 350 : a;
  }
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  ACanvas->Rectangle(Left, Top, Left + Width, Top + Height);
  return rh * HeaderRows;
}

// ---------------------------------------------------------------- TAnalysisSumTable

int TAnalysisSumTable::GetRowHeight(TCanvas* ACanvas) {
  DefaultFont.SetCanvasFont(ACanvas);
  ty = (55 - ACanvas->TextHeight(kXy)) / 2;
  return 55;
}

// The leading tc columns are text; the trailing vc columns take their values from DataMtx, and row
// 0 of every column is its caption. Returns rh·HeaderRows and sets Height.
int TAnalysisSumTable::Draw(TCanvas* ACanvas) {
  if (ColStrings.empty()) return 0;
  const int rh = GetRowHeight(ACanvas);
  // Texts without a box of their own, as in the wells table.
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);

  // Drawing works on copies: the caller's matrix and ranges stay as they are.
  TMtx mtx = DataMtx ? *DataMtx : TMtx();
  int rangeStart = RangeStart;
  int rangeEnd = RangeEnd;
  const int cols = static_cast<int>(ColStrings.size());
  // The last vc string columns are the value columns; their strings are drawn as well, the numbers
  // below them from the matrix.
  const int vc = std::clamp(mtx.Cols(), 0, cols);
  const int tc = cols - vc;

  // A value column is as wide as a sample scientific text or its widest caption, plus tx on both
  // sides.
  int a = ACanvas->TextWidth(QStringLiteral("0.00 \u00D7 10-3"));
  for (int i = tc; i < cols; ++i)
    if (!ColStrings[i].isEmpty()) a = std::max(a, ACanvas->TextWidth(ColStrings[i][0]));
  a += 2 * tx;
  int e = 0;
  // The date column fits its caption or a sample date in the interface's format.
  if (DateCol >= 0 && DateCol < cols) {
    const QString date = InterfaceDateText(QDate(2004, 12, 31));
    const int capW = ColStrings[DateCol].isEmpty() ? 0 : ACanvas->TextWidth(ColStrings[DateCol][0]);
    e = std::max(capW, ACanvas->TextWidth(date)) + 2 * tx;
  }
  // The other text columns share what is left; e.g. Width 1800, three value columns of 200, a date
  // column of 180, a number column and tc 4 give (1800-600-70-180)/2 = 475.
  const int g = (Width - a * vc - (FirstColNumbers ? 70 : 0) - e) /
                AtLeastOne(tc - (DateCol >= 0 ? 1 : 0) - (FirstColNumbers ? 1 : 0));

  const int mrows = mtx.Rows();
  bool averaged = false;
  // A row of averages is appended when asked for, the matrix has at least two rows and the range
  // reaches past them; only positive entries count, e.g. 2, 0, 4 average to 3, and a column
  // without any gives 0.
  if (AnalysesAverage && mrows >= 2 && rangeStart <= mrows && mrows < rangeEnd) {
    mtx.Resize(mrows + 1, mtx.Cols());
    for (int c = 0; c < mtx.Cols(); ++c) {
      double sum = 0;
      int k = 0;
      for (int r = 0; r < mrows; ++r)
        if (mtx(r, c) > 0) {
          sum += mtx(r, c);
          ++k;
        }
      mtx(mrows, c) = k > 0 ? sum / k : 0;
    }
    averaged = true;
  }

  const int entries0 = static_cast<int>(ColStrings[0].size());
  Height = rh * (std::min(entries0, rangeEnd + 1) - rangeStart);
  SolidPen(ACanvas);

  // Each entry stays in its column, up to the next column's rule.
  auto drawColumn = [&](const QStringList& col, int x, int width) {
    const int last = std::min(static_cast<int>(col.size()) - 1, rangeEnd);
    const int right = std::min(x + width - 2 * tx, Left + Width - tx);
    for (int r = std::max(rangeStart, 0); r <= last; ++r) {
      const int top = Top + (r - rangeStart) * rh;
      DrawCellText(ACanvas, col[r], {x, top, right, top + rh}, top + ty, dtVCenter);
    }
  };
  int x = Left + tx;
  // Column 0 is 7 mm with FirstColNumbers, the date width e when it is the date column, otherwise
  // g.
  const int first = FirstColNumbers ? tx + 70 : (DateCol != 0 ? tx + g : tx + e);
  drawColumn(ColStrings[0], x, first);
  for (int r = std::max(rangeStart, 0) + 1; r <= std::min(entries0 - 1, rangeEnd); ++r)
    Line(ACanvas, Left, Top + (r - rangeStart) * rh, Left + Width, Top + (r - rangeStart) * rh);
  x += first;
  for (int i = 1; i < tc; ++i) {
    Line(ACanvas, x - tx, Top, x - tx, Top + Height);
    drawColumn(ColStrings[i], x, i == DateCol ? e : g);
    x += i == DateCol ? e : g;
  }
  const int x0 = x;
  for (int i = tc; i < cols; ++i) {
    Line(ACanvas, x - tx, Top, x - tx, Top + Height);
    drawColumn(ColStrings[i], x, a);
    x += a;
  }

  // The value rows lie one below the string rows (row 0 holds the captions).
  const bool fromTop = rangeStart == 0;
  if (rangeStart > 0)
    --rangeStart;
  else
    --rangeEnd;
  const int lastRow = std::min(mtx.Rows() - 1, rangeEnd);
  for (int i = 0; i < vc; ++i)
    for (int j = std::max(rangeStart, 0); j <= lastRow; ++j) {
      const double v = mtx(j, i);
      const int w = (j - rangeStart) + (fromTop ? 1 : 0);
      // Values of zero or less stay blank.
      if (v > 0) TextOutScientific(ACanvas, x0 + a * i, Top + ty + rh * w, v);
    }

  // The average row gets a rule below it, rules between the value columns up to the top, and its
  // label right-aligned before the first value column.
  if (averaged && lastRow >= std::max(rangeStart, 0)) {
    const int w = (lastRow - rangeStart) + (fromTop ? 1 : 0);
    const int yRow = Top + rh * w;
    Line(ACanvas, Left, yRow + rh, Left + Width, yRow + rh);
    for (int i = 0; i < vc; ++i) Line(ACanvas, x0 + a * i - tx, yRow + rh, x0 + a * i - tx, Top);
    TextOutAligned(ACanvas, Msg(644), x0 - 2 * tx, yRow + ty, taRightJustify);
  }
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  ACanvas->Rectangle(Left, Top, Left + Width, Top + Height);
  return rh * HeaderRows;
}
