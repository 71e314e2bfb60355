/*
 * Stores a measured series as parallel column arrays and turns it into the matrix that charts and
 * analyses read, with the thinning filter, the stream records and the text export. Points enter
 * through AppendPoint, whether from AddDatapoint, ImportFile or ReadPoints; the arrays for second
 * values, point kinds and keys are created only when first needed and then kept as long as X.
 * RefreshMTX copies X and Y into FMTX, and the filtered list then thins that matrix in place with
 * TDataFilter::FilterData. After reading, InitWells must turn the stored well index into a well;
 * WriteData turns the well back into an index. Sorting, deleting and compacting move every created
 * array alike, so a point's fields and its key stay together.
 */
#include "model/DatalistObj.h"

#include "model/ModelStrings.h"
#include "model/ModelUi.h"
#include "model/SheetReader.h"
#include "model/StreamUtils.h"
#include "platform/core/Prompts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace {

// A difference converted between units: affine units (temperatures) shift
// absolute values, not differences.
double ConvertDifference(double v, TConvType from, TConvType to) {
  // For an affine conversion such as °C to °F a 10 °C step gives 50 − 32 = 18 °F, not the 50 that
  // Convert gives for the absolute value.
  return Convert(v, from, to) - Convert(0, from, to);
}

// The first value that is not NaN seeds the result, so {NaN, 3, 1} gives 3 as maximum and 1 as
// minimum; an empty or all-NaN list gives 0.
double Extreme(const std::vector<double>& values, bool wantMax) {
  double r = NaN;
  for (const double v : values) {
    if (std::isnan(v)) continue;
    if (std::isnan(r) || (wantMax ? v > r : v < r)) r = v;
  }
  return std::isnan(r) ? 0 : r;
}

// The class names of the point records as they stand in a file (UTF-16).
constexpr std::u16string_view PlainPointName = u"TDatapoint";
constexpr std::u16string_view HeatPointName = u"THeatDatapoint";

// The length check comes first, so neither comparison ever reads past the shorter name.
bool IsName(QStringView name, std::u16string_view expected) {
  if (name.size() != static_cast<qsizetype>(expected.size())) return false;
  // Written by this program the name is exact; the registry also takes it in
  // any case.
  return std::equal(expected.begin(), expected.end(), name.utf16()) ||
         name.compare(QStringView(expected.data(), qsizetype(expected.size())), Qt::CaseInsensitive) == 0;
}

// The registration a point class needs for being written.
void CheckPointStorer(const QString& name) {
  // Throws before anything is written when the class is unknown to the registry or has no storer.
  const TMyObjItem* e = FindStreamClass(name);
  if (!e) throw EClassNotFound(ClassNotRegisteredText(name));
  if (!e->Storer) throw EClassNotFound(StorerNotFoundText(e->StorerName));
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
  // The base fields come first, so the record is X, Y, YR: the layout that ReadPoints reads in
  // place as 24 raw bytes.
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

// The field order must match Write; DeltaS comes before the two flags and the type last.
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
  // Every type other than ftTime shows as thinning by value, and on OK it is stored back as
  // ftDrawdown.
  d.ByTime = FilterType == ftTime;
  if (!ModelUi().EditFilter(d)) return false;
  FilterType = d.ByTime ? ftTime : ftDrawdown;
  // Text that is not a number becomes NaN, which FilterData takes as no thinning at all.
  DeltaT = StrToFloatOrNaN(d.EditDeltaT);
  DeltaS = StrToFloatOrNaN(d.EditDeltaData);
  return true;
}

