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
// all cores and summed in a fixed order, so the result does not depend on the
// number of threads.
#include "model/FitThread.h"
#include "model/HeatFunc.h"
#include "model/VomkOptimization.h"
#include "platform/core/Fft.h"
#include "platform/core/Matrix.h"
#include "platform/core/NumUtils.h"

#include <QString>
#include <QThread>

#include <any>
#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class TAnalysis;
class TCylinderTable;
class TWorkerPool;

// The parameter-independent part of a fit's objective: the measured series
// (times in s, temperature differences in K), the calculation method and the
// heat-rate steps (none for a constant rate), with the lag table of the steps.
//
// With steps, a row's model value superposes the response to the first rate at
// the row's own time and the responses to each later change of rate that
// started before the row (a step counts when its time is below the row's time,
// both rounded to whole milliseconds), added in step order as
// TemperatureResponseSteps does. The row's own response is taken at its exact
// time; the lags between a row and a change are taken in whole milliseconds
// (times that share an offset, such as times since a first fluid exchange
// that is no whole millisecond, keep whole-millisecond lags), so the values
// agree with TemperatureResponseSteps to rounding.
//
// When rows and steps lie on a common grid of times (every time a whole
// multiple of one interval past a first time; the rows may have an offset of
// their own against the steps), the sum over the steps is a discrete
// convolution of the changes of rate with the kernel at the grid's lags. It is
// then formed by FFT, O(N log N) per call instead of a term per pair: the
// kernel is evaluated once per lag of the grid, the transform of the changes
// is made once. The grid's interval is the one the times keep between them;
// times that leave it by an odd interval (a logger that once took a second
// longer) fall into a few classes by their remainder, and each pair of a
// class of rows and a class of changes is a convolution on the grid of lags
// of their offset. Each class of rows is formed only over its own span of
// places, from the changes that reach it, in a transform as long as that
// needs (one forward transform per pair, the pairs side by side, and one back
// per class of rows, the classes side by side): a logger whose interval
// slipped a second midway does not pay for transforms twice the record's
// length. Its rounding differs from the sum in step order by far less
// than 1e-9 relative (the kernel's mean is taken out of the transform and
// added back exactly with the sum of the changes).
//
// Otherwise two ways to the same values, bit for bit: the lag table evaluates each
// distinct lag once per call, which pays when rows and steps lie on a common
// grid (N rows give about N lags instead of N²/2 pairs). When nearly every pair
// has its own lag (timestamps with jitter and a step at every sample), or the
// table would pass a memory cap, each pair is evaluated directly instead, in
// parallel by rows and summed in step order.
//
// Not thread-safe: one evaluation at a time (it runs in parallel inside).
class TFitEvaluator {
public:
  // threads: threads for the model values (0 = ParallelThreadCount(), 1 = serial). The
  // threads are only started when the work per call is large enough to gain.
  // Cancel, when given, is watched while the lag table is built (once it is set
  // the building stops and every model value is NaN) and during each evaluation
  // without the table, whose values are then NaN.
  TFitEvaluator(std::span<const double> Times, std::span<const double> DeltaT, TCalcMethod Method,
                const TMtx* Steps, int threads = 0, const std::atomic<bool>* Cancel = nullptr);
  ~TFitEvaluator();
  TFitEvaluator(const TFitEvaluator&) = delete;
  TFitEvaluator& operator=(const TFitEvaluator&) = delete;

  // Bytes the lag table may take; beyond it the pairs are evaluated directly.
  static constexpr size_t LagTableMemoryCap = size_t(512) << 20;

  size_t Rows() const { return FTimes.size(); }
  TCalcMethod Method() const { return FMethod; }
  bool Stepped() const { return FStepped; }
  // With steps: the distinct lags are looked up in a table (false: every pair
  // is evaluated on its own).
  bool UsesLagTable() const { return FStepped && !FDirect && !FConvolved; }
  // With steps on a common grid: the superposition is one convolution by FFT.
  bool UsesConvolution() const { return FConvolved; }
  // Length of the longest transform of the convolution (0 without it).
  size_t ConvolutionSize() const;
  // Grids of lags of the convolution: one per offset between a class of rows
  // and a class of changes off the grid's interval (1 when all lie on it).
  size_t ConvolutionGrids() const { return FGrids.size(); }
  // Distinct lags held in the table (0 without one).
  size_t LagTableSize() const { return FLags.size(); }
  // Model evaluations per call: one per row without steps; with steps one per
  // distinct lag and one per row whose own time is not a lag of the table, or
  // one per row and pair without the table.
  size_t KernelCount() const;
  // Terms added per call with steps (responses to changes of rate).
  size_t PairCount() const { return FPairs; }
  int Threads() const;
  // Cancel was set while the table was being built: every value is NaN.
  bool Cancelled() const { return FCancelled; }

