// The site plan page with a project whose drawing and exports are stand-ins
// that record how the page calls them: the inspector's edits, re-scaling, the
// picture commands, zooming by drag and by "Zoom out", painting, and saving the
// plan as pictures and shapefiles with every failure reported.
#include "mainwindow/PageSiteplan.h"
#include "mainwindow/MainPrint.h"
#include "model/AnalysisObj.h"
#include "model/SitePlan.h"
#include "platform/core/QPainterCanvas.h"
#include "support/TestWindow.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/Units.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PropertyBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The contour map's grid export as the page calls it.
class TRecordingContourMap : public TVomkColorShadedContourMap {
public:
  void SaveToFile(TConvType AUnitMap, TConvType AUnitWL, const QString& AFilename, double XOffset, double YOffset,
                  double MapScale) override {
    Saved = true;
    UnitMap = AUnitMap;
    UnitWL = AUnitWL;
    Filename = AFilename;
    Offset = QPointF(XOffset, YOffset);
    Scale = MapScale;
  }
  bool Saved = false;
  TConvType UnitMap = CIllegalConvType, UnitWL = CIllegalConvType;
  QString Filename;
  QPointF Offset;
  double Scale = 0;
};

// A project whose plan operations record their calls. DrawMap fills the
// plan's lower-left 100 × 50 units blue; the exports write their three files
// only when asked to.
class TRecordingProject : public TProject {
public:
  void PrepareContourMap() override { ++Prepared; }
  void AutoscaleMap() override {
    ++Autoscaled;
    if (RescaleTo > 0) {
      MapScale = RescaleTo;
      MapXOrigin = MapYOrigin = -12.5;
    }
  }
  void DrawMap(QPainter* ACanvas) override {
    ++Drawn;
    ACanvas->fillRect(QRect(0, 0, 100, 50), Qt::blue);
  }
  // Records the picture it is handed, draws the plan as the project does
  // (unless told to fail) and records the picture drawn.
  bool DrawMapToBitmap(QImage* B) override {
    BitmapGiven = B ? B->size() : QSize();
    ++BitmapsDrawn;
    if (!BitmapResult) return false;
    const bool drawn = TProject::DrawMapToBitmap(B);
    BitmapSize = B ? B->size() : QSize();
    BitmapWhite = B && !B->isNull() && B->pixelColor(0, 0) == QColor(Qt::white) &&
                  B->pixelColor(B->width() - 1, B->height() - 1) == QColor(Qt::white);
    return drawn;
  }
  bool ExportSHP(const QString& AFilename) override { return Export(QStringLiteral("wells"), AFilename); }
  bool ExportContourSHP(const QString& AFilename) override { return Export(QStringLiteral("contours"), AFilename); }

  // Like the project's exports, a failure is reported under the name given.
  bool Export(const QString& AKind, const QString& AFilename) {
    Exports << AKind + ':' + QFileInfo(AFilename).fileName();
    bool ok = WriteShapes;
    if (WriteShapes) {
      const QFileInfo f(AFilename);
      for (const char* ext : {".shp", ".shx", ".dbf"}) {
        QFile out(f.dir().filePath(f.completeBaseName() + QLatin1String(ext)));
        ok = out.open(QIODevice::WriteOnly) && out.write(AKind.toUtf8()) > 0 && ok;
      }
    }
    if (!ok)
      Prompts().MessageDlg(QStringLiteral("The file \"%1\" could not be written.").arg(AFilename), mtError, mbOK);
    return ok;
  }

  int Prepared = 0, Autoscaled = 0, Drawn = 0, RescaleTo = 0;
  int BitmapsDrawn = 0;
  bool BitmapResult = true, BitmapWhite = false, WriteShapes = true;
  QSize BitmapSize, BitmapGiven;
  QStringList Exports;
};

// An A4 sheet without unprintable strips.
class TA4Caps : public IPrinterCapsSource {
public:
  bool HasPrinter() override { return true; }
  TPrinterCaps Read() override { return {}; }
};

class PageSiteplanTest : public testing::Test {
protected:
  void SetUp() override {
    SetDefaultPreferences();  // the margins of the automatic plan size
    SetLanguage(LanguageEnglish);
    P.ActiveTest->Unit_LMap = ctMeter;
    P.ContourMap = std::make_unique<TRecordingContourMap>();
    Page = std::make_unique<TPageSiteplan>(nullptr);
    Page->SetPrintInfo(std::make_unique<TPrintInfo>(nullptr, std::make_unique<TA4Caps>()));
    Page->SetProject(&P);
    Page->OnChanged = [this] { ++Changes; };
    Page->resize(1000, 700);
    Page->show();
    QCoreApplication::processEvents();
    Page->PageShown();
  }
  void TearDown() override {
    Page.reset();
    SetLanguage(LanguageGerman);
  }

