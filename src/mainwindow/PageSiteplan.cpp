/*
 * Shows the project's site plan: a tool bar, a list that ticks which tests appear on the map, an
 * inspector of map properties, and a scrollable paint box that draws the map at a zoom ratio. Each
 * edit in the inspector or the list is written into the project, marks it changed through
 * MapChanged and, where it alters what the contour map covers, calls PrepareContourMap before a
 * repaint. UpdateLayout sizes the paint box from the map's size and fZoomRatio, and painting maps
 * page units onto that box through a transform. Mouse positions go the other way, from box pixels
 * to map coordinates, for the position label and for rubber-band zooming. The project comes from
 * the main window when there is one and from FProject otherwise; every handler returns early when
 * there is none.
 */
#include "mainwindow/PageSiteplan.h"

#include "mainwindow/mainscreen.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/SitePlan.h"
#include "model/TestObj.h"
#include "model/Units.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PropertyBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Each entry gives a message number and two texts that Msg returns by number; 409 and 410 carry a
// %s that Retranslate replaces with the map-length unit.
const TStringEntry kSiteplanStrings[] = {
    {405, "Auto", "Auto"},
    {409, "x-Minimum [%s]", "X-Minimum [%s]"},
    {410, "y-Minimum [%s]", "Y-Minimum [%s]"},
    {434, "No Map image loaded yet. Do you want to open a Map image file now?",
     "Es wurde noch keine Hintergrundkarte importiert. Möchten Sie dies jetzt tun?"},
};

void RegisterSiteplanStrings() {
  // A function-local static is initialised only once, so building several pages registers the
  // table only once; the comma operator turns the registration into the bool's initialiser.
  static const bool once = (RegisterStringTable(kSiteplanStrings, std::size(kSiteplanStrings)), true);
  (void)once;
}

constexpr int kMapPanel = 0;

// The save dialog's filters, in the order the filter index counts them.
struct TMapFilter {
  const char* Suffix;
};
// The position in this table plus one is the filter index used by MapFilterSuffix and SaveMap.
// Entries 2 and 3 share "shp" and are told apart only by that index: well locations or contour
// lines.
constexpr TMapFilter kMapFilters[] = {{"bmp"}, {"shp"}, {"shp"}, {"png"}};

// The order of these filters must match kMapFilters, because PrepareMapSaveDialog splits this text
// at ";;" and turns a filter's position into its index.
QString MapFilterList() {
  return InterfaceText("Bitmap", "Bitmap") + QStringLiteral(" (*.bmp *.BMP);;") +
         InterfaceText("Bohrpunkte Shape", "Well locations Shape") + QStringLiteral(" (*.shp *.SHP);;") +
         InterfaceText("Höhenlinien Shape", "Contour lines Shape") + QStringLiteral(" (*.shp *.SHP);;") +
         QStringLiteral("PNG (*.png *.PNG)");
}

QString PictureFilterList() {
  return InterfaceText("Alle Bilder", "All pictures") +
         QStringLiteral(" (*.jpg *.JPG *.bmp *.BMP *.png *.PNG *.wmf *.WMF *.emf *.EMF);;JPEG (*.jpg *.JPG);;") +
         QStringLiteral("Bitmap (*.bmp *.BMP);;PNG (*.png *.PNG);;") +
         InterfaceText("Metadatei", "Metafile") + QStringLiteral(" (*.wmf *.WMF *.emf *.EMF)");
}

// A plain integer text ("150"), nothing else.
bool ReadWholeNumber(const QString& AText, int& AValue) {
  // toInt fails on "", "12.5", "abc" or a value outside int, and AValue is then left unchanged;
  // for example " 150 " gives 150.
  bool ok = false;
  const int v = AText.trimmed().toInt(&ok);
  if (ok) AValue = v;
  return ok;
}

QString DecimalText(double v) { return FloatToStrG(v); }

}  // namespace

// ================================================================ paint box

TMapPaintBox::TMapPaintBox(TPageSiteplan* APage, QWidget* parent) : QWidget(parent), FPage(APage) {
  // With mouse tracking, move events arrive without a button held, so the position label follows
  // the pointer. The opaque flag is possible because PaintMap fills the whole box first.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMapPaintBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // Clipped to what is painted, so that a deeply zoomed plan scales only the
  // part of its picture that is on the screen.
  p.setClipRect(e->rect());
  FPage->PaintMap(p);
}

void TMapPaintBox::mousePressEvent(QMouseEvent* e) { FPage->PaintBoxMapMouseDown(e); }
void TMapPaintBox::mouseMoveEvent(QMouseEvent* e) { FPage->PaintBoxMapMouseMove(e); }
void TMapPaintBox::mouseReleaseEvent(QMouseEvent* e) { FPage->PaintBoxMapMouseUp(e); }

// ================================================================ page

