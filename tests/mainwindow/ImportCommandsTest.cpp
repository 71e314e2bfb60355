// The import and exchange commands of the main window: the Import sub-menu and
// its command states, the file import by page, the logger import through the
// wizard, the dropped logger file and the request to the sister program.
#include "dialogs/ImportDataDlg.h"
#include "mainwindow/MainImport.h"
#include "mainwindow/PageTest.h"
#include "mainwindow/PageZorvTemperature.h"
#include "mainwindow/SendToKorvane.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/WellObj.h"
#include "model/ZorvObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/PreviewAnswer.h"
#include "support/SettingsGuard.h"
#include "support/NonRegularFiles.h"
#include "support/TestUtil.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <cmath>

#include <gtest/gtest.h>

namespace {

class ImportCommands : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    W->ResetToNewProject();
    QCoreApplication::processEvents();
    Imp = W->Import();
    Imp->Services.OpenFileName = [this](QWidget*, const QString&, const QString& AFolder, const QString& AFilter) {
      ++Dialogs;
      LastFolder = AFolder;
      LastFilter = AFilter;
      return NextFile;
    };
    TDWQ* t = Test();
    t->Unit_T = ctSecond;
    t->Unit_Dis = ctLiterPerSecond;
    t->Unit_Power = ctWatt;
    t->Unit_Temperature = ctCelsius;
    t->Date = EncodeDateTime(2030, 1, 1);
  }
  void TearDown() override {
    W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  TDWQ* Test() const { return dynamic_cast<TDWQ*>(W->Project()->ActiveTest); }
  void ShowPage(TMainPageIndex APage) {
    W->SelectPage(APage);
    W->PageControlMainChange();
  }
  QString WriteFile(const QString& AName, const QByteArray& ABytes) {
    const QString path = Dir.filePath(AName);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ABytes);
    return path;
  }
  QString CopyData(const QString& AFixture, const QString& AName) {
    QFile f(TestDataPath(AFixture));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return WriteFile(AName, f.readAll());
  }
  // A first temperature point, so that a failed import can be seen to keep it.
  void OnePoint() {
    Test()->Temperature->AddHeatDatapoint(1, 2, 3);
    Test()->Temperature->RefreshMTX(nullptr, nullptr, false);
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TMainImport* Imp = nullptr;
  QString NextFile;
  QString LastFilter;
  QString LastFolder;
  int Dialogs = 0;
};

TEST_F(ImportCommands, TheFileMenuHoldsTheImportSubMenuAndTheSendCommandStaysHidden) {
  ASSERT_TRUE(W->MenuFile->actions().contains(Imp->Import1->menuAction()));
  EXPECT_EQ(Imp->Import1->title(), QStringLiteral("Import"));
  const QList<QAction*> items = Imp->Import1->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Daten importieren..."));
  EXPECT_EQ(items[1]->text(), QStringLiteral("Loggerdaten importieren..."));
  EXPECT_EQ(items[2], W->FileReadRemoteData);
  EXPECT_EQ(W->FileDataLoggerImport, Imp->FileDataLoggerImport);
  // The analysis list offers the logger import as a task that runs.
  QTreeWidgetItem* task = nullptr;
  for (QTreeWidgetItem* it : W->LVAnalysis->findItems(QStringLiteral("Logger-Daten importieren..."),
                                                      Qt::MatchExactly | Qt::MatchRecursive))
    task = it;
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->flags() & Qt::ItemIsEnabled);
  // No sister program here: the command is neither shown nor offered as a task.
  EXPECT_FALSE(Imp->ToolsSendToKorvane->isVisible());
  EXPECT_EQ(W->ToolsSendToKorvane, nullptr);
  Imp->SetKorvaneApp([] { return std::unique_ptr<IKVApp>(); });
  EXPECT_TRUE(Imp->ToolsSendToKorvane->isVisible());
  EXPECT_EQ(W->ToolsSendToKorvane, Imp->ToolsSendToKorvane);
  EXPECT_EQ(Imp->ToolsSendToKorvane->text(), QStringLiteral("Sonde an Korvane senden..."));

  SwitchLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_EQ(Imp->FileDataImport->text(), QStringLiteral("Import data..."));
  EXPECT_EQ(Imp->FileDataLoggerImport->text(), QStringLiteral("Import logger data..."));
  EXPECT_EQ(Imp->ImportButton(pgHeat)->text(), QStringLiteral("Import"));
  SwitchLanguage(LanguageGerman);
  QCoreApplication::processEvents();
  EXPECT_EQ(Imp->ImportButton(pgHeat)->text(), QStringLiteral("Importieren"));
}

