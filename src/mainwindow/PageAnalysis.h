#pragma once
// The analysis page: the active analysis's fields, its chart with the series
// drawn after the frame, and per type a results pane (parameters with the λ and
// ρc edits, sliders and locks; Rb time and volumes). It owns the analysis part
// of the navigation list and the analysis commands, and runs fits in a worker
// thread behind the progress window.
//
// Filling the controls from the model never writes back; every user edit
// writes at once and marks the project changed. A fit works on a snapshot and
// stores its result only after the worker ended, so the chart may draw the
// analysis while it runs.
#include "mainwindow/MainPage.h"
#include "model/AnalysisObj.h"

#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QThread;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTreeWidgetItem;
class QToolButton;
class TAnalysisAppearanceBar;
class TAnalysisPropertyBar;
class TCanvas;
class TFitThread;
class TFitZORVThread;
class TOptControl;
class TPointerStyle;
class TQuickCheck;
class TVomkChartTriple;

// The largest value of the series 1, 2, 5 × 10^k that is not above x (0 for 0
// and for a value that is no number), so an automatic minimum never cuts off
// data.
double NiceFloor(double x);
// The automatic minimum of a linear temperature axis for the data minimum
// AMin under the axis maximum AMax: NiceFloor(AMin), or 0 when AMin lies
// within a thousandth of the range of zero.
double AutoAxisMin(double AMin, double AMax);

// Copies of the project's marker styles for one drawing: the shared objects
// stay as they are, and a missing style draws in a plain default.
class TStyleCopies {
public:
  TStyleCopies();
  ~TStyleCopies();
  // A copy of ABase (or of the default) with ASize; ALineOnly shows a line only.
  TPointerStyle* Copy(const TPointerStyle* ABase, int ASize, bool ALineOnly = false);

private:
  std::vector<std::unique_ptr<TPointerStyle>> FStyles;
};

class TPageAnalysis : public TMainPage {
public:
  explicit TPageAnalysis(TFormMain* AMain, QWidget* parent = nullptr);
  ~TPageAnalysis() override;

  void PageShown() override;
  void Retranslate() override;
  // The refresh button: the chart fits its control and is drawn again.
  void RefreshPage() override;

  TAnalysis* ActiveAnalysis() const;
  TAnalysis* CreateAnalysisOfType(TAnalysisType AType, const QString& AName);
  void SetGUIAnalysis();
  void SetAnalysisControls(TAnalysis* A);
  void SetAnalysisList();
  void SelectAnalysis(TAnalysis* A);
  // Deletes the active analysis after the confirmation; refused while a fit runs.
  void AnalysisDeleteExecute();
  // "Objekt löschen" › "Auswertung...": the analyses chosen in the delete
  // dialog; refused while a fit runs.
  void Analysis2Click();
  // Deletes the given analyses of the active test (last first) and shows what
  // remains, or a new documentation when none remain.
  void DeleteAnalyses(const std::vector<TAnalysis*>& AAnalyses);
  // Time range and comment dialogs of the active analysis.
  void AnalysisTimeRangeExecute();
  void AnalysisEditCommentExecute();
  void AnalysisChangeMethodExecute();
  // The device volume asked in an input box (anchor "change" of LblDeviceVol).
  void LblDeviceVolAnchorClick(const QString& AAnchor);
  // Selects the navigation list entry of the active analysis.
  void SelectAnalysisItem();
  // The navigation list entry of A (null when it has none), and its caption
  // set to A's name.
  QTreeWidgetItem* FindAnalysisItem(TAnalysis* A) const;
  void UpdateAnalysisItem(TAnalysis* A);
  // The commands that create an analysis, each with the type it creates.
  std::vector<std::pair<QAction*, TAnalysisType>> CreateCommands() const;
  bool ConfirmCylinderSource();
  void ToggleSourceType();
  void UpdateAnalysisActions();

  // Series and legend of A on ACanvas in the chart's logical coordinates.
  void DrawAnalysisSeries(TAnalysis* A, TCanvas* ACanvas);
  void DrawAnalysisWarnings();
  void AutoScaleAnalysisAxes(TAnalysis* A);
  double GetRBLineMax() const;
  double GetRBLineMin() const;

  // Fit of the active analysis: worker thread, progress window, outcome.
  void AnalysisFitDataExecute();
  // The statistics of the active test's analyses (menu and parameter pane).
  void AnalysisShowStatsExecute();
  bool FitRunning() const;
  // Ends a running fit without storing anything; for the window going away.
  void AbandonFits();
  // How the last fit ended (for the window's users and tests).
  int LastFitStatus() const { return FLastFitStatus; }
  TOptControl& OptControl() { return *FOptControl; }
  // The chart's property bar and the preset tool bar above the chart.
  TAnalysisPropertyBar* IBarAnalysis = nullptr;
  TAnalysisAppearanceBar* ToolbarAnalysis = nullptr;

  // A λ (test units) or ρc (MJ/(m³ K)) typed by the user, above 0 (the fields
  // refuse other values).
  void LambdaTyped(double v);
  void RhoCPTyped(double v);
  void TrackBarLambdaChange(int APosition);
  void TrackBarRhoCPChange(int APosition);
  void EditRBTimeChange();
  // A move of the Rb line to ATime (the drag of the vertical line).
  void RBLineMoved(double ATime);
  // Slider ranges from the settings; never edits the analysis.
  void SetSliderRanges();
  // The analysis user field's caption and visibility from the settings.
  void ApplyUserField();