TPageSiteplan::TPageSiteplan(TFormMain* AMain, QWidget* parent) : TMainPage(AMain, parent) {
  // The table has to be registered before Retranslate below calls Msg(409) and Msg(410).
  RegisterSiteplanStrings();
  // The commands across the top, the tests and the inspector at the left.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(bar);
  layout->addWidget(splitter, 1);

  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(2, 2, 2, 2);
  FLblTests = new QLabel(left);
  CLBTestsInMap = new QListWidget(left);
  CLBTestsInMap->setMaximumHeight(140);
  InspectorBarMap = new TPropertyBar(left);
  leftLayout->addWidget(FLblTests);
  leftLayout->addWidget(CLBTestsInMap);
  leftLayout->addWidget(InspectorBarMap, 1);

  using K = TPropertyItemKind;
  MapPanel = InspectorBarMap->AddPanel(kMapPanel, QString());
  // The range stops the spin editor at 1; InspectorBarMapEditStop still rejects anything at or
  // below zero.
  MapPanel->AddItem(K::Integer, miScale)->SetRange(1, 2147483647);
  MapPanel->AddItem(K::Text, miXMin);
  MapPanel->AddItem(K::List, miXMax)->SetVisible(false);
  MapPanel->AddItem(K::Text, miYMin);
  MapPanel->AddItem(K::List, miYMax)->SetVisible(false);
  MapPanel->AddItem(K::Boolean, miShowImage);
  MapPanel->AddItem(K::Font, miFont);
  MapPanel->AddItem(K::Boolean, miDeleteBackground);
  MapPanel->AddItem(K::Integer, miSymbolSize)->SetRange(1, 100000);
  MapPanel->AddItem(K::Color, miSymbolColor);
  MapPanel->AddItem(K::Text, miWidth);
  MapPanel->AddItem(K::Text, miHeight);
  // The buttons are placed as plain form rows inside the panel. Their clicks arrive through
  // buttonTag with the item tags, not through the property bar.
  FBtnGeoreference = new QPushButton(MapPanel);
  MapPanel->Form()->addRow(FBtnGeoreference);
  // These items and the two buttons below start hidden, and FillMapInspector hides them again each
  // time it fills the panel.
  MapPanel->AddItem(K::Boolean, miContours)->SetVisible(false);
  MapPanel->AddItem(K::Boolean, miColors)->SetVisible(false);
  FBtnDataSeries = new QPushButton(MapPanel);
  FBtnContourSettings = new QPushButton(MapPanel);
  MapPanel->Form()->addRow(FBtnDataSeries);
  MapPanel->Form()->addRow(FBtnContourSettings);
  FBtnDataSeries->hide();
  FBtnContourSettings->hide();
  MapPanel->AddItem(K::Boolean, miAxisLabels);
  // Every handler of the user's actions runs guarded: what it raises (a file
  // that cannot be written, memory running out) is told through the window.
  connect(InspectorBarMap, &TPropertyBar::EditUpdate, this, [this](TPropertyPanel* p, TPropertyItem* i) {
    // Only edits in the map panel are handled, and each one runs under Guarded.
    if (p == MapPanel) Guarded([this, i] { InspectorBarMapEditStop(i); });
  });
  // Routes a button's click to InspectorBarMapButtonClick together with an item tag, so that all
  // three buttons share one handler.
  const auto buttonTag = [this](QPushButton* AButton, int ATag) {
    connect(AButton, &QPushButton::clicked, this, [this, ATag] { Guarded([this, ATag] { InspectorBarMapButtonClick(ATag); }); });
  };
  buttonTag(FBtnGeoreference, miGeoreference);
  buttonTag(FBtnDataSeries, miDataSeries);
  buttonTag(FBtnContourSettings, miContourSettings);
  // The row is taken before the guarded call. Fills do not arrive here, because FillMapInspector
  // blocks this list's signals while it adds items.
  connect(CLBTestsInMap, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = CLBTestsInMap->row(item);
    Guarded([this, row] { CLBTestsInMapClickCheck(row); });
  });

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  // Creates a tool button with a standard icon and its text beside it, and adds it to the bar.
  const auto button = [&](QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(bar);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(b);
    return b;
  };
  // While this button is checked, a left-button drag on the paint box draws a rubber band to zoom
  // into; zooming out unchecks it.
  BtnMapZoomIn = button(QStyle::SP_ArrowDown);
  BtnMapZoomIn->setCheckable(true);
  BtnMapZoomOut = button(QStyle::SP_ArrowUp);
  bar->addSeparator();
  BtnMapLoadImage = button(QStyle::SP_DirOpenIcon);
  BtnMapClearImage = button(QStyle::SP_DialogDiscardButton);
  BtnMapRescale = button(QStyle::SP_BrowserReload);
  bar->addSeparator();
  BtnMapSave = button(QStyle::SP_DialogSaveButton);
  FileImportMapImage = new QAction(this);
  ActionSaveMap = new QAction(this);
  // Connects any sender's signal to a member handler without arguments and runs that handler under
  // Guarded.
  const auto guarded = [this](auto* ASender, auto ASignal, void (TPageSiteplan::*AHandler)()) {
    connect(ASender, ASignal, this, [this, AHandler] { Guarded([this, AHandler] { (this->*AHandler)(); }); });
  };
  guarded(FileImportMapImage, &QAction::triggered, &TPageSiteplan::FileImportMapImageExecute);
  guarded(ActionSaveMap, &QAction::triggered, &TPageSiteplan::ActionSaveMapExecute);
  guarded(BtnMapZoomOut, &QToolButton::clicked, &TPageSiteplan::BtnMapZoomOutClick);
  // The load and save buttons only trigger their actions, which are already guarded, so these
  // connections need no wrapper of their own.
  connect(BtnMapLoadImage, &QToolButton::clicked, FileImportMapImage, &QAction::trigger);
  guarded(BtnMapClearImage, &QToolButton::clicked, &TPageSiteplan::BtnMapClearImageClick);
  guarded(BtnMapRescale, &QToolButton::clicked, &TPageSiteplan::BtnMapRescaleClick);
  connect(BtnMapSave, &QToolButton::clicked, ActionSaveMap, &QAction::trigger);

  ScrollBoxMap = new QScrollArea(right);
  ScrollBoxMap->setBackgroundRole(QPalette::Dark);
  PaintBoxMap = new TMapPaintBox(this);
  ScrollBoxMap->setWidget(PaintBoxMap);
  // The box keeps the size UpdateLayout gives it and is not stretched to the viewport, so a zoomed
  // map larger than the viewport gets scroll bars.
  ScrollBoxMap->setWidgetResizable(false);
  // As a child of the paint box, the rubber band takes the same coordinates as the box's mouse
  // events.
  FRubber = new QRubberBand(QRubberBand::Rectangle, PaintBoxMap);
  LblMapPosition = new QLabel(right);
  rightLayout->addWidget(ScrollBoxMap, 1);
  rightLayout->addWidget(LblMapPosition);

  PopupMap = new QMenu(this);
  FPopupCopy = PopupMap->addAction(QString());
  FPopupSaveAs = PopupMap->addAction(QString());
  FPopupSeparator = PopupMap->addSeparator();
  ExportGrid = PopupMap->addAction(QString());
  // Only ExportGrid stays visible in the context menu.
  for (QAction* a : {FPopupCopy, FPopupSaveAs, FPopupSeparator}) a->setVisible(false);
  guarded(ExportGrid, &QAction::triggered, &TPageSiteplan::ExportGridExecute);
  PaintBoxMap->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PaintBoxMap, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMap->popup(PaintBoxMap->mapToGlobal(pos)); });

  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 700});
  // Retranslate needs every item and button created above; UpdateLayout then sizes the box for the
  // current project.
  Retranslate();
  UpdateLayout();
}

