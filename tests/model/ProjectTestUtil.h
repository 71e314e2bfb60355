#pragma once
// Projects built in memory for the project file tests: fixed dates and values,
// so that the same project always gives the same bytes.
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "model/SeriesObj.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

// The bytes of a project file.
inline QByteArray ProjectBytes(TProject& p) {
  return WrittenBytes([&](BinWriter& w) { p.WriteData(w); });
}

// Reads project bytes into a new, emptied project (raises on damaged bytes).
inline std::unique_ptr<TProject> ProjectFromBytes(const QByteArray& bytes) {
  auto p = std::make_unique<TProject>();
  p->ClearForLoading();
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  p->ReadData(r);
  if (!r.AtEnd()) throw EStreamError(QStringLiteral("bytes left after the project"));
  return p;
}

// A small JPEG picture: a white field with a blue square.
inline QByteArray SampleJpeg(int w = 16, int h = 12) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter(&img).fillRect(2, 2, 6, 6, Qt::blue);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPG");
  return bytes;
}

// Series of a thermal response test: `rows` temperatures every minute, a
// power series and a flow series of `rows / 10` steps, two reference series.
inline void FillTrtSeries(TDWQ* t, int rows, double seed) {
  t->Unit_T = ctMinute;
  t->Unit_Dis = ctCubicMeterPerSecond;
  t->Unit_Power = ctWatt;
  t->Unit_Temperature = ctCelsius;
  t->Temperature->TempU = 10 + seed;
  t->HeatPower->Constant = false;
  t->HeatPower->StartTime = 10;
  t->HeatPower->EndTime = rows;
  t->Flow->Constant = false;
  for (int i = 0; i < rows; ++i) {
    const double rise = i > 10 ? 2 + std::log1p(i - 10.0) : 0;
    t->Temperature->AddHeatDatapoint(i, 11.5 + seed + rise, 10 + seed + rise);
    t->Ref1->AddDatapoint(i, 9 + std::sin(i * 0.01));
    t->Ref2->AddDatapoint(i, 8 + std::cos(i * 0.01));
  }
  for (int i = 1; i <= std::max(1, rows / 10); ++i) {
    t->HeatPower->AddDatapoint(i * 10.0, 5000 + 10 * (i % 7));
    t->Flow->AddDatapoint(i * 10.0, 0.0003 + 1e-6 * (i % 5));
  }
  t->Flow->RefreshMTX();
  t->HeatPower->RefreshMTX();
  t->Temperature->RefreshMTX(t->GlobalCorrections(), t->Flow.get());
  t->Ref1->RefreshMTX();
  t->Ref2->RefreshMTX();
}

// A depth-profile test's cable with `locations` x `times` temperatures.
inline void FillZorvCable(TZorv* z, int locations, int times) {
  z->SingleEnded = true;
  z->OffsetIn = 2;
  z->Location.resize(locations);
  for (int i = 0; i < locations; ++i) z->Location[i] = i * 0.5;
  z->TimePoint.resize(times);
  for (int j = 0; j < times; ++j) z->TimePoint[j] = z->Date + j / 1440.0;
  z->Temperatures.Size(locations, times);
  for (int i = 0; i < locations; ++i)
    for (int j = 0; j < times; ++j) z->Temperatures(i, j) = 10 + 0.01 * i + 0.1 * std::log1p(j);
}

// Two thermal response tests and one depth-profile test on three boreholes,
// analyses of every type, a JPEG picture and a contour map with settings of
// its own. `rows` temperature rows per standard test.
inline std::unique_ptr<TProject> SampleProject(int rows = 60) {
  auto p = std::make_unique<TProject>();
  p->Name = QStringLiteral("Feld Nord");
  p->Client = QStringLiteral("Stadtwerke Überall");
  p->Location = QStringLiteral("Musterstadt");
  p->ProjectNo = QStringLiteral("P-2024-17");
  p->StrUser = QStringLiteral("Notiz\r\nzweite Zeile");
  auto* t1 = static_cast<TDWQ*>(p->Test(0));
  t1->Date = 45000.25;
  auto* t2 = p->CreateDWQ();
  t2->Date = 45010.25;
  auto* z = p->CreateZorv();
  z->Date = 45020.25;
  for (int i = 0; i < p->Wells->Count(); ++i) {
    auto* b = static_cast<TBorehole*>(p->Wells->Item(i));
    b->X = 100 + 25.5 * i;
    b->Y = 200 - 12.25 * i;
    b->Depth = 100 + i;
    b->CasingLength = 99 + i;
    b->CasingRadius = 0.016;
    b->CasingThickness = 0.0029;
    b->BoringRadius = 0.063;
    b->TubeType = static_cast<TTubeType>(i % 3);
    b->Remark = QStringLiteral("Bohrung %1").arg(i + 1);
  }
  FillTrtSeries(t1, rows, 0);
  FillTrtSeries(t2, rows, 1.5);
  FillTrtSeries(z, 20, 0.5);
  FillZorvCable(z, 8, 6);
  for (TDWQ* t : {t1, t2}) {
    t->CreateAnalysis(atRB, QStringLiteral("Rb"));
    t->CreateAnalysis(atParams, QStringLiteral("Lambda"));
  }
  z->CreateAnalysis(atDepthTemp, QStringLiteral("Profil"));
  z->CreateAnalysis(atDepthParams, QStringLiteral("Tiefenparameter"));
  p->MapImage = CreateGraphicOfType(GraphicTypeJPEG);
  p->MapImage->LoadFromBytes(SampleJpeg());
  p->MapFileFormat = 1;
  p->MapImgXMax = 16;
  p->MapImgYMax = 12;
  p->MapXOrigin = 90.5;
  p->MapYOrigin = 150.25;
  p->MapWidth = 1700;
  p->MapHeight = 2500;
  p->MapScale = 2500;
  p->ContourDWQ = t2;
  p->ContourAnalysis = t2->Analysis(2);
  p->ContourTime = 48;
  p->ContourMap->ShowContours = true;
  p->ContourMap->ShowColors = true;
  p->ContourMap->ZAutoMin = false;
  p->ContourMap->ZMin = -1.5;
  p->ContourMap->Transparency = 40;
  p->ContourMap->LineLabelFormat = QStringLiteral("0.00");
  p->ActiveTest = t2;
  return p;
}
