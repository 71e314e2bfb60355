// The flow, heating-power and temperature pages inside the main window with
// the example project.
#include "graphics/VomkChart.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageDischarge.h"
#include "mainwindow/PageHeat.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/ui/GridSizing.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MeasurementPages : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    W->resize(1400, 900);
    ASSERT_TRUE(W->Open(QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ")));
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  TDWQ* Active() const { return dynamic_cast<TDWQ*>(W->Project()->ActiveTest); }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
};

TEST_F(MeasurementPages, ShowTheExampleProjectWithoutChangingIt) {
  ASSERT_TRUE(W->RequestPage(pgTemperature));
  auto* temp = dynamic_cast<TPageTemperature*>(W->Page(pgTemperature));
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->Test(), Active());
  EXPECT_EQ(temp->GridTemperatures->Model()->rowCount(), Active()->Temperature->MTX().Rows() + 100);
  EXPECT_EQ(temp->GridTemperatures->Model()->Point(0), Active()->Temperature->PointKey(0));
  EXPECT_FALSE(temp->GridTemperatures->Model()->Text(10, 5).isEmpty());  // power from the flow

  ASSERT_TRUE(W->RequestPage(pgHeat));
  auto* heat = dynamic_cast<TPageHeat*>(W->Page(pgHeat));
  ASSERT_NE(heat, nullptr);
  EXPECT_EQ(heat->Grid->Model()->rowCount(), Active()->HeatPower->Count() + 100);
  EXPECT_TRUE(heat->LblHeatInjectionRate->text().startsWith("Längenbezogene Leistung"));
  EXPECT_FALSE(heat->LblHeatInjectionRate->text().contains("nan", Qt::CaseInsensitive));

  ASSERT_TRUE(W->RequestPage(pgDischarge));
  auto* flow = dynamic_cast<TPageDischarge*>(W->Page(pgDischarge));
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->Test(), Active());
  EXPECT_FALSE(W->IsChanged);

  // A user edit marks the project changed.
  ASSERT_TRUE(W->RequestPage(pgHeat));
  TDataGridModel& m = *heat->Grid->Model();
  m.setData(m.index(0, 2), "500", Qt::EditRole);
  EXPECT_TRUE(W->IsChanged);
  EXPECT_DOUBLE_EQ(Active()->HeatPower->Point(0).Y(), 500);
}

}  // namespace

// The grids' pop-up item follows a switch of the interface language at run
// time, as the rest of the window does.
TEST_F(MeasurementPages, GridPopUpItemsFollowTheLanguage) {
  const struct {
    int Language;
    const char* Text;
  } cases[] = {{LanguageEnglish, "Clear all"}, {LanguageGerman, "Alle Löschen"}};
  for (const auto& c : cases) {
    SwitchLanguage(c.Language);
    QCoreApplication::processEvents();
    for (TMainPageIndex page : {pgTemperature, pgDischarge, pgHeat}) {
      TDataGrid* grid = W->Page(page)->DataGrid();
      ASSERT_NE(grid, nullptr) << page;
      EXPECT_EQ(grid->ActClearAll->text(), QString::fromUtf8(c.Text)) << page;
    }
  }
}

// On the temperature page the chart keeps most of the page on small windows as
// on large ones, while the grid's columns keep the widths of their texts; where
// the page has room the grid shows all its columns without scrolling. A
// divider the user has placed stays where it is.
TEST_F(MeasurementPages, TemperatureChartKeepsItsRoomAndTheGridItsColumns) {
  const struct {
    QSize Window;
    bool AllColumnsShown;
  } cases[] = {{{1920, 1080}, true}, {{1400, 900}, true}, {{1280, 800}, false}, {{1024, 768}, false}};
  W->show();
  ASSERT_TRUE(W->RequestPage(pgTemperature));
  auto* temp = dynamic_cast<TPageTemperature*>(W->Page(pgTemperature));
  ASSERT_NE(temp, nullptr);
  TDataGrid* grid = temp->GridTemperatures;
  auto* split = temp->findChild<QSplitter*>();
  ASSERT_NE(split, nullptr);
  int fitted = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Window.width() << "x" << c.Window.height());
    W->resize(c.Window);
    QCoreApplication::processEvents();
    const int room = split->width() - split->handleWidth();
    EXPECT_GE(temp->Chart->width() * 100, room * 55) << "chart " << temp->Chart->width() << " of " << room;
    if (c.Window == QSize(1400, 900)) fitted = split->sizes().constFirst();
    const std::vector<int> texts = ColumnTextWidths(*grid, SizingRows(grid->model()->rowCount(), 20), 0);
    for (int col = 0; col < int(texts.size()); ++col) EXPECT_GE(grid->columnWidth(col), texts[size_t(col)]) << col;
    if (c.AllColumnsShown) {
      const int last = grid->model()->columnCount() - 1;
      EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
      EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    }
  }
  // The user moves the divider close to the narrowest the grid's side may be (which depends on the font), away
  // from where the page itself would place it; a change of the window's size keeps it.
  const int placed = split->widget(0)->minimumSizeHint().width() + 10;
  ASSERT_LT(placed, fitted) << "the page itself places the divider at " << fitted;
  split->setSizes({placed, split->width() - placed});
  emit split->splitterMoved(placed, 1);
  W->resize(1400, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(split->sizes().constFirst(), placed);
}
