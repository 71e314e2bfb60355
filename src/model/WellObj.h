#pragma once
// Wells and borehole heat exchangers of a site. All lengths are in metres; the
// tests' length units govern only how they are shown.
#include "model/StreamClasses.h"
#include "platform/core/NumUtils.h"

#include <QString>
#include <cstdint>

// Role of a test's borehole.
enum TWellType { wtTestwell, wtNotUsed };

// Probe type of a borehole heat exchanger, stored as one byte.
enum TTubeType : uint8_t { ttSingleU, ttDoubleU, ttCoax };
inline constexpr int TubeTypeMax = ttCoax;

// A located well with its position, elevations and radii.
class TWell : public TObject {
  DWQ_CLASS(TWell)
public:
  TWell();
  explicit TWell(TBlank) {}

  bool FullyPenetrating = false;
  double BenchmarkAlt = 0;    // elevation of the reference point
  double ScreenRadius = 0;    // radius of the well itself
  double ScreenLength = 0;
  double Y = 0;               // north coordinate
  double CasingRadius = 0;    // outer radius of the probe pipe
  double Altitude = 0;        // ground elevation
  double X = 0;               // east coordinate
  QString Name;
  bool UseRW = false;
  double BoringRadius = 0;    // radius of the drilled hole
  double GravelPorosity = 0;  // weight of BoringRadius in EffectiveRadius
  double BValue = 0;          // level from which DValue is measured

  // BValue - ScreenLength.
  virtual double DValue() const;
  // sqrt((1 - GravelPorosity) * ScreenRadius^2 + GravelPorosity * BoringRadius^2).
  virtual double EffectiveRadius() const;
  // 0 for no well, the screen radius for the well itself, else the distance of
  // the two positions.
  virtual double GetWellDistance(const TWell* Well1) const;
  virtual double GetWellDistance(double AX, double AY) const;
  virtual void Read(BinReader& S);
  virtual void Write(BinWriter& S);
};

// A borehole heat exchanger: a well with depth, probe type, pipes and fill.
class TBorehole : public TWell {
  DWQ_CLASS(TBorehole)
public:
  TBorehole();
  explicit TBorehole(TBlank b) : TWell(b) {}

  double Depth = 0;
  double CasingLength = 0;     // length of the probe pipe
  TTubeType TubeType = ttSingleU;
  double CasingThickness = 0;  // wall thickness of the probe pipe
  double FillConduc = 0;       // thermal conductivity of the fill
  QString FillMaterial;
  QString Remark;
  double CoreTubeRadius = 0;         // outer radius of a coaxial probe's inner tube
  double CoreTubeWallThickness = 0;  // wall thickness of that inner tube

  QString Description() const { return TypeDescription(TubeType); }
  static QString TypeDescription(TTubeType AType);

  // Fluid volume of the probe in cubic metres; NaN when it cannot be computed.
  virtual double GetVol() const;
  void Read(BinReader& S) override;
  void Write(BinWriter& S) override;
};
