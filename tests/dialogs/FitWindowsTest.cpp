// The fit progress, fit report, statistics and quick-check windows.
#include "dialogs/DialogsModelUi.h"
#include "dialogs/FitDataProgress.h"
#include "dialogs/FittingReport.h"
#include "dialogs/GridExport.h"
#include "dialogs/QuickCheckForm.h"
#include "dialogs/StatisticsReport.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "model/SheetReader.h"
#include "model/VomkOptimization.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "support/TestUtil.h"
#include "support/ZipMember.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT returns only from this helper, but it still marks the test as failed when the file
// cannot be created.
void WriteAll(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A 3 x 3 table with a text header, numbers in the user's format and an empty cell.
void FillTable(QStandardItemModel& m, const QLocale& loc) {
  // Cells (0,2), (1,2) and (2,1) stay empty. The cell "a\tb" checks how a tab inside a cell is
  // exported. The numbers use the given locale's decimal sign, for example "90,4" in German.
  m.clear();
  m.setRowCount(3);
  m.setColumnCount(3);
  m.setItem(0, 0, new QStandardItem("Zeit [s]"));
  m.setItem(0, 1, new QStandardItem("λ [W/(m·K)]"));
  m.setItem(1, 0, new QStandardItem(loc.toString(90.4)));
  m.setItem(1, 1, new QStandardItem(loc.toString(2.125)));
  m.setItem(2, 0, new QStandardItem("180"));
  m.setItem(2, 2, new QStandardItem("a\tb"));
}

// ------------------------------------------------------------ progress window

TEST(FitProgress, PollsTheControlAndClampsTheBar) {
  TFormFitData form;
  TOptControl control;
  struct TCase {
    int parts, count, bar;
  };
  // The bar is clamped to 0..parts. 450 iterations with 200 parts show 200, with 50 parts show 50,
  // and -3 shows 0. The label still shows the raw count, such as "Iteration -3".
  for (const TCase& c : {TCase{200, 0, 0}, TCase{200, 37, 37}, TCase{200, 200, 200}, TCase{200, 450, 200},
                         TCase{50, 450, 50}, TCase{200, -3, 0}}) {
    form.StartFit(&control, c.parts);
    control.IterationCount = c.count;
    form.UpdateProgress();
    EXPECT_EQ(form.FitProgress->value(), c.bar) << c.parts << " parts, " << c.count;
    EXPECT_EQ(form.FitProgress->maximum(), c.parts);
    EXPECT_EQ(form.LblFit->text(), QStringLiteral("Iteration %1").arg(c.count));
  }
  // The third argument is a format whose %d takes the iteration count, replacing the default
  // label.
  form.StartFit(&control, 400, "Tiefe %d");
  control.IterationCount = 12;
  form.UpdateProgress();
  EXPECT_EQ(form.LblFit->text(), "Tiefe 12");
  EXPECT_FALSE(form.FitProgress->isTextVisible());
}

TEST(FitProgress, WithoutControlTheTimerDoesNothingAndCancelCloses) {
  TFormFitData form;
  // With no control to poll, the 100 ms timer still runs, but each update leaves the bar at 0 and
  // the count at 0.
  form.StartFit(nullptr);
  form.show();
  EXPECT_TRUE(form.TimerUpdate->isActive());
  EXPECT_EQ(form.TimerUpdate->interval(), 100);
  form.UpdateProgress();
  EXPECT_EQ(form.FitProgress->value(), 0);
  EXPECT_EQ(form.LblFit->text(), "Iteration 0");
  form.BtnCancel->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.TimerUpdate->isActive());
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(FitProgress, CancelKeepsTheWindowUntilTheWorkerHasFinished) {
  TFormFitData form;
  TOptControl control;
  form.StartFit(&control);
  form.show();
  // With a control present, Cancel only sets control.Cancel and disables the button. The window
  // waits for FitFinished, so it never closes while the worker is still running.
  form.BtnCancel->click();
  EXPECT_TRUE(control.Cancel);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Cancelling());
  EXPECT_FALSE(form.BtnCancel->isEnabled());
  EXPECT_EQ(form.LblFit->text(), "Die Anpassung wird abgebrochen...");
  // Escape and the close box do not let the window go either.
  form.reject();
  form.close();
  EXPECT_TRUE(form.isVisible());
  // FitFinished after a cancel closes the window with Rejected.
  form.FitFinished();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);

  // A fit that ends on its own closes the window as accepted; the next fit
  // starts from a clean state.
  control.Cancel = false;
  form.StartFit(&control);
  EXPECT_FALSE(form.Cancelling());
  EXPECT_TRUE(form.BtnCancel->isEnabled());
  form.show();
  form.FitFinished();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(FitProgress, ModalRunWithAWorkerThatStopsOnCancel) {
  TFormFitData form;
  TOptControl control;
  std::atomic<bool> workerDone{false};
  bool doneWhenClosed = false;
  form.StartFit(&control, 200);
  // The worker locks the control while it bumps the count, since the GUI thread reads the count on
  // its timer. After the cancel it waits a while longer to mimic slow shutdown.
  std::thread worker([&] {
    while (!control.Cancel) {
      {
        std::lock_guard lock(control);
        ++control.IterationCount;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Winding down takes a while after the cancel request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    workerDone = true;
    // FitFinished is queued onto the dialog's thread. doneWhenClosed records whether the worker
    // had already finished when the window closed.
    QMetaObject::invokeMethod(&form, [&] {
      doneWhenClosed = workerDone;
      form.FitFinished();
    }, Qt::QueuedConnection);
  });
  // Cancel is pressed from inside the running exec loop, after about 300 ms of iterations.
  QTimer::singleShot(300, &form, [&] { form.BtnCancel->click(); });
  const int result = form.exec();
  worker.join();
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_TRUE(doneWhenClosed);
  // A count above zero shows the timer did poll the control during the modal run.
  EXPECT_GT(form.LastCount(), 0);
  EXPECT_GT(form.FitProgress->value(), 0);
}

// --------------------------------------------------------------- grid exports

TEST(GridExport, SuffixOfTheChosenFilter) {
  const struct {
    const char *name, *suffix, *expected;
  } cases[] = {{"/d/report.dat", "txt", "/d/report.txt"},
               {"/d/report", "txt", "/d/report.txt"},
               {"/d/report.TXT", "txt", "/d/report.txt"},
               {"/d.v/report", "xlsx", "/d.v/report.xlsx"},
               {"/d/a.b.xls", "xlsx", "/d/a.b.xlsx"}};
  // Only the file name's last suffix is replaced, case-insensitively: "report.TXT" becomes ".txt"
  // and "a.b.xls" becomes "a.b.xlsx". A dot in the folder name is left alone, so "/d.v/report"
  // gets ".xlsx" added.
  for (const auto& c : cases) EXPECT_EQ(ForceSuffix(c.name, c.suffix), c.expected) << c.name;
}

TEST(GridExport, TextKeepsTheTableShapeAndReadsBack) {
  QStandardItemModel m;
  FillTable(m, GermanLocale());
  // Cells are tab-separated and rows end in CRLF. Every row keeps all three fields, even empty
  // trailing ones, and the tab inside a cell becomes a space so the table keeps its shape.
  EXPECT_EQ(GridToDelimitedText(m), "Zeit [s]\tλ [W/(m·K)]\t\r\n90,4\t2,125\t\r\n180\t\ta b\r\n");
  QTemporaryDir dir;
  const QString name = dir.filePath("grid.txt");
  SaveGridToFile(m, name);
  QStandardItemModel back;
  LoadGridFromFile(back, name);
  ASSERT_EQ(back.rowCount(), 3);
  ASSERT_EQ(back.columnCount(), 3);
  EXPECT_EQ(back.item(0, 1)->text(), "λ [W/(m·K)]");
  EXPECT_EQ(back.item(1, 0)->text(), "90,4");
  EXPECT_EQ(back.item(2, 2)->text(), "a b");
  // An empty field reads back as no item at all, not as an empty item.
  EXPECT_EQ(back.item(0, 2), nullptr);
}

TEST(GridExport, DamagedOrMissingInput) {
  QTemporaryDir dir;
  QStandardItemModel m;
  EXPECT_THROW(LoadGridFromFile(m, dir.filePath("missing.txt")), EStreamError);
  // Bytes that are no UTF-8, a NUL, ragged lines and an empty line read without harm.
  WriteAll(dir.filePath("bad.txt"), QByteArray("a\tb\tc\n\xff\xfe\x00\x01\r\n\r\nx\n", 16));
  LoadGridFromFile(m, dir.filePath("bad.txt"));
  EXPECT_EQ(m.columnCount(), 3);
  EXPECT_EQ(m.rowCount(), 4);
  // A folder that cannot be written gives a clear error and leaves no file.
  EXPECT_THROW(SaveGridToFile(m, dir.filePath("no/such/dir/x.txt")), EStreamError);
  EXPECT_THROW(ExportGridToXlsx(m, dir.filePath("no/such/dir/x.xlsx"), "S"), EStreamError);
  // Only bad.txt remains: neither failed save left a file or partial file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(GridExport, SpreadsheetReadsBackInBothNumberFormats) {
  for (const QLocale& loc : {GermanLocale(), EnglishLocale()}) {
    // With the guard, numbers written in each locale's own format come back as real numbers in the
    // workbook.
    TLocaleGuard guard(loc);
    QStandardItemModel m;
    FillTable(m, loc);
    QTemporaryDir dir;
    const QString name = dir.filePath("grid.xlsx");
    ExportGridToXlsx(m, name, "Statistics");
    const TCellGrid cells = ReadXlsxGrid(name);
    ASSERT_GE(cells.size(), 3u) << loc.name().toStdString();
    EXPECT_EQ(cells[0][0].Text, "Zeit [s]");
    EXPECT_EQ(cells[0][1].Text, "λ [W/(m·K)]");
    ASSERT_TRUE(cells[1][0].IsNumber);
    EXPECT_DOUBLE_EQ(cells[1][0].Number, 90.4);
    EXPECT_DOUBLE_EQ(cells[1][1].Number, 2.125);
    EXPECT_DOUBLE_EQ(cells[2][0].Number, 180);
    // The third argument to ExportGridToXlsx becomes the sheet name.
    EXPECT_TRUE(ZipMember(name, "xl/workbook.xml").contains("name=\"Statistics\""));
  }
}

// ---------------------------------------------------------------- fit report

class TScriptedReport : public TFormFitReport {
public:
  QString Name;
  int Filter = 0;
  bool Chosen = true;

protected:
  // Answers the save dialog with Name and Filter, and with Chosen as whether a file was picked.
  bool ChooseFile(QString& FileName, int& FilterIndex) override {
    FileName = Name;
    FilterIndex = Filter;
    return Chosen;
  }
};

TEST(FitReport, LoadsTheProtocolAndSavesUnderTheFilterSuffix) {
  QTemporaryDir dir;
  const QByteArray protocol = "Test\tBohrung 1\r\nTiefe [m]\tλ [W/(m·K)]\r\n10\t2,1\r\n20\t\r\n";
  WriteAll(dir.filePath("FitProtocol.txt"), protocol);
  TScriptedReport form;
  form.LoadProtocol(dir.filePath("FitProtocol.txt"));
  EXPECT_EQ(form.windowTitle(), "Auswertungsbericht");
  ASSERT_EQ(form.Model->rowCount(), 4);
  EXPECT_EQ(form.ReportGrid->columnWidth(1), 120);

  TPromptsGuard prompts;
  form.Name = dir.filePath("report.dat");
  form.Filter = 0;
  form.SaveClick();
  // Filter 0 is text, so "report.dat" is saved as "report.txt" with the protocol's bytes
  // unchanged.
  EXPECT_FALSE(QFile::exists(dir.filePath("report.dat")));
  EXPECT_EQ(ReadAll(dir.filePath("report.txt")), protocol);
  EXPECT_TRUE(prompts.Rec.Entries.empty());

  form.Name = dir.filePath("report.txt");
  // Filter 1 writes a workbook and forces ".xlsx" even though the name ends in ".txt".
  form.Filter = 1;
  form.SaveClick();
  const TCellGrid cells = ReadXlsxGrid(dir.filePath("report.xlsx"));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1][1].Text, "λ [W/(m·K)]");

  form.CopyClick();
  // Copy puts the table on the clipboard as exactly the text that was loaded.
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(protocol));
}

