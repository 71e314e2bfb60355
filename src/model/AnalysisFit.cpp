#include "model/AnalysisFit.h"

#include "model/AnalysisObj.h"
#include "model/CylinderTable.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/Settings.h"
#include "model/WellObj.h"
#include "platform/core/Errors.h"
#include "platform/core/Parallel.h"
#include "platform/core/StringTable.h"
#include "platform/core/VectorState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>

namespace {

// ---- Evaluation cost, to decide whether threads pay off ----

// Rough cost of one model kernel and of one superposition term, in ns, and the
// work per call below which the evaluation stays in the calling thread (waking
// the pool costs some tens of microseconds).
// A cylinder kernel comes from the table of its integral (the rare lag whose
// integral is not tabulated costs about 1.5 µs).
constexpr double LineKernelNs = 15;
constexpr double CylinderKernelNs = 40;
constexpr double PairNs = 2;
// A real transform of length n, forward and back, about this many ns per
// n·log2(n).
constexpr double FftNs = 2;
// Longest transform of a convolution (its buffers take some 24 bytes per
// point).
constexpr size_t MaxConvolutionSize = size_t(1) << 22;

double FftCostNs(size_t n) { return FftNs * static_cast<double>(n) * std::log2(static_cast<double>(n)); }

// Division rounding towards −∞.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }
constexpr double ParallelFromNs = 200000;

double KernelNs(TCalcMethod m) { return m == cmZylinder ? CylinderKernelNs : LineKernelNs; }

// Chunk sizes: cylinder kernels vary in cost with the lag (the few that are
// integrated exactly cost far more), so they go out in smaller chunks.
size_t KernelGrain(TCalcMethod m) { return m == cmZylinder ? 128 : 1024; }
constexpr size_t RowGrain = 16;

// Times beyond this many milliseconds cannot be keyed (and are no test times).
constexpr double MaxKeyMs = 4e15;

bool ToKey(double seconds, int64_t& key) {
  const double ms = seconds * 1000.0;
  if (!(std::fabs(ms) <= MaxKeyMs)) return false;
  key = std::llround(ms);
  return true;
}

// Index of key in the ascending array a (which holds it), searched from the
// hint p outwards: with the lags of one row walked in step order the next key
// is almost always a few places below p.
inline size_t Seek(const int64_t* a, size_t n, size_t p, int64_t key) {
  if (a[p] == key) return p;
  size_t lo, hi;  // key lies in a[lo, hi)
  if (a[p] > key) {
    // Short moves by a linear walk; the first entry not above key is key.
    const size_t stop = p > 8 ? p - 8 : 0;
    while (p > stop) {
      --p;
      if (a[p] <= key) return p;
    }
    size_t step = 1;
    hi = p;
    while (step <= hi && a[hi - step] > key) {
      hi -= step;
      step *= 2;
    }
    lo = step <= hi ? hi - step : 0;
  } else {
    size_t step = 1;
    lo = p + 1;
    while (lo + step - 1 < n && a[lo + step - 1] < key) {
      lo += step;
      step *= 2;
    }
    hi = std::min(n, lo + step);
  }
  return static_cast<size_t>(std::lower_bound(a + lo, a + hi, key) - a);
}

// An open-addressing set of 64-bit keys, for collecting the distinct lags.
class TKeySet {
public:
  TKeySet() { FSlots.assign(1024, Empty); }
  void Insert(int64_t key) {
    size_t mask = FSlots.size() - 1;
    for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
      if (FSlots[at] == key) return;
      if (FSlots[at] == Empty) {
        FSlots[at] = key;
        if (++FCount * 2 > FSlots.size()) Grow();
        return;
      }
    }
  }
  size_t Count() const { return FCount; }
  void AppendTo(std::vector<int64_t>& out) const {
    for (int64_t k : FSlots)
      if (k != Empty) out.push_back(k);
  }

private:
  static constexpr int64_t Empty = std::numeric_limits<int64_t>::min();
  static size_t Hash(int64_t key) {
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 20);
  }
  void Grow() {
    std::vector<int64_t> old;
    old.swap(FSlots);
    FSlots.assign(old.size() * 2, Empty);
    FCount = 0;
    for (int64_t k : old)
      if (k != Empty) Insert(k);
  }
  std::vector<int64_t> FSlots;
  size_t FCount = 0;
};

// ---- The objectives' objects ----

const TVec& VectorAt(std::span<const std::any> o, size_t i) {
  const TVec* v = i < o.size() ? std::any_cast<TVec>(&o[i]) : nullptr;
  if (!v) throw EInvalidArgument(QStringLiteral("Fit objective: entry %1 is not a vector").arg(i));
  return *v;
}

TCalcMethod MethodAt(std::span<const std::any> o) {
  if (o.size() > 2) {
    if (const auto* m = std::any_cast<TCalcMethod>(&o[2])) return *m;
    if (const auto* m = std::any_cast<int>(&o[2])) return *m == cmZylinder ? cmZylinder : cmLineSource;
  }
  throw EInvalidArgument(QStringLiteral("Fit objective: entry 2 is not a calculation method"));
}

const TMtx* StepsAt(std::span<const std::any> o) { return o.size() > 3 ? std::any_cast<TMtx>(&o[3]) : nullptr; }

TFitEvaluator* EvaluatorIn(std::span<const std::any> o) {
  for (size_t i = 3; i < o.size(); ++i)
    if (auto* const* e = std::any_cast<TFitEvaluator*>(&o[i])) return *e;
  return nullptr;
}

double Constant(std::span<const double> c, size_t i) {
  if (i >= c.size()) throw EInvalidArgument(QStringLiteral("Fit objective: too few constants"));
  return c[i];
}

double Parameter(const TVec& p, size_t i) {
  if (i >= p.size()) throw EInvalidArgument(QStringLiteral("Fit objective: too few parameters"));
  return p[i];
}

// Σ (m_i − d_i)² with the objects' evaluator, or a serial one made for the call.
double SumOfSquares(std::span<const std::any> o, double q, double rhoC, double RB, double lambda, double r,
                    double H) {
  if (TFitEvaluator* e = EvaluatorIn(o)) return e->SumOfSquares(q, rhoC, RB, lambda, r, H);
  TFitEvaluator e(VectorAt(o, 0), VectorAt(o, 1), MethodAt(o), StepsAt(o), 1);
  return e.SumOfSquares(q, rhoC, RB, lambda, r, H);
}

}  // namespace

// ---- TFitEvaluator ----

TFitEvaluator::TFitEvaluator(std::span<const double> Times, std::span<const double> DeltaT, TCalcMethod Method,
                             const TMtx* Steps, int threads, const std::atomic<bool>* Cancel)
    : FMethod(Method),
      FTimes(Times.begin(), Times.end()),
      FDeltaT(DeltaT.begin(), DeltaT.end()),
      FThreadsWanted(threads),
      FCancel(Cancel) {
  EnterEngine();
  if (FDeltaT.size() != FTimes.size())
    throw EInvalidArgument(QStringLiteral("Fit: times and temperature differences differ in length"));
  FModel.assign(FTimes.size(), 0.0);
  if (!Steps) FLogTimes = LogsOf(FTimes);
  double workNs = static_cast<double>(FTimes.size()) * KernelNs(FMethod);
  if (Steps) {
    FStepped = true;
    BuildLagTable(*Steps);
    // The transform of a convolution runs in the calling thread; only the
    // kernels are shared out.
    workNs = static_cast<double>(KernelCount()) * KernelNs(FMethod) +
             (FConvolved ? 0.0 : static_cast<double>(FPairs) * PairNs);
  }
  if (workNs < ParallelFromNs || FThreadsWanted == 1)
    FPool.reset();
  else if (!FPool)
    FPool = std::make_unique<TWorkerPool>(FThreadsWanted);
}

