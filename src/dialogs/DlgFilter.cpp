/*
 * Builds a dialog with two filter choices and moves them between the dialog and a
 * TFilterDialogData. The choices are a time step and a value step, each with a threshold edit.
 * Fill stores the two units before it retranslates, so the labels carry them, then writes both
 * texts and checks one choice. Apply reads the choice and both trimmed texts back. Validate checks
 * both edits, whichever choice is checked.
 */
#include "dialogs/DlgFilter.h"

#include "model/ModelStrings.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TDlgFilter::TDlgFilter(QWidget* parent) : TOkCancelDialog(parent) {
  RBByTime = new QRadioButton(this);
  RBByDrawdown = new QRadioButton(this);
  LblDeltaT = new QLabel(this);
  EditDeltaT = new QLineEdit(this);
  LblDeltaData = new QLabel(this);
  EditDeltaData = new QLineEdit(this);
  auto* grid = new QGridLayout();
  grid->addWidget(RBByTime, 0, 0, 1, 2);
  grid->addWidget(LblDeltaT, 1, 0);
  grid->addWidget(EditDeltaT, 1, 1);
  grid->addWidget(RBByDrawdown, 2, 0, 1, 2);
  grid->addWidget(LblDeltaData, 3, 0);
  grid->addWidget(EditDeltaData, 3, 1);
  Content()->addLayout(grid);
  // Time is checked by default, so one choice is set even before Fill runs.
  RBByTime->setChecked(true);
  RetranslateUi();
}

void TDlgFilter::RetranslateUi() {
  setWindowTitle(InterfaceText("Filter einstellen", "Filter settings"));
  RBByTime->setText(InterfaceText("Zeitdifferenz", "Time difference"));
  RBByDrawdown->setText(InterfaceText("Messwertdifferenz", "Value difference"));
  // Until Fill runs, both units are still CIllegalConvType; Fill calls this again once they are
  // set.
  LblDeltaT->setText(QStringLiteral("Δ t [%1]").arg(ConvTypeToDisplayText(FUnitDeltaT)));
  LblDeltaData->setText(QStringLiteral("Δ ϑ [%1]").arg(ConvTypeToDisplayText(FUnitDeltaData)));
}

void TDlgFilter::Fill(const TFilterDialogData& Data) {
  FUnitDeltaT = Data.UnitDeltaT;
  FUnitDeltaData = Data.UnitDeltaData;
  RetranslateUi();
  EditDeltaT->setText(Data.EditDeltaT);
  EditDeltaData->setText(Data.EditDeltaData);
  (Data.ByTime ? RBByTime : RBByDrawdown)->setChecked(true);
}

void TDlgFilter::Apply(TFilterDialogData& Data) const {
  Data.ByTime = RBByTime->isChecked();
  Data.EditDeltaT = EditDeltaT->text().trimmed();
  Data.EditDeltaData = EditDeltaData->text().trimmed();
}

bool TDlgFilter::Validate() {
  double v;
  for (QLineEdit* edit : {EditDeltaT, EditDeltaData})
    if (!edit->text().trimmed().isEmpty() && !RequireNonNegative(edit, v)) return false;
  return true;
}
