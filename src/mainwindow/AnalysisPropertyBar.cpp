/*
 * Builds the analysis page's property bar, fills it from the page's chart and the active analysis,
 * and turns accepted edits back into chart and analysis settings. The constructor builds a show
 * panel, five axis panels and a chart panel, then routes every EditUpdate signal to ApplyEdit.
 * Fill remembers the analysis it filled from, and ApplyEdit acts only while that analysis is still
 * the active one. ApplyAxis and ApplyChart reject bad entries through a local refuse lambda: it
 * posts a status line, refills the panel and throws TRefusal, so ApplyEdit skips storing the
 * layout and marking the project changed. TPageAnalysis::BuildPropertyBar puts the preset tool bar
 * above the chart and stacks the results panes over this bar.
 */
#include "mainwindow/AnalysisPropertyBar.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QEvent>
#include <QFormLayout>
#include <QStackedWidget>
#include <cmath>

#include "graphics/VomkChart.h"
#include "mainwindow/AnalysisAppearanceBar.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "model/ModelStrings.h"
#include "model/StatusList.h"
#include "platform/core/BinStream.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"

namespace {

// The largest page side the chart keeps, in millimetres.
constexpr int MaxChartMM = 1200;
// Shown for automatic bounds and sizes; when a bound or size is applied, any text that does not
// parse as a number switches it back to automatic, so this word works as well.
const QString kAuto = QStringLiteral("Auto");

// Raised inside the appliers for an entry that is refused: nothing was changed
// and the item shows the current value again.
struct TRefusal {
  // ApplyEdit catches this and ignores it. It stays empty for a share that is not a whole number,
  // which gets no status line.
  QString Message;
};

// Tag is the item's tag within its panel and matches the case labels in FillAxis, FillChart,
// ApplyAxis and ApplyChart.
struct TCaption {
  int Tag;
  TPropertyItemKind Kind;
  const char* German;
  const char* English;
};

using K = TPropertyItemKind;

// Items of the axis panels; which panels lack which is decided in AddAxisPanel.
const TCaption kAxisItems[] = {
    {0, K::Text, "Beschriftung", "Caption"},
    {1, K::Font, "Schrift", "Font"},
    {2, K::List, "Skalierung", "Scale"},
    {3, K::Text, "Minimum", "Minimum"},
    {4, K::Text, "Maximum", "Maximum"},
    {5, K::Boolean, "Zahlen anzeigen", "Show numbers"},
    {6, K::Font, "Schrift Zahlen", "Number font"},
    {7, K::Text, "Zahlenformat", "Number format"},
    {8, K::Integer, "Intervallanzahl", "Intervals"},
    {9, K::Boolean, "Gitterlinien", "Grid lines"},
};

const TCaption kChartItems[] = {
    {0, K::Text, "Breite [mm]", "Width [mm]"},
    {1, K::Text, "Höhe [mm]", "Height [mm]"},
    {2, K::Integer, "linker Rand [mm]", "Left margin [mm]"},
    {3, K::Integer, "oberer Rand [mm]", "Top margin [mm]"},
    {4, K::Integer, "rechter Rand [mm]", "Right margin [mm]"},
    {5, K::Integer, "unterer Rand [mm]", "Bottom margin [mm]"},
    {6, K::List, "Legende", "Legend"},
    {7, K::Font, "Schrift Legende", "Legend font"},
    {8, K::Integer, "Symbolgröße", "Marker size"},
    {9, K::Integer, "Linienbreite", "Line width"},
};

// Panel "Anzeigen von": caption and hint for documentation analyses, then for
// depth-parameter analyses (empty: the item is hidden there).
struct TShowCaption {
  const char *German, *English, *HintGerman, *HintEnglish;
};
const TShowCaption kShowDocument[] = {
    {"T (Vorlauf)", "T (inlet)", "Vorlauftemperatur", "Inlet temperature"},
    {"T (Rücklauf)", "T (return)", "Rücklauftemperatur", "Return temperature"},
    {"ΔT (linear)", "ΔT (linear)", "Linear gemittelte Temperaturdifferenz zum Untergrund",
     "Linearly averaged temperature difference to the ground"},
    {"Durchfluss", "Flow", "", ""},
    {"Heizleistung gemessen", "Heating power measured", "", ""},
    {"Heizleistung errechnet", "Heating power calculated", "", ""},
    {"Referenztemperatur", "Reference temperature", "", ""},
};
const TShowCaption kShowDepth[] = {
    {"λ", "λ", "Wärmeleitfähigkeit anzeigen", "Show the thermal conductivity"},
    {"Durchschnitt λ", "Mean λ", "durchschnittliche Wärmeleitfähigkeit anzeigen", "Show the mean thermal conductivity"},
    {"ρCp", "ρCp", "volumetrische Wärmekapazität anzeigen", "Show the volumetric heat capacity"},
};

// Maps show-panel tags 0 to 6 to the analysis flags and returns null for any other tag. For
// depth-parameter analyses, tags 0 to 2 carry the λ, mean λ and ρCp captions but still set
// ShowTempIn, ShowTempOut and ShowTempDiff; ShowTempDiff also decides whether the ρCp axis panel
// is visible.
bool* ShowFlag(TAnalysis& A, int ATag) {
  switch (ATag) {
    case 0:
      return &A.ShowTempIn;
    case 1:
      return &A.ShowTempOut;
    case 2:
      return &A.ShowTempDiff;
    case 3:
      return &A.ShowFlow;
    case 4:
      return &A.ShowPowerMeasured;
    case 5:
      return &A.ShowPowerCalc;
    case 6:
      return &A.ShowRef1;
    default:
      return nullptr;
  }
}

QString Text(const char* German, const char* English) { return InterfaceText(German, English); }

// Converts the stored font into a QFont and a colour for the item's editor.
void ShowFont(TPropertyItem* I, const TStreamFont& F) {
  QFont f;
  QColor c;
  F.SetFont(&f, &c);
  I->SetFontValue(f, c);
}

QString Bound(bool AAuto, double AValue) { return AAuto ? kAuto : FloatToStrG(AValue); }

}  // namespace

