// Number fields that write while the user types: what a typed text stores, and
// that a text which does not read as a number is refused, never stored as missing.
#include "dialogs/NumberEdit.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

QLocale CLocale() { return QLocale::c(); }

// A field bound to one stored value (start 63), as the pages bind theirs.
struct TBoundField {
  QLineEdit Edit;
  double Value = 63;
  int Writes = 0;
  explicit TBoundField() {
    Edit.setText(FloatToStrG(Value));
    TNumberEditLink link;
    link.FieldName = [] { return QStringLiteral("r [mm]:"); };
    link.Stored = [this] { return Value; };
    link.Write = [this](double v) {
      Value = v;
      ++Writes;
    };
    ConnectNumberEdit(&Edit, std::move(link));
  }
  // The user replaces the text key by key and presses Enter.
  void Type(const QString& AText) {
    Edit.selectAll();
    if (AText.isEmpty())
      QTest::keyClick(&Edit, Qt::Key_Delete);
    else
      QTest::keyClicks(&Edit, AText);
    QTest::keyClick(&Edit, Qt::Key_Return);
  }
};

struct TTypedCase {
  const char* Locale;  // "C" or "de"
  const char* Typed;
  double Stored;       // NaN: missing
  const char* Message; // empty: no message; else a text the message holds
};

}  // namespace

TEST(NumberEdit, TypedTextStoresANumberOrMissingOrIsRefusedWithTheExpectedForm) {
  const TTypedCase cases[] = {
      {"C", "82.5", 82.5, ""},
      {"C", "82,5", 63, "here 82.5"},  // the walk: a decimal comma on a C system
      {"C", "1,500", 63, "e.g. 12.5"},  // could be grouping: no guess
      {"C", "", NAN, ""},               // emptied: missing
      {"C", "  ", NAN, ""},
      {"C", "abc", 63, "e.g. 12.5"},
      {"C", "1e999", 63, "e.g. 12.5"},  // too large for a number
      {"C", "-", 63, "e.g. 12.5"},
      {"de", "82,5", 82.5, ""},
      {"de", "82.5", 63, "here 82,5"},
      {"de", "1e3", 1000, ""},
      {"de", "", NAN, ""},
      {"de", "8 2", 63, "e.g. 12,5"},
      {"de", "1.000", 63, "e.g. 12,5"},
  };
  TLanguageGuard lang(LanguageEnglish);
  for (const TTypedCase& c : cases) {
    SCOPED_TRACE(std::string(c.Locale) + " '" + c.Typed + "'");
    TLocaleGuard loc(std::string(c.Locale) == "C" ? CLocale() : GermanLocale());
    TPromptsGuard prompts;
    TBoundField f;
    f.Type(QString::fromUtf8(c.Typed));
    if (std::isnan(c.Stored))
      EXPECT_TRUE(std::isnan(f.Value)) << f.Value;
    else
      EXPECT_DOUBLE_EQ(f.Value, c.Stored);
    if (*c.Message == 0) {
      EXPECT_TRUE(prompts.Rec.Entries.empty());
      continue;
    }
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    const QString msg = prompts.Rec.Entries[0].Text;
    EXPECT_EQ(prompts.Rec.Entries[0].Type, mtError);
    EXPECT_TRUE(msg.startsWith("r [mm]: \"" + QString::fromUtf8(c.Typed).trimmed() + "\" is not a number."))
        << msg.toStdString();
    EXPECT_TRUE(msg.contains(QString::fromUtf8(c.Message))) << msg.toStdString();
    // The field shows the value it held before the edit, not the typed text.
    EXPECT_EQ(f.Edit.text(), "63");
  }
}

TEST(NumberEdit, ANumberStoredOnTheWayIsTakenBackWhenTheTextIsRefused) {
  TLocaleGuard loc(CLocale());
  TPromptsGuard prompts;
  TBoundField f;
  f.Type("82,5");  // "8" and "82" were numbers while typing
  EXPECT_EQ(f.Value, 63);
  EXPECT_EQ(f.Edit.text(), "63");
  // Leaving the field again after the refusal asks nothing more.
  emit f.Edit.editingFinished();
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
}

