#include "model/SheetReader.h"

#include "model/VomkObjectList.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/Errors.h"
#include "platform/core/ReadFile.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserFiles.h"

#include "model/ModelStrings.h"
#include "platform/core/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Cells that hold something; more are refused as damaged or hostile.
constexpr size_t MaxCells = 20'000'000;
constexpr int MaxColumns = 16384;  // the widest worksheet spreadsheets allow
// The parts of an .xlsx may unpack to this many times the file's size, and
// never to more than the absolute cap.
constexpr qint64 MaxUnpackRatio = 100;
constexpr qint64 MaxUnpackedBytes = 256LL * 1024 * 1024;
// A grid may hold this many cells (present or blank) beyond 16 per present
// cell; sparser sheets are compacted (see TGridBuilder::Take).
constexpr size_t GridCellsPerPresentCell = 16;
constexpr size_t GridCellsFree = 1'000'000;

QString& XlsCellsProgramPath() {
  static QString path;
  return path;
}

TProcessLimits& XlsCellsLimits() {
  static TProcessLimits limits;
  return limits;
}


[[noreturn]] void RaiseDamaged(const QString& fileName) { throw EStreamError(Msg(MsgFileDamaged).arg(fileName)); }

// Collects the cells a sheet holds, wherever they are, and lays them out as a
// grid only as large as those cells justify: a sheet with one cell in row
// 20,000,000 or in the last column allocates that one cell, not the rows and
// columns before it.
class TGridBuilder {
public:
  explicit TGridBuilder(const QString& fileName) : FFileName(fileName) {}
  TGridCell& Cell(long long row, long long col) {
    if (row < 0 || row > INT32_MAX || col < 0 || col >= MaxColumns || FCells.size() >= MaxCells)
      RaiseDamaged(FFileName);
    FCells.push_back({static_cast<int32_t>(row), static_cast<int32_t>(col), {}});
    return FCells.back().Cell;
  }
  size_t Count() const { return FCells.size(); }
  TGridCell& At(size_t i) { return FCells[i].Cell; }

  // The grid. Cells keep their row and column while the grid stays within the
  // allowance; otherwise empty rows are left out, then empty columns, and as a
  // last resort each row's cells close up to the left.
  TCellGrid Take() {
    std::stable_sort(FCells.begin(), FCells.end(), [](const TCell& a, const TCell& b) {
      return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
    // A cell given twice keeps its last value.
    std::vector<TCell> cells;
    cells.reserve(FCells.size());
    for (TCell& c : FCells) {
      if (!cells.empty() && cells.back().Row == c.Row && cells.back().Col == c.Col)
        cells.back() = std::move(c);
      else
        cells.push_back(std::move(c));
    }
    FCells.clear();
    const size_t allowed = GridCellsPerPresentCell * cells.size() + GridCellsFree;

    // Rows: their own numbers, or one after the other.
    std::vector<int32_t> rowOf(cells.size());
    auto cost = [&](bool packRows, const std::vector<int32_t>& colOf) {
      size_t total = 0, rows = 0;
      for (size_t i = 0; i < cells.size(); ++i) {
        const bool last = i + 1 == cells.size() || cells[i + 1].Row != cells[i].Row;
        if (last) {
          total += static_cast<size_t>(colOf[i]) + 1;
          rows = packRows ? rows + 1 : static_cast<size_t>(cells[i].Row) + 1;
        }
      }
      return total + rows;
    };
    std::vector<int32_t> colOf(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) colOf[i] = cells[i].Col;
    bool packRows = false;
    if (cost(false, colOf) > allowed) {
      packRows = true;
      if (cost(true, colOf) > allowed) {
        // Columns by their rank among the columns in use.
        std::vector<int32_t> used(colOf);
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (int32_t& c : colOf) c = static_cast<int32_t>(std::lower_bound(used.begin(), used.end(), c) - used.begin());
        if (cost(true, colOf) > allowed) {
          for (size_t i = 0; i < cells.size(); ++i)
            colOf[i] = i > 0 && cells[i - 1].Row == cells[i].Row ? colOf[i - 1] + 1 : 0;
        }
      }
    }

    TCellGrid grid;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i == 0 || cells[i].Row != cells[i - 1].Row) {
        const size_t row = packRows ? grid.size() : static_cast<size_t>(cells[i].Row);
        grid.resize(row + 1);
      }
      TGridRow& r = grid.back();
      const size_t col = static_cast<size_t>(colOf[i]);
      if (r.size() <= col) r.resize(col + 1);
      r[col] = std::move(cells[i].Cell);
    }
    return grid;
  }

private:
  struct TCell {
    int32_t Row, Col;
    TGridCell Cell;
  };
  QString FFileName;
  std::vector<TCell> FCells;
};

