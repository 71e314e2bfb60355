#pragma once
// The thermal response test: a test with the five measured series of a test rig
// (inlet and return temperature, heating power, flow, two reference
// temperatures), its power and temperature units, the heat-carrier fluid and the
// fluid volume of the test device.
#include "model/AnalysisObj.h"
#include "model/SeriesObj.h"
#include "model/TestObj.h"
#include "model/ThermUtil.h"

#include <memory>

class QStandardItemModel;

// Variance of V about its mean: divided by the length (Population) or the
// length - 1; NaN when that divisor is not positive.
double Variance(const TVec& V, bool Population);

class TDWQ : public TTest {
  DWQ_CLASS(TDWQ)
public:
  // A test with its first analysis; the series come with InitDatalists.
  TDWQ();
  explicit TDWQ(TBlank b) : TTest(b) {}
  ~TDWQ() override;

  TConvType Unit_Power = CIllegalConvType;
  TConvType Unit_Temperature = CIllegalConvType;
  TFluid Fluid = flWasser;
  double DeviceVol = 0;  // m³
  QString TimeFrame;

  // The series (owned); null until InitDatalists or Read.
  std::unique_ptr<TTimeTemperature> Temperature;
  std::unique_ptr<TTimeDischarge> Flow;
  std::unique_ptr<TTimePower> HeatPower;
  std::unique_ptr<TTimeSingleTemperature> Ref1;
  std::unique_ptr<TTimeSingleTemperature> Ref2;

  // Every series time with the values of the series sampled at it (see BuildAllDataMtx).
  const TMtx& AllDataMtx() const { return FAllDataMtx; }

  // The temperature series' well as a borehole, or null.
  TBorehole* TestBorehole() const;
  // Sets the well of the temperature, flow and power series.
  void SetTestBorehole(TBorehole* ABorehole);
  // Date-time when the heater was switched on: Date plus the power series'
  // StartTime, or Date when that is NaN.
  double HeatStartTime() const;

  void SetWellList(TVomkObjectList* AList) override;
  void InitWells(TVomkObjectList* AWellList) override;
  bool WellIsUsed(TWell* AWell) override;
  TWellType GetWellType(TWell* AWell) override;
  void SetWellType(TWell* AWell, TWellType NewType) override;
  void ConvertTime(TConvType NewTime) override;
  void ConvertDischarge(TConvType NewDischarge) override;
  void Read(BinReader& S) override;
  void Write(BinWriter& S) override;

  // Creates the five series and wires their unit and fluid callbacks.
  virtual void InitDatalists();
  // Time-weighted mean flow from time 0 to the last sample, flow unit.
  virtual double GetAverageFlow();
  // A new active analysis of the type, with the type's defaults.
  virtual TAnalysis* CreateAnalysis(TAnalysisType AType, const QString& AName);
  // Whether this kind of test evaluates its data with analyses of AType: a
  // thermal response test with documentation, Rb and parameter analyses, a
  // depth-profile test with its depth analyses. The commands that create
  // analyses follow it, so a test is never offered what it cannot make.
  virtual bool CreatesAnalysisType(TAnalysisType AType) const { return AType <= atParams; }
  virtual void ConvertPower(TConvType AUnit);
  virtual void ConvertTemperature(TConvType AUnit);
  virtual QString StrPower() const;
  // "°C", "K", "°F"; empty for other units.
  virtual QString StrTemperature() const;
  virtual void ShowAllData();
  virtual void BuildAllDataMtx();
  // Fills the statistics table of the active analysis's residuals and shows it.
  virtual void ShowStatistics();
  // The statistics table; false (and the error message) with fewer than two
  // measured rows.
  bool FillStatistics(QStandardItemModel& Table);
  // Rebuilds the matrices of all five series, the temperatures with the global
  // corrections and the flow. Every import calls it once the new points are
  // in, so that nothing drawn or fitted afterwards reads a matrix of the
  // points before (the power matrix included).
  void RefreshAllSeriesMtx();

protected:
  // Rebuilds the matrix of the temperature series (with the flow).
  void RefreshTemperatureMtx();
  // The same for a test just read: a failure leaves the matrix as it is.
  void RefreshTemperatureMtxAfterLoad();

  TMtx FAllDataMtx;
};