TFitEvaluator::~TFitEvaluator() = default;

int TFitEvaluator::Threads() const { return FPool ? FPool->Threads() : 1; }

size_t TFitEvaluator::KernelCount() const {
  if (!FStepped) return FTimes.size();
  if (FDirect) return FTimes.size() + FPairs;
  if (FConvolved) return FNeededLags.size() + FOwnTimes.size();
  return FLags.size() + FOwnTimes.size();
}

void TFitEvaluator::BuildLagTable(const TMtx& Steps) {
  const size_t rows = FTimes.size();
  const int m = Steps.Rows();
  if (m < 1 || Steps.Cols() < 2) {
    FInvalid = true;
    return;
  }
  // Step times as keys; a change of rate at step j starts at its time t_j.
  std::vector<int64_t> stepKeys(m);
  for (int j = 0; j < m; ++j) {
    if (!ToKey(Steps(j, 0), stepKeys[j])) {
      FInvalid = true;
      return;
    }
  }
  FRowKeys.resize(rows);
  for (size_t i = 0; i < rows; ++i) {
    if (!ToKey(FTimes[i], FRowKeys[i])) {
      FInvalid = true;
      return;
    }
  }
  const TResponseModel rateModel(FMethod, 1, 0, 1, 1, 1);
  FFirstRate = rateModel.RateFactor(Steps(0, 1));
  // The changes of rate in step order; zero changes add nothing and are left
  // out. changesBefore[k]: changes among the first k steps.
  std::vector<uint32_t> changesBefore(m, 0);
  for (int j = 0; j + 1 < m; ++j) {
    const double dq = Steps(j + 1, 1) - Steps(j, 1);
    changesBefore[j + 1] = changesBefore[j];
    if (dq != 0) {
      FChangeKeys.push_back(stepKeys[j]);
      FChangeRates.push_back(rateModel.RateFactor(dq));
      ++changesBefore[j + 1];
    }
  }
  // A row at time T passes the leading steps with t_j < T (counting stops at
  // the first step that is not below T) except the last, whose rate holds on.
  // With the running maximum of the step times, the first step not below T is
  // the first at which that maximum reaches T.
  std::vector<int64_t> runningMax(m);
  for (int j = 0; j < m; ++j) runningMax[j] = j == 0 ? stepKeys[0] : std::max(runningMax[j - 1], stepKeys[j]);
  FRowChanges.resize(rows);
  for (size_t i = 0; i < rows; ++i) {
    const int passed = static_cast<int>(std::lower_bound(runningMax.begin(), runningMax.end(), FRowKeys[i]) -
                                        runningMax.begin());
    FRowChanges[i] = changesBefore[std::min(passed, m - 1)];
    FPairs += FRowChanges[i];
  }

  // A row's own time is looked up in the table only when it is exactly the
  // table's value of its key; otherwise it is evaluated at its exact time.
  FRowOwn.assign(rows, OwnInTable);
  for (size_t i = 0; i < rows; ++i) {
    if (static_cast<double>(FRowKeys[i]) / 1000.0 == FTimes[i]) continue;
    FRowOwn[i] = static_cast<uint32_t>(FOwnTimes.size());
    FOwnTimes.push_back(FTimes[i]);
  }

  if (!IsCancelled() && BuildConvolution(stepKeys)) return;
  const double buildNs = static_cast<double>(FPairs) * 4;
  if (buildNs >= ParallelFromNs && FThreadsWanted != 1) FPool = std::make_unique<TWorkerPool>(FThreadsWanted);
  FDirect = !LagTablePays() || !CollectLags();
  if (IsCancelled()) {
    FCancelled = true;
    FInvalid = true;
  }
  if (FDirect || FInvalid) {
    // No table: the pairs are evaluated where they are needed.
    FLagKeys = {};
    FLags = TVec();
    FOwnTimes = TVec();
    FRowOwn = {};
    return;
  }
  FLags.resize(FLagKeys.size());
  for (size_t k = 0; k < FLagKeys.size(); ++k) FLags[k] = static_cast<double>(FLagKeys[k]) / 1000.0;
  FKernel.assign(FLags.size(), 0.0);
  FOwnKernel.assign(FOwnTimes.size(), 0.0);
  FLogLags = LogsOf(FLags);
  FLogOwnTimes = LogsOf(FOwnTimes);
  // Each row's search for its lags starts where its own time would stand.
  const size_t nKeys = FLagKeys.size();
  FRowFirst.resize(rows);
  for (size_t i = 0; i < rows; ++i) {
    const size_t p = static_cast<size_t>(std::lower_bound(FLagKeys.begin(), FLagKeys.end(), FRowKeys[i]) -
                                         FLagKeys.begin());
    FRowFirst[i] = static_cast<uint32_t>(nKeys == 0 ? 0 : std::min(p, nKeys - 1));
  }
}

bool TFitEvaluator::LagTablePays() const {
  const size_t rows = FTimes.size();
  // A table of a few pairs per row is always affordable.
  if (FPairs <= 16 * rows + 4096) return true;
  // Distinct lags among the pairs of rows spread over the series: on a common
  // grid few, with jittered times nearly all.
  constexpr size_t SampleRows = 48;
  TKeySet set;
  size_t pairs = 0;
  for (size_t s = 0; s < SampleRows; ++s) {
    const size_t i = rows - 1 - s * (rows - 1) / SampleRows;
    const int64_t t = FRowKeys[i];
    for (uint32_t j = 0; j < FRowChanges[i]; ++j) set.Insert(t - FChangeKeys[j]);
    pairs += FRowChanges[i];
    if (IsCancelled()) return false;
  }
  if (pairs == 0) return true;
  const double share = static_cast<double>(set.Count()) / static_cast<double>(pairs);
  // The table holds each distinct lag three times over (key, time, kernel);
  // while it is collected the lags of each chunk of rows are kept once more.
  const double expectedBytes = share * static_cast<double>(FPairs) * 4 * sizeof(double);
  return share < 0.8 && expectedBytes < static_cast<double>(LagTableMemoryCap);
}

bool TFitEvaluator::CollectLags() {
  const size_t rows = FTimes.size();
  // The distinct lags: the own times that the table serves and each row's
  // time minus each change's time. Collected per chunk of rows on all cores,
  // then merged; stopped when they pass the memory cap or on cancel.
  const size_t chunk = 64;
  const size_t chunks = (rows + chunk - 1) / chunk;
  const size_t maxKeys = LagTableMemoryCap / (4 * sizeof(double));
  std::vector<std::vector<int64_t>> found(chunks);
  std::atomic<size_t> collected{0};
  std::atomic<bool> stop{false};
  auto collect = [&](size_t b, size_t e) {
    for (size_t c = b; c < e; ++c) {
      if (stop.load(std::memory_order_relaxed)) return;
      if (IsCancelled()) {
        stop = true;
        return;
      }
      TKeySet set;
      const size_t end = std::min(rows, (c + 1) * chunk);
      for (size_t i = c * chunk; i < end; ++i) {
        const int64_t t = FRowKeys[i];
        if (FRowOwn[i] == OwnInTable) set.Insert(t);
        for (uint32_t j = 0; j < FRowChanges[i]; ++j) set.Insert(t - FChangeKeys[j]);
      }
      set.AppendTo(found[c]);
      if (collected.fetch_add(found[c].size()) + found[c].size() > maxKeys) {
        stop = true;
        return;
      }
    }
  };
  const double buildNs = static_cast<double>(FPairs) * 4;
  if (FPool && buildNs >= ParallelFromNs)
    FPool->For(chunks, 1, collect);
  else
    collect(0, chunks);
  if (stop) return false;
  for (auto& f : found) {
    FLagKeys.insert(FLagKeys.end(), f.begin(), f.end());
    f = {};
  }
  std::sort(FLagKeys.begin(), FLagKeys.end());
  FLagKeys.erase(std::unique(FLagKeys.begin(), FLagKeys.end()), FLagKeys.end());
  return true;
}