TPageSiteplan::~TPageSiteplan() = default;

TProject* TPageSiteplan::Project() const { return FMain ? FMain->Project() : FProject; }

void TPageSiteplan::Retranslate() {
  FLblTests->setText(InterfaceText("Bohrungen anzeigen von", "Display wells from"));
  MapPanel->SetCaption(InterfaceText("Karteneigenschaften", "Map properties"));
  const struct {
    int Tag;
    const char *German, *English;
  } captions[] = {
      {miScale, "Maßstab 1:", "Scale 1:"},
      {miXMax, "X-Maximum [m]", "x-Maximum [m]"},
      {miYMax, "Y-Maximum [m]", "y-Maximum [m]"},
      {miShowImage, "Hintergrundkarte", "Map Image"},
      {miFont, "Schrift", "Font"},
      {miDeleteBackground, "Hintergrund löschen", "Delete Background"},
      {miSymbolSize, "Symbolgröße", "Symbol size"},
      {miSymbolColor, "Symbolfarbe", "Symbol Color"},
      {miWidth, "Breite [mm]", "Width [mm]"},
      {miHeight, "Höhe [mm]", "Height [mm]"},
      {miContours, "Höhenlinien", "Contour lines"},
      {miColors, "Farbschattierung", "Color shading"},
      {miAxisLabels, "Achsenbeschriftung", "Axis Labels"},
  };
  // The origin captions are left out of this table because they carry the unit. With no active
  // test the unit is empty, so 409 reads "x-Minimum []".
  for (const auto& c : captions) MapPanel->Item(c.Tag)->SetCaption(InterfaceText(c.German, c.English));
  const QString unit = LengthMapAbbreviation();
  MapPanel->Item(miXMin)->SetCaption(Msg(409).replace(QStringLiteral("%s"), unit));
  MapPanel->Item(miYMin)->SetCaption(Msg(410).replace(QStringLiteral("%s"), unit));
  FBtnGeoreference->setText(InterfaceText("Georeferenz", "Georeference"));
  FBtnDataSeries->setText(InterfaceText("Datenreihen...", "Data Series..."));
  FBtnContourSettings->setText(InterfaceText("Höhenlinien-Einstellungen...", "Contour settings..."));
  BtnMapZoomIn->setText(InterfaceText("Vergrößern", "Zoom in"));
  BtnMapZoomOut->setText(InterfaceText("Verkleinern", "Zoom out"));
  BtnMapClearImage->setText(InterfaceText("Karte entfernen", "Clear Image"));
  BtnMapRescale->setText(InterfaceText("Neu skalieren", "Re-scale"));
  BtnMapLoadImage->setText(InterfaceText("Karte laden...", "Load Image..."));
  BtnMapSave->setText(InterfaceText("Karte speichern...", "Save Map..."));
  FileImportMapImage->setText(InterfaceText("Hintergrundkarte importieren...", "Import map image..."));
  ActionSaveMap->setText(BtnMapSave->text());
  FPopupCopy->setText(InterfaceText("Kopieren", "Copy"));
  FPopupSaveAs->setText(InterfaceText("Speichern unter...", "Save as..."));
  ExportGrid->setText(QStringLiteral("ExportGrid"));
}

