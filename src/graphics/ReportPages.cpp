/*
 * Lays out and draws the printed report pages: analysis pages, measured-data listings, the
 * borehole list and the site plan, all in 0.1 mm page units on any TCanvas. Each page method first
 * fills the shared header objects (PageHeader, AnalysisHeader, DataHeader, MapHeader) and the
 * tables from the project and test, then draws them. The title block, frame and margins come from
 * Layout. The multi-page listings use TRowPaging to split their rows: the draw call recomputes the
 * paging for the requested page, clamps the page number and returns the page count. Missing values
 * (NaN) become empty texts, so their lines are left out.
 */
#include "graphics/ReportPages.h"

#include "graphics/GraphicsStrings.h"
#include "graphics/ReportCellText.h"
#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/Units.h"
#include "model/WellObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/StringTable.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Sits between a data column's name and its bracketed unit, giving two-line column headings in
// FillDataColumns.
const QString kLineBreak = QStringLiteral("\r\n");

// Formats with the mask; a non-finite value (the missing marker) yields the empty string, which
// later tests use to leave a line out.
QString Fmt(const char* AMask, double v) {
  return std::isfinite(v) ? FormatFloat(QString::fromLatin1(AMask), v) : QString();
}
// Same rule as Fmt, but with FloatToStrG's general format instead of a mask.
QString PlainFloat(double v) { return std::isfinite(v) ? FloatToStrG(v) : QString(); }
// A reading of a page header: the mask, widened where it would show fewer
// than three significant digits (a flow of 0.00166 m³/s is no 0.0017).
constexpr int HeaderDigits = 3;
// Non-finite gives empty. Otherwise FormatFloatDigits may show more decimals than the mask so that
// at least HeaderDigits significant digits appear.
QString Reading(const QString& AMask, double v) {
  return std::isfinite(v) ? FormatFloatDigits(AMask, v, HeaderDigits) : QString();
}
// Overload for literal masks; converts and forwards to the QString version.
QString Reading(const char* AMask, double v) { return Reading(QString::fromLatin1(AMask), v); }

// A length in metres shown in AUnit, "0.##" and the unit text; empty when missing.
QString LengthText(double AMetres, TConvType AUnit, const QString& AUnitText) {
  // A missing length gives an empty text, not a bare unit, so the entry lambdas in
  // DrawBoreholeBlock skip it.
  if (!std::isfinite(AMetres)) return QString();
  // Converts from metres to the display unit before formatting. For example, 12.5 m shown in
  // metres with unit text "m" becomes "12.5 m".
  return Fmt("0.##", Convert(AMetres, ctMeter, AUnit)) + QLatin1Char(' ') + AUnitText;
}

// Only the fluid codes 0 to 4 map to a message, numbered 996 upward. Any other code, negative
// included, gives the empty name.
QString FluidName(int AFluid) { return AFluid >= 0 && AFluid <= 4 ? Msg(996 + AFluid) : QString(); }