namespace {

// Classes of times off the grid's interval that a convolution takes on, and
// the bytes its buffers may take.
constexpr size_t MaxGridClasses = 8;
constexpr size_t ConvolutionMemoryCap = size_t(256) << 20;

int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// The interval of a common grid of the times: the greatest common divisor of
// the intervals between consecutive times that recur (a logger's interval,
// and multiples of it), leaving out an odd interval that does not recur (a
// logger that once took a second longer); the times after it lie on the grid
// with another remainder. Without any recurring interval, the divisor of all
// of them.
int64_t GridStep(std::vector<int64_t> rowKeys, const std::vector<int64_t>& changeKeys) {
  std::vector<int64_t> intervals;
  intervals.reserve(rowKeys.size() + changeKeys.size());
  auto add = [&](const std::vector<int64_t>& keys) {
    for (size_t i = 1; i < keys.size(); ++i)
      if (keys[i] != keys[i - 1]) intervals.push_back(keys[i] - keys[i - 1]);
  };
  std::sort(rowKeys.begin(), rowKeys.end());
  add(rowKeys);
  add(changeKeys);
  if (intervals.empty()) return 1;
  int64_t all = 0;
  for (int64_t d : intervals) all = std::gcd(all, d);
  std::sort(intervals.begin(), intervals.end());
  const size_t recurring = std::max<size_t>(2, intervals.size() / 100);
  int64_t g = 0;
  for (size_t i = 0; i < intervals.size();) {
    size_t j = i + 1;
    while (j < intervals.size() && intervals[j] == intervals[i]) ++j;
    if (j - i >= recurring) g = std::gcd(g, intervals[i]);
    i = j;
  }
  return g > 0 ? g : all;
}

// The remainders of the keys past base on a grid of interval g, ascending;
// false when there are more than MaxGridClasses.
bool GridClasses(const std::vector<int64_t>& keys, int64_t base, int64_t g, std::vector<int64_t>& classes) {
  classes.clear();
  for (int64_t k : keys) {
    const int64_t c = FloorMod(k - base, g);
    if (!classes.empty() && classes.back() == c) continue;
    if (std::find(classes.begin(), classes.end(), c) != classes.end()) continue;
    if (classes.size() == MaxGridClasses) return false;
    classes.push_back(c);
  }
  std::sort(classes.begin(), classes.end());
  return true;
}

// For each key the index of its remainder among the classes.
std::vector<uint8_t> ClassesOf(const std::vector<int64_t>& keys, int64_t base, int64_t g,
                               const std::vector<int64_t>& classes) {
  std::vector<uint8_t> of(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    of[i] = static_cast<uint8_t>(std::lower_bound(classes.begin(), classes.end(), FloorMod(keys[i] - base, g)) -
                                 classes.begin());
  return of;
}

}  // namespace

std::pair<int64_t, int64_t> TFitEvaluator::PairPlaces(const TConvPair& p, const TConvGrid& grid, size_t size) {
  const int64_t from = std::max<int64_t>(0, static_cast<int64_t>(grid.Skip) - p.Shift);
  const int64_t to = std::min<int64_t>(static_cast<int64_t>(size), static_cast<int64_t>(grid.Skip + grid.Count) - p.Shift);
  return {from, to};
}

size_t TFitEvaluator::ConvolutionSize() const {
  size_t size = 0;
  for (const auto& f : FFfts) size = std::max(size, f->Size());
  return size;
}

bool TFitEvaluator::BuildConvolution(const std::vector<int64_t>& StepKeys) {
  const size_t rows = FTimes.size();
  const size_t changes = FChangeKeys.size();
  if (rows == 0 || changes == 0 || FPairs == 0) return false;
  // The rows count the leading steps below their time; that is the set of
  // changes before their time only when the steps are in order.
  if (!std::is_sorted(StepKeys.begin(), StepKeys.end())) return false;
  // The grid: rows at R0 + ρ + a·g, changes at S0 + σ + b·g, with the
  // remainders ρ and σ from a few classes (one each when every time is on the
  // grid). The lags of a row of class ρ after a change of class σ are
  // δ + n·g with δ = R0 − S0 + ρ − σ and n = a − b: one grid of lags for each
  // offset δ, and for each class of rows a sum of convolutions, one for each
  // class of changes, formed by FFT as one.
  const int64_t r0 = *std::min_element(FRowKeys.begin(), FRowKeys.end());
  const int64_t s0 = FChangeKeys.front();
  const int64_t g = GridStep(FRowKeys, FChangeKeys);
  std::vector<int64_t> rowClasses, changeClasses;
  if (!GridClasses(FRowKeys, r0, g, rowClasses) || !GridClasses(FChangeKeys, s0, g, changeClasses)) return false;
  const size_t nRowClasses = rowClasses.size(), nChangeClasses = changeClasses.size();
  // A pair of classes whose changes all come at or after its last row adds
  // nothing (the logger's interval changed once: the rows before the change
  // and the changes after it).
  std::vector<uint8_t> rowClass = ClassesOf(FRowKeys, r0, g, rowClasses);
  const std::vector<uint8_t> changeClass = ClassesOf(FChangeKeys, s0, g, changeClasses);
  std::vector<int64_t> lastRow(nRowClasses, std::numeric_limits<int64_t>::min());
  std::vector<int64_t> firstChange(nChangeClasses, std::numeric_limits<int64_t>::max());
  for (size_t i = 0; i < rows; ++i) lastRow[rowClass[i]] = std::max(lastRow[rowClass[i]], FRowKeys[i]);
  for (size_t j = 0; j < changes; ++j)
    firstChange[changeClass[j]] = std::min(firstChange[changeClass[j]], FChangeKeys[j]);
  auto pairCounts = [&](size_t rho, size_t sigma) { return lastRow[rho] > firstChange[sigma]; };
  std::vector<int64_t> offsets;
  for (size_t rho = 0; rho < nRowClasses; ++rho)
    for (size_t sigma = 0; sigma < nChangeClasses; ++sigma)
      if (pairCounts(rho, sigma)) offsets.push_back(r0 - s0 + rowClasses[rho] - changeClasses[sigma]);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  const size_t nGrids = offsets.size();
  auto gridOf = [&](int64_t delta) {
    return static_cast<uint32_t>(std::lower_bound(offsets.begin(), offsets.end(), delta) - offsets.begin());
  };

  // n0: the first n of each grid whose lag is above 0; the convolution's place
  // k stands for n = k + nMin.
  int64_t maxA = 0;
  for (int64_t k : FRowKeys) maxA = std::max(maxA, FloorDiv(k - r0, g));
  std::vector<int64_t> n0(nGrids);
  for (size_t d = 0; d < nGrids; ++d) n0[d] = FloorDiv(-offsets[d], g) + 1;
  const int64_t nMin = *std::min_element(n0.begin(), n0.end());
  const int64_t lags = maxA - nMin + 1;  // places 0 ... lags − 1 are ever asked for
  if (lags <= 0 || static_cast<uint64_t>(lags) > MaxConvolutionSize / 2) return false;
  // A grid much finer than the data (timestamps with the odd second more or
  // less give a grid of 1 s) would need the kernel at every lag of it, far
  // more than the distinct lags of the table.
  if (static_cast<uint64_t>(lags) > 2 * (rows + changes) + 64) return false;
  // Changes at places beyond the last lag count for no row.
  const int64_t lastChange = std::min<int64_t>((FChangeKeys.back() - s0) / g, lags - 1);
  const size_t size = TRealFft::SizeFor(static_cast<size_t>(lags + lastChange));
  if (size > MaxConvolutionSize) return false;
  const size_t buffers = nGrids + nRowClasses;
  if (static_cast<double>(buffers) * static_cast<double>(size) * 3 * sizeof(double) >
      static_cast<double>(ConvolutionMemoryCap))
    return false;

  // The lags of each grid: n0 ... maxA, and on past them for rows whose own
  // time is a lag of the grid (up to as many again as there are rows).
  std::vector<int64_t> count(nGrids), length(nGrids);
  for (size_t d = 0; d < nGrids; ++d) length[d] = count[d] = std::max<int64_t>(0, maxA - n0[d] + 1);
  struct TOwnPlace {
    uint32_t Grid = NoGrid;
    int64_t Place = 0;
  };
  std::vector<TOwnPlace> ownPlace(rows);
  size_t ownOnGrid = 0;
  for (size_t i = 0; i < rows; ++i) {
    if (FRowOwn[i] != OwnInTable) continue;
    for (size_t d = 0; d < nGrids; ++d) {
      const int64_t off = FRowKeys[i] - offsets[d];
      if (FloorMod(off, g) != 0) continue;
      const int64_t k = FloorDiv(off, g) - n0[d];
      if (k < 0 || k >= count[d] + static_cast<int64_t>(rows)) continue;
      ownPlace[i] = {static_cast<uint32_t>(d), k};
      length[d] = std::max(length[d], k + 1);
      ++ownOnGrid;
      break;
    }
  }
  const size_t ownOff = rows - ownOnGrid;
  const size_t gridLength = static_cast<size_t>(std::accumulate(length.begin(), length.end(), int64_t(0)));

  // Cost per call against the lag table's (which holds at most one lag per
  // place of each grid, and adds a term per pair).
  const double kNs = KernelNs(FMethod);
  const double convNs = static_cast<double>(gridLength + ownOff) * kNs +
                        static_cast<double>(buffers) * FftCostNs(size) / 2;
  const double tableNs = static_cast<double>(std::min<size_t>(FPairs, static_cast<size_t>(lags) * nGrids) + rows) * kNs +
                         static_cast<double>(FPairs) * PairNs;
  if (convNs >= tableNs) return false;

  FConvolved = true;
  FGrids.resize(nGrids);
  size_t first = 0;
  for (size_t d = 0; d < nGrids; ++d) {
    FGrids[d] = {static_cast<size_t>(n0[d] - nMin), first, static_cast<size_t>(count[d])};
    first += static_cast<size_t>(length[d]);
  }
  FGridLags.resize(gridLength);
  for (size_t d = 0; d < nGrids; ++d)
    for (int64_t k = 0; k < length[d]; ++k)
      FGridLags[FGrids[d].First + k] = static_cast<double>(offsets[d] + (k + n0[d]) * g) / 1000.0;
  FGridKernel.assign(FGridLags.size(), 0.0);
  // The kernel's middle value taken out of every transform: the middle of the
  // longest grid.
  const auto longest = std::max_element(count.begin(), count.end()) - count.begin();
  FMeanAt = FGrids[longest].First + FGrids[longest].Count / 2;
  // Rows whose own time is no lag of a grid are evaluated at that time.
  FOwnTimes = TVec();
  FRowOwnGrid.assign(rows, NoGrid);
  for (size_t i = 0; i < rows; ++i) {
    if (ownPlace[i].Grid != NoGrid) {
      FRowOwnGrid[i] = static_cast<uint32_t>(FGrids[ownPlace[i].Grid].First + ownPlace[i].Place);
      continue;
    }
    FRowOwn[i] = static_cast<uint32_t>(FOwnTimes.size());
    FOwnTimes.push_back(FTimes[i]);
  }
  FOwnKernel.assign(FOwnTimes.size(), 0.0);
  FLogOwnTimes = LogsOf(FOwnTimes);

  // Each class of rows needs the sums only at its own places K0 ... K1, and
  // each class of changes reaches them only from its places B0 ... B1 (those
  // after K1 count for none of its rows): a cyclic convolution of length
  // L >= S + P, with P = K1 - K0 + 1 and S + 1 the longest window of changes,
  // holds them without wrapping round. A class of rows thus takes a transform
  // as long as its own span and its changes' need, rather than the whole
  // record's twice over. The place k of a row of class ρ stands at
  // k - K0 + S in its class's buffer; the changes of class σ go in from place 0
  // on, and the kernel of the pair's grid at place m' is the grid's kernel at
  // place m' + Shift, Shift = K0 - S - B0.
  std::vector<int64_t> b0(nChangeClasses, std::numeric_limits<int64_t>::max()), b1(nChangeClasses, -1);
  for (size_t j = 0; j < changes; ++j) {
    const int64_t b = FloorDiv(FChangeKeys[j] - s0, g);
    if (b >= lags) continue;
    b0[changeClass[j]] = std::min(b0[changeClass[j]], b);
    b1[changeClass[j]] = std::max(b1[changeClass[j]], b);
  }
  std::vector<int64_t> k0(nRowClasses, std::numeric_limits<int64_t>::max()), k1(nRowClasses, -1);
  FRowGrid.assign(rows, NoGrid);
  std::vector<int64_t> rowPlace(rows, -1);
  for (size_t i = 0; i < rows; ++i) {
    const int64_t k = FloorDiv(FRowKeys[i] - r0, g) - nMin;
    if (k < 0 || FRowChanges[i] == 0) continue;
    rowPlace[i] = k;
    k0[rowClass[i]] = std::min(k0[rowClass[i]], k);
    k1[rowClass[i]] = std::max(k1[rowClass[i]], k);
  }
  FConvClasses.clear();
  FConvPairs.clear();
  FFfts.clear();
  size_t classOut = 0, classSpec = 0, pairBuf = 0, pairSpec = 0;
  for (size_t rho = 0; rho < nRowClasses; ++rho) {
    if (k1[rho] < 0) continue;
    TConvClass c;
    c.K0 = k0[rho];
    int64_t widest = 1;
    std::vector<TConvPair> pairs;
    for (size_t sigma = 0; sigma < nChangeClasses; ++sigma) {
      if (!pairCounts(rho, sigma) || b1[sigma] < 0) continue;
      const int64_t last = std::min(b1[sigma], k1[rho]);
      if (last < b0[sigma]) continue;
      widest = std::max(widest, last - b0[sigma] + 1);
      TConvPair p;
      p.Grid = gridOf(r0 - s0 + rowClasses[rho] - changeClasses[sigma]);
      p.ChangeClass = static_cast<uint32_t>(sigma);
      p.First = b0[sigma];
      p.Last = last;
      pairs.push_back(p);
    }
    if (pairs.empty()) continue;
    c.S = widest - 1;
    const size_t length = TRealFft::SizeFor(static_cast<size_t>(c.S + k1[rho] - k0[rho] + 1));
    auto fft = std::find_if(FFfts.begin(), FFfts.end(), [&](const auto& f) { return f->Size() == length; });
    if (fft == FFfts.end()) {
      FFfts.push_back(std::make_unique<TRealFft>(length));
      fft = FFfts.end() - 1;
    }
    c.Fft = fft->get();
    c.Out = classOut;
    c.Spec = classSpec;
    classOut += length;
    classSpec += c.Fft->Bins();
    c.FirstPair = FConvPairs.size();
    for (TConvPair& p : pairs) {
      p.Shift = c.K0 - c.S - p.First;
      p.Buf = pairBuf;
      p.Spec = pairSpec;
      pairBuf += length;
      pairSpec += c.Fft->Bins();
      p.Class = static_cast<uint32_t>(FConvClasses.size());
      FConvPairs.push_back(p);
    }
    c.Pairs = pairs.size();
    for (size_t i = 0; i < rows; ++i)
      if (rowPlace[i] >= 0 && rowClass[i] == rho)
        FRowGrid[i] = static_cast<uint32_t>(c.Out + static_cast<size_t>(rowPlace[i] - c.K0 + c.S));
    FConvClasses.push_back(c);
  }
  // The changes of each pair in its window, transformed once.
  FPairBuffers.assign(pairBuf, 0.0);
  FPairSpectra.assign(pairSpec, {});
  FChangeSpectra.assign(pairSpec, {});
  for (const TConvPair& p : FConvPairs) {
    const TRealFft& fft = *FConvClasses[p.Class].Fft;
    const std::span<double> buffer = std::span(FPairBuffers).subspan(p.Buf, fft.Size());
    for (size_t j = 0; j < changes; ++j) {
      if (changeClass[j] != p.ChangeClass) continue;
      const int64_t b = FloorDiv(FChangeKeys[j] - s0, g);
      if (b >= p.First && b <= p.Last) buffer[static_cast<size_t>(b - p.First)] += FChangeRates[j];
    }
    fft.Forward(buffer, std::span(FChangeSpectra).subspan(p.Spec, fft.Bins()));
    std::fill(buffer.begin(), buffer.end(), 0.0);
  }
  FClassBuffers.assign(classOut, 0.0);
  FClassSpectra.assign(classSpec, {});
  // The lags a call reads: those in the windows of the pairs, the rows' own
  // times on a grid and the middle value; the others are never evaluated.
  std::vector<uint8_t> needed(FGridLags.size(), 0);
  for (const TConvPair& p : FConvPairs) {
    const TConvGrid& grid = FGrids[p.Grid];
    const auto [from, to] = PairPlaces(p, grid, FConvClasses[p.Class].Fft->Size());
    for (int64_t m = from; m < to; ++m) needed[grid.First + static_cast<size_t>(m + p.Shift) - grid.Skip] = 1;
  }
  for (uint32_t at : FRowOwnGrid)
    if (at != NoGrid) needed[at] = 1;
  needed[FMeanAt] = 1;
  FNeededAt.clear();
  for (size_t k = 0; k < needed.size(); ++k)
    if (needed[k]) FNeededAt.push_back(static_cast<uint32_t>(k));
  FNeededLags.resize(FNeededAt.size());
  for (size_t n = 0; n < FNeededAt.size(); ++n) FNeededLags[n] = FGridLags[FNeededAt[n]];
  FNeededKernel.assign(FNeededLags.size(), 0.0);
  FLogNeededLags = LogsOf(FNeededLags);
  // Each row reads the sum of its class at its place, and the plain sum of
  // its changes for the kernel's middle value.
  TVec prefix(changes + 1, 0.0);
  for (size_t j = 0; j < changes; ++j) prefix[j + 1] = prefix[j] + FChangeRates[j];
  FRowChangeSum.assign(rows, 0.0);
  for (size_t i = 0; i < rows; ++i) FRowChangeSum[i] = prefix[FRowChanges[i]];
  FRowFirst = {};
  return true;
}

void TFitEvaluator::ConvolvedValues(const TResponseModel& Model) {
  Kernels(Model, FNeededLags, FNeededKernel, FLogNeededLags);
  for (size_t n = 0; n < FNeededAt.size(); ++n) FGridKernel[FNeededAt[n]] = FNeededKernel[n];
  Kernels(Model, FOwnTimes, FOwnKernel, FLogOwnTimes);
  // The kernel less a value from its middle goes into the transform: the
  // rounding of the transform scales with what it carries, and the part taken
  // out is added back as that value times the sum of the changes.
  const double mean = FGridKernel[FMeanAt];
  // The kernel of each pair's grid in its window: places outside the grid's
  // lags keep the zeros they were made with (the transform only reads its
  // input).
  auto transformKernels = [&](size_t b, size_t e) {
    for (size_t n = b; n < e; ++n) {
      const TConvPair& p = FConvPairs[n];
      const TConvClass& c = FConvClasses[p.Class];
      const TConvGrid& grid = FGrids[p.Grid];
      const size_t size = c.Fft->Size();
      double* at = FPairBuffers.data() + p.Buf;
      const double* kernel = FGridKernel.data() + grid.First;
      const auto [from, to] = PairPlaces(p, grid, size);
      for (int64_t m = from; m < to; ++m) at[m] = kernel[m + p.Shift - static_cast<int64_t>(grid.Skip)] - mean;
      c.Fft->Forward(std::span(FPairBuffers).subspan(p.Buf, size), std::span(FPairSpectra).subspan(p.Spec, c.Fft->Bins()));
    }
  };
  // For each class of rows the products of its pairs, in the order of the
  // classes of changes, back by one inverse transform.
  auto sumClasses = [&](size_t b, size_t e) {
    for (size_t n = b; n < e; ++n) {
      const TConvClass& c = FConvClasses[n];
      const size_t bins = c.Fft->Bins();
      std::complex<double>* sum = FClassSpectra.data() + c.Spec;
      for (size_t q = 0; q < c.Pairs; ++q) {
        const TConvPair& p = FConvPairs[c.FirstPair + q];
        const std::complex<double>* a = FPairSpectra.data() + p.Spec;
        const std::complex<double>* x = FChangeSpectra.data() + p.Spec;
        for (size_t k = 0; k < bins; ++k) {
          const std::complex<double> v{a[k].real() * x[k].real() - a[k].imag() * x[k].imag(),
                                       a[k].real() * x[k].imag() + a[k].imag() * x[k].real()};
          sum[k] = q == 0 ? v : sum[k] + v;
        }
      }
      c.Fft->Inverse(std::span(FClassSpectra).subspan(c.Spec, bins), std::span(FClassBuffers).subspan(c.Out, c.Fft->Size()));
    }
  };
  if (FPool && FConvPairs.size() > 1)
    FPool->For(FConvPairs.size(), 1, transformKernels);
  else
    transformKernels(0, FConvPairs.size());
  if (FPool && FConvClasses.size() > 1)
    FPool->For(FConvClasses.size(), 1, sumClasses);
  else
    sumClasses(0, FConvClasses.size());
  const size_t rows = FTimes.size();
  for (size_t i = 0; i < rows; ++i) {
    double m = FFirstRate * (FRowOwnGrid[i] != NoGrid ? FGridKernel[FRowOwnGrid[i]] : FOwnKernel[FRowOwn[i]]);
    if (FRowGrid[i] != NoGrid) m += mean * FRowChangeSum[i] + FClassBuffers[FRowGrid[i]];
    FModel[i] = m;
  }
}

const TCylinderTable* TFitEvaluator::CylinderTable(const TResponseModel& Model) {
  if (Model.Method() != cmZylinder || !std::isfinite(Model.ErfScale())) return nullptr;
  if (!FCylinderTable || FCylinderTable->ErfScale() != Model.ErfScale())
    FCylinderTable = TCylinderTable::For(Model.ErfScale());
  return FCylinderTable.get();
}

TVec TFitEvaluator::LogsOf(std::span<const double> at) const {
  if (FMethod != cmLineSource) return {};
  TVec logs(at.size());
  for (size_t i = 0; i < at.size(); ++i) logs[i] = std::log(at[i]);
  return logs;
}

void TFitEvaluator::Kernels(const TResponseModel& Model, std::span<const double> at, std::span<double> out,
                            std::span<const double> logAt) {
  const TCylinderTable* table = CylinderTable(Model);
  const bool logs = !table && Model.Method() == cmLineSource && logAt.size() == at.size();
  auto body = [&](size_t b, size_t e) {
    if (table)
      table->Kernels(Model, at.subspan(b, e - b), out.subspan(b, e - b));
    else if (logs)
      Model.LineKernels(at.subspan(b, e - b), logAt.subspan(b, e - b), out.subspan(b, e - b));
    else
      Model.Kernels(at.subspan(b, e - b), out.subspan(b, e - b));
  };
  if (FPool && static_cast<double>(at.size()) * KernelNs(FMethod) >= ParallelFromNs / 4)
    FPool->For(at.size(), KernelGrain(FMethod), body);
  else
    body(0, at.size());
}

std::span<const double> TFitEvaluator::ModelValues(double q, double rhoC, double RB, double lambda, double r,
                                                   double H) {
  const TResponseModel model(FMethod, rhoC, RB, lambda, r, H);
  const size_t rows = FTimes.size();
  if (FInvalid) {
    std::fill(FModel.begin(), FModel.end(), NaN);
    return FModel;
  }
  if (!FStepped) {
    // m_i = RateFactor(q)·Kernel(t_i), exactly as TemperatureResponse forms it.
    Kernels(model, FTimes, FModel, FLogTimes);
    const double f = model.RateFactor(q);
    for (size_t i = 0; i < rows; ++i) FModel[i] = f * FModel[i];
  } else if (FConvolved) {
    ConvolvedValues(model);
  } else if (FDirect) {
    // Every pair on its own, at the lag the table would hold.
    const TCylinderTable* table = CylinderTable(model);
    auto kernel = [&](double t) { return table ? table->Kernel(model, t) : model.Kernel(t); };
    auto body = [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i) {
        if (IsCancelled()) return;
        double m = FFirstRate * kernel(FTimes[i]);
        const int64_t t = FRowKeys[i];
        const uint32_t n = FRowChanges[i];
        for (uint32_t j = 0; j < n; ++j)
          m += FChangeRates[j] * kernel(static_cast<double>(t - FChangeKeys[j]) / 1000.0);
        FModel[i] = m;
      }
    };
    if (FPool)
      FPool->For(rows, 1, body);
    else
      body(0, rows);
    // A cancelled evaluation is not used; what it left is no value.
    if (IsCancelled()) std::fill(FModel.begin(), FModel.end(), NaN);
  } else {
    Kernels(model, FLags, FKernel, FLogLags);
    Kernels(model, FOwnTimes, FOwnKernel, FLogOwnTimes);
    const int64_t* keys = FLagKeys.data();
    const size_t nKeys = FLagKeys.size();
    const double* kernel = FKernel.data();
    const double* own = FOwnKernel.data();
    auto body = [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i) {
        size_t p = FRowFirst[i];
        double m = FFirstRate * (FRowOwn[i] == OwnInTable ? kernel[p] : own[FRowOwn[i]]);
        const int64_t t = FRowKeys[i];
        const uint32_t n = FRowChanges[i];
        for (uint32_t j = 0; j < n; ++j) {
          p = Seek(keys, nKeys, p, t - FChangeKeys[j]);
          m += FChangeRates[j] * kernel[p];
        }
        FModel[i] = m;
      }
    };
    if (FPool && static_cast<double>(FPairs) * PairNs >= ParallelFromNs / 4)
      FPool->For(rows, RowGrain, body);
    else
      body(0, rows);
  }
  return FModel;
}

