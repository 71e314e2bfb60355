#pragma once
// Number helpers shared by every subsystem: rounding as the program expects it,
// integer scaling, number text in the user's locale and its parsing.
#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline bool IsNaN(double v) { return std::isnan(v); }

// Rounds to the nearest integer, halves to even. NaN, infinity or a value out of
// the 64-bit range raise EInvalidOp.
int64_t Round(double v);
// Round for values that must fit an Integer (raises EInvalidOp otherwise).
int RoundInt(double v);
// Truncation towards zero with the same checks.
int64_t Trunc(double v);

// a*b/c with a 64-bit product, rounded to nearest with halves away from zero;
// -1 when c is 0 or the result overflows 32 bits.
int MulDiv(int a, int b, int c);

// Formats a number with a mask: '0' digit, '#' optional digit, '.' decimal point,
// ',' thousands separator, "E+"/"E-"/"e+"/"e-" scientific, quoted literals and up
// to three sections "positive;negative;zero". Rounds halves away from zero on the
// value's 15-digit decimal form. NaN gives an empty text; infinities "INF"/"-INF".
QString FormatFloat(const QString& mask, double v, const QLocale& loc = QLocale());
// The same, but a value that the mask's decimals would show with fewer than
// ADigits significant digits gets as many optional decimals ('#') more as it
// needs: a flow of 0.00166 with "0.####" reads 0.00167, not 0.0017. Masks
// with an exponent or sections are used as they are.
QString FormatFloatDigits(const QString& mask, double v, int ADigits, const QLocale& loc = QLocale());

// General text of a number with up to 15 significant digits and the locale's
// decimal separator: fixed notation when at most 15 digits precede the point and
// |v| >= 1e-5, else scientific ("1.5E-6", "1E20"). NaN gives an empty text.
QString FloatToStrG(double v, const QLocale& loc = QLocale());
// Same with a chosen number of significant digits (1..17).
QString FloatToStrG(double v, int precision, const QLocale& loc);

// Parses a number with the locale's decimal separator. Leading and trailing
// blanks are allowed; group separators, "nan", "inf" and trailing junk are not.
bool TryStrToFloat(const QString& s, double& v, const QLocale& loc = QLocale());
// The same for a text view with the decimal separator given, for parsing many
// cells without asking the locale each time.
bool TryStrToFloat(QStringView s, double& v, QChar decimalSep);
// Parsing with the decimal point, independent of the locale.
bool TryStrToFloatC(const QString& s, double& v);
// Parse or NaN.
double StrToFloatOrNaN(const QString& s, const QLocale& loc = QLocale());
// Parse or raise EConvertError ("'%s' is not a valid floating point value", in
// the interface language).
double StrToFloat(const QString& s, const QLocale& loc = QLocale());
bool TryStrToInt(const QString& s, int& v);

// What a number typed into a field holds: a finite number, nothing (blank, the
// value is missing), or a text that does not read as a number with the
// locale's decimal separator (or one too large for a double).
enum class TTypedNumber { Number, Empty, Invalid };
// Reads a typed number; AValue is the number, or NaN for an empty or invalid text.
TTypedNumber ReadTypedNumber(const QString& AText, double& AValue, const QLocale& loc = QLocale());
