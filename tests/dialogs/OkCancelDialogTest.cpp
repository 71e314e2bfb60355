// What every OK/Cancel dialog shares, as a user meets it: where the focus
// starts, the tab order, and the message for a number that does not read, in
// German and in English.
#include "dialogs/AnalysisCommentDlg.h"
#include "dialogs/DlgCalculation.h"
#include "dialogs/DlgFilter.h"
#include "dialogs/DlgRBtime.h"
#include "dialogs/ExcludeDataDlg.h"
#include "dialogs/TimeRangeDlg.h"
#include "model/AnalysisObj.h"
#include "model/Units.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

const char* LanguageName(int language) { return language == LanguageGerman ? "German" : "English"; }

// Each dialog filled as its editing sequence fills it, and the field the
// focus must start in.
struct TDialogCase {
  const char* Name;
  std::function<std::unique_ptr<TOkCancelDialog>()> Make;
  std::function<QWidget*(TOkCancelDialog&)> FirstField;
};

template <class T>
T& As(TOkCancelDialog& d) {
  return dynamic_cast<T&>(d);
}

std::vector<TDialogCase> EveryDialog() {
  return {
      {"time range",
       [] {
         auto d = std::make_unique<TDlgAnalysisTimeRange>();
         d->Fill({QStringLiteral("h"), trBetween, 1, 2});
         return std::unique_ptr<TOkCancelDialog>(std::move(d));
       },
       // Tab lands on the checked button of a group.
       [](TOkCancelDialog& d) -> QWidget* { return As<TDlgAnalysisTimeRange>(d).RBStartcustom; }},
      {"comment",
       [] {
         auto d = std::make_unique<TDlgAnalysisComment>();
         d->Fill({QStringLiteral("Bemerkung"), TStreamFont()});
         return std::unique_ptr<TOkCancelDialog>(std::move(d));
       },
       [](TOkCancelDialog& d) -> QWidget* { return As<TDlgAnalysisComment>(d).Memo1; }},
      {"calculation",
       [] {
         auto d = std::make_unique<TDlgCalcMeth>();
         d->Fill({ctMillimeter, rtUser, 65.5, ptDirectVar, 2, 3, true, {}});
         return std::unique_ptr<TOkCancelDialog>(std::move(d));
       },
       [](TOkCancelDialog& d) -> QWidget* { return As<TDlgCalcMeth>(d).RBCustom; }},
      {"Rb time",
       [] {
         auto d = std::make_unique<TFormRBTime>();
         TRBTimeDialogData data;
         data.TimeUnitText = QStringLiteral("h");
         data.RBUnitText = QStringLiteral("RB [m K/W]");
         data.RBTime = 0.5;
         data.UseRBUser = true;
         data.RBUser = 0.1;
         data.RBAnalyses.push_back({QStringLiteral("RB 1"), 0.25, 0.09});
         d->Fill(data);
         return std::unique_ptr<TOkCancelDialog>(std::move(d));
       },
       [](TOkCancelDialog& d) -> QWidget* { return As<TFormRBTime>(d).EditTime; }},
      {"exclusion",
       [] {
         auto d = std::make_unique<TDlgExcludeData>();
         TExcludeDialogData data;
         data.TimeString = QStringLiteral("h");
         data.Rules.push_back(std::make_unique<TExcludeRule>());
         d->Fill(data);
         return std::unique_ptr<TOkCancelDialog>(std::move(d));
       },
       [](TOkCancelDialog& d) -> QWidget* { return As<TDlgExcludeData>(d).LBRules; }},
      {"filter",
       [] {
         auto d = std::make_unique<TDlgFilter>();
         d->Fill({ctHour, ctCelsius, QStringLiteral("0.5"), QString(), true});
         return std::unique_ptr<TOkCancelDialog>(std::move(d));
       },
       [](TOkCancelDialog& d) -> QWidget* { return As<TDlgFilter>(d).RBByTime; }},
  };
}

bool ShowActive(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  return QTest::qWaitForWindowActive(&w);
}

// The widgets that Tab visits from the focused one until it comes back.
QList<QWidget*> TabCycle() {
  QList<QWidget*> cycle{QApplication::focusWidget()};
  for (int i = 0; i < 60; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* w = QApplication::focusWidget();
    if (w == cycle.front()) break;
    cycle.append(w);
  }
  return cycle;
}

QStringList Names(const QList<QWidget*>& ws) {
  QStringList r;
  for (QWidget* w : ws) r << (w ? QString::fromLatin1(w->metaObject()->className()) + ':' + w->objectName() : "-");
  return r;
}

class OkCancelDialogs : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override { SetLanguage(GetParam()); }
  void TearDown() override { SetLanguage(LanguageGerman); }
  TPromptsGuard Messages;
};

// The focus starts in the first field, not on OK; Tab runs through the
// content, then OK, then Cancel, and back to the first field. A dialog kept
// between uses starts in its first field again.
TEST_P(OkCancelDialogs, FocusStartsInTheFirstFieldAndTheButtonsComeLast) {
  for (const TDialogCase& c : EveryDialog()) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TOkCancelDialog> dlg = c.Make();
    QWidget* first = c.FirstField(*dlg);
    for (int use = 0; use < 2; ++use) {
      SCOPED_TRACE(use);
      ASSERT_TRUE(ShowActive(*dlg));
      EXPECT_EQ(QApplication::focusWidget(), first);
      const QList<QWidget*> cycle = TabCycle();
      ASSERT_GE(cycle.size(), 3) << Names(cycle).join(' ').toStdString();
      EXPECT_EQ(cycle.front(), first);
      EXPECT_EQ(cycle[cycle.size() - 2], dlg->BtnOK) << Names(cycle).join(' ').toStdString();
      EXPECT_EQ(cycle.back(), dlg->BtnCancel);
      EXPECT_EQ(cycle.count(dlg->BtnOK), 1);
      // The use ends with the focus somewhere else than the first field.
      dlg->BtnCancel->setFocus();
      dlg->hide();
    }
  }
}