int TDataFilter::FilterData(const TVec& DataX, const TVec& DataY, const TVec* DataY2, TMtx& FilteredData) {
  // Returns before any resizing, so FilteredData keeps its size and contents.
  if (DataX.empty()) return 0;
  const int cols = DataY2 ? 3 : 2;
  // The rows are as many as the shortest input holds.
  size_t n = std::min(DataX.size(), DataY.size());
  if (DataY2) n = std::min(n, DataY2->size());
  const int rows = static_cast<int>(n);
  // FilteredData only grows here; spare columns stay and are carried along when rows move.
  if (FilteredData.Rows() < rows || FilteredData.Cols() < cols)
    FilteredData.Resize(std::max(rows, FilteredData.Rows()), std::max(cols, FilteredData.Cols()));
  for (int i = 0; i < rows; ++i) {
    FilteredData(i, 0) = DataX[i];
    FilteredData(i, 1) = DataY[i];
    if (DataY2) FilteredData(i, 2) = (*DataY2)[i];
  }
  // Reached when DataY or DataY2 is empty while DataX is not.
  if (rows == 0) {
    FilteredData.Resize(0, FilteredData.Cols());
    return 0;
  }

  const bool byTime = FilterType == ftTime;
  const double delta = byTime ? DeltaT : DeltaS;
  // With no threshold every row is kept, but the final resize still cuts an oversized FilteredData
  // down to the input's rows.
  int kept = rows;
  if (!std::isnan(delta)) {
    // A kept row moves up with all its columns and becomes the reference. A
    // missing (NaN) reference is replaced by the next row that has a value.
    auto reanchor = [](double last, double v) { return std::isnan(last) && !std::isnan(v); };
    const int width = FilteredData.Cols();
    // Row 0 is always kept and is the first reference.
    int last = 0;
    kept = 1;
    for (int i = 1; i < rows; ++i) {
      bool keep;
      if (byTime) {
        const double x = FilteredData(i, 0), lx = FilteredData(last, 0);
        // By time, with a threshold of 10 and times 0, 4, 10, 13, 21 the rows at 0, 10 and 21 are
        // kept: 21 is not below 10 + 10. A row whose time is NaN fails the comparison and is
        // dropped unless the reference is NaN too.
        keep = x >= lx + delta || reanchor(lx, x);
      } else {
        const double y = FilteredData(i, 1), ly = FilteredData(last, 1);
        // By value, a change against the last kept row counts with either sign; with three columns
        // a change in either value column keeps the row.
        keep = std::fabs(y - ly) >= delta || reanchor(ly, y);
        if (cols == 3) {
          const double y2 = FilteredData(i, 2), ly2 = FilteredData(last, 2);
          keep = keep || std::fabs(y2 - ly2) >= delta || reanchor(ly2, y2);
        }
      }
      if (!keep) continue;
      // kept never exceeds i, so the copy writes only over rows already dealt with.
      if (kept != i) std::copy_n(FilteredData.Row(i), width, FilteredData.Row(kept));
      // The reference becomes the row's new place, not its old one.
      last = kept++;
    }
  }
  FilteredData.Resize(kept, FilteredData.Cols());
  return kept;
}

// DeltaT is a difference, so only the scale of the unit applies to it.
void TDataFilter::ConvertTime(TConvType NewTime) { DeltaT = ConvertDifference(DeltaT, Unit_T(), NewTime); }

void TDataFilter::ConvertLength(TConvType NewLength) { DeltaS = ConvertDifference(DeltaS, Unit_L(), NewLength); }

// ---------------------------------------------------------------- data list

void TDatalist::AppendPoint(double AX, double AY, double AYR, bool AHeat) {
  const size_t n = FX.size();
  // The kind array is made when the first point differs from the list's kind and then filled back:
  // three plain points followed by a heat point give {0, 0, 0, 1}.
  if (AHeat != FHeatPoints || !FHeat.empty()) {
    FHeat.resize(n, FHeatPoints ? 1 : 0);  // the first point of the other kind marks every point
    FHeat.push_back(AHeat ? 1 : 0);
  }
  // A plain point gets NaN as second value even when AYR holds one.
  if (AHeat || !FYR.empty()) {
    FYR.resize(n, NaN);  // the first point with a second value gives the others NaN
    FYR.push_back(AHeat ? AYR : NaN);
  }
  FX.push_back(AX);
  FY.push_back(AY);
  // Keys are kept up only once some were handed out. The new key is larger than every earlier one,
  // so FKeys keeps its order and an existing FKeyIndex stays sorted with the pair appended at its
  // end.
  if (!FKeys.empty()) {
    if (!FKeyIndex.empty()) FKeyIndex.emplace_back(FNextKey, static_cast<int>(n));
    FKeys.push_back(FNextKey++);
  }
}

int TDatalist::AddDatapoint(double AX, double AY) {
  AppendPoint(AX, AY, NaN, false);
  return Count() - 1;
}

int TDatalist::AddHeatDatapoint(double AX, double AY, double AYR) {
  AppendPoint(AX, AY, AYR, true);
  return Count() - 1;
}

// The first second value creates the array with NaN for every other point.
void TDatalist::SetYR(int i, double AYR) {
  if (FYR.empty()) FYR.assign(FX.size(), NaN);
  FYR[static_cast<size_t>(i)] = AYR;
}

