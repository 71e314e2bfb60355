#include "platform/core/SettingsText.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
// The path without empty parts ("a//b/" -> "a/b").
QString CleanPath(const QString& APath) {
  return APath.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}
}  // namespace

QString SettingsPath(QString APath) { return CleanPath(APath.replace(QLatin1Char('\\'), QLatin1Char('/'))); }

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// UTF-8 text of the file; a U+FEFF at the start of a piece is a character of
// the value, not a byte order mark (a piece starts after every escape).
QString FromUtf8(QByteArrayView AText) {
  if (std::all_of(AText.begin(), AText.end(), [](char c) { return uchar(c) < 0x80; }))
    return QString::fromLatin1(AText);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(AText);
}

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ---- reading ----

// One logical line of the text from APos on (blank lines and comment lines
// skipped): it ends at a line break or a ";" outside double quotes; a line
// break after "\" or inside quotes continues it. AEquals is the position of
// its first "=" outside quotes, or -1.
bool NextLine(const QByteArray& AText, qsizetype& APos, QByteArrayView& ALine, qsizetype& AEquals) {
  const qsizetype n = AText.size();
  qsizetype start = APos;
  while (start < n && IsBlank(AText[start])) ++start;
  AEquals = -1;
  bool quoted = false;
  qsizetype i = start;
  while (i < n) {
    const char c = AText[i];
    if (c == '\n' || c == '\r') {
      if (!quoted) break;
      ++i;
    } else if (c == ';') {
      if (i == start) {  // a comment line
        while (i < n && AText[i] != '\n' && AText[i] != '\r') ++i;
        while (i < n && IsBlank(AText[i])) ++i;
        start = i;
      } else if (!quoted) {
        break;  // the rest is a comment: the next line starts with it
      } else {
        ++i;
      }
    } else if (c == '\\') {
      i += 2;  // the escaped character, a line break (of two characters) as well
      if (i < n && ((AText[i - 1] == '\n' && AText[i] == '\r') || (AText[i - 1] == '\r' && AText[i] == '\n'))) ++i;
    } else {
      if (c == '"') quoted = !quoted;
      if (c == '=' && !quoted && AEquals < 0) AEquals = i - start;
      ++i;
    }
  }
  i = std::min(i, n);
  APos = i;
  ALine = QByteArrayView(AText).sliced(start, i - start);
  return !ALine.isEmpty();
}

// A key or section name of the file: "\" stands for "/", "%XX" and "%UXXXX"
// for the character of that code.
QString UnescapedKey(QByteArrayView AKey) {
  const QString s = FromUtf8(AKey);
  QString r;
  r.reserve(s.size());
  for (qsizetype i = 0; i < s.size();) {
    const QChar c = s[i];
    if (c == QLatin1Char('\\')) {
      r += QLatin1Char('/');
      ++i;
      continue;
    }
    if (c == QLatin1Char('%') && i + 1 < s.size()) {
      const bool wide = s[i + 1] == QLatin1Char('U');
      const qsizetype first = i + (wide ? 2 : 1), digits = wide ? 4 : 2;
      if (first + digits <= s.size()) {
        int code = 0;
        for (qsizetype k = first; k < first + digits && code >= 0; ++k) {
          const int h = HexValue(s[k].unicode());
          code = h < 0 ? -1 : code * 16 + h;
        }
        if (code >= 0) {
          r += QChar(char16_t(code));
          i = first + digits;
          continue;
        }
      }
    }
    r += c;
    ++i;
  }
  return r;
}

// A text as QSettings stores it: "@@" for a leading "@", "@String(...)" and
// "@ByteArray(...)" round a text, "@Invalid()" for no value.
std::optional<QString> StoredText(const QString& AText) {
  if (!AText.startsWith(QLatin1Char('@'))) return AText;
  if (AText.startsWith(QLatin1String("@@"))) return AText.mid(1);
  if (AText == QLatin1String("@Invalid()")) return std::nullopt;
  for (const QLatin1String wrap : {QLatin1String("@String("), QLatin1String("@ByteArray(")})
    if (AText.startsWith(wrap) && AText.endsWith(QLatin1Char(')')))
      return AText.mid(wrap.size(), AText.size() - wrap.size() - 1);
  return AText;
}

