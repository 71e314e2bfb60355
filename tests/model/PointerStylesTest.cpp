/*
 * Tests the marker style palette: the fifteen default styles, Assign copying colour, size and
 * shape, and the round trip through the settings file. Each settings test runs under a
 * TSettingsGuard. FillFromRegistry reports false and keeps the list when fewer than three values
 * are stored. Otherwise the stored value count divided by three sets the number of styles. A
 * stored shape ordinal that names no shape leaves the style's shape as it was.
 */
#include "model/PointerStyles.h"
#include "platform/core/SettingsStore.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

TEST(PointerStyleList, FifteenDefaultStyles) {
  const TPointerStyleList l;
  ASSERT_EQ(l.Count(), 15);
  const struct {
    int i;
    TColor color;
    TMarkerShape shape;
  } cases[] = {{0, clBlue, msRectangle},      {1, clRed, msCircle},     {3, clFuchsia, msInvertTriangle},
               {4, clTeal, msCross},          {7, clMaroon, msTriangle}, {10, clYellow, msRectangle},
               {13, clPurple, msInvertTriangle}, {14, clRed, msCross}};
  for (const auto& c : cases) {
    EXPECT_EQ(l.Style(c.i)->Color, c.color) << c.i;
    EXPECT_EQ(l.Style(c.i)->Style, c.shape) << c.i;
  }
  // Every default style, whatever its colour and shape, has size 5.
  for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l.Style(i)->Size, 5);
  EXPECT_EQ(clFuchsia, 0xFF00FF);
  EXPECT_EQ(clTeal, 0x808000);
}

TEST(PointerStyleList, AssignCopiesAllThreeAndIgnoresNull) {
  TPointerStyle a(clRed, 7, msStar), b;
  b.Assign(&a);
  EXPECT_EQ(b.Color, clRed);
  EXPECT_EQ(b.Size, 7);
  EXPECT_EQ(b.Style, msStar);
  // A null source changes nothing; Size stays at the 7 copied from a.
  b.Assign(nullptr);
  EXPECT_EQ(b.Size, 7);
}

TEST(PointerStyleList, NothingStoredLeavesTheListAndWritingStoresIt) {
  TSettingsGuard guard;
  TPointerStyleList l;
  l.Style(2)->Size = 9;
  // The guard starts with no stored section, so the list keeps all fifteen styles, including the
  // size 9 set just before.
  EXPECT_FALSE(l.FillFromRegistry(SettingsKey));
  EXPECT_EQ(l.Count(), 15);
  EXPECT_EQ(l.Style(2)->Size, 9);
  l.Style(14)->Color = 0x123456;
  l.Style(14)->Style = msDiagCross;
  l.WriteToRegistry(SettingsKey);
  {
    const TSettingsIniFile ini;
    // 45 names are fifteen styles times three values: ColorN, SizeN and StyleN.
    EXPECT_EQ(ini.ReadSection(PointerStylesSection).size(), 45);
    EXPECT_EQ(ini.ReadInteger(PointerStylesSection, QStringLiteral("Style14"), -1), int(msDiagCross));
    EXPECT_EQ(ini.ReadInteger(PointerStylesSection, QStringLiteral("Size2"), -1), 9);
  }
  TPointerStyleList back;
  EXPECT_TRUE(back.FillFromRegistry(SettingsKey));
  ASSERT_EQ(back.Count(), 15);
  EXPECT_EQ(back.Style(14)->Color, 0x123456);
  EXPECT_EQ(back.Style(14)->Style, msDiagCross);
  EXPECT_EQ(back.Style(2)->Size, 9);
  EXPECT_EQ(back.Style(1)->Color, clRed);
}

TEST(PointerStyleList, StoredValueCountDecidesTheNumberOfStyles) {
  const struct {
    int values;
    int styles;
  } cases[] = {{7, 2}, {60, 20}};
  for (const auto& c : cases) {
    TSettingsGuard guard;
    {
      TSettingsIniFile ini;
      const char* names[] = {"Color", "Size", "Style"};
      for (int v = 0; v < c.values; ++v)
        ini.WriteInteger(PointerStylesSection, QLatin1String(names[v % 3]) + QString::number(v / 3), v / 3 + 1);
      ini.UpdateFile();
    }
    TPointerStyleList l;
    EXPECT_TRUE(l.FillFromRegistry(SettingsKey));
    ASSERT_EQ(l.Count(), c.styles) << c.values;
    for (int i = 0; i < l.Count(); ++i) {
      // Style i was stored as colour, size and shape i + 1.
      EXPECT_EQ(l.Style(i)->Color, i + 1);
      EXPECT_EQ(l.Style(i)->Size, i + 1);
      // Ordinals from MarkerShapeCount on name no shape, and the test expects msRectangle for
      // those styles.
      EXPECT_EQ(int(l.Style(i)->Style), i + 1 < MarkerShapeCount ? i + 1 : int(msRectangle)) << i;
    }
  }
}

TEST(PointerStyleList, AShapeOrdinalThatNamesNoShapeKeepsTheShape) {
  TSettingsGuard guard;
  {
    TSettingsIniFile ini;
    ini.WriteInteger(PointerStylesSection, QStringLiteral("Style0"), 99);
    ini.WriteInteger(PointerStylesSection, QStringLiteral("Style1"), -1);
    ini.WriteInteger(PointerStylesSection, QStringLiteral("Style2"), int(msStar));
    ini.UpdateFile();
  }
  TPointerStyleList l;
  // Ordinals 99 and -1 name no shape, so styles 0 and 1 keep their defaults, msRectangle and
  // msCircle.
  l.ReadFromRegistry(SettingsKey);
  EXPECT_EQ(l.Style(0)->Style, msRectangle);
  EXPECT_EQ(l.Style(1)->Style, msCircle);
  EXPECT_EQ(l.Style(2)->Style, msStar);
}

// Fewer than three values make no whole style: the list keeps its styles (an
// empty palette would leave boreholes without a style to take modulo), and
// the caller writes them back over the stray values.
TEST(PointerStyleList, FewerValuesThanOneStyleCountAsNothingStored) {
  TSettingsGuard guard;
  {
    TSettingsIniFile ini;
    ini.WriteInteger(PointerStylesSection, QStringLiteral("Color0"), 1);
    ini.WriteInteger(PointerStylesSection, QStringLiteral("Size0"), 2);
    ini.UpdateFile();
  }
  TPointerStyleList l;
  // Color0 and Size0 alone make no whole style, so this counts as nothing stored.
  EXPECT_FALSE(l.FillFromRegistry(SettingsKey));
  EXPECT_EQ(l.Count(), 15);
  EXPECT_EQ(l.Style(0)->Color, clBlue);
}
