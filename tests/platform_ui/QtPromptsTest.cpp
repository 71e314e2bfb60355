// Message boxes on screen, answered with keys and clicks from a timer while
// they run modally.
#include "platform/ui/QtPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the message box as soon as it is shown.
void WhenShown(std::function<void(QMessageBox*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(box);
    }
  });
  timer->start(10);
}

QPushButton* ButtonWithText(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

const std::vector<TTaskChoice> kChoices = {{QStringLiteral("Ja, riskant (nicht empfohlen)"), 100},
                                            {QStringLiteral("Nein, sicher (empfohlen)"), 101}};

int Ask(TQtPrompts& prompts) {
  return prompts.TaskDialog(QStringLiteral("Quenlark DWQ"), QStringLiteral("Wechseln?"), QStringLiteral("Dauert lange."),
                            mtConfirmation, kChoices, 101);
}

}  // namespace

// Enter, Escape and the window's close give the default answer; a click on an
// answer gives that answer.
TEST(QtPrompts, TaskDialogDefaultsToItsSafeAnswer) {
  TQtPrompts prompts;
  const struct {
    const char* Name;
    std::function<void(QMessageBox*)> Act;
    int Want;
  } cases[] = {
      {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, 101},
      {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, 101},
      {"close", [](QMessageBox* b) { b->close(); }, 101},
      {"click on the other answer", [](QMessageBox* b) { ButtonWithText(b, kChoices[0].Text)->click(); }, 100},
      {"click on the default", [](QMessageBox* b) { ButtonWithText(b, kChoices[1].Text)->click(); }, 101},
  };
  for (const auto& c : cases) {
    QString title, text, info;
    QPushButton* def = nullptr;
    WhenShown([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      info = box->informativeText();
      def = box->defaultButton();
      EXPECT_EQ(def, ButtonWithText(box, kChoices[1].Text));
      c.Act(box);
    });
    EXPECT_EQ(Ask(prompts), c.Want) << c.Name;
    EXPECT_EQ(title, "Quenlark DWQ");
    EXPECT_EQ(text, "Wechseln?");
    EXPECT_EQ(info, "Dauert lange.");
  }
}

// Without a screen the default answer is taken and the question recorded.
TEST(QtPrompts, RecordingPromptsTakeTheTaskDialogsDefault) {
  TRecordingPrompts rec;
  EXPECT_EQ(rec.TaskDialog(QString(), QStringLiteral("Wechseln?"), QStringLiteral("Dauert lange."), mtConfirmation,
                           kChoices, 101),
            101);
  ASSERT_EQ(rec.Entries.size(), 1u);
  EXPECT_EQ(rec.Entries[0].Text, "Wechseln?\n\nDauert lange.");
  EXPECT_EQ(rec.Entries[0].Choices, (QStringList{kChoices[1].Text, kChoices[0].Text}));
  rec.Answer = 100;
  EXPECT_EQ(rec.TaskDialog(QString(), QString(), QString(), mtConfirmation, kChoices, 101), 100);
}
