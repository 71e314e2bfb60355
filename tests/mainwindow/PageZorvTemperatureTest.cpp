// The depth-profile data page, driven offscreen with the depth-profile test
// project: the grid over the test's matrix, what a selection makes the chart
// draw, the offsets, loop and average boxes with the depth label, and the
// grid's pop-up menu.
#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "mainwindow/PageZorvTemperature.h"
#include "mainwindow/ZorvLoggerImport.h"
#include "mainwindow/mainscreen.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "model/Settings.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/DepthProfileHelp.h"
#include "support/DepthProfileProject.h"
#include "support/PreviewAnswer.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

constexpr TColor kCurve = 0x2222B2, kPoint = 0x998877, kOffset = 0x4F4F2F;

// What one drawing of the chart held.
struct TDrawn {
  int Curves = 0;   // firebrick lines
  int Offsets = 0;  // dashed dark slate grey lines
  int Points = 0;   // light slate grey markers
};

class ZorvPage : public testing::Test {
protected:
  void SetUp() override { OpenFixture({}); }
  void OpenFixture(const TDepthProfileLayout& ALayout) {
    W = GermanTestWindow(Dir);
    const QString file = Dir.filePath("depth.DWQ");
    SaveProjectFile(*BuildDepthProfileProject(ALayout), file, false);
    ASSERT_TRUE(W->Open(file));
    W->resize(1400, 900);
    W->show();
    QCoreApplication::processEvents();
    Z = W->Project()->ActiveZorv();
    ASSERT_NE(Z, nullptr);
    ASSERT_TRUE(W->RequestPage(pgZorvTemperature));
    P = dynamic_cast<TPageZorvTemperature*>(W->Page(pgZorvTemperature));
    ASSERT_NE(P, nullptr);
    ASSERT_EQ(P->Zorv(), Z);
    W->grab();
    W->IsChanged = false;
  }
  void TearDown() override {
    if (W) W->IsChanged = false;
    W.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetLanguage(LanguageGerman);
  }

  TDrawn Draw() {
    TRecordingCanvas c;
    P->DrawZorvData(&c);
    TDrawn d;
    for (const TCanvasCall& k : c.Calls()) {
      const bool line = k.Op == TCanvasOp::Polyline || k.Op == TCanvasOp::Line;
      if (line && k.PenColor == kCurve && k.PenStyle == TPenStyle::psSolid) ++d.Curves;
      if (line && k.PenColor == kOffset && k.PenStyle == TPenStyle::psDash) ++d.Offsets;
      if (k.Op == TCanvasOp::Ellipse && k.BrushColor == kPoint) ++d.Points;
    }
    return d;
  }
  int Rows() const { return int(Z->Location.size()); }
  int Cols() const { return int(Z->TimePoint.size()); }
  // The grid column of a time of the test's first day.
  int ColumnAt(int hh, int mm) const {
    const double t = EncodeDateTime(2024, 5, 14, hh, mm);
    for (int j = 0; j < Cols(); ++j)
      if (std::abs(Z->TimePoint[j] - t) < 1e-6) return j + 1;
    return -1;
  }
  // The pop-up menu's states as the user finds them.
  void OpenPopup() { emit P->PopupZorvGrid->aboutToShow(); }

  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
  TZorv* Z = nullptr;
  TPageZorvTemperature* P = nullptr;
};

}  // namespace

TEST(ZorvPageSelection, OneCellKeepsTheCurveAColumnShowsItsProfileARowItsSeries) {
  struct TCase {
    TGridRect Rect;
    TDisplayWhat Before, After;
  };
  const TCase cases[] = {
      {{3, 5, 3, 5}, dwTemperatureLocation, dwTemperatureLocation},  // one cell
      {{3, 5, 3, 5}, dwTimeTemperature, dwTimeTemperature},
      {{3, 5, 3, 5}, dwNothing, dwNothing},
      {{3, 1, 3, 90}, dwTimeTemperature, dwTemperatureLocation},  // one column
      {{3, 4, 3, 6}, dwNothing, dwTemperatureLocation},
      {{1, 7, 40, 7}, dwTemperatureLocation, dwTimeTemperature},  // one row
      {{2, 7, 3, 7}, dwNothing, dwTimeTemperature},
      {{2, 7, 3, 8}, dwTimeTemperature, dwNothing},  // anything else
      {{2, 7, 3, 8}, dwTemperatureLocation, dwNothing},
      {{}, dwTemperatureLocation, dwNothing},  // nothing selected
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DisplayForSelection(c.Rect, c.Before), c.After)
        << c.Rect.Left << "," << c.Rect.Top << ".." << c.Rect.Right << "," << c.Rect.Bottom << " from " << c.Before;
}

