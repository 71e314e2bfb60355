// Damaged records of every persisted class: each truncation and a set of
// corrupted counts and enumeration bytes must end in a clean EDwqError (or,
// for a corrupted value that is no count, a record that loads and stores
// again); never a crash, a hang, a foreign exception or a huge allocation.
// The model's sanitizer run executes this test as well.
#include "RecordTestUtil.h"
#include "support/DamagedRecords.h"
#include "TrtTestUtil.h"
#include "support/ZorvTestUtil.h"
#include "model/AnalysisObj.h"
#include "model/ColorShadedContourMap.h"
#include "model/GraphicUtils.h"
#include "model/DatalistObj.h"
#include "model/SeriesObj.h"
#include "model/StreamUtils.h"
#include "model/TestObj.h"
#include "model/WellObj.h"
#include "model/ZorvObj.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {


// Reads a record with load (which also writes again what it loaded, to show
// that the loaded object is consistent).
TOutcome TryLoadWith(const QByteArray& bytes, QString* why, const std::function<void(BinReader&)>& load) {
  try {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    BinReader r(&b);
    load(r);
    return TOutcome::Loaded;
  } catch (const EDwqError& e) {
    *why = QString::fromUtf8(e.what());
    return TOutcome::Refused;
  } catch (const std::exception& e) {
    *why = QString::fromUtf8(e.what());
    return TOutcome::Foreign;
  }
}

// Reads one object record.
TOutcome TryLoad(const QByteArray& bytes, QString* why) {
  return TryLoadWith(bytes, why, [](BinReader& r) {
    TVomkObjectList wells(true);
    wells.Add(new TBorehole());
    std::unique_ptr<TObject> o = ReadStreamObject(r);
    if (auto* t = dynamic_cast<TTest*>(o.get())) t->InitWells(&wells);
    StoreObject(o.get());
  });
}

// An object and what must live as long as it (the well list of a test).
struct TMade {
  std::shared_ptr<void> Owner;
  TObject* Obj;
};

template <class T>
TMade Made(std::unique_ptr<T> o) {
  TObject* p = o.get();
  return {std::shared_ptr<T>(std::move(o)), p};
}

template <class TFixture>
TMade Made(std::unique_ptr<TFixture> f, TObject* o) {
  return {std::shared_ptr<TFixture>(std::move(f)), o};
}

struct TRecordCase {
  const char* Name;
  std::function<TMade()> Make;
};

TMade MakeBorehole() {
  auto b = std::make_unique<TBorehole>();
  b->Name = QStringLiteral("BHE 1");
  b->X = 3500123.5;
  b->Y = 5600321.25;
  b->CasingRadius = 0.016;
  b->CasingThickness = 0.0029;
  b->CasingLength = 100;
  b->FillMaterial = QStringLiteral("Bentonit");
  b->Remark = QStringLiteral("ok");
  return Made(std::move(b));
}

template <class TList>
std::unique_ptr<TList> Filled(std::unique_ptr<TList> l) {
  l->SetName(QStringLiteral("Reihe"));
  for (int i = 0; i < 3; ++i) l->AddDatapoint(i * 0.5, 10 + i);
  return l;
}

TMade MakeTrt() {
  auto owner = std::make_unique<TTrtFixture>();
  TTrtFixture& f = *owner;
  f.FillConstant(1, 4, 1);
  f.Test->HeatPower->Constant = false;
  f.Test->HeatPower->AddDatapoint(1, 5000);
  f.Test->Ref1->AddDatapoint(2, 9.5);
  TAnalysis* a = f.Test->CreateAnalysis(atParams, QStringLiteral("P"));
  a->Datasets().Add(new TDatasetTimeItem(2.5));
  auto* rule = new TExcludeRule();
  rule->TimeStart = 1;
  rule->TimeEnd = 2;
  a->Rules().Add(rule);
  a->DepthParams = TMtx(1, 4, 2.0);
  a->ChartStream = QByteArray("chart", 5);
  TObject* o = f.Test.get();
  return Made(std::move(owner), o);
}

