// The options command of the main window: the settings into the dialog and
// back (with the units the dialog shows), what OK and Cancel leave behind, and
// a change announced to a second running instance, which applies it.
#include "dialogs/DlgOptions.h"
#include "mainwindow/MainOptions.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageDischarge.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/PageTest.h"
#include "mainwindow/mainscreen.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/Units.h"
#include "platform/core/InstanceBus.h"
#include "platform/core/Prompts.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PropertyBar.h"
#include "support/RecordingLauncher.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

// Each test starts from default preferences with German texts and a German locale, so the expected
// texts use German captions and a decimal comma such as "5,5"; TearDown returns preferences and
// locale to their defaults for the next test.
class OptionsCommand : public testing::Test {
protected:
  void SetUp() override {
    SetDefaultPreferences();
    SetLanguage(LanguageGerman);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    W = NewWindow();
  }
  void TearDown() override {
    // IsChanged is cleared before the windows are destroyed; Other exists only in the two-instance
    // test, so a null pointer is skipped.
    for (auto* w : {W.get(), Other.get()})
      if (w) w->IsChanged = false;
    // Other is destroyed before W, and only then are the shared preferences reset.
    Other.reset();
    W.reset();
    SetDefaultPreferences();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // Every window gets the same recording launcher and the same bus folder inside the temporary
  // directory; the shared folder is what lets a second window in one test receive what the first
  // announces.
  std::unique_ptr<TFormMain> NewWindow() {
    TMainServices s;
    s.Launcher = &Launcher;
    s.BusFolder = Dir.filePath("bus");
    return std::make_unique<TFormMain>(nullptr, s);
  }
  // Runs the options command; AUser plays the user's part once the dialog
  // shows (it ends the dialog).
  bool RunOptions(TFormMain& AWindow, const std::function<void(TDlgOptions&)>& AUser) {
    // EditOptions runs the dialog modally and only returns once it closes, so the user's part is
    // queued with a zero-delay timer that fires inside the dialog's own event loop; seen records
    // that a modal options dialog was found there.
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<TDlgOptions*>(QApplication::activeModalWidget());
      // An ASSERT inside the lambda leaves only the lambda, so a missing dialog shows up as seen
      // staying false in the check after EditOptions.
      ASSERT_NE(dlg, nullptr);
      seen = true;
      AUser(*dlg);
      // A user part that neither accepts nor rejects leaves the dialog open; rejecting it here
      // lets EditOptions return false, which the check-only call in
      // DefaultUnitsOfOkHoldAtTheNextStart expects.
      if (dlg->isVisible()) dlg->reject();
    });
    const bool ok = AWindow.EditOptions();
    EXPECT_TRUE(seen);
    return ok;
  }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  TRecordingLauncher Launcher;
  std::unique_ptr<TFormMain> W, Other;
};

}  // namespace

