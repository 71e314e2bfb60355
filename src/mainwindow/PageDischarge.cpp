/*
 * Specialises the rate-series page for the test's flow series: Series, ConstantOf and RateOf point
 * the shared grid and constant-rate controls at FTest->Flow. The page adds radio buttons for the
 * flow meter's position and a user text field that starts hidden. Each control writes straight
 * into the flow series and calls Changed. CanLeave checks the active test's flow before the page
 * may be left: it offers to merge repeated rates and refuses on the errors its status codes
 * report.
 */
#include "mainwindow/PageDischarge.h"

#include "mainwindow/DataGrid.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/WellObj.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// The added controls can be parented to PanelSettings in the initialiser list because the base
// class, which creates it, is constructed first.
TPageDischarge::TPageDischarge(TFormMain* AMain, QWidget* parent)
    : TPageRateSeries(AMain, parent),
      RBtnBefore(new QRadioButton(PanelSettings)),
      RBtnAfter(new QRadioButton(PanelSettings)),
      EditDischarge(new QLineEdit(PanelSettings)),
      LblDischarge(new QLabel(PanelSettings)) {
  setObjectName(QStringLiteral("TabSheetDischarge"));
  RegisterMainStrings();
  auto* position = new QWidget(PanelSettings);
  auto* posLay = new QHBoxLayout(position);
  posLay->setContentsMargins(0, 0, 0, 0);
  posLay->addWidget(RBtnBefore);
  posLay->addWidget(RBtnAfter);
  PanelSettings->layout()->addWidget(position);
  PanelSettings->layout()->addWidget(LblDischarge);
  PanelSettings->layout()->addWidget(EditDischarge);
  LblDischarge->setBuddy(EditDischarge);
  LblDischarge->setVisible(false);
  EditDischarge->setVisible(false);
  // Each handler ignores input while no test is shown.
  connect(RBtnBefore, &QRadioButton::clicked, this, [this] {
    if (!FTest) return;
    FTest->Flow->FlowMeterPosition = flBeforeHeater;
    Changed();
  });
  connect(RBtnAfter, &QRadioButton::clicked, this, [this] {
    if (!FTest) return;
    FTest->Flow->FlowMeterPosition = flAfterHeater;
    Changed();
  });
  // textEdited fires only on user edits, not on the setText in FillOwnControls, so filling the
  // page does not mark the project changed.
  connect(EditDischarge, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (!FTest) return;
    FTest->Flow->SetStrUser(t);
    Changed();
  });
  Grid->setColumnWidth(1, 60);
  Grid->setColumnWidth(2, 92);
  Retranslate();
}

void TPageDischarge::Retranslate() {
  RBConstant->setText(InterfaceText("konstant", "constant"));
  RBVariable->setText(InterfaceText("variabel", "variable"));
  RBtnBefore->setText(InterfaceText("vor der Heizung", "before the heater"));
  RBtnAfter->setText(InterfaceText("hinter der Heizung", "after the heater"));
  const QString hint = InterfaceText("Messposition|wird zur Berechnung der Leistung aus der Temperaturdifferenz verwendet",
                                     "Meter position|used to compute the power from the temperature difference");
  // One translated string holds the caption and the explanation split at '|'; for example, "Meter
  // position|used to…" becomes "Meter position: used to…".
  RBtnBefore->setToolTip(hint.section('|', 0, 0) + QStringLiteral(": ") + hint.section('|', 1));
  RBtnAfter->setToolTip(RBtnBefore->toolTip());
  // With a test, FillGrid refreshes the title with its unit; without one, a plain title is set.
  if (FTest) FillGrid();
  else PanelSettings->setTitle(InterfaceText("Durchfluss", "Flow"));
}

TFilteredDatalist* TPageDischarge::Series() const { return FTest ? FTest->Flow.get() : nullptr; }
// These return references so that the base class reads and writes the flow's constant flag and
// rate in place.
bool& TPageDischarge::ConstantOf() const { return FTest->Flow->Constant; }
double& TPageDischarge::RateOf() const { return FTest->Flow->ConstantRate; }

QString TPageDischarge::ValueHeader() const {
  return InterfaceText("Durchfluss", "Flow") + QStringLiteral(" [") + FTest->StrDischarge() + ']';
}

void TPageDischarge::FillOwnControls() {
  PanelSettings->setTitle(ValueHeader());
  EditDischarge->setText(FTest->Flow->StrUser());
  RBtnBefore->setChecked(FTest->Flow->FlowMeterPosition == flBeforeHeater);
  RBtnAfter->setChecked(FTest->Flow->FlowMeterPosition == flAfterHeater);
}

bool TPageDischarge::CanLeave() {
  // The rule asks the active test, whatever the page showed last.
  TDWQ* t = FTest;
  // With a main form, the project's active test is checked instead of FTest. A missing test or
  // flow lets the page be left.
  if (FMain) t = FMain->Project() ? dynamic_cast<TDWQ*>(FMain->Project()->ActiveTest) : nullptr;
  if (!t || !t->Flow) return true;
  TTimeDischarge& flow = *t->Flow;
  // The matrix is refreshed first so that IsOK judges the current points.
  flow.RefreshMTX();
  const QString well = flow.Well() ? flow.Well()->Name : QString();
  // -4 offers to merge identical consecutive rates and always allows leaving. -2 and -1 show an
  // error with the well's name and refuse; -1 also focuses the rate field. Any other code allows
  // leaving.
  switch (flow.IsOK()) {
    case -4:
      if (Prompts().MessageDlg(
              InterfaceText("Das Programm hat aufeinanderfolgende identische Förderratenmessungen im Brunnen %s "
                            "festgestellt. Dies kann die Berechnungsdauer wesentlich erhöhen, ohne das dadurch die "
                            "Ergebnisse genauer werden. Identische Werte entfernen?",
                            "The program found consecutive identical flow rate measurements in borehole %s. This can "
                            "increase the computation time considerably without making the results more accurate. "
                            "Remove identical values?")
                  .replace(QStringLiteral("%s"), well),
              mtWarning, mbYes | mbNo) == mrYes) {
        flow.Summarize();
        Changed();
        // The grid is refilled only when the merged test is the one this page shows.
        if (t == FTest) FillGrid();
      }
      return true;
    case -2:
      Prompts().MessageDlg(Msg(700).replace(QStringLiteral("%s"), well), mtError, mbOK);
      return false;
    case -1:
      Prompts().MessageDlg(Msg(699).replace(QStringLiteral("%s"), well), mtError, mbOK);
      EditRate->setFocus();
      return false;
    default:
      return true;
  }
}
