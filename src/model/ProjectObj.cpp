#include "model/ProjectObj.h"

#include "model/ModelUi.h"

#include "model/AnalysisObj.h"
#include "model/ModelStrings.h"
#include "model/SitePlan.h"
#include "model/StreamUtils.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/ReadFile.h"
#include "platform/core/RewriteInPlace.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/TestSeam.h"

#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <cerrno>
#include <cmath>
#include <new>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Defaults of the plan size and scale; a file that holds a size or scale below
// 1 gets them back, so that no conversion of the plan divides by zero.
constexpr int DefaultMapWidth = 100;
constexpr int DefaultMapHeight = 100;
constexpr int DefaultMapScale = 1000;

}  // namespace

// ---------------------------------------------------------------- creation

TProject::TProject(QObject*)
    : TVomkObjectListOf<TTest>(true),
      ContourMap(std::make_unique<TVomkColorShadedContourMap>()),
      PointerStyleList(std::make_unique<TPointerStyleList>()),
      Wells(std::make_unique<TVomkObjectListOf<TWell>>(true)) {
  MapFont.SetSize(10);
  MapFont.SetBold(true);
  if (!PointerStyleList->FillFromRegistry(SettingsKey)) PointerStyleList->WriteToRegistry(SettingsKey);
  ActiveTest = CreateDWQ();
  ContourDWQ = ActiveTest;
  ContourAnalysis = ActiveTest->ActivAnalysis;
}

TProject::~TProject() {
  ActiveTest = nullptr;
  ContourDWQ = nullptr;
  ContourAnalysis = nullptr;
  // The tests refer to the wells; they go first.
  Clear();
  Wells.reset();
}

namespace {
template <class T>
T* SetUpTest(TProject& P, const char* prefix) {
  auto t = std::make_unique<T>();
  t->InitDatalists();
  t->Name = QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(P.Count() + 1);
  t->Date = std::floor(NowOle()) + 0.25;
  t->PerformedBy.clear();
  t->SetWellList(P.Wells.get());
  t->SetTestBorehole(P.CreateWell());
  T* result = t.get();
  P.Add(t.release());
  return result;
}
}  // namespace

TDWQ* TProject::CreateDWQ() { return SetUpTest<TDWQ>(*this, "DWQ"); }

TZorv* TProject::CreateZorv() { return SetUpTest<TZorv>(*this, "Zorv"); }

TBorehole* TProject::CreateWell() {
  auto* b = new TBorehole();
  Wells->Add(b);
  b->Name = QStringLiteral("Sonde %1").arg(Wells->Count());
  return b;
}

// ---------------------------------------------------------------- wells

bool TProject::DeleteWell(TWell* AWell) {
  for (int i = 0; i < Count(); ++i)
    if (auto* t = dynamic_cast<TDWQ*>(Test(i)); t && t->TestBorehole() == AWell) t->SetTestBorehole(nullptr);
  Wells->Remove(AWell);
  return true;
}

bool TProject::WellIsUsed(TWell* AWell) {
  for (int i = 0; i < Count(); ++i)
    if (Test(i)->WellIsUsed(AWell)) return true;
  return false;
}

double TProject::GetWellDistance(TWell* Well1, TWell* Well2) {
  if (!Well1 || !Well2) return 0;
  return std::hypot(Well1->X - Well2->X, Well1->Y - Well2->Y);
}

TPointerStyle* TProject::GetPointerStyle(TWell* AWell) {
  const int i = Wells->IndexOf(AWell);
  return i < 0 ? nullptr : GetPointerStyle(i);
}

TPointerStyle* TProject::GetPointerStyle(TDataDisplay ADataType) {
  const int i = static_cast<int>(ADataType);
  return i < PointerStyleList->Count() ? PointerStyleList->Item(i) : nullptr;
}

TPointerStyle* TProject::GetPointerStyle(int AIndex) {
  if (AIndex < 0 || PointerStyleList->Count() == 0) return nullptr;
  return PointerStyleList->Item(AIndex % PointerStyleList->Count());
}

namespace {
void Scale(double& v, double f) { v *= f; }  // NaN stays NaN
}  // namespace

