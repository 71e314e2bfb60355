#pragma once
// The calculation method of an analysis: the radius at which the model takes
// the fluid temperature, the heat input (constant or variable, from the
// measured power or from flow and temperatures), the flow used with the
// temperatures, and the filter that merges small changes of a variable power.
// Lives for the whole run and is filled anew for each use.
#include "dialogs/OkCancelDialog.h"
#include "model/ModelUi.h"

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

class TDlgCalcMeth : public TOkCancelDialog {
public:
  explicit TDlgCalcMeth(QWidget* parent = nullptr);

  QGroupBox* GroupRadius;
  QLabel* LblRadiusText;
  QRadioButton* RBSingleU;
  QRadioButton* RBDoubleU;
  QRadioButton* RBRadiusBorehole;
  QRadioButton* RBDiameterCasing;
  QRadioButton* RBCustom;
  QLineEdit* EdtRadius;
  QLabel* LblRadiusUnit;

  QGroupBox* GroupPower;
  QLabel* LblPowerText;
  QRadioButton* RBSingle;
  QRadioButton* RBMean;
  QRadioButton* RBVar;
  QRadioButton* RBMeanT;
  QRadioButton* RBVarT;

  QLabel* LblFlow;
  QRadioButton* RBMeanFLow;
  QRadioButton* RBNextFlow;

  QLabel* LblPowerFilter;
  QLabel* LblDeltaPower;
  QLineEdit* EdtDeltaPower;
  QLabel* LblNumPowerSteps;
  // Counting the steps of a long test takes a while: a filter being typed is
  // counted once the typing pauses for this timer's interval (or at OK), a
  // choice of power type or flow at once.
  QTimer* PowerStepsTimer;

  // Selects the buttons of the radius and power choices, writes the own radius
  // (already in the test's length unit) and the filter, then UpdateGUI. The
  // number of power steps follows the power type, the filter and the flow
  // chosen while the dialog is open (Data's CountPowerSteps, kept until it
  // closes; see PowerStepsTimer).
  void Fill(const TCalculationDialogData& Data);
  // The flow choice only for the power from temperatures; the filter only for
  // the variable powers.
  virtual void UpdateGUI();
  // An own radius must be a number above 0, a power-step filter a number that
  // is not negative.
  bool Validate() override;
  // The choices. The own radius (only with "Eigene Eingabe") and the filter
  // are written only when the user edited them; otherwise Data keeps the
  // values it was filled with.
  void Apply(TCalculationDialogData& Data) const;

  // Counts a filter still waiting for its count before the entries are checked.
  void accept() override;
  void done(int r) override;

protected:
  void RetranslateUi() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::array<QRadioButton*, 5> RadiusButtons() const;
  std::array<QRadioButton*, 5> PowerButtons() const;
  void ShowNumberPowerSteps();
  // Counts the steps of the chosen variable power type anew; a constant type
  // keeps the number shown (its label is disabled).
  void CountPowerSteps();
  bool RadiusEdited() const;
  bool DeltaPowerEdited() const;
  int FNumberPowerSteps = 0;
  std::function<int(TPowerType, double, bool)> FCountPowerSteps;
  double FDeltaPowerFilter = 0;  // as filled, W/m
  TConvType FLengthUnit = CIllegalConvType;
  // The texts the edits were filled with, and whether the filled radius was a
  // usable one.
  QString FRadiusText;
  QString FDeltaPowerText;
  bool FUserRadiusValid = false;
};
