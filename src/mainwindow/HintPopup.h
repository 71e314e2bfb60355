#pragma once
// The status hints: one small frameless window at the bottom right of the
// screen that shows every line of the status list at once. A change of the
// list updates it in place, so hints never pile up one window per line.
#include <QFrame>
#include <QStringList>

class QLabel;

class THintPopup : public QFrame {
  Q_OBJECT
public:
  explicit THintPopup(QWidget* parent = nullptr);
  // Shows the lines (hides the popup when there are none).
  void ShowLines(const QStringList& ALines);
  QStringList Lines() const { return FLines; }

protected:
  void mousePressEvent(QMouseEvent* e) override;

private:
  QLabel* FText;
  QStringList FLines;
};