// Indices past i shift down, so the key index is dropped; FKeys stays in ascending order if it
// was.
void TDatalist::Delete(int i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("TDatalist::Delete");
  auto erase = [i](auto& v) {
    if (!v.empty()) v.erase(v.begin() + i);
  };
  erase(FX);
  erase(FY);
  erase(FYR);
  erase(FHeat);
  erase(FKeys);
  FKeyIndex.clear();
}

// Swapping with empty vectors also frees the memory. FNextKey is not reset, and an empty list
// counts as ordered by key.
void TDatalist::Clear() {
  // The keys handed out stay used: a row that still names a point of the old
  // points names none of the new ones.
  for (auto* v : {&FX, &FY, &FYR}) std::vector<double>().swap(*v);
  std::vector<uint8_t>().swap(FHeat);
  std::vector<TPointKey>().swap(FKeys);
  FKeyIndex.clear();
  FKeysAscending = true;
}

void TDatalist::Reserve(int n) {
  if (n <= 0) return;
  const auto m = static_cast<size_t>(n);
  FX.reserve(m);
  FY.reserve(m);
  // The second values are reserved only where they are expected; the kind and key arrays are not
  // reserved.
  if (FHeatPoints || !FYR.empty()) FYR.reserve(m);
}

// The first call numbers all points at once in their current order, so the keys start out
// ascending; at() throws for an index outside the list.
TPointKey TDatalist::PointKey(int i) const {
  if (FKeys.empty() && !FX.empty()) {
    FKeys.resize(FX.size());
    for (TPointKey& k : FKeys) k = FNextKey++;
  }
  return FKeys.at(static_cast<size_t>(i));
}

int TDatalist::IndexOfKey(TPointKey AKey) const {
  // 0 is never handed out, since FNextKey starts at 1.
  if (AKey == 0 || FKeys.empty()) return -1;
  // While the keys ascend, a binary search over FKeys gives the index directly.
  if (FKeysAscending) {
    auto it = std::lower_bound(FKeys.begin(), FKeys.end(), AKey);
    return it != FKeys.end() && *it == AKey ? static_cast<int>(it - FKeys.begin()) : -1;
  }
  // The sorted pairs are rebuilt only after a sort, delete or compaction has cleared them.
  if (FKeyIndex.size() != FKeys.size()) {
    FKeyIndex.resize(FKeys.size());
    for (size_t i = 0; i < FKeys.size(); ++i) FKeyIndex[i] = {FKeys[i], static_cast<int>(i)};
    std::sort(FKeyIndex.begin(), FKeyIndex.end());
  }
  // Pairing the key with 0 finds its first pair, since indices are never negative.
  auto it = std::lower_bound(FKeyIndex.begin(), FKeyIndex.end(), std::make_pair(AKey, 0));
  return it != FKeyIndex.end() && it->first == AKey ? it->second : -1;
}

void TDatalist::SortX() {
  const size_t n = FX.size();
  // The points are ordered through a permutation of indices, which is then applied to each created
  // array.
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  // A strict weak ordering even with NaN, which goes last.
  std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
    const double xa = FX[a], xb = FX[b];
    // X {3, NaN, 1} gives the order {2, 0, 1}; equal values and NaNs keep their order, since the
    // sort is stable.
    return !std::isnan(xa) && (std::isnan(xb) || xa < xb);
  });
  bool moved = false;
  for (size_t i = 0; i < n && !moved; ++i) moved = order[i] != i;
  // Points already in order leave the keys and their index untouched.
  if (!moved) return;
  auto permute = [&order](auto& v) {
    if (v.empty()) return;
    std::remove_reference_t<decltype(v)> sorted(v.size());
    for (size_t i = 0; i < order.size(); ++i) sorted[i] = v[order[i]];
    v.swap(sorted);
  };
  permute(FX);
  permute(FY);
  permute(FYR);
  permute(FHeat);
  permute(FKeys);
  // After the move the keys may no longer ascend, and IndexOfKey then looks them up through
  // FKeyIndex.
  FKeysAscending = std::is_sorted(FKeys.begin(), FKeys.end());
  FKeyIndex.clear();
}

bool TDatalist::SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void TDatalist::DeleteMarked(const std::vector<char>& remove) {
  auto compact = [&remove](auto& v) {
    if (v.empty()) return;
    size_t out = 0;
    for (size_t i = 0; i < v.size(); ++i)
      if (i >= remove.size() || !remove[i]) v[out++] = v[i];
    v.resize(out);
  };
  compact(FX);
  compact(FY);
  compact(FYR);
  compact(FHeat);
  compact(FKeys);
  FKeyIndex.clear();
}

