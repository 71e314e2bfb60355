/*
 * Holds a heat test with its five time series (temperature, flow, heat power and two reference
 * temperatures), its units and its list of analyses. InitDatalists creates the series and hands
 * them callbacks that read the test's unit fields at each call, so a unit change only has to
 * rescale the stored values and then set the field. Read rebuilds the series through
 * InitDatalists, but the temperature matrix waits for InitWells, which runs once the project's
 * wells are attached. BuildAllDataMtx merges the series onto one time axis, and FillStatistics
 * compares the active analysis's measured and modelled temperature differences.
 */
#include "model/DWQObj.h"

#include "model/ModelStrings.h"
#include "model/ModelUi.h"
#include "model/Settings.h"
#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/VectorState.h"

#include <QFont>
#include <QStandardItemModel>
#include <algorithm>
#include <cmath>
#include <numeric>

// Population divides the squared deviations by n, a sample by n - 1; NaN when that divisor is not
// positive (an empty vector, or one value as a sample). For {1, 3}: mean 2, squares 2, so 1 as a
// population and 2 as a sample.
double Variance(const TVec& V, bool Population) {
  const double n = static_cast<double>(V.size());
  const double divisor = Population ? n : n - 1;
  if (!(divisor > 0)) return NaN;
  const double mean = std::accumulate(V.begin(), V.end(), 0.0) / n;
  double sum = 0;
  for (double v : V) sum += (v - mean) * (v - mean);
  return sum / divisor;
}

// ---------------------------------------------------------------- creation

TDWQ::TDWQ() {
  Unit_Power = DefaultUnitPower;
  Unit_Temperature = DefaultUnitTemperature;
  // A new test starts with one analysis, named with the suffix " 1", which is added to the list
  // and made the active one.
  auto* first = new TAnalysis(this);
  first->Name += QStringLiteral(" 1");
  FAnalysisList->Add(first);
  ActivAnalysis = first;
  Fluid = flWasser;
  DeviceVol = Volumne;
}

TDWQ::~TDWQ() {
  // The analyses read the series; they go before them.
  ActivAnalysis = nullptr;
  FAnalysisList.reset();
}

// Replaces all five series with new empty ones. The lambdas capture this, so each series asks the
// test for its units whenever it needs them.
void TDWQ::InitDatalists() {
  Temperature = std::make_unique<TTimeTemperature>();
  Temperature->OnGetUnit_Flow = [this] { return Unit_Dis; };
  Temperature->OnGetUnit_Power = [this] { return Unit_Power; };
  Temperature->SetOnGetUnit_Temperatur([this] { return Unit_Temperature; });
  Temperature->SetOnGetUnitTime([this] { return Unit_T; });
  Temperature->OnGetFluid = [this] { return Fluid; };

  Flow = std::make_unique<TTimeDischarge>();
  Flow->OnGetUnit_Flow = [this] { return Unit_Dis; };
  Flow->OnGetUnit_Time = [this] { return Unit_T; };
  // The meter position is taken from FlowAfterHeater only when the series is created.
  Flow->FlowMeterPosition = FlowAfterHeater ? flAfterHeater : flBeforeHeater;
  // The flow and power filters know their units too, so that their settings
  // dialog and the unit changes work for them as for the temperatures.
  Flow->Filter()->OnGetUnit_T = [this] { return Unit_T; };
  Flow->Filter()->OnGetUnit_L = [this] { return Unit_Dis; };

  HeatPower = std::make_unique<TTimePower>();
  HeatPower->OnGetUnit_Power = [this] { return Unit_Power; };
  HeatPower->Filter()->OnGetUnit_T = [this] { return Unit_T; };
  // The power filter's value unit is the power unit, which is why ConvertPower converts its
  // settings with ConvertLength.
  HeatPower->Filter()->OnGetUnit_L = [this] { return Unit_Power; };

  for (auto* ref : {&Ref1, &Ref2}) {
    *ref = std::make_unique<TTimeSingleTemperature>();
    (*ref)->SetOnGetUnit_Temperatur([this] { return Unit_Temperature; });
    (*ref)->SetOnGetUnitTime([this] { return Unit_T; });
  }
  // Only the temperature and flow series get the well list; the power and reference series do not.
  Temperature->SetWellList(FWellList);
  Flow->SetWellList(FWellList);
  // Clears the merged matrix so that no merged data from earlier series remains.
  FAllDataMtx = TMtx();
}