QString TPageSiteplan::LengthMapAbbreviation() const {
  TProject* p = Project();
  return p && p->ActiveTest ? p->ActiveTest->StrLengthMap() : QString();
}

// Keeps the current zoom, unlike RefreshPage, and brings the inspector and the contour map up to
// date before the repaint.
void TPageSiteplan::PageShown() {
  FillMapInspector();
  if (TProject* p = Project()) p->PrepareContourMap();
  UpdateLayout();
  Repaint();
}

void TPageSiteplan::RefreshPage() {
  if (TProject* p = Project()) {
    // Sets the zoom so that the whole map fits the viewport.
    fZoomRatio = FitZoomRatio(ScrollBoxMap->viewport()->size(), p->MapWidth, p->MapHeight);
    UpdateLayout();
  }
  Repaint();
}

void TPageSiteplan::Repaint() { PaintBoxMap->update(); }

// Without a main window the OnChanged callback is told instead; with neither, nothing is recorded.
void TPageSiteplan::MapChanged() {
  if (FMain)
    FMain->SetChanged();
  else if (OnChanged)
    OnChanged();
}

// ---------------------------------------------------------------- inspector

void TPageSiteplan::FillMapInspector() {
  {
    // Without the blocker, each setCheckState would run CLBTestsInMapClickCheck and mark the
    // project changed. The blocker ends at the closing brace.
    const QSignalBlocker b(CLBTestsInMap);
    CLBTestsInMap->clear();
    if (TProject* p = Project())
      for (int i = 0; i < p->Count(); ++i) {
        // Row i stands for test i; CLBTestsInMapClickCheck relies on this to find the test behind
        // a row.
        auto* item = new QListWidgetItem(p->Test(i)->Name, CLBTestsInMap);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(p->Test(i)->ShowInMap ? Qt::Checked : Qt::Unchecked);
      }
  }
  // Called again here because the unit may have changed with the active test.
  Retranslate();  // the origin captions carry the map-length unit
  TProject* p = Project();
  MapPanel->setEnabled(p != nullptr);
  if (!p) return;
  ShowScaleAndOrigin();
  MapPanel->Item(miShowImage)->SetBoolValue(p->MapShowImage);
  QFont font;
  QColor color;
  p->MapFont.SetFont(&font, &color);
  MapPanel->Item(miFont)->SetFontValue(font, color);
  MapPanel->Item(miDeleteBackground)->SetBoolValue(p->MapDeleteBackground);
  MapPanel->Item(miSymbolSize)->SetIntValue(p->MapSymbolSize);
  MapPanel->Item(miSymbolColor)->SetColorValue(p->MapSymbolColor);
  // Sizes are kept in tenths of a millimetre and shown in whole millimetres by integer division:
  // 1805 shows as "180". With the auto flag set the field shows Msg(405) instead.
  MapPanel->Item(miWidth)->SetTextValue(p->MapWidthAuto ? Msg(405) : QString::number(p->MapWidth / 10));
  MapPanel->Item(miHeight)->SetTextValue(p->MapHeightAuto ? Msg(405) : QString::number(p->MapHeight / 10));
  // Without a contour map these three items keep whatever values they showed before.
  if (p->ContourMap) {
    MapPanel->Item(miContours)->SetBoolValue(p->ContourMap->ShowContours);
    MapPanel->Item(miColors)->SetBoolValue(p->ContourMap->ShowColors);
    MapPanel->Item(miAxisLabels)->SetBoolValue(p->ContourMap->AxisLabels);
  }
  MapPanel->Item(miContours)->SetVisible(false);
  MapPanel->Item(miColors)->SetVisible(false);
  FBtnDataSeries->hide();
  FBtnContourSettings->hide();
  MapPanel->Item(miAxisLabels)->SetVisible(true);
}

