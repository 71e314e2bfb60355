// Printed cells show their whole text: a header or table text too wide for
// its cell is set smaller or on a second line, never cut and never run over
// the cell's rules. Checked on the drawn text calls of whole pages, with the
// recording canvas's fixed metrics and with the metrics of a real font.
#include "graphics/ReportCellText.h"
#include "graphics/ReportPages.h"
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/TrtTestUtil.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Records like the recording canvas but measures texts in the page's font as
// a printer sets it (Arial, or the face the system puts in its place).
class TFontMetricsRecorder : public TRecordingCanvas {
public:
  TFontMetricsRecorder() : FImage(8, 8, QImage::Format_RGB32), FPainter(&FImage), FFonts(&FPainter) {}
  int TextWidth(const QString& text) override {
    FFonts.SetFont(Font());
    return FFonts.TextWidth(text);
  }
  int TextHeight(const QString& text) override {
    FFonts.SetFont(Font());
    return FFonts.TextHeight(text);
  }

private:
  QImage FImage;
  QPainter FPainter;
  TQPainterCanvas FFonts;
};

struct TSegment {
  TPoint A, B;
};

// The rules of the page: lines, the edges of rectangles and of polylines.
std::vector<TSegment> Rules(const TRecordingCanvas& c) {
  std::vector<TSegment> r;
  for (const TCanvasCall& k : c.Calls()) {
    if (k.Op == TCanvasOp::Line) r.push_back({k.Points[0], k.Points[1]});
    if (k.Op == TCanvasOp::Polyline)
      for (size_t i = 1; i < k.Points.size(); ++i) r.push_back({k.Points[i - 1], k.Points[i]});
    if (k.Op == TCanvasOp::Rectangle) {
      const TPoint a = k.Points[0], b = k.Points[1];
      r.push_back({a, {b.X, a.Y}});
      r.push_back({{b.X, a.Y}, b});
      r.push_back({{a.X, b.Y}, b});
      r.push_back({a, {a.X, b.Y}});
    }
  }
  return r;
}

// Whether the open ranges (a1, a2) and (b1, b2) share more than a point.
bool Overlap(int a1, int a2, int b1, int b2) {
  return std::max(std::min(a1, a2), std::min(b1, b2)) < std::min(std::max(a1, a2), std::max(b1, b2));
}

// The drawn texts that cross a rule, leave the printable area or end cut
// with "...", each with its box.
QStringList MisplacedTexts(TRecordingCanvas& c, const TRect& AArea) {
  const std::vector<TSegment> rules = Rules(c);
  QStringList bad;
  const TCanvasFont keep = c.Font();
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Text)) {
    c.SetFont(k.Font);
    const TRect r{k.Points[0].X, k.Points[0].Y, k.Points[0].X + c.TextWidth(k.Text),
                  k.Points[0].Y + c.TextHeight(k.Text)};
    const QString where = QStringLiteral("\"%1\" at %2,%3-%4,%5").arg(k.Text).arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
    if (k.Text.endsWith(QStringLiteral("..."))) bad << QStringLiteral("cut ") + where;
    if (r.Left < AArea.Left || r.Right > AArea.Right || r.Top < AArea.Top || r.Bottom > AArea.Bottom)
      bad << QStringLiteral("off the page ") + where;
    for (const TSegment& s : rules) {
      const bool vertical = s.A.X == s.B.X;
      const bool crosses = vertical ? r.Left < s.A.X && s.A.X < r.Right && Overlap(s.A.Y, s.B.Y, r.Top, r.Bottom)
                                    : s.A.Y == s.B.Y && r.Top < s.A.Y && s.A.Y < r.Bottom &&
                                          Overlap(s.A.X, s.B.X, r.Left, r.Right);
      if (crosses) {
        bad << QStringLiteral("over the rule %1,%2-%3,%4 ").arg(s.A.X).arg(s.A.Y).arg(s.B.X).arg(s.B.Y) + where;
        break;
      }
    }
  }
  c.SetFont(keep);
  return bad;
}

