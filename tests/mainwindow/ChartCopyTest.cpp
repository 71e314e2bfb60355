// "Kopieren" of the main window: its state, the chart of the page in view as
// a true-size vector picture, the per-depth parameters as text only for a
// depth-parameter analysis with rows, and the cells of a focused grid.
#include "graphics/ChartClipboard.h"
#include "graphics/VomkChart.h"
#include "mainwindow/ChartCopy.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "model/ZorvObj.h"
#include "support/DepthProfileProject.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Path of the example project, joined at compile time from the examples directory macro; the tests
// below open it as a thermal response test with data.
QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

// Each test gets a fresh German main window over its own temporary directory. Members are
// destroyed in reverse order, so the window goes before the directory and the settings guard.
class ChartCopy : public testing::Test {
protected:
  void SetUp() override {
    W = GermanTestWindow(Dir);
    W->resize(1280, 800);
    W->show();
    // Makes the window active, so that the setFocus and hasFocus checks and the simulated Ctrl+C
    // key presses reach the grid and the chart.
    QApplication::setActiveWindow(W.get());
  }
  void TearDown() override {
    // Marks the project as unchanged before the window is destroyed.
    W->IsChanged = false;
    W.reset();
    // Puts the default locale back, so the German formatting (decimal comma) does not carry into
    // later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // Calls the page-change handler directly after selecting the page, then processes events so the
  // command states and the page content are current before they are read.
  void Show(TMainPageIndex APage) {
    W->SelectPage(APage);
    W->PageControlMainChange();
    QCoreApplication::processEvents();
  }
  QAction* Copy() const { return W->ChartCopy()->EditCopy; }
  std::unique_ptr<QMimeData> Content() const { return W->ChartCopy()->CopyContent(); }
  // Gets the width attribute of the root svg element from the SVG data, for example "150.5mm". It
  // returns an empty string when there is no such data or no width attribute.
  static QString SvgWidth(const QMimeData& d) {
    static const QRegularExpression re(QStringLiteral("<svg[^>]*\\swidth=\"([^\"]*)\""));
    return re.match(QString::fromUtf8(d.data(SvgMimeType))).captured(1);
  }

  TSettingsGuard Settings;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
};

}  // namespace

TEST_F(ChartCopy, CommandStandsBeforePasteAndIsOffWithoutProjectAndOnTheReportPage) {
  EXPECT_EQ(Copy()->text(), "Kopieren");
  EXPECT_EQ(Copy()->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
  // The static casts give the initializer list one element type. The check runs for both the tool
  // bar and the Edit menu.
  for (QWidget* bar : {static_cast<QWidget*>(W->MainToolbar), static_cast<QWidget*>(W->Edit1)}) {
    const QList<QAction*> a = bar->actions();
    const qsizetype i = a.indexOf(Copy());
    ASSERT_GE(i, 0);
    // value() gives null if Kopieren is the last action, so the check fails instead of reading
    // past the list.
    EXPECT_EQ(a.value(i + 1), W->EditPaste);
  }
  EXPECT_FALSE(Copy()->isEnabled());
  EXPECT_EQ(Content(), nullptr);
  ASSERT_TRUE(W->Open(ExampleFile()));
  Show(pgAnalysis);
  EXPECT_TRUE(Copy()->isEnabled());
  Show(pgReport);
  EXPECT_FALSE(Copy()->isEnabled());
  EXPECT_EQ(Content(), nullptr);
  Show(pgTest);
  EXPECT_TRUE(Copy()->isEnabled());
  // The command stays enabled on the test page, but there is nothing to copy there.
  EXPECT_EQ(Content(), nullptr);  // the test page has nothing to copy
  W->FileCloseExecute();
  EXPECT_FALSE(Copy()->isEnabled());
}

TEST_F(ChartCopy, AnalysisChartOfAThermalResponseTestGoesAsTrueSizePicturesOnly) {
  ASSERT_TRUE(W->Open(ExampleFile()));
  Show(pgAnalysis);
  TVomkChart& chart = *W->PageAnalysis()->Chart;
  // Clearing the clipboard first means any data found afterwards comes from the trigger.
  QApplication::clipboard()->clear();
  Copy()->trigger();
  const QMimeData* d = QApplication::clipboard()->mimeData();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->hasFormat(SvgMimeType));
  EXPECT_TRUE(d->hasImage());
  // No text goes along, because this is a thermal response test.
  EXPECT_FALSE(d->hasText());
  // The size the chart has at this moment, in millimetres.
  EXPECT_EQ(SvgWidth(*d), QString::number(chart.ChartWidth() / 10.0) + "mm");
}