TEST(FitReport, AsksAboutTheFileItWillReallyWrite) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("old.txt"), "keep me");
  TScriptedReport form;
  FillTable(*form.Model, QLocale());
  TPromptsGuard prompts;
  // The dialog was given "old.csv", which does not exist; "old.txt" does.
  prompts.Rec.Answer = mrNo;
  // The overwrite question names the file that will really be written after the suffix is forced,
  // not the name that was chosen.
  EXPECT_FALSE(form.SaveReport(dir.filePath("old.csv"), 0));
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains("old.txt"));
  EXPECT_EQ(ReadAll(dir.filePath("old.txt")), "keep me");
  prompts.Rec.Answer = mrYes;
  EXPECT_TRUE(form.SaveReport(dir.filePath("old.csv"), 0));
  EXPECT_TRUE(ReadAll(dir.filePath("old.txt")).startsWith("Zeit [s]\t"));
  // A failed write is reported, not thrown into the event loop.
  prompts.Rec.Clear();
  // SaveClick catches the write failure and shows it as one error message.
  form.Name = dir.filePath("no/dir/x.txt");
  form.SaveClick();
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_EQ(prompts.Rec.Entries[0].Type, mtError);
}

// ---------------------------------------------------------------- statistics

class TScriptedStats : public TFormStats {
public:
  QString Name;
  int Filter = 0;
  QString PdfName;

protected:
  bool ChooseFile(QString& FileName, int& FilterIndex) override {
    FileName = Name;
    FilterIndex = Filter;
    return true;
  }
  // Prints to a PDF file at PdfName, so the print link can run without a printer.
  void PrintToDefault() override {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(PdfName);
    PrintTable(printer);
  }
};