bool TDatalist::DeleteDuplicates() {
  const int n = Count();
  std::vector<char> remove(n, 0);
  bool any = false;
  // Only neighbours are compared, so X {1, 1, 1, 2} drops the first two points and keeps the
  // third. Equal values that are not adjacent all stay (after SortX they are adjacent), and a run
  // of NaN shrinks to its last point as well.
  for (int i = 0; i + 1 < n; ++i)
    if (SameValue(X(i), X(i + 1))) remove[i] = any = true;
  if (any) DeleteMarked(remove);
  return any;
}

double TDatalist::MaxX() const { return Extreme(FX, true); }
double TDatalist::MinX() const { return Extreme(FX, false); }
double TDatalist::MaxY() const { return Extreme(FY, true); }
double TDatalist::MinY() const { return Extreme(FY, false); }

TVec& TDatalist::GetXVec(TVec& AVec) const {
  AVec = FX;
  return AVec;
}

TVec& TDatalist::GetYVec(TVec& AVec) const {
  AVec = FY;
  return AVec;
}

void TDatalist::SetXVec(const TVec& AVec) {
  // Throws before any change; values beyond the last point are ignored.
  if (AVec.size() < FX.size()) throw EInvalidArgument(QStringLiteral("Too few values for the points"));
  std::copy_n(AVec.begin(), FX.size(), FX.begin());
}

void TDatalist::SetYVec(const TVec& AVec) {
  if (AVec.size() < FY.size()) throw EInvalidArgument(QStringLiteral("Too few values for the points"));
  std::copy_n(AVec.begin(), FY.size(), FY.begin());
}

void TDatalist::InitWells(TVomkObjectList* AWellList) {
  FWellList = AWellList;
  FWell = nullptr;
  // A negative index means no well. An index past the list, or an item that is not a TWell,
  // throws, naming the series and the index.
  if (FWellIndex < 0 || !AWellList) return;
  TWell* w = FWellIndex < AWellList->Count() ? dynamic_cast<TWell*>(AWellList->Items(FWellIndex)) : nullptr;
  if (!w)
    throw EStreamError(InterfaceText("Die Messreihe <%1> verweist auf die Bohrung %2, die es nicht gibt",
                                     "The series <%1> refers to the borehole %2, which does not exist")
                           .arg(FName)
                           .arg(FWellIndex));
  FWell = w;
}

// The arguments are ignored here. X and Y are interleaved so that they fill the matrix row by row.
void TDatalist::RefreshMTX(TVomkObjectList*, TTimeDischarge*, bool) {
  const size_t n = FX.size();
  std::vector<double> v;
  v.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    v.push_back(FX[i]);
    v.push_back(FY[i]);
  }
  FMTX = TMtx(static_cast<int>(n), 2, std::move(v));
}

bool TDatalist::ReadImportColumns(const QString& AFilename, int columns, std::vector<std::vector<double>>& values) {
  // Cleared first, so a failed read leaves the caller nothing.
  values.clear();
  if (SheetFormatOf(AFilename) == TSheetFormat::Unsupported) {
    Prompts().ShowMessage(InterfaceText("Das Dateiformat von %1 wird nicht unterstützt. Gelesen werden Textdateien "
                                        "(.txt, .asc, .csv) und Excel-Dateien (.xls, .xlsx).",
                                        "The file format of %1 is not supported. Text files (.txt, .asc, .csv) and "
                                        "Excel files (.xls, .xlsx) can be read.")
                              .arg(AFilename));
    return false;
  }
  values = ReadNumberColumns(AFilename, columns);
  if (values.empty() || values[0].empty()) {
    // Say what a readable file looks like: the usual miss is a file with
    // another separator or with a date and time of day per row.
    Prompts().ShowMessage(InterfaceText("Die Datei %1 enthält keine Zeile mit Zahlen in den ersten %2 Spalten. "
                                        "Die Messwerte bleiben unverändert. Die Spalten müssen durch Tabulatoren "
                                        "getrennt sein, die Zeit in der Zeiteinheit des Versuchs; Dateien mit Datum "
                                        "und Uhrzeit liest „Loggerdaten importieren...“.",
                                        "The file %1 holds no row with numbers in its first %2 columns. The series "
                                        "are left as they were. The columns must be separated by tabs, the time in "
                                        "the test's time unit; files with a date and a time of day are read by "
                                        "\"Import logger data...\".")
                              .arg(AFilename)
                              .arg(columns));
    return false;
  }
  return true;
}

