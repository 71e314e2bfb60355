#include "graphics/ReportPrint.h"

#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "platform/core/Errors.h"
#include "platform/core/QPainterCanvas.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

TMapping PagedDeviceMapping(const QPagedPaintDevice& ADevice, int APaperWidth, int APaperHeight) {
  TMapping m;
  m.WindowExt = {APaperWidth, APaperHeight};
  const double dpiX = ADevice.logicalDpiX() > 0 ? ADevice.logicalDpiX() : 300;
  const double dpiY = ADevice.logicalDpiY() > 0 ? ADevice.logicalDpiY() : 300;
  m.ViewportExt = {RoundCoord(APaperWidth * dpiX / 254.0), RoundCoord(APaperHeight * dpiY / 254.0)};
  return m;
}

namespace {
// Thrown out of a report's drawing when the job is stopped; no failure of
// the report.
struct TPrintCancelled {};

EDwqError NoNewPage() { return EDwqError(InterfaceText("Keine neue Seite möglich.", "No new page possible.")); }

// The pages one report will print on this canvas; prepares what its paging
// needs (a listing's all-data matrix). Throws what would stop the report.
int PlannedPages(const TReportItem& AItem, TReportPages& APages, TProject* AProject, TCanvas* ACanvas) {
  switch (AItem.Kind) {
    case rkAnalysis:
      if (!AItem.Analysis) throw EDwqError(InterfaceText("Die Auswertung fehlt.", "The analysis is missing."));
      return 1;
    case rkData:
      if (!AItem.Test) throw EDwqError(InterfaceText("Der Versuch fehlt.", "The test is missing."));
      AItem.Test->BuildAllDataMtx();
      return APages.DataPaging(AProject, AItem.Test, ACanvas).Pages();
    case rkMap: return 1;
    case rkWells: return APages.WellsPaging(AProject, ACanvas).Pages();
  }
  return 0;
}

// Draws every page of one planned report; the first page goes onto the page
// the device stands on.
void DrawReport(const TReportItem& AItem, int APlanned, TReportPages& APages, TProject* AProject, TCanvas* ACanvas,
                const TReportChartSource& AChart, const std::function<bool()>& ANewPage) {
  switch (AItem.Kind) {
    case rkAnalysis: {
      const TReportChart chart = AChart ? AChart(AItem.Analysis) : TReportChart{};
      if (!ANewPage()) throw NoNewPage();
      APages.DrawAnalysisPage(AProject, AItem.Analysis, ACanvas, chart);
      return;
    }
    case rkData:
      for (int p = 1; p <= APlanned; ++p) {
        if (!ANewPage()) throw NoNewPage();
        APages.DrawDataPage(AProject, AItem.Test, ACanvas, p);
      }
      return;
    case rkMap:
      if (!ANewPage()) throw NoNewPage();
      APages.DrawMapPage(AProject, ACanvas);
      return;
    case rkWells:
      for (int p = 1; p <= APlanned; ++p) {
        if (!ANewPage()) throw NoNewPage();
        APages.DrawWellsPage(AProject, ACanvas, p);
      }
      return;
  }
}

// Runs AWork; what it throws becomes a failure of AItem.
template <class TWork>
bool Attempt(const TReportItem& AItem, std::vector<TReportFailure>& AFailures, TWork&& AWork) {
  try {
    AWork();
    return true;
  } catch (const EDwqError& e) {
    AFailures.push_back({AItem.Caption, e.Message()});
  } catch (const std::exception& e) {
    AFailures.push_back({AItem.Caption, QString::fromLocal8Bit(e.what())});
  }
  return false;
}
}  // namespace

