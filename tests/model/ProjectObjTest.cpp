// The project document and its file: defaults of a new project, the file's
// field order, round trips, the golden file, references cleared on deletion,
// atomic saving and damaged files.
#include "ProjectTestUtil.h"
#include "model/Settings.h"
#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/UserFiles.h"
#include "support/PlainUser.h"
#include "support/SettingsGuard.h"
#include "support/SmallFileSystem.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <bit>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

QByteArray FileBytes(const QString& name) {
  QFile f(name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

void WriteFileBytes(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Reads the project file's fields up to the tests in their order.
struct TProjectHead {
  QString Name, Client, Location, ProjectNo, StrUser;
  int WellCount = 0;
  int32_t MapFileFormat = 0;
  int32_t MapWidth = 0, MapSymbolSize = 0, MapScale = 0, MapHeight = 0;
  int32_t ContourTest = 0, ContourAnalysis = 0, Reserved = 0;
  double ContourTime = 0;
};

TProjectHead ReadHead(const QByteArray& bytes) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  TProjectHead h;
  TLoadedFileVersionGuard version(0, 0);
  EXPECT_TRUE(CheckFileHeader(&r, ProjectFileSignature, 2, 0, LoadedFileMajor, LoadedFileMinor, false));
  EXPECT_EQ(LoadedFileMajor, 2);
  EXPECT_EQ(LoadedFileMinor, 0);
  for (QString* s : {&h.Name, &h.Client, &h.Location, &h.ProjectNo, &h.StrUser}) ReadStreamString(r, *s);
  TVomkObjectList wells(true);
  wells.ReadData(r);
  h.WellCount = wells.Count();
  h.MapFileFormat = r.ReadInt32();
  for (int i = 0; i < 4; ++i) r.ReadBool();
  r.ReadDouble();
  r.ReadDouble();
  h.MapWidth = r.ReadInt32();
  h.MapSymbolSize = r.ReadInt32();
  h.MapScale = r.ReadInt32();
  h.MapHeight = r.ReadInt32();
  TStreamFont font;
  font.Load(r);
  EXPECT_EQ(font.Size(), 10);
  EXPECT_TRUE(font.Bold());
  if (h.MapFileFormat == 1) {
    const int32_t n = r.ReadInt32();
    r.ReadBytes(n);
  }
  r.ReadInt32();  // symbol colour
  for (int i = 0; i < 4; ++i) r.ReadDouble();
  h.ContourTest = r.ReadInt32();
  h.ContourAnalysis = r.ReadInt32();
  h.Reserved = r.ReadInt32();
  h.ContourTime = r.ReadDouble();
  return h;
}

class TUnregisteredWell : public TWell {
  DWQ_CLASS(TUnregisteredWell)
};

}  // namespace

TEST(ProjectObj, NewProjectHoldsOneTestWithItsBoreholeAndAnalysis) {
  TProject p;
  ASSERT_EQ(p.Count(), 1);
  auto* t = dynamic_cast<TDWQ*>(p.Test(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name, "DWQ 1");
  EXPECT_EQ(p.ActiveTest, t);
  EXPECT_EQ(p.ContourDWQ, t);
  EXPECT_EQ(p.ContourAnalysis, t->Analysis(0));
  ASSERT_EQ(p.Wells->Count(), 1);
  EXPECT_EQ(p.Wells->Item(0)->Name, "Sonde 1");
  EXPECT_EQ(t->TestBorehole(), p.Wells->Item(0));
  EXPECT_DOUBLE_EQ(t->Date - std::floor(t->Date), 0.25);
  EXPECT_EQ(p.MapFileFormat, -1);
  EXPECT_EQ(p.MapFont.Size(), 10);
  EXPECT_TRUE(p.MapFont.Bold());
  EXPECT_EQ(p.PointerStyleList->Count(), 15);

  auto* z = p.CreateZorv();
  EXPECT_EQ(z->Name, "Zorv 2");
  EXPECT_EQ(p.Wells->Item(1)->Name, "Sonde 2");
  EXPECT_EQ(p.ActiveTest, t);  // creating a test does not change the active one
  EXPECT_EQ(p.ActiveZorv(), nullptr);
  p.ActiveTest = z;
  EXPECT_EQ(p.ActiveZorv(), z);
}

TEST(ProjectObj, NewProjectFileHoldsTheDefaultFieldsInOrder) {
  TProject p;
  const TProjectHead h = ReadHead(ProjectBytes(p));
  EXPECT_EQ(h.WellCount, 1);
  EXPECT_EQ(h.MapFileFormat, -1);
  EXPECT_EQ(h.MapWidth, 100);
  EXPECT_EQ(h.MapSymbolSize, 15);
  EXPECT_EQ(h.MapScale, 1000);
  EXPECT_EQ(h.MapHeight, 100);
  EXPECT_EQ(h.ContourTest, 0);
  EXPECT_EQ(h.ContourAnalysis, 0);
  EXPECT_EQ(h.Reserved, -1);
  EXPECT_EQ(h.ContourTime, 10000);

  auto copy = ProjectFromBytes(ProjectBytes(p));
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->Test(0)->Name, "DWQ 1");
  EXPECT_EQ(copy->ContourDWQ, copy->Test(0));
  EXPECT_EQ(copy->ContourAnalysis, copy->Test(0)->Analysis(0));
  EXPECT_EQ(copy->ActiveTest, copy->Test(0));
  EXPECT_EQ(copy->MapImage, nullptr);
}

TEST(ProjectObj, FullProjectRoundTripsByteIdentically) {
  auto p = SampleProject();
  const QByteArray first = ProjectBytes(*p);
  const TProjectHead h = ReadHead(first);
  EXPECT_EQ(h.MapFileFormat, 1);
  EXPECT_EQ(h.ContourTest, 1);
  EXPECT_EQ(h.ContourAnalysis, 2);

  auto copy = ProjectFromBytes(first);
  EXPECT_EQ(Hex(ProjectBytes(*copy)), Hex(first));

  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Name, "Feld Nord");
  EXPECT_EQ(copy->Client, "Stadtwerke Überall");
  EXPECT_EQ(copy->StrUser, "Notiz\r\nzweite Zeile");
  EXPECT_NE(dynamic_cast<TZorv*>(copy->Test(2)), nullptr);
  EXPECT_EQ(copy->ContourDWQ, copy->Test(1));
  EXPECT_EQ(copy->ContourAnalysis, copy->Test(1)->Analysis(2));
  EXPECT_EQ(copy->ContourTime, 48);
  EXPECT_EQ(copy->MapWidth, 1700);
  EXPECT_EQ(copy->MapScale, 2500);
  EXPECT_EQ(copy->MapFileFormat, 1);
  ASSERT_NE(copy->MapImage, nullptr);
  EXPECT_EQ(copy->MapBMP.size(), QSize(16, 12));
  EXPECT_GT(copy->MapBMP.pixelColor(15, 11).lightness(), 200);  // a JPEG is only nearly exact
  EXPECT_GT(copy->MapBMP.pixelColor(4, 4).blue(), 200);
  EXPECT_LT(copy->MapBMP.pixelColor(4, 4).red(), 60);
  EXPECT_TRUE(copy->ContourMap->ShowColors);
  EXPECT_EQ(copy->ContourMap->ZMin, -1.5);
  // Every test is bound to the project's wells again.
  for (int i = 0; i < 3; ++i) {
    auto* t = static_cast<TDWQ*>(copy->Test(i));
    EXPECT_EQ(t->TestBorehole(), copy->Wells->Item(i)) << i;
    EXPECT_EQ(t->Temperature->Count(), i < 2 ? 60 : 20);
  }
  std::vector<TAnalysisType> types;
  for (int i = 0; i < copy->Count(); ++i)
    for (int k = 0; k < copy->Test(i)->AnalysisCount(); ++k) types.push_back(copy->Test(i)->Analysis(k)->AnalysisType);
  for (TAnalysisType t : {atDocument, atRB, atParams, atDepthTemp, atDepthParams})
    EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << int(t);
}