// ---------------------------------------------------------------- wells

TBorehole* TDWQ::TestBorehole() const {
  // Null when there is no temperature series, or when its well is not a TBorehole.
  return Temperature ? dynamic_cast<TBorehole*>(Temperature->Well()) : nullptr;
}

// The reference series are not given the borehole.
void TDWQ::SetTestBorehole(TBorehole* ABorehole) {
  if (Temperature) Temperature->SetWell(ABorehole);
  if (Flow) Flow->SetWell(ABorehole);
  if (HeatPower) HeatPower->SetWell(ABorehole);
}

// Date counts days, so the heater's start time (in Unit_T) goes to seconds and then to days; 2
// hours gives 7200 s, or 0.0833 days added. Without a power series, or with a NaN start, it is
// Date itself.
double TDWQ::HeatStartTime() const {
  const double start = HeatPower ? HeatPower->StartTime : NaN;
  if (std::isnan(start)) return Date;
  return Date + Convert(start, Unit_T, ctSecond) / 86400.0;
}

void TDWQ::SetWellList(TVomkObjectList* AList) {
  TTest::SetWellList(AList);
  if (Flow) Flow->SetWellList(AList);
  if (Temperature) Temperature->SetWellList(AList);
}

void TDWQ::InitWells(TVomkObjectList* AWellList) {
  TTest::InitWells(AWellList);
  for (TDatalist* list : {static_cast<TDatalist*>(Temperature.get()), static_cast<TDatalist*>(Flow.get()),
                          static_cast<TDatalist*>(HeatPower.get()), static_cast<TDatalist*>(Ref1.get()),
                          static_cast<TDatalist*>(Ref2.get())})
    if (list) list->InitWells(AWellList);
  // The columns that depend on the borehole are complete only now.
  RefreshTemperatureMtxAfterLoad();
  // The analyses compute their matrices when they are first shown or used.
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->DeferRefreshMtx();
}

bool TDWQ::WellIsUsed(TWell* AWell) { return AWell && AWell == TestBorehole(); }

TWellType TDWQ::GetWellType(TWell* AWell) {
  return AWell && Temperature && Temperature->Well() == AWell ? wtTestwell : wtNotUsed;
}

// Any type other than wtTestwell detaches the well only when it is the temperature series' current
// well; that series then loses its data and TempU and its matrix is recomputed.
void TDWQ::SetWellType(TWell* AWell, TWellType NewType) {
  if (!Temperature) return;
  if (NewType == wtTestwell) {
    Temperature->SetWell(AWell);
  } else if (AWell && Temperature->Well() == AWell) {
    Temperature->SetWell(nullptr);
    Temperature->Clear();
    Temperature->TempU = NaN;
    RefreshTemperatureMtx();
  }
}

// ---------------------------------------------------------------- matrices

void TDWQ::RefreshTemperatureMtx() {
  // The temperature matrix is computed with the global corrections and the flow series.
  if (Temperature) Temperature->RefreshMTX(FGlobalCorrections.get(), Flow.get());
}

void TDWQ::RefreshTemperatureMtxAfterLoad() {
  try {
    RefreshTemperatureMtx();
  } catch (const EDwqError&) {
    // A unit this program does not know: the test still loads, and whatever
    // computes with that unit reports it.
  }
}

// Flow is refreshed before temperature, because the temperature refresh reads the flow series.
void TDWQ::RefreshAllSeriesMtx() {
  if (Flow) Flow->RefreshMTX();
  if (HeatPower) HeatPower->RefreshMTX();
  RefreshTemperatureMtx();
  if (Ref1) Ref1->RefreshMTX();
  if (Ref2) Ref2->RefreshMTX();
}