void TPageSiteplan::InspectorBarMapEditStop(TPropertyItem* AItem) {
  TProject* p = Project();
  if (!p || !AItem) return;
  MapChanged();
  // Origins are stored in metres and shown in the active test's map-length unit, or in metres when
  // there is no active test.
  const TConvType unit = p->ActiveTest ? p->ActiveTest->Unit_LMap : ctMeter;
  const int tag = AItem->Tag();
  switch (tag) {
    case miScale:
      // A scale of zero or less puts back the kept scale and beeps.
      if (AItem->IntValue() <= 0) {
        AItem->SetIntValue(p->MapScale);
        QApplication::beep();
      } else {
        p->MapScale = AItem->IntValue();
      }
      break;
    case miXMin:
    case miYMin: {
      // Binds to whichever origin the item edits, so that both items share the code below.
      double& origin = tag == miXMin ? p->MapXOrigin : p->MapYOrigin;
      double v = 0;
      const QString typed = AItem->TextValue();
      // Text that does not parse, or a value that becomes infinite when converted, is refused.
      // With metres, "12.5" stores 12.5.
      if (TryStrToFloat(typed, v) && std::isfinite(Convert(v, unit, ctMeter))) {
        origin = Convert(v, unit, ctMeter);
        break;
      }
      // The field shows what the plan keeps, and the user learns why.
      const QString kept = DecimalText(Convert(origin, ctMeter, unit));
      AItem->SetTextValue(kept);
      Prompts().MessageDlg(InterfaceText("\"%1\" ist keine Zahl. Der Ursprung bleibt bei %2.",
                                         "\"%1\" is not a number. The origin stays at %2.")
                               .arg(typed, kept),
                           mtError, mbOK);
      break;
    }
    case miShowImage: p->MapShowImage = AItem->BoolValue(); break;
    case miFont: p->MapFont.Assign(AItem->FontValue(), AItem->FontColor()); break;
    case miDeleteBackground: p->MapDeleteBackground = AItem->BoolValue(); break;
    // Keeps the symbol size at 1 or more.
    case miSymbolSize: p->MapSymbolSize = std::max(1, AItem->IntValue()); break;
    case miSymbolColor: p->MapSymbolColor = AItem->ColorValue(); break;
    case miWidth:
    case miHeight: {
      int n = 0;
      bool& automatic = tag == miWidth ? p->MapWidthAuto : p->MapHeightAuto;
      // A size of no length would leave nothing to draw and nothing to scale by;
      // one beyond the largest plan picture could be neither drawn nor saved,
      // and its tenfold might not even be a number.
      if (ReadWholeNumber(AItem->TextValue(), n) && n > 0 && n <= MaxSitePlanSide / 10) {
        (tag == miWidth ? p->MapWidth : p->MapHeight) = n * 10;
        automatic = false;
      } else {
        automatic = true;
        AItem->SetTextValue(Msg(405));
      }
      // Needed because ApplyAutoMapSize or the new size changes the paint box.
      UpdateLayout();
      break;
    }
    case miContours:
      if (p->ContourMap) p->ContourMap->ShowContours = AItem->BoolValue();
      break;
    case miColors:
      if (p->ContourMap) p->ContourMap->ShowColors = AItem->BoolValue();
      break;
    case miAxisLabels:
      if (p->ContourMap) p->ContourMap->AxisLabels = AItem->BoolValue();
      break;
    default: break;
  }
  // These edits change what the contour map covers or shows, so it is rebuilt. Font, colour,
  // symbol size, background and axis labels only repaint.
  switch (tag) {
    case miScale:
    case miXMin:
    case miYMin:
    case miShowImage:
    case miWidth:
    case miHeight:
    case miContours:
    case miColors: p->PrepareContourMap(); break;
    default: break;
  }
  Repaint();
}

void TPageSiteplan::InspectorBarMapButtonClick(int ATag) {
  TProject* p = Project();
  if (!p) return;
  if (ATag == miGeoreference) {
    // Asks only when no map image is loaded, and imports one on "yes". With an image loaded, this
    // branch does nothing.
    if (!p->MapImage &&
        Prompts().MessageDlg(Msg(434), mtInformation, mbYes | mbNo | mbCancel) == mrYes)
      FileImportMapImageExecute();
  } else if (ATag == miDataSeries || ATag == miContourSettings) {
    // Gives the project a callback for redrawing; DoDrawMap then marks the map changed, rebuilds
    // the contour map and repaints.
    p->DoDrawMap = [this] { DoDrawMap(); };
  }
}

void TPageSiteplan::DoDrawMap() {
  MapChanged();
  if (TProject* p = Project()) p->PrepareContourMap();
  Repaint();
}

