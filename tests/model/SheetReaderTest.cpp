/*
 * Tests the spreadsheet reader. The file extension picks the format. Text files yield columns of
 * numbers, while .xls and .xlsx files yield a grid of cells. Damaged, oversized or missing input
 * becomes an EStreamError. The .xlsx inputs are made on the fly, either with libxlsxwriter or as
 * raw zip parts written with minizip. The .xls files are read through an external program, which
 * some tests replace with shell scripts and TXlsProgramGuard restores. Dump turns a grid into
 * strings so that whole sheets can be compared in one expectation.
 */
#include "model/ModelStrings.h"
#include "model/SheetReader.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

namespace {

// The grid as text: numbers as "#value", texts as they are, cells joined by "|".
QStringList Dump(const TCellGrid& g) {
  QStringList out;
  for (const TGridRow& r : g) {
    QStringList cells;
    // The "#" tells a number from a text that looks like one, such as "2,5". QString::number uses
    // six significant digits in 'g' form, so 1e-7 prints as "1e-07".
    for (const TGridCell& c : r) cells << (c.IsNumber ? "#" + QString::number(c.Number) : c.Text);
    out << cells.join('|');
  }
  return out;
}

}  // namespace

TEST(SheetReader, FormatFollowsTheExtension) {
  EXPECT_EQ(SheetFormatOf("a.TXT"), TSheetFormat::Text);
  EXPECT_EQ(SheetFormatOf("/x/a.csv"), TSheetFormat::Text);
  EXPECT_EQ(SheetFormatOf("a.ASC"), TSheetFormat::Text);
  EXPECT_EQ(SheetFormatOf("a.asc"), TSheetFormat::Text);
  EXPECT_EQ(SheetFormatOf("a.Xls"), TSheetFormat::Xls);
  EXPECT_EQ(SheetFormatOf("a.xlsx"), TSheetFormat::Xlsx);
  EXPECT_EQ(SheetFormatOf("a.dat"), TSheetFormat::Unsupported);
  // A bare "txt" has no extension, so it is unsupported. The uppercase and mixed-case names above
  // show that the match ignores case.
  EXPECT_EQ(SheetFormatOf("txt"), TSheetFormat::Unsupported);
  // An unsupported format throws EInvalidArgument before any reading, not a stream error.
  EXPECT_THROW(LoadCellGrid("a.ods"), EInvalidArgument);
}

TEST(SheetReader, TextFileWithLegacyHeaderAndEmptyLines) {
  // The German locale makes the comma the decimal separator. Two columns are asked for, and each
  // holds four values, with the header and empty lines not counted.
  const TNumberColumns values = ReadNumberColumns(TestDataPath("import_decimal_comma.txt"), 2, GermanLocale());
  ASSERT_EQ(values.size(), 2u);
  ASSERT_EQ(values[0].size(), 4u);
  EXPECT_EQ(values[0][1], 0.5);
  EXPECT_EQ(values[1][1], 11.25);
  EXPECT_EQ(values[0][3], 1.5);
  EXPECT_EQ(values[1][3], 12.75);
  // Text files are read row by row, never as a grid of cells.
  EXPECT_THROW(LoadCellGrid(TestDataPath("import_decimal_comma.txt")), EInvalidArgument);
}

TEST(SheetReader, XlsTakesNumbersAsNumbersFromTheFirstSheet) {
  const TCellGrid g = LoadCellGrid(TestDataPath("import_sample.xls"));
  // Cells stored as text stay text even when they look numeric, so "2,5" keeps its comma and
  // carries no "#".
  EXPECT_EQ(Dump(g), QStringList({"Zeit [h]|Durchfluss [m³/h]", "#0|#1.5", "#0.25|#1.25", "#0.5|#1.125", "#1|#1",
                                  "Ende|-", "2,5|#3"}));
}