TEST(ProjectObj, PictureCodesRoundTripAndEmptyBitmapsReadBack) {
  // A bitmap picture has no length of its own in the file; an empty one
  // (the drawing-exchange kind is always empty) is written as a BMP header.
  for (int code : {2, 5}) {
    SCOPED_TRACE(code);
    TProject p;
    p.MapImage = CreateGraphicOfType(code);
    p.MapFileFormat = code;
    if (code == 2) {
      QImage img(3, 2, QImage::Format_RGB32);
      img.fill(Qt::red);
      static_cast<TMyBitmap*>(p.MapImage.get())->SetImage(img);
    }
    const QByteArray bytes = ProjectBytes(p);
    auto copy = ProjectFromBytes(bytes);
    EXPECT_EQ(copy->MapFileFormat, code);
    ASSERT_NE(copy->MapImage, nullptr);
    EXPECT_EQ(Hex(ProjectBytes(*copy)), Hex(bytes));
    if (code == 2) {
      EXPECT_EQ(copy->MapBMP.pixelColor(1, 1), QColor(Qt::red));
    }
  }
}

TEST(ProjectObj, LegacyEmptyDrawingPictureWithoutBytesLoads) {
  // Older files store nothing for an empty drawing-exchange picture: the symbol
  // colour follows the font directly.
  TProject p;
  p.MapSymbolColor = 0x00FF00;
  QByteArray bytes = ProjectBytes(p);
  const TProjectHead h = ReadHead(bytes);
  ASSERT_EQ(h.MapFileFormat, -1);
  // Patch the format code to 5: it sits right after the wells list.
  TProject empty;
  empty.ClearForLoading();
  const QByteArray codeField = WrittenBytes([](BinWriter& w) { w.WriteInt32(-1); });
  const int at = bytes.indexOf(codeField + QByteArray(1, '\1'));
  ASSERT_GT(at, 0);
  bytes.replace(at, 4, WrittenBytes([](BinWriter& w) { w.WriteInt32(5); }));
  auto copy = ProjectFromBytes(bytes);
  EXPECT_EQ(copy->MapFileFormat, 5);
  EXPECT_EQ(copy->MapSymbolColor, 0x00FF00);
}

