/*
 * Formats axis labels with as many decimals as the tick step and tick values need, and draws
 * horizontal and vertical axes. A linear axis gets FSegmentCount equal segments; a logarithmic one
 * gets a tick at each decade and minor ticks at 2 to 9 times each decade. Both Draw methods start
 * with BeginDraw, which gives up on an invisible axis, a non-positive length or an unusable
 * logarithmic range and sets the label font, and end with the caption in its own font. The
 * settings record is written field by field; loading reads into a copy through LoadAxis,
 * SanitizeLoaded bounds the segment count and tick length, and only then does the copy replace the
 * axis.
 */
#include "graphics/VomkAxis.h"

#include "graphics/VomkChartTools.h"
#include "graphics/rotatetext.h"
#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Position of tick i of n on a length: Round(i * Length / n), the product in integers.
int TickOffset(int i, int Length, int n) { return RoundCoord(double(int64_t(i) * Length) / n); }
}  // namespace

namespace {
// Decimals that tell labels AStep apart: two significant digits of the step,
// fewer when the step is written exactly with fewer.
int StepDecimals(double AStep) {
  // First guess: two significant digits. A step of 0.25 has floor(log10) = -1, so need = 2, and
  // neither 0.25 nor 2.5 is whole, so it stays 2. A step of 0.5 also starts at 2, but 5 is whole
  // at d = 1, so 1. A step of 2 gives need 1 and is whole at d = 0, so 0. A step of 20 or more
  // gives 0 and skips the loop.
  int need = std::clamp(1 - int(std::floor(std::log10(AStep))), 0, 10);
  for (int d = 0; d < need; ++d) {
    const double scaled = AStep * std::pow(10.0, d);
    // The relative tolerance absorbs the rounding of the multiplication, so a step stored a hair
    // off a round decimal still counts as exact.
    if (std::fabs(scaled - std::nearbyint(scaled)) <= 1e-9 * std::max(1.0, scaled)) return d;
  }
  return need;
}

// Decimals that show the value v to a thousandth of the step: 12.5 on an axis
// with a step of 2 needs one, whatever the step itself needs.
int ValueDecimals(double v, double AStep) {
  // NaN or infinite values need no decimals. Example: v = 12.5 with a step of 2 gives a tolerance
  // of 0.002; at d = 0, nearbyint gives 12 (or 13), off by 0.5, and at d = 1 the value is exact,
  // so 1.
  if (!std::isfinite(v)) return 0;
  // The |v| * 1e-12 part keeps large values from failing on the last bits of their representation
  // when the step is tiny.
  const double tolerance = std::max(AStep * 1e-3, std::fabs(v) * 1e-12);
  for (int d = 0; d < 10; ++d) {
    const double scale = std::pow(10.0, d);
    if (std::fabs(v - std::nearbyint(v * scale) / scale) <= tolerance) return d;
  }
  return 10;
}

// A zero or non-finite step gives no decimal count, and a mask with an exponent (E or e) formats
// its own precision, so these masks are used unchanged.
bool KeepsItsMask(const QString& AMask, double AStep) {
  return !std::isfinite(AStep) || AStep == 0 || AMask.contains(QLatin1Char('E'), Qt::CaseInsensitive);
}

// The mask with `need` decimals: optional ones ("#") are added or dropped,
// fixed ones ("0") stay.
QString MaskWithDecimals(const QString& AMask, int need) {
  // end is set to the index just past the placeholders that make up the number, so anything after
  // them, such as a unit, is kept by the mid(end) calls below.
  const int dot = AMask.indexOf(QLatin1Char('.'));
  int end = dot < 0 ? AMask.size() : dot + 1;
  if (dot < 0) {
    // The integer placeholders end the number part.
    end = 0;
    // Without a point the scan starts at index 0, so end stops at the first character that is not
    // 0, # or a comma; the decimals are inserted there.
    while (end < AMask.size() && (AMask[end] == QLatin1Char('0') || AMask[end] == QLatin1Char('#') ||
                                  AMask[end] == QLatin1Char(',')))
      ++end;
  } else {
    while (end < AMask.size() && (AMask[end] == QLatin1Char('0') || AMask[end] == QLatin1Char('#'))) ++end;
  }
  // have counts only the decimal placeholders directly after the point.
  const int have = dot < 0 ? 0 : end - dot - 1;
  // Example: "0.####" with need 1: keep moves back from 6 to 3 over the '#' signs, giving "0.#".
  // "0.##" with need 0 reaches keep = 2 and loses the point too, giving "0". "0.00" keeps its
  // fixed zeros because the loop stops at a '0'.
  if (have > need && dot >= 0) {
    // Optional decimals no label needs would only show the noise of the
    // division; fixed ones ("0.00") stay.
    int keep = end;
    while (keep > dot + 1 + need && AMask[keep - 1] == QLatin1Char('#')) --keep;
    if (keep == dot + 1) --keep;  // no decimals left: no point either
    return AMask.left(keep) + AMask.mid(end);
  }
  // Reached when the mask already has exactly the needed decimals, or has more that are fixed.
  if (have >= need) return AMask;
  // Example: "0" with need 2 gives ".##" inserted after the integer part, so "0.##"; "0.#" with
  // need 3 gives "0.###".
  QString extra(need - have, QLatin1Char('#'));
  if (dot < 0) extra.prepend(QLatin1Char('.'));
  return AMask.left(end) + extra + AMask.mid(end);
}
}  // namespace

