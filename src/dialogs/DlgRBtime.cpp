/*
 * Asks for the time from heater start to the first fluid exchange and an optional own Rb. Fill
 * copies the unit texts and values into the controls and keeps the texts it showed; clicking a row
 * of earlier Rb analyses copies that row's time into the time edit. Validate checks both numbers
 * before OK. Apply writes back only the edits whose text differs from what Fill put there.
 * RetranslateUi builds the captions from the unit texts, so it runs again after each Fill.
 */
#include "dialogs/DlgRBtime.h"

#include "dialogs/NumberEdit.h"
#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows a value with at most five decimals, for the time edit and the list cells.
QString Number5(double v) { return FormatFloat(QStringLiteral("0.#####"), v); }

}  // namespace

TFormRBTime::TFormRBTime(QWidget* parent) : TOkCancelDialog(parent) {
  LblHeadline = NewLabel(this, true);
  LblExplanation = NewLabel(this);
  LblExplanation->setWordWrap(true);
  LblTime = new QLabel(this);
  EditTime = new QLineEdit(this);
  ListViewRB = new QTreeWidget(this);
  ListViewRB->setRootIsDecorated(false);
  ListViewRB->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewRB->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewRB->setColumnCount(3);
  ListViewRB->setColumnWidth(0, 180);
  ListViewRB->setColumnWidth(1, 100);
  ListViewRB->setColumnWidth(2, 100);
  // Wide enough to show the three columns side by side.
  ListViewRB->setMinimumWidth(180 + 100 + 100 + 2 * ListViewRB->frameWidth() + 4);
  CBoxUserRB = new QCheckBox(this);
  LblUserRBNote = new QLabel(this);
  LblUserRBNote->setWordWrap(true);
  LblUserRB = new QLabel(this);
  EditUserRBValue = new QLineEdit(this);

  auto* time = new QGridLayout();
  time->addWidget(LblTime, 0, 0);
  time->addWidget(EditTime, 0, 1);
  auto* own = new QGridLayout();
  own->addWidget(CBoxUserRB, 0, 0, 1, 2);
  own->addWidget(LblUserRBNote, 1, 0, 1, 2);
  own->addWidget(LblUserRB, 2, 0);
  own->addWidget(EditUserRBValue, 2, 1);
  Content()->addWidget(LblHeadline);
  Content()->addWidget(LblExplanation);
  Content()->addLayout(time);
  Content()->addWidget(ListViewRB);
  Content()->addLayout(own);
  connect(ListViewRB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { RowClicked(item); });
  // The own Rb is typed only while it is chosen.
  connect(CBoxUserRB, &QCheckBox::toggled, this, [this] { UpdateUserRB(); });
  RetranslateUi();
}

void TFormRBTime::RetranslateUi() {
  setWindowTitle(InterfaceText("RB Berechnung", "Rb calculation"));
  LblHeadline->setText(InterfaceText("Zeit bis zum Wasserwechsel", "Time to the fluid exchange"));
  LblExplanation->setText(InterfaceText(
      "Zur Berechnung von RB wird die Zeit zwischen dem Einschalten der Heizung und dem ersten Wasserwechsel "
      "benötigt. Sie kann aus früheren RB-Bestimmungen übernommen werden.",
      "The Rb calculation needs the time between switching the heater on and the first fluid exchange. It can be "
      "taken from earlier Rb determinations."));
  const QString timeLabel = InterfaceText("Zeit", "Time") + QStringLiteral(" [") + FTimeUnitText + QLatin1Char(']');
  LblTime->setText(timeLabel);
  ListViewRB->setHeaderLabels({QStringLiteral("Name"), timeLabel, FRBUnitText});
  CBoxUserRB->setText(InterfaceText("Eigene Eingabe für RB", "Own entry for Rb"));
  LblUserRBNote->setText(InterfaceText("Wählen Sie diese Option wenn das Programm RB nicht berechnen soll",
                                       "Choose this option when the program shall not calculate Rb"));
  LblUserRB->setText(FRBUnitText);
  // Only the single placeholder row that Fill adds when there are no analyses gets this text, so
  // it follows a language change like the other captions.
  if (!FHasRBAnalyses && ListViewRB->topLevelItemCount() == 1)
    ListViewRB->topLevelItem(0)->setText(0, InterfaceText("Keine RB-Bestimmungen vorhanden",
                                                          "No Rb determinations available"));
}

