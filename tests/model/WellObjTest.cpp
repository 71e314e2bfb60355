/*
 * Checks that a borehole record written by StoreObject has the byte order the file format fixes,
 * that it reads back under each file version with or without the core-tube pair, and that damaged
 * records raise EStreamError; it also checks defaults, blank construction, probe volumes,
 * distances and type descriptions. The record is read according to the globals LoadedFileMajor and
 * LoadedFileMinor, so every test that reads sets them through TFileVersionGuard, which puts the
 * previous values back when the scope ends.
 */
#include "model/StreamUtils.h"
#include "model/WellObj.h"
#include "RecordTestUtil.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Sets the version of the file being read for the lifetime of the guard.
class TFileVersionGuard {
public:
  // The previous version is saved before it is overwritten, so nested guards unwind in reverse
  // order and later tests see the version they started with.
  TFileVersionGuard(int major, int minor) : FMajor(LoadedFileMajor), FMinor(LoadedFileMinor) {
    LoadedFileMajor = major;
    LoadedFileMinor = minor;
  }
  ~TFileVersionGuard() {
    LoadedFileMajor = FMajor;
    LoadedFileMinor = FMinor;
  }

private:
  int FMajor, FMinor;
};

// Every field gets a value different from its default and from every other field (1 to 16,
// distinct strings), so a field written or read at the wrong place shows up in the byte
// comparison.
TBorehole DistinctBorehole() {
  TBorehole b;
  b.Name = "B1";
  b.FullyPenetrating = false;
  b.Y = 1;
  b.X = 2;
  b.BenchmarkAlt = 3;
  b.Altitude = 4;
  b.ScreenRadius = 5;
  b.ScreenLength = 6;
  b.CasingRadius = 7;
  b.BoringRadius = 8;
  b.GravelPorosity = 9;
  b.UseRW = true;
  b.BValue = 10;
  b.CasingLength = 11;
  b.CasingThickness = 12;
  b.TubeType = ttCoax;
  b.Depth = 13;
  b.FillConduc = 14;
  b.FillMaterial = "F";
  b.Remark = "R";
  b.CoreTubeRadius = 15;
  b.CoreTubeWallThickness = 16;
  return b;
}

// The record of DistinctBorehole in the order the file format fixes.
QByteArray DistinctBoreholeRecord(bool withCoreTube) {
  // Nine doubles in the order Y, X, BenchmarkAlt, Altitude, ScreenRadius, ScreenLength,
  // CasingRadius, BoringRadius, GravelPorosity, then the UseRW byte, three doubles (BValue,
  // CasingLength, CasingThickness), the TubeType byte (2 for ttCoax), Depth and FillConduc, as the
  // values of DistinctBorehole show.
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  BinWriter w(&b);
  WriteStreamString(w, "TBorehole");
  WriteStreamString(w, "B1");
  w.WriteByte(0);
  for (double v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) w.WriteDouble(v);
  w.WriteByte(1);
  for (double v : {10, 11, 12}) w.WriteDouble(v);
  w.WriteByte(2);
  for (double v : {13, 14}) w.WriteDouble(v);
  WriteStreamString(w, "F");
  WriteStreamString(w, "R");
  // The core-tube pair is written only for the versions that carry it; the version cases below
  // expect it from 1.2 on.
  if (withCoreTube)
    for (double v : {15, 16}) w.WriteDouble(v);
  return b.data();
}

}  // namespace

TEST(WellObj, NewBoreholeHasItsDefaultsAndRoundTrips) {
  TFileVersionGuard v(2, 0);
  TBorehole b;
  EXPECT_TRUE(b.FullyPenetrating);
  EXPECT_FALSE(b.UseRW);
  EXPECT_EQ(b.GravelPorosity, 0);
  EXPECT_EQ(b.TubeType, ttDoubleU);
  const QByteArray rec = StoreObject(&b);
  // Every Double except GravelPorosity is NaN; TubeType is the byte 1.
  const int tubeTypeAt = 4 + 2 * 9 + 4 + 1 + 9 * 8 + 1 + 8 + 8 + 8;
  // Offset 4 + 2·9 for the class name, 4 for the empty name, 1 flag byte, nine doubles, 1 flag
  // byte and three doubles put the TubeType byte right after CasingThickness; 1 is the default
  // ttDoubleU.
  EXPECT_EQ(static_cast<uint8_t>(rec[tubeTypeAt]), 1);

  QBuffer buf;
  buf.setData(rec);
  buf.open(QIODevice::ReadOnly);
  BinReader r(&buf);
  auto read = ReadStreamObjectAs<TBorehole>(r);
  EXPECT_TRUE(r.AtEnd());
  for (double d : {read->BenchmarkAlt, read->ScreenRadius, read->ScreenLength, read->Y, read->CasingRadius,
                   read->Altitude, read->X, read->BoringRadius, read->BValue, read->Depth, read->CasingLength,
                   read->CasingThickness, read->FillConduc, read->CoreTubeRadius, read->CoreTubeWallThickness})
    EXPECT_TRUE(std::isnan(d));
  EXPECT_EQ(read->GravelPorosity, 0);
  // Writing the read object again must give the same bytes, NaN fields included.
  EXPECT_EQ(StoreObject(read.get()), rec);
}

