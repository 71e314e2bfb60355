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
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clNone = 0x1FFFFFFF;

QColor ColorToQColor(TColor AColor);
TColor QColorToColor(const QColor& AColor);