double TFitEvaluator::SumOfSquares(double q, double rhoC, double RB, double lambda, double r, double H) {
  const std::span<const double> m = ModelValues(q, rhoC, RB, lambda, r, H);
  // Four running sums over the rows i ≡ 0, 1, 2, 3 (mod 4), added as
  // (s0 + s1) + (s2 + s3): a fixed order, so the same bits every time, and
  // four additions in flight instead of one chain through all rows.
  const size_t n = m.size();
  const double* mv = m.data();
  const double* dv = FDeltaT.data();
  double s[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (size_t k = 0; k < 4; ++k) {
      const double d = mv[i + k] - dv[i + k];
      s[k] += d * d;
    }
  for (size_t k = 0; i < n; ++i, ++k) {
    const double d = mv[i] - dv[i];
    s[k] += d * d;
  }
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// ---- Objectives ----

double FitFuncRhoCPLambda(const TVec& P, std::span<const double> C, std::span<const std::any> O) {
  return SumOfSquares(O, Constant(C, 0), Parameter(P, 0), Constant(C, 1), Parameter(P, 1), Constant(C, 2),
                      Constant(C, 3));
}

double FitFuncLambda(const TVec& P, std::span<const double> C, std::span<const std::any> O) {
  return SumOfSquares(O, Constant(C, 0), Constant(C, 3), Constant(C, 1), Parameter(P, 0), Constant(C, 2),
                      Constant(C, 4));
}

double FitFuncRhoCP(const TVec& P, std::span<const double> C, std::span<const std::any> O) {
  return SumOfSquares(O, Constant(C, 0), Parameter(P, 0), Constant(C, 1), Constant(C, 3), Constant(C, 2),
                      Constant(C, 4));
}

double FitFuncRhoCPLambdaRB(const TVec& P, std::span<const double> C, std::span<const std::any> O) {
  return SumOfSquares(O, Constant(C, 0), Parameter(P, 0), Parameter(P, 2), Parameter(P, 1), Constant(C, 1),
                      Constant(C, 2));
}

// ---- Fits on prepared data ----

namespace {

void ResetStopReason(TOptControl* Control) {
  if (!Control) return;
  std::lock_guard<TOptControl> guard(*Control);
  Control->StopReason = OptResNotFound;
}

// A constant rate must be finite and not 0; steps need a row, finite values
// and some rate that is not 0 (without heat the model does not depend on the
// parameters, and the simplex would report a false convergence).
bool UsableRate(bool HasSteps, const TMtx& Steps, double q) {
  if (!HasSteps) return std::isfinite(q) && q != 0;
  if (Steps.Rows() < 1 || Steps.Cols() < 2) return false;
  bool heat = false;
  for (int j = 0; j < Steps.Rows(); ++j) {
    if (!std::isfinite(Steps(j, 0)) || !std::isfinite(Steps(j, 1))) return false;
    heat = heat || Steps(j, 1) != 0;
  }
  return heat;
}

bool Positive(double v) { return std::isfinite(v) && v > 0; }

// The series are moved in: the evaluator holds its own copy.
std::vector<std::any> FitObjects(TVec&& Times, TVec&& DeltaT, TCalcMethod Method, bool HasSteps,
                                 const TMtx& Steps, TFitEvaluator* Evaluator) {
  std::vector<std::any> o;
  o.reserve(5);
  o.emplace_back(std::move(Times));
  o.emplace_back(std::move(DeltaT));
  o.emplace_back(static_cast<int>(Method));
  if (HasSteps) o.emplace_back(Steps);
  o.emplace_back(Evaluator);
  return o;
}

}  // namespace

size_t KeepUsableRows(TVec& Times, TVec& DeltaT) {
  const size_t n = std::min(Times.size(), DeltaT.size());
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    if (std::isfinite(Times[i]) && Times[i] > 0 && std::isfinite(DeltaT[i])) {
      Times[k] = Times[i];
      DeltaT[k] = DeltaT[i];
      ++k;
    }
  }
  Times.resize(k);
  DeltaT.resize(k);
  return k;
}

namespace {

// Refusal of inputs that a fit cannot use whatever its rows.
TFitStatus InputRefusal(double r, double H, bool HasSteps, const TMtx& Steps, double q) {
  if (!(std::isfinite(r) && r > 0)) return fsNoRadius;
  if (!(std::isfinite(H) && H > 0)) return fsNoLength;
  if (!UsableRate(HasSteps, Steps, q)) return fsNoHeatInput;
  return fsConverged;
}

// Status and stop reason after the simplex ran. A cancel, also one that came
// while the lag table was built, stops with OptResMaxIter.
template <class TResult>
void Conclude(TResult& res, TOptControl* Control, bool usable) {
  const bool cancelled = Control && Control->Cancel;
  if (cancelled && res.StopReason != OptResMaxIter) {
    res.StopReason = OptResMaxIter;
    std::lock_guard<TOptControl> guard(*Control);
    Control->StopReason = res.StopReason;
  }
  res.Converged = !cancelled && res.StopReason == OptResConverged && usable;
  res.Status = cancelled ? fsCancelled : res.Converged ? fsConverged : fsNotConverged;
}

// The evaluator of a fit's usable rows and the objective's objects. False,
// with the result concluded as cancelled, when Control's Cancel came while the
// evaluator was built.
template <class TInput, class TResult>
bool PrepareEvaluation(TVec&& times, TVec&& deltaT, const TInput& In, int threads, TOptControl* Control,
                       TResult& res, std::unique_ptr<TFitEvaluator>& evaluator, std::vector<std::any>& objects) {
  evaluator = std::make_unique<TFitEvaluator>(times, deltaT, In.Method, In.HasSteps ? &In.Steps : nullptr, threads,
                                              Control ? &Control->Cancel : nullptr);
  if (evaluator->Cancelled()) {
    Conclude(res, Control, false);
    return false;
  }
  objects = FitObjects(std::move(times), std::move(deltaT), In.Method, In.HasSteps, In.Steps, evaluator.get());
  return true;
}

}  // namespace

TParamFitResult FitParameters(const TParamFitInput& In, TOptControl* Control, int threads) {
  EnterEngine();
  ResetStopReason(Control);
  TParamFitResult res;
  if (In.LambdaLocked && In.RhoCPLocked) {
    res.Status = fsBothLocked;
    return res;
  }
  TVec times = In.Times;
  TVec deltaT = In.DeltaT;
  const size_t free = In.LambdaLocked || In.RhoCPLocked ? 1 : 2;
  if (KeepUsableRows(times, deltaT) < free + 1) {
    res.Status = fsTooFewRows;
    return res;
  }
  res.Status = InputRefusal(In.r, In.H, In.HasSteps, In.Steps, In.q);
  if (res.Status == fsConverged && !std::isfinite(In.RB)) res.Status = fsNoRB;
  if (res.Status != fsConverged) return res;

  std::unique_ptr<TFitEvaluator> evaluator;
  std::vector<std::any> objects;
  if (!PrepareEvaluation(std::move(times), std::move(deltaT), In, threads, Control, res, evaluator, objects))
    return res;
  TVec pars;
  TVec consts;
  TRealFunction objective;
  if (In.LambdaLocked) {
    pars = {In.RhoCP};
    consts = {In.q, In.RB, In.r, In.Lambda, In.H};
    objective = FitFuncRhoCP;
  } else if (In.RhoCPLocked) {
    pars = {In.Lambda};
    consts = {In.q, In.RB, In.r, In.RhoCP, In.H};
    objective = FitFuncLambda;
  } else {
    pars = {In.RhoCP, In.Lambda};
    consts = {In.q, In.RB, In.r, In.H};
    objective = FitFuncRhoCPLambda;
  }
  res.Ran = true;
  res.Iterations = SimplexMinimize(objective, pars, consts, objects, res.FMin, res.StopReason, In.MaxIterations,
                                   In.FitTolerance, nullptr, Control);
  res.RhoCP = In.LambdaLocked ? pars[0] : In.RhoCPLocked ? In.RhoCP : pars[0];
  res.Lambda = In.LambdaLocked ? In.Lambda : In.RhoCPLocked ? pars[0] : pars[1];
  Conclude(res, Control, Positive(res.RhoCP) && Positive(res.Lambda));
  return res;
}

TFitStatus ExternalFitRefusal(const TExternalFitInput& In) {
  return InputRefusal(In.r, In.H, In.HasSteps, In.Steps, In.q);
}

TExternalFitResult FitExternal(const TExternalFitInput& In, TOptControl* Control, int threads) {
  EnterEngine();
  ResetStopReason(Control);
  TExternalFitResult res;
  TVec times = In.Times;
  TVec deltaT = In.DeltaT;
  if (KeepUsableRows(times, deltaT) < 4) {
    res.Status = fsTooFewRows;
    return res;
  }
  res.Status = ExternalFitRefusal(In);
  if (res.Status != fsConverged) return res;

  std::unique_ptr<TFitEvaluator> evaluator;
  std::vector<std::any> objects;
  if (!PrepareEvaluation(std::move(times), std::move(deltaT), In, threads, Control, res, evaluator, objects))
    return res;
  TVec pars{std::min(5e6, In.RhoCPBound), std::min(2.0, In.LambdaBound), std::min(0.5, In.RBBound)};
  const TVec lower{0, 0, 0};
  const TVec upper{In.RhoCPBound, In.LambdaBound, In.RBBound};
  const TVec consts{In.q, In.r, In.H};
  res.Ran = true;
  res.Iterations = SimplexBounded(FitFuncRhoCPLambdaRB, pars, consts, objects, lower, upper, res.FMin,
                                  res.StopReason, In.MaxIterations, In.FitTolerance, nullptr, Control);
  res.RhoCP = pars[0];
  res.Lambda = pars[1];
  res.RB = pars[2];
  Conclude(res, Control, Positive(res.RhoCP) && Positive(res.Lambda) && std::isfinite(res.RB));
  return res;
}

QString FitStatusText(TFitStatus s) {
  // The texts stand in the model's string table from this id on, in the order of the enumeration.
  return Msg(FitStatusTextId + static_cast<int>(s));
}

// ---- The analysis's fits ----

namespace {

// Moves the finite times onto the common time grid of the steps (the grid
// the evaluator finds, from the first step's time), each to the middle of
// the interval of the grid it lies in, within the span of the times: the
// model jumps at every change of rate (the borehole's resistance answers at
// once), and a point between the changes shows the sum that holds there,
// whichever side of a change its time would round to. False, leaving them,
// where the span holds fewer intervals of the grid than a fifth of the times
// (the curve would lose its shape; over so few steps the pairs cost little)
// or there is no grid. Several times may meet in one interval of a grid
// coarser than their spacing: a curve as fine as the steps. Whole
// milliseconds, as the evaluator keys its times.
bool OntoStepGrid(const TMtx& Steps, TVec& Tau) {
  if (Steps.Rows() < 2 || Steps.Cols() < 2 || Tau.size() < 2) return false;
  std::vector<int64_t> stepKeys(static_cast<size_t>(Steps.Rows()));
  for (int j = 0; j < Steps.Rows(); ++j)
    if (!ToKey(Steps(j, 0), stepKeys[static_cast<size_t>(j)])) return false;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double t : Tau)
    if (std::isfinite(t)) lo = std::min(lo, t), hi = std::max(hi, t);
  int64_t first = 0, last = 0;
  if (!ToKey(lo, first) || !ToKey(hi, last)) return false;
  const int64_t g = GridStep({}, stepKeys);
  if (g <= 0 || (last - first) / g < static_cast<int64_t>(Tau.size() - 1) / 5) return false;
  const int64_t base = stepKeys.front(), middle = base + g / 2;
  // The first and the last middle within the span.
  const int64_t from = middle - FloorDiv(middle - first, g) * g;
  const int64_t to = middle + FloorDiv(last - middle, g) * g;
  if (to < from) return false;
  for (double& t : Tau) {
    int64_t key = 0;
    if (!std::isfinite(t) || !ToKey(t, key)) continue;
    t = static_cast<double>(std::clamp(middle + FloorDiv(key - base, g) * g, from, to)) / 1000.0;
  }
  return true;
}

}  // namespace

