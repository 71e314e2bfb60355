/*
 * Lets the user set the time range of an analysis: the start is either the first fluid exchange or
 * a typed time, and the end is either the moment the heater is switched off or a typed time. Fill
 * turns the stored range kind into the two pairs of choices and puts the stored bounds into the
 * edits. Validate checks the typed numbers before the dialog is accepted. Apply maps the two
 * choices back to one range kind and writes only the bounds that were typed. Both units come from
 * the data, so Fill must run before the dialog is shown.
 */
#include "dialogs/TimeRangeDlg.h"

#include "model/AnalysisObj.h"
#include "dialogs/NumberEdit.h"
#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One group: the fixed choice, and an own entry with its edit and unit label.
QGroupBox* BoundGroup(QWidget* parent, QRadioButton*& fixed, QRadioButton*& custom, QLineEdit*& edit,
                      QLabel*& unit) {
  // The group box is the parent of every widget made here, so the radio buttons, the edit and the
  // label are deleted along with it.
  auto* box = new QGroupBox(parent);
  auto* grid = new QGridLayout(box);
  fixed = new QRadioButton(box);
  custom = new QRadioButton(box);
  edit = new QLineEdit(box);
  unit = new QLabel(box);
  grid->addWidget(fixed, 0, 0, 1, 3);
  grid->addWidget(custom, 1, 0);
  grid->addWidget(edit, 1, 1);
  grid->addWidget(unit, 1, 2);
  // The button group makes the two choices of one box exclusive, so that checking one unchecks the
  // other.
  auto* group = new QButtonGroup(box);
  group->addButton(fixed);
  group->addButton(custom);
  // A new group starts on its fixed choice until Fill sets the actual one.
  fixed->setChecked(true);
  return box;
}

}  // namespace

TDlgAnalysisTimeRange::TDlgAnalysisTimeRange(QWidget* parent) : TOkCancelDialog(parent) {
  LblHeadline = NewLabel(this, true);
  LblText = NewLabel(this);
  LblText->setWordWrap(true);
  GroupStart = BoundGroup(this, RBStartWW, RBStartcustom, EditStart, LblStartUnit);
  GroupEnd = BoundGroup(this, RBEndPowerOff, RBEndcustom, EditEnd, LblEndUnit);
  Content()->addWidget(LblHeadline);
  Content()->addWidget(LblText);
  Content()->addWidget(GroupStart);
  Content()->addWidget(GroupEnd);
  RetranslateUi();
}

void TDlgAnalysisTimeRange::RetranslateUi() {
  setWindowTitle(InterfaceText("Zeitgrenzen", "Time limits"));
  LblHeadline->setText(
      InterfaceText("Legen Sie Beginn und Ende der Auswertung fest", "Set the start and the end of the analysis"));
  LblText->setText(InterfaceText("Hier werden die Zeitgrenzen für die Daten angegeben",
                                 "Enter the time limits of the data here"));
  GroupStart->setTitle(InterfaceText("Anfang", "Start"));
  RBStartWW->setText(InterfaceText("Erster Wasserwechsel", "First fluid exchange"));
  RBStartcustom->setText(InterfaceText("Eigene Eingabe", "Own entry"));
  GroupEnd->setTitle(InterfaceText("Ende", "End"));
  RBEndPowerOff->setText(InterfaceText("Beim Ausschalten der Heizung", "When the heater is switched off"));
  RBEndcustom->setText(InterfaceText("Eigene Eingabe", "Own entry"));
}

// The range kind is split into two flags: trAfter means an own start only, trBefore an own end
// only, trBetween both, and any other kind neither.
void TDlgAnalysisTimeRange::Fill(const TTimeRangeDialogData& Data) {
  const bool ownStart = Data.TimeRange == trAfter || Data.TimeRange == trBetween;
  const bool ownEnd = Data.TimeRange == trBefore || Data.TimeRange == trBetween;
  (ownStart ? RBStartcustom : RBStartWW)->setChecked(true);
  (ownEnd ? RBEndcustom : RBEndPowerOff)->setChecked(true);
  // A bound that is not typed leaves its edit empty, so a stale value never shows next to a fixed
  // choice.
  EditStart->setText(ownStart ? FloatToStrG(Data.TimeStart, QLocale()) : QString());
  EditEnd->setText(ownEnd ? FloatToStrG(Data.TimeEnd, QLocale()) : QString());
  // Both unit labels show the same text, for example "[h]" when UnitTimeStr is "h".
  const QString unit = QStringLiteral("[%1]").arg(Data.UnitTimeStr);
  LblStartUnit->setText(unit);
  LblEndUnit->setText(unit);
}

bool TDlgAnalysisTimeRange::Validate() {
  // Only the edits whose own choice is checked are checked here; the text in the other edit is
  // ignored.
  const bool ownStart = RBStartcustom->isChecked();
  const bool ownEnd = RBEndcustom->isChecked();
  // A refusal names the field: its group, the choice and the unit.
  const auto fieldName = [](const QGroupBox* group, const QRadioButton* choice, const QLabel* unit) {
    // The field name joins the group title, the choice and the unit label, for example "Start –
    // Own entry [h]".
    return QStringLiteral("%1 – %2 %3").arg(group->title(), choice->text(), unit->text());
  };
  if (ownStart && !AcceptTypedNumber(EditStart, fieldName(GroupStart, RBStartcustom, LblStartUnit), false)) return false;
  if (ownEnd && !AcceptTypedNumber(EditEnd, fieldName(GroupEnd, RBEndcustom, LblEndUnit), false)) return false;
  // The order check below only runs when both bounds are own, and by then both edits have passed
  // AcceptTypedNumber.
  const double start = EditNumberOrNaN(EditStart), end = EditNumberOrNaN(EditEnd);
  // The end must be strictly greater than the start: a start of 10 with an end of 10 is refused,
  // and the refusal is shown at the end edit.
  if (ownStart && ownEnd && !(end > start))
    return RefuseIn(EditEnd, InterfaceText("Das Ende muss nach dem Anfang liegen!", "The end must be after the start!"));
  return true;
}

void TDlgAnalysisTimeRange::Apply(TTimeRangeDialogData& Data) const {
  const bool ownStart = RBStartcustom->isChecked();
  const bool ownEnd = RBEndcustom->isChecked();
  // Both bounds own gives trBetween, only the start gives trAfter, only the end gives trBefore,
  // and neither gives trAll.
  Data.TimeRange = ownStart ? (ownEnd ? trBetween : trAfter) : (ownEnd ? trBefore : trAll);
  // A bound whose fixed choice is checked keeps its earlier value in Data, so it shows again when
  // the dialog is filled later.
  if (ownStart) Data.TimeStart = EditNumberOrNaN(EditStart);
  if (ownEnd) Data.TimeEnd = EditNumberOrNaN(EditEnd);
}
