/*
 * Tests how data lists, their filter, vectors and matrices are written to and read from the binary
 * stream, and checks the exact bytes against records built by hand with BinWriter. Damaged, cut or
 * oversized records must raise stream errors. Further tests cover list operations (extremes,
 * stable sorting, duplicate removal, point keys, hit testing), the thinning done by TDataFilter,
 * unit conversion of its differences, editing it through an IModelUi, and importing text and Excel
 * files under German and English locales. Several tests switch the locale, the model UI or the
 * language and restore it before they end.
 */
#include "model/DatalistObj.h"
#include "model/SeriesObj.h"
#include "model/ModelUi.h"
#include "model/StreamUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "RecordTestUtil.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

// Appends the pairs in the given order as plain TDatapoint records, so the list stays unsorted
// unless a test sorts it.
void Fill(TDatalist& l, std::initializer_list<std::pair<double, double>> pts) {
  for (auto [x, y] : pts) l.AddDatapoint(x, y);
}

// Returns the x column through the vector that GetXVec fills and returns, so tests can compare it
// in a single expression.
std::vector<double> Xs(const TDatalist& l) {
  TVec v;
  return l.GetXVec(v);
}

// Rows of a matrix as a flat list, NaN as a marker value for comparisons.
std::vector<double> Flat(const TMtx& m) {
  std::vector<double> out;
  for (double v : m.Values()) out.push_back(std::isnan(v) ? -999 : v);
  return out;
}

constexpr double M = -999;  // NaN in Flat()

}  // namespace

// The handwritten record fixes the field order: class name, the five filter fields, name, user
// string, well index (-1 for none), one flag byte, point count, then each point as its own class
// name and doubles.
TEST(DatalistRecords, PointsFilterAndListsAreByteExact) {
  TFilteredDatalist l;
  l.SetName("T");
  l.SetStrUser("U");
  l.AddDatapoint(1, 2);
  l.AddHeatDatapoint(3, 4, 5);
  // A heat point adds a third double after x and y, which here is 5 and is read back as YR.
  const QByteArray expected = WrittenBytes([](BinWriter& w) {
    WriteStreamString(w, "TFilteredDatalist");
    // Filter with its defaults: DeltaT NaN, DeltaS 0.2, DataChangeQ, not enabled, ftDrawdown.
    w.WriteDouble(NaN);
    w.WriteDouble(0.2);
    w.WriteByte(1);
    w.WriteByte(0);
    w.WriteByte(1);
    WriteStreamString(w, "T");
    WriteStreamString(w, "U");
    w.WriteInt32(-1);
    w.WriteByte(1);
    w.WriteInt32(2);
    WriteStreamString(w, "TDatapoint");
    w.WriteDouble(1);
    w.WriteDouble(2);
    WriteStreamString(w, "THeatDatapoint");
    w.WriteDouble(3);
    w.WriteDouble(4);
    w.WriteDouble(5);
  });
  EXPECT_EQ(Hex(StoreObject(&l)), Hex(expected));

  auto read = LoadObject(expected);
  auto* r = dynamic_cast<TFilteredDatalist*>(read.get());
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->Filter(), nullptr);  // a blank list gets its filter while reading
  EXPECT_EQ(r->Filter()->FilterType, ftDrawdown);
  EXPECT_TRUE(r->Filter()->DataChangeQ);
  EXPECT_EQ(r->Count(), 2);
  EXPECT_FALSE(r->Point(0).IsHeat());
  EXPECT_TRUE(r->Point(1).IsHeat());
  EXPECT_EQ(r->Point(1).YR(), 5);
  // Writing the read object again must reproduce the same bytes, so reading must not change
  // defaults such as the filter fields.
  EXPECT_EQ(Hex(StoreObject(r)), Hex(expected));
}

