#pragma once
// Asks for the name under which settings are saved: an editable list of the
// names already there. OK with an existing name asks before replacing it; a
// blank name, or one with "/" or "\", is refused and the dialog stays open.
#include "dialogs/OkCancelDialog.h"

class QComboBox;
class QLabel;

class TDlgSaveSettings : public TOkCancelDialog {
public:
  explicit TDlgSaveSettings(QWidget* parent = nullptr);

  QLabel* Label1;
  QComboBox* CmbSettings;

  // The question above the names, in place of the default one.
  void SetLabelText(const QString& Text);
  // The names offered, and the name typed or picked.
  void SetNames(const QStringList& Names);
  QString SettingsName() const;

  // The close check of OK.
  bool Validate() override;

protected:
  void RetranslateUi() override;

private:
  QString FLabelText;
};
