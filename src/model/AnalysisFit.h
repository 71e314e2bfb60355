#pragma once
// Fitting the ground's thermal conductivity λ and volumetric heat capacity ρc
// (and, for a series handed in from outside, the borehole resistance Rb) to a
// measured temperature rise: the sum of squared differences between the model
// (line or cylinder source, constant rate or rate steps) and the measurement is
// minimised with the simplex. Also the worker thread that runs an analysis's fit.
//
// The objectives are evaluated many thousand times per fit, so everything that
// does not depend on the parameters is prepared once (TFitEvaluator): with rate
// steps each distinct lag between a measured time and a step time is evaluated
// once per call instead of once per pair, and the model values are computed on
// all cores and summed in row order, so the result does not depend on the
// number of threads.
#include "model/FitThread.h"
#include "model/HeatFunc.h"
#include "model/VomkOptimization.h"
#include "platform/core/Matrix.h"
#include "platform/core/NumUtils.h"

#include <QString>
#include <QThread>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TAnalysis;
class TWorkerPool;

// The parameter-independent part of a fit's objective: the measured series
// (times in s, temperature differences in K), the calculation method and the
// heat-rate steps (none for a constant rate), with the lag table of the steps.
//
// With steps, a row's model value superposes the response to the first rate
// and the responses to each later change of rate that started before the row
// (a step counts when its time is below the row's time, both rounded to whole
// milliseconds). Lags are compared in whole milliseconds, each distinct lag is
// evaluated once per call at its millisecond value, and the terms are added in
// step order as TemperatureResponseSteps does: on times that are whole
// milliseconds the result agrees with it to rounding.
//
// Not thread-safe: one evaluation at a time (it runs in parallel inside).
class TFitEvaluator {
public:
  // threads: threads for the model values (0 = ParallelThreadCount(), 1 = serial). The
  // threads are only started when the work per call is large enough to gain.
  TFitEvaluator(std::span<const double> Times, std::span<const double> DeltaT, TCalcMethod Method,
                const TMtx* Steps, int threads = 0);
  ~TFitEvaluator();
  TFitEvaluator(const TFitEvaluator&) = delete;
  TFitEvaluator& operator=(const TFitEvaluator&) = delete;

  size_t Rows() const { return FTimes.size(); }
  TCalcMethod Method() const { return FMethod; }
  bool Stepped() const { return FStepped; }
  // Model evaluations per call: one per row without steps, one per distinct
  // lag with steps.
  size_t KernelCount() const { return FStepped ? FLags.size() : FTimes.size(); }
  // Terms added per call with steps (responses to changes of rate).
  size_t PairCount() const { return FPairs; }
  int Threads() const;

  // The model temperature differences at every row for the parameters (SI; q
  // is the constant rate and is not used with steps). The returned span stays
  // valid until the next call.
  std::span<const double> ModelValues(double q, double rhoC, double RB, double lambda, double r, double H);
  // Σ (m_i − d_i)² over the rows, in row order.
  double SumOfSquares(double q, double rhoC, double RB, double lambda, double r, double H);

private:
  void Kernels(const TResponseModel& Model, std::span<const double> at, std::span<double> out);
  void BuildLagTable(const TMtx& Steps);

  TCalcMethod FMethod;
  TVec FTimes;
  TVec FDeltaT;
  TVec FModel;
  int FThreadsWanted;
  std::unique_ptr<TWorkerPool> FPool;

  bool FStepped = false;
  bool FInvalid = false;       // non-finite times or no step rows: every model value is NaN
  double FFirstRate = 0;       // rate of the first step, as the model's rate factor takes it
  std::vector<int64_t> FChangeKeys;  // ms times of the steps whose rate changes after them
  TVec FChangeRates;           // the changes of rate there
  std::vector<int64_t> FRowKeys;     // ms times of the rows
  std::vector<uint32_t> FRowChanges; // changes that count for each row (a prefix of the above)
  std::vector<uint32_t> FRowFirst;   // index of each row's own time in the lag table
  std::vector<int64_t> FLagKeys;     // distinct lags in ms, ascending
  TVec FLags;                  // the same in s
  TVec FKernel;                // model kernel at each distinct lag
  size_t FPairs = 0;
};

// The objectives of the fits, of the simplex's objective type. ObjConst: [0] the
// times in s (TVec), [1] the measured differences in K (TVec), [2] the method
// (TCalcMethod or its ordinal as int), [3] optionally the heat-rate steps (TMtx).
// The steps are used when entry [3] holds a matrix. A TFitEvaluator* among the
// entries from [3] on is used for the evaluation (it must have been made from the
// same series); without one a serial evaluator is made per call.
//   FitFuncRhoCPLambda:   Parameters [ρc, λ]      Constants [q, Rb, r, H]
//   FitFuncLambda:        Parameters [λ]          Constants [q, Rb, r, ρc, H]
//   FitFuncRhoCP:         Parameters [ρc]         Constants [q, Rb, r, λ, H]
//   FitFuncRhoCPLambdaRB: Parameters [ρc, λ, Rb]  Constants [q, r, H]
// Missing entries raise EInvalidArgument.
double FitFuncRhoCPLambda(const TVec& Parameters, std::span<const double> Constants,
                          std::span<const std::any> ObjConst);
