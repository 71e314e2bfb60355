// The five analysis dialogs, filled and read back without a window, and the
// analysis's editing sequences through them with a scripted user.
#include "dialogs/AnalysisCommentDlg.h"
#include "dialogs/DialogsModelUi.h"
#include "dialogs/DlgCalculation.h"
#include "dialogs/DlgRBtime.h"
#include "dialogs/ExcludeDataDlg.h"
#include "dialogs/TimeRangeDlg.h"
#include "model/AnalysisObj.h"
#include "model/TrtTestUtil.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>

namespace {

// The dialogs with a user who acts through a script instead of a window: the
// script changes the controls and presses OK (accept) or cancel; without a
// press the dialog counts as cancelled.
class TScriptedUi : public TDialogsModelUi {
public:
  std::function<void(QDialog&)> User;
  int Shown = 0;

protected:
  int Execute(QDialog& Dialog) override {
    ++Shown;
    Dialog.setResult(QDialog::Rejected);
    if (User) User(Dialog);
    return Dialog.result();
  }
};

template <class T>
T& As(QDialog& d) {
  return dynamic_cast<T&>(d);
}

// A test in hours with millimetres as its length unit, German texts, a
// scripted user and recorded messages.
class AnalysisDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    SetLanguage(LanguageGerman);
    SetModelUi(&Ui);
    F.FillConstant(0.5, 24, 0.25);
    A = F.Test->CreateAnalysis(atParams, QStringLiteral("Fit"));
  }
  void TearDown() override {
    SetModelUi(nullptr);
    SetLanguage(LanguageGerman);
  }

  TTrtFixture F{ctHour};
  TScriptedUi Ui;
  TPromptsGuard Messages;
  TAnalysis* A = nullptr;
};

// ---- Time range ----

TEST_F(AnalysisDialogs, TimeRangeFillAndApply) {
  TLocaleGuard german(GermanLocale());
  struct TCase {
    TTimeRange Range;
    bool OwnStart, OwnEnd;
    const char* Start;
    const char* End;
  };
  const TCase cases[] = {
      {trAll, false, false, "", ""},
      {trBefore, false, true, "", "12,5"},
      {trAfter, true, false, "1,5", ""},
      {trBetween, true, true, "1,5", "12,5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Range));
    TDlgAnalysisTimeRange dlg;
    TTimeRangeDialogData d{QStringLiteral("h"), c.Range, 1.5, 12.5};
    dlg.Fill(d);
    EXPECT_EQ(dlg.RBStartcustom->isChecked(), c.OwnStart);
    EXPECT_EQ(dlg.RBStartWW->isChecked(), !c.OwnStart);
    EXPECT_EQ(dlg.RBEndcustom->isChecked(), c.OwnEnd);
    EXPECT_EQ(dlg.RBEndPowerOff->isChecked(), !c.OwnEnd);
    EXPECT_EQ(dlg.EditStart->text(), QString::fromUtf8(c.Start));
    EXPECT_EQ(dlg.EditEnd->text(), QString::fromUtf8(c.End));
    EXPECT_EQ(dlg.LblStartUnit->text(), QStringLiteral("[h]"));
    EXPECT_EQ(dlg.LblEndUnit->text(), QStringLiteral("[h]"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zeitgrenzen"));
    EXPECT_EQ(dlg.BtnCancel->text(), QStringLiteral("Abbrechen"));

    // Read back: the same range; the own bounds as edited.
    dlg.EditStart->setText(QStringLiteral("2,25"));
    dlg.EditEnd->setText(QStringLiteral("20"));
    TTimeRangeDialogData out{QString(), trAll, 7, 8};
    ASSERT_TRUE(dlg.Validate());
    dlg.Apply(out);
    EXPECT_EQ(out.TimeRange, c.Range);
    EXPECT_EQ(out.TimeStart, c.OwnStart ? 2.25 : 7);
    EXPECT_EQ(out.TimeEnd, c.OwnEnd ? 20 : 8);
  }
}

// An own bound that is not a number is refused in the dialog, so the analysis
// never gets a new range with an old bound.
TEST_F(AnalysisDialogs, TimeRangeRefusesAnOwnBoundThatIsNoNumber) {
  A->TimeRange = trAll;
  A->TimeStart = 1;
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgAnalysisTimeRange>(d);
    dlg.RBStartcustom->setChecked(true);
    dlg.EditStart->setText(QStringLiteral("x1"));
    dlg.accept();
  };
  EXPECT_FALSE(A->DlgTimeRangeExecute(QStringLiteral("h")));
  EXPECT_EQ(A->TimeRange, trAll);
  EXPECT_EQ(A->TimeStart, 1);
  ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
  EXPECT_TRUE(Messages.Rec.Entries[0].Text.startsWith(QStringLiteral("Anfang – Eigene Eingabe [h]: „x1“ ist keine Zahl.")))
      << Messages.Rec.Entries[0].Text.toStdString();

  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgAnalysisTimeRange>(d);
    dlg.RBEndcustom->setChecked(true);
    dlg.EditEnd->setText(QStringLiteral("10.5"));
    dlg.accept();
  };
  EXPECT_TRUE(A->DlgTimeRangeExecute(QStringLiteral("h")));
  EXPECT_EQ(A->TimeRange, trBefore);
  EXPECT_EQ(A->TimeEnd, 10.5);
}

// An emptied own bound is refused like any text that is no number: the
// message names the field (its group, the choice and the unit), in the
// interface language, and the field keeps the text for the user to mend.
TEST_F(AnalysisDialogs, TimeRangeRefusalOfAnEmptyBoundNamesTheField) {
  TLocaleGuard german(GermanLocale());
  struct TCase {
    int Language;
    bool Start;  // the start's own entry, else the end's
    const char* Message;
  };
  const TCase cases[] = {
      {LanguageGerman, true,
       "Anfang – Eigene Eingabe [h]: Das Feld ist leer. Erwartet wird eine Zahl mit „,“ als Dezimaltrennzeichen, "
       "z. B. 12,5."},
      {LanguageGerman, false,
       "Ende – Eigene Eingabe [h]: Das Feld ist leer. Erwartet wird eine Zahl mit „,“ als Dezimaltrennzeichen, "
       "z. B. 12,5."},
      {LanguageEnglish, true,
       "Start – Own entry [h]: The field is empty. A number with \",\" as the decimal separator is expected, "
       "e.g. 12,5."},
      {LanguageEnglish, false,
       "End – Own entry [h]: The field is empty. A number with \",\" as the decimal separator is expected, "
       "e.g. 12,5."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    SetLanguage(c.Language);
    A->TimeRange = trAll;
    Messages.Rec.Clear();
    QString left;
    Ui.User = [&](QDialog& d) {
      auto& dlg = As<TDlgAnalysisTimeRange>(d);
      (c.Start ? dlg.RBStartcustom : dlg.RBEndcustom)->setChecked(true);
      (c.Start ? dlg.EditStart : dlg.EditEnd)->setText(QStringLiteral("  "));
      dlg.accept();
      left = (c.Start ? dlg.EditStart : dlg.EditEnd)->text();
    };
    EXPECT_FALSE(A->DlgTimeRangeExecute(QStringLiteral("h")));
    EXPECT_EQ(A->TimeRange, trAll);
    EXPECT_EQ(Messages.Rec.Texts(), QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(left, QStringLiteral("  "));
  }
}

// With both bounds own, the end must come after the start; the analysis keeps
// its range when the entry is refused.
TEST_F(AnalysisDialogs, TimeRangeEndMustComeAfterTheStart) {
  struct TCase {
    const char* Start;
    const char* End;
    bool Accepted;
  };
  const TCase cases[] = {{"1", "2", true}, {"2", "2", false}, {"3", "2", false}, {"-1", "0", true}};
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    SetLanguage(language);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Start) + " " + c.End);
      A->TimeRange = trAll;
      A->TimeStart = 7;
      A->TimeEnd = 8;
      Messages.Rec.Clear();
      Ui.User = [&](QDialog& d) {
        auto& dlg = As<TDlgAnalysisTimeRange>(d);
        dlg.RBStartcustom->setChecked(true);
        dlg.RBEndcustom->setChecked(true);
        dlg.EditStart->setText(QString::fromUtf8(c.Start));
        dlg.EditEnd->setText(QString::fromUtf8(c.End));
        dlg.accept();
      };
      EXPECT_EQ(A->DlgTimeRangeExecute(QStringLiteral("h")), c.Accepted);
      if (c.Accepted) {
        EXPECT_TRUE(Messages.Rec.Entries.empty());
        EXPECT_EQ(A->TimeRange, trBetween);
        EXPECT_EQ(A->TimeEnd, QString::fromUtf8(c.End).toDouble());
      } else {
        EXPECT_EQ(Messages.Rec.Texts(), QStringList{language == LanguageGerman
                                                        ? QStringLiteral("Das Ende muss nach dem Anfang liegen!")
                                                        : QStringLiteral("The end must be after the start!")});
        EXPECT_EQ(Messages.Rec.Entries[0].Type, mtError);
        EXPECT_EQ(A->TimeRange, trAll);
        EXPECT_EQ(A->TimeStart, 7);
        EXPECT_EQ(A->TimeEnd, 8);
      }
    }
  }
}

