// The texts an analysis supplies around its chart and on its report page.
#include "model/AnalysisObj.h"
#include "model/CanvasText.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/Settings.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/NumUtils.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {
// Mean of a matrix column; NaN when the column holds a NaN row or no rows.
double ColumnMean(const TMtx& m, int c) {
  // An empty matrix or a column index past the last gives NaN instead of dividing by zero or
  // reading outside; a NaN in any row carries through the sum, so the mean is then NaN too.
  if (m.Rows() == 0 || c >= m.Cols()) return NaN;
  double sum = 0;
  for (int r = 0; r < m.Rows(); ++r) sum += m(r, c);
  return sum / m.Rows();
}

// A conversion for display: a unit the test has not set gives a missing value
// instead of an error in the middle of a drawing.
double ShownConvert(double v, TConvType from, TConvType to) {
  // Convert signals an unset unit by throwing; catching it here turns the value into NaN, which
  // FormatResultValue prints as empty text, so the drawing goes on.
  try {
    return Convert(v, from, to);
  } catch (const std::exception&) {
    return NaN;
  }
}
}  // namespace

// The return value is the height the caller reserves for the block; the early exits return 0
// because nothing is drawn for document and depth-temperature analyses, nor for a per-depth
// analysis without fitted rows.
int TAnalysis::DrawTable(TCanvas* ACanvas, int Top, int Left, int /*Width*/) {
  if (!ACanvas) return 0;
  if (AnalysisType == atDocument || AnalysisType == atDepthTemp) return 0;
  if (AnalysisType == atDepthParams && DepthParams.Rows() == 0) return 0;

  const TDWQ* T = DWQ();
  const QString power = T ? T->StrPower() : QString();
  const QString lmap = Test ? Test->StrLengthMap() : QString();
  // The row pitch is the height of a sample text plus 3; y1 to y4 below are stacked at this pitch
  // under the heading.
  const int h = ACanvas->TextHeight(QStringLiteral("Xy")) + 3;

  // Only the heading is bold; the font is set back to regular before the values are drawn.
  TCanvasFont font = ACanvas->Font();
  font.Bold = true;
  ACanvas->SetFont(font);
  // Values that a fit started from and could not improve are no result.
  const bool unfitted = AnalysisType == atParams && FitUnsuccessful;
  ACanvas->TextOut(Left, Top,
                   unfitted ? InterfaceText("Startwerte - Automatische Anpassung nicht erfolgreich",
                                            "Start values - automatic fit not successful")
                            : InterfaceText("Berechnungsergebnis", "Calculation result"));
  font.Bold = false;
  ACanvas->SetFont(font);

  const int y1 = Top + h, y2 = y1 + h, y3 = y2 + h, y4 = y3 + h;
  // "RB = 0.12 m K / W" with the B as an index; a missing value leaves the
  // number out.
  auto rbLine = [&](int x, int y, double value) {
    const QString text = QStringLiteral("RB = ") + FormatResultValue(value) + QLatin1Char(' ') +
                         lmap + QStringLiteral(" K / ") + power;
    TextOutIndexed(ACanvas, x, y, text, 2, 1, true);
  };
  // In kilowatts λ is 1000 times smaller, so two more decimals are kept: 2.1 W/(m·K) is 0.0021
  // kW/(m·K), which the "0.###" mask would cut to 0.002.
  const bool kW = UnitPower() == ctKilowatt;
  const QString lambdaMask = kW ? QStringLiteral("0.#####") : QStringLiteral("0.###");
  const QString lambdaUnit = QLatin1Char(' ') + power + QStringLiteral(" / (") + lmap + QStringLiteral(" K)");

  switch (AnalysisType) {
    case atRB: {
      // An Rb analysis uses three rows but reserves 200, the fixed height its callers expect.
      rbLine(Left, y1, GetRB());
      ACanvas->TextOut(Left, y2,
                       InterfaceText("Zeit bis zur 1. Umwälzung: %1 %2", "Time to the first fluid exchange: %1 %2")
                           .arg(FloatToStrG(RBTime), Test ? Test->StrTime() : QString()));
      ACanvas->TextOut(Left, y3, GetRBPowerStr());
      return 200;
    }
    case atParams: {
      ACanvas->TextOut(Left, y1, InterfaceText("Wärmeleitfähigkeit", "Thermal conductivity") + QStringLiteral(": ") +
                                     FormatFloat(lambdaMask, Lambda) + lambdaUnit);
      // GetNormalRhoCP is in J/(m³·K); dividing by 1e6 gives MJ. For example 2.2e6 becomes 2.2,
      // and FormatResultValue then keeps two decimals.
      ACanvas->TextOut(Left, y2, InterfaceText("Vol. Wärmekapazität", "Vol. heat capacity") + QStringLiteral(": ") +
                                     FormatResultValue(GetNormalRhoCP() / 1e6) +
                                     QStringLiteral(" MJ/(m³K)"));
      const TConvType lengthUnit = Test ? Test->Unit_L : CIllegalConvType;
      // Radius is in metres and is shown in the test's length unit; without a test, or with an
      // unset unit, it is NaN.
      const double r = Test ? ShownConvert(Radius(), ctMeter, lengthUnit) : NaN;
      ACanvas->TextOut(Left, y3, InterfaceText("Angesetzter Radius: ", "Applied radius: ") +
                                     FormatFloat(QStringLiteral("0.###"), r) + QLatin1Char(' ') +
                                     (Test ? Test->StrLength() : QString()));
      const QString lead = InterfaceText("Angesetztes ", "Applied ");
      // The lead word is drawn first, and the Rb line starts at the lead's width, so both read as
      // one line.
      ACanvas->TextOut(Left, y4, lead);
      rbLine(Left + ACanvas->TextWidth(lead), y4, GetRB());
      return 230;
    }
    case atDepthParams: {
      // The per-depth parameters are held in SI; the block shows λ and Rb in
      // the test's units, as their labels say.
      const double lambdaSI = ColumnMean(DepthParams, 0);
      // From W/(m·K) to P/(L·K): convert the watts to the power unit, then divide by the length of
      // one metre in L. For example, with P in kW and L in m, 2.0 becomes 0.002.
      const double lambda = ShownConvert(lambdaSI, ctWatt, UnitPower()) / ShownConvert(1, ctMeter, UnitLMap());
      // ρc stays in SI and is divided by 1e6 for the MJ label below.
      const double rhoC = ColumnMean(DepthParams, 2);
      const double rbSI = ColumnMean(DepthParams, 3);
      // From m·K/W to L·K/P: convert the metres to L, then divide by one watt expressed in P.
      const double rb = ShownConvert(rbSI, ctMeter, UnitLMap()) / ShownConvert(1, ctWatt, UnitPower());
      ACanvas->TextOut(Left, y1,
                       InterfaceText("gemittelte Wärmeleitfähigkeit: ", "mean thermal conductivity: ") +
                           FormatFloat(lambdaMask, lambda) + lambdaUnit);
      ACanvas->TextOut(Left, y2,
                       InterfaceText("gemittelte vol. Wärmekapazität: ", "mean vol. heat capacity: ") +
                           FormatFloat(QStringLiteral("0.##"), rhoC / 1e6) + QStringLiteral(" MJ/(m³K)"));
      const QString lead = InterfaceText("gemittelter ", "mean ");
      ACanvas->TextOut(Left, y3, lead);
      rbLine(Left + ACanvas->TextWidth(lead), y3, rb);
      return 230;
    }
    default:
      return 0;
  }
}