  // A fixed plan of 1000 × 800 units at ratio 0.2 (200 × 160 pixels).
  void FixedPlan() {
    P.MapWidthAuto = P.MapHeightAuto = false;
    P.MapWidth = 1000;
    P.MapHeight = 800;
    Page->fZoomRatio = 0.2;
    Page->UpdateLayout();
    QCoreApplication::processEvents();
  }
  TPropertyItem* Item(int ATag) const { return Page->MapPanel->Item(ATag); }
  // The user types into an item and leaves it.
  void Type(int ATag, const QString& AText) {
    TPropertyItem* i = Item(ATag);
    if (i->Kind() == TPropertyItemKind::Integer)
      i->SetIntValue(AText.toInt());
    else
      i->SetTextValue(AText);
    i->UserEdit();
  }
  QString Path(const QString& AName) const { return Dir.filePath(AName); }
  QByteArray Format(const QString& AFile) const { return QImageReader(AFile).format(); }

  TPromptsGuard Prompt;
  TRecordingProject P;
  QTemporaryDir Dir;
  std::unique_ptr<TPageSiteplan> Page;
  int Changes = 0;
};

// ---------------------------------------------------------------- inspector

TEST_F(PageSiteplanTest, TheInspectorShowsThePlan) {
  P.MapScale = 2500;
  P.MapXOrigin = 3.5;
  P.MapWidthAuto = false;
  P.MapWidth = 1505;
  Page->FillMapInspector();
  EXPECT_EQ(Item(TPageSiteplan::miScale)->IntValue(), 2500);
  EXPECT_EQ(Item(TPageSiteplan::miXMin)->TextValue(), "3.5");
  EXPECT_EQ(Item(TPageSiteplan::miXMin)->Caption(), "x-Minimum [m]");
  EXPECT_EQ(Item(TPageSiteplan::miWidth)->TextValue(), "150");
  EXPECT_EQ(Item(TPageSiteplan::miHeight)->TextValue(), "Auto");
  EXPECT_FALSE(Item(TPageSiteplan::miContours)->Visible());
  EXPECT_FALSE(Item(TPageSiteplan::miColors)->Visible());
  EXPECT_TRUE(Item(TPageSiteplan::miAxisLabels)->Visible());
  ASSERT_EQ(Page->CLBTestsInMap->count(), P.Count());
  EXPECT_EQ(Page->CLBTestsInMap->item(0)->text(), P.Test(0)->Name);
}

TEST_F(PageSiteplanTest, SizeEditsSetTheSizeOrSwitchToAutomatic) {
  const struct {
    int Tag;
    const char* Text;
    bool Auto;
    int Size;  // expected MapWidth or MapHeight
    const char* Shown;
  } cases[] = {
      {TPageSiteplan::miWidth, "150", false, 1500, "150"},
      {TPageSiteplan::miWidth, "Auto", true, 2100 - 200 - 100, "Auto"},
      {TPageSiteplan::miHeight, "120", false, 1200, "120"},
      // A size of no length would leave nothing to draw.
      {TPageSiteplan::miHeight, "0", true, 2970 - 150 - 150 - 250 - 50, "Auto"},
      {TPageSiteplan::miHeight, "12,5", true, 2970 - 150 - 150 - 250 - 50, "Auto"},
      // The largest plan that can be drawn is 2 m a side; beyond it, and
      // where ten times the number is no int at all, the size is automatic.
      {TPageSiteplan::miWidth, "2000", false, 20000, "2000"},
      {TPageSiteplan::miWidth, "2001", true, 2100 - 200 - 100, "Auto"},
      {TPageSiteplan::miHeight, "2000", false, 20000, "2000"},
      {TPageSiteplan::miHeight, "214748365", true, 2970 - 150 - 150 - 250 - 50, "Auto"},
      {TPageSiteplan::miWidth, "2147483647", true, 2100 - 200 - 100, "Auto"},
  };
  for (const auto& c : cases) {
    const int changes = Changes, prepared = P.Prepared;
    Type(c.Tag, c.Text);
    const bool isWidth = c.Tag == TPageSiteplan::miWidth;
    EXPECT_EQ(isWidth ? P.MapWidthAuto : P.MapHeightAuto, c.Auto) << c.Text;
    EXPECT_EQ(isWidth ? P.MapWidth : P.MapHeight, c.Size) << c.Text;
    EXPECT_EQ(Item(c.Tag)->TextValue(), c.Shown) << c.Text;
    EXPECT_EQ(Changes, changes + 1);
    EXPECT_EQ(P.Prepared, prepared + 1);
  }
}