// Writes into a fresh buffer, so ChartStream is replaced entirely by what the chart's
// WriteToStream wrote.
void StoreChartLayout(const TVomkChart& C, TAnalysis& A) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  BinWriter w(&buf);
  C.WriteToStream(w);
  A.ChartStream = buf.data();
}

// BuildPanels must run before Retranslate, because Retranslate sets captions on the items it
// creates and then calls Fill.
TAnalysisPropertyBar::TAnalysisPropertyBar(TFormMain* AMain, TPageAnalysis* APage, QWidget* parent)
    : TPropertyBar(parent), FMain(AMain), FPage(APage) {
  setObjectName(QStringLiteral("IBarAnalysis"));
  BuildPanels();
  connect(this, &TPropertyBar::EditUpdate, this, [this](TPropertyPanel* p, TPropertyItem* i) { ApplyEdit(p, i); });
  Retranslate();
}

void TAnalysisPropertyBar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) Retranslate();
  TPropertyBar::changeEvent(e);
}

// The show panel gets seven boolean items, tags 0 to 6, matching ShowFlag and both caption tables.
void TAnalysisPropertyBar::BuildPanels() {
  TPropertyPanel* show = AddPanel(ipShow, QString());
  for (int t = 0; t <= 6; ++t) show->AddItem(K::Boolean, t);
  AddAxisPanel(ipTimeAxis);
  AddAxisPanel(ipTemperatureAxis);
  AddAxisPanel(ipFlowAxis);
  AddAxisPanel(ipPowerAxis);
  AddAxisPanel(ipRhoCPAxis);
  TPropertyPanel* chart = AddPanel(ipChart, QString());
  for (const TCaption& c : kChartItems) chart->AddItem(c.Kind, c.Tag);
  // The margins are integers in millimetres from 0 to 1200. Width and height are text items so
  // that they can hold "Auto", which is why they get no range.
  for (int t = 2; t <= 5; ++t) chart->Item(t)->SetRange(0, MaxChartMM);
  chart->Item(8)->SetRange(1, 100);
  chart->Item(9)->SetRange(1, 50);
}

