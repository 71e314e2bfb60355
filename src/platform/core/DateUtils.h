#pragma once
// Date-time helpers: OLE day numbers (days since 1899-12-30, fraction = time of
// day, local time) and the two-digit year window.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

using TDateTime = double;

// Day number of a local date and time, rounded to whole milliseconds.
TDateTime DateTimeToOle(const QDateTime& dt);
TDateTime DateToOle(const QDate& d);
TDateTime EncodeDateTime(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0);
// Local date and time of a day number (NaN or out of range gives an invalid QDateTime).
QDateTime OleToDateTime(TDateTime v);
// Whole days and the time of day of a day number (negative numbers: the fraction
// counts forward from the day's start as in the platform's convention).
QDate OleToDate(TDateTime v);
QTime OleToTime(TDateTime v);
TDateTime NowOle();
// A day number as ALocale writes it: the short date and the time of day with
// its seconds (the long time without the zone's name).
QString ShortDateLongTimeText(TDateTime ADate, const QLocale& ALocale);

// The locale of the interface language (German: de_DE, English: en_GB), for
// the names of months and days a calendar shows.
QLocale InterfaceLocale();
QLocale InterfaceLocale(int ALanguage);
// The locale whose formats dates and times are shown in: the system's, as for
// numbers (QLocale()), whatever the interface language. The C locale has no
// formats meant for people; the interface language's locale stands in for it.
// Files keep their own fixed formats.
QLocale DateLocale();
// The texts of a date for the user, in the formats of DateLocale with the year
// in four digits, as the date fields show it; a day number that is no date
// gives an empty text.
QString InterfaceDateText(const QDate& ADate);                   // short date
QString InterfaceDateText(TDateTime ADay);                       // short date
QString InterfaceDateTimeText(TDateTime ADay);                   // short date, short time
QString InterfaceDateLongTimeText(TDateTime ADay);               // short date, time with seconds
// The editing format of a date picker in ALocale: its short date with the year
// in four digits (a two-digit year cannot be typed unambiguously), followed by
// its short time or, with ASeconds, the time with seconds, when AWithTime.
QString DateEditFormat(const QLocale& ALocale, bool AWithTime, bool ASeconds = false);

// Current year used by the two-digit year window; injectable for tests
// (0 restores the real clock).
void SetTodayYearForTests(int year);
int TodayYear();
// The century window is 50 years: a two-digit year yy becomes the year of the
// form 19yy/20yy/... that is not earlier than (this year - 50).
int ExpandTwoDigitYear(int yy);

// Seconds of a day (86400) and milliseconds per day.
inline constexpr double SecsPerDay = 86400.0;
inline constexpr double MSecsPerDay = 86400000.0;
