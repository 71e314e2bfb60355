/*
 * Draws the boxed headers printed at the top of report pages: a title block with a logo or address
 * lines, and tables of test, analysis and map details. Each table header counts its visible user
 * fields to choose the number of rows, sets the default font and vertical inset ty through
 * SelectFontForRows, places each text with CellOut, and draws the rules last. Columns start at
 * ColX0 to ColX2 and rows at RowY, and the rules sit tx left of a column start. The derived
 * headers' Draw methods return Height, while the base one draws nothing and returns 0.
 */
#include "graphics/ReportHeader.h"

#include "graphics/GraphicsStrings.h"
#include "graphics/ReportCellText.h"
#include "model/GraphicUtils.h"
#include "model/ModelStrings.h"
#include "model/Settings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cmath>

namespace {
// Sample text with an ascender and a descender, whose height stands for a full line.
const QString kXy = QStringLiteral("Xy");

// An empty value still leaves the label and its colon.
QString Joined(const QString& label, const QString& value) { return label + QStringLiteral(": ") + value; }

// The string-table text with its "%s" placeholders filled in order.
QString FormatS(QString pattern, const QStringList& args) {
  qsizetype from = 0;
  for (const QString& a : args) {
    const qsizetype p = pattern.indexOf(QStringLiteral("%s"), from);
    // Surplus arguments are dropped, and unfilled placeholders stay as "%s".
    if (p < 0) break;
    pattern.replace(p, 2, a);
    // The search resumes after the inserted text, so a "%s" inside an argument is kept: "X: %s Y:
    // %s" with {"%s", "5"} gives "X: %s Y: 5".
    from = p + a.size();
  }
  return pattern;
}
}  // namespace

// ---------------------------------------------------------------- TAbstractHeader

TAbstractHeader::TAbstractHeader() { RegisterGraphicsStrings(); }

int TAbstractHeader::Draw(TCanvas*) { return 0; }

void TAbstractHeader::SelectFontForRows(TCanvas* ACanvas, int n) {
  DefaultFont.SetCanvasFont(ACanvas);
  // Rows are Height / n high in integer division, and ty centres a line in one of them. Height
  // 300, n 5 and a text height of 40 give ty = (60 - 40) / 2 = 10. It must run before CellOut and
  // DrawUserFieldRow, which both use ty.
  ty = ((Height / n) - ACanvas->TextHeight(kXy)) / 2;
}

void TAbstractHeader::CellOut(TCanvas* ACanvas, int row, int n, int col, int span, const QString& AText) {
  const int x[3] = {ColX0(), ColX1(), ColX2()};
  // A span that reaches past the third column ends tx before the header's right edge.
  col = std::clamp(col, 0, 2);
  // A cell ends where the next one's text column begins, less the insets.
  const int right = col + span >= 3 ? Left + Width : x[col + span] - tx;
  // The cell ends tx before the next column's rule, because right already lies one inset left of
  // that rule. Its text starts ty below the row top and is centred only when it had to be shrunk
  // or broken.
  DrawCellText(ACanvas, AText, {x[col], RowY(row, n), right - tx, RowY(row + 1, n)}, RowY(row, n) + ty, dtVCenter);
}

void TAbstractHeader::SetLinePen(TCanvas* ACanvas) {
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(2);
}

void TAbstractHeader::HLine(TCanvas* ACanvas, int x1, int x2, int y) {
  ACanvas->MoveTo(x1, y);
  ACanvas->LineTo(x2, y);
}

void TAbstractHeader::VLine(TCanvas* ACanvas, int x, int y1, int y2) {
  ACanvas->MoveTo(x, y1);
  ACanvas->LineTo(x, y2);
}

// A null Field counts as hidden.
int TAbstractHeader::VisibleCount(const TUserFieldText* fields, int count) {
  int v = 0;
  for (int i = 0; i < count; ++i)
    if (fields[i].Field && fields[i].Field->Visible) ++v;
  return v;
}

