// The chart and axis settings records, byte for byte, and the three-panel chart.
#include "graphics/VomkChart.h"
#include "platform/core/RecordingCanvas.h"
#include "support/DamagedRecords.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Serialises the chart through WriteToStream and returns the bytes, so a record can be compared
// byte for byte.
QByteArray Record(const TVomkChart& c) {
  return WrittenBytes([&](BinWriter& w) { c.WriteToStream(w); });
}

// Besides loading, requires the reader to stand at the end. A layout that reads too few or too
// many fields fails the test even if the values happen to match.
void Load(TVomkChart& c, const QByteArray& bytes) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  c.LoadFromStream(r);
  EXPECT_TRUE(r.AtEnd());
}

// A look far from the defaults.
void Restyle(TVomkChartTriple& c) {
  c.SetChartWidth(2400);
  // Automatic width is switched on with an explicit width, and the round trip still expects 2400
  // back.
  c.SetChartWidthAuto(true);
  c.SetChartHeight(1600);
  c.SetMarginLeft(250);
  c.SetMarginTop(150);
  c.SetMarginRight(300);
  c.SetMarginBottom(200);
  c.SetChartColor(0x00C0FFEE);
  c.SetLegendVisible(true);
  c.SetLegendCols(3);
  c.SetLegendRows(7);
  c.SetLegendPosition(akRight);
  c.LegendFont().SetSize(11);
  c.TopAxis()->SetLog(true);
  c.TopAxis()->SetMin(0.1);
  c.TopAxis()->SetMax(200);
  c.TopAxis()->SetCaption(QStringLiteral("Zeit [h]"));
  c.LeftAxis()->SetLabelFormat(QStringLiteral("0.00"));
  c.LeftAxis()->SetMainGrid(true);
  c.BottomAxis()->SetSegmentCount(8);
  c.QAxis()->SetCaption(QStringLiteral("Durchfluss [m³/h]"));
  // Both extra panels are on, and 0.6 + 0.2 stays within 1, so the split ratio is not cut when it
  // is read back.
  c.SetQDiagram(true);
  c.SetPowerDiagram(true);
  c.SetPowerRatio(0.2);
  c.SetSplitRatio(0.6);
  c.PowerAxis()->SetMax(6000);
  c.PowerAxis()->SetTickLen(20);
}

}  // namespace

// Rebuilds the record from its parts rather than trusting one long byte string. The legend font
// starts 44 bytes in, and the top axis follows the font.
TEST(ChartRecord, GoldenBytesOfANewChart) {
  TVomkChart c;
  const QByteArray r = Record(c);
  // Marker, page, margins, colour, legend and the legend font (Verdana 9).
  EXPECT_EQ(Hex(r.left(50)),
            QStringLiteral("FE FF FF FF E8 03 00 00 00 E8 03 00 00 00 64 00 00 00 64 00 00 00 64 00 00 00 64 00 00 00 "
                           "FF FF FF 00 00 04 00 00 00 0A 00 00 00 03 07 00 00 00 56 00"));
  // The top axis record follows the legend font.
  const QByteArray font = WrittenBytes([&](BinWriter& w) { c.LegendFont().Store(w); });
  const QByteArray top = WrittenBytes([&](BinWriter& w) { c.TopAxis()->WriteToStream(w); });
  EXPECT_EQ(r.mid(44, font.size()), font);
  EXPECT_EQ(Hex(top.left(34)), QStringLiteral("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 24 40 01 01 05 00 00 00 "
                                              "0F 00 00 00 01 00 00 00 01 00 00"));
  // Caption "", LabelFormat "0.#", LabelPos lpUp.
  EXPECT_EQ(Hex(top.right(15)), QStringLiteral("00 00 00 00 03 00 00 00 30 00 2E 00 23 00 00"));
  EXPECT_EQ(r.mid(44 + font.size(), top.size()), top);
  // Q axis, QDiagram off and the stored split ratio 0.7 close the record.
  EXPECT_EQ(Hex(r.right(9)), QStringLiteral("00 66 66 66 66 66 66 E6 3F"));
  const QByteArray q = WrittenBytes([&](BinWriter& w) { c.QAxis()->WriteToStream(w); });
  EXPECT_EQ(q.size(), top.size() - 1);  // a vertical axis appends no label position
  // Worked size: 44 bytes, then the font, two horizontal axes, two vertical axes (one byte shorter
  // each), then the 9 closing bytes.
  EXPECT_EQ(r.size(), 44 + font.size() + 2 * top.size() + 2 * q.size() + 9);

  TVomkChartTriple t;
  const QByteArray rt = Record(t);
  // The split ratio 0.5, the power axis, PowerDiagram off and the power ratio 0.25.
  EXPECT_EQ(rt.left(r.size() - 8), r.left(r.size() - 8));
  EXPECT_EQ(Hex(rt.mid(r.size() - 8, 8)), QStringLiteral("00 00 00 00 00 00 E0 3F"));
  EXPECT_EQ(Hex(rt.right(9)), QStringLiteral("00 00 00 00 00 00 00 D0 3F"));
  // The three-panel record appends one more vertical-axis record (the power axis) plus 9 bytes, as
  // the two hex checks above show.
  EXPECT_EQ(rt.size(), r.size() + q.size() + 9);
}

