#pragma once
// The status hints: one small frameless window at the bottom right of the
// screen that shows every line of the status list at once. A change of the
// list updates it in place, so hints never pile up one window per line.
//
// The hints belong to what was on screen when they came: they close when
// that page is hidden (another page shown, the work area closed), when its
// window is hidden or minimised and when the window loses activation (another
// program window or dialog comes to the front). They never stand over a page
// or a window they do not speak about.
#include <QFrame>
#include <QPointer>
#include <QStringList>

class QLabel;

class THintPopup : public QFrame {
  Q_OBJECT
public:
  explicit THintPopup(QWidget* parent = nullptr);
  // Shows the lines (hides the popup when there are none) for the widget
  // AOwner shows: its page, or the parent window when none is given.
  void ShowLines(const QStringList& ALines, QWidget* AOwner = nullptr);
  QStringList Lines() const { return FLines; }
  QWidget* Owner() const { return FOwner; }

protected:
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void Watch(QWidget* AOwner);

  QLabel* FText;
  QStringList FLines;
  QPointer<QWidget> FOwner;
  QPointer<QWidget> FOwnerWindow;
};
