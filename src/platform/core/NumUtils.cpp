#include "platform/core/NumUtils.h"

#include "platform/core/CoreStrings.h"
#include "platform/core/Errors.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

int64_t Round(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) throw EInvalidOp("Invalid floating point operation");
  return static_cast<int64_t>(std::nearbyint(v));  // default rounding mode: halves to even
}

int RoundInt(double v) {
  int64_t r = Round(v);
  if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
    throw EInvalidOp("Invalid floating point operation");
  return static_cast<int>(r);
}

int64_t Trunc(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) throw EInvalidOp("Invalid floating point operation");
  return static_cast<int64_t>(std::trunc(v));
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = p / c;
  int64_t r = p % c;
  // Round half away from zero: compare twice the remainder with the divisor.
  if (r != 0) {
    uint64_t r2 = static_cast<uint64_t>(r < 0 ? -r : r) * 2;
    uint64_t ac = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    if (r2 >= ac) q += ((p < 0) != (c < 0)) ? -1 : 1;
  }
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

namespace {

// Decimal digits of |v| with 15 significant digits: v = 0.d1d2...d15 * 10^exp10.
struct TDecimal {
  char digits[18] = {};  // '0'..'9', up to 17 significant digits
  int ndigits = 0;       // significant digits after stripping trailing zeros
  int exp10 = 0;         // position of the decimal point relative to digits[0]
  bool negative = false;
  bool zero = true;
};

TDecimal ToDecimal(double v, int precision = 15) {
  TDecimal d;
  d.negative = std::signbit(v) && v != 0;
  double a = std::fabs(v);
  if (a == 0 || !std::isfinite(a)) return d;
  // Exactly rounded like "%.*e", without the locale and allocation of printf:
  // the number formatting of large tables spends most of its time here.
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision - 1);
  // buf: d.dddddddddddddde[+-]xx
  const char* e = std::find(buf, r.ptr, 'e');
  int ex = 0;
  if (e + 1 < r.ptr) std::from_chars(e + 1 + (e[1] == '+'), r.ptr, ex);
  int n = 0;
  for (const char* p = buf; p < e && n < 18; ++p)
    if (*p != '.') d.digits[n++] = *p;
  while (n > 0 && d.digits[n - 1] == '0') --n;
  d.ndigits = n;
  d.exp10 = ex + 1;
  d.zero = n == 0;
  return d;
}

// Digit string of |value| rounded (halves away from zero, on the 15-digit form)
// to `decimals` places after the point; returns integer-part digits and fraction digits.
void RoundFixed(const TDecimal& d, int decimals, std::string& intPart, std::string& fracPart) {
  intPart.clear();
  fracPart.clear();
  if (d.zero) {
    intPart.assign(1, '0');
    fracPart.assign(decimals, '0');
    return;
  }
  // Full digit sequence with the point after position exp10.
  int keep = d.exp10 + decimals;  // number of digits kept from digits[0]
  std::string all;
  if (keep < 0) {
    intPart.assign(1, '0');
    fracPart.assign(decimals, '0');
    return;
  }
  for (int i = 0; i < keep; ++i) all.push_back(i < d.ndigits ? d.digits[i] : '0');
  bool roundUp = keep < d.ndigits && d.digits[keep] >= '5';
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[i] == '9') {
      all[i] = '0';
      --i;
    }
    if (i >= 0)
      all[i]++;
    else {
      all.insert(all.begin(), '1');
      ++keep;
    }
  }
  int intDigits = static_cast<int>(all.size()) - decimals;
  if (intDigits <= 0) {
    intPart.assign(1, '0');
    fracPart.assign(-intDigits, '0');
    fracPart.append(all);
  } else {
    intPart = all.substr(0, intDigits);
    fracPart = all.substr(intDigits);
  }
  size_t nz = intPart.find_first_not_of('0');
  if (nz == std::string::npos)
    intPart.assign(1, '0');
  else
    intPart.erase(0, nz);
}

