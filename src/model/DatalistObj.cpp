#include "model/DatalistObj.h"

#include "model/ModelUi.h"
#include "model/SheetReader.h"
#include "model/StreamUtils.h"
#include "platform/core/Prompts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A difference converted between units: affine units (temperatures) shift
// absolute values, not differences.
double ConvertDifference(double v, TConvType from, TConvType to) {
  return Convert(v, from, to) - Convert(0, from, to);
}

template <class Get>
double Extreme(const std::vector<TObject*>& items, Get get, bool wantMax) {
  double r = NaN;
  for (TObject* o : items) {
    const double v = get(static_cast<const TDatapoint*>(o));
    if (std::isnan(v)) continue;
    if (std::isnan(r) || (wantMax ? v > r : v < r)) r = v;
  }
  return std::isnan(r) ? 0 : r;
}

}  // namespace

// ---------------------------------------------------------------- points

void TDatapoint::SetXY(double AX, double AY) {
  FX = AX;
  FY = AY;
}

void TDatapoint::Read(BinReader& S) {
  FX = S.ReadDouble();
  FY = S.ReadDouble();
}

void TDatapoint::Write(BinWriter& S) {
  S.WriteDouble(FX);
  S.WriteDouble(FY);
}

void THeatDatapoint::SetXYYR(double AX, double AY, double AYR) {
  SetXY(AX, AY);
  FYR = AYR;
}

void THeatDatapoint::Read(BinReader& S) {
  TDatapoint::Read(S);
  FYR = S.ReadDouble();
}

void THeatDatapoint::Write(BinWriter& S) {
  TDatapoint::Write(S);
  S.WriteDouble(FYR);
}

// ---------------------------------------------------------------- filter

TDataFilter::TDataFilter() : DeltaT(NaN), DataChangeQ(true), DeltaS(0.2), FilterType(ftDrawdown), Enabled(false) {}

TConvType TDataFilter::Unit_L() const {
  if (!OnGetUnit_L) throw EDwqError(QStringLiteral("Keine Maßeinheit für die Daten angegeben!"));
  return OnGetUnit_L();
}

TConvType TDataFilter::Unit_T() const {
  if (!OnGetUnit_T) throw EDwqError(QStringLiteral("Keine Maßeinheit für die Zeit angegeben!"));
  return OnGetUnit_T();
}

void TDataFilter::Read(BinReader& S) {
  DeltaT = S.ReadDouble();
  DeltaS = S.ReadDouble();
  DataChangeQ = S.ReadBool();
  Enabled = S.ReadBool();
  FilterType = static_cast<TFilterType>(S.ReadEnum(FilterTypeMax));
}

void TDataFilter::Write(BinWriter& S) {
  S.WriteDouble(DeltaT);
  S.WriteDouble(DeltaS);
  S.WriteBool(DataChangeQ);
  S.WriteBool(Enabled);
  S.WriteEnum(FilterType);
}

bool TDataFilter::Edit() {
  TFilterDialogData d;
  d.UnitDeltaT = Unit_T();
  d.UnitDeltaData = Unit_L();
  d.EditDeltaT = FloatToStrG(DeltaT);
  d.EditDeltaData = FloatToStrG(DeltaS);
  d.ByTime = FilterType == ftTime;
  if (!ModelUi().EditFilter(d)) return false;
  FilterType = d.ByTime ? ftTime : ftDrawdown;
  DeltaT = StrToFloatOrNaN(d.EditDeltaT);
  DeltaS = StrToFloatOrNaN(d.EditDeltaData);
  return true;
}

