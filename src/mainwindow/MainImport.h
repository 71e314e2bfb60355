#pragma once
// The import and exchange commands of the main window: the file import of one
// series by the visible page, the logger import through the import wizard
// (the depth-profile preview for a depth-profile test), the logger file
// dropped on the test page, and sending the borehole of a thermal response
// test to the sister borehole-profile program. Every command acts on the
// project's active test, is enabled only where it can act on that test's kind,
// and marks the project changed only when it has changed it: the readers work
// on temporaries, so a cancelled or failed import leaves the test as it was.
#include "mainwindow/SendToKorvane.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class TDWQ;
class TFormImportData;
class TFormMain;
class TZorv;

// What the commands ask the user beyond messages; tests answer them.
struct TImportServices {
  // The file chosen in an open dialog that starts in AFolder with this
  // filter, or an empty text.
  std::function<QString(QWidget* AParent, const QString& ACaption, const QString& AFolder, const QString& AFilter)>
      OpenFileName;
  // Runs the prepared wizard modally; its modal result.
  std::function<int(TFormImportData& AWizard)> RunWizard;
  // Where the borehole goes: a new or an existing Korvane file, or nothing.
  struct TKorvaneTarget {
    bool Chosen = false;
    bool NewFile = true;
    QString File;
    bool OpenAfterwards = false;
  };
  std::function<TKorvaneTarget(QWidget* AParent)> ChooseKorvaneTarget;
  // The sister program; empty: the send command is hidden.
  TKVAppFactory KorvaneApp;
  // Opens a file with the program the desktop associates with it.
  std::function<void(const QString& AFile)> OpenWithDesktop;
};

class TMainImport : public QObject {
  Q_OBJECT
public:
  explicit TMainImport(TFormMain* AMain);

  TImportServices Services;

  // The "Import" sub-menu of the file menu and its two commands, the send
  // command of the extras menu, the pages' import buttons and the drop zone.
  QMenu* Import1 = nullptr;
  QAction* FileDataImport = nullptr;
  QAction* FileDataLoggerImport = nullptr;
  QAction* ToolsSendToKorvane = nullptr;
  // The "Importieren" button of the flow, heating-power and temperature pages.
  QToolButton* ImportButton(int APage) const;

  void Retranslate();
  void UpdateCommandStates();
  // Makes the send command available (or hides it for an empty factory).
  void SetKorvaneApp(TKVAppFactory AFactory);

  // The import wizard (made on first use, kept for later imports).
  TFormImportData& Wizard();

  void FileDataImportExecute();
  void FileDataLoggerImportExecute();
  // True when the files were taken (exactly one local ".xls" file); the
  // import's outcome is told to the user.
  bool DropFileTarget1Drop(const QStringList& AFiles);
  void ToolsSendToKorvaneExecute();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TDWQ* ActiveDWQ() const;
  // The active test when it is a thermal response test (not a depth-profile
  // one): the block logger fills its series, and its borehole is the one a
  // construction sketch draws; the borehole of a depth-profile test holds the
  // heating cable's length and its distance to the measuring cable instead of
  // a casing and a bore radius.
  TDWQ* ActiveThermalResponseTest() const;
  bool FileImportPage() const;
  void AttachPageButtons();
  // Time unit and test start of the test into the wizard. The file units start
  // as the test's units; with AKeepFileUnits they are those of the last import
  // once there was one, as its columns are.
  void PresetWizard(TDWQ& ATest, bool AKeepFileUnits);
  // After an import was written: test start, derived data, page, change mark.
  void ImportCommitted(TDWQ& ATest);
  void DepthProfileImport(TZorv& ATest, const QString& AFile);
  QString OpenFile(const QString& ACaption, const QString& AFilter);
  // Where the file dialog of an import opens: the folder of the last file
  // imported, else that of the open project, else the working folder.
  QString ImportFolder() const;

  TFormMain* FMain;
  QString FLastImportFolder;
  TFormImportData* FWizard = nullptr;
  bool FWizardFileUnitsChosen = false;
  QToolButton* FButtons[3] = {};
  QAction* FSendSeparator = nullptr;
};
