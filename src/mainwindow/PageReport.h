#pragma once
// The report page ("Ausdrucke"): the check tree of the active test's reports,
// the print preview of the selected one page by page at a chosen zoom, and the
// user fields dragged to a new place on the page. The page is drawn once per
// change of report, page, zoom, paper or settings into a picture; painting
// only shows that picture, and a drag draws its frame over it.
#include "graphics/ReportPreview.h"
#include "graphics/ReportPrint.h"
#include "mainwindow/MainPage.h"

#include <QImage>
#include <map>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMainPrint;
class TUserField;
class TPageReport;

// The paint box of the preview: it shows the drawn page and passes the mouse
// on to the page.
class TReportPreviewBox : public QWidget {
public:
  explicit TReportPreviewBox(TPageReport* APage);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  TPageReport* FPage;
};

class TPageReport : public TMainPage {
public:
  TPageReport(TFormMain* AMain, TMainPrint* APrint, QWidget* parent = nullptr);
  ~TPageReport() override;

  void PageShown() override { InitReportPage(); }
  void Retranslate() override;
  void RefreshPage() override { InitReportPage(); }
  // The ticks of the tree are kept while a project is open; they go with it.
  void ProjectReplaced() override;
  // A report of a deleted test or analysis keeps no tick for what takes its
  // place.
  void ObjectDeleted(const void* AObject) override;

  // Rebuilds the tree for the active test and shows the report shown last
  // (or the measurements), each report ticked as it was the last time the
  // tree showed it (the measurements and the analyses at first, the site plan
  // and the boreholes not).
  void InitReportPage();
  // The checked reports in tree order.
  std::vector<TReportItem> CheckedReports() const;
  // The report of the selected node; false for none (the "Auswertungen" node).
  bool SelectedReport(TReportItem& AItem) const;

  // ---- preview
  TPreviewGeometry Geometry() const;
  // Screen metrics for tests (the physical size of a screen is not always known).
  void SetScreenMetrics(std::optional<TDeviceMetrics> AMetrics);
  // Zoom items: "200 %" ... "25 %", "ganze Seite", "Seitenbreite".
  void ReportZoomChange();
  void BtnZoomPageClick();
  void BtnZoomPageWidthClick();
  void BtnNextPageClick();
  void BtnPrevPageClick();
  void ReportTreeChange();
  // Draws the shown page afresh (report, page, zoom, paper or settings changed).
  void InvalidatePage();
  const QImage& PageImage() const { return FPageImage; }
  int PageRenders() const { return FPageRenders; }

  int CurrentPage = 1;
  int PagesCount = 1;
  int fRatio = 100;
  bool fViewFullPage = true;
  bool fViewPageWidth = false;

  // ---- user fields (page units, 0.1 mm)
  QString UserFieldText(const TUserField* AField) const;
  // The field's rectangle on the shown page; empty when hidden or at its
  // default place.
  TRect FieldRect(const TUserField* AField) const;
  TUserField* HitTestUserFields(const TPoint& APagePoint);
  TUserField* SelectedUserField() const;
  // Mouse on the preview, in preview pixels from the paper's corner.
  void PreviewMouseMove(const TPoint& APixel);
  void PreviewMouseDown(const TPoint& APixel);
  void PreviewMouseUp(const TPoint& APixel);
  bool DraggingField() const { return FDragging; }
  const TRect& DraggingRect() const { return FDraggingRect; }
  // Preview pixels repainted since the last call (for tests: a drag repaints
  // only the frame's surroundings).
  QRect TakeRepaintedArea();

  QTreeWidget* ReportTree = nullptr;
  QLabel* LabelPrinter = nullptr;
  QScrollArea* ScrollBoxReport = nullptr;
  TReportPreviewBox* PBReport = nullptr;
  QToolButton *BtnZoomPage = nullptr, *BtnZoomPageWidth = nullptr, *BtnPrevPage = nullptr, *BtnNextPage = nullptr;
  QComboBox* ReportZoom = nullptr;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  friend class TReportPreviewBox;
  void BuildUi();
  // What the shown report needs before it is drawn: the chart of an analysis.
  void PrepareSelected();
  void RenderPage();
  void PaintPreview(QPainter& APainter, const QRect& AArea);
  void RepaintPageRect(const TRect& APage);
  const TStreamFont& FieldFont() const;

  TMainPrint* FPrint;
  std::optional<TDeviceMetrics> FScreenMetrics;
  QImage FPageImage;
  int FPageRenders = 0;
  TReportChart FChart;
  // The report shown last, to select it again.
  TReportKind FLastKind = rkData;
  const void* FLastObject = nullptr;
  bool FFilling = false;
  // The ticks of the reports the tree has shown, by kind and object.
  void RememberChecks();
  std::map<std::pair<int, const void*>, bool> FChecks;
  TUserField* FDraggedUserField = nullptr;
  bool FDragging = false;
  TPoint FDraggingSource;
  TRect FDraggingSourceRect, FDraggingRect;
  QRect FRepainted;
};
