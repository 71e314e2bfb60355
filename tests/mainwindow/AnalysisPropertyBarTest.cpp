// The analysis chart's property bar and the appearance presets, driven offscreen
// with the example project: each edit reaches the chart or the analysis and
// the stored layout, filling writes nothing back, a legend switched on is
// drawn, entries the chart cannot use are refused, and a preset applied stays
// with the analysis through saving and opening the project.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "dialogs/DlgSaveSettings.h"
#include "graphics/VomkChart.h"
#include "mainwindow/AnalysisAppearanceBar.h"
#include "mainwindow/AnalysisPropertyBar.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/StatusList.h"
#include "platform/core/BinStream.h"
#include "platform/core/Prompts.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

namespace {

// Path to the example project every test opens; the directory comes from the build-time
// DWQ_EXAMPLES_DIR macro, joined by string-literal concatenation.
QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

// The chart as the analysis's stored layout describes it.
std::unique_ptr<TVomkChartTriple> StoredChart(const TAnalysis& a) {
  // Builds a separate chart from the analysis's ChartStream bytes alone, so a check on it sees
  // only what was written to the stored layout and nothing kept in the live chart.
  auto c = std::make_unique<TVomkChartTriple>();
  QBuffer buf;
  buf.setData(a.ChartStream);
  // The buffer must be open for reading before BinReader takes bytes from it.
  buf.open(QIODevice::ReadOnly);
  BinReader r(&buf);
  c->LoadFromStream(r);
  return c;
}

// Fixture: each test starts with a new window, the example project open, and a freshly created
// documentation analysis active, with a German interface and number locale.
class AnalysisPropertyBar : public testing::Test {
 protected:
  void SetUp() override {
    SetDefaultPreferences();
    // Expected captions, status lines and list texts throughout are German, and the German locale
    // makes "12,5" parse as 12.5.
    SetLanguage(LanguageGerman);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    W = Window();
    // A failed ASSERT in SetUp stops the test before its body runs.
    ASSERT_TRUE(W->Open(ExampleFile()));
    // Lets queued events from opening the project run before the analysis page is used.
    QCoreApplication::processEvents();
    P = W->PageAnalysis();
    ASSERT_NE(P, nullptr);
    // Creating the analysis makes it the active one, which ActiveAnalysis then returns.
    P->AnalysisCreateDoc->trigger();
    A = P->ActiveAnalysis();
    ASSERT_TRUE(A && A->AnalysisType == atDocument);
    // The example documents flow and measured power: both panels are there.
    A->ShowFlow = A->ShowPowerMeasured = true;
    // Called after changing the Show flags so the chart and the bar's panels reflect both panels.
    P->SetAnalysisControls(A);
    // Clears the change mark left by setup, so each test sees only its own edits.
    W->IsChanged = false;
    // The choosers are shared by every bar; they are saved here because tests replace them, and
    // TearDown puts them back.
    OldFont = TPropertyBar::FontChooser();
    OldColor = TPropertyBar::ColorChooser();
  }
  void TearDown() override {
    TPropertyBar::FontChooser() = OldFont;
    TPropertyBar::ColorChooser() = OldColor;
    // The guard covers a W that was never set or was already released.
    if (W) W->IsChanged = false;
    W.reset();
    SetLanguage(LanguageGerman);
    // Returns the default locale to English (US) so later tests do not inherit the German one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // Each window works in the test's temporary directory.
  std::unique_ptr<TFormMain> Window() { return TestWindow(Dir); }

  // Yields null when the bar has no panel for the tag; callers dereference the result, so the tags
  // used must exist.
  TPropertyItem* Item(int APanel, int AItem) const {
    TPropertyPanel* p = P->IBarAnalysis->Panel(APanel);
    return p ? p->Item(AItem) : nullptr;
  }
  // What the user does to an item: types and confirms, clicks, spins, picks.
  void Type(int APanel, int AItem, const QString& AText) {
    // A failed ASSERT here returns only from this helper; the calling test goes on.
    auto* e = qobject_cast<QLineEdit*>(Item(APanel, AItem)->Editor());
    ASSERT_NE(e, nullptr) << APanel << "/" << AItem;
    // Select-all plus Delete clears the old text, so the typed text replaces it and is not
    // appended; Return then confirms it the way a user would.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, AText);
    QTest::keyClick(e, Qt::Key_Return);
  }
  void Click(int APanel, int AItem) {
    // For fonts and colours the click runs the replaced chooser instead of opening a dialog.
    auto* e = qobject_cast<QAbstractButton*>(Item(APanel, AItem)->Editor());
    ASSERT_NE(e, nullptr) << APanel << "/" << AItem;
    e->click();
  }
  void Spin(int APanel, int AItem, int AValue) {
    auto* e = qobject_cast<QSpinBox*>(Item(APanel, AItem)->Editor());
    ASSERT_NE(e, nullptr) << APanel << "/" << AItem;
    // QSpinBox signals only on an actual change, so setting the value it already has edits
    // nothing.
    e->setValue(AValue);
  }
  void Pick(int APanel, int AItem, int AIndex) {
    auto* e = qobject_cast<QComboBox*>(Item(APanel, AItem)->Editor());
    ASSERT_NE(e, nullptr) << APanel << "/" << AItem;
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so the
    // signal is emitted by hand to run the bar's handler.
    e->setCurrentIndex(AIndex);
    emit e->activated(AIndex);
  }
  // The text the item currently displays, e.g. "Auto" for a bound left to the chart.
  QString Shown(int APanel, int AItem) const { return Item(APanel, AItem)->TextValue(); }

  // Members are destroyed in reverse order, so the window goes before the temporary directory and
  // before the guards.
  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TPageAnalysis* P = nullptr;
  TAnalysis* A = nullptr;
  TPropertyBar::TFontChooser OldFont;
  TPropertyBar::TColorChooser OldColor;
};

}  // namespace

// Every kind of item, each checked on the chart (or the analysis) and on a
// fresh chart loaded from the analysis's stored layout.
TEST_F(AnalysisPropertyBar, EditsReachTheChartAndTheStoredLayout) {
  // Stands in for the font dialog: it always reports Liberation Serif, 11 pt, bold, blue, and
  // returns true as a confirmed choice.
  TPropertyBar::FontChooser() = [](QWidget*, QFont& f, QColor& c) {
    f.setFamily(QStringLiteral("Liberation Serif"));
    f.setPointSize(11);
    f.setBold(true);
    c = QColor(0, 0, 255);
    return true;
  };
  // Always reports green as the chosen colour.
  TPropertyBar::ColorChooser() = [](QWidget*, QColor& c) {
    c = QColor(0, 128, 0);
    return true;
  };
  using TCheck = std::function<bool(const TVomkChartTriple&, const TAnalysis&)>;
  // Layout false marks items kept in the analysis itself rather than in the chart's stream, so the
  // stream need not change for them.
  struct TCase {
    const char* What;
    std::function<void()> Edit;
    TCheck Check;
    bool Layout = true;
  } cases[] = {
      {"temperature minimum", [&] { Type(ipTemperatureAxis, 3, "12,5"); },
       [](auto& c, auto&) { return c.LeftAxis()->Min() == 12.5 && !c.LeftAxis()->MinAuto(); }},
      {"time maximum", [&] { Type(ipTimeAxis, 4, "80"); },
       [](auto& c, auto&) { return c.TopAxis()->Max() == 80 && !c.TopAxis()->MaxAuto(); }},
      {"temperature caption", [&] { Type(ipTemperatureAxis, 0, "Fluid"); },
       [](auto& c, auto& a) {
         // The axis caption is the analysis's text with its unit text appended.
         return a.LeftAxisText == "Fluid" && c.LeftAxis()->Caption() == "Fluid" + a.LeftAxisUnitText();
       }},
      {"labels off", [&] { Click(ipTemperatureAxis, 5); }, [](auto& c, auto&) { return !c.LeftAxis()->ShowLabels(); }},
      {"number format", [&] { Type(ipTimeAxis, 7, "0.00"); },
       [](auto& c, auto&) { return c.TopAxis()->LabelFormat() == "0.00"; }},
      {"intervals", [&] { Spin(ipTemperatureAxis, 8, 7); },
       [](auto& c, auto&) { return c.LeftAxis()->SegmentCount() == 7; }},
      {"grid lines", [&] { Click(ipTimeAxis, 9); },
       [](auto& c, auto&) { return c.TopAxis()->MainGrid() && c.TopAxis()->MinGrid(); }},
      {"invert off", [&] { Click(ipTemperatureAxis, 10); }, [](auto& c, auto&) { return !c.LeftAxis()->Invert(); }},
      {"label font", [&] { Click(ipTemperatureAxis, 6); },
       [](auto& c, auto&) {
         const TStreamFont& f = c.LeftAxis()->Font();
         // clBlue is compared against the QColor(0, 0, 255) set by the chooser above.
         return f.FontName() == "Liberation Serif" && f.Size() == 11 && f.Bold() && f.Color() == clBlue;
       }},
      {"power maximum", [&] { Type(ipPowerAxis, 4, "3000"); },
       [](auto& c, auto&) { return c.PowerAxis()->Max() == 3000 && !c.PowerAxis()->MaxAuto(); }},
      {"power share", [&] { Type(ipPowerAxis, 10, "30"); }, [](auto& c, auto&) { return c.PowerRatio() == 0.3; }},
      {"width", [&] { Type(ipChart, 0, "150"); },
       [](auto& c, auto&) { return c.ChartWidth() == 1500 && !c.ChartWidthAuto(); }},
      {"left margin", [&] { Spin(ipChart, 2, 25); }, [](auto& c, auto&) { return c.MarginLeft() == 250; }},
      {"legend right", [&] { Pick(ipChart, 6, 1); },
       [](auto& c, auto&) { return c.LegendVisible() && c.LegendPosition() == akRight; }},
      {"legend font", [&] { Click(ipChart, 7); },
       [](auto& c, auto&) { return c.LegendFont().FontName() == "Liberation Serif" && c.LegendFont().Bold(); }},
      // The analysis's own items: not part of the chart's layout.
      {"fill colour", [&] { Click(ipFlowAxis, 12); }, [](auto&, auto& a) { return a.FillQColor == clGreen; }, false},
      {"fill", [&] { Click(ipFlowAxis, 11); }, [](auto&, auto& a) { return a.FillQ; }, false},
      {"marker size", [&] { Spin(ipChart, 8, 6); }, [](auto&, auto& a) { return a.MarkerSize == 6; }, false},
      {"line width", [&] { Spin(ipChart, 9, 4); }, [](auto&, auto& a) { return a.LineWidth == 4; }, false},
  };
  // The cases run in order on the same analysis, so each one starts from the edits of those before
  // it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Reset per case so that IsChanged proves this particular edit marked the project.
    W->IsChanged = false;
    const QByteArray before = A->ChartStream;
    c.Edit();
    // Width is typed in mm but held in tenths: "150" gives ChartWidth 1500; a margin of 25 gives
    // 250 and a share of "30" gives 0.3.
    EXPECT_TRUE(c.Check(*P->Chart, *A));
    EXPECT_TRUE(W->IsChanged);
    if (c.Layout) {
      EXPECT_NE(A->ChartStream, before);
    }
    // The second check loads a chart from the stream; for Layout false cases the check ignores the
    // chart and reads the analysis.
    EXPECT_TRUE(c.Check(*StoredChart(*A), *A));
  }
  // The items show what was set.
  EXPECT_EQ(Shown(ipTemperatureAxis, 3), QStringLiteral("12,5"));
  // The item shows the mm value "150" although the chart holds 1500.
  EXPECT_EQ(Shown(ipChart, 0), QStringLiteral("150"));
  // Index 1 is the legend position set by the "legend right" case.
  EXPECT_EQ(Item(ipChart, 6)->ListIndex(), 1);
}

