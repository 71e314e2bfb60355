/*
 * Gives the program's dialogs a common frame and shared helpers. TOkCancelDialog puts a content
 * layout above an OK/Cancel button box and sends OK through Validate. Each time it is shown, it
 * arranges the tab order and the first focus. The free functions read numbers from line edits and
 * refuse bad entries: they show an error message and put the focus back in the field.
 */
#include "dialogs/OkCancelDialog.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "platform/core/CoreStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The content layout is added before the button box, so the buttons sit below the content.
TOkCancelDialog::TOkCancelDialog(QWidget* parent) : QDialog(parent) {
  RegisterDialogStrings();
  auto* outer = new QVBoxLayout(this);
  FContent = new QVBoxLayout();
  outer->addLayout(FContent);
  FButtons = new QDialogButtonBox(this);
  BtnOK = FButtons->addButton(QDialogButtonBox::Ok);
  BtnCancel = FButtons->addButton(QDialogButtonBox::Cancel);
  outer->addWidget(FButtons);
  // The accepted signal reaches the overridden accept below, so the button box's OK also goes
  // through Validate.
  connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  SetButtonCaptions();
}

void TOkCancelDialog::accept() {
  if (Validate()) QDialog::accept();
}

bool TOkCancelDialog::Validate() { return true; }

void TOkCancelDialog::SetButtonCaptions() {
  BtnOK->setText(Msg(3));
  BtnCancel->setText(Msg(2));
}

void TOkCancelDialog::setVisible(bool visible) {
  // This runs only when a hidden dialog is being shown, and it runs before the base class shows
  // it, so each use starts with a fresh focus.
  if (visible && !isVisible()) ArrangeFocus();
  QDialog::setVisible(visible);
}

namespace {
// Where Tab lands in a group of exclusive buttons: on the checked one (the
// others take no tab focus while one is checked).
QWidget* TabStop(QWidget* w) {
  auto* b = qobject_cast<QAbstractButton*>(w);
  // An unchecked radio-style button is replaced by the checked one of its group. A button that is
  // not checkable, or is already checked, is kept.
  if (!b || !b->isCheckable() || b->isChecked()) return w;
  const bool inGroup = b->group() && b->group()->exclusive();
  if (!inGroup && !b->autoExclusive()) return w;
  // Without an exclusive group, the mates are the auto-exclusive buttons that are direct children
  // of the same parent.
  const QList<QAbstractButton*> mates =
      inGroup ? b->group()->buttons()
              : (b->parentWidget() ? b->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)
                                   : QList<QAbstractButton*>());
  for (QAbstractButton* m : mates)
    if (m->isChecked() && (inGroup || (m->autoExclusive() && !m->group()))) return m;
  // When no mate is checked, the button itself takes the focus.
  return w;
}
}  // namespace

void TOkCancelDialog::ArrangeFocus() {
  // The buttons are made before the content, so they come first in the focus
  // chain; move them behind the content's last widget.
  QWidget* last = nullptr;
  QWidget* first = nullptr;
  // This walks the dialog's whole focus chain once. It skips the buttons and any widget outside
  // the dialog, and notes the last content widget and the first one that takes Tab.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (w == BtnOK || w == BtnCancel || w == FButtons || !isAncestorOf(w)) continue;
    last = w;
    if (!first && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) first = TabStop(w);
  }
  // A dialog with no content widget only orders OK before Cancel.
  if (last) setTabOrder(last, BtnOK);
  setTabOrder(BtnOK, BtnCancel);
  // A dialog kept between uses would otherwise start where the last use ended.
  (first ? first : BtnOK)->setFocus(Qt::OtherFocusReason);
}

void TOkCancelDialog::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) {
    SetButtonCaptions();
    RetranslateUi();
  }
  QDialog::changeEvent(e);
}

void TOkCancelDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // This applies only to layouts whose height depends on width, such as ones with word-wrapped
  // labels.
  if (layout() && layout()->hasHeightForWidth()) {
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) {
      setMinimumHeight(needed);
      resize(width(), needed);
    }
  }
}

void RefuseEntry(const QString& Message) { Prompts().MessageDlg(Message, mtError, mbOK); }

// It always returns false, so it can end a check chain written with "||", as RequireNumber does.
bool RefuseIn(QWidget* Field, const QString& Message) {
  RefuseEntry(Message);
  Field->setFocus();
  return false;
}

bool RequireNumber(QLineEdit* Edit, double& Value) {
  return EditNumber(Edit, Value) || RefuseIn(Edit, InvalidFloatMessage(Edit->text()));
}

bool RequireNonNegative(QLineEdit* Edit, double& Value) {
  if (!RequireNumber(Edit, Value)) return false;
  return Value >= 0 ||
         RefuseIn(Edit, InterfaceText("Der Wert darf nicht negativ sein!", "The value must not be negative!"));
}

bool EditNumber(const QLineEdit* Edit, double& Value) {
  Value = NaN;
  if (TryStrToFloat(Edit->text(), Value, QLocale())) return true;
  // Value is reset after a failed read, so the caller never gets what the attempt left in it.
  Value = NaN;
  return false;
}

double EditNumberOrNaN(const QLineEdit* Edit) {
  double v;
  EditNumber(Edit, v);
  return v;
}

double EditNumberOr(const QLineEdit* Edit, double AOld, double AScale) {
  double v;
  // AOld is returned unscaled; only a read number is multiplied by AScale.
  return EditNumber(Edit, v) ? v * AScale : AOld;
}

QLabel* NewLabel(QWidget* Parent, bool Bold) {
  auto* label = new QLabel(Parent);
  if (Bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}