  // The model temperature differences at every row for the parameters (SI; q
  // is the constant rate and is not used with steps). The returned span stays
  // valid until the next call.
  std::span<const double> ModelValues(double q, double rhoC, double RB, double lambda, double r, double H);
  // Σ (m_i − d_i)² over the rows, in a fixed order (four running sums over
  // the rows i mod 4, then (s0 + s1) + (s2 + s3)).
  double SumOfSquares(double q, double rhoC, double RB, double lambda, double r, double H);

private:
  // The model's kernels at the times at; logAt, when not empty, holds their
  // logarithms for the line source (see TResponseModel::LineKernels).
  void Kernels(const TResponseModel& Model, std::span<const double> at, std::span<double> out,
               std::span<const double> logAt = {});
  // ln t of every time for the line source's kernels (empty for the cylinder source).
  TVec LogsOf(std::span<const double> at) const;
  // The table of the cylinder-source integral for the model's erf scale (null
  // for the line source).
  const TCylinderTable* CylinderTable(const TResponseModel& Model);
  void BuildLagTable(const TMtx& Steps);
  // Decides from a sample of rows whether distinct lags will be about as many
  // as pairs, or more than the memory cap allows.
  bool LagTablePays() const;
  // Collects the distinct lags; false when stopped (cancel or memory cap).
  bool CollectLags();
  // Sets up the convolution when rows and changes share a grid and it costs
  // less per call than the lag table; false (nothing set up) otherwise.
  bool BuildConvolution(const std::vector<int64_t>& StepKeys);
  void ConvolvedValues(const TResponseModel& Model);
  bool IsCancelled() const { return FCancel && FCancel->load(std::memory_order_relaxed); }

  static constexpr uint32_t OwnInTable = UINT32_MAX;

  TCalcMethod FMethod;
  TVec FTimes;
  TVec FDeltaT;
  TVec FModel;
  TVec FLogTimes;              // ln of the times, for the line source without steps
  int FThreadsWanted;
  const std::atomic<bool>* FCancel;
  std::unique_ptr<TWorkerPool> FPool;

  bool FStepped = false;
  bool FInvalid = false;       // non-finite times or no step rows: every model value is NaN
  bool FCancelled = false;
  bool FDirect = false;        // steps without the lag table
  double FFirstRate = 0;       // rate of the first step, as the model's rate factor takes it
  std::vector<int64_t> FChangeKeys;  // ms times of the steps whose rate changes after them
  TVec FChangeRates;           // the changes of rate there
  std::vector<int64_t> FRowKeys;     // ms times of the rows
  std::vector<uint32_t> FRowChanges; // changes that count for each row (a prefix of the above)
  std::vector<uint32_t> FRowFirst;   // where each row's lags start their search in the table
  std::vector<uint32_t> FRowOwn;     // index into FOwnTimes, or OwnInTable
  TVec FOwnTimes;              // exact own times of the rows that are no lag of the table
  TVec FOwnKernel;             // model kernel at each of them
  std::vector<int64_t> FLagKeys;     // distinct lags in ms, ascending
  TVec FLags;                  // the same in s
  TVec FKernel;                // model kernel at each distinct lag
  TVec FLogLags;               // ln of the lags and of the own times, for the line source
  TVec FLogOwnTimes;
  size_t FPairs = 0;

