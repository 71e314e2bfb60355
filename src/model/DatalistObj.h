#pragma once
// Measured series of a test: points (time and value, or time and two values)
// kept in file order, the lists that hold them and rebuild from them the matrix
// `MTX` that charts, grids and analyses read, the thinning filter, the file
// import of plain column data, and the stream records of vectors and matrices.
// The point classes remain as the records a list's file form is made of.
#include "model/Units.h"
#include "model/VomkObjectList.h"
#include "model/WellObj.h"
#include "platform/core/Matrix.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TTimeDischarge;

// One sample: X is the time, Y the value.
class TDatapoint : public TObject {
  DWQ_CLASS(TDatapoint)
public:
  TDatapoint() = default;
  TDatapoint(double AX, double AY) : FY(AY), FX(AX) {}
  explicit TDatapoint(TBlank) {}

  double X() const { return FX; }
  double Y() const { return FY; }
  void SetX(double AX) { FX = AX; }
  void SetY(double AY) { FY = AY; }

  virtual void SetXY(double AX, double AY);
  // Record: Double X, Double Y.
  virtual void Read(BinReader& S);
  virtual void Write(BinWriter& S);

protected:
  double FY = 0;
  double FX = 0;
};

// A sample with a second value: for temperature series Y is the inlet and YR
// the return temperature.
class THeatDatapoint : public TDatapoint {
  DWQ_CLASS(THeatDatapoint)
public:
  THeatDatapoint() = default;
  THeatDatapoint(double AX, double AY, double AYR) : TDatapoint(AX, AY), FYR(AYR) {}
  explicit THeatDatapoint(TBlank b) : TDatapoint(b) {}

  double YR() const { return FYR; }
  void SetYR(double AYR) { FYR = AYR; }

  virtual void SetXYYR(double AX, double AY, double AYR);
  // Record: Double X, Double Y, Double YR.
  void Read(BinReader& S) override;
  void Write(BinWriter& S) override;

protected:
  double FYR = 0;
};

enum TFilterType : uint8_t { ftTime, ftDrawdown, ftFinalDrawdown };
inline constexpr int FilterTypeMax = ftFinalDrawdown;

// Thinning of a series: drops the points whose time (ftTime) or value (the
// other types) changed by less than a threshold since the last kept point.
class TDataFilter : public TObject {
  DWQ_CLASS(TDataFilter)
public:
  TDataFilter();
  explicit TDataFilter(TBlank) {}

  double DeltaT = 0;  // minimum time step, in the test's time unit
  bool DataChangeQ = false;
  double DeltaS = 0;  // minimum change of the value, in the series' value unit
  TFilterType FilterType = ftTime;
  bool Enabled = false;
  TUnitFunction OnGetUnit_L;  // unit of the values
  TUnitFunction OnGetUnit_T;  // unit of time

  // The callbacks' units; an absent callback raises EDwqError.
  TConvType Unit_L() const;
  TConvType Unit_T() const;

  // Record: Double DeltaT, Double DeltaS, Byte DataChangeQ, Byte Enabled, Byte FilterType.
  virtual void Read(BinReader& S);
  virtual void Write(BinWriter& S);
  // The filter settings dialog; true when closed with OK. Enabled is not changed.
  virtual bool Edit();
  // Writes DataX, DataY (and DataY2) into columns 0, 1 (and 2) of FilteredData,
  // thins its rows and returns the number kept. Empty DataX gives 0 and leaves
  // FilteredData alone. FilteredData grows when it is too small.
  virtual int FilterData(const TVec& DataX, const TVec& DataY, const TVec* DataY2, TMtx& FilteredData);
  // Convert DeltaT (DeltaS) from the callback's current unit to the new one;
  // called by the owner before it switches the unit. Both are differences.
  virtual void ConvertTime(TConvType NewTime);
  virtual void ConvertLength(TConvType NewLength);
};

// A point of a data list, by value.
class TPointView {
public:
  TPointView(double AX, double AY, double AYR, bool AHeat) : FX(AX), FY(AY), FYR(AYR), FHeat(AHeat) {}
  double X() const { return FX; }
  double Y() const { return FY; }
  // The second value of a THeatDatapoint; NaN for a plain point.
  double YR() const { return FYR; }
  // Stored as a THeatDatapoint.
  bool IsHeat() const { return FHeat; }

private:
  double FX, FY, FYR;
  bool FHeat;
};

