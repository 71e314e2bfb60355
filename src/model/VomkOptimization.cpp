/*
 * Minimises an objective with the Nelder–Mead simplex method, and with a bounded variant that maps
 * each bounded parameter onto an unbounded coordinate, minimises in those coordinates and maps the
 * result back. Progress goes to an optional TOptControl: the iteration count is set under its lock
 * and then passed to a hook that tests can replace, and its Cancel flag ends the search. An
 * optional string list receives one log line per iteration. TSimplexParams holds the bounds, their
 * classes and the wrapped objective for the bounded variant.
 */
#include "model/VomkOptimization.h"

#include "platform/core/NumUtils.h"
#include "platform/core/TestSeam.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// A value that cannot be compared (NaN) or that would dominate every
// comparison the wrong way (-inf) is treated as the worst possible value.
inline double Ranked(double v) { return std::isfinite(v) ? v : Infinity; }

// Significant digits of the log: |log10(Tol)| rounded, within what the general
// format can show (a tolerance of 0 or below gives the most digits).
int LogDigits(double Tol) {
  // Tol 1e-6 gives 6 digits. Tol 0 makes log10 −inf and a negative Tol makes it NaN, and both give
  // 17. Tol 1 gives 0, which is raised to 1.
  const double l = std::fabs(std::log10(Tol));
  if (!std::isfinite(l)) return 17;
  return static_cast<int>(std::clamp(std::nearbyint(l), 1.0, 17.0));
}

// Read by the fits' worker threads while a test may set or clear it.
TTestSeam<void(TOptControl&)> gFitProgressHook;

}  // namespace

void SetFitProgressHook(std::function<void(TOptControl& AControl)> AHook) { gFitProgressHook.Set(std::move(AHook)); }

void FitProgressPublished(TOptControl& AControl) { gFitProgressHook(AControl); }

// Keeps the messages sorted case-insensitively and drops a text that equals an existing one apart
// from case, so "Error" is not added after "error".
void TOptControl::AddStatusMessage(const QString& s) {
  const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  const auto at = std::lower_bound(FStatusMessages.begin(), FStatusMessages.end(), s, less);
  if (at != FStatusMessages.end() && at->compare(s, Qt::CaseInsensitive) == 0) return;
  FStatusMessages.insert(at, s);
}

