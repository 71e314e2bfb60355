/*
 * Turns a grid of values into isolines and keeps the contour settings. ContourPass walks each grid
 * cell, splits it into four triangles around its centre and reports the segments each level cuts
 * through them. BuildContours collects these per level, and TChainer joins segments with exactly
 * equal end points into polylines; the first polyline of a level stays in its line, and further
 * ones are appended after all levels. TContourLine::MakePolyline chains a single line the same
 * way. The maps also write their settings and grid size to a binary stream and export the grid as
 * tab-separated text.
 */
#include "model/ContourMap.h"

#include "model/ModelStrings.h"
#include "model/StreamUtils.h"
#include "platform/core/Canvas.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/TextCodec.h"
#include "platform/core/VectorState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

TStreamFont VerdanaFont(int size) {
  TStreamFont f;
  f.SetFontName(QStringLiteral("Verdana"));
  f.SetSize(size);
  return f;
}

// ---- Chaining
//
// The segments of one level are chained by exactly equal end points. Every
// distinct point gets an id; per id the segments that start there and those
// that end there are kept in ascending segment order, so the first segment in
// list order that touches an end of the growing line is found without
// rescanning the list. Taking the lowest (or, on a reversed list, the highest)
// index gives the same lines as scanning the list from its start.

struct TPointKey {
  // The raw bit patterns of the coordinates. Sorting by them groups equal points together, though
  // not in numeric order, which the chaining does not need.
  uint64_t x, y;
  bool operator<(const TPointKey& o) const { return x != o.x ? x < o.x : y < o.y; }
  bool operator==(const TPointKey& o) const { return x == o.x && y == o.y; }
};

TPointKey KeyOf(const TContourPoint& p) {
  // -0 equals 0.
  return {std::bit_cast<uint64_t>(p.X == 0 ? 0.0 : p.X), std::bit_cast<uint64_t>(p.Y == 0 ? 0.0 : p.Y)};
}

