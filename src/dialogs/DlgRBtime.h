#pragma once
// The time from switching the heater on to the first fluid exchange, which the
// Rb determination of a parameter analysis needs; it may be taken from the
// test's Rb analyses. Also the analysis's own Rb, used instead of a computed one.
#include "dialogs/OkCancelDialog.h"
#include "model/ModelUi.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class TFormRBTime : public TOkCancelDialog {
public:
  explicit TFormRBTime(QWidget* parent = nullptr);

  QLabel* LblHeadline;
  QLabel* LblExplanation;
  QLabel* LblTime;
  QLineEdit* EditTime;
  QTreeWidget* ListViewRB;
  QCheckBox* CBoxUserRB;
  QLabel* LblUserRBNote;
  QLabel* LblUserRB;
  QLineEdit* EditUserRBValue;

  // The time and own Rb; one list row per Rb analysis of the test (or the
  // single disabled row saying there is none).
  void Fill(const TRBTimeDialogData& Data);
  // The time must be a number >= 0; a ticked own Rb must be a number >= 0.
  bool Validate() override;
  // Time, own-Rb switch and own Rb (NaN when its edit does not read). An edit
  // the user left as it was filled keeps the value Data was filled with.
  void Apply(TRBTimeDialogData& Data) const;

protected:
  void RetranslateUi() override;

private:
  void RowClicked(QTreeWidgetItem* Item);
  // The own Rb's edit is enabled while its box is ticked.
  void UpdateUserRB();
  QString FTimeUnitText;
  QString FTimeText;
  QString FUserRBText;
  QString FRBUnitText;
  bool FHasRBAnalyses = false;
};