TEST(DatalistRecords, PointClassNamesInAnyLetterCase) {
  // Builds a one-point TDatalist record whose point has the given class name; only a heat class
  // gets the extra third double.
  auto list = [](const char* pointClass) {
    return WrittenBytes([=](BinWriter& w) {
      WriteStreamString(w, "TDatalist");
      WriteStreamString(w, "");
      WriteStreamString(w, "");
      w.WriteInt32(-1);
      w.WriteByte(0);
      w.WriteInt32(1);
      WriteStreamString(w, pointClass);
      w.WriteDouble(1);
      w.WriteDouble(2);
      if (QByteArray(pointClass).toUpper() == "THEATDATAPOINT") w.WriteDouble(3);
    });
  };
  // The point class name is matched without regard to letter case, so both spellings must load one
  // point with y = 2.
  for (const char* name : {"tdatapoint", "THEATDATAPOINT"}) {
    auto o = LoadObject(list(name));
    auto* l = static_cast<TDatalist*>(o.get());
    ASSERT_EQ(l->Count(), 1) << name;
    EXPECT_EQ(l->Point(0).Y(), 2);
  }
  // An unknown point class is not skipped; loading fails with EClassNotFound.
  EXPECT_THROW(LoadObject(list("TNoSuchPoint")), EClassNotFound);
}

// Only the position of the well in the well list is stored, so a well that is not in the list is
// written as -1 and reads back as no well.
TEST(DatalistRecords, WellIsStoredAsItsIndexInTheWellList) {
  TVomkObjectListOf<TWell> wells;
  auto* w0 = new TBorehole;
  auto* w1 = new TBorehole;
  wells.Add(w0);
  wells.Add(w1);
  TBorehole stranger;

  TDatalist l;
  l.SetWellList(&wells);
  l.SetWell(w1);
  const QByteArray withWell = StoreObject(&l);
  // WellIndex reflects the current well: w1 is the second entry, so 1.
  EXPECT_EQ(l.WellIndex(), 1);
  l.SetWell(&stranger);  // not in the list
  const QByteArray withStranger = StoreObject(&l);
  EXPECT_EQ(l.WellIndex(), -1);

  auto a = LoadObject(withWell);
  auto* la = static_cast<TDatalist*>(a.get());
  EXPECT_EQ(la->Well(), nullptr);  // unresolved until the wells are known
  la->InitWells(&wells);
  EXPECT_EQ(la->Well(), w1);
  EXPECT_EQ(la->WellList(), &wells);

  auto b = LoadObject(withStranger);
  static_cast<TDatalist*>(b.get())->InitWells(&wells);
  EXPECT_EQ(static_cast<TDatalist*>(b.get())->Well(), nullptr);

  // An index beyond the list is a damaged file.
  wells.Delete(1);
  auto c = LoadObject(withWell);
  EXPECT_THROW(static_cast<TDatalist*>(c.get())->InitWells(&wells), EStreamError);
  EXPECT_EQ(static_cast<TDatalist*>(c.get())->Well(), nullptr);
}

TEST(DatalistRecords, DamagedRecordsAreReadErrors) {
  TFilteredDatalist l;
  l.SetName("N");
  Fill(l, {{1, 2}, {3, 4}});
  const QByteArray good = StoreObject(&l);
  // Offset of the filter type byte: the class name "TFilteredDatalist" (17 characters, taken as 4
  // + 2 * 17 bytes), DeltaT and DeltaS at 8 bytes each, then the DataChangeQ and Enabled bytes.
  const int filterTypeAt = 4 + 2 * 17 + 8 + 8 + 2;
  ASSERT_EQ(good[filterTypeAt], 1);

  QByteArray badFilterType = good;
  // Only the values 0 to 2 written by the filter types are valid here, so 3 must be rejected.
  badFilterType[filterTypeAt] = 3;
  // Offset of the point count: past the filter type byte, the name "N" (4 + 2), the empty user
  // string (4), the well index (4) and the flag byte (1).
  const int countAt = filterTypeAt + 1 + (4 + 2) + 4 + 4 + 1;
  QByteArray hugeCount = good;
  // Setting the highest byte of the little-endian count asks for a huge number of points, which
  // must be refused instead of allocated.
  hugeCount[countAt + 3] = 0x40;
  TWell well;
  // A list whose single item is a TWell instead of a point must be rejected as a wrong item class.
  QByteArray wrongItem = WrittenBytes([&](BinWriter& w) {
    WriteStreamString(w, "TDatalist");
    WriteStreamString(w, "");
    WriteStreamString(w, "");
    w.WriteInt32(-1);
    w.WriteByte(1);
    w.WriteInt32(1);
    WriteStreamObject(&well, w);
  });
  for (const QByteArray& bad : {badFilterType, hugeCount, wrongItem}) EXPECT_THROW(LoadObject(bad), EStreamError);
  // Cut anywhere, the record gives a read error and nothing worse.
  for (int cut = 0; cut < good.size(); ++cut) EXPECT_THROW(LoadObject(good.left(cut)), EDwqError) << cut;
}