// Text that does not parse as a number returns the bound to automatic instead of being refused.
TEST_F(AnalysisPropertyBar, TextThatIsNoNumberSwitchesABoundToAutoAndRescales) {
  // A fixed maximum is set first so that switching to automatic can be seen.
  Type(ipTimeAxis, 4, "80");
  ASSERT_FALSE(P->Chart->TopAxis()->MaxAuto());
  for (const char* text : {"nan", "abc", ""}) {
    SCOPED_TRACE(text);
    // Each round restores the fixed 80, so every text starts from a set bound.
    Type(ipTimeAxis, 4, "80");
    Type(ipTimeAxis, 4, text);
    EXPECT_TRUE(P->Chart->TopAxis()->MaxAuto());
    EXPECT_TRUE(std::isfinite(P->Chart->TopAxis()->Max()));
    // The automatic maximum is rescaled to cover the data: at least MaxTime, with 1e-9 of
    // tolerance.
    EXPECT_GT(P->Chart->TopAxis()->Max(), A->MaxTime() - 1e-9);
    EXPECT_EQ(Shown(ipTimeAxis, 4), QStringLiteral("Auto"));
    // The switch to automatic reaches the stored layout as well.
    EXPECT_TRUE(StoredChart(*A)->TopAxis()->MaxAuto());
  }
  Type(ipChart, 1, "120");
  // "Auto" typed as text switches the height back to automatic.
  Type(ipChart, 1, "Auto");
  EXPECT_TRUE(P->Chart->ChartHeightAuto());
  EXPECT_EQ(Shown(ipChart, 1), QStringLiteral("Auto"));
}

