#include "dialogs/ImportDataDlg.h"
#include "support/ImportTestUtil.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <algorithm>

#include <QApplication>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <QCalendarWidget>

namespace {

enum { PFirst, PSeparator, PDate, PTime, PFlow, PHeat, PTemp, PRef1, PImport };

// Date, time, flow, power, inlet, return and reference in that order; the
// first row is the test start.
const QStringList kSmallFile{
    QStringLiteral("Date\tTime\tFlow\tPower\tTin\tTout\tRef"),
    QStringLiteral("01/02/2024\t10:00:00\t1.0\t1000\t20\t17\t10"),
    QStringLiteral("01/02/2024\t10:00:30\t1.5\t2000\t21\t18\t11"),
    QStringLiteral("01/02/2024\t10:01:00\t2.0\t3000\t22\t19\t12"),
    QStringLiteral("01/02/2024\t10:01:30\t2.5\t4000\t23\t20\t13"),
};

class ImportWizard : public ::testing::Test {
protected:
  void SetUp() override {
    SetLanguage(LanguageEnglish);
    Series.FillOld();
    Form = std::make_unique<TFormImportData>();
    Preset(QDateTime(QDate(2024, 1, 2), QTime(10, 0)));
  }
  void TearDown() override { SetLanguage(LanguageGerman); }

