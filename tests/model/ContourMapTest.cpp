/*
 * Tests contour extraction on small hand-made grids: the segments of each level from
 * ContourSegments, their chaining into lines by BuildContours and MakePolyline, degenerate or
 * mismatched grids, the text export of the grid and the binary record. SetGrid lays out grids
 * through FillGrid with nodes 10 units apart. ReferenceChain is a plain rescanning chainer whose
 * pieces serve as the expected result for the indexed chaining. TPromptsGuard records the
 * messages, so tests can count them.
 */
#include "ContourTestUtil.h"
#include "model/ColorShadedContourMap.h"
#include "model/ContourMap.h"
#include "model/Units.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <QFile>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>

namespace {

// A map with coordinates 0, 10, 20 ... and the given rows of values.
void SetGrid(TContourMap& m, const std::vector<std::vector<double>>& rows, TVec levels) {
  // The width comes from the first row, and the outer index j is the Y index, so rows[1][0] lands
  // at X = 0, Y = 10.
  FillGrid(m, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), [&](int i, int j) { return rows[j][i]; });
  // FillGrid sets only X, Y and Data, so the levels are set here afterwards.
  m.Z = std::move(levels);
}

// The chaining exactly as described: scan the list from its start after every
// join, move the rest to a new line in reverse order.
std::vector<std::vector<TContourPoint>> ReferenceChain(std::vector<TContourSegment> segs) {
  std::vector<std::vector<TContourPoint>> pieces;
  // Each outer pass builds one piece, starting from whatever segment is first in the remaining
  // list.
  while (!segs.empty()) {
    // A deque so points can be added at either end of the growing piece.
    std::deque<TContourPoint> pts{segs[0].P1, segs[0].P2};
    segs.erase(segs.begin());
    bool joined = true;
    while (joined) {
      joined = false;
      // After each join the break below ends this for loop and the while loop starts the scan
      // again from index 0, as the plain rescanning requires.
      for (size_t i = 0; i < segs.size(); ++i) {
        const TContourSegment& s = segs[i];
        // The order of these four tests decides which end grows when several segments could join:
        // the front is tried before the back.
        if (s.P1 == pts.front())
          pts.push_front(s.P2);
        else if (s.P2 == pts.front())
          pts.push_front(s.P1);
        else if (s.P2 == pts.back())
          pts.push_back(s.P1);
        else if (s.P1 == pts.back())
          pts.push_back(s.P2);
        else
          continue;
        // The joined segment is removed so it cannot be used twice.
        segs.erase(segs.begin() + static_cast<long>(i));
        joined = true;
        break;
      }
    }
    // A piece ends once a full scan finds no segment touching either end.
    pieces.emplace_back(pts.begin(), pts.end());
    // The rest is reversed, so the next piece starts from what was the last remaining segment. The
    // line order expected in IndexedChainingEqualsRescanningTheList depends on this.
    std::reverse(segs.begin(), segs.end());
  }
  return pieces;
}

}  // namespace

// Cell values 0, 1, 1, 2 with levels 0 to 3. Level 0 equals the cell minimum and level 2 equals
// its maximum, which only touches the corner (10, 10), so both are expected to give nothing.
TEST(ContourPass, ALevelAtTheCellMinimumGivesNoSegment) {
  TContourMap m;
  SetGrid(m, {{0, 1}, {1, 2}}, {0, 1, 2, 3});
  const auto segs = m.ContourSegments();
  EXPECT_TRUE(segs[0].empty());   // the cell's minimum
  EXPECT_FALSE(segs[1].empty());
  EXPECT_TRUE(segs[2].empty());   // the maximum only touches a corner
  EXPECT_TRUE(segs[3].empty());
  // Level 1 passes the two corners of value 1 and the centre (1).
  for (const TContourSegment& s : segs[1]) {
    // X + Y = 10 holds on the diagonal from (10, 0) to (0, 10), which holds both corners of value
    // 1 and the centre.
    EXPECT_EQ(s.P1.X + s.P1.Y, 10) << s.P1.X << "," << s.P1.Y;
    EXPECT_EQ(s.P2.X + s.P2.Y, 10) << s.P2.X << "," << s.P2.Y;
  }
}

