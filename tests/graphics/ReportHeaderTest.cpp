// Report page headers laid out on the recording canvas (fixed metrics: a font
// of s points is MulDiv(s, 254, 72) high, its line a quarter more, n characters
// n * height div 2 wide).
#include "graphics/ReportHeader.h"

#include "model/GraphicUtils.h"
#include "model/Settings.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Hides the four user fields again after a test.
struct TUserFieldGuard {
  // Only Visible and DefaultPos are reset on each field, so tests that also change a caption or
  // coordinates leave those values set.
  ~TUserFieldGuard() {
    for (auto& f : UserFields) {
      f->Visible = false;
      f->DefaultPos = true;
    }
  }
};

// Returns the first recorded text call whose string matches exactly, so a label drawn together
// with its value must be searched as the whole drawn string; nullptr when none matches.
const TCanvasCall* FindText(const TRecordingCanvas& c, const QString& text) {
  for (const TCanvasCall& k : c.Calls())
    if (k.Op == TCanvasOp::Text && k.Text == text) return &k;
  return nullptr;
}

// The endpoints must match in the order drawn, so a line recorded from b to a is not found.
bool HasLine(const TRecordingCanvas& c, TPoint a, TPoint b) {
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Line))
    if (k.Points[0] == a && k.Points[1] == b) return true;
  return false;
}
}  // namespace

TEST(FitRectKeepAspect, Cases) {
  // Second case: the tall source is bound by the target's height, so it is 75 wide at x = 10 +
  // Round(112.5) = 122. The third has the target's 2:1 aspect and fills it. A source or target
  // with zero width or height gives the empty rectangle at the origin.
  const struct {
    TRect target, source, expected;
  } cases[] = {
      // 300 x 75 at the vertical offset Round(112.5) = 112.
      {{0, 0, 300, 300}, {0, 0, 400, 100}, {0, 112, 300, 187}},
      {{10, 20, 310, 320}, {0, 0, 100, 400}, {122, 20, 197, 320}},
      {{5, 5, 105, 55}, {0, 0, 20, 10}, {5, 5, 105, 55}},
      {{0, 0, 300, 300}, {0, 0, 0, 100}, {0, 0, 0, 0}},
      {{0, 0, 300, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    const TRect r = FitRectKeepAspect(k.target, k.source);
    // The streamed coordinates show the rectangle actually returned when it differs from the
    // expected one.
    EXPECT_EQ(r, k.expected) << r.Left << " " << r.Top << " " << r.Right << " " << r.Bottom;
  }
}

TEST(PageHeader, TitleBlockLayout) {
  TPageHeader h;
  h.Top = 150;
  h.Left = 200;
  h.Width = 1800;
  h.Height = 200;
  h.Title = "Thermal Response Test";
  // Markup characters are drawn verbatim: the lookup below finds this exact string.
  h.Project = "<b>Site</b> & Co";  // user text stays plain
  h.ProjectNo = "P-17";
  h.Client = "Stadtwerke";
  h.PageText = "Seite 2";
  TRecordingCanvas c;
  // Draw returns the header's Height, here 200.
  EXPECT_EQ(h.Draw(&c), 200);
  const auto rects = c.Calls(TCanvasOp::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].PenWidth, 4);
  EXPECT_EQ(rects[0].Points[1], (TPoint{2000, 350}));
  // The title block fills the right half, from Left + Width / 2. Its four rows are 50 high (200 /
  // 4), and the row rules sit at 200, 250 and 300.
  const int mid = 200 + 900;
  EXPECT_TRUE(HasLine(c, {mid, 150}, {mid, 350}));
  EXPECT_TRUE(HasLine(c, {mid, 200}, {2000, 200}));
  EXPECT_TRUE(HasLine(c, {mid, 250}, {2000, 250}));
  EXPECT_TRUE(HasLine(c, {mid, 300}, {2000, 300}));
  // Title: s = Round((50 - 43) / 2) = Round(3.5) = 4, bold.
  const TCanvasCall* title = FindText(c, "Thermal Response Test");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->Points[0], (TPoint{mid + 15, 154}));
  EXPECT_TRUE(title->Font.Bold);
  // Enclosure empty: a blank and the page text, ending at right - tx.
  const TCanvasCall* page = FindText(c, " Seite 2");
  ASSERT_TRUE(page);
  // Page text is right-aligned: its start plus its width ends 15 units (the text inset tx) inside
  // the frame's right edge.
  EXPECT_EQ(page->Points[0].X + c.TextWidth(" Seite 2"), 2000 - 15);
  // Rows: labels at mid + tx, values after the widest label + 10.
  const int w = c.TextWidth("Auftraggeber:");
  const TCanvasCall* project = FindText(c, "<b>Site</b> & Co");
  ASSERT_TRUE(project);
  EXPECT_EQ(project->Points[0], (TPoint{mid + 15 + w + 10, 150 + 50 + 4}));
  EXPECT_TRUE(FindText(c, "Projekt:"));
  // The client is in the fourth row: Top + 3 * 50 + ty.
  EXPECT_EQ(FindText(c, "Stadtwerke")->Points[0].Y, 150 + 150 + 4);
  // Company lines at the left inset, one line height apart.
  const TCanvasCall* first = FindText(c, h.CompanyName[0]);
  const TCanvasCall* second = FindText(c, h.CompanyName[1]);
  ASSERT_TRUE(first && second);
  // Company lines start at Left + 15, Top + 10. They step by the 10-point line height of 43, that
  // is MulDiv(10, 254, 72) = 35, plus a quarter, truncated.
  EXPECT_EQ(first->Points[0], (TPoint{215, 160}));
  EXPECT_EQ(second->Points[0].Y, 160 + 43);
}

