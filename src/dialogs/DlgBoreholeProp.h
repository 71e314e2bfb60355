#pragma once
// The borehole dialog "Bohrung/Sonde bearbeiten": position, elevations and fill
// material of the active test's borehole. The main window fills the edits and
// their labels and reads them back after OK.
#include "dialogs/OkCancelDialog.h"

class QLabel;
class QLineEdit;

class TFormBorehole : public TOkCancelDialog {
public:
  explicit TFormBorehole(QWidget* parent = nullptr);

  QLabel* LblBoreholeName = nullptr;
  QLineEdit* EditX = nullptr;
  QLineEdit* EditY = nullptr;
  QLineEdit* EditNN = nullptr;
  QLineEdit* EditFP = nullptr;
  QLineEdit* EditMaterial = nullptr;
  QLabel* LblX = nullptr;
  QLabel* LblY = nullptr;
  QLabel* LblNN = nullptr;
  QLabel* LblFP = nullptr;
  QLabel* LblMaterial = nullptr;

  // The four length labels with the unit text (" [%s]" after the letter).
  void SetLengthUnit(const QString& AUnitText);
  // The four numbers read (an empty field is a missing value); a text that is
  // not a number is refused.
  bool Validate() override;

protected:
  void RetranslateUi() override;

private:
  QString FUnitText = QStringLiteral("m");
};
