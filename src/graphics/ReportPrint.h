#pragma once
// Printing of report pages: the chosen reports one after the other into one
// document on a paged device (a printer, a PDF printer or a PDF writer). A
// report that fails does not stop the others; the failures come back with the
// report's name and the reason, for the caller to show at the end.
#include "graphics/ReportPages.h"

#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class TAnalysis;
class TDWQ;
class TProject;

enum TReportKind { rkAnalysis, rkData, rkMap, rkWells };

struct TReportItem {
  TReportKind Kind = rkAnalysis;
  TAnalysis* Analysis = nullptr;  // rkAnalysis
  TDWQ* Test = nullptr;           // rkData
  QString Caption;                // names the report in a failure
};

struct TReportFailure {
  QString Report;
  QString Reason;
};

struct TReportJobResult {
  bool Started = false;  // false: the device could not be opened (no printer)
  int Pages = 0;
  // The job was stopped through its progress before its end; what it drew is
  // no document (a printer's job is aborted).
  bool Cancelled = false;
  std::vector<TReportFailure> Failures;
};

// Told how many pages of a document are done and how many it will have; false
// stops the job.
using TPrintProgress = std::function<bool(int APagesDone, int APagesTotal)>;

// Makes the analysis chart ready for A (outside any painting) and says how the
// page places and draws it.
using TReportChartSource = std::function<TReportChart(TAnalysis* A)>;

// The mapping of a paged device in 0.1 mm from the paper's corner: its full
// page is painted (no margin offset).
TMapping PagedDeviceMapping(const QPagedPaintDevice& ADevice, int APaperWidth, int APaperHeight);

// Draws AItems in order into one document on ADevice. The device's page layout
// gives the paper; the pages use APages' layout switches and margins (its paper
// size is set from the device). The device paints its full page while the
// reports are drawn, whatever margins it keeps; its page layout is as it was
// afterwards. The listings number their pages among all pages of the
// document ("S. 4 v. 6"). AProgress (may be empty) hears once the pages are
// planned (0 done) and after every page; the total shrinks by the pages of a
// report that fails. When it answers false no further page is drawn, a
// printer's job is aborted and the result is Cancelled.
TReportJobResult PrintReports(QPagedPaintDevice& ADevice, TReportPages& APages, TProject* AProject,
                              const std::vector<TReportItem>& AItems, const TReportChartSource& AChart,
                              const TPrintProgress& AProgress = {});

// "Bericht: Grund" lines of the failures, one a line.
QString ReportFailureText(const std::vector<TReportFailure>& AFailures);