TMade MakeZorv() {
  auto owner = std::make_unique<TZorvFixture>();
  TZorvFixture& f = *owner;
  f.SetTiming(3, 2, 1, 0);
  f.FillTemperatures({0, 1}, [](double) { return TZorvFixture::TGround{2, 2e6, 0.1, 10}; });
  f.Test->OffsetIn = 0.5;
  f.Test->OffsetOut = 2.5;
  TObject* o = f.Test.get();
  return Made(std::move(owner), o);
}

const TRecordCase Cases[] = {
    {"Well",
     [] {
       auto w = std::make_unique<TWell>();
       w->Name = QStringLiteral("GWM 2");
       w->ScreenRadius = 0.05;
       return Made(std::move(w));
     }},
    {"Borehole", MakeBorehole},
    {"Datapoint", [] { return Made(std::make_unique<TDatapoint>(1.5, 2.5)); }},
    {"HeatDatapoint",
     [] {
       auto p = std::make_unique<THeatDatapoint>();
       p->SetXYYR(1, 12.5, 10.25);
       return Made(std::move(p));
     }},
    {"DataFilter",
     [] {
       auto d = std::make_unique<TDataFilter>();
       d->FilterType = ftTime;
       d->DeltaT = 2;
       return Made(std::move(d));
     }},
    {"Datalist", [] { return Made(Filled(std::make_unique<TDatalist>())); }},
    {"FilteredDatalist", [] { return Made(Filled(std::make_unique<TFilteredDatalist>())); }},
    {"TimeTemperature",
     [] {
       auto l = std::make_unique<TTimeTemperature>();
       l->TempU = 10;
       for (int i = 0; i < 3; ++i) l->AddHeatDatapoint(i, 12 + i, 11 + i);
       return Made(std::move(l));
     }},
    {"TimeDischarge",
     [] {
       auto l = Filled(std::make_unique<TTimeDischarge>());
       l->Constant = false;
       return Made(std::move(l));
     }},
    {"TimePower",
     [] {
       auto l = Filled(std::make_unique<TTimePower>());
       l->StartTime = 0;
       l->EndTime = 1;
       return Made(std::move(l));
     }},
    {"TimeSingleTemperature",
     [] { return Made(Filled(std::make_unique<TTimeSingleTemperature>())); }},
    {"DWQ", MakeTrt},
    {"Zorv", MakeZorv},
    {"Analysis",
     [] {
       auto a = std::make_unique<TAnalysis>(nullptr);
       a->Name = QStringLiteral("Analyse");
       a->Datasets().Add(new TDatasetItem(3));
       a->Rules().Add(new TExcludeRule());
       a->DepthParams = TMtx(2, 4, 1.0);
       return Made(std::move(a));
     }},
    {"ExcludeRule", [] { return Made(std::make_unique<TExcludeRule>()); }},
    {"DatasetItem", [] { return Made(std::make_unique<TDatasetItem>(4.5)); }},
    {"DatasetTimeItem", [] { return Made(std::make_unique<TDatasetTimeItem>(4.5)); }},
    {"Test",
     [] {
       auto t = std::make_unique<TTest>();
       t->Name = QStringLiteral("T");
       return Made(std::move(t));
     }},
};

class HostileRecord : public ::testing::TestWithParam<TRecordCase> {};


}  // namespace

TEST_P(HostileRecord, TruncatedAndCorruptedRecordsAreCleanReadErrors) {
  TLoadedFileVersionGuard version(2, 0);
  const TMade o = GetParam().Make();
  const int refused = CheckDamagedRecords([&](BinWriter& w) { WriteStreamObject(o.Obj, w); }, TryLoad);
  // At least the class name's count is refused in every form.
  EXPECT_GE(refused, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryPersistedClass, HostileRecord, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TRecordCase>& i) { return std::string(i.param.Name); });

