// The thinning filter's settings dialog, driven through the data filter's Edit
// with a scripted user.
#include "dialogs/DialogsModelUi.h"
#include "dialogs/DlgFilter.h"
#include "model/DatalistObj.h"
#include "model/Units.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <functional>

namespace {

// Stands in for the modal loop: Execute hands the dialog to the scripted User instead of showing
// it and reports whatever result the script leaves behind.
class TFilterUi : public TDialogsModelUi {
public:
  std::function<void(TDlgFilter&)> User;

protected:
  int Execute(QDialog& Dialog) override {
    // Preset to Rejected, so a script that never accepts, or whose accept is refused and keeps the
    // dialog open, ends as a Cancel and Edit returns false.
    Dialog.setResult(QDialog::Rejected);
    // The reference dynamic_cast throws std::bad_cast if Edit ever passes a dialog other than
    // TDlgFilter.
    if (User) User(dynamic_cast<TDlgFilter&>(Dialog));
    return Dialog.result();
  }
};

class FilterDialog : public ::testing::Test {
protected:
  // German is the start language the expected texts assume, and Ui is installed so Filter.Edit
  // runs through TFilterUi; hours and Celsius feed the unit texts of the labels.
  void SetUp() override {
    SetLanguage(LanguageGerman);
    SetModelUi(&Ui);
    Filter.OnGetUnit_T = [] { return ctHour; };
    Filter.OnGetUnit_L = [] { return ctCelsius; };
    Filter.DeltaT = 0.25;
    // NaN stands for no threshold and must show as an empty edit.
    Filter.DeltaS = NAN;
    Filter.FilterType = ftDrawdown;
  }
  // Unhooks Ui before the fixture is destroyed and restores German, because several tests switch
  // the language.
  void TearDown() override {
    SetModelUi(nullptr);
    SetLanguage(LanguageGerman);
  }

  TFilterUi Ui;
  TPromptsGuard Messages;
  TDataFilter Filter;
};

}  // namespace

TEST_F(FilterDialog, FilledFromTheFilterAndAppliedOnOK) {
  Ui.User = [](TDlgFilter& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Filter einstellen"));
    EXPECT_TRUE(d.LblDeltaT->text().startsWith(QStringLiteral("Δ t [")));
    EXPECT_TRUE(d.LblDeltaData->text().startsWith(QStringLiteral("Δ ϑ [")));
    EXPECT_EQ(d.EditDeltaT->text(), QStringLiteral("0.25"));
    EXPECT_EQ(d.EditDeltaData->text(), QString());  // NaN shows as an empty edit
    EXPECT_TRUE(d.RBByDrawdown->isChecked());
    d.RBByTime->setChecked(true);
    d.EditDeltaT->setText(QStringLiteral("0.5"));
    // Blanks around the number are accepted, so " 0.1 " becomes DeltaS 0.1.
    d.EditDeltaData->setText(QStringLiteral(" 0.1 "));
    d.accept();
  };
  EXPECT_TRUE(Filter.Edit());
  EXPECT_EQ(Filter.FilterType, ftTime);
  EXPECT_EQ(Filter.DeltaT, 0.5);
  EXPECT_EQ(Filter.DeltaS, 0.1);
}

TEST_F(FilterDialog, TextThatIsNoNumberIsRefusedAndCancelKeepsTheFilter) {
  Ui.User = [](TDlgFilter& d) {
    // The comma is no decimal separator here, so the text is refused with the message below.
    d.EditDeltaT->setText(QStringLiteral("1,500"));
    d.accept();  // refused: the dialog stays open, then the user cancels
  };
  EXPECT_FALSE(Filter.Edit());
  EXPECT_EQ(Messages.Rec.Texts(), QStringList{QStringLiteral("'1,500' ist kein gültiger Gleitkommawert")});
  // After the refusal the result stays Rejected, so neither threshold nor type is written.
  EXPECT_EQ(Filter.DeltaT, 0.25);
  EXPECT_EQ(Filter.FilterType, ftDrawdown);
}

TEST_F(FilterDialog, AnEmptyEditMeansNoThreshold) {
  Ui.User = [](TDlgFilter& d) {
    // The data edit is already empty because DeltaS starts as NaN, so both values come back as
    // NaN.
    d.EditDeltaT->clear();
    d.accept();
  };
  EXPECT_TRUE(Filter.Edit());
  EXPECT_TRUE(std::isnan(Filter.DeltaT));
  EXPECT_TRUE(std::isnan(Filter.DeltaS));
}

// The title and the unit texts of the labels speak the interface language and
// follow a switch of it while the dialog is open.
TEST_F(FilterDialog, TextsFollowTheInterfaceLanguage) {
  Filter.OnGetUnit_L = [] { return ctCelsius; };
  struct TTexts {
    const char* Title;
    const char* DeltaT;
    const char* DeltaData;
  };
  const TTexts german{"Filter einstellen", "Δ t [Stunde]", "Δ ϑ [Celsius]"};
  const TTexts english{"Filter settings", "Δ t [hours]", "Δ ϑ [degrees Celsius]"};
  const auto expect = [](TDlgFilter& d, const TTexts& t) {
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8(t.Title));
    EXPECT_EQ(d.LblDeltaT->text(), QString::fromUtf8(t.DeltaT));
    EXPECT_EQ(d.LblDeltaData->text(), QString::fromUtf8(t.DeltaData));
  };
  // Each pass starts in one language and switches to the other while the dialog is open;
  // processEvents delivers the change so the labels can be checked again.
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    Ui.User = [&](TDlgFilter& d) {
      expect(d, language == LanguageGerman ? german : english);
      SwitchLanguage(language == LanguageGerman ? LanguageEnglish : LanguageGerman);
      QApplication::processEvents();
      expect(d, language == LanguageGerman ? english : german);
    };
    // False because the script checks texts and never accepts.
    EXPECT_FALSE(Filter.Edit());
  }
}

// A threshold must not be negative; 0 is a threshold like any other.
TEST_F(FilterDialog, NegativeThresholdsAreRefused) {
  struct TCase {
    const char* DeltaT;
    const char* DeltaData;
    const char* Message;  // empty: accepted
  };
  const TCase cases[] = {
      {"-1", "", "Der Wert darf nicht negativ sein!"},
      {"1", "-0.5", "Der Wert darf nicht negativ sein!"},
      {"0", "0", ""},
  };
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    SetLanguage(language);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.DeltaT) + " " + c.DeltaData);
      // Reset before every case because the accepted case writes 0 into both values.
      Filter.DeltaT = 0.25;
      Filter.DeltaS = NAN;
      Messages.Rec.Clear();
      Ui.User = [&](TDlgFilter& d) {
        d.EditDeltaT->setText(QString::fromUtf8(c.DeltaT));
        d.EditDeltaData->setText(QString::fromUtf8(c.DeltaData));
        d.accept();
      };
      // An empty Message, first character 0, marks a case that must be accepted, as with "0" and
      // "0".
      const bool accepted = *c.Message == 0;
      EXPECT_EQ(Filter.Edit(), accepted);
      if (accepted) {
        EXPECT_TRUE(Messages.Rec.Entries.empty());
        EXPECT_EQ(Filter.DeltaT, 0);
        EXPECT_EQ(Filter.DeltaS, 0);
      } else {
        // The English run expects the same refusal in English, with one message per refused case.
        EXPECT_EQ(Messages.Rec.Texts(), QStringList{language == LanguageGerman
                                                        ? QString::fromUtf8(c.Message)
                                                        : QStringLiteral("The value must not be negative!")});
        EXPECT_EQ(Filter.DeltaT, 0.25);
      }
    }
  }
}
