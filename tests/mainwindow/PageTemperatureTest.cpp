// The measurement grids and the temperature page, bound to a test without the
// main window.
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageTemperature.h"
#include "model/DWQObj.h"
#include "model/ModelUi.h"
#include "model/SeriesObj.h"
#include "model/StatusList.h"
#include "model/WellObj.h"
#include "model/Units.h"
#include "support/BoreholeTest.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class TQueryUi : public IModelUi {
public:
  TQueryUi() { SetModelUi(this); }
  ~TQueryUi() override { SetModelUi(nullptr); }
  bool Answer = true;
  QString Text = "10";
  // Answers given first, one per question, before `Text`; "cancel" cancels.
  QStringList Texts;
  int Calls = 0;
  bool InputQuery(const QString&, const QString&, QString& Value) override {
    ++Calls;
    if (!Texts.isEmpty()) {
      const QString t = Texts.takeFirst();
      if (t == QLatin1String("cancel")) return false;
      Value = t;
      return true;
    }
    if (Answer) Value = Text;
    return Answer;
  }
};

struct TPageFixture {
  TVomkObjectList Wells{true};
  TDWQ Test;
  TStatus Status;
  int Changes = 0;
  TPageTemperature Page{nullptr};

  explicit TPageFixture(TConvType time = ctSecond) {
    InitBoreholeTest(Test, Wells, time);
    Page.StatusList = &Status;
    Page.OnChanged = [this] { ++Changes; };
  }
  TDataGridModel& M() { return *Page.GridTemperatures->Model(); }
};

TEST(DataGrid, TypedTextAndExactValues) {
  for (const QLocale& loc : {GermanLocale(), EnglishLocale()}) {
    TLocaleGuard guard(loc);
    TDataGridModel m;
    m.Setup({{"t", "0", true, ""}, {"v", "", true, ""}}, 3);
    m.SetValue(0, 0, 90.4);
    EXPECT_EQ(m.Text(0, 0), "90");
    EXPECT_DOUBLE_EQ(m.Value(0, 0), 90.4);
    const QString typed = loc.toString(12.5);
    m.SetText(1, 1, typed);
    EXPECT_DOUBLE_EQ(m.Value(1, 1), 12.5) << typed.toStdString();
    // Text that is no number is refused: the cell keeps what it held.
    for (const char* bad : {"nan", "inf", "-inf", "1.2.3", "abc", "1,000.5x"}) {
      EXPECT_FALSE(m.SetText(1, 1, bad)) << bad;
      EXPECT_DOUBLE_EQ(m.Value(1, 1), 12.5) << bad;
      EXPECT_EQ(m.Text(1, 1), loc.toString(12.5));
    }
    // Writing the shown text back leaves the exact value alone.
    EXPECT_FALSE(m.setData(m.index(0, 1), "90", Qt::EditRole));
    EXPECT_DOUBLE_EQ(m.Value(0, 0), 90.4);
    m.SetValue(2, 0, NaN);
    EXPECT_EQ(m.Text(2, 0), "");
  }
}

