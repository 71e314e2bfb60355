/*
 * Checks the base test object TTest: its default units, thickness conversion, unit texts, well
 * roles, the layout of its stored record and copying an analysis. The record test writes the
 * fields by hand in the expected order, compares the bytes, then reads them back under file
 * version 2.0. The copy test runs under several loaded-file versions and compares the copy's
 * written data with its source's.
 */
#include "model/TestObj.h"

#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/TrtTestUtil.h"
#include "model/RecordTestUtil.h"

#include <gtest/gtest.h>

TEST(TestObj, NewTestHasTheDefaultUnitsAndNoThickness) {
  TTest t;
  EXPECT_EQ(t.Unit_L, DefaultUnitLength);
  EXPECT_EQ(t.Unit_LMap, DefaultUnitMap);
  EXPECT_EQ(t.Unit_T, DefaultUnitTime);
  EXPECT_EQ(t.Unit_Dis, DefaultUnitFlow);
  EXPECT_EQ(t.Unit_Tra, DefaultUnitTrans);
  EXPECT_EQ(t.Unit_P, DefaultUnitPressure);
  EXPECT_TRUE(std::isnan(t.Thickness));
  EXPECT_TRUE(t.ShowInMap);
  EXPECT_EQ(t.AnalysisCount(), 0);
  EXPECT_EQ(t.ActivAnalysis, nullptr);
}

TEST(TestObj, ConvertLengthScalesTheThicknessUnlessMissing) {
  TTest t;
  t.Unit_L = ctMillimeter;
  t.Thickness = 500;
  // ConvertLength rescales the thickness from the old unit to the new one and then sets Unit_L:
  // 500 mm → 0.5 m. A NaN thickness stays NaN, yet the unit still changes.
  t.ConvertLength(ctMeter);
  EXPECT_DOUBLE_EQ(t.Thickness, 0.5);
  EXPECT_EQ(t.Unit_L, ctMeter);
  t.Thickness = NaN;
  t.ConvertLength(ctMillimeter);
  EXPECT_TRUE(std::isnan(t.Thickness));
  EXPECT_EQ(t.Unit_L, ctMillimeter);
}

TEST(TestObj, AssigningAUnitConvertsNothing) {
  TTest t;
  t.Unit_L = ctMillimeter;
  t.Thickness = 500;
  t.Unit_L = ctMeter;
  EXPECT_EQ(t.Thickness, 500);
}

TEST(TestObj, UnitTexts) {
  TTest t;
  t.Unit_L = ctMillimeter;
  t.Unit_LMap = ctFoot;
  t.Unit_T = ctHour;
  t.Unit_Dis = UnitOf(cfFlow, "m³/h");
  EXPECT_EQ(t.StrLength(), "mm");
  EXPECT_EQ(t.StrLengthMap(), "ft");
  EXPECT_EQ(t.StrTime(), "h");
  EXPECT_EQ(t.StrDischarge(), QString::fromUtf8("m³/h"));
}

TEST(TestObj, TheBaseHasNoWellRoles) {
  TTest t;
  TWell w;
  EXPECT_THROW(t.GetWellType(&w), EDwqError);
  EXPECT_THROW(t.SetWellType(&w, wtTestwell), EDwqError);
  EXPECT_FALSE(t.WellIsUsed(&w));
}

TEST(TestObj, RecordFieldOrderAndRoundTrip) {
  TTest t;
  t.Name = QStringLiteral("TRT");
  t.StrUser = QStringLiteral("u");
  t.PerformedBy = QStringLiteral("p");
  t.Thickness = 12.5;
  t.Date = 45000.25;
  t.AquiferType = atLeaky;
  t.ShowInMap = false;
  // The analysis is built without an owner; after loading, its Test must point at the loaded
  // object.
  t.AnalysisList()->Add(new TAnalysis(static_cast<TTest*>(nullptr)));
  const QByteArray bytes = StoreObject(&t);

  // The same fields written in the record's order.
  const QByteArray expected = WrittenBytes([&](BinWriter& w) {
    WriteStreamString(w, QStringLiteral("TTest"));
    WriteStreamString(w, t.Name);
    WriteStreamString(w, t.StrUser);
    WriteStreamString(w, t.PerformedBy);
    w.WriteDouble(12.5);
    w.WriteDouble(45000.25);
    for (TConvType u : {t.Unit_L, t.Unit_LMap, t.Unit_T, t.Unit_Dis, t.Unit_Tra, t.Unit_P}) WriteConvType(w, u);
    w.WriteByte(atLeaky);
    w.WriteByte(0);
    w.WriteBytes(FromHex("01 00 00 00 00"));  // the empty corrections list
    // The analysis list uses the same frame as the corrections list: a byte 1, an Int32 count,
    // then each object.
    w.WriteByte(1);
    w.WriteInt32(1);
    WriteStreamObject(t.Analysis(0), w);
  });
  EXPECT_EQ(Hex(bytes), Hex(expected));

  // The guard sets the loaded file version, LoadedFileMajor and LoadedFileMinor, for the read that
  // follows.
  TFileVersionGuard version(2, 0);
  std::unique_ptr<TObject> o = LoadObject(bytes);
  auto* r = dynamic_cast<TTest*>(o.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Name, "TRT");
  EXPECT_EQ(r->Thickness, 12.5);
  EXPECT_EQ(r->AquiferType, atLeaky);
  EXPECT_FALSE(r->ShowInMap);
  ASSERT_EQ(r->AnalysisCount(), 1);
  EXPECT_EQ(r->Analysis(0)->Test, r);
  EXPECT_EQ(r->GlobalCorrections()->Count(), 0);
}

