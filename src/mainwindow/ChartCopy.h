#pragma once
// "Kopieren" of the main window: what the page in view shows goes to the
// clipboard. A data grid with the focus gives its selected cells as text;
// otherwise the flow, heating-power, temperature and analysis pages give their
// chart as a true-size vector picture with a 300-dpi picture beside it (a
// depth-parameter analysis adds its per-depth parameters as text), and the
// site-plan page gives the plan as a picture. The report page copies nothing,
// and the command is off there.
#include <QObject>
#include <memory>

class QAction;
class QMimeData;
class QTableView;
class TFormMain;

// The selected cells of AGrid as text: TAB between the columns, CR LF after
// each row, the rows and columns of the selection's bounds (cells not
// selected within them stay empty). Empty without a selection.
QString GridSelectionText(const QTableView& AGrid);

class TChartCopy : public QObject {
public:
  explicit TChartCopy(TFormMain* AMain);

  QAction* EditCopy;

  void Retranslate();
  // On with a project while the report page is not the current page.
  void UpdateCommandStates();
  void EditCopyExecute();
  // What the command puts on the clipboard for the current page; null when
  // the page has nothing to copy.
  std::unique_ptr<QMimeData> CopyContent() const;

private:
  TFormMain* FMain;
};