TEST_F(PageSiteplanTest, OriginEditsAreReadInTheMapLengthUnit) {
  P.ActiveTest->Unit_LMap = ctFoot;
  Page->FillMapInspector();
  EXPECT_EQ(Item(TPageSiteplan::miXMin)->Caption(), "x-Minimum [ft]");
  Type(TPageSiteplan::miXMin, "100");
  EXPECT_NEAR(P.MapXOrigin, 30.48, 1e-9);
  Type(TPageSiteplan::miYMin, "-10");
  EXPECT_NEAR(P.MapYOrigin, -3.048, 1e-9);
  // A text that is not a number changes nothing.
  Type(TPageSiteplan::miXMin, "abc");
  EXPECT_NEAR(P.MapXOrigin, 30.48, 1e-9);
}

// An origin that does not read leaves the plan's origin, shows it again in
// the field and tells the user why.
TEST_F(PageSiteplanTest, AnOriginThatDoesNotReadIsShownAgainWithTheReason) {
  P.MapXOrigin = 12.5;
  P.MapYOrigin = -3;
  Page->FillMapInspector();
  const struct {
    int Tag;
    const char* Typed;
    double Kept;
  } cases[] = {{TPageSiteplan::miXMin, "abc", 12.5},
               {TPageSiteplan::miYMin, "1,000.5", -3},
               {TPageSiteplan::miXMin, "", 12.5},
               {TPageSiteplan::miYMin, "nan", -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    Prompt.Rec.Clear();
    Type(c.Tag, QString::fromUtf8(c.Typed));
    EXPECT_EQ(P.MapXOrigin, 12.5);
    EXPECT_EQ(P.MapYOrigin, -3);
    EXPECT_EQ(Item(c.Tag)->TextValue(), FloatToStrG(c.Kept));
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.Typed))));
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(FloatToStrG(c.Kept)));
  }
}

TEST_F(PageSiteplanTest, OtherEditsReachTheProject) {
  Type(TPageSiteplan::miScale, "2500");
  EXPECT_EQ(P.MapScale, 2500);
  Item(TPageSiteplan::miShowImage)->SetBoolValue(false);
  Item(TPageSiteplan::miShowImage)->UserEdit();
  EXPECT_FALSE(P.MapShowImage);
  Type(TPageSiteplan::miSymbolSize, "40");
  EXPECT_EQ(P.MapSymbolSize, 40);
  Item(TPageSiteplan::miSymbolColor)->SetColorValue(clBlue);
  Item(TPageSiteplan::miSymbolColor)->UserEdit();
  EXPECT_EQ(P.MapSymbolColor, clBlue);
  Item(TPageSiteplan::miAxisLabels)->SetBoolValue(true);
  Item(TPageSiteplan::miAxisLabels)->UserEdit();
  EXPECT_TRUE(P.ContourMap->AxisLabels);
  EXPECT_EQ(Changes, 5);
}

TEST_F(PageSiteplanTest, TheTestListChoosesWhoseBoreholesAreShown) {
  QListWidgetItem* item = Page->CLBTestsInMap->item(0);
  const bool before = P.Test(0)->ShowInMap;
  const int prepared = P.Prepared;
  item->setCheckState(before ? Qt::Unchecked : Qt::Checked);
  EXPECT_EQ(P.Test(0)->ShowInMap, !before);
  EXPECT_EQ(Changes, 1);
  // The contour field comes from the chosen tests: the choice rebuilds it.
  EXPECT_EQ(P.Prepared, prepared + 1);
}

// ---------------------------------------------------------------- commands

TEST_F(PageSiteplanTest, RescaleShowsTheNewScaleAndOrigin) {
  for (int to : {2500, 0}) {  // 0: no shown borehole, nothing changes
    Item(TPageSiteplan::miScale)->SetIntValue(7);
    Item(TPageSiteplan::miXMin)->SetTextValue("stale");
    P.RescaleTo = to;
    const int prepared = P.Prepared;
    Page->BtnMapRescale->click();
    EXPECT_EQ(Item(TPageSiteplan::miScale)->IntValue(), P.MapScale) << to;
    EXPECT_EQ(Item(TPageSiteplan::miXMin)->TextValue(), "-12.5") << to;
    EXPECT_EQ(P.Prepared, prepared + 1);
  }
  EXPECT_EQ(P.MapScale, 2500);
  EXPECT_EQ(P.Autoscaled, 2);
  EXPECT_EQ(Changes, 2);
}

