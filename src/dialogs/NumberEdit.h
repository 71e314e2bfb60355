#pragma once
// Number fields that write into the model while the user types. A text that
// reads as a number (user's decimal separator) is stored at once, an emptied
// field stores the missing value, and a text that does not read is never
// stored: the model keeps its value, and when the user leaves the field (or
// presses Enter) with such a text the field is refused with a message naming
// the field and the expected form, and shows again the value it held before
// the edit began. A number the field's range check refuses is not stored
// either, and leaving the field shows the value from before the edit again, so
// that the field never shows a value the model does not hold.
#include <QString>

#include <functional>

class QLineEdit;

struct TNumberEditLink {
  // The field's name for the message (a label text; '&' and a closing ':' are dropped).
  std::function<QString()> FieldName;
  // The stored value in the field's unit; NaN when missing.
  std::function<double()> Stored;
  // Stores a typed value given in the field's unit (NaN: missing).
  std::function<void(double)> Write;
  // False while there is nothing to write into (no project, no borehole); optional.
  std::function<bool()> Active;
  // The text the field shows for a stored value; optional (general format, empty for NaN).
  std::function<QString(double)> Format;
  // False for a value that cannot be missing: an emptied field is then refused
  // like a text that is not a number.
  bool EmptyAllowed = true;
  // The field's range check (optional): false for a number it refuses.
  std::function<bool(double)> Accepts;
  // Tells the user why a number typed was refused (optional; a status line,
  // say: the user is still typing and may be on the way to a good value).
  std::function<void(double)> Refused;
};

// Connects a field's user edits to the link as described above; the link lives
// as long as the field.
void ConnectNumberEdit(QLineEdit* AEdit, TNumberEditLink ALink);

// The message for a text that does not read as a number, in the interface
// language: names the field and the text, and shows the expected form with the
// user's decimal separator (the typed number itself when only its separator
// was wrong), and, when AValueRestored, that the field shows its previous value
// again.
QString NotANumberMessage(const QString& AFieldName, const QString& AText, bool AValueRestored = true);

// For a dialog's OK: true when the field's text reads as a number (or is empty
// and AEmptyAllowed); otherwise refuses the field with NotANumberMessage, puts
// the focus there and returns false.
bool AcceptTypedNumber(QLineEdit* AEdit, const QString& AFieldName, bool AEmptyAllowed = true);

// For a dialog's OK where the dialog has a message of its own for a text that
// is no number: true when the field holds some text; an empty field is refused
// as AcceptTypedNumber refuses it (naming the field and saying that it is
// empty), with the focus put there.
bool AcceptFilledField(QLineEdit* AEdit, const QString& AFieldName);
