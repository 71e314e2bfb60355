#include "model/SheetReader.h"
#include "platform/core/Errors.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

// The grid as text: numbers as "#value", texts as they are, cells joined by "|".
QStringList Dump(const TCellGrid& g) {
  QStringList out;
  for (const TGridRow& r : g) {
    QStringList cells;
    for (const TGridCell& c : r) cells << (c.IsNumber ? "#" + QString::number(c.Number) : c.Text);
    out << cells.join('|');
  }
  return out;
}

}  // namespace

TEST(SheetReader, FormatFollowsTheExtension) {
  EXPECT_EQ(SheetFormatOf("a.TXT"), TSheetFormat::Text);
  EXPECT_EQ(SheetFormatOf("/x/a.csv"), TSheetFormat::Text);
  EXPECT_EQ(SheetFormatOf("a.Xls"), TSheetFormat::Xls);
  EXPECT_EQ(SheetFormatOf("a.xlsx"), TSheetFormat::Xlsx);
  EXPECT_EQ(SheetFormatOf("a.dat"), TSheetFormat::Unsupported);
  EXPECT_EQ(SheetFormatOf("txt"), TSheetFormat::Unsupported);
  EXPECT_THROW(LoadCellGrid("a.ods"), EInvalidArgument);
}

TEST(SheetReader, TextFileWithLegacyHeaderAndEmptyLines) {
  const TCellGrid g = LoadCellGrid(TestDataPath("import_decimal_comma.txt"));
  EXPECT_EQ(Dump(g), QStringList({"Zeit [h]|Temperatur [°C]", "", "0|10,5", "0,5|11,25", "", "1|12", "1,5|12,75"}));
}

TEST(SheetReader, XlsTakesNumbersAsNumbersFromTheFirstSheet) {
  const TCellGrid g = LoadCellGrid(TestDataPath("import_sample.xls"));
  EXPECT_EQ(Dump(g), QStringList({"Zeit [h]|Durchfluss [m³/h]", "#0|#1.5", "#0.25|#1.25", "#0.5|#1.125", "#1|#1",
                                  "Ende|-", "2,5|#3"}));
}

TEST(SheetReader, XlsxSharedAndInlineStringsAndTheActiveSheet) {
  QTemporaryDir dir;
  for (bool constantMemory : {false, true}) {
    SCOPED_TRACE(constantMemory ? "inline strings" : "shared strings");
    const QString name = dir.filePath(constantMemory ? "inline.xlsx" : "shared.xlsx");
    lxw_workbook_options opt = {};
    opt.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(name).constData(), &opt);
    lxw_worksheet* first = workbook_add_worksheet(wb, "Notizen");
    worksheet_write_number(first, 0, 0, 99, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Messwerte");
    worksheet_write_string(ws, 0, 0, "Zeit", nullptr);
    worksheet_write_string(ws, 0, 1, "Wert °C", nullptr);
    worksheet_write_number(ws, 1, 0, 0.1, nullptr);
    worksheet_write_number(ws, 1, 1, 1e-7, nullptr);
    worksheet_write_formula_num(ws, 2, 0, "=1+1", nullptr, 2);
    worksheet_write_string(ws, 2, 2, "2,5", nullptr);  // a gap in column 1
    worksheet_write_boolean(ws, 4, 1, 1, nullptr);      // row 4 is missing
    worksheet_activate(ws);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const TCellGrid g = LoadCellGrid(name);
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
  QFile::copy(junk, junk + ".xlsx");
  QFile::copy(junk, junk + ".xls");
  EXPECT_THROW(LoadCellGrid(junk + ".xlsx"), EStreamError);
  EXPECT_THROW(LoadCellGrid(junk + ".xls"), EStreamError);
  for (const char* missing : {"none.txt", "none.xls", "none.xlsx"})
    EXPECT_THROW(LoadCellGrid(dir.filePath(missing)), EStreamError) << missing;

  // A zip without a workbook.
  const QString zipName = dir.filePath("empty.xlsx");
  lxw_workbook* wb = workbook_new(QFile::encodeName(dir.filePath("ok.xlsx")).constData());
  workbook_add_worksheet(wb, nullptr);
  workbook_close(wb);
  QFile ok(dir.filePath("ok.xlsx"));
  ASSERT_TRUE(ok.open(QIODevice::ReadOnly));
  QByteArray bytes = ok.readAll();
  bytes.replace("xl/workbook.xml", "xl/workbook.xmX");
  QFile damaged(zipName);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(bytes);
  damaged.close();
  EXPECT_THROW(LoadCellGrid(zipName), EStreamError);
}

TEST(SheetReader, CellToFloatKeepsNumbersAndParsesTextInTheLocale) {
  TGridRow row{{"", 1.5, true}, {"2,5", NaN, false}, {"2.5", NaN, false}, {"", NaN, false}};
  double v = 0;
  for (const QLocale& loc : {GermanLocale(), EnglishLocale()}) {
    ASSERT_TRUE(CellToFloat(row, 0, v, loc));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(CellToFloat(row, 3, v, loc));
    EXPECT_FALSE(CellToFloat(row, 4, v, loc));
  }
  EXPECT_TRUE(CellToFloat(row, 1, v, GermanLocale()));
  EXPECT_EQ(v, 2.5);
  EXPECT_FALSE(CellToFloat(row, 1, v, EnglishLocale()));
  EXPECT_TRUE(CellToFloat(row, 2, v, EnglishLocale()));
}
