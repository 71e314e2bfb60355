#pragma once
// Answers the depth-profile preview window when it comes up modally.
#include "dialogs/ZorvPreviewData.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QTableView>
#include <QTimer>

// Answers the preview when it comes up: ticks or unticks its box and presses
// one of its buttons.
class TPreviewAnswer {
public:
  TPreviewAnswer(QCommandLinkButton* TFormDataPreview::*Button, bool ReplaceT0) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this, Button, ReplaceT0] {
      auto* dlg = dynamic_cast<TFormDataPreview*>(QApplication::activeModalWidget());
      if (!dlg) return;
      FTimer.stop();
      Shown = true;
      Rows = dlg->GridPreview->model()->rowCount();
      dlg->CBoxReplaceT0->setChecked(ReplaceT0);
      (dlg->*Button)->click();
    });
    FTimer.start();
  }
  bool Shown = false;
  int Rows = 0;

private:
  QTimer FTimer;
};