class TChainer {
public:
  // Gives every end point a point id, with equal keys sharing one, and builds per id the ascending
  // lists of segments that start and end there. The segments are only referenced, so they must
  // outlive the chainer and stay unchanged.
  explicit TChainer(const std::vector<TContourSegment>& segs) : FSegs(segs) {
    const int n = static_cast<int>(segs.size());
    FAlive.assign(static_cast<size_t>(n), 1);
    FP1.resize(static_cast<size_t>(n));
    FP2.resize(static_cast<size_t>(n));
    // Point ids by sorting the end points; a NaN coordinate equals nothing.
    struct TEnd {
      TPointKey k;
      int ref;  // segment * 2 + (0 for P1, 1 for P2)
    };
    std::vector<TEnd> ends;
    ends.reserve(static_cast<size_t>(2 * n));
    int nextId = 0;
    for (int s = 0; s < n; ++s) {
      for (int e = 0; e < 2; ++e) {
        const TContourPoint& p = e == 0 ? segs[s].P1 : segs[s].P2;
        // An end with a NaN coordinate stays out of the sort and gets a placeholder -1, -2, ... in
        // the order it is met.
        if (std::isnan(p.X) || std::isnan(p.Y))
          (e == 0 ? FP1 : FP2)[s] = -1 - nextId++;  // placeholder, made unique below
        else
          ends.push_back({KeyOf(p), 2 * s + e});
      }
    }
    std::sort(ends.begin(), ends.end(), [](const TEnd& a, const TEnd& b) { return a.k < b.k; });
    int ids = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
      // Ids are handed out in sorted order, and a new id starts wherever the key differs from the
      // one before; three ends at two distinct points get ids 0, 0 and 1.
      if (i > 0 && !(ends[i].k == ends[i - 1].k)) ++ids;
      const int s = ends[i].ref / 2;
      (ends[i].ref % 2 == 0 ? FP1 : FP2)[s] = ids;
    }
    // ids was the last id given; one more makes it the count of distinct points, so the NaN ends
    // numbered after it share an id with no other end.
    if (!ends.empty()) ++ids;
    for (int s = 0; s < n; ++s) {
      // Placeholder -1 - k becomes ids + k: with 3 points and two NaN ends, -1 and -2 become ids 3
      // and 4.
      if (FP1[s] < 0) FP1[s] = ids + (-1 - FP1[s]);
      if (FP2[s] < 0) FP2[s] = ids + (-1 - FP2[s]);
    }
    const int nPoints = ids + nextId;
    // Per point: segments starting there, then ending there (CSR lists).
    FStart1.assign(static_cast<size_t>(nPoints) + 1, 0);
    FStart2.assign(static_cast<size_t>(nPoints) + 1, 0);
    // Counting sort: each segment counts once at its start id and once at its end id, shifted by
    // one. The prefix sums below then leave FStart[p] at the first slot of point p and FStart[p +
    // 1] one past its last.
    for (int s = 0; s < n; ++s) {
      ++FStart1[FP1[s] + 1];
      ++FStart2[FP2[s] + 1];
    }
    for (int p = 0; p < nPoints; ++p) {
      FStart1[p + 1] += FStart1[p];
      FStart2[p + 1] += FStart2[p];
    }
    FList1.resize(static_cast<size_t>(n));
    FList2.resize(static_cast<size_t>(n));
    std::vector<int> fill1(FStart1.begin(), FStart1.end() - 1), fill2(FStart2.begin(), FStart2.end() - 1);
    // Filling in ascending segment order keeps each point's list ascending, which Consider needs
    // to take the lowest or highest alive index from one end.
    for (int s = 0; s < n; ++s) {
      FList1[fill1[FP1[s]]++] = s;
      FList2[fill2[FP2[s]]++] = s;
    }
    // These are per-point cursors. FLo moves up past dead segments for ascending scans and FHi
    // moves down for descending ones; the lists themselves never change.
    FLo1.assign(FStart1.begin(), FStart1.end() - 1);
    FHi1.assign(FStart1.begin() + 1, FStart1.end());
    FLo2.assign(FStart2.begin(), FStart2.end() - 1);
    FHi2.assign(FStart2.begin() + 1, FStart2.end());
    // FAscLo and FDescHi bound the alive segments of the whole list; they are used to choose each
    // piece's first segment.
    FLeft = n;
    FAscLo = 0;
    FDescHi = n;
  }

  int Left() const { return FLeft; }

  // Chains one piece, scanning the list in ascending (or descending) order;
  // the points in their order go to out.
  void Piece(bool ascending, std::vector<TContourPoint>& out) {
    // The piece starts with the lowest alive segment, or the highest when descending, and grows at
    // both ends. Points added before its start collect in FFront, and those after its end in
    // FBack.
    out.clear();
    if (FLeft == 0) return;
    int s0;
    // FLeft > 0 guarantees that an alive segment exists, so these scans stop inside the list.
    if (ascending) {
      while (!FAlive[FAscLo]) ++FAscLo;
      s0 = FAscLo;
    } else {
      while (!FAlive[FDescHi - 1]) --FDescHi;
      s0 = FDescHi - 1;
    }
    Kill(s0);
    FFront.clear();
    FBack.clear();
    FBack.push_back(FSegs[s0].P1);
    FBack.push_back(FSegs[s0].P2);
    int first = FP1[s0], last = FP2[s0];
    for (;;) {
      // Among the segments touching either end point, best is the lowest alive index (the highest
      // when descending). The first matching test below decides which end it extends, so a segment
      // touching both ends, as when a ring closes, extends the front.
      int best = -1;
      Consider(best, ascending, FList1, FLo1, FHi1, first);
      Consider(best, ascending, FList2, FLo2, FHi2, first);
      Consider(best, ascending, FList2, FLo2, FHi2, last);
      Consider(best, ascending, FList1, FLo1, FHi1, last);
      if (best < 0) break;
      const TContourSegment& s = FSegs[best];
      if (FP1[best] == first) {
        FFront.push_back(s.P2);
        first = FP2[best];
      } else if (FP2[best] == first) {
        FFront.push_back(s.P1);
        first = FP1[best];
      } else if (FP2[best] == last) {
        FBack.push_back(s.P1);
        last = FP1[best];
      } else {
        FBack.push_back(s.P2);
        last = FP2[best];
      }
      Kill(best);
    }
    out.reserve(FFront.size() + FBack.size());
    // FFront is reversed so the points run from the far front end, through the first segment, to
    // the far back end.
    out.assign(FFront.rbegin(), FFront.rend());
    out.insert(out.end(), FBack.begin(), FBack.end());
  }

  // The segments not chained, in ascending order.
  std::vector<int> Remaining() const {
    std::vector<int> r;
    for (size_t s = 0; s < FAlive.size(); ++s)
      if (FAlive[s]) r.push_back(static_cast<int>(s));
    return r;
  }

