/*
 * Collects a name for saving settings through an editable combo box that lists the names already
 * saved. Validate runs when OK is pressed and checks two things in order: whether the name
 * replaces an existing one, then whether the name is well formed.
 */
#include "dialogs/DlgSaveSettings.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgSaveSettings::TDlgSaveSettings(QWidget* parent) : TOkCancelDialog(parent) {
  Label1 = new QLabel(this);
  CmbSettings = new QComboBox(this);
  CmbSettings->setEditable(true);
  // NoInsert keeps a typed name out of the list, so the list holds only the names passed to
  // SetNames, which is what Validate's look-up relies on to spot a replacement.
  CmbSettings->setInsertPolicy(QComboBox::NoInsert);
  CmbSettings->setMinimumWidth(280);
  Content()->addWidget(Label1);
  Content()->addWidget(CmbSettings);
  BtnOK->setDefault(true);
  RetranslateUi();
}

void TDlgSaveSettings::RetranslateUi() {
  setWindowTitle(InterfaceText("Einstellungen speichern", "Save settings"));
  // An empty FLabelText falls back to the default question; SetLabelText calls this method so a
  // new text shows at once.
  Label1->setText(FLabelText.isEmpty()
                      ? InterfaceText("Aktuelle Einstellungen speichern unter:", "Save current wizard settings as:")
                      : FLabelText);
}

void TDlgSaveSettings::SetLabelText(const QString& Text) {
  FLabelText = Text;
  RetranslateUi();
}

void TDlgSaveSettings::SetNames(const QStringList& Names) {
  CmbSettings->clear();
  CmbSettings->addItems(Names);
  // With no entry picked and an empty edit, an untouched field reads as a blank name and Validate
  // refuses it.
  CmbSettings->setCurrentIndex(-1);
  CmbSettings->setEditText(QString());
}

QString TDlgSaveSettings::SettingsName() const { return CmbSettings->currentText(); }

bool TDlgSaveSettings::Validate() {
  const QString name = SettingsName();
  // The match is exact and case-sensitive: with "Test" listed, "test" counts as a new name. Any
  // answer but Yes keeps the dialog open without running the later checks.
  if (CmbSettings->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0 &&
      Prompts().MessageDlg(Msg(462).replace(QStringLiteral("%s"), name), mtConfirmation, mbYes | mbNo) != mrYes)
    return false;
  QString refusal;
  // The trimmed test refuses "   ", but a name with surrounding spaces is kept as typed.
  if (name.trimmed().isEmpty())
    refusal = Msg(463);
  else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
    refusal = InterfaceText("Der Name darf weder \"/\" noch \"\\\" enthalten.",
                            "The name must not contain \"/\" or \"\\\".");
  if (refusal.isEmpty()) return true;
  Prompts().MessageDlg(refusal, mtInformation, mbOK);
  // Focus and selection let the user type over the refused name directly.
  CmbSettings->setFocus();
  CmbSettings->lineEdit()->selectAll();
  return false;
}