// Records that the project file holds without a class name: the contour map
// and the site-map picture by its format code.
namespace {

struct TRawRecordCase {
  const char* Name;
  std::function<void(BinWriter&)> Write;
  // Reads the record into a new object and writes that again.
  std::function<void(BinReader&)> Load;
};

QImage RawSampleImage() {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(QColor(10, 120, 200));
  return img;
}

QByteArray RawEncoded(const char* format) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  RawSampleImage().save(&b, format);
  return out;
}

template <class T>
std::function<void(BinReader&)> ReadAndWrite() {
  return [](BinReader& r) {
    T t;
    t.ReadData(r);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    BinWriter w(&out);
    t.WriteData(w);
  };
}

const TRawRecordCase RawCases[] = {
    {"ContourMap",
     [](BinWriter& w) {
       TVomkColorShadedContourMap m;
       m.ShowColors = true;
       m.LegendPos = TLegendPos::lpTop;
       m.X.resize(12);
       m.Y.resize(7);
       m.WriteData(w);
     },
     ReadAndWrite<TVomkColorShadedContourMap>()},
    {"Jpeg",
     [](BinWriter& w) {
       TMyJPEG j;
       j.LoadFromBytes(RawEncoded("JPEG"));
       j.WriteData(w);
     },
     ReadAndWrite<TMyJPEG>()},
    {"Metafile",
     [](BinWriter& w) {
       QByteArray emf(88, '\0');
       emf[0] = 1;
       emf[40] = ' ';
       emf[41] = 'E';
       emf[42] = 'M';
       emf[43] = 'F';
       TMyMetafile m(true);
       m.LoadFromBytes(emf);
       m.WriteData(w);
     },
     ReadAndWrite<TMyMetafile>()},
    {"BitmapData",
     [](BinWriter& w) {
       TMyBitmap b;
       b.SetImage(RawSampleImage());
       b.WriteData(w);
     },
     ReadAndWrite<TMyBitmap>()},
    {"BitmapStreamForm",
     [](BinWriter& w) {
       TMyBitmap b;
       b.SetImage(RawSampleImage());
       b.SaveToStream(w);
     },
     [](BinReader& r) {
       TMyBitmap b;
       b.LoadFromStream(r);
       QBuffer out;
       out.open(QIODevice::WriteOnly);
       BinWriter w(&out);
       b.SaveToStream(w);
     }},
};

class HostileRawRecord : public ::testing::TestWithParam<TRawRecordCase> {};

}  // namespace

TEST_P(HostileRawRecord, TruncatedAndCorruptedRecordsAreCleanReadErrors) {
  const TRawRecordCase& c = GetParam();
  CheckDamagedRecords(c.Write, [&](const QByteArray& bytes, QString* why) { return TryLoadWith(bytes, why, c.Load); });
}

INSTANTIATE_TEST_SUITE_P(ProjectFileRecords, HostileRawRecord, ::testing::ValuesIn(RawCases),
                         [](const ::testing::TestParamInfo<TRawRecordCase>& i) { return std::string(i.param.Name); });

