#pragma once
// The measured series of a thermal response test: inlet and return fluid
// temperatures, heating power, flow rate and reference temperatures. Times are
// in the test's time unit counted from its start; values in the units the test
// chose. The series store no units: they ask their test through callbacks.
#include "model/DatalistObj.h"
#include "model/ThermUtil.h"

#include <functional>

// Where the flow meter sits; its temperature sets the fluid properties.
enum TFlowMeterPosition : uint8_t { flBeforeHeater, flAfterHeater };
inline constexpr int FlowMeterPositionMax = flAfterHeater;

// Gives the heat-carrier fluid of the owning test.
using TFluidFunction = std::function<TFluid()>;

// A temperature series with one value per time (reference temperatures). The
// filter thins by temperature differences and takes its units from here.
class TTimeSingleTemperature : public TFilteredDatalist {
  DWQ_CLASS(TTimeSingleTemperature)
public:
  TTimeSingleTemperature() = default;
  explicit TTimeSingleTemperature(TBlank b) : TFilteredDatalist(b) {}

  const TUnitFunction& OnGetUnitTime() const { return FOnGetUnitTime; }
  // Also the filter's time unit.
  void SetOnGetUnitTime(TUnitFunction AFunction);
  const TUnitFunction& OnGetUnit_Temperatur() const { return FOnGetUnit_Temperatur; }
  // Also the filter's value unit.
  void SetOnGetUnit_Temperatur(TUnitFunction AFunction);
  TConvType Unit_Temperature() const;

  // The filter made while reading gets the callbacks too.
  void ReadData(BinReader& S) override;

protected:
  void WireFilter();

  TUnitFunction FOnGetUnitTime;
  TUnitFunction FOnGetUnit_Temperatur;
};

// Inlet (Y) and return (YR) temperatures; its points are THeatDatapoint.
// MTX has seven columns: time, inlet, return, log-mean temperature difference,
// mean fluid temperature above ground, heating power from the flow, Reynolds
// number.
class TTimeTemperature : public TTimeSingleTemperature {
  DWQ_CLASS(TTimeTemperature)
public:
  TTimeTemperature();
  explicit TTimeTemperature(TBlank b) : TTimeSingleTemperature(b) { FHeatPoints = true; }

  double TempU = 0;  // undisturbed ground temperature, in the test's temperature unit
  TWellType WellType = wtTestwell;
  TUnitFunction OnGetUnit_Flow;
  TUnitFunction OnGetUnit_Power;
  TFluidFunction OnGetFluid;

  TConvType Unit_Flow() const;
  TConvType Unit_Power() const;
  TConvType Unit_Time() const;
  TFluid Fluid() const;

  // A point without a return temperature (NaN), so that every point is a THeatDatapoint.
  int AddDatapoint(double AX, double AY) override;

  // X of the last point (the series is kept in time order); 0 when empty.
  double MaxX() const override;
  // The larger of the maxima of MTX columns 1 and 2; 1 without rows.
  double MaxY() const override;
  // Builds the seven columns. Without a flow list the power and Reynolds
  // columns are NaN; a row whose temperatures the fluid properties do not
  // cover has NaN there.
  void RefreshMTX(TVomkObjectList* GlobalCorr = nullptr, TTimeDischarge* FlowList = nullptr,
                  bool MakeABS = false) override;
  // Three columns per row: time, inlet, return.
  bool ImportFile(const QString& AFilename) override;
  using TFilteredDatalist::FindDataPoint;
  // Row of MTX hit in the inlet (ACol = 1) or else the return column (ACol = 2).
  int FindDataPoint(double AX, double AY, double ADeltaX, double ADeltaY, int& ACol);

  // Record: Byte WellType, Double TempU, the filtered-list record.
  void ReadData(BinReader& S) override;
  void WriteData(BinWriter& S) override;

protected:
  // Only THeatDatapoint records.
  bool AcceptsPoint(bool AHeat) const override { return AHeat; }
};

// Heating power over time, or a constant power.
class TTimePower : public TFilteredDatalist {
  DWQ_CLASS(TTimePower)
public:
  TTimePower();
  explicit TTimePower(TBlank b) : TFilteredDatalist(b) {}

  double StartTime = 0;  // heater on, in the test's time unit
  bool Constant = false;
  TUnitFunction OnGetUnit_Power;
  double ConstantRate = 0;
  double EndTime = 0;  // heater off

  TConvType Unit_Power() const;
  // The constant rate, or the time-weighted mean power between StartTime and
  // EndTime of MTX (each sample holds back to the previous sample's time).
  virtual double AveragePower();

  // Record: Byte Constant, Double ConstantRate, Double StartTime, Double EndTime,
  // the filtered-list record.
  void ReadData(BinReader& S) override;
  void WriteData(BinWriter& S) override;
};

// Flow rate over time, or a constant rate.
class TTimeDischarge : public TFilteredDatalist {
  DWQ_CLASS(TTimeDischarge)
public:
  TTimeDischarge();
  explicit TTimeDischarge(TBlank b) : TFilteredDatalist(b) {}

  bool Constant = false;
  double ConstantRate = 0;
  TUnitFunction OnGetUnit_Flow;
  TFlowMeterPosition FlowMeterPosition = flBeforeHeater;
  TUnitFunction OnGetUnit_Time;

  TConvType Unit_Flow() const;
  TConvType Unit_Time() const;

  // Rate of the last row of MTX with a positive rate; 0 when there is none.
  virtual double LastStep();
  // Keeps only the last point of each run of equal consecutive rates, then
  // rebuilds MTX.
  virtual void Summarize();
  // Time-weighted mean rate between the two times; each row's rate holds from
  // the previous row's time to its own, the first before and the last after.
  virtual double Average(double StartPoint, double EndPoint);
  virtual double AverageDT(double StartPoint, double EndPoint);
  // Rate of the row of MTX whose time is nearest (the earlier of two equally
  // near rows); NaN without rows. O(log n) on strictly increasing times.
  virtual double NearestValue(double ATime) const;
  // Column 1 of every row := NearestValue(column 0).
  virtual void FillMtxWithNearestValues(TMtx* AMtx) const;

  double MaxY() const override;
  double MinY() const override;
  void RefreshMTX(TVomkObjectList* GlobalCorr = nullptr, TTimeDischarge* FlowList = nullptr,
                  bool MakeABS = false) override;
  // The data-list import; a successful import makes the series measured.
  bool ImportFile(const QString& AFilename) override;
  // 1 usable; -1 constant with a NaN rate; -2 measured without points; -4
  // measured with two consecutive rows of equal rate.
  int IsOK() override;

  // Record: Byte Constant, Double ConstantRate, Byte FlowMeterPosition, the
  // filtered-list record.
  void ReadData(BinReader& S) override;
  void WriteData(BinWriter& S) override;

private:
  bool FTimesIncreasing = false;  // MTX times strictly increasing, no NaN
};