bool TDatalist::ImportFile(const QString& AFilename) {
  std::vector<std::vector<double>> values;
  if (!ReadImportColumns(AFilename, 2, values)) return false;
  const std::vector<double>& x = values[0];
  const std::vector<double>& y = values[1];
  // The points are cleared only after a successful read. Keys start anew with the next number, so
  // no earlier key names an imported point.
  Clear();
  Reserve(static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) AddDatapoint(x[i], y[i]);
  return true;
}

// Stops at the first point right of the box, which presumes the points ordered by X (see SortX).
int TDatalist::FindDataPoint(double AX, double AY, double ADeltaX, double ADeltaY) {
  for (int i = 0; i < Count(); ++i) {
    const double x = X(i), y = Y(i);
    if (x > AX + ADeltaX) return -1;
    if (x >= AX && y >= AY && y <= AY + ADeltaY) return i;
  }
  return -1;
}

// The base throws EDwqError; a series that answers overrides it.
int TDatalist::IsOK() { throw EDwqError(QStringLiteral("Abstract Error")); }

void TDatalist::ReadPoints(BinReader& S) {
  S.ReadByte();  // the list owns its points whatever the byte says
  const int32_t n = S.ReadInt32();
  // An object record is at least a stream-string count and one character.
  S.CheckCount(n, 6);
  // The point classes are read in place while they are registered; any other
  // class goes through the registry, which reports it.
  const bool plainKnown = FindStreamClass(QString::fromUtf16(PlainPointName.data(), qsizetype(PlainPointName.size())));
  // The registrations are looked up once per list, not once per point.
  const bool heatKnown = FindStreamClass(QString::fromUtf16(HeatPointName.data(), qsizetype(HeatPointName.size())));
  // Room for what the bytes left can hold (a plain point takes 40 of them).
  const qint64 left = S.BytesLeft();
  // A plain record is 4 bytes of length, 10 UTF-16 characters and two doubles: 4 + 20 + 16 = 40.
  // Where the bytes left are unknown at most 65536 points are reserved. Count() is added because
  // the points read are appended to those already there.
  Reserve(Count() + static_cast<int>(left < 0 ? std::min<qint64>(n, 1 << 16) : std::min<qint64>(n, left / 40)));
  TStreamClassName buffer;
  for (int32_t i = 0; i < n; ++i) {
    const QStringView name = ReadStreamClassName(S, buffer);
    bool heat;
    if (plainKnown && IsName(name, PlainPointName)) {
      heat = false;
    } else if (heatKnown && IsName(name, HeatPointName)) {
      heat = true;
    } else {
      // The body of any other class is read through the registry, and even then the class is
      // rejected.
      std::unique_ptr<TObject> o = ReadStreamObjectBody(S, name);
      throw EStreamError(UnexpectedClassText(o->ClassName()));
    }
    double v[3];
    // Reads the doubles as WritePoints puts them: X, Y and, for a heat point, YR.
    S.ReadRaw(v, heat ? 24 : 16);
    // A subclass may refuse a kind; the error names the class of the point just read.
    if (!AcceptsPoint(heat))
      throw EStreamError(
          UnexpectedClassText(heat ? THeatDatapoint::StaticClassName() : TDatapoint::StaticClassName()));
    AppendPoint(v[0], v[1], heat ? v[2] : NaN, heat);
  }
}

void TDatalist::WritePoints(BinWriter& S) const {
  const int n = Count();
  bool anyPlain = false, anyHeat = false;
  // Stops scanning once both kinds have been seen.
  for (int i = 0; i < n && !(anyPlain && anyHeat); ++i) (IsHeat(i) ? anyHeat : anyPlain) = true;
  // Done before the first byte is written, so a missing registration throws with the stream
  // untouched.
  if (anyPlain) CheckPointStorer(TDatapoint::StaticClassName());
  if (anyHeat) CheckPointStorer(THeatDatapoint::StaticClassName());
  S.WriteBool(true);
  S.WriteInt32(n);
  // Whole records into a buffer, one write per chunk.
  constexpr size_t Chunk = 64 * 1024;
  // The longest record is 4 + 2 × 14 + 3 × 8 = 56 bytes, so appending one while fewer than Chunk
  // bytes are used never overruns the buffer.
  constexpr size_t MaxRecord = 4 + 2 * HeatPointName.size() + 3 * 8;
  std::vector<char> buf(Chunk + MaxRecord);
  size_t used = 0;
  auto put = [&](const void* p, size_t bytes) {
    std::memcpy(buf.data() + used, p, bytes);
    used += bytes;
  };
  for (int i = 0; i < n; ++i) {
    const bool heat = IsHeat(i);
    const std::u16string_view name = heat ? HeatPointName : PlainPointName;
    const int32_t len = static_cast<int32_t>(name.size());
    // The length is a count of UTF-16 code units, not of bytes.
    put(&len, 4);
    put(name.data(), name.size() * 2);
    // A plain point writes only 16 bytes, so the 0.0 never reaches the stream.
    const double v[3] = {X(i), Y(i), heat ? YR(i) : 0.0};
    put(v, heat ? 24 : 16);
    if (used >= Chunk) {
      S.WriteRaw(buf.data(), static_cast<qint64>(used));
      used = 0;
    }
  }
  // Writes what is left after the last full chunk, possibly nothing.
  S.WriteRaw(buf.data(), static_cast<qint64>(used));
}