// ---- Comment ----

TEST_F(AnalysisDialogs, CommentAndItsFont) {
  A->Comment = QStringLiteral("old");
  TStreamFont font;
  font.SetColor(255);
  A->CommentFont = font;
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgAnalysisComment>(d);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Auswertung - Bemerkungen"));
    EXPECT_EQ(dlg.Memo1->toPlainText(), QStringLiteral("old"));
    dlg.Memo1->setPlainText(QStringLiteral("line 1\nline 2"));
    QFont f(QStringLiteral("Liberation Serif"), 14);
    f.setItalic(true);
    dlg.SetCommentFont(f);
  };
  // Cancelled: nothing changes.
  EXPECT_FALSE(A->EditComment());
  EXPECT_EQ(A->Comment, QStringLiteral("old"));
  EXPECT_EQ(A->CommentFont, font);

  const auto user = Ui.User;
  Ui.User = [&](QDialog& d) {
    user(d);
    d.accept();
  };
  EXPECT_TRUE(A->EditComment());
  EXPECT_EQ(A->Comment, QStringLiteral("line 1\nline 2"));
  EXPECT_EQ(A->CommentFont.FontName(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(A->CommentFont.Size(), 14);
  EXPECT_TRUE(A->CommentFont.Italic());
  EXPECT_EQ(A->CommentFont.Color(), 255);
}

// ---- Calculation method ----

TEST_F(AnalysisDialogs, CalculationEnablesFlowAndFilterByPowerType) {
  TDlgCalcMeth dlg;
  struct TCase {
    QRadioButton* Button;
    bool Flow, Filter;
  };
  const TCase cases[] = {
      {dlg.RBSingle, false, false}, {dlg.RBMean, false, false}, {dlg.RBVar, false, true},
      {dlg.RBMeanT, true, false},   {dlg.RBVarT, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button->text().toStdString());
    c.Button->click();
    EXPECT_EQ(dlg.LblFlow->isEnabled(), c.Flow);
    EXPECT_EQ(dlg.RBMeanFLow->isEnabled(), c.Flow);
    EXPECT_EQ(dlg.RBNextFlow->isEnabled(), c.Flow);
    EXPECT_EQ(dlg.EdtDeltaPower->isEnabled(), c.Filter);
    EXPECT_EQ(dlg.LblPowerFilter->isEnabled(), c.Filter);
    EXPECT_EQ(dlg.LblNumPowerSteps->isEnabled(), c.Filter);
  }
}

TEST_F(AnalysisDialogs, CalculationFillAndApply) {
  TLocaleGuard german(GermanLocale());
  TDlgCalcMeth dlg;
  TCalculationDialogData d{ctMillimeter, rtBorehole, NaN, ptTempMean, 2.5, 7, false, {}};
  dlg.Fill(d);
  EXPECT_TRUE(dlg.RBRadiusBorehole->isChecked());
  EXPECT_EQ(dlg.EdtRadius->text(), QString());
  EXPECT_EQ(dlg.LblRadiusUnit->text(), QStringLiteral("Millimeter"));
  EXPECT_TRUE(dlg.RBMeanT->isChecked());
  EXPECT_EQ(dlg.EdtDeltaPower->text(), QStringLiteral("2,5"));
  EXPECT_EQ(dlg.LblNumPowerSteps->text(), QStringLiteral("Anzahl der Leistungsstufen: 7"));
  EXPECT_TRUE(dlg.RBNextFlow->isChecked());
  EXPECT_TRUE(dlg.RBNextFlow->isEnabled());

  // A click into the radius edit chooses the own radius.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(dlg.EdtRadius, &press);
  EXPECT_TRUE(dlg.RBCustom->isChecked());
  dlg.EdtRadius->setText(QStringLiteral("32,5"));
  dlg.RBVarT->click();
  dlg.RBMeanFLow->click();
  dlg.EdtDeltaPower->setText(QStringLiteral("3,75"));
  ASSERT_TRUE(dlg.Validate());
  dlg.Apply(d);
  EXPECT_EQ(d.RadiusType, rtUser);
  EXPECT_EQ(d.UserRadius, 32.5);
  EXPECT_EQ(d.PowerType, ptTempVar);
  EXPECT_EQ(d.PowerDeltaFilter, 3.75);
  EXPECT_TRUE(d.UseAverageFlow);
}

// The number of power steps follows the power type, the flow and the filter
// as they are chosen, not only at the next opening: what the dialog shows last
// is what the analysis then computes with.
TEST_F(AnalysisDialogs, CalculationCountsThePowerStepsOfTheChoiceShown) {
  TLocaleGuard german(GermanLocale());
  TTrtFixture g{ctHour};
  g.FillSandBox();
  // A measured flow that wavers by 10 %, so that the flow taken matters for
  // the power from the temperatures.
  g.Test->Flow->Constant = false;
  for (int k = 0; k <= 600; ++k) g.Test->Flow->AddDatapoint(k * 0.1, 0.000197 * (1 + 0.1 * (k % 3 - 1)));
  g.Refresh();
  TAnalysis* a = g.Test->CreateAnalysis(atParams, QStringLiteral("p"));
  struct TCase {
    const char* Name;
    QRadioButton* TDlgCalcMeth::*Power;
    bool MeanFlow;
    const char* Filter;  // W/m
  };
  const TCase cases[] = {
      {"measured power", &TDlgCalcMeth::RBVar, true, "0"},
      {"measured power, filtered", &TDlgCalcMeth::RBVar, true, "2,5"},
      {"from the temperatures, mean flow, filtered", &TDlgCalcMeth::RBVarT, true, "2,5"},
      {"from the temperatures, nearest flow, filtered", &TDlgCalcMeth::RBVarT, false, "2,5"},
  };
  const auto steps = [](int n) { return QStringLiteral("Anzahl der Leistungsstufen: %1").arg(n).toStdString(); };
  std::set<std::string> shownLast;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    a->PowerType = ptSingleValue;
    a->PowerDeltaFilter = 0;
    a->UseAverageFlow = !c.MeanFlow;
    std::string shownFirst, shown;
    Ui.User = [&](QDialog& d) {
      auto& dlg = As<TDlgCalcMeth>(d);
      (dlg.*c.Power)->click();
      shownFirst = dlg.LblNumPowerSteps->text().toStdString();
      (c.MeanFlow ? dlg.RBMeanFLow : dlg.RBNextFlow)->click();
      dlg.EdtDeltaPower->setText(QString::fromUtf8(c.Filter));
      // OK counts a filter typed last at once.
      dlg.accept();
      shown = dlg.LblNumPowerSteps->text().toStdString();
    };
    ASSERT_TRUE(a->EditCalculation());
    a->RefreshMtx();
    ASSERT_GT(a->NumberPowerSteps(), 1);
    EXPECT_EQ(shown, steps(a->NumberPowerSteps()));
    // Right after the click, before flow and filter were touched: the steps
    // of the power type with the stored filter 0.
    EXPECT_EQ(shownFirst, steps(a->CountPowerSteps(a->PowerType, 0, !c.MeanFlow)));
    shownLast.insert(shown);
  }
  // The four choices give four counts.
  EXPECT_EQ(shownLast.size(), 4u);
}

