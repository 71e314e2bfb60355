// The report page and the print commands with the example project: the
// analysis page printed to PDF shows what the analysis page shows, the
// preview draws a page once per change and a user-field drag repaints only a
// frame over it, and the test page prints its wells.
#include "graphics/VomkChart.h"
#include "mainwindow/MainPrint.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageReport.h"
#include "mainwindow/PageSiteplan.h"
#include "mainwindow/SiteplanGeometry.h"
#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "platform/core/InstanceBus.h"
#include "platform/core/Prompts.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"
#include "support/DepthProfileProject.h"
#include "support/SettingsGuard.h"
#include "support/SmallFileSystem.h"
#include "support/TestWindow.h"
#include "support/WriteFaults.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QFile>
#include <QToolButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {
const char* kPdfToText = "/usr/bin/pdftotext";
QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QString::fromLatin1(kPdfToText), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportPage : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    ASSERT_TRUE(W->Open(ExampleFile()));
    QCoreApplication::processEvents();
    Print = W->Print();
    ASSERT_NE(Print, nullptr);
    Print->Services.HasPrinter = [] { return false; };
    Pdf = Dir.filePath(QStringLiteral("out.pdf"));
    Print->Services.PdfFileName = [this](QWidget*, const QString&) { return Pdf; };
    Report = dynamic_cast<TPageReport*>(W->Page(pgReport));
    ASSERT_NE(Report, nullptr);
    Report->SetScreenMetrics(TDeviceMetrics::FromDpi(96, 96));
  }
  void TearDown() override {
    // DWQ_KEEP_REPORT_PDF=<folder> keeps each test's PDF there to look at.
    if (const QByteArray keep = qgetenv("DWQ_KEEP_REPORT_PDF"); !keep.isEmpty() && QFileInfo::exists(Pdf)) {
      const QString target = QDir(QString::fromLocal8Bit(keep))
                                 .filePath(QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                           (Language() == LanguageEnglish ? QStringLiteral("-en.pdf") : QStringLiteral(".pdf")));
      QFile::remove(target);
      QFile::copy(Pdf, target);
    }
    W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // A parameter analysis with results of its own.
  TAnalysis* NewParams() {
    TPageAnalysis* P = W->PageAnalysis();
    W->SelectPage(pgAnalysis);
    W->PageControlMainChange();
    P->AnalysisCreateParam->trigger();
    TAnalysis* a = P->ActiveAnalysis();
    EXPECT_TRUE(a && a->AnalysisType == atParams);
    a->Lambda = 2.4567;
    a->SetNormalRhoCP(3.218e6);
    a->UseRBUser = true;
    a->RBUser = 0.1573;
    P->SetAnalysisControls(a);
    return a;
  }
  void ShowReportPage() {
    W->SelectPage(pgReport);
    W->PageControlMainChange();
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TMainPrint* Print = nullptr;
  TPageReport* Report = nullptr;
  QString Pdf;
};
}  // namespace

TEST_F(ReportPage, AnalysisPagePrintedShowsWhatTheAnalysisPageShows) {
  if (!QFileInfo::exists(QString::fromLatin1(kPdfToText))) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  TAnalysis* a = NewParams();
  TPageAnalysis* P = W->PageAnalysis();
  const QString lambda = P->EditLambda->text();
  const QString rhoC = P->EditRhoCP->text();
  const QString rb = QRegularExpression(QStringLiteral("RB = (\\S+)")).match(P->LblRBValue->text()).captured(1);
  ASSERT_FALSE(lambda.isEmpty());
  ASSERT_FALSE(rb.isEmpty());
  Print->FilePrint->trigger();  // the analysis page prints its analysis
  ASSERT_TRUE(QFileInfo::exists(Pdf));
  EXPECT_EQ(Print->LastResult.Pages, 1);
  const QString text = PdfText(Pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Sandbox Beier, Smith, Spitler 2011"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("DWQ - Bestimmung der Untergrundparameter"))) << text.toStdString();
  EXPECT_TRUE(text.contains(a->Name)) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("Wärmeleitfähigkeit: ") + lambda + QStringLiteral(" W / (m K)")))
      << lambda.toStdString() << "\n" << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("Vol. Wärmekapazität: ") + rhoC + QString::fromUtf8(" MJ/(m³K)")))
      << rhoC.toStdString() << "\n" << text.toStdString();
  EXPECT_TRUE(text.contains(rb + QStringLiteral(" m K / W"))) << rb.toStdString() << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
}