TEST_F(AnalysisPropertyBar, FillingWritesNothingBack) {
  // Index 2 is the bottom legend position ("unten").
  Pick(ipChart, 6, 2);
  W->IsChanged = false;
  const QByteArray stored = A->ChartStream;
  P->SetAnalysisControls(A);
  // Refilling the controls from the analysis must not run the edit handlers, or it would mark a
  // change and rewrite the stream.
  P->IBarAnalysis->Fill(A);
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(A->ChartStream, stored);
  EXPECT_EQ(Item(ipChart, 6)->ListIndex(), 2);
  // The temperature minimum has not been set in this test, so it shows "Auto".
  EXPECT_EQ(Shown(ipTemperatureAxis, 3), QStringLiteral("Auto"));
  EXPECT_TRUE(Item(ipShow, 0)->BoolValue());
  // Panels by type: the documentation's panels, no ρc panel.
  for (int tag : {ipShow, ipTimeAxis, ipTemperatureAxis, ipFlowAxis, ipPowerAxis, ipChart})
    EXPECT_FALSE(P->IBarAnalysis->Panel(tag)->isHidden()) << tag;
  EXPECT_TRUE(P->IBarAnalysis->Panel(ipRhoCPAxis)->isHidden());
  // The scale item is hidden for a documentation and shown for a parameter analysis (see
  // ScaleOfAParameterAnalysis).
  EXPECT_FALSE(Item(ipTimeAxis, 2)->Visible());  // the scale only for parameter analyses
  // Creating an analysis of the other type refills the bar, hiding these four panels.
  P->AnalysisCreateRB->trigger();
  for (int tag : {ipShow, ipFlowAxis, ipPowerAxis, ipRhoCPAxis})
    EXPECT_TRUE(P->IBarAnalysis->Panel(tag)->isHidden()) << tag;
}