// Counting the steps of a long test takes a while, so a filter being typed is
// counted once the typing pauses: several keystrokes give one count, after
// the pause. A choice of power type or flow, and OK, count at once.
TEST_F(AnalysisDialogs, CalculationCountsATypedFilterWhenTheTypingPauses) {
  TLocaleGuard german(GermanLocale());
  TDlgCalcMeth dlg;
  std::vector<double> counted;  // the filters counted
  TCalculationDialogData d{ctMeter, rtDoubleU, NaN, ptDirectVar, 0, 7, true, {}};
  d.CountPowerSteps = [&](TPowerType, double filter, bool) {
    counted.push_back(filter);
    return 100 + static_cast<int>(counted.size());
  };
  dlg.Fill(d);
  ASSERT_EQ(counted, std::vector<double>{0});  // on opening
  const auto shown = [&] { return dlg.LblNumPowerSteps->text(); };
  EXPECT_EQ(shown(), QStringLiteral("Anzahl der Leistungsstufen: 101"));

  dlg.EdtDeltaPower->selectAll();
  QTest::keyClicks(dlg.EdtDeltaPower, QStringLiteral("2,75"));
  EXPECT_EQ(dlg.EdtDeltaPower->text(), QStringLiteral("2,75"));
  EXPECT_EQ(counted.size(), 1u);
  EXPECT_EQ(shown(), QStringLiteral("Anzahl der Leistungsstufen: 101"));
  EXPECT_TRUE(dlg.PowerStepsTimer->isActive());
  EXPECT_GE(dlg.PowerStepsTimer->interval(), 100);
  // The pause: the count comes once the timer has run out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return counted.size() > 1; }, 10000));
  EXPECT_EQ(counted.size(), 2u);
  EXPECT_EQ(counted.back(), 2.75);
  EXPECT_EQ(shown(), QStringLiteral("Anzahl der Leistungsstufen: 102"));
  EXPECT_FALSE(dlg.PowerStepsTimer->isActive());

  // A choice counts at once, with the filter typed so far.
  QTest::keyClick(dlg.EdtDeltaPower, Qt::Key_Backspace);
  dlg.RBVarT->click();
  EXPECT_EQ(counted.size(), 3u);
  EXPECT_EQ(counted.back(), 2.7);
  EXPECT_FALSE(dlg.PowerStepsTimer->isActive());
  dlg.RBNextFlow->click();
  EXPECT_EQ(counted.size(), 4u);

  // OK right after typing shows the count of what was typed.
  QTest::keyClicks(dlg.EdtDeltaPower, QStringLiteral("5"));
  EXPECT_EQ(counted.size(), 4u);
  dlg.accept();
  EXPECT_EQ(counted.size(), 5u);
  EXPECT_EQ(counted.back(), 2.75);
  EXPECT_EQ(shown(), QStringLiteral("Anzahl der Leistungsstufen: 105"));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Nothing is counted for a dialog that has closed.
  QTest::keyClicks(dlg.EdtDeltaPower, QStringLiteral("1"));
  EXPECT_FALSE(dlg.PowerStepsTimer->isActive());
}