TEST_F(PageSiteplanTest, PictureCommandsLoadAndClear) {
  QImage pic(40, 30, QImage::Format_RGB32);
  pic.fill(Qt::green);
  ASSERT_TRUE(pic.save(Path("site.bmp")));
  // "Georeference" without a picture asks first; "No" loads nothing.
  int asked = 0;
  Page->Dialogs.OpenPicture = [&](QWidget*) {
    ++asked;
    return Path("site.bmp");
  };
  Prompt.Rec.Answer = mrNo;
  Page->InspectorBarMapButtonClick(TPageSiteplan::miGeoreference);
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text, Msg(434));
  EXPECT_EQ(asked, 0);
  Prompt.Rec.Answer = mrYes;
  Page->InspectorBarMapButtonClick(TPageSiteplan::miGeoreference);
  EXPECT_EQ(asked, 1);
  ASSERT_NE(P.MapImage, nullptr);
  EXPECT_EQ(P.MapImgXMax, 40);
  EXPECT_EQ(P.MapImgYMax, 30);
  EXPECT_EQ(Changes, 1);
  // With a picture, no question.
  Prompt.Rec.Clear();
  Page->InspectorBarMapButtonClick(TPageSiteplan::miGeoreference);
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  Page->BtnMapClearImage->click();
  EXPECT_EQ(P.MapImage, nullptr);
  EXPECT_EQ(P.MapFileFormat, -1);
  EXPECT_EQ(Changes, 2);
}

TEST_F(PageSiteplanTest, TheGridExportGetsTheUnitsOriginAndScale) {
  P.ActiveTest->Unit_LMap = ctFoot;
  P.MapXOrigin = 4;
  P.MapYOrigin = 5;
  P.MapScale = 750;
  Page->Dialogs.SaveGrid = [this](QWidget*) { return Path("grid"); };
  Page->ExportGrid->trigger();
  auto* grid = static_cast<TRecordingContourMap*>(P.ContourMap.get());
  ASSERT_TRUE(grid->Saved);
  EXPECT_EQ(grid->UnitMap, ctFoot);
  EXPECT_EQ(grid->UnitWL, P.ActiveTest->Unit_L);
  EXPECT_EQ(grid->Filename, Path("grid.TXT"));
  EXPECT_EQ(grid->Offset, QPointF(4, 5));
  EXPECT_EQ(grid->Scale, 750);
}

// ---------------------------------------------------------------- painting and zoom

TEST_F(PageSiteplanTest, ThePlanIsPaintedOnWhiteWithYUp) {
  FixedPlan();
  ASSERT_EQ(Page->PaintBoxMap->size(), QSize(200, 160));
  const QImage shot = Page->PaintBoxMap->grab().toImage();
  EXPECT_GE(P.Drawn, 1);
  // DrawMap's rectangle (0, 0)–(100, 50) is at the lower-left: 20 × 10 pixels.
  EXPECT_EQ(shot.pixelColor(5, 155), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(25, 155), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(5, 145), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(195, 5), QColor(Qt::white));
}

TEST_F(PageSiteplanTest, ThePointerShowsWorldCoordinatesInTheMapUnit) {
  FixedPlan();
  P.MapXOrigin = 10;
  P.ActiveTest->Unit_LMap = ctCentimeter;
  // Pixel (100, 80) is page (500, 400): 50 m + 10 m east, 40 m north, in
  // the user's numbers.
  const struct {
    QLocale Locale;
    const char* Shown;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "x [cm]: 6000.00   y [cm]: 4000.00"},
      {QLocale(QLocale::German, QLocale::Germany), "x [cm]: 6000,00   y [cm]: 4000,00"},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.Locale);
    QTest::mouseMove(Page->PaintBoxMap, QPoint(100, 80));
    EXPECT_EQ(Page->LblMapPosition->text(), c.Shown);
    QTest::mouseMove(Page->PaintBoxMap, QPoint(0, 0));
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(PageSiteplanTest, TheLanguageSwitchRetranslatesThePage) {
  SetLanguage(LanguageGerman);
  Page->Retranslate();
  EXPECT_EQ(Item(TPageSiteplan::miScale)->Caption(), "Maßstab 1:");
  EXPECT_EQ(Item(TPageSiteplan::miXMin)->Caption(), "X-Minimum [m]");
  EXPECT_EQ(Page->MapPanel->Caption(), "Karteneigenschaften");
  SetLanguage(LanguageEnglish);
  Page->Retranslate();
  EXPECT_EQ(Item(TPageSiteplan::miYMin)->Caption(), "y-Minimum [m]");
  EXPECT_EQ(Page->BtnMapZoomIn->text(), "Zoom in");
}