int TAnalysis::DrawComment(TCanvas* ACanvas, int Top, int Left, int Width) {
  // Without a canvas, only the 20-unit margins above and below are reserved.
  if (!ACanvas) return 40;
  CommentFont.SetCanvasFont(ACanvas);
  // A clear brush keeps the text from painting a background over the chart.
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  // The box is inset by 20 on each side and starts with a height of 280. The call with dtCalcRect
  // fits r to the wrapped text, and the second call draws the text into it.
  TRect r{Left + 20, Top + 20, Left + Width - 20, Top + 300};
  DrawTextBox(ACanvas, Comment, r, dtWordBreak | dtCalcRect);
  DrawTextBox(ACanvas, Comment, r, dtWordBreak);
  return r.Height() + 40;
}

QString TAnalysis::TopAxisUnitText() const {
  // Dimless drops the unit from the top and left axes only; the flow and power axes below still
  // show theirs.
  if (!UnitLabels || !Test || Dimless) return QString();
  const TDWQ* T = DWQ();
  switch (AnalysisType) {
    // The top axis carries temperature for depth profiles, λ for per-depth parameters, and time
    // otherwise, matching ChartXAxisName.
    case atDepthTemp:
      return QStringLiteral(" [") + (T ? T->StrTemperature() : QString()) + QLatin1Char(']');
    case atDepthParams:
      return QStringLiteral(" [") + (T ? T->StrPower() : QString()) + QStringLiteral(" / (") + Test->StrLengthMap() +
             QStringLiteral(" K)]");
    default:
      return QStringLiteral(" [") + Test->StrTime() + QLatin1Char(']');
  }
}