int TDataFilter::FilterData(const TVec& DataX, const TVec& DataY, const TVec* DataY2, TMtx& FilteredData) {
  if (DataX.empty()) return 0;
  const int cols = DataY2 ? 3 : 2;
  size_t n = std::min(DataX.size(), DataY.size());
  if (DataY2) n = std::min(n, DataY2->size());
  const int rows = static_cast<int>(n);
  if (FilteredData.Rows() < rows || FilteredData.Cols() < cols)
    FilteredData.Resize(std::max(rows, FilteredData.Rows()), std::max(cols, FilteredData.Cols()));
  for (int i = 0; i < rows; ++i) {
    FilteredData(i, 0) = DataX[i];
    FilteredData(i, 1) = DataY[i];
    if (DataY2) FilteredData(i, 2) = (*DataY2)[i];
  }
  if (rows == 0) {
    FilteredData.Resize(0, FilteredData.Cols());
    return 0;
  }

  const bool byTime = FilterType == ftTime;
  const double delta = byTime ? DeltaT : DeltaS;
  int kept = rows;
  if (!std::isnan(delta)) {
    // A kept row moves up with all its columns and becomes the reference. A
    // missing (NaN) reference is replaced by the next row that has a value.
    auto reanchor = [](double last, double v) { return std::isnan(last) && !std::isnan(v); };
    const int width = FilteredData.Cols();
    int last = 0;
    kept = 1;
    for (int i = 1; i < rows; ++i) {
      bool keep;
      if (byTime) {
        const double x = FilteredData(i, 0), lx = FilteredData(last, 0);
        keep = x >= lx + delta || reanchor(lx, x);
      } else {
        const double y = FilteredData(i, 1), ly = FilteredData(last, 1);
        keep = std::fabs(y - ly) >= delta || reanchor(ly, y);
        if (cols == 3) {
          const double y2 = FilteredData(i, 2), ly2 = FilteredData(last, 2);
          keep = keep || std::fabs(y2 - ly2) >= delta || reanchor(ly2, y2);
        }
      }
      if (!keep) continue;
      if (kept != i) std::copy_n(FilteredData.Row(i), width, FilteredData.Row(kept));
      last = kept++;
    }
  }
  FilteredData.Resize(kept, FilteredData.Cols());
  return kept;
}

void TDataFilter::ConvertTime(TConvType NewTime) { DeltaT = ConvertDifference(DeltaT, Unit_T(), NewTime); }

void TDataFilter::ConvertLength(TConvType NewLength) { DeltaS = ConvertDifference(DeltaS, Unit_L(), NewLength); }

// ---------------------------------------------------------------- data list

TDatalist::TDatalist() : TVomkObjectListOf<TDatapoint>(true), FWellIndex(-1) {}

TDatapoint* TDatalist::AddDatapoint(double AX, double AY) {
  auto* p = new TDatapoint(AX, AY);
  Add(p);
  return p;
}

void TDatalist::SortX() {
  // A strict weak ordering even with NaN, which goes last.
  std::stable_sort(FItems.begin(), FItems.end(), [](const TObject* a, const TObject* b) {
    const double xa = static_cast<const TDatapoint*>(a)->X(), xb = static_cast<const TDatapoint*>(b)->X();
    return !std::isnan(xa) && (std::isnan(xb) || xa < xb);
  });
}

bool TDatalist::SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void TDatalist::DeleteMarked(const std::vector<char>& remove) {
  size_t out = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i < remove.size() && remove[i]) {
      if (OwnsObjects) delete FItems[i];
    } else {
      FItems[out++] = FItems[i];
    }
  }
  FItems.resize(out);
}

bool TDatalist::DeleteDuplicates() {
  const int n = Count();
  std::vector<char> remove(n, 0);
  bool any = false;
  for (int i = 0; i + 1 < n; ++i)
    if (SameValue(Point(i)->X(), Point(i + 1)->X())) remove[i] = any = true;
  if (any) DeleteMarked(remove);
  return any;
}

double TDatalist::MaxX() const { return Extreme(FItems, [](const TDatapoint* p) { return p->X(); }, true); }
double TDatalist::MinX() const { return Extreme(FItems, [](const TDatapoint* p) { return p->X(); }, false); }
double TDatalist::MaxY() const { return Extreme(FItems, [](const TDatapoint* p) { return p->Y(); }, true); }
double TDatalist::MinY() const { return Extreme(FItems, [](const TDatapoint* p) { return p->Y(); }, false); }