TEST_F(AnalysisPropertyBar, ShowItemsSwitchSeriesAndPanels) {
  Click(ipShow, 3);  // Durchfluss off
  EXPECT_FALSE(A->ShowFlow);
  EXPECT_TRUE(W->IsChanged);
  // Switching flow off removes the flow diagram from the live chart at once.
  EXPECT_FALSE(P->Chart->QDiagram());
  EXPECT_TRUE(P->IBarAnalysis->Panel(ipFlowAxis)->isHidden());
  // The stored layout drops the flow diagram too.
  EXPECT_FALSE(StoredChart(*A)->QDiagram());
  Click(ipShow, 6);  // reference temperature on
  EXPECT_TRUE(A->ShowRef1);
  // A second click switches flow back on, bringing back its diagram and panel.
  Click(ipShow, 3);
  EXPECT_TRUE(A->ShowFlow && P->Chart->QDiagram());
  EXPECT_FALSE(P->IBarAnalysis->Panel(ipFlowAxis)->isHidden());
}

TEST_F(AnalysisPropertyBar, LegendSwitchedOnIsDrawn) {
  auto legendTexts = [&] {
    // The recording canvas keeps the texts drawn on it, so the legend can be found by its entry
    // labels.
    TRecordingCanvas canvas;
    P->DrawAnalysisSeries(A, &canvas);
    return canvas.Texts();
  };
  // At the start no legend is drawn, so no entry label appears.
  EXPECT_FALSE(legendTexts().contains(QStringLiteral("T (Vorlauf)")));
  Pick(ipChart, 6, 2);  // "unten"
  const QStringList bottom = legendTexts();
  for (const char* text : {"T (Vorlauf)", "T (Rücklauf)", "Durchfluss"})
    EXPECT_TRUE(bottom.contains(QString::fromUtf8(text))) << text << " in " << bottom.join('|').toStdString();
  Pick(ipChart, 6, 0);  // "ohne"
  // "ohne" (no legend) switches the legend off in the chart, not just its position.
  EXPECT_FALSE(P->Chart->LegendVisible());
  EXPECT_FALSE(legendTexts().contains(QStringLiteral("T (Vorlauf)")));
}