// A restyled three-panel chart must load into a fresh one and write the very same bytes again.
TEST(ChartRecord, WrittenAndReadBackIsByteIdentical) {
  TVomkChartTriple a;
  Restyle(a);
  const QByteArray bytes = Record(a);
  TVomkChartTriple b;
  b.LeftAxis()->SetLeftside(false);  // not stored: stays
  Load(b, bytes);
  EXPECT_EQ(Record(b), bytes);
  EXPECT_EQ(b.ChartWidth(), 2400);
  EXPECT_EQ(b.LegendPosition(), akRight);
  EXPECT_EQ(b.TopAxis()->Caption(), QStringLiteral("Zeit [h]"));
  EXPECT_TRUE(b.TopAxis()->Log());
  EXPECT_EQ(b.PowerAxis()->Max(), 6000);
  EXPECT_DOUBLE_EQ(b.PowerRatio(), 0.2);
  EXPECT_DOUBLE_EQ(b.SplitRatio(), 0.6);
  // Leftside is not part of the record, so the value set before loading survives it.
  EXPECT_FALSE(b.LeftAxis()->Leftside());
  // The power axis is visible after loading because the restyle turned the power diagram on.
  EXPECT_TRUE(b.PowerAxis()->Visible());
}

// The older layout lacks the leading 4-byte marker and the Q section at the end. Cutting both from
// a current record produces one.
TEST(ChartRecord, OldLayoutLeavesTheQPanelAsItWas) {
  TVomkChart a;
  a.SetChartWidth(1500);
  a.LeftAxis()->SetCaption(QStringLiteral("T"));
  const QByteArray current = Record(a);
  const qsizetype qSize = WrittenBytes([&](BinWriter& w) { a.QAxis()->WriteToStream(w); }).size();
  // No marker, the first Int32 is the width; the Q axis, QDiagram and the ratio are absent.
  const QByteArray old = current.mid(4, current.size() - 4 - qSize - 9);
  TVomkChart b;
  b.SetQDiagram(true);
  b.SetSplitRatio(0.4);
  b.QAxis()->SetCaption(QStringLiteral("Q"));
  Load(b, old);
  EXPECT_EQ(b.ChartWidth(), 1500);
  EXPECT_EQ(b.LeftAxis()->Caption(), QStringLiteral("T"));
  // Nothing in the old record touches the Q panel, so the values set before loading must remain.
  EXPECT_TRUE(b.QDiagram());
  EXPECT_TRUE(b.QAxis()->Visible());
  EXPECT_EQ(b.SplitRatio(), 0.4);
  EXPECT_EQ(b.QAxis()->Caption(), QStringLiteral("Q"));
}

