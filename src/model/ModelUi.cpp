/*
 * Gives every UI service a headless answer: the dialogs report cancel by returning false,
 * ShowStatistics does nothing, and EditBoreholes reports true. ModelUi dereferences gUi, which
 * starts at gHeadless, and SetModelUi maps null back to it.
 */
#include "model/ModelUi.h"

#include "model/AnalysisObj.h"

namespace {
IModelUi gHeadless;
IModelUi* gUi = &gHeadless;
}  // namespace

bool IModelUi::EditFilter(TFilterDialogData&) { return false; }
bool IModelUi::SaveFileName(const QString&, const QString&, const QString&, QString&) { return false; }
bool IModelUi::EditAnalysisTimeRange(TTimeRangeDialogData&) { return false; }
bool IModelUi::EditAnalysisComment(TCommentDialogData&) { return false; }
bool IModelUi::EditAnalysisCalculation(TCalculationDialogData&) { return false; }
bool IModelUi::EditRBTime(TRBTimeDialogData&) { return false; }
bool IModelUi::EditExcludeRules(TExcludeDialogData&) { return false; }
bool IModelUi::InputQuery(const QString&, const QString&, QString&) { return false; }
void IModelUi::ShowStatistics(QStandardItemModel&) {}

// Defined here rather than in the header because destroying the unique_ptr<TExcludeRule> members
// needs the complete type.
TExcludeDialogData::TExcludeDialogData() = default;
TExcludeDialogData::~TExcludeDialogData() = default;

IModelUi& ModelUi() { return *gUi; }

void SetModelUi(IModelUi* ui) { gUi = ui ? ui : &gHeadless; }

bool IModelUi::EditBoreholes(TProject&) { return true; }
