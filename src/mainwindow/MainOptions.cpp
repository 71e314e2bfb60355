/*
 * Copies the global settings into the options dialog and back. FillOptionsDialog sets every widget
 * from the current settings. StoreOptionsDialog writes the widgets back into the same settings.
 * Unit combo boxes carry their unit in each item's data. Number text edits are read through
 * EditNumberOr, which is given the current setting as its alternative. Heat-capacity values are
 * shown divided by 1e6, and 1e6 is passed again when they are read back.
 */
#include "mainwindow/MainOptions.h"

#include "dialogs/DlgOptions.h"
#include "dialogs/OkCancelDialog.h"
#include "mainwindow/PageTest.h"
#include "model/Settings.h"
#include "model/Units.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Entry 757 is the restart notice that StoreOptionsDialog shows through Msg(757) when the scaling
// changes.
const TStringEntry kOptionsStrings[] = {
    {757, "You must restart the program so changes take effect.",
     "Das Programm muß neu gestartet werden um die Änderung zu übernehmen."},
};

// The item data holds the unit as an int. With no current item (index -1) the old unit comes back,
// so an empty combo never resets the setting.
TConvType SelectedUnit(const QComboBox* ACombo, TConvType AOld) {
  return ACombo->currentIndex() >= 0 ? static_cast<TConvType>(ACombo->currentData().toInt()) : AOld;
}

}  // namespace

void RegisterOptionsStrings() {
  // The static's initializer runs the registration through the comma expression, and only on the
  // first call, so calling this on every store registers the table once.
  static const bool once = (RegisterStringTable(kOptionsStrings, std::size(kOptionsStrings)), true);
  (void)once;
}

void FillOptionsDialog(TDlgOptions& D) {
  D.CBDrawFrame->setChecked(DrawFrame);
  D.SetMargins({MarginLeft, MarginTop, MarginRight, MarginBottom});
  // If LogoStyle has no button in the group, none is checked. StoreOptionsDialog then sees
  // checkedId -1 and keeps the old style.
  if (QAbstractButton* b = D.RGLogo->button(LogoStyle)) b->setChecked(true);
  D.SetCompanyFont(CompanyFont);
  D.SetCompanyLines(CompanyLines);
  D.CBDrawTitleblock->setChecked(DrawTitleblock);
  D.EdtLogoFile->setText(LogoFile);
  D.EdtWorkDir->setText(WorkDir);
  D.CBFullScreen->setChecked(FullScreen);
  D.CBCreateBackup->setChecked(CreateBackup);
  D.CBAutosave->setChecked(AutoSave);
  D.EdtAutosaveTime->setValue(AutoSaveTimer);
  D.CBNotifications->setChecked(Notification);
  D.CBAddUnitText->setChecked(UnitLabels);
  // The lists must be filled before SelectUnitItem below can pick the stored unit in them.
  TPageTest::FillLengthUnits(D.ComboBoxLengthMap);
  TPageTest::FillLengthUnits(D.ComboBoxLength);
  TPageTest::FillTimeUnits(D.ComboBoxTime);
  TPageTest::FillPowerUnits(D.ComboBoxPower);
  TPageTest::FillTemperatureUnits(D.ComboBoxTemperature);
  TPageTest::FillFlowUnits(D.ComboBoxFlow);
  TPageTest::SelectUnitItem(D.ComboBoxLengthMap, DefaultUnitMap);
  TPageTest::SelectUnitItem(D.ComboBoxLength, DefaultUnitLength);
  TPageTest::SelectUnitItem(D.ComboBoxTime, DefaultUnitTime);
  TPageTest::SelectUnitItem(D.ComboBoxPower, DefaultUnitPower);
  TPageTest::SelectUnitItem(D.ComboBoxTemperature, DefaultUnitTemperature);
  TPageTest::SelectUnitItem(D.ComboBoxFlow, DefaultUnitFlow);
  D.EditPFactor->setValue(ParamFactor);
  D.EditMxIter->setValue(MaxIterations);
  // The tolerance is shown in exponent form, so a tolerance of 0.000001 reads as 1.0E-6.
  D.EdtTolerance->setText(FormatFloat(QStringLiteral("0.0E-0"), FitTolerance));
  D.EdtMaxLambdaFit->setText(FloatToStrG(LambdaBound));
  // Heat capacity is shown in millions. For example, 2400000 is displayed as 2.4.
  D.EdtMaxRhoCPFit->setText(FloatToStrG(RhoCPBound / 1e6));
  D.EdtMaxRBFit->setText(FloatToStrG(RBBound));
  D.EdtNumMeanInitTemp->setValue(NumMeanInitTemperature);
  D.EdtLamdaMin->setText(FloatToStrG(LambdaMin));
  D.EdtLamdaMax->setText(FloatToStrG(LambdaMax));
  D.EdtLamdaStd->setText(FloatToStrG(LambdaStd));
  D.EdtRhoCPMin->setText(FloatToStrG(RhoCPMin / 1e6));
  D.EdtRhoCPMax->setText(FloatToStrG(RhoCPMax / 1e6));
  D.EdtRhoCPStd->setText(FloatToStrG(RhoCPStd / 1e6));
  D.EdtScaling->setValue(Scaling);
  D.EdtDeviceVol->setText(FormatFloat(QStringLiteral("0.####"), Volumne));
  // Exactly one of the two radio buttons is checked, following FlowAfterHeater.
  D.RBBefore->setChecked(!FlowAfterHeater);
  D.RBAfter->setChecked(FlowAfterHeater);
}

