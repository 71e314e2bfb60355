#pragma once
// A page of the main window's page control. Each page is a unit of its own;
// the frame asks the current page whether it may be left and tells a page when
// it becomes current. Pages that are not built yet stand as placeholders.
#include <QWidget>

#include <functional>

class TDWQ;
class TFormMain;
class TVomkChart;
class TStatus;

class TMainPage : public QWidget {
public:
  explicit TMainPage(TFormMain* AMain, QWidget* parent = nullptr) : QWidget(parent), FMain(AMain) {}
  // True when the page may be left; otherwise the page has told the user why.
  virtual bool CanLeave() { return true; }
  // The page became current (not when code selects it silently).
  virtual void PageShown() {}
  // Sets every text of the page in the current language.
  virtual void Retranslate() {}
  // The refresh button: the page shows its data afresh.
  virtual void RefreshPage() {}
  // Another project (or none) took the place of the open one: the page drops
  // what it kept of the one that went.
  virtual void ProjectReplaced() {}
  // A test or an analysis of the project is about to be freed: the page
  // forgets what it kept of it (a later object may take its address).
  virtual void ObjectDeleted(const void* AObject) { (void)AObject; }
  // The page's measurement grid, the target of paste and delete; null for none.
  virtual class TDataGrid* DataGrid() const { return nullptr; }

protected:
  // Runs a handler of the user's action as the main window runs its commands:
  // what it raises is shown, never passed on into the event loop.
  void Guarded(const std::function<void()>& AHandler);
  TFormMain* FMain;
};

// A page that shows one test of the project. On showing it takes the main
// window's status list, change mark and active test; tests of a page set
// their own.
class TTestPage : public TMainPage {
public:
  using TMainPage::TMainPage;
  // The test shown (not owned).
  virtual void SetTest(TDWQ* ATest) = 0;
  TDWQ* Test() const { return FTest; }
  // Where warnings go, and what marks the project changed.
  TStatus* StatusList = nullptr;
  std::function<void()> OnChanged;

  void PageShown() override;

protected:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  TDWQ* FTest = nullptr;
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

// The axes of a measured-data chart: no top axis; the bottom axis with its
// caption in 9 pt, labels "0.####" in 8 pt and 5 segments; the left axis
// inverted (values rise upward) with labels "0.###"; margins of 20 mm at the
// bottom and the left.
void InitDataChartAxes(TVomkChart* AChart);