TEST_F(ImportCommands, TheFileImportRunsOnlyOnTheMeasuredDataPages) {
  const struct {
    TMainPageIndex Page;
    bool Runs;
  } cases[] = {{pgTest, false},         {pgDischarge, true}, {pgHeat, true},
               {pgTemperature, true},   {pgAnalysis, false}, {pgReport, false}};
  NextFile.clear();  // a cancelled dialog
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Page);
    ShowPage(c.Page);
    emit Imp->Import1->aboutToShow();
    EXPECT_EQ(Imp->FileDataImport->isEnabled(), c.Runs);
    EXPECT_TRUE(Imp->FileDataLoggerImport->isEnabled());
    Dialogs = 0;
    Imp->FileDataImportExecute();
    EXPECT_EQ(Dialogs, c.Runs ? 1 : 0);
    EXPECT_FALSE(W->IsChanged);
  }
  // Each page has its button, bound to the file import with the logger import beside it.
  for (TMainPageIndex p : {pgDischarge, pgHeat, pgTemperature}) {
    QToolButton* b = Imp->ImportButton(p);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QStringLiteral("Importieren"));
    ASSERT_NE(b->menu(), nullptr);
    EXPECT_EQ(b->menu()->actions(), (QList<QAction*>{Imp->FileDataImport, Imp->FileDataLoggerImport}));
  }
  ShowPage(pgHeat);
  Dialogs = 0;
  Imp->ImportButton(pgHeat)->click();
  EXPECT_EQ(Dialogs, 1);
  EXPECT_TRUE(LastFilter.contains(QStringLiteral("*.XLSX")));

  // Without a project nothing can run.
  W->FileCloseExecute();
  EXPECT_FALSE(Imp->FileDataImport->isEnabled());
  EXPECT_FALSE(Imp->FileDataLoggerImport->isEnabled());
  EXPECT_FALSE(Imp->Import1->isEnabled());
  Dialogs = 0;
  Imp->FileDataImportExecute();
  Imp->FileDataLoggerImportExecute();
  EXPECT_EQ(Dialogs, 0);
}

TEST_F(ImportCommands, TheTemperaturePageImportsTheSandboxTestFile) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ShowPage(pgTemperature);
  NextFile = TestDataPath(QStringLiteral("sandbox_beier_2011.txt"));
  Imp->FileDataImport->trigger();
  TTimeTemperature& t = *Test()->Temperature;
  ASSERT_EQ(t.Count(), 2832);  // the two header lines fall out
  EXPECT_DOUBLE_EQ(t.X(0), 0);
  EXPECT_DOUBLE_EQ(t.Y(0), 22.21111111);
  EXPECT_DOUBLE_EQ(t.YR(0), 21.97777778);
  EXPECT_DOUBLE_EQ(t.X(2831), 186360);
  EXPECT_DOUBLE_EQ(t.Y(2831), 39.32222222);
  EXPECT_DOUBLE_EQ(t.YR(2831), 38.07222222);
  EXPECT_EQ(t.MTX().Rows(), 2832);
  EXPECT_TRUE(W->IsChanged);
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
}

// The temperatures' matrix gives the heating power from the flow: a flow
// imported on its page comes into that power at once, as into every other
// matrix an import changes.
TEST_F(ImportCommands, AFlowImportRebuildsThePowerThatTheTemperaturesGive) {
  TDWQ* t = Test();
  t->Flow->Constant = false;
  for (int i = 0; i < 5; ++i) {
    t->Flow->AddDatapoint(60.0 * i, 0.5);
    t->Temperature->AddHeatDatapoint(60.0 * i, 20, 15);
  }
  t->RefreshAllSeriesMtx();
  const double before = t->Temperature->MTX()(2, 5);
  ASSERT_TRUE(std::isfinite(before) && before > 0);
  ShowPage(pgDischarge);
  NextFile = WriteFile(QStringLiteral("flow.txt"), "0\t1\n60\t1\n120\t1\n180\t1\n240\t1\n");
  Imp->FileDataImport->trigger();
  ASSERT_EQ(t->Flow->Count(), 5);
  EXPECT_NEAR(t->Temperature->MTX()(2, 5), 2 * before, 1e-9 * before);
}

// The import's file dialog opens in the project's folder, and then where the
// last imported file was.
TEST_F(ImportCommands, TheFileDialogOpensWhereTheLastFileCameFrom) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ShowPage(pgTemperature);
  W->Filename = Dir.filePath(QStringLiteral("site.DWQ"));
  NextFile.clear();
  Imp->FileDataImport->trigger();
  EXPECT_EQ(LastFolder, QFileInfo(Dir.path()).absoluteFilePath());
  NextFile = TestDataPath(QStringLiteral("sandbox_beier_2011.txt"));
  Imp->FileDataImport->trigger();
  NextFile.clear();
  Imp->FileDataLoggerImport->trigger();
  EXPECT_EQ(LastFolder, QFileInfo(TestDataPath(QStringLiteral("sandbox_beier_2011.txt"))).absolutePath());
  EXPECT_EQ(Dialogs, 3);
}

