#include "model/SheetReader.h"

#include "model/VomkObjectList.h"
#include "platform/core/Errors.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <freexl.h>
#include <minizip/unzip.h>

#include <map>
#include <memory>

namespace {

// A worksheet may not make us allocate more cells than this, nor may one part
// of an .xlsx unpack to more bytes: damaged or hostile files are refused.
constexpr size_t MaxCells = 20'000'000;
constexpr qint64 MaxPartBytes = 512LL * 1024 * 1024;
constexpr int MaxColumns = 16384;  // the widest worksheet spreadsheets allow

// The spreadsheet libraries open the file by name and cannot say why they
// failed: a missing or unreadable file is told apart from a damaged one here.
void CheckReadable(const QString& fileName) {
  QFile f(fileName);
  OpenFileForReading(f);
}

[[noreturn]] void RaiseDamaged(const QString& fileName) {
  throw EStreamError(QStringLiteral("Die Datei %1 ist beschädigt oder kann nicht gelesen werden.").arg(fileName));
}

// Grows the grid on demand and refuses sizes that no real worksheet has.
class TGridBuilder {
public:
  explicit TGridBuilder(const QString& fileName) : FFileName(fileName) {}
  TGridCell& Cell(size_t row, size_t col) {
    if (col >= static_cast<size_t>(MaxColumns) || row >= MaxCells) RaiseDamaged(FFileName);
    if (FGrid.size() <= row) {
      Account(row + 1 - FGrid.size());
      FGrid.resize(row + 1);
    }
    TGridRow& r = FGrid[row];
    if (r.size() <= col) {
      Account(col + 1 - r.size());
      r.resize(col + 1);
    }
    return r[col];
  }
  TCellGrid Take() { return std::move(FGrid); }

private:
  void Account(size_t n) {
    FCells += n;
    if (FCells > MaxCells) RaiseDamaged(FFileName);
  }
  QString FFileName;
  TCellGrid FGrid;
  size_t FCells = 0;
};

// ---- .xlsx: a zip of XML parts ----

class TZip {
public:
  explicit TZip(const QString& fileName) : FFileName(fileName) {
    FZip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!FZip) RaiseDamaged(fileName);
  }
  ~TZip() {
    if (FZip) unzClose(FZip);
  }
  TZip(const TZip&) = delete;
  TZip& operator=(const TZip&) = delete;

  bool Has(const QString& part) { return unzLocateFile(FZip, part.toUtf8().constData(), 2) == UNZ_OK; }

  // The unpacked bytes of a part; an empty array when the part is missing.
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
      if (out.size() + n > MaxPartBytes) {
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

QStringList SharedStrings(const QByteArray& xml) {
  QStringList out;
  QXmlStreamReader x(xml);
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"si") out << ReadStringItem(x);
  }
  return out;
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

void ReadSheetXml(const QByteArray& xml, const QStringList& shared, TGridBuilder& grid, const QString& fileName) {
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
      grid.Cell(static_cast<size_t>(row), 0);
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
      TGridCell& cell = grid.Cell(static_cast<size_t>(row), static_cast<size_t>(col));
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
        if (!ok || i < 0 || i >= shared.size()) RaiseDamaged(fileName);
        cell.Text = shared[i];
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

// ---- .xls (BIFF) through freexl ----

class TXlsHandle {
public:
  explicit TXlsHandle(const QString& fileName) {
    FOk = freexl_open(QFile::encodeName(fileName).constData(), &FHandle) == FREEXL_OK;
  }
  ~TXlsHandle() {
    if (FHandle) freexl_close(FHandle);
  }
  TXlsHandle(const TXlsHandle&) = delete;
  TXlsHandle& operator=(const TXlsHandle&) = delete;
  bool Ok() const { return FOk; }
  const void* Get() const { return FHandle; }

private:
  const void* FHandle = nullptr;
  bool FOk = false;
};

}  // namespace

TSheetFormat SheetFormatOf(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toUpper();
  if (ext == u"TXT" || ext == u"CSV") return TSheetFormat::Text;
  if (ext == u"XLS") return TSheetFormat::Xls;
  if (ext == u"XLSX") return TSheetFormat::Xlsx;
  return TSheetFormat::Unsupported;
}

TCellGrid LoadCellGrid(const QString& fileName) {
  switch (SheetFormatOf(fileName)) {
    case TSheetFormat::Text: return ReadTextGrid(fileName);
    case TSheetFormat::Xls: return ReadXlsGrid(fileName);
    case TSheetFormat::Xlsx: return ReadXlsxGrid(fileName);
    case TSheetFormat::Unsupported: break;
  }
  throw EInvalidArgument(QStringLiteral("Das Dateiformat von %1 wird nicht unterstützt.").arg(fileName));
}

TCellGrid ReadTextGrid(const QString& fileName) {
  QFile f(fileName);
  OpenFileForReading(f);
  const QString text = DecodeTextFile(f.readAll());
  TCellGrid grid;
  qsizetype start = 0;
  const qsizetype n = text.size();
  while (start < n) {
    qsizetype end = start;
    while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
    TGridRow row;
    for (QStringView cell : QStringView(text).mid(start, end - start).split(u'\t'))
      row.push_back(TGridCell{cell.toString(), NaN, false});
    grid.push_back(std::move(row));
    // CR LF, LF and CR each end a line.
    if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return grid;
}

TCellGrid ReadXlsxGrid(const QString& fileName) {
  CheckReadable(fileName);
  TZip zip(fileName);
  const QString sheetPart = ActiveSheetPart(zip, fileName);
  const QStringList shared = SharedStrings(zip.Read("xl/sharedStrings.xml"));
  const QByteArray sheet = zip.Read(sheetPart);
  if (sheet.isEmpty()) RaiseDamaged(fileName);
  TGridBuilder grid(fileName);
  ReadSheetXml(sheet, shared, grid, fileName);
  return grid.Take();
}

TCellGrid ReadXlsGrid(const QString& fileName) {
  CheckReadable(fileName);
  TXlsHandle h(fileName);
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (!h.Ok() || freexl_select_active_worksheet(h.Get(), 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(h.Get(), &rows, &cols) != FREEXL_OK)
    RaiseDamaged(fileName);
  TGridBuilder grid(fileName);
  for (unsigned int r = 0; r < rows; ++r) {
    grid.Cell(r, 0);
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(h.Get(), r, c, &v) != FREEXL_OK) RaiseDamaged(fileName);
      if (v.type == FREEXL_CELL_NULL) continue;
      TGridCell& cell = grid.Cell(r, c);
      switch (v.type) {
        case FREEXL_CELL_INT:
          cell.Number = v.value.int_value;
          cell.IsNumber = true;
          break;
        case FREEXL_CELL_DOUBLE:
          cell.Number = v.value.double_value;
          cell.IsNumber = true;
          break;
        default:  // texts, and dates and times in their ISO text form
          cell.Text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
          break;
      }
    }
  }
  return grid.Take();
}

bool CellToFloat(const TGridRow& row, size_t col, double& v, const QLocale& loc) {
  if (col >= row.size()) return false;
  const TGridCell& c = row[col];
  if (c.IsNumber) {
    v = c.Number;
    return true;
  }
  return TryStrToFloat(c.Text, v, loc);
}