TEST_F(ReportPage, CheckedReportsPrintIntoOneDocument) {
  if (!QFileInfo::exists(QString::fromLatin1(kPdfToText))) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  NewParams();
  ShowReportPage();
  QTreeWidget* tree = Report->ReportTree;
  // Measurements, the analyses, site plan and wells.
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), W->Project()->ActiveTest->AnalysisCount());
  tree->topLevelItem(3)->setCheckState(0, Qt::Checked);
  const std::vector<TReportItem> items = Report->CheckedReports();
  ASSERT_EQ(items.size(), 1u + W->Project()->ActiveTest->AnalysisCount() + 1u);
  Print->FilePrint->trigger();
  EXPECT_TRUE(Print->LastResult.Failures.empty());
  const QString text = PdfText(Pdf);
  // Data listing, both analysis pages and the wells, in one file.
  EXPECT_TRUE(text.contains(QStringLiteral("Vorlauftemperatur"))) << text.left(2000).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("DWQ - Dokumentation")));
  EXPECT_TRUE(text.contains(QStringLiteral("DWQ - Bestimmung der Untergrundparameter")));
  EXPECT_TRUE(text.contains(QStringLiteral("Sand box")));
  EXPECT_EQ(text.count(QLatin1Char('\f')), Print->LastResult.Pages);
}

