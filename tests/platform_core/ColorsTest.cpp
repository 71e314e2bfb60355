/*
 * Checks how a TColor maps to a QColor: red sits in the low byte and blue in the third. Values
 * with the top bit set are looked up as system colours with fixed defaults, and an unknown one
 * falls back to black. clNone becomes a fully transparent colour.
 */
#include "platform/core/Colors.h"

#include <gtest/gtest.h>

TEST(Colors, LowByteIsRedAndSystemColoursUseTheirDefaults) {
  struct {
    TColor c;
    QColor q;
  } cases[] = {
      {0x0000FF, QColor(255, 0, 0)},
      {0xFF0000, QColor(0, 0, 255)},
      {0x563412, QColor(0x12, 0x34, 0x56)},
      {12639424, QColor(192, 220, 192)},                              // light green
      {static_cast<TColor>(0x80000008), QColor(0, 0, 0)},             // window text
      {static_cast<TColor>(0x8000000F), QColor(240, 240, 240)},       // button face
      {static_cast<TColor>(0x800000FF), QColor(0, 0, 0)},             // unknown system colour
  };
  // For example, 0x563412 gives red 0x12, green 0x34 and blue 0x56.
  for (const auto& c : cases) EXPECT_EQ(ColorToQColor(c.c), c.q) << std::hex << c.c;
  EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
  EXPECT_EQ(QColorToColor(QColor(192, 220, 192)), 12639424);
  // Pure green from HSV comes back with only the middle byte set.
  EXPECT_EQ(QColorToColor(QColor::fromHsv(120, 255, 255)), 0x00FF00);
}

TEST(Colors, NamedAndSystemColoursGoThroughTheOneTable) {
  EXPECT_EQ(ColorToQColor(clGray), QColor(128, 128, 128));
  EXPECT_EQ(ColorToQColor(clMoneyGreen), QColor(192, 220, 192));
  EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(ColorToQColor(clBtnFace), QColor(240, 240, 240));
  EXPECT_EQ(ColorToQColor(clWindow), QColor(255, 255, 255));
  EXPECT_EQ(clWindowText, static_cast<TColor>(0x80000008));
}