TEST_F(ZorvPage, TheGridShowsTheMatrixWithoutCopyingOrChangingTheTest) {
  const QAbstractItemModel* m = P->GridZorvTemp->model();
  ASSERT_EQ(m->rowCount(), Rows());
  ASSERT_EQ(m->columnCount(), Cols());
  EXPECT_TRUE(P->GridZorvTemp->isVisible());
  // Locations with two decimals, temperatures with up to 8 digits, times as
  // date and time, all in the German locale.
  EXPECT_EQ(m->headerData(6, Qt::Vertical).toString(), "6,00");
  EXPECT_EQ(m->data(m->index(10, 20)).toString(), QLocale().toString(Z->Temperatures(10, 20), 'g', 8));
  EXPECT_EQ(m->headerData(15, Qt::Horizontal).toString(), "14.05.2024 10:30:00");
  EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_DOUBLE_EQ(P->maxlocation, Z->Location.back());
  EXPECT_NEAR(P->elapsedtime * 24, 13, 1e-9);
  double maxT = -1e300;
  for (double v : Z->Temperatures.Values()) maxT = std::max(maxT, v);
  EXPECT_EQ(P->maxtemperatues, maxT);
  // Filling again and painting write nothing back.
  const TMtx before = Z->Temperatures;
  W->PageRefresh->trigger();
  W->grab();
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(Z->Temperatures.Values(), before.Values());
}

TEST_F(ZorvPage, TheSelectionSetsTheAxesAndPicksTheCurve) {
  struct TCase {
    const char* Name;
    TGridRect Rect;
    TDisplayWhat Shows;
    bool LeftInvert;
    double LeftMax, BottomMax;
    TDrawn Drawn;
  };
  // Largest temperature below 30 °C, 13 hours of record, the cable 172 m long.
  const TCase cases[] = {
      {"column", {5, 1, 5, 173}, dwTemperatureLocation, false, 172, 30, {1, 2, 0}},
      {"cell of the profile", {5, 40, 5, 40}, dwTemperatureLocation, false, 172, 30, {1, 2, 1}},
      {"row", {1, 40, 79, 40}, dwTimeTemperature, true, 30, 15, {1, 0, 0}},
      {"cell of the series", {9, 40, 9, 40}, dwTimeTemperature, true, 30, 15, {1, 0, 1}},
      {"block", {2, 2, 4, 4}, dwNothing, true, 30, 15, {0, 0, 0}},
  };
  ASSERT_LT(P->maxtemperatues, 30);
  ASSERT_GT(P->maxtemperatues, 20);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    P->Select(c.Rect);
    EXPECT_EQ(P->Selection(), c.Rect);
    EXPECT_EQ(P->DisplayWhat, c.Shows);
    TVomkAxis* l = P->VomkChartZorvData->LeftAxis();
    TVomkAxis* b = P->VomkChartZorvData->BottomAxis();
    EXPECT_EQ(l->Invert(), c.LeftInvert);
    EXPECT_EQ(l->Min(), 0);
    EXPECT_DOUBLE_EQ(l->Max(), c.LeftMax);
    EXPECT_DOUBLE_EQ(b->Max(), c.BottomMax);
    W->grab();
    const TDrawn d = Draw();
    EXPECT_EQ(d.Curves, c.Drawn.Curves);
    EXPECT_EQ(d.Offsets, c.Drawn.Offsets);
    EXPECT_EQ(d.Points, c.Drawn.Points);
  }
  P->Select({1, 40, 79, 40});
  EXPECT_EQ(P->VomkChartZorvData->BottomAxis()->Caption(), "Zeit seit Beginn der Messungen [h]");
  W->SetInterfaceLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_EQ(P->VomkChartZorvData->BottomAxis()->Caption(), "Time since the start of the measurements [h]");
  EXPECT_EQ(P->LblOffsetIn->text(), "Offset inlet (location = ground level)");
  EXPECT_FALSE(W->IsChanged);
}

// With fewer than three measuring times (or locations) the chart stays empty.
TEST_F(ZorvPage, TwoMeasuringTimesShowTheGridButNeverACurve) {
  W.reset();
  TDepthProfileLayout two;
  two.TimePoints = 2;
  OpenFixture(two);
  EXPECT_EQ(P->GridZorvTemp->model()->columnCount(), 2);
  EXPECT_TRUE(P->GridZorvTemp->isVisible());
  for (const TGridRect& r : {TGridRect{1, 1, 1, 173}, TGridRect{1, 9, 2, 9}, TGridRect{2, 9, 2, 9}}) {
    P->Select(r);
    const TDrawn d = Draw();
    EXPECT_EQ(d.Curves + d.Offsets + d.Points, 0);
  }
}

