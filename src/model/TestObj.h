#pragma once
// The common base of every test: name, date and author, the units in which its
// quantities are shown, its analyses and the binding to the project's well
// list. Its record is the first part of every test record.
#include "model/Units.h"
#include "model/VomkObjectList.h"
#include "model/WellObj.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class TAnalysis;
class TAnalysisList;

enum TAquiferType : uint8_t { atUnkown, atConfined, atUnconfined, atLeaky, atFracture, atFractureSkin };
inline constexpr int AquiferTypeMax = atFractureSkin;

class TTest : public TObject {
  DWQ_CLASS(TTest)
public:
  // The defaults of a new test; the units are the process-wide default units.
  TTest();
  explicit TTest(TBlank);
  ~TTest() override;
  TTest(const TTest&) = delete;
  TTest& operator=(const TTest&) = delete;

  QString Name;
  double Date = 0;  // day number
  QString PerformedBy;
  double Thickness = 0;  // in Unit_L; NaN when not given
  // Assigning a unit converts nothing; the Convert... operations do.
  TConvType Unit_L = CIllegalConvType;     // borehole dimensions (diameters, wall thickness)
  TConvType Unit_Dis = CIllegalConvType;   // flow
  TConvType Unit_Tra = CIllegalConvType;   // transmissivity
  TConvType Unit_T = CIllegalConvType;     // time
  TConvType Unit_LMap = CIllegalConvType;  // coordinates, elevations, depths
  TConvType Unit_P = CIllegalConvType;     // pressure
  TAquiferType AquiferType = atUnkown;
  bool ShowInMap = false;
  TAnalysis* ActivAnalysis = nullptr;  // not owned; one of AnalysisList or none
  std::function<void()> OnFitProgress;
  QString StrUser;
  QStringList Stats;

  // The project's well list (not owned).
  TVomkObjectList* WellList() const { return FWellList; }
  virtual void SetWellList(TVomkObjectList* AList);
  // The test's analyses (owned); null only on a blank instance before reading.
  TAnalysisList* AnalysisList() const { return FAnalysisList.get(); }
  int AnalysisCount() const;
  TAnalysis* Analysis(int i) const;
  // Written and read, never filled.
  TVomkObjectList* GlobalCorrections() const { return FGlobalCorrections.get(); }

  // Duplicates one of the test's analyses as "Copy of <name>" at the end of the
  // list; the active analysis stays. Null Source gives null.
  virtual TAnalysis* CopyAnalysis(TAnalysis* Source);
  virtual void InitWells(TVomkObjectList* AWellList);
  virtual bool WellIsUsed(TWell* AWell);
  // Every concrete kind of test defines these two; the base raises.
  virtual TWellType GetWellType(TWell* AWell);
  virtual void SetWellType(TWell* AWell, TWellType NewType);

  // Unit changes: the analyses convert their values, then the unit is adopted.
  virtual void ConvertTime(TConvType NewTime);
  virtual void ConvertLength(TConvType NewLength);
  virtual void ConvertDischarge(TConvType NewDischarge);
  virtual void ConvertTransmissivity(TConvType NewTransmissivity);
  virtual void ConvertLengthMap(TConvType NewLength);

  // "mm", "m" ...; "s", "min", "h", "d"; the flow unit's description.
  virtual QString StrLength() const;
  virtual QString StrLengthMap() const;
  virtual QString StrTime() const;
  virtual QString StrDischarge() const;

  virtual void Read(BinReader& S);
  virtual void Write(BinWriter& S);

protected:
  TVomkObjectList* FWellList = nullptr;
  std::unique_ptr<TAnalysisList> FAnalysisList;
  std::unique_ptr<TVomkObjectList> FGlobalCorrections;
};