TEST_F(ReportPage, TestPagePrintsTheWellsTable) {
  if (!QFileInfo::exists(QString::fromLatin1(kPdfToText))) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  W->SelectPage(pgTest);
  W->PageControlMainChange();
  Print->FilePrint->trigger();
  ASSERT_EQ(Print->LastResult.Pages, 1);
  const QString text = PdfText(Pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Sand box"))) << text.toStdString();
}

TEST_F(ReportPage, PrinterSetupCommandIsNamedInBothLanguages) {
  const struct {
    int Language;
    const char* Caption;
  } cases[] = {{LanguageGerman, "&Druckereinstellungen..."}, {LanguageEnglish, "&Printer settings..."}};
  for (const auto& c : cases) {
    W->SetInterfaceLanguage(c.Language);
    QCoreApplication::processEvents();  // the windows retranslate
    EXPECT_EQ(Print->FilePrintSetup->text().toStdString(), c.Caption);
  }
  W->SetInterfaceLanguage(LanguageGerman);
  QCoreApplication::processEvents();
}

// The site plan page is never shown, so the map report itself sizes an
// automatic plan from the paper before it draws it.
TEST_F(ReportPage, SitePlanReportSizesAnAutomaticPlanWithoutItsPage) {
  TProject* p = W->Project();
  p->MapWidthAuto = p->MapHeightAuto = true;
  p->MapWidth = p->MapHeight = 0;
  ShowReportPage();
  QTreeWidget* tree = Report->ReportTree;
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  tree->setCurrentItem(tree->topLevelItem(2));
  QCoreApplication::processEvents();
  EXPECT_GT(p->MapWidth, 1000);
  EXPECT_GT(p->MapHeight, 1000);

  p->MapWidth = p->MapHeight = 0;
  W->SelectPage(pgTest);
  W->PageControlMainChange();
  EXPECT_TRUE(Print->PrintReportItems({{rkMap, nullptr, nullptr, QStringLiteral("Lageplan")}}));
  EXPECT_GT(p->MapWidth, 1000);
  EXPECT_GT(p->MapHeight, 1000);
}

// The map report sizes an automatic plan for the paper chosen in the printer
// set-up, not for the default printer's.
TEST_F(ReportPage, SitePlanReportSizesThePlanForTheChosenPaper) {
  TProject* p = W->Project();
  p->MapWidthAuto = p->MapHeightAuto = true;
  auto* siteplan = dynamic_cast<TPageSiteplan*>(W->Page(pgSiteplan));
  ASSERT_NE(siteplan, nullptr);
  const struct {
    QPageSize::PageSizeId Size;
    QPageLayout::Orientation Orientation;
    int Width, Height;  // 0.1 mm
  } papers[] = {{QPageSize::A3, QPageLayout::Landscape, 4200, 2970},
                {QPageSize::A4, QPageLayout::Landscape, 2970, 2100},
                {QPageSize::A3, QPageLayout::Portrait, 2970, 4200}};
  for (const auto& paper : papers) {
    QPrinter& printer = Print->Printer();
    printer.setPageSize(QPageSize(paper.Size));
    printer.setPageOrientation(paper.Orientation);
    p->MapWidth = p->MapHeight = 0;
    Print->PrepareMapReport();
    TSiteplanPaper expected = siteplan->Paper();
    expected.PaperWidth = paper.Width;
    expected.PaperHeight = paper.Height;
    EXPECT_EQ(p->MapWidth, paper.Width - expected.MarginLeft - expected.MarginRight) << paper.Width;
    const int width = p->MapWidth, height = p->MapHeight;
    ApplyAutoMapSize(*p, expected);
    EXPECT_EQ(width, p->MapWidth) << paper.Width;
    EXPECT_EQ(height, p->MapHeight) << paper.Width;
  }
}

TEST_F(ReportPage, PreviewDrawsOncePerChangeNotPerPaint) {
  ShowReportPage();
  Report->resize(900, 700);
  QTreeWidget* tree = Report->ReportTree;
  tree->setCurrentItem(tree->topLevelItem(1)->child(0));  // the analysis page
  const int renders = Report->PageRenders();
  ASSERT_FALSE(Report->PageImage().isNull());
  Report->PBReport->repaint();
  Report->PBReport->repaint();
  EXPECT_EQ(Report->PageRenders(), renders) << "a repaint shows the drawn page";
  Report->ReportZoom->setCurrentIndex(3);  // 100 %
  EXPECT_EQ(Report->PageRenders(), renders + 1);
  EXPECT_EQ(Report->fRatio, 100);
  // At 100 % the paper is its true size on the screen (96 dpi here).
  EXPECT_NEAR(Report->PageImage().width(), (2100 + 22) / 10 / 25.4 * 96, 1);

  if (const QByteArray keep = qgetenv("DWQ_KEEP_REPORT_PDF"); !keep.isEmpty()) {
    Report->BtnZoomPageClick();
    Report->grab().save(QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("preview.png")));
  }
  // Data pages: next and previous follow the page count.
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_EQ(Report->CurrentPage, 1);
  ASSERT_GT(Report->PagesCount, 1);
  EXPECT_FALSE(Report->BtnPrevPage->isEnabled());
  EXPECT_TRUE(Report->BtnNextPage->isEnabled());
  Report->BtnNextPageClick();
  EXPECT_EQ(Report->CurrentPage, 2);
  EXPECT_TRUE(Report->BtnPrevPage->isEnabled());
}

// A drawing of a data or wells page lays the report out once; the page shown
// stays within the report's pages.
TEST_F(ReportPage, PreviewPagesAListingOncePerDrawing) {
  ShowReportPage();
  Report->resize(900, 700);
  QTreeWidget* tree = Report->ReportTree;
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  const TReportPages& pages = Print->Pages();
  for (int node : {0, 3}) {  // the measurements, the wells
    tree->setCurrentItem(tree->topLevelItem(node));
    ASSERT_GE(Report->PagesCount, 1) << node;
    const int renders = Report->PageRenders();
    const int pagings = pages.Pagings();
    Report->CurrentPage = Report->PagesCount + 5;
    Report->InvalidatePage();
    EXPECT_EQ(Report->PageRenders(), renders + 1) << node;
    EXPECT_EQ(pages.Pagings(), pagings + 1) << node;
    EXPECT_EQ(Report->CurrentPage, Report->PagesCount) << node;
    EXPECT_FALSE(Report->BtnNextPage->isEnabled()) << node;
  }
}