// Only the time and temperature panels get the caption font, the scale and the number font (tags
// 1, 2 and 6). Tag 10 is an invert flag on the temperature panel and a height share on the flow
// and power panels. Only the flow panel gets the fill flag and fill colour (tags 11 and 12). The
// ρCp panel has no tag 10. Later code therefore checks the result of Item for these tags.
void TAnalysisPropertyBar::AddAxisPanel(int ATag) {
  TPropertyPanel* p = AddPanel(ATag, QString());
  const bool main = ATag == ipTimeAxis || ATag == ipTemperatureAxis;
  for (const TCaption& c : kAxisItems) {
    if (!main && (c.Tag == 1 || c.Tag == 2 || c.Tag == 6)) continue;
    p->AddItem(c.Kind, c.Tag);
  }
  p->Item(8)->SetRange(1, TVomkAxis::MaxSegmentCount);
  if (ATag == ipTemperatureAxis) p->AddItem(K::Boolean, 10);
  if (ATag == ipFlowAxis || ATag == ipPowerAxis) p->AddItem(K::Text, 10);
  if (ATag == ipFlowAxis) {
    p->AddItem(K::Boolean, 11);
    p->AddItem(K::Color, 12);
  }
}

// Item captions are fixed here. The show-panel captions and the time and temperature panel
// captions depend on the analysis, so the closing Fill sets them again.
void TAnalysisPropertyBar::Retranslate() {
  Panel(ipShow)->SetCaption(Text("Anzeigen von", "Show"));
  Panel(ipTimeAxis)->SetCaption(Text("Zeitachse", "Time axis"));
  Panel(ipTemperatureAxis)->SetCaption(Text("Temperaturachse", "Temperature axis"));
  Panel(ipFlowAxis)->SetCaption(Text("Durchflussachse", "Flow axis"));
  Panel(ipPowerAxis)->SetCaption(Text("Heizleistungsachse", "Heating power axis"));
  Panel(ipRhoCPAxis)->SetCaption(Text("ρCp-Achse", "ρCp axis"));
  Panel(ipChart)->SetCaption(Text("Diagramm", "Chart"));
  for (int tag : {ipTimeAxis, ipTemperatureAxis, ipFlowAxis, ipPowerAxis, ipRhoCPAxis}) {
    TPropertyPanel* p = Panel(tag);
    for (const TCaption& c : kAxisItems)
      if (TPropertyItem* i = p->Item(c.Tag)) i->SetCaption(Text(c.German, c.English));
    if (TPropertyItem* i = p->Item(2)) i->SetValues({Text("Linear", "Linear"), Text("Logarithmisch", "Logarithmic")});
    if (TPropertyItem* i = p->Item(10))
      i->SetCaption(tag == ipTemperatureAxis ? Text("Invertieren", "Invert") : Text("%-Anteil Höhe", "% of height"));
    if (TPropertyItem* i = p->Item(11)) i->SetCaption(Text("Ausfüllen", "Fill"));
    if (TPropertyItem* i = p->Item(12)) i->SetCaption(Text("Füllfarbe", "Fill colour"));
  }
  TPropertyPanel* chart = Panel(ipChart);
  for (const TCaption& c : kChartItems) chart->Item(c.Tag)->SetCaption(Text(c.German, c.English));
  chart->Item(6)->SetValues({Text("ohne", "none"), Text("rechts", "right"), Text("unten", "bottom")});
  Fill(FPage->ActiveAnalysis());
}

// ---------------------------------------------------------------- filling

