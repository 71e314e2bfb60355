/*
 * Turns a borehole of the project into a fixed sequence of automation calls on the sister
 * borehole-profile program: first the document and its entry, then the entry's fields, then
 * drilling, fill and pipe sections, and finally a save. Radii in metres go over as diameters in
 * whole millimetres, and each optional value is sent only when it is a number.
 */
#include "mainwindow/SendToKorvane.h"

#include "graphics/VomkChartTools.h"
#include "model/ProjectObj.h"
#include "model/WellObj.h"
#include "platform/core/NumUtils.h"

#include <QLocale>
#include <cmath>

namespace {
// The mantissas that RoundUpToSteps chooses from when it rounds the scale up.
constexpr double kScaleSteps[] = {1, 2, 2.5, 5, 7.5};
// Metres to whole millimetres, halves to even.
int MmDiameter(double ARadius) { return static_cast<int>(Round(2 * ARadius * 1000)); }
// Only NaN counts as unset, so an infinite value is still passed on.
bool Set(double v) { return !std::isnan(v); }
}  // namespace

int KorvaneDrawingScale(double ADepth) {
  // A depth of 0 (or less) has no scale: the steps would give 0 or a negative one.
  if (!(ADepth > 0) || !std::isfinite(ADepth)) return 0;
  // Example: a depth of 100 m gives 100 / 0.22 ≈ 454.5, which rounds up to 500 (5 × 100).
  return static_cast<int>(Round(RoundUpToSteps(kScaleSteps, ADepth / 0.22)));
}

QString KorvanePipeText(const TBorehole& b) {
  // Example: a casing radius of 0.016 m gives 2 × 0.016 × 1000 = 32 mm.
  QString text = b.Description() + u' ' + QString::number(MmDiameter(b.CasingRadius));
  // Coaxial probes append "/" and the inner tube's diameter. Every other type appends " x " and
  // the wall thickness in millimetres with one decimal, so 0.0029 m gives " x 2.9".
  if (b.TubeType == ttCoax)
    text += u'/' + QString::number(MmDiameter(b.CoreTubeRadius));
  else
    text += QStringLiteral(" x ") + FormatFloat(QStringLiteral("0.0"), b.CasingThickness * 1000);
  return text;
}

void SendBoreholeToKorvane(IKVApp& app, const TProject& p, const TBorehole& b, bool ANewFile, const QString& AFile) {
  if (ANewFile) {
    app.NewDocument();
    app.SetDocumentFileName(AFile);
    app.SetProjectName(p.Name);
    app.SetClient(p.Client);
    app.SetProjectNo(p.ProjectNo);
    // A new document starts at its entry 0, while an existing one gets a further entry. Either
    // way, the calls below fill the entry that was just chosen.
    app.SelectBoreholeEntry(0);
  } else {
    app.OpenDocument(AFile);
    app.AddBoreholeEntry();
  }
  app.SetEntryName(b.Name);
  if (Set(b.X)) app.SetEntryX(b.X);
  if (Set(b.Y)) app.SetEntryY(b.Y);
  if (Set(b.Altitude)) app.SetEntryAltitude(b.Altitude);
  if (Set(b.BenchmarkAlt)) app.SetEntryBenchmarkAlt(b.BenchmarkAlt);
  app.SetConstructionName(b.Name);
  // Requiring a positive depth here also keeps KorvaneDrawingScale from sending a scale of 0.
  if (Set(b.Depth) && Set(b.BoringRadius) && b.Depth > 0) {
    app.AddDrillingSection(b.Depth, 0, MmDiameter(b.BoringRadius));
    app.SetEntryDrawingScale(KorvaneDrawingScale(b.Depth));
    app.AddFillSection(6, b.Depth, b.FillMaterial);
  }
  if (Set(b.CasingRadius) && Set(b.CasingLength) && Set(b.CasingThickness))
    app.AddPipeSection(12, b.TubeType == ttCoax ? 0 : 3, b.CasingLength, -0.2, MmDiameter(b.CasingRadius), 20,
                       KorvanePipeText(b));
  // The answer is ignored, so a failed save shows only if the call raises an exception.
  app.SaveDocument();
}
