/*
 * Tests the conversion of block-structured logger exports into a tab-separated table. In these
 * exports each block opens with a date-time line that ends in a tab and then lists one quantity
 * per line. The output has a header row, date and time columns and one column per quantity found.
 * The first fixture calls ConvertBlockLines directly under a German locale and checks the rows,
 * column indices, units, start time and skipped-block count. The second fixture prepares a
 * TFormImportData, binds it to the series of a TTestSeries and drives ConvertBlockLogger and
 * ImportTolvLogger, checking the preset controls and the imported points.
 */
#include "dialogs/ImportDataDlg.h"
#include "support/ImportTestUtil.h"
#include "platform/core/StringTable.h"
#include "platform/core/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One block: the date-time line, then the given lines.
QStringList Block(const char* when, std::initializer_list<const char*> lines) {
  // The start line is the time stamp, a tab and a label; a start line without the tab is refused
  // in FilesWithoutBlocksAreRefused.
  QStringList b{QString::fromUtf8(when) + QStringLiteral("\tMesswerte")};
  for (const char* l : lines) b << QString::fromUtf8(l);
  return b;
}

// Adds flow 1,5, inlet 20, return 17 and a closing empty line to the caller's power line, so
// expected rows end in "1,5\t20\t17\t"; the decimal comma matches the German locale.
QStringList FullBlock(const char* when, const char* power) {
  return Block(when, {power, "Durchfluss [m3/h]\t1,5", "Vorlauftemperatur [°C]\t20", "Rücklauftemperatur [°C]\t17", ""});
}

class BlockLogger : public ::testing::Test {
protected:
  // Held as a member so the German locale lasts for each whole test, which makes comma decimals
  // and DD.MM.YYYY dates readable.
  TLocaleGuard Locale{GermanLocale()};
};

TEST_F(BlockLogger, VarennesTolvFileConverts) {
  QFile raw(TestDataPath(QStringLiteral("varennes_tolv.xls")));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  // Passing then depends on LoadTextLines decoding a single-byte file, since the label is not
  // stored as UTF-8.
  ASSERT_TRUE(raw.readAll().contains("R\xFC" "cklauftemperatur [\xB0" "C]"));  // Windows-1252 bytes
  TBlockConversion c;
  ASSERT_TRUE(ConvertBlockLines(LoadTextLines(raw.fileName()), GermanLocale(), c));
  // Header plus 120 rows: one block a minute from 20:31:36 to 22:30:36.
  ASSERT_EQ(c.Lines.size(), 121);
  // The empty second cell heads the time column; names lose their units, and every cell, the last
  // included, is followed by a tab.
  EXPECT_EQ(c.Lines[0], QStringLiteral("Zeit\t\tLeistung\tDurchfluss\tVorlauftemperatur\tRücklauftemperatur\t"));
  EXPECT_EQ(c.Lines[1], QStringLiteral("17.10.2024\t20:31:36\t21,675\t5,9619\t15,02\t11,85\t"));
  EXPECT_EQ(c.Lines[120].left(20), QStringLiteral("17.10.2024\t22:30:36\t"));
  // Order is power, flow, inlet, return; each entry is that quantity's table column, after date at
  // 0 and time at 1.
  EXPECT_EQ(c.Column, (std::array<int, 4>{2, 3, 4, 5}));
  EXPECT_EQ(c.PowerUnit, ctKilowatt);
  EXPECT_EQ(ConvTypeToDescription(c.FlowUnit), QStringLiteral("m³/h"));
  EXPECT_EQ(c.TemperatureUnit, ctCelsius);
  EXPECT_EQ(c.Start, EncodeDateTime(2024, 10, 17, 20, 31, 36));
}