QString LabelMaskForStep(const QString& AMask, double AStep) {
  // Only the size of the step matters for the decimals, so a descending range formats like an
  // ascending one.
  AStep = std::fabs(AStep);
  if (KeepsItsMask(AMask, AStep)) return AMask;
  return MaskWithDecimals(AMask, StepDecimals(AStep));
}

QString LabelMaskForTicks(const QString& AMask, double AMin, double AStep, int ACount) {
  AStep = std::fabs(AStep);
  if (KeepsItsMask(AMask, AStep)) return AMask;
  int need = StepDecimals(AStep);
  // The tick loop is inclusive, so ACount + 1 values are checked. Example: min 12.5, step 2, count
  // 3: the step needs 0 decimals, but 12.5, 14.5, 16.5 and 18.5 need 1, so "0.#" keeps its one
  // decimal.
  for (int i = 0; i <= ACount; ++i) need = std::max(need, ValueDecimals(AMin + i * AStep, AStep));
  return MaskWithDecimals(AMask, need);
}

TVomkAxis::TVomkAxis() {
  FFont.SetSize(8);
  FCaptionFont.SetSize(9);
  FCaptionFont.SetBold(true);
}

void TVomkAxis::SetLog(bool v) {
  FLog = v;
  // Only a range with an end at or below zero is repaired; a range with both ends positive is left
  // as it is.
  if (!v || (FMin > 0 && FMax > 0)) return;
  if (FMin <= 0 && FMax > 0)
    FMin = FMax / 100;
  else
    FMin = 0.01;
  if (FMax <= 0 || FMax <= FMin) FMax = 10 * FMin;
}

void TVomkAxis::RangeValues(TVec* TheValues, int Length, int Accuracy) const {
  if (!TheValues || Length <= 0 || Accuracy <= 0) return;
  // Integer division: Length 100 with Accuracy 10 gives 11 values, and a Length below Accuracy
  // gives only FMin. A linear range 0 .. 10 gives 0, 1, ..., 10 by repeated addition; a
  // logarithmic 1 .. 100 with n = 2 gives 1, 10, 100, each value from FMin and the log span.
  const int n = Length / Accuracy;
  TheValues->assign(n + 1, 0.0);
  (*TheValues)[0] = FMin;
  for (int i = 1; i <= n; ++i) {
    if (FLog)
      (*TheValues)[i] = std::pow(10.0, std::log10(FMin) + i * (std::log10(FMax) - std::log10(FMin)) / n);
    else
      (*TheValues)[i] = (*TheValues)[i - 1] + (FMax - FMin) / n;
  }
}