void TPageSiteplan::CLBTestsInMapClickCheck(int ARow) {
  TProject* p = Project();
  // A row outside the tests, such as -1 for an item not in the list, is ignored.
  if (!p || ARow < 0 || ARow >= p->Count()) return;
  p->Test(ARow)->ShowInMap = CLBTestsInMap->item(ARow)->checkState() == Qt::Checked;
  MapChanged();
  // The contour field comes from the chosen tests: it follows the choice.
  p->PrepareContourMap();
  Repaint();
}

// ---------------------------------------------------------------- commands

void TPageSiteplan::FileImportMapImageExecute() {
  // When the OpenPicture hook is set, it supplies the file name in place of the file dialog.
  const QString file = Dialogs.OpenPicture ? Dialogs.OpenPicture(this)
                                           : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                          PictureFilterList());
  TProject* p = Project();
  // A cancelled dialog gives an empty name and leaves the project unchanged.
  if (file.isEmpty() || !p) return;
  MapChanged();
  {
    // The wait cursor spans loading and contour preparation and is gone before the repaint.
    const TWaitCursor wait;
    // The map-length unit goes in as an int, 0 when there is no active test.
    p->OpenMapImage(file, p->ActiveTest ? static_cast<int>(p->ActiveTest->Unit_LMap) : 0);
    p->PrepareContourMap();
  }
  Repaint();
}

void TPageSiteplan::BtnMapClearImageClick() {
  TProject* p = Project();
  if (!p) return;
  p->ClearMapImage();
  p->PrepareContourMap();
  Repaint();
  MapChanged();
}

void TPageSiteplan::BtnMapRescaleClick() {
  TProject* p = Project();
  if (!p) return;
  MapChanged();
  p->AutoscaleMap();
  p->PrepareContourMap();
  Repaint();
  // The rescale changes the scale and origins, so the inspector is refreshed after it.
  ShowScaleAndOrigin();
}

// Converts the stored metres into the displayed unit, the reverse of what InspectorBarMapEditStop
// does with typed origins.
void TPageSiteplan::ShowScaleAndOrigin() {
  TProject* p = Project();
  if (!p) return;
  const TConvType unit = p->ActiveTest ? p->ActiveTest->Unit_LMap : ctMeter;
  MapPanel->Item(miScale)->SetIntValue(p->MapScale);
  MapPanel->Item(miXMin)->SetTextValue(DecimalText(Convert(p->MapXOrigin, ctMeter, unit)));
  MapPanel->Item(miYMin)->SetTextValue(DecimalText(Convert(p->MapYOrigin, ctMeter, unit)));
}

void TPageSiteplan::BtnMapZoomOutClick() {
  // Leaves zoom-in mode, so that a drag no longer zooms.
  BtnMapZoomIn->setChecked(false);
  TProject* p = Project();
  if (!p) return;
  fZoomRatio = ZoomOutRatio(fZoomRatio, ScrollBoxMap->viewport()->size(), p->MapWidth, p->MapHeight);
  UpdateLayout();
  Repaint();
}