// A time-weighted mean in which each rate holds from the previous time up to its own, and the
// first from time 0. Rows (10, 2) and (30, 4) give 10·2 + 20·4 = 100 over 30, so 3.33. A constant
// flow returns ConstantRate as it stands.
double TDWQ::GetAverageFlow() {
  if (!Flow) return NaN;
  if (Flow->Constant) return Flow->ConstantRate;
  if (Flow->Count() == 0) return NaN;
  Flow->RefreshMTX();
  const TMtx& m = Flow->MTX();
  if (m.Rows() == 0) return NaN;
  double sum = m(0, 0) * m(0, 1);
  for (int i = 1; i < m.Rows(); ++i) sum += (m(i, 0) - m(i - 1, 0)) * m(i, 1);
  const double last = m(m.Rows() - 1, 0);
  // A series that ends at time 0 has no duration to average over.
  return last > 0 ? sum / last : NaN;
}

void TDWQ::ShowAllData() {}

// Builds a matrix with time in column 0, then temperature columns 1 and 2, then flow and power
// when they are not constant, then the first reference series when it has rows. All four series
// objects must exist, and the second reference series never takes part.
void TDWQ::BuildAllDataMtx() {
  if (!Temperature || !Flow || !HeatPower || !Ref1) return;
  // The series that take part, in column order after the time.
  struct TColumn {
    const TMtx* m;
    int col;
  };
  std::vector<TColumn> columns = {{&Temperature->MTX(), 1}, {&Temperature->MTX(), 2}};
  std::vector<const TMtx*> series = {&Temperature->MTX()};
  if (!Flow->Constant) {
    columns.push_back({&Flow->MTX(), 1});
    series.push_back(&Flow->MTX());
  }
  if (!HeatPower->Constant) {
    columns.push_back({&HeatPower->MTX(), 1});
    series.push_back(&HeatPower->MTX());
  }
  if (Ref1->MTX().Rows() > 0) {
    columns.push_back({&Ref1->MTX(), 1});
    series.push_back(&Ref1->MTX());
  }
  // With no rows in any series the function returns early and the previous merged matrix stays as
  // it was.
  size_t estimate = 0;
  for (const TMtx* m : series) estimate += static_cast<size_t>(m->Rows());
  if (estimate == 0) return;

  // The union of all non-NaN times, sorted; duplicates are skipped later, when the rows are
  // filled.
  std::vector<double> times;
  times.reserve(estimate);
  for (const TMtx* m : series)
    for (int i = 0; i < m->Rows(); ++i)
      if (!std::isnan((*m)(i, 0))) times.push_back((*m)(i, 0));
  std::sort(times.begin(), times.end());

  // Per series: its times with the first row of each, for the look-ups.
  struct TIndex {
    std::vector<std::pair<double, int>> rows;
    int Find(double t) const {
      // Row indices are never negative, so (t, -1) sorts before every entry at time t and
      // lower_bound lands on the first such entry, which is the lowest row because the sort is
      // stable.
      auto it = std::lower_bound(rows.begin(), rows.end(), std::make_pair(t, -1));
      return it != rows.end() && it->first == t ? it->second : -1;
    }
  };
  std::vector<TIndex> index(series.size());
  for (size_t s = 0; s < series.size(); ++s) {
    const TMtx& m = *series[s];
    for (int i = 0; i < m.Rows(); ++i)
      if (!std::isnan(m(i, 0))) index[s].rows.push_back({m(i, 0), i});
    // Stable, so that the first row of equal times comes first.
    std::stable_sort(index[s].rows.begin(), index[s].rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // Both temperature columns map to the same series, and so to the same index.
  auto seriesOf = [&](const TMtx* m) {
    return static_cast<size_t>(std::find(series.begin(), series.end(), m) - series.begin());
  };

  const int cols = 1 + static_cast<int>(columns.size());
  // Sized for every time and filled with NaN, so a series without a row at some time leaves NaN
  // there. Temperature at {0, 10} and flow at {0, 5} give rows 0, 5, 10, with NaN temperatures at
  // 5.
  TMtx result(static_cast<int>(times.size()), cols, NaN);
  int rows = 0;
  for (size_t k = 0; k < times.size(); ++k) {
    const double t = times[k];
    // The times are sorted, so equal times are adjacent and only the first produces a row.
    if (rows > 0 && result(rows - 1, 0) == t) continue;
    result(rows, 0) = t;
    for (size_t c = 0; c < columns.size(); ++c) {
      const int row = index[seriesOf(columns[c].m)].Find(t);
      // A column beyond the series' width stays NaN.
      if (row >= 0 && columns[c].col < columns[c].m->Cols())
        result(rows, static_cast<int>(c) + 1) = (*columns[c].m)(row, columns[c].col);
    }
    ++rows;
  }
  // Trims the unused rows that the duplicate times left over.
  result.Resize(rows, cols);
  FAllDataMtx = std::move(result);
}

// ---------------------------------------------------------------- analyses

TAnalysis* TDWQ::CreateAnalysis(TAnalysisType AType, const QString& AName) {
  // The radius type follows the test borehole's tube type. An Rb analysis takes the theoretical Rb
  // time. A parameter analysis copies the Rb time of the only Rb analysis, asks in a dialog when
  // there are several, and keeps its default when there are none.
  auto a = std::make_unique<TAnalysis>(this);
  a->AnalysisType = AType;
  if (const TBorehole* b = TestBorehole()) {
    if (b->TubeType == ttSingleU) a->RadiusType = rtSingleU;
    if (b->TubeType == ttCoax) a->RadiusType = rtCasing;
  }
  if (AType == atRB) {
    a->RBTime = a->GetTheoRBTime();
  } else if (AType == atParams) {
    const TAnalysis* rb = nullptr;
    int count = 0;
    for (int i = 0; i < AnalysisCount(); ++i)
      if (Analysis(i)->AnalysisType == atRB) {
        rb = Analysis(i);
        ++count;
      }
    if (count == 1)
      a->RBTime = rb->RBTime;
    else if (count > 1)
      a->RBTimeDlg();
  }
  a->Name = AName;
  switch (AType) {
    case atDocument:
      a->TopAxisText = InterfaceText("Zeit seit Versuchsbeginn", "Time since test start");
      break;
    case atRB:
      a->TopAxisText = InterfaceText("Zeit seit Einschalten der Heizung", "Time since heater on");
      break;
    case atParams:
      a->TopAxisText = InterfaceText("Zeit seit 1. Wasserwechsel", "Time since first fluid exchange");
      break;
    default:
      break;
  }
  // The matrices follow the type's settings (Rb time, radius).
  a->RefreshMtx();
  // The list takes the analysis, and the returned pointer is also the new active analysis.
  TAnalysis* result = a.get();
  FAnalysisList->Add(a.release());
  ActivAnalysis = result;
  return result;
}

// ---------------------------------------------------------------- units

QString TDWQ::StrPower() const { return ConvTypeToDescription(Unit_Power); }

// Units other than these three give an empty string.
QString TDWQ::StrTemperature() const {
  if (Unit_Temperature == ctCelsius) return QStringLiteral("°C");
  if (Unit_Temperature == ctKelvin) return QStringLiteral("K");
  if (Unit_Temperature == ctFahrenheit) return QStringLiteral("°F");
  return QString();
}

// Every value is converted from the current Unit_Power before the field changes, and the refresh
// comes after it, so that the series read the new unit.
void TDWQ::ConvertPower(TConvType AUnit) {
  if (HeatPower) {
    HeatPower->ConstantRate = Convert(HeatPower->ConstantRate, Unit_Power, AUnit);
    for (int i = 0; i < HeatPower->Count(); ++i) HeatPower->SetY(i, Convert(HeatPower->Y(i), Unit_Power, AUnit));
    HeatPower->Filter()->ConvertLength(AUnit);
  }
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->ConvertPower(AUnit);
  Unit_Power = AUnit;
  if (HeatPower) HeatPower->RefreshMTX();
  // The temperature series holds a power column too.
  RefreshTemperatureMtx();
}

void TDWQ::ConvertTemperature(TConvType AUnit) {
  // Kept because Unit_Temperature is overwritten below. Convert is applied to absolute values, so
  // offset scales such as Fahrenheit shift as well as scale; the times are left unchanged.
  const TConvType old = Unit_Temperature;
  if (Temperature) {
    Temperature->TempU = Convert(Temperature->TempU, old, AUnit);
    for (int i = 0; i < Temperature->Count(); ++i)
      Temperature->SetXYYR(i, Temperature->X(i), Convert(Temperature->Y(i), old, AUnit),
                           Convert(Temperature->YR(i), old, AUnit));
    Temperature->Filter()->ConvertLength(AUnit);
  }
  for (TTimeSingleTemperature* ref : {Ref1.get(), Ref2.get()}) {
    if (!ref) continue;
    for (int i = 0; i < ref->Count(); ++i) ref->SetY(i, Convert(ref->Y(i), old, AUnit));
    ref->Filter()->ConvertLength(AUnit);
  }
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->ConvertTemperature(AUnit);
  Unit_Temperature = AUnit;
  RefreshTemperatureMtx();
  if (Ref1) Ref1->RefreshMTX();
  if (Ref2) Ref2->RefreshMTX();
}

void TDWQ::ConvertDischarge(TConvType NewDischarge) {
  // The factor is the value of one old unit in the new one, applied to every flow value and to the
  // constant rate.
  const double f = Convert(1, Unit_Dis, NewDischarge);
  if (Flow) {
    for (int i = 0; i < Flow->Count(); ++i) Flow->SetY(i, Flow->Y(i) * f);
    if (!std::isnan(Flow->ConstantRate)) Flow->ConstantRate *= f;
    Flow->Filter()->ConvertLength(NewDischarge);
  }
  TTest::ConvertDischarge(NewDischarge);
  // The flow matrix follows its new unit at once.
  if (Flow) Flow->RefreshMTX();
  RefreshTemperatureMtx();
}

void TDWQ::ConvertTime(TConvType NewTime) {
  // Every series' times, and the heater's start and end, are scaled by one factor: seconds to
  // minutes gives 1/60, so 120 becomes 2. All series matrices and every analysis are then
  // recomputed.
  const double f = Convert(1, Unit_T, NewTime);
  std::vector<TFilteredDatalist*> lists = {Temperature.get(), Flow.get(), HeatPower.get(), Ref1.get(), Ref2.get()};
  for (TFilteredDatalist* list : lists) {
    if (!list) continue;
    // Every filter's time step follows the unit, not only those of temperature and power.
    if (list->Filter()) list->Filter()->ConvertTime(NewTime);
    for (int i = 0; i < list->Count(); ++i) list->SetX(i, list->X(i) * f);
  }
  if (HeatPower) {
    HeatPower->StartTime *= f;
    HeatPower->EndTime *= f;
  }
  TTest::ConvertTime(NewTime);
  RefreshAllSeriesMtx();
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->RefreshMtx();
}

// ---------------------------------------------------------------- statistics

bool TDWQ::FillStatistics(QStandardItemModel& Table) {
  EnterEngine();
  TAnalysis* A = ActivAnalysis;
  // Needs an active analysis with at least two measured rows; otherwise the user gets a message
  // and nothing is filled.
  if (!A || A->MtxDeltaT().Rows() <= 1) {
    Prompts().MessageDlg(QStringLiteral("Not enough data points for statistics!"), mtError, mbOK);
    return false;
  }
  const TMtx& measuredDeltaT = A->MtxDeltaT();
  const int n = measuredDeltaT.Rows();
  const TVec times = measuredDeltaT.Col(0);
  // Measured and modelled differences in kelvin, whatever the test's unit.
  TVec measured = measuredDeltaT.Col(1);
  // This is a factor for differences, with no offset, so the measured values become kelvin before
  // the model values are subtracted.
  const double toKelvin = TemperatureDifferenceToKelvin(Unit_Temperature);
  for (double& v : measured) v *= toKelvin;
  TVec model;
  A->CalculateTemperatures(times, model);
  TVec residuals(n);
  for (int i = 0; i < n; ++i) residuals[i] = measured[i] - model[i];
  const double mean = std::accumulate(residuals.begin(), residuals.end(), 0.0) / n;
  // The population variance, so the sum of squares below equals it times n.
  const double variance = Variance(residuals, true);
  double squares = 0;
  for (double r : residuals) squares += (r - mean) * (r - mean);

  // The summary stands in rows 2 to 6, which a short table must still have.
  Table.clear();
  // Row 0 holds headers and rows 1 to n the data; the summary sits in columns 5 and 6 of rows 2 to
  // 6, so n = 2 still needs 7 rows.
  Table.setRowCount(std::max(n + 1, 7));
  Table.setColumnCount(7);
  auto set = [&](int row, int col, const QString& text) { Table.setItem(row, col, new QStandardItem(text)); };
  set(0, 1, QStringLiteral("Time [%1]").arg(StrTime()));
  set(0, 2, QStringLiteral("ΔT data [°C]"));
  set(0, 3, QStringLiteral("ΔT calc [°C]"));
  for (int i = 0; i < n; ++i) {
    set(i + 1, 0, QString::number(i + 1));
    set(i + 1, 1, FloatToStrG(times[i]));
    set(i + 1, 2, FloatToStrG(measured[i]));
    set(i + 1, 3, FloatToStrG(model[i]));
  }
  set(2, 5, QStringLiteral("Statistics of the fit"));
  QFont bold;
  bold.setBold(true);
  Table.item(2, 5)->setFont(bold);
  const QString mask = QStringLiteral("0.####");
  const std::pair<const char*, double> lines[] = {{"Mean ΔT [°C]", mean},
                                                  {"Sum of squared errors [°C²]", squares},
                                                  {"Variance [°C²]", variance},
                                                  {"Standard Deviation [°C]", std::sqrt(variance)}};
  int row = 3;
  for (const auto& [label, value] : lines) {
    set(row, 5, QString::fromUtf8(label));
    set(row, 6, FormatFloat(mask, value));
    ++row;
  }
  return true;
}

// The table is shown only when it was filled.
void TDWQ::ShowStatistics() {
  QStandardItemModel table;
  if (FillStatistics(table)) ModelUi().ShowStatistics(table);
}

// ---------------------------------------------------------------- record

void TDWQ::Read(BinReader& S) {
  // The fields are read in the order Write stores them, and the series are created fresh by
  // InitDatalists before they are read.
  TTest::Read(S);
  Unit_Power = ReadConvType(S);
  Unit_Temperature = ReadConvType(S);
  Fluid = static_cast<TFluid>(S.ReadEnum(FluidMax));
  DeviceVol = S.ReadDouble();
  ReadStreamString(S, TimeFrame);
  InitDatalists();
  Temperature->ReadData(S);
  HeatPower->ReadData(S);
  HeatPower->RefreshMTX();
  Flow->ReadData(S);
  Flow->RefreshMTX();
  // The temperature matrix needs the borehole, which is known only once the
  // project's wells are attached: InitWells computes it.
  Ref1->ReadData(S);
  Ref1->RefreshMTX();
  Ref2->ReadData(S);
  Ref2->RefreshMTX();
  // Now that the power unit is known, the analyses' depth parameters come to SI.
  for (int i = 0; i < AnalysisCount(); ++i) Analysis(i)->DepthParamsFromStoredUnits();
  // After a load, the first analysis becomes the active one.
  ActivAnalysis = AnalysisCount() > 0 ? Analysis(0) : nullptr;
}

// The series that were never created are written as empty ones, so the record always holds all
// five, in the order Read expects.
void TDWQ::Write(BinWriter& S) {
  TTest::Write(S);
  WriteConvType(S, Unit_Power);
  WriteConvType(S, Unit_Temperature);
  S.WriteEnum(Fluid);
  S.WriteDouble(DeviceVol);
  WriteStreamString(S, TimeFrame);
  // A test whose series were never created writes empty ones.
  auto write = [&S](TDatalist* list, auto makeEmpty) {
    if (list) {
      list->WriteData(S);
    } else {
      auto empty = makeEmpty();
      empty->WriteData(S);
    }
  };
  write(Temperature.get(), [] { return std::make_unique<TTimeTemperature>(); });
  write(HeatPower.get(), [] { return std::make_unique<TTimePower>(); });
  write(Flow.get(), [] { return std::make_unique<TTimeDischarge>(); });
  write(Ref1.get(), [] { return std::make_unique<TTimeSingleTemperature>(); });
  write(Ref2.get(), [] { return std::make_unique<TTimeSingleTemperature>(); });
}