// The help's example files, copied out of either language's page and imported
// in their layout, give a chart: a location over time and a profile over depth.
TEST_F(ZorvPage, TheHelpsExampleFilesImportAndChart) {
  for (const THelpLanguage& l : HelpLanguages()) {
    const QStringList examples = DepthProfileHelpExamples(QString::fromLatin1(l.Language));
    ASSERT_EQ(examples.size(), 2) << l.Language;
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(std::string(l.Language) + (k == 0 ? " in rows" : " in columns"));
      QLocale::setDefault(l.Locale);
      const QString file = Dir.filePath(QStringLiteral("help-example-%1-%2.txt").arg(l.Language).arg(k));
      {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(examples[k].toUtf8());
      }
      TPreviewAnswer answer(k == 0 ? &TFormDataPreview::BtnInRows : &TFormDataPreview::BtnInColumns, true);
      ASSERT_TRUE(ImportZorvLoggerFile(W.get(), *Z, file));
      W->PageRefreshExecute();
      EXPECT_GE(Cols(), 3);
      ASSERT_EQ(Rows(), 3);
      P->Select({1, 2, Cols(), 2});  // the second location over time
      EXPECT_EQ(Draw().Curves, 1);
      P->Select({2, 1, 2, Rows()});  // the second point in time over depth
      EXPECT_EQ(Draw().Curves, 1);
    }
  }
}

TEST_F(ZorvPage, ATestWithoutTemperaturesHidesTheGridAndDrawsNothing) {
  Z->Temperatures = TMtx();
  W->PageRefresh->trigger();
  EXPECT_FALSE(P->GridZorvTemp->isVisible());
  EXPECT_EQ(P->GridZorvTemp->model()->rowCount(), 0);
  const TDrawn d = Draw();
  EXPECT_EQ(d.Curves + d.Offsets + d.Points, 0);
}

// A matrix that shrinks before the grid is filled again is neither read
// beyond its end nor drawn; the next fill shows it.
TEST_F(ZorvPage, AMatrixChangedBehindThePageIsNotReadBeyondItsEnd) {
  P->Select({5, 1, 5, 173});
  Z->Temperatures.Resize(3, 3);
  const QAbstractItemModel* m = P->GridZorvTemp->model();
  EXPECT_EQ(m->data(m->index(100, 50)).toString(), "");
  EXPECT_EQ(m->data(m->index(2, 2)).toString(), QLocale().toString(Z->Temperatures(2, 2), 'g', 8));
  W->grab();
  EXPECT_EQ(Draw().Curves, 0);
  W->PageRefresh->trigger();
  EXPECT_EQ(m->rowCount(), 3);
  P->Select({2, 1, 2, 3});
  EXPECT_EQ(Draw().Curves, 1);
}