  // As the main window prepares the wizard, before Prepare.
  void Preset(const QDateTime& AStart) {
    Form->SetTimeUnit(Series.TimeUnit);
    Form->SetFlowUnit(Series.FlowUnit);
    Form->SetPowerUnit(Series.PowerUnit);
    Form->SetTemperatureUnit(Series.TempUnit);
    Form->SetRef1Unit(Series.TempUnit);
    Form->DateTimeZero->setDateTime(AStart);
    Form->DateTimeZeroChange();
  }
  void SetTargets() {
    Form->SetFlow(&Series.Flow);
    Form->SetPower(&Series.Power);
    Form->SetTemperature(&Series.Temperature);
    Form->SetRef1(&Series.Ref1);
    Form->SetRef2(&Series.Ref2);
  }
  QString WriteFile(const QStringList& ALines) {
    const QString path = Dir.filePath(QStringLiteral("logger.txt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ALines.join(u'\n').toUtf8());
    return path;
  }
  void Next() {
    const int page = Form->PageIndex();
    Form->BtnNextClick();
    ASSERT_EQ(Form->PageIndex(), page + 1) << "Next refused on page " << page;
  }
  // Steps through the small file's pages with every column chosen, up to APage.
  void WalkTo(int APage, const QStringList& AFile = kSmallFile) {
    Form->EditStartRow->setText(QStringLiteral("1"));
    Form->Prepare(WriteFile(AFile));
    SetTargets();
    const std::function<void()> onPage[] = {
        [] {},
        [] {},
        [this] {
          Form->CBoxDateFormat->setCurrentIndex(Form->CBoxDateFormat->findText(QStringLiteral("MM/DD/YYYY")));
          Form->GridDateClickCell(1, 0);
        },
        [this] { Form->GridTimeClickCell(1, 1); },
        [this] { Form->GridFlowClickCell(1, 2); },
        [this] { Form->GridHeatClickCell(1, 3); },
        [this] {
          Form->GridTempClickCell(1, 4);
          Form->GridTempClickCell(1, 5);
        },
        [this] { Form->GridRef1ClickCell(1, 6); },
    };
    for (int p = PFirst; p < APage; ++p) {
      onPage[p]();
      Next();
    }
  }
  // The Varennes logger excerpt on screen, on its first page.
  void ShowVarennesLogger() {
    Form = std::make_unique<TFormImportData>();
    Preset(QDateTime(QDate(2024, 10, 17), QTime(20, 30, 36)));
    Form->Prepare(TestDataPath(QStringLiteral("varennes_logger.csv")));
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  // From the first page on to the separators, its columns split at semicolons.
  void SplitAtSemicolons(const QString& AStartRow) {
    Form->EditStartRow->setText(AStartRow);
    Next();
    Form->SemicolonCB->setChecked(true);
    QApplication::processEvents();
  }
  void ExpectOldLists() {
    EXPECT_EQ(Series.Flow.Point(0).Y(), 111);
    EXPECT_TRUE(Series.Flow.Constant);
    EXPECT_EQ(Series.Power.Point(0).Y(), 222);
    EXPECT_EQ(Series.Temperature.Point(0).Y(), 3);
    EXPECT_EQ(Series.Ref1.Point(0).Y(), 444);
    EXPECT_EQ(Series.Ref2.Point(0).Y(), 555);
  }

  QTemporaryDir Dir;
  TTestSeries Series;
  std::unique_ptr<TFormImportData> Form;
  TPromptsGuard Prompts;
};

TEST_F(ImportWizard, StartsOnTheFirstPageWithItsUnitsAndFormats) {
  EXPECT_EQ(Form->PageIndex(), PFirst);
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Import logger data"));
  EXPECT_FALSE(Form->BtnPrev->isEnabled());
  EXPECT_EQ(Form->BtnNext->text(), QStringLiteral("Next >"));
  EXPECT_TRUE(Form->BtnNext->isDefault());
  EXPECT_EQ(Form->EditStartRow->text(), QStringLiteral("1"));
  EXPECT_TRUE(Form->TabCB->isChecked());
  EXPECT_TRUE(Form->TreatCB->isChecked());
  for (QCheckBox* b : {Form->CBoxFlow, Form->CBoxHeat, Form->CBoxTemp, Form->CBoxRef1}) EXPECT_TRUE(b->isChecked());
  EXPECT_EQ(Form->ComboFlowUnit->count(), GetConvTypes(cfFlow).size());
  EXPECT_EQ(Form->ComboHeatUnit->itemText(2), QStringLiteral("BTU/h"));
  EXPECT_EQ(Form->ComboTempUnit->itemText(0), QStringLiteral("°C"));
  EXPECT_EQ(Form->ComboRef1Unit->itemText(2), QStringLiteral("°F"));
  // The locale's short date format is offered and chosen; one that reads like
  // a listed format (any case) is not added again.
  const struct {
    QLocale Locale;
    int Count;
    const char* Current;
  } cases[] = {{EnglishLocale(), 8, "M/d/yy"}, {GermanLocale(), 7, "DD.MM.YY"}};
  for (const auto& c : cases) {
    const TLocaleGuard g(c.Locale);
    TFormImportData f;
    EXPECT_EQ(f.CBoxDateFormat->count(), c.Count);
    EXPECT_EQ(f.CBoxDateFormat->currentText(), QString::fromLatin1(c.Current));
  }
}

TEST_F(ImportWizard, VarennesLoggerFileThroughEveryPage) {
  const TLocaleGuard german(GermanLocale());
  SetTodayYearForTests(2025);
  Series.TimeUnit = ctMinute;
  Series.PowerUnit = ctKilowatt;
  ASSERT_TRUE(DescriptionToConvType(cfFlow, QStringLiteral("m³/h"), Series.FlowUnit));
  Form = std::make_unique<TFormImportData>();
  Preset(QDateTime(QDate(2024, 10, 17), QTime(20, 30, 36)));
  const QString file = TestDataPath(QStringLiteral("varennes_logger.csv"));
  Form->Prepare(file);
  SetTargets();
  EXPECT_EQ(Form->LblFilename->text(), QStringLiteral("Import File: ") + file);
  EXPECT_EQ(Form->GridPreview->model()->rowCount(), 362);
  Form->GridPreviewClick(2);
  EXPECT_EQ(Form->EditStartRow->text(), QStringLiteral("3"));
  Next();

  Form->SemicolonCB->setChecked(true);
  EXPECT_EQ(Form->TableModel().rowCount(), 360);
  EXPECT_EQ(Form->TableModel().columnCount(), 6);
  Next();

  EXPECT_FALSE(Form->BtnNext->isEnabled());  // no date column yet
  Form->GridDateClickCell(1, 0);
  EXPECT_TRUE(Form->BtnNext->isEnabled());
  EXPECT_EQ(Form->TableModel().Caption(0), QStringLiteral("Date"));
  Form->CBoxDateFormat->setCurrentIndex(Form->CBoxDateFormat->findText(QStringLiteral("DD.MM.YY")));
  Next();

  Form->GridTimeClickCell(3, 1);
  Next();
  Form->GridFlowClickCell(1, 4);
  Form->ComboFlowUnit->setCurrentIndex(Form->ComboFlowUnit->findData(ctLiterPerSecond));
  Form->ComboFlowUnitChange();
  EXPECT_EQ(Form->FlowUnit(), ctLiterPerSecond);
  Next();
  Form->GridHeatClickCell(1, 5);
  Form->ComboHeatUnit->setCurrentIndex(Form->ComboHeatUnit->findData(ctWatt));
  Form->ComboHeatUnitChange();
  Next();
  Form->GridTempClickCell(1, 2);
  Form->GridTempClickCell(1, 3);
  Next();
  Form->CBoxRef1->setChecked(false);
  Next();

  // The last page has imported into temporaries only.
  EXPECT_TRUE(Form->ImportPending());
  ExpectOldLists();
  EXPECT_EQ(Form->LblResultFlow->text(), QStringLiteral("Done! Imported 209 of 360 datapoints"));
  // An unticked series says so instead of showing an empty bar.
  EXPECT_EQ(Form->LblResultRef1->text(), QStringLiteral("not imported"));
  EXPECT_TRUE(Form->ProgressRef1->isHidden());
  EXPECT_FALSE(Form->ProgressFlow->isHidden());
  Form->BtnNextClick();
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  SetTodayYearForTests(0);

  ExpectSeries(Series, ExpectedFromSource(QDateTime(QDate(2024, 10, 17), QTime(20, 30, 36)), {}, false), 1e-12,
               1e-12, 1e-12);
  EXPECT_EQ(Series.Ref1.Point(0).Y(), 444);
}

TEST_F(ImportWizard, OkWritesEverySeries) {
  WalkTo(PImport);
  EXPECT_EQ(Form->BtnNext->text(), QStringLiteral("Close"));
  EXPECT_FALSE(Form->BtnCancel->isEnabled());
  EXPECT_TRUE(Form->BtnPrev->isEnabled());
  EXPECT_EQ(Form->LblResultTemp->text(), QStringLiteral("Done! Imported 3 of 5 datapoints"));
  Form->BtnNextClick();
  ExpectPoints(Series.Flow, {{30, 1.5}, {60, 2}, {90, 2.5}}, 1e-12);
  ExpectPoints(Series.Power, {{30, 2000}, {60, 3000}, {90, 4000}}, 1e-12);
  ExpectPoints(Series.Temperature, {{30, 21}, {60, 22}, {90, 23}}, 1e-12);
  EXPECT_EQ(Series.Temperature.Point(2).YR(), 20);
  ExpectPoints(Series.Ref1, {{30, 11}, {60, 12}, {90, 13}}, 1e-12);
  EXPECT_EQ(Series.Ref2.Point(0).Y(), 555);
  EXPECT_FALSE(Series.Power.Constant);
}

TEST_F(ImportWizard, CancelAtAnyPageLeavesTheTestAsItWas) {
  for (int page : {PFirst, PDate, PTemp, PImport}) {
    WalkTo(page);
    Form->reject();
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    ExpectOldLists();
  }
  // Back from the last page, then cancel.
  WalkTo(PImport);
  Form->BtnPrevClick();
  EXPECT_FALSE(Form->ImportPending());
  Form->reject();
  ExpectOldLists();
}

TEST_F(ImportWizard, SeriesWithTheirBoxOffAreNotWritten) {
  WalkTo(PFlow);
  Form->GridFlowClickCell(1, 2);
  Form->RBFlowDataChange->setChecked(true);
  Form->EditFlowDeltaData->setText(QStringLiteral("0.8"));
  Next();
  Form->CBoxHeat->setChecked(false);
  EXPECT_EQ(Form->PowerCol(), -1);
  for (int p = PHeat; p < PImport; ++p) {
    if (p == PTemp) Form->GridTempClickCell(1, 4), Form->GridTempClickCell(1, 5);
    if (p == PRef1) Form->GridRef1ClickCell(1, 6);
    Next();
  }
  Form->accept();
  // Flow values 1.5, 2, 2.5 from 0: only 1.5 and 2.5 move by 0.8.
  ExpectPoints(Series.Flow, {{30, 1.5}, {90, 2.5}}, 1e-12);
  EXPECT_EQ(Series.Power.Point(0).Y(), 222);
}

TEST_F(ImportWizard, EmptyImportsMarkPowerConstantButNotFlow) {
  for (TDatalist* l : std::initializer_list<TDatalist*>{&Series.Flow, &Series.Power, &Series.Temperature, &Series.Ref1})
    l->Clear();  // lists without points
  Series.Flow.Constant = true;
  Preset(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));  // after every row
  WalkTo(PImport);
  Form->accept();
  EXPECT_EQ(Series.Flow.Count(), 0);
  EXPECT_FALSE(Series.Flow.Constant);
  EXPECT_EQ(Series.Power.Count(), 0);
  EXPECT_TRUE(Series.Power.Constant);
}

TEST_F(ImportWizard, AnEmptyResultNeverReplacesASeriesAndThePageSaysSo) {
  Preset(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));  // after every row
  WalkTo(PImport);
  for (QLabel* l : {Form->LblResultFlow, Form->LblResultHeat, Form->LblResultTemp, Form->LblResultRef1})
    EXPECT_EQ(l->text(), QStringLiteral("Done! Imported 0 of 5 datapoints\nNo values read: the existing data are kept."));
  EXPECT_EQ(Form->ImportNotes().value(0), QStringLiteral("No value could be read from the file; the test is unchanged."));
  EXPECT_EQ(Form->ImportNotes().value(1).toStdString(),
            "Rows before the test start (t=0) 1/1/2025 12:00:00 AM were not taken: 4 of 4. The first row is from "
            "1/2/2024 10:00:00 AM.");
  Form->BtnNextClick();
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  ExpectOldLists();
  EXPECT_EQ(Series.Power.Count(), 1);
}

TEST_F(ImportWizard, FilesWithoutDataStopOnTheFirstPageWithAReason) {
  struct TCase {
    QByteArray Bytes;
    const char* Reason;
  };
  const TCase cases[] = {
      {QByteArray(), "The file is empty."},
      {QByteArray("\r\n\r\n"), "The file is empty."},
      {QByteArray("Date\tTime\tFlow\r\n"), "The file holds only one line and no data."},
      {QByteArray("PK\x03\x04\x14\x01\x06\x02\x08\x03\x05\x07!\x0e\x0f\x10\x11", 16), "The file is no text file."},
  };
  const QString path = Dir.filePath(QStringLiteral("bad.txt"));
  for (const TCase& c : cases) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.Bytes);
    f.close();
    Form->Prepare(path);
    EXPECT_EQ(Form->LblFileProblem->text(), QString::fromLatin1(c.Reason));
    EXPECT_FALSE(Form->LblFileProblem->isHidden());
    EXPECT_FALSE(Form->BtnNext->isEnabled());
    Form->BtnNextClick();
    EXPECT_EQ(Form->PageIndex(), PFirst);
  }
  SetLanguage(LanguageGerman);
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(Form.get(), &change);
  EXPECT_EQ(Form->LblFileProblem->text(), QStringLiteral("Die Datei ist keine Textdatei."));
  // A file that holds a NUL is no logger file: the loader refuses it as the
  // logger import does, before the wizard shows it.
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("PK\x03\x04\x14\x00\x06\x00", 8));
  }
  try {
    Form->Prepare(path);
    ADD_FAILURE() << "a file with NULs was taken";
  } catch (const EDwqError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Die Datei ist keine Textdatei."));
  }
  // A good file clears the reason.
  Form->Prepare(WriteFile(kSmallFile));
  EXPECT_TRUE(Form->LblFileProblem->isHidden());
  EXPECT_TRUE(Form->BtnNext->isEnabled());
}