double FitFuncLambda(const TVec& Parameters, std::span<const double> Constants, std::span<const std::any> ObjConst);
double FitFuncRhoCP(const TVec& Parameters, std::span<const double> Constants, std::span<const std::any> ObjConst);
double FitFuncRhoCPLambdaRB(const TVec& Parameters, std::span<const double> Constants,
                            std::span<const std::any> ObjConst);

// ---- Fits on prepared data (no analysis involved; safe in any thread) ----

// A fit of λ and/or ρc with Rb fixed. All values SI.
struct TParamFitInput {
  TVec Times;    // s, since the first fluid exchange
  TVec DeltaT;   // K
  TCalcMethod Method = cmLineSource;
  bool HasSteps = false;
  TMtx Steps;    // [t in s, q in W/m] when HasSteps
  double q = NaN;   // constant rate in W/m (without steps)
  double RB = NaN;
  double r = NaN;
  double H = NaN;
  double RhoCP = NaN;   // start value, or the fixed value when locked
  double Lambda = NaN;
  bool LambdaLocked = false;
  bool RhoCPLocked = false;
  int MaxIterations = 1000;
  double FitTolerance = 1e-8;
};

struct TFitOutcome {
  bool Ran = false;        // the inputs were usable and the simplex ran
  bool Converged = false;  // converged, not cancelled, and the values are usable
  TOptStopReason StopReason = OptResNotFound;
  int Iterations = 0;
  double FMin = NaN;
};

struct TParamFitResult : TFitOutcome {
  double RhoCP = NaN;
  double Lambda = NaN;
};

// Rows of a series that a fit can use: finite time above 0 and finite value.
// Returns the number of rows kept (Times and DeltaT are shortened in place).
size_t KeepUsableRows(TVec& Times, TVec& DeltaT);

// Fits; Control (may be null) gets the iteration count and the stop reason
// (reset to OptResNotFound first) and may cancel. threads as for TFitEvaluator.
// Refuses, without running the simplex: both parameters locked, fewer usable
// rows than free parameters + 1, r not finite and > 0, H not finite and > 0, Rb
// not finite, a constant rate that is 0 or not finite, steps with no row, a
// non-finite value or no rate other than 0. A converged result with a non-finite or non-positive value
// counts as not converged.
TParamFitResult FitParameters(const TParamFitInput& In, TOptControl* Control, int threads = 0);

// A bounded fit of ρc, λ and Rb to a series handed in from outside.
struct TExternalFitInput {
  TVec Times;    // s
  TVec DeltaT;   // K
  TCalcMethod Method = cmLineSource;
  bool HasSteps = false;
  TMtx Steps;
  double q = NaN;
  double r = NaN;
  double H = 1.0;
  double RhoCPBound = 1e8;
  double LambdaBound = 20;
  double RBBound = 10;
  int MaxIterations = 1000;
  double FitTolerance = 1e-8;
};

struct TExternalFitResult : TFitOutcome {
  double RhoCP = NaN;
  double Lambda = NaN;
  double RB = NaN;
};

// Start [min(5e6, RhoCPBound), min(2, LambdaBound), min(0.5, RBBound)], bounds
// [0, bound]. Rows that are not usable are dropped first; refused as above when
// fewer than 4 rows remain or r, H or the rate are not usable.
TExternalFitResult FitExternal(const TExternalFitInput& In, TOptControl* Control, int threads = 0);

// Runs an analysis's fit of λ and ρc in a worker thread (see TFitThreadBase).
// The inputs are read from the analysis, its test and the settings when the
// thread is created; a converged result is stored into the analysis. The
// caller learns the outcome from Succeeded, or from the control's StopReason
// and Cancel.
class TFitThread : public TFitThreadBase<TFitThread> {
public:
  // Neither is owned; both must outlive the thread. The control's stop reason
  // is reset here.
  TFitThread(TOptControl& AOptControl, TAnalysis& AAnalysis, QObject* parent = nullptr);

  TAnalysis& Analysis() const { return FAnalysis; }
  // The fit converged, was not cancelled, and its values are stored.
  bool Succeeded() const { return FSucceeded; }

protected:
  void Work() override;
  void Apply() override;

private:
  TAnalysis& FAnalysis;
  TParamFitInput FInput;
  TParamFitResult FResult;
  bool FPrepared = false;
  bool FSucceeded = false;
};
