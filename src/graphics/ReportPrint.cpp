#include "graphics/ReportPrint.h"

#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "platform/core/Errors.h"
#include "platform/core/QPainterCanvas.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>
#include <memory>

TMapping PagedDeviceMapping(const QPagedPaintDevice& ADevice, int APaperWidth, int APaperHeight) {
  TMapping m;
  m.WindowExt = {APaperWidth, APaperHeight};
  const double dpiX = ADevice.logicalDpiX() > 0 ? ADevice.logicalDpiX() : 300;
  const double dpiY = ADevice.logicalDpiY() > 0 ? ADevice.logicalDpiY() : 300;
  m.ViewportExt = {RoundCoord(APaperWidth * dpiX / 254.0), RoundCoord(APaperHeight * dpiY / 254.0)};
  return m;
}

namespace {
// Draws every page of one report; the first page goes onto the page the
// device stands on.
int DrawReport(const TReportItem& AItem, TReportPages& APages, TProject* AProject, TCanvas* ACanvas,
               const TReportChartSource& AChart, const std::function<bool()>& ANewPage) {
  switch (AItem.Kind) {
    case rkAnalysis: {
      if (!AItem.Analysis) throw EDwqError(InterfaceText("Die Auswertung fehlt.", "The analysis is missing."));
      const TReportChart chart = AChart ? AChart(AItem.Analysis) : TReportChart{};
      if (!ANewPage()) throw EDwqError(InterfaceText("Keine neue Seite möglich.", "No new page possible."));
      APages.DrawAnalysisPage(AProject, AItem.Analysis, ACanvas, chart);
      return 1;
    }
    case rkData: {
      if (!AItem.Test) throw EDwqError(InterfaceText("Der Versuch fehlt.", "The test is missing."));
      AItem.Test->BuildAllDataMtx();
      const int pages = APages.DataPaging(AProject, AItem.Test, ACanvas).Pages();
      for (int p = 1; p <= pages; ++p) {
        if (!ANewPage()) throw EDwqError(InterfaceText("Keine neue Seite möglich.", "No new page possible."));
        APages.DrawDataPage(AProject, AItem.Test, ACanvas, p);
      }
      return pages;
    }
    case rkMap:
      if (!ANewPage()) throw EDwqError(InterfaceText("Keine neue Seite möglich.", "No new page possible."));
      APages.DrawMapPage(AProject, ACanvas);
      return 1;
    case rkWells: {
      const int pages = APages.WellsPaging(AProject, ACanvas).Pages();
      for (int p = 1; p <= pages; ++p) {
        if (!ANewPage()) throw EDwqError(InterfaceText("Keine neue Seite möglich.", "No new page possible."));
        APages.DrawWellsPage(AProject, ACanvas, p);
      }
      return pages;
    }
  }
  return 0;
}
}  // namespace

TReportJobResult PrintReports(QPagedPaintDevice& ADevice, TReportPages& APages, TProject* AProject,
                              const std::vector<TReportItem>& AItems, const TReportChartSource& AChart,
                              const std::function<void(int, int)>& AProgress) {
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
    bool blank = true;  // the device's first page is still empty
    auto newPage = [&]() -> bool {
      if (blank) {
        blank = false;
        return true;
      }
      if (!ADevice.newPage()) return false;
      // A new page starts with the painter's state as it was.
      canvas->SetMapping(mapping);
      return true;
    };
    int done = 0;
    for (const TReportItem& item : AItems) {
      try {
        result.Pages += DrawReport(item, APages, AProject, canvas.get(), AChart, newPage);
      } catch (const EDwqError& e) {
        result.Failures.push_back({item.Caption, e.Message()});
      } catch (const std::exception& e) {
        result.Failures.push_back({item.Caption, QString::fromLocal8Bit(e.what())});
      }
      canvas->SetMapping(mapping);
      if (AProgress) AProgress(++done, static_cast<int>(AItems.size()));
    }
  }
  painter.end();
  return result;
}

QString ReportFailureText(const std::vector<TReportFailure>& AFailures) {
  QStringList lines;
  for (const TReportFailure& f : AFailures) lines << f.Report + QStringLiteral(": ") + f.Reason;
  return lines.join(QLatin1Char('\n'));
}