TEST_F(ImportCommands, FilesThatDoNotReadChangeNothingAndSayWhy) {
  const struct {
    const char* Name;
    QByteArray Bytes;
    bool GermanNumbers;
  } cases[] = {
      {"empty.txt", QByteArray(), false},
      {"header.txt", QByteArray("Zeit\tVorlauf\tRuecklauf\r\n"), false},
      {"binary.txt", QByteArray("\x00\x01\x02\xff\xfe\x10\x00\x07", 8), false},
      {"points.txt", QByteArray("0\t10.5\t9.5\n60\t11.5\t10.5\n"), true},
      {"commas.txt", QByteArray("0\t10,5\t9,5\n60\t11,5\t10,5\n"), false},
      {"other.dat", QByteArray("0\t10\t9\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QLocale::setDefault(c.GermanNumbers ? QLocale(QLocale::German, QLocale::Germany)
                                        : QLocale(QLocale::English, QLocale::UnitedStates));
    Test()->Temperature->Clear();
    OnePoint();
    W->IsChanged = false;
    Prompt.Rec.Clear();
    ShowPage(pgTemperature);
    NextFile = WriteFile(QString::fromLatin1(c.Name), c.Bytes);
    Imp->FileDataImport->trigger();
    EXPECT_EQ(Prompt.Rec.Entries.size(), 1u);
    ASSERT_EQ(Test()->Temperature->Count(), 1);
    EXPECT_EQ(Test()->Temperature->Y(0), 2);
    EXPECT_FALSE(W->IsChanged);
  }
}

// A file that is no regular file (a pipe that would make the import wait for
// ever, a link to /dev/zero that would grow until memory runs out, a folder,
// a pipe put in a file's place after it was chosen) is refused at once by both
// imports, with a message that names it; the test stays as it was.
TEST_F(ImportCommands, BothImportsRefuseWhatIsNoRegularFileAtOnce) {
  const struct {
    const char* Command;
    const char* File;
  } cases[] = {{"data", "x.txt"}, {"data", "x.csv"}, {"data", "x.ASC"}, {"data", "x.xls"},
               {"data", "x.xlsx"}, {"logger", "x.txt"}, {"logger", "x.xls"}};
  for (const auto& c : cases)
    for (TNonRegularFile kind : NonRegularFiles()) {
      SCOPED_TRACE(std::string(c.Command) + " " + c.File + ", " + NonRegularFileName(kind));
      QTemporaryDir dir;
      TNonRegularFileGuard odd(dir, kind, QString::fromLatin1(c.File));
      ASSERT_TRUE(odd.Ok());
      Test()->Temperature->Clear();
      OnePoint();
      W->IsChanged = false;
      Prompt.Rec.Clear();
      ShowPage(pgTemperature);
      NextFile = odd.Path();
      bool wizardShown = false;
      Imp->Services.RunWizard = [&](TFormImportData& w) {
        wizardShown = true;
        return w.result();
      };
      {
        TPipeWatchdog watchdog(dir.path());
        (std::string(c.Command) == "data" ? Imp->FileDataImport : Imp->FileDataLoggerImport)->trigger();
        EXPECT_FALSE(watchdog.Fired()) << "the import waited on the pipe";
      }
      EXPECT_FALSE(wizardShown);
      ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
      EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
      EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(NotRegularFileText(odd.Path())))
          << Prompt.Rec.Entries[0].Text.toStdString();
      ASSERT_EQ(Test()->Temperature->Count(), 1);
      EXPECT_EQ(Test()->Temperature->Y(0), 2);
      EXPECT_FALSE(W->IsChanged);
    }
}

TEST_F(ImportCommands, TheFileImportSkipsBlankLinesAndACutLastLineAndReadsUtf16) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ShowPage(pgTemperature);
  const QString text = QStringLiteral("Zeit\tVorlauf\tRücklauf\r\n\r\n0\t10.5\t9.5\r\n\r\n60\t11.5\t10.5\r\n120\t12");
  QByteArray utf16("\xff\xfe");
  for (QChar ch : text) {
    utf16.append(static_cast<char>(ch.unicode() & 0xff));
    utf16.append(static_cast<char>(ch.unicode() >> 8));
  }
  for (const auto& [name, bytes] : {std::pair{"utf8.txt", text.toUtf8()}, std::pair{"utf16.txt", utf16}}) {
    SCOPED_TRACE(name);
    NextFile = WriteFile(QString::fromLatin1(name), bytes);
    Imp->FileDataImport->trigger();
    TTimeTemperature& t = *Test()->Temperature;
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.X(1), 60);
    EXPECT_EQ(t.Y(1), 11.5);
    EXPECT_EQ(t.YR(1), 10.5);
  }
}

// The German logger file of the Varennes test: title, header, semicolons,
// decimal commas, date and time in columns of their own.
TEST_F(ImportCommands, TheLinzFieldTestComesInOnceItsColumnsAreArranged) {
  // As published: semicolons, seconds from the start of heating, one mean
  // fluid temperature and the power. The series reader takes TAB-separated
  // columns only, so nothing reads and nothing changes.
  ShowPage(pgTemperature);
  NextFile = TestDataPath(QStringLiteral("linz_excerpt.csv"));
  Imp->FileDataImport->trigger();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QStringLiteral("linz_excerpt.csv")));
  EXPECT_EQ(Test()->Temperature->Count(), 0);
  EXPECT_FALSE(W->IsChanged);

  // What the user does in a spreadsheet: time, Tf, Tf for the temperature page
  // and time, P for the heating-power page, saved as TAB text.
  QFile in(TestDataPath(QStringLiteral("linz_excerpt.csv")));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray temperatures, power;
  for (const QByteArray& line : in.readAll().split('\n')) {
    const QList<QByteArray> f = line.split(';');
    if (f.size() < 3) continue;
    temperatures += f[0] + '\t' + f[1] + '\t' + f[1] + "\r\n";
    power += f[0] + '\t' + f[2] + "\r\n";
  }
  NextFile = WriteFile(QStringLiteral("linz_temperatures.txt"), temperatures);
  Imp->FileDataImport->trigger();
  ShowPage(pgHeat);
  NextFile = WriteFile(QStringLiteral("linz_power.txt"), power);
  Imp->FileDataImport->trigger();

  const TDWQ& t = *Test();
  ASSERT_EQ(t.Temperature->Count(), 5);
  EXPECT_EQ(t.Temperature->X(0), 35820);
  EXPECT_DOUBLE_EQ(t.Temperature->Y(0), 21.86363519);
  EXPECT_DOUBLE_EQ(t.Temperature->YR(0), 21.86363519);
  EXPECT_EQ(t.Temperature->X(4), 315240);
  EXPECT_DOUBLE_EQ(t.Temperature->Y(4), 25.63663705);
  ASSERT_EQ(t.HeatPower->Count(), 5);
  EXPECT_DOUBLE_EQ(t.HeatPower->Y(0), 7188.890709);
  EXPECT_DOUBLE_EQ(t.HeatPower->Y(4), 7217.433127);
  EXPECT_FALSE(t.HeatPower->Constant);
  EXPECT_EQ(t.Unit_T, ctSecond);
  EXPECT_EQ(t.Unit_Power, ctWatt);
  EXPECT_EQ(t.Unit_Temperature, ctCelsius);
  EXPECT_TRUE(W->IsChanged);
}

