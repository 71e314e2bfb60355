/*
 * Builds the calculation-method dialog, with one group for choosing the effective radius and one
 * for choosing the heating power, the flow rate and the power filter. Fill loads a
 * TCalculationDialogData and installs the caller's power-step counter. Apply writes the chosen
 * options back, changing a number only if its text was edited and parses. A changed power option,
 * a changed flow option or a pause after typing in the filter all trigger a count. done drops the
 * counter, so nothing is counted with an analysis from an earlier use. The button order of
 * RadiusButtons and PowerButtons is cast to TRadiusType and TPowerType, so it must follow the
 * order of those enums.
 */
#include "dialogs/DlgCalculation.h"

#include "dialogs/NumberEdit.h"
#include "model/AnalysisObj.h"
#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The group is parented to owner and is exclusive, so only one of its buttons is checked at a
// time. The power and flow buttons share GroupPower as their parent; without separate groups, Qt's
// auto-exclusivity would make them a single set of seven.
template <size_t N>
void MakeExclusive(QWidget* owner, const std::array<QRadioButton*, N>& buttons) {
  auto* group = new QButtonGroup(owner);
  for (QRadioButton* b : buttons) group->addButton(b);
}

// The index of the first checked button, or the last index when none of the
// others is checked.
template <size_t N>
size_t FirstChecked(const std::array<QRadioButton*, N>& buttons) {
  // For example, with five radius buttons of which only RBCustom is checked, indices 0 to 3 are
  // found unchecked and 4 is returned.
  for (size_t i = 0; i + 1 < N; ++i)
    if (buttons[i]->isChecked()) return i;
  return N - 1;
}

}  // namespace

TDlgCalcMeth::TDlgCalcMeth(QWidget* parent) : TOkCancelDialog(parent) {
  GroupRadius = new QGroupBox(this);
  auto* radius = new QGridLayout(GroupRadius);
  LblRadiusText = new QLabel(GroupRadius);
  LblRadiusText->setWordWrap(true);
  RBSingleU = new QRadioButton(GroupRadius);
  RBDoubleU = new QRadioButton(GroupRadius);
  RBRadiusBorehole = new QRadioButton(GroupRadius);
  RBDiameterCasing = new QRadioButton(GroupRadius);
  RBCustom = new QRadioButton(GroupRadius);
  EdtRadius = new QLineEdit(GroupRadius);
  LblRadiusUnit = new QLabel(GroupRadius);
  radius->addWidget(LblRadiusText, 0, 0, 1, 3);
  int row = 1;
  // Rows 1 to 4 hold the four fixed choices; the custom choice shares the next row with its edit
  // and unit label.
  for (QRadioButton* b : {RBSingleU, RBDoubleU, RBRadiusBorehole, RBDiameterCasing})
    radius->addWidget(b, row++, 0, 1, 3);
  radius->addWidget(RBCustom, row, 0);
  radius->addWidget(EdtRadius, row, 1);
  radius->addWidget(LblRadiusUnit, row, 2);
  MakeExclusive(this, RadiusButtons());
  // A click into the edit chooses the own radius.
  EdtRadius->installEventFilter(this);

  GroupPower = new QGroupBox(this);
  auto* power = new QVBoxLayout(GroupPower);
  LblPowerText = new QLabel(GroupPower);
  LblPowerText->setWordWrap(true);
  RBSingle = new QRadioButton(GroupPower);
  RBMean = new QRadioButton(GroupPower);
  RBVar = new QRadioButton(GroupPower);
  RBMeanT = new QRadioButton(GroupPower);
  RBVarT = new QRadioButton(GroupPower);
  power->addWidget(LblPowerText);
  for (QRadioButton* b : PowerButtons()) {
    power->addWidget(b);
    // toggled fires both for the button that is unchecked and for the one that becomes checked.
    // Counting only on the checked one gives one count per switch.
    connect(b, &QRadioButton::toggled, this, [this](bool checked) {
      UpdateGUI();
      if (checked) CountPowerSteps();
    });
  }
  MakeExclusive(this, PowerButtons());

  LblFlow = new QLabel(GroupPower);
  LblFlow->setWordWrap(true);
  RBMeanFLow = new QRadioButton(GroupPower);
  RBNextFlow = new QRadioButton(GroupPower);
  power->addWidget(LblFlow);
  power->addWidget(RBMeanFLow);
  power->addWidget(RBNextFlow);
  MakeExclusive(this, std::array<QRadioButton*, 2>{RBMeanFLow, RBNextFlow});
  // The power from the temperatures depends on the flow taken.
  connect(RBMeanFLow, &QRadioButton::toggled, this, [this] { CountPowerSteps(); });

  LblPowerFilter = new QLabel(GroupPower);
  LblPowerFilter->setWordWrap(true);
  LblDeltaPower = new QLabel(GroupPower);
  EdtDeltaPower = new QLineEdit(GroupPower);
  LblNumPowerSteps = new QLabel(GroupPower);
  power->addWidget(LblPowerFilter);
  auto* filter = new QHBoxLayout();
  filter->addWidget(LblDeltaPower);
  filter->addWidget(EdtDeltaPower);
  filter->addWidget(LblNumPowerSteps);
  power->addLayout(filter);
  // start() restarts the single-shot timer, so the count runs 300 ms after the last keystroke.
  PowerStepsTimer = new QTimer(this);
  PowerStepsTimer->setSingleShot(true);
  PowerStepsTimer->setInterval(300);
  connect(PowerStepsTimer, &QTimer::timeout, this, [this] { CountPowerSteps(); });
  // Each keystroke puts the count off again: typing never waits for it.
  connect(EdtDeltaPower, &QLineEdit::textChanged, this, [this] {
    // Without a counter no timer starts, so Fill's setText does not schedule a count.
    if (FCountPowerSteps) PowerStepsTimer->start();
  });

  Content()->addWidget(GroupRadius);
  Content()->addWidget(GroupPower);
  // These defaults hold until the first Fill. Their toggled signals find no counter yet and only
  // update the enabled state.
  RBDoubleU->setChecked(true);
  RBSingle->setChecked(true);
  RBMeanFLow->setChecked(true);
  RetranslateUi();
  UpdateGUI();
}

