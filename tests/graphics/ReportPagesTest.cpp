// The report pages and their printing: paging rules, the preview's geometry,
// pages of tests that lack data, the model left as it was after drawing, and
// one document per print command with its failures named.
#include "graphics/ReportPages.h"
#include "graphics/ReportPreview.h"
#include "graphics/ReportPrint.h"
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/SitePlan.h"
#include "model/TrtTestUtil.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/SitePlanProject.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <functional>
#include <limits>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
int PdfPageCount(const QString& AFile) {
  QFile f(AFile);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray data = f.readAll();
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
  return static_cast<int>(QString::fromLatin1(data).count(page));
}

// The left and top edge in points of the first word AWord on page 1 of the
// PDF, as pdftotext places it; (-1, -1) when it is not there.
QPointF PdfWordCorner(const QString& AFile, const QString& AWord) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/pdftotext"), {"-bbox", "-f", "1", "-l", "1", AFile, "-"});
  if (!p.waitForFinished(30000)) return {-1, -1};
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
  for (auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(3) == AWord) return {m.captured(1).toDouble(), m.captured(2).toDouble()};
  }
  return {-1, -1};
}

bool Drew(const TRecordingCanvas& c, const QString& AText) {
  for (const QString& t : c.Texts())
    if (t.contains(AText)) return true;
  return false;
}

// A project with one test and its borehole as the project's own well.
struct TReportFixture {
  TProject Project;
  TTrtFixture Trt;
  TReportFixture() {
    Project.Name = QStringLiteral("Erdwärmefeld Nord");
    Project.Location = QStringLiteral("Musterstadt");
  }
};
}  // namespace

TEST(RowPaging, PagesAndRowRanges) {
  struct {
    int N, r1, r2, pages, firstOfLast, lastOfLast;
  } cases[] = {
      {0, 50, 60, 1, 0, -1},      {50, 50, 60, 1, 0, 49},     {51, 50, 60, 2, 50, 50},
      {170, 50, 60, 3, 110, 169}, {171, 50, 60, 4, 170, 170}, {10, 0, 0, 10, 9, 9},
      {5, 3, 0, 3, 4, 4},         {40000, 2, 3, 13334, 39998, 39999},
  };
  for (const auto& c : cases) {
    const TRowPaging p(c.N, c.r1, c.r2);
    EXPECT_EQ(p.Pages(), c.pages) << c.N << " " << c.r1 << " " << c.r2;
    EXPECT_EQ(p.FirstRow(p.Pages()), c.firstOfLast) << c.N;
    EXPECT_EQ(p.LastRow(p.Pages()), c.lastOfLast) << c.N;
  }
}

TEST(PreviewGeometry, TrueSizeFitZoomAndMouseMapping) {
  TPreviewGeometry g;
  g.Screen = TDeviceMetrics::FromDpi(96, 96);  // 96 px per 25.4 mm
  g.Zoom = 100;
  // At 100 % one millimetre of paper is one millimetre of screen, both ways.
  EXPECT_EQ(g.Extent().X, static_cast<int>((2100 + 22) / 10 * 96 * 100 / 2540.0 * 100) / 100);
  EXPECT_NEAR(g.Extent().Y, (2970 + 22) / 10 / 25.4 * 96, 1);
  // Fit zooms: whole page in a 500 x 500 box is bound by the height.
  EXPECT_EQ(g.FitZoom(500, 500, true), static_cast<int>(480 * 2540 * 100.0 / 299 / 9600));
  EXPECT_EQ(g.FitZoom(500, 500, false), static_cast<int>(480 * 2540 * 100.0 / 212 / 9600));
  // A box of 20 pixels or less still counts as 20.
  EXPECT_EQ(g.FitZoom(5, 5, true), g.FitZoom(40, 40, true));

  for (int zoom : {25, 50, 100, 200}) {
    g.Zoom = zoom;
    for (TPoint scroll : {TPoint{0, 0}, TPoint{37, 410}, TPoint{300, 1200}}) {
      // A page point shown on the preview maps back to itself within one pixel.
      for (TPoint page : {TPoint{200, 150}, TPoint{1000, 2000}, TPoint{2000, 2800}}) {
        const TRect r = g.ToPreview({page.X, page.Y, page.X + 1, page.Y + 1});
        const TPoint back = g.ViewportToPage({r.Left - scroll.X, r.Top - scroll.Y}, scroll);
        const int tolerance = 254 * 100 / 96 / zoom + 1;
        EXPECT_NEAR(back.X, page.X, tolerance) << zoom;
        EXPECT_NEAR(back.Y, page.Y, tolerance) << zoom;
      }
    }
  }
}