// The Part's edge cases and the other settings whose unit or format the
// dialog changes: the value before, what the dialog shows and what the user
// types, the value after, and how many messages came.
TEST_F(OptionsCommand, SettingsGoIntoTheDialogAndBackInTheDialogsUnits) {
  // Each row names the case, sets preferences beforehand, plays the user on the dialog, checks the
  // stored preferences, and gives the number of messages expected.
  const struct {
    const char* Name;
    std::function<void()> Before;
    std::function<void(TDlgOptions&)> User;  // checks what is shown, then edits
    std::function<void()> After;
    int Messages;
  } cases[] = {
      {"margins of 25 mm are stored as 250", [] {}, [](TDlgOptions& d) { d.PMLeft->setValue(25); },
       [] { EXPECT_EQ(MarginLeft, 250); }, 0},
      {"a stored margin of 155 is shown as 15 and kept when untouched", [] { MarginTop = 155; },
       [](TDlgOptions& d) { EXPECT_EQ(d.PMTop->value(), 15); }, [] { EXPECT_EQ(MarginTop, 155); }, 0},
      {"a margin of 155 changed to 16 mm is stored as 160", [] { MarginTop = 155; },
       [](TDlgOptions& d) { d.PMTop->setValue(16); }, [] { EXPECT_EQ(MarginTop, 160); }, 0},
      {"a margin of 155 changed and changed back to 15 mm keeps 155", [] { MarginTop = 155; },
       [](TDlgOptions& d) {
         d.PMTop->setValue(16);
         d.PMTop->setValue(15);
       },
       [] { EXPECT_EQ(MarginTop, 155); }, 0},
      {"margins outside the fields' range are kept when untouched",
       [] {
         MarginLeft = -45;
         MarginBottom = 1234;
       },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.PMLeft->value(), 0);
         EXPECT_EQ(d.PMBottom->value(), 100);
       },
       [] {
         EXPECT_EQ(MarginLeft, -45);
         EXPECT_EQ(MarginBottom, 1234);
       },
       0},
      {"abc as conductivity maximum keeps it", [] { LambdaMax = 5.5; },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.EdtLamdaMax->text(), "5,5");
         d.EdtLamdaMax->setText("abc");
       },
       [] { EXPECT_EQ(LambdaMax, 5.5); }, 0},
      {"a heat-capacity start of 2.18 is stored as 2 180 000", [] { RhoCPStd = 3e6; },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.EdtRhoCPStd->text(), "3");
         d.EdtRhoCPStd->setText("2,18");
       },
       [] { EXPECT_EQ(RhoCPStd, 2180000.0); }, 0},
      {"heat-capacity range in MJ", [] { RhoCPMax = 6.5e6; },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.EdtRhoCPMax->text(), "6,5");
         d.EdtRhoCPMin->setText("0,5");
       },
       [] {
         EXPECT_EQ(RhoCPMin, 500000.0);
         EXPECT_EQ(RhoCPMax, 6.5e6);
       },
       0},
      {"Zorv heat-capacity bound in MJ", [] { RhoCPBound = 5e6; },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.EdtMaxRhoCPFit->text(), "5");
         d.EdtMaxRhoCPFit->setText("4,5");
       },
       [] { EXPECT_EQ(RhoCPBound, 4.5e6); }, 0},
      {"tolerance shown as 0.0E-0, a text that is no number keeps it", [] { FitTolerance = 1e-8; },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.EdtTolerance->text(), "1,0E-8");
         d.EdtTolerance->setText("abc");
       },
       [] { EXPECT_EQ(FitTolerance, 1e-8); }, 0},
      {"scaling from 100 to 125 tells once and is stored", [] { Scaling = 100; },
       [](TDlgOptions& d) { d.EdtScaling->setValue(125); }, [] { EXPECT_EQ(Scaling, 125); }, 1},
      {"an unchanged scaling says nothing", [] { Scaling = 110; }, [](TDlgOptions&) {},
       [] { EXPECT_EQ(Scaling, 110); }, 0},
      {"flow meter position", [] { FlowAfterHeater = true; },
       [](TDlgOptions& d) {
         EXPECT_TRUE(d.RBAfter->isChecked());
         EXPECT_FALSE(d.RBBefore->isChecked());
         d.RBBefore->setChecked(true);
       },
       [] { EXPECT_FALSE(FlowAfterHeater); }, 0},
      {"default units, power and temperature too", [] { DefaultUnitMap = ctMeter; },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.ComboBoxLengthMap->currentText(), "m");
         d.ComboBoxLengthMap->setCurrentIndex(d.ComboBoxLengthMap->findText("cm"));
         d.ComboBoxPower->setCurrentIndex(d.ComboBoxPower->findData(int(ctKilowatt)));
         d.ComboBoxTemperature->setCurrentIndex(d.ComboBoxTemperature->findText("K"));
       },
       [] {
         EXPECT_EQ(DefaultUnitMap, ctCentimeter);
         EXPECT_EQ(DefaultUnitPower, ctKilowatt);
         EXPECT_EQ(DefaultUnitTemperature, ctKelvin);
       },
       0},
      {"company lines", [] { CompanyLines = {"Quenlark GmbH", "Hauptstraße 1"}; },
       [](TDlgOptions& d) {
         EXPECT_EQ(d.CompanyLines(), QStringList({"Quenlark GmbH", "Hauptstraße 1"}));
         d.SetCompanyLines({"A & B", "<b>Labor</b>"});
       },
       [] { EXPECT_EQ(CompanyLines, QStringList({"A & B", "<b>Labor</b>"})); }, 0},
  };
  // Each case begins from default preferences and uses a fresh dialog filled and stored directly,
  // without a window or the options command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDefaultPreferences();
    c.Before();
    Prompt.Rec.Clear();
    TDlgOptions d;
    FillOptionsDialog(d);
    c.User(d);
    StoreOptionsDialog(d);
    c.After();
    // The count is asserted before the first entry is read, so a missing message cannot index past
    // the end.
    ASSERT_EQ(int(Prompt.Rec.Entries.size()), c.Messages);
    if (c.Messages) {
      EXPECT_EQ(Prompt.Rec.Entries[0].Text, Msg(757, LanguageGerman));
    }
  }
}