TEST(Statistics, LinksSavePrintAndCopy) {
  QTemporaryDir dir;
  QStandardItemModel table;
  FillTable(table, QLocale());
  TScriptedStats form;
  form.SetTable(&table);
  EXPECT_EQ(form.windowTitle(), "Calculated data");
  EXPECT_EQ(form.Grid->verticalHeader()->defaultSectionSize(), 21);
  EXPECT_TRUE(form.HeaderPanel->text().contains("href=\"printdata\""));
  TPromptsGuard prompts;

  form.Name = dir.filePath("stats.xls");
  form.Filter = 0;
  // LinkClick dispatches on the link name: "savedata", "copydata" and "printdata". Other names do
  // nothing.
  form.LinkClick("savedata");
  // Filter 0 is the workbook, so "stats.xls" becomes "stats.xlsx".
  EXPECT_FALSE(QFile::exists(dir.filePath("stats.xls")));
  EXPECT_TRUE(ZipMember(dir.filePath("stats.xlsx"), "xl/workbook.xml").contains("name=\"Statistics\""));

  form.Name = dir.filePath("stats");
  form.Filter = 1;
  form.LinkClick("savedata");
  EXPECT_EQ(ReadAll(dir.filePath("stats.txt")), GridToDelimitedText(table).toUtf8());
  // The text export holds the same tab text that copy produces, with no quoting added.
  EXPECT_FALSE(ReadAll(dir.filePath("stats.txt")).contains('"'));

  form.LinkClick("copydata");
  EXPECT_EQ(QApplication::clipboard()->text(), GridToDelimitedText(table));

  form.PdfName = dir.filePath("stats.pdf");
  form.LinkClick("printdata");
  EXPECT_TRUE(ReadAll(form.PdfName).startsWith("%PDF"));
  EXPECT_TRUE(prompts.Rec.Entries.empty());
  // An unknown link does nothing.
  form.LinkClick("https://example.invalid/");
  EXPECT_TRUE(prompts.Rec.Entries.empty());
}

