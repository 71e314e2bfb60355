#pragma once
// The delete dialog: a list of named objects from which several can be chosen
// for deletion. The caller fills it, shows it and deletes the chosen objects
// when it closes with OK ("Löschen").
#include "dialogs/OkCancelDialog.h"

#include <vector>

class QListWidget;

class TDeleteDlg : public TOkCancelDialog {
public:
  explicit TDeleteDlg(QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;

  // Adds an entry with its object attached.
  void AddEntry(const QString& AText, void* AObject);
  // The objects of the selected entries, in list order.
  std::vector<void*> SelectedObjects() const;

protected:
  void RetranslateUi() override;
};