void TFormRBTime::Fill(const TRBTimeDialogData& Data) {
  FTimeUnitText = Data.TimeUnitText;
  FRBUnitText = Data.RBUnitText;
  // A NaN time, meaning none is stored, leaves the edit empty rather than showing "nan".
  EditTime->setText(std::isnan(Data.RBTime) ? QString() : Number5(Data.RBTime));
  ListViewRB->clear();
  FHasRBAnalyses = !Data.RBAnalyses.empty();
  for (const TRBTimeDialogRow& r : Data.RBAnalyses)
    new QTreeWidgetItem(ListViewRB, {r.Name, Number5(r.RBTime), Number5(r.RB)});
  if (!FHasRBAnalyses) {
    // The note takes the whole row instead of being cut at the name column.
    new QTreeWidgetItem(ListViewRB, {QString()});
    // The placeholder is always row 0, because the list was cleared just before.
    ListViewRB->setFirstColumnSpanned(0, QModelIndex(), true);
  }
  ListViewRB->setEnabled(FHasRBAnalyses);
  CBoxUserRB->setChecked(Data.UseRBUser);
  // Taken from the edit after formatting, so Apply can tell an untouched time from an edited one
  // by comparing texts.
  FTimeText = EditTime->text();
  // The own Rb is shown in full precision rather than with five decimals, and its text is kept for
  // the same comparison in Apply.
  FUserRBText = std::isnan(Data.RBUser) ? QString() : FloatToStrG(Data.RBUser, QLocale());
  EditUserRBValue->setText(FUserRBText);
  UpdateUserRB();
  // Runs after the unit texts and the placeholder row exist, because the captions, the headers and
  // the placeholder text depend on them.
  RetranslateUi();
}

void TFormRBTime::UpdateUserRB() {
  LblUserRB->setEnabled(CBoxUserRB->isChecked());
  EditUserRBValue->setEnabled(CBoxUserRB->isChecked());
}

void TFormRBTime::RowClicked(QTreeWidgetItem* Item) {
  // Column 1 holds the time. The placeholder row is ignored, and the list is disabled in that case
  // anyway.
  if (FHasRBAnalyses && Item) EditTime->setText(Item->text(1));
}

bool TFormRBTime::Validate() {
  const auto invalid = [](const QLineEdit* e) {
    return InterfaceText("Die Eingabe %1 ist keine gültige Zahl", "The entry %1 is not a valid number").arg(e->text());
  };
  // An empty field is named and said to be empty: "Die Eingabe  ist keine
  // gültige Zahl" shows no entry to mend.
  double t;
  if (!AcceptFilledField(EditTime, LblTime->text())) return false;
  if (!EditNumber(EditTime, t)) return RefuseIn(EditTime, invalid(EditTime));
  if (t < 0) return RefuseIn(EditTime, InterfaceText("Die Zeit muss >=0 sein!", "The time must be >= 0!"));
  // An unticked own Rb is not checked, whatever its edit holds.
  if (!CBoxUserRB->isChecked()) return true;
  double rb;
  if (!AcceptFilledField(EditUserRBValue, LblUserRB->text())) return false;
  if (!EditNumber(EditUserRBValue, rb)) return RefuseIn(EditUserRBValue, invalid(EditUserRBValue));
  if (rb < 0) return RefuseIn(EditUserRBValue, InterfaceText("RB muss >=0 sein!", "Rb must be >= 0!"));
  return true;
}

void TFormRBTime::Apply(TRBTimeDialogData& Data) const {
  // The time is shown with five decimals: a time the user did not edit keeps
  // its stored value instead of the rounded one.
  if (EditTime->text() != FTimeText) Data.RBTime = EditNumberOrNaN(EditTime);
  Data.UseRBUser = CBoxUserRB->isChecked();
  // Compared even when the box is unticked, so an edited but unused own Rb is still written, as
  // NaN if it does not read as a number.
  if (EditUserRBValue->text() != FUserRBText) Data.RBUser = EditNumberOrNaN(EditUserRBValue);
}