void TProject::ChangeLengthUnit(double Factor) {
  for (int i = 0; i < Wells->Count(); ++i) {
    TWell* w = Wells->Item(i);
    if (!ActiveTest || !ActiveTest->WellIsUsed(w)) continue;
    for (double* v : {&w->ScreenLength, &w->ScreenRadius, &w->CasingRadius, &w->BoringRadius, &w->BValue})
      Scale(*v, Factor);
    if (auto* b = dynamic_cast<TBorehole*>(w))
      for (double* v : {&b->CasingThickness, &b->CoreTubeRadius, &b->CoreTubeWallThickness}) Scale(*v, Factor);
  }
}

void TProject::ChangeLengthMapUnit(double Factor) {
  for (int i = 0; i < Wells->Count(); ++i) {
    TWell* w = Wells->Item(i);
    if (!ActiveTest || !ActiveTest->WellIsUsed(w)) continue;
    for (double* v : {&w->X, &w->Y, &w->Altitude, &w->BenchmarkAlt}) Scale(*v, Factor);
    if (auto* b = dynamic_cast<TBorehole*>(w))
      for (double* v : {&b->Depth, &b->CasingLength}) Scale(*v, Factor);
  }
}

QString TProject::GetInfoTip() {
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral("Auswertungen von Pumpversuchen und Slug-Tests") + crlf + QStringLiteral("Projekt: ") +
         Name + crlf + QStringLiteral("Auftraggeber: ") + Client + crlf + QStringLiteral("Ort: ") + Location +
         crlf + QStringLiteral("Anzahl der Versuche: ") + QString::number(Count());
}

// ---------------------------------------------------------------- site plan

bool TProject::OpenMapImage(const QString& AFilename, int) {
  int code = MapFileFormat;
  QImage bmp;
  if (LoadGraphicFile(AFilename, MapImage, code, MapImgXMin, MapImgXMax, MapImgYMin, MapImgYMax, &bmp)) {
    MapFileFormat = code;
    MapBMP = bmp;
  } else if (!MapImage) {
    // The loader dropped the picture: the code follows it.
    MapFileFormat = -1;
    MapBMP = QImage();
  }
  return true;
}

void TProject::ClearMapImage() {
  if (MapImage) {
    MapImage.reset();
    MapBMP = QImage();
  }
  MapFileFormat = -1;
}

void TProject::AutoscaleMap() { AutoscaleSitePlan(*this); }

void TProject::GetMapCoordinates(QPoint APos, double& wx, double& wy) {
  const TSitePlanFrame frame(*this);
  wx = frame.PageToWorldX(APos.x());
  wy = frame.PageToWorldY(APos.y());
}

void TProject::DrawMap(QPainter* ACanvas) {
  if (!ACanvas) return;
  TQPainterCanvas canvas(ACanvas);
  DrawSitePlan(*this, &canvas);
}

void TProject::PrepareContourMap() { PrepareSitePlanContours(*this); }
bool TProject::ExportSHP(const QString& AFilename) { return ExportWellsShapefile(*this, AFilename); }
bool TProject::ExportContourSHP(const QString& AFilename) { return ExportContourShapefile(*this, AFilename); }

bool TProject::DrawMapToBitmap(QImage* B) {
  if (!B) return false;
  QImage img = RenderSitePlan(*this);
  if (img.isNull()) return false;
  *B = std::move(img);
  return true;
}

bool TProject::SaveMapAsPNG(const QString& AFilename) { return SaveSitePlanPNG(*this, AFilename); }
bool TProject::SaveMapAsBMP(const QString& AFilename) { return SaveSitePlanBMP(*this, AFilename); }
bool TProject::EditBoreholes() { return ModelUi().EditBoreholes(*this); }

// ---------------------------------------------------------------- removal

void TProject::DeleteAnalysis(TAnalysis* AAnalysis) {
  if (!AAnalysis) return;
  TTest* t = AAnalysis->Test;
  if (ContourAnalysis == AAnalysis) ContourAnalysis = nullptr;
  if (!t || !t->AnalysisList()) return;
  if (t->ActivAnalysis == AAnalysis) t->ActivAnalysis = nullptr;
  t->AnalysisList()->Remove(AAnalysis);
}

void TProject::DeleteTest(TTest* ATest) {
  if (IndexOf(ATest) < 0) return;
  if (ContourDWQ == ATest) {
    ContourDWQ = nullptr;
    ContourAnalysis = nullptr;
  }
  if (ContourAnalysis && ContourAnalysis->Test == ATest) ContourAnalysis = nullptr;
  if (ActiveTest == ATest) ActiveTest = nullptr;
  Remove(ATest);
  EnsureActiveTest();
}