TEST(Statistics, LongTablePrintsOnSeveralPages) {
  QStandardItemModel table(400, 4);
  for (int r = 0; r < 400; ++r)
    for (int c = 0; c < 4; ++c) table.setItem(r, c, new QStandardItem(QString::number(r * 4 + c)));
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("long.pdf"));
  PrintGrid(table, printer, "Calculated temperatures");
  const QByteArray pdf = ReadAll(dir.filePath("long.pdf"));
  // Page objects are counted through "/Type /Page" followed by whitespace, which leaves out the
  // "/Pages" tree node. More than one means the 400 rows spread over several pages.
  EXPECT_GT(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

// A long table carries its column headings onto every page; each other row is
// printed once, in order.
TEST(Statistics, LaterPagesRepeatTheHeadingRows) {
  using Pages = std::vector<std::vector<int>>;
  const struct {
    int Rows, Lines, Head;
    Pages Want;
  } cases[] = {
      {5, 10, 1, {{0, 1, 2, 3, 4}}},
      {7, 3, 1, {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}}},
      {8, 3, 1, {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}, {0, 7}}},
      {7, 3, 0, {{0, 1, 2}, {3, 4, 5}, {6}}},
      {5, 3, 2, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}}},
      {3, 1, 1, {{0}, {1}, {2}}},  // a heading that fills the page is not repeated
      {0, 3, 1, {}},
  };
  // PaginateGridRows(rows, lines per page, heading rows) returns the row indices for each page.
  // For 7 rows, 3 lines and 1 heading, the first page has 0, 1, 2, and each later page repeats row
  // 0 and adds two new rows.
  for (const auto& c : cases)
    EXPECT_EQ(PaginateGridRows(c.Rows, c.Lines, c.Head), c.Want) << c.Rows << ' ' << c.Lines << ' ' << c.Head;
}

