/*
 * Provides the Copy command and decides what it puts on the clipboard for the current page. The
 * constructor creates the EditCopy action and places it in the edit menu, on the main tool bar and
 * first in the pop-up menus of the data grids and the analysis chart. When triggered, CopyContent
 * builds the data: the selected cells of a focused, enabled grid as tab-separated text, otherwise
 * the page's chart, the analysis chart with optional per-depth parameter text, or the site map
 * image. UpdateCommandStates disables the command when there is no project or the report page is
 * shown.
 */
#include "mainwindow/ChartCopy.h"

#include "graphics/ChartClipboard.h"
#include "graphics/VomkChart.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageRateSeries.h"
#include "mainwindow/PageTemperature.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/ui/CommandIcons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QToolBar>
#include <map>

// Copies the bounding rectangle of the selection. Unselected cells inside it stay empty but keep
// their tabs, and every row, including the last, ends with CRLF. Selecting (0,0)="a" and (1,2)="b"
// gives "a\t\t\r\n\t\tb\r\n".
QString GridSelectionText(const QTableView& AGrid) {
  const QItemSelectionModel* sel = AGrid.selectionModel();
  if (!sel || !AGrid.model()) return {};
  const QModelIndexList cells = sel->selectedIndexes();
  if (cells.isEmpty()) return {};
  int top = cells.front().row(), bottom = top, left = cells.front().column(), right = left;
  std::map<std::pair<int, int>, QString> texts;
  for (const QModelIndex& i : cells) {
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
    left = std::min(left, i.column());
    right = std::max(right, i.column());
    texts[{i.row(), i.column()}] = i.data(Qt::DisplayRole).toString();
  }
  QString s;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (c > left) s += QLatin1Char('\t');
      const auto it = texts.find({r, c});
      if (it != texts.end()) s += it->second;
    }
    s += QStringLiteral("\r\n");
  }
  return s;
}

// The QObject parent is the main form.
TChartCopy::TChartCopy(TFormMain* AMain) : QObject(AMain), FMain(AMain) {
  EditCopy = new QAction(AMain);
  EditCopy->setObjectName(QStringLiteral("EditCopy"));
  EditCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  EditCopy->setIcon(CopyCommandIcon());
  connect(EditCopy, &QAction::triggered, this, [this] { EditCopyExecute(); });
  // Before "Einfügen" in the edit menu and on the main tool bar.
  if (AMain->Edit1) AMain->Edit1->insertAction(AMain->EditPaste, EditCopy);
  if (AMain->MainToolbar) AMain->MainToolbar->insertAction(AMain->EditPaste, EditCopy);
  // First in the pop-up menus of the data grids and of the analysis chart (a
  // right click focuses the grid, so its cells are what is copied).
  // (The depth-profile grid has a menu of its own.)
  for (TDataGrid* grid : AMain->findChildren<TDataGrid*>())
    if (grid->contextMenuPolicy() == Qt::ActionsContextMenu) grid->insertAction(grid->actions().value(0), EditCopy);
  if (TPageAnalysis* analysis = AMain->PageAnalysis(); analysis && analysis->Chart) {
    // The chart is switched to ActionsContextMenu so that its actions form its pop-up menu.
    analysis->Chart->setContextMenuPolicy(Qt::ActionsContextMenu);
    analysis->Chart->insertAction(analysis->Chart->actions().value(0), EditCopy);
  }
  Retranslate();
  UpdateCommandStates();
}

void TChartCopy::Retranslate() { EditCopy->setText(InterfaceText("Kopieren", "Copy")); }

void TChartCopy::UpdateCommandStates() {
  EditCopy->setEnabled(FMain->Project() && FMain->CurrentPage() != pgReport);
}

std::unique_ptr<QMimeData> TChartCopy::CopyContent() const {
  TProject* project = FMain->Project();
  if (!project) return nullptr;
  const int page = FMain->CurrentPage();
  // A grid wins over its page's chart only while it is enabled and has the focus.
  auto grid = [](TDataGrid* g) { return g && g->isEnabled() && g->HasFocus(); };
  auto cells = [](TDataGrid* g) {
    auto d = std::make_unique<QMimeData>();
    d->setText(GridSelectionText(*g));
    return d;
  };
  switch (page) {
    case pgDischarge:
    case pgHeat:
      // If the page is not of the expected type, nothing is copied.
      if (auto* p = dynamic_cast<TPageRateSeries*>(FMain->Page(TMainPageIndex(page)))) {
        if (grid(p->Grid)) return cells(p->Grid);
        return ChartMimeData(*p->Chart);
      }
      return nullptr;
    case pgTemperature:
      if (auto* p = dynamic_cast<TPageTemperature*>(FMain->Page(pgTemperature))) {
        if (grid(p->GridTemperatures)) return cells(p->GridTemperatures);
        return ChartMimeData(*p->Chart);
      }
      return nullptr;
    case pgAnalysis: {
      TPageAnalysis* p = FMain->PageAnalysis();
      if (!p || !p->Chart) return nullptr;
      // The per-depth parameters go along as text for a depth-parameter
      // analysis of a depth-profile test that has fitted depths.
      QString text;
      const TAnalysis* a = p->ActiveAnalysis();
      if (a && project->ActiveZorv() && a->AnalysisType == atDepthParams && a->DepthParams.Rows() > 0)
        text = MatrixText(a->StoredDepthParams());
      return ChartMimeData(*p->Chart, text);
    }
    case pgSiteplan: {
      const QImage map = MapBitmap(*project);
      // A null map image copies nothing.
      if (map.isNull()) return nullptr;
      auto d = std::make_unique<QMimeData>();
      d->setImageData(map);
      return d;
    }
    default:
      return nullptr;
  }
}

void TChartCopy::EditCopyExecute() {
  try {
    std::unique_ptr<QMimeData> d = CopyContent();
    // A null result leaves the clipboard as it was. The clipboard takes ownership of the released
    // data.
    if (d) QApplication::clipboard()->setMimeData(d.release());
  } catch (const std::exception& e) {
    Prompts().MessageDlg(QString::fromStdString(e.what()), mtError, mbOK, QString());
  }
}
