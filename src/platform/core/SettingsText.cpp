#include "platform/core/SettingsText.h"

#include <QStringDecoder>
#include <QStringList>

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

void AppendKey(QByteArray& AOut, const QString& AKey) {
  for (const QChar qc : AKey) {
    const char16_t c = qc.unicode();
    if (c == '/') {
      AOut += '\\';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.') {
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

void AppendValue(QByteArray& AOut, QString AValue) {
  if (AValue.contains(QChar(0)))
    AValue = QStringLiteral("@String(%1)").arg(AValue);
  else if (AValue.startsWith(QLatin1Char('@')))
    AValue.prepend(QLatin1Char('@'));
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

TSettingsValues ParseSettingsText(const QByteArray& AText) {
  TSettingsValues values;
  const QByteArray text = AText.startsWith("\xef\xbb\xbf") ? AText.mid(3) : AText;
  QString section;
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
        section = QString::fromLatin1(name.sliced(1));
      else
        section = UnescapedKey(name);
      continue;
    }
    if (equals < 0) continue;
    // A line without a key ("=1") names no value.
    const QString key = CleanPath(UnescapedKey(line.first(equals).trimmed()));
    if (key.isEmpty()) continue;
    const QString path = CleanPath(section + QLatin1Char('/') + key);
    const std::optional<QString> value = UnescapedValue(line.sliced(equals + 1));
    if (value)
      values[path] = *value;
    else
      values.erase(path);
  }
  return values;
}

QByteArray SettingsText(const TSettingsValues& AValues) {
  // The values without a section first, then the sections by name.
  std::map<QString, std::vector<std::pair<QString, const QString*>>> sections;
  for (const auto& [path, value] : AValues) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
      sections[QString()].emplace_back(path, &value);
    else
      sections[path.left(slash)].emplace_back(path.mid(slash + 1), &value);
  }
  QByteArray text;
  for (const auto& [section, values] : sections) {
    if (!text.isEmpty()) text += '\n';
    QByteArray name;
    AppendKey(name, section);
    if (section.isEmpty())
      text += "[General]\n";
    else if (name.compare("general", Qt::CaseInsensitive) == 0)
      text += "[%" + name + "]\n";
    else
      text += '[' + name + "]\n";
    for (const auto& [key, value] : values) {
      AppendKey(text, key);
      text += '=';
      AppendValue(text, *value);
      text += '\n';
    }
  }
  return text;
}
