// The analysis as a document: defaults, parameters in SI, unit changes and the record.
#include "model/AnalysisObj.h"

#include "model/DWQObj.h"
#include "model/DatalistObj.h"
#include "model/RecordTestUtil.h"
#include "model/Settings.h"
#include "model/TrtTestUtil.h"
#include "platform/core/DateUtils.h"
#include "platform/core/StringTable.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The record as its table lays it out, written field by field from a.
QByteArray ExpectedRecord(TAnalysis& a, int major, int minor, const TMtx& storedDepthParams) {
  // Writes the record in its table's order, so any change to TAnalysis::WriteData that moves, adds
  // or drops a field makes the byte comparison in the record tests fail.
  return WrittenBytes([&](BinWriter& w) {
    for (const QString* s : {&a.Name, &a.StrUser, &a.MadeBy, &a.Comment, &a.Enclosure, &a.LeftAxisText,
                             &a.TopAxisText, &a.QAxisText, &a.PowerAxisText})
      WriteStreamString(w, *s);
    w.WriteDouble(a.Date);
    w.WriteByte(a.TimeRange);
    w.WriteDouble(a.TimeStart);
    w.WriteDouble(a.TimeEnd);
    for (bool b : {a.ViewData, a.ViewTypecurve, a.ViewDataDerivation, a.ViewTypecurveDerivation}) w.WriteBool(b);
    w.WriteInt32(a.MarkerSize);
    w.WriteBool(a.RecoveryOnly);
    w.WriteByte(a.AnalysisType);
    for (bool b : {a.ShowTempIn, a.ShowTempOut, a.ShowTempDiff, a.ShowFlow, a.ShowPowerMeasured, a.ShowPowerCalc,
                   a.ShowRef1, a.ShowRef2})
      w.WriteBool(b);
    // RhoCP() is read through its accessor rather than as a field, but it lands in the record as
    // one more double after the time and lambda.
    for (double d : {a.RBTime, a.Lambda, a.RhoCP(), a.RBUser}) w.WriteDouble(d);
    w.WriteBool(a.UseRBUser);
    w.WriteByte(a.PowerType);
    w.WriteByte(a.RadiusType);
    w.WriteDouble(a.UserRadius);
    w.WriteDouble(a.PowerDeltaFilter);
    w.WriteBool(a.UseAverageFlow);
    // CalcMeth only exists from version 1.1 on, so for 1.0 the byte is left out and a reader must
    // keep the default.
    if (major > 1 || (major == 1 && minor >= 1)) w.WriteByte(a.CalcMeth);
    a.CommentFont.Store(w);
    // The chart stream is stored as an Int32 count followed by exactly that many bytes, so an
    // empty stream is just a count of zero.
    w.WriteInt32(static_cast<int32_t>(a.ChartStream.size()));
    w.WriteBytes(a.ChartStream);
    for (bool b : {a.Dimless, a.TimeDrawdown, a.ViewDischarge, a.FillQ}) w.WriteBool(b);
    w.WriteInt32(a.FillQColor);
    w.WriteInt32(a.LineWidth);
    for (bool b : {a.DrawWaterlevelLine, a.DrawDatapoints, a.DrawMeasuredData}) w.WriteBool(b);
    // Only major version 2 carries the dataset list, the rule list and the depth matrix; older
    // records end after the drawing flags.
    if (major >= 2) {
      a.Datasets().WriteData(w);
      a.Rules().WriteData(w);
      // The matrix comes from the caller instead of a.DepthParams, so a test can pass in the
      // stored form independently of the analysis.
      WriteMtxToStream(w, storedDepthParams);
    }
  });
}