TEST_F(ImportWizard, IrregularTimesAreNamedOnTheLastPage) {
  QStringList file = kSmallFile;
  file << QStringLiteral("01/02/2024\t10:01:10\t3.0\t5000\t24\t21\t14")   // line 6: backwards
       << QStringLiteral("01/02/2024\t12:00:00\t3.5\t6000\t25\t22\t15");  // line 7: two hours on
  WalkTo(PImport, file);
  EXPECT_EQ(Form->ImportNotes(), (QStringList{QStringLiteral("The time goes backwards at row 6 (a clock change?)."),
                                              QStringLiteral("The time jumps ahead at row 7.")}));
  EXPECT_EQ(Form->LblImportNotes->text(), Form->ImportNotes().join(u'\n'));
  // The rows are imported as they are.
  Form->BtnNextClick();
  EXPECT_EQ(Series.Flow.Count(), 5);
}

// The published Varennes rows of October 2024 (comma-separated, ISO date and
// time in one column) against a test that starts later, as a new test does
// (today at 06:00): every row lies before the start.
class ImportWizardStart : public ImportWizard {
protected:
  const QDateTime NewTestStart{QDate(2026, 12, 15), QTime(6, 0)};
  const QDateTime FirstRow{QDate(2024, 10, 15), QTime(5, 0, 35)};

  // From the first page to the last with the date, time, flow, power and
  // temperature columns of the file chosen and the reference left out.
  void WalkExcerpt(const char* ADateFormat = "YYYY-MM-DD", int ATimeCol = 1) {
    ToExcerptDatePage(QStringLiteral("2"));
    Form->CBoxDateFormat->setCurrentIndex(Form->CBoxDateFormat->findText(QString::fromLatin1(ADateFormat)));
    Form->GridDateClickCell(1, 0);
    Next();
    ExcerptColumnsToEnd(ATimeCol);
  }
  // From the first page to the date page, the file split at commas and blanks.
  void ToExcerptDatePage(const QString& AStartRow) {
    Form->EditStartRow->setText(AStartRow);
    Form->Prepare(TestDataPath(QStringLiteral("varennes_trt_excerpt.csv")));
    SetTargets();
    Next();
    Form->CommaCB->setChecked(true);
    Form->SpaceCB->setChecked(true);
    Next();
  }
  // From the time page to the last.
  void ExcerptColumnsToEnd(int ATimeCol) {
    Form->GridTimeClickCell(1, ATimeCol);
    Next();
    Form->GridFlowClickCell(1, 5);
    Next();
    Form->GridHeatClickCell(1, 7);
    Next();
    Form->GridTempClickCell(1, 3);
    Form->GridTempClickCell(1, 4);
    Next();
    Form->CBoxRef1->setChecked(false);
    Next();
  }
};

TEST_F(ImportWizardStart, RowsBeforeTheTestStartAreNamedWithTheWayToTakeThem) {
  Preset(NewTestStart);
  WalkExcerpt();
  EXPECT_EQ(Form->LblImportStart->text(), QStringLiteral("Test start (t=0): 12/15/2026 6:00:00 AM"));
  EXPECT_EQ(Form->LblResultFlow->text(), QStringLiteral("Done! Imported 0 of 10 datapoints\n"
                                                        "No values read: the existing data are kept."));
  const QStringList notes{
      QStringLiteral("No value could be read from the file; the test is unchanged."),
      QStringLiteral("Rows before the test start (t=0) 12/15/2026 6:00:00 AM were not taken: 10 of 10. The first "
                     "row is from 10/15/2024 5:00:35 AM."),
      QStringLiteral("To take them, go back to the first page with “< Back” and set “Test start (t=0)” there to "
                     "10/15/2024 5:00:35 AM or earlier.")};
  EXPECT_EQ(Form->ImportNotes(), notes);
  EXPECT_EQ(Form->LblImportNotes->text(), notes.join(u'\n'));

  // The way the page names: back to the first page, the start picker set to
  // the first row, forward again with every choice kept.
  while (Form->PageIndex() > PFirst) Form->BtnPrevClick();
  Form->DateTimeZero->setDateTime(FirstRow);
  for (int p = PFirst; p < PImport; ++p) Next();
  EXPECT_EQ(Form->LblImportStart->text(), QStringLiteral("Test start (t=0): 10/15/2024 5:00:35 AM"));
  // The first row is t = 0 itself; the time jumps from 15 to 17 October.
  EXPECT_EQ(Form->LblResultFlow->text(), QStringLiteral("Done! Imported 9 of 10 datapoints"));
  EXPECT_EQ(Form->ImportNotes(), QStringList{QStringLiteral("The time jumps ahead at row 5.")});
  Form->BtnNextClick();
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  EXPECT_EQ(Form->CommittedPoints(), 27);
  EXPECT_EQ(Series.Flow.Count(), 9);
  EXPECT_NEAR(Series.Flow.Point(0).X(), 60, 1e-9);
  // The picker is what the caller takes as the test's new start.
  EXPECT_EQ(Form->DateTimeZero->dateTime(), FirstRow);
}