std::array<QRadioButton*, 5> TDlgCalcMeth::RadiusButtons() const {
  return {RBSingleU, RBDoubleU, RBRadiusBorehole, RBDiameterCasing, RBCustom};
}

std::array<QRadioButton*, 5> TDlgCalcMeth::PowerButtons() const { return {RBSingle, RBMean, RBVar, RBMeanT, RBVarT}; }

void TDlgCalcMeth::RetranslateUi() {
  setWindowTitle(InterfaceText("Berechnungsmethodik", "Calculation method"));
  GroupRadius->setTitle(InterfaceText("Radius", "Radius"));
  LblRadiusText->setText(InterfaceText(
      "Zur Berechnung der Temperaturdifferenz wird der wirksame Sondenradius benötigt.\n"
      "Folgende Optionen stehen zur Verfügung:",
      "The effective radius of the borehole heat exchanger is needed to compute the temperature difference.\n"
      "The following options are available:"));
  RBSingleU->setText(InterfaceText("r(w) U-Rohr", "r(w) single U-pipe"));
  RBDoubleU->setText(InterfaceText("r(w) Doppel-U-Rohr", "r(w) double U-pipe"));
  RBRadiusBorehole->setText(InterfaceText("Radius der Bohrung", "Radius of the borehole"));
  RBDiameterCasing->setText(InterfaceText("Rohrdurchmesser", "Pipe diameter"));
  RBCustom->setText(InterfaceText("Eigene Eingabe", "Own entry"));

  GroupPower->setTitle(InterfaceText("Heizleistung", "Heating power"));
  LblPowerText->setText(InterfaceText(
      "Zur Berechnung der Temperaturdifferenz ist die Angabe der Heizleistung erforderlich.\n"
      "Wählen Sie die gewünschte Option:",
      "The heating power is needed to compute the temperature difference.\nChoose an option:"));
  RBSingle->setText(InterfaceText("Konstant, angegebener Einzelwert", "Constant, given single value"));
  RBMean->setText(
      InterfaceText("Konstant, Mittelung aus Direktmessung der Leistung", "Constant, mean of the measured power"));
  RBVar->setText(InterfaceText("Variabel, Direktmessung der Leistung", "Variable, measured power"));
  RBMeanT->setText(InterfaceText("Konstant, Mittelung aus den Temperaturmessungen",
                                 "Constant, mean from the temperature measurements"));
  RBVarT->setText(InterfaceText("Variabel, Leistung aus den Temperaturmessungen",
                                "Variable, power from the temperature measurements"));
  LblFlow->setText(InterfaceText(
      "Wird die Leistung aus den Temperaturmessungen bestimmt legen Sie fest welche Durchflussrate angesetzt "
      "wird:",
      "When the power is determined from the temperature measurements, choose the flow rate to use:"));
  RBMeanFLow->setText(InterfaceText("Durchschnittwert verwenden", "Use the mean value"));
  RBNextFlow->setText(InterfaceText("nächstliegender Messwert", "Nearest measured value"));
  LblPowerFilter->setText(InterfaceText(
      "Bei einer variablen Leistung empfielt sich die Verwendung eines Filters um die Anzahl der Leistungstufen "
      "zu reduzieren.",
      "With a variable power a filter is recommended to reduce the number of power steps."));
  LblDeltaPower->setText(InterfaceText("Leistungsänderung [W/m]", "Power change [W/m]"));
  // The unit label comes from FLengthUnit, which Fill sets.
  LblRadiusUnit->setText(ConvTypeToDisplayText(FLengthUnit));
  ShowNumberPowerSteps();
}

