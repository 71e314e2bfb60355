/*
 * Builds the borehole manager, a dialog whose tree shows two fixed group rows with one row per
 * borehole under them, plus a toolbar of four actions. The dialog itself only raises its three
 * event callbacks and manages rows. Each row stores its borehole pointer and a mark flag in item
 * data. EditProjectBoreholes fills the rows from a project, binds the callbacks to lambdas that
 * act on that project and this dialog, and runs the dialog modally. It clears the callbacks
 * afterwards, because they capture references that are valid only during that call.
 */
#include "dialogs/DlgBoreholeManager.h"

#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The row stores the borehole pointer as a quintptr in column 0. Group rows carry no such data, so
// RowBorehole reads 0 from them, which is null.
constexpr int kBoreholeRole = Qt::UserRole;
constexpr int kMarkedRole = Qt::UserRole + 1;
}  // namespace

TBoreholeManager::TBoreholeManager(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  AdvSmoothMenu1 = new QToolBar(this);
  AdvSmoothMenu1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Action index i goes to MenuItemClick(i), so the order here must match its cases: 0 select, 1
  // create, 2 delete, 3 close.
  for (int i = 0; i < 4; ++i) {
    MenuItems[i] = AdvSmoothMenu1->addAction(QString());
    connect(MenuItems[i], &QAction::triggered, this, [this, i] { MenuItemClick(i); });
  }
  layout->addWidget(AdvSmoothMenu1);
  ListViewBoreholes = new QTreeWidget(this);
  ListViewBoreholes->setColumnCount(5);
  ListViewBoreholes->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewBoreholes->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewBoreholes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewBoreholes->setRootIsDecorated(false);
  ListViewBoreholes->setItemsExpandable(false);
  const int widths[5] = {150, 100, 80, 60, 60};
  for (int c = 0; c < 5; ++c) ListViewBoreholes->setColumnWidth(c, widths[c]);
  // The group rows are enabled but not selectable, so a selection can only land on a borehole row.
  for (auto*& g : FGroups) {
    g = new QTreeWidgetItem(ListViewBoreholes);
    g->setFlags(Qt::ItemIsEnabled);
    g->setFirstColumnSpanned(true);
    QFont f = g->font(0);
    f.setBold(true);
    g->setFont(0, f);
    g->setExpanded(true);
  }
  // By the time of the double-click the row is already selected, which EventSelectBorehole reads
  // through SelectedRow; a double-click on a group row finds no borehole and does nothing.
  connect(ListViewBoreholes, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && RowBorehole(item) && EventSelectBorehole) EventSelectBorehole();
  });
  layout->addWidget(ListViewBoreholes);
  // RetranslateUi writes to the actions and group rows, so it can only run after all of them
  // exist.
  RetranslateUi();
  resize(520, 360);
}

void TBoreholeManager::RetranslateUi() {
  setWindowTitle(InterfaceText("Erdwärmesonden im Projekt", "Borehole heat exchangers of the project"));
  MenuItems[0]->setText(InterfaceText("Auswählen", "Select"));
  MenuItems[1]->setText(InterfaceText("Neu erstellen", "Create new"));
  MenuItems[2]->setText(InterfaceText("Löschen", "Delete"));
  MenuItems[3]->setText(InterfaceText("Schließen", "Close"));
  ListViewBoreholes->setHeaderLabels({QStringLiteral("Name"), InterfaceText("Sondenlänge [m]", "Length [m]"),
                                      InterfaceText("Sondentyp", "Heat exchanger type"), QStringLiteral("X [m]"),
                                      QStringLiteral("Y [m]")});
  FGroups[0]->setText(0, InterfaceText("Verwendete Sonden", "Boreholes in use"));
  FGroups[1]->setText(0, InterfaceText("Nicht verwendete Sonden", "Boreholes not in use"));
}

void TBoreholeManager::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

void TBoreholeManager::MenuItemClick(int i) {
  switch (i) {
    case 0:
      if (EventSelectBorehole) EventSelectBorehole();
      break;
    case 1:
      if (EventCreateBorehole) EventCreateBorehole();
      break;
    case 2:
      if (EventDeleteBorehole) EventDeleteBorehole();
      break;
    case 3:
      // Close accepts the dialog; EditProjectBoreholes ignores the result either way.
      done(QDialog::Accepted);
      break;
    default:
      break;
  }
}