TEST_F(BlockLogger, KeyWordsInAnyCaseAndInEnglish) {
  struct TCase {
    const char* Name;
    QStringList Lines;
    const char* Row;
  };
  // The lines come in different orders and letter cases, yet every row is identical, so columns
  // follow a fixed quantity order, not the order inside a block.
  const TCase cases[] = {
      {"capitals",
       Block("01.02.2024 10:00:00", {"LEISTUNG [KW]\t5", "DURCHFLUSS [M3/H]\t1", "VORLAUFTEMPERATUR [°c]\t20",
                                     "RÜCKLAUFTEMPERATUR [°C]\t17"}),
       "01.02.2024\t10:00:00\t5\t1\t20\t17\t"},
      {"small letters",
       Block("01.02.2024 10:00:00", {"rücklauftemperatur [°c]\t17", "vorlauftemperatur\t20", "durchfluss [m3/h]\t1",
                                     "leistung [kw]\t5"}),
       "01.02.2024\t10:00:00\t5\t1\t20\t17\t"},
      // "Flow Temperature" is the inlet, not the flow rate.
      {"english",
       Block("01.02.2024 10:00:00", {"Flow Temperature [°C]\t20", "Return Temperature [°C]\t17",
                                     "Volume Flow [m3/h]\t1", "Power [kW]\t5"}),
       "01.02.2024\t10:00:00\t5\t1\t20\t17\t"},
  };
  for (const TCase& c : cases) {
    TBlockConversion r;
    ASSERT_TRUE(ConvertBlockLines(c.Lines, GermanLocale(), r)) << c.Name;
    ASSERT_EQ(r.Lines.size(), 2) << c.Name;
    EXPECT_EQ(r.Lines[1], QString::fromUtf8(c.Row)) << c.Name;
    EXPECT_EQ(r.PowerUnit, ctKilowatt) << c.Name;
    // Only checks that a flow unit was recognised from "[m3/h]", not which one.
    EXPECT_EQ(r.FlowUnit != CIllegalConvType, true) << c.Name;
    EXPECT_EQ(r.TemperatureUnit, ctCelsius) << c.Name;
  }
}

// The last block lacks both temperatures and ends the file, so it is dropped and the table stops
// at the second block.
TEST_F(BlockLogger, ShortLastBlockEndsTheTable) {
  QStringList lines{QStringLiteral("Kopf")};
  lines << FullBlock("01.02.2024 10:00:00", "Leistung [kW]\t1") << FullBlock("01.02.2024 10:01:00", "Leistung [kW]\t2")
        << Block("01.02.2024 10:02:00", {"Leistung [kW]\t3", "Durchfluss [m3/h]\t1,5"});
  TBlockConversion r;
  ASSERT_TRUE(ConvertBlockLines(lines, GermanLocale(), r));
  ASSERT_EQ(r.Lines.size(), 3);
  EXPECT_EQ(r.Lines[2], QStringLiteral("01.02.2024\t10:01:00\t2\t1,5\t20\t17\t"));
}

TEST_F(BlockLogger, MissingQuantitiesGetNoColumn) {
  // Power and flow but only the inlet temperature: both temperatures are dropped.
  TBlockConversion r;
  ASSERT_TRUE(ConvertBlockLines(Block("01.02.2024 10:00:00", {"Leistung [kW]\t5", "Durchfluss\t1",
                                                             "Vorlauftemperatur [°C]\t20"}),
                                GermanLocale(), r));
  // Only quantities that got a column appear in the header, and later columns move left to close
  // the gap.
  EXPECT_EQ(r.Lines[0], QStringLiteral("Zeit\t\tLeistung\tDurchfluss\t"));
  EXPECT_EQ(r.Lines[1], QStringLiteral("01.02.2024\t10:00:00\t5\t1\t"));
  EXPECT_EQ(r.Column, (std::array<int, 4>{2, 3, -1, -1}));
  EXPECT_EQ(r.FlowUnit, CIllegalConvType);  // no "[m3/h]": the caller's unit stays
  // The inlet line carries "[°C]", but with both temperatures dropped no temperature unit is
  // reported.
  EXPECT_EQ(r.TemperatureUnit, CIllegalConvType);

  // Without power the flow takes column 2.
  ASSERT_TRUE(ConvertBlockLines(Block("01.02.2024 10:00:00", {"Durchfluss\t1"}), GermanLocale(), r));
  EXPECT_EQ(r.Column, (std::array<int, 4>{-1, 2, -1, -1}));
}