// Entries no chart can use: refused with a status line; the chart, the stored
// layout and the change mark stay; the item shows the current value again.
TEST_F(AnalysisPropertyBar, NonsenseIsRefusedWithAStatusLine) {
  // The maximum is set before the minimum so that 10 is checked against a fixed 50, giving the
  // known range 10 to 50 for the cases below.
  Type(ipTemperatureAxis, 4, "50");
  Type(ipTemperatureAxis, 3, "10");
  // Shown null means the item must show again whatever it showed before the entry.
  struct TCase {
    int Panel, Item;
    const char* Text;
    const char* Message;
    const char* Shown;
  } cases[] = {
      {ipTemperatureAxis, 3, "60", "Das Minimum der Achse muss kleiner als ihr Maximum sein.", "10"},
      {ipTemperatureAxis, 3, "50", "Das Minimum der Achse muss kleiner als ihr Maximum sein.", "10"},
      {ipTemperatureAxis, 4, "-5", "Das Minimum der Achse muss kleiner als ihr Maximum sein.", "50"},
      {ipTemperatureAxis, 7, " ", "Das Zahlenformat darf nicht leer sein.", "0.00"},
      {ipChart, 0, "-10", "Die Breite muss zwischen 1 und 1200 mm liegen.", nullptr},
      {ipChart, 0, "0", "Die Breite muss zwischen 1 und 1200 mm liegen.", nullptr},
      {ipChart, 1, "5000", "Die Höhe muss zwischen 1 und 1200 mm liegen.", nullptr},
      {ipChart, 1, "15", "Die Ränder lassen keinen Platz für das Diagramm.", nullptr},
      {ipFlowAxis, 10, "100", "Der Anteil an der Höhe muss zwischen 1 und 99 % liegen.", "25"},
      {ipFlowAxis, 10, "0", "Der Anteil an der Höhe muss zwischen 1 und 99 % liegen.", "25"},
      {ipFlowAxis, 10, "80", "Die Anteile der Diagramme an der Höhe ergeben zusammen mehr als 100 %.", "25"},
      {ipPowerAxis, 10, "50", "Die Anteile der Diagramme an der Höhe ergeben zusammen mehr als 100 %.", "25"},
  };
  // Refusals must leave no trace: each case clears the status list and the change mark, then
  // checks both along with the stream and the shown text.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    W->IsChanged = false;
    W->StatusList()->Clear();
    const QByteArray stored = A->ChartStream;
    const QString shownBefore = Shown(c.Panel, c.Item);
    Type(c.Panel, c.Item, QString::fromUtf8(c.Text));
    // On failure the message lists all status lines, separated by "|".
    EXPECT_TRUE(W->StatusList()->Lines().contains(QString::fromUtf8(c.Message)))
        << W->StatusList()->Lines().join('|').toStdString();
    EXPECT_FALSE(W->IsChanged);
    EXPECT_EQ(A->ChartStream, stored);
    EXPECT_EQ(Shown(c.Panel, c.Item), c.Shown ? QString::fromUtf8(c.Shown) : shownBefore);
  }
  // After every refusal the chart still holds the range and panel shares it had before.
  EXPECT_EQ(P->Chart->LeftAxis()->Min(), 10);
  EXPECT_EQ(P->Chart->LeftAxis()->Max(), 50);
  EXPECT_DOUBLE_EQ(P->Chart->SplitRatio(), 0.5);
  EXPECT_DOUBLE_EQ(P->Chart->PowerRatio(), 0.25);
  // A share that is no whole number is ignored without a message.
  W->StatusList()->Clear();
  // A non-numeric share is dropped without a status line, and the item goes back to 25.
  Type(ipPowerAxis, 10, "x");
  EXPECT_TRUE(W->StatusList()->Lines().isEmpty());
  EXPECT_EQ(Shown(ipPowerAxis, 10), QStringLiteral("25"));
}