// Before rejecting, the user edits a margin, the scaling, a pointer shape and the test user field,
// and even stores the field into the dialog; none of this may reach the preferences, the settings
// file or the window.
TEST_F(OptionsCommand, CancelChangesNothing) {
  TestField->Caption = "Alt";
  const QSize size = W->size();
  EXPECT_FALSE(RunOptions(*W, [](TDlgOptions& d) {
    d.PMLeft->setValue(30);
    d.EdtScaling->setValue(150);
    d.ShapeCombo(0)->setCurrentIndex(msLineOnly);
    d.IBProp->Panel(0)->Item(1)->SetTextValue("Neu");
    d.StoreUserField();
    d.reject();
  }));
  // 200 is the left margin the default preferences give; the 30 mm typed would have stored 300.
  EXPECT_EQ(MarginLeft, 200);
  EXPECT_EQ(Scaling, 100);
  EXPECT_EQ(TestField->Caption, "Alt");
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  // Either no user settings file exists yet or it has no MarginLeft key.
  EXPECT_FALSE(QFile::exists(UserSettingsFile()) &&
               TSettingsIniFile().ValueExists("Report", "MarginLeft"));
  EXPECT_FALSE(TSettingsIniFile().ValueExists("Pointers", "Style0"));
  EXPECT_EQ(W->size(), size);
}

// The options action is checked as the first item of the extras menu, with its German caption,
// while a project is open.
TEST_F(OptionsCommand, OkWritesAppliesAndKeepsTheWindowSizeUntilRestart) {
  ASSERT_TRUE(W->Open(ExampleFile()));
  QCoreApplication::processEvents();
  EXPECT_EQ(W->MenuExtras->actions().value(0), W->ToolsOptions);
  EXPECT_EQ(W->ToolsOptions->text(), "Optionen...");
  EXPECT_TRUE(W->ToolsOptions->isEnabled());
  const QSize size = W->size();
  EXPECT_TRUE(RunOptions(*W, [](TDlgOptions& d) {
    d.EdtLamdaMax->setText("8");
    d.EdtScaling->setValue(125);
    d.CBAutosave->setChecked(true);
    d.ShapeCombo(2)->setCurrentIndex(msStar);
    d.accept();
  }));
  // Raising the scaling brings one message, the restart notice, and the window keeps its size
  // until the next start.
  EXPECT_EQ(Prompt.Rec.Entries.size(), 1u);  // the restart message
  EXPECT_EQ(W->size(), size);
  const TSettingsIniFile ini;
  EXPECT_EQ(ini.ReadInteger("Environment", "Scaling", 0), 125);
  EXPECT_EQ(ini.ReadInteger("Pointers", "Style2", -1), int(msStar));
  // A conductivity maximum of 8 sets the analysis slider's maximum to 80.
  EXPECT_EQ(W->PageAnalysis()->TrackBarLambda->maximum(), 80);
  EXPECT_TRUE(W->AutoSaveTimer->isActive());
  EXPECT_EQ(W->Project()->PointerStyleList->Style(2)->Style, msStar);
  // Applying the options leaves the open project unmarked as changed.
  EXPECT_FALSE(W->IsChanged);
}

// The default units chosen on OK are the defaults of the next start too.
TEST_F(OptionsCommand, DefaultUnitsOfOkHoldAtTheNextStart) {
  EXPECT_TRUE(RunOptions(*W, [](TDlgOptions& d) {
    d.ComboBoxPower->setCurrentIndex(d.ComboBoxPower->findData(int(ctKilowatt)));
    d.ComboBoxTemperature->setCurrentIndex(d.ComboBoxTemperature->findData(int(ctKelvin)));
    d.ComboBoxFlow->setCurrentIndex(d.ComboBoxFlow->findData(int(ctLiterPerSecond)));
    d.accept();
  }));
  // The first window is destroyed and the preferences are reset, so the new window can only learn
  // the chosen units from what OK wrote to the settings file.
  W.reset();
  SetDefaultPreferences();  // what a new process starts from
  // This confirms the reset really restored watts, so the kilowatts seen later must come from the
  // stored settings.
  ASSERT_EQ(DefaultUnitPower, ctWatt);
  W = NewWindow();
  EXPECT_EQ(DefaultUnitPower, ctKilowatt);
  EXPECT_EQ(DefaultUnitTemperature, ctKelvin);
  EXPECT_EQ(DefaultUnitFlow, ctLiterPerSecond);
  // The options dialog of the new start shows them.
  EXPECT_FALSE(RunOptions(*W, [](TDlgOptions& d) {
    EXPECT_EQ(d.ComboBoxPower->currentData().toInt(), int(ctKilowatt));
    EXPECT_EQ(d.ComboBoxTemperature->currentData().toInt(), int(ctKelvin));
  }));
}