// ---- .xlsx: a zip of XML parts ----

// The bytes of a spreadsheet, read as every file the user names is read: one
// whole version of the file.
QByteArray ReadSheetBytes(const QString& fileName) {
  TFileReader f(fileName);
  f.Open();
  if (f.size() > MaxSheetFileBytes)
    throw EStreamError(ImportFileTooLargeText(fileName, MaxSheetFileBytes, "Tabellendateien", "spreadsheet files"));
  return f.ReadWhole(MaxSheetFileBytes);
}

// Bytes that were read, for a library that opens files by name: in a file in
// the memory of this process, or where the system offers none, in a
// temporary file that only the user may read. The library reads just these
// bytes, whatever another program does to the user's file meanwhile.
class TPrivateCopy {
public:
  TPrivateCopy(QByteArray ABytes, const QString& fileName) : FSize(ABytes.size()) {
    const int fd = ::memfd_create("dwq-sheet", MFD_CLOEXEC);
    if (fd >= 0 && FMemory.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
      if (FMemory.write(ABytes) == FSize && FMemory.flush()) FPath = OpenedFilePath(FMemory, QString());
    } else if (fd >= 0) {
      ::close(fd);
    }
    if (!FPath.isEmpty()) return;
    FMemory.close();
    if (!FTemporary.open() || FTemporary.write(ABytes) != FSize || !FTemporary.flush())
      throw EStreamError(CannotReadFileText(fileName, FTemporary.errorString()));
    FPath = FTemporary.fileName();
  }
  // The name under which this process reads the bytes.
  const QString& Path() const { return FPath; }
  // Whether the name is one of this process only (a child reads the bytes
  // from its standard input then).
  bool InMemory() const { return FMemory.isOpen(); }
  qint64 Size() const { return FSize; }

private:
  qint64 FSize;
  QFile FMemory;
  QTemporaryFile FTemporary;
  QString FPath;
};

class TZip {
public:
  // The library reads the bytes of ACopy; fileName names the file in messages.
  TZip(const QString& fileName, const TPrivateCopy& ACopy)
      : FFileName(fileName), FBudget(std::min(MaxUnpackedBytes, MaxUnpackRatio * std::max<qint64>(ACopy.Size(), 1))) {
    FZip = unzOpen64(QFile::encodeName(ACopy.Path()).constData());
    if (!FZip) RaiseDamaged(fileName);
  }
  ~TZip() {
    if (FZip) unzClose(FZip);
  }
  TZip(const TZip&) = delete;
  TZip& operator=(const TZip&) = delete;

  bool Has(const QString& part) { return unzLocateFile(FZip, part.toUtf8().constData(), 2) == UNZ_OK; }

  // The unpacked bytes of a part; an empty array when the part is missing. All
  // parts together may not unpack to more than the budget.
  QByteArray Read(const QString& part) {
    if (!Has(part)) return QByteArray();
    if (unzOpenCurrentFile(FZip) != UNZ_OK) RaiseDamaged(FFileName);
    QByteArray out;
    char buf[65536];
    for (;;) {
      int n = unzReadCurrentFile(FZip, buf, sizeof buf);
      if (n < 0) {
        unzCloseCurrentFile(FZip);
        RaiseDamaged(FFileName);
      }
      if (n == 0) break;
      FUnpacked += n;
      if (FUnpacked > FBudget) {
        unzCloseCurrentFile(FZip);
        RaiseDamaged(FFileName);
      }
      out.append(buf, n);
    }
    if (unzCloseCurrentFile(FZip) != UNZ_OK) RaiseDamaged(FFileName);
    return out;
  }

private:
  QString FFileName;
  unzFile FZip = nullptr;
  qint64 FBudget;
  qint64 FUnpacked = 0;
};