TEST_F(ReportPage, DraggedUserFieldMovesStoresAndRepaintsOnlyItsFrame) {
  TestField->Visible = true;
  TestField->DefaultPos = false;
  TestField->X = 40;
  TestField->Y = 100;
  W->Project()->ActiveTest->StrUser = QStringLiteral("Feld");
  ShowReportPage();
  Report->resize(900, 700);
  Report->ReportZoom->setCurrentIndex(3);  // 100 %
  QTreeWidget* tree = Report->ReportTree;
  tree->setCurrentItem(tree->topLevelItem(0));
  const TPreviewGeometry g = Report->Geometry();
  const TRect field = Report->FieldRect(TestField);
  ASSERT_GT(field.Width(), 0);
  const TRect shown = g.ToPreview(field);
  const TPoint start{(shown.Left + shown.Right) / 2, (shown.Top + shown.Bottom) / 2};
  Report->PreviewMouseMove(start);
  EXPECT_TRUE(TestField->Selected);
  Report->PreviewMouseDown(start);
  ASSERT_TRUE(Report->DraggingField());
  const int renders = Report->PageRenders();
  QCoreApplication::processEvents();
  Report->TakeRepaintedArea();
  // 20 mm to the right and 10 mm down, in pixels at 96 dpi.
  const TPoint end{start.X + static_cast<int>(20 / 25.4 * 96), start.Y + static_cast<int>(10 / 25.4 * 96)};
  Report->PreviewMouseMove(end);
  Report->PBReport->repaint();
  EXPECT_EQ(Report->PageRenders(), renders) << "a drag step draws the frame over the drawn page";
  const QRect area = Report->TakeRepaintedArea();
  EXPECT_LT(area.width() * area.height(), Report->PageImage().width() * Report->PageImage().height() / 4);
  // Another running instance hears that the settings changed.
  TInstanceBus other(Dir.filePath(QStringLiteral("bus")));
  QSignalSpy heard(&other, &TInstanceBus::MessageReceived);
  Report->PreviewMouseUp(end);
  EXPECT_FALSE(Report->DraggingField());
  QElapsedTimer wait;
  wait.start();
  while (heard.isEmpty() && wait.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0][0].toString(), TInstanceBus::SettingsChanged);
  const TPoint endPage = g.ToPage(end), startPage = g.ToPage(start);
  EXPECT_EQ(TestField->X, 40 + (endPage.X - startPage.X) / 10);
  EXPECT_EQ(TestField->Y, 100 + (endPage.Y - startPage.Y) / 10);
  EXPECT_NEAR(TestField->X, 60, 1);
  // Stored at once: a fresh read of the settings gives the new place.
  const int x = TestField->X;
  TestField->X = 0;
  ReadPreferences();
  EXPECT_EQ(TestField->X, x);
}

// Only a field that the shown page draws can be framed and dragged: the data
// header's fields on the first data page, the analysis header's on an
// analysis page.
TEST_F(ReportPage, OnlyFieldsThePageDrawsCanBeDragged) {
  NewParams();
  int y = 100;
  for (TUserField* f : {TestField, WaterlevelField, AnalysisField, DischargeField}) {
    f->Visible = true;
    f->DefaultPos = false;
    f->Caption = QStringLiteral("Feld");
    f->X = 40;
    f->Y = y;  // one below the other, 2 cm apart
    y += 20;
  }
  ShowReportPage();
  Report->resize(900, 700);
  QTreeWidget* tree = Report->ReportTree;
  const struct {
    const char* Page;
    QTreeWidgetItem* Node;
    int PageNo;
    TUserField* Field;
    bool Draggable;
  } cases[] = {
      {"data 1, test", tree->topLevelItem(0), 1, TestField, true},
      {"data 1, temperatures", tree->topLevelItem(0), 1, WaterlevelField, true},
      {"data 1, analysis", tree->topLevelItem(0), 1, AnalysisField, false},
      {"data 2, test", tree->topLevelItem(0), 2, TestField, false},
      {"data 2, temperatures", tree->topLevelItem(0), 2, WaterlevelField, false},
      {"analysis, analysis", tree->topLevelItem(1)->child(0), 1, AnalysisField, true},
      {"analysis, flow", tree->topLevelItem(1)->child(0), 1, DischargeField, true},
      {"analysis, temperatures", tree->topLevelItem(1)->child(0), 1, WaterlevelField, false},
      {"boreholes, test", tree->topLevelItem(3), 1, TestField, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Page);
    tree->setCurrentItem(c.Node);
    Report->CurrentPage = c.PageNo;
    Report->InvalidatePage();
    ASSERT_EQ(Report->CurrentPage, c.PageNo);
    const TRect r = Report->FieldRect(c.Field);
    EXPECT_EQ(r.Width() > 0, c.Draggable);
    // The mouse over the field's place takes it up only where it is drawn.
    EXPECT_EQ(Report->HitTestUserFields({c.Field->X * 10 + 1, c.Field->Y * 10 + 1}) == c.Field, c.Draggable);
    for (const auto& f : UserFields) f->Selected = false;
  }
}