// Both rows hold 0 at X = 0 and 4 at X = 10, so level 1 crosses at 10 · (1 − 0) / (4 − 0) = 2.5 on
// every edge.
TEST(ContourPass, CrossingsLieWhereTheValuesInterpolate) {
  TContourMap m;
  SetGrid(m, {{0, 4}, {0, 4}}, {1});
  const auto segs = m.ContourSegments();
  ASSERT_FALSE(segs[0].empty());
  for (const TContourSegment& s : segs[0]) {
    EXPECT_DOUBLE_EQ(s.P1.X, 2.5);
    EXPECT_DOUBLE_EQ(s.P2.X, 2.5);
  }
}

// A single peak of 1 at (10, 10) in a field of 0 gives one ring at level 0.5. A closed line
// repeats its first point at the end, and chaining uses up its segments.
TEST(BuildContours, ClosedLineEndsOnItsFirstPoint) {
  TVomkContourMap m;
  SetGrid(m, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0.5});
  m.BuildContours();
  ASSERT_EQ(m.LineCount(), 1);
  const TContourLine* l = m.Line(0);
  ASSERT_GT(l->Points().size(), 4u);
  EXPECT_EQ(l->Points().front(), l->Points().back());
  EXPECT_EQ(l->PtArray().front(), l->PtArray().back());
  EXPECT_TRUE(l->Segments().empty());
}

// Peaks at (10, 10) and (30, 10) give two separate rings for each level below 1.
TEST(BuildContours, TwoPiecesOfOneLevelGiveTwoLinesAfterAllLevels) {
  TVomkContourMap m;
  SetGrid(m, {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}}, {0.5, 0.75, 2});
  m.BuildContours();
  // Levels 0.5 and 0.75 have two rings each, level 2 none.
  ASSERT_EQ(m.LineCount(), 5);
  // The first piece of each level comes in level order, even when it is empty, as for level 2. The
  // second pieces follow after all levels.
  const double levels[] = {0.5, 0.75, 2, 0.5, 0.75};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.Line(i)->ZLevel, levels[i]) << i;
  EXPECT_TRUE(m.Line(2)->Points().empty());
  for (int i : {0, 1, 3, 4}) {
    const auto& p = m.Line(i)->Points();
    ASSERT_FALSE(p.empty()) << i;
    EXPECT_EQ(p.front(), p.back()) << i;
  }
  // The rings of a level lie around different peaks.
  EXPECT_NE(m.Line(0)->Points()[0].X < 20, m.Line(3)->Points()[0].X < 20);
}

// A single column, a single row and a grid flat at level 1 have no cell a level can cross. Each is
// expected to give one empty line per level and no message.
TEST(BuildContours, DegenerateGridsGiveOneEmptyLinePerLevel) {
  TPromptsGuard prompts;
  const struct {
    const char* name;
    std::vector<std::vector<double>> rows;
  } cases[] = {{"one column", {{1}, {2}, {3}}}, {"one row", {{1, 2, 3}}}, {"flat at a level", {{1, 1}, {1, 1}}}};
  for (const auto& c : cases) {
    TVomkContourMap m;
    SetGrid(m, c.rows, {1, 2});
    m.BuildContours();
    ASSERT_EQ(m.LineCount(), 2) << c.name;
    for (const auto& l : m.TheLines()) EXPECT_TRUE(l->Points().empty()) << c.name;
  }
  // Degenerate grids raise no message, unlike the mismatch in the next test.
  EXPECT_TRUE(prompts.Rec.Entries.empty());
}

TEST(BuildContours, ValuesThatDoNotMatchTheCoordinatesAreRefusedWithAMessage) {
  TPromptsGuard prompts;
  TVomkContourMap m;
  SetGrid(m, {{0, 1}, {1, 2}}, {0.5});
  // A grid without values (as created) is silently empty.
  TVomkContourMap fresh;
  // A map that was never filled is expected to give six lines and no message.
  fresh.BuildContours();
  EXPECT_EQ(fresh.LineCount(), 6);
  EXPECT_TRUE(prompts.Rec.Entries.empty());
  // X now has three entries while Data has two columns. BuildContours must then give one empty
  // line for the single level and one message.
  m.X.push_back(30);  // three columns, two values per row
  m.BuildContours();
  ASSERT_EQ(m.LineCount(), 1);
  EXPECT_TRUE(m.Line(0)->Points().empty());
  EXPECT_EQ(prompts.Rec.Entries.size(), 1u);
  QStringList out;
  // The export of the mismatched map writes nothing and adds a second message.
  m.SaveToStrings(ctMeter, ctMeter, out, 0, 0, 1000);
  EXPECT_TRUE(out.isEmpty());
  EXPECT_EQ(prompts.Rec.Entries.size(), 2u);
}

