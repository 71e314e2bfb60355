/*
 * Edits a list of exclusion intervals, keeping the list widget LBRules and the owned vector FRules
 * in step row by row, so that the line at each index shows the rule at the same index. Fill moves
 * the caller's rules in, Add, Replace and Delete change both sides together and set the change
 * flag, and Apply moves the rules back out. Selecting a line copies its times into the edits, and
 * UpdateUI enables the buttons from the selection and from whether the edits read.
 */
#include "dialogs/ExcludeDataDlg.h"

#include "model/AnalysisObj.h"
#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TDlgExcludeData::TDlgExcludeData(QWidget* parent) : TOkCancelDialog(parent) {
  GroupRules = new QGroupBox(this);
  auto* box = new QVBoxLayout(GroupRules);
  LBRules = new QListWidget(GroupRules);
  LBRules->setSelectionMode(QAbstractItemView::SingleSelection);
  box->addWidget(LBRules);
  auto* edits = new QGridLayout();
  LblStart = new QLabel(GroupRules);
  LEditStart = new QLineEdit(GroupRules);
  LblEnd = new QLabel(GroupRules);
  LEditEnd = new QLineEdit(GroupRules);
  edits->addWidget(LblStart, 0, 0);
  edits->addWidget(LEditStart, 0, 1);
  edits->addWidget(LblEnd, 1, 0);
  edits->addWidget(LEditEnd, 1, 1);
  box->addLayout(edits);
  auto* buttons = new QHBoxLayout();
  BtnAdd = new QPushButton(GroupRules);
  BtnReplace = new QPushButton(GroupRules);
  BtnDelete = new QPushButton(GroupRules);
  buttons->addWidget(BtnAdd);
  buttons->addWidget(BtnReplace);
  buttons->addWidget(BtnDelete);
  box->addLayout(buttons);
  Content()->addWidget(GroupRules);

  // A cleared list reports row -1; SelectionChanged then leaves the edits alone and only refreshes
  // the buttons.
  connect(LBRules, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
  connect(LEditStart, &QLineEdit::textChanged, this, [this] { UpdateUI(); });
  connect(LEditEnd, &QLineEdit::textChanged, this, [this] { UpdateUI(); });
  connect(BtnAdd, &QPushButton::clicked, this, [this] { AddRule(); });
  connect(BtnReplace, &QPushButton::clicked, this, [this] { ReplaceRule(); });
  connect(BtnDelete, &QPushButton::clicked, this, [this] { DeleteRule(); });
  RetranslateUi();
  UpdateUI();
}

TDlgExcludeData::~TDlgExcludeData() = default;

void TDlgExcludeData::RetranslateUi() {
  setWindowTitle(InterfaceText("Datenpunkte von der Auswertung ausschließen", "Exclude data points from the analysis"));
  GroupRules->setTitle(
      InterfaceText("Zeitraum (Zeit seit Anfang Heizphase)", "Period (time since the start of heating)"));
  LblStart->setText(InterfaceText("Anfang [%1]", "Start [%1]").arg(FTimeString));
  // Both labels carry the time unit, the first through %1 and the second by replacing "%s".
  LblEnd->setText(Msg(249).replace(QLatin1String("%s"), FTimeString));
  BtnAdd->setText(InterfaceText("Hinzufügen", "Add"));
  BtnReplace->setText(InterfaceText("Ersetzen", "Replace"));
  BtnDelete->setText(InterfaceText("Löschen", "Delete"));
  // After a change of language or unit, the existing lines are rebuilt; the loop is bounded by
  // both counts so a missing line or rule is never indexed.
  for (int i = 0; i < LBRules->count() && i < RuleCount(); ++i) LBRules->item(i)->setText(BuildItemString(Rule(i)));
}

QString TDlgExcludeData::BuildItemString(const TObject* AItem) const {
  // The cast makes any object that is not a TExcludeRule yield an empty string instead of a
  // dereference.
  const auto* rule = dynamic_cast<const TExcludeRule*>(AItem);
  if (!rule) return QString();
  return InterfaceText("%1 %2 bis %3 %4", "%1 %2 to %3 %4")
      .arg(FloatToStrG(rule->TimeStart, QLocale()), FTimeString, FloatToStrG(rule->TimeEnd, QLocale()), FTimeString);
}