TEST_F(BlockLogger, ValuesStayInTheirColumnsWhenALineLacksOne) {
  QStringList lines = FullBlock("01.02.2024 10:00:00", "Leistung [kW]\t1");
  // A block whose power line has no value, and one with its lines in another order.
  lines << FullBlock("01.02.2024 10:01:00", "Leistung [kW]");
  lines << Block("01.02.2024 10:02:00", {"Durchfluss [m3/h]\t9", "Leistung [kW]\t3", "Vorlauftemperatur\t20",
                                         "Rücklauftemperatur\t17", ""});
  TBlockConversion r;
  ASSERT_TRUE(ConvertBlockLines(lines, GermanLocale(), r));
  ASSERT_EQ(r.Lines.size(), 4);
  // The power line without a value leaves an empty cell, so 1,5 still lands in the flow column.
  EXPECT_EQ(r.Lines[2], QStringLiteral("01.02.2024\t10:01:00\t\t1,5\t20\t17\t"));
  // Flow comes before power in this block, yet 3 and 9 go to their own columns.
  EXPECT_EQ(r.Lines[3], QStringLiteral("01.02.2024\t10:02:00\t3\t9\t20\t17\t"));
}

TEST_F(BlockLogger, BlockStartSplitsIntoDateAndTimeOnEitherClock) {
  // The time keeps its AM/PM designator, so each quantity stays in its column.
  struct TCase {
    const char* Name;
    QLocale Locale;
    const char* File;
    QStringList Rows;
    TDateTime Start;
  };
  const TCase cases[] = {
      {"12-hour clock",
       EnglishLocale(),
       "block_12h_clock_en_US.txt",
       {"10/17/2024\t11:59:00 PM\t21.6\t5.9\t15.0\t11.8\t", "10/18/2024\t12:00:00 AM\t22.3\t6.0\t15.1\t11.9\t",
        "10/18/2024\t1:00:00 PM\t22.4\t6.1\t15.2\t12.0\t"},
       EncodeDateTime(2024, 10, 17, 23, 59, 0)},
      {"24-hour clock",
       GermanLocale(),
       "block_irregular_de_DE.txt",
       {"17.10.2024\t20:31:36\t21,675\t5,9619\t15,02\t11,85\t",
        "17.10.2024\t20:32:36\t22,304\t6,0251\t15,08\t11,85\t",
        "17.10.2024\t20:33:36\t22,448\t6,0394\t15,10\t11,86\t",
        "17.10.2024\t20:34:36\t22,049\t5,8751\t15,13\t11,86\t"},
       EncodeDateTime(2024, 10, 17, 20, 31, 36)},
  };
  for (const TCase& c : cases) {
    // Overrides the fixture's German locale for this case only.
    const TLocaleGuard g(c.Locale);
    TBlockConversion r;
    ASSERT_TRUE(ConvertBlockLines(LoadTextLines(TestDataPath(QString::fromLatin1(c.File))), c.Locale, r)) << c.Name;
    // mid(1) drops the header row.
    EXPECT_EQ(r.Lines.mid(1), c.Rows) << c.Name;
    EXPECT_EQ(r.Column, (std::array<int, 4>{2, 3, 4, 5})) << c.Name;
    EXPECT_EQ(r.Start, c.Start) << c.Name;
    EXPECT_EQ(r.SkippedBlocks, 0) << c.Name;
    // The time cell reads back with its designator.
    TMSecs ms;
    ASSERT_TRUE(TryParseTime(r.Lines.last().split(u'\t')[1], c.Locale, ms)) << c.Name;
    // 1:00:00 PM is 13 h, 46,800,000 ms; 20:34:36 is 74,076 s, 74,076,000 ms.
    EXPECT_EQ(ms, c.Rows.size() == 3 ? 13 * 3600000 : (20 * 3600 + 34 * 60 + 36) * 1000) << c.Name;
  }
}

