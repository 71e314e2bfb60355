#include "dialogs/GridExport.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QStandardItemModel>

#include <xlsxwriter.h>

#include <algorithm>
#include <vector>

namespace {

QString CellText(const QAbstractItemModel& Grid, int row, int col) {
  return Grid.data(Grid.index(row, col), Qt::DisplayRole).toString();
}

}  // namespace

QString GridToDelimitedText(const QAbstractItemModel& Grid) {
  QString out;
  const int rows = Grid.rowCount();
  const int cols = Grid.columnCount();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c > 0) out += QLatin1Char('\t');
      QString cell = CellText(Grid, r, c);
      for (QChar& ch : cell)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) ch = QLatin1Char(' ');
      out += cell;
    }
    out += QStringLiteral("\r\n");
  }
  return out;
}

void LoadGridFromFile(QStandardItemModel& Grid, const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(FileName), f.errorString()));
  const QString text = QString::fromUtf8(f.readAll());
  QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
  // The last line break ends the last row rather than starting an empty one.
  if (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  std::vector<QList<QStringView>> cells;
  cells.reserve(lines.size());
  qsizetype cols = 0;
  for (QStringView line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    cells.push_back(line.split(QLatin1Char('\t')));
    cols = std::max(cols, cells.back().size());
  }
  Grid.clear();
  Grid.setRowCount(int(cells.size()));
  Grid.setColumnCount(int(cols));
  for (size_t r = 0; r < cells.size(); ++r)
    for (qsizetype c = 0; c < cells[r].size(); ++c)
      if (!cells[r][c].isEmpty()) Grid.setItem(int(r), int(c), new QStandardItem(cells[r][c].toString()));
}

void SaveGridToFile(const QAbstractItemModel& Grid, const QString& FileName) {
  const QByteArray bytes = GridToDelimitedText(Grid).toUtf8();
  SafeWriteFile(FileName, bytes);
}

void ExportGridToXlsx(const QAbstractItemModel& Grid, const QString& FileName, const QString& SheetName) {
  // The workbook goes to a temporary file beside the target, which replaces the
  // target only once it is complete.
  SafeWriteThrough(FileName, [&](const QString& ATemp) -> QString {
    const QByteArray tmpName = QFile::encodeName(ATemp);
    lxw_workbook* wb = workbook_new(tmpName.constData());
    if (!wb) return InterfaceText("Die Arbeitsmappe kann nicht angelegt werden.", "The workbook cannot be created.");
    const QByteArray sheet = SheetName.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.isEmpty() ? nullptr : sheet.constData());
    const int rows = Grid.rowCount();
    const int cols = std::min(Grid.columnCount(), int(LXW_COL_MAX));
    for (int r = 0; r < rows && r < int(LXW_ROW_MAX); ++r)
      for (int c = 0; c < cols; ++c) {
        const QString text = CellText(Grid, r, c);
        if (text.isEmpty()) continue;
        double v;
        if (TryStrToFloat(text, v) && std::isfinite(v))
          worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr);
        else
          worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
      }
    const lxw_error err = workbook_close(wb);
    return err == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(err));
  });
}

void CopyGridToClipboard(const QAbstractItemModel& Grid) {
  QGuiApplication::clipboard()->setText(GridToDelimitedText(Grid));
}

std::vector<std::vector<int>> PaginateGridRows(int ARows, int ALinesPerPage, int AHeadRows) {
  std::vector<std::vector<int>> pages;
  const int lines = std::max(ALinesPerPage, 1);
  const int head = AHeadRows > 0 && AHeadRows < lines ? std::min(AHeadRows, ARows) : 0;
  int next = 0;
  while (next < ARows) {
    std::vector<int> page;
    if (!pages.empty())
      for (int r = 0; r < head; ++r) page.push_back(r);
    while (next < ARows && int(page.size()) < lines) page.push_back(next++);
    pages.push_back(std::move(page));
  }
  return pages;
}

void PrintGrid(const QAbstractItemModel& Grid, QPagedPaintDevice& Printer, const QString& Title, int AHeadRows) {
  QPainter p;
  if (!p.begin(&Printer)) throw EDwqError(QStringLiteral("The printer cannot be started."));
  const int dpi = Printer.logicalDpiX();
  const QRect page =
      Printer.pageLayout().paintRectPixels(dpi).translated(-Printer.pageLayout().paintRectPixels(dpi).topLeft());
  QFont font = p.font();
  font.setPointSizeF(9);
  p.setFont(font);
  const QFontMetrics fm(font, &Printer);
  const int rows = Grid.rowCount();
  const int cols = Grid.columnCount();
  const int pad = fm.averageCharWidth();
  // Column widths from the widest text, shrunk together when the page is too narrow.
  std::vector<int> widths(size_t(std::max(cols, 0)), 2 * pad);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      widths[size_t(c)] = std::max(widths[size_t(c)], fm.horizontalAdvance(CellText(Grid, r, c)) + 2 * pad);
  long total = 0;
  for (int w : widths) total += w;
  if (total > page.width())
    for (int& w : widths) w = int(qint64(w) * page.width() / total);
  const int lineHeight = fm.height() * 5 / 4;
  // The title line and a blank line above the table on every page.
  const int tableTop = 2 * lineHeight;
  const std::vector<std::vector<int>> pages =
      PaginateGridRows(rows, std::max(1, (page.height() - tableTop) / lineHeight), AHeadRows);
  for (size_t n = 0; n < pages.size(); ++n) {
    if (n > 0) Printer.newPage();
    const QRect titleLine(0, 0, page.width(), lineHeight);
    p.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter, Title);
    p.drawText(titleLine, Qt::AlignRight | Qt::AlignVCenter,
               InterfaceText("Seite %1 von %2", "Page %1 of %2").arg(n + 1).arg(pages.size()));
    int y = tableTop;
    for (int r : pages[n]) {
      int x = 0;
      for (int c = 0; c < cols; ++c) {
        const QRect cell(x, y, widths[size_t(c)], lineHeight);
        p.drawRect(cell);
        p.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, CellText(Grid, r, c));
        x += widths[size_t(c)];
      }
      y += lineHeight;
    }
  }
  p.end();
}

QString ForceSuffix(const QString& FileName, const QString& Suffix) {
  // The extension is what follows the last dot of the name itself (not of a folder).
  const QString own = QFileInfo(FileName).suffix();
  const QString base = own.isEmpty() ? FileName : FileName.left(FileName.size() - own.size() - 1);
  return base + QLatin1Char('.') + Suffix;
}

bool ConfirmOverwrite(const QString& FileName) {
  if (!QFileInfo::exists(FileName)) return true;
  RegisterDialogStrings();
  return Prompts().MessageDlg(Msg(462).replace(QStringLiteral("%s"), QDir::toNativeSeparators(FileName)),
                              mtConfirmation, mbYes | mbNo) == mrYes;
}

bool RunSaveDialog(QWidget* Parent, const QString& Caption, const std::vector<TSaveFilter>& Filters,
                   QString& FileName, int& FilterIndex) {
  QStringList names;
  for (const TSaveFilter& f : Filters) names << f.FilterText();
  QFileDialog dlg(Parent, Caption, FileName);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setNameFilters(names);
  if (FilterIndex >= 0 && FilterIndex < names.size()) dlg.selectNameFilter(names[FilterIndex]);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = dlg.selectedFiles().constFirst();
  FilterIndex = std::max(0, int(names.indexOf(dlg.selectedNameFilter())));
  return true;
}
