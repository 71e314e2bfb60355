#include "platform/core/TextCodec.h"

#include "platform/core/BulkMemory.h"
#include "platform/core/Parallel.h"

#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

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

// ---------------------------------------------------------------------------
// Reading a text file line by line

namespace {

constexpr qint64 ReadPiece = qint64(1) << 20;

// Cuts decoded text into lines and hands on each whole one; keeps the start of
// a line that the end of a piece cut.
class TLineSplitter {
public:
  TLineSplitter(qsizetype AMaxChars, const std::function<void(QStringView)>& ALine)
      : FMax(AMaxChars), FLine(ALine) {}

  // False when a line is too long (TooLongLine then tells which).
  bool Feed(QStringView AText) {
    const char16_t* d = AText.utf16();
    const qsizetype n = AText.size();
    qsizetype i = 0;
    // The LF of a CR LF whose CR ended the piece before.
    if (FSkipLf && n > 0) {
      FSkipLf = false;
      if (d[0] == u'\n') i = 1;
    }
    qsizetype start = i;
    for (; i < n; ++i) {
      const char16_t c = d[i];
      if (c != u'\r' && c != u'\n') continue;
      if (!Emit(AText.sliced(start, i - start))) return false;
      if (c == u'\r') {
        if (i + 1 == n)
          FSkipLf = true;
        else if (d[i + 1] == u'\n')
          ++i;
      }
      start = i + 1;
    }
    if (start < n) {
      if (FCarry.size() + (n - start) > FMax) {
        FTooLong = FLines + 1;
        return false;
      }
      FCarry += AText.sliced(start);
    }
    return true;
  }
  // The last line, when the text does not end with a line end.
  bool Finish() { return FCarry.isEmpty() || Emit(QStringView()); }
  qint64 TooLongLine() const { return FTooLong; }
  // The line being read is too long, before it is decoded.
  void SetTooLong() { FTooLong = FLines + 1; }

private:
  bool Emit(QStringView APart) {
    ++FLines;
    if (FCarry.size() + APart.size() > FMax) {
      FTooLong = FLines;
      return false;
    }
    if (FCarry.isEmpty()) {
      FLine(APart);
    } else {
      FCarry += APart;
      FLine(FCarry);
      FCarry.resize(0);  // keeps its room for the next cut line
    }
    return true;
  }

  qsizetype FMax;
  const std::function<void(QStringView)>& FLine;
  QString FCarry;
  qint64 FLines = 0;
  qint64 FTooLong = 0;
  bool FSkipLf = false;
};

// Where a piece of UTF-8 ends before a sequence that the piece cut short (the
// sequence then waits for the next piece): all of it when none is cut.
qsizetype Utf8Cut(const char* AData, qsizetype ASize) {
  for (qsizetype k = 1; k <= 3 && k <= ASize; ++k) {
    const auto c = static_cast<unsigned char>(AData[ASize - k]);
    if (c < 0x80) break;
    if (c >= 0xC0) {
      const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      return need > k ? ASize - k : ASize;
    }
  }
  return ASize;
}

// What the bytes after the start say about an 8-bit or UTF-8 text: valid
// UTF-8 or not. Besides, the look ends at once at a line that is too long
// however the text is decoded (more than AMaxLineChars characters read as
// UTF-8 and more than AMaxLineChars bytes, each a character of Windows-1252,
// where every other line before it has at most AMaxLineChars bytes and so is
// short enough read either way), with its number. A line of more bytes
// but fewer characters before it may or may not be too long, as the whole
// text decides: then the look goes on to tell the encoding, and the reading
// of the lines finds the first line that is too long.
struct TUtf8Look {
  bool ReadFailed = false;
  bool Valid = true;
  qint64 TooLongLine = 0;
};

TUtf8Look LookAtUtf8(QIODevice& ADevice, qint64 APiece, qint64 AMaxLineChars) {
  TUtf8Look r;
  QByteArray buf(APiece + 4, Qt::Uninitialized);
  char* b = buf.data();
  qsizetype carry = 0;  // the start of a sequence that the piece cut
  // The length of the current line in bytes and in UTF-16 characters as
  // UTF-8 decodes it (a sequence of four bytes gives two).
  qint64 lineBytes = 0, lineChars = 0, lines = 1;
  bool longerInBytes = false;  // the current line has more than AMaxLineChars bytes
  bool lengths = true;         // whether the look still measures lines
  bool afterCr = false;
  for (;;) {
    const qint64 n = ADevice.read(b + carry, APiece);
    if (n < 0) {
      r.ReadFailed = true;
      return r;
    }
    for (qint64 i = 0; i < n && lengths; ++i) {
      const auto c = static_cast<unsigned char>(b[carry + i]);
      if (c == '\n' || c == '\r') {
        if (!(c == '\n' && afterCr)) ++lines;
        afterCr = c == '\r';
        lineBytes = lineChars = 0;
        // A line longer in bytes ended with few enough characters: from here
        // on only the encoding is told.
        lengths = !longerInBytes;
        continue;
      }
      afterCr = false;
      lineChars += ((c & 0xC0) != 0x80) + (c >= 0xF0);
      longerInBytes = ++lineBytes > AMaxLineChars;
      // Too long only where it is too long in either encoding: UTF-8 never
      // decodes to more characters than it has bytes, and Windows-1252 makes
      // one of each byte (where the look as UTF-8 may count two for a byte
      // that would begin a sequence of four).
      if (std::min(lineChars, lineBytes) > AMaxLineChars) {
        r.TooLongLine = lines;
        return r;
      }
    }
    if (n == 0) {
      r.Valid = carry == 0;
      return r;
    }
    const qsizetype total = carry + qsizetype(n);
    const qsizetype cut = Utf8Cut(b, total);
    // An 8-bit text: the reading of the lines looks at their lengths.
    if (!IsValidUtf8(QByteArray::fromRawData(b, cut))) {
      r.Valid = false;
      return r;
    }
    carry = total - cut;
    std::memmove(b, b + cut, size_t(carry));
  }
}

}  // namespace