bool TAnalysis::StepsAsTheFit(const TMtx& Steps, TVec& Tau, TVec& Temperatures, bool OntoGrid) const {
  const bool moved = OntoGrid && OntoStepGrid(Steps, Tau);
  // The evaluator takes finite times only; any other gives no value.
  std::vector<size_t> finite;
  TVec at;
  for (size_t i = 0; i < Tau.size(); ++i) {
    if (std::isfinite(Tau[i])) {
      finite.push_back(i);
      at.push_back(Tau[i]);
    } else {
      Temperatures[i] = NaN;
    }
  }
  if (at.empty()) return moved;
  const TBorehole* b = TestBorehole();
  const double H = b ? b->CasingLength : NaN;
  TFitEvaluator evaluator(at, TVec(at.size(), 0.0), CalcMeth, &Steps);
  const std::span<const double> values =
      evaluator.ModelValues(NaN, GetNormalRhoCP(), GetNormalRB(), GetNormalLambda(), Radius(), H);
  for (size_t k = 0; k < finite.size(); ++k) Temperatures[finite[k]] = values[k];
  return moved;
}

bool TAnalysis::PrepareFitData(TParamFitInput& In, TFitStatus* Refusal) const {
  const TMtx& dT = MtxDeltaT();
  const TFitStatus refusal = LambdaLocked && RhoCPLocked             ? fsBothLocked
                             : dT.Rows() < 2 || dT.Cols() < 2 ? fsTooFewRows
                                                              : fsConverged;
  if (Refusal) *Refusal = refusal;
  if (refusal != fsConverged) return false;
  // Times since the first fluid exchange in s; temperature differences in K
  // whatever unit the test keeps its temperatures in.
  const TConvType unitT = UnitT();
  const double toKelvin = TemperatureDifferenceToKelvin(UnitTemperature());
  In.Times.resize(dT.Rows());
  In.DeltaT.resize(dT.Rows());
  for (int i = 0; i < dT.Rows(); ++i) {
    In.Times[i] = Convert(dT(i, 0), unitT, ctSecond);
    In.DeltaT[i] = dT(i, 1) * toKelvin;
  }
  In.Method = CalcMeth;
  In.HasSteps = PowerType == ptDirectVar || PowerType == ptTempVar;
  In.Steps = TMtx();
  if (In.HasSteps) {
    GetNormalQhMTX(In.Steps, PowerType);
    ReducePowerSteps(In.Steps, PowerDeltaFilter);
  }
  In.q = GetNormalQH();
  In.RB = GetNormalRB();
  In.r = Radius();
  const TBorehole* b = TestBorehole();
  In.H = b ? b->CasingLength : NaN;
  In.RhoCP = GetNormalRhoCP();
  In.Lambda = GetNormalLambda();
  In.LambdaLocked = LambdaLocked;
  In.RhoCPLocked = RhoCPLocked;
  In.MaxIterations = MaxIterations;
  In.FitTolerance = FitTolerance;
  return true;
}