class LoggerImport : public ImportCommands {
protected:
  // A new depth-profile test, its data page shown; null when the page is not there.
  TPageZorvTemperature* ShowNewZorvPage() {
    W->CreateZorv->trigger();
    W->show();
    if (!W->RequestPage(pgZorvTemperature)) return nullptr;
    return dynamic_cast<TPageZorvTemperature*>(W->Page(pgZorvTemperature));
  }
  // Imports a depth-profile file of three locations and two times (the middle
  // value of the second time given) with the preview's button; whether the
  // preview came up.
  bool ImportProfile(const char* AMiddle, QCommandLinkButton* TFormDataPreview::*AButton) {
    NextFile = WriteFile(QStringLiteral("profile.txt"), QByteArray("DTS\n\n"
                                                                   "\t\t10\t20\t30\n"
                                                                   "1\t17.10.2024 08:00:00\t11\t12\t13\n"
                                                                   "2\t17.10.2024 08:10:00\t21\t") +
                                                            AMiddle + "\t23\n");
    TPreviewAnswer answer(AButton, true);
    Imp->FileDataLoggerImport->trigger();
    return answer.Shown;
  }
  // What a user chooses on the wizard's pages.
  struct TPlan {
    QDateTime Start;
    const char* StartRow;
    bool Semicolon, Comma, Space;
    const char* DateFormat;
    int Date, Time, Flow, Heat, TempIn, TempOut;
    TConvType FlowUnit;
  };
  // The German logger file of the Varennes test: title, header, semicolons,
  // decimal commas, date and time in columns of their own.
  static TPlan GermanLogger() {
    return {QDateTime(QDate(2024, 10, 17), QTime(20, 31, 0)), "3", true, false, false, "DD.MM.YY", 0, 1, 4, 5, 2, 3,
            ctLiterPerSecond};
  }
  // The Varennes export with ISO dates, read by a user whose locale writes
  // decimal points: commas between the fields, a blank between date and time
  // of day, the flow in l/s; the wizard is walked through and finished.
  void ImportVarennesExport() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    NextFile = TestDataPath(QStringLiteral("varennes_trt_excerpt.csv"));
    Imp->Services.RunWizard = [&](TFormImportData& w) {
      Walk(w, {QDateTime(QDate(2024, 10, 17), QTime(20, 31, 0)), "2", false, true, true, "YYYY-MM-DD", 0, 1, 5, 7, 3,
               4, ctLiterPerSecond});
      w.BtnNextClick();
      return w.result();
    };
    Imp->FileDataLoggerImport->trigger();
  }
  // Steps through the wizard as a user would; the last page imports.
  static void Walk(TFormImportData& w, const TPlan& p) {
    w.DateTimeZero->setDateTime(p.Start);
    w.EditStartRow->setText(QString::fromLatin1(p.StartRow));
    w.BtnNextClick();
    w.SemicolonCB->setChecked(p.Semicolon);
    w.CommaCB->setChecked(p.Comma);
    w.SpaceCB->setChecked(p.Space);
    w.BtnNextClick();
    w.CBoxDateFormat->setCurrentIndex(w.CBoxDateFormat->findText(QString::fromLatin1(p.DateFormat)));
    w.GridDateClickCell(1, p.Date);
    w.BtnNextClick();
    w.GridTimeClickCell(1, p.Time);
    w.BtnNextClick();
    w.GridFlowClickCell(1, p.Flow);
    w.ComboFlowUnit->setCurrentIndex(w.ComboFlowUnit->findData(p.FlowUnit));
    w.ComboFlowUnitChange();
    w.BtnNextClick();
    w.GridHeatClickCell(1, p.Heat);
    w.BtnNextClick();
    w.GridTempClickCell(1, p.TempIn);
    w.GridTempClickCell(1, p.TempOut);
    w.BtnNextClick();
    w.CBoxRef1->setChecked(false);
    w.BtnNextClick();
    ASSERT_EQ(w.PageIndex(), TFormImportData::LastPage);
  }
};