// Two running instances: what OK in one stores reaches the other over the
// instance channel, and the other applies it to its own window.
TEST_F(OptionsCommand, ChangedSettingsReachTheOtherInstance) {
  Other = NewWindow();
  ASSERT_TRUE(W->Bus()->Listening());
  ASSERT_TRUE(Other->Bus()->Listening());
  // At first the second window's test user field is hidden.
  EXPECT_FALSE(Other->PageTest()->EditTestUser->isVisibleTo(Other->PageTest()));
  EXPECT_TRUE(RunOptions(*W, [](TDlgOptions& d) {
    // On the first settings page, the first item of the property panel turns the test user field
    // on and the second sets its caption; StoreUserField moves them into the dialog before OK.
    d.ListBoxPages->setCurrentRow(0);
    TPropertyPanel* p = d.IBProp->Panel(0);
    p->Item(0)->SetBoolValue(true);
    p->Item(1)->SetTextValue("Bohrmeister");
    d.StoreUserField();
    d.EdtLamdaMax->setText("8");
    d.accept();
  }));
  // The sender applied them itself.
  EXPECT_EQ(W->PageTest()->LblTestUser->text(), "Bohrmeister");
  // The other window shows them only once the message has arrived.
  TPageTest* page = Other->PageTest();
  // Right after OK the second window still shows its old caption; qWaitFor keeps processing events
  // for up to 5 s until the bus message has been applied.
  EXPECT_NE(page->LblTestUser->text(), "Bohrmeister");
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->LblTestUser->text() == "Bohrmeister"; }, 5000));
  EXPECT_TRUE(page->EditTestUser->isVisibleTo(page));
  EXPECT_EQ(Other->PageAnalysis()->TrackBarLambda->maximum(), 80);
}

// Each page's user field follows its setting: shown or hidden, with the
// setting's caption where the page has a label for it.
TEST_F(OptionsCommand, PageUserFieldsFollowTheirSettings) {
  auto* discharge = dynamic_cast<TPageDischarge*>(W->Page(pgDischarge));
  auto* temperature = dynamic_cast<TPageTemperature*>(W->Page(pgTemperature));
  ASSERT_TRUE(discharge && temperature);
  const struct {
    TUserField* Field;
    QWidget* Edit;
    // The analysis field has an edit but no label checked here, so its row passes null and the
    // label checks are skipped.
    QLabel* Label;  // null where the page keeps the label to itself
  } cases[] = {{TestField, W->PageTest()->EditTestUser, W->PageTest()->LblTestUser},
               {DischargeField, discharge->EditDischarge, discharge->LblDischarge},
               {WaterlevelField, temperature->LabeledEditWL, temperature->LblWL},
               {AnalysisField, W->PageAnalysis()->EditAnaUser, nullptr}};
  for (bool visible : {true, false}) {
    for (const auto& c : cases) {
      // Both visibilities are tried, and every field gets the caption "Los" before ApplySettings
      // applies them to the window without any dialog.
      c.Field->Visible = visible;
      c.Field->Caption = "Los";
    }
    W->ApplySettings();
    for (const auto& c : cases) {
      // The window is never shown, so visibility is checked relative to each widget's parent.
      EXPECT_EQ(c.Edit->isVisibleTo(c.Edit->parentWidget()), visible) << c.Field->Name.toStdString();
      if (!c.Label) continue;
      EXPECT_EQ(c.Label->isVisibleTo(c.Label->parentWidget()), visible) << c.Field->Name.toStdString();
      EXPECT_EQ(c.Label->text(), "Los") << c.Field->Name.toStdString();
    }
  }
  EXPECT_EQ(W->PageTest()->LblTestUser->text(), "Los");
  // A language switch keeps the caption.
  SetLanguage(LanguageEnglish);
  // The language change event is sent straight to the window; the caption taken from the setting
  // must stay "Los" instead of a translated default.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(W.get(), &change);
  EXPECT_EQ(W->PageTest()->LblTestUser->text(), "Los");
  // The language goes back to German, the language the fixture set up.
  SetLanguage(LanguageGerman);
}