TEST(BuildContours, MissingValuesLeaveTheirCellsOut) {
  TVomkContourMap m;
  // The NaN at the centre node touches all four cells, so only cells without it can contribute. No
  // point may have a NaN coordinate.
  SetGrid(m, {{0, 0, 0}, {0, NaN, 2}, {0, 2, 2}}, {1});
  m.BuildContours();
  for (const auto& l : m.TheLines())
    for (const TContourPoint& p : l->Points()) {
      EXPECT_FALSE(std::isnan(p.X));
      EXPECT_FALSE(std::isnan(p.Y));
    }
}

// The indexed chaining must give the lines of the plain rescanning one, in the
// same order and with the same points, on a grid full of ties, saddles and
// separate pieces.
TEST(BuildContours, IndexedChainingEqualsRescanningTheList) {
  // Rounding a product of sines gives many nodes exactly on the integer levels (ties), along with
  // saddles and separate pieces. The (i % 7 == 0) term adds a ridge on every seventh column.
  TVomkContourMap m;
  const int n = 40;
  std::vector<std::vector<double>> rows(n, std::vector<double>(n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) rows[j][i] = std::round(3 * std::sin(i * 0.37) * std::cos(j * 0.29) + (i % 7 == 0));
  // 0.5 is the only level that no rounded value can equal.
  SetGrid(m, rows, {-2, -1, 0, 0.5, 1, 2, 3});
  const auto perLevel = m.ContourSegments();
  std::vector<std::pair<double, std::vector<TContourPoint>>> expected, later;
  for (size_t k = 0; k < perLevel.size(); ++k) {
    const auto pieces = ReferenceChain(perLevel[k]);
    // Each level contributes its first piece in order, or an empty line if it has none. Its
    // further pieces are gathered in later and appended after all levels, matching the order shown
    // in TwoPiecesOfOneLevelGiveTwoLinesAfterAllLevels.
    expected.push_back({m.Z[k], pieces.empty() ? std::vector<TContourPoint>{} : pieces[0]});
    for (size_t p = 1; p < pieces.size(); ++p) later.push_back({m.Z[k], pieces[p]});
  }
  expected.insert(expected.end(), later.begin(), later.end());
  // Without several extra pieces the comparison would not exercise the ordering of later pieces.
  EXPECT_GT(later.size(), 5u);
  m.BuildContours();
  ASSERT_EQ(m.LineCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < m.LineCount(); ++i) {
    EXPECT_EQ(m.Line(i)->ZLevel, expected[i].first) << i;
    // Vector equality compares every point exactly, in order.
    EXPECT_TRUE(m.Line(i)->Points() == expected[i].second) << "line " << i;
  }

  // MakePolyline one piece at a time gives the same pieces.
  TContourLine line;
  // Index 2 is level 0, which is rich in ties on this grid.
  for (const TContourSegment& s : perLevel[2]) line.AddSegment(s.P1.X, s.P1.Y, s.P2.X, s.P2.Y);
  const auto pieces = ReferenceChain(perLevel[2]);
  ASSERT_GT(pieces.size(), 1u);
  // MakePolyline chains the first piece into line itself. It returns the unused segments as a new
  // line, or nullptr once none remain.
  std::unique_ptr<TContourLine> next = line.MakePolyline();
  EXPECT_TRUE(line.Points() == pieces[0]);
  for (size_t p = 1; p < pieces.size(); ++p) {
    ASSERT_NE(next, nullptr) << p;
    // MakePolyline must run on next before its points are checked, because the call turns its
    // segments into points.
    std::unique_ptr<TContourLine> after = next->MakePolyline();
    EXPECT_TRUE(next->Points() == pieces[p]) << p;
    next = std::move(after);
  }
  // After the last piece nothing may be left over.
  EXPECT_EQ(next, nullptr);
}

// 10 + 1e-9 differs from 10, so the second segment cannot join. -0.0 == 0.0 in IEEE comparison, so
// the third one joins at the front, giving (0, 5), (0, 0), (10, 0).
TEST(MakePolyline, EndPointsAreComparedExactly) {
  TContourLine l;
  l.AddSegment(0, 0, 10, 0);
  l.AddSegment(10 + 1e-9, 0, 20, 0);
  l.AddSegment(-0.0, 5, 0, 0);  // -0 equals 0
  std::unique_ptr<TContourLine> rest = l.MakePolyline();
  ASSERT_EQ(l.Points().size(), 3u);
  EXPECT_EQ(l.Points()[0], TContourPoint(0, 5));
  EXPECT_EQ(l.Points()[2], TContourPoint(10, 0));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->Segments().size(), 1u);
  // The rest holds one segment, which its own MakePolyline consumes, leaving nothing.
  EXPECT_EQ(rest->MakePolyline(), nullptr);
  EXPECT_EQ(rest->PtArray(), (std::vector<QPoint>{QPoint(10, 0), QPoint(20, 0)}));
}

