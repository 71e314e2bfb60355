// The flow and heating-power pages bound to a test without the main window.
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageDischarge.h"
#include "mainwindow/PageHeat.h"
#include "model/DWQObj.h"
#include "model/SeriesObj.h"
#include "model/StatusList.h"
#include "model/Units.h"
#include "model/WellObj.h"
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "platform/core/Prompts.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TRateFixture {
  TVomkObjectList Wells{true};
  TDWQ Test;
  TStatus Status;
  int Changes = 0;
  TBorehole* Borehole = nullptr;

  explicit TRateFixture(TConvType time = ctSecond, bool withBorehole = true) {
    Test.Unit_T = time;
    Test.Unit_LMap = ctMeter;
    Test.Unit_L = ctMillimeter;
    Test.Unit_Dis = ctCubicMeterPerSecond;
    Test.Unit_Power = ctWatt;
    Test.Unit_Temperature = ctCelsius;
    Test.InitDatalists();
    Test.SetWellList(&Wells);
    if (withBorehole) {
      Borehole = new TBorehole();
      Borehole->CasingLength = 100;
      Wells.Add(Borehole);
      Test.SetTestBorehole(Borehole);
    }
  }
  // A measured flow of two points: 1 at 0 s, 2 at 60 s.
  void MeasuredFlow() {
    Test.Flow->Constant = false;
    Test.Flow->AddDatapoint(0, 1);
    Test.Flow->AddDatapoint(60, 2);
  }
  template <class TPage>
  void Bind(TPage& p) {
    p.StatusList = &Status;
    p.OnChanged = [this] { ++Changes; };
    p.SetTest(&Test);
  }
};

TEST(PageDischarge, EditsKeepExactTimesAndRemoveOnlyWhatChanged) {
  for (const QLocale& loc : {GermanLocale(), EnglishLocale()}) {
    TLocaleGuard guard(loc);
    TRateFixture f;
    f.Test.Flow->AddDatapoint(0, 0.0003);
    f.Test.Flow->AddDatapoint(90.4, 0.00031);
    f.Test.Flow->AddDatapoint(180, 0.00032);
    TPageDischarge page(nullptr);
    f.Bind(page);
    TDataGridModel& m = *page.Grid->Model();
    EXPECT_EQ(m.Text(1, 0), "90");  // seconds are shown whole
    EXPECT_EQ(m.rowCount(), 103);
    EXPECT_EQ(f.Changes, 0);
    // Editing one value re-reads nothing else: 90.4 s stays 90.4 s.
    m.setData(m.index(2, 2), loc.toString(0.0004), Qt::EditRole);
    EXPECT_DOUBLE_EQ(f.Test.Flow->Point(2).Y(), 0.0004);
    EXPECT_DOUBLE_EQ(f.Test.Flow->Point(1).X(), 90.4);
    // Typing a time that another row has leaves one point for it.
    m.setData(m.index(3, 1), "180", Qt::EditRole);
    m.setData(m.index(3, 2), loc.toString(0.5), Qt::EditRole);
    EXPECT_EQ(f.Test.Flow->Count(), 3);
    // Clearing a time removes its point and keeps the value text.
    m.ClearCells({m.index(0, 1)});
    EXPECT_EQ(f.Test.Flow->Count(), 2);
    EXPECT_EQ(m.Text(0, 1), loc.toString(0.0003));
    EXPECT_GT(f.Changes, 0);
  }
}