void TDlgCalcMeth::ShowNumberPowerSteps() {
  // The %d is replaced as text: a count of 7 reads "Number of power steps: 7".
  LblNumPowerSteps->setText(Msg(1002).replace(QLatin1String("%d"), QString::number(FNumberPowerSteps)));
}

void TDlgCalcMeth::CountPowerSteps() {
  // This count takes in whatever a pending one would have counted.
  PowerStepsTimer->stop();
  // Only the two variable power types have steps to count.
  if (!FCountPowerSteps) return;
  const auto type = static_cast<TPowerType>(FirstChecked(PowerButtons()));
  if (type != ptDirectVar && type != ptTempVar) return;
  // A filter being typed counts once it reads as one; until then the stored one.
  double filter;
  // An unchanged edit uses the stored filter rather than its rounded text. For example, with "0.5"
  // typed the count uses 0.5, while with "-1" or "abc" it uses the stored value.
  if (!(DeltaPowerEdited() && EditNumber(EdtDeltaPower, filter) && filter >= 0)) filter = FDeltaPowerFilter;
  FNumberPowerSteps = FCountPowerSteps(type, filter, RBMeanFLow->isChecked());
  ShowNumberPowerSteps();
}

void TDlgCalcMeth::Fill(const TCalculationDialogData& Data) {
  // No counting while the controls are filled, nor with the last use's analysis.
  FCountPowerSteps = {};
  SetButtonCaptions();
  FLengthUnit = Data.LengthUnit;
  // A type beyond the last index selects the custom button rather than indexing past the array.
  RadiusButtons()[std::min<size_t>(Data.RadiusType, rtUser)]->setChecked(true);
  // NaN and values of 0 or less are invalid, so Validate then checks the custom radius even when
  // its text is unchanged.
  FUserRadiusValid = Data.UserRadius > 0;
  // This text is the baseline that RadiusEdited compares against.
  FRadiusText = std::isnan(Data.UserRadius) ? QString() : FormatFloat(QStringLiteral("0.##"), Data.UserRadius);
  EdtRadius->setText(FRadiusText);
  PowerButtons()[std::min<size_t>(Data.PowerType, ptTempVar)]->setChecked(true);
  FDeltaPowerText = FormatFloat(QStringLiteral("0.####"), Data.PowerDeltaFilter);
  EdtDeltaPower->setText(FDeltaPowerText);
  FDeltaPowerFilter = Data.PowerDeltaFilter;
  // The count from the data is shown until the first recount.
  FNumberPowerSteps = Data.NumberPowerSteps;
  (Data.UseAverageFlow ? RBMeanFLow : RBNextFlow)->setChecked(true);
  // RetranslateUi runs after FLengthUnit and FNumberPowerSteps are set, so the unit label and the
  // count show the new values.
  RetranslateUi();
  UpdateGUI();
  // The counter is installed last, and one count is made from the fully filled controls.
  FCountPowerSteps = Data.CountPowerSteps;
  CountPowerSteps();
}