TEST_F(PageSiteplanTest, ADragFromAnyCornerZoomsToTheRectangle) {
  // The rectangle of pixels (20, 40)–(120, 90): page x 100–600, y 350–600.
  const QPoint corners[] = {{20, 40}, {120, 40}, {120, 90}, {20, 90}};
  for (int from = 0; from < 4; ++from) {
    FixedPlan();
    Page->ScrollBoxMap->horizontalScrollBar()->setValue(0);
    Page->ScrollBoxMap->verticalScrollBar()->setValue(0);
    const QSize client = Page->ScrollBoxMap->viewport()->size();
    Page->BtnMapZoomIn->setChecked(true);
    QTest::mousePress(Page->PaintBoxMap, Qt::LeftButton, {}, corners[from]);
    QTest::mouseMove(Page->PaintBoxMap, corners[(from + 2) % 4]);
    QTest::mouseRelease(Page->PaintBoxMap, Qt::LeftButton, {}, corners[(from + 2) % 4]);
    const double r = Page->fZoomRatio;
    // The rectangle fills the window in one direction and fits in the other.
    EXPECT_NEAR(std::min(client.width() / 500.0, client.height() / 250.0), r, 1e-9) << from;
    EXPECT_EQ(Page->PaintBoxMap->size(), QSize(std::lround(1000 * r), std::lround(800 * r))) << from;
    // Its top-left corner is at the window's top-left.
    EXPECT_NEAR(Page->ScrollBoxMap->horizontalScrollBar()->value(), 100 * r, 1) << from;
    EXPECT_NEAR(Page->ScrollBoxMap->verticalScrollBar()->value(), (800 - 600) * r, 1) << from;
    EXPECT_TRUE(Page->BtnMapZoomIn->isChecked());
  }
}

TEST_F(PageSiteplanTest, ADragWithoutWidthOrHeightDoesNotZoom) {
  FixedPlan();
  Page->BtnMapZoomIn->setChecked(true);
  for (QPoint to : {QPoint(20, 90), QPoint(120, 40), QPoint(20, 40)}) {
    QTest::mousePress(Page->PaintBoxMap, Qt::LeftButton, {}, QPoint(20, 40));
    QTest::mouseRelease(Page->PaintBoxMap, Qt::LeftButton, {}, to);
    EXPECT_EQ(Page->fZoomRatio, 0.2);
    EXPECT_FALSE(Page->fZooming);
  }
  // Without "Zoom in" a drag only moves the pointer.
  Page->BtnMapZoomIn->setChecked(false);
  QTest::mousePress(Page->PaintBoxMap, Qt::LeftButton, {}, QPoint(20, 40));
  QTest::mouseRelease(Page->PaintBoxMap, Qt::LeftButton, {}, QPoint(120, 90));
  EXPECT_EQ(Page->fZoomRatio, 0.2);
}

TEST_F(PageSiteplanTest, ZoomOutStopsWhereTheWholePlanFits) {
  FixedPlan();
  Page->BtnMapZoomIn->setChecked(true);
  const QSize client = Page->ScrollBoxMap->viewport()->size();
  Page->BtnMapZoomOut->click();
  EXPECT_FALSE(Page->BtnMapZoomIn->isChecked());
  EXPECT_DOUBLE_EQ(Page->fZoomRatio, std::min(client.width() / 1000.0, client.height() / 800.0));
  // A plan of no size from a file is never divided by.
  P.MapWidth = 0;
  P.MapHeight = -3;
  Page->BtnMapZoomOut->click();
  Page->RefreshPage();
  EXPECT_TRUE(std::isfinite(Page->fZoomRatio));
  EXPECT_GT(Page->fZoomRatio, 0);
  Page->PaintBoxMap->grab();
}

// ---------------------------------------------------------------- saving

