#pragma once
// Settings of a series' thinning filter: the minimum time step or the minimum
// change of the value between two kept points.
#include "dialogs/OkCancelDialog.h"
#include "model/ModelUi.h"

class QLabel;
class QLineEdit;
class QRadioButton;

class TDlgFilter : public TOkCancelDialog {
public:
  explicit TDlgFilter(QWidget* parent = nullptr);

  QRadioButton* RBByTime;
  QRadioButton* RBByDrawdown;
  QLabel* LblDeltaT;
  QLineEdit* EditDeltaT;
  QLabel* LblDeltaData;
  QLineEdit* EditDeltaData;

  // The units of the two labels are kept, so the labels follow a change of
  // the interface language.
  void Fill(const TFilterDialogData& Data);
  void Apply(TFilterDialogData& Data) const;
  // An empty edit means "no threshold"; any other text must be a number that
  // is not negative.
  bool Validate() override;

protected:
  void RetranslateUi() override;

private:
  TConvType FUnitDeltaT = CIllegalConvType;
  TConvType FUnitDeltaData = CIllegalConvType;
};