// An own radius of 60 in a test in millimetres is stored as 0.06 m and shown
// as 60 again; one that is no number or not above 0 is refused.
TEST_F(AnalysisDialogs, CalculationOwnRadiusInTheTestsLengthUnit) {
  ASSERT_EQ(F.Test->Unit_L, ctMillimeter);
  A->PowerDeltaFilter = 1.5;
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgCalcMeth>(d);
    dlg.RBCustom->setChecked(true);
    dlg.EdtRadius->setText(QStringLiteral("60"));
    dlg.EdtDeltaPower->setText(QString());
    dlg.accept();
  };
  ASSERT_TRUE(A->EditCalculation());
  EXPECT_EQ(A->RadiusType, rtUser);
  EXPECT_DOUBLE_EQ(A->UserRadius, 0.06);
  EXPECT_EQ(A->PowerDeltaFilter, 1.5);

  QString shown;
  Ui.User = [&](QDialog& d) { shown = As<TDlgCalcMeth>(d).EdtRadius->text(); };
  EXPECT_FALSE(A->EditCalculation());
  EXPECT_EQ(shown, QStringLiteral("60"));

  for (const char* text : {"abc", "0", "-3"}) {
    SCOPED_TRACE(text);
    Messages.Rec.Clear();
    Ui.User = [&](QDialog& d) {
      auto& dlg = As<TDlgCalcMeth>(d);
      dlg.EdtRadius->setText(QString::fromUtf8(text));
      dlg.RBSingle->setChecked(true);
      dlg.accept();
    };
    EXPECT_FALSE(A->EditCalculation());
    EXPECT_DOUBLE_EQ(A->UserRadius, 0.06);
    EXPECT_EQ(A->PowerType, ptSingleValue);
    ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
    EXPECT_EQ(Messages.Rec.Entries[0].Type, mtError);
  }
}

// The own radius and the power filter are shown rounded ("0.##", "0.####");
// an OK that leaves them as they were shown keeps the stored values instead of
// the rounded ones. Edited, they take the typed value.
TEST_F(AnalysisDialogs, CalculationKeepsStoredValuesThatWereNotEdited) {
  struct TCase {
    TConvType LengthUnit;
    double Radius;  // m
    const char* ShownRadius;
  };
  const TCase cases[] = {{ctMeter, 0.0655, "0.07"}, {ctMillimeter, 0.06554321, "65.54"}, {ctMillimeter, 0.06, "60"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ShownRadius);
    F.Test->Unit_L = c.LengthUnit;
    A->RadiusType = rtUser;
    A->UserRadius = c.Radius;
    A->PowerType = ptDirectVar;
    A->PowerDeltaFilter = 1.23456;
    // Only the power type changes.
    Ui.User = [&](QDialog& d) {
      auto& dlg = As<TDlgCalcMeth>(d);
      EXPECT_EQ(dlg.EdtRadius->text(), QString::fromUtf8(c.ShownRadius));
      EXPECT_EQ(dlg.EdtDeltaPower->text(), QStringLiteral("1.2346"));
      dlg.RBVarT->click();
      dlg.accept();
    };
    ASSERT_TRUE(A->EditCalculation());
    EXPECT_EQ(A->PowerType, ptTempVar);
    EXPECT_EQ(A->RadiusType, rtUser);
    EXPECT_EQ(A->UserRadius, c.Radius);
    EXPECT_EQ(A->PowerDeltaFilter, 1.23456);
  }
  // Typed values are taken as typed, in the test's length unit.
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgCalcMeth>(d);
    dlg.EdtRadius->setText(QStringLiteral("70"));
    dlg.EdtDeltaPower->setText(QStringLiteral("2"));
    dlg.accept();
  };
  ASSERT_TRUE(A->EditCalculation());
  EXPECT_DOUBLE_EQ(A->UserRadius, 0.07);
  EXPECT_EQ(A->PowerDeltaFilter, 2);
}

