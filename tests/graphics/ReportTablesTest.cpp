// Report page tables on the recording canvas (fixed metrics: 8 points are 28
// high with lines of 35, 10 points 35 with lines of 43; n characters are
// n * height div 2 wide).
#include "graphics/ReportTables.h"

#include "model/Settings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/RecordingCanvas.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {
struct TLocaleGuard {
  explicit TLocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
  ~TLocaleGuard() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

bool IsNumber(const QString& s) {
  bool ok = false;
  s.toInt(&ok);
  return ok;
}

// The row numbers drawn, with their right edge.
std::vector<std::pair<int, int>> RowNumbers(TRecordingCanvas& c) {
  std::vector<std::pair<int, int>> r;
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Text))
    if (IsNumber(k.Text)) r.push_back({k.Text.toInt(), k.Points[0].X + c.TextWidth(k.Text)});
  return r;
}
}  // namespace

TEST(DataTable, RowsPerPage) {
  TDataTable t;
  TRecordingCanvas c;
  t.Height = 2500;
  EXPECT_EQ(t.GetRowHeight(&c), 40);
  EXPECT_EQ(t.ty, (40 - 35) / 2);
  EXPECT_EQ(t.GetRows(&c), (2500 - 40 - 35) / 40);  // 60
  // A page too low for a row still takes one, so paging ends.
  for (int h : {0, 74, 100, -50}) {
    t.Height = h;
    EXPECT_EQ(t.GetRows(&c), 1) << h;
  }
}

TEST(DataTable, RowsAtTheLimitStayInOneBlock) {
  const TMtx m(200, 2, NaN);  // empty cells: only the row numbers are drawn
  TDataTable t;
  t.Height = 2500;  // 60 rows
  t.Width = 1800;
  t.Header = QStringList{"Zeit", "T"};
  t.DataMtx = &m;
  t.DataColumns = 2;
  t.RangeEnd = 59;
  TRecordingCanvas c;
  EXPECT_EQ(t.Draw(&c), 0);
  auto nums = RowNumbers(c);
  ASSERT_EQ(nums.size(), 60u);
  std::set<int> edges;
  for (auto& n : nums) edges.insert(n.second);
  EXPECT_EQ(edges.size(), 1u) << "one block";
  t.RangeEnd = 60;
  c.Clear();
  t.Draw(&c);
  nums = RowNumbers(c);
  ASSERT_EQ(nums.size(), 61u);
  EXPECT_NE(nums[60].second, nums[0].second) << "row 61 opens the second block";
}

TEST(DataTable, TwoBlocksNumberedOneToHundred) {
  const TMtx m(100, 3, NaN);  // empty cells: only the row numbers are drawn
  TDataTable t;
  t.Top = 500;
  t.Left = 200;
  t.Width = 1800;
  t.Height = 2075;  // Trunc((2075 - 75) / 40) = 50 rows
  t.Header = QStringList{"Zeit [h]", "Vorlauf", "Ruecklauf"};
  t.DataMtx = &m;
  t.DataColumns = 2;
  t.RangeStart = 0;
  t.RangeEnd = 99;
  TRecordingCanvas c;
  t.Draw(&c);
  const auto nums = RowNumbers(c);
  ASSERT_EQ(nums.size(), 100u);
  // nw = width of "99999" (70) + 30 = 100; b = (1800 - 200) div 6 = 266; f = 100 + 3 * 266 = 898.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(nums[i].first, i + 1);
    const int block = i < 50 ? 0 : 1;
    EXPECT_EQ(nums[i].second, 200 + block * 898 + 100 - 15) << i;
  }
  // The caption row is 70 high; the first row number sits at Top + 70 + ty.
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Text)) {
    if (k.Text == "1" || k.Text == "51") {
      EXPECT_EQ(k.Points[0].Y, 500 + 70 + 2);
    }
    if (k.Text == "50") {
      EXPECT_EQ(k.Points[0].Y, 500 + 70 + 49 * 40 + 2);
    }
  }
  int captions = 0;
  for (const QString& s : c.Texts())
    if (s == "Vorlauf") ++captions;
  EXPECT_EQ(captions, 2) << "each block has its caption row";
}