TEST(TestObj, RecordRefusesAnAquiferTypeOutOfRange) {
  TTest t;
  QByteArray bytes = StoreObject(&t);
  // The aquifer byte follows the six unit records; find it from the end: two
  // empty lists (5 bytes each) and the show-in-map byte.
  bytes[bytes.size() - 12] = 9;
  TFileVersionGuard version(2, 0);
  QBuffer b(&bytes);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  EXPECT_THROW(ReadStreamObject(r), EStreamError);
}

// Copies carry every field of the current record version, whatever file was
// read before.
class CopyAnalysisAfterVersion : public testing::TestWithParam<std::pair<int, int>> {};

// The fixture starts with one analysis. Every stored field of it is set away from its default,
// including a NaN, a matrix and chart bytes, so any field the copy drops or alters shows up in the
// final byte comparison.
TEST_P(CopyAnalysisAfterVersion, CopyEqualsItsSourceInEveryStoredField) {
  TTrtFixture f;
  TAnalysis* src = f.Test->Analysis(0);
  src->Name = QStringLiteral("Rb 2");
  src->CalcMeth = cmZylinder;
  src->AnalysisType = atDepthParams;
  src->Datasets().Add(new TDatasetTimeItem(3.5));
  auto* rule = new TExcludeRule();
  rule->TimeStart = 1;
  rule->TimeEnd = 2;
  src->Rules().Add(rule);
  src->DepthParams = TMtx(2, 4, 1.25);
  src->DepthParams(1, 1) = 7.125;
  src->ChartStream = QByteArray("\x01\x02\x03", 3);
  src->RBUser = NaN;
  // Units in which the depth parameters' file form differs from their SI form.
  f.Test->Unit_Power = ctKilowatt;
  f.Test->Unit_LMap = ctFoot;
  TAnalysis* active = f.Test->ActivAnalysis;

  TFileVersionGuard version(GetParam().first, GetParam().second);
  TAnalysis* copy = f.Test->CopyAnalysis(src);
  ASSERT_NE(copy, nullptr);
  // Copying must leave the loaded file version as the guard set it.
  EXPECT_EQ(LoadedFileMajor, GetParam().first);
  EXPECT_EQ(LoadedFileMinor, GetParam().second);
  ASSERT_EQ(f.Test->AnalysisCount(), 2);
  EXPECT_EQ(f.Test->Analysis(1), copy);
  // The copy is appended behind the source, and the analysis that was active stays active.
  EXPECT_EQ(f.Test->ActivAnalysis, active);
  EXPECT_EQ(copy->Test, f.Test.get());
  EXPECT_EQ(copy->Name, "Copy of Rb 2");
  EXPECT_EQ(copy->CalcMeth, cmZylinder);
  EXPECT_EQ(copy->Datasets().Count(), 1);
  EXPECT_EQ(copy->Rules().Count(), 1);
  EXPECT_EQ(copy->DepthParams, src->DepthParams);
  // Only the name differs, with "Copy of " put before the source name. Once it is restored, the
  // written data must match byte for byte.
  copy->Name = src->Name;
  EXPECT_EQ(Hex(WrittenBytes([&](BinWriter& w) { copy->WriteData(w); })),
            Hex(WrittenBytes([&](BinWriter& w) { src->WriteData(w); })));
}

TEST(TestObj, CopyOfNothingIsNothing) {
  TTrtFixture f;
  EXPECT_EQ(f.Test->CopyAnalysis(nullptr), nullptr);
  EXPECT_EQ(f.Test->AnalysisCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Versions, CopyAnalysisAfterVersion,
                         testing::Values(std::make_pair(0, 0), std::make_pair(1, 2), std::make_pair(2, 0)));
