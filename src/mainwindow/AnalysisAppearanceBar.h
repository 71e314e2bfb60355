#pragma once
// The small tool bar above the analysis chart: the exclusion button (the
// shown analysis's exclusion rules), the appearance presets (CmbAnaAppearance,
// entry 0 standing for no preset) and the command that saves the chart's
// current look as a preset. Applying a preset changes the shown analysis and
// its chart, stores the chart layout in the analysis and marks the project
// changed. Its pop-up menu switches the button's caption on and off.
#include <QWidget>
#include <functional>

#include "graphics/AnalysisAppearance.h"

class QAction;
class QComboBox;
class QToolButton;
class TDlgSaveSettings;
class TFormMain;
class TPageAnalysis;

class TAnalysisAppearanceBar : public QWidget {
 public:
  TAnalysisAppearanceBar(TFormMain* AMain, TPageAnalysis* APage, QWidget* parent = nullptr);

  // The preset store below the settings key.
  TAnalysisAppearance& AnaAppearance() { return FAppearance; }
  // Lists the stored presets behind the entry for no preset.
  void FillPresets();
  // Applies the preset at AIndex to the shown analysis; index 0 changes nothing.
  void CmbAnaAppearanceSelect(int AIndex);
  // Asks for a name and saves the current look under it.
  void AnalysisSaveSettingsExecute();
  // The exclusion rules of the shown analysis in their dialog; a change marks
  // the project changed and the analysis is shown afresh (a depth-parameter
  // analysis offers to fit again).
  void AnalysisExcludeDataExecute();
  // Switches the exclusion button's caption (the setting AnalysisToolbarTitles,
  // written at once) and the command's check mark.
  void ViewSymboltitlesAnalysisExecute();
  // The button and the check mark as the setting says.
  void ApplyToolbarTitles();
  void Retranslate();

  QComboBox* CmbAnaAppearance;
  QAction* AnalysisSaveSettings;
  QToolButton* BtnSaveSettings;
  QAction* AnalysisExcludeData;
  QToolButton* SpeedButton2;
  QAction* ViewSymboltitlesAnalysis;
  // Shows the name dialog modally; tests put their own.
  std::function<int(TDlgSaveSettings&)> ExecSaveDialog;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  TFormMain* FMain;
  TPageAnalysis* FPage;
  TAnalysisAppearance FAppearance;
};