TEST(PreviewGeometry, DragMovesWholeMillimetresTowardZero) {
  struct {
    int dx, dy, mx, my;
  } cases[] = {{15, 0, 1, 0}, {9, 0, 0, 0}, {-15, 0, -1, 0}, {0, 29, 0, 2}, {-9, -10, 0, -1}};
  for (const auto& c : cases) {
    const TPoint p = DraggedFieldPosition({20, 30}, {500, 500}, {500 + c.dx, 500 + c.dy});
    EXPECT_EQ(p.X, 20 + c.mx) << c.dx;
    EXPECT_EQ(p.Y, 30 + c.my) << c.dy;
  }
}

TEST(ReportPages, DepthProfileAnalysesCarryTheirOwnTitles) {
  QStringList titles;
  for (TAnalysisType t : {atDocument, atRB, atParams, atDepthTemp, atDepthParams}) {
    TAnalysis a(nullptr);
    a.AnalysisType = t;
    titles << TReportPages::AnalysisTitle(&a);
    EXPECT_FALSE(titles.last().isEmpty()) << int(t);
  }
  titles.removeDuplicates();
  EXPECT_EQ(titles.size(), 5);

  // A depth page drawn after a parameter page shows its own title.
  TReportFixture f;
  f.Trt.FillConstant(1, 10, 1);
  TReportPages pages;
  TRecordingCanvas c;
  TAnalysis* a = f.Trt.Test->Analysis(0);
  a->AnalysisType = atParams;
  pages.DrawAnalysisPage(&f.Project, a, &c, {});
  a->AnalysisType = atDepthTemp;
  TRecordingCanvas c2;
  pages.DrawAnalysisPage(&f.Project, a, &c2, {});
  EXPECT_TRUE(Drew(c2, TReportPages::AnalysisTitle(a)));
}

TEST(ReportPages, DrawingLeavesModelAndSettingsAsTheyWere) {
  TReportFixture f;
  f.Trt.FillConstant(1, 10, 1);
  TAnalysis* a = f.Trt.Test->Analysis(0);
  a->AnalysisType = atParams;
  a->PowerType = ptTempVar;
  MapWithWells = true;
  TReportPages pages;
  TRecordingCanvas c;
  pages.DrawAnalysisPage(&f.Project, a, &c, {});
  pages.DrawMapPage(&f.Project, &c);
  EXPECT_EQ(a->PowerType, ptTempVar);
  EXPECT_TRUE(MapWithWells);
  MapWithWells = false;
  // The mean power from the temperatures is on the page all the same.
  EXPECT_TRUE(Drew(c, QStringLiteral("gemittelte Heizleistung")) || Drew(c, QStringLiteral("average heating power"))) << c.Texts().join(QLatin1Char('|')).toStdString();
}

TEST(ReportPages, TestWithoutBoreholeOrFluidPrints) {
  TReportFixture f;
  f.Trt.FillConstant(1, 10, 1);
  f.Trt.Test->SetTestBorehole(nullptr);
  f.Trt.Test->Fluid = static_cast<TFluid>(77);
  f.Trt.Test->BuildAllDataMtx();
  TReportPages pages;
  TRecordingCanvas c;
  for (TAnalysisType t : {atDocument, atRB, atParams, atDepthTemp, atDepthParams}) {
    TAnalysis* a = f.Trt.Test->Analysis(0);
    a->AnalysisType = t;
    for (TPowerType p : {ptSingleValue, ptDirectMean, ptTempMean})
      a->PowerType = p, pages.DrawAnalysisPage(&f.Project, a, &c, {});
  }
  EXPECT_EQ(pages.DrawDataPage(&f.Project, f.Trt.Test.get(), &c, 1), 1);
  pages.DrawMapPage(&f.Project, &c);
  pages.DrawWellsPage(&f.Project, &c, 1);
  // A test without its series prints its frame and headers too.
  TDWQ bare;
  bare.InitDatalists();
  c.Clear();
  pages.DrawDataPage(&f.Project, &bare, &c, 1);
  EXPECT_TRUE(Drew(c, QStringLiteral("Thermal Response Test")));
  // Its missing rates and heating times leave their lines out, no bare units.
  for (const char* line : {"Heizperiode", "Durchfluss", "Wärmeleistung"})
    EXPECT_FALSE(Drew(c, QString::fromUtf8(line))) << line;
}

