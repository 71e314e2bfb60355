#pragma once
// The project, test and borehole page: the project's texts, the active test's
// texts, start time and units, and its borehole. Filling the fields from the
// model never writes back; every edit by the user writes into the model at
// once and marks the project changed.
#include "mainwindow/MainPage.h"
#include "platform/core/ConvUtils.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBorehole;
class TDWQ;
class TTest;

class TPageTest : public TMainPage {
public:
  explicit TPageTest(TFormMain* AMain, QWidget* parent = nullptr);

  bool CanLeave() override;
  void Retranslate() override;

  // Refreshes (never marks the project changed).
  void SetProjectFields();
  void SetTestControls();
  void SetBoreholeControls();
  void SetTubeTypeControls();

  // Unit texts of the active test; empty without project or test.
  QString TestLengthStr() const;
  QString TestLengthMapStr() const;
  QString TestTimeStr() const;
  QString TestPowerStr() const;
  QString TestTemperatureStr() const;
  QString TestFlowStr() const;

  // Commands of the page.
  void BtnSelectBoreholeClick();
  void BtnBoreholeDetailsClick();
  void BoreholeUpdated();
  // A unit combo's new item was chosen by the user.
  void UnitChanged(QComboBox* ACombo);

  static void FillLengthUnits(QComboBox* ACombo);
  static void FillTimeUnits(QComboBox* ACombo);
  static void FillPowerUnits(QComboBox* ACombo);
  static void FillTemperatureUnits(QComboBox* ACombo);
  static void FillFlowUnits(QComboBox* ACombo);
  // Selects the first item of the unit; leaves the selection when none is.
  static void SelectUnitItem(QComboBox* ACombo, TConvType AUnit);

  QLineEdit *EditProjectname, *EditProjectNo, *EditProjectClient, *EditProjectLocation;
  QDateTimeEdit* DateTimeStart;
  QLineEdit *EditPTName, *EditPTPerformed, *EditDWQZeitraum, *EditTestUser;
  QComboBox *ComboBoxLengthMap, *ComboBoxTime, *ComboBoxTrans, *ComboBoxLength, *ComboBoxPower, *ComboBoxFlow;
  QCheckBox* CBoxConvertUnits;
  QLineEdit *EditBoreholeName, *EditBoreholeRadius, *EditBoreholeDepth, *EditCasingLength, *EditCasingDiameter,
      *EditCasingThickness, *EditCoreTubeDiameter, *EditCoreTubeWall;
  QComboBox *ComboFluid, *ComboTubeType;
  QPushButton *BtnSelectBorehole, *BtnBoreholeDetails;
  QLabel* ProbePicture;
  QLabel* LoggerDropZone;
  QGroupBox *GroupProject, *GroupTest, *GroupUnits, *GroupBorehole;
  QLabel* LblPageCaption;
  QLabel *LblProjectname, *LblProjectNo, *LblClient, *LblLocation, *LblStart, *LblPTName, *LblPerformed,
      *LblTimeFrame, *LblTestUser, *LblLengthMap, *LblTime, *LblTrans, *LblLength, *LblPower, *LblFlow,
      *LblBoreholeName, *LblRadius, *LblDepth, *LblCasingLength, *LblCasingDiameter, *LblCasingThickness,
      *LblCoreDiameter, *LblCoreWall, *LblFluid, *LblTubeType;

private:
  // Placeholders of the required borehole fields and the group title, by test kind.
  void SetBoreholeTexts(bool AZorv);
  TTest* ActiveTest() const;
  TDWQ* ActiveDWQ() const;
  TBorehole* ActiveBorehole() const;
  // Connects an edit's user edits to a writer; the writer runs inside the
  // window's guard and marks the project changed.
  void OnEdited(QLineEdit* AEdit, const std::function<void(const QString&)>& AWrite);
  // Connects a borehole number field: AField is the stored value in metres,
  // shown in AUnit times AShownFactor (a diameter shows twice the stored
  // radius); ALabel names the field when a typed text is refused.
  void OnBoreholeEdited(QLineEdit* AEdit, QLabel* ALabel, const std::function<double&(TBorehole&)>& AField,
                        const std::function<TConvType()>& AUnit, double AShownFactor = 1);
  double ReadNumber(const QLineEdit* AEdit) const;

};
