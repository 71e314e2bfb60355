/*
 * Maps the prompts interface onto modal QMessageBox dialogs parented to FParent. MessageDlg turns
 * its button flags into standard buttons and the clicked one back into a modal result; TaskDialog
 * adds one button per choice and returns that choice's Result.
 */
#include "platform/ui/QtPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace {
QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

QString TitleOf(const QString& caption) {
  // An empty caption falls back to the application's display name.
  return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}
}  // namespace

int TQtPrompts::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) {
  QMessageBox box(IconOf(type), TitleOf(caption), text, QMessageBox::NoButton, FParent);
  struct TMap {
    TMsgDlgBtn b;
    QMessageBox::StandardButton s;
    int mr;
  };
  const TMap map[] = {{mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
                      {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
                      {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
                      {mbIgnore, QMessageBox::Ignore, mrIgnore}};
  QMessageBox::StandardButtons sb;
  for (const auto& m : map)
    if (buttons & m.b) sb |= m.s;
  // A set holding none of the mapped flags still gets an OK button, so the box can be closed.
  if (!sb) sb = QMessageBox::Ok;
  box.setStandardButtons(sb);
  int r = box.exec();
  for (const auto& m : map)
    if (r == m.s) return m.mr;
  // Any result outside the table becomes mrCancel.
  return mrCancel;
}

int TQtPrompts::TaskDialog(const QString& caption, const QString& instruction, const QString& content,
                           TMsgDlgType type, const std::vector<TTaskChoice>& choices, int defaultResult) {
  QMessageBox box(IconOf(type), TitleOf(caption), instruction, QMessageBox::NoButton, FParent);
  box.setInformativeText(content);
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (const TTaskChoice& c : choices) {
    QPushButton* b = box.addButton(c.Text, QMessageBox::AcceptRole);
    buttons.emplace_back(b, c.Result);
    // A matching choice becomes both default and escape button; with several matches the last one
    // wins.
    if (c.Result == defaultResult) {
      box.setDefaultButton(b);
      box.setEscapeButton(b);
    }
  }
  box.exec();
  for (const auto& [b, result] : buttons)
    if (box.clickedButton() == b) return result;
  // When no choice button was clicked, defaultResult comes back.
  return defaultResult;
}