void TProject::EnsureActiveTest() {
  if (ActiveTest && IndexOf(ActiveTest) >= 0) return;
  ActiveTest = Count() > 0 ? Test(0) : CreateDWQ();
}

void TProject::ClearForLoading() {
  ActiveTest = nullptr;
  ContourDWQ = nullptr;
  ContourAnalysis = nullptr;
  Clear();
  Wells->Clear();
}

// ---------------------------------------------------------------- file

void TProject::BindWells() {
  for (int i = 0; i < Count(); ++i) Test(i)->SetWellList(Wells.get());
}

void TProject::WriteMapPicture(BinWriter& S) {
  if (!MapImage || MapFileFormat < 1) return;
  WritePictureRecord(S, *MapImage);
}

void TProject::ReadMapPicture(BinReader& S) {
  MapImage.reset();
  MapBMP = QImage();
  if (MapFileFormat < 1) return;
  MapImage = ReadPictureRecord(S, MapFileFormat);
  if (MapImage) MapBMP = PictureOnWhite(*MapImage);
}

void TProject::WriteData(BinWriter& S) {
  WriteFileHeader(&S, ProjectFileSignature, ProjectFileMajor, ProjectFileMinor);
  WriteStreamString(S, Name);
  WriteStreamString(S, Client);
  WriteStreamString(S, Location);
  WriteStreamString(S, ProjectNo);
  WriteStreamString(S, StrUser);
  Wells->WriteData(S);
  // The code always names the picture held.
  const int format = MapImage ? MapFileFormat : -1;
  S.WriteInt32(format);
  S.WriteBool(MapShowImage);
  S.WriteBool(MapDeleteBackground);
  S.WriteBool(MapWidthAuto);
  S.WriteBool(MapHeightAuto);
  S.WriteDouble(MapYOrigin);
  S.WriteDouble(MapXOrigin);
  S.WriteInt32(MapWidth);
  S.WriteInt32(MapSymbolSize);
  S.WriteInt32(MapScale);
  S.WriteInt32(MapHeight);
  MapFont.Store(S);
  if (format >= 1) WriteMapPicture(S);
  S.WriteInt32(MapSymbolColor);
  S.WriteDouble(MapImgXMin);
  S.WriteDouble(MapImgXMax);
  S.WriteDouble(MapImgYMin);
  S.WriteDouble(MapImgYMax);
  BindWells();
  const int testIndex = ContourDWQ ? IndexOf(ContourDWQ) : -1;
  const int analysisIndex =
      testIndex >= 0 && ContourAnalysis && ContourDWQ->AnalysisList() ? ContourDWQ->AnalysisList()->IndexOf(ContourAnalysis)
                                                                      : -1;
  S.WriteInt32(testIndex);
  S.WriteInt32(analysisIndex);
  S.WriteInt32(-1);
  S.WriteDouble(ContourTime);
  if (!ContourMap) ContourMap = std::make_unique<TVomkColorShadedContourMap>();
  ContourMap->WriteData(S);
  TVomkObjectList::WriteData(S);
}