TEST(ProjectObj, LegacyEmptyBitmapFollowedByAColourThatReadsBMLoads) {
  // Older files store nothing for an empty bitmap or drawing-exchange picture,
  // so the symbol colour follows the font. A colour of red 66 and green 77
  // begins with the bytes "BM" of a bitmap file; the extent after it decides
  // what the rest of such a would-be header holds.
  const double headerLike = std::bit_cast<double>(uint64_t(0x40F0000000280000ull));  // bytes 2..5 read 40
  const struct {
    const char* name;
    int blue;
    double xMin, xMax, yMin, yMax;
  } cases[] = {
      {"blue 0, no extent", 0, 0, 0, 0, 0},
      {"blue 30, no extent", 30, 0, 0, 0, 0},
      {"blue 200, extent of a picture", 200, 0, 1024, 0, 768},
      {"blue 255, negative extent", 255, -12.5, 4000.25, -3, 2500},
      {"extent whose bytes read as a header size", 120, 0, headerLike, 0, 0},
  };
  for (int code : {GraphicTypeBitmap, GraphicTypeDXF}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", " << c.name);
      TProject p;
      p.MapSymbolColor = TColor(66 | 77 << 8 | c.blue << 16);
      p.MapImgXMin = c.xMin;
      p.MapImgXMax = c.xMax;
      p.MapImgYMin = c.yMin;
      p.MapImgYMax = c.yMax;
      p.Name = QStringLiteral("Altbestand");
      QByteArray bytes = ProjectBytes(p);
      ASSERT_EQ(ReadHead(bytes).MapFileFormat, -1);
      // The format code sits right after the wells list, before the Boolean true.
      const int at = bytes.indexOf(WrittenBytes([](BinWriter& w) { w.WriteInt32(-1); }) + QByteArray(1, '\1'));
      ASSERT_GT(at, 0);
      bytes.replace(at, 4, WrittenBytes([&](BinWriter& w) { w.WriteInt32(code); }));
      std::unique_ptr<TProject> copy;
      ASSERT_NO_THROW(copy = ProjectFromBytes(bytes));
      EXPECT_EQ(copy->MapFileFormat, code);
      ASSERT_NE(copy->MapImage, nullptr);
      EXPECT_TRUE(copy->MapImage->Empty());
      EXPECT_EQ(copy->MapSymbolColor, p.MapSymbolColor);
      EXPECT_EQ(copy->MapImgXMax, c.xMax);
      EXPECT_EQ(copy->MapImgYMin, c.yMin);
      EXPECT_EQ(copy->Name, QStringLiteral("Altbestand"));
      EXPECT_EQ(copy->Count(), 1);
    }
  }
}

TEST(ProjectObj, BitmapPictureWhoseHeaderMisstatesItsLengthSavesAndOpensAgain) {
  // The image reader opens such files; the project must still read back, with
  // the fields after the picture in their places.
  QImage img(5, 3, QImage::Format_RGB32);
  img.fill(QColor(30, 160, 90));
  QByteArray bmp;
  {
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&b, "BMP"));
  }
  const struct {
    const char* name;
    uint32_t size;
  } cases[] = {{"size 0", 0}, {"too large", uint32_t(bmp.size()) * 3}, {"too small", 30}};
  QTemporaryDir dir;
  TPromptsGuard prompts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray file = bmp;
    qToLittleEndian<uint32_t>(c.size, reinterpret_cast<uchar*>(file.data()) + 2);
    const QString name = dir.filePath(QStringLiteral("plan.bmp"));
    WriteFileBytes(name, file);
    TProject p;
    p.MapSymbolColor = 0x123456;
    p.OpenMapImage(name, 0);
    ASSERT_EQ(p.MapFileFormat, GraphicTypeBitmap);
    std::unique_ptr<TProject> copy;
    ASSERT_NO_THROW(copy = ProjectFromBytes(ProjectBytes(p)));
    EXPECT_EQ(copy->MapFileFormat, GraphicTypeBitmap);
    EXPECT_EQ(copy->MapBMP.pixelColor(4, 2), QColor(30, 160, 90));
    EXPECT_EQ(copy->MapSymbolColor, 0x123456);
    EXPECT_EQ(copy->MapImgXMax, 5);
  }
  EXPECT_TRUE(prompts.Rec.Entries.empty());
}

TEST(ProjectObj, PictureFileTooLargeToOpenKeepsThePictureHeld) {
  TLanguageGuard english(LanguageEnglish);
  auto p = SampleProject();
  ASSERT_EQ(p->MapFileFormat, GraphicTypeJPEG);
  const TGraphic* held = p->MapImage.get();
  const QImage bmp = p->MapBMP;
  const double xMax = p->MapImgXMax, yMax = p->MapImgYMax;
  QTemporaryDir dir;
  const QString huge = dir.filePath(QStringLiteral("aerial.bmp"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(MaxPictureBytes + 1));  // sparse: nothing is written
  }
  TPromptsGuard prompts;
  EXPECT_TRUE(p->OpenMapImage(huge, 0));
  EXPECT_EQ(p->MapImage.get(), held);
  EXPECT_EQ(p->MapFileFormat, GraphicTypeJPEG);
  EXPECT_EQ(p->MapBMP, bmp);
  EXPECT_EQ(p->MapImgXMax, xMax);
  EXPECT_EQ(p->MapImgYMax, yMax);
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(QStringLiteral("aerial.bmp")));
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(QStringLiteral("too large")));
}