TEST(SheetReader, XlsxSharedAndInlineStringsAndTheActiveSheet) {
  QTemporaryDir dir;
  // In constant_memory mode libxlsxwriter writes strings inline instead of into the shared string
  // table, so both kinds of string storage get read.
  for (bool constantMemory : {false, true}) {
    SCOPED_TRACE(constantMemory ? "inline strings" : "shared strings");
    const QString name = dir.filePath(constantMemory ? "inline.xlsx" : "shared.xlsx");
    lxw_workbook_options opt = {};
    opt.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(name).constData(), &opt);
    // This first sheet holds a number that must not appear, which proves that the active sheet is
    // read rather than the first one.
    lxw_worksheet* first = workbook_add_worksheet(wb, "Notizen");
    worksheet_write_number(first, 0, 0, 99, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Messwerte");
    worksheet_write_string(ws, 0, 0, "Zeit", nullptr);
    worksheet_write_string(ws, 0, 1, "Wert °C", nullptr);
    worksheet_write_number(ws, 1, 0, 0.1, nullptr);
    worksheet_write_number(ws, 1, 1, 1e-7, nullptr);
    // The formula's cached result 2 is what the reader returns, giving "#2".
    worksheet_write_formula_num(ws, 2, 0, "=1+1", nullptr, 2);
    worksheet_write_string(ws, 2, 2, "2,5", nullptr);  // a gap in column 1
    worksheet_write_boolean(ws, 4, 1, 1, nullptr);      // row 4 is missing
    worksheet_activate(ws);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const TCellGrid g = LoadCellGrid(name);
    // The gap in column 1 becomes an empty cell, and the missing row 3 an empty row. The boolean
    // comes back as the text "TRUE".
    EXPECT_EQ(Dump(g), QStringList({"Zeit|Wert °C", "#0.1|#1e-07", "#2||2,5", "", "|TRUE"}));
  }
}

TEST(SheetReader, DamagedAndMissingFilesAreReadErrors) {
  QTemporaryDir dir;
  const QString junk = dir.filePath("junk");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not a spreadsheet\n");
  f.close();
  // The same bytes go under both extensions, so each reader has to reject the contents themselves.
  QFile::copy(junk, junk + ".xlsx");
  QFile::copy(junk, junk + ".xls");
  EXPECT_THROW(LoadCellGrid(junk + ".xlsx"), EStreamError);
  EXPECT_THROW(LoadCellGrid(junk + ".xls"), EStreamError);
  for (const char* missing : {"none.txt", "none.xls", "none.xlsx"})
    EXPECT_THROW(ReadNumberColumns(dir.filePath(missing), 2), EStreamError) << missing;

  // A zip without a workbook.
  const QString zipName = dir.filePath("empty.xlsx");
  lxw_workbook* wb = workbook_new(QFile::encodeName(dir.filePath("ok.xlsx")).constData());
  workbook_add_worksheet(wb, nullptr);
  workbook_close(wb);
  QFile ok(dir.filePath("ok.xlsx"));
  ASSERT_TRUE(ok.open(QIODevice::ReadOnly));
  QByteArray bytes = ok.readAll();
  // The replacement keeps the name's length, so the zip's offsets stay valid and only the workbook
  // part goes missing.
  bytes.replace("xl/workbook.xml", "xl/workbook.xmX");
  QFile damaged(zipName);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(bytes);
  damaged.close();
  EXPECT_THROW(LoadCellGrid(zipName), EStreamError);
}

TEST(SheetReader, CellToFloatKeepsNumbersAndParsesTextInTheLocale) {
  // Cells are given as text, number and number flag. Cell 3 is an empty text, and index 4 lies
  // past the row's end.
  TGridRow row{{"", 1.5, true}, {"2,5", NaN, false}, {"2.5", NaN, false}, {"", NaN, false}};
  double v = 0;
  for (const QLocale& loc : {GermanLocale(), EnglishLocale()}) {
    ASSERT_TRUE(CellToFloat(row, 0, v, loc));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(CellToFloat(row, 3, v, loc));
    // An index past the row gives false rather than failing.
    EXPECT_FALSE(CellToFloat(row, 4, v, loc));
  }
  EXPECT_TRUE(CellToFloat(row, 1, v, GermanLocale()));
  EXPECT_EQ(v, 2.5);
  // The English locale rejects "2,5", and in the next line it accepts "2.5".
  EXPECT_FALSE(CellToFloat(row, 1, v, EnglishLocale()));
  EXPECT_TRUE(CellToFloat(row, 2, v, EnglishLocale()));
}

