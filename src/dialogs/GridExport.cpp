#include "dialogs/GridExport.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "model/SheetReader.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"
#include "platform/core/UserFiles.h"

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
#include <cerrno>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString CellText(const QAbstractItemModel& Grid, int row, int col) {
  return Grid.data(Grid.index(row, col), Qt::DisplayRole).toString();
}

// An upper bound of the bytes the library writes for the cells: it stages
// each part of the workbook (the sheet, its shared strings, a few small fixed
// parts) in a file of its own before it packs it, one part at a time.
class TWorkbookBound {
public:
  void Row() { FSheet += kRowBytes; }
  void Number() { FSheet += kCellBytes; }
  void String(const QByteArray& AUtf8) {
    FSheet += kCellBytes;
    FStrings += kStringBytes;
    // Markup characters and control characters are written as entities.
    for (const char ch : AUtf8) {
      const unsigned char b = static_cast<unsigned char>(ch);
      FStrings += ch == '&' ? 5 : ch == '<' || ch == '>' ? 4 : ch == '"' ? 6 : b < 0x20 ? 7 : 1;
    }
  }
  qint64 LargestPart() const { return std::max({kFixedPartBytes, FSheet, FStrings}); }
  // The room the library needs in its folder: the largest part, and when the
  // workbook itself is packed there too, every part once more.
  qint64 Need(bool AWorkbookInMemory) const {
    return LargestPart() + (AWorkbookInMemory ? 0 : kFixedPartBytes * 8 + FSheet + FStrings);
  }

private:
  // <row r="1048576" spans="1:16384"> ... </row>
  static constexpr qint64 kRowBytes = 64;
  // <c r="XFD1048576" t="s"><v>-1.234567890123457E+308</v></c>
  static constexpr qint64 kCellBytes = 64;
  // <si><t xml:space="preserve"> ... </t></si>
  static constexpr qint64 kStringBytes = 48;
  static constexpr qint64 kFixedPartBytes = 32 * 1024;
  qint64 FSheet = 0;
  qint64 FStrings = 0;
};

// The file the library packs the workbook into: a file in memory where the
// system has them, so that nothing of the workbook can fail on the disk
// before our own checked writes take it to the target; else an ordinary
// temporary file.
class TWorkbookImage {
public:
  TWorkbookImage() {
    FFd = ::memfd_create("dwq-workbook", MFD_CLOEXEC);
    if (FFd >= 0) {
      FPath = QStringLiteral("/proc/self/fd/%1").arg(FFd);
      // The library opens the file by its name.
      if (::access(QFile::encodeName(FPath).constData(), W_OK) == 0) return;
      ::close(FFd);
    }
    FPath = QDir(QDir::tempPath()).filePath(QStringLiteral("dwq-workbook-XXXXXX"));
    QByteArray name = QFile::encodeName(FPath);
    FFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (FFd < 0) {
      FErrno = errno;
      return;
    }
    FPath = QFile::decodeName(name);
    FOnDisk = true;
  }
  ~TWorkbookImage() {
    if (FFd >= 0) ::close(FFd);
    if (FOnDisk) ::unlink(QFile::encodeName(FPath).constData());
  }
  TWorkbookImage(const TWorkbookImage&) = delete;
  TWorkbookImage& operator=(const TWorkbookImage&) = delete;

  bool Valid() const { return FFd >= 0; }
  int SystemError() const { return FErrno ? FErrno : EIO; }
  bool InMemory() const { return !FOnDisk; }
  const QString& Path() const { return FPath; }

  // Writes the whole image to ADevice; 0, the error number of a read that
  // failed, or -1 when a write failed (the device tells why).
  int CopyTo(QIODevice& ADevice) const {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(FFd, buffer.data(), size_t(buffer.size()), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      if (ADevice.write(buffer.constData(), n) != n) return -1;
      at += n;
    }
  }

private:
  int FFd = -1;
  int FErrno = 0;
  bool FOnDisk = false;
  QString FPath;
};

qint64 FreeBytesIn(const QString& AFolder) {
  struct statvfs s {};
  if (::statvfs(QFile::encodeName(AFolder).constData(), &s) != 0) return -1;
  return qint64(s.f_bavail) * qint64(s.f_frsize);
}

// Where the library stages the parts of the workbook: the system's temporary
// folder as usual, else the target's folder (which the temporary file there
// has just shown to be writable); empty when neither has ANeed bytes free.
QString StagingFolder(qint64 ANeed, const QString& ATargetFolder) {
  for (const QString& folder : {QDir::tempPath(), ATargetFolder}) {
    const qint64 room = FreeBytesIn(folder);
    if (room < 0 || room >= ANeed) return folder;
  }
  return {};
}

// Whether the cell's text is a number in the user's format, and which.
bool IsNumberCell(const QString& AText, double& AValue) {
  return TryStrToFloat(AText, AValue) && std::isfinite(AValue);
}