TEST_F(LoggerImport, TheWizardWritesTheTestOnlyWhenItFinishes) {
  NextFile = TestDataPath(QStringLiteral("varennes_logger.csv"));
  const double oldDate = Test()->Date;
  for (bool finish : {false, true}) {
    SCOPED_TRACE(finish);
    Imp->Services.RunWizard = [&](TFormImportData& w) {
      Walk(w, GermanLogger());
      if (finish)
        w.BtnNextClick();
      else
        w.reject();
      return w.result();
    };
    ShowPage(pgTemperature);
    Imp->FileDataLoggerImport->trigger();
    TDWQ& t = *Test();
    if (!finish) {
      EXPECT_EQ(t.Temperature->Count(), 0);
      EXPECT_EQ(t.Flow->Count(), 0);
      EXPECT_EQ(t.Date, oldDate);
      EXPECT_FALSE(W->IsChanged);
      continue;
    }
    // Rows 20:31:36 to 23:59:36, one a minute, after the test start 20:31.
    ASSERT_EQ(t.Temperature->Count(), 209);
    EXPECT_NEAR(t.Temperature->X(0), 36, 1e-9);
    EXPECT_NEAR(t.Temperature->X(208), 36 + 208 * 60, 1e-6);
    EXPECT_NEAR(t.Temperature->Y(208), 16.3927841186523, 1e-9);
    EXPECT_NEAR(t.Temperature->YR(208), 19.7652053833008, 1e-9);
    EXPECT_NEAR(t.Flow->Y(208), 1.6816999912262, 1e-9);
    EXPECT_NEAR(t.HeatPower->Y(208), 23435.93667359968, 1e-6);
    EXPECT_EQ(t.Temperature->MTX().Rows(), 209);
    EXPECT_EQ(t.Date, EncodeDateTime(2024, 10, 17, 20, 31));
    EXPECT_EQ(W->PageTest()->DateTimeStart->dateTime(), QDateTime(QDate(2024, 10, 17), QTime(20, 31)));
    EXPECT_TRUE(W->IsChanged);
    // The wizard lets go of the test's lists.
    EXPECT_EQ(Imp->Wizard().Temperature(), nullptr);
  }
}

TEST_F(LoggerImport, TheVarennesExportWithIsoDatesComesInThroughTheWizard) {
  ImportVarennesExport();
  // The open dialog shows such an export under its first choice, the text files.
  EXPECT_TRUE(LastFilter.section(QStringLiteral(";;"), 0, 0).contains(QStringLiteral("*.csv")));
  TDWQ& t = *Test();
  // Three rows after the start of 17 October, two of 30 October.
  ASSERT_EQ(t.Temperature->Count(), 5);
  EXPECT_NEAR(t.Temperature->X(0), 36, 1e-9);
  EXPECT_NEAR(t.Temperature->Y(0), 11.8523073196411, 1e-12);
  EXPECT_NEAR(t.Temperature->YR(0), 15.0229377746582, 1e-12);
  EXPECT_NEAR(t.Flow->Y(0), 1.65608334541321, 1e-12);  // L/s as the test's unit
  EXPECT_NEAR(t.HeatPower->Y(0), 21675.38059196211, 1e-9);
  // 13 days less 10:31:22 of wall-clock time later.
  EXPECT_NEAR(t.Temperature->X(4), 13 * 86400 - (10 * 3600 + 31 * 60 + 22), 1e-6);
  EXPECT_NEAR(t.Temperature->Y(4), 28.2407207489014, 1e-12);
  EXPECT_NEAR(t.Temperature->YR(4), 31.7291240692139, 1e-12);
  EXPECT_NEAR(t.Flow->Y(4), 1.69309997558594, 1e-12);
  EXPECT_NEAR(t.HeatPower->Y(4), 24419.55597222279, 1e-9);
  EXPECT_EQ(t.Date, EncodeDateTime(2024, 10, 17, 20, 31));
  EXPECT_TRUE(W->IsChanged);
}

// The wizard keeps the columns of the last import and, with them, the units
// they were read in: the test's units are the start only at the first import.
// Taken again as the kept columns invite, the file gives the same series.
TEST_F(LoggerImport, TheWizardKeepsTheUnitsOfTheLastImportWithItsColumns) {
  SwitchLanguage(LanguageEnglish);
  Test()->Unit_Dis = ctCubicMeterPerSecond;
  ImportVarennesExport();
  TDWQ& t = *Test();
  ASSERT_EQ(t.Flow->Count(), 5);
  EXPECT_NEAR(t.Flow->Y(0), 1.65608334541321e-3, 1e-15);  // l/s in the file, m³/s in the test
  std::vector<double> first;
  for (int i = 0; i < t.Flow->Count(); ++i) first.push_back(t.Flow->Y(i));

  // Opened again on the same file: every page as it was left.
  TConvType unit = CIllegalConvType;
  int flowColumn = -1;
  Imp->Services.RunWizard = [&](TFormImportData& w) {
    for (int step = 0; step < 20 && w.PageIndex() != TFormImportData::LastPage; ++step) {
      // The flow page's "Unit in file".
      if (w.PageIndex() == 4) {
        unit = w.ComboFlowUnit->currentData().value<TConvType>();
        flowColumn = w.FlowCol();
      }
      w.BtnNextClick();
    }
    w.BtnNextClick();
    return w.result();
  };
  Imp->FileDataLoggerImport->trigger();
  EXPECT_EQ(flowColumn, 5);
  EXPECT_EQ(unit, ctLiterPerSecond);
  ASSERT_EQ(t.Flow->Count(), 5);
  for (int i = 0; i < t.Flow->Count(); ++i) EXPECT_EQ(t.Flow->Y(i), first[size_t(i)]) << i;
  SwitchLanguage(LanguageGerman);
}

TEST_F(LoggerImport, AFinishedWizardThatReadNothingLeavesTheTestAndSaysSo) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // decimal commas do not read
  OnePoint();
  NextFile = TestDataPath(QStringLiteral("varennes_logger.csv"));
  const double oldDate = Test()->Date;
  Imp->Services.RunWizard = [&](TFormImportData& w) {
    Walk(w, GermanLogger());
    w.BtnNextClick();
    return w.result();
  };
  Imp->FileDataLoggerImport->trigger();
  EXPECT_EQ(Test()->Temperature->Count(), 1);
  EXPECT_EQ(Test()->Date, oldDate);
  EXPECT_FALSE(W->IsChanged);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QStringLiteral("varennes_logger.csv")));
  // It says where to look: the rows are taken only after the test start.
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QString::fromUtf8("nach dem Versuchsbeginn der ersten Seite")))
      << Prompt.Rec.Entries[0].Text.toStdString();
}