// An analysis page of a test whose flow rate and borehole sizes are not given
// leaves those entries out instead of printing bare labels and units.
TEST(ReportPages, AnalysisPageLeavesOutWhatIsNotGiven) {
  TReportFixture f;
  f.Trt.FillConstant(1, 10, 1);
  f.Trt.Test->Flow->Constant = true;
  f.Trt.Test->Flow->ConstantRate = std::numeric_limits<double>::quiet_NaN();
  TBorehole* b = dynamic_cast<TBorehole*>(f.Trt.Test->TestBorehole());
  ASSERT_NE(b, nullptr);
  b->Depth = b->CasingRadius = b->CasingThickness = std::numeric_limits<double>::quiet_NaN();
  TReportPages pages;
  TRecordingCanvas c;
  pages.DrawAnalysisPage(&f.Project, f.Trt.Test->Analysis(0), &c, {});
  for (const char* label : {"Durchfluss", "Teufe", "Wandstärke"})
    EXPECT_FALSE(Drew(c, QString::fromUtf8(label))) << label << ": " << c.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(Drew(c, QStringLiteral("Länge: ")));
}

// A parameter analysis whose last fit did not succeed prints its values as
// start values, not as a calculation result; one that was fitted (or never
// offered to a fit) prints them as the result.
TEST(ReportPages, AnalysisPageDoesNotPresentStartValuesAsAResult) {
  TReportFixture f;
  f.Trt.FillConstant(1, 10, 1);
  TAnalysis* a = f.Trt.Test->CreateAnalysis(atParams, QStringLiteral("Parameter"));
  TReportPages pages;
  for (bool unsuccessful : {false, true}) {
    a->FitUnsuccessful = unsuccessful;
    TRecordingCanvas c;
    pages.DrawAnalysisPage(&f.Project, a, &c, {});
    EXPECT_EQ(Drew(c, QStringLiteral("Berechnungsergebnis")), !unsuccessful);
    EXPECT_EQ(Drew(c, QStringLiteral("Automatische Anpassung nicht erfolgreich")), unsuccessful);
    EXPECT_TRUE(Drew(c, QStringLiteral("Wärmeleitfähigkeit: "))) << unsuccessful;
  }
}

// A heating power that is not a number or infinite leaves its line out; a
// finite one is given.
TEST(ReportPages, AnalysisPageGivesOnlyAFiniteHeatingPower) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    TPowerType PowerType;
    double Rate;
    double CasingLength;
    bool Given;
  } cases[] = {{ptSingleValue, 5000, 100, true}, {ptSingleValue, inf, 100, false},
               {ptDirectMean, nan, 100, false},  {ptDirectVar, -inf, 100, false},
               {ptTempMean, 5000, inf, false},   {ptTempVar, 5000, nan, false}};
  for (const auto& c : cases) {
    TReportFixture f;
    f.Trt.FillConstant(1, 10, 1, c.Rate);
    TBorehole* b = dynamic_cast<TBorehole*>(f.Trt.Test->TestBorehole());
    ASSERT_NE(b, nullptr);
    b->CasingLength = c.CasingLength;
    TAnalysis* a = f.Trt.Test->Analysis(0);
    a->PowerType = c.PowerType;
    TReportPages pages;
    TRecordingCanvas rc;
    pages.DrawAnalysisPage(&f.Project, a, &rc, {});
    EXPECT_EQ(Drew(rc, QStringLiteral("Heizleistung")), c.Given)
        << c.PowerType << " " << c.Rate << " " << c.CasingLength << ": "
        << pages.AnalysisHeader.PowerAverage.toStdString();
    EXPECT_FALSE(pages.AnalysisHeader.PowerAverage.contains(QStringLiteral("INF")));
  }
}

// The undisturbed ground temperature is written as every other number of the
// page: no thousands separator, halves rounded away from zero.
TEST(ReportPages, DataHeaderGroundTemperatureInTheReportsNumberFormat) {
  TLocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    double TempU;
    const char* Text;
  } cases[] = {{1234.56, "1234,6"}, {22.25, "22,3"}, {-12.25, "-12,3"}, {10, "10,0"}, {0.25, "0,25"}};
  for (const auto& c : cases) {
    TReportFixture f;
    f.Trt.FillConstant(1, 10, 1);
    f.Trt.Test->Temperature->TempU = c.TempU;
    f.Trt.Test->BuildAllDataMtx();
    TReportPages pages;
    TRecordingCanvas rc;
    pages.DrawDataPage(&f.Project, f.Trt.Test.get(), &rc, 1);
    EXPECT_TRUE(pages.DataHeader.StaticWaterlevel.endsWith(QStringLiteral(": %1 °C").arg(QString::fromUtf8(c.Text))))
        << c.TempU << ": " << pages.DataHeader.StaticWaterlevel.toStdString() << " in " << rc.Texts().join(QLatin1Char('|')).toStdString();
  }
}

