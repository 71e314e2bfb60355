/*
 * Specialises the rate-series page for the test's heating-power series. It adds heating start and
 * end fields and a label for the mean power per borehole length. The two fields are tied to
 * HeatPower's StartTime and EndTime through ConnectNumberEdit. Every write marks the project
 * changed and recomputes the label, which is also refreshed when the controls are filled and,
 * through RateChanged, when the rate changes.
 */
#include "mainwindow/PageHeat.h"

#include "dialogs/NumberEdit.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "mainwindow/DataGrid.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/SeriesObj.h"
#include "model/StatusList.h"
#include "model/Units.h"
#include "model/WellObj.h"
#include "platform/core/NumUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

TPageHeat::TPageHeat(TFormMain* AMain, QWidget* parent)
    : TPageRateSeries(AMain, parent),
      EditHeatStart(new QLineEdit(PanelSettings)),
      EditHeatEnd(new QLineEdit(PanelSettings)),
      LblHeatStart(new QLabel(PanelSettings)),
      LblHeatEnd(new QLabel(PanelSettings)),
      LblHeatInjectionRate(new QLabel(PanelSettings)) {
  setObjectName(QStringLiteral("TabSheetHeat"));
  auto* times = new QWidget(PanelSettings);
  auto* g = new QGridLayout(times);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(LblHeatStart, 0, 0);
  g->addWidget(EditHeatStart, 0, 1);
  g->addWidget(LblHeatEnd, 1, 0);
  g->addWidget(EditHeatEnd, 1, 1);
  PanelSettings->layout()->addWidget(times);
  PanelSettings->layout()->addWidget(LblHeatInjectionRate);
  // One builder serves both fields through a member pointer to the time. FieldName reads the label
  // when asked, so it follows retranslation. Active is false while no test is shown.
  const auto heatTime = [this](QLabel* ALabel, double TTimePower::*ATime) {
    TNumberEditLink link;
    link.FieldName = [ALabel] { return ALabel->text(); };
    link.Active = [this] { return FTest != nullptr; };
    link.Stored = [this, ATime] { return (*FTest->HeatPower).*ATime; };
    link.Write = [this, ATime](double v) {
      (*FTest->HeatPower).*ATime = v;
      Changed();
      // The mean power depends on the heating period; show it as it now stands.
      UpdateHeatRateLabel();
    };
    return link;
  };
  ConnectNumberEdit(EditHeatStart, heatTime(LblHeatStart, &TTimePower::StartTime));
  ConnectNumberEdit(EditHeatEnd, heatTime(LblHeatEnd, &TTimePower::EndTime));
  Retranslate();
}

void TPageHeat::Retranslate() {
  RBConstant->setText(InterfaceText("Konstante Leistung", "Constant power"));
  RBVariable->setText(InterfaceText("Variable Leistung", "Variable power"));
  const QString hint = InterfaceText("Zeit seit Versuchsbeginn", "Time since the start of the test");
  EditHeatStart->setToolTip(hint);
  EditHeatEnd->setToolTip(hint);
  EditHeatStart->setPlaceholderText(InterfaceText("(erforderlich)", "(required)"));
  EditHeatEnd->setPlaceholderText(EditHeatStart->placeholderText());
  // With a test, FillGrid refreshes the title with its unit; without one, a plain title is set.
  if (FTest) FillGrid();
  else PanelSettings->setTitle(InterfaceText("Heizleistung", "Heating power"));
}

TFilteredDatalist* TPageHeat::Series() const { return FTest ? FTest->HeatPower.get() : nullptr; }
bool& TPageHeat::ConstantOf() const { return FTest->HeatPower->Constant; }
double& TPageHeat::RateOf() const { return FTest->HeatPower->ConstantRate; }

QString TPageHeat::ValueHeader() const {
  return InterfaceText("Leistung", "Power") + QStringLiteral(" [") + FTest->StrPower() + ']';
}

void TPageHeat::FillOwnControls() {
  const QString unit = QStringLiteral(" [") + FTest->StrTime() + ']';
  PanelSettings->setTitle(InterfaceText("Heizleistung", "Heating power") + QStringLiteral(" [") + FTest->StrPower() +
                          ']');
  LblHeatStart->setText(InterfaceText("Einschaltzeitpunkt", "Heater on") + unit);
  LblHeatEnd->setText(InterfaceText("Auschaltzeitpunkt", "Heater off") + unit);
  // The stored times in full, so that what is shown is what the power uses.
  EditHeatStart->setText(FormatValue(FTest->HeatPower->StartTime));
  EditHeatEnd->setText(FormatValue(FTest->HeatPower->EndTime));
  // The chart's value axis takes the same caption as the panel, unit included.
  Chart->LeftAxis()->SetCaption(PanelSettings->title());
  UpdateHeatRateLabel();
}

// The casing length, held in metres, is converted to the test's length unit, and the mean power is
// divided by it. Example: 100 m and a mean power of 5000 give 50 per unit length. A non-finite
// result shows the caption alone.
void TPageHeat::UpdateHeatRateLabel() {
  const QString caption = InterfaceText("Längenbezogene Leistung", "Power per length");
  if (!FTest) {
    LblHeatInjectionRate->setText(caption);
    return;
  }
  const TBorehole* b = FTest->TestBorehole();
  if (b && std::isfinite(b->CasingLength) && b->CasingLength > 0) {
    const double len = Convert(b->CasingLength, ctMeter, FTest->Unit_LMap);
    // The mean is taken over the series' matrix, which must follow the points.
    FTest->HeatPower->RefreshMTX(nullptr, nullptr, false);
    const double rate = FTest->HeatPower->AveragePower() / len;
    // A power that cannot be worked out shows no number at all.
    LblHeatInjectionRate->setText(std::isfinite(rate) ? caption + QStringLiteral(": ") +
                                                            FloatToStrG(rate, 4, QLocale()) + ' ' + FTest->StrPower() +
                                                            '/' + FTest->StrLengthMap()
                                                      : caption);
    return;
  }
  LblHeatInjectionRate->setText(caption);
  // A missing borehole and a missing or non-positive casing length each leave only the caption and
  // add their own error to the status list, when there is one.
  if (StatusList)
    StatusList->Add(b ? InterfaceText("[Fehler] Die Sondenlänge ist nicht angegeben",
                                      "[Error] The borehole length is not given")
                      : InterfaceText("[Fehler] Es wurde keine Bohrung ausgewählt",
                                      "[Error] No borehole has been selected"));
}