// A power filter that is no number or negative is refused where it is typed
// (it used to be dropped without a word); a filter edited while its edit is
// disabled (constant power) cannot be corrected there and leaves the stored one.
TEST_F(AnalysisDialogs, CalculationRefusesAPowerFilterThatIsNoNumberOrNegative) {
  struct TCase {
    const char* Text;
    QRadioButton* TDlgCalcMeth::*Power;
    const char* Message;  // empty: accepted
    double Stored;
  };
  const TCase cases[] = {
      {"abc", &TDlgCalcMeth::RBVar, "'abc' ist kein gültiger Gleitkommawert", 1.5},
      {"-0,5", &TDlgCalcMeth::RBVar, "Der Wert darf nicht negativ sein!", 1.5},
      {"0", &TDlgCalcMeth::RBVar, "", 0},
      {"2,5", &TDlgCalcMeth::RBVarT, "", 2.5},
      {"abc", &TDlgCalcMeth::RBSingle, "", 1.5},
  };
  TLocaleGuard german(GermanLocale());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    A->PowerType = ptSingleValue;
    A->PowerDeltaFilter = 1.5;
    Messages.Rec.Clear();
    Ui.User = [&](QDialog& d) {
      auto& dlg = As<TDlgCalcMeth>(d);
      (dlg.*c.Power)->click();
      dlg.EdtDeltaPower->setText(QString::fromUtf8(c.Text));
      dlg.accept();
    };
    const bool accepted = *c.Message == 0;
    EXPECT_EQ(A->EditCalculation(), accepted);
    EXPECT_EQ(Messages.Rec.Texts(), accepted ? QStringList() : QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(A->PowerDeltaFilter, c.Stored);
    if (!accepted) {
      EXPECT_EQ(A->PowerType, ptSingleValue);
    }
  }
}

// The unit of the own radius is shown in the interface language and follows a
// switch of it.
TEST_F(AnalysisDialogs, CalculationRadiusUnitInTheInterfaceLanguage) {
  TDlgCalcMeth& dlg = Ui.DlgCalcMeth();
  F.Test->Unit_L = ctMillimeter;
  Ui.User = [](QDialog&) {};
  SetLanguage(LanguageEnglish);
  EXPECT_FALSE(A->EditCalculation());
  EXPECT_EQ(dlg.LblRadiusUnit->text(), QStringLiteral("millimeters"));
  SwitchLanguage(LanguageGerman);
  QApplication::processEvents();
  EXPECT_EQ(dlg.LblRadiusUnit->text(), QStringLiteral("Millimeter"));
  F.Test->Unit_L = ctInch;
  EXPECT_FALSE(A->EditCalculation());
  EXPECT_EQ(dlg.LblRadiusUnit->text(), QStringLiteral("Zoll"));
  SwitchLanguage(LanguageEnglish);
  QApplication::processEvents();
  EXPECT_EQ(dlg.LblRadiusUnit->text(), QStringLiteral("inches"));
  SwitchLanguage(LanguageGerman);
  QApplication::processEvents();
}

// The dialog lives for the whole run and follows the language switch.
TEST_F(AnalysisDialogs, CalculationDialogIsKeptAndRetranslated) {
  TDlgCalcMeth& dlg = Ui.DlgCalcMeth();
  EXPECT_EQ(&Ui.DlgCalcMeth(), &dlg);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Berechnungsmethodik"));
  SwitchLanguage(LanguageEnglish);
  QApplication::processEvents();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Calculation method"));
  EXPECT_EQ(dlg.BtnCancel->text(), QStringLiteral("Cancel"));
  SwitchLanguage(LanguageGerman);
  QApplication::processEvents();
  EXPECT_EQ(dlg.RBVar->text(), QStringLiteral("Variabel, Direktmessung der Leistung"));
}

// ---- Rb time ----

TEST_F(AnalysisDialogs, RBTimeOnlyForParameterAnalyses) {
  A->AnalysisType = atDocument;
  EXPECT_FALSE(A->RBTimeDlg());
  EXPECT_EQ(Ui.Shown, 0);
}

TEST_F(AnalysisDialogs, RBTimeListsTheRbAnalyses) {
  TAnalysis* rb = F.Test->CreateAnalysis(atRB, QStringLiteral("RB 1"));
  rb->RBTime = 0.123456;
  rb->UseRBUser = true;
  rb->RBUser = 0.0987654;
  A->RBTime = NaN;
  A->UseRBUser = false;
  A->RBUser = NaN;
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TFormRBTime>(d);
    EXPECT_EQ(dlg.EditTime->text(), QString());
    EXPECT_EQ(dlg.LblTime->text(), QStringLiteral("Zeit [h]"));
    EXPECT_EQ(dlg.ListViewRB->headerItem()->text(1), QStringLiteral("Zeit [h]"));
    EXPECT_EQ(dlg.ListViewRB->headerItem()->text(2), QStringLiteral("RB [m K/W]"));
    ASSERT_EQ(dlg.ListViewRB->topLevelItemCount(), 1);
    QTreeWidgetItem* row = dlg.ListViewRB->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("RB 1"));
    EXPECT_EQ(row->text(1), QStringLiteral("0.12346"));
    EXPECT_EQ(row->text(2), QStringLiteral("0.09877"));
    EXPECT_TRUE(dlg.ListViewRB->isEnabled());
    emit dlg.ListViewRB->itemClicked(row, 0);
    EXPECT_EQ(dlg.EditTime->text(), QStringLiteral("0.12346"));
    EXPECT_FALSE(dlg.CBoxUserRB->isChecked());
    EXPECT_EQ(dlg.EditUserRBValue->text(), QString());
    dlg.accept();
  };
  ASSERT_TRUE(A->RBTimeDlg());
  EXPECT_EQ(A->RBTime, 0.12346);
  EXPECT_FALSE(A->UseRBUser);
  EXPECT_TRUE(std::isnan(A->RBUser));
}