// Each case first changes the chart through setters and then patches, into the written bytes,
// values that no setter accepts. After loading, every patched value must be replaced by a usable
// one.
TEST(ChartRecord, UnusableValuesAreMadeSafeAfterLoading) {
  struct {
    const char* what;
    std::function<void(TVomkChartTriple&)> spoil;
    std::function<void(const TVomkChartTriple&)> check;
  } cases[] = {
      {"legend counts below 1",
       [](TVomkChartTriple& c) {
         // Written through a second chart whose counts are forced by loading bytes.
         c.SetLegendCols(1);
         c.SetLegendRows(1);
       },
       [](const TVomkChartTriple& c) {
         EXPECT_EQ(c.LegendCols(), 4);
         EXPECT_EQ(c.LegendRows(), 10);
       }},
      {"segment count 0", [](TVomkChartTriple&) {},
       [](const TVomkChartTriple& c) { EXPECT_EQ(c.LeftAxis()->SegmentCount(), 5); }},
      {"NaN ratios",
       [](TVomkChartTriple& c) {
         c.SetPowerRatio(kNaN);
         c.SetQDiagram(true);
         c.SetPowerDiagram(true);
       },
       [](const TVomkChartTriple& c) {
         EXPECT_EQ(c.PowerRatio(), 0.25);
         EXPECT_EQ(c.SplitRatio(), 0.5);
       }},
      {"ratios that do not fit",
       [](TVomkChartTriple& c) {
         c.SetPowerRatio(0.5);
         c.SetQDiagram(true);
         c.SetPowerDiagram(true);
       },
       [](const TVomkChartTriple& c) {
         // With a power ratio of 0.5, the split is cut to 1 - 0.5 = 0.5, and the Q panel must not
         // get a negative height.
         EXPECT_EQ(c.SplitRatio(), 0.5);
         EXPECT_GE(c.QPanelHeight(), 0);
       }},
  };
  for (const auto& k : cases) {
    TVomkChartTriple a;
    k.spoil(a);
    QByteArray bytes = Record(a);
    // What no setter lets through, patched into the bytes: counts 0 and -3, a
    // left-axis segment count of 0, a NaN or too large split ratio.
    const qsizetype font = WrittenBytes([&](BinWriter& w) { a.LegendFont().Store(w); }).size();
    const qsizetype top = WrittenBytes([&](BinWriter& w) { a.TopAxis()->WriteToStream(w); }).size();
    // Vertical-axis records are one byte shorter than horizontal ones, as the golden test shows.
    const qsizetype vert = top - 1;
    auto put32 = [&](qsizetype at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    auto putD = [&](qsizetype at, double v) { std::memcpy(bytes.data() + at, &v, 8); };
    // The legend column and row counts sit in the fixed 44-byte header, at these offsets.
    put32(35, 0);
    put32(39, -3);
    // In the record, the left axis follows the top axis, and its SegmentCount lies 19 bytes into
    // it.
    put32(44 + font + top + 19, 0);  // the left axis's SegmentCount
    // Past the four axis records and one flag byte lies the split ratio.
    const qsizetype split = 44 + font + 2 * top + 2 * vert + 1;
    // Only the NaN case writes NaN. The others write 0.9, which exceeds 1 minus the power ratio
    // whenever the power panel is on.
    putD(split, std::string(k.what) == "NaN ratios" ? kNaN : 0.9);
    TVomkChartTriple b;
    Load(b, bytes);
    SCOPED_TRACE(k.what);
    // Whatever the setters left in the record, the patched counts 0 and -3 must come back as the
    // defaults 4 and 10.
    EXPECT_EQ(b.LegendCols(), 4);
    EXPECT_EQ(b.LegendRows(), 10);
    k.check(b);
    // Such a chart draws without dividing by zero.
    TRecordingCanvas c;
    // Five items with the legend on make DrawLegend lay out columns and rows, which divides by the
    // repaired counts.
    const std::vector<TLegendItem> items(5);
    b.SetLegendVisible(true);
    EXPECT_NO_THROW(b.Draw(&c));
    EXPECT_NO_THROW(b.DrawLegend(&c, items, true, 1));
  }
}

// Truncations at the start, inside the header, halfway, and one byte short of the end must all
// throw EStreamError. They must also leave the target's record exactly as before, so a failed load
// changes nothing.
TEST(ChartRecord, ADamagedRecordChangesNothing) {
  TVomkChartTriple a;
  Restyle(a);
  const QByteArray bytes = Record(a);
  TVomkChartTriple b;
  const QByteArray before = Record(b);
  for (qsizetype n : {qsizetype(0), qsizetype(3), qsizetype(60), bytes.size() / 2, bytes.size() - 1}) {
    QBuffer buf;
    buf.setData(bytes.left(n));
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    EXPECT_THROW(b.LoadFromStream(r), EStreamError) << n;
    EXPECT_EQ(Record(b), before) << n;
  }
}

TEST(ChartRecord, TruncatedAndCorruptedRecordsAreCleanReadErrors) {
  for (bool triple : {false, true}) {
    SCOPED_TRACE(triple ? "three-panel chart" : "chart");
    // Builds a fresh target each time. The three-panel variant is restyled so that its power panel
    // and its log axis are in play.
    auto make = [&]() -> std::unique_ptr<TVomkChart> {
      if (!triple) return std::make_unique<TVomkChart>();
      auto t = std::make_unique<TVomkChartTriple>();
      Restyle(*t);
      return t;
    };
    const std::unique_ptr<TVomkChart> source = make();
    // A non-empty caption gives the damage a string length inside the axis record to spoil.
    source->LeftAxis()->SetCaption(QStringLiteral("Temperatur"));
    // The callback sorts each byte sequence it is handed into three outcomes. Loaded means it
    // loaded, drew, drew the legend and wrote again without throwing. Refused means the chart's
    // own EDwqError was thrown. Foreign means any other std::exception.
    const int refused = CheckDamagedRecords(
        [&](BinWriter& w) { source->WriteToStream(w); },
        [&](const QByteArray& bytes, QString* why) {
          try {
            const std::unique_ptr<TVomkChart> c = make();
            QBuffer b;
            b.setData(bytes);
            b.open(QIODevice::ReadOnly);
            BinReader r(&b);
            c->LoadFromStream(r);
            // What loads, draws and stores again.
            TRecordingCanvas canvas;
            c->Draw(&canvas);
            const std::vector<TLegendItem> items(3);
            c->SetLegendVisible(true);
            c->DrawLegend(&canvas, items, false, 1);
            Record(*c);
            return TOutcome::Loaded;
          } catch (const EDwqError& e) {
            *why = QString::fromUtf8(e.what());
            return TOutcome::Refused;
          } catch (const std::exception& e) {
            *why = QString::fromUtf8(e.what());
            return TOutcome::Foreign;
          }
        });
    // The font names' and captions' counts at least.
    EXPECT_GE(refused, 3);
  }
}

// Worked with plot height 800: the power panel takes power·800, the main panel split·800, and Q
// the rest. For 0.5 and 0.25 that is 400, 200 and 200. For 0.3 and 0.3 it is 240, 240 and 320.
TEST(TripleChart, PanelHeights) {
  struct {
    bool q, power;
    double split, powerRatio;
    int main, qh, ph;
    double splitRead, powerRead;
  } cases[] = {
      {false, false, 0.5, 0.25, 800, 0, 0, 1, 0},     // a new chart: one panel
      {false, true, 0.5, 0.25, 600, 0, 200, 0.75, 0.25},
      {true, true, 0.5, 0.25, 400, 200, 200, 0.5, 0.25},
      {true, false, 0.5, 0.25, 400, 400, 0, 0.5, 0},
      {true, true, 0.3, 0.3, 240, 320, 240, 0.3, 0.3},
  };
  for (const auto& k : cases) {
    TVomkChartTriple c;  // plot height 800
    c.SetQDiagram(k.q);
    c.SetPowerDiagram(k.power);
    c.SetPowerRatio(k.powerRatio);
    c.SetSplitRatio(k.split);
    SCOPED_TRACE(testing::Message() << k.q << k.power << k.split);
    EXPECT_EQ(c.MainPanelHeight(), k.main);
    EXPECT_EQ(c.QPanelHeight(), k.qh);
    EXPECT_EQ(c.PowerPanelHeight(), k.ph);
    EXPECT_DOUBLE_EQ(c.SplitRatio(), k.splitRead);
    EXPECT_DOUBLE_EQ(c.PowerRatio(), k.powerRead);
    EXPECT_EQ(c.PowerAxis()->Visible(), k.power);
  }
  // 0.9 with a power panel of 0.25 is cut to 0.75; values outside [0, 1] are ignored.
  TVomkChartTriple c;
  c.SetPowerDiagram(true);
  c.SetQDiagram(true);
  // The split is cut to 1 - 0.25 = 0.75. Then 1.5 lies outside [0, 1] and is refused, keeping
  // 0.75.
  c.SetSplitRatio(0.9);
  EXPECT_DOUBLE_EQ(c.SplitRatio(), 0.75);
  c.SetSplitRatio(1.5);
  EXPECT_DOUBLE_EQ(c.SplitRatio(), 0.75);
}

TEST(TripleChart, PanelsMapAndDrawInTheirOrder) {
  TVomkChartTriple c;
  c.SetQDiagram(true);
  // Panels: the main panel is 0.5·800 = 400 units tall, so it spans 100..500; Q spans 500..700 and
  // power 700..900.
  c.SetPowerDiagram(true);  // main 100..500, Q 500..700, power 700..900
  for (TVomkVertAxis* a : {c.LeftAxis(), c.QAxis(), c.PowerAxis()}) {
    a->SetMin(0);
    a->SetMax(10);
  }
  struct {
    TVomkVertAxis* axis;
    TPoint top, bottom;  // of values 10 and 0
  } cases[] = {
      {c.LeftAxis(), {500, 100}, {500, 500}},  // Invert off: Min at the top
      {c.QAxis(), {500, 500}, {500, 700}},
      {c.PowerAxis(), {500, 700}, {500, 900}},
  };
  // Inverted, the left axis puts value 10 at its panel's top, as the cases expect. The Q and power
  // axes are inverted already.
  c.LeftAxis()->SetInvert(true);
  for (const auto& k : cases) {
    // x = 5 on the top axis's 0..10 maps to 100 + 0.5·800 = 500.
    EXPECT_EQ(c.GetScreenPoint(5, 10, c.TopAxis(), k.axis), k.top);
    EXPECT_EQ(c.GetScreenPoint(5, 0, c.TopAxis(), k.axis), k.bottom);
    TPoint tl, br;
    c.GetAxisRect(k.axis, tl, br);
    EXPECT_EQ(tl.Y, k.top.Y);
    EXPECT_EQ(br.Y, k.bottom.Y);
  }
  TRecordingCanvas canvas;
  c.LeftAxis()->Font().SetSize(12);
  c.Draw(&canvas);
  int separators = 0;
  // Separators are the width-4 lines across the full plot width, one at each panel boundary.
  for (const auto& l : canvas.Calls(TCanvasOp::Line))
    if (l.PenWidth == 4 && l.Points[0].X == 100 && l.Points[1].X == 900) {
      EXPECT_TRUE(l.Points[0].Y == 500 || l.Points[0].Y == 700);
      ++separators;
    }
  EXPECT_EQ(separators, 2);
  // The power axis stands on the left, inverted: its first tick at its panel's bottom.
  bool tick = false;
  for (const auto& l : canvas.Calls(TCanvasOp::Line))
    if (l.Points[0] == TPoint{85, 900} && l.Points[1] == TPoint{100, 900}) tick = true;
  EXPECT_TRUE(tick);
  // The power axis takes its font from the left axis.
  EXPECT_EQ(c.PowerAxis()->Font().Size(), 12);

  // Power panel only, plot 800: main 600, power drawn from 700.
  c.SetQDiagram(false);
  // With Q off, the main panel is 0.75·800 = 600 tall, so the power panel's top and the main
  // panel's bottom meet at y = 700.
  EXPECT_EQ(c.GetScreenPoint(5, 10, c.TopAxis(), c.PowerAxis()), (TPoint{500, 700}));
  EXPECT_EQ(c.GetScreenPoint(5, 0, c.TopAxis(), c.LeftAxis()), (TPoint{500, 700}));
}