// Names a point of one list for as long as the point is in it, wherever
// sorting moves it; never used again for another point of the list. 0 names
// no point.
using TPointKey = uint32_t;

// The list of a measured series. The points are kept in bulk, one array per
// field, rather than as an object each: a series holds tens of thousands of
// them. Its record is that of an owning object list of TDatapoint and
// THeatDatapoint records, each point written under its own class name.
class TDatalist : public TObject {
  DWQ_CLASS(TDatalist)
public:
  TDatalist() : FWellIndex(-1) {}
  explicit TDatalist(TBlank) {}
  TDatalist(const TDatalist&) = delete;
  TDatalist& operator=(const TDatalist&) = delete;

  QString Name() const { return FName; }
  void SetName(const QString& AName) { FName = AName; }
  TWell* Well() const { return FWell; }
  void SetWell(TWell* AWell) { FWell = AWell; }
  // The project's well list (not owned) through which Well is stored as an index.
  TVomkObjectList* WellList() const { return FWellList; }
  void SetWellList(TVomkObjectList* AWellList) { FWellList = AWellList; }
  int WellIndex() const { return FWellIndex; }
  QString StrUser() const { return FStrUser; }
  void SetStrUser(const QString& AStrUser) { FStrUser = AStrUser; }
  // The matrix of the last RefreshMTX; stale after changes of the points.
  const TMtx& MTX() const { return FMTX; }

  // ---- the points ----
  int Count() const { return static_cast<int>(FX.size()); }
  double X(int i) const { return FX[static_cast<size_t>(i)]; }
  double Y(int i) const { return FY[static_cast<size_t>(i)]; }
  double YR(int i) const { return FYR.empty() ? NaN : FYR[static_cast<size_t>(i)]; }
  bool IsHeat(int i) const { return FHeat.empty() ? FHeatPoints : FHeat[static_cast<size_t>(i)] != 0; }
  TPointView Point(int i) const { return TPointView(X(i), Y(i), YR(i), IsHeat(i)); }
  void SetX(int i, double AX) { FX[static_cast<size_t>(i)] = AX; }
  void SetY(int i, double AY) { FY[static_cast<size_t>(i)] = AY; }
  void SetXY(int i, double AX, double AY) {
    SetX(i, AX);
    SetY(i, AY);
  }
  // Also gives a plain point a second value, which its record does not hold.
  void SetYR(int i, double AYR);
  void SetXYYR(int i, double AX, double AY, double AYR) {
    SetXY(i, AX, AY);
    SetYR(i, AYR);
  }
  // Appends a point of the list's own kind (a THeatDatapoint without its
  // second value in a temperature series); returns its index.
  virtual int AddDatapoint(double AX, double AY);
  // Appends a THeatDatapoint; returns its index.
  int AddHeatDatapoint(double AX, double AY, double AYR);
  void Delete(int i);
  void Clear();
  void Reserve(int n);
  // The key of point i (keys are handed out from the first call on).
  TPointKey PointKey(int i) const;
  // Index of the point with the key; -1 when it is no longer in the list.
  int IndexOfKey(TPointKey AKey) const;

  // Sorts by X ascending (stable; NaN last).
  virtual void SortX();
  // Removes every point whose successor has the same X (a run keeps its last
  // point); true when anything was removed.
  virtual bool DeleteDuplicates();
  // Extremes over the points' values that are not NaN; 0 when there is none.
  virtual double MaxX() const;
  virtual double MinX() const;
  virtual double MaxY() const;
  virtual double MinY() const;
  virtual TVec& GetXVec(TVec& AVec) const;
  // AVec[i] into point i; AVec must hold a value for every point.
  virtual void SetXVec(const TVec& AVec);
  virtual TVec& GetYVec(TVec& AVec) const;
  virtual void SetYVec(const TVec& AVec);
  // Resolves Well from the index read with the list.
  virtual void InitWells(TVomkObjectList* AWellList);
  // Rebuilds MTX: count x 2, columns X and Y. GlobalCorr and MakeABS are not
  // used by any list; the flow list serves the temperature series only.
  virtual void RefreshMTX(TVomkObjectList* GlobalCorr = nullptr, TTimeDischarge* FlowList = nullptr,
                          bool MakeABS = false);
  // Replaces the points by the two leading columns of a text or spreadsheet
  // file. A file without a usable row, or of an unsupported kind, is reported
  // and leaves the points as they were (result false). MTX is not rebuilt.
  virtual bool ImportFile(const QString& AFilename);
  // Index of the first point inside [AX, AX + ADeltaX] x [AY, AY + ADeltaY],
  // walking in list order up to the first point right of the box; -1 for none.
  virtual int FindDataPoint(double AX, double AY, double ADeltaX, double ADeltaY);
  // State of the series; only the flow series answers.
  virtual int IsOK();

