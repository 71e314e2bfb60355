/*
 * Checks the message table: entries registered with RegisterStringTable are found by identifier
 * through Msg, for a given language or for the current one, and SwitchLanguage changes what Msg
 * returns and sends each existing window a LanguageChange event.
 */
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <iterator>

namespace {
const TStringEntry kTexts[] = {{990001, "Average", "Durchschnitt"}, {990002, "Größe", "Größe"}};

class TWindow : public QWindow {
public:
  // Counts the LanguageChange events this window has received.
  int Changes = 0;

protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LanguageChange) ++Changes;
    return QWindow::event(e);
  }
};
}  // namespace

TEST(StringTable, TextByIdentifierAndLanguage) {
  RegisterStringTable(kTexts, std::size(kTexts));
  EXPECT_EQ(Msg(990001, LanguageEnglish), QStringLiteral("Average"));
  EXPECT_EQ(Msg(990001, LanguageGerman), QStringLiteral("Durchschnitt"));
  EXPECT_EQ(Msg(990002, LanguageGerman), QStringLiteral("Größe"));
  // An identifier that is not in the table gives an empty text.
  EXPECT_TRUE(Msg(990003).isEmpty());
  EXPECT_EQ(Language(), LanguageGerman);
  EXPECT_EQ(Msg(990001), QStringLiteral("Durchschnitt"));
}

TEST(StringTable, LanguageSwitchReachesEveryWindow) {
  RegisterStringTable(kTexts, std::size(kTexts));
  TWindow window;
  SwitchLanguage(LanguageEnglish);
  // Lets queued events reach the window before its count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(Language(), LanguageEnglish);
  EXPECT_EQ(Msg(990001), QStringLiteral("Average"));
  EXPECT_EQ(window.Changes, 1);
  SwitchLanguage(LanguageGerman);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Changes, 2);
  EXPECT_EQ(Msg(990001), QStringLiteral("Durchschnitt"));
}
