#pragma once
// The table of calculated data of an analysis, with links to save, print and
// copy it.
#include "dialogs/GridExport.h"

#include <QDialog>

class QAbstractItemModel;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;

class TFormStats : public QDialog {
public:
  explicit TFormStats(QWidget* parent = nullptr);

  QLabel* HeaderPanel;
  QTableView* Grid;
  QPushButton* BtnClose;

  // Shows Table (not owned) in the grid; nullptr empties it.
  void SetTable(QAbstractItemModel* Table);
  QAbstractItemModel* Table() const { return FTable; }

  // The save dialog's filters: spreadsheet, then text.
  static std::vector<TSaveFilter> SaveFilters();
  // Writes the table under FileName with the suffix of the filter (0
  // spreadsheet with the sheet "Statistics", 1 text) after asking whether an
  // existing file may be replaced; false when the user declined. A write
  // failure raises EStreamError.
  bool SaveTable(const QString& FileName, int FilterIndex);
  // The header's links: "savedata", "printdata", "copydata"; failures are reported.
  void LinkClick(const QString& Link);
  // Prints the table on Printer; a PDF file takes its name only when the
  // table is complete in it (a failure raises EStreamError).
  void PrintTable(QPrinter& Printer);

protected:
  void changeEvent(QEvent* e) override;
  // Asks for the file; tests answer here instead of a window.
  virtual bool ChooseFile(QString& FileName, int& FilterIndex);
  // Prints on the default printer, or to a PDF file the user names when there
  // is no printer; tests print to their own file.
  virtual void PrintToDefault();

private:
  void RetranslateUi();
  QAbstractItemModel* FTable = nullptr;
  QString FLastName;
  int FLastFilter = 0;
};

// The program's statistics window, made on first use.
TFormStats& FormStats();
