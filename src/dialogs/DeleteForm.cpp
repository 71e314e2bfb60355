/*
 * Lists named entries, each carrying an opaque object pointer, lets several be selected, and hands
 * back the selected pointers in list order. The list never dereferences or owns these objects.
 */
#include "dialogs/DeleteForm.h"

#include "model/ModelStrings.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TDeleteDlg::TDeleteDlg(QWidget* parent) : TOkCancelDialog(parent) {
  ListBox1 = new QListWidget(this);
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Content()->addWidget(ListBox1);
  RetranslateUi();
  resize(320, 300);
}

void TDeleteDlg::AddEntry(const QString& AText, void* AObject) {
  auto* item = new QListWidgetItem(AText, ListBox1);
  // The pointer is stored as an integer in the item's user data and converted back unchanged in
  // SelectedObjects.
  item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(AObject)));
}

std::vector<void*> TDeleteDlg::SelectedObjects() const {
  std::vector<void*> result;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected())
      result.push_back(reinterpret_cast<void*>(ListBox1->item(i)->data(Qt::UserRole).value<quintptr>()));
  return result;
}

void TDeleteDlg::RetranslateUi() {
  setWindowTitle(InterfaceText("Löschen", "Delete"));
  // The common captions are set before OK is renamed, otherwise they would overwrite "Löschen".
  SetButtonCaptions();
  BtnOK->setText(InterfaceText("Löschen", "Delete"));
}
