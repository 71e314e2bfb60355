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

}  // namespace