// With one field the text starts at the first column, two split the row at its middle under a
// rule, and three take the three columns with rules before the second and third. Returns the count
// and draws nothing when it is zero.
int TAbstractHeader::DrawUserFieldRow(TCanvas* ACanvas, const TUserFieldText* fields, int count, int y1, int y2) {
  const int v = VisibleCount(fields, count);
  if (v == 0) return 0;
  int xs[3] = {ColX0(), ColX0(), ColX0()};
  if (v == 2) xs[1] = Left + Width / 2;
  if (v == 3) {
    xs[1] = ColX1();
    xs[2] = ColX2();
  }
  int k = 0;
  for (int i = 0; i < count; ++i) {
    const TUserField* f = fields[i].Field;
    if (!f || !f->Visible) continue;
    // The field draws its own caption and text at the row top plus ty, and it is not fitted to a
    // cell.
    f->Draw(ACanvas, f->Caption + QStringLiteral(": ") + fields[i].Text, DefaultFont, xs[k], y1 + ty);
    ++k;
  }
  if (v == 2) VLine(ACanvas, Left + Width / 2, y1, y2);
  if (v == 3) {
    VLine(ACanvas, ColX1() - tx, y1, y2);
    VLine(ACanvas, ColX2() - tx, y1, y2);
  }
  return v;
}

// Returns the largest rectangle with Source's aspect ratio centred in Target, or an empty one when
// either side is zero. Target 0,0,200,100 with Source 50 by 50 gives a = 1 and b = 0.5, then w =
// 100 and c = 50, so the result is 50,0,150,100.
TRect FitRectKeepAspect(const TRect& Target, const TRect& Source) {
  const TRect empty{0, 0, 0, 0};
  if (Source.Width() == 0 || Source.Height() == 0 || Target.Width() == 0 || Target.Height() == 0) return empty;
  const double a = double(Source.Height()) / Source.Width();
  const double b = double(Target.Height()) / Target.Width();
  if (a == b) return Target;
  // Source is flatter than Target, so it takes the full width and its scaled height is centred
  // vertically.
  if (a < b) {
    const int h = RoundCoord(a * Target.Width());
    const int c = RoundCoord((Target.Height() - h) / 2.0);
    return {Target.Left, Target.Top + c, Target.Left + Target.Width(), Target.Top + c + h};
  }
  const int w = RoundCoord(Target.Height() / a);
  const int c = RoundCoord((Target.Width() - w) / 2.0);
  return {Target.Left + c, Target.Top, Target.Left + c + w, Target.Top + Target.Height()};
}

// ---------------------------------------------------------------- TPageHeader

TPageHeader::TPageHeader() {
  TitleFont.SetBold(true);
  // Default address lines, printed at the left of the title block when no logo or only a small
  // logo is shown.
  CompanyName = {QStringLiteral("Quenlark GmbH"), QStringLiteral("Musterweg 1, 12345 Musterstadt"),
                 QStringLiteral("Deutschland"), QStringLiteral("www.quenlark.example")};
  LoadLabels();
}

void TPageHeader::LoadLabels() {
  LblProject = InterfaceText("Projekt:", "Project:");
  LblProjectNo = InterfaceText("Nummer:", "Number:");
  LblClient = InterfaceText("Auftraggeber:", "Client:");
}

void TPageHeader::SetLogoFilename(const QString& Value) {
  FLogoFilename = Value;
  // The old picture is dropped first, so an empty name leaves Logo null.
  Logo = QImage();
  if (Value.isEmpty()) return;
  // The logo is a file from outside: read under the pictures' limits.
  Logo = DecodePictureFile(Value);
}

int TPageHeader::Draw(TCanvas* ACanvas) {
  ACanvas->SetBrushColor(clWhite);
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  // Reloaded on every draw, so the labels match what InterfaceText returns at that moment.
  LoadLabels();
  // Only the hlTavron layout draws anything, but the height is returned in every case.
  if (Layout == hlTavron) DrawTitleBlock(ACanvas);
  return Height;
}

