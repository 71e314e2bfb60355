#include "platform/core/TextCodec.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// The quick validity scan agrees with Qt's UTF-8 decoder, including at the
// edges of the encoding and behind long ASCII runs.
TEST(TextCodec, Utf8ScanAgreesWithTheDecoder) {
  const std::pair<QByteArray, bool> cases[] = {
      {"", true},
      {"plain ASCII text", true},
      {"\xE2\x82\xAC", true},          // euro sign
      {"\xF0\x9F\x98\x80", true},      // beyond the basic plane
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xEF\xBF\xBE", true},          // a noncharacter is still UTF-8
      {"\xC0\xAF", false},             // overlong
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
      {"\xE2\x82", false},             // cut short
      {"\x80", false},                 // lone continuation byte
      {"T [\xB0" "C]", false},         // Windows-1252 degree sign
      {QByteArray(1000, 'a') + "\xC3\xA4", true},
      {QByteArray(1001, 'a') + "\xC3", false},
  };
  for (const auto& [bytes, valid] : cases) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = dec.decode(bytes);
    EXPECT_EQ(!dec.hasError(), valid) << bytes.toHex().toStdString();
    EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes.toHex().toStdString();
  }
}

// Large texts are decoded in pieces; the result is the text decoded byte by
// byte, wherever the pieces and the eight-byte runs start and end.
TEST(TextCodec, LargeTextsDecodeAsByteByByte) {
  // Every byte value, with long ASCII runs between, over a few megabytes.
  QByteArray cp;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  while (cp.size() < (3 << 20) + 13) {
    const uint32_t r = next();
    if (r % 4 == 0)
      cp += char(r >> 24);
    else
      cp += QByteArray(int(r >> 28), char('a' + (r >> 8) % 26));
  }
  cp += "\xB0";  // no valid UTF-8 wherever the other bytes fall
  QString single[256], byByte;
  for (int b = 0; b < 256; ++b) single[b] = Cp1252ToString(QByteArray(1, char(b)));
  byByte.reserve(cp.size());
  for (char c : cp) byByte += single[static_cast<unsigned char>(c)];
  EXPECT_EQ(Cp1252ToString(cp), byByte);
  EXPECT_EQ(DecodeTextFile(cp), byByte);

  // ASCII and UTF-8 decode as Qt decodes them, NUL bytes included.
  QByteArray ascii = cp;
  for (char& c : ascii) c = char(c & 0x7F);
  EXPECT_EQ(DecodeTextFile(ascii), QString::fromLatin1(ascii));
  const QByteArray utf8 = QString::fromLatin1(ascii).replace(u'a', QStringLiteral("ä€😀")).toUtf8();
  ASSERT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(DecodeTextFile(utf8), QString::fromUtf8(utf8));
}

}  // namespace
