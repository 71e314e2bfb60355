// The help's examples of depth-profile files read as the help says: the same
// three locations and three points in time in either layout, as many of each
// as the depth-profile page needs to draw a curve.
#include "import/ZorvDataLoad.h"
#include "platform/core/DateUtils.h"
#include "support/DepthProfileHelp.h"

#include <gtest/gtest.h>

namespace {

TEST(DepthProfileHelp, BothExamplesOfEachLanguageReadAlike) {
  for (const THelpLanguage& c : HelpLanguages()) {
    SCOPED_TRACE(c.Language);
    const QStringList examples = DepthProfileHelpExamples(QString::fromLatin1(c.Language));
    ASSERT_EQ(examples.size(), 2);
    const TZorvFileData rows = TZorvDataToMtx::Parse(examples[0].toUtf8(), true, c.Locale);
    const TZorvFileData columns = TZorvDataToMtx::Parse(examples[1].toUtf8(), false, c.Locale);
    EXPECT_EQ(rows.Location, (TVec{0.5, 10.5, 20.5}));
    EXPECT_EQ(columns.Location, rows.Location);
    ASSERT_EQ(rows.TimePoint.size(), 3u);
    EXPECT_EQ(OleToDateTime(rows.TimePoint[1]), QDateTime(QDate(2024, 10, 17), QTime(8, 10)));
    EXPECT_EQ(OleToDateTime(rows.TimePoint[2]), QDateTime(QDate(2024, 10, 17), QTime(8, 20)));
    EXPECT_EQ(columns.TimePoint, rows.TimePoint);
    EXPECT_EQ(rows.Temperatures, columns.Temperatures);
    EXPECT_DOUBLE_EQ(rows.Temperatures(2, 1), 12.96);
  }
  // The forms of date and time that the help names besides its examples.
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  for (const char* text : {"10/17/2024 8:00 AM", "10/17/2024 08:00:15", "2024-10-17T06:00:00Z",
                           "2024-10-17T08:00:00+02:00", "2024-10-17T08:00:15"}) {
    TDateTime d;
    ASSERT_TRUE(TryParseZorvDateTime(QString::fromLatin1(text), us, d)) << text;
    EXPECT_EQ(OleToDateTime(d).date(), QDate(2024, 10, 17)) << text;
    EXPECT_EQ(OleToDateTime(d).time().hour(), 8) << text;
  }
  TDateTime d;
  EXPECT_TRUE(TryParseZorvDateTime(u"17.10.2024 08:00:15", QLocale(QLocale::German, QLocale::Germany), d));
}

}  // namespace
