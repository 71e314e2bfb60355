#pragma once
// The site plan page ("Lageplan"): the project's plan of boreholes at a zoom of
// the user's choice, the tests whose boreholes it shows, the inspector of the
// plan's scale, origin, size, symbols and font, the background picture,
// re-scaling to the boreholes, and saving the plan as a bitmap, a PNG file or
// shapefiles, and the contour grid as text. The plan itself is drawn, saved
// and exported by the project, which also reports what failed.
#include "mainwindow/MainPage.h"
#include "mainwindow/SiteplanGeometry.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRubberBand;
class QScrollArea;
class QToolButton;
class TPrintInfo;
class TProject;
class TPropertyBar;
class TPropertyItem;
class TPropertyPanel;
class TPageSiteplan;

// The plan's paint box: it paints through the page and hands its mouse on.
class TMapPaintBox : public QWidget {
public:
  explicit TMapPaintBox(TPageSiteplan* APage, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  TPageSiteplan* FPage;
};

// Where the page's file dialogs go; tests answer them.
struct TSiteplanDialogs {
  // The picture to load, or an empty text.
  std::function<QString(QWidget*)> OpenPicture;
  // The name to save the plan under, or an empty text; AFilterIndex is the
  // chosen filter, counting from 1 as the filter list does.
  std::function<QString(QWidget*, int& AFilterIndex)> SaveMap;
  // The text file of the contour grid, or an empty text.
  std::function<QString(QWidget*)> SaveGrid;
};

class TPageSiteplan : public TMainPage {
public:
  explicit TPageSiteplan(TFormMain* AMain, QWidget* parent = nullptr);
  ~TPageSiteplan() override;

  // Inspector items by tag.
  enum TMapItem {
    miScale = 1,
    miXMin = 2,
    miYMin = 3,
    miShowImage = 4,
    miFont = 5,
    miDeleteBackground = 6,
    miSymbolSize = 7,
    miSymbolColor = 8,
    miWidth = 9,
    miHeight = 10,
    miGeoreference = 11,
    miContours = 12,
    miDataSeries = 13,
    miContourSettings = 14,
    miXMax = 15,
    miYMax = 16,
    miColors = 17,
    miAxisLabels = 18,
  };

  void PageShown() override;
  void Retranslate() override;
  // "Aktualisieren": the whole plan fits the window.
  void RefreshPage() override;

  void FillMapInspector();
  void InspectorBarMapEditStop(TPropertyItem* AItem);
  void InspectorBarMapButtonClick(int ATag);
  void DoDrawMap();
  void CLBTestsInMapClickCheck(int ARow);
  void FileImportMapImageExecute();
  void BtnMapClearImageClick();
  void BtnMapRescaleClick();
  void BtnMapZoomOutClick();
  void ActionSaveMapExecute();
  void ExportGridExecute();
  // Saves the plan under AFilename as the chosen filter (counting from 1)
  // asks; a name ending in .bmp or .png is that picture whatever the filter,
  // a name without the filter's suffix gets it. Returns the file written (for
  // shapefiles the .shp), or an empty text after the failure was reported.
  QString SaveMap(const QString& AFilename, int AFilterIndex);
  // The file name that the filter (counting from 1) makes of AFilename.
  static QString MapFileName(const QString& AFilename, int AFilterIndex);
  // The suffix of the save dialog's filter (counting from 1), without its
  // dot; empty for no filter.
  static QString MapFilterSuffix(int AFilterIndex);
  // The save dialogs of the plan and of the contour grid: filters, and the
  // suffix that a name without one gets before the dialog asks whether to
  // overwrite it (for the plan, the suffix of the filter chosen).
  static void PrepareMapSaveDialog(QFileDialog& ADialog);
  static void PrepareGridSaveDialog(QFileDialog& ADialog);

  // The plan's size from the paper where it is automatic, the paint box's
  // size from the zoom; never while painting.
  void UpdateLayout();
  // Paints the plan on the paint box's painter.
  void PaintMap(QPainter& APainter);
  void PaintBoxMapMouseDown(QMouseEvent* e);
  void PaintBoxMapMouseMove(QMouseEvent* e);
  void PaintBoxMapMouseUp(QMouseEvent* e);
  // A paint-box pixel in page units of the plan (0.1 mm, y up).
  QPointF MapDeviceToLogical(QPoint APoint) const;

  // The paper that sets the automatic plan size (read from the printer).
  TSiteplanPaper Paper();
  // Replaces the printer's metrics (tests).
  void SetPrintInfo(std::unique_ptr<TPrintInfo> AInfo);

  TSiteplanDialogs Dialogs;
  // A page made without the main window (tests, benchmarks) shows this
  // project (not owned) and reports its edits here.
  void SetProject(TProject* AProject) { FProject = AProject; }
  std::function<void()> OnChanged;

  QListWidget* CLBTestsInMap = nullptr;
  TPropertyBar* InspectorBarMap = nullptr;
  TPropertyPanel* MapPanel = nullptr;
  QToolButton *BtnMapZoomIn = nullptr, *BtnMapZoomOut = nullptr, *BtnMapClearImage = nullptr,
              *BtnMapRescale = nullptr, *BtnMapLoadImage = nullptr, *BtnMapSave = nullptr;
  QScrollArea* ScrollBoxMap = nullptr;
  TMapPaintBox* PaintBoxMap = nullptr;
  QMenu* PopupMap = nullptr;
  QAction *ExportGrid = nullptr, *ActionSaveMap = nullptr, *FileImportMapImage = nullptr;
  // The pointer's place on the plan ("x [m]: ...   y [m]: ...").
  QLabel* LblMapPosition = nullptr;

  double fZoomRatio = kInitialZoomRatio;
  bool fZooming = false;
  QPoint fZoomOrigin, fZoomDest;

private:
  TProject* Project() const;
  void MapChanged();
  void Repaint();
  void ShowScaleAndOrigin();
  QString SaveMapShapes(const QString& AFilename, bool AContours);
  QString LengthMapAbbreviation() const;

  QLabel* FLblTests = nullptr;
  QRubberBand* FRubber = nullptr;
  QPushButton *FBtnGeoreference = nullptr, *FBtnDataSeries = nullptr, *FBtnContourSettings = nullptr;
  QAction *FPopupCopy = nullptr, *FPopupSaveAs = nullptr, *FPopupSeparator = nullptr;
  std::unique_ptr<TPrintInfo> FPrintInfo;
  TProject* FProject = nullptr;
};