TEST(ProjectObj, GoldenFileKeepsLoading) {
  auto p = OpenProjectFile(TestDataPath(QStringLiteral("golden_project.DWQ")));
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ(p->Name, "Feld Nord");
  EXPECT_EQ(p->ProjectNo, "P-2024-17");
  EXPECT_EQ(p->Test(0)->Name, "DWQ 1");
  EXPECT_EQ(p->Test(2)->Name, "Zorv 3");
  EXPECT_EQ(p->Wells->Count(), 3);
  EXPECT_EQ(p->Wells->Item(1)->X, 125.5);
  EXPECT_EQ(p->ContourDWQ, p->Test(1));
  EXPECT_EQ(p->ContourAnalysis, p->Test(1)->Analysis(2));
  EXPECT_EQ(p->MapFileFormat, 1);
  EXPECT_EQ(p->MapBMP.size(), QSize(16, 12));
  auto* z = dynamic_cast<TZorv*>(p->Test(2));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->Temperatures.Rows(), 8);
  EXPECT_EQ(static_cast<TDWQ*>(p->Test(0))->Temperature->Count(), 12);
  // What this program writes today is still what the golden file holds.
  EXPECT_EQ(Hex(ProjectBytes(*p)), Hex(FileBytes(TestDataPath(QStringLiteral("golden_project.DWQ")))));
}

// Run once by hand to write the golden file:
//   test_model --gtest_also_run_disabled_tests --gtest_filter=*WriteGoldenProject*
TEST(ProjectObj, DISABLED_WriteGoldenProject) {
  auto p = SampleProject(12);
  SaveProjectFile(*p, TestDataPath(QStringLiteral("golden_project.DWQ")), false);
}

TEST(ProjectObj, FileWithoutTestsLoadsWithAnActiveTest) {
  TProject p;
  p.ClearForLoading();
  const QByteArray bytes = ProjectBytes(p);
  auto copy = ProjectFromBytes(bytes);
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->ActiveTest, copy->Test(0));
  EXPECT_EQ(copy->ContourDWQ, nullptr);
  EXPECT_EQ(copy->ContourAnalysis, nullptr);
  ProjectBytes(*copy);  // saving again is safe
}

TEST(ProjectObj, MapSizeOrScaleZeroFromFileGetsDefaults) {
  TProject p;
  p.MapWidth = 0;
  p.MapHeight = 0;
  p.MapScale = 0;
  auto copy = ProjectFromBytes(ProjectBytes(p));
  EXPECT_EQ(copy->MapWidth, 100);
  EXPECT_EQ(copy->MapHeight, 100);
  EXPECT_EQ(copy->MapScale, 1000);
  double wx = NaN, wy = NaN;
  copy->GetMapCoordinates(QPoint(50, 100), wx, wy);
  EXPECT_DOUBLE_EQ(wx, 5);
  EXPECT_DOUBLE_EQ(wy, 10);
}