bool TVomkAxis::BeginDraw(TCanvas* ACanvas, int Length) const {
  if (!FVisible || Length <= 0) return false;
  // The log branches of Draw take log10 of both ends and divide by their difference, which this
  // check keeps positive and finite.
  if (FLog && !LogRangeValid()) return false;
  // A clear brush lets the labels be written without a background box over grid lines.
  ACanvas->SetBrushStyle(TBrushStyle::bsClear);
  if (FShowLabels) FFont.SetCanvasFont(ACanvas);
  return true;
}

// The decade itself is the step for the mask. With "0.#", 0.01 gets two decimals ("0.01") and 1000
// gets none, the point dropped ("1000").
QString TVomkAxis::DecadeLabel(double v) const { return FormatFloat(LabelMaskForStep(FLabelFormat, v), v); }

void TVomkHorzAxis::Draw(TCanvas* c, int X, int Y, int Length, int Width, bool) {
  if (!BeginDraw(c, Length)) return;
  // lpdown puts ticks and labels below Y and the grid upward across the panel; otherwise ticks and
  // labels go above Y and the grid downward.
  const bool down = FLabelPos == THorzLabelPos::lpdown;
  const int tickEnd = down ? Y + FTickLen : Y - FTickLen;
  const int gridEnd = down ? Y - Width : Y + Width;
  auto label = [&](const QString& s, int p) {
    // Labels below start 5 units past the tick end; labels above end 5 units before it, so their
    // top is raised by their own height.
    const int top = down ? Y + FTickLen + 5 : Y - FTickLen - c->TextHeight(s) - 5;
    TextOutAligned(c, s, p, top, taCenter);
  };
  if (!FLog) {
    // A stored count below 1 draws no ticks (a count of 0 would divide by zero).
    if (FSegmentCount >= 1) {
      // Tick i stands for FMin + i * step, and the same mask formats every label so they share
      // their decimals.
      const double step = SegmentStep(FSegmentCount, FMin, FMax);
      const QString mask = LabelMaskForTicks(FLabelFormat, FMin, step, FSegmentCount);
      // On an axis too short for its labels side by side only every n-th tick
      // is labelled, so that neighbouring labels never run into each other.
      int every = 1;
      // Example: Length 1000 with 10 segments gives 100 per segment; with the widest label 150
      // wide and a text height of 40 the room is 170, so every ends at 2 and ticks 0, 2, 4, ...
      // are labelled. If no multiple fits, every exceeds the count and only tick 0 gets a label.
      if (FShowLabels && !FLabelsMinMaxOnly && Length > 0) {
        int widest = 0;
        for (int i = 0; i <= FSegmentCount; ++i)
          widest = std::max(widest, c->TextWidth(FormatFloat(mask, FMin + i * step)));
        const double segment = static_cast<double>(Length) / FSegmentCount;
        const int room = widest + c->TextHeight(QStringLiteral("0")) / 2;
        while (every <= FSegmentCount && every * segment < room) ++every;
      }
      for (int i = 0; i <= FSegmentCount; ++i) {
        // TickOffset computes in 64-bit integers before dividing, so the last tick lands exactly
        // at X + Length.
        const int p = X + TickOffset(i, Length, FSegmentCount);
        c->MoveTo(p, tickEnd);
        c->LineTo(p, Y);
        if (FMainGrid) c->LineTo(p, gridEnd);
        // With LabelsMinMaxOnly only the first and last ticks are labelled; otherwise every n-th,
        // counted from the first.
        if (FShowLabels && (FLabelsMinMaxOnly ? i == 0 || i == FSegmentCount : i % every == 0))
          label(FormatFloat(mask, FMin + i * step), p);
      }
    }
  } else {
    const double lmin = std::log10(FMin);
    // k is page units per decade. Example: 1 .. 1000 on a Length of 900 gives k = 300, so the
    // decades 1, 10, 100 and 1000 sit at X, X + 300, X + 600 and X + 900.
    const double k = Length / (std::log10(FMax) - lmin);
    const int minorEnd = down ? Y + FTickLen / 2 : Y - FTickLen / 2;
    // Decades too close for their labels side by side (a range of many
    // decades on a short axis) leave out a label that would run into the
    // last one drawn.
    const int gap = FShowLabels ? c->TextHeight(QStringLiteral("0")) / 2 : 0;
    int lastRight = std::numeric_limits<int>::min();
    // The loop starts at the decade at or below FMin: for FMin = 5 the tick of 1 falls before X
    // and is skipped, but its minor ticks 5 .. 9 fall inside.
    double d = std::floor(lmin);
    // q ends up as the 9 x tick of the decade just done, set on each pass by the minor loop; the
    // loop stops once that tick reaches the right end, which still lets the decade equal to FMax
    // be drawn on the next pass.
    int q;
    do {
      const int p = X + RoundCoord((d - lmin) * k);
      if (p >= X && p <= X + Length) {
        c->MoveTo(p, tickEnd);
        c->LineTo(p, FMainGrid ? gridEnd : Y);
        if (FShowLabels) {
          const QString s = DecadeLabel(std::pow(10.0, d));
          const int w = c->TextWidth(s);
          // A decade is labelled only if its left edge lies at least half a text height past the
          // right edge of the last drawn label; the first label is always drawn.
          if (lastRight == std::numeric_limits<int>::min() || p - w / 2 >= lastRight + gap) {
            label(s, p);
            // (w + 1) / 2 rounds half the width up, so the gap check errs toward leaving a label
            // out.
            lastRight = p + (w + 1) / 2;
          }
        }
      }
      const double decade = std::pow(10.0, d);
      // Minor ticks at 2 to 9 times the decade, half the tick length, drawn only where they lie on
      // the axis.
      for (int m = 2; m <= 9; ++m) {
        q = X + RoundCoord((std::log10(m * decade) - lmin) * k);
        if (q >= X && q <= X + Length) {
          c->MoveTo(q, minorEnd);
          c->LineTo(q, Y);
          if (FMinGrid) {
            // The minor grid is gray and the pen goes back to black afterwards, the colour the
            // later drawing expects.
            c->SetPenColor(clGray);
            c->LineTo(q, gridEnd);
            c->SetPenColor(clBlack);
          }
        }
      }
      d += 1;
    } while (q < X + Length);
  }
  if (FShowCaption && !FCaption.isEmpty()) {
    FCaptionFont.SetCanvasFont(c);
    const int h = c->TextHeight(FCaption);
    int top;
    // The caption goes one label line past where the labels start (below or above them); without
    // labels it takes the labels' place. It is centred on the middle of the axis.
    if (down)
      top = FShowLabels ? Y + FTickLen + 5 + h : Y + FTickLen + 5;
    else
      top = FShowLabels ? Y - FTickLen - 5 - 2 * h : Y - FTickLen - 5 - h;
    TextOutAligned(c, FCaption, X + Length / 2, top, taCenter);
  }
}