// The ticks of the printouts stay while the project is open, whatever the
// tab or the language does, and a newly opened project starts afresh.
TEST_F(ReportPage, TicksStayWhileTheProjectIsOpen) {
  W->show();  // a shown page builds its tree again on a language switch
  ShowReportPage();
  QTreeWidget* tree = Report->ReportTree;
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  auto ticks = [&] {
    QString t;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) t += (*it)->checkState(0) == Qt::Checked ? 'x' : '-';
    return t;
  };
  const QString fresh = ticks();
  tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);  // the measurements
  tree->topLevelItem(3)->setCheckState(0, Qt::Checked);    // the boreholes
  const QString mine = ticks();
  ASSERT_NE(mine, fresh);
  W->SelectPage(pgTest);
  W->PageControlMainChange();
  ShowReportPage();
  EXPECT_EQ(ticks(), mine) << "after the tab was shown again";
  SwitchLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Measurements");
  EXPECT_EQ(ticks(), mine) << "after a language switch";
  SwitchLanguage(LanguageGerman);
  QCoreApplication::processEvents();
  ASSERT_TRUE(W->Open(ExampleFile()));
  QCoreApplication::processEvents();
  ShowReportPage();
  EXPECT_EQ(ticks(), fresh) << "in the project opened again";
}

// The depth-profile test project: its two analysis pages each carry their
// own title, in German and in English, and print without a failure.
TEST_F(ReportPage, DepthProfilePagesCarryTheirTitles) {
  if (!QFileInfo::exists(QString::fromLatin1(kPdfToText))) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  const QString file = Dir.filePath(QStringLiteral("depth.DWQ"));
  SaveProjectFile(*BuildDepthProfileProject(), file, false);
  W->IsChanged = false;
  ASSERT_TRUE(W->Open(file));
  QCoreApplication::processEvents();
  TTest* z = W->Project()->ActiveTest;
  ASSERT_EQ(z->AnalysisCount(), 2);
  for (int language : {LanguageGerman, LanguageEnglish}) {
    SwitchLanguage(language);
    ShowReportPage();
    std::vector<TReportItem> items;
    for (int i = 0; i < 2; ++i) items.push_back({rkAnalysis, z->Analysis(i), nullptr, z->Analysis(i)->Name});
    ASSERT_TRUE(Print->PrintReportItems(items));
    EXPECT_TRUE(Print->LastResult.Failures.empty());
    const QString text = PdfText(Pdf);
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(text.contains(TReportPages::AnalysisTitle(z->Analysis(i)))) << text.toStdString();
    if (const QByteArray keep = qgetenv("DWQ_KEEP_REPORT_PDF"); !keep.isEmpty()) {
      const QString target = QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("depth-%1.pdf").arg(language));
      QFile::remove(target);
      QFile::copy(Pdf, target);
    }
  }
  SwitchLanguage(LanguageGerman);
}

namespace {
QStringList PdfFilesIn(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden, QDir::Name);
}
}  // namespace