// Zero-based column of a cell reference such as "AB12"; -1 when there is none.
int ColumnOfRef(QStringView ref) {
  int col = 0, letters = 0;
  for (QChar c : ref) {
    const char16_t u = c.toUpper().unicode();
    if (u < 'A' || u > 'Z') break;
    col = col * 26 + (u - 'A' + 1);
    if (++letters > 3) return -1;
  }
  return letters == 0 ? -1 : col - 1;
}

// Zero-based row of a cell reference or a row number; -1 when there is none.
long long RowOfRef(QStringView ref) {
  qsizetype i = 0;
  while (i < ref.size() && ref[i].isLetter()) ++i;
  bool ok = false;
  const long long r = ref.mid(i).toLongLong(&ok);
  return ok && r >= 1 ? r - 1 : -1;
}

// The text of an element and its rich-text runs, without phonetic hints.
QString ReadStringItem(QXmlStreamReader& x) {
  QString text;
  int depth = 1, skip = 0;
  while (depth > 0 && !x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      ++depth;
      if (x.name() == u"rPh") ++skip;
      else if (x.name() == u"t" && skip == 0) {
        text += x.readElementText();
        --depth;
      }
    } else if (x.isEndElement()) {
      --depth;
      if (x.name() == u"rPh") --skip;
    }
  }
  return text;
}

// A cell that shows an entry of the shared-strings part.
struct TSharedRef {
  size_t Cell;  // index in the grid builder
  int Index;    // entry of the shared strings
};

// Fills the cells that refer to shared strings. Only the entries that cells
// use are kept: a part with millions of entries costs no more than its cells.
void FillSharedStrings(const QByteArray& xml, std::vector<TSharedRef> refs, TGridBuilder& grid,
                       const QString& fileName) {
  if (refs.empty()) return;
  std::sort(refs.begin(), refs.end(), [](const TSharedRef& a, const TSharedRef& b) { return a.Index < b.Index; });
  QXmlStreamReader x(xml);
  int index = 0;
  size_t next = 0;
  while (!x.atEnd() && next < refs.size()) {
    x.readNext();
    if (!x.isStartElement() || x.name() != u"si") continue;
    if (refs[next].Index != index) {
      x.skipCurrentElement();
    } else {
      const QString text = ReadStringItem(x);
      for (; next < refs.size() && refs[next].Index == index; ++next) grid.At(refs[next].Cell).Text = text;
    }
    ++index;
  }
  // A cell refers to an entry the part does not have.
  if (next < refs.size()) RaiseDamaged(fileName);
}

// Path of the active worksheet's part inside the zip.
QString ActiveSheetPart(TZip& zip, const QString& fileName) {
  const QByteArray wb = zip.Read("xl/workbook.xml");
  if (wb.isEmpty()) RaiseDamaged(fileName);
  QXmlStreamReader x(wb);
  int activeTab = 0;
  QStringList sheetIds;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"workbookView") {
      bool ok = false;
      int t = x.attributes().value(QLatin1String("activeTab")).toInt(&ok);
      if (ok && t >= 0) activeTab = t;
    } else if (x.name() == u"sheet") {
      // The relationship id is a namespaced attribute "r:id".
      QString id;
      for (const QXmlStreamAttribute& a : x.attributes())
        if (a.name() == u"id") id = a.value().toString();
      sheetIds << id;
    }
  }
  if (x.hasError() || sheetIds.isEmpty()) RaiseDamaged(fileName);
  const QString id = sheetIds.value(activeTab < sheetIds.size() ? activeTab : 0);

  const QByteArray rels = zip.Read("xl/_rels/workbook.xml.rels");
  QXmlStreamReader r(rels);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"Relationship" && r.attributes().value(QLatin1String("Id")) == id) {
      QString target = r.attributes().value(QLatin1String("Target")).toString();
      if (target.startsWith('/')) return target.mid(1);
      return QStringLiteral("xl/") + target;
    }
  }
  // Without relationships the conventional name of the first sheet serves.
  return QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheetIds.indexOf(id) + 1);
}