TEST(WellObj, RecordLayoutAndVersionBranch) {
  TBorehole b = DistinctBorehole();
  // Comparing the hex strings makes a failure print the differing bytes.
  EXPECT_EQ(Hex(StoreObject(&b)), Hex(DistinctBoreholeRecord(true)));

  struct {
    int major, minor;
    bool coreTube;
  } const cases[] = {{1, 0, false}, {1, 1, false}, {1, 2, true}, {2, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    TFileVersionGuard v(c.major, c.minor);
    // A marker after the record shows that the next record starts where it should.
    QByteArray data = DistinctBoreholeRecord(c.coreTube) + FromHex("AB");
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    auto read = ReadStreamObjectAs<TBorehole>(r);
    EXPECT_EQ(r.ReadByte(), 0xAB);
    EXPECT_EQ(read->Remark, "R");
    EXPECT_EQ(read->TubeType, ttCoax);
    EXPECT_FALSE(read->FullyPenetrating);
    EXPECT_TRUE(read->UseRW);
    if (c.coreTube) {
      EXPECT_EQ(read->CoreTubeRadius, 15);
      EXPECT_EQ(read->CoreTubeWallThickness, 16);
    } else {
      EXPECT_TRUE(std::isnan(read->CoreTubeRadius));
      EXPECT_TRUE(std::isnan(read->CoreTubeWallThickness));
    }
  }
}

TEST(WellObj, DamagedRecordsAreReadErrors) {
  TFileVersionGuard v(2, 0);
  const QByteArray good = DistinctBoreholeRecord(true);
  QByteArray badEnum = good;
  // Same offset as for a default borehole plus 2·2 bytes for the two characters of the name "B1".
  const int tubeTypeAt = 4 + 2 * 9 + 4 + 2 * 2 + 1 + 9 * 8 + 1 + 8 + 8 + 8;
  ASSERT_EQ(badEnum[tubeTypeAt], 2);
  // Three damaged inputs: a TubeType byte outside the enum, the record one byte short, and only
  // its first 30 bytes.
  badEnum[tubeTypeAt] = 3;
  for (const QByteArray& data : {badEnum, good.left(good.size() - 1), good.left(30)}) {
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    EXPECT_THROW(ReadStreamObject(r), EStreamError);
  }
}

// Blank construction zeroes the fields instead of setting the NaN and true defaults a plain
// TBorehole has.
TEST(WellObj, BlankWellHasZeroFields) {
  TWell w(Blank);
  EXPECT_FALSE(w.FullyPenetrating);
  EXPECT_EQ(w.ScreenRadius, 0);
  TBorehole b(Blank);
  EXPECT_EQ(b.TubeType, ttSingleU);
  EXPECT_EQ(b.Depth, 0);
}

TEST(WellObj, VolumeOfTheProbeTypes) {
  TBorehole b;
  b.CasingRadius = 0.016;
  b.CasingThickness = 0.0029;
  b.CasingLength = 100;
  b.CoreTubeRadius = 0.02;
  b.CoreTubeWallThickness = 0.002;
  const double pi = 3.14159265358979323846;
  // One leg holds π·r²·L with the inner radius 0.016 − 0.0029 = 0.0131 and L = 100; the coax
  // volume subtracts the core-tube wall ring between radius 0.02 and 0.02 − 0.002 = 0.018.
  const double leg = pi * 0.0131 * 0.0131 * 100;
  struct {
    TTubeType type;
    double vol;
  } const cases[] = {
      {ttSingleU, 2 * leg},
      {ttDoubleU, 4 * leg},  // about 0.2157 m³
      {ttCoax, leg - pi * (0.02 * 0.02 - 0.018 * 0.018) * 100},
  };
  for (const auto& c : cases) {
    b.TubeType = c.type;
    EXPECT_NEAR(b.GetVol(), c.vol, 1e-12) << b.Description().toStdString();
  }
  b.TubeType = ttDoubleU;
  EXPECT_NEAR(b.GetVol(), 0.2157, 5e-5);
  b.CasingLength = NaN;
  EXPECT_TRUE(std::isnan(b.GetVol()));
  // A volume that overflows is reported as NaN, the same as a missing length.
  b.CasingLength = 1e300;
  b.CasingRadius = 1e300;
  EXPECT_TRUE(std::isnan(b.GetVol()));
}

TEST(WellObj, DistancesAndDerivedValues) {
  TWell a, b;
  a.X = 1;
  a.Y = 2;
  a.ScreenRadius = 0.07;
  b.X = 4;
  b.Y = 6;
  // A well's distance to itself is its screen radius; without another well the distance is 0.
  EXPECT_EQ(a.GetWellDistance(&a), 0.07);  // its own radius, not 0
  EXPECT_EQ(a.GetWellDistance(nullptr), 0);
  EXPECT_DOUBLE_EQ(a.GetWellDistance(&b), 5);
  EXPECT_DOUBLE_EQ(b.GetWellDistance(&a), 5);
  // From (X, Y) = (1, 2) to the point (1, 5) the distance is 3.
  EXPECT_DOUBLE_EQ(a.GetWellDistance(1, 5), 3);

  a.BValue = 10;
  a.ScreenLength = 4;
  // DValue is BValue minus ScreenLength: 10 − 4 = 6.
  EXPECT_EQ(a.DValue(), 6);
  a.ScreenRadius = 0.1;
  a.BoringRadius = 0.2;
  a.GravelPorosity = 0.25;
  // Porosity-weighted squares of screen and boring radius: sqrt(0.75·0.1² + 0.25·0.2²).
  EXPECT_DOUBLE_EQ(a.EffectiveRadius(), std::sqrt(0.75 * 0.01 + 0.25 * 0.04));
}

TEST(WellObj, TypeDescriptions) {
  EXPECT_EQ(TBorehole::TypeDescription(ttSingleU), "U-Sonde");
  EXPECT_EQ(TBorehole::TypeDescription(ttDoubleU), "Doppel-U-Sonde");
  EXPECT_EQ(TBorehole::TypeDescription(ttCoax), "Koaxialsonde");
}