namespace {

// Writes a zip of the given parts (deflated).
void WriteZip(const QString& fileName, const std::vector<std::pair<const char*, QByteArray>>& parts) {
  zipFile z = zipOpen64(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, bytes] : parts) {
    zip_fileinfo info = {};
    // The level is 9 with deflate. An ASSERT here returns only from this helper, so the calling
    // test goes on running.
    ASSERT_EQ(zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(z, bytes.constData(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
  }
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

// A workbook of one sheet with the given sheet data and shared strings.
void WriteWorkbook(const QString& fileName, const QByteArray& sheetData, const QByteArray& sharedStrings) {
  // The workbook names one sheet, and its r:id leads through the relationships to sheet1.xml. The
  // reading tests below expect these four parts to be enough for LoadCellGrid.
  const QByteArray workbook =
      "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const QByteArray rels =
      "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
  WriteZip(fileName, {{"xl/workbook.xml", workbook},
                      {"xl/_rels/workbook.xml.rels", rels},
                      {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"},
                      {"xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>"}});
}

// Rows are counted as well as cells, so every row costs one even when it holds nothing.
size_t CellsOf(const TCellGrid& g) {
  size_t n = g.size();
  for (const TGridRow& r : g) n += r.size();
  return n;
}

// A script that stands in for the .xls reading program.
QString Script(const QTemporaryDir& dir, const char* name, const char* body) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("#!/bin/sh\n") + body + "\n");
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

// Restores the reading program and its limits.
struct TXlsProgramGuard {
  // Restoring in the destructor puts back the built-in program and the default limits even when an
  // ASSERT leaves the test early.
  ~TXlsProgramGuard() {
    SetXlsCellsProgram(QStringLiteral(DWQ_XLSCELLS_PROGRAM));
    SetXlsCellsLimits(DefaultXlsCellsLimits());
  }
};

}  // namespace

// Sparse sheets allocate for the cells they hold, not for the rows and columns
// their cells are numbered with.
TEST(SheetReader, SparseSheetsAllocateForTheCellsTheyHold) {
  QTemporaryDir dir;
  const QString far = dir.filePath("far.xlsx");
  // Dump expects exactly two rows here, so the 19,999,997 numbered rows in between take no room.
  // Two rows and three cells give 5, which is within the limit of 10.
  WriteWorkbook(far,
                "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                "<row r=\"19999999\"><c r=\"A19999999\" t=\"s\"><v>0</v></c></row>",
                "<si><t>weit</t></si>");
  const QString diagonal = dir.filePath("diagonal.xlsx");
  QByteArray cells;
  // The 2000 rows lie 500 apart, reaching row 999,501, and alternate between column A and the last
  // column, XFD. A dense grid would be that many rows times 16,384 columns.
  for (int i = 0; i < 2000; ++i)
    cells += QStringLiteral("<row r=\"%1\"><c r=\"%2%1\"><v>%1</v></c></row>")
                 .arg(i * 500 + 1)
                 .arg(i % 2 ? "XFD" : "A")
                 .toUtf8();
  WriteWorkbook(diagonal, cells, "");
  struct {
    QString File;
    size_t MaxCells;
    QStringList FirstRows;
  } cases[] = {
      {TestDataPath("far-row.xlsx"), 0, {}},
      {TestDataPath("wide-rows.xlsx"), 3 * 1200, {}},
      {far, 10, {"#1|#2", "weit"}},
      {diagonal, 16 * 2000 + 1'000'000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    const TCellGrid g = LoadCellGrid(c.File);
    EXPECT_LE(CellsOf(g), c.MaxCells);
    if (!c.FirstRows.isEmpty()) {
      EXPECT_EQ(Dump(g), c.FirstRows);
    }
  }
  // The cells keep their values, one per row.
  const TCellGrid wide = LoadCellGrid(TestDataPath("wide-rows.xlsx"));
  ASSERT_EQ(wide.size(), 1200u);
  // Each of the 1200 rows holds exactly one cell that is a number or a non-empty text.
  for (const TGridRow& r : wide) EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const TGridCell& x) {
                                              return x.IsNumber || !x.Text.isEmpty();
                                            }),
                                            1);
}

TEST(SheetReader, UnpackedSizeIsBoundedByTheFileSize) {
  QTemporaryDir dir;
  // Ten megabytes of shared strings that pack to a few kilobytes.
  const QString bomb = dir.filePath("bomb.xlsx");
  WriteWorkbook(bomb, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                QByteArray("<si><t>x</t></si>").repeated(600'000));
  ASSERT_LT(QFileInfo(bomb).size(), 100'000);
  EXPECT_THROW(LoadCellGrid(bomb), EStreamError);
  // A sheet that packs as well as real ones do is read.
  const QString fine = dir.filePath("fine.xlsx");
  QByteArray rows;
  // Two thousand ordinary rows pack at a usual ratio and must load in full.
  for (int i = 1; i <= 2000; ++i) rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1.25</v></c></row>").arg(i).toUtf8();
  WriteWorkbook(fine, rows, "");
  EXPECT_EQ(LoadCellGrid(fine).size(), 2000u);
}

TEST(SheetReader, DamagedXlsFilesAreReportedNotCrashed) {
  // Both languages are run, because the message is compared with Msg in the current language.
  for (int language : {LanguageGerman, LanguageEnglish}) {
    SetLanguage(language);
    for (const char* name : {"damaged-heap.xls", "damaged-utf16.xls"}) {
      SCOPED_TRACE(name);
      const QString file = TestDataPath(QString::fromLatin1(name));
      try {
        LoadCellGrid(file);
        ADD_FAILURE() << "read without error";
      } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), Msg(MsgFileDamaged).arg(file));
      }
    }
  }
  // German is set back as the language the other tests run in.
  SetLanguage(LanguageGerman);
}

// Whatever goes wrong in the reading program is a damaged file in the program.
TEST(SheetReader, XlsReadingProgramThatFailsGivesADamagedFile) {
  QTemporaryDir dir;
  TXlsProgramGuard guard;
  TProcessLimits quick;
  // Half a second and 1 MiB of output are enough to stop the hanging and flooding scripts quickly.
  quick.TimeoutMs = 500;
  quick.MaxOutputBytes = 1 << 20;
  TProcessLimits tiny = DefaultXlsCellsLimits();
  // Only the memory limit shrinks, so the real program has to fail inside its own limits.
  tiny.MemoryBytes = 1 << 20;
  const QString real = QStringLiteral(DWQ_XLSCELLS_PROGRAM);
  struct {
    const char* Name;
    QString Program;
    TProcessLimits Limits;
  } cases[] = {
      {"crashes", Script(dir, "crash", "kill -SEGV $$"), quick},
      {"hangs", Script(dir, "hang", "exec sleep 30"), quick},
      {"floods its output", Script(dir, "flood", "exec yes 0"), quick},
      {"stops in the middle", Script(dir, "cut", "printf 'DWQXLS 1\\n0\\t0\\tN\\t1\\n'"), quick},
      {"fails", Script(dir, "fail", "printf 'DWQXLS 1\\nEND\\n'; exit 2"), quick},
      {"writes a column no sheet has", Script(dir, "wide", "printf 'DWQXLS 1\\n0\\t99999\\tN\\t1\\nEND\\n'"), quick},
      {"writes a bad escape", Script(dir, "escape", "printf 'DWQXLS 1\\n0\\t0\\tT\\ta\\\\x\\nEND\\n'"), quick},
      {"runs out of memory", real, tiny},
  };
  const QString file = TestDataPath("import_sample.xls");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetXlsCellsProgram(c.Program);
    SetXlsCellsLimits(c.Limits);
    QElapsedTimer t;
    t.start();
    try {
      LoadCellGrid(file);
      ADD_FAILURE() << "read without error";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), Msg(MsgFileDamaged).arg(file));
    }
    // The hanging script sleeps 30 s, so the timeout has to end it well within this bound.
    EXPECT_LT(t.elapsed(), 10'000);
  }
  // A program that writes its cells is read.
  SetXlsCellsProgram(Script(dir, "ok", "printf 'DWQXLS 1\\n0\\t1\\tT\\ta\\\\tb\\\\\\\\\\n1\\t0\\tN\\t-2.5e-3\\nEND\\n'"));
  SetXlsCellsLimits(quick);
  EXPECT_EQ(Dump(LoadCellGrid(file)), QStringList({"|a\tb\\", "#-0.0025"}));
  // Without the program the message names it.
  SetXlsCellsProgram(dir.filePath("missing"));
  try {
    LoadCellGrid(file);
    ADD_FAILURE() << "read without the program";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), Msg(MsgXlsReaderMissing).arg(dir.filePath("missing")));
  }
}
