#include "platform/ui/QtPrompts.h"

#include <QApplication>
#include <QMessageBox>

int TQtPrompts::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title = caption;
  switch (type) {
    case mtWarning: icon = QMessageBox::Warning; break;
    case mtError: icon = QMessageBox::Critical; break;
    case mtInformation: icon = QMessageBox::Information; break;
    case mtConfirmation: icon = QMessageBox::Question; break;
    case mtCustom: break;
  }
  if (title.isEmpty()) title = QApplication::applicationDisplayName();
  QMessageBox box(icon, title, text, QMessageBox::NoButton, FParent);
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
  if (!sb) sb = QMessageBox::Ok;
  box.setStandardButtons(sb);
  int r = box.exec();
  for (const auto& m : map)
    if (r == m.s) return m.mr;
  return mrCancel;
}
