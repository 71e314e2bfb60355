#pragma once
// A dialog with OK and cancel buttons below its content. OK runs Validate first
// and closes only when it passes, so values are refused where they are typed
// and nothing half-read reaches the caller. The texts are set by
// RetranslateUi, which runs again when the interface language changes.
#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TOkCancelDialog : public QDialog {
public:
  explicit TOkCancelDialog(QWidget* parent = nullptr);

  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;

  // OK: closes with Accepted when Validate passes.
  void accept() override;
  // True when the entries can be applied; otherwise shows why (as an error
  // message) and returns false. The default accepts everything.
  virtual bool Validate();
  // Captions of the two buttons: "OK" and "Abbrechen" (or their English twins).
  void SetButtonCaptions();

protected:
  // Sets every text of the dialog in the current language.
  virtual void RetranslateUi() = 0;
  void changeEvent(QEvent* e) override;
  // Layout above the buttons, for the content.
  QVBoxLayout* Content() const { return FContent; }

private:
  QVBoxLayout* FContent;
  QDialogButtonBox* FButtons;
};

// Shows an error message for a refused entry.
void RefuseEntry(const QString& Message);
// The platform's message for a text that is not a number.
QString NotAFloatMessage(const QString& Text);
// The number in an edit in the user's number format; false (and NaN) when the
// text does not read as one.
bool EditNumber(const QLineEdit* Edit, double& Value);
double EditNumberOrNaN(const QLineEdit* Edit);
// A label of the dialog, in bold for a headline.
QLabel* NewLabel(QWidget* Parent, bool Bold = false);
