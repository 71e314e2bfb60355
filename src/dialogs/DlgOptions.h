#pragma once
// The options dialog: page layout and title block, program environment and
// default units, fit constants and parameter ranges, window scaling, the
// marker styles of the chart series, the report user fields and the test
// device. The owner fills the controls from the settings and takes them back
// on OK; this dialog keeps its own copies of the marker styles and the user
// fields, so a cancelled dialog changes nothing.
//
// OK refuses, with a message and the focus in the field, what would break a
// fit: a conductivity or heat-capacity range that is empty or not positive, a
// start value outside its range, a tolerance or a Zorv bound that is not
// positive, a negative device volume. A text that is no number leaves its
// setting as it was, and the checks use that setting in its place. It also
// refuses page margins that leave too little of the page to print on.
#include "dialogs/OkCancelDialog.h"
#include "model/PointerStyles.h"
#include "model/Settings.h"
#include "platform/core/Canvas.h"

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TPropertyBar;
class TPropertyItem;

class TDlgOptions : public TOkCancelDialog {
public:
  explicit TDlgOptions(QWidget* parent = nullptr);
  ~TDlgOptions() override;

  // Pages in their order.
  enum TPage { tsPrint, tsEnvironment, tsCalculation, tsDisplay, tsFields, tsDevice, tsCount };
  QTabWidget* PageControl;

  // "Ausdruck"
  QCheckBox* CBDrawFrame;
  QSpinBox *PMLeft, *PMRight, *PMTop, *PMBottom;  // whole mm
  // The page margins in 0.1 mm. The fields show whole millimetres; a margin
  // whose field the user leaves as it was shown keeps its exact value, also
  // one outside the fields' range.
  void SetMargins(const TRect& AMargins);
  TRect Margins() const;
  // The least width and height (0.1 mm) that the margins must leave free on
  // an A4 portrait page, the smallest paper the report pages are laid out for.
  static constexpr int PaperWidthA4 = 2100, PaperHeightA4 = 2970;
  static constexpr int MinPrintWidth = 1000, MinPrintHeight = 1500;
  QCheckBox* CBDrawTitleblock;
  QPlainTextEdit* REdtCompany;
  QPushButton* BtnFont;
  QButtonGroup* RGLogo;  // ids 0 none, 1 small, 2 large
  QLineEdit* EdtLogoFile;
  QToolButton* BtnLogoFile;
  QLabel* ImageLogo;
  // "Programmumgebung"
  QLineEdit* EdtWorkDir;
  QToolButton* BtnWorkDir;
  QCheckBox *CBFullScreen, *CBCreateBackup, *CBAutosave, *CBNotifications, *CBAddUnitText;
  QSpinBox* EdtAutosaveTime;
  QComboBox *ComboBoxLengthMap, *ComboBoxLength, *ComboBoxTime, *ComboBoxPower, *ComboBoxTemperature, *ComboBoxFlow;
  // "Berechnung"
  QSpinBox* EditMxIter;
  QLineEdit *EdtTolerance, *EdtMaxLambdaFit, *EdtMaxRhoCPFit, *EdtMaxRBFit;
  QSpinBox* EdtNumMeanInitTemp;
  QDoubleSpinBox* EditPFactor;
  QLineEdit *EdtLamdaMin, *EdtLamdaMax, *EdtLamdaStd;
  QLineEdit *EdtRhoCPMin, *EdtRhoCPMax, *EdtRhoCPStd;  // MJ/(m³ K)
  QPushButton* BtnResetParams;
  // "Darstellung"
  QWidget* PanelPointers;  // the marker rows
  QSpinBox* EdtScaling;
  // "Felder" (the tab is hidden)
  QListWidget* ListBoxPages;
  TPropertyBar* IBProp;
  // "Gerät"
  QLineEdit* EdtDeviceVol;
  QRadioButton *RBBefore, *RBAfter;

  // The copy of the marker styles, one row per style.
  TPointerStyleList* PointerStyleList() const { return FPointerStyleList.get(); }
  QComboBox* ColorCombo(int i) const { return FColorComboList.at(size_t(i)); }
  QComboBox* ShapeCombo(int i) const { return FComboList.at(size_t(i)); }
  // Colour and shape of every row into the copy, then the copy into the
  // settings. A row without a chosen shape keeps its shape.
  void ReadPointerStyles();

  // The company font as the dialog shows it; "Schrift..." changes it.
  TStreamFont CompanyFont;
  void SetCompanyFont(const TStreamFont& AFont);
  QStringList CompanyLines() const;
  void SetCompanyLines(const QStringList& ALines);

  // The user fields being edited: copies of the four settings, in the order
  // of the list, and the one the inspector shows.
  TUserField* UserField = nullptr;
  TUserField* FieldCopy(int i) const { return FFields.at(size_t(i)).get(); }
  void ShowUserField();
  void StoreUserField();
  // The edited user fields into the settings (OK only).
  void ApplyUserFields() const;

  // The logo preview follows the file name; a file that does not load leaves
  // the picture as it was.
  void LoadLogoPreview();
  // The file filter of the logo's file dialog: the picture formats the title
  // block can show.
  static QString LogoFileFilter();

  // "Zurücksetzen": the λ and ρc ranges and starts to their reset values.
  void ResetParams();

  bool Validate() override;

protected:
  void RetranslateUi() override;

private:
  void BuildPrintPage(QWidget* APage);
  void BuildEnvironmentPage(QWidget* APage);
  void BuildCalculationPage(QWidget* APage);
  void BuildDisplayPage(QWidget* APage);
  void BuildFieldsPage(QWidget* APage);
  void BuildDevicePage(QWidget* APage);
  void BuildPointerRows();
  void ChooseCompanyFont();
  // The name of a number field for a message: its label, or its row and column.
  QString FieldName(QLineEdit* AEdit) const;
  bool Refuse(QWidget* AField, const QString& AMessage);

  std::unique_ptr<TPointerStyleList> FPointerStyleList;
  std::vector<QLineEdit*> FEditList;
  std::vector<QComboBox*> FColorComboList;
  std::vector<QComboBox*> FComboList;
  std::vector<std::unique_ptr<TUserField>> FFields;
  QString FLogoLoaded;  // the file the preview shows
  TRect FMargins;      // as they came in, 0.1 mm
  // Captions set by RetranslateUi.
  std::vector<std::pair<QWidget*, std::pair<const char*, const char*>>> FTexts;
  QLabel *FLblNr, *FLblColor, *FLblShape;
};
