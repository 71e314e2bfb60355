#pragma once
// Columns of a grid sized to their texts. The cells of a grid's column hold
// numbers of one kind that grow along the rows (row numbers, times since the
// start, depths), so the first and the last rows show the widest text the
// column holds: a sample of them decides, however many rows the grid has,
// where a view's own sizing looks only at the rows near the top.
#include <vector>

class QTableView;

// The rows of a grid of ARowCount rows whose texts decide the widths: the
// first and the last ACount / 2 ones (every row when there are fewer).
std::vector<int> SizingRows(int ARowCount, int ACount);

// The width each column of AView needs for the texts of the cells in ARows
// and for its header text while the header is shown (in bold, as a header
// whose cells are selected draws it), with the margins the style draws round
// them and AExtra pixels to spare.
std::vector<int> ColumnTextWidths(const QTableView& AView, const std::vector<int>& ARows, int AExtra);

// The width the row header of AView needs for its texts of ARows.
int RowHeaderTextWidth(const QTableView& AView, const std::vector<int>& ARows, int AExtra);

// Every column of AView as wide as ColumnTextWidths of ARows, and at least
// AMinimum[c] where given.
void SizeColumnsToTexts(QTableView& AView, const std::vector<int>& ARows, const std::vector<int>& AMinimum = {},
                        int AExtra = 4);