// A print into a PDF file that cannot be written completely leaves the earlier
// file as it was and names the file and the cause, not the printer.
TEST_F(ReportPage, APdfThatCannotBeWrittenKeepsTheEarlierFileAndSaysWhy) {
  const std::vector<TReportItem> wells{{rkWells, nullptr, nullptr, QStringLiteral("Sonden")}};
  ASSERT_TRUE(PutFileBytes(Pdf, "%PDF earlier print"));
  for (const TWriteStep step : kWriteStepsAfterCreate) {
    SCOPED_TRACE(int(step));
    Prompt.Rec.Clear();
    SetWriteFaultHook([=](TWriteStep s, const QString&) { return s == step ? ENOSPC : 0; });
    EXPECT_FALSE(Print->PrintReportItems(wells));
    SetWriteFaultHook({});
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    EXPECT_EQ(Prompt.Rec.Entries[0].Text,
              QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Kein Platz auf dem Gerät").arg(Pdf));
    EXPECT_EQ(BytesOfFile(Pdf), "%PDF earlier print");
    EXPECT_EQ(PdfFilesIn(Dir.path()), QStringList{"out.pdf"});
  }
  Prompt.Rec.Clear();
  EXPECT_TRUE(Print->PrintReportItems(wells));
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  EXPECT_TRUE(BytesOfFile(Pdf).startsWith("%PDF-"));
  EXPECT_TRUE(BytesOfFile(Pdf).trimmed().endsWith("%%EOF"));
  EXPECT_EQ(PdfFilesIn(Dir.path()), QStringList{"out.pdf"});
}

TEST_F(ReportPage, APdfOnAFullDiskKeepsTheEarlierFileAndSaysWhy) {
  TSmallFileSystem fs(256);
  if (!fs.Mounted()) GTEST_SKIP() << fs.Why().toStdString();
  Pdf = fs.FilePath(QStringLiteral("out.pdf"));
  ASSERT_TRUE(PutFileBytes(Pdf, "%PDF earlier print"));
  ASSERT_TRUE(fs.LeaveFree(4096));
  EXPECT_FALSE(Print->PrintReportItems({{rkWells, nullptr, nullptr, QStringLiteral("Sonden")}}));
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.endsWith(QStringLiteral(": Kein Platz auf dem Gerät")))
      << Prompt.Rec.Entries[0].Text.toStdString();
  EXPECT_EQ(BytesOfFile(Pdf), "%PDF earlier print");
  EXPECT_EQ(fs.Entries(), QStringList{"out.pdf"});
}

// A long print shows its pages' progress in a dialog, in the interface's
// language; stopping it there leaves the earlier PDF byte for byte, with no
// temporary file beside it, and says nothing more.
TEST_F(ReportPage, ALongPrintShowsItsPagesAndCanBeStopped) {
  const std::vector<TReportItem> data{{rkData, nullptr, dynamic_cast<TDWQ*>(W->Project()->ActiveTest),
                                       QStringLiteral("Messungen")}};
  ASSERT_NE(data[0].Test, nullptr);
  Print->Services.ShowProgress = [](qint64) { return true; };
  const struct {
    int Language;
    const char* Label;  // after three pages
    const char* Cancel;
  } cases[] = {{LanguageGerman, "3 von %1 Seiten gedruckt", "Abbrechen"},
               {LanguageEnglish, "3 of %1 pages printed", "Cancel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cancel);
    SwitchLanguage(c.Language);
    ASSERT_TRUE(PutFileBytes(Pdf, "%PDF earlier print"));
    Prompt.Rec.Clear();
    // The dialog is looked at while the pages are drawn: the job lets the
    // window's events through between its pages.
    QString label, cancel;
    int total = 0;
    bool shown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* dlg = W->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"));
      if (!dlg || dlg->value() < 3 || dlg->wasCanceled()) return;
      shown = dlg->isVisible();
      label = dlg->labelText();
      total = dlg->maximum();
      if (auto* button = dlg->findChild<QPushButton*>()) cancel = button->text();
      dlg->cancel();
    });
    watch.start();
    EXPECT_FALSE(Print->PrintReportItems(data));
    watch.stop();
    EXPECT_TRUE(shown);
    EXPECT_GT(total, 10);
    EXPECT_EQ(label, QString::fromUtf8(c.Label).arg(total));
    EXPECT_EQ(cancel, QString::fromUtf8(c.Cancel));
    EXPECT_TRUE(Print->LastResult.Cancelled);
    EXPECT_EQ(Print->LastResult.Pages, 3);
    EXPECT_TRUE(Prompt.Rec.Entries.empty());
    EXPECT_EQ(BytesOfFile(Pdf), "%PDF earlier print");
    EXPECT_EQ(PdfFilesIn(Dir.path()), QStringList{"out.pdf"});
    EXPECT_EQ(W->findChild<QProgressDialog*>(QStringLiteral("PrintProgress")), nullptr);
  }
  SwitchLanguage(LanguageGerman);
  // Unstopped, the same job replaces the file.
  EXPECT_TRUE(Print->PrintReportItems(data));
  EXPECT_FALSE(Print->LastResult.Cancelled);
  EXPECT_TRUE(BytesOfFile(Pdf).startsWith("%PDF-"));
  EXPECT_EQ(PdfFilesIn(Dir.path()), QStringList{"out.pdf"});
}

