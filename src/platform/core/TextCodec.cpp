#include "platform/core/TextCodec.h"

#include "platform/core/BulkMemory.h"
#include "platform/core/Parallel.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {
// Code points of 0x80..0x9F in Windows-1252 (0 = undefined, kept as the C1 control).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

namespace {
// The code points of all 256 bytes.
const std::array<char16_t, 256>& Cp1252Table() {
  static const auto table = [] {
    std::array<char16_t, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80] : char16_t(c);
    return t;
  }();
  return table;
}

bool IsAscii(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  uint64_t any = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    any |= w;
  }
  for (; i < n; ++i) any |= p[i];
  return (any & 0x8080808080808080ULL) == 0;
}

// An uninitialised string of n code units, its pages advised for one bulk fill.
QString BulkString(qsizetype n) {
  QString out(n, Qt::Uninitialized);
  AdviseBulkFill(out.data(), size_t(n) * sizeof(char16_t));
  return out;
}

// Bytes below 0x80 stand for themselves in every 8-bit code page handled here
// and in UTF-8; runs of them are widened eight at a time, the rest looked up.
// Large texts are widened in parallel, each piece of the text into its own
// place.
QString WidenBytes(QByteArrayView bytes, const std::array<char16_t, 256>& table) {
  QString out = BulkString(bytes.size());
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  auto widen = [&](qsizetype b, qsizetype e) {
    qsizetype i = b;
    for (; i + 8 <= e; i += 8) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if ((w & 0x8080808080808080ULL) == 0)
        for (int k = 0; k < 8; ++k) d[i + k] = s[i + k];
      else
        for (int k = 0; k < 8; ++k) d[i + k] = table[s[i + k]];
    }
    for (; i < e; ++i) d[i] = table[s[i]];
  };
  constexpr qsizetype Piece = qsizetype(1) << 20;
  const qsizetype n = bytes.size();
  if (n <= Piece) {
    widen(0, n);
  } else {
    TWorkerPool::Shared().For(static_cast<size_t>((n + Piece - 1) / Piece), 1, [&](size_t b, size_t e) {
      widen(qsizetype(b) * Piece, std::min(n, qsizetype(e) * Piece));
    }, ParallelThreadCount());
  }
  return out;
}
}  // namespace

QString Cp1252ToString(const QByteArray& bytes) {
  // Files of logger data run to tens of megabytes.
  return WidenBytes(bytes, Cp1252Table());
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
  // Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF, no
  // sequence cut short. Runs of ASCII are skipped eight bytes at a time.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* const e = p + bytes.size();
  while (p < e) {
    while (e - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p == e) break;
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (e - p <= n) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    p += n + 1;
  }
  return true;
}

namespace {
// UTF-16 text after its byte-order mark; an odd last byte is dropped.
QString Utf16ToString(QByteArrayView bytes, bool bigEndian) {
  const qsizetype n = bytes.size() / 2;
  QString out = BulkString(n);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (qsizetype i = 0; i < n; ++i)
    d[i] = bigEndian ? char16_t(s[2 * i] << 8 | s[2 * i + 1]) : char16_t(s[2 * i + 1] << 8 | s[2 * i]);
  return out;
}
}  // namespace

QString DecodeTextFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
  if (bytes.startsWith("\xFF\xFE")) return Utf16ToString(QByteArrayView(bytes).sliced(2), false);
  if (bytes.startsWith("\xFE\xFF")) return Utf16ToString(QByteArrayView(bytes).sliced(2), true);
  if (IsAscii(bytes)) return WidenBytes(bytes, Cp1252Table());
  if (IsValidUtf8(bytes)) {
    // UTF-8 never takes more UTF-16 code units than it has bytes.
    QString out = BulkString(bytes.size());
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* end = dec.appendToBuffer(out.data(), bytes);
    out.truncate(end - out.constData());
    return out;
  }
  return Cp1252ToString(bytes);
}