  static constexpr uint32_t NoGrid = UINT32_MAX;
  // One grid of lags of the convolution: the lags δ + n·g of one offset δ.
  struct TConvGrid {
    size_t Skip;   // places of the convolution before its first lag above 0
    size_t First;  // where its kernel values start in FGridLags
    size_t Count;  // lags that enter the convolution (own times may follow)
  };
  bool FConvolved = false;
  std::vector<TConvGrid> FGrids;
  TVec FGridLags;              // the grids' lags in s, grid after grid
  TVec FGridKernel;            // model kernel at each of them
  TVec FNeededLags;            // the lags a call reads, at FNeededAt among FGridLags
  std::vector<uint32_t> FNeededAt;
  TVec FNeededKernel;          // model kernel at each of them
  TVec FLogNeededLags;         // ln of them, for the line source
  size_t FMeanAt = 0;          // the kernel value taken out of the transforms
  // A class of rows: its places K0 ... and its window of changes S + 1 long,
  // its transform (one per length, shared), where its sums and their
  // spectrum lie, and its pairs (FirstPair ... in the order of the classes of
  // changes).
  struct TConvClass {
    int64_t K0 = 0, S = 0;
    const TRealFft* Fft = nullptr;
    size_t Out = 0, Spec = 0, FirstPair = 0, Pairs = 0;
  };
  // A pair of a class of rows and a class of changes: its grid of lags, the
  // changes' places First ... Last, the shift from its buffer's places to the
  // grid's, and where its kernel buffer and spectra lie.
  struct TConvPair {
    uint32_t Class = 0, Grid = 0, ChangeClass = 0;
    int64_t First = 0, Last = 0, Shift = 0;
    size_t Buf = 0, Spec = 0;
  };
  // The places m' of a pair's buffer (from, to) whose grid place m' + Shift
  // holds a lag of the grid; the buffer is size long.
  static std::pair<int64_t, int64_t> PairPlaces(const TConvPair& p, const TConvGrid& grid, size_t size);
  std::vector<std::unique_ptr<TRealFft>> FFfts;
  std::vector<TConvClass> FConvClasses;
  std::vector<TConvPair> FConvPairs;
  TVec FPairBuffers;                                 // each pair's kernel into its transform
  std::vector<std::complex<double>> FPairSpectra;    // their transforms
  std::vector<std::complex<double>> FChangeSpectra;  // transform of each pair's changes
  TVec FClassBuffers;                 // the sums of each class of rows
  std::vector<std::complex<double>> FClassSpectra;
  std::vector<uint32_t> FRowGrid;     // each row's place in its class's sums, or NoGrid when no change counts
  std::vector<uint32_t> FRowOwnGrid;  // each row's own time among FGridLags, or NoGrid
  TVec FRowChangeSum;          // sum of the changes that count for each row

  std::shared_ptr<const TCylinderTable> FCylinderTable;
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

// How a fit ended: whether it ran and, if not, why it was refused, so that the
// window can say it (FitStatusText).
enum TFitStatus : uint8_t {
  fsConverged,     // ran and converged; the values are usable
  fsNotConverged,  // ran; stopped at the iteration limit or without usable values
  fsCancelled,     // the user cancelled it
  fsBothLocked,    // refused: λ and ρc are both locked
  fsTooFewRows,    // refused: too few rows with a time and a temperature difference
  fsNoRadius,      // refused: the radius is missing or not above 0
  fsNoLength,      // refused: the borehole length is missing or not above 0
  fsNoRB,          // refused: the borehole resistance is undetermined
  fsNoHeatInput,   // refused: no usable heat input (rate 0 or missing, no steps)
  fsNoDepthInside, // refused: no cable position of a depth profile lies inside the borehole
  fsNoInitialTemperature,  // refused: no depth has a measurement at or before the start of heating
  fsTooFewDepthRows,       // refused: too few rows at every depth of a depth profile
  fsFailed,        // an error ended it (the thread's ErrorMessage says which)
};
inline constexpr int FitStatusMax = fsFailed;

// The simplex ran (converged or not, or was cancelled while running).
inline bool FitRan(TFitStatus s) { return s == fsConverged || s == fsNotConverged || s == fsCancelled; }
// The message for the user, from the string table (current language).
QString FitStatusText(TFitStatus s);

struct TFitOutcome {
  TFitStatus Status = fsTooFewRows;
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
// non-finite value or no rate other than 0; Status says which. A converged
// result with a non-finite or non-positive value counts as not converged. A
// cancel ends it with the stop reason OptResMaxIter.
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
// Why FitExternal would refuse In whatever its rows (radius, length, rate);
// fsConverged when those are usable.
TFitStatus ExternalFitRefusal(const TExternalFitInput& In);

// Runs an analysis's fit of λ and ρc in a worker thread (see TFitThreadBase).
// The inputs are read from the analysis, its test and the settings when the
// thread is created; a converged result is stored into the analysis. The
// caller learns the outcome from Status (Succeeded), or from the control's
// StopReason and Cancel.
class TFitThread : public TFitThreadBase<TFitThread> {
public:
  // Neither is owned; both must outlive the thread. The control's stop reason
  // is reset here.
  TFitThread(TOptControl& AOptControl, TAnalysis& AAnalysis, QObject* parent = nullptr);

  TAnalysis& Analysis() const { return FAnalysis; }
  // The fit converged, was not cancelled, and its values are stored.
  bool Succeeded() const { return FSucceeded; }
  // How it ended: converged, refused (and why), not converged, cancelled or
  // ended by an error. Valid in OnTerminate.
  TFitStatus Status() const { return OptControl().Cancel ? fsCancelled : FStatus; }

protected:
  void Work() override;
  void Apply() override;

private:
  TAnalysis& FAnalysis;
  TParamFitInput FInput;
  TParamFitResult FResult;
  bool FPrepared = false;
  bool FSucceeded = false;
  TFitStatus FStatus = fsFailed;
};