TEST(ProjectObj, ContourIndicesOutOfRangeLeaveNoContourReference) {
  struct TCase {
    int32_t Test, Analysis;
    bool HasTest, HasAnalysis;
  };
  for (const TCase& c : {TCase{0, -1, true, false}, TCase{0, 7, true, false}, TCase{3, 0, false, false},
                         TCase{-1, 0, false, false}, TCase{0, 0, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.Test << " " << c.Analysis);
    TProject p;
    QByteArray bytes = ProjectBytes(p);
    // The contour indices are followed by the reserved -1 and ContourTime 10000.
    const QByteArray tail =
        WrittenBytes([](BinWriter& w) {
          w.WriteInt32(0);
          w.WriteInt32(0);
          w.WriteInt32(-1);
          w.WriteDouble(10000);
        });
    const int at = bytes.indexOf(tail);
    ASSERT_GT(at, 0);
    bytes.replace(at, 8, WrittenBytes([&](BinWriter& w) {
                    w.WriteInt32(c.Test);
                    w.WriteInt32(c.Analysis);
                  }));
    auto copy = ProjectFromBytes(bytes);
    EXPECT_EQ(copy->ContourDWQ != nullptr, c.HasTest);
    EXPECT_EQ(copy->ContourAnalysis != nullptr, c.HasAnalysis);
  }
}

TEST(ProjectObj, DeletingTestsAndAnalysesClearsEveryReference) {
  auto p = SampleProject(20);
  auto* t2 = p->Test(1);
  TAnalysis* contour = p->ContourAnalysis;
  t2->ActivAnalysis = contour;
  p->DeleteAnalysis(contour);
  EXPECT_EQ(p->ContourAnalysis, nullptr);
  EXPECT_EQ(t2->ActivAnalysis, nullptr);
  EXPECT_EQ(p->ContourDWQ, t2);
  EXPECT_EQ(ReadHead(ProjectBytes(*p)).ContourAnalysis, -1);

  p->ContourAnalysis = t2->Analysis(0);
  p->DeleteTest(t2);  // the active and the contour test
  EXPECT_EQ(p->Count(), 2);
  EXPECT_EQ(p->ContourDWQ, nullptr);
  EXPECT_EQ(p->ContourAnalysis, nullptr);
  EXPECT_EQ(p->ActiveTest, p->Test(0));
  const TProjectHead h = ReadHead(ProjectBytes(*p));
  EXPECT_EQ(h.ContourTest, -1);
  EXPECT_EQ(h.ContourAnalysis, -1);

  // Removing every test leaves a new one behind.
  p->DeleteTest(p->Test(0));
  p->DeleteTest(p->Test(0));
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(p->ActiveTest, p->Test(0));
  ProjectFromBytes(ProjectBytes(*p));
}

TEST(ProjectObj, WellsAndPointerStyles) {
  TProject p;
  auto* t1 = static_cast<TDWQ*>(p.Test(0));
  auto* t2 = p.CreateDWQ();
  TBorehole* shared = t1->TestBorehole();
  t2->SetTestBorehole(shared);
  EXPECT_TRUE(p.WellIsUsed(shared));
  TWell* unused = p.Wells->Item(1);
  EXPECT_FALSE(p.WellIsUsed(unused));
  shared->X = 0;
  shared->Y = 0;
  unused->X = 3;
  unused->Y = 4;
  EXPECT_DOUBLE_EQ(p.GetWellDistance(shared, unused), 5);
  EXPECT_EQ(p.GetWellDistance(nullptr, unused), 0);

  EXPECT_TRUE(p.DeleteWell(shared));
  EXPECT_EQ(t1->TestBorehole(), nullptr);
  EXPECT_EQ(t2->TestBorehole(), nullptr);
  EXPECT_EQ(p.Wells->Count(), 1);
  ProjectFromBytes(ProjectBytes(p));  // saving without boreholes is safe

  TBorehole outside;
  EXPECT_EQ(p.GetPointerStyle(&outside), nullptr);
  EXPECT_EQ(p.GetPointerStyle(-1), nullptr);
  EXPECT_EQ(p.GetPointerStyle(15), p.PointerStyleList->Item(0));
  EXPECT_EQ(p.GetPointerStyle(unused), p.PointerStyleList->Item(0));
  EXPECT_EQ(p.GetPointerStyle(ddRef2), p.PointerStyleList->Item(7));
  while (p.PointerStyleList->Count() > 3) p.PointerStyleList->Delete(3);
  EXPECT_EQ(p.GetPointerStyle(ddRef2), nullptr);
}

TEST(ProjectObj, LengthUnitChangeScalesOnlyTheActiveTestsBoreholes) {
  TProject p;
  auto* t1 = static_cast<TDWQ*>(p.Test(0));
  auto* t2 = p.CreateDWQ();
  for (TDWQ* t : {t1, t2}) {
    t->TestBorehole()->CasingRadius = 0.016;
    t->TestBorehole()->CoreTubeRadius = NaN;
    t->TestBorehole()->X = 12;
    t->TestBorehole()->Depth = 100;
  }
  p.ActiveTest = t1;
  // Millimetres to metres without conversion: a radius shown as 16 stays 16.
  p.ChangeLengthUnit(1000);
  p.ChangeLengthMapUnit(0.3048);
  EXPECT_DOUBLE_EQ(t1->TestBorehole()->CasingRadius, 16);
  EXPECT_TRUE(std::isnan(t1->TestBorehole()->CoreTubeRadius));
  EXPECT_DOUBLE_EQ(t1->TestBorehole()->X, 12 * 0.3048);
  EXPECT_DOUBLE_EQ(t1->TestBorehole()->Depth, 30.48);
  EXPECT_DOUBLE_EQ(t2->TestBorehole()->CasingRadius, 0.016);
  EXPECT_DOUBLE_EQ(t2->TestBorehole()->X, 12);
}

TEST(ProjectObj, InfoTip) {
  TProject p;
  p.Name = "N";
  p.Client = "C";
  p.Location = "L";
  EXPECT_EQ(p.GetInfoTip(),
            "Auswertungen von Pumpversuchen und Slug-Tests\r\nProjekt: N\r\nAuftraggeber: C\r\nOrt: L\r\n"
            "Anzahl der Versuche: 1");
}

TEST(ProjectObj, SavingIsAtomicAndKeepsTheBackupOfThePreviousFile) {
  QTemporaryDir dir;
  const QString name = dir.filePath("site.DWQ");
  const QString bak = dir.filePath("site.BAK");
  auto p = SampleProject(10);
  p->Name = "first";
  SaveProjectFile(*p, name, true);
  EXPECT_FALSE(QFile::exists(bak));  // nothing to move yet
  const QByteArray first = FileBytes(name);
  p->Name = "second";
  SaveProjectFile(*p, name, true);
  EXPECT_EQ(FileBytes(bak), first);
  const QByteArray second = FileBytes(name);
  EXPECT_EQ(OpenProjectFile(name)->Name, "second");

  // A save that fails while writing leaves the file and its backup untouched.
  p->Wells->Add(new TUnregisteredWell());  // the writer refuses a class it does not know
  EXPECT_THROW(SaveProjectFile(*p, name, true), EDwqError);
  EXPECT_EQ(FileBytes(name), second);
  EXPECT_EQ(FileBytes(bak), first);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
  delete p->Wells->Extract(p->Wells->Items(p->Wells->Count() - 1));

  // Without backups a failed save leaves the old file as well.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (!QFileInfo(dir.path()).isWritable()) {
    EXPECT_THROW(SaveProjectFile(*p, name, false), EDwqError);
    EXPECT_THROW(SaveProjectFile(*p, name, true), EDwqError);
    EXPECT_EQ(FileBytes(name), second);
    EXPECT_EQ(FileBytes(bak), first);
  }
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A program stopped at any moment of a save with backup leaves a complete
// project under its name (the old or the new one) and never none.
TEST(ProjectObj, BackupSaveNeverLeavesTheNameEmpty) {
  for (const bool hadBackup : {false, true}) {
    SCOPED_TRACE(hadBackup ? "with an older backup" : "first backup");
    QTemporaryDir dir;
    const QString name = dir.filePath("site.DWQ");
    const QString bak = dir.filePath("site.BAK");
    auto p = SampleProject(4);
    p->Name = "old";
    SaveProjectFile(*p, name, false);
    if (hadBackup) WriteFileBytes(bak, "older backup");
    const QByteArray before = FileBytes(name);
    p->Name = "new";
    const QByteArray after = ProjectBytes(*p);
    int steps = 0;
    SetProjectSaveStepHook([&] {
      ++steps;
      const QByteArray now = FileBytes(name);
      EXPECT_TRUE(now == before || now == after) << "step " << steps << ": " << now.size() << " bytes";
    });
    SaveProjectFile(*p, name, true);
    SetProjectSaveStepHook({});
    EXPECT_GE(steps, 3);
    EXPECT_EQ(FileBytes(name), after);
    EXPECT_EQ(FileBytes(bak), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
  }
}

// A project opened through a symbolic link is saved into the file the link
// names, with or without a backup: the link stays a link, and the backup
// holds the file as it was.
TEST(ProjectObj, ASaveThroughALinkWritesTheFileTheLinkNames) {
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("store"));
    const QString real = dir.filePath("store/site.DWQ");
    const QString link = dir.filePath("site.DWQ");
    auto p = SampleProject(4);
    p->Name = "old";
    SaveProjectFile(*p, real, false);
    const QByteArray before = FileBytes(real);
    ASSERT_TRUE(QFile::link(real, link));
    p->Name = "new";
    SaveProjectFile(*p, link, backup);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(OpenProjectFile(real)->Name, "new");
    EXPECT_EQ(OpenProjectFile(link)->Name, "new");
    if (backup) {
      EXPECT_EQ(FileBytes(dir.filePath("store/site.BAK")), before);
    }
  }
}

