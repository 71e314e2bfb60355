/*
 * Implements the model's dialog interface with Qt dialogs, all parented to the main window. Every
 * editing call follows the same pattern: Fill the dialog from the data, run it through Execute,
 * and on Accepted Apply the dialog back into the data. The calculation-method, exclusion and
 * borehole-manager dialogs are made on first use and kept in QPointers. All other dialogs live on
 * the stack for one call. Because every dialog runs through the virtual Execute, a subclass can
 * replace the user's actions.
 */
#include "dialogs/DialogsModelUi.h"

#include "dialogs/AnalysisCommentDlg.h"
#include "dialogs/DlgBoreholeManager.h"
#include "dialogs/DlgCalculation.h"
#include "dialogs/DlgFilter.h"
#include "dialogs/DlgRBtime.h"
#include "dialogs/ExcludeDataDlg.h"
#include "dialogs/StatisticsReport.h"
#include "dialogs/TimeRangeDlg.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QStandardItemModel>

TDialogsModelUi::TDialogsModelUi(QWidget* AMainWindow) : FMainWindow(AMainWindow) {}

// A QPointer turns null when its dialog has already been destroyed, for example together with its
// parent window. Deleting null is a no-op, so no dialog is freed twice.
TDialogsModelUi::~TDialogsModelUi() {
  delete FDlgCalcMeth.data();
  delete FDlgExcludeData.data();
  delete FBoreholeManager.data();
}

int TDialogsModelUi::Execute(QDialog& Dialog) { return Dialog.exec(); }

TDlgCalcMeth& TDialogsModelUi::DlgCalcMeth() {
  // The dialog takes the main window known at its first use; a later SetMainWindow does not
  // reparent a dialog that already exists.
  if (!FDlgCalcMeth) FDlgCalcMeth = new TDlgCalcMeth(FMainWindow);
  return *FDlgCalcMeth;
}

TDlgExcludeData& TDialogsModelUi::DlgExcludeData() {
  if (!FDlgExcludeData) FDlgExcludeData = new TDlgExcludeData(FMainWindow);
  return *FDlgExcludeData;
}

TBoreholeManager& TDialogsModelUi::BoreholeManager() {
  if (!FBoreholeManager) FBoreholeManager = new TBoreholeManager(FMainWindow);
  return *FBoreholeManager;
}

bool TDialogsModelUi::EditBoreholes(TProject& AProject) {
  // The lambda routes the manager through the virtual Execute, so an override drives the borehole
  // manager too.
  return EditProjectBoreholes(AProject, BoreholeManager(), [this](QDialog& d) { return Execute(d); });
}

// TDialog must provide Fill(const TData&) and Apply(TData&). On cancel, Apply is never called, so
// Data is left as the dialog received it.
template <class TDialog, class TData>
bool TDialogsModelUi::Edit(TDialog& Dialog, TData& Data) {
  Dialog.Fill(Data);
  if (Execute(Dialog) != QDialog::Accepted) return false;
  Dialog.Apply(Data);
  return true;
}

bool TDialogsModelUi::EditFilter(TFilterDialogData& Data) {
  // The dialog lives only for this call; its Edit result decides whether Data was changed.
  TDlgFilter dlg(FMainWindow);
  return Edit(dlg, Data);
}

bool TDialogsModelUi::EditAnalysisTimeRange(TTimeRangeDialogData& Data) {
  TDlgAnalysisTimeRange dlg(FMainWindow);
  return Edit(dlg, Data);
}

bool TDialogsModelUi::EditAnalysisComment(TCommentDialogData& Data) {
  TDlgAnalysisComment dlg(FMainWindow);
  return Edit(dlg, Data);
}

bool TDialogsModelUi::EditAnalysisCalculation(TCalculationDialogData& Data) { return Edit(DlgCalcMeth(), Data); }

bool TDialogsModelUi::EditRBTime(TRBTimeDialogData& Data) {
  TFormRBTime dlg(FMainWindow);
  return Edit(dlg, Data);
}

bool TDialogsModelUi::EditExcludeRules(TExcludeDialogData& Data) {
  // The kept exclusion dialog would otherwise carry the rejected rules into its next use.
  if (Edit(DlgExcludeData(), Data)) return true;
  // The copies the dialog was editing are dropped; the analysis keeps its rules.
  DlgExcludeData().ClearRules();
  return false;
}

// Value is both the initial text and the result; on cancel it stays as it was.
bool TDialogsModelUi::InputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
  QInputDialog dlg(FMainWindow);
  dlg.setWindowTitle(Caption);
  dlg.setLabelText(Prompt);
  dlg.setTextValue(Value);
  if (Execute(dlg) != QDialog::Accepted) return false;
  Value = dlg.textValue();
  return true;
}

bool TDialogsModelUi::SaveFileName(const QString& Caption, const QString& DefaultName, const QString& Filter,
                                   QString& FileName) {
  QFileDialog dlg(FMainWindow, Caption, QString(), Filter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.selectFile(DefaultName);
  // constFirst must not be called on an empty list, so an accepted dialog without a selected file
  // counts as cancelled.
  if (Execute(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = dlg.selectedFiles().constFirst();
  return true;
}

// The caller owns the table. It is detached after the modal run so that the kept form never points
// at a table that may be gone.
void TDialogsModelUi::ShowStatistics(QStandardItemModel& Table) {
  TFormStats& form = FormStats();
  form.SetTable(&Table);
  Execute(form);
  form.SetTable(nullptr);
}