private:
  // FLeft counts the alive segments; a segment is killed when it joins a piece.
  void Kill(int s) {
    FAlive[s] = 0;
    --FLeft;
  }

  // Cursors move only past dead entries, and those stay dead, so each list entry is skipped at
  // most once per direction over a whole chaining.
  void Consider(int& best, bool ascending, const std::vector<int>& list, std::vector<int>& lo, std::vector<int>& hi,
                int point) {
    if (ascending) {
      int& l = lo[point];
      while (l < hi[point] && !FAlive[list[l]]) ++l;
      if (l < hi[point] && (best < 0 || list[l] < best)) best = list[l];
    } else {
      int& h = hi[point];
      while (h > lo[point] && !FAlive[list[h - 1]]) --h;
      if (h > lo[point] && (best < 0 || list[h - 1] > best)) best = list[h - 1];
    }
  }

  // FP1 and FP2 hold each segment's start and end point id.
  const std::vector<TContourSegment>& FSegs;
  std::vector<uint8_t> FAlive;
  std::vector<int> FP1, FP2;
  std::vector<int> FStart1, FStart2, FList1, FList2, FLo1, FHi1, FLo2, FHi2;
  std::vector<TContourPoint> FFront, FBack;
  int FLeft = 0, FAscLo = 0, FDescHi = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TContourLine

TContourLine::TContourLine() : Font(VerdanaFont(8)) {}

void TContourLine::AddSegment(double AX, double AY, double AX2, double AY2) {
  FSegments.emplace_back(AX, AY, AX2, AY2);
}

// Rebuilds the rounded pixel array from the new points, so FPoints and FPtArray stay in step.
void TContourLine::SetPoints(std::vector<TContourPoint> APoints) {
  FPoints = std::move(APoints);
  MakePtArray();
}

void TContourLine::MakePtArray() {
  FPtArray.resize(FPoints.size());
  for (size_t i = 0; i < FPoints.size(); ++i) FPtArray[i] = QPoint(RoundCoord(FPoints[i].X), RoundCoord(FPoints[i].Y));
}

// Chains this line's segments. The first piece becomes this line's points, and the segments it did
// not use move to the returned line, which is null when none remain; this line's segment list ends
// up empty either way.
std::unique_ptr<TContourLine> TContourLine::MakePolyline() {
  std::unique_ptr<TContourLine> result = std::make_unique<TContourLine>();
  FPoints.clear();
  if (!FSegments.empty()) {
    TChainer chainer(FSegments);
    chainer.Piece(true, FPoints);
    // The segments left over go to the new line in reverse list order.
    const std::vector<int> rest = chainer.Remaining();
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) result->FSegments.push_back(FSegments[*it]);
    FSegments.clear();
  }
  MakePtArray();
  if (result->FSegments.empty()) return nullptr;
  return result;
}

// ---------------------------------------------------------------------------
// TContourMap

TContourMap::TContourMap() : Y(100, 0.0), X(100, 0.0), Z(6, 0.0) {}

// Codes per triangle: 0 means no segment, 1–3 an edge lying on the level, 4–6 a segment from a
// vertex to the crossing on the opposite edge, and 7–9 a segment between two edge crossings.
// Example: corner m above, with the centre and corner m+1 below, gives index 2·9 + 0·3 + 0 = 18
// and code 9, the segment between the crossings on edges m+1–m and m–centre.
const TCastArray& TContourMap::CaseTable() {
  // Index (sign of Km + 1) * 9 + (sign of K0 + 1) * 3 + (sign of Km+1 + 1).
  static const TCastArray table = {0, 0, 8, 0, 2, 5, 7, 6, 9, 0, 3, 4, 1, 3, 1, 4, 3, 0, 9, 6, 7, 5, 2, 0, 8, 0, 0};
  return table;
}

