#include "dialogs/ImportDataDlg.h"
#include "ImportTestUtil.h"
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
  QStringList b{QString::fromUtf8(when) + QStringLiteral("\tMesswerte")};
  for (const char* l : lines) b << QString::fromUtf8(l);
  return b;
}

QStringList FullBlock(const char* when, const char* power) {
  return Block(when, {power, "Durchfluss [m3/h]\t1,5", "Vorlauftemperatur [°C]\t20", "Rücklauftemperatur [°C]\t17", ""});
}

class BlockLogger : public ::testing::Test {
protected:
  TLocaleGuard Locale{GermanLocale()};
};

TEST_F(BlockLogger, VarennesTolvFileConverts) {
  QFile raw(TestDataPath(QStringLiteral("varennes_tolv.xls")));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  ASSERT_TRUE(raw.readAll().contains("R\xFC" "cklauftemperatur [\xB0" "C]"));  // Windows-1252 bytes
  TBlockConversion c;
  ASSERT_TRUE(ConvertBlockLines(LoadTextLines(raw.fileName()), GermanLocale(), c));
  ASSERT_EQ(c.Lines.size(), 121);
  EXPECT_EQ(c.Lines[0], QStringLiteral("Zeit\t\tLeistung\tDurchfluss\tVorlauftemperatur\tRücklauftemperatur\t"));
  EXPECT_EQ(c.Lines[1], QStringLiteral("17.10.2024\t20:31:36\t21,675\t5,9619\t15,02\t11,85\t"));
  EXPECT_EQ(c.Lines[120].left(20), QStringLiteral("17.10.2024\t22:30:36\t"));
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
    EXPECT_EQ(r.FlowUnit != CIllegalConvType, true) << c.Name;
    EXPECT_EQ(r.TemperatureUnit, ctCelsius) << c.Name;
  }
}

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
  EXPECT_EQ(r.Lines[0], QStringLiteral("Zeit\t\tLeistung\tDurchfluss\t"));
  EXPECT_EQ(r.Lines[1], QStringLiteral("01.02.2024\t10:00:00\t5\t1\t"));
  EXPECT_EQ(r.Column, (std::array<int, 4>{2, 3, -1, -1}));
  EXPECT_EQ(r.FlowUnit, CIllegalConvType);  // no "[m3/h]": the caller's unit stays
  EXPECT_EQ(r.TemperatureUnit, CIllegalConvType);

  // Without power the flow takes column 2.
  ASSERT_TRUE(ConvertBlockLines(Block("01.02.2024 10:00:00", {"Durchfluss\t1"}), GermanLocale(), r));
  EXPECT_EQ(r.Column, (std::array<int, 4>{-1, 2, -1, -1}));
}

TEST_F(BlockLogger, ValuesStayInTheirColumnsWhenALineLacksOne) {
  QStringList lines = FullBlock("01.02.2024 10:00:00", "Leistung [kW]\t1");
  // A block whose power line has no value, and one where the stride meets other lines.
  lines << FullBlock("01.02.2024 10:01:00", "Leistung [kW]");
  lines << Block("01.02.2024 10:02:00", {"Durchfluss [m3/h]\t9", "Leistung [kW]\t3", "Vorlauftemperatur\t20",
                                         "Rücklauftemperatur\t17", ""});
  TBlockConversion r;
  ASSERT_TRUE(ConvertBlockLines(lines, GermanLocale(), r));
  ASSERT_EQ(r.Lines.size(), 4);
  EXPECT_EQ(r.Lines[2], QStringLiteral("01.02.2024\t10:01:00\t\t1,5\t20\t17\t"));
  EXPECT_EQ(r.Lines[3], QStringLiteral("01.02.2024\t10:02:00\t\t\t20\t17\t"));
}

