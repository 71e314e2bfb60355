/*
 * Stands in for the model's dialogs in tests: constructing it installs it through SetModelUi, and
 * destroying it clears that. Each dialog method adds one to Calls, lets the matching hook, if set,
 * edit the data, then returns Answer. The calculation and RB-time dialogs first copy the data as
 * the model passed it. InputQuery also records the caption and prompt, and ShowStatistics keeps
 * the table's texts.
 */
#pragma once
// A user interface for the model tests: records what the model asked and
// answers with preset entries; installed for the lifetime of the object.
#include "model/AnalysisObj.h"
#include "model/ModelUi.h"

#include <QStandardItemModel>
#include <functional>

class TFakeModelUi : public IModelUi {
public:
  TFakeModelUi() { SetModelUi(this); }
  // Clears the installed UI even when a later instance has installed itself.
  ~TFakeModelUi() override { SetModelUi(nullptr); }

  bool Answer = true;  // OK or cancel
  int Calls = 0;
  // Edits the data before the answer is given.
  std::function<void(TTimeRangeDialogData&)> OnTimeRange;
  std::function<void(TCommentDialogData&)> OnComment;
  std::function<void(TCalculationDialogData&)> OnCalculation;
  std::function<void(TRBTimeDialogData&)> OnRBTime;
  std::function<void(TExcludeDialogData&)> OnRules;
  QString QueryText;
  QString QueryCaption, QueryPrompt;
  TRBTimeDialogData LastRBTime;
  TCalculationDialogData LastCalculation;
  QList<QStringList> StatisticsRows;

  bool EditAnalysisTimeRange(TTimeRangeDialogData& d) override { return Run(OnTimeRange, d); }
  bool EditAnalysisComment(TCommentDialogData& d) override { return Run(OnComment, d); }
  bool EditAnalysisCalculation(TCalculationDialogData& d) override {
    LastCalculation = d;
    return Run(OnCalculation, d);
  }
  bool EditRBTime(TRBTimeDialogData& d) override {
    LastRBTime = d;
    return Run(OnRBTime, d);
  }
  bool EditExcludeRules(TExcludeDialogData& d) override { return Run(OnRules, d); }
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override {
    ++Calls;
    QueryCaption = Caption;
    QueryPrompt = Prompt;
    // On cancel, Value keeps what the caller put in.
    if (Answer) Value = QueryText;
    return Answer;
  }
  void ShowStatistics(QStandardItemModel& Table) override {
    ++Calls;
    StatisticsRows.clear();
    for (int r = 0; r < Table.rowCount(); ++r) {
      QStringList row;
      // A cell with no item gives an empty string, so every row has the table's column count.
      for (int c = 0; c < Table.columnCount(); ++c) row << (Table.item(r, c) ? Table.item(r, c)->text() : QString());
      StatisticsRows << row;
    }
  }

private:
  template <class D>
  bool Run(const std::function<void(D&)>& edit, D& d) {
    ++Calls;
    if (edit) edit(d);
    return Answer;
  }
};