namespace {

// Reads one object record: the loaded object, or null and the error's text.
std::unique_ptr<TObject> TryLoadObject(const QByteArray& bytes, QString* why) {
  try {
    return LoadObject(bytes);
  } catch (const EDwqError& e) {
    *why = e.Message();
    return nullptr;
  }
}

// A record that holds another record of its own class, as deep as it is made.
class TNestProbe : public TObject {
  DWQ_CLASS(TNestProbe)
public:
  TNestProbe() = default;
  explicit TNestProbe(TBlank) {}
  std::unique_ptr<TObject> Inner;
  void Read(BinReader& S) {
    if (S.ReadBool()) Inner = ReadStreamObject(S);
  }
  void Write(BinWriter& S) {
    S.WriteBool(Inner != nullptr);
    if (Inner) WriteStreamObject(Inner.get(), S);
  }
};

// depth records, each in the one before.
QByteArray NestedProbes(int depth) {
  const QByteArray name = WrittenBytes([](BinWriter& w) { WriteStreamString(w, TNestProbe::StaticClassName()); });
  return (name + '\x01').repeated(depth - 1) + name + '\x00';
}

// A test record whose correction list holds `depth` tests, each in the one before.
QByteArray TestsInCorrections(int depth) {
  TTest t;
  t.Name = QStringLiteral("T");
  const QByteArray plain = StoreObject(&t);
  // The record ends with the empty correction list and the empty analysis list.
  const QByteArray emptyList("\x01\x00\x00\x00\x00", 5);
  EXPECT_TRUE(plain.endsWith(emptyList + emptyList));
  const QByteArray head = plain.left(plain.size() - 2 * emptyList.size());
  const QByteArray oneItem("\x01\x01\x00\x00\x00", 5);
  return (head + oneItem).repeated(depth) + plain + emptyList.repeated(depth);
}

}  // namespace