TEST_F(ImportWizardStart, SomeRowsBeforeTheStartAreNamedToo) {
  Preset(QDateTime(QDate(2024, 10, 17), QTime(20, 30, 36)));
  WalkExcerpt();
  EXPECT_EQ(Form->LblResultTemp->text(), QStringLiteral("Done! Imported 5 of 10 datapoints"));
  EXPECT_EQ(Form->ImportNotes(),
            (QStringList{QStringLiteral("The time jumps ahead at row 10."),
                         QStringLiteral("Rows before the test start (t=0) 10/17/2024 8:30:36 PM were not taken: 4 "
                                        "of 10. The first row is from 10/15/2024 5:00:35 AM."),
                         QStringLiteral("To take them, go back to the first page with “< Back” and set “Test start "
                                        "(t=0)” there to 10/15/2024 5:00:35 AM or earlier.")}));
}

TEST_F(ImportWizardStart, TheNotesAreInTheInterfaceLanguage) {
  const TLocaleGuard german(GermanLocale());
  SetLanguage(LanguageGerman);
  Form = std::make_unique<TFormImportData>();
  Preset(NewTestStart);
  WalkExcerpt();
  EXPECT_EQ(Form->LblImportStart->text(), QStringLiteral("Versuchsbeginn (t=0): 15.12.2026 06:00:00"));
  EXPECT_EQ(Form->ImportNotes(),
            (QStringList{QStringLiteral("Aus der Datei konnte kein Wert gelesen werden; der Versuch bleibt unverändert."),
                         QStringLiteral("Zeilen vor dem Versuchsbeginn (t=0) 15.12.2026 06:00:00 wurden nicht "
                                        "übernommen: 10 von 10. Die erste Zeile ist vom 15.10.2024 05:00:35."),
                         QStringLiteral("Um sie zu übernehmen, gehen Sie mit „< Zurück“ zur ersten Seite und setzen "
                                        "Sie dort „Versuchsbeginn (t=0)“ auf 15.10.2024 05:00:35 oder früher.")}));
  // Switched at run time, the page follows; its dates stay in the system's format.
  SetLanguage(LanguageEnglish);
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(Form.get(), &change);
  EXPECT_EQ(Form->LblImportStart->text(), QStringLiteral("Test start (t=0): 15.12.2026 06:00:00"));
  EXPECT_TRUE(Form->LblImportNotes->text().contains(QStringLiteral("were not taken: 10 of 10")));
}

