/*
 * Shows a print preview of one report chosen from a tree that lists the active test's measurements
 * and analyses, the site plan and the boreholes, and lets the user drag user fields on the
 * previewed page. Each tree entry stores its report kind and object pointer in item data roles,
 * and CheckedReports and SelectedReport turn entries back into TReportItem values, skipping
 * analyses that are no longer in the test. PrepareSelected readies the selected report, RenderPage
 * paints the page into FPageImage at the current zoom, and PaintPreview copies that image into
 * TReportPreviewBox and adds the field frames. Ticks are remembered per kind and object in FChecks
 * across rebuilds of the tree, and a dropped field is stored in the settings and announced to
 * other instances.
 */
#include "mainwindow/PageReport.h"

#include "mainwindow/MainPrint.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "platform/core/InstanceBus.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PrintInfo.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// Created without a Qt parent; the scroll area takes ownership through setWidget. Mouse tracking
// lets moves reach the page without a pressed button, and the paint is opaque because PaintPreview
// fills the whole area.
TReportPreviewBox::TReportPreviewBox(TPageReport* APage) : QWidget(nullptr), FPage(APage) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {
// The mouse position in widget pixels, rounded to integers.
TPoint Pixel(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  return {p.x(), p.y()};
}
}  // namespace

void TReportPreviewBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  FPage->PaintPreview(p, e->rect());
}
void TReportPreviewBox::mouseMoveEvent(QMouseEvent* e) { FPage->PreviewMouseMove(Pixel(e)); }
void TReportPreviewBox::mousePressEvent(QMouseEvent* e) {
  // Only the left button starts or ends a drag.
  if (e->button() == Qt::LeftButton) FPage->PreviewMouseDown(Pixel(e));
}
void TReportPreviewBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) FPage->PreviewMouseUp(Pixel(e));
}

namespace {
// Item data roles: the report kind, which is -1 for entries that stand for no report, and the
// object pointer as a quintptr.
enum { RoleKind = Qt::UserRole, RoleObject = Qt::UserRole + 1 };
// Combo indices of the two fit modes, following the seven percent entries at 0 to 6.
constexpr int kZoomWholePage = 7;
constexpr int kZoomPageWidth = 8;

// A TRect's right and bottom edges are exclusive and a QRect's are inclusive, so 1 is subtracted;
// for example, {0,0,10,10} becomes (0,0)-(9,9), which is 10 wide.
QRect ToQRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }
}  // namespace

TPageReport::TPageReport(TFormMain* AMain, TMainPrint* APrint, QWidget* parent)
    : TMainPage(AMain, parent), FPrint(APrint) {
  BuildUi();
  Retranslate();
  // A new printer relabels the link, and the report and page are rebuilt only while the page is
  // visible.
  QObject::connect(FPrint, &TMainPrint::PrinterChanged, this, [this] {
    LabelPrinter->setText(QStringLiteral("<a href=\"setup\">%1</a>").arg(FPrint->PrinterName().toHtmlEscaped()));
    if (isVisible()) {
      PrepareSelected();
      InvalidatePage();
    }
  });
}

TPageReport::~TPageReport() = default;