TVec& TDatalist::GetXVec(TVec& AVec) const {
  AVec.resize(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) AVec[i] = static_cast<const TDatapoint*>(FItems[i])->X();
  return AVec;
}

TVec& TDatalist::GetYVec(TVec& AVec) const {
  AVec.resize(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) AVec[i] = static_cast<const TDatapoint*>(FItems[i])->Y();
  return AVec;
}

void TDatalist::SetXVec(const TVec& AVec) {
  if (AVec.size() < FItems.size()) throw EInvalidArgument(QStringLiteral("Too few values for the points"));
  for (size_t i = 0; i < FItems.size(); ++i) static_cast<TDatapoint*>(FItems[i])->SetX(AVec[i]);
}

void TDatalist::SetYVec(const TVec& AVec) {
  if (AVec.size() < FItems.size()) throw EInvalidArgument(QStringLiteral("Too few values for the points"));
  for (size_t i = 0; i < FItems.size(); ++i) static_cast<TDatapoint*>(FItems[i])->SetY(AVec[i]);
}

void TDatalist::InitWells(TVomkObjectList* AWellList) {
  FWellList = AWellList;
  FWell = nullptr;
  if (FWellIndex < 0 || !AWellList) return;
  TWell* w = FWellIndex < AWellList->Count() ? dynamic_cast<TWell*>(AWellList->Items(FWellIndex)) : nullptr;
  if (!w)
    throw EStreamError(
        QStringLiteral("Die Messreihe <%1> verweist auf die Bohrung %2, die es nicht gibt").arg(FName).arg(FWellIndex));
  FWell = w;
}

void TDatalist::RefreshMTX(TVomkObjectList*, TTimeDischarge*, bool) {
  const int n = Count();
  FMTX.Size(n, 2);
  for (int i = 0; i < n; ++i) {
    FMTX(i, 0) = Point(i)->X();
    FMTX(i, 1) = Point(i)->Y();
  }
}

bool TDatalist::ReadImportRows(const QString& AFilename, int columns, std::vector<std::array<double, 3>>& rows) {
  rows.clear();
  if (SheetFormatOf(AFilename) == TSheetFormat::Unsupported) {
    Prompts().ShowMessage(QStringLiteral("Das Dateiformat von %1 wird nicht unterstützt.").arg(AFilename));
    return false;
  }
  const TCellGrid grid = LoadCellGrid(AFilename);
  const QLocale loc;
  for (const TGridRow& r : grid) {
    std::array<double, 3> v{};
    bool ok = true;
    for (int c = 0; c < columns && ok; ++c) ok = CellToFloat(r, static_cast<size_t>(c), v[c], loc);
    if (ok) rows.push_back(v);
  }
  if (rows.empty()) {
    Prompts().ShowMessage(QStringLiteral("Die Datei %1 enthält keine Zeile mit Zahlen in den ersten %2 Spalten. "
                                         "Die Messwerte bleiben unverändert.")
                              .arg(AFilename)
                              .arg(columns));
    return false;
  }
  return true;
}

bool TDatalist::ImportFile(const QString& AFilename) {
  std::vector<std::array<double, 3>> rows;
  if (!ReadImportRows(AFilename, 2, rows)) return false;
  Clear();
  Reserve(static_cast<int>(rows.size()));
  for (const auto& r : rows) AddDatapoint(r[0], r[1]);
  return true;
}

int TDatalist::FindDataPoint(double AX, double AY, double ADeltaX, double ADeltaY) {
  for (int i = 0; i < Count(); ++i) {
    const TDatapoint* p = Point(i);
    if (p->X() > AX + ADeltaX) return -1;
    if (p->X() >= AX && p->Y() >= AY && p->Y() <= AY + ADeltaY) return i;
  }
  return -1;
}

int TDatalist::IsOK() { throw EDwqError(QStringLiteral("Abstract Error")); }

