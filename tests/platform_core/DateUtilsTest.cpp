#include "platform/core/DateUtils.h"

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
