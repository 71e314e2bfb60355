#pragma once
// The printed report pages: the page of one analysis, the paged listing of a
// test's measured data, the site-plan page and the listing of the project's
// wells. Every page is drawn in 0.1 mm from the paper's top-left corner on the
// canvas it is given (preview, printer, PDF), so one layout serves all of them.
// Drawing reads the project and never changes it: what a page needs that takes
// computing (result matrices, the all-data matrix, the chart's layout) is
// prepared by the caller before it paints.
#include "graphics/ReportHeader.h"
#include "graphics/ReportTables.h"

#include <QString>
#include <functional>

class TAnalysis;
class TDWQ;
class TProject;

// Paper, margins and switches of the pages, all in 0.1 mm.
struct TReportLayout {
  int PaperWidth = 2100;
  int PaperHeight = 2970;
  // The margins' widths: Left, Top, Right and Bottom.
  TRect Margin{200, 150, 100, 150};
  bool DrawTitleblock = true;
  bool DrawFrame = true;
  // Number formats of times (heating period of the data pages) and powers.
  QString TimeFormat = QStringLiteral("0.####");
  QString PowerFormat = QStringLiteral("0.####");
  // The paper given with the margins and switches of the settings.
  static TReportLayout FromSettings(int APaperWidth, int APaperHeight);
  int PrintWidth() const { return PaperWidth - Margin.Left - Margin.Right; }
};

// The analysis chart as the page places it: its size (automatic sizes already
// resolved), its left margin, and a drawing in the chart's own coordinates
// (0.1 mm from its top-left corner). Without Draw the chart's place stays empty.
struct TReportChart {
  int Width = 0;
  int Height = 1300;
  int MarginLeft = 0;
  std::function<void(TCanvas*)> Draw;
};

// How N rows of a listing fall onto pages: the first page holds r1 rows,
// every later page r2. Counts below 1 are taken as 1, so that a page always
// advances (small paper, large fonts).
struct TRowPaging {
  int Rows = 0;
  int FirstPageRows = 1;
  int LaterPageRows = 1;
  TRowPaging() = default;
  TRowPaging(int N, int r1, int r2);
  int Pages() const;
  // Rows of a page (1-based); an empty range (First > Last) beyond the data.
  int FirstRow(int APage) const;
  int LastRow(int APage) const;
};

class TReportPages {
public:
  TReportPages();

  TReportLayout Layout;
  TPageHeader PageHeader;
  TDataHeader DataHeader;
  TDataTable DataTable;
  TAnalysisHeader AnalysisHeader;
  TMapHeader MapHeader;
  TWellsTable WellsTable;

  // Where the listings' pages stand in the printed document, for their page
  // numbers: page p of a listing is page PagesBefore + p of DocumentPages.
  // With DocumentPages 0 a listing counts its own pages (the preview, or a
  // listing printed alone).
  struct TDocumentPages {
    int PagesBefore = 0;
    int DocumentPages = 0;
  };
  TDocumentPages Document;

  // Every page kind shows a title; depth-profile analyses have their own.
  static QString AnalysisTitle(const TAnalysis* A);

  // Title block, analysis header, chart, result block, borehole lines and
  // comment of A.
  void DrawAnalysisPage(const TProject* AProject, TAnalysis* A, TCanvas* ACanvas, const TReportChart& AChart);

  // The measured-data listing of ATest's all-data matrix (built beforehand):
  // how its rows fall onto pages on this canvas, and one page of it. Returns
  // the page count.
  TRowPaging DataPaging(const TProject* AProject, TDWQ* ATest, TCanvas* ACanvas);
  int DrawDataPage(const TProject* AProject, TDWQ* ATest, TCanvas* ACanvas, int APage);

  // The site plan: title block, map header, the project's map with its Y axis
  // up in the map area, and the wells below it where they fit. MapWithWells is
  // not consulted and stays as the user set it.
  void DrawMapPage(TProject* AProject, TCanvas* ACanvas);

  // The wells of the project as a table, paged.
  TRowPaging WellsPaging(const TProject* AProject, TCanvas* ACanvas);
  int DrawWellsPage(const TProject* AProject, TCanvas* ACanvas, int APage);

  // The frame around the printable area when the settings ask for it.
  void DrawPageFrame(TCanvas* ACanvas) const;

  // How often a data or wells report has been paged (each paging lays out the
  // header and columns and measures the rows).
  int Pagings() const { return FPagings; }

private:
  int FPagings = 0;

  void SetTitleBlock(const TProject* AProject, const QString& ATitle, const QString& AEnclosure);
  // Top of the first block below the title block (or the top margin without it).
  int BelowTitle() const;
  // Draws the title block of page APage of a listing of APages pages, with
  // its page number in the document.
  void DrawListingTitle(TCanvas* ACanvas, int APage, int APages);
  void DrawBoreholeBlock(TAnalysis* A, TCanvas* ACanvas, bool ADepthProfile, int AChartMarginLeft);
  void FillDataHeader(const TProject* AProject, TDWQ* ATest);
  void FillDataColumns(TDWQ* ATest);
  void FillWellsTable(const TProject* AProject);
  int WellsRowsPerPage(TCanvas* ACanvas, int AHeight);
};