// Where the previous file cannot get the backup's name as a second name, the
// backup is a copy; a copy whose reading fails fails the save, and the old
// backup stays. Here the previous file is swapped, while the save is under
// way, for a link to a file of another file system (no second name there)
// whose reading fails.
TEST(ProjectObj, ABackupCopyThatCannotBeReadWholeFailsTheSave) {
  QTemporaryDir dir;
  const QString name = dir.filePath("site.DWQ");
  const QString bak = dir.filePath("site.BAK");
  auto p = SampleProject(4);
  SaveProjectFile(*p, name, false);
  WriteFileBytes(bak, "older backup");
  QFile unreadable(QStringLiteral("/proc/self/mem"));
  if (!unreadable.open(QIODevice::ReadOnly) || !unreadable.readAll().isEmpty() ||
      unreadable.error() == QFileDevice::NoError)
    GTEST_SKIP() << "the system lets the memory file be read or not opened";
  int steps = 0;
  SetProjectSaveStepHook([&] {
    if (++steps != 2) return;  // the older backup has been put aside
    QFile::remove(name);
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), name));
  });
  p->Name = "new";
  EXPECT_THROW(SaveProjectFile(*p, name, true), ESafeWriteError);
  SetProjectSaveStepHook({});
  EXPECT_EQ(FileBytes(bak), "older backup");
  EXPECT_TRUE(QFileInfo(name).isSymLink());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(ProjectObj, FailedOpenReportsWhy) {
  QTemporaryDir dir;
  EXPECT_THROW(OpenProjectFile(dir.filePath("missing.DWQ")), EStreamError);
  const QString other = dir.filePath("other.DWQ");
  QByteArray bytes = ProjectBytes(*SampleProject(5));
  bytes.replace(4, 8, "Fremdes ");  // within the signature text
  WriteFileBytes(other, bytes);
  EXPECT_THROW(OpenProjectFile(other), EFileHeaderRefused);
  // A newer version is refused as well.
  QByteArray newer = ProjectBytes(*SampleProject(5));
  const QByteArray version = WrittenBytes([](BinWriter& w) {
    w.WriteInt32(2);
    w.WriteInt32(0);
  });
  const int at = newer.indexOf(version);
  ASSERT_GT(at, 0);
  newer.replace(at, 4, WrittenBytes([](BinWriter& w) { w.WriteInt32(3); }));
  WriteFileBytes(other, newer);
  EXPECT_THROW(OpenProjectFile(other), EFileHeaderRefused);
}