void TAnalysisPropertyBar::Fill(TAnalysis* A) {
  // ApplyEdit compares the active analysis against this.
  FShown = A;
  setEnabled(A != nullptr);
  if (!A) return;
  const TAnalysisType t = A->AnalysisType;
  // The flow axis panel shows only for documentation analyses with ShowFlow set. The power axis
  // panel needs either power flag. The ρCp axis panel needs a depth-parameter analysis with
  // ShowTempDiff set.
  Panel(ipShow)->setVisible(t == atDocument || t == atDepthParams);
  Panel(ipFlowAxis)->setVisible(t == atDocument && A->ShowFlow);
  Panel(ipPowerAxis)->setVisible(t == atDocument && (A->ShowPowerMeasured || A->ShowPowerCalc));
  Panel(ipRhoCPAxis)->setVisible(t == atDepthParams && A->ShowTempDiff);
  // Non-empty axis names from the analysis replace the default panel captions.
  const QString x = A->ChartXAxisName(), y = A->ChartYAxisName();
  Panel(ipTimeAxis)->SetCaption(x.isEmpty() ? Text("Zeitachse", "Time axis") : x);
  Panel(ipTemperatureAxis)->SetCaption(y.isEmpty() ? Text("Temperaturachse", "Temperature axis") : y);

  // For a depth-parameter analysis, tags 3 to 6 are hidden and tags 0 to 2 index kShowDepth, so
  // the index stays within its three entries.
  if (TPropertyPanel* p = Panel(ipShow); !p->isHidden()) {
    const bool depth = t == atDepthParams;
    for (TPropertyItem* i : p->Items()) {
      const int tag = i->Tag();
      const bool shown = !depth || tag <= 2;
      i->SetVisible(shown);
      if (!shown) continue;
      const TShowCaption& s = depth ? kShowDepth[tag] : kShowDocument[tag];
      i->SetCaption(Text(s.German, s.English));
      i->SetHint(Text(s.HintGerman, s.HintEnglish));
      i->SetBoolValue(*ShowFlag(*A, tag));
    }
  }
  // Hidden axis panels are not filled and keep older values until they become visible and Fill
  // runs again. The chart panel is always filled.
  for (int tag : {ipTimeAxis, ipTemperatureAxis, ipFlowAxis, ipPowerAxis, ipRhoCPAxis})
    if (TPropertyPanel* p = Panel(tag); !p->isHidden()) FillAxis(p, A);
  FillChart(Panel(ipChart), A);
}

// Called only for axis panels, so PanelAxis returns an axis here and the result is used without a
// null check.
void TAnalysisPropertyBar::FillAxis(TPropertyPanel* P, TAnalysis* A) {
  const TVomkAxis* axis = PanelAxis(P->Tag());
  TVomkChartTriple* c = FPage->Chart;
  // Shown as the chart shows it: our own default captions in the interface language.
  P->Item(0)->SetTextValue(ShownAxisText(*AxisText(P->Tag(), A)));
  if (TPropertyItem* i = P->Item(1)) ShowFont(i, axis->CaptionFont());
  if (TPropertyItem* i = P->Item(2)) {
    i->SetListIndex(axis->Log() ? 1 : 0);
    // The scale choice is offered only for parameter analyses.
    i->SetVisible(A->AnalysisType == atParams);
  }
  // A bound shows "Auto" while it is automatic; otherwise it shows the number.
  P->Item(3)->SetTextValue(Bound(axis->MinAuto(), axis->Min()));
  P->Item(4)->SetTextValue(Bound(axis->MaxAuto(), axis->Max()));
  P->Item(5)->SetBoolValue(axis->ShowLabels());
  if (TPropertyItem* i = P->Item(6)) ShowFont(i, axis->Font());
  P->Item(7)->SetTextValue(axis->LabelFormat());
  P->Item(8)->SetIntValue(axis->SegmentCount());
  P->Item(9)->SetBoolValue(axis->MainGrid());
  // The flow share is 100·(1 − SplitRatio − PowerRatio) and the power share is 100·PowerRatio,
  // both rounded. With SplitRatio 0.5 and PowerRatio 0.3, flow shows 20 and power shows 30. The
  // last branch is the power panel.
  if (TPropertyItem* i = P->Item(10)) {
    if (P->Tag() == ipTemperatureAxis)
      i->SetBoolValue(axis->Invert());
    else if (P->Tag() == ipFlowAxis)
      i->SetTextValue(QString::number(RoundInt(100 * (1 - c->SplitRatio() - c->PowerRatio()))));
    else
      i->SetTextValue(QString::number(RoundInt(100 * c->PowerRatio())));
  }
  if (TPropertyItem* i = P->Item(11)) i->SetBoolValue(A->FillQ);
  if (TPropertyItem* i = P->Item(12)) i->SetColorValue(A->FillQColor);
}

