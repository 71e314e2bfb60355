#pragma once
// Derivative-free minimisation: a Nelder–Mead simplex, its form with lower and
// upper bounds per parameter, and the control object through which a fit in a
// worker thread and the user interface talk to each other.
#include "platform/core/Errors.h"
#include "platform/core/Matrix.h"

#include <QStringList>
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

// Why a minimisation stopped. The simplex produces only OptResNotFound,
// OptResMaxIter and OptResConverged; callers treat OptResConverged as success.
enum TOptStopReason : uint8_t {
  OptResNotFound = 0,
  OptResSmallGrad = 1,
  OptResSingular = 2,
  OptResSmallStep = 3,
  OptResZeroStep = 4,
  OptResBigLambda = 5,
  OptResSmallLambda = 6,
  OptResMaxIter = 7,
  OptResConverged = 8,
  optResSmallJacobian = 9,
  optNANValue = 10,
};

// General failure of the numerical routines (wrong argument sizes).
class EMtxVecException : public EDwqError {
public:
  using EDwqError::EDwqError;
};

// Shared between a running fit and the user interface. IterationCount and
// StopReason are written by the fit and read by the interface, both under the
// lock; Cancel is set by the interface and read by the fit without it.
class TOptControl {
public:
  TOptControl() = default;
  TOptControl(const TOptControl&) = delete;
  TOptControl& operator=(const TOptControl&) = delete;

  void Lock() { cs.lock(); }
  void UnLock() { cs.unlock(); }
  // For std::lock_guard and std::scoped_lock.
  void lock() { Lock(); }
  void unlock() { UnLock(); }

  // Status lines, sorted case-insensitively without duplicates. Use under the lock.
  const QStringList& StatusMessages() const { return FStatusMessages; }
  void AddStatusMessage(const QString& s);

  std::atomic<bool> Cancel{false};
  int IterationCount = 0;
  TOptStopReason StopReason = OptResNotFound;

private:
  std::mutex cs;
  QStringList FStatusMessages;
};

// Test seam: called in a fit's own thread each time the fit has published its
// progress (IterationCount) to a control, with that control and outside its
// lock; an empty hook (the default) does nothing. A hook that waits holds the
// fit at that point, where it has not yet looked at Cancel again. It may be
// set or cleared while a fit runs (TTestSeam).
void SetFitProgressHook(std::function<void(TOptControl& AControl)> AHook);
// Calls that hook; for the fits, after they have published their progress.
void FitProgressPublished(TOptControl& AControl);

// The objective: a function of the parameters, constants and objects that the
// minimiser passes through unchanged. The objective knows the types of its
// objects (std::any_cast).
using TRealFunction = std::function<double(const TVec& Parameters, std::span<const double> Constants,
                                           std::span<const std::any> ObjConst)>;

// Minimises Fun from the start point Pars. On return Pars holds the best vertex
// and FMin the objective's value there; the result is the number of iterations
// done (at most MaxIter + 1). Non-finite objective values rank as +inf; when no
// vertex of the start simplex has a finite value the search ends at once with
// OptResNotFound and Pars unchanged. Verbose, when given, receives a log.
// Control, when given, receives the iteration count and the stop reason and may
// cancel (reported as OptResMaxIter). An exception of the objective passes
// through.
int SimplexMinimize(const TRealFunction& Fun, TVec& Pars, std::span<const double> Consts,
                    std::span<const std::any> ObjConst, double& FMin, TOptStopReason& StopReason, int MaxIter,
                    double Tol, QStringList* Verbose = nullptr, TOptControl* Control = nullptr);

// The same with bounds LB[i] <= Pars[i] <= UB[i] (an infinite bound is no bound;
// equal bounds fix the parameter), mapped onto unbounded coordinates. Raises
// EMtxVecException when the lengths of Pars, LB and UB differ.
int SimplexBounded(const TRealFunction& Fun, TVec& Pars, std::span<const double> Consts,
                   std::span<const std::any> ObjConst, std::span<const double> LB, std::span<const double> UB,
                   double& FMin, TOptStopReason& StopReason, int MaxIter, double Tol, QStringList* Verbose = nullptr,
                   TOptControl* Control = nullptr);

// The state of one bounded minimisation. Bound classes: 0 none, 1 lower bound
// only, 2 upper bound only, 3 both, 4 fixed.
class TSimplexParams {
public:
  explicit TSimplexParams(int n);

  // Sets LB, UB and the bound classes.
  void SetBounds(std::span<const double> ALB, std::span<const double> AUB);
  // Free coordinates of bounded parameters: one per parameter that is not fixed.
  TVec BoundedToFree(const TVec& p) const;
  // Bounded parameters of free coordinates, into p (sized to the parameter count).
  void FreeToBounded(const TVec& y, TVec& p) const;
  // Maps the free coordinates into dynarr and evaluates Func there.
  double BoundedObjective(const TVec& y, std::span<const double> Constants, std::span<const std::any> ObjConst);

  TVec Pars;
  TRealFunction Func;
  TVec LB;
  TVec UB;
  std::vector<int> BoundClass;
  TVec dynarr;
};
