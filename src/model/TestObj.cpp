/*
 * Implements the base test: construction with default units, ownership of the analysis and
 * correction lists, unit conversions that cascade into every analysis, and the record's read and
 * write. Read rebuilds both lists from the stream and points each read analysis back at the test.
 * Write emits the same fields in the same order and writes an empty list where a list is missing.
 * CopyAnalysis reuses the analysis record to duplicate an analysis through a memory buffer.
 * Well-type queries are left to the concrete tests.
 */
#include "model/TestObj.h"

#include "model/AnalysisObj.h"
#include "model/DatalistObj.h"
#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"

#include <QBuffer>

namespace {
// Global corrections are measured series; no operation fills the list, and a
// record of any other class in it (a test inside a test) is a read error.
std::unique_ptr<TVomkObjectList> NewCorrectionList() {
  return std::make_unique<TVomkObjectListOf<TDatalist>>(true);
}
}  // namespace

TTest::TTest()
    : Thickness(NaN),
      Unit_L(DefaultUnitLength),
      Unit_Dis(DefaultUnitFlow),
      Unit_Tra(DefaultUnitTrans),
      Unit_T(DefaultUnitTime),
      Unit_LMap(DefaultUnitMap),
      Unit_P(DefaultUnitPressure),
      AquiferType(atUnkown),
      ShowInMap(true),
      FAnalysisList(std::make_unique<TAnalysisList>()),
      FGlobalCorrections(NewCorrectionList()) {}

// Members take their in-class defaults: no lists, illegal units and a Thickness of 0. Read later
// creates the lists.
TTest::TTest(TBlank) {}

TTest::~TTest() {
  // Analyses refer to their test; they go first.
  ActivAnalysis = nullptr;
  FAnalysisList.reset();
}

void TTest::SetWellList(TVomkObjectList* AList) { FWellList = AList; }

// This is null-safe, so a blank instance reports no analyses and the loops below do nothing.
int TTest::AnalysisCount() const { return FAnalysisList ? FAnalysisList->Count() : 0; }

TAnalysis* TTest::Analysis(int i) const { return FAnalysisList->Item(i); }

TAnalysis* TTest::CopyAnalysis(TAnalysis* Source) {
  if (!Source) return nullptr;
  // The copy is bound to this test from the start, and the round trip through the record copies
  // every streamed field.
  auto copy = std::make_unique<TAnalysis>(this);
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  BinWriter w(&buffer);
  Source->WriteData(w);
  // The buffer is rewound so the reader starts at the first byte the writer produced.
  buffer.seek(0);
  {
    // The copy carries every field of the current record version, whatever
    // file was read before.
    TLoadedFileVersionGuard version(ProjectFileMajor, ProjectFileMinor);
    BinReader r(&buffer);
    copy->ReadData(r);
  }
  // The record holds the depth parameters in file units; the copy takes the
  // source's values as they are.
  copy->DepthParams = Source->DepthParams;
  copy->Name = QStringLiteral("Copy of ") + Source->Name;
  // The raw pointer is taken before release hands ownership to the list, so it can still be
  // returned.
  TAnalysis* result = copy.get();
  FAnalysisList->Add(copy.release());
  return result;
}

void TTest::InitWells(TVomkObjectList* AWellList) { SetWellList(AWellList); }

bool TTest::WellIsUsed(TWell* AWell) {
  // The search stops at the first analysis that uses the well.
  for (int i = 0; i < AnalysisCount(); ++i)
    if (Analysis(i)->WellIsUsed(AWell)) return true;
  return false;
}

// This throws EInvalidOp, so a call on a test class that does not override it fails at run time.
TWellType TTest::GetWellType(TWell*) { throw EInvalidOp(QStringLiteral("Abstract Error")); }

void TTest::SetWellType(TWell*, TWellType) { throw EInvalidOp(QStringLiteral("Abstract Error")); }

void TTest::ConvertTime(TConvType NewTime) {
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->ConvertTime(NewTime);
  Unit_T = NewTime;
}

void TTest::ConvertLength(TConvType NewLength) {
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->ConvertLength(NewLength);
  // The factor is computed from the old Unit_L, which is why the unit is adopted only afterwards.
  // If Convert(1, m, mm) is 1000, a thickness of 2.5 becomes 2500. A NaN thickness stays NaN.
  if (!IsNaN(Thickness)) Thickness *= Convert(1, Unit_L, NewLength);
  Unit_L = NewLength;
}

void TTest::ConvertLengthMap(TConvType NewLength) {
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->ConvertLengthMap(NewLength);
  Unit_LMap = NewLength;
}

void TTest::ConvertDischarge(TConvType NewDischarge) {
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->ConvertDischarge(NewDischarge);
  Unit_Dis = NewDischarge;
}

// Only the unit is replaced; no analysis and no stored value is converted here.
void TTest::ConvertTransmissivity(TConvType NewTransmissivity) { Unit_Tra = NewTransmissivity; }

QString TTest::StrLength() const { return LengthUnitAbbreviation(ConvTypeToDescription(Unit_L)); }
QString TTest::StrLengthMap() const { return LengthUnitAbbreviation(ConvTypeToDescription(Unit_LMap)); }
QString TTest::StrTime() const { return TimeUnitAbbreviation(ConvTypeToDescription(Unit_T)); }
QString TTest::StrDischarge() const { return ConvTypeToDescription(Unit_Dis); }

void TTest::Read(BinReader& S) {
  // Stats is not part of the record, so it is emptied instead of read.
  Stats.clear();
  ReadStreamString(S, Name);
  ReadStreamString(S, StrUser);
  ReadStreamString(S, PerformedBy);
  Thickness = S.ReadDouble();
  Date = S.ReadDouble();
  Unit_L = ReadConvType(S);
  Unit_LMap = ReadConvType(S);
  Unit_T = ReadConvType(S);
  Unit_Dis = ReadConvType(S);
  Unit_Tra = ReadConvType(S);
  Unit_P = ReadConvType(S);
  AquiferType = static_cast<TAquiferType>(S.ReadEnum(AquiferTypeMax));
  ShowInMap = S.ReadBool();
  // Both lists are replaced by fresh ones so nothing from an earlier read remains. ActivAnalysis
  // is cleared before the old analysis list is freed, because it pointed into that list.
  FGlobalCorrections = NewCorrectionList();
  FGlobalCorrections->ReadData(S);
  ActivAnalysis = nullptr;
  FAnalysisList = std::make_unique<TAnalysisList>();
  FAnalysisList->ReadData(S);
  // Each read analysis is pointed back at this test.
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->Test = this;
}

void TTest::Write(BinWriter& S) {
  // The field order here is the order Read consumes, field by field, so both methods must change
  // together.
  WriteStreamString(S, Name);
  WriteStreamString(S, StrUser);
  WriteStreamString(S, PerformedBy);
  S.WriteDouble(Thickness);
  S.WriteDouble(Date);
  WriteConvType(S, Unit_L);
  WriteConvType(S, Unit_LMap);
  WriteConvType(S, Unit_T);
  WriteConvType(S, Unit_Dis);
  WriteConvType(S, Unit_Tra);
  WriteConvType(S, Unit_P);
  S.WriteEnum(AquiferType);
  S.WriteBool(ShowInMap);
  if (FGlobalCorrections) {
    FGlobalCorrections->WriteData(S);
  } else {
    // A missing list is written as an empty one, so the record always holds both lists and Read
    // can parse it.
    NewCorrectionList()->WriteData(S);
  }
  if (FAnalysisList) {
    FAnalysisList->WriteData(S);
  } else {
    TAnalysisList empty;
    empty.WriteData(S);
  }
}
