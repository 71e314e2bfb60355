#pragma once
// The time range of an analysis: where its evaluated data begin (at the first
// fluid exchange or at an own time) and end (when the heater is switched off or
// at an own time), on the test's time axis.
#include "dialogs/OkCancelDialog.h"
#include "model/ModelUi.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TDlgAnalysisTimeRange : public TOkCancelDialog {
public:
  explicit TDlgAnalysisTimeRange(QWidget* parent = nullptr);

  QLabel* LblHeadline;
  QLabel* LblText;
  QGroupBox* GroupStart;
  QRadioButton* RBStartWW;
  QRadioButton* RBStartcustom;
  QLineEdit* EditStart;
  QLabel* LblStartUnit;
  QGroupBox* GroupEnd;
  QRadioButton* RBEndPowerOff;
  QRadioButton* RBEndcustom;
  QLineEdit* EditEnd;
  QLabel* LblEndUnit;

  // The choices of the range; the bounds in the user's number format; both edit
  // labels "[unit]".
  void Fill(const TTimeRangeDialogData& Data);
  // An own bound must be a number; with both bounds own, the end must come
  // after the start.
  bool Validate() override;
  // The range of the two choices and the own bounds it needs (the others stay).
  void Apply(TTimeRangeDialogData& Data) const;

protected:
  void RetranslateUi() override;
};
