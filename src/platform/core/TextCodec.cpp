#include "platform/core/TextCodec.h"

#include <QStringDecoder>

namespace {
// Code points of 0x80..0x9F in Windows-1252 (0 = undefined, kept as the C1 control).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString Cp1252ToString(const QByteArray& bytes) {
  QString out;
  out.resize(bytes.size());
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0)
      d[i] = QChar(kCp1252High[c - 0x80]);
    else
      d[i] = QChar(c);
  }
  return out;
}

QByteArray StringToCp1252(const QString& s) {
  QByteArray out;
  out.reserve(s.size());
  for (QChar ch : s) {
    char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.push_back(char(u));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == u && u != 0) {
        mapped = char(0x80 + i);
        break;
      }
    if (u >= 0x80 && u < 0xA0) mapped = char(u);
    out.push_back(mapped);
  }
  return out;
}

bool IsValidUtf8(const QByteArray& bytes) {
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = dec.decode(bytes);
  return !dec.hasError();
}

QString DecodeTextFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
  return Cp1252ToString(bytes);
}
