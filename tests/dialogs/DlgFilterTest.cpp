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

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <functional>

namespace {

class TFilterUi : public TDialogsModelUi {
public:
  std::function<void(TDlgFilter&)> User;

protected:
  int Execute(QDialog& Dialog) override {
    Dialog.setResult(QDialog::Rejected);
    if (User) User(dynamic_cast<TDlgFilter&>(Dialog));
    return Dialog.result();
  }
};

class FilterDialog : public ::testing::Test {
protected:
  void SetUp() override {
    SetLanguage(LanguageGerman);
    SetModelUi(&Ui);
    Filter.OnGetUnit_T = [] { return ctHour; };
    Filter.OnGetUnit_L = [] { return ctCelsius; };
    Filter.DeltaT = 0.25;
    Filter.DeltaS = NAN;
    Filter.FilterType = ftDrawdown;
  }
  void TearDown() override { SetModelUi(nullptr); }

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
    d.EditDeltaT->setText(QStringLiteral("1,500"));
    d.accept();  // refused: the dialog stays open, then the user cancels
  };
  EXPECT_FALSE(Filter.Edit());
  EXPECT_EQ(Messages.Rec.Texts(), QStringList{QStringLiteral("'1,500' ist kein gültiger Gleitkommawert")});
  EXPECT_EQ(Filter.DeltaT, 0.25);
  EXPECT_EQ(Filter.FilterType, ftDrawdown);
}

TEST_F(FilterDialog, AnEmptyEditMeansNoThreshold) {
  Ui.User = [](TDlgFilter& d) {
    d.EditDeltaT->clear();
    d.accept();
  };
  EXPECT_TRUE(Filter.Edit());
  EXPECT_TRUE(std::isnan(Filter.DeltaT));
  EXPECT_TRUE(std::isnan(Filter.DeltaS));
}