TEST_F(AnalysisPropertyBar, PresetAppliedSurvivesSavingAndOpening) {
  TAnalysisAppearanceBar* bar = P->ToolbarAnalysis;
  // Index 0 is the no-preset entry; saved presets follow it, hence the checks for an index above
  // 0.
  ASSERT_EQ(bar->CmbAnaAppearance->itemText(0), QStringLiteral("<ohne>"));
  // The current look saved as "Bericht".
  Pick(ipChart, 6, 1);
  // Item 4 of the chart panel is the right margin: 30 mm here reads back later as MarginRight 300.
  Spin(ipChart, 4, 30);
  Type(ipTemperatureAxis, 0, "Fluidtemperatur");
  QString title, label;
  // Replaces the modal run of the save dialog: it records the dialog's title and label, enters the
  // name, presses OK and returns the dialog's result.
  bar->ExecSaveDialog = [&](TDlgSaveSettings& d) {
    title = d.windowTitle();
    label = d.Label1->text();
    d.CmbSettings->setEditText(QStringLiteral("Bericht"));
    d.BtnOK->click();
    return d.result();
  };
  bar->AnalysisSaveSettings->trigger();
  EXPECT_EQ(title, QStringLiteral("Einstellungen speichern"));
  EXPECT_EQ(label, QStringLiteral("Darstellung abspeichern unter"));
  // findText yields -1 when the name is missing; requiring more than 0 also rules out the
  // no-preset entry.
  const int preset = bar->CmbAnaAppearance->findText(QStringLiteral("Bericht"));
  ASSERT_GT(preset, 0);
  EXPECT_EQ(bar->CmbAnaAppearance->currentIndex(), preset);

  // Another documentation analysis with another look takes the preset.
  P->AnalysisCreateDoc->trigger();
  TAnalysis* b = P->ActiveAnalysis();
  ASSERT_NE(b, A);
  b->ShowFlow = b->ShowPowerMeasured = true;
  P->SetAnalysisControls(b);
  Pick(ipChart, 6, 0);
  // A different look (no legend, 5 mm margin) so that applying the preset visibly changes it.
  Spin(ipChart, 4, 5);
  W->IsChanged = false;
  const QByteArray plain = b->ChartStream;
  emit bar->CmbAnaAppearance->activated(0);  // no preset: nothing changes
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(b->ChartStream, plain);
  // Selected and then activated, as a user's pick would do, since setCurrentIndex alone runs no
  // handler.
  bar->CmbAnaAppearance->setCurrentIndex(preset);
  emit bar->CmbAnaAppearance->activated(preset);
  EXPECT_TRUE(W->IsChanged);
  EXPECT_TRUE(P->Chart->LegendVisible() && P->Chart->LegendPosition() == akRight);
  EXPECT_EQ(P->Chart->MarginRight(), 300);
  // The preset carries the axis caption text, which is kept in the analysis and not in the chart.
  EXPECT_EQ(b->LeftAxisText, QStringLiteral("Fluidtemperatur"));
  // A documentation keeps its panel shares whatever the preset.
  EXPECT_DOUBLE_EQ(P->Chart->SplitRatio(), 0.5);
  EXPECT_DOUBLE_EQ(P->Chart->PowerRatio(), 0.25);
  // The bar is refilled after the preset, so its items show the new values.
  EXPECT_EQ(Item(ipChart, 6)->ListIndex(), 1);
  EXPECT_EQ(Item(ipChart, 4)->IntValue(), 30);
  {
    auto stored = StoredChart(*b);
    EXPECT_TRUE(stored->LegendVisible() && stored->LegendPosition() == akRight);
    EXPECT_EQ(stored->MarginRight(), 300);
  }
  // Stream and name are kept to find and compare the analysis after reopening.
  const QByteArray layout = b->ChartStream;
  const QString name = b->Name;

  const QString file = Dir.filePath("preset.DWQ");
  ASSERT_TRUE(W->FileSaveAsAccept(file));
  // The old window is destroyed before a new one opens the saved file.
  W.reset();
  W = Window();
  ASSERT_TRUE(W->Open(file));
  QCoreApplication::processEvents();
  P = W->PageAnalysis();
  // Pointers into the old window's project are gone, so the analysis is looked up by name; with
  // equal names the last match wins.
  TTest* t = W->Project()->ActiveTest;
  TAnalysis* reopened = nullptr;
  for (int i = 0; i < t->AnalysisCount(); ++i)
    if (t->Analysis(i)->Name == name) reopened = t->Analysis(i);
  ASSERT_NE(reopened, nullptr);
  // Saving and opening must give back the layout byte for byte.
  EXPECT_EQ(reopened->ChartStream, layout);
  EXPECT_EQ(reopened->LeftAxisText, QStringLiteral("Fluidtemperatur"));
  // Selecting loads the analysis into the chart and the bar for the checks below.
  P->SelectAnalysis(reopened);
  EXPECT_TRUE(P->Chart->LegendVisible() && P->Chart->LegendPosition() == akRight);
  EXPECT_EQ(P->Chart->MarginRight(), 300);
  EXPECT_EQ(Item(ipChart, 6)->ListIndex(), 1);
  EXPECT_EQ(Shown(ipTemperatureAxis, 0), QStringLiteral("Fluidtemperatur"));
  // The preset is offered in the new window as well.
  EXPECT_GT(P->ToolbarAnalysis->CmbAnaAppearance->findText(QStringLiteral("Bericht")), 0);
}