TReportJobResult PrintReports(QPagedPaintDevice& ADevice, TReportPages& APages, TProject* AProject,
                              const std::vector<TReportItem>& AItems, const TReportChartSource& AChart,
                              const TPrintProgress& AProgress) {
  TReportJobResult result;
  const QSizeF paper = ADevice.pageLayout().fullRect(QPageLayout::Millimeter).size();
  APages.Layout.PaperWidth = static_cast<int>(std::lround(paper.width() * 10));
  APages.Layout.PaperHeight = static_cast<int>(std::lround(paper.height() * 10));
  // The pages are laid out on the whole paper: the device's (0, 0) must be
  // the paper's corner, not the corner of its printable area, or every page
  // lands shifted by the margins and is cut at the right and bottom.
  const QPageLayout given = ADevice.pageLayout();
  if (given.mode() != QPageLayout::FullPageMode) {
    QPageLayout full = given;
    full.setMode(QPageLayout::FullPageMode);
    ADevice.setPageLayout(full);
  }
  struct TLayoutRestore {
    QPagedPaintDevice& Device;
    const QPageLayout& Layout;
    ~TLayoutRestore() {
      if (Device.pageLayout().mode() != Layout.mode()) Device.setPageLayout(Layout);
    }
  } restoreLayout{ADevice, given};
  QPainter painter;
  if (!painter.begin(&ADevice)) return result;
  result.Started = true;
  {
    const TMapping mapping = PagedDeviceMapping(ADevice, APages.Layout.PaperWidth, APages.Layout.PaperHeight);
    const TDeviceMetrics metrics = TDeviceMetrics::FromDpi(ADevice.logicalDpiX(), ADevice.logicalDpiY());
    auto canvas = std::make_unique<TQPainterCanvas>(&painter, metrics);
    canvas->SetMapping(mapping);
    // Tells how far the job is; false when it is to stop.
    auto goOn = [&]() {
      if (!result.Cancelled && AProgress && !AProgress(result.Pages, APages.Document.DocumentPages))
        result.Cancelled = true;
      return !result.Cancelled;
    };
    auto newPage = [&]() -> bool {
      // The device's first page is there from the start.
      if (result.Pages > 0) {
        // The page before is done.
        if (!goOn()) throw TPrintCancelled();
        if (!ADevice.newPage()) return false;
        // A new page starts with the painter's state as it was.
        canvas->SetMapping(mapping);
      }
      ++result.Pages;
      return true;
    };
    // The pages of every report first: a listing's page numbers count the
    // whole document. A report that cannot even be planned fails here.
    std::vector<int> planned(AItems.size(), 0);
    std::vector<std::optional<TReportFailure>> refused(AItems.size());
    for (size_t i = 0; i < AItems.size(); ++i) {
      std::vector<TReportFailure> failure;
      if (!Attempt(AItems[i], failure, [&] { planned[i] = PlannedPages(AItems[i], APages, AProject, canvas.get()); }))
        refused[i] = failure.front();
      canvas->SetMapping(mapping);
    }
    struct TNumberingRestore {
      TReportPages& Pages;
      ~TNumberingRestore() { Pages.Document = {}; }
    } restoreNumbering{APages};
    APages.Document.DocumentPages = std::accumulate(planned.begin(), planned.end(), 0);
    try {
      if (!goOn()) throw TPrintCancelled();
      for (size_t i = 0; i < AItems.size(); ++i) {
        const TReportItem& item = AItems[i];
        const int before = result.Pages;
        APages.Document.PagesBefore = before;
        if (refused[i])
          result.Failures.push_back(*refused[i]);
        else if (!Attempt(item, result.Failures,
                          [&] { DrawReport(item, planned[i], APages, AProject, canvas.get(), AChart, newPage); }))
          // The later pages count without what this report did not print.
          APages.Document.DocumentPages -= planned[i] - (result.Pages - before);
        canvas->SetMapping(mapping);
      }
      // The last page is done.
      if (result.Pages > 0) goOn();
    } catch (const TPrintCancelled&) {
    }
  }
  // A stopped job puts no part of its document onto paper.
  if (result.Cancelled)
    if (auto* printer = dynamic_cast<QPrinter*>(&ADevice)) printer->abort();
  painter.end();
  return result;
}

QString ReportFailureText(const std::vector<TReportFailure>& AFailures) {
  QStringList lines;
  for (const TReportFailure& f : AFailures) lines << f.Report + QStringLiteral(": ") + f.Reason;
  return lines.join(QLatin1Char('\n'));
}