  // Depth-profile analyses (PageAnalysisDepth.cpp): the dataset list of a
  // depth-temperature analysis, the per-depth fit with its protocol, the quick
  // check and the exclusion periods of a depth-parameter analysis.
  void AnalysisAddDatasetExecute();
  // Deletes every selected dataset, from the last to the first.
  void AnalysisDeleteDatasetExecute();
  // One entry per dataset of A: "<description> <time unit>"; none for null.
  void FillDatasetList(TAnalysis* A);
  // The per-depth fit of the active depth-profile test in the worker thread.
  void AnalysisFitZorvExecute();
  void ShowFitProtocol();
  void BtnQuickcheckClick();
  // Draws the measured and model temperature rise at the quick check's depth.
  void UpdateQuickCheckDepth(TCanvas* ACanvas);
  void BtnExcludeClick();
  // Hides the quick-check window this page fills and takes its drawing back;
  // the window outlives the page and must not draw through it.
  void CloseQuickCheck();
  // How the last per-depth fit ended.
  int LastFitZorvStatus() const { return FLastFitZorvStatus; }

  QWidget *PanelDataDepthTemp = nullptr, *ToolbarAnalysisZORV = nullptr;
  QListWidget* ListBoxDataDepthTemp = nullptr;
  QAction *AnalysisAddDataset = nullptr, *AnalysisDeleteDataset = nullptr, *AnalysisFitZorv = nullptr,
          *AnalysisQuickcheck = nullptr, *AnalysisExcludePeriods = nullptr;

  TVomkChartTriple* Chart = nullptr;
  QLineEdit *EditAnaName = nullptr, *EditAnaEvalBy = nullptr, *EditAnaEnc = nullptr, *EditAnaUser = nullptr;
  QDateEdit* DTAna = nullptr;
  QPushButton* BtnAnalysisRemarks = nullptr;
  QLabel* LblChangeMethod = nullptr;
  QStackedWidget* Panes = nullptr;
  QWidget *PanelParamResults = nullptr, *PanelRBResults = nullptr, *PanelEmpty = nullptr;
  QLabel *LblSourceType = nullptr, *LblQh = nullptr, *LblBoreRadius = nullptr, *LblRBValue = nullptr,
         *LblLambda = nullptr, *LblRhoCP = nullptr, *LblRBTimeTheo = nullptr, *LblSondenVol = nullptr,
         *LblDeviceVol = nullptr, *LblRB = nullptr, *LblRBPower = nullptr, *LblRBTime = nullptr;
  QLineEdit *EditLambda = nullptr, *EditRhoCP = nullptr, *EditRBTime = nullptr;
  QSlider *TrackBarLambda = nullptr, *TrackBarRhoCP = nullptr;
  QToolButton *BtnLockLambda = nullptr, *BtnLockRhoCP = nullptr;
  QPushButton *BtnFit = nullptr, *BtnShowStatistics = nullptr;
  QAction *AnalysisCreateDoc = nullptr, *AnalysisCreateRB = nullptr, *AnalysisCreateParam = nullptr,
          *AnalysisCreateDepthTemp = nullptr, *AnalysisCreateDepthParams = nullptr, *AnalysisFitData = nullptr, *AnalysisShowStats = nullptr,
          *AnalysisDelete = nullptr, *AnalysisTimeRange = nullptr, *AnalysisEditComment = nullptr,
          *Analysis2 = nullptr;
  // "Neue Auswertung erstellen" of the chart's pop-up menu: a new documentation.
  QAction* ChartCreateAnalysis = nullptr;

private:
  // Places the property bar and the preset tool bar (AnalysisPropertyBar.cpp).
  void BuildPropertyBar();
  void BuildUi();
  void BuildActions();
  void SetParamPane(TAnalysis* A);
  void SetRBPane(TAnalysis* A);
  void SetRBLabels(TAnalysis* A);
  void SetRBVolumeLabels(TAnalysis* A);
  // The status line of an Rb time that is no number above 0.
  void ReportRBTimeNotAboveZero();
  // A new documentation (depth-temperature for a depth-profile test) when a
  // test has no analysis left.
  void CreateDefaultAnalysis();
  void ParamsChanged();
  void AnalysisItemClicked(QTreeWidgetItem* AItem);
  // Task items follow their commands' states.
  void UpdateTaskItems();
  void Guarded(const std::function<void()>& ACommand);
  // The steps every fit shares: the control starts afresh before the worker
  // is made; the worker runs behind the modal progress window; its end on the
  // main thread frees the page's commands again.
  void ResetFitControl();
  void RunFit(QThread* AThread, int AParts, const QString& ADescription);
  void FitEnded();
  void BuildDepthUi();
  void RetranslateDepth();
  // The results pane of an analysis type.
  QWidget* PaneOfType(TAnalysisType AType) const;
  // Series and legend of a depth-temperature or depth-parameter analysis.
  void DrawDepthSeries(TAnalysis* A, TCanvas* ACanvas);

  std::unique_ptr<TOptControl> FOptControl;
  QPointer<TFitThread> FFitting;
  QPointer<TFitZORVThread> FFittingZorv;
  // The quick-check window once this page has filled it.
  QPointer<TQuickCheck> FQuickCheck;
  int FLastFitZorvStatus = -1;
  int FLastFitStatus = -1;
  bool FFilling = false;
  QLabel* FLblName = nullptr;
  QLabel *FLblEvalBy = nullptr, *FLblEnc = nullptr, *FLblUser = nullptr, *FLblDate = nullptr;
  QTreeWidgetItem* FTaskGroup = nullptr;
};