void StoreOptionsDialog(const TDlgOptions& D) {
  // The string table must be registered before Msg(757) is looked up further down.
  RegisterOptionsStrings();
  DrawFrame = D.CBDrawFrame->isChecked();
  const TRect margins = D.Margins();
  MarginLeft = margins.Left;
  MarginRight = margins.Right;
  MarginTop = margins.Top;
  MarginBottom = margins.Bottom;
  if (D.RGLogo->checkedId() >= 0) LogoStyle = D.RGLogo->checkedId();
  CompanyLines = D.CompanyLines();
  CompanyFont = D.CompanyFont;
  DrawTitleblock = D.CBDrawTitleblock->isChecked();
  LogoFile = D.EdtLogoFile->text();
  WorkDir = D.EdtWorkDir->text();
  FullScreen = D.CBFullScreen->isChecked();
  CreateBackup = D.CBCreateBackup->isChecked();
  AutoSave = D.CBAutosave->isChecked();
  AutoSaveTimer = D.EdtAutosaveTime->value();
  Notification = D.CBNotifications->isChecked();
  UnitLabels = D.CBAddUnitText->isChecked();
  ParamFactor = D.EditPFactor->value();
  DefaultUnitMap = SelectedUnit(D.ComboBoxLengthMap, DefaultUnitMap);
  DefaultUnitLength = SelectedUnit(D.ComboBoxLength, DefaultUnitLength);
  DefaultUnitTime = SelectedUnit(D.ComboBoxTime, DefaultUnitTime);
  DefaultUnitPower = SelectedUnit(D.ComboBoxPower, DefaultUnitPower);
  DefaultUnitTemperature = SelectedUnit(D.ComboBoxTemperature, DefaultUnitTemperature);
  DefaultUnitFlow = SelectedUnit(D.ComboBoxFlow, DefaultUnitFlow);
  Volumne = EditNumberOr(D.EdtDeviceVol, Volumne);
  // Only RBAfter is read back; RBBefore is its opposite.
  FlowAfterHeater = D.RBAfter->isChecked();
  MaxIterations = D.EditMxIter->value();
  FitTolerance = EditNumberOr(D.EdtTolerance, FitTolerance);
  NumMeanInitTemperature = D.EdtNumMeanInitTemp->value();
  LambdaBound = EditNumberOr(D.EdtMaxLambdaFit, LambdaBound);
  RhoCPBound = EditNumberOr(D.EdtMaxRhoCPFit, RhoCPBound, 1e6);
  RBBound = EditNumberOr(D.EdtMaxRBFit, RBBound);
  LambdaMin = EditNumberOr(D.EdtLamdaMin, LambdaMin);
  LambdaMax = EditNumberOr(D.EdtLamdaMax, LambdaMax);
  LambdaStd = EditNumberOr(D.EdtLamdaStd, LambdaStd);
  RhoCPMin = EditNumberOr(D.EdtRhoCPMin, RhoCPMin, 1e6);
  RhoCPMax = EditNumberOr(D.EdtRhoCPMax, RhoCPMax, 1e6);
  RhoCPStd = EditNumberOr(D.EdtRhoCPStd, RhoCPStd, 1e6);
  // The new value is compared before it is assigned, so the restart message appears only when the
  // scaling actually changed.
  if (D.EdtScaling->value() != Scaling) {
    Prompts().MessageDlg(Msg(757), mtInformation, mbOK);
    Scaling = D.EdtScaling->value();
  }
  // The dialog's own user fields are applied last, once all the settings above are stored.
  D.ApplyUserFields();
}