// Data rows must equal the Y count and columns the X count. With Report, a mismatch is shown to
// the user as an error message.
bool TContourMap::GridMatches(bool Report) const {
  const bool ok = Data.Rows() == static_cast<int>(Y.size()) && Data.Cols() == static_cast<int>(X.size());
  if (!ok && Report)
    Prompts().MessageDlg(
        InterfaceText("Das Raster passt nicht zu seinen Koordinaten: erwartet %1 × %2 Werte, vorhanden %3 × %4.",
                      "The grid does not match its coordinates: %1 × %2 values expected, %3 × %4 present.")
            .replace(QLatin1String("%1"), QString::number(Y.size()))
            .replace(QLatin1String("%2"), QString::number(X.size()))
            .replace(QLatin1String("%3"), QString::number(Data.Rows()))
            .replace(QLatin1String("%4"), QString::number(Data.Cols())),
        mtError, mbOK);
  return ok;
}

template <class F>
void TContourMap::ContourPass(F&& Emit) const {
  const int nx = static_cast<int>(X.size());
  const int ny = static_cast<int>(Y.size());
  const int nz = static_cast<int>(Z.size());
  // Fewer than two nodes per axis, no level, or a mismatched grid produces nothing.
  if (nx < 2 || ny < 2 || nz < 1 || !GridMatches(false)) return;
  const TCastArray& cas = CaseTable();
  // The quick rejection takes Z[0] and Z[nz − 1] as the lowest and highest level, so it expects Z
  // to be ascending.
  const double zLow = Z[0], zHigh = Z[nz - 1];
  double h[5], xh[5], yh[5];
  int sh[5];
  // Rows are walked from the last cell row down to row 0 and columns left to right; this is the
  // segment order the chaining sees.
  for (int j = ny - 2; j >= 0; --j) {
    const double* row0 = Data.Row(j);
    const double* row1 = Data.Row(j + 1);
    for (int i = 0; i <= nx - 2; ++i) {
      const double d1 = row0[i], d2 = row0[i + 1], d3 = row1[i + 1], d4 = row1[i];
      // A missing value leaves the cell out.
      if (std::isnan(d1) || std::isnan(d2) || std::isnan(d3) || std::isnan(d4)) continue;
      const double dmin = std::min(std::min(d1, d2), std::min(d3, d4));
      const double dmax = std::max(std::max(d1, d2), std::max(d3, d4));
      if (dmax < zLow || dmin > zHigh) continue;
      // Points 1 to 4 are the corners (i, j), (i+1, j), (i+1, j+1) and (i, j+1); point 0 is the
      // cell centre, whose value is the mean of the corners.
      xh[1] = X[i];
      yh[1] = Y[j];
      xh[2] = X[i + 1];
      yh[2] = Y[j];
      xh[3] = X[i + 1];
      yh[3] = Y[j + 1];
      xh[4] = X[i];
      yh[4] = Y[j + 1];
      xh[0] = (X[i] + X[i + 1]) / 2;
      yh[0] = (Y[j] + Y[j + 1]) / 2;
      for (int k = 0; k < nz; ++k) {
        const double z = Z[k];
        // A level is cut only when dmin < z ≤ dmax. For corners 1, 2, 3 and 4, level 1 is skipped
        // and level 4 is kept; a flat cell yields nothing.
        if (!(dmin < z && z <= dmax)) continue;
        h[1] = d1 - z;
        h[2] = d2 - z;
        h[3] = d3 - z;
        h[4] = d4 - z;
        h[0] = (h[1] + h[2] + h[3] + h[4]) / 4;
        for (int m = 0; m < 5; ++m) sh[m] = h[m] > 0 ? 1 : (h[m] < 0 ? -1 : 0);
        // These give where h crosses zero on edge p–q by linear interpolation. With h of 1 and −3
        // at x 0 and 4, x = (−3·0 − 1·4) / (−3 − 1) = 1.
        auto xs = [&](int p, int q) { return (h[q] * xh[p] - h[p] * xh[q]) / (h[q] - h[p]); };
        auto ys = [&](int p, int q) { return (h[q] * yh[p] - h[p] * yh[q]) / (h[q] - h[p]); };
        // There are four triangles, each made of corner m, the centre and the next corner, with
        // corner 4 wrapping to 1.
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
          const int c = cas[(sh[m1] + 1) * 9 + (sh[m2] + 1) * 3 + (sh[m3] + 1)];
          switch (c) {
            case 1: Emit(k, xh[m1], yh[m1], xh[m2], yh[m2]); break;
            case 2: Emit(k, xh[m2], yh[m2], xh[m3], yh[m3]); break;
            case 3: Emit(k, xh[m3], yh[m3], xh[m1], yh[m1]); break;
            case 4: Emit(k, xh[m1], yh[m1], xs(m2, m3), ys(m2, m3)); break;
            case 5: Emit(k, xh[m2], yh[m2], xs(m3, m1), ys(m3, m1)); break;
            case 6: Emit(k, xh[m3], yh[m3], xs(m1, m2), ys(m1, m2)); break;
            case 7: Emit(k, xs(m1, m2), ys(m1, m2), xs(m2, m3), ys(m2, m3)); break;
            case 8: Emit(k, xs(m2, m3), ys(m2, m3), xs(m3, m1), ys(m3, m1)); break;
            case 9: Emit(k, xs(m3, m1), ys(m3, m1), xs(m1, m2), ys(m1, m2)); break;
            default: break;
          }
        }
      }
    }
  }
}