TEST(DataTable, ColumnWidthLimitAndEmptyCells) {
  TMtx m(2, 1);
  m(0, 0) = 1.5;
  m(1, 0) = NaN;
  TDataTable t;
  t.Width = 1800;
  t.Header = QStringList{"Zeit"};
  t.DataMtx = &m;
  t.RangeEnd = 2;  // one row more than the matrix holds
  TRecordingCanvas c;
  t.Draw(&c);
  // (1800 - 100) div 1 = 1700 is limited to 300: the value sits at 100 + 150.
  const QStringList texts = c.Texts();
  EXPECT_TRUE(texts.contains("1"));
  EXPECT_TRUE(texts.contains("3"));
  EXPECT_TRUE(texts.contains(".5"));
  for (const QString& s : texts) EXPECT_FALSE(s.contains("nan", Qt::CaseInsensitive));
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Text))
    if (k.Text == ".5") {
      EXPECT_EQ(k.Points[0].X, 100 + 150);
    }
  EXPECT_EQ(t.DataMtx, &m);
}

TEST(DataTable, DecimalAlignmentGermanAndEnglish) {
  TMtx m(2, 1);
  m(0, 0) = 12.5;
  m(1, 0) = 125;
  for (const QLocale& loc : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
    TLocaleGuard g(loc);
    TDataTable t;
    t.Width = 1800;
    t.Header = QStringList{"Zeit"};
    t.DataMtx = &m;
    t.RangeEnd = 1;
    TRecordingCanvas c;
    t.Draw(&c);
    const QString sep = loc.decimalPoint();
    const int centre = 100 + 150;
    int found = 0;
    for (const TCanvasCall& k : c.Calls(TCanvasOp::Text)) {
      if (k.Text == "12" || k.Text == "125") {
        EXPECT_EQ(k.Points[0].X + c.TextWidth(k.Text), centre) << k.Text.toStdString();
        ++found;
      }
      if (k.Text == sep + "5") {
        EXPECT_EQ(k.Points[0].X, centre);
        ++found;
      }
    }
    EXPECT_EQ(found, 3) << c.Dump().toStdString();
  }
}

TEST(ResultsTable, LayoutAndScientificValues) {
  TMtx m(2, 2);
  m(0, 0) = 0.000123;
  m(0, 1) = 12.5;
  m(1, 0) = NaN;  // a missing result
  m(1, 1) = 0;
  TResultsTable t;
  t.Top = 100;
  t.Left = 0;
  t.Width = 1800;
  t.HeaderRows = 1;
  t.Header = QStringList{"Name", "Wert", "Abstand"};
  t.Data = QStringList{"Row A", "Mittel"};
  t.DataMtx = &m;
  t.LastColIsDistance = true;
  t.LastRowIsAverage = true;
  t.MethodDescription = "Linienquelle";
  TRecordingCanvas c;
  // rh = 43 + 20 = 63; one caption row of 63; T = 63 + 3 * 63 + 10.
  EXPECT_EQ(t.Draw(&c), 63 + 3 * 63 + 10);
  const QStringList texts = c.Texts();
  EXPECT_EQ(texts[0], "Linienquelle");
  EXPECT_TRUE(texts.contains(QString::fromUtf8("1.23 \u00D7 10")));
  EXPECT_TRUE(texts.contains("-4"));
  EXPECT_TRUE(texts.contains("12.5"));
  EXPECT_FALSE(texts.contains("0")) << "the average row has no distance";
  for (const QString& s : texts) EXPECT_FALSE(s.contains("nan", Qt::CaseInsensitive));
  // Body top s = 10 + 63 + 63; value column 0 at 15 + 400.
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Text))
    if (k.Text == QString::fromUtf8("1.23 \u00D7 10")) {
      EXPECT_EQ(k.Points[0], (TPoint{415, 100 + 136 + 10}));
    }
  const auto frame = c.Calls(TCanvasOp::Polyline);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].Points[2], (TPoint{1799, 100 + 262}));
}

TEST(ResultsTable, AutosizeAndDegenerateCaptions) {
  TMtx m(1, 4, 1.0);
  TResultsTable t;
  t.Width = 1800;
  t.AutosizeColWidth = true;
  t.HeaderRows = 1;
  t.Header = QStringList{"a", "b", "c", "d", "e"};  // (1800 - 400) div 4 = 350, limited to 300
  t.Data = QStringList{"r"};
  t.DataMtx = &m;
  TRecordingCanvas c;
  t.Draw(&c);
  bool found = false;
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Line))
    if (k.Points[0].X == 400 + 300 * 4) found = true;
  EXPECT_TRUE(found);
  // One column, or no caption lines: no division by zero, the values still drawn.
  for (int headerRows : {1, 0, -1}) {
    t.HeaderRows = headerRows;
    t.Header = QStringList{"Name"};
    TRecordingCanvas d;
    EXPECT_GT(t.Draw(&d), 0) << headerRows;
    EXPECT_TRUE(d.Texts().contains(QString::fromUtf8("1.00 \u00D7 10"))) << headerRows;
  }
}