void TPageHeader::DrawTitleBlock(TCanvas* ACanvas) {
  // The right half has four rows of r: the title, then project, project number and client.
  const int r = Height / 4;
  const int mid = Left + Width / 2;
  const int right = Left + Width;
  const int bottom = Top + Height;

  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(4);
  ACanvas->Rectangle(Left, Top, right, bottom);
  ACanvas->SetPenWidth(2);
  VLine(ACanvas, mid, Top, bottom);
  HLine(ACanvas, mid, right, Top + r);
  HLine(ACanvas, mid, right, Top + Height / 2);
  HLine(ACanvas, mid, right, bottom - r);

  // The enclosure and page number end the title row at the right; the title
  // keeps the rest of the row, and each gets at least half of it.
  DefaultFont.SetCanvasFont(ACanvas);
  // s centres a default-font line in a quarter of Height.
  int s = RoundCoord((Height / 4.0 - ACanvas->TextHeight(kXy)) / 2);
  QString e = Enclosure;
  if (!PageText.isEmpty()) e += QLatin1Char(' ') + PageText;
  const int row = right - mid - 2 * tx;
  // The enclosure may take at most half the row. A row 600 wide caps it at 300, and DrawCellText
  // shrinks or breaks the text to fit.
  const int ew = e.isEmpty() ? 0 : std::min(ACanvas->TextWidth(e), row / 2);
  if (!e.isEmpty()) DrawCellText(ACanvas, e, {right - tx - ew, Top, right - tx, Top + r}, Top + s, dtRight | dtVCenter);

  TitleFont.SetCanvasFont(ACanvas);
  const int ts = RoundCoord((Height / 4.0 - ACanvas->TextHeight(kXy)) / 2);
  // The title ends one inset before the enclosure cell, or at the right inset when there is no
  // enclosure.
  DrawCellText(ACanvas, Title, {mid + tx, Top, right - tx - (ew > 0 ? ew + tx : 0), Top + r}, Top + ts, dtVCenter);

  DefaultFont.SetCanvasFont(ACanvas);
  // Values start 10 beyond the widest label, so they line up in one column.
  const int w = std::max({ACanvas->TextWidth(LblProject), ACanvas->TextWidth(LblProjectNo),
                          ACanvas->TextWidth(LblClient)});
  const QString* labels[3] = {&LblProject, &LblProjectNo, &LblClient};
  const QString* values[3] = {&Project, &ProjectNo, &Client};
  for (int k = 1; k <= 3; ++k) {
    // The last row runs to the block's bottom, so the rounding in Height / 4 leaves no gap.
    const int rowTop = Top + k * r, rowBottom = k == 3 ? bottom : Top + (k + 1) * r;
    // Labels are drawn as they are, and only the values are fitted to their cells.
    ACanvas->TextOut(mid + tx, rowTop + s, *labels[k - 1]);
    DrawCellText(ACanvas, *values[k - 1], {mid + tx + w + 10, rowTop, right - tx, rowBottom}, rowTop + s, dtVCenter);
  }

  int p = 0;
  // p moves the address lines right of a small logo, and s now sums the heights of the lines
  // already drawn.
  s = 0;
  if (UseLogo && !Logo.isNull()) {
    p = Height;
    // A small logo fits a Height-wide square at the left and a large one the whole left half, each
    // inset by 2 at top and left and by 3 at right and bottom.
    const TRect target = SmallLogo ? TRect{Left + 2, Top + 2, Left + Height - 3, Top + Height - 3}
                                   : TRect{Left + 2, Top + 2, mid - 3, Top + Height - 3};
    ACanvas->DrawImage(FitRectKeepAspect(target, {0, 0, Logo.width(), Logo.height()}), Logo);
  }
  // A large logo replaces the address lines, while a small one stands beside them.
  if (!UseLogo || SmallLogo) {
    for (const QString& line : CompanyName) {
      CompanyFont.SetCanvasFont(ACanvas);
      // Each line keeps its own line; one too long for the left half is set smaller.
      const int h = ACanvas->TextHeight(line);
      // Lines stack downward from ty below the top, each in a cell as high as its own text.
      DrawCellText(ACanvas, line, {Left + tx + p, Top + ty + s, mid - tx, Top + ty + s + h}, Top + ty + s, dtVCenter);
      s += h;
    }
  }
}

// ---------------------------------------------------------------- TDataHeader

TDataHeader::TDataHeader() { DefaultFont.SetSize(9); }

// Same order as the texts paired with the fields in Draw.
std::array<TUserField*, 3> TDataHeader::UserFields() { return {TestField, WaterlevelField, DischargeField}; }