void TProject::ReadData(BinReader& S) {
  switch (ReadFileHeader(&S, ProjectFileSignature, ProjectFileMajor, ProjectFileMinor, LoadedFileMajor,
                         LoadedFileMinor, true)) {
    case THeaderCheck::Accepted:
      break;
    case THeaderCheck::Truncated:
      // The header check says nothing about a file that ends inside it; the
      // caller reports this one like any other damaged file.
      throw EStreamError(InterfaceText("Dies ist keine Projektdatei, oder die Datei ist beschädigt.",
                                        "This is not a project file, or the file is damaged."));
    default:
      throw EFileHeaderRefused(QStringLiteral("Der Dateikopf wurde abgelehnt"));
  }
  ReadStreamString(S, Name);
  ReadStreamString(S, Client);
  ReadStreamString(S, Location);
  ReadStreamString(S, ProjectNo);
  ReadStreamString(S, StrUser);
  Wells->ReadData(S);
  MapFileFormat = S.ReadInt32();
  MapShowImage = S.ReadBool();
  MapDeleteBackground = S.ReadBool();
  MapWidthAuto = S.ReadBool();
  MapHeightAuto = S.ReadBool();
  MapYOrigin = S.ReadDouble();
  MapXOrigin = S.ReadDouble();
  MapWidth = S.ReadInt32();
  MapSymbolSize = S.ReadInt32();
  MapScale = S.ReadInt32();
  MapHeight = S.ReadInt32();
  if (MapWidth < 1) MapWidth = DefaultMapWidth;
  if (MapHeight < 1) MapHeight = DefaultMapHeight;
  if (MapScale < 1) MapScale = DefaultMapScale;
  MapFont.Load(S);
  ReadMapPicture(S);
  if (!MapImage) MapFileFormat = -1;
  MapSymbolColor = S.ReadInt32();
  MapImgXMin = S.ReadDouble();
  MapImgXMax = S.ReadDouble();
  MapImgYMin = S.ReadDouble();
  MapImgYMax = S.ReadDouble();
  ContourDWQ = nullptr;
  ContourAnalysis = nullptr;
  if (!ContourMap) ContourMap = std::make_unique<TVomkColorShadedContourMap>();
  const int32_t testIndex = S.ReadInt32();
  const int32_t analysisIndex = S.ReadInt32();
  S.ReadInt32();  // reserved
  ContourTime = S.ReadDouble();
  ContourMap->ReadData(S);
  TVomkObjectList::ReadData(S);
  for (int i = 0; i < Count(); ++i) Test(i)->InitWells(Wells.get());
  if (testIndex >= 0 && testIndex < Count()) {
    ContourDWQ = Test(testIndex);
    if (analysisIndex >= 0 && analysisIndex < ContourDWQ->AnalysisCount())
      ContourAnalysis = ContourDWQ->Analysis(analysisIndex);
  }
  EnsureActiveTest();
}

// ---------------------------------------------------------------- files

std::unique_ptr<TProject> OpenProjectFile(const QString& FileName) {
  try {
    return ReadStandingFile(FileName, [](TFileReader& f) {
      f.SetContentCompared(true);
      f.Open();
      auto project = std::make_unique<TProject>();
      project->ClearForLoading();
      try {
        BinReader r(&f);
        project->ReadData(r);
      } catch (const EStreamError&) {
        // The file failed, not its records: its own message names it.
        if (!f.ReadErrorText().isEmpty()) throw EFileOpenError(f.ReadErrno(), f.ReadErrorText());
        throw;
      }
      return project;
    });
  } catch (const EFileChanged& e) {
    throw EFileOpenError(0, e.Message());
  } catch (const EDwqError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw EStreamError(InterfaceText("Nicht genügend Speicher, um „%1“ zu lesen", "Not enough memory to read \"%1\"")
                           .arg(FileName));
  } catch (const std::exception&) {
    // What the library says of damaged data is in no language of the interface.
    throw EStreamError(StreamReadErrorText());
  }
}

namespace {
TTestSeam<void()> GSaveStepHook;

void SaveStep() { GSaveStepHook(); }

// A step of the backup that failed: the save of AFileName fails, and says
// that the backup ABackup was the cause.
ESafeWriteError BackupFailed(const QString& AFileName, const QString& ABackup, int AErrno, const QString& AWhy) {
  return ESafeWriteError(AFileName, AErrno,
                         InterfaceText("Die Sicherungskopie „%1“ konnte nicht angelegt werden: %2",
                                       "The backup \"%1\" could not be made: %2")
                             .arg(QDir::toNativeSeparators(ABackup), AWhy));
}

// Makes the file at the name AFile the backup ABackup: a second name of the
// same file where the file system has them, else (and always with ACopy: a
// file rewritten in place keeps no old content under a second name) a
// complete copy, written safely and open to nobody who could not open the
// file. The file is opened, never followed: where the name holds no regular
// file any more (another user put a link there), there is nothing to keep,
// and the save's last step refuses what took the name. False then. Whatever
// stands under the name ABackup is replaced as a name, never written into.
// Throws ESafeWriteError naming ABackup.
bool MakeBackup(const QString& AFile, const QString& ABackup, bool ACopy) {
  if (const QString why = RecoverInterruptedRewrite(AFile); !why.isEmpty()) throw ESafeWriteError(AFile, 0, why);
  const auto failed = [&ABackup] {
    const int why = errno;
    throw ESafeWriteError(ABackup, why, SystemErrorText(why));
  };
  if (!ACopy) {
    TSideName second;
    if (second.Make(AFile, ABackup, false)) {
      if (!second.MoveTo(ABackup)) failed();
      return true;
    }
    if (errno == ENOENT) return false;
  }
  // A read that fails (a share that drops out) would leave a cut backup of
  // a file that the save then replaces: it fails the save with its reason.
  QByteArray bytes;
  int file = -1;
  const int read = ReadFileAtName(AFile, bytes, nullptr, &file);
  const std::unique_ptr<int, void (*)(int*)> closing(&file, [](int* AFd) {
    if (*AFd >= 0) ::close(*AFd);
  });
  if (read < 0) failed();
  if (read == 0) return false;
  // A co-worker's copy of the owner's file stays the owner's to read and
  // replace, and is open to none of the co-worker's group who could not open
  // the file.
  TSafeFile copy(ABackup);
  copy.ReplaceAsName();
  copy.CopyRightsOf(file);
  if (!copy.open(QIODevice::WriteOnly)) copy.ThrowError();
  copy.write(bytes);
  copy.Commit();
  return true;
}
}  // namespace