TEST_F(LoggerImport, AnEmptyFileStopsTheWizardOnItsFirstPage) {
  NextFile = WriteFile(QStringLiteral("empty.txt"), QByteArray());
  bool nextEnabled = true;
  Imp->Services.RunWizard = [&](TFormImportData& w) {
    nextEnabled = w.BtnNext->isEnabled();
    w.reject();
    return w.result();
  };
  Imp->FileDataLoggerImport->trigger();
  EXPECT_FALSE(nextEnabled);
  EXPECT_FALSE(W->IsChanged);
}

// A depth-profile test takes its logger file through the preview, never the
// wizard; a cancelled preview changes nothing.
TEST_F(LoggerImport, ADepthProfileTestGetsItsOwnBranch) {
  W->CreateZorv->trigger();
  W->IsChanged = false;
  W->UpdateCommandStates();
  EXPECT_TRUE(Imp->FileDataLoggerImport->isEnabled());
  EXPECT_FALSE(Imp->FileDataImport->isEnabled());
  bool wizardRan = false;
  Imp->Services.RunWizard = [&](TFormImportData&) {
    wizardRan = true;
    return 0;
  };
  TZorv* zorv = W->Project()->ActiveZorv();
  ASSERT_NE(zorv, nullptr);
  EXPECT_TRUE(ImportProfile("22", &TFormDataPreview::BtnCancel));
  EXPECT_TRUE(zorv->Location.empty());
  EXPECT_FALSE(W->IsChanged);
  EXPECT_TRUE(ImportProfile("22", &TFormDataPreview::BtnInRows));
  EXPECT_FALSE(wizardRan);
  ASSERT_EQ(zorv->Location.size(), 3u);
  EXPECT_EQ(zorv->Temperatures(2, 1), 23);  // a row per location
  EXPECT_EQ(zorv->Date, EncodeDateTime(2024, 10, 17, 8, 0, 0));
  EXPECT_TRUE(W->IsChanged);
}

// Imported on the depth-profile page, each column is as wide as its widest
// text, header or number, plus 4 pixels.
TEST_F(LoggerImport, ADepthProfileImportSizesTheColumnsOfThePageToTheirTexts) {
  TPageZorvTemperature* page = ShowNewZorvPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ImportProfile("-22,12345678", &TFormDataPreview::BtnInRows));
  QTableView* g = page->GridZorvTemp;
  ASSERT_EQ(g->model()->columnCount(), 2);
  QFont bold = g->horizontalHeader()->font();
  bold.setBold(true);
  const QFontMetrics head(bold), cell(g->font());
  for (int c = 0; c < 2; ++c)
    EXPECT_GE(g->columnWidth(c), head.horizontalAdvance(page->GridModel->TimeText(c)) + 4) << c;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      EXPECT_GE(g->columnWidth(c), cell.horizontalAdvance(page->GridModel->CellText(r, c)) + 4) << r << "," << c;
}

// The columns fit their own texts, the location column included, wherever the
// import ran and after every later fill of the grid. The headers' font is made
// tiny so that the numbers decide the widths.
TEST_F(LoggerImport, TheDepthProfileColumnsFitTheirTextsAfterAnyImportAndRefresh) {
  TPageZorvTemperature* page = ShowNewZorvPage();
  ASSERT_NE(page, nullptr);
  QTableView* g = page->GridZorvTemp;
  QFont tiny = g->font();
  tiny.setPixelSize(2);
  g->horizontalHeader()->setFont(tiny);
  const QFontMetrics cell(g->font());
  const auto fits = [&](const char* AWhen) {
    ASSERT_EQ(g->model()->columnCount(), 2) << AWhen;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c)
        EXPECT_GE(g->columnWidth(c), cell.horizontalAdvance(page->GridModel->CellText(r, c)) + 4)
            << AWhen << " " << r << "," << c;
    QFont bold = g->verticalHeader()->font();
    bold.setBold(true);
    for (int r = 0; r < 3; ++r)
      EXPECT_GE(g->verticalHeader()->width(), QFontMetrics(bold).horizontalAdvance(page->GridModel->LocationText(r)) + 4)
          << AWhen << " " << r;
  };
  ASSERT_TRUE(W->RequestPage(pgTest));
  ASSERT_TRUE(ImportProfile("-22,12345678", &TFormDataPreview::BtnInRows));
  ASSERT_TRUE(W->RequestPage(pgZorvTemperature));
  fits("shown after the import");
  W->PageRefreshExecute();
  fits("refreshed");
  ASSERT_TRUE(ImportProfile("-33,87654321", &TFormDataPreview::BtnInRows));
  fits("imported on the page");
}

// The depth label of the page shown follows an import at once: the new
// locations give a single-ended cable's borehole its depth.
TEST_F(LoggerImport, ADepthProfileImportShowsTheNewDepthOnThePage) {
  TPageZorvTemperature* page = ShowNewZorvPage();
  ASSERT_NE(page, nullptr);
  if (page->CBoxIsLoop->isChecked()) page->CBoxIsLoop->click();
  ASSERT_TRUE(W->Project()->ActiveZorv()->SingleEnded);
  const std::string before = page->LblDepthOfBorehole->text().toStdString();
  ASSERT_TRUE(ImportProfile("22", &TFormDataPreview::BtnInRows));
  TZorv* zorv = W->Project()->ActiveZorv();
  ASSERT_NE(zorv, nullptr);
  ASSERT_TRUE(std::isfinite(zorv->DepthOfBorehole()));
  const QString after = page->LblDepthOfBorehole->text();
  EXPECT_NE(after.toStdString(), before);
  EXPECT_TRUE(after.contains(FormatFloat(QStringLiteral("0.0"), zorv->DepthOfBorehole()))) << after.toStdString();
}

