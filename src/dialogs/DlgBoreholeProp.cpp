/*
 * Builds the borehole properties dialog: a bold name label, followed by a form of five labelled
 * edits for position, two elevations and grout. The four length labels carry the unit text.
 * Validate checks the four number edits before OK is accepted, and the window's caller fills and
 * reads the edits.
 */
#include "dialogs/DlgBoreholeProp.h"

#include "dialogs/NumberEdit.h"
#include "model/ModelStrings.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFormBorehole::TFormBorehole(QWidget* parent) : TOkCancelDialog(parent) {
  LblBoreholeName = NewLabel(this, true);
  Content()->addWidget(LblBoreholeName);
  auto* form = new QFormLayout;
  // The lambda takes the member pointers by reference so that it sets the members. Making the edit
  // the label's buddy lets the label's mnemonic move focus to it.
  const auto row = [&](QLabel*& label, QLineEdit*& edit) {
    label = NewLabel(this);
    edit = new QLineEdit(this);
    label->setBuddy(edit);
    form->addRow(label, edit);
  };
  row(LblX, EditX);
  row(LblY, EditY);
  row(LblNN, EditNN);
  row(LblFP, EditFP);
  row(LblMaterial, EditMaterial);
  Content()->addLayout(form);
  RetranslateUi();
}

void TFormBorehole::SetLengthUnit(const QString& AUnitText) {
  // The labels are rewritten at once with the new unit.
  FUnitText = AUnitText;
  RetranslateUi();
}

bool TFormBorehole::Validate() {
  // The edits are checked in this order and the first refusal stops the check; the label text,
  // unit included, names the field in the message.
  const std::pair<QLineEdit*, QLabel*> numbers[] = {{EditX, LblX}, {EditY, LblY}, {EditNN, LblNN}, {EditFP, LblFP}};
  for (const auto& [edit, label] : numbers)
    if (!AcceptTypedNumber(edit, label->text())) return false;
  return true;
}

void TFormBorehole::RetranslateUi() {
  setWindowTitle(InterfaceText("Bohrung/Sonde bearbeiten", "Edit borehole"));
  // With the unit "m", the X label reads "X [m]".
  const QString unit = QStringLiteral(" [%1]").arg(FUnitText);
  LblX->setText(QStringLiteral("X") + unit);
  LblY->setText(QStringLiteral("Y") + unit);
  LblNN->setText(InterfaceText("Höhe NN", "Elevation a.s.l.") + unit);
  LblFP->setText(InterfaceText("Höhe FP", "Elevation ref. point") + unit);
  LblMaterial->setText(InterfaceText("Verpressmaterial", "Grout"));
  SetButtonCaptions();
}