void SetProjectSaveStepHook(std::function<void()> AHook) { GSaveStepHook.Set(std::move(AHook)); }

void SaveProjectFile(TProject& AProject, const QString& AFileName, bool ACreateBackup) {
  // A project opened through a symbolic link is saved into the file the link
  // names, and the backupName lies beside that file: the link stays a link, as in
  // a save without backupName.
  TSafeFile fresh(AFileName);
  const QString FileName = fresh.Target();
  const QString backupName =
      FileName.left(FileName.lastIndexOf(QLatin1Char('/')) + 1) + QFileInfo(FileName).completeBaseName() + ".BAK";
  if (!ACreateBackup || !QFileInfo::exists(FileName) || backupName == FileName) {
    AProject.SaveToFile(AFileName);  // through a temporary file
    SaveStep();
    return;
  }
  // The new file is complete before anything is renamed. The older backupName
  // keeps a second name while the previous file becomes the backupName, and the
  // new file then replaces the previous one in one rename: whenever the
  // program stops, the project's name holds the old or the new file. Each
  // step that fails undoes the ones before it, so a failed save leaves the
  // old file and the old backup as they were. Every side name is a temporary
  // one of the file it stands beside, which the next save removes when the
  // program stopped on the way.
  if (!fresh.open(QIODevice::WriteOnly)) fresh.ThrowError();
  // The backup's name is the program's, not the user's: it is never followed
  // and whatever stands there is replaced as a name. What the user may not
  // replace refuses the save now, before anything changes.
  try {
    CheckReplaceableName(backupName);
  } catch (const ESafeWriteError& e) {
    throw BackupFailed(AFileName, backupName, e.SystemError(), e.Reason());
  }
  AProject.WriteTo(fresh);
  fresh.Finish();
  SaveStep();
  // The older backup is the regular file the name holds now (another user's
  // too: it is replaced, never written into); a link put there since the
  // check is no backup of ours and is replaced as a link.
  TSideName older;
  if (!older.Make(backupName, backupName, true) && errno != ENOENT) {
    const int why = errno;
    throw BackupFailed(AFileName, backupName, why, SystemErrorText(why));
  }
  SaveStep();
  bool backupMade = false;
  try {
    try {
      backupMade = MakeBackup(FileName, backupName, fresh.RewritesInPlace());
    } catch (const ESafeWriteError& e) {
      throw BackupFailed(AFileName, backupName, e.SystemError(), e.Reason());
    }
    SaveStep();
    fresh.Place();
  } catch (const EDwqError& e) {
    // An older backup that cannot get its name back stays where it is, and
    // the message says where.
    const bool hadOlder = older.Held();
    if (hadOlder && (older.Moved() || backupMade) && !older.RestoreTo(backupName)) {
      if (const auto* w = dynamic_cast<const ESafeWriteError*>(&e))
        throw ESafeWriteError(w->FileName(), w->SystemError(),
                              WithOldContentKept(w->Reason(), backupName, older.Name()));
      throw EStreamError(WithOldContentKept(e.Message(), backupName, older.Name()));
    }
    if (!hadOlder && backupMade) QFile::remove(backupName);
    throw;
  }
  SaveStep();
  // The older backup's second name goes with `older`.
}