// The rule list takes the focus first but chooses no rule by that: the edits
// stay empty and Replace and Delete disabled until the user picks a line.
TEST_P(OkCancelDialogs, ExclusionListTakesTheFocusWithoutChoosingARule) {
  TDlgExcludeData dlg;
  TExcludeDialogData data;
  data.TimeString = QStringLiteral("h");
  data.Rules.push_back(std::make_unique<TExcludeRule>());
  data.Rules[0]->TimeStart = 10;
  data.Rules[0]->TimeEnd = 20;
  dlg.Fill(data);
  ASSERT_TRUE(ShowActive(dlg));
  EXPECT_EQ(QApplication::focusWidget(), dlg.LBRules);
  EXPECT_EQ(dlg.LBRules->currentRow(), -1);
  EXPECT_EQ(dlg.LEditStart->text(), QString());
  EXPECT_FALSE(dlg.BtnDelete->isEnabled());
  EXPECT_FALSE(dlg.BtnReplace->isEnabled());
  dlg.ClearRules();
}

// A number that does not read is refused in the interface language, the
// dialog stays open and the focus goes to the edit. The time limits name the
// field the refusal is about.
TEST_P(OkCancelDialogs, NumberThatDoesNotReadIsRefusedInTheInterfaceLanguage) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TOkCancelDialog>()> Make;
    // Puts the text into the edit under test and returns it.
    std::function<QLineEdit*(TOkCancelDialog&, const QString&)> Type;
    // How the message begins, German and English; none: the platform's text.
    const char* German = nullptr;
    const char* English = nullptr;
  };
  const TCase cases[] = {
      {"time range start",
       [] { return std::unique_ptr<TOkCancelDialog>(new TDlgAnalysisTimeRange()); },
       [](TOkCancelDialog& d, const QString& text) {
         auto& dlg = As<TDlgAnalysisTimeRange>(d);
         dlg.RBStartcustom->setChecked(true);
         dlg.EditStart->setText(text);
         return dlg.EditStart;
       },
       "Anfang – Eigene Eingabe: „1x“ ist keine Zahl.", "Start – Own entry: \"1x\" is not a number."},
      {"time range end",
       [] { return std::unique_ptr<TOkCancelDialog>(new TDlgAnalysisTimeRange()); },
       [](TOkCancelDialog& d, const QString& text) {
         auto& dlg = As<TDlgAnalysisTimeRange>(d);
         dlg.RBEndcustom->setChecked(true);
         dlg.EditEnd->setText(text);
         return dlg.EditEnd;
       },
       "Ende – Eigene Eingabe: „1x“ ist keine Zahl.", "End – Own entry: \"1x\" is not a number."},
      {"own radius",
       [] { return std::unique_ptr<TOkCancelDialog>(new TDlgCalcMeth()); },
       [](TOkCancelDialog& d, const QString& text) {
         auto& dlg = As<TDlgCalcMeth>(d);
         dlg.RBCustom->setChecked(true);
         dlg.EdtRadius->setText(text);
         return dlg.EdtRadius;
       }},
      {"power filter",
       [] { return std::unique_ptr<TOkCancelDialog>(new TDlgCalcMeth()); },
       [](TOkCancelDialog& d, const QString& text) {
         auto& dlg = As<TDlgCalcMeth>(d);
         dlg.RBVar->setChecked(true);
         dlg.EdtDeltaPower->setText(text);
         return dlg.EdtDeltaPower;
       }},
      {"filter time step",
       [] { return std::unique_ptr<TOkCancelDialog>(new TDlgFilter()); },
       [](TOkCancelDialog& d, const QString& text) {
         As<TDlgFilter>(d).EditDeltaT->setText(text);
         return As<TDlgFilter>(d).EditDeltaT;
       }},
      {"filter value change",
       [] { return std::unique_ptr<TOkCancelDialog>(new TDlgFilter()); },
       [](TOkCancelDialog& d, const QString& text) {
         As<TDlgFilter>(d).EditDeltaData->setText(text);
         return As<TDlgFilter>(d).EditDeltaData;
       }},
  };
  const QString expected = GetParam() == LanguageGerman ? QStringLiteral("'1x' ist kein gültiger Gleitkommawert")
                                                        : QStringLiteral("'1x' is not a valid floating point value");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Rec.Clear();
    std::unique_ptr<TOkCancelDialog> dlg = c.Make();
    ASSERT_TRUE(ShowActive(*dlg));
    QLineEdit* edit = c.Type(*dlg, QStringLiteral("1x"));
    dlg->BtnOK->click();
    EXPECT_TRUE(dlg->isVisible());
    const char* start = GetParam() == LanguageGerman ? c.German : c.English;
    if (start) {
      ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
      EXPECT_TRUE(Messages.Rec.Entries[0].Text.startsWith(QString::fromUtf8(start)))
          << Messages.Rec.Entries[0].Text.toStdString();
    } else {
      EXPECT_EQ(Messages.Rec.Texts(), QStringList{expected});
    }
    EXPECT_EQ(QApplication::focusWidget(), edit);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, OkCancelDialogs, ::testing::Values(LanguageGerman, LanguageEnglish),
                         [](const ::testing::TestParamInfo<int>& info) { return LanguageName(info.param); });

}  // namespace