TEST_F(AnalysisDialogs, RBTimeWithoutRbAnalyses) {
  TFormRBTime dlg;
  TRBTimeDialogData d;
  d.TimeUnitText = QStringLiteral("min");
  d.RBTime = 0;
  d.UseRBUser = true;
  d.RBUser = 0.5;
  dlg.Fill(d);
  ASSERT_EQ(dlg.ListViewRB->topLevelItemCount(), 1);
  EXPECT_EQ(dlg.ListViewRB->topLevelItem(0)->text(0), QStringLiteral("Keine RB-Bestimmungen vorhanden"));
  EXPECT_FALSE(dlg.ListViewRB->isEnabled());
  emit dlg.ListViewRB->itemClicked(dlg.ListViewRB->topLevelItem(0), 0);
  EXPECT_EQ(dlg.EditTime->text(), QStringLiteral("0"));
  EXPECT_TRUE(dlg.CBoxUserRB->isChecked());
  EXPECT_EQ(dlg.EditUserRBValue->text(), QStringLiteral("0.5"));
}

// The note that there are no Rb determinations spans the whole row instead of
// being cut at the name column; the own Rb can be typed only while it is ticked.
TEST_F(AnalysisDialogs, RBTimeNoteSpansTheRowAndOwnRbFollowsItsBox) {
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    SetLanguage(language);
    TFormRBTime dlg;
    TRBTimeDialogData d;
    d.TimeUnitText = QStringLiteral("h");
    d.RBUnitText = QStringLiteral("RB [m K/W]");
    d.RBTime = 1;
    d.UseRBUser = false;
    d.RBUser = 0.1;
    dlg.Fill(d);
    dlg.show();
    QApplication::processEvents();
    QTreeWidgetItem* row = dlg.ListViewRB->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    const QString note = row->text(0);
    EXPECT_EQ(note, language == LanguageGerman ? QStringLiteral("Keine RB-Bestimmungen vorhanden")
                                               : QStringLiteral("No Rb determinations available"));
    EXPECT_TRUE(dlg.ListViewRB->isFirstColumnSpanned(0, QModelIndex()));
    EXPECT_GT(dlg.ListViewRB->visualItemRect(row).width(), dlg.ListViewRB->fontMetrics().horizontalAdvance(note));

    EXPECT_FALSE(dlg.EditUserRBValue->isEnabled());
    EXPECT_FALSE(dlg.LblUserRB->isEnabled());
    dlg.CBoxUserRB->click();
    EXPECT_TRUE(dlg.EditUserRBValue->isEnabled());
    EXPECT_TRUE(dlg.LblUserRB->isEnabled());
    dlg.CBoxUserRB->click();
    EXPECT_FALSE(dlg.EditUserRBValue->isEnabled());
    d.UseRBUser = true;
    dlg.Fill(d);
    EXPECT_TRUE(dlg.EditUserRBValue->isEnabled());
  }
  SetLanguage(LanguageGerman);
}

// The time is shown with five decimals: OK without editing it keeps the
// stored time, and an own Rb left as shown keeps its stored value.
TEST_F(AnalysisDialogs, RBTimeKeepsStoredValuesThatWereNotEdited) {
  A->RBTime = 0.123456;
  A->UseRBUser = false;
  A->RBUser = 0.1234567890123456789;
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TFormRBTime>(d);
    EXPECT_EQ(dlg.EditTime->text(), QStringLiteral("0.12346"));
    dlg.CBoxUserRB->setChecked(true);
    dlg.accept();
  };
  ASSERT_TRUE(A->RBTimeDlg());
  EXPECT_EQ(A->RBTime, 0.123456);
  EXPECT_TRUE(A->UseRBUser);
  EXPECT_EQ(A->RBUser, 0.1234567890123456789);
}

// OK needs a time >= 0, also when an own Rb is ticked, and a ticked own Rb
// needs a number; a refused entry keeps the dialog open and the analysis as it was.
TEST_F(AnalysisDialogs, RBTimeRefusesTimesAndOwnRbThatDoNotRead) {
  struct TCase {
    const char* Time;
    bool Own;
    const char* Rb;
    const char* Message;  // empty: accepted
  };
  const TCase cases[] = {
      {"0", false, "", ""},
      {"-1", false, "", "Die Zeit muss >=0 sein!"},
      {"abc", false, "", "Die Eingabe abc ist keine gültige Zahl"},
      {"2", true, "x", "Die Eingabe x ist keine gültige Zahl"},
      {"2", true, "0.2", ""},
      {"2", true, "-0.2", "RB muss >=0 sein!"},
      {"2", true, "0", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Time);
    A->RBTime = 5;
    A->UseRBUser = false;
    A->RBUser = NaN;
    Messages.Rec.Clear();
    Ui.User = [&](QDialog& d) {
      auto& dlg = As<TFormRBTime>(d);
      dlg.EditTime->setText(QString::fromUtf8(c.Time));
      dlg.CBoxUserRB->setChecked(c.Own);
      dlg.EditUserRBValue->setText(QString::fromUtf8(c.Rb));
      dlg.accept();
    };
    const bool accepted = *c.Message == 0;
    EXPECT_EQ(A->RBTimeDlg(), accepted);
    if (accepted) {
      EXPECT_TRUE(Messages.Rec.Entries.empty());
      EXPECT_EQ(A->RBTime, QString::fromUtf8(c.Time).toDouble());
      EXPECT_EQ(A->UseRBUser, c.Own);
    } else {
      ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
      EXPECT_EQ(Messages.Rec.Entries[0].Text, QString::fromUtf8(c.Message));
      EXPECT_EQ(Messages.Rec.Entries[0].Type, mtError);
      EXPECT_EQ(A->RBTime, 5);
      EXPECT_FALSE(A->UseRBUser);
    }
  }
}