// Each point keeps its own class through reading and writing, whichever kind
// comes first; a temperature series takes only THeatDatapoint records.
TEST(DatalistRecords, MixedPointClassesKeepTheirRecords) {
  // Each row lists which points are heat points, covering a single heat point, heat first, plain
  // first, and only plain points.
  const std::vector<std::vector<bool>> kinds = {{true}, {true, false}, {false, true, true}, {false, false}};
  for (const auto& heatOf : kinds) {
    TDatalist l;
    for (size_t i = 0; i < heatOf.size(); ++i) {
      const double x = double(i);
      // Heat points get YR = -x, so a value read back can be traced to its index.
      heatOf[i] ? l.AddHeatDatapoint(x, x + 0.5, -x) : l.AddDatapoint(x, x + 0.5);
    }
    const QByteArray bytes = StoreObject(&l);
    for (size_t i = 0; i < heatOf.size(); ++i)
      EXPECT_EQ(l.Point(int(i)).IsHeat(), heatOf[i]) << i;
    auto read = LoadObject(bytes);
    auto* r = dynamic_cast<TDatalist*>(read.get());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Count(), int(heatOf.size()));
    for (size_t i = 0; i < heatOf.size(); ++i) {
      EXPECT_EQ(r->Point(int(i)).IsHeat(), heatOf[i]) << i;
      if (heatOf[i]) {
        EXPECT_EQ(r->YR(int(i)), -double(i));
      }
    }
    EXPECT_EQ(Hex(StoreObject(r)), Hex(bytes));
  }
  TTimeTemperature t;
  t.AddDatapoint(1, 2);  // without a return temperature, still a THeatDatapoint
  EXPECT_TRUE(t.Point(0).IsHeat());
  EXPECT_TRUE(std::isnan(t.YR(0)));
  QByteArray plainInTemperature = StoreObject(&t);
  const QByteArray heatName = WrittenBytes([](BinWriter& w) { WriteStreamString(w, "THeatDatapoint"); });
  const QByteArray plainName = WrittenBytes([](BinWriter& w) { WriteStreamString(w, "TDatapoint"); });
  // Locates the heat point's class name in the stored bytes so that only that point record is
  // rewritten.
  const int at = plainInTemperature.indexOf(heatName);
  ASSERT_GE(at, 0);
  // The replaced span is the name plus the 8 bytes of the return temperature, leaving a
  // well-formed plain point inside a temperature series.
  plainInTemperature.replace(at, heatName.size() + 8, plainName);  // drops the return temperature
  EXPECT_THROW(LoadObject(plainInTemperature), EStreamError);
}

// The vector record is its element count followed by the doubles; the matrix record has an 8-byte
// header followed by rows times columns doubles, checked here as 8 + 6 * 8 bytes.
TEST(VecMtxRecords, LayoutAndHostileSizes) {
  const TVec v{1.5, -2};
  TMtx m(2, 3);
  for (int i = 0; i < 6; ++i) m.Values()[i] = i;
  const QByteArray vec = WrittenBytes([&](BinWriter& w) { WriteVecToStream(w, v); });
  const QByteArray mtx = WrittenBytes([&](BinWriter& w) { WriteMtxToStream(w, m); });
  EXPECT_EQ(Hex(vec), "02 00 00 00 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 C0");
  EXPECT_EQ(Hex(mtx.left(8)), "02 00 00 00 03 00 00 00");
  EXPECT_EQ(mtx.size(), 8 + 6 * 8);

  QBuffer b;
  b.setData(vec + mtx);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  // The targets start with a different size on purpose, so reading must resize them instead of
  // filling in place.
  TVec v2{9, 9, 9};
  TMtx m2(1, 1);
  ReadVecFromStream(r, v2);
  ReadMtxFromStream(r, m2);
  EXPECT_EQ(v2, v);
  EXPECT_EQ(m2, m);

  // Each hostile vector input, whether an impossible count or too few bytes for the count it
  // gives, must throw instead of allocating or reading past the end.
  for (const char* hostile : {"FF FF FF FF", "00 00 00 10 00", "10 00 00 00 00 00 00 00"}) {
    QBuffer h;
    h.setData(FromHex(hostile));
    h.open(QIODevice::ReadOnly);
    BinReader hr(&h);
    EXPECT_THROW(ReadVecFromStream(hr, v2), EStreamError) << hostile;
  }
  for (const char* hostile : {"FF FF FF FF 01 00 00 00", "01 00 00 00 FF FF FF FF", "00 00 01 00 00 00 01 00",
                              "FF FF FF 7F FF FF FF 7F", "01 00 00 00 02 00 00 00 00 00"}) {
    QBuffer h;
    h.setData(FromHex(hostile));
    h.open(QIODevice::ReadOnly);
    BinReader hr(&h);
    EXPECT_THROW(ReadMtxFromStream(hr, m2), EStreamError) << hostile;
    // A matrix read that fails partway must not leave the target resized or partly overwritten.
    EXPECT_EQ(m2, m);  // a failed read leaves the target alone
  }
}