void TVomkVertAxis::Draw(TCanvas* c, int X, int Y, int Length, int Width, bool DrawLast) {
  if (!BeginDraw(c, Length)) return;
  // b is the bottom end of the axis.
  const int b = Y + Length;
  int widest = 0;
  const int tickEnd = FLeftside ? X - FTickLen : X + FTickLen;
  const int minorEnd = FLeftside ? X - FTickLen / 2 : X + FTickLen / 2;
  // The grid runs from the axis into the panel: to the right of a left-side axis, to the left of a
  // right-side one.
  const int gridEnd = FLeftside ? X + Width : X - Width;
  // Labels are centred on their tick vertically, right-aligned left of a left-side axis and
  // left-aligned right of a right-side one; widest collects the width the caption must clear.
  auto label = [&](const QString& s, int g) {
    const int top = g - c->TextHeight(s) / 2;
    if (FLeftside)
      TextOutAligned(c, s, X - FTickLen - 5, top, taRightJustify);
    else
      TextOutAligned(c, s, X + FTickLen + 5, top, taLeftJustify);
    widest = std::max(widest, c->TextWidth(s));
  };
  if (!FLog) {
    if (FSegmentCount >= 1) {
      const double step = SegmentStep(FSegmentCount, FMin, FMax);
      const QString mask = LabelMaskForTicks(FLabelFormat, FMin, step, FSegmentCount);
      // With DrawLast false the tick at i = FSegmentCount and its label are left out.
      const int last = DrawLast ? FSegmentCount : FSegmentCount - 1;
      for (int i = 0; i <= last; ++i) {
        const int off = TickOffset(i, Length, FSegmentCount);
        // Without FInvert, FMin is at the top (Y) and values grow downward; with it, ticks are
        // counted from the bottom b.
        const int g = FInvert ? b - off : Y + off;
        c->MoveTo(tickEnd, g);
        c->LineTo(X, g);
        if (FMainGrid) c->LineTo(gridEnd, g);
        if (FShowLabels && (!FLabelsMinMaxOnly || i == 0 || i == FSegmentCount)) {
          const double v = FMin + i * step;
          // The callback receives the stored FLabelFormat, not the mask fitted to the step, and
          // both the ticks and the label use value FMin + i * step.
          label(FOnGetDepthString ? FOnGetDepthString(FLabelFormat, v) : FormatFloat(mask, v), g);
        }
      }
    }
  } else {
    const double lmin = std::log10(FMin);
    const double k = Length / (std::log10(FMax) - lmin);
    double d = std::floor(lmin);
    int a;
    do {
      // Decade positions are taken from the top and checked against Y .. b before FInvert moves
      // them with MirrorCoord.
      int t = Y + RoundCoord((d - lmin) * k);
      if (t >= Y && t <= b) {
        if (FInvert) t = MirrorCoord(Y, b, t);
        c->MoveTo(tickEnd, t);
        c->LineTo(FMainGrid ? gridEnd : X, t);
        // Unlike the horizontal axis, each decade inside the range gets its label, with no overlap
        // check.
        if (FShowLabels) label(DecadeLabel(std::pow(10.0, d)), t);
      }
      const double decade = std::pow(10.0, d);
      for (int m = 2; m <= 9; ++m) {
        // a is left at the 9 x tick of the decade, the end test of the loop, as q is on the
        // horizontal axis.
        a = Y + RoundCoord(k * (std::log10(m * decade) - lmin));
        if (a >= Y && a <= b) {
          const int w = FInvert ? MirrorCoord(Y, b, a) : a;
          c->MoveTo(minorEnd, w);
          c->LineTo(X, w);
          if (FMinGrid) {
            c->SetPenColor(clGray);
            c->LineTo(gridEnd, w);
            c->SetPenColor(clBlack);
          }
        }
      }
      d += 1;
    } while (a < b);
  }
  if (FShowCaption && !FCaption.isEmpty()) {
    FCaptionFont.SetCanvasFont(c);
    const int w = c->TextWidth(FCaption), h = c->TextHeight(FCaption);
    const int ym = Y + Length / 2;
    // The rotated caption clears the tick, the widest label drawn and a fixed gap; widest is 0
    // when no label was drawn, so the caption then sits next to the ticks.
    const int x = FLeftside ? X - FTickLen - widest - h - 30 : X + FTickLen + widest + 15;
    // The text is turned by 90 degrees and started w / 2 past the middle ym, so its width is
    // spread around the middle of the axis.
    TextOutRotated(c, c->Font(), x, ym + w / 2, 90, FCaption);
  }
}