TEST(WellsTable, ColumnsAndHeight) {
  TWellsTable t;
  t.Top = 0;
  t.Left = 0;
  t.Width = 1800;
  t.RangeStart = 0;
  t.RangeEnd = 10;
  t.ColStrings = {{"Nr", "1", "2", "end"}, {"Name", "B1", "B2", "x"}, {"Tiefe", "100", "90", "x"}};
  TRecordingCanvas c;
  EXPECT_EQ(t.Draw(&c), 40);
  EXPECT_EQ(t.Height, 3 * 40);
  EXPECT_FALSE(c.Texts().contains("end")) << "the last entry is not a row";
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Text)) {
    if (k.Text == "B1") {
      EXPECT_EQ(k.Points[0].X, 15 + 70);
    }
    if (k.Text == "100") {
      EXPECT_EQ(k.Points[0].X, 15 + 70 + 350);
    }
  }
  // Two columns with running numbers: no division by zero.
  t.ColStrings = {{"Nr", "1"}, {"Name", "B1"}};
  TRecordingCanvas d;
  t.Draw(&d);
  EXPECT_TRUE(d.Texts().contains("Nr"));
}

// The tables of texts drawn on a page at 254 dpi (one pixel a unit) in a font
// as tall as their rows: the rule below the first row stays black under the
// text of every column.
TEST(TextTables, RulesStayUnderTheirTexts) {
  const QString name = QStringLiteral("WWWWWWWWWW");
  const struct {
    const char* Table;
    std::function<void(TCanvas*)> Draw;
    int Row;    // height of a row
    int Probe;  // where the second column's texts begin
  } cases[] = {
      {"wells",
       [&](TCanvas* c) {
         TWellsTable t;
         t.Width = 1800;
         t.RangeEnd = 10;
         t.DefaultFont.SetSize(13);
         t.ColStrings = {{"Nr", "1", "2", ""}, {name, name, name, ""}, {name, name, name, ""}};
         t.Draw(c);
       },
       40, 450},
      {"analyses",
       [&](TCanvas* c) {
         TAnalysisSumTable t;
         t.Width = 1800;
         t.RangeEnd = 10;
         t.FirstColNumbers = false;
         t.DefaultFont.SetSize(18);
         t.ColStrings = {{name, name, name, ""}, {name, name, name, ""}};
         t.Draw(c);
       },
       55, 950},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Table);
    QImage img(1900, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      TQPainterCanvas c(&p, TDeviceMetrics::FromDpi(254, 254));
      k.Draw(&c);
    }
    // Along the rule between the first two rows, past the first column's
    // rule, where the second column's texts stand.
    int white = 0;
    for (int x = k.Probe; x < k.Probe + 250; ++x)
      if (qGray(img.pixel(x, k.Row)) > 128) ++white;
    EXPECT_EQ(white, 0);
  }
}

TEST(AnalysisSumTable, LeavesTheCallersMatrixAndRanges) {
  const bool before = AnalysesAverage;
  AnalysesAverage = true;
  TMtx m(3, 1);
  m(0, 0) = 2;
  m(1, 0) = 4;
  m(2, 0) = 0;  // no value
  const TMtx copy = m;
  TAnalysisSumTable t;
  t.Width = 1800;
  t.RangeStart = 0;
  t.RangeEnd = 10;
  t.DataMtx = &m;
  t.ColStrings = {{"Nr", "1", "2", "3", ""}, {"Name", "A1", "A2", "A3", ""}, {"Lambda", "", "", "", ""}};
  for (int pass = 0; pass < 2; ++pass) {
    TRecordingCanvas c;
    EXPECT_EQ(t.Draw(&c), 55);
    EXPECT_EQ(m, copy);
    EXPECT_EQ(t.RangeStart, 0);
    EXPECT_EQ(t.RangeEnd, 10);
    const QStringList texts = c.Texts();
    EXPECT_TRUE(texts.contains("Durchschnitt"));
    EXPECT_EQ(texts.count(QString::fromUtf8("3.00 \u00D7 10")), 1) << "the mean of the positive values";
  }
  AnalysesAverage = before;
}