TEST(PageDischarge, PasteOfABlockAndConstantRate) {
  TRateFixture f(ctHour);
  f.Test.Flow->Constant = false;
  TPageDischarge page(nullptr);
  f.Bind(page);
  EXPECT_TRUE(page.Grid->isEnabled());
  EXPECT_FALSE(page.EditRate->isEnabled());
  QString block;
  for (int i = 0; i < 150; ++i) block += QStringLiteral("%1\t%2\n").arg(1.234567 + i).arg(0.0003);
  QApplication::clipboard()->setText(block);
  page.Grid->setCurrentIndex(page.Grid->Model()->index(0, 1));
  page.Grid->Paste();
  EXPECT_EQ(f.Test.Flow->Count(), 150);
  EXPECT_EQ(page.Grid->Model()->Text(0, 0), "1.23457");
  EXPECT_GE(page.Grid->Model()->rowCount(), 150);
  page.RBConstant->click();
  EXPECT_TRUE(f.Test.Flow->Constant);
  EXPECT_TRUE(page.EditRate->isEnabled());
  EXPECT_FALSE(page.Grid->isEnabled());
  EXPECT_EQ(page.EditRate->placeholderText(), "erforderlich");
  EXPECT_EQ(f.Test.Flow->Count(), 150);
  page.RBtnAfter->click();
  EXPECT_EQ(f.Test.Flow->FlowMeterPosition, flAfterHeater);
  // "Alle Löschen" empties the series and the grid.
  page.Grid->ActClearAll->trigger();
  EXPECT_EQ(f.Test.Flow->Count(), 0);
  EXPECT_EQ(page.Grid->Model()->rowCount(), 100);
  EXPECT_EQ(page.Grid->Model()->Text(0, 0), "");
}

// Arrow down on the last row and Insert give the series room to grow beyond
// the spare rows; the new rows take points like any other.
TEST(PageDischarge, GridGrowsByArrowDownAndInsert) {
  TRateFixture f;
  f.MeasuredFlow();
  TPageDischarge page(nullptr);
  f.Bind(page);
  TDataGridModel& m = *page.Grid->Model();
  ASSERT_EQ(m.rowCount(), 102);
  page.Grid->setCurrentIndex(m.index(101, 1));
  QTest::keyClick(page.Grid, Qt::Key_Down);
  EXPECT_EQ(m.rowCount(), 103);
  EXPECT_EQ(page.Grid->currentIndex().row(), 102);
  EXPECT_EQ(f.Changes, 1);
  m.setData(m.index(102, 1), "600", Qt::EditRole);
  m.setData(m.index(102, 2), "3", Qt::EditRole);
  EXPECT_EQ(f.Test.Flow->Count(), 3);
  // Insert puts an empty row before the current one; the rows below keep
  // their points.
  page.Grid->setCurrentIndex(m.index(1, 2));
  QTest::keyClick(page.Grid, Qt::Key_Insert);
  EXPECT_EQ(m.rowCount(), 104);
  EXPECT_EQ(page.Grid->currentIndex().row(), 1);
  EXPECT_EQ(m.Text(1, 0), "");
  EXPECT_EQ(m.Text(2, 0), "60");
  m.setData(m.index(2, 2), "5", Qt::EditRole);
  EXPECT_DOUBLE_EQ(f.Test.Flow->Point(1).Y(), 5);
  m.setData(m.index(1, 1), "30", Qt::EditRole);
  m.setData(m.index(1, 2), "4", Qt::EditRole);
  ASSERT_EQ(f.Test.Flow->Count(), 4);
  EXPECT_DOUBLE_EQ(f.Test.Flow->Point(1).X(), 30);
  // Arrow down out of a cell being typed in takes the text and adds a row.
  const QModelIndex last = m.index(m.rowCount() - 1, 1);
  page.Grid->setCurrentIndex(last);
  page.Grid->edit(last);
  auto* editor = page.Grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("900");
  QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(m.rowCount(), 105);
  EXPECT_EQ(m.Text(103, 0), "900");
}

