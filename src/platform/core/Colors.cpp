/*
 * Converts between the packed 0x00BBGGRR colour values and QColor. ColorToQColor handles three
 * cases: clNone, system colours with high byte 0x80, and plain RGB. QColorToColor packs a colour
 * back into RGB form, dropping alpha, so it never yields a system colour or clNone.
 */
#include "platform/core/Colors.h"

#include <iterator>

namespace {
// Classic defaults of the system colours 0 .. 30 (red, green, blue).
const uint8_t kSystemColors[][3] = {
    {200, 200, 200}, {0, 0, 0},       {153, 180, 209}, {191, 205, 219}, {240, 240, 240}, {255, 255, 255},
    {100, 100, 100}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {180, 180, 180}, {244, 247, 252},
    {171, 171, 171}, {0, 120, 215},   {255, 255, 255}, {240, 240, 240}, {160, 160, 160}, {109, 109, 109},
    {0, 0, 0},       {0, 0, 0},       {255, 255, 255}, {105, 105, 105}, {227, 227, 227}, {0, 0, 0},
    {255, 255, 225}, {0, 0, 0},       {0, 102, 204},   {185, 209, 234}, {215, 228, 242}, {0, 120, 215},
    {240, 240, 240},
};
}  // namespace

QColor ColorToQColor(TColor AColor) {
  const uint32_t c = static_cast<uint32_t>(AColor);
  // This check must come first, because clNone would otherwise decode as plain RGB with all three
  // bytes 0xFF.
  if (AColor == clNone) return QColor(Qt::transparent);
  // Example: clHighlight is 0x8000000D, so it becomes row 13 of the table. Indices beyond the
  // table's 31 rows give black.
  if ((c & 0xFF000000u) == 0x80000000u) {
    const uint32_t i = c & 0xFFu;
    if (i < std::size(kSystemColors)) return QColor(kSystemColors[i][0], kSystemColors[i][1], kSystemColors[i][2]);
    return QColor(Qt::black);
  }
  // The low byte is red, so 0x0000FF (clRed) gives QColor(255, 0, 0).
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor QColorToColor(const QColor& AColor) {
  const QColor c = AColor.toRgb();
  return static_cast<TColor>(static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
                             static_cast<uint32_t>(c.blue()) << 16);
}