// A file that cannot be opened names itself and the system's reason in the
// interface language; what is no regular file is refused at once (a FIFO
// without a writer would otherwise hold the reader forever).
TEST(ProjectObj, AnUnopenableFileSaysWhyInTheInterfaceLanguage) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("missing.DWQ");
  const QString fifo = dir.filePath("pipe.DWQ");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    int Language;
    QString File;
    int Errno;
    QString Expected;
  } cases[] = {
      {LanguageGerman, missing, ENOENT,
       QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden")
           .arg(missing)},
      {LanguageEnglish, missing, ENOENT,
       QStringLiteral("The file \"%1\" cannot be opened: No such file or directory").arg(missing)},
      {LanguageGerman, dir.path(), 0,
       QStringLiteral("„%1“ ist keine gewöhnliche Datei und kann nicht gelesen werden.").arg(dir.path())},
      {LanguageEnglish, fifo, 0, QStringLiteral("\"%1\" is no regular file and cannot be read.").arg(fifo)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    TLanguageGuard language(c.Language);
    try {
      OpenProjectFile(c.File);
      ADD_FAILURE() << "opened";
    } catch (const EFileOpenError& e) {
      EXPECT_EQ(e.Message(), c.Expected);
      EXPECT_EQ(e.SystemError(), c.Errno);
    }
  }
}

// A damaged project gives its reason in the interface language: a file cut
// inside its records, and a record of a class the program does not know.
TEST(ProjectObj, ADamagedFileSaysWhyInTheInterfaceLanguage) {
  QTemporaryDir dir;
  const QByteArray bytes = ProjectBytes(*SampleProject(5));
  const QString cut = dir.filePath("cut.DWQ");
  WriteFileBytes(cut, bytes.left(bytes.size() / 2));
  const QString unknown = dir.filePath("unknown.DWQ");
  const QString known = QStringLiteral("TBorehole");
  QByteArray renamed = bytes;
  renamed.replace(QByteArray(reinterpret_cast<const char*>(known.utf16()), known.size() * 2),
                  QByteArray(reinterpret_cast<const char*>(u"TBorxhole"), known.size() * 2));
  ASSERT_NE(renamed, bytes);
  WriteFileBytes(unknown, renamed);
  const struct {
    int Language;
    QString File;
    QString Expected;
  } cases[] = {
      {LanguageGerman, cut, QStringLiteral("Die Daten enden vorzeitig oder sind beschädigt.")},
      {LanguageEnglish, cut, QStringLiteral("The data end early or are damaged.")},
      {LanguageGerman, unknown, QStringLiteral("Klasse <TBorxhole> ist nicht registriert")},
      {LanguageEnglish, unknown, QStringLiteral("Class <TBorxhole> is not registered")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected.toStdString());
    TLanguageGuard language(c.Language);
    try {
      OpenProjectFile(c.File);
      ADD_FAILURE() << "opened";
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), c.Expected);
    }
  }
}

// Pictures that are not what their type says are refused with a reason in
// the interface language.
TEST(ProjectObj, APictureThatDoesNotReadSaysWhyInTheInterfaceLanguage) {
  const struct {
    int Language;
    int Type;
    const char* Expected;
  } cases[] = {
      {LanguageGerman, GraphicTypeBitmap, "Das Bitmap-Bild ist ungültig."},
      {LanguageEnglish, GraphicTypeBitmap, "Bitmap image is not valid"},
      {LanguageGerman, GraphicTypeEMF, "Die Metadatei ist ungültig."},
      {LanguageEnglish, GraphicTypeEMF, "Invalid metafile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    TLanguageGuard language(c.Language);
    std::unique_ptr<TGraphic> picture = CreateGraphicOfType(c.Type);
    ASSERT_NE(picture, nullptr);
    try {
      picture->LoadFromBytes("no picture at all");
      ADD_FAILURE() << "read";
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Expected));
    }
  }
}

// A name beginning with ":" is a file of the current folder like any other,
// not one of the program's built-in resources.
TEST(ProjectObj, ANameBeginningWithAColonOpensAndSavesInTheCurrentFolder) {
  QTemporaryDir dir;
  TCurrentFolderGuard folder(dir.path());
  auto p = SampleProject(5);
  p->Name = "colon";
  // QDir::filePath would take the name for a resource as well.
  WriteFileBytes(dir.path() + "/:site.DWQ", ProjectBytes(*p));
  EXPECT_EQ(OpenProjectFile(":site.DWQ")->Name, "colon");
  // Saved again, with and without a backup, under the name as it was given.
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup);
    p->Name = backup ? "with backup" : "without backup";
    SaveProjectFile(*p, ":site.DWQ", backup);
    EXPECT_EQ(OpenProjectFile(":site.DWQ")->Name, p->Name);
  }
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/:site.BAK"));
}