// Text that does not read as a number is refused where it is typed or
// pasted: the cell shows what the series holds and a status line names the
// rows.
TEST(PageDischarge, TextThatIsNoNumberIsRefusedWithTheRows) {
  TLocaleGuard guard(EnglishLocale());
  TRateFixture f;
  f.MeasuredFlow();
  TPageDischarge page(nullptr);
  f.Bind(page);
  TDataGridModel& m = *page.Grid->Model();
  const struct {
    int Row, Col;
    const char* Typed;
  } typed[] = {{1, 2, "2,5"}, {0, 1, "12.03.2024 10:00"}, {1, 1, "nan"}, {0, 2, "x"}};
  for (const auto& c : typed) {
    EXPECT_FALSE(m.setData(m.index(c.Row, c.Col), c.Typed, Qt::EditRole)) << c.Typed;
    EXPECT_EQ(f.Test.Flow->Count(), 2) << c.Typed;
    EXPECT_EQ(m.Text(c.Row, c.Col - 1), c.Col == 1 ? (c.Row ? "60" : "0") : (c.Row ? "2" : "1")) << c.Typed;
  }
  EXPECT_DOUBLE_EQ(f.Test.Flow->Point(1).Y(), 2);
  ASSERT_EQ(f.Status.Count(), 2);
  EXPECT_EQ(f.Status.Strings(0), "[Fehler] Zeile 1: Text, der keine Zahl ist, wurde nicht übernommen.");
  EXPECT_EQ(f.Status.Strings(1), "[Fehler] Zeile 2: Text, der keine Zahl ist, wurde nicht übernommen.");
  // A paste takes what reads and names the rows it refused.
  f.Status.Clear();
  m.PasteText("120\t3\n180\t3,5\n2024-03-12 10:00\t4\n240\t4.5\n300\tfour\n", 2, 0);
  ASSERT_EQ(f.Test.Flow->Count(), 4);
  EXPECT_DOUBLE_EQ(f.Test.Flow->Point(2).X(), 120);
  EXPECT_DOUBLE_EQ(f.Test.Flow->Point(3).X(), 240);
  EXPECT_EQ(m.Text(3, 0), "180");
  EXPECT_EQ(m.Text(3, 1), "");
  EXPECT_EQ(m.Text(4, 0), "");
  ASSERT_EQ(f.Status.Count(), 1);
  EXPECT_EQ(f.Status.Strings(0), "[Fehler] Zeilen 4-5, 7: Text, der keine Zahl ist, wurde nicht übernommen.");
}

TEST(NumberFormats, PowerFormatFollowsThePowerUnit) {
  const struct {
    TConvType* Unit;
    const char* Mask;
  } cases[] = {{&ctWatt, "0"}, {&ctKilowatt, "0.##"}, {nullptr, "0.####"}};
  for (const auto& c : cases) {
    TRateFixture f;
    if (c.Unit) f.Test.Unit_Power = *c.Unit;
    EXPECT_EQ(PowerFormat(c.Unit ? &f.Test : nullptr), c.Mask);
  }
}

// A constant rate shows as one step at its value over the test's records, on a
// value axis with room above it.
TEST(PageRateSeries, ConstantRateDrawsALineAtItsValue) {
  TRateFixture f;
  f.Test.Flow->Constant = true;
  f.Test.Flow->ConstantRate = 0.197;
  for (double t : {0.0, 90000.0, 172800.0}) f.Test.Temperature->AddHeatDatapoint(t, 30, 25);
  TPageDischarge page(nullptr);
  f.Bind(page);
  TVomkChart* chart = page.Chart;
  EXPECT_EQ(chart->LeftAxis()->Min(), 0);
  EXPECT_DOUBLE_EQ(chart->LeftAxis()->Max(), 0.3);
  EXPECT_DOUBLE_EQ(chart->BottomAxis()->Max(), 200000);
  auto stepAt = [&](double rate) {
    TRecordingCanvas c;
    chart->AfterDrawChart()(nullptr, &c);
    const TPoint a = chart->GetScreenPoint(0, rate, chart->BottomAxis(), chart->LeftAxis());
    const TPoint b = chart->GetScreenPoint(172800, rate, chart->BottomAxis(), chart->LeftAxis());
    for (const TCanvasCall& k : c.Calls(TCanvasOp::Polyline))
      for (size_t i = 0; i + 1 < k.Points.size(); ++i)
        if (k.Points[i] == a && k.Points[i + 1] == b) return true;
    return false;
  };
  EXPECT_TRUE(stepAt(0.197));
  // A new rate moves the line and the range with it.
  page.EditRate->setText("0.4");
  emit page.EditRate->textEdited("0.4");
  EXPECT_DOUBLE_EQ(chart->LeftAxis()->Max(), 0.5);
  EXPECT_TRUE(stepAt(0.4));
  // Variable without points: nothing to draw.
  page.RBVariable->click();
  TRecordingCanvas none;
  chart->AfterDrawChart()(nullptr, &none);
  EXPECT_TRUE(none.Calls(TCanvasOp::Polyline).empty());

  // The heating-power page shares the rule.
  TRateFixture g;
  g.Test.HeatPower->Constant = true;
  g.Test.HeatPower->ConstantRate = 5000;
  TPageHeat heat(nullptr);
  g.Bind(heat);
  EXPECT_DOUBLE_EQ(heat.Chart->LeftAxis()->Max(), 7000);
  TRecordingCanvas c;
  heat.Chart->AfterDrawChart()(nullptr, &c);
  EXPECT_EQ(c.Calls(TCanvasOp::Polyline).size(), 1u);
}

