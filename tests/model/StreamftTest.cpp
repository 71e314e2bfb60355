/*
 * Checks how TStreamFont turns into bytes and back, onto a painter or QFont, and into settings
 * values. Stored and Loaded run a font through BinWriter and BinReader. Loaded also requires that
 * every byte is consumed, so a field read short or long fails the round trip. Sample sets every
 * property away from its default, with a non-ASCII name and a colour whose high bit is set, so
 * equality after a round trip covers all fields.
 */
#include "model/StreamUtils.h"
#include "model/Streamft.h"
#include "platform/core/SettingsStore.h"
#include "support/SettingsGuard.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace {
QByteArray Stored(const TStreamFont& f) {
  return WrittenBytes([&](BinWriter& w) { f.Store(w); });
}

// legacy picks LoadShortString, which reads the older record whose name is a length byte followed
// by that many single-byte characters.
TStreamFont Loaded(QByteArray bytes, bool legacy = false) {
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  BinReader r(&buf);
  TStreamFont f;
  legacy ? f.LoadShortString(r) : f.Load(r);
  EXPECT_TRUE(r.AtEnd());
  return f;
}

TStreamFont Sample() {
  TStreamFont f;
  f.SetFontName(QStringLiteral("Liberation Sans Ä"));
  f.SetSize(12);
  f.SetItalic(true);
  f.SetUnderLine(true);
  f.SetStrikeOut(true);
  f.SetColor(static_cast<TColor>(0x80000005));  // a system colour: negative as Int32
  return f;
}
}  // namespace

TEST(StreamFont, DefaultRecord) {
  // The record is an Int32 character count, the name in UTF-16LE, the size as Int32, four style
  // bytes (bold, italic, underline, strikeout) and the colour as Int32. The default font, Arial at
  // size 10 with no style and colour 0, takes 26 bytes.
  EXPECT_EQ(Hex(Stored(TStreamFont())),
            "05 00 00 00 41 00 72 00 69 00 61 00 6C 00 0A 00 00 00 00 00 00 00 00 00 00 00");
  const TStreamFont f = Sample();
  EXPECT_EQ(Loaded(Stored(f)), f);
}

// The table shows that raw byte values matter beyond zero or one. Italic byte 2 gives no italic
// next to bold byte 1 but does next to bold byte 3, while underline 9 and strikeout 5 count as
// set.
TEST(StreamFont, StyleBytesOfTheRecord) {
  struct {
    uint8_t b, i, u, s;
    bool bold, italic, underline, strikeout;
  } cases[] = {
      {1, 1, 0, 0, true, true, false, false},  {0, 1, 0, 0, false, true, false, false},
      {1, 0, 1, 0, true, false, true, false},  {0, 0, 0, 5, false, false, false, true},
      {1, 2, 0, 0, true, false, false, false},  // non-zero bytes without a common bit: bold only
      {3, 2, 9, 1, true, true, true, true},
  };
  for (const auto& c : cases) {
    // A one-character name: count 1, then 58 00 for "X", then size 8. Only the four style bytes
    // vary; the colour FF 00 00 00 reads as 255.
    QByteArray bytes = FromHex("01 00 00 00 58 00 08 00 00 00");
    bytes += char(c.b);
    bytes += char(c.i);
    bytes += char(c.u);
    bytes += char(c.s);
    bytes += FromHex("FF 00 00 00");
    const TStreamFont f = Loaded(bytes);
    EXPECT_EQ(f.Bold(), c.bold) << int(c.b) << "/" << int(c.i);
    EXPECT_EQ(f.Italic(), c.italic) << int(c.b) << "/" << int(c.i);
    EXPECT_EQ(f.UnderLine(), c.underline);
    EXPECT_EQ(f.StrikeOut(), c.strikeout);
    EXPECT_EQ(f.FontName(), QStringLiteral("X"));
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.Color(), 255);
  }
}

TEST(StreamFont, LegacyRecordConvertsTheSize) {
  // Short string "Arial", stored size 1000, bold, colour 0x00FF00.
  const TStreamFont f = Loaded(FromHex("05 41 72 69 61 6C E8 03 00 00 01 00 00 00 00 FF 00 00"), true);
  EXPECT_EQ(f.FontName(), QStringLiteral("Arial"));
  EXPECT_EQ(f.Size(), 254);
  EXPECT_TRUE(f.Bold());
  EXPECT_EQ(f.Color(), 0xFF00);
  EXPECT_EQ(Loaded(FromHex("01 58 2F 00 00 00 00 00 00 00 00 00 00 00"), true).Size(), 12);  // 47 -> 11.94
}

TEST(StreamFont, TruncatedRecordIsAReadError) {
  const QByteArray full = Stored(Sample());
  // Every prefix, from empty up to one byte short, must throw EStreamError, including cuts inside
  // a UTF-16 character or inside the colour.
  for (int n = 0; n < full.size(); ++n) {
    QByteArray part = full.left(n);
    QBuffer buf(&part);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    TStreamFont f;
    EXPECT_THROW(f.Load(r), EStreamError) << n;
  }
}