// An analysis without a test whose fields all differ from their defaults.
std::unique_ptr<TAnalysis> DistinctAnalysis() {
  // With a null test, no unit conversion or test-dependent default touches the values set below.
  auto a = std::make_unique<TAnalysis>(nullptr);
  a->Name = QStringLiteral("Name");
  a->StrUser = QStringLiteral("User");
  a->MadeBy = QStringLiteral("Made");
  a->Comment = QStringLiteral("Comment\nline 2");
  a->Enclosure = QStringLiteral("Encl");
  a->LeftAxisText = QStringLiteral("Left");
  a->TopAxisText = QStringLiteral("Top");
  a->QAxisText = QStringLiteral("Q");
  a->PowerAxisText = QStringLiteral("P");
  a->Date = 45123.5;
  a->TimeRange = trBetween;
  a->TimeStart = 1.5;
  a->TimeEnd = 70.25;
  a->ViewData = false;
  a->ViewDataDerivation = true;
  a->MarkerSize = 11;
  a->RecoveryOnly = true;
  a->AnalysisType = atDepthParams;
  a->ShowTempOut = false;
  a->ShowPowerCalc = true;
  a->ShowRef2 = true;
  a->RBTime = 0.75;
  a->Lambda = 2.5;
  a->SetNormalRhoCP(2.3e6);
  a->RBUser = 0.12;
  a->UseRBUser = true;
  a->PowerType = ptTempVar;
  a->RadiusType = rtUser;
  a->UserRadius = 0.07;
  a->PowerDeltaFilter = 1.5;
  a->UseAverageFlow = true;
  a->CalcMeth = cmZylinder;
  a->CommentFont.SetFontName(QStringLiteral("Courier"));
  a->CommentFont.SetBold(true);
  // The explicit length of 11 keeps the bytes after the embedded zero; without it the array would
  // stop at "chart".
  a->ChartStream = QByteArray("chart\0bytes", 11);
  a->Dimless = true;
  a->FillQ = true;
  a->FillQColor = 0x123456;
  a->LineWidth = 5;
  a->DrawMeasuredData = true;
  // The dataset list and the rule list each get one item, so a version-2 record has non-empty
  // lists to compare.
  a->Datasets().Add(new TDatasetTimeItem(2.5));
  auto* rule = new TExcludeRule();
  rule->TimeStart = 3;
  rule->TimeEnd = 4;
  a->Rules().Add(rule);
  a->DepthParams = TMtx(2, 4);
  // Fills the 2×4 matrix with 1.5, 2.5, …, 8.5 through its flat value storage.
  for (int i = 0; i < 8; ++i) a->DepthParams.Values()[i] = 1.5 + i;
  return a;
}

std::unique_ptr<TAnalysis> ReadAnalysis(const QByteArray& bytes, int major, int minor, QBuffer* tail = nullptr) {
  // The guard sets the file version that ReadData consults for the scope of this helper, so the
  // same bytes can be read as 1.0, 1.1, 1.2 or 2.0.
  TLoadedFileVersionGuard version(major, minor);
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  // Constructed with Blank instead of a test, so nothing read depends on a test's units.
  auto a = std::make_unique<TAnalysis>(Blank);
  a->ReadData(r);
  // Whatever follows the record is copied into tail, which lets callers check that the reader
  // consumed exactly one record.
  if (tail) tail->setData(r.ReadBytes(r.BytesLeft()));  // what the reader left
  return a;
}

}  // namespace