void TDatalist::ReadData(BinReader& S) {
  ReadStreamString(S, FName);
  ReadStreamString(S, FStrUser);
  FWellIndex = S.ReadInt32();
  TVomkObjectListOf<TDatapoint>::ReadData(S);
}

void TDatalist::WriteData(BinWriter& S) {
  WriteStreamString(S, FName);
  WriteStreamString(S, FStrUser);
  FWellIndex = FWellList && FWell ? FWellList->IndexOf(FWell) : -1;
  S.WriteInt32(FWellIndex);
  TVomkObjectListOf<TDatapoint>::WriteData(S);
}

// ---------------------------------------------------------------- filtered list

TFilteredDatalist::TFilteredDatalist() : FFilter(std::make_unique<TDataFilter>()) {}

int TFilteredDatalist::FindDataPoint(double AX, double AY, double ADeltaX, double ADeltaY) {
  for (int i = 0; i < FMTX.Rows(); ++i) {
    const double x = FMTX(i, 0), y = FMTX(i, 1);
    if (x > AX + ADeltaX) return -1;
    if (x >= AX && y >= AY && y <= AY + ADeltaY) return i;
  }
  return -1;
}

void TFilteredDatalist::RefreshMTX(TVomkObjectList* GlobalCorr, TTimeDischarge* FlowList, bool MakeABS) {
  TDatalist::RefreshMTX(GlobalCorr, FlowList, MakeABS);
  if (FFilter && FFilter->Enabled && Count() > 0) {
    const TVec x = FMTX.Col(0), y = FMTX.Col(1);
    FFilter->FilterData(x, y, nullptr, FMTX);
  }
}

void TFilteredDatalist::ReadData(BinReader& S) {
  if (!FFilter) FFilter = std::make_unique<TDataFilter>();
  FFilter->Read(S);
  TDatalist::ReadData(S);
}

void TFilteredDatalist::WriteData(BinWriter& S) {
  if (FFilter)
    FFilter->Write(S);
  else
    TDataFilter().Write(S);
  TDatalist::WriteData(S);
}

// ---------------------------------------------------------------- records and text

void WriteVecToStream(BinWriter& S, const TVec& V) {
  if (V.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw EStreamError(QString::fromLatin1(SWriteError));
  S.WriteInt32(static_cast<int32_t>(V.size()));
  S.WriteDoubles(V.data(), static_cast<qint64>(V.size()));
}

void ReadVecFromStream(BinReader& S, TVec& V) {
  const int32_t n = S.ReadInt32();
  S.CheckCount(n, 8);
  TVec v(static_cast<size_t>(n));
  S.ReadDoubles(v.data(), n);
  V = std::move(v);
}

void WriteMtxToStream(BinWriter& S, const TMtx& M) {
  S.WriteInt32(M.Rows());
  S.WriteInt32(M.Cols());
  S.WriteDoubles(M.Values().data(), static_cast<qint64>(M.Values().size()));
}

void ReadMtxFromStream(BinReader& S, TMtx& M) {
  const int32_t rows = S.ReadInt32();
  const int32_t cols = S.ReadInt32();
  if (rows < 0 || cols < 0) throw EStreamError(QString::fromLatin1(SReadError));
  const qint64 count = qint64(rows) * cols;
  // Also bounded where the device cannot tell how many bytes are left.
  if (count > std::numeric_limits<int32_t>::max()) throw EStreamError(QString::fromLatin1(SReadError));
  S.CheckCount(count, 8);
  TMtx m(rows, cols);
  S.ReadDoubles(m.Values().data(), count);
  M = std::move(m);
}

QString MtxToText(const TMtx& M) {
  QString out;
  if (M.IsEmpty()) return out;
  const QLocale loc;
  for (int r = 0; r < M.Rows(); ++r) {
    for (int c = 0; c < M.Cols(); ++c) {
      if (c > 0) out += u'\t';
      out += FloatToStrG(M(r, c), loc);
    }
    out += QStringLiteral("\r\n");
  }
  return out;
}
