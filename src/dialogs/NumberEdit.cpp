#include "dialogs/NumberEdit.h"

#include "dialogs/OkCancelDialog.h"
#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"

#include <QLineEdit>
#include <QLocale>
#include <QObject>

#include <cmath>
#include <string>

namespace {

bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The typed text read with the other common decimal separator, when that reading
// is unambiguous (one separator that cannot be a thousands separator, as in
// "1,500"): only to show the user the form the program reads; such a text is
// never stored.
bool ReadWithOtherSeparator(const QString& AText, const QChar ASep, double& AValue) {
  const QChar other = ASep == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
  const QString t = AText.trimmed();
  if (t.count(other) != 1 || t.contains(ASep)) return false;
  const qsizetype at = t.indexOf(other);
  const bool digitsAfter = at + 4 == t.size() && t.right(3).toStdString().find_first_not_of("0123456789") == std::string::npos;
  if (digitsAfter && at > 0) return false;  // could be grouping
  return TryStrToFloat(QStringView(t), AValue, other) && std::isfinite(AValue);
}

QString CleanFieldName(QString AName) {
  AName.remove(QLatin1Char('&'));
  AName = AName.trimmed();
  if (AName.endsWith(QLatin1Char(':'))) AName.chop(1);
  return AName.trimmed();
}

// Keeps the value a field held when the user began to type, to give it back
// when the typed text is refused.
class TNumberEditWatch : public QObject {
public:
  TNumberEditWatch(QLineEdit* AEdit, TNumberEditLink ALink) : QObject(AEdit), FEdit(AEdit), FLink(std::move(ALink)) {
    connect(AEdit, &QLineEdit::textEdited, this, [this](const QString& t) { Edited(t); });
    connect(AEdit, &QLineEdit::editingFinished, this, [this] { Finished(); });
    // A text the program puts into the field (a refill for another test, say)
    // ends the edit: its value is not the one the edit began with. A user's
    // edit reports its text before it reports the change.
    connect(AEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (t != FLastEdited) FEditing = false;
    });
  }

private:
  bool Active() const { return !FLink.Active || FLink.Active(); }
  void Edited(const QString& AText) {
    FLastEdited = AText;
    if (!Active()) return;
    if (!FEditing) {
      FBefore = FLink.Stored();
      FEditing = true;
    }
    double v;
    if (!Reads(AText, v)) return;
    if (InRange(v))
      FLink.Write(v);
    else if (FLink.Refused)
      FLink.Refused(v);
  }
  bool Reads(const QString& AText, double& AValue) const {
    const TTypedNumber r = ReadTypedNumber(AText, AValue);
    return r == TTypedNumber::Number || (r == TTypedNumber::Empty && FLink.EmptyAllowed);
  }
  // The missing value of an emptied field is no number to check.
  bool InRange(double AValue) const { return !FLink.Accepts || std::isnan(AValue) || FLink.Accepts(AValue); }
  void Finished() {
    if (!FEditing) return;
    FEditing = false;
    const QString typed = FEdit->text();
    double v;
    if (!Active()) return;
    const bool reads = Reads(typed, v);
    if (reads && InRange(v)) return;
    // A number typed before the text went wrong was stored on the way: the
    // field's value from before the edit comes back.
    if (!SameValue(FLink.Stored(), FBefore)) FLink.Write(FBefore);
    FEdit->setText(FLink.Format ? FLink.Format(FBefore) : FloatToStrG(FBefore));
    // A number out of range has been told while it was typed.
    if (!reads)
      Prompts().MessageDlg(NotANumberMessage(FLink.FieldName ? FLink.FieldName() : QString(), typed), mtError, mbOK);
  }

  QLineEdit* FEdit;
  TNumberEditLink FLink;
  bool FEditing = false;
  double FBefore = NaN;
  QString FLastEdited;
};

}  // namespace

void ConnectNumberEdit(QLineEdit* AEdit, TNumberEditLink ALink) { new TNumberEditWatch(AEdit, std::move(ALink)); }

QString NotANumberMessage(const QString& AFieldName, const QString& AText, bool AValueRestored) {
  const QLocale loc;
  const QString sepText = loc.decimalPoint();
  const QChar sep = sepText.isEmpty() ? QLatin1Char('.') : sepText[0];
  double meant = 12.5;
  const bool separatorOnly = ReadWithOtherSeparator(AText, sep, meant);
  const QString field = CleanFieldName(AFieldName);
  QString text = field.isEmpty() ? QString() : field + QStringLiteral(": ");
  // An emptied field says so; "„“ ist keine Zahl" reads like a fault of its own.
  text += AText.trimmed().isEmpty()
              ? InterfaceText("Das Feld ist leer.", "The field is empty.")
              : InterfaceText("„%1“ ist keine Zahl.", "\"%1\" is not a number.").arg(AText.trimmed());
  text += QLatin1Char(' ');
  text += (separatorOnly ? InterfaceText("Zahlen werden mit „%1“ als Dezimaltrennzeichen eingegeben, hier also %2.",
                                         "Numbers are typed with \"%1\" as the decimal separator, here %2.")
                         : InterfaceText("Erwartet wird eine Zahl mit „%1“ als Dezimaltrennzeichen, z. B. %2.",
                                         "A number with \"%1\" as the decimal separator is expected, e.g. %2."))
              .arg(QString(sep), FloatToStrG(meant, loc));
  if (AValueRestored)
    text += QLatin1Char(' ') +
            InterfaceText("Das Feld zeigt wieder seinen bisherigen Wert.", "The field shows its previous value again.");
  return text;
}

bool AcceptTypedNumber(QLineEdit* AEdit, const QString& AFieldName, bool AEmptyAllowed) {
  double v;
  const TTypedNumber r = ReadTypedNumber(AEdit->text(), v);
  if (r == TTypedNumber::Number || (r == TTypedNumber::Empty && AEmptyAllowed)) return true;
  // The text stays in the field for the user to mend.
  return RefuseIn(AEdit, NotANumberMessage(AFieldName, AEdit->text(), false));
}

bool AcceptFilledField(QLineEdit* AEdit, const QString& AFieldName) {
  double v;
  if (ReadTypedNumber(AEdit->text(), v) != TTypedNumber::Empty) return true;
  return RefuseIn(AEdit, NotANumberMessage(AFieldName, AEdit->text(), false));
}
