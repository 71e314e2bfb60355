#pragma once
// Projects with a site plan for the site-plan tests and benchmarks: boreholes
// of a shown test at given places, a background picture and a contour grid.
#include "model/DWQObj.h"
#include "model/GraphicUtils.h"
#include "model/ProjectObj.h"

#include <QImage>
#include <memory>
#include <utility>
#include <vector>

struct TWellPlace {
  const char* Name;
  double X, Y;
};

// The active test is shown on the plan and uses every well given (the first
// is its own borehole; the others belong to further shown tests).
inline void PlaceWells(TProject& p, const std::vector<TWellPlace>& places) {
  auto* t = dynamic_cast<TDWQ*>(p.ActiveTest);
  t->ShowInMap = true;
  for (size_t i = 0; i < places.size(); ++i) {
    TBorehole* b = i == 0 ? t->TestBorehole() : nullptr;
    if (!b) {
      TDWQ* other = p.CreateDWQ();
      other->ShowInMap = true;
      b = other->TestBorehole();
    }
    b->Name = QString::fromUtf8(places[i].Name);
    b->X = places[i].X;
    b->Y = places[i].Y;
  }
}

// A bitmap picture that covers the world rectangle (0, 0) .. (w, h) metres, as
// a loaded picture of w × h pixels does.
inline void SetMapPicture(TProject& p, const QImage& img) {
  auto bmp = std::make_unique<TMyBitmap>();
  bmp->SetImage(img);
  p.MapBMP = PictureOnWhite(*bmp);
  p.MapImage = std::move(bmp);
  p.MapFileFormat = 2;
  p.MapImgXMin = 0;
  p.MapImgXMax = img.width();
  p.MapImgYMin = 0;
  p.MapImgYMax = img.height();
}