bool TDlgExcludeData::ReadEdits(double& Start, double& End) const {
  // With &&, End is not read when Start fails; callers use the values only when the result is
  // true.
  return EditNumber(LEditStart, Start) && EditNumber(LEditEnd, End);
}

void TDlgExcludeData::UpdateUI() {
  const bool selected = LBRules->currentRow() >= 0 && LBRules->currentRow() < RuleCount();
  double start, end;
  // Equal ends are allowed: start 5 and end 5 enable Add, but start 10 and end 5 do not.
  const bool readable = ReadEdits(start, end) && end >= start;
  BtnDelete->setEnabled(selected);
  BtnAdd->setEnabled(readable);
  BtnReplace->setEnabled(selected && readable);
}

void TDlgExcludeData::SelectionChanged() {
  const int row = LBRules->currentRow();
  // The bounds check skips -1 and any row beyond the rules, so the edits keep their text.
  if (row >= 0 && row < RuleCount()) {
    LEditStart->setText(FloatToStrG(FRules[row]->TimeStart, QLocale()));
    LEditEnd->setText(FloatToStrG(FRules[row]->TimeEnd, QLocale()));
  }
  UpdateUI();
}

void TDlgExcludeData::Fill(TExcludeDialogData& Data) {
  SetButtonCaptions();
  // The dialog is reused, so the flag and unit from the previous use are reset here.
  FSettingsChanged = false;
  FTimeString = Data.TimeString;
  ClearRules();
  // Clearing first drops leftovers of a previous use that Apply did not take.
  FRules = std::move(Data.Rules);
  // A moved-from vector is valid but unspecified, so clear() makes the promised empty Data.Rules
  // certain.
  Data.Rules.clear();
  for (const auto& rule : FRules) LBRules->addItem(BuildItemString(rule.get()));
  // No line is chosen yet: the list taking the focus when the dialog opens
  // must not choose its first line (and fill the edits with that rule).
  LBRules->setCurrentIndex(QModelIndex());
  // Emptying the edits disables Add and Replace until new times are typed.
  LEditStart->clear();
  LEditEnd->clear();
  RetranslateUi();
  UpdateUI();
}

void TDlgExcludeData::Apply(TExcludeDialogData& Data) {
  Data.SettingsChanged = FSettingsChanged;
  // Clearing both sides after the move leaves no list line without its rule.
  Data.Rules = std::move(FRules);
  FRules.clear();
  LBRules->clear();
}

void TDlgExcludeData::ClearRules() {
  LBRules->clear();
  FRules.clear();
}

void TDlgExcludeData::AddRule() {
  FSettingsChanged = true;
  double start, end;
  // Only reachable with unreadable edits through a stale button state: then
  // nothing is added.
  if (!ReadEdits(start, end)) return;
  auto rule = std::make_unique<TExcludeRule>();
  rule->TimeStart = start;
  rule->TimeEnd = end;
  LBRules->addItem(BuildItemString(rule.get()));
  // Appending to both sides puts the new rule and its line at the same last index.
  FRules.push_back(std::move(rule));
  UpdateUI();
}

void TDlgExcludeData::ReplaceRule() {
  const int row = LBRules->currentRow();
  double start, end;
  // Replace keeps the selection and edits as they were, so the button states need no refresh.
  if (row < 0 || row >= RuleCount() || !ReadEdits(start, end)) return;
  FSettingsChanged = true;
  FRules[row]->TimeStart = start;
  FRules[row]->TimeEnd = end;
  LBRules->item(row)->setText(BuildItemString(FRules[row].get()));
}

void TDlgExcludeData::DeleteRule() {
  const int row = LBRules->currentRow();
  if (row < 0 || row >= RuleCount()) return;
  FSettingsChanged = true;
  // The rule and the line at the same row go together; takeItem hands the item over, so delete
  // frees it.
  FRules.erase(FRules.begin() + row);
  delete LBRules->takeItem(row);
  UpdateUI();
}