// The field order here must match ReadFields exactly; the fonts and strings come last because
// their legacy forms differ.
void TVomkAxis::WriteToStream(BinWriter& S) const {
  S.WriteBool(FVisible);
  S.WriteDouble(FMin);
  S.WriteDouble(FMax);
  S.WriteBool(FMinAuto);
  S.WriteBool(FMaxAuto);
  S.WriteInt32(FSegmentCount);
  S.WriteInt32(FTickLen);
  S.WriteBool(FShowLabels);
  S.WriteBool(FLog);
  S.WriteBool(FMinGrid);
  S.WriteBool(FMainGrid);
  S.WriteBool(FShowCaption);
  S.WriteBool(FInvert);
  S.WriteBool(FLabelsMinMaxOnly);
  FFont.Store(S);
  FCaptionFont.Store(S);
  WriteStreamString(S, FCaption);
  WriteStreamString(S, FLabelFormat);
}

// Fields are stored directly, bypassing setters such as SetSegmentCount, so a loaded value is only
// checked by SanitizeLoaded afterwards.
void TVomkAxis::ReadFields(BinReader& S, bool Legacy) {
  FVisible = S.ReadBool();
  FMin = S.ReadDouble();
  FMax = S.ReadDouble();
  FMinAuto = S.ReadBool();
  FMaxAuto = S.ReadBool();
  FSegmentCount = S.ReadInt32();
  FTickLen = S.ReadInt32();
  FShowLabels = S.ReadBool();
  FLog = S.ReadBool();
  FMinGrid = S.ReadBool();
  FMainGrid = S.ReadBool();
  FShowCaption = S.ReadBool();
  FInvert = S.ReadBool();
  FLabelsMinMaxOnly = S.ReadBool();
  // Old records hold fonts in their short-string form and the caption and format as 8-bit strings.
  if (Legacy) {
    FFont.LoadShortString(S);
    FCaptionFont.LoadShortString(S);
    ReadStreamAnsiString(S, FCaption);
    ReadStreamAnsiString(S, FLabelFormat);
  } else {
    FFont.Load(S);
    FCaptionFont.Load(S);
    ReadStreamString(S, FCaption);
    ReadStreamString(S, FLabelFormat);
  }
}