// Returns one segment list per level index, in ContourPass order.
std::vector<std::vector<TContourSegment>> TContourMap::ContourSegments() const {
  std::vector<std::vector<TContourSegment>> out(Z.size());
  ContourPass([&](int k, double x1, double y1, double x2, double y2) { out[k].emplace_back(x1, y1, x2, y2); });
  return out;
}

// Only the grid's node counts are stored; coordinates and values are not part of this record.
void TContourMap::WriteData(BinWriter& S) {
  S.WriteInt32(static_cast<int32_t>(X.size()));
  S.WriteInt32(static_cast<int32_t>(Y.size()));
}

void TContourMap::ReadData(BinReader& S) {
  const int32_t nx = S.ReadInt32();
  const int32_t ny = S.ReadInt32();
  // The counts size the coordinate vectors; no bytes follow them, so they are
  // held to the largest grid the program makes.
  if (nx < 0 || ny < 0 || nx > MaxGridCount || ny > MaxGridCount)
    throw EStreamError(QStringLiteral("Contour grid size %1 × %2 is out of range").arg(nx).arg(ny));
  // Resizing keeps the coordinates up to the new count and fills new ones with 0.
  X.resize(static_cast<size_t>(nx));
  Y.resize(static_cast<size_t>(ny));
}

// Writes one line per grid node, row by row, with x, y and the value separated by tabs. A
// coordinate becomes metres as offset + MapScale · coordinate / 10000 before conversion to
// AUnitMap; for example, offset 100, MapScale 5000 and X 200 give 200 m. Values go from metres to
// AUnitWL.
void TContourMap::SaveToStrings(TConvType AUnitMap, TConvType AUnitWL, QStringList& TheStrings, double XOffset,
                                double YOffset, double MapScale) {
  if (!GridMatches(true)) return;
  const int nx = static_cast<int>(X.size());
  const int ny = static_cast<int>(Y.size());
  // The mask has one section for non-negative values, with a leading space, and one for negative
  // values.
  const QString mask = QStringLiteral(" 0.######;-0.#######");
  const QString tab = QStringLiteral("\t");
  TheStrings.reserve(TheStrings.size() + qsizetype(nx) * ny);
  for (int j = 0; j < ny; ++j) {
    const QString y = FormatFloat(mask, Convert(YOffset + MapScale * Y[j] / 10000, ctMeter, AUnitMap));
    for (int i = 0; i < nx; ++i) {
      const double x = Convert(XOffset + MapScale * X[i] / 10000, ctMeter, AUnitMap);
      const double v = Convert(Data(j, i), ctMeter, AUnitWL);
      TheStrings.append(FormatFloat(mask, x) + tab + y + tab + FormatFloat(mask, v));
    }
  }
}

// The lines are encoded by StringToCp1252, given CRLF ends and handed to SafeWriteFile as one
// block. A mismatched grid is reported and nothing is written.
void TContourMap::SaveToFile(TConvType AUnitMap, TConvType AUnitWL, const QString& AFilename, double XOffset,
                             double YOffset, double MapScale) {
  if (!GridMatches(true)) return;
  QStringList lines;
  SaveToStrings(AUnitMap, AUnitWL, lines, XOffset, YOffset, MapScale);
  QByteArray bytes;
  for (const QString& l : lines) {
    bytes += StringToCp1252(l);
    bytes += "\r\n";
  }
  SafeWriteFile(AFilename, bytes);
}

// ---------------------------------------------------------------------------
// TVomkContourMap