// Dates that read with times that do not (the seconds column taken for the
// time of day): no row has a date-time, and the last page names the format.
TEST_F(ImportWizardStart, RowsWhoseDateAndTimeDoNotReadAreNamedWithTheFormat) {
  Preset(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
  WalkExcerpt("YYYY-MM-DD", 2);
  EXPECT_EQ(Form->ImportNotes(),
            (QStringList{QStringLiteral("No value could be read from the file; the test is unchanged."),
                         QStringLiteral("The date and time of no row can be read: check the date and time columns "
                                        "and the date format (YYYY-MM-DD).")}));
}

// The date page judges the chosen format by the first rows of the date
// column: a format in which none of them reads keeps Next disabled and says
// why, naming the column, the format and the first value.
TEST_F(ImportWizardStart, TheDatePageRefusesAFormatInWhichNoDateReads) {
  const TLocaleGuard c(QLocale::c());
  Form = std::make_unique<TFormImportData>();
  Preset(QDateTime(QDate(2024, 10, 15), QTime(5, 0)));
  ToExcerptDatePage(QStringLiteral("1"));
  Form->GridDateClickCell(1, 0);
  auto refused = [](const char* AFormat) {
    return QStringLiteral("No date in the first rows of column 1 reads in the date format “%1”; the first is "
                          "“2024-10-15”. Choose the format in which the file writes its dates.")
        .arg(QString::fromLatin1(AFormat));
  };
  const struct {
    const char* Format;
    bool Accepted;
  } cases[] = {{"YYYY-MM-DD", true}, {"d MMM yyyy", false}, {"DD/MM/YYYY", false}, {"MM/DD/YY", false},
               {"DD.MM.YY", false},  {"MM.DD.YY", false}};
  for (const auto& k : cases) {
    const int i = Form->CBoxDateFormat->findText(QString::fromLatin1(k.Format));
    ASSERT_GE(i, 0) << k.Format;
    Form->CBoxDateFormat->setCurrentIndex(i);
    EXPECT_EQ(Form->BtnNext->isEnabled(), k.Accepted) << k.Format;
    EXPECT_EQ(Form->DatePageHint(), k.Accepted ? QString() : refused(k.Format)) << k.Format;
    Form->BtnNextClick();
    EXPECT_EQ(Form->PageIndex(), k.Accepted ? PTime : PDate) << k.Format;
    if (Form->PageIndex() == PTime) Form->BtnPrevClick();
  }
  // The text follows the language.
  SetLanguage(LanguageGerman);
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(Form.get(), &change);
  EXPECT_EQ(Form->DatePageHint(),
            QStringLiteral("Kein Datum der ersten Zeilen der Spalte 1 lässt sich im Datumsformat „MM.DD.YY“ lesen; "
                           "das erste lautet „2024-10-15“. Wählen Sie das Format, in dem die Datei ihre Daten "
                           "schreibt."));
}

// The walk that ended in an import of no row: a system locale whose short
// date format ("d MMM yyyy") reads no ISO date, the file from its header line
// on. Choosing the date column takes the offered format that reads it.
TEST_F(ImportWizardStart, ChoosingTheDateColumnTakesAnOfferedFormatThatReadsIt) {
  const TLocaleGuard c(QLocale::c());
  Form = std::make_unique<TFormImportData>();
  Preset(FirstRow);
  EXPECT_EQ(Form->CBoxDateFormat->currentText(), QStringLiteral("d MMM yyyy"));
  ToExcerptDatePage(QStringLiteral("1"));
  Form->GridDateClickCell(1, 0);
  EXPECT_EQ(Form->CBoxDateFormat->currentText(), QStringLiteral("YYYY-MM-DD"));
  EXPECT_EQ(Form->DatePageHint(), QString());
  Next();
  ExcerptColumnsToEnd(1);
  EXPECT_EQ(Form->LblResultFlow->text(), QStringLiteral("Done! Imported 9 of 11 datapoints"));
}

// Per first value of the date column and the format chosen before (the
// system's, or the one kept from an earlier import): the format chosen with
// the column, and whether the page lets the user on.
TEST_F(ImportWizard, TheDateColumnsFirstValueChoosesAReadingFormat) {
  const TLocaleGuard c(QLocale::c());
  const QString noneReads = QStringLiteral(
      "No date in the first rows of column 1 reads in the date format “d MMM yyyy”; the first is “%1”. Choose the "
      "format in which the file writes its dates.");
  const QString oneCell =
      QStringLiteral(" If date and time share one cell, tick “Space” among the separators on the page before.");
  const char* const iso = "YYYY-MM-DD";
  const char* const system = "d MMM yyyy";
  const struct {
    const char* Value;
    const char* Before;
    const char* Chosen;
    QString Hint;
  } cases[] = {
      {"2024-10-17", system, "YYYY-MM-DD", {}},
      {"17/10/2024", iso, "DD/MM/YYYY", {}},
      {"10/17/2024", iso, "MM/DD/YYYY", {}},
      {"17/10/24", iso, "DD/MM/YY", {}},
      {"10/17/24", iso, "MM/DD/YY", {}},
      {"17.10.2024", iso, "DD.MM.YY", {}},
      {"10.17.24", iso, "MM.DD.YY", {}},
      {"01/02/2024", iso, "DD/MM/YYYY", {}},
      // A format that reads stays as the user chose it, also where another would read.
      {"01/02/2024", "MM/DD/YYYY", "MM/DD/YYYY", {}},
      {"17/10/2024", system, system, {}},
      {"17 Oct 2024", system, system, noneReads.arg(QStringLiteral("17 Oct 2024")) + oneCell},
      {"2024-10-17 20:30:00", system, system, noneReads.arg(QStringLiteral("2024-10-17 20:30:00")) + oneCell},
      {"20241017", system, system, noneReads.arg(QStringLiteral("20241017"))},
      {"", system, system, QStringLiteral("Column 1 holds no date in its first rows.")},
  };
  for (const auto& k : cases) {
    const QString value = QString::fromUtf8(k.Value);
    Form = std::make_unique<TFormImportData>();
    Form->CBoxDateFormat->setCurrentIndex(Form->CBoxDateFormat->findText(QString::fromLatin1(k.Before)));
    Form->Prepare(WriteFile({value + QStringLiteral("\t20:30:00\t1.5"), value + QStringLiteral("\t20:31:00\t1.6")}));
    Next();
    Form->TreatCB->setChecked(false);  // an empty date stays in its column
    Next();
    Form->GridDateClickCell(1, 0);
    EXPECT_EQ(Form->CBoxDateFormat->currentText().toStdString(), k.Chosen) << k.Value;
    EXPECT_EQ(Form->DatePageHint().toStdString(), k.Hint.toStdString()) << k.Value;
    EXPECT_EQ(Form->BtnNext->isEnabled(), k.Hint.isEmpty()) << k.Value;
  }
}

TEST_F(ImportWizard, SeriesPagesSayWhyNextIsDisabled) {
  WalkTo(PRef1);
  EXPECT_FALSE(Form->BtnNext->isEnabled());
  EXPECT_EQ(Form->SeriesPageHint(isRef1),
            QStringLiteral("Click the column with the reference temperature, or untick the box when the file has none."));
  Form->GridRef1ClickCell(1, 6);
  EXPECT_TRUE(Form->BtnNext->isEnabled());
  EXPECT_EQ(Form->SeriesPageHint(isRef1), QString());
  Form->RBRef1TimeChange->setChecked(true);
  EXPECT_EQ(Form->SeriesPageHint(isRef1), QStringLiteral("Enter a time difference greater than 0."));
  Form->EditRef1TimeDelta->setText(QStringLiteral("10"));
  EXPECT_EQ(Form->SeriesPageHint(isRef1), QString());
  Form->RBRef1DataChange->setChecked(true);
  EXPECT_EQ(Form->SeriesPageHint(isRef1), QStringLiteral("Enter a data difference greater than 0."));
  Form->CBoxRef1->setChecked(false);
  EXPECT_EQ(Form->SeriesPageHint(isRef1), QString());
  EXPECT_TRUE(Form->BtnNext->isEnabled());

  // The other pages name what they miss, in the interface language.
  Form->ShowPage(PTemp);
  Form->GridTempClickCell(1, 5);  // the return column as inlet clears the return column
  EXPECT_EQ(Form->SeriesPageHint(isTemperature),
            QStringLiteral("Click the inlet column, then the return column, or untick the box to skip the temperatures."));
  SetLanguage(LanguageGerman);
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(Form.get(), &change);
  EXPECT_EQ(Form->SeriesPageHint(isTemperature),
            QStringLiteral("Klicken Sie erst auf die Vorlauf-, dann auf die Rücklaufspalte oder schalten Sie den "
                           "Import der Temperaturen aus."));
  Form->ShowPage(PFlow);
  Form->CBoxFlow->setChecked(false);
  Form->CBoxFlow->setChecked(true);
  EXPECT_EQ(Form->SeriesPageHint(isFlow), QStringLiteral("Klicken Sie auf die Spalte mit den Messwerten oder schalten "
                                                         "Sie den Import dieser Reihe aus."));
}

TEST_F(ImportWizard, OpensWideEnoughForASixColumnLoggerFile) {
  const TLocaleGuard german(GermanLocale());
  ShowVarennesLogger();
  auto fits = [](QTableView* g) { return g->horizontalHeader()->length() <= g->viewport()->width(); };
  EXPECT_TRUE(fits(Form->GridPreview)) << Form->width();
  SplitAtSemicolons(QStringLiteral("2"));
  EXPECT_EQ(Form->TableModel().columnCount(), 6);
  EXPECT_TRUE(fits(Form->GridSeparator)) << Form->width();
  Form->hide();
}

// A wizard that widens for the split columns near the screen's right edge
// moves left instead of pushing its buttons off the screen.
TEST_F(ImportWizard, WideningNearTheScreenEdgeKeepsTheWizardOnTheScreen) {
  const TLocaleGuard german(GermanLocale());
  ShowVarennesLogger();
  const QRect avail = Form->screen()->availableGeometry();
  Form->resize(Form->minimumSizeHint().width(), Form->height());
  QApplication::processEvents();
  Form->move(avail.right() - Form->frameGeometry().width() + 1, Form->frameGeometry().top());
  QApplication::processEvents();
  const int before = Form->width();
  SplitAtSemicolons(QStringLiteral("2"));
  QApplication::processEvents();
  ASSERT_GT(Form->width(), before);
  EXPECT_LE(Form->frameGeometry().right(), avail.right());
  EXPECT_GE(Form->frameGeometry().left(), avail.left());
  Form->hide();
}

// Every column page shows its columns as wide as their texts from the moment
// it opens, before any column is chosen on it.
TEST_F(ImportWizard, ColumnPagesOpenWithTheirColumnsFittedToTheTexts) {
  const TLocaleGuard german(GermanLocale());
  ShowVarennesLogger();
  SplitAtSemicolons(QStringLiteral("3"));
  ASSERT_EQ(Form->TableModel().columnCount(), 6);
  auto cutColumns = [](QTableView* g) {
    QStringList cut;
    const QAbstractItemModel* m = g->model();
    for (int c = 0; c < m->columnCount(); ++c) {
      int widest = 0;
      for (int r = 0; r < std::min(m->rowCount(), 30); ++r)
        widest = std::max(widest, g->fontMetrics().horizontalAdvance(m->index(r, c).data().toString()));
      if (g->columnWidth(c) < widest) cut << QString::number(c + 1);
    }
    return cut.join(QStringLiteral(", ")).toStdString();
  };
  for (int page : {PDate, PTime}) {
    Next();
    ASSERT_EQ(Form->PageIndex(), page);
    QApplication::processEvents();
    QTableView* grid = page == PDate ? Form->GridDate : Form->GridTime;
    EXPECT_EQ(cutColumns(grid), "") << "page " << page;
    if (page == PDate) Form->GridDateClickCell(1, 0);
  }
  Form->hide();
}

// A column feeds one series. A click on a column that an earlier page uses is
// refused; one on a column that a later page holds (kept from the last
// import) takes it from that page, which is said, naming the series.
TEST_F(ImportWizard, ColumnsTakenOnEarlierPagesAreRefusedAndLaterPagesLetGo) {
  enum TOutcome { Taken, Refused, TakenFromLater };
  struct TCase {
    int Page, Col;
    TOutcome Outcome;
    int Released;  // the series (an index into the columns below) that lets go
    const char* Series;
  };
  const TCase cases[] = {
      {PTime, 0, Refused, -1, ""},      {PFlow, 0, Refused, -1, ""},         {PFlow, 1, Refused, -1, ""},
      {PHeat, 2, Refused, -1, ""},      {PTemp, 3, Refused, -1, ""},         {PRef1, 3, Refused, -1, ""},
      {PRef1, 4, Refused, -1, ""},      {PRef1, 5, Refused, -1, ""},         {PRef1, 2, Refused, -1, ""},
      {PRef1, 6, Taken, -1, ""},        {PDate, 1, TakenFromLater, 1, "Time"}, {PFlow, 3, TakenFromLater, 3, "Heat Power"},
      {PHeat, 4, TakenFromLater, 4, "T (inlet)"}, {PHeat, 5, TakenFromLater, 5, "T (return)"},
      {PTemp, 6, TakenFromLater, 6, "Reference"},
  };
  using TClick = void (TFormImportData::*)(int, int);
  const TClick click[] = {nullptr,
                          nullptr,
                          &TFormImportData::GridDateClickCell,
                          &TFormImportData::GridTimeClickCell,
                          &TFormImportData::GridFlowClickCell,
                          &TFormImportData::GridHeatClickCell,
                          &TFormImportData::GridTempClickCell,
                          &TFormImportData::GridRef1ClickCell};
  for (const TCase& c : cases) {
    WalkTo(PImport);
    Prompts.Rec.Clear();
    Form->ShowPage(c.Page);
    const int before[] = {Form->DateCol(), Form->TimeCol(), Form->FlowCol(), Form->PowerCol(),
                          Form->TempInCol(), Form->TempOutCol(), Form->Ref1Col()};
    (Form.get()->*click[c.Page])(2, c.Col);
    const int after[] = {Form->DateCol(), Form->TimeCol(), Form->FlowCol(), Form->PowerCol(),
                         Form->TempInCol(), Form->TempOutCol(), Form->Ref1Col()};
    switch (c.Outcome) {
      case Refused:
        EXPECT_EQ(Prompts.Rec.Texts(), QStringList{QStringLiteral("This column is already used!")}) << c.Page << c.Col;
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after))) << c.Page << c.Col;
        break;
      case Taken: EXPECT_TRUE(Prompts.Rec.Texts().isEmpty()) << c.Page << c.Col; break;
      case TakenFromLater:
        EXPECT_EQ(Prompts.Rec.Texts(),
                  QStringList{QStringLiteral("Column %1 was assigned to \"%2\". That assignment is cleared; choose "
                                             "another column for \"%2\".")
                                  .arg(QString::number(c.Col + 1), QString::fromUtf8(c.Series))})
            << c.Page << c.Col;
        EXPECT_EQ(after[c.Released], -1) << c.Page << c.Col;
        EXPECT_EQ(std::count(std::begin(after), std::end(after), c.Col), 1) << c.Page << c.Col;
        break;
    }
  }
}