TTextLinesRead ReadTextLines(QIODevice& ADevice, qsizetype AMaxLineChars,
                             const std::function<void(QStringView ALine)>& ALine) {
  TTextLinesRead result;
  if (!ADevice.seek(0)) {
    result.ReadFailed = true;
    return result;
  }
  // A small file is read in one piece of its own size.
  const qint64 piece = ADevice.isSequential() ? ReadPiece : std::clamp<qint64>(ADevice.size() + 1, 64, ReadPiece);
  const QByteArray head = ADevice.peek(3);
  enum { Utf8, Utf16Le, Utf16Be, Cp1252 } encoding = Utf8;
  qint64 skip = 0;
  if (head.startsWith("\xEF\xBB\xBF")) {
    skip = 3;
  } else if (head.startsWith("\xFF\xFE")) {
    encoding = Utf16Le;
    skip = 2;
  } else if (head.startsWith("\xFE\xFF")) {
    encoding = Utf16Be;
    skip = 2;
  } else {
    // Whether the whole file is valid UTF-8 decides how each line reads. A
    // line that the look finds too long ends the reading before any line is
    // handed on.
    const TUtf8Look look = LookAtUtf8(ADevice, piece, AMaxLineChars);
    if (look.ReadFailed || look.TooLongLine > 0) {
      result.ReadFailed = look.ReadFailed;
      result.TooLongLine = look.TooLongLine;
      return result;
    }
    if (!look.Valid) encoding = Cp1252;
  }
  if (!ADevice.seek(skip)) {
    result.ReadFailed = true;
    return result;
  }
  TLineSplitter lines(AMaxLineChars, ALine);
  // UTF-8 is decoded up to the last line end of what has been read: a line
  // end is a byte of its own that ends any sequence before it, so each part
  // decodes as it would within the whole text. A byte-order mark right at the
  // start of the text is dropped, one further on is a character.
  bool first = true;
  auto decodeUtf8 = [&first](QByteArrayView AUtf8) {
    if (std::exchange(first, false)) return QString::fromUtf8(AUtf8);
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return QString(d.decode(AUtf8));
  };
  // A character takes at most four bytes of UTF-8 (an undecodable byte one).
  const qint64 maxLineBytes = qint64(AMaxLineChars) * 4;
  QByteArray buf;
  qsizetype carry = 0;  // bytes read but not yet decoded
  for (;;) {
    buf.resize(carry + piece);
    char* b = buf.data();
    const qint64 n = ADevice.read(b + carry, piece);
    if (n < 0) {
      result.ReadFailed = true;
      return result;
    }
    const qsizetype total = carry + qsizetype(n);
    if (n == 0) {
      const bool fine = carry == 0 || encoding != Utf8 || lines.Feed(decodeUtf8(QByteArrayView(b, carry)));
      if (!fine || !lines.Finish()) result.TooLongLine = lines.TooLongLine();
      return result;
    }
    qsizetype used = total;
    bool fine = true;
    switch (encoding) {
      case Utf8: {
        used = 0;
        for (qsizetype i = total; i > 0; --i)
          if (b[i - 1] == '\n' || b[i - 1] == '\r') {
            used = i;
            break;
          }
        if (used > 0) fine = lines.Feed(decodeUtf8(QByteArrayView(b, used)));
        if (fine && total - used > maxLineBytes) {
          fine = false;
          lines.SetTooLong();
        }
        break;
      }
      case Cp1252: fine = lines.Feed(WidenBytes(QByteArrayView(b, total), Cp1252Table())); break;
      case Utf16Le:
      case Utf16Be:
        // An odd last byte of the file is dropped.
        used = total & ~qsizetype(1);
        fine = lines.Feed(Utf16ToString(QByteArrayView(b, used), encoding == Utf16Be));
        break;
    }
    if (!fine) {
      result.TooLongLine = lines.TooLongLine();
      return result;
    }
    carry = total - used;
    std::memmove(b, b + used, size_t(carry));
  }
}