// Returns the number of iterations done. Pars enters as the start point and leaves as the best
// vertex.
int SimplexMinimize(const TRealFunction& Fun, TVec& Pars, std::span<const double> Consts,
                    std::span<const std::any> ObjConst, double& FMin, TOptStopReason& StopReason, int MaxIter,
                    double Tol, QStringList* Verbose, TOptControl* Control) {
  const int n = static_cast<int>(Pars.size());
  StopReason = OptResNotFound;
  int i = 0;
  int digits = 0;
  if (Verbose) {
    Verbose->append(QStringLiteral("Simplex"));
    Verbose->append(QStringLiteral("Iteration\tFun"));
    digits = LogDigits(Tol);
  }
  auto publishStopReason = [&] {
    if (!Control) return;
    std::lock_guard<TOptControl> guard(*Control);
    Control->StopReason = StopReason;
  };

  // Start simplex: vertex k steps along coordinate k, vertex n is the start.
  std::vector<TVec> v(n + 1, Pars);
  // A zero coordinate steps by 0.0025, and any other steps by 5 % of its value, for example 2
  // becomes 2.1.
  for (int k = 0; k < n; ++k) v[k][k] = Pars[k] == 0 ? 0.0025 : Pars[k] * 1.05;
  std::vector<double> f(n + 1);
  // A vertex moved by a shrink keeps its old value; it is marked stale.
  std::vector<char> stale(n + 1, 0);
  bool anyFinite = false;
  double startValue = 0;
  for (int k = 0; k <= n; ++k) {
    const double value = Fun(v[k], Consts, ObjConst);
    if (k == n) startValue = value;
    f[k] = Ranked(value);
    anyFinite = anyFinite || std::isfinite(value);
  }
  // With no finite value at any vertex, nothing is searched: Pars is unchanged, FMin is the raw
  // start value (possibly NaN), and StopReason stays OptResNotFound.
  if (!anyFinite) {
    FMin = startValue;
    publishStopReason();
    return 0;
  }

  TVec c(n), r(n), e(n), kv(n);
  auto replace = [&](int w, const TVec& x, double fx) {
    std::copy(x.begin(), x.end(), v[w].begin());
    f[w] = fx;
    stale[w] = 0;
  };
  double bestSeen = Infinity;
  int b = 0;
  while (StopReason == OptResNotFound) {
    // Progress is published only until a cancel is requested; the hook runs after the lock is
    // released.
    if (Control && !Control->Cancel) {
      {
        std::lock_guard<TOptControl> guard(*Control);
        Control->IterationCount = i;
      }
      FitProgressPublished(*Control);
    }
    // Best and worst; strict comparisons, so among equal values the lower index
    // wins, and a vertex taken as best is not examined as worst.
    b = 0;
    int w = 0;
    for (int k = 1; k <= n; ++k) {
      if (f[b] > f[k])
        b = k;
      else if (f[w] < f[k])
        w = k;
    }
    // bestSeen only feeds the log line, so the logged value never rises, even when a stale vertex
    // shows an old value.
    bestSeen = std::min(bestSeen, f[b]);
    if (Verbose)
      Verbose->append(FormatFloat(QStringLiteral("0000"), i) + QLatin1Char('\t') +
                      FloatToStrG(bestSeen, digits, QLocale()));

    // The centroid is taken over the n vertices other than the worst, hence the division by n.
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int k = 0; k <= n; ++k)
        if (k != w) s += v[k][j];
      c[j] = s / n;
    }
    // Reflection mirrors the worst vertex through the centroid: r = c + (c − w).
    for (int j = 0; j < n; ++j) r[j] = 2 * c[j] - v[w][j];
    const double fr = Ranked(Fun(r, Consts, ObjConst));
    if (fr < f[b]) {
      // Expansion goes twice as far again beyond r: e = r + 2(r − c).
      for (int j = 0; j < n; ++j) e[j] = 3 * r[j] - 2 * c[j];
      const double fe = Ranked(Fun(e, Consts, ObjConst));
      if (fe < f[b])
        replace(w, e, fe);
      else
        replace(w, r, fr);
    } else {
      // The reflected point is accepted as soon as any other vertex is worse than it.
      bool someWorse = false;
      for (int k = 0; k <= n; ++k)
        if (k != w && f[k] > fr) someWorse = true;
      if (someWorse) {
        replace(w, r, fr);
      } else {
        // When no other vertex is worse than r, r still replaces the worst if it is no worse, so
        // the contraction below starts from the better of the two.
        if (f[w] >= fr) replace(w, r, fr);
        for (int j = 0; j < n; ++j) kv[j] = (v[w][j] + c[j]) / 2;
        const double fk = Ranked(Fun(kv, Consts, ObjConst));
        // If the contraction point midway between the worst vertex and the centroid does not
        // improve on the worst, every vertex except the best is pulled halfway to it without a new
        // evaluation.
        if (f[w] >= fk) {
          replace(w, kv, fk);
        } else {
          for (int k = 0; k <= n; ++k) {
            if (k == b) continue;
            for (int j = 0; j < n; ++j) v[k][j] = (v[k][j] + v[b][j]) / 2;
            stale[k] = 1;
          }
        }
      }
    }

    // The stop test measures the largest coordinate distance between the slot just replaced and
    // the best vertex chosen before this step.
    double spread = 0;
    bool nanCoordinate = false;
    for (int j = 0; j < n; ++j) {
      const double d = std::fabs(v[w][j] - v[b][j]);
      if (std::isnan(d)) nanCoordinate = true;
      spread = std::max(spread, d);
    }
    ++i;
    // A NaN coordinate ends the search with StopReason still OptResNotFound, unless the iteration
    // count has passed MaxIter.
    if (nanCoordinate) break;
    if (spread < Tol)
      StopReason = OptResConverged;
    else if (i > MaxIter)
      StopReason = OptResMaxIter;
    else if (Control && Control->Cancel)
      StopReason = OptResMaxIter;
  }

  Pars = v[b];
  // The reported minimum is the objective's value at the returned point, also
  // when a shrink left that vertex with an old value.
  FMin = stale[b] ? Fun(Pars, Consts, ObjConst) : f[b];
  // Any exit after more than MaxIter iterations reports OptResMaxIter, even convergence on the
  // last allowed step.
  if (i > MaxIter) StopReason = OptResMaxIter;
  publishStopReason();
  return i;
}

TSimplexParams::TSimplexParams(int n) : Pars(n), LB(n), UB(n), BoundClass(n), dynarr(n) {}