TEST(PageHeat, HeatRateLabel) {
  {
    TRateFixture f;
    f.Test.HeatPower->Constant = true;
    f.Test.HeatPower->ConstantRate = 5000;
    TPageHeat page(nullptr);
    f.Bind(page);
    EXPECT_EQ(page.LblHeatInjectionRate->text(), "Längenbezogene Leistung: 50 W/m");
    // A text that does not read is not stored: the power and its label stay.
    page.EditRate->setText("x");
    emit page.EditRate->textEdited("x");
    EXPECT_DOUBLE_EQ(f.Test.HeatPower->ConstantRate, 5000);
    EXPECT_EQ(page.LblHeatInjectionRate->text(), "Längenbezogene Leistung: 50 W/m");
    // A missing constant power shows no number.
    page.EditRate->setText("");
    emit page.EditRate->textEdited("");
    EXPECT_TRUE(std::isnan(f.Test.HeatPower->ConstantRate));
    EXPECT_EQ(page.LblHeatInjectionRate->text(), "Längenbezogene Leistung");
  }
  {
    TRateFixture f(ctSecond, false);
    TPageHeat page(nullptr);
    f.Bind(page);
    page.UpdateHeatRateLabel();
    page.UpdateHeatRateLabel();
    EXPECT_EQ(page.LblHeatInjectionRate->text(), "Längenbezogene Leistung");
    ASSERT_EQ(f.Status.Count(), 1);
    EXPECT_EQ(f.Status.Strings(0), "[Fehler] Es wurde keine Bohrung ausgewählt");
  }
}

// The missing-length and missing-borehole notes are in the language shown.
TEST(PageHeat, HeatRateNotesFollowTheLanguage) {
  const struct {
    int Language;
    bool WithBorehole;
    const char* Note;
  } cases[] = {
      {LanguageGerman, true, "[Fehler] Die Sondenlänge ist nicht angegeben"},
      {LanguageGerman, false, "[Fehler] Es wurde keine Bohrung ausgewählt"},
      {LanguageEnglish, true, "[Error] The borehole length is not given"},
      {LanguageEnglish, false, "[Error] No borehole has been selected"},
  };
  for (const auto& c : cases) {
    TLanguageGuard language(c.Language);
    TRateFixture f(ctSecond, c.WithBorehole);
    if (f.Borehole) f.Borehole->CasingLength = NaN;
    TPageHeat page(nullptr);
    f.Bind(page);
    page.UpdateHeatRateLabel();
    ASSERT_EQ(f.Status.Count(), 1);
    EXPECT_EQ(f.Status.Strings(0), QString::fromUtf8(c.Note));
  }
}

// A measured power's mean per length follows the heating period as it is typed.
TEST(PageHeat, HeatRateLabelFollowsTheHeatingPeriod) {
  TRateFixture f;
  f.Test.HeatPower->Constant = false;
  f.Test.HeatPower->StartTime = NaN;
  f.Test.HeatPower->EndTime = NaN;
  f.Test.HeatPower->AddDatapoint(60, 5000);
  f.Test.HeatPower->AddDatapoint(120, 5000);
  TPageHeat page(nullptr);
  f.Bind(page);
  emit page.EditHeatStart->textEdited("0");
  emit page.EditHeatEnd->textEdited("120");
  EXPECT_EQ(page.LblHeatInjectionRate->text(), "Längenbezogene Leistung: 50 W/m");
}

TEST(PageHeat, StartAndEndRefuseNonNumbers) {
  TRateFixture f;
  f.Test.HeatPower->StartTime = NaN;
  TPageHeat page(nullptr);
  f.Bind(page);
  EXPECT_EQ(page.EditHeatStart->text(), "");
  for (const char* bad : {"inf", "nan", "1e999"}) {
    emit page.EditHeatEnd->textEdited(bad);
    EXPECT_TRUE(std::isnan(f.Test.HeatPower->EndTime)) << bad;
  }
  emit page.EditHeatEnd->textEdited("3600");
  EXPECT_DOUBLE_EQ(f.Test.HeatPower->EndTime, 3600);
}