TEST_F(ImportCommands, ADroppedBlockLoggerFileIsImportedAndItsNameEscaped) {
  const QString file = CopyData(QStringLiteral("varennes_tolv.xls"), QStringLiteral("a<b>&c.xls"));
  EXPECT_TRUE(Imp->DropFileTarget1Drop({file}));
  TDWQ& t = *Test();
  // The first block is the test start; the 119 later ones become points.
  ASSERT_EQ(t.Temperature->Count(), 119);
  EXPECT_NEAR(t.Temperature->X(0), 60, 1e-9);
  EXPECT_EQ(t.Date, EncodeDateTime(2024, 10, 17, 20, 31, 36));
  EXPECT_EQ(t.Temperature->MTX().Rows(), 119);
  EXPECT_TRUE(W->IsChanged);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  const QString text = Prompt.Rec.Entries[0].Text;
  EXPECT_TRUE(text.contains(QStringLiteral("<b>") + file.toHtmlEscaped() + QStringLiteral("</b>")));
  EXPECT_FALSE(text.contains(QStringLiteral("a<b>")));
  EXPECT_TRUE(text.contains(QStringLiteral("Daten aus")));
  EXPECT_TRUE(text.contains(QStringLiteral("erfolgreich importiert.")));
}

TEST_F(ImportCommands, OnlyOneDroppedXlsFileIsTaken) {
  const QString xls = CopyData(QStringLiteral("varennes_tolv.xls"), QStringLiteral("tolv.XLS"));
  const QString txt = CopyData(QStringLiteral("varennes_tolv.xls"), QStringLiteral("tolv.txt"));
  const QStringList cases[] = {{}, {xls, xls}, {txt}, {QString()}};
  for (const QStringList& files : cases) {
    EXPECT_FALSE(Imp->DropFileTarget1Drop(files));
    EXPECT_TRUE(Prompt.Rec.Entries.empty());
    EXPECT_EQ(Test()->Temperature->Count(), 0);
    EXPECT_FALSE(W->IsChanged);
  }
  // The extension in capitals is taken, through the drop zone as the desktop
  // sends it; the zone takes drops once the test has its borehole.
  Test()->SetTestBorehole(W->Project()->CreateWell());
  W->PageTest()->SetBoreholeControls();
  QLabel* zone = W->PageTest()->LoggerDropZone;
  ASSERT_TRUE(zone->isEnabled());
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(xls)});
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  // Qt hands a drop only to the target of a running drag, so the zone's
  // filter gets it directly.
  static_cast<QObject*>(Imp)->eventFilter(zone, &drop);
  EXPECT_TRUE(drop.isAccepted());
  delete data;
  EXPECT_EQ(Test()->Temperature->Count(), 119);
  EXPECT_TRUE(W->IsChanged);
}

TEST_F(ImportCommands, AFailedDropChangesNothingAndSaysWhichFile) {
  OnePoint();
  const QString cases[] = {
      WriteFile(QStringLiteral("<i>x&amp;.xls"), QByteArray("kein Logger\r\nnur Text\r\n")),
      WriteFile(QStringLiteral("empty.xls"), QByteArray()),
      Dir.filePath(QStringLiteral("missing.xls")),
  };
  for (const QString& file : cases) {
    SCOPED_TRACE(file.toStdString());
    Prompt.Rec.Clear();
    EXPECT_TRUE(Imp->DropFileTarget1Drop({file}));
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(file.toHtmlEscaped()));
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QStringLiteral("konnte nicht importiert werden")));
    EXPECT_EQ(Test()->Temperature->Count(), 1);
    EXPECT_FALSE(W->IsChanged);
  }
}

// ---------------------------------------------------------------------------
// The sister program

class TRecordingKVApp : public IKVApp {
public:
  explicit TRecordingKVApp(QStringList& ACalls, bool AFailOnSave = false) : Calls(ACalls), FailOnSave(AFailOnSave) {}
  void NewDocument() override { Calls << "New"; }
  void OpenDocument(const QString& f) override { Calls << "Open " + f; }
  void SetDocumentFileName(const QString& f) override { Calls << "FileName " + f; }
  void SetProjectName(const QString& s) override { Calls << "Project " + s; }
  void SetClient(const QString& s) override { Calls << "Client " + s; }
  void SetProjectNo(const QString& s) override { Calls << "ProjectNo " + s; }
  void SelectBoreholeEntry(int i) override { Calls << QStringLiteral("Entry %1").arg(i); }
  void AddBoreholeEntry() override { Calls << "AddEntry"; }
  void SetEntryName(const QString& s) override { Calls << "Name " + s; }
  void SetEntryX(double v) override { Calls << QStringLiteral("X %1").arg(v); }
  void SetEntryY(double v) override { Calls << QStringLiteral("Y %1").arg(v); }
  void SetEntryAltitude(double v) override { Calls << QStringLiteral("Altitude %1").arg(v); }
  void SetEntryBenchmarkAlt(double v) override { Calls << QStringLiteral("BenchmarkAlt %1").arg(v); }
  void SetEntryDrawingScale(int v) override { Calls << QStringLiteral("Scale %1").arg(v); }
  void SetConstructionName(const QString& s) override { Calls << "Construction " + s; }
  void AddDrillingSection(double b, double t, int d) override {
    Calls << QStringLiteral("Drilling %1 %2 %3").arg(b).arg(t).arg(d);
  }
  void AddFillSection(int k, double b, const QString& m) override {
    Calls << QStringLiteral("Fill %1 %2 %3").arg(k).arg(b).arg(m);
  }
  void AddPipeSection(int item, int k, double b, double t, int d, int v, const QString& text) override {
    Calls << QStringLiteral("Pipe %1 %2 %3 %4 %5 %6 %7").arg(item).arg(k).arg(b).arg(t).arg(d).arg(v).arg(text);
  }
  bool SaveDocument() override {
    if (FailOnSave) throw std::runtime_error("save failed");
    Calls << "Save";
    return false;
  }
  QStringList& Calls;
  bool FailOnSave;
};