QString TAnalysis::LeftAxisUnitText() const {
  if (!UnitLabels || !Test || Dimless) return QString();
  // Both depth analyses put depth on the left axis, in the map-length unit.
  if (AnalysisType == atDepthTemp || AnalysisType == atDepthParams)
    return QStringLiteral(" [") + Test->StrLengthMap() + QLatin1Char(']');
  const TDWQ* T = DWQ();
  return QStringLiteral(" [") + (T ? T->StrTemperature() : QString()) + QLatin1Char(']');
}

QString TAnalysis::QAxisUnitText() const {
  if (!UnitLabels || !Test) return QString();
  return QStringLiteral(" [") + Test->StrDischarge() + QLatin1Char(']');
}

QString TAnalysis::PowerAxisUnitText() const {
  if (!UnitLabels || !Test) return QString();
  const TDWQ* T = DWQ();
  return QStringLiteral(" [") + (T ? T->StrPower() : QString()) + QLatin1Char(']');
}

QString TAnalysis::RhoCPUnitTest() const {
  if (!UnitLabels || !Test) return QString();
  // ρc is labelled in MJ per cubic map-length unit and kelvin.
  return QStringLiteral(" [MJ/") + Test->StrLengthMap() + QStringLiteral("³/K]");
}

// ShownAxisText recognises this caption and the top one in either language.
QString TAnalysis::DefaultLeftAxisCaption() const { return InterfaceText("Temperatur", "Temperature"); }

QString TAnalysis::DefaultTopAxisCaption() const { return InterfaceText("Zeit", "Time"); }

QString TAnalysis::ChartXAxisName() const {
  switch (AnalysisType) {
    case atDepthTemp: return InterfaceText("Temperaturachse", "Temperature axis");
    case atDepthParams: return InterfaceText("Wärmeleitfähigkeitsachse", "Thermal conductivity axis");
    default: return InterfaceText("Zeitachse", "Time axis");
  }
}

QString TAnalysis::ChartYAxisName() const {
  if (AnalysisType == atDepthTemp || AnalysisType == atDepthParams) return InterfaceText("Tiefenachse", "Depth axis");
  return InterfaceText("Temperaturachse", "Temperature axis");
}

QString TAnalysis::AnalysisLineText() const { return InterfaceText("Typkurve", "Type curve"); }

QString TAnalysis::MethodDescription() const { return QStringLiteral("Methodenname"); }

QString FormatResultValue(double v) {
  if (!std::isfinite(v)) return QString();
  int decimals = 2;
  // The decimals are 2 minus the decade of |v|, held between 2 and 15; zero is excluded, since its
  // logarithm is infinite. For example, 0.1234 has decade -1, which gives 3 decimals and 0.123;
  // 123.4 has decade 2, which gives -0 and is clamped to 2; 1e-20 is clamped to 15.
  if (v != 0) decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(std::fabs(v)))), 2, 15);
  return FormatFloat(QStringLiteral("0.") + QString(decimals, QLatin1Char('#')), v);
}