TVomkContourMap::TVomkContourMap() : LineLabelFont(VerdanaFont(12)) {}

TVomkContourMap::~TVomkContourMap() = default;

// Stores the factor and applies it to the lines present now.
void TVomkContourMap::SetLabelFactor(double Value) {
  FLabelFactor = Value;
  for (auto& l : FTheLines) l->LabelFactor = Value;
}

void TVomkContourMap::BuildContours() {
  EnterEngine();
  // Lines of an earlier build are dropped. Each level gets its line at its index in Z, even when
  // that line stays empty.
  FTheLines.clear();
  const int nz = static_cast<int>(Z.size());
  FTheLines.reserve(static_cast<size_t>(nz));
  for (int k = 0; k < nz; ++k) {
    FTheLines.push_back(std::make_unique<TContourLine>());
    FTheLines.back()->ZLevel = Z[k];
  }
  // A grid without values has nothing to contour; one whose values do not
  // match its coordinates is reported.
  if (!Data.IsEmpty() && !GridMatches(true)) return;
  ContourPass([&](int k, double x1, double y1, double x2, double y2) {
    FTheLines[static_cast<size_t>(k)]->FSegments.emplace_back(x1, y1, x2, y2);
  });
  // Chaining: the first piece of a level stays in its line, the further
  // pieces follow after all levels in the order they were made. The pieces
  // after the first come from the segments left over, whose list order turns
  // round with every piece.
  std::vector<std::unique_ptr<TContourLine>> kept;
  std::vector<TContourPoint> pts;
  for (int k = 0; k < nz; ++k) {
    TContourLine* line = FTheLines[static_cast<size_t>(k)].get();
    if (line->FSegments.empty()) {
      line->SetPoints({});
      continue;
    }
    TChainer chainer(line->FSegments);
    // Pieces alternate between ascending and descending scans of the level's segments.
    bool ascending = true;
    chainer.Piece(ascending, pts);
    line->SetPoints(pts);
    while (chainer.Left() > 0) {
      ascending = !ascending;
      auto piece = std::make_unique<TContourLine>();
      piece->ZLevel = line->ZLevel;
      chainer.Piece(ascending, pts);
      piece->SetPoints(pts);
      kept.push_back(std::move(piece));
    }
    // The points now carry the line, so the memory of the segments is released.
    line->FSegments.clear();
    line->FSegments.shrink_to_fit();
  }
  // Extra pieces follow all level lines, grouped by level in Z order.
  for (auto& l : kept) FTheLines.push_back(std::move(l));
}

// The plain map ignores the picture and only rebuilds its lines.
void TVomkContourMap::PrepareMap(const QImage*, const QRect&) { BuildContours(); }

// The field order must match ReadData exactly; the grid counts come last.
void TVomkContourMap::WriteData(BinWriter& S) {
  S.WriteBool(ShowContours);
  S.WriteInt32(LineColor);
  S.WriteInt32(LineWidth);
  S.WriteBool(LineLabels);
  S.WriteInt32(LineLabelDist);
  WriteStreamString(S, LineLabelFormat);
  LineLabelFont.Store(S);
  S.WriteBool(ZAutoMin);
  S.WriteBool(ZAutoMax);
  S.WriteBool(ZAutoDist);
  S.WriteDouble(ZMin);
  S.WriteDouble(ZMax);
  S.WriteDouble(ZDist);
  S.WriteBool(AxisLabels);
  S.WriteBool(LineLabelDeleteBackground);
  TContourMap::WriteData(S);
}

// Reads the fields in WriteData's order; the lines are not rebuilt here.
void TVomkContourMap::ReadData(BinReader& S) {
  ShowContours = S.ReadBool();
  LineColor = S.ReadInt32();
  LineWidth = S.ReadInt32();
  LineLabels = S.ReadBool();
  LineLabelDist = S.ReadInt32();
  ReadStreamString(S, LineLabelFormat);
  LineLabelFont.Load(S);
  ZAutoMin = S.ReadBool();
  ZAutoMax = S.ReadBool();
  ZAutoDist = S.ReadBool();
  ZMin = S.ReadDouble();
  ZMax = S.ReadDouble();
  ZDist = S.ReadDouble();
  AxisLabels = S.ReadBool();
  LineLabelDeleteBackground = S.ReadBool();
  TContourMap::ReadData(S);
}