TEST_F(ZorvPage, TypedOffsetsAndTheLoopBoxSetTheTestAndTheDepthLabel) {
  EXPECT_EQ(P->EdtOffsetIn->text(), "6");
  EXPECT_EQ(P->EdtOffsetOut->text(), "166");
  EXPECT_TRUE(P->CBoxIsLoop->isChecked());
  EXPECT_EQ(P->LblDepthOfBorehole->text(), "Max. Tiefe: 80,0 [m]");
  P->Select({5, 1, 5, 173});

  P->EdtOffsetIn->selectAll();
  QTest::keyClicks(P->EdtOffsetIn, "10,5");
  QTest::keyClick(P->EdtOffsetIn, Qt::Key_Return);
  EXPECT_EQ(Z->OffsetIn, 10.5);
  EXPECT_TRUE(W->IsChanged);
  EXPECT_EQ(P->LblDepthOfBorehole->text(), "Max. Tiefe: 77,8 [m]");  // (166 - 10.5) / 2

  // Text that is no number is refused on Enter and the offset stays.
  for (const char* text : {"abc", "nan", "inf", "10.5"}) {
    SCOPED_TRACE(text);
    Prompt.Rec.Clear();
    P->EdtOffsetIn->selectAll();
    QTest::keyClicks(P->EdtOffsetIn, text);
    QTest::keyClick(P->EdtOffsetIn, Qt::Key_Return);
    EXPECT_EQ(Z->OffsetIn, 10.5);
    EXPECT_EQ(P->EdtOffsetIn->text(), "10,5");
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_TRUE(Prompt.Rec.Texts()[0].startsWith(P->LblOffsetIn->text() + ": „" + text + "“ ist keine Zahl."))
        << Prompt.Rec.Texts()[0].toStdString();
    EXPECT_EQ(P->LblDepthOfBorehole->text(), "Max. Tiefe: 77,8 [m]");
  }
  // An emptied field leaves the offset missing: no depth, no line.
  P->EdtOffsetIn->selectAll();
  QTest::keyClick(P->EdtOffsetIn, Qt::Key_Backspace);
  EXPECT_TRUE(std::isnan(Z->OffsetIn));
  EXPECT_EQ(P->LblDepthOfBorehole->text(), "");
  EXPECT_EQ(Draw().Offsets, 1);  // the outlet only
  // A missing offset is shown as an empty field.
  P->InitZorvPage();
  EXPECT_EQ(P->EdtOffsetIn->text(), "");
  P->EdtOffsetIn->selectAll();
  QTest::keyClicks(P->EdtOffsetIn, "6");

  // Switching the loop off disables the outlet and hides its line.
  P->CBoxIsLoop->click();
  EXPECT_TRUE(Z->SingleEnded);
  EXPECT_FALSE(P->EdtOffsetOut->isEnabled());
  EXPECT_FALSE(P->CBoxUseAverage->isEnabled());
  EXPECT_EQ(Draw().Offsets, 1);
  EXPECT_EQ(P->LblDepthOfBorehole->text(), "Max. Tiefe: 166,0 [m]");  // last location - inlet
  P->CBoxIsLoop->click();
  EXPECT_FALSE(Z->SingleEnded);
  EXPECT_TRUE(P->EdtOffsetOut->isEnabled());
  EXPECT_EQ(Draw().Offsets, 2);
  P->CBoxUseAverage->click();
  EXPECT_TRUE(Z->UseAverage);

  // The label names the map length unit.
  Z->ConvertLengthMap(ctFoot);
  Z->Unit_LMap = ctFoot;
  P->InitZorvPage();
  EXPECT_TRUE(P->LblDepthOfBorehole->text().startsWith("Max. Tiefe: 262,5 ["));
  EXPECT_TRUE(P->LblDepthOfBorehole->text().endsWith(Z->StrLengthMap() + "]"));
}

TEST_F(ZorvPage, FillingTheControlsMarksNothingChanged) {
  const double in = Z->OffsetIn, out = Z->OffsetOut;
  P->InitZorvPage();
  W->RequestPage(pgTest);
  W->RequestPage(pgZorvTemperature);
  W->SetInterfaceLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_FALSE(W->IsChanged);
  EXPECT_EQ(Z->OffsetIn, in);
  EXPECT_EQ(Z->OffsetOut, out);
}

TEST_F(ZorvPage, ThePopupTakesOffsetsAndTheHeatingFromTheSelection) {
  struct TState {
    const char* Name;
    TGridRect Rect;
    bool Loop;
    bool In, Out, Start, End;
  };
  const TState states[] = {
      {"row, loop", {1, 12, 79, 12}, true, true, true, false, false},
      {"row, single-ended", {1, 12, 79, 12}, false, true, false, false, false},
      {"column", {16, 1, 16, 173}, true, false, false, true, true},
      {"cell", {16, 12, 16, 12}, true, true, true, true, true},
      {"block", {2, 2, 4, 4}, true, false, false, false, false},
  };
  for (const TState& s : states) {
    SCOPED_TRACE(s.Name);
    if (P->CBoxIsLoop->isChecked() != s.Loop) P->CBoxIsLoop->click();
    P->Select(s.Rect);
    OpenPopup();
    EXPECT_EQ(P->ActOffsetIn->isEnabled(), s.In);
    EXPECT_EQ(P->ActOffsetOut->isEnabled(), s.Out);
    EXPECT_EQ(P->ActHeatStart->isEnabled(), s.Start);
    EXPECT_EQ(P->ActHeatEnd->isEnabled(), s.End);
  }
  W->IsChanged = false;
  P->Select({1, 12, 79, 12});
  OpenPopup();
  P->ActOffsetIn->trigger();
  EXPECT_EQ(Z->OffsetIn, 11);
  EXPECT_EQ(P->EdtOffsetIn->text(), "11");
  EXPECT_EQ(P->LblDepthOfBorehole->text(), "Max. Tiefe: 77,5 [m]");
  EXPECT_TRUE(W->IsChanged);
  P->Select({1, 160, 79, 160});
  OpenPopup();
  P->ActOffsetOut->trigger();
  EXPECT_EQ(Z->OffsetOut, 159);
  EXPECT_EQ(P->EdtOffsetOut->text(), "159");

  // Test start 08:00, measuring time 10:30 of the same day.
  const int col = ColumnAt(10, 30);
  ASSERT_EQ(col, 16);
  P->Select({col, 1, col, 173});
  OpenPopup();
  P->ActHeatStart->trigger();
  EXPECT_DOUBLE_EQ(Z->HeatPower->StartTime, 2.5);  // hours
  Z->Unit_T = ctSecond;
  P->ActHeatStart->trigger();
  EXPECT_EQ(Z->HeatPower->StartTime, 9000);
  P->Select({ColumnAt(20, 0), 1, ColumnAt(20, 0), 173});
  OpenPopup();
  P->ActHeatEnd->trigger();
  EXPECT_EQ(Z->HeatPower->EndTime, 12 * 3600);
  // A test without a time unit cannot take the time: the user is told, the
  // heating end stays.
  Z->Unit_T = CIllegalConvType;
  P->ActHeatEnd->trigger();
  EXPECT_EQ(Z->HeatPower->EndTime, 12 * 3600);
  EXPECT_EQ(Prompt.Rec.Entries.size(), 1u);
}