// The chart stores lengths at ten times the millimetres shown (ApplyChart multiplies by 10).
// Integer division truncates, so a stored 1235 shows as 123.
void TAnalysisPropertyBar::FillChart(TPropertyPanel* P, TAnalysis* A) {
  const TVomkChartTriple* c = FPage->Chart;
  P->Item(0)->SetTextValue(c->ChartWidthAuto() ? kAuto : QString::number(c->ChartWidth() / 10));
  P->Item(1)->SetTextValue(c->ChartHeightAuto() ? kAuto : QString::number(c->ChartHeight() / 10));
  P->Item(2)->SetIntValue(c->MarginLeft() / 10);
  P->Item(3)->SetIntValue(c->MarginTop() / 10);
  P->Item(4)->SetIntValue(c->MarginRight() / 10);
  P->Item(5)->SetIntValue(c->MarginBottom() / 10);
  // Index 0 means no legend and 1 means right. Any other position of a visible legend shows as
  // bottom.
  P->Item(6)->SetListIndex(!c->LegendVisible() ? 0 : c->LegendPosition() == akRight ? 1 : 2);
  ShowFont(P->Item(7), c->LegendFont());
  // Marker size and line width are read from the analysis, not from the chart.
  P->Item(8)->SetIntValue(A->MarkerSize);
  P->Item(9)->SetIntValue(A->LineWidth);
}

// ---------------------------------------------------------------- editing

TVomkAxis* TAnalysisPropertyBar::PanelAxis(int APanelTag) const {
  // Time edits the top axis, temperature the left axis, and ρCp the bottom axis. The show and
  // chart panels get null, and ApplyAxis then does nothing.
  TVomkChartTriple* c = FPage->Chart;
  switch (APanelTag) {
    case ipTimeAxis:
      return c->TopAxis();
    case ipTemperatureAxis:
      return c->LeftAxis();
    case ipFlowAxis:
      return c->QAxis();
    case ipPowerAxis:
      return c->PowerAxis();
    case ipRhoCPAxis:
      return c->BottomAxis();
    default:
      return nullptr;
  }
}

// Never returns null: any tag other than time, temperature and power gets QAxisText.
QString* TAnalysisPropertyBar::AxisText(int APanelTag, TAnalysis* A) {
  switch (APanelTag) {
    case ipTimeAxis:
      return &A->TopAxisText;
    case ipTemperatureAxis:
      return &A->LeftAxisText;
    case ipPowerAxis:
      return &A->PowerAxisText;
    default:
      return &A->QAxisText;  // the flow and the ρc axis
  }
}

// Appended to the caption when the caption is applied. Any unlisted tag falls through to
// RhoCPUnitTest.
QString TAnalysisPropertyBar::AxisUnitText(int APanelTag, const TAnalysis* A) {
  switch (APanelTag) {
    case ipTimeAxis:
      return A->TopAxisUnitText();
    case ipTemperatureAxis:
      return A->LeftAxisUnitText();
    case ipFlowAxis:
      return A->QAxisUnitText();
    case ipPowerAxis:
      return A->PowerAxisUnitText();
    default:
      return A->RhoCPUnitTest();
  }
}

// The message is added only when a status list exists, but the status hints are shown in either
// case.
void TAnalysisPropertyBar::Refuse(const QString& AMessage) {
  if (TStatus* s = FMain->StatusList()) s->Add(AMessage);
  FMain->ShowStatusHints();
}

void TAnalysisPropertyBar::ApplyEdit(TPropertyPanel* APanel, TPropertyItem* AItem) {
  TAnalysis* a = FPage->ActiveAnalysis();
  // The null checks come first, so a missing analysis, panel or item leaves everything unchanged.
  if (!a || !APanel || !AItem) return;
  // The chart holds the layout of the analysis filled in last; an edit belongs
  // to that one only.
  if (a != FShown) return;
  try {
    TVomkChartTriple* c = FPage->Chart;
    if (APanel->Tag() == ipShow) {
      bool* flag = ShowFlag(*a, AItem->Tag());
      // An unknown show tag changes nothing and does not mark the project changed.
      if (!flag) return;
      *flag = AItem->BoolValue();
      FMain->SetChanged();
      // Panels and series follow the flags; the layout that results is the analysis's.
      FPage->SetAnalysisControls(a);
      StoreChartLayout(*c, *a);
      // This branch returns early and skips the repaint and refill below.
      return;
    }
    // Only ApplyAxis can ask for a rescale: after a real switch between linear and logarithmic, or
    // after a bound is set back to automatic.
    bool rescale = false;
    if (APanel->Tag() == ipChart)
      ApplyChart(AItem, a);
    else
      rescale = ApplyAxis(APanel, AItem, a);
    if (rescale) FPage->AutoScaleAnalysisAxes(a);
    c->Invalidate();
    // The layout is part of the project: store it and mark the project changed,
    // so that closing asks to save it.
    StoreChartLayout(*c, *a);
    FMain->SetChanged();
    // Refilling shows what was actually kept, for example trimmed text or a recomputed share.
    Fill(a);
  } catch (const TRefusal&) {
    // Refused: the status line says why.
  } catch (const std::exception& e) {
    // Any other exception refills the bar from the chart and the analysis as they now stand, then
    // shows the exception text in an error box. The layout is not stored and the project is not
    // marked changed.
    Fill(a);
    Prompts().MessageDlg(QString::fromStdString(e.what()), mtError, mbOK, QString());
  }
}