// ---- Empty number fields ----

// An emptied number field of the Rb and calculation-method dialogs is refused
// with a message that names the field and says that it is empty, in the
// interface language; the field keeps its (empty) text and the analysis its
// values. A text that is no number keeps each dialog's own message.
TEST_F(AnalysisDialogs, AnEmptyNumberFieldIsRefusedByItsName) {
  TLocaleGuard german(GermanLocale());
  const auto tail = [](int language) {
    return language == LanguageGerman
               ? QString::fromUtf8(" Erwartet wird eine Zahl mit „,“ als Dezimaltrennzeichen, z. B. 12,5.")
               : QStringLiteral(" A number with \",\" as the decimal separator is expected, e.g. 12,5.");
  };
  struct TCase {
    const char* Name;
    int Language;
    std::function<bool()> Edit;  // opens the dialog, empties a field, presses OK
    const char* Message;         // before the expected form
  };
  const auto rbTime = [this](bool emptyTime) {
    A->RBTime = 5;
    A->UseRBUser = false;
    A->RBUser = NaN;
    Ui.User = [emptyTime](QDialog& d) {
      auto& dlg = As<TFormRBTime>(d);
      dlg.EditTime->setText(emptyTime ? QString() : QStringLiteral("2"));
      dlg.CBoxUserRB->setChecked(true);
      dlg.EditUserRBValue->setText(emptyTime ? QStringLiteral("0,2") : QStringLiteral(" "));
      dlg.accept();
    };
    const bool ok = A->RBTimeDlg();
    EXPECT_EQ(A->RBTime, 5);
    EXPECT_FALSE(A->UseRBUser);
    return ok;
  };
  const auto calculation = [this](bool emptyRadius) {
    A->RadiusType = rtDoubleU;
    A->UserRadius = 0.06;
    A->PowerType = ptSingleValue;
    A->PowerDeltaFilter = 1.5;
    Ui.User = [emptyRadius](QDialog& d) {
      auto& dlg = As<TDlgCalcMeth>(d);
      dlg.RBCustom->setChecked(true);
      dlg.RBVar->setChecked(true);
      (emptyRadius ? dlg.EdtRadius : dlg.EdtDeltaPower)->setText(QString());
      dlg.accept();
    };
    const bool ok = A->EditCalculation();
    EXPECT_EQ(A->RadiusType, rtDoubleU);
    EXPECT_EQ(A->PowerType, ptSingleValue);
    EXPECT_EQ(A->PowerDeltaFilter, 1.5);
    return ok;
  };
  const TCase cases[] = {
      {"Rb time", LanguageGerman, [&] { return rbTime(true); }, "Zeit [h]: Das Feld ist leer."},
      {"Rb time", LanguageEnglish, [&] { return rbTime(true); }, "Time [h]: The field is empty."},
      {"own Rb", LanguageGerman, [&] { return rbTime(false); }, "RB [m K/W]: Das Feld ist leer."},
      {"own Rb", LanguageEnglish, [&] { return rbTime(false); }, "RB [m K/W]: The field is empty."},
      {"own radius", LanguageGerman, [&] { return calculation(true); },
       "Radius – Eigene Eingabe [Millimeter]: Das Feld ist leer."},
      {"own radius", LanguageEnglish, [&] { return calculation(true); },
       "Radius – Own entry [millimeters]: The field is empty."},
      {"power filter", LanguageGerman, [&] { return calculation(false); },
       "Leistungsänderung [W/m]: Das Feld ist leer."},
      {"power filter", LanguageEnglish, [&] { return calculation(false); }, "Power change [W/m]: The field is empty."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Language == LanguageGerman ? " (de)" : " (en)"));
    SetLanguage(c.Language);
    Messages.Rec.Clear();
    EXPECT_FALSE(c.Edit());
    ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
    EXPECT_EQ(Messages.Rec.Entries[0].Text.toStdString(), (QString::fromUtf8(c.Message) + tail(c.Language)).toStdString());
    EXPECT_EQ(Messages.Rec.Entries[0].Type, mtError);
  }
  // Texts that are no number keep the dialogs' own messages.
  SetLanguage(LanguageEnglish);
  Messages.Rec.Clear();
  Ui.User = [](QDialog& d) {
    As<TFormRBTime>(d).EditTime->setText(QStringLiteral("abc"));
    d.accept();
  };
  EXPECT_FALSE(A->RBTimeDlg());
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgCalcMeth>(d);
    dlg.RBCustom->setChecked(true);
    dlg.EdtRadius->setText(QStringLiteral("abc"));
    d.accept();
  };
  EXPECT_FALSE(A->EditCalculation());
  EXPECT_EQ(Messages.Rec.Texts(), (QStringList{QStringLiteral("The entry abc is not a valid number"),
                                               QStringLiteral("'abc' is not a valid floating point value")}));
}

// ---- Exclusion rules ----

void AddRules(TAnalysis& a, std::initializer_list<std::pair<double, double>> rules) {
  for (auto [s, e] : rules) {
    auto* r = new TExcludeRule();
    r->TimeStart = s;
    r->TimeEnd = e;
    a.Rules().Add(r);
  }
}