void TBoreholeManager::SetItemNotes(const QString& ASelect, const QString& ACreate, const QString& ADelete,
                                    const QString& AClose) {
  // The notes follow the order of MenuItems.
  const QString notes[4] = {ASelect, ACreate, ADelete, AClose};
  for (int i = 0; i < 4; ++i) MenuItems[i]->setToolTip(notes[i]);
}

void TBoreholeManager::ClearRows() {
  // takeChildren detaches the borehole rows and qDeleteAll frees them. The two group rows
  // themselves stay.
  for (auto* g : FGroups) qDeleteAll(g->takeChildren());
}

QTreeWidgetItem* TBoreholeManager::AddRow(TBorehole* ABorehole, const QStringList& ATexts, int AGroup) {
  // Any group other than 0 goes to group 1; AGroup 5, for example, files the row under "not used".
  auto* row = new QTreeWidgetItem(FGroups[AGroup == 0 ? 0 : 1], ATexts);
  // The row keeps the raw pointer without owning the borehole.
  row->setData(0, kBoreholeRole, QVariant::fromValue(reinterpret_cast<quintptr>(ABorehole)));
  row->setData(0, kMarkedRole, false);
  return row;
}

void TBoreholeManager::MoveRow(QTreeWidgetItem* ARow, int AGroup, bool AMarked) {
  QTreeWidgetItem* target = FGroups[AGroup == 0 ? 0 : 1];
  // Removing and re-adding a row can drop its selection, so the row is selected again after a
  // move.
  const bool wasSelected = ARow->isSelected();
  if (ARow->parent() != target) {
    ARow->parent()->removeChild(ARow);
    target->addChild(ARow);
  }
  ARow->setData(0, kMarkedRole, AMarked);
  // A marked row shows the standard apply icon in its first column, and an unmarked row shows
  // none.
  ARow->setIcon(0, AMarked ? style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
  if (wasSelected) SelectRow(ARow);
}

void TBoreholeManager::SelectRow(QTreeWidgetItem* ARow) {
  ListViewBoreholes->clearSelection();
  // SelectRow(nullptr) only clears the selection.
  if (!ARow) return;
  ListViewBoreholes->setCurrentItem(ARow);
  ARow->setSelected(true);
}

QTreeWidgetItem* TBoreholeManager::SelectedRow() const {
  for (QTreeWidgetItem* r : ListViewBoreholes->selectedItems())
    if (RowBorehole(r)) return r;
  return nullptr;
}

// Group 0's rows come first, then group 1's. The returned list is a copy, so callers may move rows
// while they walk it.
QList<QTreeWidgetItem*> TBoreholeManager::Rows() const {
  QList<QTreeWidgetItem*> rows;
  for (auto* g : FGroups)
    for (int i = 0; i < g->childCount(); ++i) rows << g->child(i);
  return rows;
}

TBorehole* TBoreholeManager::RowBorehole(const QTreeWidgetItem* ARow) {
  return ARow ? reinterpret_cast<TBorehole*>(ARow->data(0, kBoreholeRole).value<quintptr>()) : nullptr;
}

bool TBoreholeManager::RowMarked(const QTreeWidgetItem* ARow) { return ARow && ARow->data(0, kMarkedRole).toBool(); }

// Null, or any row not directly under group 0, counts as group 1.
int TBoreholeManager::RowGroup(const QTreeWidgetItem* ARow) const {
  return ARow && ARow->parent() == FGroups[0] ? 0 : 1;
}

// ---------------------------------------------------------------- project side

namespace {
// NaN shows as an empty cell. Otherwise up to 15 significant digits are used with no trailing
// zeros, so 120.5 shows as "120.5".
QString PlainNumber(double v) { return IsNaN(v) ? QString() : QString::number(v, 'g', 15); }

QString NoteCaption() { return InterfaceText("DWQ Hinweis", "DWQ note"); }

void NoSelectionMessage() {
  Prompts().MessageDlg(InterfaceText("Keine Sonde ausgewählt\n\nKlicken Sie auf eine Sonde in der Liste.",
                                     "No borehole selected\n\nClick a borehole in the list."),
                       mtError, mbOK, NoteCaption());
}

// A borehole goes to group 0 when the project reports it in use, and to group 1 otherwise.
QTreeWidgetItem* AddBoreholeToListview(TProject& P, TBoreholeManager& M, TBorehole* B) {
  return M.AddRow(B,
                  {B->Name, PlainNumber(B->CasingLength), B->Description(), PlainNumber(B->X), PlainNumber(B->Y)},
                  P.WellIsUsed(B) ? 0 : 1);
}

// Depth-profile tests are thermal response tests too.
TBorehole* ActiveBorehole(TProject& P) {
  // Null when there is no active test or the active test is not a TDWQ.
  auto* dwq = dynamic_cast<TDWQ*>(P.ActiveTest);
  return dwq ? dwq->TestBorehole() : nullptr;
}

void SetActiveBorehole(TProject& P, TBorehole* B) {
  if (auto* dwq = dynamic_cast<TDWQ*>(P.ActiveTest)) dwq->SetTestBorehole(B);
}
}  // namespace

bool EditProjectBoreholes(TProject& P, TBoreholeManager& M, const std::function<int(QDialog&)>& Exec) {
  M.SetItemNotes(InterfaceText("Erdwärmesonde für den DWQ auswählen", "Choose the borehole of the test"),
                 InterfaceText("Eine neue Erdwärmesonde anlegen", "Create a new borehole"),
                 InterfaceText("Die markierte Erdwärmesonde löschen", "Delete the selected borehole"),
                 InterfaceText("Fenster schließen", "Close the window"));
  // A new borehole gets its own row, filed by whether it is in use, and that row is selected.
  M.EventCreateBorehole = [&P, &M] {
    TBorehole* b = P.CreateWell();
    M.SelectRow(AddBoreholeToListview(P, M, b));
  };
  // A used borehole is refused. For an unused one the row is removed first, so the list no longer
  // refers to the borehole when the project deletes it.
  M.EventDeleteBorehole = [&P, &M] {
    QTreeWidgetItem* row = M.SelectedRow();
    if (!row) return NoSelectionMessage();
    TBorehole* b = TBoreholeManager::RowBorehole(row);
    if (P.WellIsUsed(b)) {
      Prompts().MessageDlg(InterfaceText("Löschen der Sonde nicht möglich\n\nDie Sonde wird in einem Versuch "
                                         "verwendet. Löschen Sie den entsprechenden Versuch oder wählen dort eine "
                                         "andere Sonde aus.",
                                         "The borehole cannot be deleted\n\nThe borehole is used in a test. Delete "
                                         "that test or choose another borehole there."),
                           mtError, mbOK, NoteCaption());
      return;
    }
    delete row;
    P.DeleteWell(b);
  };
  // After the chosen borehole is made the active test's one, every row is regrouped by whether it
  // is in use, and only the chosen row is marked.
  M.EventSelectBorehole = [&P, &M] {
    QTreeWidgetItem* row = M.SelectedRow();
    if (!row) return NoSelectionMessage();
    TBorehole* chosen = TBoreholeManager::RowBorehole(row);
    SetActiveBorehole(P, chosen);
    // Repainting stays off while the rows move, so the tree is redrawn once rather than after each
    // move.
    M.ListViewBoreholes->setUpdatesEnabled(false);
    for (QTreeWidgetItem* r : M.Rows()) {
      TBorehole* b = TBoreholeManager::RowBorehole(r);
      if (P.WellIsUsed(b))
        M.MoveRow(r, 0, b == chosen);
      else
        M.MoveRow(r, 1, false);
    }
    M.ListViewBoreholes->setUpdatesEnabled(true);
    // The project's handler is optional and is called only once the list shows the new state.
    if (P.EventUpdateBorehole) P.EventUpdateBorehole();
  };
  // The manager is kept between uses, so the previous project's rows are cleared first.
  M.ClearRows();
  TBorehole* active = ActiveBorehole(P);
  // Items in Wells that are not TBorehole get no row.
  for (int i = 0; i < P.Wells->Count(); ++i)
    if (auto* b = dynamic_cast<TBorehole*>(P.Wells->Item(i))) {
      QTreeWidgetItem* row = AddBoreholeToListview(P, M, b);
      if (b == active) {
        // The active borehole's row keeps its group, gets the mark and is selected.
        M.MoveRow(row, M.RowGroup(row), true);
        M.SelectRow(row);
      }
    }
  // The dialog's result is not used; the function returns true however it was closed.
  if (Exec)
    Exec(M);
  else
    M.exec();
  // The lambdas capture P and M by reference, so they are cleared before the kept dialog could
  // call them after P is gone.
  M.EventCreateBorehole = nullptr;
  M.EventDeleteBorehole = nullptr;
  M.EventSelectBorehole = nullptr;
  return true;
}