TEST(MtxToText, RowsWithTabsAndLineEnds) {
  TMtx m(2, 2);
  m(0, 0) = 1;
  m(0, 1) = 2;
  m(1, 0) = 3;
  m(1, 1) = 4;
  // Columns are separated by tabs and every row, the last one too, ends with CR LF.
  EXPECT_EQ(MtxToText(m), "1\t2\r\n3\t4\r\n");
  // A matrix with no rows or no columns gives an empty text.
  EXPECT_EQ(MtxToText(TMtx(0, 3)), "");
  EXPECT_EQ(MtxToText(TMtx(3, 0)), "");
  TMtx g(1, 3);
  g(0, 0) = 1.5;
  g(0, 1) = NaN;
  g(0, 2) = 1.0 / 3;
  TLocaleGuard lg(GermanLocale());
  // Under the German locale the decimal separator is a comma, NaN is written as an empty cell, and
  // 1/3 is written with the fifteen significant digits shown.
  EXPECT_EQ(MtxToText(g), "1,5\t\t0,333333333333333\r\n");
}

// An empty list must give zero extremes, an empty two-column MTX, and no duplicates or hits, even
// with the filter enabled.
TEST(Datalist, EmptyList) {
  TFilteredDatalist l;
  l.Filter()->Enabled = true;
  EXPECT_EQ(l.MaxX(), 0);
  EXPECT_EQ(l.MinX(), 0);
  EXPECT_EQ(l.MaxY(), 0);
  EXPECT_EQ(l.MinY(), 0);
  l.RefreshMTX();
  EXPECT_EQ(l.MTX().Rows(), 0);
  EXPECT_EQ(l.MTX().Cols(), 2);
  TMtx out(3, 3, 7);
  // Filtering empty input returns 0 kept rows and leaves the output matrix exactly as it was.
  EXPECT_EQ(l.Filter()->FilterData({}, {}, nullptr, out), 0);
  EXPECT_EQ(out, TMtx(3, 3, 7));
  EXPECT_FALSE(l.DeleteDuplicates());
  EXPECT_EQ(l.FindDataPoint(0, 0, 1, 1), -1);
}

TEST(Datalist, ExtremesSkipMissingValues) {
  TDatalist l;
  // Each coordinate is scanned on its own: the NaN x of the first point does not stop its y of 3
  // from being the minimum.
  Fill(l, {{NaN, 3}, {2, NaN}, {-1, 5}});
  EXPECT_EQ(l.MaxX(), 2);
  EXPECT_EQ(l.MinX(), -1);
  EXPECT_EQ(l.MaxY(), 5);
  EXPECT_EQ(l.MinY(), 3);
}

TEST(Datalist, SortIsStableWithMissingTimesLast) {
  TDatalist l;
  // Trace: the x values 3, NaN, 1, 3, NaN, 2, 1 sort to 1, 1, 2, 3, 3, NaN, NaN, and equal times
  // keep their input order, giving y 3, 7, 6, 1, 4, 2, 5.
  Fill(l, {{3, 1}, {NaN, 2}, {1, 3}, {3, 4}, {NaN, 5}, {2, 6}, {1, 7}});
  l.SortX();
  TVec y;
  l.GetYVec(y);
  EXPECT_EQ(y, TVec({3, 7, 6, 1, 4, 2, 5}));
}