TEST_F(AnalysisDialogs, ExclusionButtonsFollowTheEntries) {
  TDlgExcludeData& dlg = Ui.DlgExcludeData();
  TExcludeDialogData d;
  d.TimeString = QStringLiteral("h");
  d.Rules.push_back(std::make_unique<TExcludeRule>());
  d.Rules[0]->TimeStart = 1;
  d.Rules[0]->TimeEnd = 2.5;
  dlg.Fill(d);
  EXPECT_TRUE(d.Rules.empty());
  EXPECT_EQ(dlg.LblStart->text(), QStringLiteral("Anfang [h]"));
  EXPECT_EQ(dlg.LblEnd->text(), QStringLiteral("Ende [h]"));
  ASSERT_EQ(dlg.LBRules->count(), 1);
  EXPECT_EQ(dlg.LBRules->item(0)->text(), QStringLiteral("1 h bis 2.5 h"));
  EXPECT_FALSE(dlg.SettingsChanged());

  struct TCase {
    const char* Start;
    const char* End;
    bool Add;
  };
  const TCase cases[] = {{"3", "3", true}, {"3", "2.9", false}, {"", "4", false}, {"3", "x", false}, {"-1", "4", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Start) + " " + c.End);
    dlg.LEditStart->setText(QString::fromUtf8(c.Start));
    dlg.LEditEnd->setText(QString::fromUtf8(c.End));
    EXPECT_EQ(dlg.BtnAdd->isEnabled(), c.Add);
    EXPECT_FALSE(dlg.BtnReplace->isEnabled());
    EXPECT_FALSE(dlg.BtnDelete->isEnabled());
  }
  // Selecting a line shows its rule and allows replacing and deleting it.
  dlg.LBRules->setCurrentRow(0);
  EXPECT_EQ(dlg.LEditStart->text(), QStringLiteral("1"));
  EXPECT_EQ(dlg.LEditEnd->text(), QStringLiteral("2.5"));
  EXPECT_TRUE(dlg.BtnAdd->isEnabled());
  EXPECT_TRUE(dlg.BtnReplace->isEnabled());
  EXPECT_TRUE(dlg.BtnDelete->isEnabled());
  dlg.LEditEnd->setText(QStringLiteral("0"));
  EXPECT_FALSE(dlg.BtnReplace->isEnabled());
  EXPECT_TRUE(dlg.BtnDelete->isEnabled());

  EXPECT_EQ(dlg.BuildItemString(nullptr), QString());
  TDatasetItem notARule(3);
  EXPECT_EQ(dlg.BuildItemString(&notARule), QString());

  // Add with edits that do not read (a stale button state): nothing added, but
  // the settings count as changed.
  dlg.LEditEnd->setText(QStringLiteral("x"));
  dlg.AddRule();
  EXPECT_EQ(dlg.RuleCount(), 1);
  EXPECT_TRUE(dlg.SettingsChanged());
  dlg.ClearRules();
}

TEST_F(AnalysisDialogs, ExclusionRulesPassToTheAnalysisOnOK) {
  AddRules(*A, {{10, 20}, {30, 40}});
  const TExcludeRule* first = A->Rules().Item(0);
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgExcludeData>(d);
    ASSERT_EQ(dlg.LBRules->count(), 2);
    EXPECT_EQ(dlg.LBRules->item(1)->text(), QStringLiteral("30 h bis 40 h"));
    dlg.LBRules->setCurrentRow(1);
    dlg.LEditStart->setText(QStringLiteral("31"));
    dlg.BtnReplace->click();
    EXPECT_EQ(dlg.LBRules->item(1)->text(), QStringLiteral("31 h bis 40 h"));
    dlg.LBRules->setCurrentRow(0);
    dlg.BtnDelete->click();
    dlg.LEditStart->setText(QStringLiteral("50"));
    dlg.LEditEnd->setText(QStringLiteral("50"));
    dlg.BtnAdd->click();
    dlg.accept();
  };
  bool changed = false;
  ASSERT_TRUE(A->EditRules(changed));
  EXPECT_TRUE(changed);
  ASSERT_EQ(A->Rules().Count(), 2);
  EXPECT_NE(A->Rules().Item(0), first);
  EXPECT_EQ(A->Rules().Item(0)->TimeStart, 31);
  EXPECT_EQ(A->Rules().Item(0)->TimeEnd, 40);
  EXPECT_EQ(A->Rules().Item(1)->TimeStart, 50);
  EXPECT_EQ(A->Rules().Item(1)->TimeEnd, 50);
  EXPECT_EQ(Ui.DlgExcludeData().RuleCount(), 0);

  // OK without a change reports no change.
  Ui.User = [](QDialog& d) { d.accept(); };
  changed = true;
  ASSERT_TRUE(A->EditRules(changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(A->Rules().Count(), 2);
}

TEST_F(AnalysisDialogs, CancellingTheExclusionDialogKeepsTheRules) {
  AddRules(*A, {{10, 20}, {30, 40}});
  Ui.User = [](QDialog& d) {
    auto& dlg = As<TDlgExcludeData>(d);
    while (dlg.LBRules->count() > 0) {
      dlg.LBRules->setCurrentRow(0);
      dlg.BtnDelete->click();
    }
    EXPECT_TRUE(dlg.SettingsChanged());
    dlg.reject();
  };
  bool changed = false;
  EXPECT_FALSE(A->EditRules(changed));
  EXPECT_FALSE(changed);
  ASSERT_EQ(A->Rules().Count(), 2);
  EXPECT_EQ(A->Rules().Item(1)->TimeStart, 30);
  EXPECT_EQ(Ui.DlgExcludeData().RuleCount(), 0);
  EXPECT_EQ(Ui.DlgExcludeData().LBRules->count(), 0);
}

// ---- Input query ----

TEST_F(AnalysisDialogs, InputQueryReturnsTheText) {
  Ui.User = [](QDialog& d) {
    auto& dlg = As<QInputDialog>(d);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Caption"));
    EXPECT_EQ(dlg.labelText(), QStringLiteral("Prompt"));
    EXPECT_EQ(dlg.textValue(), QStringLiteral("start"));
    dlg.setTextValue(QStringLiteral("12.5"));
    dlg.accept();
  };
  QString value = QStringLiteral("start");
  EXPECT_TRUE(ModelUi().InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
  EXPECT_EQ(value, QStringLiteral("12.5"));
  Ui.User = nullptr;
  EXPECT_FALSE(ModelUi().InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
  EXPECT_EQ(value, QStringLiteral("12.5"));
}

}  // namespace