// --------------------------------------------------------------- quick check

TEST(QuickCheck, ChartAndDepthSlider) {
  TQuickCheck form;
  EXPECT_EQ(form.windowTitle(), "Quickcheck");
  // The depth starts at -50. The slider range, -3500 to 500, sets the reachable depths.
  EXPECT_DOUBLE_EQ(form.Depth(), -50);
  EXPECT_EQ(form.DepthBar->minimum(), -3500);
  EXPECT_EQ(form.DepthBar->maximum(), 500);
  EXPECT_FALSE(form.ChartQC->TopAxis()->Visible());
  EXPECT_TRUE(form.ChartQC->LeftAxis()->Invert());
  EXPECT_EQ(form.ChartQC->LeftAxis()->LabelFormat(), "0.###");
  EXPECT_EQ(form.ChartQC->BottomAxis()->LabelFormat(), "0.####");
  EXPECT_EQ(form.ChartQC->BottomAxis()->SegmentCount(), 5);
  EXPECT_EQ(form.ChartQC->MarginLeft(), 150);
  EXPECT_FALSE(form.ChartQC->LegendVisible());
  form.SetDepth(-123.4);
  EXPECT_DOUBLE_EQ(form.Depth(), -123.4);
  EXPECT_EQ(form.DepthHint(), "-123.4");
  const struct {
    double in, out;
  } snaps[] = {{-123.4, -125}, {-112, -112}, {-110, -100}, {49, 50}, {-350, -350}, {-337.5, -337.5}};
  for (const auto& s : snaps) EXPECT_DOUBLE_EQ(TQuickCheck::SnapDepth(s.in), s.out) << s.in;
  // Every move of the slider repaints the chart through its drawing handler.
  int draws = 0;
  // The after-draw handler counts repaints. WaitForEvents runs events until the count grows, first
  // for the initial show and then for the slider move.
  form.ChartQC->SetAfterDrawChart([&](QObject*, TCanvas*) { ++draws; });
  form.show();
  WaitForEvents([&] { return draws > 0; });
  const int before = draws;
  form.DepthBar->setValue(-2000);
  WaitForEvents([&] { return draws > before; });
  EXPECT_GT(draws, before);
}

}  // namespace

namespace {

// The model's statistics request shows the table in the statistics window and
// lets it go afterwards.
class TStatsUi : public TDialogsModelUi {
public:
  QAbstractItemModel* Shown = nullptr;

protected:
  // Reads the table from the statistics window and reports Accepted, instead of running the window
  // modally. The reference cast throws if any other dialog arrives.
  int Execute(QDialog& Dialog) override {
    Shown = dynamic_cast<TFormStats&>(Dialog).Table();
    return QDialog::Accepted;
  }
};

// Full-precision numbers are shown whole, not cut to "0.…".
TEST(Statistics, ColumnsAreWideEnoughForTheirNumbers) {
  QStandardItemModel table(2, 2);
  const QString number = QStringLiteral("0.0166666666666667");
  table.setItem(1, 1, new QStandardItem(number));
  TFormStats form;
  form.SetTable(&table);
  // The column is at least as wide as the full text, and with no word wrap the number is not
  // broken over lines.
  EXPECT_GE(form.Grid->columnWidth(1), form.Grid->fontMetrics().horizontalAdvance(number));
  EXPECT_FALSE(form.Grid->wordWrap());
}

TEST(Statistics, ShownByTheModelsRequest) {
  QStandardItemModel table;
  FillTable(table, QLocale());
  TStatsUi ui;
  ui.ShowStatistics(table);
  EXPECT_EQ(ui.Shown, &table);
  // Once the request returns, the shared statistics window no longer refers to the caller's table.
  EXPECT_EQ(FormStats().Table(), nullptr);
}

}  // namespace