TEST_F(BlockLogger, EachBlockIsFoundByItsStartAndUnreadableBlocksAreCounted) {
  QStringList lines{QStringLiteral("Kopf")};
  lines << FullBlock("01.02.2024 10:00:00", "Leistung [kW]\t1")
        // Two extra lines: the blocks after it keep their places.
        << Block("01.02.2024 10:01:00", {"Status\tOK", "Leistung [kW]\t2", "Durchfluss [m3/h]\t1,5", "Batterie\t3",
                                         "Vorlauftemperatur [°C]\t20", "Rücklauftemperatur [°C]\t17", ""})
        // No return temperature: left out and counted.
        << Block("01.02.2024 10:02:00", {"Leistung [kW]\t3", "Durchfluss [m3/h]\t1,5", "Vorlauftemperatur\t20", ""})
        // A shorter block that has everything.
        << Block("01.02.2024 10:03:00",
                 {"Leistung [kW]\t4", "Durchfluss [m3/h]\t1,5", "Vorlauftemperatur\t20", "Rücklauftemperatur\t17"})
        << FullBlock("01.02.2024 10:04:00", "Leistung [kW]\t5")
        // A block cut short at the end of the file.
        << Block("01.02.2024 10:05:00", {"Leistung [kW]\t6"});
  TBlockConversion r;
  ASSERT_TRUE(ConvertBlockLines(lines, GermanLocale(), r));
  QStringList power;
  // Sections 1 to 2 give each row's time and power cells.
  for (const QString& row : r.Lines.mid(1)) power << row.section(u'\t', 1, 2);
  // 10:02 lacks its return temperature and 10:05 is cut short, so both are absent; 10:01 reads
  // despite its extra Status and Batterie lines.
  EXPECT_EQ(power, (QStringList{"10:00:00\t1", "10:01:00\t2", "10:03:00\t4", "10:04:00\t5"}));
  EXPECT_EQ(r.SkippedBlocks, 2);
}

TEST_F(BlockLogger, ABlockCutShortInItsLastLineIsLeftOut) {
  // "11,85" cut to "1": the file ends without a line end inside its last block.
  const QString whole = FullBlock("01.02.2024 10:00:00", "Leistung [kW]\t1").join(QStringLiteral("\r\n")) +
                        QStringLiteral("\r\n") +
                        FullBlock("01.02.2024 10:01:00", "Leistung [kW]\t2").join(QStringLiteral("\r\n"));
  // Whole text, then the text cut after the "1" of the last return temperature with no line end,
  // then the full "17" with a line end added back.
  const struct {
    QString Text;
    int Rows, Skipped;
  } cases[] = {
      {whole, 2, 0},
      {whole.left(whole.lastIndexOf(QStringLiteral("17")) + 1), 1, 1},
      {whole.left(whole.lastIndexOf(QStringLiteral("17")) + 2) + QStringLiteral("\r\n"), 2, 0},
  };
  for (const auto& c : cases) {
    TBlockConversion r;
    ASSERT_TRUE(ConvertBlockLines(SplitBlockFileLines(c.Text), GermanLocale(), r));
    EXPECT_EQ(r.Lines.size() - 1, c.Rows) << c.Text.right(8).toStdString();
    EXPECT_EQ(r.SkippedBlocks, c.Skipped) << c.Text.right(8).toStdString();
    // The truncated "1" must never appear as a return temperature.
    EXPECT_FALSE(r.Lines.last().endsWith(QStringLiteral("\t1\t"))) << c.Text.right(8).toStdString();
  }
}