void TPageSiteplan::ExportGridExecute() {
  TProject* p = Project();
  QString file;
  // When the SaveGrid hook is set, it supplies the name in place of the dialog.
  if (Dialogs.SaveGrid) {
    file = Dialogs.SaveGrid(this);
  } else {
    QFileDialog dlg(this);
    PrepareGridSaveDialog(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    file = dlg.selectedFiles().first();
  }
  // The name is asked for first; without a project or a contour map, nothing is written.
  if (file.isEmpty() || !p || !p->ContourMap) return;
  if (p->ContourMap->ValueKind == TContourValues::cvNone) {
    // A field whose tests are no longer chosen is gone: there is nothing to write.
    Prompts().MessageDlg(InterfaceText("Das Raster des Lageplans hat keine Werte. Es wurde keine Datei geschrieben.",
                                       "The site plan's grid holds no values. No file was written."),
                         mtInformation, mbOK);
    return;
  }
  QString name = file;
  // The dialog adds the suffix itself; a name answered otherwise gets it here.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".TXT");
  const TConvType unitMap = p->ActiveTest ? p->ActiveTest->Unit_LMap : ctMeter;
  // Lengths are written in the test's length unit; conductivities as they are.
  const TConvType unitL = p->ContourMap->ValueKind == TContourValues::cvLengths && p->ActiveTest
                              ? p->ActiveTest->Unit_L
                              : ctMeter;
  // The origins and the scale are passed so that the file can place the grid in map coordinates.
  p->ContourMap->SaveToFile(unitMap, unitL, name, p->MapXOrigin, p->MapYOrigin, p->MapScale);
}

void TPageSiteplan::ActionSaveMapExecute() {
  // Stays 1, the bitmap filter, unless the hook or the dialog sets another index.
  int filter = 1;
  QString file;
  if (Dialogs.SaveMap) {
    file = Dialogs.SaveMap(this, filter);
  } else {
    QFileDialog dlg(this);
    PrepareMapSaveDialog(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    file = dlg.selectedFiles().first();
    // indexOf gives a 0-based position, so +1 matches kMapFilters; a filter that is not found
    // gives 0, for which MapFilterSuffix returns empty.
    filter = static_cast<int>(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1;
  }
  if (file.isEmpty()) return;
  SaveMap(file, filter);
}

// The index counts from 1; anything outside 1..4 gives an empty suffix.
QString TPageSiteplan::MapFilterSuffix(int AFilterIndex) {
  if (AFilterIndex < 1 || AFilterIndex > static_cast<int>(std::size(kMapFilters))) return QString();
  return QString::fromLatin1(kMapFilters[AFilterIndex - 1].Suffix);
}

void TPageSiteplan::PrepareMapSaveDialog(QFileDialog& ADialog) {
  ADialog.setAcceptMode(QFileDialog::AcceptSave);
  ADialog.setNameFilters(MapFilterList().split(QStringLiteral(";;")));
  // The dialog adds the chosen filter's suffix to a bare name before it asks
  // whether to overwrite, so that it asks about the file that is written.
  ADialog.setDefaultSuffix(MapFilterSuffix(1));
  QFileDialog* dlg = &ADialog;
  // The default suffix follows the filter the user picks: the PNG filter, index 4, sets "png".
  QObject::connect(dlg, &QFileDialog::filterSelected, dlg, [dlg](const QString& AFilter) {
    dlg->setDefaultSuffix(MapFilterSuffix(static_cast<int>(dlg->nameFilters().indexOf(AFilter)) + 1));
  });
}

void TPageSiteplan::PrepareGridSaveDialog(QFileDialog& ADialog) {
  ADialog.setAcceptMode(QFileDialog::AcceptSave);
  ADialog.setNameFilter(InterfaceText("Textdatei", "Text file") + QStringLiteral(" (*.txt *.TXT)"));
  ADialog.setDefaultSuffix(QStringLiteral("TXT"));
}

// Examples: "plan.png" under filter 1 stays as it is; "wells" under filter 2 becomes "wells.shp";
// "plan.shp" under filter 1 becomes "plan.bmp" in the same folder; "plan.txt" under filter 4
// becomes "plan.txt.png"; filter 0 leaves every name unchanged.
QString TPageSiteplan::MapFileName(const QString& AFilename, int AFilterIndex) {
  const QFileInfo info(AFilename);
  const QString ext = info.suffix().toLower();
  if (ext == QLatin1String("bmp") || ext == QLatin1String("png")) return AFilename;
  const QString suffix = MapFilterSuffix(AFilterIndex);
  if (suffix.isEmpty()) return AFilename;
  if (ext == suffix) return AFilename;
  // A shapefile's suffix under a picture filter names the wrong kind: the
  // filter's takes its place. Any other name keeps what it has and gains it.
  if (ext == QLatin1String("shp")) return info.dir().filePath(info.completeBaseName() + '.' + suffix);
  return AFilename + '.' + suffix;
}

QString TPageSiteplan::SaveMap(const QString& AFilename, int AFilterIndex) {
  TProject* p = Project();
  if (!p) return QString();
  const QString name = MapFileName(AFilename, AFilterIndex);
  // The suffix decides first: "x.png" under filter 2 is saved as PNG. Only names that are not bmp
  // or png reach the shape exports by filter index.
  const QString ext = QFileInfo(name).suffix().toUpper();
  const TWaitCursor wait;
  // The project draws the picture at its own size and reports what failed.
  if (ext == QLatin1String("BMP")) return p->SaveMapAsBMP(name) ? name : QString();
  if (ext == QLatin1String("PNG")) return p->SaveMapAsPNG(name) ? name : QString();
  if (AFilterIndex == 2) return SaveMapShapes(name, false);
  if (AFilterIndex == 3) return SaveMapShapes(name, true);
  // Any other combination, such as "plan.txt" with filter 0, writes nothing and returns empty.
  return QString();
}

QString TPageSiteplan::SaveMapShapes(const QString& AFilename, bool AContours) {
  // The project writes the files under temporary names, gives them the
  // user's name only when all of them are complete, and reports a failure.
  TProject* p = Project();
  // The project is not checked here; SaveMap returns before calling when there is none.
  const bool ok = AContours ? p->ExportContourSHP(AFilename) : p->ExportSHP(AFilename);
  return ok ? AFilename : QString();
}

// ---------------------------------------------------------------- painting

void TPageSiteplan::SetPrintInfo(std::unique_ptr<TPrintInfo> AInfo) { FPrintInfo = std::move(AInfo); }

// Creates a default print info on first use unless SetPrintInfo has given one. The paper size
// comes from it and the margins from this page's fields.
TSiteplanPaper TPageSiteplan::Paper() {
  if (!FPrintInfo) FPrintInfo = std::make_unique<TPrintInfo>();
  TSiteplanPaper paper;
  paper.PaperWidth = FPrintInfo->PaperSizeHorz();
  paper.PaperHeight = FPrintInfo->PaperSizeVert();
  paper.MarginLeft = MarginLeft;
  paper.MarginTop = MarginTop;
  paper.MarginRight = MarginRight;
  paper.MarginBottom = MarginBottom;
  paper.WithWells = MapWithWells;
  return paper;
}

void TPageSiteplan::UpdateLayout() {
  TProject* p = Project();
  if (!p) {
    // With no project the box shrinks to one pixel, leaving nothing to scroll.
    PaintBoxMap->resize(1, 1);
    return;
  }
  // Auto sizes are fitted to the paper before the box size is taken from them.
  if (p->MapWidthAuto || p->MapHeightAuto) ApplyAutoMapSize(*p, Paper());
  // Bounded before use, so that neither a stored ratio nor a computed one can size the box out of
  // range.
  fZoomRatio = BoundZoomRatio(fZoomRatio);
  PaintBoxMap->resize(MapBoxSize(p->MapWidth, p->MapHeight, fZoomRatio));
}

void TPageSiteplan::PaintMap(QPainter& APainter) {
  // The whole box goes dark first; this is what lets the paint box declare itself opaque.
  APainter.fillRect(PaintBoxMap->rect(), palette().color(QPalette::Dark));
  TProject* p = Project();
  if (!p) return;
  APainter.setRenderHint(QPainter::Antialiasing);
  // Maps page units, the map's width and height, onto the box, so that DrawMap draws in page
  // units.
  APainter.setTransform(MapPageTransform(p->MapWidth, p->MapHeight, PaintBoxMap->size()));
  APainter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  APainter.setBrush(Qt::white);
  // The max(1, ...) keeps the white page at least one unit wide and high, even when the map size
  // is zero.
  APainter.fillRect(QRect(0, 0, std::max(1, p->MapWidth), std::max(1, p->MapHeight)), Qt::white);
  p->DrawMap(&APainter);
}

QPointF TPageSiteplan::MapDeviceToLogical(QPoint APoint) const {
  TProject* p = Project();
  if (!p) return {};
  return ::MapDeviceToLogical(APoint, p->MapWidth, p->MapHeight, PaintBoxMap->size());
}

void TPageSiteplan::PaintBoxMapMouseDown(QMouseEvent* e) {
  // A drag starts only in zoom-in mode, with the left button, and when no drag is already running.
  if (!BtnMapZoomIn->isChecked() || e->button() != Qt::LeftButton || fZooming) return;
  fZoomOrigin = fZoomDest = e->position().toPoint();
  fZooming = true;
  // Starts as an empty rectangle at the press point.
  FRubber->setGeometry(QRect(fZoomOrigin, QSize()));
  FRubber->show();
}

void TPageSiteplan::PaintBoxMapMouseMove(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (fZooming) {
    fZoomDest = pos;
    // Normalised so that a drag up or to the left still gives a positive size.
    FRubber->setGeometry(QRect(fZoomOrigin, fZoomDest).normalized());
    return;
  }
  TProject* p = Project();
  if (!p) {
    LblMapPosition->clear();
    return;
  }
  double wx = 0, wy = 0;
  // The map coordinates come back in metres and are shown with two decimals in the map-length
  // unit.
  p->GetMapCoordinates(MapDeviceToLogical(pos).toPoint(), wx, wy);
  const TConvType unit = p->ActiveTest ? p->ActiveTest->Unit_LMap : ctMeter;
  const QString u = LengthMapAbbreviation();
  const QString mask = QStringLiteral("0.00");
  LblMapPosition->setText(QStringLiteral("x [%1]: %2   y [%3]: %4")
                              .arg(u, FormatFloat(mask, Convert(wx, ctMeter, unit)), u,
                                   FormatFloat(mask, Convert(wy, ctMeter, unit))));
}

void TPageSiteplan::PaintBoxMapMouseUp(QMouseEvent* e) {
  if (!fZooming) return;
  fZooming = false;
  FRubber->hide();
  const QPoint pos = e->position().toPoint();
  // A release with no width or height, such as a plain click, does not zoom; zoom-in mode stays
  // on.
  if (pos.x() == fZoomOrigin.x() || pos.y() == fZoomOrigin.y()) return;
  TProject* p = Project();
  if (!p) return;
  Guarded([this, p, pos] {
    const TZoomStep z = ZoomToRect(MapDeviceToLogical(fZoomOrigin), MapDeviceToLogical(pos),
                                   ScrollBoxMap->viewport()->size(), p->MapWidth, p->MapHeight);
    fZoomRatio = z.Ratio;
    // The layout is updated before the scroll values so that the bars already cover the new size;
    // a value set first would be clamped to the old range.
    UpdateLayout();
    ScrollBoxMap->horizontalScrollBar()->setValue(z.Scroll.x());
    ScrollBoxMap->verticalScrollBar()->setValue(z.Scroll.y());
    Repaint();
  });
}