TEST_F(AnalysisPropertyBar, CaptionsFollowTheLanguage) {
  // Takes samples from each kind of text: panel caption, item caption, list entry, show item, and
  // the toolbar's entry and action.
  auto texts = [&] {
    return QStringList{P->IBarAnalysis->Panel(ipChart)->Caption(),
                       Item(ipChart, 0)->Caption(),
                       Item(ipChart, 6)->TextValue(),
                       Item(ipShow, 1)->Caption(),
                       P->ToolbarAnalysis->CmbAnaAppearance->itemText(0),
                       P->ToolbarAnalysis->AnalysisSaveSettings->text()};
  };
  // A list entry is picked so that its shown text is translated as well.
  Pick(ipChart, 6, 2);
  EXPECT_EQ(texts(),
            (QStringList{"Diagramm", "Breite [mm]", "unten", "T (Rücklauf)", "<ohne>", "Einstellungen speichern"}));
  W->SetInterfaceLanguage(LanguageEnglish);
  // Events are processed after the switch, before the texts are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(texts(), (QStringList{"Chart", "Width [mm]", "bottom", "T (return)", "<None>", "Save settings"}));
  // Switched back so the rest of the test and TearDown see German again.
  W->SetInterfaceLanguage(LanguageGerman);
  QCoreApplication::processEvents();
  EXPECT_EQ(texts().first(), QStringLiteral("Diagramm"));
}

// A default caption is shown as the chart shows it, in the interface language;
// confirming it unchanged keeps the stored text, so it still follows the language.
TEST_F(AnalysisPropertyBar, DefaultCaptionsShowInTheInterfaceLanguage) {
  TAnalysis* a = P->ActiveAnalysis();
  ASSERT_NE(a, nullptr);
  // The German default caption; it is shown translated while the stored text stays as it is.
  a->LeftAxisText = QStringLiteral("Temperatur");
  P->SetAnalysisControls(a);
  W->SetInterfaceLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(ipTemperatureAxis, 0), QStringLiteral("Temperature"));
  EXPECT_EQ(P->Chart->LeftAxis()->Caption(), "Temperature" + a->LeftAxisUnitText());
  // Confirming the translated text unchanged keeps the stored German text, so the caption keeps
  // following the language.
  Type(ipTemperatureAxis, 0, "Temperature");
  EXPECT_EQ(a->LeftAxisText, QStringLiteral("Temperatur"));
  // Any other text replaces the stored caption and is then shown as typed.
  Type(ipTemperatureAxis, 0, "Fluid");
  EXPECT_EQ(a->LeftAxisText, QStringLiteral("Fluid"));
  EXPECT_EQ(P->Chart->LeftAxis()->Caption(), "Fluid" + a->LeftAxisUnitText());
  // The interface is returned to German after the checks.
  W->SetInterfaceLanguage(LanguageGerman);
  QCoreApplication::processEvents();
}