TEST(StreamFont, CanvasHeightIsTheCharacterHeightInTenthsOfAMillimetre) {
  struct {
    int size, height;
  } cases[] = {{8, -28}, {9, -32}, {10, -35}, {12, -42}, {72, -254}};
  // The height is the point size times 254/72, rounded and negated: 10 × 3.528 = 35.28 → -35 and 9
  // × 3.528 = 31.75 → -32. CanvasFont uses its magnitude as the pixel size.
  for (const auto& c : cases) {
    TStreamFont f;
    f.SetSize(c.size);
    EXPECT_EQ(f.CanvasHeight(), c.height) << c.size;
    EXPECT_EQ(f.CanvasFont().pixelSize(), -c.height) << c.size;
  }
  TStreamFont zero;
  zero.SetSize(0);
  // Size 0 maps to pixel size 1, not 0.
  EXPECT_EQ(zero.CanvasFont().pixelSize(), 1);
}

TEST(StreamFont, SelectsFontAndTextColourOnAPainter) {
  QImage img(50, 50, QImage::Format_RGB32);
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 4, Qt::DashLine));
  TStreamFont f;
  f.SetBold(true);
  f.SetColor(0x0000FF);  // red
  // The default size 10 gives pixel size 35, as in the table above. TColor keeps red in the lowest
  // byte, so 0x0000FF becomes QColor(255, 0, 0).
  f.SetCanvasFont(&p);
  EXPECT_EQ(p.font().pixelSize(), 35);
  EXPECT_TRUE(p.font().bold());
  EXPECT_EQ(p.font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
  EXPECT_EQ(p.pen().width(), 4);  // only the colour changes
  EXPECT_EQ(p.pen().style(), Qt::DashLine);
  // Missing targets are ignored.
  f.SetCanvasFont(static_cast<QPainter*>(nullptr));
  f.SetCanvasFont(static_cast<TCanvas*>(nullptr));
  f.SetFont(nullptr);
}

TEST(StreamFont, ToAndFromAPlatformFont) {
  const TStreamFont f = Sample();
  QFont qf;
  QColor colour;
  f.SetFont(&qf, &colour);
  EXPECT_EQ(qf.family(), f.FontName());
  EXPECT_EQ(qf.pointSize(), 12);
  EXPECT_FALSE(qf.bold());
  EXPECT_TRUE(qf.italic() && qf.underline() && qf.strikeOut());
  EXPECT_EQ(colour, QColor(255, 255, 255));  // the window colour

  TStreamFont back;
  back.SetColor(0x123456);
  back.Assign(qf);
  EXPECT_EQ(back.FontName(), f.FontName());
  EXPECT_EQ(back.Size(), 12);
  EXPECT_EQ(back.FontStyle(), f.FontStyle());
  EXPECT_EQ(back.Color(), 0x123456);  // a platform font carries no colour
  // The QColor's red, green and blue go to the low, middle and high byte: (0x12, 0x34, 0x56) →
  // 0x563412.
  back.Assign(qf, QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(back.Color(), 0x563412);

  QFont bold(QStringLiteral("Liberation Serif"));
  bold.setPointSizeF(9.6);
  bold.setBold(true);
  // A fractional point size is rounded: 9.6 → 10. Assign also clears the italic, underline and
  // strikeout left over from Sample.
  back.Assign(bold);
  EXPECT_EQ(back.Size(), 10);
  EXPECT_EQ(back.FontStyle(), fsBold);
}

class StreamFontIni : public testing::Test {
protected:
  TSettingsGuard FGuard;
};

TEST_F(StreamFontIni, SevenValuesUnderFontsRestoreTheFontExactly) {
  const TStreamFont f = Sample();
  // Without a section argument the values go under "Fonts", keyed by the prefix plus the property
  // name. The colour is stored as the signed Int32 -2147483643 and the booleans as 0 or 1.
  f.WriteToIniFile(SettingsKey, QStringLiteral("Company"));
  const TSettingsIniFile ini;
  QStringList names = ini.ReadSection(QStringLiteral("Fonts"));
  names.sort();
  EXPECT_EQ(names, QStringList({"CompanyBold", "CompanyColor", "CompanyItalic", "CompanyName", "CompanySize",
                                "CompanyStrikeOut", "CompanyUnderLine"}));
  EXPECT_EQ(ini.ReadString("Fonts", "CompanyColor", ""), QStringLiteral("-2147483643"));
  EXPECT_EQ(ini.ReadString("Fonts", "CompanyItalic", ""), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString("Fonts", "CompanyBold", ""), QStringLiteral("0"));

  TStreamFont back;
  back.ReadFromIniFile(SettingsKey, QStringLiteral("Company"));
  EXPECT_EQ(back, f);
}

TEST_F(StreamFontIni, MissingOrUnreadableValuesKeepTheCurrentProperties) {
  {
    TSettingsIniFile ini;
    ini.WriteString("User\\Fonts", "TestFieldSize", "zwölf");
    ini.WriteString("User\\Fonts", "TestFieldBold", "1");
    ini.WriteString("User\\Fonts", "TestFieldColor", "");
    ini.UpdateFile();
  }
  TSettingsIniFile ini;
  TStreamFont f = Sample();
  // Only Bold holds a usable value; the non-numeric size, the empty colour and the four missing
  // keys all keep Sample's values. With a null ini, both reading and writing change nothing.
  f.ReadFromIniFile(&ini, "User\\Fonts", "TestField");
  TStreamFont expected = Sample();
  expected.SetBold(true);
  EXPECT_EQ(f, expected);
  f.ReadFromIniFile(nullptr, "User\\Fonts", "TestField");
  f.WriteToIniFile(nullptr, "User\\Fonts", "TestField");
  EXPECT_EQ(f, expected);
}