struct TSection {
  QString text;
};

QStringList SplitSections(const QString& mask) {
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      cur += c;
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      cur += c;
      continue;
    }
    if (c == ';') {
      out << cur;
      cur.clear();
      continue;
    }
    cur += c;
  }
  out << cur;
  return out;
}

QString FormatSection(const QString& sec, double a, bool withMinus, const QLocale& loc) {
  // Analyse the section: placeholders before and after the point, thousands, exponent.
  int intZeros = 0, intHashes = 0, fracZeros = 0, fracHashes = 0;
  bool seenPoint = false, thousands = false;
  bool sci = false;
  bool sciPlus = false;
  int expDigits = 0;
  int epos = -1;  // position of the exponent letter, whose case the text keeps
  QChar quote;
  int n = sec.size();
  for (int i = 0; i < n; ++i) {
    QChar c = sec[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (sci) continue;
    if (c == '0' || c == '#') {
      if (!seenPoint) {
        if (c == '0') ++intZeros;
        else ++intHashes;
      } else {
        if (c == '0') ++fracZeros;
        else ++fracHashes;
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (c == ',') {
      thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < n && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      sci = true;
      epos = i;
      sciPlus = sec[i + 1] == '+';
      int j = i + 2;
      while (j < n && sec[j] == '0' && expDigits < 4) {
        ++expDigits;
        ++j;
      }
    }
  }
  const QString dec = loc.decimalPoint();

  std::string intPart, fracPart;
  int exponent = 0;
  TDecimal d = ToDecimal(a);
  if (sci) {
    int intPlaces = std::max(1, intZeros + intHashes);
    if (!d.zero) {
      exponent = d.exp10 - intPlaces;
      TDecimal shifted = d;
      shifted.exp10 = intPlaces;
      RoundFixed(shifted, fracZeros + fracHashes, intPart, fracPart);
      if (static_cast<int>(intPart.size()) > intPlaces) {
        // Rounding carried into a new digit (9.99 -> 10.0): the digits are 1 and zeros.
        intPart.assign(intPlaces, '0');
        intPart[0] = '1';
        ++exponent;
      }
    } else {
      RoundFixed(d, fracZeros + fracHashes, intPart, fracPart);
    }
  } else {
    RoundFixed(d, fracZeros + fracHashes, intPart, fracPart);
  }
  // Optional fraction digits: drop trailing zeros beyond the required ones.
  while (static_cast<int>(fracPart.size()) > fracZeros && !fracPart.empty() && fracPart.back() == '0')
    fracPart.pop_back();
  // Integer digits: at least intZeros (a lone '#' before the point shows no 0).
  if (intPart == "0" && intZeros == 0) intPart.clear();
  while (static_cast<int>(intPart.size()) < intZeros) intPart.insert(intPart.begin(), '0');
  bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                 fracPart.find_first_not_of('0') == std::string::npos;

  QString number;
  if (thousands && !sci) {
    // The group separator is asked for only when the mask groups: each locale
    // query costs as much as formatting the number.
    const QString grp = loc.groupSeparator();
    QString ip = QString::fromStdString(intPart);
    for (int i = ip.size() - 3; i > 0; i -= 3) ip.insert(i, grp);
    number = ip;
  } else {
    number = QString::fromStdString(intPart);
  }
  if (!fracPart.empty()) number += dec + QString::fromStdString(fracPart);
  if (sci) {
    QString e = QString::number(std::abs(exponent));
    while (e.size() < expDigits) e.prepend('0');
    QString sign = exponent < 0 ? "-" : (sciPlus ? "+" : "");
    number += QString(sec[epos]) + sign + e;
  }
  bool negativeShown = withMinus && !allZero;

  // Assemble: literals before the first placeholder, the number, literals after.
  QString prefix, suffix;
  bool numberPlaced = false;
  QChar q;
  bool inNumber = false;
  for (int i = 0; i < n; ++i) {
    QChar c = sec[i];
    if (!q.isNull()) {
      if (c == q) {
        q = QChar();
        continue;
      }
      (numberPlaced ? suffix : prefix) += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      q = c;
      continue;
    }
    bool isNumChar = c == '0' || c == '#' || c == '.' || c == ',';
    if (isNumChar) {
      inNumber = true;
      continue;
    }
    if ((c == 'E' || c == 'e') && i + 1 < n && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      i += 1;
      while (i + 1 < n && sec[i + 1] == '0') ++i;
      continue;
    }
    if (inNumber) numberPlaced = true;
    (numberPlaced ? suffix : prefix) += c;
  }
  return prefix + (negativeShown ? "-" : "") + number + suffix;
}

}  // namespace

QString FormatFloat(const QString& mask, double v, const QLocale& loc) {
  if (std::isnan(v)) return QString();
  if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (mask.isEmpty()) return FloatToStrG(v, loc);
  QStringList secs = SplitSections(mask);
  double a = std::fabs(v);
  if (secs.size() == 1) return FormatSection(secs[0], a, v < 0, loc);
  // Sections: positive;negative[;zero]; an empty section falls back to the first.
  bool isZero = ToDecimal(a).zero;
  if (isZero && secs.size() >= 3 && !secs[2].isEmpty()) return FormatSection(secs[2], a, false, loc);
  if (v < 0 && !secs[1].isEmpty()) return FormatSection(secs[1], a, false, loc);
  return FormatSection(secs[0], a, v < 0, loc);
}

QString FloatToStrG(double v, const QLocale& loc) { return FloatToStrG(v, 15, loc); }

QString FloatToStrG(double v, int precision, const QLocale& loc) {
  if (std::isnan(v)) return QString();
  if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  precision = std::clamp(precision, 1, 17);
  TDecimal d = ToDecimal(v, precision);
  if (d.zero) return QStringLiteral("0");
  const QString dec = loc.decimalPoint();
  QString out = d.negative ? "-" : "";
  std::string digits(d.digits, d.ndigits);
  if (d.exp10 <= precision && std::fabs(v) >= 1e-5) {
    if (d.exp10 <= 0) {
      out += "0" + dec + QString(-d.exp10, '0') + QString::fromStdString(digits);
    } else if (d.exp10 >= d.ndigits) {
      out += QString::fromStdString(digits) + QString(d.exp10 - d.ndigits, '0');
    } else {
      out += QString::fromStdString(digits.substr(0, d.exp10)) + dec +
             QString::fromStdString(digits.substr(d.exp10));
    }
    return out;
  }
  out += QChar(digits[0]);
  if (d.ndigits > 1) out += dec + QString::fromStdString(digits.substr(1));
  out += "E" + QString::number(d.exp10 - 1);
  return out;
}

namespace {
// The C text of a number, built where it is read: on the stack for the
// numbers files hold, on the heap only for texts longer than any of them.
class TNumberText {
public:
  explicit TNumberText(qsizetype n) {
    if (n > qsizetype(sizeof(FLocal))) {
      FHeap.resize(static_cast<size_t>(n));
      FData = FHeap.data();
    }
  }
  TNumberText(const TNumberText&) = delete;
  TNumberText& operator=(const TNumberText&) = delete;
  void push_back(char c) { FData[FSize++] = c; }
  const char* begin() const { return FData; }
  const char* end() const { return FData + FSize; }
  bool NegativeExponent() const {
    const char* e = std::find(begin(), end(), 'e');
    return e != end() && e + 1 != end() && e[1] == '-';
  }

private:
  char FLocal[64];
  std::string FHeap;
  char* FData = FLocal;
  size_t FSize = 0;
};

bool ParseNumber(QStringView s, QChar decimalSep, double& v) {
  const QStringView t = s.trimmed();
  if (t.isEmpty()) return false;
  // Every character read adds at most one.
  TNumberText buf(t.size());
  int i = 0, n = t.size();
  if (t[i] == '+' || t[i] == '-') {
    if (t[i] == '-') buf.push_back('-');
    ++i;
  }
  int mantDigits = 0;
  bool point = false;
  for (; i < n; ++i) {
    QChar c = t[i];
    if (c >= '0' && c <= '9') {
      buf.push_back(char(c.unicode()));
      ++mantDigits;
    } else if (c == decimalSep && !point) {
      buf.push_back('.');
      point = true;
    } else
      break;
  }
  if (mantDigits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    buf.push_back('e');
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) buf.push_back(char(t[i++].unicode()));
    int expDigits = 0;
    for (; i < n && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits) buf.push_back(char(t[i].unicode()));
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  double out = 0;
  auto res = std::from_chars(buf.begin(), buf.end(), out);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is not a number; underflow reads as zero.
    if (!buf.NegativeExponent()) return false;
    out = 0;
  } else if (res.ec != std::errc() || res.ptr != buf.end()) {
    return false;
  }
  if (!std::isfinite(out)) return false;
  v = out;
  return true;
}
}  // namespace

bool TryStrToFloat(const QString& s, double& v, const QLocale& loc) {
  QString dp = loc.decimalPoint();
  return ParseNumber(s, dp.isEmpty() ? QChar('.') : dp[0], v);
}

bool TryStrToFloatC(const QString& s, double& v) { return ParseNumber(s, QChar('.'), v); }
bool TryStrToFloat(QStringView s, double& v, QChar decimalSep) { return ParseNumber(s, decimalSep, v); }

double StrToFloatOrNaN(const QString& s, const QLocale& loc) {
  double v;
  return TryStrToFloat(s, v, loc) ? v : NaN;
}

double StrToFloat(const QString& s, const QLocale& loc) {
  double v;
  if (!TryStrToFloat(s, v, loc))
    throw EConvertError(InvalidFloatMessage(s));
  return v;
}

TTypedNumber ReadTypedNumber(const QString& AText, double& AValue, const QLocale& loc) {
  AValue = NaN;
  if (AText.trimmed().isEmpty()) return TTypedNumber::Empty;
  double v;
  if (!TryStrToFloat(AText, v, loc) || !std::isfinite(v)) return TTypedNumber::Invalid;
  AValue = v;
  return TTypedNumber::Number;
}

bool TryStrToInt(const QString& s, int& v) {
  bool ok = false;
  int r = s.trimmed().toInt(&ok, 10);
  if (ok) v = r;
  return ok;
}

QString FormatFloatDigits(const QString& mask, double v, int ADigits, const QLocale& loc) {
  if (!std::isfinite(v) || v == 0 || ADigits <= 0 || mask.contains(QLatin1Char('E'), Qt::CaseInsensitive) ||
      mask.contains(QLatin1Char(';')) || mask.contains(QLatin1Char('\'')) || mask.contains(QLatin1Char('"')))
    return FormatFloat(mask, v, loc);
  // Decimals that show ADigits significant digits of v; a value beyond the
  // general format's 15 digits needs no more than those.
  const int needed = std::min(ADigits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(v)))), 15);
  const qsizetype point = mask.indexOf(QLatin1Char('.'));
  int have = 0;
  if (point >= 0)
    for (qsizetype i = point + 1; i < mask.size() && (mask[i] == QLatin1Char('0') || mask[i] == QLatin1Char('#')); ++i)
      ++have;
  if (needed <= have) return FormatFloat(mask, v, loc);
  QString wider = mask;
  const qsizetype insertAt = point >= 0 ? point + 1 + have : mask.size();
  wider.insert(insertAt, (point >= 0 ? QString() : QStringLiteral(".")) + QString(needed - have, QLatin1Char('#')));
  return FormatFloat(wider, v, loc);
}
