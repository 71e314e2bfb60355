#pragma once
// Grids for the contour-map tests.
#include "model/ContourMap.h"

// A grid of nx × ny nodes 10 units apart (from 0) with the values f(i, j).
template <class F>
void FillGrid(TContourMap& m, int nx, int ny, F&& f) {
  m.X.resize(nx);
  m.Y.resize(ny);
  for (int i = 0; i < nx; ++i) m.X[i] = 10.0 * i;
  for (int j = 0; j < ny; ++j) m.Y[j] = 10.0 * j;
  m.Data.Size(ny, nx);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) m.Data(j, i) = f(i, j);
}