// The heating page's number fields under a C and a German system locale: a
// number is stored, an emptied field is missing, and a text that does not read
// is refused on Enter with a message naming the field, the old value staying.
TEST(PageHeat, TypedNumbersAreStoredOrRefusedNeverLostSilently) {
  enum TField { Start, End, Rate };
  const struct {
    bool CLocale;
    TField Field;
    const char* Typed;
    double Stored;       // -1: the value before (refused)
    const char* Refused; // the message's beginning; empty: no message
  } cases[] = {
      {true, Start, "1,5", -1, "Einschaltzeitpunkt [s]: „1,5“ ist keine Zahl."},
      {true, Start, "1.5", 1.5, ""},
      {false, Start, "1,5", 1.5, ""},
      {false, End, "7200.5", -1, "Auschaltzeitpunkt [s]: „7200.5“ ist keine Zahl."},
      {false, End, "", NaN, ""},
      {true, Rate, "4,5", -1, "Heizleistung [W]: „4,5“ ist keine Zahl."},
      {false, Rate, "4,5", 4.5, ""},
      {true, Rate, "", NaN, ""},
  };
  TLanguageGuard language(LanguageGerman);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.CLocale ? "C '" : "de '") + c.Typed + "'");
    TLocaleGuard guard(c.CLocale ? QLocale::c() : GermanLocale());
    TPromptsGuard prompts;
    TRateFixture f;
    f.Test.HeatPower->Constant = true;
    f.Test.HeatPower->ConstantRate = 5000;
    f.Test.HeatPower->StartTime = 10;
    f.Test.HeatPower->EndTime = 7200;
    TPageHeat page(nullptr);
    f.Bind(page);
    QLineEdit* e = c.Field == Start ? page.EditHeatStart : c.Field == End ? page.EditHeatEnd : page.EditRate;
    double& stored =
        c.Field == Start ? f.Test.HeatPower->StartTime : c.Field == End ? f.Test.HeatPower->EndTime
                                                                         : f.Test.HeatPower->ConstantRate;
    const double before = stored;
    const QString shown = e->text();
    e->selectAll();
    if (*c.Typed)
      QTest::keyClicks(e, QString::fromUtf8(c.Typed));
    else
      QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClick(e, Qt::Key_Return);
    if (std::isnan(c.Stored))
      EXPECT_TRUE(std::isnan(stored));
    else
      EXPECT_DOUBLE_EQ(stored, c.Stored == -1 ? before : c.Stored);
    if (*c.Refused) {
      ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
      EXPECT_TRUE(prompts.Rec.Texts()[0].startsWith(QString::fromUtf8(c.Refused)))
          << prompts.Rec.Texts()[0].toStdString();
      EXPECT_EQ(e->text(), shown);
    } else {
      EXPECT_TRUE(prompts.Rec.Entries.empty());
    }
  }
}

// Switch-on and switch-off times show the stored value in the general float
// format (15 significant digits), so that the field says what the power uses;
// filling the fields changes nothing.
TEST(PageHeat, StartAndEndShowTheStoredValue) {
  TLocaleGuard guard(GermanLocale());
  const struct {
    TConvType* Unit;
    double Value;
    const char* Shown;
  } cases[] = {{&ctHour, 51.7666666666667, "51,7666666666667"}, {&ctMinute, 3106.0000000001, "3106,0000000001"},
               {&ctSecond, 186360.4, "186360,4"}, {&ctHour, NaN, ""}};
  for (const auto& c : cases) {
    TRateFixture f(*c.Unit);
    f.Test.HeatPower->StartTime = 0.5;
    f.Test.HeatPower->EndTime = c.Value;
    TPageHeat page(nullptr);
    f.Bind(page);
    EXPECT_EQ(page.EditHeatEnd->text(), c.Shown) << c.Value;
    EXPECT_EQ(f.Changes, 0);
    if (std::isfinite(c.Value)) {
      EXPECT_EQ(f.Test.HeatPower->EndTime, c.Value);
    }
  }
}

}  // namespace