// Each point's y is its input index, so the expected y values name the points that survive.
TEST(Datalist, DeleteDuplicatesKeepsTheLastOfARun) {
  struct {
    std::vector<double> x;
    std::vector<double> y;  // values of the points kept
    bool removed;
  } const cases[] = {
      {{1, 1, 1, 2}, {2, 3}, true},
      {{1, 2, 2, 3, 3}, {0, 2, 4}, true},
      {{1, 2, 3}, {0, 1, 2}, false},
      {{1, 2, NaN}, {0, 1, 2}, false},  // a missing time takes no neighbour with it
      {{NaN, NaN, 5}, {1, 2}, true},
  };
  for (const auto& c : cases) {
    TDatalist l;
    // Trace of the first case: x 1, 1, 1, 2 keeps the third 1 (y 2) and the 2 (y 3).
    for (size_t i = 0; i < c.x.size(); ++i) l.AddDatapoint(c.x[i], static_cast<double>(i));
    EXPECT_EQ(l.DeleteDuplicates(), c.removed);
    TVec y;
    EXPECT_EQ(l.GetYVec(y), c.y);
  }
}

// A grid row names its point by key: the key follows the point through sorting
// and deleting, and names nothing once the point is gone.
TEST(Datalist, PointKeysFollowTheirPoints) {
  TDatalist l;
  Fill(l, {{3, 30}, {1, 10}, {2, 20}});
  const TPointKey k3 = l.PointKey(0), k1 = l.PointKey(1), k2 = l.PointKey(2);
  // Keys are never 0, so 0 can serve as a key that names no point.
  EXPECT_NE(k3, 0u);
  EXPECT_EQ(l.IndexOfKey(0), -1);
  const TPointKey k4 = l.PointKey(l.AddDatapoint(2, 21));
  l.SortX();
  // The sort is stable, so of the two points at x = 2 the older k2 comes before k4.
  EXPECT_EQ(l.IndexOfKey(k1), 0);
  EXPECT_EQ(l.IndexOfKey(k2), 1);
  EXPECT_EQ(l.IndexOfKey(k4), 2);
  EXPECT_EQ(l.IndexOfKey(k3), 3);
  EXPECT_TRUE(l.DeleteDuplicates());  // the earlier point at x = 2 goes
  EXPECT_EQ(l.IndexOfKey(k2), -1);
  // Duplicate removal keeps the last of a run, so k4 survives at index 1 and k2 no longer
  // resolves.
  EXPECT_EQ(l.IndexOfKey(k4), 1);
  l.Delete(0);
  EXPECT_EQ(l.IndexOfKey(k1), -1);
  EXPECT_EQ(l.IndexOfKey(k3), 1);
  EXPECT_EQ(l.Y(l.IndexOfKey(k3)), 30);
  // New points never get a key that was handed out before.
  l.Clear();
  Fill(l, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  for (int i = 0; i < l.Count(); ++i)
    for (TPointKey old : {k1, k2, k3, k4}) EXPECT_NE(l.PointKey(i), old);
  for (TPointKey old : {k1, k2, k3, k4}) EXPECT_EQ(l.IndexOfKey(old), -1);
}

TEST(Datalist, VectorsInAndOut) {
  TDatalist l;
  Fill(l, {{1, 10}, {2, 20}});
  EXPECT_EQ(Xs(l), TVec({1, 2}));
  // Extra x values beyond the point count are ignored, so only 5 and 6 are used.
  l.SetXVec({5, 6, 7});
  l.SetYVec({8, 9});
  EXPECT_EQ(Xs(l), TVec({5, 6}));
  EXPECT_EQ(l.Point(1).Y(), 9);
  // A y vector shorter than the list is refused, while a longer x vector is only cut.
  EXPECT_THROW(l.SetYVec({1}), EInvalidArgument);
}

TEST(Datalist, FindDataPointStopsRightOfTheBox) {
  TDatalist l;
  Fill(l, {{1, 1}, {5, 1}, {2, 2}});  // not sorted: the point at 2 lies behind 5
  // The box (1.5, 1.5, 1, 1) contains the point at (2, 2), yet the scan stops at x = 5, which lies
  // right of the box, before it reaches that point.
  EXPECT_EQ(l.FindDataPoint(1.5, 1.5, 1, 1), -1);
  EXPECT_EQ(l.FindDataPoint(0.5, 0.5, 1, 1), 0);
  EXPECT_EQ(l.FindDataPoint(4, 0, 2, 2), 1);
  // The box spans y 3 to 4, where no point lies, although it is wide enough for every x.
  EXPECT_EQ(l.FindDataPoint(0, 3, 10, 1), -1);

  TFilteredDatalist f;
  // With DeltaS 0.5 only (0, 0) and (2, 1) change enough to be kept, which leaves two rows in MTX.
  Fill(f, {{0, 0}, {1, 0.1}, {2, 1}, {3, 1.05}});
  f.Filter()->Enabled = true;
  f.Filter()->DeltaS = 0.5;
  f.RefreshMTX();
  ASSERT_EQ(f.MTX().Rows(), 2);
  EXPECT_EQ(f.FindDataPoint(1.9, 0.9, 0.2, 0.2), 1);  // the row of MTX, not the point
  EXPECT_EQ(f.FindDataPoint(2.9, 0.9, 0.2, 0.2), -1);
}

TEST(DataFilter, Thinning) {
  struct {
    const char* name;
    TFilterType type;
    double deltaT, deltaS;
    // When y2 is given, the output gets a third column carrying the second value of each kept row.
    TVec x, y, y2;  // y2 empty: two columns
    std::vector<double> expected;
  } const cases[] = {
      {"time, DeltaT NaN keeps every row", ftTime, NaN, 0.2, {0, 1, 2}, {0, 0, 0}, {}, {0, 0, 1, 0, 2, 0}},
      {"value, DeltaS NaN keeps every row", ftDrawdown, 1, NaN, {0, 1}, {0, 0}, {}, {0, 0, 1, 0}},
      {"time", ftTime, 1, 0, {0, 0.5, 1, 1.2, 2.1}, {1, 2, 3, 4, 5}, {}, {0, 1, 1, 3, 2.1, 5}},
      {"value", ftDrawdown, 0, 0.5, {0, 1, 2, 3, 4}, {1, 1.2, 1.5, 0.9, 2}, {}, {0, 1, 2, 1.5, 3, 0.9, 4, 2}},
      {"final drawdown like drawdown", ftFinalDrawdown, 0, 0.5, {0, 1, 2}, {1, 1.2, 1.5}, {}, {0, 1, 2, 1.5}},
      {"value, only the second value moved", ftDrawdown, 0, 0.5, {0, 1, 2}, {1, 1, 1}, {5, 5.1, 5.6},
       {0, 1, 5, 2, 1, 5.6}},
      {"time, a kept row carries its own second value", ftTime, 1, 0, {0, 0.5, 1}, {1, 2, 3}, {10, 20, 30},
       {0, 1, 10, 1, 3, 30}},
      {"value, a missing first value is replaced by the next", ftDrawdown, 0, 0.5, {0, 1, 2, 3}, {NaN, 1, 1.2, 2},
       {}, {0, M, 1, 1, 3, 2}},
      {"value, missing values in between are dropped", ftDrawdown, 0, 0.5, {0, 1, 2}, {1, NaN, 2}, {},
       {0, 1, 2, 2}},
      {"time, a missing first time is replaced", ftTime, 1, 0, {NaN, 0, 0.5, 1}, {1, 2, 3, 4}, {},
       {M, 1, 0, 2, 1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDataFilter f;
    f.FilterType = c.type;
    f.DeltaT = c.deltaT;
    f.DeltaS = c.deltaS;
    TMtx out;
    // y2 is passed only for cases that give a second column; a null pointer asks for two columns.
    const int kept = f.FilterData(c.x, c.y, c.y2.empty() ? nullptr : &c.y2, out);
    EXPECT_EQ(kept, out.Rows());
    EXPECT_EQ(out.Cols(), c.y2.empty() ? 2 : 3);
    EXPECT_EQ(Flat(out), c.expected);
  }
}

TEST(DataFilter, ThinsInPlaceMovingWholeRows) {
  // The caller's wider matrix keeps its column count; kept rows move with every column.
  TMtx m(3, 4, 0);
  for (int i = 0; i < 3; ++i) m(i, 3) = 100 + i;
  TDataFilter f;
  f.FilterType = ftTime;
  f.DeltaT = 2;
  // DeltaT 2 keeps times 0 and 2 and drops 1; the kept row at time 2 brings its 102 along and
  // keeps all four columns.
  EXPECT_EQ(f.FilterData({0, 1, 2}, {5, 6, 7}, nullptr, m), 2);
  EXPECT_EQ(Flat(m), std::vector<double>({0, 5, 0, 100, 2, 7, 0, 102}));
}

TEST(DataFilter, UnitCallbacksAndConversionOfDifferences) {
  TDataFilter f;
  f.DeltaT = 2;
  f.DeltaS = 0.2;
  // Without unit callbacks, asking for the data unit or converting the time throws an EDwqError
  // with a German message.
  try {
    f.Unit_L();
    ADD_FAILURE();
  } catch (const EDwqError& e) {
    EXPECT_EQ(e.Message(), "Keine Maßeinheit für die Daten angegeben!");
  }
  try {
    f.ConvertTime(ctSecond);
    ADD_FAILURE();
  } catch (const EDwqError& e) {
    EXPECT_EQ(e.Message(), "Keine Maßeinheit für die Zeit angegeben!");
  }
  f.OnGetUnit_T = [] { return ctMinute; };
  f.OnGetUnit_L = [] { return ctCelsius; };
  // DeltaT 2 in minutes becomes 120 seconds.
  f.ConvertTime(ctSecond);
  EXPECT_DOUBLE_EQ(f.DeltaT, 120);
  // A temperature difference: 0.2 K is 0.36 °F, not 32.36 °F.
  f.ConvertLength(ctFahrenheit);
  // DeltaS is converted as a difference, so only the scale changes and no offset is added.
  EXPECT_NEAR(f.DeltaS, 0.36, 1e-12);
  f.OnGetUnit_L = [] { return ctFahrenheit; };
  f.ConvertLength(ctKelvin);
  EXPECT_NEAR(f.DeltaS, 0.2, 1e-12);
}

namespace {
// Records the dialog data it was shown, replaces it with Answer, and returns Ok as the dialog
// result.
class TFakeUi : public IModelUi {
public:
  bool EditFilter(TFilterDialogData& d) override {
    Shown = d;
    d = Answer;
    return Ok;
  }
  TFilterDialogData Shown, Answer;
  bool Ok = true;
};
}  // namespace

TEST(DataFilter, EditFillsTheDialogAndAppliesOk) {
  TDataFilter f;
  f.OnGetUnit_T = [] { return ctHour; };
  f.OnGetUnit_L = [] { return ctKelvin; };
  f.DeltaS = 0.25;
  // With no model UI set, Edit behaves as a cancel and changes nothing.
  EXPECT_FALSE(f.Edit());  // headless: cancel
  EXPECT_EQ(f.DeltaS, 0.25);

  TFakeUi ui;
  SetModelUi(&ui);
  TLocaleGuard lg(GermanLocale());
  ui.Answer.ByTime = true;
  ui.Answer.EditDeltaT = "1,5";
  // Text that is not a number turns DeltaS into NaN instead of keeping the old value.
  ui.Answer.EditDeltaData = "abc";
  // Edit must not change Enabled, since the dialog data sets only the type and the two
  // differences.
  const bool enabledBefore = f.Enabled;
  EXPECT_TRUE(f.Edit());
  SetModelUi(nullptr);
  EXPECT_EQ(ui.Shown.UnitDeltaT, ctHour);
  EXPECT_EQ(ui.Shown.UnitDeltaData, ctKelvin);
  EXPECT_EQ(ui.Shown.EditDeltaT, "");  // NaN shows empty
  EXPECT_EQ(ui.Shown.EditDeltaData, "0,25");
  EXPECT_FALSE(ui.Shown.ByTime);
  EXPECT_EQ(f.FilterType, ftTime);
  EXPECT_EQ(f.DeltaT, 1.5);
  EXPECT_TRUE(std::isnan(f.DeltaS));
  EXPECT_EQ(f.Enabled, enabledBefore);

  ui.Answer.ByTime = false;
  ui.Ok = false;
  SetModelUi(&ui);
  EXPECT_FALSE(f.Edit());
  SetModelUi(nullptr);
  EXPECT_EQ(f.FilterType, ftTime);
  // Even on cancel the dialog was shown the current type, ftTime, as ByTime.
  EXPECT_TRUE(ui.Shown.ByTime);
}

// Each case starts with one point (99, 99) that a successful import replaces, so the expected
// pairs hold only the imported points.
TEST(DatalistImport, FilesOfEveryKind) {
  QTemporaryDir dir;
  const QString xlsx = dir.filePath("flow.xlsx");
  lxw_workbook* wb = workbook_new(QFile::encodeName(xlsx).constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  worksheet_write_string(ws, 0, 0, "Zeit", nullptr);
  worksheet_write_number(ws, 1, 0, 0.5, nullptr);
  worksheet_write_number(ws, 1, 1, 1.25, nullptr);
  // A text cell holding "1,5" becomes a number only under the German locale; a numeric cell is
  // read under either locale.
  worksheet_write_string(ws, 2, 0, "1,5", nullptr);
  worksheet_write_number(ws, 2, 1, 2, nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  struct {
    QString file;
    bool german;
    std::vector<double> points;  // x, y pairs
  } const cases[] = {
      {TestDataPath("import_decimal_comma.txt"), true, {0, 10.5, 0.5, 11.25, 1, 12, 1.5, 12.75}},
      {TestDataPath("import_decimal_comma.txt"), false, {1, 12}},
      {TestDataPath("import_sample.xls"), true, {0, 1.5, 0.25, 1.25, 0.5, 1.125, 1, 1, 2.5, 3}},
      // Numbers of the sheet stay numbers under any locale.
      {TestDataPath("import_sample.xls"), false, {0, 1.5, 0.25, 1.25, 0.5, 1.125, 1, 1}},
      {xlsx, true, {0.5, 1.25, 1.5, 2}},
      {xlsx, false, {0.5, 1.25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString() + (c.german ? " de" : " en"));
    TLocaleGuard lg(c.german ? GermanLocale() : EnglishLocale());
    TPromptsGuard pg;
    TDatalist l;
    l.AddDatapoint(99, 99);
    EXPECT_TRUE(l.ImportFile(c.file));
    // A successful import shows no prompt.
    EXPECT_TRUE(pg.Rec.Entries.empty());
    std::vector<double> got;
    for (int i = 0; i < l.Count(); ++i) {
      got.push_back(l.Point(i).X());
      got.push_back(l.Point(i).Y());
    }
    EXPECT_EQ(got, c.points);
  }
}

// Each failed import keeps the list's one existing point and shows exactly one message in the
// current language.
TEST(DatalistImport, NothingUsableKeepsThePoints) {
  QTemporaryDir dir;
  const QString dat = dir.filePath("series.dat");
  // A copy of a readable text file with an unsupported extension must be rejected because of its
  // extension, not its content.
  QFile::copy(TestDataPath("import_decimal_comma.txt"), dat);
  const QString csv = TestDataPath("import_comma_separated.csv");
  // Each message says what a readable file looks like, in the interface's language.
  struct {
    int language;
    QString file;
    QString message;
  } const cases[] = {
      {LanguageGerman, csv,
       "Die Datei " + csv +
           " enthält keine Zeile mit Zahlen in den ersten 2 Spalten. Die Messwerte bleiben unverändert. Die Spalten "
           "müssen durch Tabulatoren getrennt sein, die Zeit in der Zeiteinheit des Versuchs; Dateien mit Datum und "
           "Uhrzeit liest „Loggerdaten importieren...“."},
      {LanguageEnglish, csv,
       "The file " + csv +
           " holds no row with numbers in its first 2 columns. The series are left as they were. The columns must be "
           "separated by tabs, the time in the test's time unit; files with a date and a time of day are read by "
           "\"Import logger data...\"."},
      {LanguageGerman, dat,
       "Das Dateiformat von " + dat +
           " wird nicht unterstützt. Gelesen werden Textdateien (.txt, .asc, .csv) und Excel-Dateien (.xls, .xlsx)."},
      {LanguageEnglish, dat,
       "The file format of " + dat +
           " is not supported. Text files (.txt, .asc, .csv) and Excel files (.xls, .xlsx) can be read."},
  };
  const int language = Language();
  for (const auto& c : cases) {
    SetLanguage(c.language);
    TPromptsGuard pg;
    TDatalist l;
    l.AddDatapoint(99, 98);
    EXPECT_FALSE(l.ImportFile(c.file));
    EXPECT_EQ(pg.Rec.Texts(), QStringList{c.message});
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Point(0).Y(), 98);
  }
  SetLanguage(language);
  TDatalist l;
  l.AddDatapoint(99, 98);
  // A missing file raises a stream error instead of a prompt, and the existing point stays.
  EXPECT_THROW(l.ImportFile(dir.filePath("missing.txt")), EStreamError);
  EXPECT_EQ(l.Count(), 1);
}