TEST(HostileNesting, DeepOrForeignRecordsInAListAreReadErrors) {
  RegisterStreamClass<TNestProbe>(QStringLiteral("Read"), QStringLiteral("Write"));
  TLoadedFileVersionGuard version(2, 0);
  struct {
    const char* Name;
    QByteArray Bytes;
    bool Loads;
  } cases[] = {
      {"records nested as deep as allowed", NestedProbes(MaxObjectNesting), true},
      {"one level more", NestedProbes(MaxObjectNesting + 1), false},
      {"records nested 10,000 deep", NestedProbes(10000), false},
      {"a test in a test's corrections", TestsInCorrections(1), false},
      {"tests nested 10,000 deep in corrections", TestsInCorrections(10000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QString why;
    std::unique_ptr<TObject> o = TryLoadObject(c.Bytes, &why);
    EXPECT_EQ(o != nullptr, c.Loads) << why.toStdString();
    if (o) {
      EXPECT_EQ(StoreObject(o.get()), c.Bytes);
    }
  }
}

// The read errors of a damaged file are told in the interface language.
TEST(HostileNesting, ReadErrorsInTheInterfaceLanguage) {
  RegisterStreamClass<TNestProbe>(QStringLiteral("Read"), QStringLiteral("Write"));
  TLoadedFileVersionGuard version(2, 0);
  const struct {
    const char* Name;
    QByteArray Bytes;
    const char* German;
    const char* English;
  } cases[] = {
      {"nested too deeply", NestedProbes(MaxObjectNesting + 1), "Die Objekte der Datei sind zu tief verschachtelt",
       "The objects of the file are nested too deeply"},
      {"a test in a test's corrections", TestsInCorrections(1), "Unerwartete Klasse <TTest> in der Liste",
       "Unexpected class <TTest> in the list"},
  };
  for (const auto& c : cases) {
    for (const int language : {LanguageGerman, LanguageEnglish}) {
      SCOPED_TRACE(c.Name);
      TLanguageGuard guard(language);
      QString why;
      EXPECT_EQ(TryLoadObject(c.Bytes, &why), nullptr);
      EXPECT_EQ(why, QString::fromUtf8(language == LanguageGerman ? c.German : c.English));
    }
  }
}

TEST(HostileNesting, MeasuredSeriesInTheCorrectionsStillLoad) {
  TLoadedFileVersionGuard version(2, 0);
  TTest t;
  auto* series = new TDatalist();
  series->SetName(QStringLiteral("Luftdruck"));
  series->AddDatapoint(1, 1013.25);
  t.GlobalCorrections()->Add(series);
  const QByteArray bytes = StoreObject(&t);
  QString why;
  std::unique_ptr<TObject> o = TryLoadObject(bytes, &why);
  ASSERT_NE(o, nullptr) << why.toStdString();
  EXPECT_EQ(StoreObject(o.get()), bytes);
}

// A list file of its own carries no version: it is read as one of the running
// version, whatever project was read before (or none since the start).
TEST(GenericLoad, BoreholeListReadsAsTheRunningVersion) {
  QTemporaryDir dir;
  const QString fileName = dir.filePath("wells.bin");
  TVomkObjectList wells(true);
  for (const char* name : {"BHE 1", "BHE 2"}) {
    auto* b = new TBorehole();
    b->Name = QString::fromLatin1(name);
    b->TubeType = ttCoax;
    b->CoreTubeRadius = 0.02;
    b->CoreTubeWallThickness = 0.002;
    wells.Add(b);
  }
  {
    TLoadedFileVersionGuard written(2, 0);
    wells.SaveToFile(fileName);
  }
  QFile f(fileName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  for (const auto& [major, minor] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "after version " << major << "." << minor);
    TLoadedFileVersionGuard before(major, minor);
    std::unique_ptr<TVomkObjectList> back;
    ASSERT_NO_THROW(back.reset(TVomkObjectList::CreateFromFile(fileName)));
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(static_cast<TBorehole*>(back->Items(1))->CoreTubeRadius, 0.02);
    EXPECT_EQ(WrittenBytes([&](BinWriter& w) { back->WriteData(w); }), bytes);
    EXPECT_EQ(LoadedFileMajor, major);
    EXPECT_EQ(LoadedFileMinor, minor);
  }
}

// A unit name the program does not know leaves the unit unknown, and loading
// goes on; depth parameters are then kept as the file stores them.
TEST(HostileUnits, UnknownUnitsKeepDepthParametersAsStored) {
  struct {
    const char* Name;
    TConvType Known;  // the unit the record names, replaced by an unknown one
    const char* Family;
    const char* Unknown;
  } cases[] = {
      {"power", ctWatt, "Power", "Pferdestärke"},
      {"map length", ctMeter, "Entfernung", "Klafter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrtFixture f;
    f.FillConstant(1, 5, 1);
    TAnalysis* a = f.Test->CreateAnalysis(atParams, QStringLiteral("P"));
    a->DepthParams = TMtx(2, 4, 0.0);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 4; ++j) a->DepthParams(i, j) = 1.5 + i + 10 * j;
    const TMtx params = a->DepthParams;
    QByteArray bytes = StoreObject(f.Test.get());
    const QByteArray known = WrittenBytes([&](BinWriter& w) { WriteConvType(w, c.Known); });
    const QByteArray unknown = WrittenBytes([&](BinWriter& w) {
      WriteStreamString(w, QString::fromUtf8(c.Family));
      WriteStreamString(w, QString::fromUtf8(c.Unknown));
    });
    const qsizetype at = bytes.indexOf(known);
    ASSERT_GE(at, 0);
    bytes.replace(at, known.size(), unknown);

    TLoadedFileVersionGuard version(2, 0);
    QString why;
    std::unique_ptr<TObject> o = TryLoadObject(bytes, &why);
    auto* t = dynamic_cast<TDWQ*>(o.get());
    ASSERT_NE(t, nullptr) << why.toStdString();
    ASSERT_EQ(t->AnalysisCount(), 2);
    // The fixture's test is in watts and metres: the file holds SI values.
    EXPECT_EQ(MtxToText(t->Analysis(1)->DepthParams), MtxToText(params));
    // Written again and read back, the values stay.
    std::unique_ptr<TObject> again = TryLoadObject(StoreObject(t), &why);
    auto* t2 = dynamic_cast<TDWQ*>(again.get());
    ASSERT_NE(t2, nullptr) << why.toStdString();
    EXPECT_EQ(MtxToText(t2->Analysis(1)->DepthParams), MtxToText(params));
  }
}