// The test start and the analysis date are printed in the system's format, as
// numbers are, whatever the interface language (the C locale gives way to the
// interface language's), on the analysis page and on the data listing.
TEST(ReportPages, DatesArePrintedInTheSystemsFormat) {
  const struct {
    int Language;
    QLocale System;
    const char* Start;
    const char* Analysed;
  } cases[] = {
      {LanguageGerman, EnglishLocale(), "12/15/2026 6:30 AM", "11/3/2026"},
      {LanguageGerman, GermanLocale(), "15.12.2026 06:30", "03.11.2026"},
      {LanguageGerman, QLocale::c(), "15.12.2026 06:30", "03.11.2026"},
      {LanguageEnglish, GermanLocale(), "15.12.2026 06:30", "03.11.2026"},
      {LanguageEnglish, EnglishLocale(), "12/15/2026 6:30 AM", "11/3/2026"},
      {LanguageEnglish, QLocale::c(), "15/12/2026 06:30", "03/11/2026"},
  };
  for (const auto& c : cases) {
    const TLanguageGuard language(c.Language);
    const TLocaleGuard system(c.System);
    const std::string name = std::to_string(c.Language) + " on " + c.System.name().toStdString();
    TReportFixture f;
    f.Trt.FillConstant(1, 10, 1);
    f.Trt.Test->Date = EncodeDateTime(2026, 12, 15, 6, 30);
    TAnalysis* a = f.Trt.Test->Analysis(0);
    a->Date = EncodeDateTime(2026, 11, 3);
    f.Trt.Test->BuildAllDataMtx();
    TReportPages pages;
    TRecordingCanvas rc;
    pages.DrawAnalysisPage(&f.Project, a, &rc, {});
    EXPECT_EQ(pages.AnalysisHeader.Date.toStdString(), c.Start) << name;
    EXPECT_EQ(pages.AnalysisHeader.AnalysisDate.toStdString(), c.Analysed) << name;
    EXPECT_TRUE(Drew(rc, QString::fromUtf8(c.Analysed)))
        << name << ": " << rc.Texts().join(QLatin1Char('|')).toStdString();
    TRecordingCanvas dc;
    pages.DrawDataPage(&f.Project, f.Trt.Test.get(), &dc, 1);
    EXPECT_EQ(pages.DataHeader.Date.toStdString(), c.Start) << name;
    EXPECT_TRUE(Drew(dc, QString::fromUtf8(c.Start)))
        << name << ": " << dc.Texts().join(QLatin1Char('|')).toStdString();
  }
}

// A reading too long for its header cell is drawn whole, its value included.
TEST(ReportPages, HeaderCellsKeepTheirReadings) {
  TReportFixture f;
  f.Trt.FillConstant(1, 10, 1);
  f.Trt.Test->Temperature->TempU = 22.1;
  f.Trt.Test->BuildAllDataMtx();
  TReportPages pages;
  TRecordingCanvas c;
  pages.DrawDataPage(&f.Project, f.Trt.Test.get(), &c, 1);
  bool reading = false;
  for (const QString& t : c.Texts())
    if (t.startsWith(QStringLiteral("Temperatur des")) && t.endsWith(QStringLiteral(": 22.1 °C"))) reading = true;
  EXPECT_TRUE(reading) << c.Texts().join(QLatin1Char('|')).toStdString();
}

// A header text is cut only where its own cell cannot take it even in the
// smallest type: the cells of the second and third rows span two of the three
// columns.
TEST(ReportPages, HeaderTextsAreCutToTheirOwnCells) {
  const QString longName = QStringLiteral("Ingenieurbüro für Geothermie und Grundwasser Nord-Ost");
  const struct {
    const char* Cell;
    std::function<void(TReportFixture&)> Set;
    QString Text;  // as drawn when it fits
    bool Whole;
  } cases[] = {
      {"ground temperature, two columns", [](TReportFixture& f) { f.Trt.Test->Temperature->TempU = 22.1; },
       QStringLiteral("Temperatur des ungestörten Untergrundes: 22.1 °C"), true},
      {"performed by, two columns", [&](TReportFixture& f) { f.Trt.Test->PerformedBy = longName; },
       QStringLiteral("Durchgeführt von: ") + longName, true},
      {"borehole, one column", [&](TReportFixture& f) { f.Trt.Test->TestBorehole()->Name = longName; },
       QStringLiteral("Durchgeführt an: ") + longName, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cell);
    TReportFixture f;
    f.Trt.FillConstant(1, 10, 1);
    c.Set(f);
    f.Trt.Test->BuildAllDataMtx();
    TReportPages pages;
    TRecordingCanvas rc;
    pages.DrawDataPage(&f.Project, f.Trt.Test.get(), &rc, 1);
    const QStringList texts = rc.Texts();
    EXPECT_EQ(texts.contains(c.Text), c.Whole) << texts.join(QLatin1Char('|')).toStdString();
    if (!c.Whole) {
      bool cut = false;
      for (const QString& t : texts) cut = cut || (t.startsWith(c.Text.left(12)) && t.endsWith(QStringLiteral("...")));
      EXPECT_TRUE(cut) << texts.join(QLatin1Char('|')).toStdString();
    }
  }
}