void TSimplexParams::SetBounds(std::span<const double> ALB, std::span<const double> AUB) {
  for (size_t i = 0; i < BoundClass.size(); ++i) {
    LB[i] = ALB[i];
    UB[i] = AUB[i];
    // Class 0 means no bound, 1 a lower bound only, 2 an upper bound only, 3 both bounds and 4
    // equal bounds (fixed). LB 0 with UB +inf gives 1.
    int cls = (std::isinf(LB[i]) ? 0 : 1) + (std::isinf(UB[i]) ? 0 : 2);
    if (cls == 3 && LB[i] == UB[i]) cls = 4;
    BoundClass[i] = cls;
  }
}

TVec TSimplexParams::BoundedToFree(const TVec& p) const {
  TVec y;
  y.reserve(p.size());
  for (size_t i = 0; i < BoundClass.size(); ++i) {
    switch (BoundClass[i]) {
      case 0:
        y.push_back(p[i]);
        break;
      case 1:
        // p = LB + y², so with LB 1, p 5 gives y 2 and back 1 + 4 = 5. A value at or below LB maps
        // to 0.
        y.push_back(p[i] > LB[i] ? std::sqrt(p[i] - LB[i]) : 0.0);
        break;
      case 2:
        y.push_back(p[i] < UB[i] ? std::sqrt(UB[i] - p[i]) : 0.0);
        break;
      case 3:
        if (p[i] <= LB[i]) {
          y.push_back(-std::numbers::pi / 2);
        } else if (p[i] >= UB[i]) {
          y.push_back(std::numbers::pi / 2);
        } else {
          // Since sin(2π + a) = sin a, FreeToBounded recovers p: with LB 0, UB 10 and p 5, x is 0,
          // y is 2π, and back 0 + 10·(0 + 1)/2 = 5.
          const double x = std::clamp(2 * (p[i] - LB[i]) / (UB[i] - LB[i]) - 1, -1.0, 1.0);
          y.push_back(2 * std::numbers::pi + std::asin(x));
        }
        break;
      // Fixed parameters have no free coordinate, so the simplex works in one dimension for each
      // parameter that is not fixed.
      default:  // fixed: no coordinate
        break;
    }
  }
  return y;
}

// at advances once for each parameter that is not fixed, so y must be laid out exactly as
// BoundedToFree builds it.
void TSimplexParams::FreeToBounded(const TVec& y, TVec& p) const {
  p.resize(BoundClass.size());
  size_t at = 0;
  for (size_t i = 0; i < BoundClass.size(); ++i) {
    switch (BoundClass[i]) {
      case 0:
        p[i] = y[at++];
        break;
      case 1:
        p[i] = LB[i] + y[at] * y[at];
        ++at;
        break;
      case 2:
        p[i] = UB[i] - y[at] * y[at];
        ++at;
        break;
      case 3:
        p[i] = std::clamp(LB[i] + (UB[i] - LB[i]) * (std::sin(y[at++]) + 1) / 2, LB[i], UB[i]);
        break;
      default:
        p[i] = LB[i];
        break;
    }
  }
}

double TSimplexParams::BoundedObjective(const TVec& y, std::span<const double> Constants,
                                        std::span<const std::any> ObjConst) {
  // The bounded vector is built in the member dynarr, so each evaluation overwrites the one
  // before.
  FreeToBounded(y, dynarr);
  return Func(dynarr, Constants, ObjConst);
}

int SimplexBounded(const TRealFunction& Fun, TVec& Pars, std::span<const double> Consts,
                   std::span<const std::any> ObjConst, std::span<const double> LB, std::span<const double> UB,
                   double& FMin, TOptStopReason& StopReason, int MaxIter, double Tol, QStringList* Verbose,
                   TOptControl* Control) {
  if (Pars.size() != LB.size() || Pars.size() != UB.size())
    throw EMtxVecException(QStringLiteral("Simplex: Lengths of n, LB and UB do not match!"));
  TSimplexParams P(static_cast<int>(Pars.size()));
  P.Func = Fun;
  P.Pars = Pars;
  P.SetBounds(LB, UB);
  // The search starts from the caller's point expressed in free coordinates.
  TVec y = P.BoundedToFree(Pars);
  // The objective sees the caller's objects only; the bounded state travels in
  // the wrapper instead of being appended to them.
  const TRealFunction bounded = [&P](const TVec& free, std::span<const double> c, std::span<const std::any> o) {
    return P.BoundedObjective(free, c, o);
  };
  const int iterations =
      SimplexMinimize(bounded, y, Consts, ObjConst, FMin, StopReason, MaxIter, Tol, Verbose, Control);
  // FMin already comes from the bounded objective; only the point has to be mapped back.
  P.FreeToBounded(y, Pars);
  return iterations;
}
