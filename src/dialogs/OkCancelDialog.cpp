#include "dialogs/OkCancelDialog.h"

#include "dialogs/DialogStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TOkCancelDialog::TOkCancelDialog(QWidget* parent) : QDialog(parent) {
  RegisterDialogStrings();
  auto* outer = new QVBoxLayout(this);
  FContent = new QVBoxLayout();
  outer->addLayout(FContent);
  FButtons = new QDialogButtonBox(this);
  BtnOK = FButtons->addButton(QDialogButtonBox::Ok);
  BtnCancel = FButtons->addButton(QDialogButtonBox::Cancel);
  outer->addWidget(FButtons);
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

void TOkCancelDialog::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) {
    SetButtonCaptions();
    RetranslateUi();
  }
  QDialog::changeEvent(e);
}

void RefuseEntry(const QString& Message) { Prompts().MessageDlg(Message, mtError, mbOK); }

QString NotAFloatMessage(const QString& Text) {
  return QStringLiteral("'%1' is not a valid floating point value").arg(Text);
}

bool EditNumber(const QLineEdit* Edit, double& Value) {
  Value = NaN;
  if (TryStrToFloat(Edit->text(), Value, QLocale())) return true;
  Value = NaN;
  return false;
}

double EditNumberOrNaN(const QLineEdit* Edit) {
  double v;
  EditNumber(Edit, v);
  return v;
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
