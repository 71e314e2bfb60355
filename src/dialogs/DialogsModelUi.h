#pragma once
// The dialogs that the model opens for editing its objects, on screen. main()
// installs one (SetModelUi). Each editing dialog is filled from the model's
// data, shown modally and, on OK, read back into the data. The calculation-
// method and exclusion dialogs are kept from their first use on; the others
// are made for each use, owned by the main window while they are shown.
#include "model/ModelUi.h"

#include <QPointer>

class QDialog;
class QWidget;
class TDlgCalcMeth;
class TDlgExcludeData;
class TBoreholeManager;

class TDialogsModelUi : public IModelUi {
public:
  explicit TDialogsModelUi(QWidget* AMainWindow = nullptr);
  ~TDialogsModelUi() override;
  TDialogsModelUi(const TDialogsModelUi&) = delete;
  TDialogsModelUi& operator=(const TDialogsModelUi&) = delete;

  void SetMainWindow(QWidget* AMainWindow) { FMainWindow = AMainWindow; }

  bool EditFilter(TFilterDialogData& Data) override;
  bool EditAnalysisTimeRange(TTimeRangeDialogData& Data) override;
  bool EditAnalysisComment(TCommentDialogData& Data) override;
  bool EditAnalysisCalculation(TCalculationDialogData& Data) override;
  bool EditRBTime(TRBTimeDialogData& Data) override;
  bool EditExcludeRules(TExcludeDialogData& Data) override;
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;
  // The borehole manager, kept from its first use on.
  bool EditBoreholes(TProject& AProject) override;
  TBoreholeManager& BoreholeManager();
  // The platform's save-file dialog.
  bool SaveFileName(const QString& Caption, const QString& DefaultName, const QString& Filter,
                    QString& FileName) override;
  // The statistics window with the table, modal; the table is let go afterwards.
  void ShowStatistics(QStandardItemModel& Table) override;

  // The two dialogs that live for the whole run (made on first use).
  TDlgCalcMeth& DlgCalcMeth();
  TDlgExcludeData& DlgExcludeData();

protected:
  // Shows a filled dialog modally and returns its result; tests put the user's
  // actions here instead.
  virtual int Execute(QDialog& Dialog);

private:
  // Fill, Execute and, on OK, Apply.
  template <class TDialog, class TData>
  bool Edit(TDialog& Dialog, TData& Data);

  QWidget* FMainWindow;
  QPointer<TDlgCalcMeth> FDlgCalcMeth;
  QPointer<TDlgExcludeData> FDlgExcludeData;
  QPointer<TBoreholeManager> FBoreholeManager;
};
