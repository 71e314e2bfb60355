#pragma once
// The borehole manager "Erdwärmesonden im Projekt": the project's boreholes in
// two groups (used by a test, not used), and four menu items that raise the
// select, create and delete events or close the window. The dialog holds no
// project logic; EditProjectBoreholes binds it to a project.
#include <QDialog>
#include <functional>

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TBorehole;
class TProject;

class TBoreholeManager : public QDialog {
public:
  explicit TBoreholeManager(QWidget* parent = nullptr);

  std::function<void()> EventDeleteBorehole;
  std::function<void()> EventCreateBorehole;
  std::function<void()> EventSelectBorehole;

  QToolBar* AdvSmoothMenu1 = nullptr;
  QTreeWidget* ListViewBoreholes = nullptr;
  // The menu items: "Auswählen", "Neu erstellen", "Löschen", "Schließen".
  QAction* MenuItems[4] = {};

  // One click on menu item i (0 to 3).
  void MenuItemClick(int i);
  // Sets the notes (tool tips) of the four menu items.
  void SetItemNotes(const QString& ASelect, const QString& ACreate, const QString& ADelete, const QString& AClose);

  // The list: group 0 "Verwendete Sonden", group 1 "Nicht verwendete Sonden".
  void ClearRows();
  QTreeWidgetItem* AddRow(TBorehole* ABorehole, const QStringList& ATexts, int AGroup);
  void MoveRow(QTreeWidgetItem* ARow, int AGroup, bool AMarked);
  void SelectRow(QTreeWidgetItem* ARow);
  QTreeWidgetItem* SelectedRow() const;
  QList<QTreeWidgetItem*> Rows() const;
  static TBorehole* RowBorehole(const QTreeWidgetItem* ARow);
  static bool RowMarked(const QTreeWidgetItem* ARow);
  int RowGroup(const QTreeWidgetItem* ARow) const;

protected:
  void changeEvent(QEvent* e) override;

private:
  void RetranslateUi();
  QTreeWidgetItem* FGroups[2] = {};
};

// The project's side of the manager: fills the list, binds the events and
// shows it modally. Select makes the chosen borehole the active test's
// borehole and calls the project's EventUpdateBorehole; create adds a new
// borehole; delete frees an unused one and refuses a used one. Exec runs the
// dialog (tests pass their own). Returns true.
bool EditProjectBoreholes(TProject& AProject, TBoreholeManager& AManager,
                          const std::function<int(QDialog&)>& Exec = nullptr);
