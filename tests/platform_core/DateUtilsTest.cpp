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

// Dates for the user follow the interface language (German: de_DE, English:
// en_GB) whatever the system's locale is; the pickers' editing formats write
// the year in full.
TEST(InterfaceDates, EachFormatterWritesTheInterfaceLanguagesDate) {
  enum TFormatter { fDate, fDateTime, fDateLongTime, fPicker, fPickerSeconds };
  struct TCase {
    int Language;
    TFormatter Formatter;
    const char* Text;
  };
  const TCase cases[] = {
      {LanguageGerman, fDate, "15.12.26"},
      {LanguageGerman, fDateTime, "15.12.26 06:05"},
      {LanguageGerman, fDateLongTime, "15.12.26 06:05:09"},
      {LanguageGerman, fPicker, "15.12.2026 06:05"},
      {LanguageGerman, fPickerSeconds, "15.12.2026 06:05:09"},
      {LanguageEnglish, fDate, "15/12/2026"},
      {LanguageEnglish, fDateTime, "15/12/2026 06:05"},
      {LanguageEnglish, fDateLongTime, "15/12/2026 06:05:09"},
      {LanguageEnglish, fPicker, "15/12/2026 06:05"},
      {LanguageEnglish, fPickerSeconds, "15/12/2026 06:05:09"},
  };
  const TDateTime t = EncodeDateTime(2026, 12, 15, 6, 5, 9);
  const QLocale systems[] = {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
                             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)};
  const int before = Language();
  for (const QLocale& system : systems) {
    const QLocale old;
    QLocale::setDefault(system);
    for (const TCase& c : cases) {
      SetLanguage(c.Language);
      QString text;
      switch (c.Formatter) {
        case fDate: text = InterfaceDateText(t); break;
        case fDateTime: text = InterfaceDateTimeText(t); break;
        case fDateLongTime: text = InterfaceDateLongTimeText(t); break;
        case fPicker: text = OleToDateTime(t).toString(DateEditFormat(InterfaceLocale(), true)); break;
        case fPickerSeconds: text = OleToDateTime(t).toString(DateEditFormat(InterfaceLocale(), true, true)); break;
      }
      EXPECT_EQ(text.toStdString(), c.Text)
          << c.Language << " " << c.Formatter << " on " << system.name().toStdString();
    }
    QLocale::setDefault(old);
  }
  SetLanguage(before);
  // A day number that is no date has no text.
  for (TDateTime v : {TDateTime(NAN), TDateTime(1e300)}) {
    EXPECT_TRUE(InterfaceDateText(v).isEmpty());
    EXPECT_TRUE(InterfaceDateTimeText(v).isEmpty());
    EXPECT_TRUE(InterfaceDateLongTimeText(v).isEmpty());
  }
}