TEST(AnalysisObj, NewAnalysisDefaults) {
  // German is active only while the analysis is built, so the German names below show that the
  // texts are fixed at construction, not looked up later.
  TLocaleGuard locale(EnglishLocale());
  const int language = Language();
  SetLanguage(LanguageGerman);
  TAnalysis a(nullptr);
  SetLanguage(language);
  EXPECT_EQ(a.AnalysisType, atDocument);
  EXPECT_EQ(a.Name, QString::fromUtf8("Neue Auswertung"));
  // The date defaults to today, stored as an OLE day number.
  EXPECT_EQ(a.Date, DateToOle(QDate::currentDate()));
  EXPECT_EQ(a.TimeRange, trAll);
  EXPECT_TRUE(a.ViewData && a.ViewTypecurve && !a.ViewDataDerivation && !a.ViewTypecurveDerivation);
  EXPECT_EQ(a.MarkerSize, 7);
  EXPECT_EQ(a.CalcMeth, cmLineSource);
  EXPECT_EQ(a.FillQColor, clBlue);
  EXPECT_EQ(a.LineWidth, 3);
  EXPECT_TRUE(a.DrawWaterlevelLine && a.DrawDatapoints && !a.DrawMeasuredData);
  EXPECT_EQ(a.TopAxisText, "Zeit seit Versuchsbeginn");
  EXPECT_EQ(a.LeftAxisText, "Temperatur");
  EXPECT_EQ(a.QAxisText, "Durchfluss");
  EXPECT_EQ(a.PowerAxisText, "Heizleistung");
  EXPECT_TRUE(a.ShowTempIn && a.ShowTempOut && a.ShowTempDiff && a.ShowFlow && a.ShowPowerMeasured);
  EXPECT_FALSE(a.ShowPowerCalc || a.ShowRef1 || a.ShowRef2);
  EXPECT_EQ(a.RBTime, 0);
  EXPECT_TRUE(std::isnan(a.RBUser));
  EXPECT_FALSE(a.UseRBUser || a.LambdaLocked || a.RhoCPLocked || a.UseAverageFlow);
  EXPECT_EQ(a.RadiusType, rtDoubleU);
  EXPECT_TRUE(std::isnan(a.UserRadius));
  EXPECT_EQ(a.PowerType, ptSingleValue);
  EXPECT_EQ(a.PowerDeltaFilter, 0);
  EXPECT_EQ(a.NumberPowerSteps(), 0);
  // Without a test the settings' SI start values are taken as they are.
  EXPECT_EQ(a.Lambda, LambdaStd);
  EXPECT_EQ(a.RhoCP(), RhoCPStd);
  EXPECT_EQ(a.Datasets().Count(), 0);
  EXPECT_EQ(a.Rules().Count(), 0);
  EXPECT_EQ(a.DepthParams.Rows(), 0);
  // Every one of the MtxCount cached matrices starts with zero rows.
  for (int i = 0; i < TAnalysis::MtxCount; ++i) EXPECT_EQ(a.Mtx(TAnalysis::TMtxIndex(i)).Rows(), 0);
}

TEST(AnalysisObj, StartParametersOfATestAreConvertedFromSI) {
  TTrtFixture f;
  f.Test->Unit_Power = ctKilowatt;
  f.Test->Unit_LMap = ctFoot;
  // Constructing against a test converts the SI start values into that test's power and length-map
  // units.
  TAnalysis a(f.Test.get());
  // 3 W/(m K) = 0.003 kW / (m K) = 0.003 * 0.3048 kW / (ft K).
  EXPECT_NEAR(a.Lambda, LambdaStd / 1000 * 0.3048, 1e-15);
  EXPECT_NEAR(a.RhoCP(), RhoCPStd / 1000 * 0.3048 * 0.3048 * 0.3048, 1e-9);
  // The getters with "Normal" in their names convert back to SI, so they must reproduce the
  // settings' values within rounding.
  EXPECT_NEAR(a.GetNormalLambda(), LambdaStd, 1e-12);
  EXPECT_NEAR(a.GetNormalRhoCP(), RhoCPStd, 1e-6);
}

TEST(AnalysisObj, RbInTestUnitsAndSI) {
  TTrtFixture f;
  f.Test->Unit_Power = ctKilowatt;
  f.Test->Unit_LMap = ctFoot;
  TAnalysis& a = *f.Test->Analysis(0);
  a.UseRBUser = false;
  // Setting Rb in SI switches the analysis to the user Rb and stores it in the test's units.
  a.SetNormalRB(0.1);
  EXPECT_TRUE(a.UseRBUser);
  // 0.1 m K/W = 0.1 / 0.3048 ft K/W = 0.1 / 0.3048 * 1000 ft K/kW.
  EXPECT_NEAR(a.RBUser, 0.1 / 0.3048 * 1000, 1e-9);
  // With UseRBUser set, GetRB returns the stored user value unchanged, hence the zero tolerance.
  EXPECT_NEAR(a.GetRB(), a.RBUser, 0);
  EXPECT_NEAR(a.GetNormalRB(), 0.1, 1e-15);
}

// Unit changes keep the physical values of every kind of analysis; depth
// parameters are SI and stay as they are.
class AnalysisUnitRoundTrip : public testing::TestWithParam<TAnalysisType> {};