bool TAnalysisPropertyBar::ApplyAxis(TPropertyPanel* P, TPropertyItem* I, TAnalysis* A) {
  TVomkAxis* axis = PanelAxis(P->Tag());
  TVomkChartTriple* c = FPage->Chart;
  if (!axis) return false;
  const QString text = I->TextValue().trimmed();
  // refuse never returns, because it throws after refilling this panel. The checks after a refusal
  // therefore never run.
  auto refuse = [this, P, A](const QString& m) {
    Refuse(m);
    FillAxis(P, A);
    throw TRefusal{m};
  };
  switch (I->Tag()) {
    case 0:
      // A caption left as shown keeps the stored text (a default caption stays
      // a default and follows the language).
      if (I->TextValue() != ShownAxisText(*AxisText(P->Tag(), A))) *AxisText(P->Tag(), A) = I->TextValue();
      // Uses the untrimmed text, unlike the numeric entries, which use the trimmed text.
      axis->SetCaption(ShownAxisText(*AxisText(P->Tag(), A)) + AxisUnitText(P->Tag(), A));
      return false;
    case 1:
      axis->CaptionFont().Assign(I->FontValue(), I->FontColor());
      return false;
    case 2: {
      const bool log = I->ListIndex() == 1;
      // Asks for a rescale only when the scale actually changes.
      if (log == axis->Log()) return false;
      axis->SetLog(log);
      return true;
    }
    case 3:
    case 4: {
      const bool isMin = I->Tag() == 3;
      double v = 0;
      // Empty text, "Auto" or any other non-number makes the bound automatic and asks for a
      // rescale.
      if (!TryStrToFloat(text, v)) {
        if (isMin)
          axis->SetMinAuto(true);
        else
          axis->SetMaxAuto(true);
        return true;
      }
      if (!std::isfinite(v)) refuse(Text("Die Zahl ist zu groß.", "The number is too large."));
      if (axis->Log() && v <= 0)
        refuse(
            Text("Eine logarithmische Achse zeigt nur Werte über 0.", "A logarithmic axis shows values above 0 only."));
      // Compared with the other bound's current value even while that bound is automatic. With the
      // maximum at 50, a minimum of 60 is refused.
      if (isMin ? v >= axis->Max() : v <= axis->Min())
        refuse(Text("Das Minimum der Achse muss kleiner als ihr Maximum sein.",
                    "The axis minimum must be less than its maximum."));
      if (isMin) {
        axis->SetMin(v);
        axis->SetMinAuto(false);
      } else {
        axis->SetMax(v);
        axis->SetMaxAuto(false);
      }
      return false;
    }
    case 5:
      axis->SetShowLabels(I->BoolValue());
      return false;
    case 6:
      axis->Font().Assign(I->FontValue(), I->FontColor());
      return false;
    case 7:
      if (text.isEmpty())
        refuse(Text("Das Zahlenformat darf nicht leer sein.", "The number format must not be empty."));
      axis->SetLabelFormat(text);
      return false;
    case 8:
      // Checked again here in addition to the range set on the item.
      if (I->IntValue() < 1 || I->IntValue() > TVomkAxis::MaxSegmentCount)
        refuse(Text("Die Intervallanzahl muss zwischen 1 und 10000 liegen.",
                    "The number of intervals must lie between 1 and 10000."));
      axis->SetSegmentCount(I->IntValue());
      return false;
    // One item switches the main and the minor grid lines together.
    case 9:
      axis->SetMainGrid(I->BoolValue());
      axis->SetMinGrid(I->BoolValue());
      return false;
    case 10: {
      if (P->Tag() == ipTemperatureAxis) {
        axis->SetInvert(I->BoolValue());
        return false;
      }
      int share = 0;
      if (!TryStrToInt(text, share)) {
        FillAxis(P, A);  // no whole number: ignored
        throw TRefusal{};
      }
      // The share is a whole percentage, e.g. 40 becomes r = 0.4.
      if (share <= 0 || share >= 100)
        refuse(Text("Der Anteil an der Höhe muss zwischen 1 und 99 % liegen.",
                    "The share of the height must lie between 1 and 99 %."));
      const double r = share / 100.0;
      const QString tooMuch = Text("Die Anteile der Diagramme an der Höhe ergeben zusammen mehr als 100 %.",
                                   "The shares of the panels add up to more than 100 % of the height.");
      // For flow: with PowerRatio 0.3, a share of 70 gives split 0, which is refused, while 40
      // gives split 0.3. For power, the sum is checked only while a flow diagram exists:
      // SplitRatio 0.6 plus 40 % reaches 1 and is refused.
      if (P->Tag() == ipFlowAxis) {
        const double split = 1 - c->PowerRatio() - r;
        if (!(split > 0)) refuse(tooMuch);
        c->SetSplitRatio(split);
      } else {
        if (c->QDiagram() && !(c->SplitRatio() + r < 1)) refuse(tooMuch);
        c->SetPowerRatio(r);
      }
      return false;
    }
    case 11:
      // The fill flag and the fill colour are kept in the analysis, not in the chart.
      A->FillQ = I->BoolValue();
      return false;
    case 12:
      A->FillQColor = I->ColorValue();
      return false;
    default:
      return false;
  }
}