// A parameter analysis offers the scale; a logarithmic axis takes no bound at
// or below 0.
TEST_F(AnalysisPropertyBar, ScaleOfAParameterAnalysis) {
  // A parameter analysis shows the scale item and hides the show panel.
  P->AnalysisCreateParam->trigger();
  TAnalysis* a = P->ActiveAnalysis();
  ASSERT_EQ(a->AnalysisType, atParams);
  EXPECT_TRUE(Item(ipTimeAxis, 2)->Visible());
  EXPECT_TRUE(P->IBarAnalysis->Panel(ipShow)->isHidden());
  // The parameter analysis's top axis starts logarithmic, so the scale item shows "Logarithmisch".
  ASSERT_TRUE(P->Chart->TopAxis()->Log());
  EXPECT_EQ(Item(ipTimeAxis, 2)->TextValue(), QStringLiteral("Logarithmisch"));
  W->StatusList()->Clear();
  // 0 is refused on a logarithmic axis, with a status line, and the minimum stays automatic.
  Type(ipTimeAxis, 3, "0");
  EXPECT_TRUE(W->StatusList()->Lines().contains(QStringLiteral("Eine logarithmische Achse zeigt nur Werte über 0.")));
  EXPECT_TRUE(P->Chart->TopAxis()->MinAuto());
  Pick(ipTimeAxis, 2, 0);  // "Linear": rescaled at once
  EXPECT_FALSE(P->Chart->TopAxis()->Log());
  // After the switch to linear the axis is rescaled at once, and its minimum is 0.
  EXPECT_EQ(P->Chart->TopAxis()->Min(), 0);
  EXPECT_FALSE(StoredChart(*a)->TopAxis()->Log());
  // On the linear axis the same 0 is accepted as a fixed minimum.
  Type(ipTimeAxis, 3, "0");
  EXPECT_FALSE(P->Chart->TopAxis()->MinAuto());
}

// A depth-parameter analysis shows λ, mean λ and ρc, and the ρc axis edits
// the analysis's second axis text.
TEST_F(AnalysisPropertyBar, DepthParameterAnalysis) {
  // Triggered, with its events processed, before the depth-parameter analysis is created.
  W->CreateZorv->trigger();
  QCoreApplication::processEvents();
  // Creates the analysis directly with its type and the name "Tiefe".
  TAnalysis* a = P->CreateAnalysisOfType(atDepthParams, QStringLiteral("Tiefe"));
  ASSERT_TRUE(a && a->AnalysisType == atDepthParams);
  TPropertyPanel* show = P->IBarAnalysis->Panel(ipShow);
  EXPECT_FALSE(show->isHidden());
  EXPECT_EQ(Item(ipShow, 0)->Caption(), QStringLiteral("λ"));
  EXPECT_EQ(Item(ipShow, 1)->Caption(), QStringLiteral("Durchschnitt λ"));
  EXPECT_EQ(Item(ipShow, 2)->Caption(), QStringLiteral("ρCp"));
  // The loop variable is an item index of the show panel: items 3 to 6 are hidden for this type.
  for (int tag = 3; tag <= 6; ++tag) EXPECT_FALSE(Item(ipShow, tag)->Visible()) << tag;
  // Clicks only when needed, so the ρc series is switched on whatever state the analysis starts
  // in.
  if (!a->ShowTempDiff) Click(ipShow, 2);
  ASSERT_TRUE(a->ShowTempDiff);
  ASSERT_FALSE(P->IBarAnalysis->Panel(ipRhoCPAxis)->isHidden());
  EXPECT_TRUE(P->Chart->BottomAxis()->Visible());
  // The ρc axis caption is written to the analysis's QAxisText, and the chart's bottom axis shows
  // it with the unit appended.
  Type(ipRhoCPAxis, 0, "Speicher");
  EXPECT_EQ(a->QAxisText, QStringLiteral("Speicher"));
  EXPECT_EQ(P->Chart->BottomAxis()->Caption(), "Speicher" + a->RhoCPUnitTest());
  // Switching ρc off hides both its panel and the chart's bottom axis.
  Click(ipShow, 2);
  EXPECT_FALSE(a->ShowTempDiff);
  EXPECT_TRUE(P->IBarAnalysis->Panel(ipRhoCPAxis)->isHidden());
  EXPECT_FALSE(P->Chart->BottomAxis()->Visible());
}
