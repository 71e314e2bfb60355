#include "mainwindow/HintPopup.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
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

void THintPopup::Watch(QWidget* AOwner) {
  QWidget* window = AOwner ? AOwner->window() : nullptr;
  if (FOwner == AOwner && FOwnerWindow == window) return;
  if (FOwner) FOwner->removeEventFilter(this);
  if (FOwnerWindow) FOwnerWindow->removeEventFilter(this);
  FOwner = AOwner;
  FOwnerWindow = window;
  if (FOwner) FOwner->installEventFilter(this);
  if (FOwnerWindow && FOwnerWindow != FOwner) FOwnerWindow->installEventFilter(this);
}

bool THintPopup::eventFilter(QObject* watched, QEvent* e) {
  if (isVisible()) {
    bool close = false;
    if (watched == FOwner && e->type() == QEvent::Hide) close = true;
    if (watched == FOwnerWindow) {
      switch (e->type()) {
        case QEvent::Hide:
        case QEvent::WindowDeactivate: close = true; break;
        case QEvent::WindowStateChange: close = FOwnerWindow->isMinimized(); break;
        default: break;
      }
    }
    if (close) hide();
  }
  return QFrame::eventFilter(watched, e);
}

void THintPopup::ShowLines(const QStringList& ALines, QWidget* AOwner) {
  FLines = ALines;
  if (ALines.isEmpty()) {
    hide();
    return;
  }
  QWidget* owner = AOwner ? AOwner : parentWidget();
  Watch(owner);
  // Nothing to speak about: a page or window that is not on screen gets no hints.
  if (owner && !owner->isVisible()) {
    hide();
    return;
  }
  FText->setText(ALines.join(QLatin1Char('\n')));
  adjustSize();
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    int bottom = area.bottom();
    // At the bottom right of the screen, but above the window's status bar
    // when the window reaches down there: the hints never hide the panel
    // that says they are there.
    auto* main = parentWidget() ? qobject_cast<QMainWindow*>(parentWidget()->window()) : nullptr;
    if (QStatusBar* bar = main ? main->statusBar() : nullptr; bar && bar->isVisible()) {
      const int barTop = bar->mapToGlobal(QPoint(0, 0)).y();
      if (barTop <= bottom && barTop - height() - 8 >= area.top()) bottom = barTop;
    }
    move(area.right() - width() - 8, bottom - height() - 8);
  }
  show();
}

void THintPopup::mousePressEvent(QMouseEvent*) { hide(); }