// Reads the cells of a worksheet part; cells of shared strings are listed in
// refs and filled later.
void ReadSheetXml(const QByteArray& xml, std::vector<TSharedRef>& refs, TGridBuilder& grid, const QString& fileName) {
  QXmlStreamReader x(xml);
  long long row = -1;
  long long col = -1;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"row") {
      const long long r = RowOfRef(x.attributes().value(QLatin1String("r")));
      row = r >= 0 ? r : row + 1;
      col = -1;
    } else if (x.name() == u"c" && row >= 0) {
      const QXmlStreamAttributes at = x.attributes();
      const int c = ColumnOfRef(at.value(QLatin1String("r")));
      col = c >= 0 ? c : col + 1;
      const QString type = at.value(QLatin1String("t")).toString();
      QString value, inlineText;
      bool hasInline = false;
      while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == u"c") break;
        if (!x.isStartElement()) continue;
        if (x.name() == u"v") value = x.readElementText();
        else if (x.name() == u"is") {
          inlineText = ReadStringItem(x);
          hasInline = true;
        }
      }
      TGridCell& cell = grid.Cell(row, col);
      if (type.isEmpty() || type == u"n") {
        double v;
        if (TryStrToFloatC(value, v)) {
          cell.Number = v;
          cell.IsNumber = true;
        } else {
          cell.Text = value;
        }
      } else if (type == u"s") {
        bool ok = false;
        const int i = value.toInt(&ok);
        if (!ok || i < 0) RaiseDamaged(fileName);
        refs.push_back({grid.Count() - 1, i});
      } else if (type == u"inlineStr") {
        cell.Text = hasInline ? inlineText : value;
      } else if (type == u"b") {
        cell.Text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
      } else {
        cell.Text = value;  // formula strings, errors, ISO dates
      }
    }
  }
  if (x.hasError()) RaiseDamaged(fileName);
}

// ---- .xls (BIFF) in a child process ----

// The exit code of the .xls reading program when what it opens is no regular file.
constexpr int XlsCellsNotRegular = 3;

// The program that reads .xls files: set by the tests, else beside this program.
QString XlsCellsProgram() {
  if (!XlsCellsProgramPath().isEmpty()) return XlsCellsProgramPath();
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("dwq-xlscells"));
}

// Undoes the escapes of a text cell (\\, \t, \n, \r); false for any other.
bool Unescape(QByteArrayView in, QByteArray& out) {
  out.clear();
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

// The cells the child wrote; anything but its complete output is damage.
void ReadXlsCells(const QByteArray& out, TGridBuilder& grid, const QString& fileName) {
  const QByteArrayView header("DWQXLS 1\n"), trailer("END\n");
  if (!out.startsWith(header) || !out.endsWith(trailer)) RaiseDamaged(fileName);
  const QByteArrayView body = QByteArrayView(out).sliced(header.size(), out.size() - header.size() - trailer.size());
  QByteArray text;
  qsizetype pos = 0;
  while (pos < body.size()) {
    qsizetype end = body.indexOf('\n', pos);
    if (end < 0) RaiseDamaged(fileName);
    const QByteArrayView line = body.sliced(pos, end - pos);
    pos = end + 1;
    // row TAB column TAB kind TAB value
    const qsizetype t1 = line.indexOf('\t'), t2 = t1 < 0 ? -1 : line.indexOf('\t', t1 + 1);
    if (t2 < 0 || t2 + 3 > line.size() || line[t2 + 2] != '\t') RaiseDamaged(fileName);
    bool okRow = false, okCol = false;
    const long long row = line.first(t1).toLongLong(&okRow);
    const long long col = line.sliced(t1 + 1, t2 - t1 - 1).toLongLong(&okCol);
    if (!okRow || !okCol) RaiseDamaged(fileName);
    const char kind = line[t2 + 1];
    const QByteArrayView value = line.sliced(t2 + 3);
    TGridCell& cell = grid.Cell(row, col);
    if (kind == 'N') {
      bool ok = false;
      cell.Number = value.toDouble(&ok);
      cell.IsNumber = true;
      if (!ok) RaiseDamaged(fileName);
    } else if (kind == 'T' && Unescape(value, text)) {
      cell.Text = QString::fromUtf8(text);
    } else {
      RaiseDamaged(fileName);
    }
  }
}

}  // namespace