// The panel comes from the item. refuse refills only the chart panel.
void TAnalysisPropertyBar::ApplyChart(TPropertyItem* I, TAnalysis* A) {
  TVomkChartTriple* c = FPage->Chart;
  TPropertyPanel* P = I->Panel();
  auto refuse = [this, P, A](const QString& m) {
    Refuse(m);
    FillChart(P, A);
    throw TRefusal{m};
  };
  const int tag = I->Tag();
  switch (tag) {
    case 0:
    case 1: {
      const bool width = tag == 0;
      int n = 0;
      // Text that is not a whole number switches this side to automatic size and resizes the chart
      // at once.
      if (!TryStrToInt(I->TextValue(), n)) {
        if (width)
          c->SetChartWidthAuto(true);
        else
          c->SetChartHeightAuto(true);
        c->AutoSize();
        return;
      }
      if (n <= 0 || n > MaxChartMM)
        refuse(
            width ? Text("Die Breite muss zwischen 1 und 1200 mm liegen.", "The width must lie between 1 and 1200 mm.")
                  : Text("Die Höhe muss zwischen 1 und 1200 mm liegen.", "The height must lie between 1 and 1200 mm."));
      const int margins = width ? c->MarginLeft() + c->MarginRight() : c->MarginTop() + c->MarginBottom();
      // The size must exceed the two margins on that side. With 15 mm left and 15 mm right (300
      // stored), the width must be at least 31 mm.
      if (10 * n <= margins)
        refuse(Text("Die Ränder lassen keinen Platz für das Diagramm.", "The margins leave no room for the chart."));
      if (width) {
        c->SetChartWidth(10 * n);
        c->SetChartWidthAuto(false);
      } else {
        c->SetChartHeight(10 * n);
        c->SetChartHeightAuto(false);
      }
      return;
    }
    case 2:
    case 3:
    case 4:
    case 5: {
      const int v = 10 * I->IntValue();
      const bool horz = tag == 2 || tag == 4;
      const int other = tag == 2   ? c->MarginRight()
                        : tag == 3 ? c->MarginBottom()
                        : tag == 4 ? c->MarginLeft()
                                   : c->MarginTop();
      if (v < 0) refuse(Text("Ein Rand kann nicht negativ sein.", "A margin cannot be negative."));
      // A margin plus the opposite margin must stay below the chart's current size on that side.
      // With a 100 mm width and a 20 mm right margin, a left margin of 79 mm is accepted and 80 mm
      // is refused.
      if (v + other >= (horz ? c->ChartWidth() : c->ChartHeight()))
        refuse(Text("Die Ränder lassen keinen Platz für das Diagramm.", "The margins leave no room for the chart."));
      if (tag == 2) c->SetMarginLeft(v);
      if (tag == 3) c->SetMarginTop(v);
      if (tag == 4) c->SetMarginRight(v);
      if (tag == 5) c->SetMarginBottom(v);
      return;
    }
    case 6: {
      const int i = I->ListIndex();
      // Index 0 hides the legend and keeps its last position.
      c->SetLegendVisible(i == 1 || i == 2);
      if (i == 1) c->SetLegendPosition(akRight);
      if (i == 2) c->SetLegendPosition(akBottom);
      return;
    }
    case 7:
      c->LegendFont().Assign(I->FontValue(), I->FontColor());
      return;
    case 8:
      // Only the lower limit is checked here. The upper limits come from the item ranges set in
      // BuildPanels.
      if (I->IntValue() < 1)
        refuse(Text("Die Symbolgröße muss mindestens 1 sein.", "The marker size must be at least 1."));
      A->MarkerSize = I->IntValue();
      return;
    case 9:
      if (I->IntValue() < 1)
        refuse(Text("Die Linienbreite muss mindestens 1 sein.", "The line width must be at least 1."));
      A->LineWidth = I->IntValue();
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- placement on the page

namespace {
// The box layout below ARoot that holds AWidget directly, or null.
QBoxLayout* BoxOf(QLayout* ARoot, QWidget* AWidget) {
  // Searches nested layouts depth first. For widget items, itemAt(i)->layout() is null, and the
  // check at the start stops the search there.
  if (!ARoot) return nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(ARoot); box && box->indexOf(AWidget) >= 0) return box;
  for (int i = 0; i < ARoot->count(); ++i)
    if (QBoxLayout* found = BoxOf(ARoot->itemAt(i)->layout(), AWidget)) return found;
  return nullptr;
}
}  // namespace

void TPageAnalysis::BuildPropertyBar() {
  // The preset tool bar right above the chart.
  ToolbarAnalysis = new TAnalysisAppearanceBar(FMain, this, this);
  // Inserted at the chart's own index, so the bar sits directly above the chart. If no box layout
  // holds the chart, the bar is not put into any layout.
  if (QBoxLayout* column = BoxOf(layout(), Chart)) column->insertWidget(column->indexOf(Chart), ToolbarAnalysis);
  // The results pane above the property bar on the right; the chart keeps the
  // rest of the width. The stack of panes is only as high as the pane shown.
  IBarAnalysis = new TAnalysisPropertyBar(FMain, this, this);
  constexpr int RightWidth = 290;
  Panes->setFixedWidth(RightWidth);
  IBarAnalysis->setFixedWidth(RightWidth);
  auto* right = new QVBoxLayout;
  // Panes is replaced in its row by a vertical layout holding Panes and then this bar, with
  // stretch 1, so the bar takes the remaining height. If no box holds Panes, the column is
  // appended to the root layout when the root is a box layout.
  if (QBoxLayout* row = BoxOf(layout(), Panes)) {
    const int i = row->indexOf(Panes);
    row->removeWidget(Panes);
    row->insertLayout(i, right);
  } else if (auto* row = qobject_cast<QBoxLayout*>(layout())) {
    row->addLayout(right);
  }
  right->addWidget(Panes);
  right->addWidget(IBarAnalysis, 1);
  // Qt's stacked layout leaves widgets with an Ignored size policy out of its size hint, so the
  // stack is as high as the current pane. The stack is hidden while PanelEmpty is current. This
  // runs once here and again on every page change.
  auto fitPanes = [this] {
    for (int i = 0; i < Panes->count(); ++i)
      Panes->widget(i)->setSizePolicy(QSizePolicy::Preferred, Panes->widget(i) == Panes->currentWidget()
                                                                  ? QSizePolicy::Maximum
                                                                  : QSizePolicy::Ignored);
    Panes->setVisible(Panes->currentWidget() != PanelEmpty);
    Panes->updateGeometry();
  };
  connect(Panes, &QStackedWidget::currentChanged, this, fitPanes);
  fitPanes();
}