TEST_F(BlockLogger, FilesWithoutBlocksAreRefused) {
  const QStringList cases[] = {
      {},
      {QStringLiteral("a\tb"), QStringLiteral("c")},
      {QStringLiteral("01.02.2024 10:00:00"), QStringLiteral("Leistung\t1")},  // no tab on the date line
      {QStringLiteral("Kopf"), QStringLiteral("01.02.2024 10:00:00\tx")},      // nothing after the start
      {QStringLiteral("02/01/2024 10:00:00\tx"), QStringLiteral("Leistung\t1")},  // not the locale's date
  };
  // Each case is empty, has no date line, has a start line without a tab, has nothing after its
  // start, or writes the date in an order the German locale does not read.
  for (const QStringList& lines : cases) {
    TBlockConversion r;
    EXPECT_FALSE(ConvertBlockLines(lines, GermanLocale(), r)) << lines.join(u'|').toStdString();
  }
}

// ---------------------------------------------------------------------------
// The wizard's block logger paths

class BlockLoggerWizard : public BlockLogger {
protected:
  void SetUp() override {
    // English wording is needed because the note text is checked in
    // SkippedBlocksAreCountedOnTheLastPage; TearDown restores German.
    SetLanguage(LanguageEnglish);
    Series.FillOld();
    Series.TimeUnit = ctMinute;
    Series.PowerUnit = ctKilowatt;
    // The series flow unit is m³/h; conversions that find no "[m3/h]" must leave the form on this
    // unit.
    ASSERT_TRUE(DescriptionToConvType(cfFlow, QStringLiteral("m³/h"), Series.FlowUnit));
    Form = std::make_unique<TFormImportData>();
    // As the main window prepares the wizard.
    Form->SetTimeUnit(Series.TimeUnit);
    Form->SetFlowUnit(Series.FlowUnit);
    // Watt here against kilowatt in the file shows that conversion takes the power unit from the
    // file.
    Form->SetPowerUnit(ctWatt);
    Form->SetTemperatureUnit(ctCelsius);
    Form->SetRef1Unit(ctCelsius);
    // A 2020 zero time that a conversion has to replace with the first block's stamp.
    Form->DateTimeZero->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    Form->DateTimeZeroChange();
    Form->SetFlow(&Series.Flow);
    Form->SetPower(&Series.Power);
    Form->SetTemperature(&Series.Temperature);
    Form->SetRef1(&Series.Ref1);
    Form->SetRef2(&Series.Ref2);
  }
  void TearDown() override { SetLanguage(LanguageGerman); }