void TVomkAxis::SanitizeLoaded() {
  // A count below 1 would divide by zero when the ticks are spread, one in the
  // millions would keep drawing for minutes; a tick length beyond any page
  // would overflow the tick and label positions.
  if (FSegmentCount < 1) FSegmentCount = 5;  // the default of a new axis
  FSegmentCount = std::min(FSegmentCount, MaxSegmentCount);
  // Clamped both ways, since a negative tick length still works: it only flips the side of the
  // tick.
  FTickLen = std::clamp(FTickLen, -MaxCoord, MaxCoord);
}

void TVomkHorzAxis::WriteToStream(BinWriter& S) const {
  TVomkAxis::WriteToStream(S);
  // LabelPos is appended after the shared fields, which is where both load methods read it.
  S.WriteEnum(static_cast<int>(FLabelPos));
}

namespace {
// Reads into a copy, so a damaged record changes nothing.
template <class TAxis, class TRead>
void LoadAxis(TAxis& Axis, TRead Read) {
  // The copy starts as the axis itself, so any field the reader does not set keeps its current
  // value; the assignment is reached only when Read returns.
  TAxis t(Axis);
  Read(t);
  Axis = std::move(t);
}
}  // namespace

void TVomkHorzAxis::LoadFromStream(BinReader& S) {
  LoadAxis(*this, [&](TVomkHorzAxis& t) {
    t.ReadFields(S, false);
    // SanitizeLoaded runs on the copy inside Read, so the axis is replaced only by a checked
    // record.
    t.FLabelPos = static_cast<THorzLabelPos>(S.ReadEnum(1));
    t.SanitizeLoaded();
  });
}

void TVomkHorzAxis::LoadLegacy(BinReader& S) {
  LoadAxis(*this, [&](TVomkHorzAxis& t) {
    t.ReadFields(S, true);
    t.FLabelPos = static_cast<THorzLabelPos>(S.ReadEnum(1));
    t.SanitizeLoaded();
  });
}

void TVomkVertAxis::LoadFromStream(BinReader& S) {
  LoadAxis(*this, [&](TVomkVertAxis& t) {
    // The copy keeps Leftside and OnGetDepthString from the axis, since the record holds neither.
    t.ReadFields(S, false);
    t.SanitizeLoaded();
  });
}

void TVomkVertAxis::LoadLegacy(BinReader& S) {
  LoadAxis(*this, [&](TVomkVertAxis& t) {
    t.ReadFields(S, true);
    t.SanitizeLoaded();
  });
}
