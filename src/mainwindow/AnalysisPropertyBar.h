#pragma once
// The property bar of the analysis page: which series the analysis chart draws
// and how the chart and its axes look. It is filled from the chart and the
// shown analysis (never writing back); every accepted edit goes at once into
// the chart, the analysis and the analysis's stored chart layout, marks the
// project changed and repaints. Entries the chart cannot use are refused with
// a status line and the current value is shown again.
#include "platform/ui/PropertyBar.h"

class TAnalysis;
class TFormMain;
class TPageAnalysis;
class TVomkAxis;
class TVomkChart;

// Panel tags.
enum TAnalysisPropertyPanel {
  ipChart = 1,
  ipTimeAxis = 2,
  ipTemperatureAxis = 3,
  ipFlowAxis = 9,
  ipPowerAxis = 14,
  ipShow = 15,
  ipRhoCPAxis = 66,
};

// Writes the chart's settings record into the analysis's stored layout, from
// its start.
void StoreChartLayout(const TVomkChart& C, TAnalysis& A);

class TAnalysisPropertyBar : public TPropertyBar {
 public:
  TAnalysisPropertyBar(TFormMain* AMain, TPageAnalysis* APage, QWidget* parent = nullptr);

  // Shows the panels that belong to A's type and fills them from the chart
  // and A; nothing for a missing analysis.
  void Fill(TAnalysis* A);
  // Sets every caption in the current language and fills again.
  void Retranslate();
  // What an accepted edit of the item does.
  void ApplyEdit(TPropertyPanel* APanel, TPropertyItem* AItem);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void BuildPanels();
  void AddAxisPanel(int ATag);
  void FillAxis(TPropertyPanel* P, TAnalysis* A);
  void FillChart(TPropertyPanel* P, TAnalysis* A);
  // Returns whether the axis must be scaled again.
  bool ApplyAxis(TPropertyPanel* P, TPropertyItem* I, TAnalysis* A);
  void ApplyChart(TPropertyItem* I, TAnalysis* A);
  // The axis a panel edits, its analysis text and that text's unit.
  TVomkAxis* PanelAxis(int APanelTag) const;
  static QString* AxisText(int APanelTag, TAnalysis* A);
  static QString AxisUnitText(int APanelTag, const TAnalysis* A);
  // Shows the refusal as a status line.
  void Refuse(const QString& AMessage);

  TFormMain* FMain;
  TPageAnalysis* FPage;
  TAnalysis* FShown = nullptr;
};