// An earlier import kept the return temperature on column 6; a file of
// another layout has the power there. Taken on the power page, the column
// leaves the temperature page, which no longer shows it as the return and
// goes on only with another column chosen; in German as in English.
TEST_F(ImportWizard, AKeptColumnTakenByAnEarlierPageLeavesTheLaterOne) {
  const QStringList otherLayout{
      QStringLiteral("Date\tTime\tFlow\tTin\tTout\tPower"),
      QStringLiteral("01/02/2024\t10:00:00\t1.0\t20\t17\t1000"),
      QStringLiteral("01/02/2024\t10:00:30\t1.5\t21\t18\t2000"),
      QStringLiteral("01/02/2024\t10:01:00\t2.0\t22\t19\t3000"),
  };
  for (int language : {LanguageGerman, LanguageEnglish}) {
    SCOPED_TRACE(language == LanguageGerman ? "German" : "English");
    Form = std::make_unique<TFormImportData>();
    Preset(QDateTime(QDate(2024, 1, 2), QTime(10, 0)));
    SetLanguage(language);
    WalkTo(PImport);
    ASSERT_EQ(Form->TempOutCol(), 5);
    Prompts.Rec.Clear();
    Form->Prepare(WriteFile(otherLayout));
    for (int p = PFirst; p < PHeat; ++p) Next();
    Form->GridHeatClickCell(1, 5);
    EXPECT_EQ(Form->PowerCol(), 5);
    const QString returnCaption = language == LanguageGerman ? QStringLiteral("T (Rücklauf)") : QStringLiteral("T (return)");
    EXPECT_EQ(Prompts.Rec.Texts(),
              QStringList{(language == LanguageGerman
                               ? QStringLiteral("Die Spalte 6 war „%1“ zugeordnet. Diese Zuordnung ist aufgehoben; "
                                                "wählen Sie für „%1“ eine andere Spalte.")
                               : QStringLiteral("Column 6 was assigned to \"%1\". That assignment is cleared; choose "
                                                "another column for \"%1\"."))
                              .arg(returnCaption)});
    Next();
    EXPECT_EQ(Form->TempOutCol(), -1);
    EXPECT_NE(Form->TableModel().Caption(5), returnCaption);
    EXPECT_FALSE(Form->BtnNext->isEnabled());
    EXPECT_EQ(Form->SeriesPageHint(2), Msg(2941));
    Form->GridTempClickCell(1, 3);
    Form->GridTempClickCell(1, 4);
    EXPECT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(3, 4));
    EXPECT_TRUE(Form->BtnNext->isEnabled());
  }
  SetLanguage(LanguageEnglish);
}