void TPageReport::BuildUi() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(this);
  outer->addWidget(split);

  auto* left = new QWidget(split);
  auto* ll = new QVBoxLayout(left);
  ll->setContentsMargins(4, 4, 4, 4);
  ReportTree = new QTreeWidget(left);
  ReportTree->setHeaderHidden(true);
  ll->addWidget(ReportTree, 1);
  LabelPrinter = new QLabel(left);
  LabelPrinter->setWordWrap(true);
  ll->addWidget(LabelPrinter);

  auto* right = new QWidget(split);
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  auto tool = [&](QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(right);
    b->setIcon(style()->standardIcon(icon));
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
  };
  BtnZoomPage = tool(QStyle::SP_TitleBarMaxButton);
  BtnZoomPageWidth = tool(QStyle::SP_ToolBarHorizontalExtensionButton);
  BtnPrevPage = tool(QStyle::SP_ArrowLeft);
  BtnNextPage = tool(QStyle::SP_ArrowRight);
  ReportZoom = new QComboBox(right);
  // Nine empty entries whose texts Retranslate fills; their order must match kZoomWholePage and
  // kZoomPageWidth.
  for (int i = 0; i < 9; ++i) ReportZoom->addItem(QString());
  ReportZoom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ReportZoom->setMinimumContentsLength(12);
  bar->addWidget(ReportZoom);
  bar->addStretch(1);
  rl->addLayout(bar);
  ScrollBoxReport = new QScrollArea(right);
  ScrollBoxReport->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PBReport = new TReportPreviewBox(this);
  ScrollBoxReport->setWidget(PBReport);
  ScrollBoxReport->setWidgetResizable(false);
  rl->addWidget(ScrollBoxReport, 1);
  split->addWidget(left);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 700});

  // Set before the signal is connected, so no ReportZoomChange runs during construction.
  ReportZoom->setCurrentIndex(kZoomWholePage);
  QObject::connect(ReportZoom, &QComboBox::currentIndexChanged, this, [this] { ReportZoomChange(); });
  QObject::connect(BtnZoomPage, &QToolButton::clicked, this, [this] { BtnZoomPageClick(); });
  QObject::connect(BtnZoomPageWidth, &QToolButton::clicked, this, [this] { BtnZoomPageWidthClick(); });
  QObject::connect(BtnNextPage, &QToolButton::clicked, this, [this] { BtnNextPageClick(); });
  QObject::connect(BtnPrevPage, &QToolButton::clicked, this, [this] { BtnPrevPageClick(); });
  // Changes of the current item caused by filling the tree are ignored.
  QObject::connect(ReportTree, &QTreeWidget::currentItemChanged, this, [this] {
    if (!FFilling) ReportTreeChange();
  });
  QObject::connect(LabelPrinter, &QLabel::linkActivated, this, [this] { FPrint->FilePrintSetup->trigger(); });
}

void TPageReport::Retranslate() {
  // Only the text before the '|' becomes the tooltip.
  ReportTree->setToolTip(InterfaceText("Ausdrucke wählen|markieren Sie die gewünschten Berichte",
                                       "Choose printouts|check the reports you want")
                             .section(QLatin1Char('|'), 0, 0));
  BtnZoomPage->setToolTip(InterfaceText("Ganze Seite anzeigen", "Show whole page"));
  BtnZoomPageWidth->setToolTip(InterfaceText("Seitenbreite", "Page width"));
  BtnPrevPage->setToolTip(InterfaceText("Vorherige Seite", "Previous page"));
  BtnNextPage->setToolTip(InterfaceText("Nächste Seite", "Next page"));
  const QStringList zoom{QStringLiteral("200 %"), QStringLiteral("150 %"), QStringLiteral("125 %"),
                         QStringLiteral("100 %"), QStringLiteral("75 %"),  QStringLiteral("50 %"),
                         QStringLiteral("25 %"),  InterfaceText("ganze Seite", "whole page"),
                         InterfaceText("Seitenbreite", "page width")};
  // ReportZoomChange reads the number before the space, so "125 %" gives 125.
  for (int i = 0; i < zoom.size(); ++i) ReportZoom->setItemText(i, zoom[i]);
  LabelPrinter->setText(QStringLiteral("<a href=\"setup\">%1</a>").arg(FPrint->PrinterName().toHtmlEscaped()));
  // With a project, the visible tree is rebuilt so its entries take the new language.
  if (isVisible() && FMain->Project()) InitReportPage();
}

// ---------------------------------------------------------------- tree