// Only the index of the well is read; InitWells resolves it. The points are appended to any
// already in the list.
void TDatalist::ReadData(BinReader& S) {
  ReadStreamString(S, FName);
  ReadStreamString(S, FStrUser);
  FWellIndex = S.ReadInt32();
  ReadPoints(S);
}

void TDatalist::WriteData(BinWriter& S) {
  WriteStreamString(S, FName);
  WriteStreamString(S, FStrUser);
  // The index comes from the well's position in the list at the moment of writing, -1 without a
  // list or a well, and is also kept in FWellIndex.
  FWellIndex = FWellList && FWell ? FWellList->IndexOf(FWell) : -1;
  S.WriteInt32(FWellIndex);
  WritePoints(S);
}

// ---------------------------------------------------------------- filtered list

TFilteredDatalist::TFilteredDatalist() : FFilter(std::make_unique<TDataFilter>()) {}

// Searches the rows of MTX, so after thinning the result is a row of the matrix, not the index of
// a point.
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
    // The columns are copied out first, because FilterData writes its rows back into FMTX itself.
    const TVec x = FMTX.Col(0), y = FMTX.Col(1);
    FFilter->FilterData(x, y, nullptr, FMTX);
  }
}

void TFilteredDatalist::ReadData(BinReader& S) {
  // A list made with TBlank has no filter yet; the filter record always comes before the list
  // record.
  if (!FFilter) FFilter = std::make_unique<TDataFilter>();
  FFilter->Read(S);
  TDatalist::ReadData(S);
}

void TFilteredDatalist::WriteData(BinWriter& S) {
  // A list without a filter writes the default settings, so the record has the same layout either
  // way.
  if (FFilter)
    FFilter->Write(S);
  else
    TDataFilter().Write(S);
  TDatalist::WriteData(S);
}

// ---------------------------------------------------------------- records and text

void WriteVecToStream(BinWriter& S, const TVec& V) {
  // A vector too long for its Int32 count throws before anything is written.
  if (V.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw EStreamError(StreamWriteErrorText());
  S.WriteInt32(static_cast<int32_t>(V.size()));
  S.WriteDoubles(V.data(), static_cast<qint64>(V.size()));
}

void ReadVecFromStream(BinReader& S, TVec& V) {
  const int32_t n = S.ReadInt32();
  S.CheckCount(n, 8);
  TVec v(static_cast<size_t>(n));
  // V is replaced only after ReadDoubles returns.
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
  if (rows < 0 || cols < 0) throw EStreamError(StreamReadErrorText());
  // The product is taken in 64 bits: 70000 × 70000 is 4.9e9, which is rejected instead of wrapping
  // around.
  const qint64 count = qint64(rows) * cols;
  // Also bounded where the device cannot tell how many bytes are left.
  if (count > std::numeric_limits<int32_t>::max()) throw EStreamError(StreamReadErrorText());
  S.CheckCount(count, 8);
  TMtx m(rows, cols);
  S.ReadDoubles(m.Values().data(), count);
  M = std::move(m);
}

QString MtxToText(const TMtx& M) {
  QString out;
  if (M.IsEmpty()) return out;
  // The default locale sets the decimal separator of each value.
  const QLocale loc;
  for (int r = 0; r < M.Rows(); ++r) {
    for (int c = 0; c < M.Cols(); ++c) {
      if (c > 0) out += u'\t';
      out += FloatToStrG(M(r, c), loc);
    }
    // Every row ends with CR LF, the last one too.
    out += QStringLiteral("\r\n");
  }
  return out;
}