int TDataHeader::Draw(TCanvas* ACanvas) {
  const auto f = UserFields();
  const TUserFieldText fields[3] = {{f[0], UserStrTest}, {f[1], UserStrWaterlevel}, {f[2], UserStrDischarge}};
  const int v = VisibleCount(fields, 3);
  // An extra row is added for the user fields when at least one is visible.
  const int n = v > 0 ? 5 : 4;
  const int last = n - 1;
  SelectFontForRows(ACanvas, n);
  SetLinePen(ACanvas);

  // Rows 1 and 2 have no rule between the first two columns: their first
  // cell spans both.
  CellOut(ACanvas, 0, n, 0, 1, Joined(InterfaceText("Ort", "Location"), Location));
  CellOut(ACanvas, 0, n, 1, 1, Joined(InterfaceText("DWQ", "TRT"), Testname));
  CellOut(ACanvas, 0, n, 2, 1, Joined(InterfaceText("Durchgeführt an", "Performed at"), PumpwellName));
  CellOut(ACanvas, 1, n, 0, 2, Joined(InterfaceText("Durchgeführt von", "Performed by"), PerformedBy));
  CellOut(ACanvas, 1, n, 2, 1, Joined(InterfaceText("Zeitraum", "Period"), TimeFrame));
  // The static water level text stands without a label.
  CellOut(ACanvas, 2, n, 0, 2, StaticWaterlevel);
  CellOut(ACanvas, 2, n, 2, 1, Joined(InterfaceText("Versuchsbeginn", "Test start"), Date));
  if (v > 0) DrawUserFieldRow(ACanvas, fields, 3, RowY(3, n), RowY(4, n));
  // The last row is row 3 without user fields and row 4 with them.
  CellOut(ACanvas, last, n, 0, 1, HeatPeriod);
  CellOut(ACanvas, last, n, 1, 1, HearPower);
  CellOut(ACanvas, last, n, 2, 1, Discharge);

  // One rule under each row except the last, which gets the bottom edge instead; the top edge gets
  // no rule.
  for (int k = 1; k < n; ++k) HLine(ACanvas, Left, Left + Width, RowY(k, n));
  HLine(ACanvas, Left, Left + Width, Top + Height);
  // The second column's rule crosses only the first and last rows, where the first two columns are
  // separate cells.
  VLine(ACanvas, ColX1() - tx, Top, RowY(1, n));
  VLine(ACanvas, ColX1() - tx, RowY(last, n), Top + Height);
  VLine(ACanvas, ColX2() - tx, Top, Top + Height);
  return Height;
}

// ---------------------------------------------------------------- TAnalysisHeader

TAnalysisHeader::TAnalysisHeader() { DefaultFont.SetSize(10); }

std::array<TUserField*, 3> TAnalysisHeader::UserFields() { return {TestField, AnalysisField, DischargeField}; }

int TAnalysisHeader::Draw(TCanvas* ACanvas) {
  const auto f = UserFields();
  const TUserFieldText fields[3] = {{f[0], UserStrTest}, {f[1], UserStrAnalysis}, {f[2], UserStrDischarge}};
  const int v = VisibleCount(fields, 3);
  // Five rows, or six with the visible user fields in the last one.
  const int n = v > 0 ? 6 : 5;
  SelectFontForRows(ACanvas, n);
  SetLinePen(ACanvas);

  // Rows 1 and 2 have no rule between the first two columns: their first
  // cell spans both.
  CellOut(ACanvas, 0, n, 0, 1, Joined(InterfaceText("Ort", "Location"), Location));
  CellOut(ACanvas, 0, n, 1, 1, Testname);
  CellOut(ACanvas, 0, n, 2, 1, PumpwellName);
  CellOut(ACanvas, 1, n, 0, 2, Joined(InterfaceText("Durchgeführt von", "Performed by"), PerformedBy));
  CellOut(ACanvas, 1, n, 2, 1, Joined(InterfaceText("Zeitraum", "Period"), TimeFrame));
  // An empty discharge or fluid leaves its cell blank.
  if (!Discharge.isEmpty()) CellOut(ACanvas, 2, n, 0, 2, Discharge);
  if (!Fluid.isEmpty()) CellOut(ACanvas, 2, n, 2, 1, InterfaceText("Fluid: ", "Fluid: ") + Fluid);
  CellOut(ACanvas, 3, n, 0, 1, InterfaceText("Beginn: ", "Start: ") + Date);
  CellOut(ACanvas, 3, n, 1, 1, InterfaceText("Heizperiode: ", "Heating period: ") + Thickness);
  CellOut(ACanvas, 3, n, 2, 1, PowerAverage);
  CellOut(ACanvas, 4, n, 0, 1, AnalysisName);
  CellOut(ACanvas, 4, n, 1, 1, InterfaceText("Ausgewertet von: ", "Analysed by: ") + AnalysisCreatedBy);
  CellOut(ACanvas, 4, n, 2, 1, InterfaceText("Ausgewertet am: ", "Analysed on: ") + AnalysisDate);
  if (v > 0) DrawUserFieldRow(ACanvas, fields, 3, RowY(5, n), RowY(6, n));

  // One rule under each row, the last of them at the bottom.
  for (int k = 1; k <= n; ++k) HLine(ACanvas, Left, Left + Width, RowY(k, n));
  VLine(ACanvas, ColX1() - tx, Top, RowY(1, n));
  // This rule skips rows 1 and 2, whose first cells span two columns, and the user-field row,
  // which places its own separators.
  VLine(ACanvas, ColX1() - tx, RowY(3, n), RowY(5, n));
  // The third column's rule stops above the user-field row.
  VLine(ACanvas, ColX2() - tx, Top, RowY(5, n));
  return Height;
}