TSheetFormat SheetFormatOf(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toUpper();
  if (ext == u"TXT" || ext == u"ASC" || ext == u"CSV") return TSheetFormat::Text;
  if (ext == u"XLS") return TSheetFormat::Xls;
  if (ext == u"XLSX") return TSheetFormat::Xlsx;
  return TSheetFormat::Unsupported;
}

TCellGrid LoadCellGrid(const QString& fileName) {
  switch (SheetFormatOf(fileName)) {
    case TSheetFormat::Xls: return ReadXlsGrid(fileName);
    case TSheetFormat::Xlsx: return ReadXlsxGrid(fileName);
    case TSheetFormat::Text:
    case TSheetFormat::Unsupported: break;
  }
  throw EInvalidArgument(InterfaceText("Das Dateiformat von %1 wird nicht unterstützt.",
                                       "The file format of %1 is not supported.")
                             .arg(fileName));
}

QString ImportTextTooLargeText(const QString& fileName) {
  return ImportFileTooLargeText(fileName, MaxImportTextBytes, "Textdateien", "text files");
}

namespace {

[[noreturn]] void RaiseTooManyRows(const QString& fileName, const QLocale& loc) {
  throw EStreamError(InterfaceText("Die Datei „%1“ hat mehr als %2 Zeilen mit Zahlen und wird nicht gelesen: So "
                                   "viele Zeilen liest ein Import nicht.",
                                   "The file \"%1\" has more than %2 rows of numbers and is not read: one import does "
                                   "not read that many rows.")
                         .arg(QDir::toNativeSeparators(fileName), loc.toString(qlonglong(MaxImportRows))));
}

// The rows of a TAB-delimited text file, each line taken apart as it is read.
TNumberColumns ReadTextNumberColumns(const QString& fileName, int columns, const QLocale& loc) {
  // Read as the file was when it was opened: rows that another program
  // appends meanwhile are left for the next import. A file that another
  // program writes anew meanwhile is read once more.
  return ReadStandingFile(fileName, [&](TFileReader& f) {
    f.Open();
    const QString name = QDir::toNativeSeparators(fileName);
    if (f.size() > MaxImportTextBytes) throw EStreamError(ImportTextTooLargeText(fileName));
    const QString dp = loc.decimalPoint();
    const QChar decimal = dp.isEmpty() ? QChar(u'.') : dp[0];
    // Room for as many rows as the file can hold (a row takes at least one
    // digit and a TAB or line end a column); what is not filled costs no memory.
    TNumberColumns out(static_cast<size_t>(columns));
    const qint64 most = std::min<qint64>((f.size() + 1) / (2 * columns) + 1, MaxImportRows);
    for (std::vector<double>& c : out) ReserveBulk(c, static_cast<size_t>(most));
    const TTextLinesRead read = ReadTextLines(f, MaxImportLineChars, [&](QStringView line) {
      std::array<double, 3> v{};
      qsizetype start = 0;
      for (int c = 0; c < columns; ++c) {
        if (start > line.size()) return;  // the row has fewer cells
        qsizetype end = line.indexOf(u'\t', start);
        if (end < 0) end = line.size();
        if (!TryStrToFloat(line.sliced(start, end - start), v[static_cast<size_t>(c)], decimal)) return;
        start = end + 1;
      }
      if (qint64(out[0].size()) == MaxImportRows) RaiseTooManyRows(fileName, loc);
      for (int c = 0; c < columns; ++c) out[static_cast<size_t>(c)].push_back(v[static_cast<size_t>(c)]);
    });
    if (read.ReadFailed) throw EStreamError(f.ReadErrorText());
    if (read.TooLongLine > 0)
      throw EStreamError(InterfaceText("Die Zeile %2 der Datei „%1“ ist länger als %3 Zeichen; die Datei wird "
                                       "nicht gelesen.",
                                       "Line %2 of the file \"%1\" is longer than %3 characters; the file is not "
                                       "read.")
                             .arg(name, loc.toString(read.TooLongLine), loc.toString(qlonglong(MaxImportLineChars))));
    return out;
  });
}

}  // namespace

