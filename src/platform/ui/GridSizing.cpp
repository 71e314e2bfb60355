/*
 * SizingRows picks the sample rows. ColumnTextWidths and RowHeaderTextWidth measure those rows'
 * display texts and the header captions with the view's fonts, in bold for headers, and add the
 * style's margins. SizeColumnsToTexts applies the column widths. A view without a model gives no
 * widths.
 */
#include "platform/ui/GridSizing.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

// The widest line of a text (a header may break its caption).
int TextWidth(const QFontMetrics& AMetrics, const QString& AText) {
  int w = 0;
  for (const QString& line : AText.split(QLatin1Char('\n'))) w = std::max(w, AMetrics.horizontalAdvance(line));
  return w;
}

// The header font of a section whose cells are selected: bold, and so the
// widest a header text gets.
QFont HighlightedFont(QFont AFont) {
  AFont.setBold(true);
  return AFont;
}

int HeaderPad(const QTableView& AView) {
  return 2 * AView.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &AView);
}

}  // namespace

std::vector<int> SizingRows(int ARowCount, int ACount) {
  std::vector<int> rows;
  // SizingRows(10, 4) has half 2 and gives rows 0, 1, 8, 9. The second loop starts no lower than
  // half, so no row is taken twice: SizingRows(3, 10) gives 0, 1, 2. A negative ACount takes no
  // rows.
  const int half = std::max(ACount, 0) / 2;
  for (int r = 0; r < ARowCount && r < half; ++r) rows.push_back(r);
  for (int r = std::max(half, ARowCount - half); r < ARowCount; ++r) rows.push_back(r);
  return rows;
}

std::vector<int> ColumnTextWidths(const QTableView& AView, const std::vector<int>& ARows, int AExtra) {
  const QAbstractItemModel* m = AView.model();
  if (!m) return {};
  const QFontMetrics cellFm(AView.font());
  const QHeaderView* head = AView.horizontalHeader();
  const QFontMetrics headFm(HighlightedFont(head->font()));
  // What a cell draws round its text.
  const int cellPad = 2 * (AView.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &AView) + 1);
  const int headPad = HeaderPad(AView);
  std::vector<int> widths(size_t(m->columnCount()));
  for (int c = 0; c < int(widths.size()); ++c) {
    int w = 0;
    // A hidden header adds no width, so the cells alone decide.
    if (!head->isHidden())
      w = TextWidth(headFm, m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + headPad;
    for (int r : ARows)
      w = std::max(w, TextWidth(cellFm, m->index(r, c).data(Qt::DisplayRole).toString()) + cellPad);
    widths[size_t(c)] = w + AExtra;
  }
  return widths;
}

int RowHeaderTextWidth(const QTableView& AView, const std::vector<int>& ARows, int AExtra) {
  const QAbstractItemModel* m = AView.model();
  if (!m) return 0;
  const QFontMetrics fm(HighlightedFont(AView.verticalHeader()->font()));
  int w = 0;
  for (int r : ARows) w = std::max(w, TextWidth(fm, m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString()));
  // The row header's margins and AExtra are added once, after the widest text.
  return w + HeaderPad(AView) + AExtra;
}

void SizeColumnsToTexts(QTableView& AView, const std::vector<int>& ARows, const std::vector<int>& AMinimum,
                        int AExtra) {
  const std::vector<int> widths = ColumnTextWidths(AView, ARows, AExtra);
  for (int c = 0; c < int(widths.size()); ++c)
    AView.setColumnWidth(c, std::max(widths[size_t(c)], c < int(AMinimum.size()) ? AMinimum[size_t(c)] : 0));
}
