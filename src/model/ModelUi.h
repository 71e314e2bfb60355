#pragma once
// Services of the user interface that model code needs: dialogs that the model
// opens for editing its objects. The program installs its Qt implementation at
// start-up; without one, a headless default answers every dialog with cancel.
#include "model/Streamft.h"
#include "platform/core/ConvUtils.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QStandardItemModel;
class TProject;
class TExcludeRule;
enum TTimeRange : uint8_t;
enum TRadiusType : uint8_t;
enum TPowerType : uint8_t;

// What the filter settings dialog shows and, after OK, what the user entered.
// The dialog labels the edits "Δ t [unit]" and "Δ ϑ [unit]" with the units'
// texts in the interface language.
struct TFilterDialogData {
  TConvType UnitDeltaT = CIllegalConvType;     // unit of the time step
  TConvType UnitDeltaData = CIllegalConvType;  // unit of the value change
  QString EditDeltaT;      // number text, empty for none
  QString EditDeltaData;
  bool ByTime = false;     // thinning by time difference, else by value difference
};

// The analysis time range dialog; times on the test axis in the test time unit.
struct TTimeRangeDialogData {
  QString UnitTimeStr;  // time unit text of the edit labels
  TTimeRange TimeRange{};
  double TimeStart = 0;
  double TimeEnd = 0;
};

// The analysis comment dialog.
struct TCommentDialogData {
  QString Comment;
  TStreamFont CommentFont;
};

// The calculation-method dialog. UserRadius is shown in the test's length unit
// (NaN: empty edit). The own radius and the power-step filter come back as they
// were given unless the user edited them: their edits show rounded values.
struct TCalculationDialogData {
  TConvType LengthUnit = CIllegalConvType;  // the test's length unit
  TRadiusType RadiusType{};
  double UserRadius = 0;
  TPowerType PowerType{};
  double PowerDeltaFilter = 0;  // W/m
  int NumberPowerSteps = 0;
  bool UseAverageFlow = false;
  // The number of power steps a variable power type gives with a filter (W/m)
  // and a flow choice, for the count the dialog shows while the user chooses;
  // empty: the dialog keeps NumberPowerSteps.
  std::function<int(TPowerType, double PowerDeltaFilter, bool UseAverageFlow)> CountPowerSteps;
};

// The Rb time dialog of a parameter analysis, with the test's Rb determinations.
struct TRBTimeDialogRow {
  QString Name;
  double RBTime = 0;
  double RB = 0;  // test units, NaN when undetermined
};
struct TRBTimeDialogData {
  QString TimeUnitText;  // "h", "min" ...
  QString RBUnitText;    // "RB [m K/W]"
  double RBTime = 0;     // since heating start; NaN: empty edit
  bool UseRBUser = false;
  double RBUser = 0;     // test units; NaN: empty edit
  std::vector<TRBTimeDialogRow> RBAnalyses;
};

// The exclusion dialog edits copies of the analysis's rules; on OK the
// analysis takes them over in list order.
struct TExcludeDialogData {
  TExcludeDialogData();
  ~TExcludeDialogData();
  QString TimeString;  // time unit text
  std::vector<std::unique_ptr<TExcludeRule>> Rules;
  bool SettingsChanged = false;  // a rule was added, replaced or deleted
};

class IModelUi {
public:
  virtual ~IModelUi() = default;
  // Shows the filter settings dialog filled from Data; true when the user
  // closed it with OK, Data then holding the entries.
  virtual bool EditFilter(TFilterDialogData& Data);
  // Asks where to save a file, starting with DefaultName; true when the user
  // chose a file, FileName then holding its full path.
  virtual bool SaveFileName(const QString& Caption, const QString& DefaultName, const QString& Filter,
                            QString& FileName);

  // The analysis dialogs: filled from Data, shown modally; true on OK with Data
  // holding the entries. Numbers are refused where they are typed.
  virtual bool EditAnalysisTimeRange(TTimeRangeDialogData& Data);
  virtual bool EditAnalysisComment(TCommentDialogData& Data);
  virtual bool EditAnalysisCalculation(TCalculationDialogData& Data);
  virtual bool EditRBTime(TRBTimeDialogData& Data);
  virtual bool EditExcludeRules(TExcludeDialogData& Data);
  // A one-line text query; true on OK with Value holding the text.
  virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value);
  // Shows the statistics table of a test modally.
  virtual void ShowStatistics(QStandardItemModel& Table);
  // The borehole manager of a project, shown modally; true.
  virtual bool EditBoreholes(TProject& AProject);
};

// The installed user interface; never null (the headless default until one is set).
IModelUi& ModelUi();
// Installs ui (not owned); nullptr restores the headless default.
void SetModelUi(IModelUi* ui);