TEST(PageHeader, LabelsFollowTheLanguage) {
  TPageHeader h;
  const int before = Language();
  SetLanguage(LanguageEnglish);
  TRecordingCanvas c;
  h.Draw(&c);
  // The language is restored before any check, because the drawn labels are already recorded on c.
  SetLanguage(before);
  EXPECT_TRUE(FindText(c, "Project:"));
  EXPECT_TRUE(FindText(c, "Client:"));
}

TEST(PageHeader, OtherLayoutDrawsNothing) {
  TPageHeader h;
  h.Layout = hlQuenlark;
  h.Height = 321;
  TRecordingCanvas c;
  // This layout still reports its Height, so the page below it is placed the same way, but it
  // records no calls.
  EXPECT_EQ(h.Draw(&c), 321);
  EXPECT_TRUE(c.Calls().empty());
}

TEST(PageHeader, LogoSmallLargeAndUnreadable) {
  QTemporaryDir dir;
  QImage img(400, 100, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString file = dir.filePath("logo.png");
  ASSERT_TRUE(img.save(file));
  TPageHeader h;
  h.Top = 0;
  h.Left = 0;
  h.Height = 200;
  h.UseLogo = true;
  h.SetLogoFilename(file);
  ASSERT_FALSE(h.Logo.isNull());
  {
    TRecordingCanvas c;
    h.Draw(&c);
    const auto images = c.Calls(TCanvasOp::Image);
    ASSERT_EQ(images.size(), 1u);
    // Target (2, 2)-(197, 197): 195 wide, 49 high (Round(48.75)), centred.
    EXPECT_EQ(images[0].Points[0], (TPoint{2, 75}));
    EXPECT_EQ(images[0].Points[1], (TPoint{197, 124}));
    // A small logo shifts the company lines right by the header's Height of 200.
    EXPECT_EQ(FindText(c, h.CompanyName[0])->Points[0].X, 15 + 200) << "lines beside the logo";
  }
  h.SmallLogo = false;
  {
    TRecordingCanvas c;
    h.Draw(&c);
    EXPECT_EQ(c.Calls(TCanvasOp::Image).size(), 1u);
    // Only the image is drawn; the company lines are dropped entirely.
    EXPECT_FALSE(FindText(c, h.CompanyName[0])) << "a large logo leaves no room for the lines";
  }
  h.SmallLogo = true;
  // A bitmap whose header claims far more pixels than its bytes hold is no
  // logo, also where the image reader's own limit has been raised for the
  // site plan's pictures.
  QImageReader::setAllocationLimit(2 * PictureAllocationLimitMB);
  h.SetLogoFilename(TestDataPath("bmp-57-bytes-65M-pixels.BMP"));
  EXPECT_TRUE(h.Logo.isNull());
  h.SetLogoFilename(dir.filePath("missing.png"));
  // A missing file leaves Logo null as well, and Draw then draws no image.
  EXPECT_TRUE(h.Logo.isNull());
  TRecordingCanvas c;
  h.Draw(&c);
  EXPECT_TRUE(c.Calls(TCanvasOp::Image).empty());
  EXPECT_EQ(FindText(c, h.CompanyName[0])->Points[0].X, 15) << "no gap without a logo";
}

TEST(DataHeader, FourRowsWithoutUserFields) {
  TUserFieldGuard guard;
  TDataHeader h;
  h.Top = 400;
  h.Left = 200;
  h.Width = 1800;
  h.Height = 200;
  h.Location = "Varennes";
  h.HeatPeriod = "Heizperiode: 70 h";
  h.HearPower = "Heizleistung: 5000 W";
  h.Discharge = "Durchfluss: 0.3 l/s";
  h.Date = "01.02.2024";
  TRecordingCanvas c;
  // Four rows of 50 from Top 400: location in the first, the date in the third, the heat row last.
  // Columns are Width / 3 = 600 apart.
  EXPECT_EQ(h.Draw(&c), 200);
  // 9 points: 32 high, lines of 40; ty = (50 - 40) div 2 = 5.
  EXPECT_EQ(h.ty, 5);
  EXPECT_EQ(FindText(c, "Ort: Varennes")->Points[0], (TPoint{215, 405}));
  EXPECT_EQ(FindText(c, "Heizperiode: 70 h")->Points[0], (TPoint{215, 555}));
  EXPECT_EQ(FindText(c, "Heizleistung: 5000 W")->Points[0], (TPoint{215 + 600, 555}));
  EXPECT_EQ(FindText(c, "Durchfluss: 0.3 l/s")->Points[0], (TPoint{215 + 1200, 555}));
  // The date is in the third column (Left + 1200 + 15), in the row starting at 500.
  EXPECT_EQ(FindText(c, QString::fromUtf8("Versuchsbeginn: 01.02.2024"))->Points[0], (TPoint{1415, 505}));
  for (int y : {450, 500, 550, 600}) EXPECT_TRUE(HasLine(c, {200, y}, {2000, y})) << y;
  // Rules run under each row only; the top edge gets none.
  EXPECT_FALSE(HasLine(c, {200, 400}, {2000, 400})) << "no rule at the top";
  // The 800 separator appears only in the first and last rows, while 1400 spans all four.
  EXPECT_TRUE(HasLine(c, {800, 400}, {800, 450}));
  EXPECT_TRUE(HasLine(c, {800, 550}, {800, 600}));
  EXPECT_TRUE(HasLine(c, {1400, 400}, {1400, 600}));
  for (const TCanvasCall& k : c.Calls(TCanvasOp::Line)) EXPECT_EQ(k.PenWidth, 2);
}

TEST(DataHeader, UserFieldRow) {
  TUserFieldGuard guard;
  TestField->Visible = true;
  TestField->Caption = "Bohrfirma";
  DischargeField->Visible = true;
  DischargeField->Caption = "Pumpe";
  DischargeField->DefaultPos = false;
  DischargeField->X = 30;
  DischargeField->Y = 250;
  TDataHeader h;
  h.Top = 0;
  h.Left = 0;
  h.Width = 1800;
  h.Height = 200;
  h.UserStrTest = "Bohr & Co";
  h.UserStrDischarge = "P1";
  h.HeatPeriod = "heat";
  TRecordingCanvas c;
  h.Draw(&c);
  // Five rows of 40; the user fields in row 3, the heat row last.
  EXPECT_EQ(FindText(c, "Bohrfirma: Bohr & Co")->Points[0], (TPoint{15, 120}));
  // A field not at its default position is drawn at X, Y in millimetres, times 10 page units: (30,
  // 250) becomes (300, 2500).
  EXPECT_EQ(FindText(c, "Pumpe: P1")->Points[0], (TPoint{300, 2500})) << "its own position in mm";
  EXPECT_EQ(FindText(c, "heat")->Points[0].Y, 160);
  EXPECT_TRUE(HasLine(c, {900, 120}, {900, 160})) << "two fields: separator at the middle";
}

TEST(AnalysisHeader, TwoUserFieldsAndRows) {
  TUserFieldGuard guard;
  TestField->Visible = true;
  TestField->Caption = "A";
  AnalysisField->Visible = true;
  AnalysisField->Caption = "B";
  TAnalysisHeader h;
  h.Top = 100;
  h.Left = 0;
  h.Width = 1800;
  h.Height = 300;
  h.UserStrTest = "t";
  h.UserStrAnalysis = "a";
  h.Fluid = "Wasser";
  h.AnalysisCreatedBy = "MK";
  TRecordingCanvas c;
  EXPECT_EQ(h.Draw(&c), 300);
  // Six rows of 50; 10 points: lines of 43, ty = 3.
  EXPECT_EQ(FindText(c, "A: t")->Points[0], (TPoint{15, 353}));
  EXPECT_EQ(FindText(c, "B: a")->Points[0], (TPoint{900, 353}));
  EXPECT_TRUE(HasLine(c, {900, 350}, {900, 400}));
  // Fluid is in the third column (1200 + 15) of the second row (150 + 50 + 3).
  EXPECT_EQ(FindText(c, "Fluid: Wasser")->Points[0], (TPoint{1215, 203}));
  EXPECT_EQ(FindText(c, "Ausgewertet von: MK")->Points[0], (TPoint{615, 303}));
  // Rules run under each of the six rows, including the bottom at 400 but not the top at 100.
  for (int y : {150, 200, 250, 300, 350, 400}) EXPECT_TRUE(HasLine(c, {0, y}, {1800, y})) << y;
  // The 1200 separator stops above the user-field row. The 600 separator covers only the two rows
  // starting at 250 and 300.
  EXPECT_TRUE(HasLine(c, {1200, 100}, {1200, 350}));
  EXPECT_TRUE(HasLine(c, {600, 250}, {600, 350}));
}

TEST(AnalysisSumHeader, StringTableLabels) {
  TUserFieldGuard guard;
  TAnalysisSumHeader h;
  h.Height = 150;
  h.Location = "Varennes";
  TRecordingCanvas c;
  // Labels come from the string table; with the default language they are German.
  EXPECT_EQ(h.Draw(&c), 150);
  EXPECT_TRUE(FindText(c, "Ort: Varennes"));
  EXPECT_TRUE(FindText(c, QString::fromUtf8("Aquifermächtigkeit:")));
}

TEST(MapHeader, FullAndLocationOnly) {
  TMapHeader h;
  h.Top = 100;
  h.Left = 0;
  h.Width = 1800;
  h.Height = 50;
  h.Location = "Varennes";
  h.Scale = "500";
  h.LengthMapStr = "m";
  h.X1 = "10";
  h.Y1 = "20";
  {
    TRecordingCanvas c;
    EXPECT_EQ(h.Draw(&c), 50);
    // One row of 50 with a 10-point font gives ty = 3. The location label keeps its odd spacing
    // exactly.
    EXPECT_EQ(FindText(c, "Ort :Varennes")->Points[0], (TPoint{15, 103}));
    EXPECT_TRUE(FindText(c, QString::fromUtf8("Maßstab 1:500")));
    EXPECT_TRUE(FindText(c, "Ursprung [m] X: 10   Y: 20"));
    // Full mode draws two column separators inside one frame.
    EXPECT_EQ(c.Calls(TCanvasOp::Line).size(), 2u);
    EXPECT_EQ(c.Calls(TCanvasOp::Rectangle).size(), 1u);
  }
  h.DrawLocationOnly = true;
  TRecordingCanvas c;
  h.Draw(&c);
  // The location text is then the only text recorded. The frame stays, but the separators go.
  EXPECT_EQ(c.Texts(), QStringList{"Ort :Varennes"});
  EXPECT_TRUE(c.Calls(TCanvasOp::Line).empty());
  EXPECT_EQ(c.Calls(TCanvasOp::Rectangle).size(), 1u);
}