// A small flow in m³/s keeps three significant digits on the analysis
// header and in the data listing, constant or measured.
TEST(ReportPages, SmallFlowsKeepThreeSignificantDigits) {
  for (const bool constant : {true, false}) {
    SCOPED_TRACE(constant ? "constant" : "measured");
    TReportFixture f;
    f.Trt.FillConstant(1, 10, 1, 5000, 0.0016666);
    if (!constant) {
      f.Trt.Test->Flow->Constant = false;
      for (int t = 0; t <= 10; ++t) f.Trt.Test->Flow->AddDatapoint(t, 0.0016666);
      f.Trt.Refresh();
    }
    f.Trt.Test->BuildAllDataMtx();
    TReportPages pages;
    TRecordingCanvas rc;
    pages.DrawAnalysisPage(&f.Project, f.Trt.Test->Analysis(0), &rc, {});
    EXPECT_TRUE(pages.AnalysisHeader.Discharge.contains(QStringLiteral("0.00167 m³/s")))
        << pages.AnalysisHeader.Discharge.toStdString();
    TRecordingCanvas data;
    pages.DrawDataPage(&f.Project, f.Trt.Test.get(), &data, 1);
    EXPECT_FALSE(Drew(data, QStringLiteral("0.0017 "))) << data.Texts().join(QLatin1Char('|')).toStdString();
    // The listing writes a value's digits after the point on their own.
    if (!constant) {
      EXPECT_TRUE(data.Texts().contains(QStringLiteral(".00167")));
    }
  }
}

