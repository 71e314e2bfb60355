// A result block and a data page printed through QPrinter into a PDF file and
// read back with pdftotext: the page mapping, fonts and texts survive printing.
#include "graphics/ReportHeader.h"
#include "graphics/ReportTables.h"
#include "model/AnalysisObj.h"
#include "model/TrtTestUtil.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PrintInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The test is skipped rather than failed when pdftotext is not installed at this path.
const char* kPdfToText = "/usr/bin/pdftotext";

// Switches the program language and the default QLocale to German for the test's lifetime, so
// numbers print with decimal commas. The destructor restores the saved language but resets the
// locale to US English.
struct TGermanReport {
  TGermanReport() : FLanguage(Language()) {
    SetLanguage(LanguageGerman);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  ~TGermanReport() {
    SetLanguage(FLanguage);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  int FLanguage;
};

// Extracts one page as text by passing the same page to -f and -l. -layout keeps columns on one
// line so phrases stay together, and "-" sends the text to stdout. If pdftotext runs past 30 s,
// the result is empty and the later contains() checks fail.
QString PdfText(const QString& pdf, int page) {
  QProcess p;
  p.start(QString::fromLatin1(kPdfToText),
          {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

TEST(ReportPdf, ResultBlockAndDataPage) {
  if (!QFileInfo::exists(QString::fromLatin1(kPdfToText))) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  TGermanReport german;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("report.pdf");

  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = atParams;
  a.Lambda = 2.345;
  a.SetNormalRhoCP(2.25e6);
  a.UseRBUser = true;
  a.RBUser = 0.125;
  a.Comment = "Ungestörte Bodentemperatur aus den ersten 20 Minuten <ohne> Heizung & Umwälzung.";

  // With zero margins the page mapping spans the whole sheet. A4 is 210 mm wide, so 2100 confirms
  // the mapping works in 0.1 mm units.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  TPrintInfo info(nullptr, MakeQPrinterCapsSource(&printer));
  ASSERT_EQ(info.PaperSizeHorz(), 2100);

  QPainter painter;
  ASSERT_TRUE(painter.begin(&printer));
  // The canvas is held in a unique_ptr so it can be destroyed before painter.end() is called.
  auto canvasOwner = std::make_unique<TQPainterCanvas>(&painter, info.DeviceMetrics());
  TQPainterCanvas& canvas = *canvasOwner;
  canvas.SetMapping(info.PageMapping());

  // Page 1: title block, analysis header, result block and comment.
  TPageHeader title;
  title.Top = 150;
  title.Left = 200;
  title.Width = 1800;
  title.Height = 200;
  title.Title = "Thermal Response Test";
  title.Project = "Erdwärmefeld <Nord> & Süd";
  title.ProjectNo = "2024-017";
  title.Client = "Stadtwerke Musterstadt";
  title.Enclosure = "Anlage 3";
  title.PageText = "Seite 1";
  title.Draw(&canvas);
  TAnalysisHeader header;
  header.Top = 380;
  header.Left = 200;
  header.Width = 1800;
  header.Height = 250;
  header.Location = "Varennes";
  header.Testname = "TRT 1";
  header.PumpwellName = "EWS 1";
  header.AnalysisName = "Linienquelle";
  header.Date = "01.02.2024 10:00";
  header.Draw(&canvas);
  canvas.SetFont(TStreamFont().ToCanvasFont());
  // DrawTable returns the height it used. The comment is drawn directly below the table, at 700 +
  // block.
  const int block = a.DrawTable(&canvas, 700, 215, 1800);
  EXPECT_EQ(block, 230);
  a.DrawComment(&canvas, 700 + block, 200, 1800);

  // Page 2: data header and the first data page.
  ASSERT_TRUE(printer.newPage());
  title.PageText = "Seite 2";
  title.Draw(&canvas);
  TDataHeader dataHeader;
  dataHeader.Top = 380;
  dataHeader.Left = 200;
  dataHeader.Width = 1800;
  dataHeader.Height = 200;
  dataHeader.Location = "Varennes";
  dataHeader.HeatPeriod = "Heizperiode: 70 h";
  dataHeader.Draw(&canvas);
  TMtx data(120, 3);
  for (int r = 0; r < data.Rows(); ++r) {
    data(r, 0) = r * 0.5;
    data(r, 1) = 12.5 + r / 100.0;
    data(r, 2) = 125;
  }
  TDataTable table;
  table.Top = 650;
  table.Left = 200;
  table.Width = 1800;
  table.Height = 2150;
  table.DataColumns = 2;
  table.Header = QStringList{"Zeit [h]", "Vorlauf [°C]", "Rücklauf [°C]"};
  table.DataMtx = &data;
  table.RangeStart = 0;
  // Rows per page times two, minus one for the zero-based end. With two column blocks side by side
  // this fills exactly one page: 30 rows per block would give RangeEnd 59.
  table.RangeEnd = table.GetRows(&canvas) * 2 - 1;
  table.Draw(&canvas);
  // The canvas must be gone before painter.end() closes the PDF.
  canvasOwner.reset();
  ASSERT_TRUE(painter.end());

  // Setting this variable keeps a copy of the PDF after the temporary directory is deleted. The
  // old file is removed first because QFile::copy does not overwrite an existing file.
  if (const QByteArray keep = qgetenv("DWQ_KEEP_REPORT_PDF"); !keep.isEmpty()) {
    QFile::remove(QString::fromLocal8Bit(keep));
    QFile::copy(pdf, QString::fromLocal8Bit(keep));
  }

  const QString page1 = PdfText(pdf, 1);
  EXPECT_TRUE(page1.contains("Berechnungsergebnis")) << page1.toStdString();
  // German locale: 2.345 must appear as 2,345.
  EXPECT_TRUE(page1.contains(QString::fromUtf8("Wärmeleitfähigkeit: 2,345 W / (m K)"))) << page1.toStdString();
  EXPECT_TRUE(page1.contains(QString::fromUtf8("Vol. Wärmekapazität: 2,25 MJ/(m³K)"))) << page1.toStdString();
  EXPECT_TRUE(page1.contains("0,125 m K / W")) << page1.toStdString();
  // '<' and '&' must come through as literal characters, not markup or escapes.
  EXPECT_TRUE(page1.contains(QString::fromUtf8("Erdwärmefeld <Nord> & Süd"))) << "plain text";
  EXPECT_TRUE(page1.contains("Anlage 3 Seite 1"));
  EXPECT_TRUE(page1.contains("<ohne>")) << page1.toStdString();
  // Unset values must not print as NaN.
  EXPECT_FALSE(page1.contains("nan", Qt::CaseInsensitive));

  const QString page2 = PdfText(pdf, 2);
  EXPECT_TRUE(page2.contains("Ort: Varennes")) << page2.toStdString();
  EXPECT_TRUE(page2.contains("Vorlauf")) << page2.toStdString();
  EXPECT_TRUE(page2.contains("12,50")) << page2.toStdString();
  EXPECT_TRUE(page2.contains("125,00")) << page2.toStdString();
  // The page's last row: its number and its time.
  const int last = table.RangeEnd;
  // Row numbers are printed one-based, so index last shows last + 1. \b stops a shorter number
  // from matching inside a longer one.
  EXPECT_TRUE(page2.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(last + 1)))) << page2.toStdString();
  // The time column uses the same formatting the table draws, with the locale's decimal separator.
  EXPECT_TRUE(page2.contains(FormatFloat("0.####", last * 0.5))) << page2.toStdString();
  // Row last + 2 belongs to the next page and must not appear here.
  EXPECT_FALSE(page2.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(last + 2)))) << "next page";
}