// The Varennes test's heating: heater on at 228,600 s, off at 1,314,000 s.
struct TVarennesReport {
  TProject Project;
  TTrtFixture Trt{ctSecond};
  TVarennesReport() {
    Project.Name = QStringLiteral("Erdwärmefeld Nord");
    Project.Location = QStringLiteral("Varennes");
    Trt.FillConstant(228600, 1314000, 54300, 24000, 0.0012, 11.5);
    Trt.Test->Analysis(0)->AnalysisType = atParams;
  }
};

enum TPage { pgAnalysisPage, pgDataPage, pgWellsPage };

// The printable area of the default layout.
TRect PrintArea(const TReportLayout& l) {
  return {l.Margin.Left, l.Margin.Top, l.PaperWidth - l.Margin.Right, l.PaperHeight - l.Margin.Bottom};
}
}  // namespace

// Every cell text of the pages, long ones included, is drawn whole inside its
// cell in both languages: the heating period of a long test, long names of
// the project, its client, site and boreholes, and a long reference series.
TEST(ReportCellText, LongTextsStayWholeInsideTheirCells) {
  const struct {
    const char* Name;
    TPage Page;
    std::function<void(TVarennesReport&)> Set;
    // The whole text as the page draws it in German and in English.
    QString German, English;
  } cases[] = {
      {"heating period of the analysis page", pgAnalysisPage, {},
       QStringLiteral("Heizperiode: 228600 s - 1314000 s"), QStringLiteral("Heating period: 228600 s - 1314000 s")},
      {"heating period of the data page", pgDataPage, {},
       QStringLiteral("Heizperiode: 228600 s bis 1314000 s"), QStringLiteral("Heating period: 228600 s to 1314000 s")},
      {"project name in the title block", pgAnalysisPage,
       [](TVarennesReport& r) { r.Project.Name = QStringLiteral("Erdwärmesondenfeld Gewerbepark Varennes Rive-Sud"); },
       QStringLiteral("Erdwärmesondenfeld Gewerbepark Varennes Rive-Sud"),
       QStringLiteral("Erdwärmesondenfeld Gewerbepark Varennes Rive-Sud")},
      {"client in the title block of a data page", pgDataPage,
       [](TVarennesReport& r) { r.Project.Client = QStringLiteral("Hydro-Géothermie Montérégie Ingénierie inc."); },
       QStringLiteral("Hydro-Géothermie Montérégie Ingénierie inc."),
       QStringLiteral("Hydro-Géothermie Montérégie Ingénierie inc.")},
      {"site in the analysis header", pgAnalysisPage,
       [](TVarennesReport& r) { r.Project.Location = QStringLiteral("Varennes (Québec), Parc Rive-Sud"); },
       QStringLiteral("Ort: Varennes (Québec), Parc Rive-Sud"),
       QStringLiteral("Location: Varennes (Québec), Parc Rive-Sud")},
      {"borehole in the data header", pgDataPage,
       [](TVarennesReport& r) { r.Trt.Borehole->Name = QStringLiteral("EWS 4 Rive-Sud (Messsonde)"); },
       QStringLiteral("Durchgeführt an: EWS 4 Rive-Sud (Messsonde)"),
       QStringLiteral("Performed at: EWS 4 Rive-Sud (Messsonde)")},
      {"grouting of the borehole lines", pgAnalysisPage,
       [](TVarennesReport& r) { r.Trt.Borehole->FillMaterial = QStringLiteral("thermisch verbessertes Bentonit"); },
       QStringLiteral("Verpressmaterial: thermisch verbessertes Bentonit"),
       QStringLiteral("Grouting material: thermisch verbessertes Bentonit")},
      {"reference series caption of the data table", pgDataPage,
       [](TVarennesReport& r) {
         r.Trt.Test->Ref1->SetName(QStringLiteral("Referenztemperatur Erdreich"));
         for (double t = 0; t <= 1314000; t += 54300) r.Trt.Test->Ref1->AddDatapoint(t, 11.4);
         r.Trt.Refresh();
       },
       QStringLiteral("Referenztemperatur Erdreich"), QStringLiteral("Referenztemperatur Erdreich")},
      {"borehole name in the wells table", pgWellsPage,
       [](TVarennesReport& r) {
         r.Project.Wells->Add(new TBorehole());
         r.Project.Wells->Item(0)->Name = QStringLiteral("Erdwärmesonde Nord-Ost 12");
       },
       QStringLiteral("Erdwärmesonde Nord-Ost 12"), QStringLiteral("Erdwärmesonde Nord-Ost 12")},
  };
  for (const int language : {LanguageGerman, LanguageEnglish}) {
    const TLanguageGuard guard(language);
    for (const auto& c : cases) {
      for (const bool realFont : {false, true}) {
        SCOPED_TRACE(std::string(c.Name) + (language == LanguageGerman ? ", German" : ", English") +
                     (realFont ? ", printer font" : ", fixed metrics"));
        TVarennesReport r;
        if (c.Set) c.Set(r);
        r.Trt.Test->BuildAllDataMtx();
        TReportPages pages;
        std::unique_ptr<TRecordingCanvas> canvas =
            realFont ? std::make_unique<TFontMetricsRecorder>() : std::make_unique<TRecordingCanvas>();
        switch (c.Page) {
          case pgAnalysisPage: pages.DrawAnalysisPage(&r.Project, r.Trt.Test->Analysis(0), canvas.get(), {}); break;
          case pgDataPage: pages.DrawDataPage(&r.Project, r.Trt.Test.get(), canvas.get(), 1); break;
          case pgWellsPage: pages.DrawWellsPage(&r.Project, canvas.get(), 1); break;
        }
        const QString drawn = canvas->Texts().join(QLatin1Char(' '));
        const QString& whole = language == LanguageGerman ? c.German : c.English;
        EXPECT_TRUE(drawn.contains(whole)) << whole.toStdString() << " in " << drawn.toStdString();
        const QStringList bad = MisplacedTexts(*canvas, PrintArea(pages.Layout));
        EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
      }
    }
  }
}

