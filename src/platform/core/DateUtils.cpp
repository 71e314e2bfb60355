/*
 * Maps between Qt dates and OLE day numbers (days since 1899-12-30), resolves two-digit years
 * against an overridable current year, and builds locale-dependent display formats. The
 * conversions share the epoch's Julian day. The text functions decode with OleToDateTime and
 * format through DateLocale and DateEditFormat.
 */
#include "platform/core/DateUtils.h"

#include "platform/core/StringTable.h"

#include <atomic>
#include <cmath>

namespace {
// Julian day of day number 0; each conversion subtracts or adds it.
const qint64 OleEpochJulian = QDate(1899, 12, 30).toJulianDay();
// Zero means no override, so TodayYear reads the clock; the atomic lets tests set it while other
// threads read.
std::atomic<int> gTodayYear{0};
}  // namespace

TDateTime DateToOle(const QDate& d) { return double(d.toJulianDay() - OleEpochJulian); }

TDateTime DateTimeToOle(const QDateTime& dt) {
  QDateTime local = dt.toLocalTime();
  double days = double(local.date().toJulianDay() - OleEpochJulian);
  double frac = local.time().msecsSinceStartOfDay() / MSecsPerDay;
  // Before the epoch, the time of day is subtracted. Example: 1899-12-29 12:00 has days −1 and
  // fraction 0.5, giving −1.5.
  return days >= 0 ? days + frac : days - frac;
}

TDateTime EncodeDateTime(int y, int m, int d, int hh, int mm, int ss, int ms) {
  QDate date(y, m, d);
  double days = double(date.toJulianDay() - OleEpochJulian);
  double frac = (((hh * 60.0 + mm) * 60.0 + ss) * 1000.0 + ms) / MSecsPerDay;
  return days >= 0 ? days + frac : days - frac;
}

QDate OleToDate(TDateTime v) {
  // NaN, infinities and magnitudes above 3.0e6 days give an invalid date instead of an overflowing
  // day count.
  if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return QDate();
  // trunc rounds toward zero, so −1.5 yields day −1, 1899-12-29, matching the encoding above.
  return QDate::fromJulianDay(OleEpochJulian + qint64(std::trunc(v)));
}

QTime OleToTime(TDateTime v) {
  if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return QTime();
  double frac = std::fabs(v - std::trunc(v));
  qint64 ms = qint64(std::llround(frac * MSecsPerDay));
  // A fraction that rounds to a full day is clamped to 23:59:59.999 here, whereas OleToDateTime
  // carries it into the next day.
  if (ms >= qint64(MSecsPerDay)) ms = qint64(MSecsPerDay) - 1;
  return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime OleToDateTime(TDateTime v) {
  if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return QDateTime();
  double whole = std::trunc(v);
  qint64 ms = std::llround(std::fabs(v - whole) * MSecsPerDay);
  QDate d = QDate::fromJulianDay(OleEpochJulian + qint64(whole));
  if (ms >= qint64(MSecsPerDay)) {  // rounding reached the next day
    // The date moves away from zero, the way the whole day was truncated: forward for positive
    // values, backward for negative.
    d = d.addDays(v >= 0 ? 1 : -1);
    ms = 0;
  }
  return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime NowOle() { return DateTimeToOle(QDateTime::currentDateTime()); }

void SetTodayYearForTests(int year) { gTodayYear = year; }

int TodayYear() {
  int y = gTodayYear.load();
  return y != 0 ? y : QDate::currentDate().year();
}

int ExpandTwoDigitYear(int yy) {
  // Values outside 0..99 are taken as full years and returned unchanged.
  if (yy < 0 || yy > 99) return yy;
  // Example: in 2026 the threshold is 1976, so 80 becomes 1980 and 50 becomes 1950, which is below
  // 1976 and turns into 2050.
  int threshold = TodayYear() - 50;
  int year = yy + (threshold / 100) * 100;
  if (year < threshold) year += 100;
  return year;
}

namespace {
// The long time format without the zone's name ("HH:mm:ss t" → "HH:mm:ss").
QString LongTimeFormat(const QLocale& ALocale) {
  // Removes every 't' character in the format, then trims the space left behind.
  return ALocale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
}
}  // namespace

QString ShortDateLongTimeText(TDateTime ADate, const QLocale& ALocale) {
  const QDateTime dt = OleToDateTime(ADate);
  return ALocale.toString(dt.date(), QLocale::ShortFormat) + u' ' +
         ALocale.toString(dt.time(), LongTimeFormat(ALocale));
}

QLocale InterfaceLocale(int ALanguage) {
  return ALanguage == LanguageEnglish ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                      : QLocale(QLocale::German, QLocale::Germany);
}

QLocale InterfaceLocale() { return InterfaceLocale(Language()); }

QLocale DateLocale() {
  const QLocale system;
  // Only the C locale is replaced; any other system locale is used as it is, whatever the
  // interface language.
  return system.language() == QLocale::C ? InterfaceLocale() : system;
}

// Dates shown to the user carry the whole year, as the date fields do: the
// system's short format with "yy" widened (12/15/2026, 15.12.2026).
QString InterfaceDateText(const QDate& ADate) {
  const QLocale locale = DateLocale();
  return ADate.isValid() ? locale.toString(ADate, DateEditFormat(locale, false, false)) : QString();
}

QString InterfaceDateText(TDateTime ADay) { return InterfaceDateText(OleToDate(ADay)); }

QString InterfaceDateTimeText(TDateTime ADay) {
  const QDateTime dt = OleToDateTime(ADay);
  const QLocale locale = DateLocale();
  return dt.isValid() ? locale.toString(dt, DateEditFormat(locale, true, false)) : QString();
}

QString InterfaceDateLongTimeText(TDateTime ADay) {
  const QDateTime dt = OleToDateTime(ADay);
  const QLocale locale = DateLocale();
  return dt.isValid() ? locale.toString(dt, DateEditFormat(locale, true, true)) : QString();
}

QString DateEditFormat(const QLocale& ALocale, bool AWithTime, bool ASeconds) {
  QString f = ALocale.dateFormat(QLocale::ShortFormat);
  // Widens every "yy", e.g. "dd.MM.yy" becomes "dd.MM.yyyy"; formats that already contain "yyyy"
  // are left alone so they do not become eight y's.
  if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  if (AWithTime)
    f += u' ' + (ASeconds ? LongTimeFormat(ALocale) : ALocale.timeFormat(QLocale::ShortFormat));
  return f;
}