  // Joins with CRLF and encodes in Windows-1252 under an .XLS name; each call overwrites the same
  // file in the temporary directory.
  QString WriteXls(const QStringList& lines) {
    const QString path = Dir.filePath(QStringLiteral("logger.XLS"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(StringToCp1252(lines.join(QStringLiteral("\r\n"))));
    return path;
  }

  QTemporaryDir Dir;
  TTestSeries Series;
  std::unique_ptr<TFormImportData> Form;
};

TEST_F(BlockLoggerWizard, ConversionPresetsTheWizardAndClearsStaleSettings) {
  // Settings left from an earlier file.
  Form->CommaCB->setChecked(true);
  Form->TreatCB->setChecked(true);
  Form->EditStartRow->setText(QStringLiteral("5"));
  Form->CBoxDateFormat->setCurrentIndex(2);  // MM/DD/YY
  Form->CBoxRef1->setChecked(true);

  QStringList lines = Block("01.02.2024 10:00:00", {"Leistung [kW]\t5", "Vorlauftemperatur\t20",
                                                   "Rücklauftemperatur [°C]\t17"});
  // The list is rewritten in place into the converted table.
  ASSERT_TRUE(Form->ConvertBlockLogger(lines));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Zeit\t\tLeistung\tVorlauftemperatur\tRücklauftemperatur\t"),
                                QStringLiteral("01.02.2024\t10:00:00\t5\t20\t17\t")}));
  EXPECT_EQ(Form->DateCol(), 0);
  EXPECT_EQ(Form->TimeCol(), 1);
  EXPECT_EQ(Form->PowerCol(), 2);
  // With no flow line the flow column is -1 and the flow unit stays as the series had it.
  EXPECT_EQ(Form->FlowCol(), -1);
  EXPECT_EQ(Form->TempInCol(), 3);
  EXPECT_EQ(Form->TempOutCol(), 4);
  EXPECT_EQ(Form->PowerUnit(), ctKilowatt);
  EXPECT_EQ(Form->FlowUnit(), Series.FlowUnit);
  EXPECT_EQ(Form->TemperatureUnit(), ctCelsius);
  const TDateTime start = EncodeDateTime(2024, 2, 1, 10, 0, 0);
  EXPECT_EQ(DateTimeToOle(Form->DateTimeZero->dateTime()), start);
  // Every series start is set to the first block's stamp, 01.02.2024 10:00:00.
  for (TDateTime s : {Form->FlowStart(), Form->HeatStart(), Form->TempStart(), Form->Ref1Start()}) EXPECT_EQ(s, start);
  EXPECT_TRUE(Form->TabCB->isChecked());
  EXPECT_FALSE(Form->CommaCB->isChecked());
  EXPECT_FALSE(Form->TreatCB->isChecked());
  EXPECT_FALSE(Form->CBoxRef1->isChecked());
  // Data starts at row 1, after the header row.
  EXPECT_EQ(Form->EditStartRow->text(), QStringLiteral("1"));
  EXPECT_EQ(Form->CBoxDateFormat->currentText(), QStringLiteral("DD.MM.YY"));

  // Not a block file: false, lines and settings unchanged.
  QStringList other{QStringLiteral("a;b"), QStringLiteral("1;2")};
  Form->TreatCB->setChecked(true);
  // Refused input returns false before any control is touched, so TreatCB keeps the state set just
  // above.
  EXPECT_FALSE(Form->ConvertBlockLogger(other));
  EXPECT_EQ(other, (QStringList{QStringLiteral("a;b"), QStringLiteral("1;2")}));
  EXPECT_TRUE(Form->TreatCB->isChecked());
}

TEST_F(BlockLoggerWizard, SilentImportOfTheVarennesTolvFile) {
  // Imports without showing the wizard and leaves no import pending.
  ASSERT_TRUE(Form->ImportTolvLogger(TestDataPath(QStringLiteral("varennes_tolv.xls"))));
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(Form->ImportPending());
  EXPECT_EQ(Form->DateTimeZero->dateTime(), QDateTime(QDate(2024, 10, 17), QTime(20, 31, 36)));

  // The first block is the test start and is not imported. The inlet is the
  // warmer T_out; the logger shows 4, 3 and 2 decimals.
  const QDateTime t0(QDate(2024, 10, 17), QTime(20, 31, 36));
  const TExpectedSeries e = ExpectedFromSource(t0, t0.addSecs(7200), true);
  // 120 blocks minus the first one, which is the start, gives 119 points.
  ASSERT_EQ(e.Flow.size(), 119u);
  ExpectSeries(Series, e, 1e-5, 3e-5, 5e-4);
  // The reference temperatures are not imported.
  ASSERT_EQ(Series.Ref1.Count(), 1);
  EXPECT_EQ(Series.Ref1.Point(0).Y(), 444);
}

TEST_F(BlockLoggerWizard, SilentImportLeavesListsOfMissingQuantitiesAlone) {
  QStringList lines;
  // Three blocks without a flow line.
  for (const char* when : {"01.02.2024 10:00:00", "01.02.2024 10:01:00", "01.02.2024 10:02:00"})
    lines << Block(when, {"Leistung [kW]\t5,5", "Vorlauftemperatur [°C]\t20", "Rücklauftemperatur [°C]\t17", ""});
  ASSERT_TRUE(Form->ImportTolvLogger(WriteXls(lines)));
  // Flow got no column, so the flow series keeps its earlier single point.
  ASSERT_EQ(Series.Flow.Count(), 1);
  EXPECT_EQ(Series.Flow.Point(0).Y(), 111);
  // With minutes as the time unit, 10:01 and 10:02 fall at 1 and 2; the 10:00 start block is not
  // imported.
  ExpectPoints(Series.Power, {{1, 5.5}, {2, 5.5}}, 1e-12);
  EXPECT_EQ(Series.Temperature.Count(), 2);
}