// Runs through four conversions that return to metres and watts; the SI values must hold after
// each step and the stored values must come back within a relative 1e-14.
TEST_P(AnalysisUnitRoundTrip, MetresFeetAndWattsKilowattsComeBack) {
  TTrtFixture f;
  TAnalysis& a = *f.Test->Analysis(0);
  a.AnalysisType = GetParam();
  a.SetNormalLambda(2.7);
  a.SetNormalRhoCP(2.4e6);
  a.SetNormalRB(0.08);
  a.DepthParams = TMtx(1, 4);
  a.DepthParams(0, 0) = 2.1;
  a.DepthParams(0, 1) = 35.5;
  a.DepthParams(0, 2) = 2.2e6;
  a.DepthParams(0, 3) = 0.09;
  // A copy taken before any conversion, because DepthParams is in SI and must compare equal after
  // every step.
  const TMtx depth = a.DepthParams;
  const double lambda = a.Lambda, rhoC = a.RhoCP(), rb = a.RBUser;

  auto expectSI = [&] {
    EXPECT_NEAR(a.GetNormalLambda(), 2.7, 1e-12);
    EXPECT_NEAR(a.GetNormalRhoCP(), 2.4e6, 1e-6);
    EXPECT_NEAR(a.GetNormalRB(), 0.08, 1e-14);
    EXPECT_EQ(a.DepthParams, depth);
  };
  f.Test->ConvertLengthMap(ctFoot);
  expectSI();
  f.Test->ConvertPower(ctKilowatt);
  expectSI();
  f.Test->ConvertLengthMap(ctMeter);
  expectSI();
  f.Test->ConvertPower(ctWatt);
  expectSI();
  EXPECT_NEAR(a.Lambda, lambda, 1e-14 * lambda);
  EXPECT_NEAR(a.RhoCP(), rhoC, 1e-14 * rhoC);
  EXPECT_NEAR(a.RBUser, rb, 1e-14 * rb);
}

// One run for each of the five analysis types, so no type escapes the conversion.
INSTANTIATE_TEST_SUITE_P(EveryType, AnalysisUnitRoundTrip,
                         testing::Values(atDocument, atRB, atParams, atDepthTemp, atDepthParams));

// A test in hours converted to minutes multiplies every time the analysis holds by 60, including
// those in its datasets and exclusion rules.
TEST(AnalysisObj, ConvertTimeMovesEveryTimeOfTheAnalysis) {
  TTrtFixture f(ctHour);
  TAnalysis& a = *f.Test->Analysis(0);
  a.TimeStart = 1;
  a.TimeEnd = 2;
  a.RBTime = 0.5;
  a.Datasets().Add(new TDatasetTimeItem(3));
  auto* rule = new TExcludeRule();
  rule->TimeStart = 4;
  rule->TimeEnd = 5;
  a.Rules().Add(rule);
  a.ConvertTime(ctMinute);
  EXPECT_DOUBLE_EQ(a.TimeStart, 60);
  EXPECT_DOUBLE_EQ(a.TimeEnd, 120);
  EXPECT_DOUBLE_EQ(a.RBTime, 30);
  EXPECT_DOUBLE_EQ(a.Datasets().Item(0)->NumValue, 180);
  EXPECT_DOUBLE_EQ(rule->TimeStart, 240);
  EXPECT_DOUBLE_EQ(rule->TimeEnd, 300);

  // An analysis with no test has no source unit, so ConvertTime leaves its times as they are.
  TAnalysis lone(nullptr);
  lone.TimeEnd = 2;
  lone.ConvertTime(ctMinute);
  EXPECT_EQ(lone.TimeEnd, 2);
}

TEST(AnalysisRecord, WritesTheFieldsInTheirOrder) {
  auto a = DistinctAnalysis();
  const QByteArray bytes = WrittenBytes([&](BinWriter& w) { a->WriteData(w); });
  EXPECT_EQ(Hex(bytes), Hex(ExpectedRecord(*a, 2, 0, a->DepthParams)));
}

