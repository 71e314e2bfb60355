/*
 * Checks the status line list: Add keeps one line per text whatever its letter case, keeps the
 * lines sorted by the current locale and returns a line's sorted index. OnChange fires only when
 * the list really changes, and reading an index past the end throws.
 */
#include "model/StatusList.h"
#include "platform/core/Errors.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

TEST(StatusList, KeepsOneLinePerTextInAnyLetterCase) {
  TStatus s;
  int changes = 0;
  s.OnChange = [&] { ++changes; };
  EXPECT_EQ(s.Add(QStringLiteral("[Fehler] Die Sondenlänge ist nicht angegeben")), 0);
  EXPECT_EQ(s.Add(QStringLiteral("[Fehler] Die Sondenlänge ist nicht angegeben")), 0);
  // This differs only in letter case, so Add returns the index of the stored line and the first
  // spelling is kept.
  EXPECT_EQ(s.Add(QStringLiteral("[FEHLER] die sondenLÄNGE ist nicht angegeben")), 0);
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Strings(0), QStringLiteral("[Fehler] Die Sondenlänge ist nicht angegeben"));
  EXPECT_EQ(changes, 1);  // duplicates change nothing
  // A line that differs in more than its letter case is a line of its own.
  s.Add(QStringLiteral("[Fehler] Die Sondenlange ist nicht angegeben"));
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(changes, 2);
}

TEST(StatusList, LinesComeOutSortedNotInOrderOfAdding) {
  // Sorting follows this locale: Ä sorts next to a, capitals and lowercase mix, and bracketed
  // lines come first.
  TLocaleGuard g(GermanLocale());
  TStatus s;
  for (const char* line : {"[Warnung] - Doppelte Messwertangaben", "zeile", "[Fehler] b", "Ärger", "apfel", "Birne"})
    s.Add(QString::fromUtf8(line));
  EXPECT_EQ(s.Lines(), QStringList({"[Fehler] b", "[Warnung] - Doppelte Messwertangaben", "apfel", "Ärger", "Birne",
                                    "zeile"}));
  // BIRNE matches Birne at sorted index 4, so Add returns that index and adds nothing.
  EXPECT_EQ(s.Add(QStringLiteral("BIRNE")), 4);
}

TEST(StatusList, ClearFiresOnlyWhenSomethingIsRemoved) {
  TStatus s;
  int changes = 0;
  s.OnChange = [&] { ++changes; };
  s.Clear();
  EXPECT_EQ(changes, 0);
  s.Add(QStringLiteral("a"));
  s.Clear();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(s.Count(), 0);
  // After Clear, index 0 is out of range, so Strings throws instead of giving an empty text.
  EXPECT_THROW(s.Strings(0), EInvalidArgument);
}