// ---------------------------------------------------------------- TAnalysisSumHeader

int TAnalysisSumHeader::Draw(TCanvas* ACanvas) {
  // A null field counts as hidden.
  const bool testVisible = TestField && TestField->Visible;
  const bool dischargeVisible = DischargeField && DischargeField->Visible;
  const int n = (testVisible || dischargeVisible) ? 4 : 3;
  SelectFontForRows(ACanvas, n);
  SetLinePen(ACanvas);

  // The cells end at the separators drawn below.
  CellOut(ACanvas, 0, n, 0, 1, Msg(221) + QLatin1Char(' ') + Location);
  CellOut(ACanvas, 0, n, 1, 1, Testname);
  CellOut(ACanvas, 0, n, 2, 1, PumpwellName);
  CellOut(ACanvas, 1, n, 0, 2, Msg(224) + QLatin1Char(' ') + PerformedBy);
  CellOut(ACanvas, 1, n, 2, 1, Msg(225) + QLatin1Char(' ') + Date);
  // Without a discharge the thickness text spans all three columns; with one, the discharge takes
  // the second and third.
  CellOut(ACanvas, 2, n, 0, Discharge.isEmpty() ? 3 : 1,
          Thickness.isEmpty() ? Msg(241) + QLatin1Char(':')
                              : Msg(241) + QStringLiteral(": ") + Thickness + QLatin1Char(' ') + LengthStr);
  if (!Discharge.isEmpty()) CellOut(ACanvas, 2, n, 1, 2, Discharge);
  if (n == 4) {
    // User fields are drawn unfitted in the last row, and the discharge field moves to the first
    // column when the test field is hidden.
    const int y = RowY(3, n) + ty;
    if (testVisible) TestField->Draw(ACanvas, TestField->Caption + QStringLiteral(": ") + UserStrTest, DefaultFont,
                                     ColX0(), y);
    if (dischargeVisible)
      DischargeField->Draw(ACanvas, DischargeField->Caption + QStringLiteral(": ") + UserStrDischarge, DefaultFont,
                           testVisible ? ColX1() : ColX0(), y);
  }

  for (int k = 1; k <= n; ++k) HLine(ACanvas, Left, Left + Width, RowY(k, n));
  VLine(ACanvas, ColX1() - tx, Top, RowY(1, n));
  // Rule only where row 2 holds both a thickness cell and a discharge cell.
  if (!Discharge.isEmpty()) VLine(ACanvas, ColX1() - tx, RowY(2, n), RowY(3, n));
  if (testVisible && dischargeVisible) VLine(ACanvas, ColX1() - tx, RowY(3, n), RowY(4, n));
  VLine(ACanvas, ColX2() - tx, Top, RowY(2, n));
  return Height;
}

// ---------------------------------------------------------------- TMapHeader

TMapHeader::TMapHeader() { DefaultFont.SetSize(10); }

int TMapHeader::Draw(TCanvas* ACanvas) {
  DefaultFont.SetCanvasFont(ACanvas);
  // ty centres the default font's line in a band 50 high at the row's top, whatever Height is.
  ty = (50 - ACanvas->TextHeight(kXy)) / 2;
  SetLinePen(ACanvas);
  // One row of Height; its cells end at the separators.
  const TRect row{Left, Top, Left + Width, Top + Height};
  auto cell = [&](int x, int right, const QString& t) {
    DrawCellText(ACanvas, t, {x, row.Top, right - tx, row.Bottom}, Top + ty, dtVCenter);
  };
  const QString location = InterfaceText("Ort", "Location") + QStringLiteral(" :") + Location;
  // With DrawLocationOnly the location takes the full width and no column rules are drawn.
  if (DrawLocationOnly) {
    cell(ColX0(), row.Right, location);
  } else {
    cell(ColX0(), ColX1() - tx, location);
    cell(ColX1(), ColX2() - tx, Msg(408) + Scale);
    // Fills the three placeholders of Msg(466) with the length unit and the X and Y origin, in
    // that order.
    cell(ColX2(), row.Right, FormatS(Msg(466), {LengthMapStr, X1, Y1}));
    VLine(ACanvas, ColX1() - tx, Top, Top + Height);
    VLine(ACanvas, ColX2() - tx, Top, Top + Height);
  }
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  // The clear brush keeps the frame from painting over the cell texts.
  ACanvas->Rectangle(Left, Top, Left + Width, Top + Height);
  return Height;
}
