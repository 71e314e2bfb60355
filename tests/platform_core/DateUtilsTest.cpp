#include "platform/core/DateUtils.h"
#include "platform/core/StringTable.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(OleDate, KnownDayNumbers) {
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 1, 12), 45323.5);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6), -1.25);  // fraction counts forward
  EXPECT_EQ(OleToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
  EXPECT_FALSE(OleToDateTime(NAN).isValid());
}

TEST(OleDate, RoundTripsToTheMillisecond) {
  QDateTime dt(QDate(2023, 10, 29), QTime(2, 30, 15, 123));  // inside the autumn DST change
  TDateTime v = DateTimeToOle(dt);
  EXPECT_EQ(OleToDateTime(v).time(), QTime(2, 30, 15, 123));
  EXPECT_EQ(OleToDateTime(v).date(), QDate(2023, 10, 29));
  // just before midnight does not roll into the next day
  TDateTime late = EncodeDateTime(2020, 5, 1, 23, 59, 59, 999);
  EXPECT_EQ(OleToDateTime(late), QDateTime(QDate(2020, 5, 1), QTime(23, 59, 59, 999)));
}

TEST(TwoDigitYear, FiftyYearWindow) {
  SetTodayYearForTests(2026);
  struct {
    int yy, year;
  } cases[] = {{26, 2026}, {75, 2075}, {76, 1976}, {99, 1999}, {0, 2000}};
  for (auto& c : cases) EXPECT_EQ(ExpandTwoDigitYear(c.yy), c.year) << c.yy;
  SetTodayYearForTests(0);
}

// A measuring time as the locale writes it: the short date and the time of day
// with its seconds, never the zone's name.
TEST(DateTimeText, ShortDateAndLongTimeWithoutTheZone) {
  struct TCase {
    QLocale Locale;
    const char* Text;
  };
  const TCase cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), "14.05.24 08:05:09"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "5/14/24 8:05:09 AM"},
      {QLocale::c(), "14 May 2024 08:05:09"},
  };
  const TDateTime t = EncodeDateTime(2024, 5, 14, 8, 5, 9);
  for (const TCase& c : cases) {
    const QString text = ShortDateLongTimeText(t, c.Locale);
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(c.Text).toStdString()) << c.Locale.name().toStdString();
    EXPECT_FALSE(text.contains(c.Locale.toString(OleToDateTime(t), QStringLiteral("t")))) << text.toStdString();
  }
}

// Dates for the user are written in the system's formats, as numbers are,
// whatever the interface language; only the C locale, which has none meant for
// people, gives way to the interface language's (German: de_DE, English:
// en_GB). The pickers' editing formats write the year in full.
TEST(InterfaceDates, EachFormatterWritesTheSystemsDate) {
  constexpr int AnyLanguage = -1;
  struct TCase {
    QLocale System;
    int Language;  // AnyLanguage: the same in both
    const char* Date;
    const char* DateTime;
    const char* DateLongTime;
    const char* Picker;
    const char* PickerSeconds;
  };
  const TCase cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), AnyLanguage, "12/15/2026", "12/15/2026 6:05 AM",
       "12/15/2026 6:05:09 AM", "12/15/2026 6:05 AM", "12/15/2026 6:05:09 AM"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), AnyLanguage, "15/12/2026", "15/12/2026 06:05",
       "15/12/2026 06:05:09", "15/12/2026 06:05", "15/12/2026 06:05:09"},
      {QLocale(QLocale::German, QLocale::Germany), AnyLanguage, "15.12.2026", "15.12.2026 06:05",
       "15.12.2026 06:05:09", "15.12.2026 06:05", "15.12.2026 06:05:09"},
      {QLocale::c(), LanguageGerman, "15.12.2026", "15.12.2026 06:05", "15.12.2026 06:05:09", "15.12.2026 06:05",
       "15.12.2026 06:05:09"},
      {QLocale::c(), LanguageEnglish, "15/12/2026", "15/12/2026 06:05", "15/12/2026 06:05:09", "15/12/2026 06:05",
       "15/12/2026 06:05:09"},
  };
  const TDateTime t = EncodeDateTime(2026, 12, 15, 6, 5, 9);
  const int before = Language();
  const QLocale old;
  for (const TCase& c : cases) {
    for (int language : {LanguageGerman, LanguageEnglish}) {
      if (c.Language != AnyLanguage && c.Language != language) continue;
      SCOPED_TRACE(c.System.name().toStdString() + (language == LanguageGerman ? " German" : " English"));
      QLocale::setDefault(c.System);
      SetLanguage(language);
      EXPECT_EQ(InterfaceDateText(t).toStdString(), c.Date);
      EXPECT_EQ(InterfaceDateText(OleToDate(t)).toStdString(), c.Date);
      EXPECT_EQ(InterfaceDateTimeText(t).toStdString(), c.DateTime);
      EXPECT_EQ(InterfaceDateLongTimeText(t).toStdString(), c.DateLongTime);
      const QLocale shown = DateLocale();
      EXPECT_EQ(shown.toString(OleToDateTime(t), DateEditFormat(shown, true)).toStdString(), c.Picker);
      EXPECT_EQ(shown.toString(OleToDateTime(t), DateEditFormat(shown, true, true)).toStdString(), c.PickerSeconds);
    }
  }
  QLocale::setDefault(old);
  SetLanguage(before);
  // A day number that is no date has no text.
  for (TDateTime v : {TDateTime(NAN), TDateTime(1e300)}) {
    EXPECT_TRUE(InterfaceDateText(v).isEmpty());
    EXPECT_TRUE(InterfaceDateTimeText(v).isEmpty());
    EXPECT_TRUE(InterfaceDateLongTimeText(v).isEmpty());
  }
}
