#include "mainwindow/HintPopup.h"

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window with two pages; the hints are shown for the first one while the
// window is active.
class HintPopupTest : public testing::Test {
public:
  void SetUp() override { Build(); }
  void Build() {
    Window = std::make_unique<QMainWindow>();
    Tabs = new QTabWidget(Window.get());
    First = new QWidget;
    Second = new QWidget;
    Tabs->addTab(First, QStringLiteral("1"));
    Tabs->addTab(Second, QStringLiteral("2"));
    Window->setCentralWidget(Tabs);
    Popup = new THintPopup(Window.get());
    Window->resize(400, 300);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }
  void TearDown() override {
    Other.reset();
    Window.reset();
  }
  void ShowHints() {
    Popup->ShowLines({QStringLiteral("[Fehler] a"), QStringLiteral("[Hinweis] b")}, First);
    QCoreApplication::processEvents();
  }

  std::unique_ptr<QMainWindow> Window;
  std::unique_ptr<QWidget> Other;
  QTabWidget* Tabs = nullptr;
  QWidget* First = nullptr;
  QWidget* Second = nullptr;
  THintPopup* Popup = nullptr;
};

TEST_F(HintPopupTest, ClosesWhenItsPageOrWindowGoesAway) {
  const struct {
    const char* Name;
    std::function<void(HintPopupTest&)> Do;
  } cases[] = {
      {"another page shown", [](HintPopupTest& t) { t.Tabs->setCurrentWidget(t.Second); }},
      {"its page hidden", [](HintPopupTest& t) { t.Tabs->hide(); }},
      {"the window hidden", [](HintPopupTest& t) { t.Window->hide(); }},
      {"the window minimised", [](HintPopupTest& t) { t.Window->showMinimized(); }},
      {"another window activated",
       [](HintPopupTest& t) {
         t.Other = std::make_unique<QWidget>();
         t.Other->resize(100, 100);
         t.Other->show();
         t.Other->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(t.Other.get()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    Build();
    ShowHints();
    ASSERT_TRUE(Popup->isVisible());
    c.Do(*this);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Popup->isVisible());
    // The lines stay for the next time they are asked for.
    EXPECT_EQ(Popup->Lines().size(), 2);
  }
}

// What leaves the page and the window in front keeps the hints: a resize, a
// second list of lines, the same page chosen again.
TEST_F(HintPopupTest, StaysWhileItsPageIsShownInTheActiveWindow) {
  ShowHints();
  ASSERT_TRUE(Popup->isVisible());
  Window->resize(500, 350);
  Tabs->setCurrentWidget(First);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Popup->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), Window.get());
  ShowHints();
  EXPECT_TRUE(Popup->isVisible());
}

// Hints for a page that is not on screen are kept but not shown; shown again
// for a page on screen they follow that page.
TEST_F(HintPopupTest, HintsForAPageNotOnScreenWaitForIt) {
  Popup->ShowLines({QStringLiteral("a")}, Second);
  EXPECT_FALSE(Popup->isVisible());
  EXPECT_EQ(Popup->Lines().size(), 1);
  Tabs->setCurrentWidget(Second);
  Popup->ShowLines({QStringLiteral("a")}, Second);
  EXPECT_TRUE(Popup->isVisible());
  Tabs->setCurrentWidget(First);
  EXPECT_FALSE(Popup->isVisible());
}

}  // namespace