  // Record: string Name, string StrUser, Int32 WellIndex, the list record of
  // the points (Byte owns-objects, Int32 count, per point its class name and
  // Double X, Double Y, for a THeatDatapoint also Double YR).
  virtual void ReadData(BinReader& S);
  virtual void WriteData(BinWriter& S);

protected:
  // Whether the list takes a point of that kind when it is read.
  virtual bool AcceptsPoint(bool /*AHeat*/) const { return true; }
  // Reads the first `columns` numbers of every usable row of a file; reports
  // and returns false for an unsupported file or one without a usable row.
  // The numbers come column by column, one vector per column read.
  static bool ReadImportColumns(const QString& AFilename, int columns, std::vector<std::vector<double>>& values);
  // Equal values, with NaN equal only to NaN: a missing value never swallows its
  // neighbour when runs of equal values are collapsed.
  static bool SameValue(double a, double b);
  // Removes the points whose flag is set, in one pass.
  void DeleteMarked(const std::vector<char>& remove);
  void AppendPoint(double AX, double AY, double AYR, bool AHeat);
  void ReadPoints(BinReader& S);
  void WritePoints(BinWriter& S) const;

  QString FName;
  TWell* FWell = nullptr;
  TVomkObjectList* FWellList = nullptr;
  int FWellIndex = 0;
  TMtx FMTX;
  QString FStrUser;
  // The kind of point AddDatapoint appends and that FHeat is measured against.
  bool FHeatPoints = false;

private:
  std::vector<double> FX, FY;
  std::vector<double> FYR;      // empty until a point has a second value
  std::vector<uint8_t> FHeat;   // per point; empty while every point is of the list's kind
  mutable std::vector<TPointKey> FKeys;  // per point; empty until a key was asked for
  mutable TPointKey FNextKey = 1;
  mutable bool FKeysAscending = true;
  // Once sorting has put the keys out of order: (key, index) by key, built on
  // the next look-up after the points moved.
  mutable std::vector<std::pair<TPointKey, int>> FKeyIndex;
};

// A data list with a thinning filter applied when MTX is rebuilt.
class TFilteredDatalist : public TDatalist {
  DWQ_CLASS(TFilteredDatalist)
public:
  TFilteredDatalist();
  explicit TFilteredDatalist(TBlank b) : TDatalist(b) {}

  TDataFilter* Filter() const { return FFilter.get(); }

  int FindDataPoint(double AX, double AY, double ADeltaX, double ADeltaY) override;
  void RefreshMTX(TVomkObjectList* GlobalCorr = nullptr, TTimeDischarge* FlowList = nullptr,
                  bool MakeABS = false) override;
  // Record: the filter record, then the data-list record.
  void ReadData(BinReader& S) override;
  void WriteData(BinWriter& S) override;

protected:
  std::unique_ptr<TDataFilter> FFilter;
};

// Vector record: Int32 n, n Doubles. Matrix record: Int32 rows, Int32 cols,
// rows x cols Doubles row by row. Sizes are checked before anything is allocated.
void WriteVecToStream(BinWriter& S, const TVec& V);
void ReadVecFromStream(BinReader& S, TVec& V);
void WriteMtxToStream(BinWriter& S, const TMtx& M);
void ReadMtxFromStream(BinReader& S, TMtx& M);

// The values of each row in the general format of the user's locale, separated
// by TAB, each row ended by CR LF; empty for a matrix without rows or columns.
QString MtxToText(const TMtx& M);