TEST_F(BlockLogger, FilesWithoutBlocksAreRefused) {
  const QStringList cases[] = {
      {},
      {QStringLiteral("a\tb"), QStringLiteral("c")},
      {QStringLiteral("01.02.2024 10:00:00"), QStringLiteral("Leistung\t1")},  // no tab on the date line
      {QStringLiteral("Kopf"), QStringLiteral("01.02.2024 10:00:00\tx")},      // nothing after the start
      {QStringLiteral("02/01/2024 10:00:00\tx"), QStringLiteral("Leistung\t1")},  // not the locale's date
  };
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
    SetLanguage(LanguageEnglish);
    Series.FillOld();
    Series.TimeUnit = ctMinute;
    Series.PowerUnit = ctKilowatt;
    ASSERT_TRUE(DescriptionToConvType(cfFlow, QStringLiteral("m³/h"), Series.FlowUnit));
    Form = std::make_unique<TFormImportData>();
    // As the main window prepares the wizard.
    Form->SetTimeUnit(Series.TimeUnit);
    Form->SetFlowUnit(Series.FlowUnit);
    Form->SetPowerUnit(ctWatt);
    Form->SetTemperatureUnit(ctCelsius);
    Form->SetRef1Unit(ctCelsius);
    Form->DateTimeZero->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    Form->DateTimeZeroChange();
    Form->SetFlow(&Series.Flow);
    Form->SetPower(&Series.Power);
    Form->SetTemperature(&Series.Temperature);
    Form->SetRef1(&Series.Ref1);
    Form->SetRef2(&Series.Ref2);
  }
  void TearDown() override { SetLanguage(LanguageGerman); }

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
  ASSERT_TRUE(Form->ConvertBlockLogger(lines));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Zeit\t\tLeistung\tVorlauftemperatur\tRücklauftemperatur\t"),
                                QStringLiteral("01.02.2024\t10:00:00\t5\t20\t17\t")}));
  EXPECT_EQ(Form->DateCol(), 0);
  EXPECT_EQ(Form->TimeCol(), 1);
  EXPECT_EQ(Form->PowerCol(), 2);
  EXPECT_EQ(Form->FlowCol(), -1);
  EXPECT_EQ(Form->TempInCol(), 3);
  EXPECT_EQ(Form->TempOutCol(), 4);
  EXPECT_EQ(Form->PowerUnit(), ctKilowatt);
  EXPECT_EQ(Form->FlowUnit(), Series.FlowUnit);
  EXPECT_EQ(Form->TemperatureUnit(), ctCelsius);
  const TDateTime start = EncodeDateTime(2024, 2, 1, 10, 0, 0);
  EXPECT_EQ(DateTimeToOle(Form->DateTimeZero->dateTime()), start);
  for (TDateTime s : {Form->FlowStart(), Form->HeatStart(), Form->TempStart(), Form->Ref1Start()}) EXPECT_EQ(s, start);
  EXPECT_TRUE(Form->TabCB->isChecked());
  EXPECT_FALSE(Form->CommaCB->isChecked());
  EXPECT_FALSE(Form->TreatCB->isChecked());
  EXPECT_FALSE(Form->CBoxRef1->isChecked());
  EXPECT_EQ(Form->EditStartRow->text(), QStringLiteral("1"));
  EXPECT_EQ(Form->CBoxDateFormat->currentText(), QStringLiteral("DD.MM.YY"));

  // Not a block file: false, lines and settings unchanged.
  QStringList other{QStringLiteral("a;b"), QStringLiteral("1;2")};
  Form->TreatCB->setChecked(true);
  EXPECT_FALSE(Form->ConvertBlockLogger(other));
  EXPECT_EQ(other, (QStringList{QStringLiteral("a;b"), QStringLiteral("1;2")}));
  EXPECT_TRUE(Form->TreatCB->isChecked());
}

TEST_F(BlockLoggerWizard, SilentImportOfTheVarennesTolvFile) {
  ASSERT_TRUE(Form->ImportTolvLogger(TestDataPath(QStringLiteral("varennes_tolv.xls"))));
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(Form->ImportPending());
  EXPECT_EQ(Form->DateTimeZero->dateTime(), QDateTime(QDate(2024, 10, 17), QTime(20, 31, 36)));

  // The first block is the test start and is not imported. The inlet is the
  // warmer T_out; the logger shows 4, 3 and 2 decimals.
  const QDateTime t0(QDate(2024, 10, 17), QTime(20, 31, 36));
  const TExpectedSeries e = ExpectedFromSource(t0, t0.addSecs(7200), true);
  ASSERT_EQ(e.Flow.size(), 119u);
  ExpectSeries(Series, e, 1e-5, 3e-5, 5e-4);
  // The reference temperatures are not imported.
  ASSERT_EQ(Series.Ref1.Count(), 1);
  EXPECT_EQ(Series.Ref1.Point(0)->Y(), 444);
}

TEST_F(BlockLoggerWizard, SilentImportLeavesListsOfMissingQuantitiesAlone) {
  QStringList lines;
  for (const char* when : {"01.02.2024 10:00:00", "01.02.2024 10:01:00", "01.02.2024 10:02:00"})
    lines << Block(when, {"Leistung [kW]\t5,5", "Vorlauftemperatur [°C]\t20", "Rücklauftemperatur [°C]\t17", ""});
  ASSERT_TRUE(Form->ImportTolvLogger(WriteXls(lines)));
  ASSERT_EQ(Series.Flow.Count(), 1);
  EXPECT_EQ(Series.Flow.Point(0)->Y(), 111);
  ExpectPoints(Series.Power, {{1, 5.5}, {2, 5.5}}, 1e-12);
  EXPECT_EQ(Series.Temperature.Count(), 2);
}

TEST_F(BlockLoggerWizard, SilentImportRefusesOtherFiles) {
  EXPECT_FALSE(Form->ImportTolvLogger(TestDataPath(QStringLiteral("varennes_logger.csv"))));
  EXPECT_FALSE(Form->ImportTolvLogger(WriteXls({QStringLiteral("a\tb"), QStringLiteral("c\td")})));
  EXPECT_EQ(Series.Flow.Point(0)->Y(), 111);
  EXPECT_EQ(Series.Power.Point(0)->Y(), 222);
  EXPECT_EQ(Series.Temperature.Count(), 1);
}

}  // namespace