void TAnalysis::ApplyFitData(const TParamFitInput& In, const TParamFitResult& Result) {
  if (Result.Status == fsCancelled) return;
  FitUnsuccessful = !Result.Converged;
  if (!Result.Converged) return;
  if (!In.RhoCPLocked) SetNormalRhoCP(Result.RhoCP);
  if (!In.LambdaLocked) SetNormalLambda(Result.Lambda);
}

bool TAnalysis::FitData(TOptControl* OptControl, TFitStatus* Status) {
  EnterEngine();
  ResetStopReason(OptControl);
  TParamFitInput in;
  TFitStatus refusal = fsFailed;
  if (Status) *Status = fsFailed;
  TParamFitResult res;
  try {
    if (!PrepareFitData(in, &refusal)) {
      FitUnsuccessful = true;
      if (Status) *Status = refusal;
      return false;
    }
    res = FitParameters(in, OptControl);
  } catch (...) {
    FitUnsuccessful = true;
    throw;
  }
  ApplyFitData(in, res);
  if (Status) *Status = res.Status;
  return res.Converged;
}

bool TAnalysis::FitExternalData(TOptControl* OptControl, const TMtx& TimeTemperatur, const TMtx* qhmtx,
                                TFitStatus* Status) {
  EnterEngine();
  ResetStopReason(OptControl);
  if (Status) *Status = fsTooFewRows;
  if (TimeTemperatur.Rows() <= 1 || TimeTemperatur.Cols() < 2) return false;
  if (Status) *Status = fsFailed;
  UseRBUser = true;
  TExternalFitInput in;
  PrepareFitExternalData(qhmtx, in);
  in.Times = TimeTemperatur.Col(0);
  in.DeltaT = TimeTemperatur.Col(1);
  const TExternalFitResult res = FitExternal(in, OptControl);
  FittingMinimum = res.FMin;
  if (Status) *Status = res.Status;
  if (!res.Converged) return false;
  SetNormalRhoCP(res.RhoCP);
  SetNormalLambda(res.Lambda);
  SetNormalRB(res.RB);
  return true;
}