// How a text is fitted into a cell, on the recording canvas's metrics (a
// character is half its height wide, a line 5/4 of it high): the given font
// while it fits, then smaller type on one line, more lines (broken evenly)
// where the cell is high enough, a word broken only at the smallest type, and
// a cut only where nothing else is left.
TEST(ReportCellText, FitsByTheLargestTypeThatHoldsTheWholeText) {
  const struct {
    const char* Name;
    QString Text;
    int Width, Height;
    int CharHeight;  // of the font used
    QStringList Lines;
    bool Whole;
  } cases[] = {
      {"fits as it is", QStringLiteral("228600 s"), 200, 50, 20, {QStringLiteral("228600 s")}, true},
      {"smaller on one line", QStringLiteral("228600 s - 1314000 s"), 180, 40, 18,
       {QStringLiteral("228600 s - 1314000 s")}, true},
      {"two lines in a high cell", QStringLiteral("228600 s - 1314000 s"), 100, 60, 20,
       {QStringLiteral("228600 s -"), QStringLiteral("1314000 s")}, true},
      {"two even lines, no word alone on the last", QStringLiteral("228600 s - 1314000 s"), 190, 60, 20,
       {QStringLiteral("228600 s -"), QStringLiteral("1314000 s")}, true},
      {"own line ends kept", QStringLiteral("Zeit\r\n[s]"), 100, 50, 20, {QStringLiteral("Zeit"), QStringLiteral("[s]")},
       true},
      {"a long word broken at the smallest type", QStringLiteral("Erdwärmesonde"), 50, 60, 12,
       {QStringLiteral("Erdwärme"), QStringLiteral("sonde")}, true},
      {"cut where no type holds it", QStringLiteral("Erdwärmesonde Nord-Ost zwölf"), 60, 20, 12,
       {QStringLiteral("Erdwärm...")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingCanvas canvas;
    TCanvasFont font;
    font.Height = -20;
    canvas.SetFont(font);
    const TCellText t = FitCellText(&canvas, c.Text, c.Width, c.Height, 12);
    EXPECT_EQ(t.Font.Height, -c.CharHeight);
    EXPECT_EQ(t.Lines, c.Lines) << t.Lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(t.Whole, c.Whole);
    EXPECT_EQ(canvas.Font(), font);
  }
}