TEST_F(PageSiteplanTest, TheFileSuffixFollowsTheChosenFilter) {
  const struct {
    const char* Name;
    int Filter;
    const char* Written;
    const char* Kind;  // picture format, or the export called
  } cases[] = {
      {"a.png", 1, "a.png", "png"},  // a .png name is a PNG whatever the filter
      {"b.png", 2, "b.png", "png"},
      {"c.BMP", 4, "c.BMP", "bmp"},
      {"d", 1, "d.bmp", "bmp"},
      {"e", 4, "e.png", "png"},
      {"f.shp", 1, "f.bmp", "bmp"},
      {"g.plan", 4, "g.plan.png", "png"},
      {"h", 2, "h.shp", "wells:h.shp"},
      {"i.shp", 3, "i.shp", "contours:i.shp"},
      {"j.bmp", 3, "j.bmp", "bmp"},
  };
  P.MapWidthAuto = P.MapHeightAuto = false;
  P.MapWidth = 300;
  P.MapHeight = 200;
  for (const auto& c : cases) {
    P.Exports.clear();
    P.BitmapsDrawn = 0;
    int filter = c.Filter;
    Page->Dialogs.SaveMap = [&](QWidget*, int& AFilter) {
      AFilter = filter;
      return Path(c.Name);
    };
    Page->ActionSaveMap->trigger();
    EXPECT_TRUE(QFileInfo::exists(Path(c.Written))) << c.Name;
    const QString kind = c.Kind;
    if (kind.contains(':')) {
      EXPECT_EQ(P.Exports, QStringList{kind}) << c.Name;
      const QString base = QFileInfo(c.Written).completeBaseName();
      for (const char* ext : {".shx", ".dbf"}) EXPECT_TRUE(QFileInfo::exists(Path(base + ext))) << c.Name;
    } else {
      EXPECT_TRUE(P.Exports.isEmpty()) << c.Name;
      EXPECT_EQ(Format(Path(c.Written)), kind.toLatin1()) << c.Name;
      // One pixel per 0.1 mm, filled white before the plan is drawn.
      EXPECT_EQ(P.BitmapSize, QSize(300, 200)) << c.Name;
      EXPECT_TRUE(P.BitmapWhite) << c.Name;
      // Drawn once, into a picture the project sizes itself: the page holds
      // no second copy of the plan's pixels.
      EXPECT_EQ(P.BitmapsDrawn, 1) << c.Name;
      EXPECT_TRUE(P.BitmapGiven.isEmpty()) << c.Name;
      const QImage saved(Path(c.Written));
      EXPECT_EQ(saved.size(), QSize(300, 200)) << c.Name;
    }
  }
  EXPECT_TRUE(Prompt.Rec.Entries.empty()) << Prompt.Rec.Texts().join('\n').toStdString();
  // Nothing of the work beside the files is left.
  EXPECT_TRUE(QDir(Dir.path()).entryList({".dwq-shape-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// The save dialogs add the suffix of the chosen filter to a bare name
// themselves, so that they ask before overwriting the file that is written.
TEST_F(PageSiteplanTest, TheSaveDialogsAddTheSuffixOfTheChosenFilter) {
  QFileDialog map;
  map.setOption(QFileDialog::DontUseNativeDialog);
  TPageSiteplan::PrepareMapSaveDialog(map);
  EXPECT_EQ(map.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_FALSE(map.testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(map.defaultSuffix(), "bmp");  // the first filter is chosen at first
  const QStringList filters = map.nameFilters();
  ASSERT_EQ(filters.size(), 4);
  const char* suffixes[] = {"bmp", "shp", "shp", "png"};
  for (int i : {3, 1, 0, 2, 3}) {
    // What the dialog tells when the user picks a filter.
    emit map.filterSelected(filters[i]);
    EXPECT_EQ(map.defaultSuffix(), suffixes[i]) << filters[i].toStdString();
  }

  QFileDialog grid;
  grid.setOption(QFileDialog::DontUseNativeDialog);
  TPageSiteplan::PrepareGridSaveDialog(grid);
  EXPECT_EQ(grid.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_FALSE(grid.testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(grid.defaultSuffix(), "TXT");
}

TEST_F(PageSiteplanTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
  const struct {
    const char* Name;
    int Filter;
    std::function<void(TRecordingProject&)> Break;
  } cases[] = {
      {"plan.png", 4, [](TRecordingProject& p) { p.BitmapResult = false; }},
      {"plan.bmp", 1, [](TRecordingProject& p) { p.MapWidth = 0; }},
      {"plan.png", 4, [](TRecordingProject& p) { p.MapHeight = -20; }},
      {"missing/plan.png", 4, [](TRecordingProject&) {}},
      {"plan.shp", 2, [](TRecordingProject& p) { p.WriteShapes = false; }},
      {"plan.shp", 3, [](TRecordingProject& p) { p.WriteShapes = false; }},
      {"missing/plan.shp", 2, [](TRecordingProject&) {}},
  };
  for (const auto& c : cases) {
    TRecordingProject& p = P;
    p.MapWidthAuto = p.MapHeightAuto = false;
    p.MapWidth = 300;
    p.MapHeight = 200;
    p.BitmapResult = p.WriteShapes = true;
    c.Break(p);
    const QString target = Path(c.Name);
    if (QFileInfo(target).dir().exists()) {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    Prompt.Rec.Clear();
    EXPECT_TRUE(Page->SaveMap(target, c.Filter).isEmpty()) << c.Name;
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u) << c.Name;
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QFileInfo(c.Name).fileName())) << c.Name;
    // The one message names the user's file, never a place of the work.
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(target)) << Prompt.Rec.Entries[0].Text.toStdString();
    if (QFileInfo::exists(target)) {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::ReadOnly));
      EXPECT_EQ(old.readAll(), "old") << c.Name;
    }
  }
  EXPECT_FALSE(QFileInfo::exists(Path("plan.shx")));
  EXPECT_FALSE(QFileInfo::exists(Path("plan.dbf")));
  EXPECT_TRUE(QDir(Dir.path()).entryList({".dwq-shape-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Without a project the page shows nothing and its commands do nothing.
TEST_F(PageSiteplanTest, WithoutAProjectNothingHappens) {
  Page->SetProject(nullptr);
  Page->PageShown();
  Page->BtnMapRescale->click();
  Page->BtnMapZoomOut->click();
  Page->BtnMapClearImage->click();
  EXPECT_TRUE(Page->SaveMap(Path("x.png"), 4).isEmpty());
  QTest::mouseMove(Page->PaintBoxMap, QPoint(0, 0));
  EXPECT_TRUE(Page->LblMapPosition->text().isEmpty());
  Page->PaintBoxMap->grab();
  EXPECT_EQ(P.Autoscaled, 0);
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(QFileInfo::exists(Path("x.png")));
}

// ---------------------------------------------------------------- in the window

// The page in the main window with the example project and a field of fitted
// λ over a 3 × 3 grid, the test's length unit the millimetre.
class SiteplanInWindow : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    ASSERT_TRUE(W->Open(QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ")));
    Page = dynamic_cast<TPageSiteplan*>(W->Page(pgSiteplan));
    ASSERT_NE(Page, nullptr);
    TProject* p = W->Project();
    for (int t = 0; t < p->Count(); ++t) p->Test(t)->ShowInMap = t == 0;
    auto* test = dynamic_cast<TDWQ*>(p->Test(0));
    ASSERT_NE(test, nullptr);
    TBorehole* well = test->TestBorehole();
    ASSERT_NE(well, nullptr);
    well->X = p->MapXOrigin + 10;
    well->Y = p->MapYOrigin + 10;
    TAnalysis* a = test->ActivAnalysis;
    ASSERT_NE(a, nullptr);
    a->AnalysisType = atParams;
    a->SetNormalLambda(2.5);
    test->Unit_L = ctMillimeter;
    p->ActiveTest = test;
    p->ContourDWQ = test;
    p->ContourAnalysis = a;
    p->ContourMap->ShowContours = true;
    p->ContourMap->X.assign(3, 0);
    p->ContourMap->Y.assign(3, 0);
    p->PrepareContourMap();
  }
  void TearDown() override {
    W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TPageSiteplan* Page = nullptr;
};

// The grid export writes λ as it is, and a target that cannot be written is
// told through the window; nothing escapes into the event loop.
TEST_F(SiteplanInWindow, TheGridExportWritesLambdaAndReportsAFileItCannotWrite) {
  const QString file = Dir.filePath("grid.TXT");
  Page->Dialogs.SaveGrid = [&](QWidget*) { return file; };
  Page->ExportGrid->trigger();
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QStringList fields = QString::fromLatin1(in.readLine()).trimmed().split('\t');
  ASSERT_EQ(fields.size(), 3);
  EXPECT_NEAR(QLocale().toDouble(fields[2].trimmed()), 2.5, 1e-9) << fields[2].toStdString();

  const struct {
    const char* Name;
    QString Target;
  } cases[] = {{"a folder that does not exist", Dir.filePath("missing/grid.TXT")},
               {"a file system that takes no files", QStringLiteral("/proc/dwq-grid.TXT")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Prompt.Rec.Clear();
    Page->Dialogs.SaveGrid = [&](QWidget*) { return c.Target; };
    Page->ExportGrid->trigger();
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    EXPECT_FALSE(QFileInfo::exists(c.Target));
  }

  // With its tests unticked the field is gone: the export says so.
  Prompt.Rec.Clear();
  for (int t = 0; t < W->Project()->Count(); ++t) W->Project()->Test(t)->ShowInMap = false;
  W->Project()->PrepareContourMap();
  const QString none = Dir.filePath("none.TXT");
  Page->Dialogs.SaveGrid = [&](QWidget*) { return none; };
  Page->ExportGrid->trigger();
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QString::fromUtf8("keine Werte")))
      << Prompt.Rec.Entries[0].Text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(none));
}

// The printed map page, one pixel a page unit (0.1 mm), as the print command
// prepares and draws it.
QImage PrintedMapPage(TFormMain& AWindow) {
  TMainPrint* print = AWindow.Print();
  print->PrepareMapReport();
  TReportPages& pages = print->Pages();
  pages.Layout = print->Layout();
  QImage img(pages.Layout.PaperWidth, pages.Layout.PaperHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  TQPainterCanvas canvas(&painter);
  pages.DrawMapPage(AWindow.Project(), &canvas);
  return img;
}

// The colour-shaded map stays inside the plan: after a change of paper (and
// the first time, before any drawing of the page) the title block and the
// map header are drawn as they are without a map.
TEST_F(SiteplanInWindow, TheShadedMapLeavesTheTitleBlockAlone) {
  TProject* p = W->Project();
  p->MapWidthAuto = p->MapHeightAuto = true;
  p->ContourMap->ShowColors = true;
  p->ContourMap->Transparency = 0;
  p->ContourMap->MinColor = clRed;  // the one λ of the field
  p->ContourMap->LegendPos = TLegendPos::lpNone;
  QPrinter& printer = W->Print()->Printer();
  printer.setPageSize(QPageSize(QPageSize::A4));
  for (QPageLayout::Orientation o : {QPageLayout::Portrait, QPageLayout::Landscape, QPageLayout::Portrait}) {
    SCOPED_TRACE(o == QPageLayout::Portrait ? "portrait" : "landscape");
    printer.setPageOrientation(o);
    p->ContourMap->ShowColors = true;
    const QImage shaded = PrintedMapPage(*W);
    const TReportPages& pages = W->Print()->Pages();
    const int mapTop = pages.Layout.Margin.Top + pages.PageHeader.Height + pages.MapHeader.Height;
    p->ContourMap->ShowColors = false;
    const QImage plain = PrintedMapPage(*W);
    ASSERT_EQ(shaded.size(), plain.size());
    int changed = 0;
    for (int y = 0; y < mapTop - 3; ++y)
      for (int x = 0; x < plain.width(); ++x) changed += shaded.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(changed, 0);
    // The shading is there, inside the plan.
    const int inside = mapTop + p->MapHeight / 2;
    EXPECT_NE(shaded.pixel(pages.Layout.Margin.Left + p->MapWidth / 2, inside),
              plain.pixel(pages.Layout.Margin.Left + p->MapWidth / 2, inside));
  }
}

// A plan that shows none of its boreholes is scaled to them for the report;
// one that shows its borehole whole is printed as stored.
TEST_F(SiteplanInWindow, TheReportScalesAPlanThatShowsNoBorehole) {
  TProject* p = W->Project();
  auto* test = dynamic_cast<TDWQ*>(p->Test(0));
  const struct {
    const char* Name;
    double X, Y;  // the borehole, metres from the plan's origin
    bool Moves;
  } cases[] = {{"away from the plan", 1000, 2000, true},
               {"cut by the plan's corner", 0, 0, true},
               {"on the plan", 10, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    p->MapXOrigin = p->MapYOrigin = 0;
    p->MapScale = 1000;
    test->TestBorehole()->X = c.X;
    test->TestBorehole()->Y = c.Y;
    PrintedMapPage(*W);
    EXPECT_TRUE(SitePlanShowsEveryBoreholeWhole(*p));
    EXPECT_EQ(p->MapXOrigin != 0 || p->MapYOrigin != 0, c.Moves);
  }
}

}  // namespace