void TAnalysis::PrepareFitExternalData(const TMtx* qhmtx, TExternalFitInput& In) const {
  In.Method = CalcMeth;
  In.HasSteps = qhmtx != nullptr;
  if (qhmtx) In.Steps = *qhmtx;
  // Without steps the rate is constant: a test heated at a constant power
  // gives that power whatever type the analysis was left at (a measured type
  // has no constant input of its own, and one from temperatures needs series
  // a depth-profile test does not have); a measured power gives its mean.
  const TDWQ* T = DWQ();
  const bool variableType = PowerType == ptDirectVar || PowerType == ptTempVar;
  if (!qhmtx && T && T->HeatPower && (T->HeatPower->Constant || variableType))
    In.q = NormalQHOfType(ptDirectMean);
  else
    In.q = GetNormalQH();
  const TBorehole* b = TestBorehole();
  In.r = b ? b->BoringRadius : NaN;
  In.H = 1.0;
  In.RhoCPBound = RhoCPBound;
  In.LambdaBound = LambdaBound;
  In.RBBound = RBBound;
  In.MaxIterations = MaxIterations;
  In.FitTolerance = FitTolerance;
}

// ---- TFitThread ----

TFitThread::TFitThread(TOptControl& AOptControl, TAnalysis& AAnalysis, QObject* parent)
    : TFitThreadBase(AOptControl, "Fit", parent), FAnalysis(AAnalysis) {
  ResetStopReason(&OptControl());
  try {
    FPrepared = FAnalysis.PrepareFitData(FInput, &FStatus);
  } catch (const std::exception& e) {
    FStatus = fsFailed;
    FErrorMessage = QString::fromStdString(e.what());
  }
}

void TFitThread::Work() {
  if (!FPrepared) return;
  FStatus = fsFailed;  // until the fit returns
  FResult = FitParameters(FInput, &OptControl());
  FStatus = FResult.Status;
}

void TFitThread::Apply() {
  // A fit refused at once or ended by an error has the result's default
  // status, which is no cancel: the values count as not fitted.
  FAnalysis.ApplyFitData(FInput, FResult);
  FSucceeded = FResult.Converged;
}