// A value of the file: the text after "=" with its escapes and quotes
// resolved, as StoredText reads it. An unquoted "," outside quotes separates
// the items of a list, which reads as its items joined by ", ". The list is
// joined while it is read, so that a line of many commas costs no more memory
// than its text.
std::optional<QString> UnescapedValue(QByteArrayView AValue) {
  // Most values hold no escape, quote or list: their text is the value
  // without the blanks round it.
  if (std::none_of(AValue.begin(), AValue.end(), [](char c) { return c == '\\' || c == '"' || c == ','; })) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype from = 0, to = AValue.size();
    while (from < to && blank(AValue[from])) ++from;
    while (to > from && blank(AValue[to - 1])) --to;
    return StoredText(FromUtf8(AValue.sliced(from, to - from)));
  }
  static const std::pair<char, char> kEscapes[] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                                   {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                                   {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};
  QString first;   // the first item, while it is the only one
  QString joined;  // the items of a list so far
  qsizetype count = 0;
  QString item;
  bool quoted = false, itemQuoted = false;
  qsizetype keep = 0;  // trailing blanks of an unquoted item are cut back to here
  const qsizetype n = AValue.size();
  qsizetype i = 0;
  const auto skipBlanks = [&] {
    while (i < n && (AValue[i] == ' ' || AValue[i] == '\t')) ++i;
    keep = item.size();
  };
  const auto endItem = [&] {
    if (!itemQuoted)
      while (item.size() > keep && (item.back() == QLatin1Char(' ') || item.back() == QLatin1Char('\t'))) item.chop(1);
    if (count == 0) {
      first = std::move(item);
    } else {
      if (count == 1) joined = StoredText(first).value_or(QString());
      joined += QLatin1String(", ");
      joined += StoredText(item).value_or(QString());
    }
    ++count;
    item.clear();
    itemQuoted = false;
  };
  skipBlanks();
  while (i < n) {
    const char c = AValue[i];
    if (c == '\\') {
      if (++i >= n) break;
      const char e = AValue[i++];
      bool done = false;
      for (const auto& [code, ch] : kEscapes)
        if (e == code) {
          item += QLatin1Char(ch);
          done = true;
        }
      if (!done && (e == 'x' || (e >= '0' && e <= '7'))) {
        // A code in hexadecimal or octal digits, as many as follow.
        const int base = e == 'x' ? 16 : 8;
        char16_t code = e == 'x' ? 0 : char16_t(e - '0');
        bool any = e != 'x';
        for (int h; i < n && (h = HexValue(char16_t(uchar(AValue[i])))) >= 0 && h < base; ++i) {
          code = char16_t(code * base + h);
          any = true;
        }
        if (any) item += QChar(code);
      } else if (!done && (e == '\n' || e == '\r')) {
        if (i < n && (AValue[i] == '\n' || AValue[i] == '\r') && AValue[i] != e) ++i;
      }
      keep = item.size();
    } else if (c == '"') {
      ++i;
      itemQuoted = true;
      quoted = !quoted;
      if (!quoted) skipBlanks();
    } else if (c == ',' && !quoted) {
      endItem();
      ++i;
      skipBlanks();
    } else {
      qsizetype j = i + 1;
      while (j < n && AValue[j] != '\\' && AValue[j] != '"' && AValue[j] != ',') ++j;
      item += FromUtf8(AValue.sliced(i, j - i));
      i = j;
    }
  }
  endItem();
  return count == 1 ? StoredText(first) : std::optional<QString>(joined);
}

// ---- writing ----

void AppendHex(QByteArray& AOut, uint ACode, int ADigits) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int k = ADigits - 1; k >= 0; --k) AOut += kDigits[(ACode >> (4 * k)) & 0xF];
}

// Appends AText as it is when every character of it is one that stands for
// itself (APlain); false, with nothing appended, otherwise.
template <class F>
bool AppendPlain(QByteArray& AOut, QStringView AText, F APlain) {
  for (const QChar c : AText)
    if (!APlain(c.unicode())) return false;
  const qsizetype at = AOut.size();
  AOut.resize(at + AText.size());
  char* out = AOut.data() + at;
  for (const QChar c : AText) *out++ = char(c.unicode());
  return true;
}

bool PlainKeyChar(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

void AppendKey(QByteArray& AOut, QStringView AKey) {
  if (AppendPlain(AOut, AKey, PlainKeyChar)) return;
  for (const QChar qc : AKey) {
    const char16_t c = qc.unicode();
    if (c == '/') {
      AOut += '\\';
    } else if (PlainKeyChar(c)) {
      AOut += char(c);
    } else if (c <= 0xFF) {
      AOut += '%';
      AppendHex(AOut, c, 2);
    } else {
      AOut += "%U";
      AppendHex(AOut, c, 4);
    }
  }
}

void AppendValue(QByteArray& AOut, QStringView AValue) {
  // Most values are printable ASCII that needs neither quotes nor escapes.
  const auto plain = [](char16_t c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != ';' && c != ',' && c != '=';
  };
  if (!AValue.startsWith(QLatin1Char('@')) && !AValue.startsWith(QLatin1Char(' ')) &&
      !AValue.endsWith(QLatin1Char(' ')) && AppendPlain(AOut, AValue, plain))
    return;
  QString wrapped;
  if (AValue.contains(QChar(0))) {
    wrapped = QStringLiteral("@String(%1)").arg(AValue);
    AValue = wrapped;
  } else if (AValue.startsWith(QLatin1Char('@'))) {
    wrapped = QLatin1Char('@') + AValue.toString();
    AValue = wrapped;
  }
  QByteArray v;
  bool quote = false;
  bool hexFollows = false;  // a hex digit after "\x.." would extend its code
  for (qsizetype i = 0; i < AValue.size(); ++i) {
    const char16_t c = AValue[i].unicode();
    if (c == ';' || c == ',' || c == '=') quote = true;
    if (hexFollows && HexValue(c) >= 0) {
      v += "\\x";
      AppendHex(v, c, 2);
      continue;
    }
    hexFollows = false;
    switch (c) {
      case '\a': v += "\\a"; break;
      case '\b': v += "\\b"; break;
      case '\f': v += "\\f"; break;
      case '\n': v += "\\n"; break;
      case '\r': v += "\\r"; break;
      case '\t': v += "\\t"; break;
      case '\v': v += "\\v"; break;
      case '"':
      case '\\':
        v += '\\';
        v += char(c);
        break;
      default:
        if (c < 0x20) {
          v += "\\x";
          AppendHex(v, c, 2);
          hexFollows = true;
        } else if (c < 0x80) {
          v += char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < AValue.size() && AValue[i + 1].isLowSurrogate()) {
          v += AValue.sliced(i, 2).toUtf8();
          ++i;
        } else {
          v += QString(QChar(c)).toUtf8();
        }
    }
  }
  if (quote || v.startsWith(' ') || v.endsWith(' ')) {
    v.prepend('"');
    v += '"';
  }
  AOut += v;
}
}  // namespace

