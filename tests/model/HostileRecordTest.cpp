// Damaged records of every persisted class: each truncation and a set of
// corrupted counts and enumeration bytes must end in a clean EDwqError (or,
// for a corrupted value that is no count, a record that loads and stores
// again); never a crash, a hang, a foreign exception or a huge allocation.
// The model's sanitizer run executes this test as well.
#include "RecordTestUtil.h"
#include "support/DamagedRecords.h"
#include "TrtTestUtil.h"
#include "ZorvTestUtil.h"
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
