/*
 * Holds the per-well geometry of a site and the probe geometry of a borehole heat exchanger, with
 * distances, an effective radius, a probe fluid volume, and binary read/write of every field.
 * TBorehole extends TWell: its Read and Write first handle the well fields, then append its own,
 * so the two methods must keep the same field order. Readers of files from before version 1.2 get
 * NaN for the coaxial inner-tube fields.
 */
#include "model/WellObj.h"

#include "model/StreamUtils.h"

#include <cmath>
#include <numbers>

// Unknown measures start as NaN rather than 0, so a value that was never entered shows up as NaN
// in results. Note that 0 * NaN is NaN, so EffectiveRadius stays NaN until BoringRadius is set,
// even at porosity 0.
TWell::TWell()
    : FullyPenetrating(true),
      BenchmarkAlt(NaN),
      ScreenRadius(NaN),
      ScreenLength(NaN),
      Y(NaN),
      CasingRadius(NaN),
      Altitude(NaN),
      X(NaN),
      UseRW(false),
      BoringRadius(NaN),
      GravelPorosity(0),
      BValue(NaN) {}

double TWell::DValue() const { return BValue - ScreenLength; }

double TWell::EffectiveRadius() const {
  // Example: ScreenRadius 0.1, BoringRadius 0.2, GravelPorosity 0.3 give 0.7 * 0.01 + 0.3 * 0.04 =
  // 0.019, so the radius is about 0.138.
  return std::sqrt((1 - GravelPorosity) * ScreenRadius * ScreenRadius +
                   GravelPorosity * BoringRadius * BoringRadius);
}

double TWell::GetWellDistance(const TWell* Well1) const {
  if (!Well1) return 0;
  // A well's distance to itself is its own radius, not 0.
  if (Well1 == this) return ScreenRadius;
  return GetWellDistance(Well1->X, Well1->Y);
}

double TWell::GetWellDistance(double AX, double AY) const { return std::hypot(X - AX, Y - AY); }

// The read order must mirror Write field for field; Y comes before X in both.
void TWell::Read(BinReader& S) {
  ReadStreamString(S, Name);
  FullyPenetrating = S.ReadBool();
  Y = S.ReadDouble();
  X = S.ReadDouble();
  BenchmarkAlt = S.ReadDouble();
  Altitude = S.ReadDouble();
  ScreenRadius = S.ReadDouble();
  ScreenLength = S.ReadDouble();
  CasingRadius = S.ReadDouble();
  BoringRadius = S.ReadDouble();
  GravelPorosity = S.ReadDouble();
  UseRW = S.ReadBool();
  BValue = S.ReadDouble();
}

void TWell::Write(BinWriter& S) {
  WriteStreamString(S, Name);
  S.WriteBool(FullyPenetrating);
  S.WriteDouble(Y);
  S.WriteDouble(X);
  S.WriteDouble(BenchmarkAlt);
  S.WriteDouble(Altitude);
  S.WriteDouble(ScreenRadius);
  S.WriteDouble(ScreenLength);
  S.WriteDouble(CasingRadius);
  S.WriteDouble(BoringRadius);
  S.WriteDouble(GravelPorosity);
  S.WriteBool(UseRW);
  S.WriteDouble(BValue);
}

TBorehole::TBorehole()
    : Depth(NaN),
      CasingLength(NaN),
      TubeType(ttDoubleU),
      CasingThickness(NaN),
      FillConduc(NaN),
      CoreTubeRadius(NaN),
      CoreTubeWallThickness(NaN) {}

QString TBorehole::TypeDescription(TTubeType AType) {
  switch (AType) {
    case ttSingleU: return QStringLiteral("U-Sonde");
    case ttDoubleU: return QStringLiteral("Doppel-U-Sonde");
    case ttCoax: return QStringLiteral("Koaxialsonde");
  }
  return QString();
}

double TBorehole::GetVol() const {
  constexpr double pi = std::numbers::pi;
  // Here r - t is the inner radius of the probe pipe. For example, r 0.02 and t 0.002 give 0.018,
  // so V = 2π · 0.000324 · L.
  const double r = CasingRadius, t = CasingThickness, L = CasingLength;
  const double V = 2 * pi * (r - t) * (r - t) * L;  // the two legs of one U-pipe
  double result = NaN;
  switch (TubeType) {
    case ttSingleU: result = V; break;
    case ttDoubleU: result = 2 * V; break;
    case ttCoax: {
      const double rc = CoreTubeRadius, wc = CoreTubeWallThickness;
      // The outer pipe's inner cross-section less the inner tube's wall.
      result = V / 2 - pi * (rc * rc - (rc - wc) * (rc - wc)) * L;
      break;
    }
  }
  // A missing input (NaN), an infinity, or a tube type outside the switch all end as NaN.
  return std::isfinite(result) ? result : NaN;
}

void TBorehole::Read(BinReader& S) {
  TWell::Read(S);
  CasingLength = S.ReadDouble();
  CasingThickness = S.ReadDouble();
  // ReadEnum takes TubeTypeMax as the upper limit for the stored byte.
  TubeType = static_cast<TTubeType>(S.ReadEnum(TubeTypeMax));
  Depth = S.ReadDouble();
  FillConduc = S.ReadDouble();
  ReadStreamString(S, FillMaterial);
  ReadStreamString(S, Remark);
  // The inner tube of coaxial probes is stored from file version 1.2 on.
  if (LoadedFileAtLeast(1, 2)) {
    CoreTubeRadius = S.ReadDouble();
    CoreTubeWallThickness = S.ReadDouble();
  } else {
    CoreTubeRadius = NaN;
    CoreTubeWallThickness = NaN;
  }
}

void TBorehole::Write(BinWriter& S) {
  TWell::Write(S);
  S.WriteDouble(CasingLength);
  S.WriteDouble(CasingThickness);
  S.WriteEnum(TubeType);
  S.WriteDouble(Depth);
  S.WriteDouble(FillConduc);
  WriteStreamString(S, FillMaterial);
  WriteStreamString(S, Remark);
  // The inner-tube fields are always written, so files written here carry them and are read back
  // under the version check in Read.
  S.WriteDouble(CoreTubeRadius);
  S.WriteDouble(CoreTubeWallThickness);
}
