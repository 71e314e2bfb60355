#pragma once
// What the copy command puts on the clipboard, made without any window: a
// chart as a true-size vector picture (SVG in 0.1 mm units, its width and
// height in millimetres) together with a 300-dpi picture in one entry, a
// matrix as tab-separated text, and the site plan as a picture on white.
#include "platform/core/Matrix.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

class QMimeData;
class TProject;
class TVomkChart;

// The SVG type of the clipboard.
inline constexpr const char* SvgMimeType = "image/svg+xml";

// The chart's frame and what its AfterDrawChart draws, as an SVG of the
// chart's size: one user unit is 0.1 mm.
QByteArray ChartSvg(TVomkChart& AChart);
// The same on a white picture of ADpi dots per inch, which it records.
QImage ChartImage(TVomkChart& AChart, int ADpi = 300);
// Both in one clipboard entry, and AText as plain text when it is not empty.
std::unique_ptr<QMimeData> ChartMimeData(TVomkChart& AChart, const QString& AText = QString());

// The rows of AMatrix, values in the general number format separated by TAB,
// each row ended by CR LF; a missing value is an empty cell.
QString MatrixText(const TMtx& AMatrix);

// The project's site plan drawn by DrawMap on a white picture of MapWidth by
// MapHeight pixels (one pixel per 0.1 mm) with the y axis pointing up. A null
// picture for a map without area.
QImage MapBitmap(TProject& AProject);