TEST(DataGrid, PasteGrowsRowsNotColumnsAndReportsOnce) {
  TDataGridModel m;
  m.Setup({{"t", "0", true, ""}, {"v", "", true, ""}}, 5);
  int calls = 0, top = -1, bottom = -1;
  m.OnCellsChanged = [&](int t, int b) {
    ++calls;
    top = t;
    bottom = b;
  };
  QString block;
  for (int i = 0; i < 150; ++i) block += QStringLiteral("%1\t%2\textra\r\n").arg(i * 10).arg(i + 0.5);
  m.PasteText(block, 2, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(top, 2);
  EXPECT_EQ(bottom, 151);
  EXPECT_EQ(m.rowCount(), 152);
  EXPECT_EQ(m.columnCount(), 3);
  EXPECT_DOUBLE_EQ(m.Value(151, 1), 149.5);
}

TEST(PageTemperature, FillsDerivedColumnsAndTiesRowsToPoints) {
  TPageFixture f;
  f.Test.Temperature->TempU = 10;
  f.Test.Temperature->AddHeatDatapoint(0, 12, 11);
  f.Test.Temperature->AddHeatDatapoint(90.4, 15, 13);
  f.Test.Temperature->AddHeatDatapoint(180, 16, 14);
  f.Page.SetTest(&f.Test);
  EXPECT_EQ(f.M().rowCount(), 103);
  EXPECT_EQ(f.M().columnCount(), 8);
  EXPECT_EQ(f.M().Text(1, 0), "90.4");
  EXPECT_EQ(f.M().Text(1, 4), "4");  // linear mean difference 14 - 10
  EXPECT_FALSE(f.M().Text(1, 5).isEmpty());
  EXPECT_FALSE(f.M().Text(1, 6).isEmpty());
  EXPECT_EQ(f.M().Point(2), f.Test.Temperature->PointKey(2));
  EXPECT_EQ(f.Changes, 0);  // filling is no edit
  EXPECT_FALSE(f.M().flags(f.M().index(0, 4)) & Qt::ItemIsEditable);
}

// The column captions speak the interface's language.
TEST(PageTemperature, ColumnCaptionsFollowTheLanguage) {
  for (int language : {LanguageGerman, LanguageEnglish}) {
    TLanguageGuard guard(language);
    TPageFixture f;
    f.Test.Temperature->AddHeatDatapoint(0, 12, 11);
    f.Page.SetTest(&f.Test);
    QStringList headers;
    for (int c = 0; c < 3; ++c) headers << f.M().Column(c).Header;
    const QStringList german{"Zeit [s]", "T (Vorlauf) [°C]", "T (Rücklauf) [°C]"};
    const QStringList english{"Time [s]", "T (inlet) [°C]", "T (return) [°C]"};
    EXPECT_EQ(headers, language == LanguageGerman ? german : english);
  }
}

TEST(PageTemperature, OneCellEditKeepsTheOtherExactValues) {
  TPageFixture f(ctDay);
  f.Test.Temperature->TempU = 10;
  // 1 s logging in days: the shown text rounds several rows to one time.
  for (int i = 0; i < 20; ++i) f.Test.Temperature->AddHeatDatapoint(i / 86400.0, 12 + i * 0.001, 11);
  f.Page.SetTest(&f.Test);
  ASSERT_EQ(f.M().Text(1, 0), f.M().Text(2, 0));  // same text, different times
  f.M().setData(f.M().index(5, 2), "13.5", Qt::EditRole);
  ASSERT_EQ(f.Test.Temperature->Count(), 20);
  EXPECT_DOUBLE_EQ(f.Test.Temperature->Point(5).Y(), 13.5);
  for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(f.Test.Temperature->Point(i).X(), i / 86400.0) << i;
  EXPECT_EQ(f.Status.Count(), 0);
  EXPECT_GT(f.Changes, 0);
}

TEST(PageTemperature, GroundTemperatureIsAskedFirst) {
  TPageFixture f;
  TQueryUi ui;
  f.Page.SetTest(&f.Test);
  ui.Answer = false;
  f.M().PasteText("0\t12\t11\n", 0, 0);
  EXPECT_EQ(ui.Calls, 1);
  EXPECT_EQ(f.Test.Temperature->Count(), 0);  // the edit is dropped
  ui.Answer = true;
  f.M().PasteText("0\t12\t11\n60\t13\t12\n60\t14\t12\n", 0, 0);
  EXPECT_EQ(ui.Calls, 2);
  EXPECT_DOUBLE_EQ(f.Test.Temperature->TempU, 10);
  EXPECT_EQ(f.Page.EditStaticWL->text(), "10");
  // Equal times leave one point and one warning line.
  EXPECT_EQ(f.Test.Temperature->Count(), 2);
  EXPECT_EQ(f.Status.Count(), 1);
  // The row of the dropped point no longer refers to any point.
  int bound = 0;
  for (int r = 0; r < 3; ++r) bound += f.M().Point(r) != 0;
  EXPECT_EQ(bound, 2);
}

TEST(PageTemperature, ClearingTheTimeRemovesThePoint) {
  TPageFixture f;
  f.Test.Temperature->TempU = 10;
  f.Test.Temperature->AddHeatDatapoint(0, 12, 11);
  f.Test.Temperature->AddHeatDatapoint(60, 13, 12);
  f.Page.SetTest(&f.Test);
  f.M().ClearCells({f.M().index(0, 1)});
  EXPECT_EQ(f.Test.Temperature->Count(), 1);
  EXPECT_EQ(f.M().Point(0), 0u);
  EXPECT_DOUBLE_EQ(f.Test.Temperature->Point(0).X(), 60);
  EXPECT_EQ(f.M().Text(0, 1), "12");  // inlet text kept, return and derived cleared
  EXPECT_EQ(f.M().Text(0, 2), "");
}

TEST(PageTemperature, FluidOutOfRangeOrMissingLeavesTheGridWorking) {
  TPageFixture f;
  f.Test.Temperature->TempU = 10;
  f.Test.Temperature->AddHeatDatapoint(0, 12, 11);
  f.Test.Temperature->AddHeatDatapoint(60, 101, 12);  // a typo beyond boiling
  f.Test.Temperature->OnGetFluid = nullptr;            // no fluid at all: the model throws
  f.Page.SetTest(&f.Test);
  EXPECT_EQ(f.M().Text(1, 5), "");  // no power
  EXPECT_EQ(f.M().Text(1, 1), "101");
  // Later edits still reach the series.
  f.M().setData(f.M().index(1, 2), "14", Qt::EditRole);
  EXPECT_DOUBLE_EQ(f.Test.Temperature->Point(1).Y(), 14);
}

TEST(PageTemperature, PastedTextThatIsNoNumberIsRefused) {
  TLocaleGuard guard(EnglishLocale());
  TPageFixture f;
  f.Test.Temperature->TempU = 10;
  f.Page.SetTest(&f.Test);
  f.M().PasteText("0\t12\t11\n60\t12,5\t11\n12.03.2024 10:02\t13\t12\n180\t14\t12\n", 0, 0);
  ASSERT_EQ(f.Test.Temperature->Count(), 2);
  EXPECT_DOUBLE_EQ(f.Test.Temperature->Point(1).X(), 180);
  EXPECT_EQ(f.M().Text(1, 1), "");
  EXPECT_EQ(f.M().Text(2, 0), "");
  ASSERT_EQ(f.Status.Count(), 1);
  EXPECT_EQ(f.Status.Strings(0), "[Fehler] Zeilen 2-3: Text, der keine Zahl ist, wurde nicht übernommen.");
}

TEST(PageTemperature, ReferenceSeriesAndFilter) {
  TPageFixture f;
  for (int i = 0; i < 10; ++i) f.Test.Ref1->AddDatapoint(i * 60, 10 + i);
  f.Page.SetTest(&f.Test);
  f.Page.RBRef1->click();
  EXPECT_EQ(f.M().columnCount(), 3);
  EXPECT_EQ(f.M().Column(1).Hint, "Vorlauftemperatur");
  f.M().setData(f.M().index(3, 2), "30", Qt::EditRole);
  EXPECT_DOUBLE_EQ(f.Test.Ref1->Point(3).Y(), 30);
}

}  // namespace

// An answer that is no number leaves the ground temperature missing: the
// question comes again until a number is given or the user cancels.
TEST(PageTemperature, GroundTemperatureIsAskedUntilItIsANumber) {
  TPageFixture f;
  TQueryUi ui;
  f.Page.SetTest(&f.Test);
  ui.Texts = QStringList{"abc", "", "12"};
  f.M().PasteText("0\t12\t11\n", 0, 0);
  EXPECT_EQ(ui.Calls, 3);
  EXPECT_DOUBLE_EQ(f.Test.Temperature->TempU, 12);
  EXPECT_EQ(f.Test.Temperature->Count(), 1);

  TPageFixture g;
  ui.Calls = 0;
  g.Page.SetTest(&g.Test);
  ui.Texts = QStringList{"x", "cancel"};
  g.M().PasteText("0\t12\t11\n", 0, 0);
  EXPECT_EQ(ui.Calls, 2);
  EXPECT_TRUE(std::isnan(g.Test.Temperature->TempU));
  EXPECT_EQ(g.Test.Temperature->Count(), 0);  // cancelled: the edit is dropped
}