// The system's error behind a failed close of the workbook, where the
// library's code says that errno holds it; else 0.
int WorkbookErrno(lxw_error AErr, int AErrno) {
  switch (AErr) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
      return AErrno;
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return ENOMEM;
    default:
      return 0;
  }
}

// Why the workbook could not be closed, in the interface language.
QString WorkbookErrorText(lxw_error AErr, int AErrno) {
  if (const int why = WorkbookErrno(AErr, AErrno)) return SystemErrorText(why);
  switch (AErr) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
      return InterfaceText("Die Zwischendateien der Arbeitsmappe können nicht geschrieben werden",
                           "The workbook's intermediate files cannot be written");
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
      return InterfaceText("Die Arbeitsmappe ist für das Dateiformat zu groß",
                           "The workbook is too large for the file format");
    default:
      return InterfaceText("Die Arbeitsmappe kann nicht zusammengestellt werden (Fehler %1)",
                           "The workbook cannot be assembled (error %1)")
          .arg(int(AErr));
  }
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
  TFileReader f(FileName);
  f.Open();
  const QString text = QString::fromUtf8(f.ReadWhole(MaxImportTextBytes));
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
  SafeWriteFile(UserFilePath(FileName), bytes);
}

void ExportGridToXlsx(const QAbstractItemModel& Grid, const QString& FileName, const QString& SheetName) {
  const int rows = Grid.rowCount();
  const int cols = Grid.columnCount();
  // A table the format cannot hold whole is refused rather than cut.
  if (qint64(rows) > qint64(LXW_ROW_MAX) || qint64(cols) > qint64(LXW_COL_MAX))
    throw EStreamError(InterfaceText("Die Tabelle hat %1 Zeilen und %2 Spalten; eine Excel-Arbeitsmappe fasst "
                                     "höchstens 1.048.576 Zeilen und 16.384 Spalten. Die Datei „%3“ wurde nicht "
                                     "geschrieben.",
                                     "The table has %1 rows and %2 columns; an Excel workbook holds at most "
                                     "1,048,576 rows and 16,384 columns. The file \"%3\" was not written.")
                           .arg(rows)
                           .arg(cols)
                           .arg(QDir::toNativeSeparators(FileName)));
  TSafeFile target(UserFilePath(FileName));
  if (!target.open(QIODevice::WriteOnly)) target.ThrowError();
  const auto failed = [&](int AErrno, const QString& AWhy) {
    target.Cancel();
    throw ESafeWriteError(target.FileName(), AErrno, AWhy);
  };
  TWorkbookImage image;
  if (!image.Valid()) failed(image.SystemError(), SystemErrorText(image.SystemError()));
  TWorkbookBound bound;
  for (int r = 0; r < rows; ++r) {
    bound.Row();
    for (int c = 0; c < cols; ++c) {
      double v;
      const QString text = CellText(Grid, r, c);
      if (text.isEmpty()) continue;
      if (IsNumberCell(text, v))
        bound.Number();
      else
        bound.String(text.toUtf8());
    }
  }
  // The library reports its own failures on the standard error stream and
  // cannot tell a cut part from a whole one: the room it needs is checked
  // before it starts.
  const QString staging =
      StagingFolder(bound.Need(image.InMemory()), QFileInfo(target.TemporaryName()).absolutePath());
  if (staging.isEmpty()) failed(ENOSPC, SystemErrorText(ENOSPC));
  const QByteArray stagingName = QFile::encodeName(staging);
  lxw_workbook_options options{};
  options.tmpdir = const_cast<char*>(stagingName.constData());
  // Parts beyond 4 GiB need the zip format's large-file records.
  options.use_zip64 = bound.LargestPart() >= qint64(0xFFFFFFFF) ? LXW_TRUE : LXW_FALSE;
  const QByteArray imageName = QFile::encodeName(image.Path());
  lxw_workbook* wb = workbook_new_opt(imageName.constData(), &options);
  if (!wb) failed(ENOMEM, SystemErrorText(ENOMEM));
  const QByteArray sheet = SheetName.left(31).toUtf8();
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.isEmpty() ? nullptr : sheet.constData());
  if (!ws) {
    lxw_workbook_free(wb);
    failed(ENOMEM, SystemErrorText(ENOMEM));
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double v;
      const QString text = CellText(Grid, r, c);
      if (text.isEmpty()) continue;
      if (IsNumberCell(text, v))
        worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr);
      else
        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
    }
  errno = 0;
  const lxw_error err = workbook_close(wb);
  const int why = errno;
  if (err != LXW_NO_ERROR) failed(WorkbookErrno(err, why), WorkbookErrorText(err, why));
  // The finished workbook goes to the target through the checked writes of
  // every other file.
  const int unread = image.CopyTo(target);
  if (unread > 0) failed(unread, SystemErrorText(unread));
  if (unread < 0) target.ThrowError();
  target.Commit();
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