// A print whose every report fails draws no page: the earlier PDF stays byte
// for byte (a blank document does not take its place) and the message names
// the report and why it failed, not the printer.
TEST_F(ReportPage, APrintWithoutPagesKeepsTheEarlierPdf) {
  ASSERT_TRUE(PutFileBytes(Pdf, "%PDF earlier print"));
  Prompt.Rec.Clear();
  EXPECT_FALSE(Print->PrintReportItems({{rkData, nullptr, nullptr, QStringLiteral("Messungen")}}));
  EXPECT_EQ(Print->LastResult.Pages, 0);
  EXPECT_EQ(BytesOfFile(Pdf), "%PDF earlier print");
  EXPECT_EQ(PdfFilesIn(Dir.path()), QStringList{"out.pdf"});
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QStringLiteral("Messungen: Der Versuch fehlt.")))
      << Prompt.Rec.Entries[0].Text.toStdString();
  // A print with a page that works still replaces it.
  Prompt.Rec.Clear();
  EXPECT_TRUE(Print->PrintReportItems({{rkWells, nullptr, nullptr, QStringLiteral("Sonden")}}));
  EXPECT_TRUE(BytesOfFile(Pdf).startsWith("%PDF-"));
}

// The tick of a deleted analysis stays with it: a new analysis made after the
// deletion (which may take the freed place in memory) starts ticked as every
// new analysis does, whether the tree was built in between or not.
TEST_F(ReportPage, ANewAnalysisDoesNotInheritTheTickOfADeletedOne) {
  TPageAnalysis* P = W->PageAnalysis();
  for (const bool treeBuiltBetween : {false, true}) {
    SCOPED_TRACE(treeBuiltBetween ? "tree built after the deletion" : "tree built only at the end");
    TAnalysis* gone = NewParams();
    ShowReportPage();
    QTreeWidgetItem* analyses = Report->ReportTree->topLevelItem(1);
    ASSERT_NE(analyses, nullptr);
    QTreeWidgetItem* item = analyses->child(analyses->childCount() - 1);
    ASSERT_EQ(item->text(0), gone->Name);
    item->setCheckState(0, Qt::Unchecked);
    W->SelectPage(pgAnalysis);
    W->PageControlMainChange();
    P->DeleteAnalyses({gone});
    if (treeBuiltBetween) {
      ShowReportPage();
      W->SelectPage(pgAnalysis);
      W->PageControlMainChange();
    }
    TAnalysis* made = P->CreateAnalysisOfType(atParams, QStringLiteral("Neu"));
    ASSERT_NE(made, nullptr);
    ShowReportPage();
    analyses = Report->ReportTree->topLevelItem(1);
    item = analyses->child(analyses->childCount() - 1);
    ASSERT_EQ(item->text(0), QStringLiteral("Neu"));
    EXPECT_EQ(item->checkState(0), Qt::Checked) << (made == gone ? "in the deleted one's place" : "elsewhere");
    W->SelectPage(pgAnalysis);
    W->PageControlMainChange();
    P->DeleteAnalyses({made});
  }
}