// Traced with the test order front P1, front P2, back P2, back P1: (1,0)-(2,0) meets the back and
// appends (2,0), (0,0)-(−1,0) meets the front and prepends (−1,0), and (3,0)-(2,0) meets the back
// and appends (3,0). Every segment joins, so nothing remains.
TEST(MakePolyline, JoinsInTheOrderOfTheTests) {
  // Segment 0 runs (0,0)-(1,0). Segment 1 starts at the first point, so it
  // goes in front although segment 2 would extend the end.
  TContourLine l;
  l.AddSegment(0, 0, 1, 0);
  l.AddSegment(1, 0, 2, 0);
  l.AddSegment(0, 0, -1, 0);
  l.AddSegment(3, 0, 2, 0);
  EXPECT_EQ(l.MakePolyline(), nullptr);
  const std::vector<QPoint> want{{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
  EXPECT_EQ(l.PtArray(), want);
}

// Values are in metres and written in centimetres: 1.5 becomes 150, −0.25 becomes −25, and 1e-8
// becomes 0.000001. Nodes run along a row first, and the expected text places X = 100 at 10 m and
// Y = 50 at 5 m past the origin.
TEST(ContourGridExport, RowsOfTheGridFirstInMapUnits) {
  TContourMap m;
  SetGrid(m, {{1.5, -0.25}, {2, 1e-8}}, {1});
  m.X = {0, 100};
  m.Y = {0, 50};
  QStringList out;
  // 1 : 1000 with the origin (100, 200) m, map in metres, values in centimetres.
  m.SaveToStrings(ctMeter, ctCentimeter, out, 100, 200, 1000);
  const QStringList want = {" 100\t 200\t 150", " 110\t 200\t-25", " 100\t 205\t 200", " 110\t 205\t 0.000001"};
  EXPECT_EQ(out, want);

  // The German locale writes a decimal comma, as in −0,25.
  TLocaleGuard german(GermanLocale());
  QStringList de;
  m.SaveToStrings(ctMillimeter, ctMeter, de, 0.5, 0, 1000);
  // Row 1 is node X = 100, Y = 0. In millimetres, the origin 0.5 plus 10 m gives 10500.
  EXPECT_EQ(de[1], QStringLiteral(" 10500\t 0\t-0,25"));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("grid.txt"));
  m.SaveToFile(ctMeter, ctMeter, file, 0, 0, 1000);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Four lines ending in newlines split into five parts, the last one empty.
  EXPECT_EQ(f.readAll().split('\n').size(), 5);
}

// A fresh colour-shaded map must write exactly these bytes. A map with changed fields must then
// read back to the same values and write the same record again.
TEST(ContourRecord, GoldenBytesAndRoundTrip) {
  TVomkColorShadedContourMap m;
  const QByteArray bytes = WrittenBytes([&](BinWriter& w) { m.WriteData(w); });
  const QByteArray want = FromHex(
      "FF FF FF 00 00 00 80 00 FF FF FF 00 00 00 FF 00"  // colours
      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // ZColorMin, ZColorMax
      " 01 01 3C 00 00 00 00 01"                         // auto, auto, 60, ShowColors, lpBottom
      " 00 00 00 FF 00 03 00 00 00 01 F4 01 00 00"       // ShowContours, clBlue, 3, labels, 500
      " 06 00 00 00 23 00 23 00 30 00 2E 00 30 00 23 00" // "##0.0#"
      " 07 00 00 00 56 00 65 00 72 00 64 00 61 00 6E 00 61 00 0C 00 00 00 00 00 00 00 00 00 00 00"
      " 01 01 01"
      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      " 00 01"
      " 64 00 00 00 64 00 00 00");
  // Comparing hex strings makes a failure show the differing bytes.
  EXPECT_EQ(Hex(bytes).toStdString(), Hex(want).toStdString());

  TVomkColorShadedContourMap a;
  a.MinColor = 0x010203;
  a.ZColorMax = 12.5;
  a.Transparency = 20;
  a.LegendPos = TLegendPos::lpTop;
  a.LineLabelFormat = QStringLiteral("0.0");
  a.ZDist = 0.25;
  a.ShowContours = true;
  a.X.resize(7);
  a.Y.resize(9);
  const QByteArray rec = WrittenBytes([&](BinWriter& w) { a.WriteData(w); });
  TVomkColorShadedContourMap b;
  QBuffer buf;
  buf.setData(rec);
  buf.open(QIODevice::ReadOnly);
  BinReader r(&buf);
  b.ReadData(r);
  // AtEnd shows that ReadData consumed exactly the record WriteData wrote.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(b.MinColor, 0x010203);
  EXPECT_EQ(b.ZColorMax, 12.5);
  EXPECT_EQ(b.Transparency, 20);
  EXPECT_EQ(b.LegendPos, TLegendPos::lpTop);
  EXPECT_EQ(b.LineLabelFormat, QStringLiteral("0.0"));
  EXPECT_EQ(b.ZDist, 0.25);
  EXPECT_TRUE(b.ShowContours);
  EXPECT_EQ(b.X.size(), 7u);
  EXPECT_EQ(b.Y.size(), 9u);
  EXPECT_EQ(WrittenBytes([&](BinWriter& w) { b.WriteData(w); }), rec);
}

// The record begins with the two int32 node counts. Counts from 0 up to 10000 are accepted, while
// −1, 10001 and 0x7FFFFFFF must throw EStreamError.
TEST(ContourRecord, GridCountsOutOfRangeAreReadErrors) {
  const struct {
    int32_t nx, ny;
    bool ok;
  } cases[] = {{0, 0, true}, {10000, 3, true}, {-1, 5, false}, {5, 10001, false}, {0x7FFFFFFF, 2, false}};
  for (const auto& c : cases) {
    const QByteArray bytes = WrittenBytes([&](BinWriter& w) {
      w.WriteInt32(c.nx);
      w.WriteInt32(c.ny);
    });
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    BinReader r(&b);
    TContourMap m;
    if (c.ok) {
      m.ReadData(r);
      EXPECT_EQ(m.X.size(), size_t(c.nx));
      EXPECT_EQ(m.Y.size(), size_t(c.ny));
    } else {
      EXPECT_THROW(m.ReadData(r), EStreamError) << c.nx << " " << c.ny;
      // A failed read must leave X at the 100 entries a new map has.
      EXPECT_EQ(m.X.size(), 100u);
    }
  }
}

// Two rings at one level, so the factor must reach more than one line.
TEST(BuildContours, LabelFactorReachesEveryLine) {
  TVomkContourMap m;
  SetGrid(m, {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}}, {0.5});
  m.BuildContours();
  ASSERT_EQ(m.LineCount(), 2);
  m.SetLabelFactor(1000);
  EXPECT_EQ(m.LabelFactor(), 1000);
  for (const auto& l : m.TheLines()) EXPECT_EQ(l->LabelFactor, 1000);
}
