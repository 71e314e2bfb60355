#pragma once
// A dialog with OK and cancel buttons below its content. OK runs Validate first
// and closes only when it passes, so values are refused where they are typed
// and nothing half-read reaches the caller. The texts are set by
// RetranslateUi, which runs again when the interface language changes.
// Whenever it is shown, the focus starts in the first field of the content and
// Tab runs through the content, then to OK and Cancel.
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
  void setVisible(bool visible) override;

protected:
  // Sets every text of the dialog in the current language.
  virtual void RetranslateUi() = 0;
  void changeEvent(QEvent* e) override;
  // Word-wrapped texts need more height than a top-level window's minimum
  // size allows for: grow to the height the layout needs at the shown width.
  void showEvent(QShowEvent* e) override;
  // Layout above the buttons, for the content.
  QVBoxLayout* Content() const { return FContent; }

private:
  // Puts the buttons after the content in the tab order and the focus on the
  // first field that takes it.
  void ArrangeFocus();
  QVBoxLayout* FContent;
  QDialogButtonBox* FButtons;
};

// Shows an error message for a refused entry.
void RefuseEntry(const QString& Message);
// Refuses the entry in Field with Message and puts the focus there; false.
bool RefuseIn(QWidget* Field, const QString& Message);
// The number in Edit; when the text does not read as one, refuses it with the
// message for a text that is no number (in the interface language) and
// returns false.
bool RequireNumber(QLineEdit* Edit, double& Value);
// The same for a number that must not be negative.
bool RequireNonNegative(QLineEdit* Edit, double& Value);
// The number in an edit in the user's number format; false (and NaN) when the
// text does not read as one.
bool EditNumber(const QLineEdit* Edit, double& Value);
double EditNumberOrNaN(const QLineEdit* Edit);
// The number in an edit times AScale, or AOld when the text does not read as one.
double EditNumberOr(const QLineEdit* Edit, double AOld, double AScale = 1);
// A label of the dialog, in bold for a headline.
QLabel* NewLabel(QWidget* Parent, bool Bold = false);