void ParseSettingsText(const QByteArray& AText,
                       const std::function<void(const QString& APath, const std::optional<QString>& AValue)>& ASink) {
  const QByteArray text = AText.startsWith("\xef\xbb\xbf") ? AText.mid(3) : AText;
  QString section;  // as a path without empty parts
  qsizetype pos = 0, equals = -1;
  QByteArrayView line;
  while (NextLine(text, pos, line, equals)) {
    if (line.startsWith('[')) {
      qsizetype end = line.indexOf(']');
      if (end < 0) end = line.size();
      const QByteArrayView name = line.sliced(1, end - 1).trimmed();
      if (name.compare("general", Qt::CaseInsensitive) == 0)
        section.clear();
      else if (name.compare("%general", Qt::CaseInsensitive) == 0)
        section = CleanPath(QString::fromLatin1(name.sliced(1)));
      else
        section = CleanPath(UnescapedKey(name));
      continue;
    }
    if (equals < 0) continue;
    // A line without a key ("=1") names no value. A key without escapes and
    // slashes is its own text.
    const QByteArrayView raw = line.first(equals).trimmed();
    const bool plain =
        std::none_of(raw.begin(), raw.end(), [](char c) { return c == '\\' || c == '%' || c == '/'; });
    const QString key = plain ? FromUtf8(raw) : CleanPath(UnescapedKey(raw));
    if (key.isEmpty()) continue;
    ASink(section.isEmpty() ? key : section + QLatin1Char('/') + key, UnescapedValue(line.sliced(equals + 1)));
  }
}

TSettingsValues ParseSettingsText(const QByteArray& AText) {
  TSettingsValues values;
  ParseSettingsText(AText, [&](const QString& APath, const std::optional<QString>& AValue) {
    if (AValue)
      values[APath] = *AValue;
    else
      values.erase(APath);
  });
  return values;
}

QByteArray SettingsText(const TSettingsWalk& AWalk) {
  QByteArray text;
  // The values without a section first; the values of a section follow each
  // other in the order of the paths, so that each section is met once.
  std::vector<QStringView> sections;
  AWalk(QStringView(), [&](QStringView APath, QStringView AValue) {
    const qsizetype slash = FirstSlash(APath);
    if (slash >= 0) {
      const QStringView section = APath.first(slash);
      if (sections.empty() || sections.back() != section) sections.push_back(section);
      return;
    }
    if (text.isEmpty()) text += "[General]\n";
    AppendKey(text, APath);
    text += '=';
    AppendValue(text, AValue);
    text += '\n';
  });
  // Then the sections by name.
  std::sort(sections.begin(), sections.end(),
            [](QStringView a, QStringView b) { return CompareSettingsPaths(a, b) < 0; });
  for (const QStringView section : sections) {
    if (!text.isEmpty()) text += '\n';
    QByteArray name;
    AppendKey(name, section);
    if (name.compare("general", Qt::CaseInsensitive) == 0)
      text += "[%" + name + "]\n";
    else
      text += '[' + name + "]\n";
    const QString prefix = section.toString() + QLatin1Char('/');
    AWalk(prefix, [&](QStringView APath, QStringView AValue) {
      AppendKey(text, APath.sliced(prefix.size()));
      text += '=';
      AppendValue(text, AValue);
      text += '\n';
    });
  }
  return text;
}

QByteArray SettingsText(const TSettingsValues& AValues) {
  return SettingsText([&](QStringView APrefix, const TSettingsVisitor& AVisit) {
    for (auto i = AValues.lower_bound(APrefix.toString()); i != AValues.end() && QStringView(i->first).startsWith(APrefix);
         ++i)
      AVisit(i->first, i->second);
  });
}