// The wizard outlives an import: the next one's first click on the
// temperature page is the inlet again, whatever the clicks of the last one
// left.
TEST_F(ImportWizard, EveryImportBeginsTheTemperatureClicksWithTheInlet) {
  const QStringList otherLayout{
      QStringLiteral("Date\tTime\tFlow\tPower\tTin\tTout"),
      QStringLiteral("01/02/2024\t10:00:00\t1.0\t1000\t20\t17"),
      QStringLiteral("01/02/2024\t10:00:30\t1.5\t2000\t21\t18"),
      QStringLiteral("01/02/2024\t10:01:00\t2.0\t3000\t22\t19"),
  };
  WalkTo(PTemp);
  Form->GridTempClickCell(1, 4);  // the inlet: the next click of this import would be the return
  Form->Prepare(WriteFile(otherLayout));
  for (int p = PFirst; p < PTemp; ++p) Next();
  ASSERT_EQ(Form->PageIndex(), PTemp);
  ASSERT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(4, -1));
  Form->GridTempClickCell(1, 5);
  EXPECT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(5, -1));
  Form->GridTempClickCell(1, 4);
  EXPECT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(5, 4));
}

TEST_F(ImportWizard, TemperatureClicksAlternateAndTheBoxClearsBoth) {
  WalkTo(PTemp);
  Form->GridTempClickCell(1, 4);
  Form->GridTempClickCell(1, 5);
  EXPECT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(4, 5));
  EXPECT_TRUE(Form->BtnNext->isEnabled());
  EXPECT_EQ(Form->TableModel().Caption(4), QStringLiteral("T (inlet)"));
  // The return column chosen as inlet clears the return column.
  Form->GridTempClickCell(1, 5);
  EXPECT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(5, -1));
  EXPECT_FALSE(Form->BtnNext->isEnabled());
  Form->GridTempClickCell(1, 4);
  EXPECT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(5, 4));
  Form->CBoxTemp->setChecked(false);
  EXPECT_EQ(std::make_pair(Form->TempInCol(), Form->TempOutCol()), std::make_pair(-1, -1));
  EXPECT_FALSE(Form->GridTemp->isEnabled());
  EXPECT_TRUE(Form->BtnNext->isEnabled());
}

TEST_F(ImportWizard, PageChecks) {
  // Start row: a positive integer; a corrected entry frees Next again.
  const std::pair<const char*, bool> rows[] = {{"1", true}, {"0", false}, {"-3", false}, {"abc", false},
                                               {"", false},  {" 2 ", true}, {"1.5", false}};
  for (const auto& [text, ok] : rows) {
    Form->EditStartRow->setText(QString::fromLatin1(text));
    EXPECT_EQ(Form->CheckPage(), ok) << text;
    EXPECT_EQ(Form->BtnNext->isEnabled(), ok) << text;
  }
  // Series page: column, then the selected filter's delta.
  WalkTo(PFlow);
  EXPECT_FALSE(Form->CheckPage());
  Form->GridFlowClickCell(1, 2);
  EXPECT_TRUE(Form->CheckPage());
  const struct {
    QRadioButton* Button;
    QLineEdit* Edit;
    const char* Text;
    bool Ok;
  } deltas[] = {
      {Form->RBFlowTimeChange, Form->EditFlowDeltaTime, "x", false},
      {Form->RBFlowTimeChange, Form->EditFlowDeltaTime, "0", false},
      {Form->RBFlowTimeChange, Form->EditFlowDeltaTime, "10", true},
      {Form->RBFlowDataChange, Form->EditFlowDeltaData, "", false},
      {Form->RBFlowDataChange, Form->EditFlowDeltaData, "0.5", true},
      {Form->RBFlowDataChange, Form->EditFlowDeltaData, "1,000", false},
      {Form->RBFlowAllData, Form->EditFlowDeltaData, "junk", true},
  };
  for (const auto& d : deltas) {
    d.Button->setChecked(true);
    d.Edit->setText(QString::fromLatin1(d.Text));
    EXPECT_EQ(Form->BtnNext->isEnabled(), d.Ok) << d.Text;
  }
  // A switched-off series is always valid.
  Form->RBFlowTimeChange->setChecked(true);
  Form->EditFlowDeltaTime->setText(QStringLiteral("x"));
  Form->CBoxFlow->setChecked(false);
  EXPECT_TRUE(Form->BtnNext->isEnabled());
  EXPECT_EQ(Form->FlowCol(), -1);
}

TEST_F(ImportWizard, SeparatorsShapeTheSharedTable) {
  Form->Prepare(WriteFile({QStringLiteral("a;;b"), QStringLiteral("1;2;;3")}));
  Next();
  Form->SemicolonCB->setChecked(true);
  EXPECT_EQ(Form->TableModel().columnCount(), 3);
  Form->TreatCB->setChecked(false);
  EXPECT_EQ(Form->TableModel().columnCount(), 4);
  EXPECT_EQ(Form->TableModel().data(Form->TableModel().index(0, 2)).toString(), QStringLiteral("b"));
  EXPECT_EQ(Form->GridSeparator->model(), &Form->TableModel());
  // A start row beyond the end leaves only the numbering.
  Form->BtnPrevClick();
  Form->EditStartRow->setText(QStringLiteral("7"));
  Next();
  EXPECT_EQ(Form->TableModel().rowCount(), 0);
  EXPECT_EQ(Form->TableModel().columnCount(), 1);

  // The list forms of splitting and merging.
  QStringList dest;
  Form->SplitBySeparator({QStringLiteral("x;;y"), QStringLiteral("z")}, dest, true, QStringLiteral(";"));
  EXPECT_EQ(dest, (QStringList{"x", "", "y", "z"}));
  Form->TreatCB->setChecked(true);
  Form->MergeSeparators(dest);
  EXPECT_EQ(dest, (QStringList{"x", "y", "z"}));
}