// A record written, read back and written again must give the same bytes.
TEST(AnalysisRecord, RoundTripOfTheCurrentVersion) {
  auto a = DistinctAnalysis();
  // A NaN user Rb has to survive the round trip as NaN.
  a->RBUser = NaN;
  a->LambdaLocked = true;
  const QByteArray bytes = WrittenBytes([&](BinWriter& w) { a->WriteData(w); });
  auto r = ReadAnalysis(bytes, 2, 0);
  EXPECT_EQ(Hex(WrittenBytes([&](BinWriter& w) { r->WriteData(w); })), Hex(bytes));
  EXPECT_TRUE(std::isnan(r->RBUser));
  // LambdaLocked is not part of the record, so it reads back as false even though it was written
  // as true.
  EXPECT_FALSE(r->LambdaLocked);
  EXPECT_EQ(r->Test, nullptr);
  // The dataset's column index is not stored; it reads back as -1 until the datasets are
  // refreshed.
  EXPECT_EQ(r->Datasets().Item(0)->IndexValue, -1);
  EXPECT_EQ(r->Datasets().Item(0)->ClassName(), "TDatasetTimeItem");
  EXPECT_EQ(r->DepthParams, a->DepthParams);
}

TEST(AnalysisRecord, AnEmptyChartStreamIsACountOfZero) {
  auto a = DistinctAnalysis();
  a->ChartStream.clear();
  const QByteArray bytes = WrittenBytes([&](BinWriter& w) { a->WriteData(w); });
  EXPECT_EQ(Hex(bytes), Hex(ExpectedRecord(*a, 2, 0, a->DepthParams)));
  EXPECT_TRUE(ReadAnalysis(bytes, 2, 0)->ChartStream.isEmpty());
}

// Older records lack the later fields; the next record still starts where it should.
struct TOldRecord {
  // The version the record is written and read as.
  int major, minor;
  // Whether that version holds the CalcMeth byte and the lists with the depth matrix, which
  // decides what the read must produce.
  bool hasCalcMeth, hasLists;
};

class AnalysisOldRecord : public testing::TestWithParam<TOldRecord> {};

TEST_P(AnalysisOldRecord, ReadsWhatTheVersionHasAndStaysAligned) {
  const TOldRecord v = GetParam();
  auto a = DistinctAnalysis();
  QByteArray bytes = ExpectedRecord(*a, v.major, v.minor, a->DepthParams);
  // A marker after the record: if the reader takes too few or too many bytes, the tail will not be
  // exactly "NEXT".
  bytes += QByteArray("NEXT");
  QBuffer tail;
  auto r = ReadAnalysis(bytes, v.major, v.minor, &tail);
  EXPECT_EQ(tail.data(), QByteArray("NEXT"));
  // Without the CalcMeth byte the value read stays at cmLineSource, the constructor's default.
  EXPECT_EQ(r->CalcMeth, v.hasCalcMeth ? cmZylinder : cmLineSource);
  EXPECT_EQ(r->Datasets().Count(), v.hasLists ? 1 : 0);
  EXPECT_EQ(r->Rules().Count(), v.hasLists ? 1 : 0);
  EXPECT_EQ(r->DepthParams.Rows(), v.hasLists ? 2 : 0);
  EXPECT_EQ(r->Name, a->Name);
  EXPECT_EQ(r->DrawMeasuredData, a->DrawMeasuredData);
  EXPECT_EQ(r->ChartStream, a->ChartStream);
}

// 1.0 has neither optional part, 1.1 and 1.2 add only CalcMeth, and 2.0 has both.
INSTANTIATE_TEST_SUITE_P(Versions, AnalysisOldRecord,
                         testing::Values(TOldRecord{1, 0, false, false}, TOldRecord{1, 1, true, false},
                                         TOldRecord{1, 2, true, false}, TOldRecord{2, 0, true, true}));