TEST_F(BlockLoggerWizard, SilentImportOfA12HourClockFile) {
  const TLocaleGuard english(EnglishLocale());
  const QString file = Dir.filePath(QStringLiteral("clock.xls"));
  ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("block_12h_clock_en_US.txt")), file));
  ASSERT_TRUE(Form->ImportTolvLogger(file));
  // 23:59 on the 17th is the start; 00:00 and 13:00 on the 18th follow.
  ExpectPoints(Series.Power, {{1, 22.3}, {13 * 60 + 1, 22.4}}, 1e-12);
  ExpectPoints(Series.Flow, {{1, 6.0}, {13 * 60 + 1, 6.1}}, 1e-12);
  ExpectPoints(Series.Temperature, {{1, 15.1}, {13 * 60 + 1, 15.2}}, 1e-12);
}

TEST_F(BlockLoggerWizard, SilentImportThatReadsNothingFailsAndChangesNothing) {
  // Decimal points under a decimal-comma locale: the blocks convert, no value reads.
  QStringList lines;
  for (const char* when : {"01.02.2024 10:00:00", "01.02.2024 10:01:00", "01.02.2024 10:02:00"})
    lines << Block(when, {"Leistung [kW]\t5.5", "Durchfluss [m3/h]\t1.25", "Vorlauftemperatur [°C]\t20.5",
                          "Rücklauftemperatur [°C]\t17.5", ""});
  // Every cell fails to read under the decimal comma, so the import fails and the series keep
  // their earlier points.
  EXPECT_FALSE(Form->ImportTolvLogger(WriteXls(lines)));
  EXPECT_FALSE(Form->ImportPending());
  EXPECT_EQ(Series.Flow.Point(0).Y(), 111);
  EXPECT_TRUE(Series.Flow.Constant);
  EXPECT_EQ(Series.Power.Point(0).Y(), 222);
  EXPECT_EQ(Series.Temperature.Point(0).Y(), 3);
  // The notes explain the failure.
  EXPECT_FALSE(Form->ImportNotes().isEmpty());
}

TEST_F(BlockLoggerWizard, SkippedBlocksAreCountedOnTheLastPage) {
  QStringList lines;
  // The third block has only power and is skipped, leaving points at minutes 1 and 3.
  lines << FullBlock("01.02.2024 10:00:00", "Leistung [kW]\t1") << FullBlock("01.02.2024 10:01:00", "Leistung [kW]\t2")
        << Block("01.02.2024 10:02:00", {"Leistung [kW]\t3", ""}) << FullBlock("01.02.2024 10:03:00", "Leistung [kW]\t4");
  ASSERT_TRUE(Form->ImportTolvLogger(WriteXls(lines)));
  ExpectPoints(Series.Power, {{1, 2}, {3, 4}}, 1e-12);
  // One skipped block gives one note in the singular.
  EXPECT_EQ(Form->ImportNotes(), QStringList{QStringLiteral("1 block of the logger file could not be read and was left out.")});
}

TEST_F(BlockLoggerWizard, SilentImportRefusesOtherFiles) {
  // A CSV from another logger and a tab file without blocks are both refused, and no series is
  // changed.
  EXPECT_FALSE(Form->ImportTolvLogger(TestDataPath(QStringLiteral("varennes_logger.csv"))));
  EXPECT_FALSE(Form->ImportTolvLogger(WriteXls({QStringLiteral("a\tb"), QStringLiteral("c\td")})));
  EXPECT_EQ(Series.Flow.Point(0).Y(), 111);
  EXPECT_EQ(Series.Power.Point(0).Y(), 222);
  EXPECT_EQ(Series.Temperature.Count(), 1);
}

}  // namespace