void TDlgCalcMeth::accept() {
  // A count still waiting on its timer is done now instead of being dropped.
  if (PowerStepsTimer->isActive()) CountPowerSteps();
  TOkCancelDialog::accept();
}

void TDlgCalcMeth::done(int r) {
  // The counter reads the analysis, which may be gone by the next use.
  PowerStepsTimer->stop();
  FCountPowerSteps = {};
  TOkCancelDialog::done(r);
}

void TDlgCalcMeth::UpdateGUI() {
  // The flow choice only matters when the power comes from the temperatures, and the filter only
  // when the power is variable.
  const bool fromTemperatures = RBMeanT->isChecked() || RBVarT->isChecked();
  const bool variable = RBVar->isChecked() || RBVarT->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{LblFlow, RBMeanFLow, RBNextFlow}) w->setEnabled(fromTemperatures);
  for (QWidget* w : std::initializer_list<QWidget*>{LblPowerFilter, LblDeltaPower, EdtDeltaPower, LblNumPowerSteps})
    w->setEnabled(variable);
}

// Any change from the text Fill put there counts as an edit, even one typed back to an equal
// value.
bool TDlgCalcMeth::RadiusEdited() const { return EdtRadius->text() != FRadiusText; }

bool TDlgCalcMeth::DeltaPowerEdited() const { return EdtDeltaPower->text() != FDeltaPowerText; }

bool TDlgCalcMeth::Validate() {
  double v;
  // An empty field is named and said to be empty; any other text that is no
  // number is refused with the platform's conversion message.
  if (RBCustom->isChecked() && (RadiusEdited() || !FUserRadiusValid)) {
    const QString field =
        QStringLiteral("%1 – %2 [%3]").arg(GroupRadius->title(), RBCustom->text(), LblRadiusUnit->text());
    if (!AcceptFilledField(EdtRadius, field) || !RequireNumber(EdtRadius, v)) return false;
    // !(v > 0) refuses NaN as well as 0 and negative values.
    if (!(v > 0))
      return RefuseIn(EdtRadius,
                      InterfaceText("Der Radius muss größer als 0 sein!", "The radius must be greater than 0!"));
  }
  // A filter edited while its edit was disabled cannot be corrected there; it
  // is left out instead (see Apply).
  if (EdtDeltaPower->isEnabled() && DeltaPowerEdited() &&
      !(AcceptFilledField(EdtDeltaPower, LblDeltaPower->text()) && RequireNonNegative(EdtDeltaPower, v)))
    return false;
  return true;
}

void TDlgCalcMeth::Apply(TCalculationDialogData& Data) const {
  Data.RadiusType = static_cast<TRadiusType>(FirstChecked(RadiusButtons()));
  // The edits show rounded values: an own radius of 0.0655 m shown as "0.07"
  // must not become 0.07 m because only the power type was changed.
  double v;
  // The own radius is written only when the custom choice is made and its text was changed and
  // parses.
  if (Data.RadiusType == rtUser && RadiusEdited() && EditNumber(EdtRadius, v)) Data.UserRadius = v;
  Data.PowerType = static_cast<TPowerType>(FirstChecked(PowerButtons()));
  // A negative or unreadable filter leaves the stored filter unchanged; this is how a filter
  // edited while its edit was disabled is dropped.
  if (DeltaPowerEdited() && EditNumber(EdtDeltaPower, v) && v >= 0) Data.PowerDeltaFilter = v;
  Data.UseAverageFlow = RBMeanFLow->isChecked();
}

bool TDlgCalcMeth::eventFilter(QObject* watched, QEvent* event) {
  // A press in the edit checks RBCustom, and the event is passed on to the base filter rather than
  // consumed here.
  if (watched == EdtRadius && event->type() == QEvent::MouseButtonPress) RBCustom->setChecked(true);
  return TOkCancelDialog::eventFilter(watched, event);
}