// A field with a range check: a number outside it is not written but told to
// the page while it is typed, and leaving the field shows the value it held
// before the edit; a number passed on the way to an accepted one does no harm.
TEST(NumberEdit, ANumberOutsideTheFieldsRangeIsNotKeptInTheField) {
  TLocaleGuard loc(CLocale());
  const struct {
    const char* Typed;
    double Stored;
    const char* Shown;
    bool Told;  // the page heard of a refused number
  } cases[] = {
      {"0", 63, "63", true},     {"-5", 63, "63", true},  {"0.5", 0.5, "0.5", true},  // "0" on the way
      {"82", 82, "82", false},   {"820", 63, "63", true},  // "8", "82" taken on the way, "820" beyond the range
      {"abc", 63, "63", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    TPromptsGuard prompts;
    QLineEdit edit;
    double value = 63;
    int refusals = 0;
    edit.setText("63");
    TNumberEditLink link;
    link.Stored = [&] { return value; };
    link.Write = [&](double v) { value = v; };
    link.Accepts = [](double v) { return v > 0 && v < 100; };
    link.Refused = [&](double) { ++refusals; };
    ConnectNumberEdit(&edit, std::move(link));
    edit.selectAll();
    QTest::keyClicks(&edit, c.Typed);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(value, c.Stored);
    EXPECT_EQ(edit.text(), c.Shown);
    EXPECT_EQ(refusals > 0, c.Told);
    // Only a text that is no number asks the user to read a message.
    EXPECT_EQ(prompts.Rec.Entries.size(), std::string(c.Typed) == "abc" ? 1u : 0u);
  }
}

TEST(NumberEdit, AFieldRefilledByTheProgramStartsANewEdit) {
  TLocaleGuard loc(CLocale());
  TPromptsGuard prompts;
  TBoundField f;
  f.Edit.selectAll();
  QTest::keyClicks(&f.Edit, "8");  // an edit begins at 63 ...
  // ... and the field is refilled with another value before the user leaves it.
  f.Value = 5;
  f.Edit.setText("5");
  f.Edit.selectAll();
  QTest::keyClicks(&f.Edit, "4,5");
  QTest::keyClick(&f.Edit, Qt::Key_Return);
  EXPECT_EQ(f.Value, 5);
  EXPECT_EQ(f.Edit.text(), "5");
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
}

TEST(NumberEdit, TheMessageFollowsTheInterfaceLanguage) {
  TLocaleGuard loc(GermanLocale());
  TLanguageGuard lang(LanguageGerman);
  EXPECT_EQ(NotANumberMessage("d [mm]", "12.5"),
            QString::fromUtf8("d [mm]: „12.5“ ist keine Zahl. Zahlen werden mit „,“ als Dezimaltrennzeichen "
                              "eingegeben, hier also 12,5. Das Feld zeigt wieder seinen bisherigen Wert."));
}

TEST(NumberEdit, ADialogRefusesATextThatIsNoNumberAndTakesAnEmptyField) {
  TLocaleGuard loc(CLocale());
  TLanguageGuard lang(LanguageEnglish);
  TPromptsGuard prompts;
  QLineEdit e;
  for (const char* ok : {"", "1.5", "-3e2"}) {
    e.setText(ok);
    EXPECT_TRUE(AcceptTypedNumber(&e, "X [m]")) << ok;
  }
  EXPECT_TRUE(prompts.Rec.Entries.empty());
  e.setText("");
  EXPECT_FALSE(AcceptTypedNumber(&e, "X [m]", false));
  e.setText("1,5");
  EXPECT_FALSE(AcceptTypedNumber(&e, "X [m]"));
  ASSERT_EQ(prompts.Rec.Entries.size(), 2u);
  EXPECT_TRUE(prompts.Rec.Entries[1].Text.startsWith("X [m]: \"1,5\" is not a number.")) << prompts.Rec.Entries[1].Text.toStdString();
}
