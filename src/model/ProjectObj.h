#pragma once
// The project document: the tests of a site (thermal response and
// depth-profile tests), its boreholes, the marker styles of the charts and the
// site-plan settings with picture and contour map. Its record is the project
// file (".DWQ").
#include "model/ColorShadedContourMap.h"
#include "model/DWQObj.h"
#include "model/GraphicUtils.h"
#include "model/PointerStyles.h"
#include "model/Streamft.h"
#include "model/VomkObjectList.h"
#include "model/WellObj.h"
#include "model/ZorvObj.h"
#include "platform/core/Colors.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QObject;
class QPainter;
struct TMapPictureCache;

// The project file's header was refused (its message has been shown already).
class EFileHeaderRefused : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// Marker styles by data kind, in the order of their ordinals.
enum TDataDisplay : uint8_t { ddTIn, ddTOut, ddTDiff, ddFlow, ddPowerM, ddPowerC, ddRef1, ddRef2 };

class TProject : public TVomkObjectListOf<TTest> {
public:
  // A new project with one thermal response test, its borehole and its first
  // analysis; the marker styles come from the settings. AMap is not used.
  explicit TProject(QObject* AMap = nullptr);
  ~TProject() override;

  QString ClassName() const override { return QStringLiteral("TProject"); }

  QString Client;
  QString Name;
  QString ProjectNo;
  QString Location;
  bool MapShowImage = true;
  // The site-plan picture (owned) or null; MapFileFormat always names its kind.
  std::unique_ptr<TGraphic> MapImage;
  double MapImgXMin = 0, MapImgXMax = 0, MapImgYMin = 0, MapImgYMax = 0;  // metres
  // The picture drawn on white, as the site plan draws it; null for a picture
  // without pixels of its own (a metafile), which is drawn as a placeholder.
  QImage MapBMP;
  int MapFileFormat = -1;
  QString StrUser;
  double ContourTime = 10000;
  TAnalysis* ContourAnalysis = nullptr;  // not owned
  TTest* ContourDWQ = nullptr;           // not owned
  std::unique_ptr<TVomkColorShadedContourMap> ContourMap;
  std::function<void()> DoDrawMap;  // kept for the site plan page, never called here
  TTest* ActiveTest = nullptr;      // not owned
  bool MapHeightAuto = true, MapDeleteBackground = true, MapWidthAuto = true;
  double MapXOrigin = 0, MapYOrigin = 0;  // metres
  int MapSymbolSize = 15;                 // 0.1 mm
  int MapWidth = 100, MapHeight = 100;    // 0.1 mm
  int MapScale = 1000;
  TColor MapSymbolColor = clRed;
  TStreamFont MapFont;
  std::function<void()> EventUpdateBorehole;
  std::unique_ptr<TPointerStyleList> PointerStyleList;
  std::unique_ptr<TVomkObjectListOf<TWell>> Wells;
  // The site plan's picture as the last repaint scaled it (see SitePlan.h).
  std::shared_ptr<TMapPictureCache> MapPictureCache;

  // ActiveTest when it is a depth-profile test, else null.
  TZorv* ActiveZorv() const { return dynamic_cast<TZorv*>(ActiveTest); }
  TTest* Test(int i) const { return Item(i); }

  // New tests with their series and a new borehole, appended; the active test stays.
  virtual TDWQ* CreateDWQ();
  virtual TZorv* CreateZorv();
  // A new borehole "Sonde n", appended to Wells.
  virtual TBorehole* CreateWell();
  // Frees AWell after taking it from every test that used it as its borehole.
  virtual bool DeleteWell(TWell* AWell);
  virtual bool WellIsUsed(TWell* AWell);
  virtual double GetWellDistance(TWell* Well1, TWell* Well2);
  // Marker style of a well (by its place in Wells), a data kind or an index;
  // null when there is none.
  virtual TPointerStyle* GetPointerStyle(TWell* AWell);
  virtual TPointerStyle* GetPointerStyle(TDataDisplay ADataType);
  virtual TPointerStyle* GetPointerStyle(int AIndex);
  // Multiply the stored borehole dimensions, or coordinates, elevations and
  // depths, by Factor: of the active test's wells only, so that other tests'
  // boreholes keep their meaning when one test changes its unit.
  virtual void ChangeLengthUnit(double Factor);
  virtual void ChangeLengthMapUnit(double Factor);

  // Site plan. DrawMap expects a painter set up in page units (0.1 mm) with y
  // upwards. DrawMapToBitmap sizes B to one pixel per 0.1 mm and draws the plan
  // on white; false for a null bitmap or a plan without size. The saving and
  // export operations write under a temporary name and rename the files when
  // complete; a failure is reported to the user and gives false.
  virtual bool OpenMapImage(const QString& AFilename, int ALengthUnit);
  virtual void ClearMapImage();
  virtual void AutoscaleMap();
  virtual void GetMapCoordinates(QPoint APos, double& wx, double& wy);
  virtual void DrawMap(QPainter* ACanvas);
  virtual void PrepareContourMap();
  virtual bool ExportSHP(const QString& AFilename);
  virtual bool ExportContourSHP(const QString& AFilename);
  virtual QString GetInfoTip();
  virtual bool DrawMapToBitmap(QImage* B);
  virtual bool SaveMapAsPNG(const QString& AFilename);
  virtual bool SaveMapAsBMP(const QString& AFilename);
  virtual bool EditBoreholes();

  // Removes a test or an analysis and clears every reference the project holds
  // to it (active test, contour test and analysis, the test's active analysis).
  // A project keeps at least one test: removing the last creates a new one.
  void DeleteTest(TTest* ATest);
  void DeleteAnalysis(TAnalysis* AAnalysis);

  // The project file body. ReadData expects a project whose tests and wells
  // the caller has emptied; it raises EStreamError when the header is refused.
  void ReadData(BinReader& S) override;
  void WriteData(BinWriter& S) override;

  // Removes every test and well (before reading a file into the project).
  void ClearForLoading();

private:
  void ReadMapPicture(BinReader& S);
  void WriteMapPicture(BinWriter& S);
  // Makes the first test active, creating one when the project has none.
  void EnsureActiveTest();
  void BindWells();
};

// Reads a project file into a new project; on any failure (missing file,
// refused header, damaged record, exhausted memory) raises EDwqError and the
// caller keeps whatever project it had.
std::unique_ptr<TProject> OpenProjectFile(const QString& FileName);
// Writes the project atomically: the file changes only when the whole new file
// was written. With ACreateBackup the previous file becomes "<name>.BAK" after
// the new one is complete. Raises EDwqError on failure; the old file and the
// old backup then stay as they were.
void SaveProjectFile(TProject& AProject, const QString& FileName, bool ACreateBackup);
// Called after each change on disk that a save makes (tests look at the
// folder there, as a program stopped at that moment would leave it).
void SetProjectSaveStepHook(std::function<void()> AHook);
