#pragma once
// Services of the user interface that model code needs: dialogs that the model
// opens for editing its objects. The program installs its Qt implementation at
// start-up; without one, a headless default answers every dialog with cancel.
#include <QString>

// What the filter settings dialog shows and, after OK, what the user entered.
struct TFilterDialogData {
  QString Caption;         // "Filter einstellen"
  QString LabelDeltaT;     // "Δ t [unit]"
  QString LabelDeltaData;  // "Δ ϑ [unit]"
  QString EditDeltaT;      // number text, empty for none
  QString EditDeltaData;
  bool ByTime = false;     // thinning by time difference, else by value difference
};

class IModelUi {
public:
  virtual ~IModelUi() = default;
  // Shows the filter settings dialog filled from Data; true when the user
  // closed it with OK, Data then holding the entries.
  virtual bool EditFilter(TFilterDialogData& Data);
  // Asks where to save a file, starting with DefaultName; true when the user
  // chose a file, FileName then holding its full path.
  virtual bool SaveFileName(const QString& Caption, const QString& DefaultName, const QString& Filter,
                            QString& FileName);
};

// The installed user interface; never null (the headless default until one is set).
IModelUi& ModelUi();
// Installs ui (not owned); nullptr restores the headless default.
void SetModelUi(IModelUi* ui);