// The focused widget decides what is copied: a grid gives tab-separated cells, and the chart gives
// its picture.
TEST_F(ChartCopy, FocusedGridCopiesItsCellsOtherwiseThePageCopiesItsChart) {
  ASSERT_TRUE(W->Open(ExampleFile()));
  Show(pgTemperature);
  auto* page = dynamic_cast<TPageTemperature*>(W->Page(pgTemperature));
  ASSERT_NE(page, nullptr);
  TDataGrid* grid = page->GridTemperatures;
  // The selection below uses rows and columns 1 to 2, so at least three of each must exist.
  ASSERT_GE(grid->Model()->rowCount(), 3);
  ASSERT_GE(grid->Model()->columnCount(), 3);
  auto cell = [&](int r, int c) { return grid->Model()->index(r, c).data().toString(); };
  // Two rows of time and temperature, as shown.
  grid->selectionModel()->select(QItemSelection(grid->Model()->index(1, 1), grid->Model()->index(2, 2)),
                                 QItemSelectionModel::ClearAndSelect);
  grid->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(grid->hasFocus());
  // Cells are joined by a tab within a row, and every row ends with CRLF, including the last.
  // Example: "a\tb\r\nc\td\r\n".
  const QString expected = cell(1, 1) + '\t' + cell(1, 2) + "\r\n" + cell(2, 1) + '\t' + cell(2, 2) + "\r\n";
  // Guards against the expectation matching by accident when the cells are empty.
  EXPECT_FALSE(cell(1, 1).isEmpty());
  std::unique_ptr<QMimeData> d = Content();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text(), expected);
  EXPECT_FALSE(d->hasFormat(SvgMimeType));
  // Ctrl+C in the grid is the command, not the grid's copy of one cell.
  QApplication::clipboard()->clear();
  // Sends the key to the grid so that the shortcut is resolved as it would be for a user.
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), expected);

  // With focus on the chart, the same page gives the picture and no text.
  page->Chart->setFocus();
  QCoreApplication::processEvents();
  d = Content();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->hasFormat(SvgMimeType));
  EXPECT_FALSE(d->hasText());
  EXPECT_EQ(SvgWidth(*d), QString::number(page->Chart->ChartWidth() / 10.0) + "mm");
}

TEST_F(ChartCopy, GridsAndTheAnalysisChartOfferTheCommandInTheirPopupMenus) {
  ASSERT_TRUE(W->Open(ExampleFile()));
  QAction* copy = W->ChartCopy()->EditCopy;
  int withMenu = 0;
  for (TDataGrid* g : W->findChildren<TDataGrid*>())
    if (g->contextMenuPolicy() == Qt::ActionsContextMenu) {
      ++withMenu;
      EXPECT_EQ(g->actions().value(0), copy);
    }
  // At least the flow, heating power and temperature grids have this menu.
  EXPECT_GE(withMenu, 3);  // flow, heating power, temperatures
  EXPECT_EQ(W->PageAnalysis()->Chart->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(W->PageAnalysis()->Chart->actions().contains(copy));
  // Still one command for Ctrl+C in a grid.
  Show(pgTemperature);
  auto* page = dynamic_cast<TPageTemperature*>(W->Page(pgTemperature));
  ASSERT_NE(page, nullptr);
  TDataGrid* grid = page->GridTemperatures;
  grid->selectionModel()->select(grid->Model()->index(1, 1), QItemSelectionModel::ClearAndSelect);
  grid->setFocus();
  QCoreApplication::processEvents();
  QApplication::clipboard()->clear();
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  // A single selected cell still ends with CRLF, which is the command's row format.
  EXPECT_EQ(QApplication::clipboard()->text(), grid->Model()->index(1, 1).data().toString() + "\r\n");
}

TEST_F(ChartCopy, PerDepthParametersGoAlongOnlyForADepthParameterAnalysisWithRows) {
  const QString file = Dir.filePath("depth.DWQ");
  // Writes the depth-profile project to the temporary directory and opens it as a user would.
  SaveProjectFile(*BuildDepthProfileProject(), file, false);
  ASSERT_TRUE(W->Open(file));
  TZorv* z = W->Project()->ActiveZorv();
  ASSERT_TRUE(z && z->AnalysisCount() == 2);
  TAnalysis* profiles = z->Analysis(0);
  TAnalysis* params = z->Analysis(1);
  ASSERT_EQ(params->AnalysisType, atDepthParams);
  Show(pgAnalysis);
  // A NaN cell is written as an empty field. For example, row two becomes "\t20\t2300000\t".
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TMtx fitted(2, 4);
  // Under the German locale the rows print with decimal commas, as "2,5" and "0,1", and 2400000
  // prints without an exponent.
  const double rows[2][4] = {{2.5, 10, 2400000, 0.1}, {nan, 20, 2300000, nan}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) fitted(i, j) = rows[i][j];
  const struct {
    TAnalysis* Shown;
    bool Fitted;
    QString Text;
  } cases[] = {
      {params, false, ""},  // not fitted yet: no rows
      {params, true, "2,5\t10\t2400000\t0,1\r\n\t20\t2300000\t\r\n"},
      {profiles, true, ""},  // a depth-temperature analysis has no parameters to give
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Text.toStdString());
    // Both analyses get the same matrix, so the text depends only on the analysis type and on
    // whether the matrix has rows.
    params->DepthParams = k.Fitted ? fitted : TMtx();
    profiles->DepthParams = k.Fitted ? fitted : TMtx();
    W->PageAnalysis()->SelectAnalysis(k.Shown);
    QCoreApplication::processEvents();
    ASSERT_EQ(W->PageAnalysis()->ActiveAnalysis(), k.Shown);
    // The picture is always present. Text appears only for the depth-parameter analysis once it
    // has rows.
    const std::unique_ptr<QMimeData> d = Content();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->hasFormat(SvgMimeType));
    EXPECT_EQ(d->hasText(), !k.Text.isEmpty());
    EXPECT_EQ(d->text(), k.Text);
  }
}