// Where a test keeps no borehole or no fluid the page still prints: the texts
// stay empty.
TBorehole* BoreholeOf(TTest* ATest) {
  // Only a TDWQ test has a borehole here; any other test type, or null, gives nullptr.
  const TDWQ* d = dynamic_cast<const TDWQ*>(ATest);
  return d ? d->TestBorehole() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- layout

TReportLayout TReportLayout::FromSettings(int APaperWidth, int APaperHeight) {
  // Copies the global margin and switch settings into a layout value, so the page code reads only
  // Layout.
  TReportLayout l;
  l.PaperWidth = APaperWidth;
  l.PaperHeight = APaperHeight;
  l.Margin = {MarginLeft, MarginTop, MarginRight, MarginBottom};
  l.DrawTitleblock = ::DrawTitleblock;
  l.DrawFrame = ::DrawFrame;
  return l;
}

TRowPaging::TRowPaging(int N, int r1, int r2)
    : Rows(std::max(N, 0)), FirstPageRows(std::max(r1, 1)), LaterPageRows(std::max(r2, 1)) {}

int TRowPaging::Pages() const {
  // Everything fits on the first page, including zero rows, which still print one (empty) page.
  if (Rows <= FirstPageRows) return 1;
  const int rest = Rows - FirstPageRows;
  // Full later pages plus the first page, plus one for a partial last page. For example, 11 rows
  // with 4 on the first page and 3 on later pages: rest 7, 7/3 = 2, +1, +1 for the remainder = 4
  // pages.
  return rest / LaterPageRows + 1 + (rest % LaterPageRows > 0 ? 1 : 0);
}

int TRowPaging::FirstRow(int APage) const {
  // Page numbers below 1 are treated as page 1.
  if (APage <= 1) return 0;
  // Page k ≥ 2 starts after the first page and k−2 later pages. With 4 and 3, page 3 starts at row
  // 4 + 3 = 7.
  return FirstPageRows + (APage - 2) * LaterPageRows;
}

int TRowPaging::LastRow(int APage) const {
  const int span = APage <= 1 ? FirstPageRows : LaterPageRows;
  // Inclusive last row, capped at the final row. With 11 rows, page 4 is row 10 only. With zero
  // rows it is −1, an empty range.
  return std::min(FirstRow(APage) + span, Rows) - 1;
}

// ---------------------------------------------------------------- pages

TReportPages::TReportPages() { RegisterGraphicsStrings(); }

QString TReportPages::AnalysisTitle(const TAnalysis* A) {
  // A null analysis gets the documentation title; a type outside the switch falls through to the
  // empty title.
  switch (A ? A->AnalysisType : atDocument) {
    case atDocument: return InterfaceText("DWQ - Dokumentation", "DWQ - Documentation");
    case atRB: return InterfaceText("DWQ - Bestimmung des therm. Widerstands", "DWQ - Determination of the therm. resistance");
    case atParams: return InterfaceText("DWQ - Bestimmung der Untergrundparameter", "DWQ - Determination of the ground parameters");
    case atDepthTemp: return InterfaceText("DWQ - Temperaturprofile", "DWQ - Temperature profiles");
    case atDepthParams: return InterfaceText("DWQ - Untergrundparameter nach Tiefe", "DWQ - Ground parameters by depth");
  }
  return QString();
}

void TReportPages::SetTitleBlock(const TProject* AProject, const QString& ATitle, const QString& AEnclosure) {
  // A null project blanks the three project rows instead of keeping the previous page's values.
  PageHeader.Project = AProject ? AProject->Name : QString();
  PageHeader.ProjectNo = AProject ? AProject->ProjectNo : QString();
  PageHeader.Client = AProject ? AProject->Client : QString();
  PageHeader.Title = ATitle;
  PageHeader.Enclosure = AEnclosure;
  // The page number is set only around the draw in DrawListingTitle; clearing it here keeps it off
  // the other pages.
  PageHeader.PageText.clear();
  PageHeader.CompanyName = CompanyLines;
  // LogoStyle 0 shows no logo; 2 selects the large logo, and any other non-zero value the small
  // one.
  PageHeader.UseLogo = LogoStyle != 0;
  PageHeader.SmallLogo = LogoStyle != 2;
  // The logo file is read only when the name changes, not on every page.
  if (PageHeader.LogoFilename() != LogoFile) PageHeader.SetLogoFilename(LogoFile);
  PageHeader.Top = Layout.Margin.Top;
  PageHeader.Left = Layout.Margin.Left;
  PageHeader.Width = Layout.PrintWidth();
}

int TReportPages::BelowTitle() const {
  // Top of the area under the title block. When no title block is drawn, content starts at the top
  // margin.
  return Layout.DrawTitleblock ? Layout.Margin.Top + PageHeader.Height : Layout.Margin.Top;
}

void TReportPages::DrawListingTitle(TCanvas* ACanvas, int APage, int APages) {
  if (!Layout.DrawTitleblock) return;
  // In a document of several reports the number counts the document's pages,
  // so that a reader sees whether one is missing.
  const bool inDocument = Document.DocumentPages > 0;
  const int page = inDocument ? Document.PagesBefore + APage : APage;
  // The total never falls below the current page, so a page never reads as e.g. "5 of 3".
  const int pages = inDocument ? std::max(Document.DocumentPages, page) : APages;
  // The text is set only for this draw and cleared right after, so later title blocks without
  // paging carry no page number.
  PageHeader.PageText = InterfaceText("S. %1 v. %2", "P. %1 of %2").arg(page).arg(pages);
  PageHeader.Draw(ACanvas);
  PageHeader.PageText.clear();
}

void TReportPages::DrawPageFrame(TCanvas* ACanvas) const {
  if (!Layout.DrawFrame) return;
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(4);
  // The clear brush draws only the outline, so the frame does not cover what is already on the
  // page.
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  ACanvas->Rectangle(Layout.Margin.Left, Layout.Margin.Top, Layout.PaperWidth - Layout.Margin.Right,
                     Layout.PaperHeight - Layout.Margin.Bottom);
}

void TReportPages::DrawAnalysisPage(const TProject* AProject, TAnalysis* A, TCanvas* ACanvas,
                                    const TReportChart& AChart) {
  // Nothing is drawn without an analysis or a canvas; the test, by contrast, may be null and then
  // leaves its texts empty.
  if (!A || !ACanvas) return;
  TTest* test = A->Test;
  TDWQ* dwq = dynamic_cast<TDWQ*>(test);
  // Depth analyses and depth-profile tests both select the profile layout of the borehole block.
  const bool depth = A->AnalysisType == atDepthTemp || A->AnalysisType == atDepthParams;
  const bool profileTest = dynamic_cast<IDepthProfileTest*>(test) != nullptr;
  SetTitleBlock(AProject, AnalysisTitle(A), A->Enclosure);
  // Title block height, kept to place the chart below it.
  const int th = PageHeader.Height;
  if (Layout.DrawTitleblock) PageHeader.Draw(ACanvas);

  TAnalysisHeader& h = AnalysisHeader;
  h.Top = BelowTitle();
  const bool fields = (TestField && TestField->Visible) || (AnalysisField && AnalysisField->Visible) ||
                      (DischargeField && DischargeField->Visible);
  // Any visible user field adds 50 (5 mm) to the header for the field row.
  h.Height = fields ? 300 : 250;
  h.UserStrTest = test ? test->StrUser : QString();
  h.UserStrDischarge.clear();
  h.UserStrAnalysis = A->StrUser;
  h.Left = Layout.Margin.Left;
  h.Width = Layout.PrintWidth();
  h.LengthStr = test ? ConvTypeToDescription(test->Unit_L) : QString();
  h.LengthMapStr = test ? ConvTypeToDescription(test->Unit_LMap) : QString();
  const QString timeUnit = test ? test->StrTime() : QString();
  h.Thickness.clear();
  h.PowerAverage.clear();
  if (dwq && dwq->HeatPower) {
    const TTimePower& p = *dwq->HeatPower;
    // The heating period goes into h.Thickness. A period with one end missing still prints, with
    // that end empty.
    if (std::isfinite(p.StartTime) || std::isfinite(p.EndTime))
      // In the time format of the test's unit: full float precision would run
      // into the next cell.
      h.Thickness = Reading(Layout.TimeFormat, p.StartTime) + QLatin1Char(' ') + timeUnit + QStringLiteral(" - ") +
                    Reading(Layout.TimeFormat, p.EndTime) + QLatin1Char(' ') + timeUnit;
    // The label and the value by the analysis's power type; a power that
    // cannot be given leaves the line out rather than a bare unit.
    QString label;
    double power = NaN;
    // A PowerType not listed leaves power NaN, and no power line appears.
    switch (A->PowerType) {
      case ptSingleValue:
        // The constant rate; a measured series gives its mean.
        label = InterfaceText("Heizleistung: ", "Heating power: ");
        power = dwq->HeatPower->AveragePower();
        break;
      case ptDirectMean:
      case ptDirectVar:
        label = InterfaceText("gemittelte Heizleistung: ", "average heating power: ");
        power = dwq->HeatPower->AveragePower();
        break;
      case ptTempMean:
      case ptTempVar: {
        // The mean power from the temperatures, asked for without switching
        // the analysis's power type.
        label = InterfaceText("gemittelte Heizleistung: ", "average heating power: ");
        const TBorehole* b = dwq->TestBorehole();
        // The temperature-based power per length times the casing length, converted from watts
        // into the test's power unit. Without a borehole, power stays NaN.
        if (b) power = Convert(A->NormalQHOfType(ptTempMean) * b->CasingLength, ctWatt, dwq->Unit_Power);
        break;
      }
    }
    if (std::isfinite(power))
      h.PowerAverage = label + QLatin1Char(' ') + Reading(Layout.PowerFormat, power) + QLatin1Char(' ') + dwq->StrPower();
  }
  h.Location = AProject ? AProject->Location : QString();
  h.AnalysisName = A->Name;
  h.Testname = InterfaceText("Versuch: ", "Test: ") + (test ? test->Name : QString());
  const TWell* well = dwq && dwq->Temperature ? dwq->Temperature->Well() : nullptr;
  h.PumpwellName = InterfaceText("Durchgeführt an: ", "Performed at: ") + (well ? well->Name : QString());
  h.PerformedBy = test ? test->PerformedBy : QString();
  h.Date = test ? InterfaceDateTimeText(test->Date) : QString();
  h.AnalysisCreatedBy = A->MadeBy;
  h.AnalysisDate = InterfaceDateText(A->Date);
  h.Fluid.clear();
  h.Discharge.clear();
  // Depth-profile tests show neither fluid nor flow.
  if (dwq && !profileTest) {
    h.Fluid = FluidName(static_cast<int>(dwq->Fluid));
    const QString unit = QLatin1Char(' ') + dwq->StrDischarge();
    // A constant flow prints its rate. Otherwise the mean of the flow series is used, and a NaN
    // average leaves the flow line empty.
    if (dwq->Flow && dwq->Flow->Constant && std::isfinite(dwq->Flow->ConstantRate))
      h.Discharge = InterfaceText("Durchfluss", "Flow") + QStringLiteral(": ") + Reading("0.####", dwq->Flow->ConstantRate) + unit;
    else if (const double average = dwq->Flow ? dwq->GetAverageFlow() : NaN; std::isfinite(average))
      h.Discharge = InterfaceText("Gemittelter Durchfluss: ", "Average flow: ") + QLatin1Char(' ') +
                    Reading("0.####", average) + unit;
  }
  // With no TDWQ test, the time frame stays empty.
  h.TimeFrame = dwq ? dwq->TimeFrame : QString();
  DrawPageFrame(ACanvas);

  // The chart, its origin moved to its place below the analysis header.
  const int chartTop = Layout.Margin.Top + th + 50 + h.Height;
  if (AChart.Draw) {
    // The old mapping is restored afterwards, so tables, borehole block and header are drawn in
    // page coordinates again.
    const TMapping old = ACanvas->Mapping();
    TMapping m = old;
    // The window origin moves so that the chart's (0, 0) is the page point.
    m.WindowOrg.X = old.WindowOrg.X - Layout.Margin.Left;
    m.WindowOrg.Y = old.WindowOrg.Y - chartTop;
    ACanvas->SetMapping(m);
    AChart.Draw(ACanvas);
    ACanvas->SetMapping(old);
  }
  // Resets font, brush and pen, so the tables do not inherit whatever state the chart drawing left
  // on the canvas.
  h.DefaultFont.SetCanvasFont(ACanvas);
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenStyle(TPenStyle::psSolid);

  // Tables start directly below the chart's height.
  int T = chartTop + AChart.Height;
  // DrawTable returns the height it used, so T ends up below the tables, where the comment goes.
  T += A->DrawTable(ACanvas, T, Layout.Margin.Left + AChart.MarginLeft, Layout.PrintWidth());
  h.DefaultFont.SetCanvasFont(ACanvas);
  // The borehole block is anchored to the bottom margin, not to T.
  DrawBoreholeBlock(A, ACanvas, depth || profileTest, AChart.MarginLeft);
  A->DrawComment(ACanvas, T, Layout.Margin.Left + AChart.MarginLeft / 2, Layout.PrintWidth() - AChart.MarginLeft);
  // The header last: a user field moved onto the chart or the tables stands
  // above their white fill instead of under it.
  h.Draw(ACanvas);
}

void TReportPages::DrawBoreholeBlock(TAnalysis* A, TCanvas* ACanvas, bool ADepthProfile, int AChartMarginLeft) {
  TTest* test = A->Test;
  const TBorehole* B = BoreholeOf(test);
  // Tests without a borehole print no block at all.
  if (!B || !test) return;
  const TDWQ* dwq = dynamic_cast<const TDWQ*>(test);
  TCanvasFont font = ACanvas->Font();
  font.Bold = false;
  ACanvas->SetFont(font);
  // Line height is the font's text height plus a small gap of 3.
  const int lh = ACanvas->TextHeight(QStringLiteral("Xy")) + 3;
  const int x0 = Layout.Margin.Left + AChartMarginLeft / 2;
  // Three equal columns across the print width, less the chart's left margin. The block starts at
  // half that margin.
  const int c = (Layout.PaperWidth - Layout.Margin.Right - Layout.Margin.Left - AChartMarginLeft) / 3;
  const int x1 = x0 + c;
  const int x2 = x1 + c;
  // The block ends at the bottom margin. The coaxial layout uses all six lines: tube, two pipe
  // rows, borehole heading, borehole row and coordinates.
  int y = Layout.PaperHeight - Layout.Margin.Bottom - 6 * lh;
  const QString lmapUnit = test->StrLengthMap();
  const QString lUnit = test->StrLength();
  auto mapLen = [&](double v) { return LengthText(v, test->Unit_LMap, lmapUnit); };
  auto len = [&](double v) { return LengthText(v, test->Unit_L, lUnit); };
  // An entry whose value is missing is left out, as the coordinates' parts
  // are, rather than printed as a bare label.
  // Every entry stays in its column (the last line spans all three); one too
  // long for it is set smaller.
  const int right = x0 + 3 * c;
  auto text = [&](int AX, int AY, const QString& AText) {
    // The cell ends at the next column's start, or at the right edge for the third column. The
    // two-space width taken off keeps a gap between cells.
    const int end = AX == x0 ? x1 : AX == x1 ? x2 : right;
    DrawCellText(ACanvas, AText, {AX, AY, end - ACanvas->TextWidth(QStringLiteral("  ")), AY + lh}, AY, dtVCenter);
  };
  auto entry = [&](int AX, int AY, const QString& ALabel, const QString& AValue) {
    if (!AValue.isEmpty()) text(AX, AY, ALabel + AValue);
  };
  auto bold = [&](bool on) {
    TCanvasFont f = ACanvas->Font();
    f.Bold = on;
    ACanvas->SetFont(f);
  };

  if (!ADepthProfile) {
    QString tube;
    switch (B->TubeType) {
      case ttSingleU: tube = InterfaceText("U-Sonde, Fluid ", "Single U-tube, fluid "); break;
      case ttDoubleU: tube = InterfaceText("Doppel-U-Sonde, Fluid ", "Double U-tube, fluid "); break;
      case ttCoax: tube = InterfaceText("Koaxialsonde, Fluid ", "Coaxial tube, fluid "); break;
    }
    bold(true);
    // A tube type outside the three listed cases prints no heading line.
    if (!tube.isEmpty()) text(x0, y, tube + (dwq ? FluidName(static_cast<int>(dwq->Fluid)) : QString()));
    bold(false);
    y += lh;
    entry(x0, y, InterfaceText("Länge: ", "Length: "), mapLen(B->CasingLength));
    if (B->TubeType == ttCoax) {
      // Diameters are twice the stored radii.
      entry(x1, y, InterfaceText("Hüllrohr, Durchmesser: ", "Outer tube, diameter: "), len(2 * B->CasingRadius));
      entry(x2, y, InterfaceText("Wandstärke: ", "Wall thickness: "), len(B->CasingThickness));
      y += lh;
      entry(x1, y, InterfaceText("Kernrohr, Durchmesser: ", "Inner tube, diameter: "), len(2 * B->CoreTubeRadius));
      entry(x2, y, InterfaceText("Wandstärke: ", "Wall thickness: "), len(B->CoreTubeWallThickness));
    } else {
      entry(x1, y, InterfaceText("Durchmesser: ", "Diameter: "), len(2 * B->CasingRadius));
      entry(x2, y, InterfaceText("Wandstärke: ", "Wall thickness: "), len(B->CasingThickness));
    }
  } else {
    entry(x0, y, InterfaceText("Heizdrahtlänge: ", "Heating cable length: "), mapLen(B->CasingLength));
    // In the profile layout, BoringRadius is printed as the cable distance, not as a diameter.
    entry(x1, y, InterfaceText("Abstand Messkabel-Heizdraht: ", "Distance sensing cable - heating cable: "), len(B->BoringRadius));
  }
  bold(true);
  // The heading goes one line below the last tube row, so the coaxial layout pushes everything
  // down one line.
  ACanvas->TextOut(x0, y + lh, InterfaceText("Bohrung", "Borehole"));
  bold(false);
  const int y2 = y + 2 * lh;
  entry(x0, y2, InterfaceText("Teufe: ", "Depth: "), mapLen(B->Depth));
  // The profile layout has no borehole diameter.
  if (!ADepthProfile)
    entry(x1, y2, InterfaceText("Durchmesser: ", "Diameter: "), len(2 * B->BoringRadius));
  if (!B->FillMaterial.isEmpty())
    text(x2, y2, InterfaceText("Verpressmaterial: ", "Grouting material: ") + B->FillMaterial);

  QString last;
  // Appends one coordinate part in the map length unit, skipping missing values. AMore adds two
  // spaces before the next part.
  auto part = [&](const QString& ALabel, double AMetres, bool AMore) {
    if (!std::isfinite(AMetres)) return;
    last += ALabel + PlainFloat(Convert(AMetres, ctMeter, test->Unit_LMap)) + QLatin1Char(' ') + lmapUnit;
    if (AMore) last += QStringLiteral("  ");
  };
  part(QStringLiteral("X: "), B->X, true);
  part(QStringLiteral("Y: "), B->Y, true);
  part(InterfaceText("Höhe NN: ", "Elevation: "), B->Altitude, true);
  part(InterfaceText("Höhe FP: ", "Elevation ref. point: "), B->BenchmarkAlt, false);
  // trimmed() removes the trailing spaces left when the final parts are missing. For example, with
  // no reference elevation, "X: 1 m  Y: 2 m  Elevation: 3 m  " ends at "m".
  DrawCellText(ACanvas, last.trimmed(), {x0, y2 + lh, right, y2 + 2 * lh}, y2 + lh, dtVCenter);
}

// ---------------------------------------------------------------- data pages

void TReportPages::FillDataHeader(const TProject* AProject, TDWQ* ATest) {
  TDataHeader& d = DataHeader;
  d.Top = BelowTitle();
  // Fixed at 200 (20 mm); DataPaging and DrawDataPage rely on this value for the first page's
  // table room.
  d.Height = 200;
  d.Left = Layout.Margin.Left;
  d.Width = Layout.PrintWidth();
  d.LengthStr = ATest->StrLength();
  d.LengthMapStr = ATest->StrLengthMap();
  d.Location = AProject ? AProject->Location : QString();
  d.Testname = ATest->Name;
  d.UserStrTest = ATest->StrUser;
  d.UserStrDischarge = ATest->Flow ? ATest->Flow->StrUser() : QString();
  d.UserStrWaterlevel = ATest->Temperature ? ATest->Temperature->StrUser() : QString();
  d.TimeFrame = ATest->TimeFrame;
  const QString tu = ATest->StrTime();
  // A value that is missing leaves its line out rather than print a bare unit.
  d.HeatPeriod.clear();
  // Only printed when at least one end of the heating period is known; a missing end reads as an
  // empty number.
  if (ATest->HeatPower && (std::isfinite(ATest->HeatPower->StartTime) || std::isfinite(ATest->HeatPower->EndTime))) {
    const TTimePower& p = *ATest->HeatPower;
    d.HeatPeriod = InterfaceText("Heizperiode", "Heating period") + QStringLiteral(": ") +
                   Reading(Layout.TimeFormat, p.StartTime) + QLatin1Char(' ') + tu + QLatin1Char(' ') +
                   InterfaceText("bis", "to") + QLatin1Char(' ') + Reading(Layout.TimeFormat, p.EndTime) +
                   QLatin1Char(' ') + tu;
  }
  d.Discharge.clear();
  // A constant flow goes into the header; a flow series becomes a table column instead (see
  // FillDataColumns).
  if (ATest->Flow && ATest->Flow->Constant && std::isfinite(ATest->Flow->ConstantRate))
    d.Discharge = InterfaceText("Durchfluss", "Flow") + QStringLiteral(": ") + PlainFloat(ATest->Flow->ConstantRate) +
                  QLatin1Char(' ') + ATest->StrDischarge();
  d.HearPower.clear();
  // Same split as the flow: a constant power goes here, a series becomes a column.
  if (ATest->HeatPower && ATest->HeatPower->Constant && std::isfinite(ATest->HeatPower->ConstantRate))
    d.HearPower = InterfaceText("Wärmeleistung", "Heating power") + QStringLiteral(": ") +
                  PlainFloat(ATest->HeatPower->ConstantRate) + QLatin1Char(' ') + ATest->StrPower();
  const TBorehole* b = ATest->TestBorehole();
  d.PumpwellName = b ? b->Name : QString();
  d.PerformedBy = ATest->PerformedBy;
  d.Date = InterfaceDateTimeText(ATest->Date);
  d.StaticWaterlevel.clear();
  if (ATest->Temperature && std::isfinite(ATest->Temperature->TempU))
    d.StaticWaterlevel = InterfaceText("Temperatur des ungestörten Untergrundes", "Undisturbed ground temperature") +
                         QStringLiteral(": ") + Reading("0.0", ATest->Temperature->TempU) +
                         QLatin1Char(' ') + ATest->StrTemperature();
}

void TReportPages::FillDataColumns(TDWQ* ATest) {
  auto head = [](const QString& AName, const QString& AUnit) {
    return AName + kLineBreak + QLatin1Char('[') + AUnit + QLatin1Char(']');
  };
  const QString tu = ATest->StrTemperature();
  QStringList h{head(InterfaceText("Zeit", "Time"), ATest->StrTime()),
                head(InterfaceText("Vorlauftemperatur", "Inlet temperature"), tu),
                head(InterfaceText("Rücklauftemperatur", "Return temperature"), tu)};
  // The column list follows the same constant-versus-series tests as the header. Changing one
  // without the other drops or duplicates a value.
  if (ATest->Flow && !ATest->Flow->Constant) h << head(InterfaceText("Durchfluss", "Flow"), ATest->StrDischarge());
  if (ATest->HeatPower && !ATest->HeatPower->Constant)
    h << head(InterfaceText("Wärmeleistung", "Heating power"), ATest->StrPower());
  // The reference column appears only when its matrix holds rows.
  if (ATest->Ref1 && ATest->Ref1->MTX().Rows() > 0) h << head(ATest->Ref1->Name(), tu);
  DataTable.Header = h;
  DataTable.DataColumns = 1;
  DataTable.Left = Layout.Margin.Left;
  DataTable.Width = Layout.PrintWidth();
  // The table keeps a pointer into the test's matrix, so the test must outlive drawing from
  // DataTable.
  DataTable.DataMtx = &ATest->AllDataMtx();
}

TRowPaging TReportPages::DataPaging(const TProject* AProject, TDWQ* ATest, TCanvas* ACanvas) {
  if (!ATest) return {};
  ++FPagings;
  // Data pages carry a fixed title.
  SetTitleBlock(AProject, QStringLiteral("Thermal Response Test"), QString());
  FillDataHeader(AProject, ATest);
  FillDataColumns(ATest);
  const int th = PageHeader.Height;
  const int dh = DataHeader.Height;
  // Height left for the table on page 1, under the title block and the data header.
  const int free = Layout.PaperHeight - Layout.Margin.Bottom - Layout.Margin.Top - th - dh;
  DataTable.Height = free;
  // Rows that fit on the first page.
  const int r1 = DataTable.GetRows(ACanvas);
  // Later pages have no data header, so their table gains its height.
  DataTable.Height = free + dh;
  const int r2 = DataTable.GetRows(ACanvas);
  // The paging splits the full data matrix by these two capacities.
  return TRowPaging(ATest->AllDataMtx().Rows(), r1, r2);
}

int TReportPages::DrawDataPage(const TProject* AProject, TDWQ* ATest, TCanvas* ACanvas, int APage) {
  if (!ATest || !ACanvas) return 1;
  const TRowPaging paging = DataPaging(AProject, ATest, ACanvas);
  const int pages = paging.Pages();
  // Out-of-range page numbers are clamped. For example, page 0 draws page 1, and page 9 of 3 draws
  // page 3.
  APage = std::clamp(APage, 1, pages);
  const int th = PageHeader.Height;
  // Only page 1 leaves room for the data header, matching r1 and r2 in DataPaging.
  DataTable.Top = Layout.Margin.Top + th + (APage == 1 ? DataHeader.Height : 0);
  DataTable.Height = Layout.PaperHeight - Layout.Margin.Bottom - DataTable.Top;
  DataTable.RangeStart = paging.FirstRow(APage);
  DataTable.RangeEnd = paging.LastRow(APage);
  DrawListingTitle(ACanvas, APage, pages);
  DrawPageFrame(ACanvas);
  if (paging.Rows > 0) DataTable.Draw(ACanvas);
  // The header after the table, so that a user field moved onto the table
  // stays above it.
  if (APage == 1) DataHeader.Draw(ACanvas);
  // Returns the page count so callers can iterate; with a null test or canvas it returns 1.
  return pages;
}

// ---------------------------------------------------------------- wells

void TReportPages::FillWellsTable(const TProject* AProject) {
  const TTest* test = AProject ? AProject->ActiveTest : nullptr;
  // The lengths use the active test's map unit, or the default map unit without a test.
  const TConvType unit = test ? test->Unit_LMap : DefaultUnitMap;
  const QString u = LengthUnitAbbreviation(ConvTypeToDescription(unit));
  QStringList no{QStringLiteral("Nr.")}, name{InterfaceText("Name", "Name")}, x{QStringLiteral("X [") + u + "]"},
      y{QStringLiteral("Y [") + u + "]"}, alt{InterfaceText("Höhe NN [", "Elevation [") + u + "]"},
      depth{InterfaceText("Teufe [", "Depth [") + u + "]"};
  const int n = AProject && AProject->Wells ? AProject->Wells->Count() : 0;
  auto value = [&](double metres) { return Fmt("0.##", Convert(metres, ctMeter, unit)); };
  // Null wells are skipped, but numbering uses the list index, so a skipped well leaves a gap in
  // the numbers.
  for (int i = 0; i < n; ++i) {
    const TWell* w = AProject->Wells->Item(i);
    if (!w) continue;
    const TBorehole* b = dynamic_cast<const TBorehole*>(w);
    no << QString::number(i + 1);
    name << w->Name;
    x << value(w->X);
    y << value(w->Y);
    alt << value(w->Altitude);
    // Wells that are not boreholes have no depth, so the cell stays empty.
    depth << (b ? value(b->Depth) : QString());
  }
  // Every column ends with one entry that the table leaves out.
  WellsTable.ColStrings = {no, name, x, y, alt, depth};
  for (QStringList& col : WellsTable.ColStrings) col << QString();
  WellsTable.FirstColNumbers = true;
  WellsTable.HeaderRows = 1;
  WellsTable.Left = Layout.Margin.Left;
  WellsTable.Width = Layout.PrintWidth();
}

int TReportPages::WellsRowsPerPage(TCanvas* ACanvas, int AHeight) {
  const int rh = WellsTable.GetRowHeight(ACanvas);
  // Division by a row height of at least 1; at least one row is always returned.
  return std::max(AHeight / std::max(rh, 1), 1);
}

TRowPaging TReportPages::WellsPaging(const TProject* AProject, TCanvas* ACanvas) {
  ++FPagings;
  SetTitleBlock(AProject, InterfaceText("Sonden", "Boreholes"), QString());
  FillWellsTable(AProject);
  // Each column holds one header entry, the rows and the end entry, so 5 entries mean 3 wells.
  const int rows = static_cast<int>(WellsTable.ColStrings[0].size()) - 2;  // without header and end entry
  // Every page repeats the header row.
  const int perPage = WellsRowsPerPage(ACanvas, Layout.PaperHeight - Layout.Margin.Bottom - BelowTitle() - 50) - 1;
  return TRowPaging(rows, perPage, perPage);
}

int TReportPages::DrawWellsPage(const TProject* AProject, TCanvas* ACanvas, int APage) {
  if (!ACanvas) return 1;
  const TRowPaging paging = WellsPaging(AProject, ACanvas);
  const int pages = paging.Pages();
  APage = std::clamp(APage, 1, pages);
  DrawListingTitle(ACanvas, APage, pages);
  DrawPageFrame(ACanvas);
  const int first = paging.FirstRow(APage), last = paging.LastRow(APage);
  // With no wells, only the title and frame are drawn.
  if (paging.Rows > 0 && last >= first) {
    // The header row, then this page's rows: the table draws a contiguous range.
    std::vector<QStringList> all = WellsTable.ColStrings;
    for (size_t c = 0; c < all.size(); ++c) {
      QStringList col{all[c][0]};
      // Data row r sits at index r + 1 because index 0 is the header. For example, page 2 with 32
      // per page takes indices 33 to 64.
      for (int r = first; r <= last; ++r) col << all[c][r + 1];
      col << QString();
      WellsTable.ColStrings[c] = col;
    }
    WellsTable.Top = BelowTitle() + 50;
    WellsTable.RangeStart = 0;
    WellsTable.RangeEnd = last - first + 1;
    WellsTable.Draw(ACanvas);
    // The full columns are restored, so the next page or the site plan starts from all wells
    // again.
    WellsTable.ColStrings = std::move(all);
  }
  return pages;
}

// ---------------------------------------------------------------- site plan

void TReportPages::DrawMapPage(TProject* AProject, TCanvas* ACanvas) {
  if (!AProject || !ACanvas) return;
  SetTitleBlock(AProject, Msg(322), QString());
  const int th = PageHeader.Height;
  if (Layout.DrawTitleblock) PageHeader.Draw(ACanvas);
  const TTest* test = AProject->ActiveTest;
  const TConvType unit = test ? test->Unit_LMap : DefaultUnitMap;
  TMapHeader& m = MapHeader;
  m.Top = BelowTitle();
  // A single row of 50 (5 mm).
  m.Height = 50;
  m.Left = Layout.Margin.Left;
  m.Width = Layout.PrintWidth();
  m.LengthMapStr = ConvTypeToDescription(unit);
  m.Location = AProject->Location;
  m.X1 = Fmt("0.##", Convert(AProject->MapXOrigin, ctMeter, unit));
  m.Y1 = Fmt("0.##", Convert(AProject->MapYOrigin, ctMeter, unit));
  m.Scale = QString::number(AProject->MapScale);
  m.DrawLocationOnly = false;
  m.Draw(ACanvas);

  // The map area's lower left corner is the map's origin; its Y axis points up.
  const int mapBottom = Layout.Margin.Top + th + m.Height + std::max(AProject->MapHeight, 0);
  // The map is drawn only on a QPainter-backed canvas; on other canvases, the map area stays
  // blank.
  if (auto* qc = dynamic_cast<TQPainterCanvas*>(ACanvas)) {
    QPainter* p = qc->Painter();
    p->save();
    p->translate(Layout.Margin.Left, mapBottom);
    // Flipping Y with the origin at the area's bottom makes map Y grow upward.
    p->scale(1, -1);
    AProject->DrawMap(p);
    p->restore();
  }
  // Sets a known pen and clear brush after the map painting, before the table and frame.
  ACanvas->SetPenStyle(TPenStyle::psSolid);
  ACanvas->SetPenColor(clBlack);
  ACanvas->SetPenWidth(2);
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);

  // The wells below the map, as many as fit on the page.
  FillWellsTable(AProject);
  const int top = mapBottom + 50;
  // Room from 50 below the map down to 50 above the bottom margin.
  const int room = Layout.PaperHeight - Layout.Margin.Bottom - 50 - top;
  const int rows = static_cast<int>(WellsTable.ColStrings[0].size()) - 2;
  if (rows > 0 && room > 0) {
    // One row of the fit goes to the header row.
    const int fit = WellsRowsPerPage(ACanvas, room) - 1;
    if (fit > 0) {
      WellsTable.Top = top;
      WellsTable.RangeStart = 0;
      // Only as many wells as fit are listed under the map; the rest appear only on the wells
      // pages.
      WellsTable.RangeEnd = std::min(rows, fit);
      WellsTable.Draw(ACanvas);
    }
  }
  // Frame drawn last, over the map and table.
  DrawPageFrame(ACanvas);
}