void TPageReport::InitReportPage() {
  LabelPrinter->setText(QStringLiteral("<a href=\"setup\">%1</a>").arg(FPrint->PrinterName().toHtmlEscaped()));
  TProject* p = FMain->Project();
  // Measurement and analysis entries appear only when the active test is a TDWQ.
  TDWQ* test = p ? dynamic_cast<TDWQ*>(p->ActiveTest) : nullptr;
  {
    // FFilling keeps clear and setCurrentItem from running ReportTreeChange, and TDone resets the
    // flag on every exit, including the early return.
    FFilling = true;
    struct TDone {
      bool& f;
      ~TDone() { f = false; }
    } done{FFilling};
    // The ticks are read before clear, so the rebuilt entries can take them back.
    RememberChecks();
    ReportTree->clear();
    // Without a project, the chart, the page image and the preview box are emptied, and
    // PrepareSelected is not run.
    if (!p) {
      FChart = {};
      FPageImage = QImage();
      PBReport->resize(1, 1);
      return;
    }
    // A remembered tick for the same kind and object wins over the default tick.
    auto node = [this](QTreeWidgetItem* item, TReportKind kind, const void* obj, bool checked) {
      if (const auto kept = FChecks.find({static_cast<int>(kind), obj}); kept != FChecks.end()) checked = kept->second;
      item->setData(0, RoleKind, static_cast<int>(kind));
      item->setData(0, RoleObject, QVariant::fromValue(reinterpret_cast<quintptr>(obj)));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    };
    QTreeWidgetItem* selected = nullptr;
    // The first entry that matches the previously shown kind and object becomes current again.
    auto remember = [&](QTreeWidgetItem* item, TReportKind kind, const void* obj) {
      if (!selected && FLastObject == obj && FLastKind == kind) selected = item;
    };
    if (test) {
      auto* data = new QTreeWidgetItem(ReportTree, {InterfaceText("Messungen", "Measurements")});
      node(data, rkData, test, true);
      remember(data, rkData, test);
      auto* analyses = new QTreeWidgetItem(ReportTree, {InterfaceText("Auswertungen", "Analyses")});
      // The analyses parent has kind -1, so it is no report; its tick follows its children through
      // auto-tristate, and RememberChecks and CheckedReports skip it.
      analyses->setData(0, RoleKind, -1);
      analyses->setFlags(analyses->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
      for (int i = 0; i < test->AnalysisCount(); ++i) {
        TAnalysis* a = test->Analysis(i);
        auto* item = new QTreeWidgetItem(analyses, {a->Name});
        node(item, rkAnalysis, a, true);
        remember(item, rkAnalysis, a);
      }
      analyses->setExpanded(true);
      // The all-data matrix of the listing, built here and not when painting.
      test->BuildAllDataMtx();
    }
    auto* map = new QTreeWidgetItem(ReportTree, {InterfaceText("Lageplan", "Site plan")});
    node(map, rkMap, p, false);
    remember(map, rkMap, p);
    auto* wells = new QTreeWidgetItem(ReportTree, {InterfaceText("Sonden", "Boreholes")});
    node(wells, rkWells, p->Wells.get(), false);
    remember(wells, rkWells, p->Wells.get());
    // Without a match, the first top-level entry is used, which is Measurements with a test and
    // the site plan otherwise.
    if (!selected) selected = ReportTree->topLevelItem(0);
    ReportTree->setCurrentItem(selected);
  }
  PrepareSelected();
  InvalidatePage();
}

// Every report entry's tick goes into FChecks under its kind and object. Keys that the tree no
// longer shows stay in the map.
void TPageReport::RememberChecks() {
  for (QTreeWidgetItemIterator it(ReportTree); *it; ++it) {
    const int kind = (*it)->data(0, RoleKind).toInt();
    if (kind < 0) continue;
    const auto* obj = reinterpret_cast<const void*>((*it)->data(0, RoleObject).value<quintptr>());
    FChecks[{kind, obj}] = (*it)->checkState(0) == Qt::Checked;
  }
}

// A new project drops the remembered ticks, the tree, the last object and the chart; signals are
// blocked so that clearing runs no ReportTreeChange.
void TPageReport::ProjectReplaced() {
  FChecks.clear();
  {
    const QSignalBlocker quiet(ReportTree);
    ReportTree->clear();
  }
  FLastObject = nullptr;
  FChart = {};
}

void TPageReport::ObjectDeleted(const void* AObject) {
  // Ticks remembered for the deleted object are removed, whatever their kind.
  std::erase_if(FChecks, [AObject](const auto& AEntry) { return AEntry.first.second == AObject; });
  if (FLastObject == AObject) FLastObject = nullptr;
  // An entry the tree still shows for it stands for no report any more: its
  // tick is not remembered when the tree is built again.
  const QSignalBlocker quiet(ReportTree);
  for (QTreeWidgetItemIterator it(ReportTree); *it; ++it)
    if (reinterpret_cast<const void*>((*it)->data(0, RoleObject).value<quintptr>()) == AObject)
      (*it)->setData(0, RoleKind, -1);
}

// Ticked report entries in tree order. Analyses that are not in the active test, and data entries
// stored for a test other than the active one, are dropped; without a TDWQ test, no analysis is
// found.
std::vector<TReportItem> TPageReport::CheckedReports() const {
  std::vector<TReportItem> items;
  TProject* p = FMain->Project();
  if (!p) return items;
  TDWQ* test = dynamic_cast<TDWQ*>(p->ActiveTest);
  for (QTreeWidgetItemIterator it(ReportTree); *it; ++it) {
    QTreeWidgetItem* item = *it;
    const int kind = item->data(0, RoleKind).toInt();
    if (kind < 0 || item->checkState(0) != Qt::Checked) continue;
    TReportItem r;
    r.Kind = static_cast<TReportKind>(kind);
    r.Caption = item->text(0);
    const auto obj = item->data(0, RoleObject).value<quintptr>();
    if (r.Kind == rkAnalysis) {
      r.Analysis = reinterpret_cast<TAnalysis*>(obj);
      // Only analyses still in the test: the tree may be older than a deletion.
      bool found = false;
      for (int i = 0; test && i < test->AnalysisCount(); ++i) found = found || test->Analysis(i) == r.Analysis;
      if (!found) continue;
    }
    if (r.Kind == rkData) {
      if (reinterpret_cast<TDWQ*>(obj) != test) continue;
      r.Test = test;
    }
    items.push_back(r);
  }
  return items;
}

// False without a current entry or project, for kind -1, for an analysis no longer in the test, or
// for data without a TDWQ test. Unlike CheckedReports, a data entry always takes the active test,
// whatever object it stored.
bool TPageReport::SelectedReport(TReportItem& AItem) const {
  QTreeWidgetItem* item = ReportTree->currentItem();
  TProject* p = FMain->Project();
  if (!item || !p) return false;
  const int kind = item->data(0, RoleKind).toInt();
  if (kind < 0) return false;
  AItem = {};
  AItem.Kind = static_cast<TReportKind>(kind);
  AItem.Caption = item->text(0);
  const auto obj = item->data(0, RoleObject).value<quintptr>();
  TDWQ* test = dynamic_cast<TDWQ*>(p->ActiveTest);
  if (AItem.Kind == rkAnalysis) {
    AItem.Analysis = reinterpret_cast<TAnalysis*>(obj);
    bool found = false;
    for (int i = 0; test && i < test->AnalysisCount(); ++i) found = found || test->Analysis(i) == AItem.Analysis;
    if (!found) return false;
  }
  if (AItem.Kind == rkData) {
    if (!test) return false;
    AItem.Test = test;
  }
  return true;
}

// A new report clears the field selection and any drag, and starts again at page 1.
void TPageReport::ReportTreeChange() {
  for (const auto& f : UserFields) f->Selected = false;
  FDraggedUserField = nullptr;
  FDragging = false;
  CurrentPage = 1;
  PrepareSelected();
  InvalidatePage();
}

void TPageReport::PrepareSelected() {
  // The chart is reset on each call, and only an analysis gets a new one.
  FChart = {};
  TReportItem item;
  if (!SelectedReport(item)) {
    // The last object is forgotten, so the next tree build falls back to the first entry.
    FLastObject = nullptr;
    return;
  }
  FLastKind = item.Kind;
  switch (item.Kind) {
    case rkAnalysis:
      FLastObject = item.Analysis;
      FChart = FPrint->ChartFor(item.Analysis);
      break;
    case rkData: FLastObject = item.Test; break;
    case rkMap:
      FLastObject = FMain->Project();
      FPrint->PrepareMapReport();
      break;
    // The wells pointer is the same one the tree entry stores, so remember can match it.
    case rkWells: FLastObject = FMain->Project()->Wells.get(); break;
  }
}

// ---------------------------------------------------------------- preview

void TPageReport::SetScreenMetrics(std::optional<TDeviceMetrics> AMetrics) { FScreenMetrics = AMetrics; }

// The paper size comes from the layout; the screen comes from the override or the widget's screen;
// the zoom is either fRatio or fitted to the scroll box.
TPreviewGeometry TPageReport::Geometry() const {
  TPreviewGeometry g;
  const TReportLayout l = FPrint->Layout();
  g.PaperWidth = l.PaperWidth;
  g.PaperHeight = l.PaperHeight;
  if (FScreenMetrics) {
    g.Screen = *FScreenMetrics;
  } else {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSizeF mm = s ? s->physicalSize() : QSizeF();
    const QSize px = s ? s->geometry().size() : QSize();
    // A screen that does not know its size is taken at 96 dpi.
    if (mm.width() >= 1 && mm.height() >= 1 && px.width() > 0 && px.height() > 0)
      g.Screen = {px.width(), px.height(), static_cast<int>(std::lround(mm.width())), static_cast<int>(std::lround(mm.height()))};
    else
      g.Screen = TDeviceMetrics::FromDpi(96, 96);
  }
  g.Zoom = fRatio;
  if (fViewFullPage || fViewPageWidth) {
    const QSize box = ScrollBoxReport->size();
    // The last argument is true to fit the whole page and false to fit the page width.
    g.Zoom = g.FitZoom(box.width(), box.height(), fViewFullPage);
  }
  return g;
}

void TPageReport::ReportZoomChange() {
  const int i = ReportZoom->currentIndex();
  fViewFullPage = i == kZoomWholePage;
  fViewPageWidth = i == kZoomPageWidth;
  // Only the percent entries set fRatio; in the fit modes, InvalidatePage overwrites it with the
  // fitted zoom.
  if (i >= 0 && i < kZoomWholePage) fRatio = ReportZoom->itemText(i).section(QLatin1Char(' '), 0, 0).toInt();
  InvalidatePage();
}

void TPageReport::BtnZoomPageClick() {
  ReportZoom->setCurrentIndex(kZoomWholePage);
  ReportZoomChange();
}

void TPageReport::BtnZoomPageWidthClick() {
  ReportZoom->setCurrentIndex(kZoomPageWidth);
  ReportZoomChange();
}

void TPageReport::BtnNextPageClick() {
  // No bounds are checked here; RenderPage clamps the page.
  ++CurrentPage;
  InvalidatePage();
}

void TPageReport::BtnPrevPageClick() {
  --CurrentPage;
  InvalidatePage();
}

void TPageReport::resizeEvent(QResizeEvent* e) {
  TMainPage::resizeEvent(e);
  // Only the fit modes depend on the size of the box.
  if ((fViewFullPage || fViewPageWidth) && FMain->Project()) InvalidatePage();
}

void TPageReport::InvalidatePage() {
  if (fViewFullPage || fViewPageWidth) fRatio = Geometry().Zoom;
  RenderPage();
  PBReport->update();
}

// Resizes the preview box to the page extent at the current zoom and paints a fresh image; without
// a project, only the background is painted. FPageRenders counts every call.
void TPageReport::RenderPage() {
  const TPreviewGeometry g = Geometry();
  const TPoint e = g.Extent();
  PBReport->resize(e.X, e.Y);
  FPageImage = QImage(e.X, e.Y, QImage::Format_RGB32);
  FPageImage.fill(palette().color(QPalette::Window));
  ++FPageRenders;
  TProject* p = FMain->Project();
  if (!p) return;
  QPainter painter(&FPageImage);
  painter.setRenderHint(QPainter::TextAntialiasing);
  TQPainterCanvas canvas(&painter, g.Screen);
  canvas.SetMapping(g.Mapping());
  // The paper and its printable area.
  const TRect pm = FPrint->PrintInfo().PaperMargin();
  canvas.SetPenStyle(TPenStyle::psSolid);
  canvas.SetPenColor(clBlack);
  canvas.SetPenWidth(2);
  canvas.SetBrushStyle(TBrushStyle::bsSolid);
  canvas.SetBrushColor(clSilver);
  // Silver paper, with the printable area inside the margins painted white.
  canvas.Rectangle(0, 0, g.PaperWidth, g.PaperHeight);
  canvas.SetBrushColor(clWhite);
  canvas.Rectangle(pm.Left, pm.Top, g.PaperWidth - pm.Right, g.PaperHeight - pm.Bottom);

  TReportItem item;
  const bool shown = SelectedReport(item);
  TReportPages& pages = FPrint->Pages();
  pages.Layout = FPrint->Layout();
  // Analyses, the site plan and an unselected report have one page.
  int count = 1;
  if (shown) {
    switch (item.Kind) {
      case rkAnalysis: pages.DrawAnalysisPage(p, item.Analysis, &canvas, FChart); break;
      // The page draws itself within the report's pages and says how many
      // there are; the shown page is clamped to them below.
      case rkData: count = pages.DrawDataPage(p, item.Test, &canvas, CurrentPage); break;
      case rkMap: pages.DrawMapPage(p, &canvas); break;
      case rkWells: count = pages.DrawWellsPage(p, &canvas, CurrentPage); break;
    }
  }
  PagesCount = count;
  // For example, page 5 of 3 becomes 3, and page 0 becomes 1.
  CurrentPage = std::clamp(CurrentPage, 1, PagesCount);
  BtnPrevPage->setEnabled(CurrentPage > 1);
  BtnNextPage->setEnabled(CurrentPage < PagesCount);
}

void TPageReport::PaintPreview(QPainter& APainter, const QRect& AArea) {
  // Accumulates every painted area until TakeRepaintedArea collects it.
  FRepainted = FRepainted.united(AArea);
  APainter.fillRect(AArea, palette().color(QPalette::Window));
  // Only the damaged region of the image is copied.
  if (!FPageImage.isNull()) APainter.drawImage(AArea.topLeft(), FPageImage, AArea);
  const TPreviewGeometry g = Geometry();
  // Frames of the selected fields, and the frame of a drag.
  for (const auto& f : UserFields) {
    if (!f->Selected || !f->Visible || f->DefaultPos) continue;
    const TRect r = FieldRect(f.get());
    if (r.Width() <= 0) continue;
    APainter.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(ToQRect(g.ToPreview(r)));
  }
  if (FDragging) {
    APainter.setPen(QPen(Qt::blue, 2));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(ToQRect(g.ToPreview(FDraggingRect)));
  }
}

// Returns the area painted since the last call and starts a new one.
QRect TPageReport::TakeRepaintedArea() {
  const QRect r = FRepainted;
  FRepainted = QRect();
  return r;
}

// ---------------------------------------------------------------- user fields

QString TPageReport::UserFieldText(const TUserField* AField) const {
  // TestField shows the active test's user text; each other field shows text only while the shown
  // report is of its kind, and is empty otherwise.
  TProject* p = FMain->Project();
  if (!AField || !p) return QString();
  TReportItem item;
  const bool shown = SelectedReport(item);
  if (AField == TestField) return p->ActiveTest ? p->ActiveTest->StrUser : QString();
  if (AField == WaterlevelField && shown && item.Kind == rkData)
    return item.Test->Temperature ? item.Test->Temperature->StrUser() : QString();
  if (AField == DischargeField && shown && item.Kind == rkData)
    return item.Test->Flow ? item.Test->Flow->StrUser() : QString();
  if (AField == AnalysisField && shown && item.Kind == rkAnalysis) return item.Analysis->StrUser;
  return QString();
}

// The data header's font is used for a data report, and the analysis header's font for every other
// report.
const TStreamFont& TPageReport::FieldFont() const {
  TReportItem item;
  if (SelectedReport(item) && item.Kind == rkData) return FPrint->Pages().DataHeader.DefaultFont;
  return FPrint->Pages().AnalysisHeader.DefaultFont;
}

TRect TPageReport::FieldRect(const TUserField* AField) const {
  // An empty rect marks a field that is hidden, at its default position, or not drawn on the shown
  // page; callers test Width() <= 0.
  if (!AField || !AField->Visible || AField->DefaultPos) return {};
  TReportItem item;
  if (!SelectedReport(item)) return {};
  // Only a field that the shown page draws can be framed and moved: those of
  // the analysis header, and those of the data header on the first data page.
  std::array<TUserField*, 3> drawn{};
  if (item.Kind == rkAnalysis) drawn = TAnalysisHeader::UserFields();
  if (item.Kind == rkData && CurrentPage == 1) drawn = TDataHeader::UserFields();
  if (std::find(drawn.begin(), drawn.end(), AField) == drawn.end()) return {};
  // The rect is measured without a canvas, from the field's text and font, then converted to
  // exclusive right and bottom edges.
  const QRect r = AField->GetDrawRect(nullptr, UserFieldText(AField), FieldFont());
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Returns the first selected field, or null.
TUserField* TPageReport::SelectedUserField() const {
  for (const auto& f : UserFields)
    if (f->Selected) return f.get();
  return nullptr;
}

void TPageReport::RepaintPageRect(const TRect& APage) {
  QRect r = ToQRect(Geometry().ToPreview(APage));
  // The 3-pixel margin also repaints frame lines that lie on the rect's edge.
  PBReport->update(r.adjusted(-3, -3, 3, 3));
}

// Selects every field under the point and returns the last one, whose rect is kept in
// FDraggingSourceRect; only a field that was not selected before is repainted.
TUserField* TPageReport::HitTestUserFields(const TPoint& APagePoint) {
  TUserField* before = SelectedUserField();
  TUserField* hit = nullptr;
  for (const auto& f : UserFields) {
    const TRect r = FieldRect(f.get());
    if (r.Width() <= 0 || !r.Contains(APagePoint)) continue;
    f->Selected = true;
    FDraggingSourceRect = r;
    if (f.get() != before) RepaintPageRect(r);
    hit = f.get();
  }
  return hit;
}

void TPageReport::PreviewMouseMove(const TPoint& APixel) {
  if (!FMain->Project()) return;
  const TPoint pt = Geometry().ToPage(APixel);
  // The frame moves by the pointer's travel since the press; a source at (100,50) with the pointer
  // gone from (0,0) to (30,-10) gives (130,40). Both the old and the new frame are repainted.
  if (FDragging) {
    const TRect old = FDraggingRect;
    FDraggingRect = {FDraggingSourceRect.Left + pt.X - FDraggingSource.X, FDraggingSourceRect.Top + pt.Y - FDraggingSource.Y,
                     FDraggingSourceRect.Right + pt.X - FDraggingSource.X, FDraggingSourceRect.Bottom + pt.Y - FDraggingSource.Y};
    RepaintPageRect(old);
    RepaintPageRect(FDraggingRect);
    return;
  }
  if (TUserField* s = SelectedUserField()) {
    const TRect r = FieldRect(s);
    // A selected field loses its selection once the pointer leaves it.
    if (!r.Contains(pt)) {
      s->Selected = false;
      RepaintPageRect(r);
    }
  }
  FDraggedUserField = HitTestUserFields(pt);
  PBReport->setCursor(FDraggedUserField ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void TPageReport::PreviewMouseDown(const TPoint& APixel) {
  // A drag starts only over a field that the last move hit.
  FDragging = FDraggedUserField != nullptr;
  if (!FDragging) return;
  FDraggingSource = Geometry().ToPage(APixel);
  FDraggingRect = FDraggingSourceRect;
  RepaintPageRect(FDraggingRect);
}

void TPageReport::PreviewMouseUp(const TPoint& APixel) {
  if (!FDragging || !FDraggedUserField) return;
  const TPoint pt = Geometry().ToPage(APixel);
  // The new position follows from the stored position and the pointer's travel, clamped on both
  // axes to ±MaxUserFieldPos.
  const TPoint moved = DraggedFieldPosition({FDraggedUserField->X, FDraggedUserField->Y}, FDraggingSource, pt);
  FDraggedUserField->X = std::clamp(moved.X, -MaxUserFieldPos, MaxUserFieldPos);
  FDraggedUserField->Y = std::clamp(moved.Y, -MaxUserFieldPos, MaxUserFieldPos);
  FDragging = false;
  PBReport->setCursor(Qt::ArrowCursor);
  // Stored at once, and the other running instances read it again; a
  // position that cannot be stored still holds for this run.
  TSettingsIniFile W(SettingsKey);
  FDraggedUserField->WriteToReg(W);
  W.UpdateFile();
  if (FMain->Bus()) FMain->Bus()->Broadcast(TInstanceBus::SettingsChanged);
  // The page is rendered again, so the field shows at its new position.
  InvalidatePage();
}
