#pragma once
// The exclusion rules of an analysis: time intervals (since the start of
// heating) whose data a per-depth fit leaves out. The dialog edits copies of
// the rules; they belong to its list until the editing sequence takes them
// back on OK. Lives for the whole run and is filled anew for each use.
#include "dialogs/OkCancelDialog.h"
#include "model/ModelUi.h"

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TExcludeRule;
class TObject;

class TDlgExcludeData : public TOkCancelDialog {
public:
  explicit TDlgExcludeData(QWidget* parent = nullptr);
  ~TDlgExcludeData() override;

  QGroupBox* GroupRules;
  QListWidget* LBRules;
  QLabel* LblStart;
  QLineEdit* LEditStart;
  QLabel* LblEnd;
  QLineEdit* LEditEnd;
  QPushButton* BtnAdd;
  QPushButton* BtnReplace;
  QPushButton* BtnDelete;

  // A rule was added, replaced or deleted since the dialog was filled.
  bool SettingsChanged() const { return FSettingsChanged; }
  const QString& TimeString() const { return FTimeString; }
  // The rules of the list, in list order.
  int RuleCount() const { return static_cast<int>(FRules.size()); }
  const TExcludeRule* Rule(int i) const { return FRules[i].get(); }

  // "start unit bis end unit"; empty for an object that is not a rule.
  QString BuildItemString(const TObject* AItem) const;
  // Delete needs a selected line, Add two edits that read with end >= start,
  // Replace both.
  void UpdateUI();

  // Takes the rules of Data over into the list (Data.Rules is left empty).
  void Fill(TExcludeDialogData& Data);
  // Hands the list's rules back to Data in list order, with SettingsChanged.
  void Apply(TExcludeDialogData& Data);
  // Frees the list's rules (after cancelling).
  void ClearRules();

  void AddRule();
  void ReplaceRule();
  void DeleteRule();

protected:
  void RetranslateUi() override;

private:
  bool ReadEdits(double& Start, double& End) const;
  void SelectionChanged();
  std::vector<std::unique_ptr<TExcludeRule>> FRules;
  bool FSettingsChanged = false;
  QString FTimeString;
};