TEST_F(ImportWizard, CaptionsFollowThePagesAndTheLanguage) {
  Series.TimeUnit = ctMinute;
  Preset(QDateTime(QDate(2024, 1, 2), QTime(10, 0)));
  WalkTo(PFlow);
  EXPECT_EQ(Form->GridFlow->model(), &Form->TableModel());
  EXPECT_EQ(Form->GridDate->model(), nullptr);
  Form->GridFlowClickCell(0, 2);
  const TImportTableModel& m = Form->TableModel();
  EXPECT_EQ(m.Caption(0), QStringLiteral("Date"));
  EXPECT_EQ(m.Caption(1), QStringLiteral("Time"));
  EXPECT_EQ(m.Caption(2), QStringLiteral("Flow"));
  EXPECT_EQ(m.Caption(3), QStringLiteral("4"));
  // Units are named in the interface language: the English twin here, the German name after the switch.
  EXPECT_EQ(Form->RBFlowTimeChange->text(), QStringLiteral("By change in time [minutes]"));
  EXPECT_EQ(Form->RBFlowDataChange->text(),
            QStringLiteral("By change in data [%1]").arg(ConvTypeToDisplayText(ctCubicMeterPerSecond)));
  EXPECT_EQ(Form->ComboFlowUnit->itemText(Form->ComboFlowUnit->findData(ctCubicMeterPerSecond)),
            ConvTypeToDisplayText(ctCubicMeterPerSecond));
  Form->ComboFlowUnit->setCurrentIndex(Form->ComboFlowUnit->findData(ctLiterPerSecond));
  Form->ComboFlowUnitChange();
  EXPECT_EQ(Form->RBFlowDataChange->text(), QStringLiteral("By change in data [l/s]"));

  // Back on the date page only the date column carries a caption.
  Form->ShowPage(PDate);
  EXPECT_EQ(m.Caption(1), QStringLiteral("2"));
  Form->ShowPage(PTemp);
  Form->ComboTempUnit->setCurrentIndex(1);
  Form->ComboTempUnitChange();
  EXPECT_EQ(Form->TemperatureUnit(), ctKelvin);
  EXPECT_EQ(Form->RBTempDataChange->text(), QStringLiteral("By change in data [K]"));

  SetLanguage(LanguageGerman);
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(Form.get(), &change);
  EXPECT_EQ(Form->BtnNext->text(), QStringLiteral("Weiter >"));
  EXPECT_EQ(Form->RBTempDataChange->text(), QStringLiteral("Nach Messwertdifferenz [K]"));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Logger-Daten importieren"));
  EXPECT_EQ(m.Caption(2), QStringLiteral("Durchfluss"));
  Form->ShowPage(PFlow);
  EXPECT_EQ(Form->RBFlowTimeChange->text(), QStringLiteral("Nach Zeitdifferenz [%1]").arg(ConvTypeToDescription(ctMinute)));
  for (int i = 0; i < Form->ComboFlowUnit->count(); ++i)
    EXPECT_EQ(Form->ComboFlowUnit->itemText(i),
              ConvTypeToDescription(static_cast<TConvType>(Form->ComboFlowUnit->itemData(i).toInt())));
}

// The test start picker writes the date in the system's format whatever the
// interface language (the C locale gives way to the interface language's), its
// calendar names the months in the interface language and follows a switch of
// it; the date formats offered for the file are the system's too.
TEST_F(ImportWizard, StartPickerShowsTheSystemsDate) {
  const struct {
    int Language;
    QLocale System;
    const char* Start;
    const char* Month;
  } cases[] = {
      {LanguageGerman, EnglishLocale(), "1/2/2024 10:00:05 AM", "Januar"},
      {LanguageGerman, GermanLocale(), "02.01.2024 10:00:05", "Januar"},
      {LanguageGerman, QLocale::c(), "02.01.2024 10:00:05", "Januar"},
      {LanguageEnglish, GermanLocale(), "02.01.2024 10:00:05", "January"},
      {LanguageEnglish, EnglishLocale(), "1/2/2024 10:00:05 AM", "January"},
      {LanguageEnglish, QLocale::c(), "02/01/2024 10:00:05", "January"},
  };
  for (const auto& c : cases) {
    const TLocaleGuard system(c.System);
    const std::string name = std::to_string(c.Language) + " on " + c.System.name().toStdString();
    for (bool switched : {false, true}) {
      SetLanguage(switched ? LanguageEnglish + LanguageGerman - c.Language : c.Language);
      TFormImportData f;
      const QDateTime start(QDate(2024, 1, 2), QTime(10, 0, 5));
      f.DateTimeZero->setDateTime(start);
      if (switched) {
        SetLanguage(c.Language);
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&f, &change);
      }
      EXPECT_EQ(f.DateTimeZero->text().toStdString(), c.Start) << name << (switched ? " after the switch" : "");
      ASSERT_NE(f.DateTimeZero->calendarWidget(), nullptr);
      EXPECT_EQ(f.DateTimeZero->calendarWidget()->locale().standaloneMonthName(1).toStdString(), c.Month) << name;
      EXPECT_EQ(f.DateTimeZero->dateTime(), start) << name;
      EXPECT_EQ(f.CBoxDateFormat->currentText().compare(LocaleShortDateFormat(c.System), Qt::CaseInsensitive), 0)
          << name << ": " << f.CBoxDateFormat->currentText().toStdString();
    }
  }
}

TEST_F(ImportWizard, RunsOnScreenWithMouseClicks) {
  Form->Prepare(WriteFile(kSmallFile));
  SetTargets();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  auto clickCell = [](QTableView* g, int row, int col) {
    const QRect r = g->visualRect(g->model()->index(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
  };
  clickCell(Form->GridPreview, 1, 1);
  EXPECT_EQ(Form->EditStartRow->text(), QStringLiteral("2"));
  QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
  QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
  ASSERT_EQ(Form->PageIndex(), PDate);
  Form->CBoxDateFormat->setCurrentIndex(Form->CBoxDateFormat->findText(QStringLiteral("MM/DD/YYYY")));
  clickCell(Form->GridDate, 0, 0);
  EXPECT_EQ(Form->DateCol(), 0);
  QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
  const QHeaderView* h = Form->GridTime->horizontalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
  EXPECT_EQ(Form->TimeCol(), 1);
  for (int col : {2, 3}) {
    QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
    clickCell(Form->PageIndex() == PFlow ? Form->GridFlow : Form->GridHeat, 0, col);
  }
  QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
  clickCell(Form->GridTemp, 0, 4);
  clickCell(Form->GridTemp, 0, 5);
  QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
  clickCell(Form->GridRef1, 0, 6);
  QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
  ASSERT_EQ(Form->PageIndex(), PImport);
  QTest::mouseClick(Form->BtnNext, Qt::LeftButton);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  ExpectPoints(Series.Ref1, {{30, 11}, {60, 12}, {90, 13}}, 1e-12);
}

}  // namespace