// Sizes and enumeration bytes that a damaged file may hold are refused before
// anything is allocated.
TEST(AnalysisRecord, RefusesHostileSizesAndValues) {
  // With both lists cleared and the matrix empty, the record's tail has a fixed size, so the
  // offsets below can be counted back from the end.
  auto a = DistinctAnalysis();
  a->Datasets().Clear();
  a->Rules().Clear();
  a->DepthParams = TMtx();
  // Lists and matrix together take 18 bytes at the end: 5 for each empty list and 8 for the rows
  // and columns of the empty matrix.
  const QByteArray good = WrittenBytes([&](BinWriter& w) { a->WriteData(w); });
  // Offsets counted from the end: 3 bytes, Int32 line width, Int32 colour, 4
  // bytes, then the chart bytes and their count; the lists and the matrix follow.
  const int tailLists = 5 + 5 + 8;
  // From the end: 18 list bytes, 3 bools, line width, fill colour, 4 bools, the chart bytes, then
  // the 4-byte count itself.
  const int chartCountAt = good.size() - tailLists - 3 - 4 - 4 - 4 - a->ChartStream.size() - 4;
  // Overwrites four bytes, lowest byte first, with v, working on a copy of b.
  auto patchInt = [](QByteArray b, int at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  ASSERT_NO_THROW(ReadAnalysis(good, 2, 0));
  // A count far larger than the bytes that follow, and a negative count, must both be refused.
  EXPECT_THROW(ReadAnalysis(patchInt(good, chartCountAt, 0x7FFFFFFF), 2, 0), EStreamError);
  EXPECT_THROW(ReadAnalysis(patchInt(good, chartCountAt, -1), 2, 0), EStreamError);
  // The dataset list's count, the matrix's rows and its columns.
  EXPECT_THROW(ReadAnalysis(patchInt(good, good.size() - 17, 0x10000000), 2, 0), EStreamError);
  // 0x40000000 rows × 4 columns is 2^32 cells, which does not fit an Int32 and must be refused.
  EXPECT_THROW(ReadAnalysis(patchInt(patchInt(good, good.size() - 8, 0x40000000), good.size() - 4, 4), 2, 0),
               EStreamError);
  EXPECT_THROW(ReadAnalysis(patchInt(good, good.size() - 8, -3), 2, 0), EStreamError);
  // 0x10000 × 0x10000 also makes 2^32 cells.
  EXPECT_THROW(ReadAnalysis(patchInt(patchInt(good, good.size() - 8, 0x10000), good.size() - 4, 0x10000), 2, 0),
               EStreamError);
  // A truncated record.
  EXPECT_THROW(ReadAnalysis(good.left(good.size() - 1), 2, 0), EStreamError);
  // The time-range byte (after nine strings and the date) beyond its range.
  const int timeRangeAt = WrittenBytes([&](BinWriter& w) {
                            for (const QString* s : {&a->Name, &a->StrUser, &a->MadeBy, &a->Comment, &a->Enclosure,
                                                     &a->LeftAxisText, &a->TopAxisText, &a->QAxisText,
                                                     &a->PowerAxisText})
                              WriteStreamString(w, *s);
                          }).size() +
                          8;
  QByteArray badEnum = good;
  // 4 is outside the range accepted for a TimeRange value, so reading must fail.
  badEnum[timeRangeAt] = 4;
  EXPECT_THROW(ReadAnalysis(badEnum, 2, 0), EStreamError);
}

TEST(AnalysisRecord, AListItemOfAnotherClassIsARefusedRecord) {
  auto a = DistinctAnalysis();
  a->Datasets().Clear();
  // Calling the base list's Add puts a TExcludeRule into the dataset list, which the typed Add
  // would not accept; reading that record back must fail.
  a->Datasets().TVomkObjectList::Add(new TExcludeRule());
  const QByteArray bytes = WrittenBytes([&](BinWriter& w) { a->WriteData(w); });
  EXPECT_THROW(ReadAnalysis(bytes, 2, 0), EStreamError);
}

TEST(AnalysisRecord, TheRegistryReadsAndWritesAnalyses) {
  auto a = DistinctAnalysis();
  // Stores the analysis through the class registry, so the stored bytes carry the class as well as
  // the record.
  const QByteArray bytes = StoreObject(a.get());
  // The version is set only for the load, where the reader needs it.
  TLoadedFileVersionGuard version(2, 0);
  std::unique_ptr<TObject> o = LoadObject(bytes);
  // The registry must rebuild a TAnalysis, not only some TObject.
  auto* r = dynamic_cast<TAnalysis*>(o.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Comment, a->Comment);
}
