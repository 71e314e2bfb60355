#include "mainwindow/HintPopup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

THintPopup::THintPopup(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setFrameShape(QFrame::Box);
  // Like a tool tip it never takes the keyboard: the main window stays active
  // and its short cuts keep working while hints are shown.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  FText = new QLabel(this);
  FText->setTextFormat(Qt::PlainText);
  FText->setWordWrap(true);
  FText->setFocusPolicy(Qt::NoFocus);
  FText->setTextInteractionFlags(Qt::NoTextInteraction);
  FText->setMaximumWidth(420);
  layout->addWidget(FText);
}

void THintPopup::ShowLines(const QStringList& ALines) {
  FLines = ALines;
  if (ALines.isEmpty()) {
    hide();
    return;
  }
  FText->setText(ALines.join(QLatin1Char('\n')));
  adjustSize();
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    move(area.right() - width() - 8, area.bottom() - height() - 8);
  }
  show();
}

void THintPopup::mousePressEvent(QMouseEvent*) { hide(); }