TEST_F(ZorvPage, AFillTakesTheNewTestAndTheDeletedOneIsForgotten) {
  // A second, empty depth-profile test clicked in the test list.
  TZorv* empty = W->Project()->CreateZorv();
  W->SetProjectControls();
  QListWidgetItem* item = W->ListBoxTests->item(1);
  ASSERT_NE(item, nullptr);
  W->ListBoxTests->setCurrentItem(item);
  emit W->ListBoxTests->itemClicked(item);
  ASSERT_EQ(W->Project()->ActiveTest, empty);
  ASSERT_TRUE(W->RequestPage(pgZorvTemperature));
  EXPECT_EQ(P->Zorv(), empty);
  EXPECT_FALSE(P->GridZorvTemp->isVisible());
  EXPECT_EQ(P->GridModel->Test(), nullptr);
  W->DeleteTests({empty});
  EXPECT_EQ(P->GridModel->Test() == nullptr || P->GridModel->Test() == W->Project()->ActiveTest, true);
  EXPECT_NE(P->Zorv(), empty);
}

// A pop-up item whose work fails tells the user as every command of the main
// window does, memory running out included; nothing escapes into the event loop.
TEST_F(ZorvPage, APopupItemThatFailsTellsTheUserWhy) {
  struct TCase {
    const char* Name;
    std::function<void()> Fail;
    QString Message;
  };
  const TCase cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, QString::fromUtf8("Nicht genügend Arbeitsspeicher.")},
      {"error", [] { throw std::runtime_error("Kaputt"); }, QStringLiteral("Kaputt")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Prompt.Rec.Clear();
    P->OnChanged = c.Fail;
    P->Select({1, 12, 79, 12});
    OpenPopup();
    P->ActOffsetIn->trigger();
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Text.toStdString(), c.Message.toStdString());
  }
}

// The grid's measuring times are written in the system's format and its
// locations as numbers of the system's locale, whatever the interface
// language: a switch retranslates the page, writes the times anew (as they
// were) with their columns wide enough for them, and leaves the locations
// alone.
TEST_F(ZorvPage, ALanguageSwitchKeepsTheSystemsGridTimesAndLocations) {
  const auto header = [&](Qt::Orientation o, int i) {
    return P->GridModel->headerData(i, o, Qt::DisplayRole).toString().toStdString();
  };
  EXPECT_EQ(header(Qt::Horizontal, 0), "14.05.2024 08:00:00");
  const std::string location = header(Qt::Vertical, 0);
  QSignalSpy spy(P->GridModel, &QAbstractItemModel::headerDataChanged);
  W->SetInterfaceLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_EQ(P->CBoxIsLoop->text(), QStringLiteral("Loop"));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
  EXPECT_EQ(header(Qt::Horizontal, 0), "14.05.2024 08:00:00");
  EXPECT_EQ(header(Qt::Vertical, 0), location);
  const QFontMetrics fm = P->GridZorvTemp->horizontalHeader()->fontMetrics();
  EXPECT_GE(P->GridZorvTemp->columnWidth(0), fm.horizontalAdvance(QStringLiteral("14.05.2024 08:00:00")));
}
