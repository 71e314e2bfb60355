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

  void Fill(const TFilterDialogData& Data);
  void Apply(TFilterDialogData& Data) const;
  // An empty edit means "no threshold"; any other text must be a number.
  bool Validate() override;

protected:
  void RetranslateUi() override;

private:
  QString FCaption;
};
