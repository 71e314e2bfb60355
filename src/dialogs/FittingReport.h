#pragma once
// The fit protocol in a grid, with saving as text or spreadsheet and copying.
#include "dialogs/GridExport.h"

#include <QDialog>

class QAction;
class QStandardItemModel;
class QTableView;
class QToolBar;

class TFormFitReport : public QDialog {
public:
  explicit TFormFitReport(QWidget* parent = nullptr);

  QToolBar* ToolBar;
  QAction* ActSave;
  QAction* ActCopy;
  QTableView* ReportGrid;
  QStandardItemModel* Model;

  // Loads a TAB-delimited protocol file into the grid, columns 120 pixels wide.
  // An unreadable file raises EStreamError.
  void LoadProtocol(const QString& FileName);
  // The save dialog's filters: text, then spreadsheet.
  static std::vector<TSaveFilter> SaveFilters();
  // Writes the grid under FileName with the suffix of the filter (0 text,
  // 1 spreadsheet) after asking whether an existing file may be replaced; false
  // when the user declined. A write failure raises EStreamError.
  bool SaveReport(const QString& FileName, int FilterIndex);
  // "Speichern...": the save dialog, then SaveReport; failures are reported.
  void SaveClick();
  // "Kopieren": the cells to the clipboard.
  void CopyClick();

protected:
  void changeEvent(QEvent* e) override;
  // Asks for the file; tests answer here instead of a window.
  virtual bool ChooseFile(QString& FileName, int& FilterIndex);

private:
  void RetranslateUi();
  QString FLastName;
  int FLastFilter = 0;
};

// The program's fit report window, made on first use.
TFormFitReport& FormFitReport();
