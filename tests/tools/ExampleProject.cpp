#include "ExampleProject.h"

#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "model/Units.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"

#include <QFile>
#include <QTextStream>
#include <cmath>

std::unique_ptr<TProject> BuildSandboxExampleProject(const QString& ADataFile) {
  QFile f(ADataFile);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    throw EDwqError(QStringLiteral("Cannot open \"%1\".").arg(ADataFile));
  auto project = std::make_unique<TProject>();
  TProject& p = *project;
  p.Name = QStringLiteral("Sandbox Beier, Smith, Spitler 2011");
  p.Client = QStringLiteral("Reference data set (Geothermics 40, 2011, 79-85)");
  p.Location = QStringLiteral("Laboratory sand box");
  auto* test = dynamic_cast<TDWQ*>(p.ActiveTest);
  if (!test) throw EDwqError(QStringLiteral("A new project has no thermal response test."));
  test->Name = QStringLiteral("Sandbox 2011");
  test->PerformedBy = QStringLiteral("Beier, Smith, Spitler");
  test->TimeFrame = QStringLiteral("51.8 h");
  test->Date = EncodeDateTime(2011, 1, 3, 6, 0);  // the data give times since the start only
  test->Unit_T = ctSecond;
  test->Unit_Power = ctWatt;
  test->Unit_Temperature = ctCelsius;
  test->Unit_Dis = ctLiterPerSecond;
  test->Fluid = flWasser;
  TBorehole* b = test->TestBorehole();
  if (!b) throw EDwqError(QStringLiteral("A new test has no borehole."));
  b->Name = QStringLiteral("Sand box");
  b->Depth = 18.3;
  b->CasingLength = 18.3;
  b->BoringRadius = 0.063;
  b->TubeType = ttSingleU;
  b->FillMaterial = QStringLiteral("Bentonite grout");
  // The sand box's U-tube: HDPE pipe of 33.4 mm outer diameter and 3.0 mm wall.
  b->CasingRadius = 0.0167;
  b->CasingThickness = 0.003;
  for (double* v : {&b->CoreTubeRadius, &b->CoreTubeWallThickness}) *v = NaN;

  test->Temperature->TempU = 22.1;
  test->Flow->Constant = true;
  test->Flow->ConstantRate = 0.197;  // about 0.197 kg/s of water
  QTextStream in(&f);
  int line = 0, rows = 0;
  double firstTime = NaN, lastTime = NaN;
  while (!in.atEnd()) {
    const QString s = in.readLine();
    if (++line <= 2 || s.trimmed().isEmpty()) continue;
    const QStringList c = s.split(QLatin1Char('\t'));
    double v[4];
    bool ok = c.size() >= 4;
    for (int i = 0; ok && i < 4; ++i) ok = TryStrToFloatC(c[i].trimmed(), v[i]);
    if (!ok) throw EDwqError(QStringLiteral("Line %1 of \"%2\" does not read.").arg(line).arg(ADataFile));
    test->Temperature->AddHeatDatapoint(v[0], v[1], v[2]);
    test->HeatPower->AddDatapoint(v[0], v[3] * 1056.0);
    if (rows++ == 0) firstTime = v[0];
    lastTime = v[0];
  }
  // The heater ran over the whole record: measured power from the first to the last sample.
  if (rows < 2) throw EDwqError(QStringLiteral("\"%1\" holds too few rows.").arg(ADataFile));
  test->HeatPower->Constant = false;
  test->HeatPower->StartTime = firstTime;
  test->HeatPower->EndTime = lastTime;
  // Hours read better than seconds over two days.
  test->ConvertTime(ctHour);
  // A new analysis is dated today; the example's are dated with its test, so
  // the file is the same whenever it is written.
  for (int i = 0; i < test->AnalysisCount(); ++i) test->Analysis(i)->Date = std::floor(test->Date);
  return project;
}
