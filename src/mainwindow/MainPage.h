#pragma once
// A page of the main window's page control. Each page is a unit of its own;
// the frame asks the current page whether it may be left and tells a page when
// it becomes current. Pages that are not built yet stand as placeholders.
#include <QWidget>

class TFormMain;

class TMainPage : public QWidget {
public:
  explicit TMainPage(TFormMain* AMain, QWidget* parent = nullptr) : QWidget(parent), FMain(AMain) {}
  // True when the page may be left; otherwise the page has told the user why.
  virtual bool CanLeave() { return true; }
  // The page became current (not when code selects it silently).
  virtual void PageShown() {}
  // Sets every text of the page in the current language.
  virtual void Retranslate() {}

protected:
  TFormMain* FMain;
};

// A page whose content comes with a later version: its tab is present and it
// says so.
class TPagePlaceholder : public TMainPage {
public:
  TPagePlaceholder(TFormMain* AMain, QWidget* parent = nullptr);
  void Retranslate() override;

private:
  class QLabel* FLabel;
};