TNumberColumns ReadNumberColumns(const QString& fileName, int columns, const QLocale& loc) {
  columns = std::clamp(columns, 1, 3);
  if (SheetFormatOf(fileName) == TSheetFormat::Text) return ReadTextNumberColumns(fileName, columns, loc);
  const TCellGrid grid = LoadCellGrid(fileName);
  TNumberColumns out(static_cast<size_t>(columns));
  for (const TGridRow& r : grid) {
    std::array<double, 3> v{};
    bool ok = true;
    for (int c = 0; c < columns && ok; ++c) ok = CellToFloat(r, static_cast<size_t>(c), v[static_cast<size_t>(c)], loc);
    if (!ok) continue;
    if (qint64(out[0].size()) == MaxImportRows) RaiseTooManyRows(fileName, loc);
    for (int c = 0; c < columns; ++c) out[static_cast<size_t>(c)].push_back(v[static_cast<size_t>(c)]);
  }
  return out;
}

TCellGrid ReadXlsxGrid(const QString& fileName) {
  // The library opens files by name and cannot say why it failed: a missing,
  // unreadable file or one that is no regular file is told apart from a damaged one here.
  const TPrivateCopy copy(ReadSheetBytes(fileName), fileName);
  TZip zip(fileName, copy);
  const QString sheetPart = ActiveSheetPart(zip, fileName);
  TGridBuilder grid(fileName);
  std::vector<TSharedRef> refs;
  {
    const QByteArray sheet = zip.Read(sheetPart);
    if (sheet.isEmpty()) RaiseDamaged(fileName);
    ReadSheetXml(sheet, refs, grid, fileName);
  }
  if (!refs.empty()) FillSharedStrings(zip.Read("xl/sharedStrings.xml"), std::move(refs), grid, fileName);
  return grid.Take();
}

TCellGrid ReadXlsGrid(const QString& fileName) {
  const TPrivateCopy copy(ReadSheetBytes(fileName), fileName);
  // The .xls library may crash or run away on a damaged file: it reads the
  // bytes in a process of its own, and any failure there is a damaged file.
  const TProcessResult r =
      copy.InMemory()
          ? RunLimitedProcess(XlsCellsProgram(), {QStringLiteral("/dev/stdin")}, XlsCellsLimits(), copy.Path())
          : RunLimitedProcess(XlsCellsProgram(), {copy.Path()}, XlsCellsLimits());
  if (r.Outcome == TProcessOutcome::NotStarted)
    throw EStreamError(Msg(MsgXlsReaderMissing).arg(XlsCellsProgram()));
  // The program opens the file again and finds something in its place that
  // is no regular file.
  if (r.Outcome == TProcessOutcome::Failed && r.ExitCode == XlsCellsNotRegular)
    throw EStreamError(NotRegularFileText(fileName));
  if (r.Outcome != TProcessOutcome::Finished) RaiseDamaged(fileName);
  TGridBuilder grid(fileName);
  ReadXlsCells(r.Output, grid, fileName);
  return grid.Take();
}

void SetXlsCellsProgram(const QString& path) { XlsCellsProgramPath() = path; }

void SetXlsCellsLimits(const TProcessLimits& limits) { XlsCellsLimits() = limits; }

TProcessLimits DefaultXlsCellsLimits() { return TProcessLimits(); }

bool CellToFloat(const TGridRow& row, size_t col, double& v, const QLocale& loc) {
  if (col >= row.size()) return false;
  const TGridCell& c = row[col];
  if (c.IsNumber) {
    v = c.Number;
    return true;
  }
  return TryStrToFloat(c.Text, v, loc);
}