// Writes the seed corpus of the project reader's fuzz target; run by hand
// after a change of the file format:
//   test_model --gtest_also_run_disabled_tests --gtest_filter=*WriteFuzzSeeds*
TEST(ProjectObj, DISABLED_WriteFuzzSeeds) {
  const QString dir = QStringLiteral(DWQ_TEST_DATA_DIR "/../../fuzz/corpus/project_reader");
  ASSERT_TRUE(QDir().mkpath(dir));
  const auto save = [&](TProject& p, const char* name) {
    for (int i = 0; i < p.Count(); ++i) p.Test(i)->Date = 45000.25 + i;
    SaveProjectFile(p, QDir(dir).filePath(QLatin1String(name)), false);
  };
  {
    TProject p;
    save(p, "new_project.DWQ");
  }
  {
    TProject p;
    p.ClearForLoading();
    save(p, "no_tests.DWQ");
  }
  save(*SampleProject(3), "three_tests.DWQ");
  {
    TProject p;
    p.DeleteTest(p.Test(0));
    auto* z = p.CreateZorv();
    FillZorvCable(z, 3, 2);
    z->CreateAnalysis(atDepthParams, QStringLiteral("Tiefe"));
    p.DeleteTest(p.Test(0));
    p.MapImage = CreateGraphicOfType(5);
    p.MapFileFormat = 5;
    save(p, "depth_profile_drawing.DWQ");
  }
}

// ---- settings that cannot be stored ----

namespace {
// A first start of the program where the settings cannot be stored: a new
// project is made (which stores the default marker styles), a project file
// is opened, the tool bars are stored. All of it works, and the failure is
// said once, naming the settings file.
void MakeAndOpenProjects() {
  TPromptsGuard prompts;
  const auto made = std::make_unique<TProject>();
  EXPECT_NE(made->ActiveTest, nullptr);
  EXPECT_GT(made->PointerStyleList->Count(), 0);
  std::unique_ptr<TProject> opened;
  EXPECT_NO_THROW(opened = OpenProjectFile(TestDataPath("golden_project.DWQ")));
  EXPECT_NE(opened, nullptr);
  EXPECT_NO_THROW(WriteToolbarSettings());
  const auto again = std::make_unique<TProject>();
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u) << prompts.Rec.Texts().join('\n').toStdString();
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(UserSettingsFile())) << prompts.Rec.Texts()[0].toStdString();
}
}  // namespace

namespace {
QString SettingsFolder() { return QFileInfo(UserSettingsFile()).absolutePath(); }
}  // namespace

// A settings folder the user may not write.
DWQ_TEST_PART(MakeProjectsWithAClosedSettingsFolder) {
  ResetSettingsSession();
  ASSERT_TRUE(QDir().mkpath(SettingsFolder()));
  ASSERT_TRUE(QFile::setPermissions(SettingsFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  MakeAndOpenProjects();
  QFile::setPermissions(SettingsFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A settings folder every user may write, without a settings file.
DWQ_TEST_PART(OpenTheSettingsFolder) {
  ASSERT_TRUE(QDir().mkpath(SettingsFolder()));
  ASSERT_EQ(::chmod(QFile::encodeName(SettingsFolder()).constData(), 0777), 0);
  QFile::remove(UserSettingsFile());
  QFile::remove(UserSettingsFile() + ".lock");
}

// Another user's settings file in that folder.
DWQ_TEST_PART(PutAnotherUsersSettingsFile) {
  ASSERT_TRUE(PutFileBytes(UserSettingsFile(), "[Report]\nDrawFrame=1\n"));
  ASSERT_EQ(::chmod(QFile::encodeName(UserSettingsFile()).constData(), 0644), 0);
}

DWQ_TEST_PART(MakeProjectsWithAnotherUsersSettingsFile) {
  ResetSettingsSession();
  MakeAndOpenProjects();
}

TEST(SettingsThatCannotBeStored, NeverStopAProjectFromBeingMadeOrOpened) {
  TSettingsGuard settings;
  TPlainUser user;
  if (!user.Run("MakeProjectsWithAClosedSettingsFolder")) GTEST_SKIP() << user.Why().toStdString();
  // A settings file that another user owns, in the user's own folder.
  const bool twoUsers =
      user.Run("OpenTheSettingsFolder") && user.RunAs(TPlainUser::Other, "PutAnotherUsersSettingsFile");
  if (twoUsers) user.Run("MakeProjectsWithAnotherUsersSettingsFile");
  // A full disk.
  TSmallFileSystem fs(2048);
  if (fs.Mounted()) {
    struct TRootBack {
      QString Root;
      ~TRootBack() { SetSettingsRoot(Root); }
    } back{SettingsRoot()};
    SetSettingsRoot(QFileInfo(fs.FilePath("x")).absolutePath());
    ResetSettingsSession();
    ASSERT_TRUE(QDir().mkpath(SettingsFolder()));
    ASSERT_TRUE(fs.LeaveFree(0));
    MakeAndOpenProjects();
  }
  if (!twoUsers || !fs.Mounted())
    GTEST_SKIP() << (twoUsers ? fs.Why() : user.Why()).toStdString();
}