// A user field moved onto the chart is drawn above the chart's white fill.
TEST(ReportPages, AUserFieldStandsAboveTheChart) {
  const TUserField saved = *TestField;
  TestField->Visible = true;
  TestField->DefaultPos = false;
  TestField->Caption = QStringLiteral("WWWW");
  TestField->X = 60;
  TestField->Y = 150;  // inside the chart, which begins some 10 cm down
  TReportFixture f;
  f.Trt.FillConstant(1, 10, 1);
  f.Trt.Test->StrUser = QStringLiteral("WWWWWWWW");
  TReportChart chart;
  chart.Height = 1300;
  chart.Draw = [](TCanvas* c) {
    c->SetBrushStyle(TBrushStyle::bsSolid);
    c->SetBrushColor(clWhite);
    c->FillRect({0, 0, 1800, 1300});
  };
  TReportPages pages;
  QImage img(2100, 2970, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    TQPainterCanvas canvas(&p, TDeviceMetrics::FromDpi(254, 254));
    pages.DrawAnalysisPage(&f.Project, f.Trt.Test->Analysis(0), &canvas, chart);
  }
  *TestField = saved;
  int dark = 0;
  for (int y = 1500; y < 1550; ++y)
    for (int x = 600; x < 900; ++x)
      if (qGray(img.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 100);
}

TEST(ReportPages, WellsPagesListTheWells) {
  TProject project;
  project.Wells->Add(new TBorehole());
  project.Wells->Item(0)->Name = QStringLiteral("EWS Süd");
  project.Wells->Item(0)->X = 12.5;
  TReportPages pages;
  TRecordingCanvas c;
  EXPECT_EQ(pages.DrawWellsPage(&project, &c, 1), 1);
  EXPECT_TRUE(Drew(c, QStringLiteral("EWS Süd")));
}

// A small sheet gives few rows on the later pages: the printed page count is
// the paging rule's for the rows each page holds.
TEST(ReportPrint, DataReportPageCountFollowsThePagingRule) {
  TReportFixture f;
  f.Trt.FillConstant(0, 39999, 1);
  f.Trt.Test->BuildAllDataMtx();
  ASSERT_EQ(f.Trt.Test->AllDataMtx().Rows(), 40000);
  QTemporaryDir dir;
  struct {
    QSizeF mm;
    int expectLaterRowsAtMost;
  } papers[] = {{{210, 297}, 80}, {{210, 120}, 20}};
  for (const auto& paper : papers) {
    const QString file = dir.filePath(QStringLiteral("data-%1.pdf").arg(paper.mm.height()));
    QPdfWriter pdf(file);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(paper.mm, QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    TReportPages pages;
    pages.Layout.Margin = {100, 50, 50, 50};
    const TReportJobResult r =
        PrintReports(pdf, pages, &f.Project, {{rkData, nullptr, f.Trt.Test.get(), QStringLiteral("Messungen")}}, {});
    ASSERT_TRUE(r.Started);
    EXPECT_TRUE(r.Failures.empty());
    // The rows per page from the table's row height: 40 units per row, the
    // column header and one text line off the height.
    const int th = pages.Layout.DrawTitleblock ? pages.PageHeader.Height : 0;
    const int height = pages.Layout.PaperHeight - 50 - 50 - th;
    TRecordingCanvas probe;
    pages.DataTable.Height = height - pages.DataHeader.Height;
    const int r1 = pages.DataTable.GetRows(&probe);
    pages.DataTable.Height = height;
    const int r2 = pages.DataTable.GetRows(&probe);
    EXPECT_LE(r2, paper.expectLaterRowsAtMost);
    const int expected = 1 + (40000 - r1 + r2 - 1) / r2;
    EXPECT_EQ(r.Pages, expected) << paper.mm.height();
    EXPECT_EQ(PdfPageCount(file), expected) << paper.mm.height();
  }
}

// The progress of a job counts its pages in order, from 0 once they are
// planned to the last, against the document's page count; an answer of false
// stops the job after the page it was told of, and no further page is drawn.
TEST(ReportPrint, ProgressCountsEveryPageAndCanStopTheJob) {
  TReportFixture f;
  f.Trt.FillConstant(0, 999, 1);
  f.Trt.Test->BuildAllDataMtx();
  const std::vector<TReportItem> items{{rkAnalysis, f.Trt.Test->Analysis(0), nullptr, QStringLiteral("Auswertung")},
                                       {rkData, nullptr, f.Trt.Test.get(), QStringLiteral("Messungen")}};
  for (const int stopAfter : {-1, 0, 3}) {
    SCOPED_TRACE(stopAfter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    TReportPages pages;
    std::vector<std::pair<int, int>> heard;
    const TReportJobResult r = PrintReports(pdf, pages, &f.Project, items, {}, [&](int done, int total) {
      heard.emplace_back(done, total);
      return done != stopAfter;
    });
    ASSERT_TRUE(r.Started);
    EXPECT_TRUE(r.Failures.empty());
    ASSERT_FALSE(heard.empty());
    const int total = heard.front().second;
    EXPECT_GT(total, 10);
    const int last = stopAfter < 0 ? total : stopAfter;
    std::vector<std::pair<int, int>> expected;
    for (int p = 0; p <= last; ++p) expected.emplace_back(p, total);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(r.Pages, stopAfter < 0 ? total : stopAfter);
    EXPECT_EQ(r.Cancelled, stopAfter >= 0);
  }
}

// A printer keeps the margins of its paper (a PDF printer 3.53 mm on every
// side); the pages still map from the paper's corner, so a word lands where it
// lands on a printer without margins.
TEST(ReportPrint, PagesMapFromThePapersCornerWhateverThePrinterMargins) {
  if (!QFileInfo::exists(QStringLiteral("/usr/bin/pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  TProject project;
  project.Wells->Add(new TBorehole());
  project.Wells->Item(0)->Name = QStringLiteral("Randsonde");
  QTemporaryDir dir;
  auto print = [&](const QString& AName, bool AKeepMargins) {
    const QString file = dir.filePath(AName);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!AKeepMargins) printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    TReportPages pages;
    const TReportJobResult r =
        PrintReports(printer, pages, &project, {{rkWells, nullptr, nullptr, QStringLiteral("Sonden")}}, {});
    EXPECT_TRUE(r.Started);
    EXPECT_EQ(r.Pages, 1);
    return PdfWordCorner(file, QStringLiteral("Randsonde"));
  };
  const QPointF bare = print(QStringLiteral("bare.pdf"), false);
  ASSERT_GE(bare.x(), 0);
  {
    QPrinter defaults(QPrinter::HighResolution);
    ASSERT_GT(defaults.pageLayout().margins(QPageLayout::Millimeter).left(), 3);
  }
  const QPointF kept = print(QStringLiteral("margins.pdf"), true);
  ASSERT_GE(kept.x(), 0);
  // 3.53 mm are 10 points; a tenth of a millimetre is within rounding.
  EXPECT_NEAR(kept.x(), bare.x(), 0.5);
  EXPECT_NEAR(kept.y(), bare.y(), 0.5);
}

// All reports of one command land in one file; a report that fails is named
// with its reason and the others still print.
TEST(ReportPrint, OneDocumentAndFailuresNamed) {
  TReportFixture f;
  f.Trt.FillConstant(1, 30, 1);
  TAnalysis* good = f.Trt.Test->Analysis(0);
  good->Name = QStringLiteral("Dokumentation");
  TAnalysis* bad = f.Trt.Test->CreateAnalysis(atParams, QStringLiteral("Parameter"));
  f.Trt.Test->BuildAllDataMtx();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("all.pdf"));
  QPdfWriter pdf(file);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  TReportPages pages;
  std::vector<TReportItem> items{{rkData, nullptr, f.Trt.Test.get(), QStringLiteral("Messungen")},
                                 {rkAnalysis, good, nullptr, good->Name},
                                 {rkAnalysis, bad, nullptr, bad->Name},
                                 {rkMap, nullptr, nullptr, QStringLiteral("Lageplan")}};
  std::vector<std::pair<int, int>> progress;
  const TReportJobResult r = PrintReports(
      pdf, pages, &f.Project, items,
      [&](TAnalysis* A) -> TReportChart {
        if (A == bad) throw EDwqError(QStringLiteral("Diagramm nicht lesbar"));
        return {};
      },
      [&](int done, int total) {
        progress.emplace_back(done, total);
        return true;
      });
  ASSERT_TRUE(r.Started);
  ASSERT_EQ(r.Failures.size(), 1u);
  EXPECT_EQ(r.Failures[0].Report, QStringLiteral("Parameter"));
  EXPECT_EQ(r.Failures[0].Reason, QStringLiteral("Diagramm nicht lesbar"));
  EXPECT_TRUE(ReportFailureText(r.Failures).contains(QStringLiteral("Parameter: Diagramm nicht lesbar")));
  EXPECT_EQ(r.Pages, 3);
  EXPECT_EQ(PdfPageCount(file), 3);
  // Pages done of the document's pages; the failed report's page drops out.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 3}, {3, 3}}));
}

namespace {
// The text of page APage of a PDF as pdftotext reads it.
QString PdfPageText(const QString& AFile, int APage) {
  QProcess p;
  const QString page = QString::number(APage);
  p.start(QStringLiteral("/usr/bin/pdftotext"), {"-f", page, "-l", page, AFile, "-"});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

// Several reports in one document: the listings number their pages among all
// pages of the document, also when a report before them could not be printed;
// the preview afterwards counts a listing's own pages again.
TEST(ReportPrint, ListingsNumberTheirPagesInTheWholeDocument) {
  if (!QFileInfo::exists(QStringLiteral("/usr/bin/pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  const int language = Language();
  SetLanguage(LanguageGerman);
  TReportFixture f;
  f.Trt.FillConstant(1, 199, 1);
  TAnalysis* good = f.Trt.Test->Analysis(0);
  good->Name = QStringLiteral("Dokumentation");
  TAnalysis* bad = f.Trt.Test->CreateAnalysis(atParams, QStringLiteral("Parameter"));
  f.Project.Wells->Add(new TBorehole());
  f.Project.Wells->Item(f.Project.Wells->Count() - 1)->Name = QStringLiteral("EWS Ost");
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("all.pdf"));
  TReportPages pages;
  int dataPages = 0;
  {
    QPdfWriter pdf(file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    const std::vector<TReportItem> items{{rkAnalysis, good, nullptr, good->Name},
                                         {rkAnalysis, bad, nullptr, bad->Name},
                                         {rkData, nullptr, f.Trt.Test.get(), QStringLiteral("Messungen")},
                                         {rkWells, nullptr, nullptr, QStringLiteral("Sonden")}};
    const TReportJobResult r = PrintReports(pdf, pages, &f.Project, items, [&](TAnalysis* A) -> TReportChart {
      if (A == bad) throw EDwqError(QStringLiteral("Diagramm nicht lesbar"));
      return {};
    });
    ASSERT_TRUE(r.Started);
    ASSERT_EQ(r.Failures.size(), 1u);
    dataPages = r.Pages - 2;
    ASSERT_GE(dataPages, 2) << "the listing must span pages";
  }
  const int total = dataPages + 2;
  ASSERT_EQ(PdfPageCount(file), total);
  static const QRegularExpression number(QStringLiteral("S\\. (\\d+) v\\. (\\d+)"));
  EXPECT_FALSE(number.match(PdfPageText(file, 1)).hasMatch()) << "an analysis page carries no page number";
  for (int page = 2; page <= total; ++page) {
    const QRegularExpressionMatch m = number.match(PdfPageText(file, page));
    ASSERT_TRUE(m.hasMatch()) << page;
    EXPECT_EQ(m.captured(1).toInt(), page);
    EXPECT_EQ(m.captured(2).toInt(), total) << page;
  }
  TRecordingCanvas preview;
  const int own = pages.DrawDataPage(&f.Project, f.Trt.Test.get(), &preview, 2);
  EXPECT_TRUE(Drew(preview, QStringLiteral("S. 2 v. %1").arg(own)));
  SetLanguage(language);
}

// The printed site plan shows every borehole whole: a plan that cuts or
// misses one is scaled to them before printing (with room for long names),
// one that shows all of them whole is printed as placed. Checked on the
// rendered page, one pixel a page unit: each symbol's fill is there on all
// four sides of its centre and its cross hairs end inside the plan.
TEST(ReportPages, PrintedSitePlanShowsItsBoreholesWhole) {
  const struct {
    const char* Name;
    double X0, Y0;
    int Scale;
    std::vector<TWellPlace> Wells;
    bool Kept;
  } cases[] = {
      {"a new plan: one on its corner, one beside it", 0, 0, 1000, {{"Sonde 1", 0, 0}, {"Sonde 2", 10, 5}}, false},
      {"far from the plan", 0, 0, 1000, {{"B1", 1000, 2000}, {"B2", 1030, 2040}}, false},
      {"one on the right edge", 0, 0, 1000, {{"B1", 50, 50}, {"B2", 180, 50}}, false},
      {"one half off the bottom", 0, 0, 1000, {{"B1", 50, 0.5}}, false},
      {"a name past the right edge", 0, 0, 1000, {{"B1", 10, 10}, {"Erdwärmesonde Nord", 170, 20}}, false},
      {"long names close together", 0, 0, 1000,
       {{"Erdwärmesonde mit sehr langem Namen 1", 0, 0}, {"Erdwärmesonde mit sehr langem Namen 2", 0.5, 0.2}}, false},
      {"placed around its boreholes", -10, -10, 1000, {{"Sonde 1", 0, 0}, {"Sonde 2", 10, 5}}, true},
      {"placed at 1:500", 100, 200, 500, {{"B1", 110, 210}, {"B2", 150, 300}}, true},
  };
  constexpr TColor kFill = 0x00FF00;  // a green nothing else on the page has
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProject p;
    p.MapWidthAuto = p.MapHeightAuto = false;
    p.MapWidth = 1800;
    p.MapHeight = 2200;
    p.MapXOrigin = c.X0;
    p.MapYOrigin = c.Y0;
    p.MapScale = c.Scale;
    p.MapSymbolColor = kFill;
    PlaceWells(p, c.Wells);
    EXPECT_EQ(FitSitePlanToBoreholes(p), !c.Kept);
    if (c.Kept) {
      EXPECT_EQ(p.MapXOrigin, c.X0);
      EXPECT_EQ(p.MapYOrigin, c.Y0);
      EXPECT_EQ(p.MapScale, c.Scale);
    }
    EXPECT_TRUE(SitePlanShowsEveryBoreholeWhole(p));

    TReportPages pages;
    QImage img(pages.Layout.PaperWidth, pages.Layout.PaperHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter painter(&img);
      TQPainterCanvas canvas(&painter);
      pages.DrawMapPage(&p, &canvas);
    }
    const int left = pages.Layout.Margin.Left;
    const int bottom = pages.Layout.Margin.Top + pages.PageHeader.Height + pages.MapHeader.Height + p.MapHeight;
    const QRect plan(left, bottom - p.MapHeight, p.MapWidth, p.MapHeight);
    const auto onPage = [&](int x, int y) { return QPoint(left + x, bottom - y); };
    const TSitePlanFrame frame(p);
    const int s = p.MapSymbolSize;
    for (const TWellPlace& w : c.Wells) {
      SCOPED_TRACE(w.Name);
      TPoint b;
      if (!frame.SymbolPoint(w.X, w.Y, b)) {
        ADD_FAILURE() << "not on the plan";
        continue;
      }
      for (const auto& [dx, dy] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
        const QPoint fill = onPage(b.X + dx * s / 2, b.Y + dy * s / 2);
        if (!plan.contains(fill)) {
          ADD_FAILURE() << "cut at " << fill.x() << " " << fill.y();
          continue;
        }
        EXPECT_EQ(img.pixelColor(fill), ColorToQColor(kFill)) << fill.x() << " " << fill.y();
      }
      for (const QPoint& end : {onPage(b.X - s - 10, b.Y), onPage(b.X + s + 10, b.Y), onPage(b.X, b.Y - s - 10),
                                onPage(b.X, b.Y + s + 10)})
        EXPECT_TRUE(plan.contains(end)) << end.x() << " " << end.y();
    }
  }
}
