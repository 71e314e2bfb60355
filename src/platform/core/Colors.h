#pragma once
// Colours as streams and settings hold them: a 32-bit value with red in the
// low byte, then green and blue (0x00BBGGRR). A value with the high byte 0x80
// names a system colour by its index in the low byte; it is shown with the
// classic default of that system colour.
#include <QColor>
#include <cstdint>

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clNone = 0x1FFFFFFF;

QColor ColorToQColor(TColor AColor);
TColor QColorToColor(const QColor& AColor);