TBorehole MakeBorehole(TTubeType AType) {
  TBorehole b;
  b.Name = QStringLiteral("EWS 1");
  b.X = 4500.5;
  b.Y = NaN;
  b.Altitude = 210;
  b.BenchmarkAlt = NaN;
  b.Depth = 100;
  b.BoringRadius = 0.0725;  // 145 mm
  b.FillMaterial = QStringLiteral("Thermocem");
  b.TubeType = AType;
  b.CasingRadius = 0.016;  // 32 mm
  b.CasingLength = 99;
  b.CasingThickness = 0.0029;
  b.CoreTubeRadius = 0.01;
  return b;
}

TEST(SendToKorvane, TheDrawingScaleRoundsUpToTheSteps) {
  const struct {
    double Depth;
    int Scale;
  } cases[] = {{18.3, 100}, {100, 500}, {150, 750}, {193.5, 1000}, {40, 200}, {50, 250}, {0, 0}, {-5, 0}, {NaN, 0}};
  for (const auto& c : cases) EXPECT_EQ(KorvaneDrawingScale(c.Depth), c.Scale) << c.Depth;
}

TEST(SendToKorvane, TheRequestFollowsTheCallOrder) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TProject p;
  p.Name = QStringLiteral("Schule");
  p.Client = QStringLiteral("Gemeinde");
  p.ProjectNo = QStringLiteral("24-017");
  QStringList calls;
  TRecordingKVApp app(calls);
  const TBorehole u = MakeBorehole(ttSingleU);
  SendBoreholeToKorvane(app, p, u, true, QStringLiteral("/tmp/s.kvn"));
  const QString desc = u.Description();
  EXPECT_EQ(calls, (QStringList{"New", "FileName /tmp/s.kvn", "Project Schule", "Client Gemeinde", "ProjectNo 24-017",
                                "Entry 0", "Name EWS 1", "X 4500.5", "Altitude 210", "Construction EWS 1",
                                "Drilling 100 0 145", "Scale 500", "Fill 6 100 Thermocem",
                                "Pipe 12 3 99 -0.2 32 20 " + desc + " 32 x 2,9", "Save"}));

  calls.clear();
  TBorehole coax = MakeBorehole(ttCoax);
  coax.Depth = NaN;  // no drilling section, scale or fill
  SendBoreholeToKorvane(app, p, coax, false, QStringLiteral("/tmp/old.kvn"));
  EXPECT_EQ(calls, (QStringList{"Open /tmp/old.kvn", "AddEntry", "Name EWS 1", "X 4500.5", "Altitude 210",
                                "Construction EWS 1", "Pipe 12 0 99 -0.2 32 20 " + coax.Description() + " 32/20",
                                "Save"}));

  calls.clear();
  TBorehole bare = MakeBorehole(ttDoubleU);
  bare.Depth = 0;  // a depth of 0 has no scale
  bare.CasingThickness = NaN;
  SendBoreholeToKorvane(app, p, bare, false, QStringLiteral("f"));
  EXPECT_EQ(calls, (QStringList{"Open f", "AddEntry", "Name EWS 1", "X 4500.5", "Altitude 210", "Construction EWS 1",
                                "Save"}));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(ImportCommands, TheSendCommandReportsAFailureOfTheSisterProgram) {
  TBorehole* b = W->Project()->CreateWell();
  *b = MakeBorehole(ttSingleU);
  Test()->SetTestBorehole(b);
  QStringList calls;
  bool fail = false;
  Imp->SetKorvaneApp([&] { return std::make_unique<TRecordingKVApp>(calls, fail); });
  QStringList opened;
  Imp->Services.OpenWithDesktop = [&](const QString& f) { opened << f; };
  TImportServices::TKorvaneTarget target;
  Imp->Services.ChooseKorvaneTarget = [&](QWidget*) { return target; };

  Imp->ToolsSendToKorvane->trigger();  // the user cancelled
  EXPECT_TRUE(calls.isEmpty());

  target = {true, true, Dir.filePath(QStringLiteral("s.kvn")), true};
  Imp->ToolsSendToKorvane->trigger();
  EXPECT_EQ(calls.first(), QStringLiteral("New"));
  EXPECT_EQ(calls.last(), QStringLiteral("Save"));
  EXPECT_EQ(opened, QStringList{target.File});
  EXPECT_TRUE(Prompt.Rec.Entries.empty());

  fail = true;
  opened.clear();
  Imp->ToolsSendToKorvane->trigger();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text, QStringLiteral("Beim Erstellen der Sonde in Korvane ist ein Fehler aufgetreten"));
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
