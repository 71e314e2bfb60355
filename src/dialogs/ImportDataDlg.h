#pragma once
// The logger import wizard: nine pages that turn a delimited text file with a
// date, a time of day and measured values per row into the flow, heating
// power, inlet/return and reference temperature series of a thermal response
// test. The pages choose the first row, the separators, the date column and
// format, the time column, and per series its column(s), file unit and
// thinning. Showing the last page imports into temporaries; the test's lists
// are rewritten only when the wizard closes with OK, so cancelling at any page
// leaves the test as it was.
//
// Block logger files (".xls" text with one block of lines per point in time)
// are converted into the wizard's table on loading, and can be imported
// without showing the wizard.
#include "import/ImportDataCore.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

class TFormImportData : public QDialog {
  Q_OBJECT
public:
  static constexpr int PageCount = 9;
  static constexpr int LastPage = PageCount - 1;

  explicit TFormImportData(QWidget* parent = nullptr);
  ~TFormImportData() override;

  // Test start per series; rows at or before it are dropped.
  TDateTime FlowStart() const { return FFlowStart; }
  void SetFlowStart(TDateTime v) { FFlowStart = v; }
  TDateTime HeatStart() const { return FHeatStart; }
  void SetHeatStart(TDateTime v) { FHeatStart = v; }
  TDateTime TempStart() const { return FTempStart; }
  void SetTempStart(TDateTime v) { FTempStart = v; }
  TDateTime Ref1Start() const { return FRef1Start; }
  void SetRef1Start(TDateTime v) { FRef1Start = v; }
  // Time unit of the test; units of the columns in the file.
  TConvType TimeUnit() const { return FTimeUnit; }
  void SetTimeUnit(TConvType v) { FTimeUnit = v; }
  TConvType FlowUnit() const { return FFlowUnit; }
  void SetFlowUnit(TConvType v) { FFlowUnit = v; }
  TConvType PowerUnit() const { return FPowerUnit; }
  void SetPowerUnit(TConvType v) { FPowerUnit = v; }
  TConvType TemperatureUnit() const { return FTemperatureUnit; }
  void SetTemperatureUnit(TConvType v) { FTemperatureUnit = v; }
  TConvType Ref1Unit() const { return FRef1Unit; }
  void SetRef1Unit(TConvType v) { FRef1Unit = v; }
  // Target lists (not owned).
  TTimeDischarge* Flow() const { return FFlow; }
  void SetFlow(TTimeDischarge* v) { FFlow = v; }
  TTimePower* Power() const { return FPower; }
  void SetPower(TTimePower* v) { FPower = v; }
  TTimeTemperature* Temperature() const { return FTemperature; }
  void SetTemperature(TTimeTemperature* v) { FTemperature = v; }
  TTimeSingleTemperature* Ref1() const { return FRef1; }
  void SetRef1(TTimeSingleTemperature* v) { FRef1 = v; }
  TTimeSingleTemperature* Ref2() const { return FRef2; }
  void SetRef2(TTimeSingleTemperature* v) { FRef2 = v; }

  // Chosen columns (-1 = none).
  int DateCol() const { return FDateCol; }
  int TimeCol() const { return FTimeCol; }
  int FlowCol() const { return FFlowCol; }
  int PowerCol() const { return FPowerCol; }
  int TempInCol() const { return FTempInCol; }
  int TempOutCol() const { return FTempOutCol; }
  int Ref1Col() const { return FRef1Col; }
  int StartRow() const { return FStartRow; }
  int PageIndex() const;
  // The separated table shared by every column page.
  const TImportTableModel& TableModel() const { return *FTableModel; }
  // What the last page imported and has not been written yet.
  bool ImportPending() const { return FImportPending; }
  const TImportResults& ImportResults() const { return FImported; }
  // What the last page says beside the counts: blocks left out, irregular
  // times, nothing read. Also filled by the silent import.
  const QStringList& ImportNotes() const { return FNotes; }

  // Validates the current page; may store the start row and the deltas.
  virtual bool CheckPage();
  // Makes page Index current and prepares it; the last page imports.
  virtual void ShowPage(int Index);
  virtual void SplitPreviewIntoColumns();
  virtual void UpdateFlowPage();
  virtual void UpdateHeatPage();
  virtual void UpdateTemperaturePage();
  virtual void UpdateRef1Page();
  // Deletes every empty string when consecutive separators count as one.
  virtual void MergeSeparators(QStringList& Strings);
  virtual QStringList& SplitBySeparator(const QStringList& Source, QStringList& Dest, bool Enabled,
                                        const QString& Separator);
  // Imports the series whose boxes are on into temporaries.
  virtual void ImportAll();
  // Rewrites a block logger file into the wizard's table and presets the
  // wizard for it; false (Lines unchanged) when Lines is no block file.
  virtual bool ConvertBlockLogger(QStringList& Lines);
  // Loads the file (converting block logger files) and shows the first page.
  // A file that cannot be read raises EDwqError.
  virtual void Prepare(const QString& AFilename);
  // Converts and imports a block logger file with the wizard's settings
  // without showing it; true when the file was converted and at least one
  // value was imported. Otherwise the test is left as it was.
  virtual bool ImportTolvLogger(const QString& AFilename);

  // Writes the pending import into the target lists; false when nothing was pending.
  bool CommitImport();
  // The points the last closing with OK (or silent import) wrote; 0 when it
  // wrote nothing.
  int CommittedPoints() const { return FCommittedPoints; }

  // Controls.
  QStackedWidget* PageControl1 = nullptr;
  QPushButton* BtnPrev = nullptr;
  QPushButton* BtnNext = nullptr;
  QPushButton* BtnCancel = nullptr;
  // Page 0.
  QLabel* LblFilename = nullptr;
  // Why the file cannot be imported (empty, a header only, binary).
  QLabel* LblFileProblem = nullptr;
  QLabel* LblStartRow = nullptr;
  QLineEdit* EditStartRow = nullptr;
  QTableView* GridPreview = nullptr;
  QLabel* LblDateTimeZero = nullptr;
  QDateTimeEdit* DateTimeZero = nullptr;
  // Page 1.
  QGroupBox* GroupSeparator = nullptr;
  QCheckBox* TabCB = nullptr;
  QCheckBox* SemicolonCB = nullptr;
  QCheckBox* CommaCB = nullptr;
  QCheckBox* SpaceCB = nullptr;
  QCheckBox* OtherCB = nullptr;
  QLineEdit* OtherEdit = nullptr;
  QCheckBox* TreatCB = nullptr;
  QTableView* GridSeparator = nullptr;
  // Page 2.
  QLabel* LblDate = nullptr;
  QTableView* GridDate = nullptr;
  QLabel* LblDateFormat = nullptr;
  QComboBox* CBoxDateFormat = nullptr;
  // Why Next is disabled: no date of the column's first rows reads in the format.
  QLabel* LblDateCheck = nullptr;
  // Page 3.
  QLabel* LblTime = nullptr;
  QTableView* GridTime = nullptr;
  // Page 4.
  QCheckBox* CBoxFlow = nullptr;
  QComboBox* ComboFlowUnit = nullptr;
  QTableView* GridFlow = nullptr;
  QRadioButton* RBFlowAllData = nullptr;
  QRadioButton* RBFlowTimeChange = nullptr;
  QRadioButton* RBFlowDataChange = nullptr;
  QLineEdit* EditFlowDeltaTime = nullptr;
  QLineEdit* EditFlowDeltaData = nullptr;
  // Page 5.
  QCheckBox* CBoxHeat = nullptr;
  QComboBox* ComboHeatUnit = nullptr;
  QTableView* GridHeat = nullptr;
  QRadioButton* RBHeatAllData = nullptr;
  QRadioButton* RBHeatTimeChange = nullptr;
  QRadioButton* RBHeatDataChange = nullptr;
  QLineEdit* EditHeatDeltaTime = nullptr;
  QLineEdit* EditHeatDeltaData = nullptr;
  // Page 6.
  QCheckBox* CBoxTemp = nullptr;
  QLabel* LblTempColumns = nullptr;
  QComboBox* ComboTempUnit = nullptr;
  QTableView* GridTemp = nullptr;
  QRadioButton* RBTempAllData = nullptr;
  QRadioButton* RBTempTimeChange = nullptr;
  QRadioButton* RBTempDataChange = nullptr;
  QLineEdit* EditTempDeltaTime = nullptr;
  QLineEdit* EditTempDeltaData = nullptr;
  // Page 7.
  QCheckBox* CBoxRef1 = nullptr;
  QComboBox* ComboRef1Unit = nullptr;
  QTableView* GridRef1 = nullptr;
  QRadioButton* RBRef1AllData = nullptr;
  QRadioButton* RBRef1TimeChange = nullptr;
  QRadioButton* RBRef1DataChange = nullptr;
  QLineEdit* EditRef1TimeDelta = nullptr;
  QLineEdit* EditRef1DataDelta = nullptr;
  // Page 8: the test start the rows are read from, then per series a
  // caption, a progress bar and a result.
  QLabel* LblImportStart = nullptr;
  QLabel* LblImportFlow = nullptr;
  QProgressBar* ProgressFlow = nullptr;
  QLabel* LblResultFlow = nullptr;
  QLabel* LblImportHeat = nullptr;
  QProgressBar* ProgressHeat = nullptr;
  QLabel* LblResultHeat = nullptr;
  QLabel* LblImportTemp = nullptr;
  QProgressBar* ProgressTemp = nullptr;
  QLabel* LblResultTemp = nullptr;
  QLabel* LblImportRef1 = nullptr;
  QProgressBar* ProgressRef1 = nullptr;
  QLabel* LblResultRef1 = nullptr;
  QLabel* LblImportNotes = nullptr;

public slots:
  void BtnNextClick();
  void BtnPrevClick();
  void CBoxFlowClick();
  void CBoxHeatClick();
  void CBoxTempClick();
  void CBoxRef1Click();
  void ComboFlowUnitChange();
  void ComboHeatUnitChange();
  void ComboTempUnitChange();
  void ComboRef1UnitChange();
  // Copies the start picker into the four series starts.
  void DateTimeZeroChange();
  // Shared by the eight delta edits (and the filter buttons).
  void EditFlowDeltaTimeChange();
  // ARow is the 0-based preview row; it becomes the 1-based start row.
  void GridPreviewClick(int ARow);
  // A click on any cell of a column page's grid chooses the cell's column
  // (row 0 is the caption row, data rows count from 1).
  void GridDateClickCell(int ARow, int ACol);
  void GridTimeClickCell(int ARow, int ACol);
  void GridFlowClickCell(int ARow, int ACol);
  void GridHeatClickCell(int ARow, int ACol);
  void GridTempClickCell(int ARow, int ACol);
  void GridRef1ClickCell(int ARow, int ACol);
  // Shared by the separator boxes, TreatCB and OtherEdit.
  void TabCBClick();

  // OK writes the pending import; cancel drops it.
  void accept() override;
  void reject() override;

  // Why Next is disabled on a series page; empty when it is not.
  QString SeriesPageHint(int ASeries) const;
  // Why Next is disabled on the date page; empty when it is not.
  QString DatePageHint() const;

protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  struct TSeriesPage;

  void FormCreate();
  void BuildUi();
  void RetranslateUi();
  void SelectLocaleDateFormat();
  void SetPreviewLines(std::shared_ptr<const TTextLines> ALines);
  QTableView* GridOfPage(int APage) const;
  void AttachGrid(int APage);
  void RefreshCaptions();
  void FitColumns(QTableView* AGrid);
  void WidenToFit(QTableView* AGrid);
  void ShowFileProblem();
  void ShowImportTexts();
  QStringList RowTimeNotes() const;
  // A date-time as the start picker shows it.
  QString DateTimeText(TDateTime ADate) const;
  // A column the rows are read from: the page that chooses it, where it is
  // held, and its caption in the table.
  struct TColumnRole {
    int Page;
    int* Col;
    QString Caption;
  };
  // Date, time, flow, power, inlet, return and reference, in the order of
  // their pages.
  std::vector<TColumnRole> ColumnRoles();
  void ChooseColumn(int APage, int ACol);
  // A column chosen on APage feeds no other series: a page after it that
  // still holds the column (kept from the last import) lets go of it, and
  // the user is told which series lost its column.
  void ReleaseColumnOfLaterPages(int APage, int ACol);
  void UpdateSeriesPage(int ASeries);
  void UpdateFilterCaptions(int ASeries);
  void SeriesBoxClick(int ASeries);
  void SeriesUnitChange(int ASeries);
  bool CheckSeriesPage(int ASeries);
  bool CheckDatePage();
  void SelectReadingDateFormat();
  TImportFilterKind FilterOf(int ASeries) const;
  TImportSettings ImportSettings();
  int& ColOf(int ASeries);
  double& DeltaTimeOf(int ASeries);
  double& DeltaDataOf(int ASeries);
  TDateTime StartOf(int ASeries) const;
  TConvType& FileUnitOf(int ASeries);

  int FStartRow = 1;
  int FDateCol = -1, FTimeCol = -1;
  int FFlowCol = -1, FPowerCol = -1;
  int FTempInCol = -1, FTempOutCol = -1;
  int FRef1Col = -1, FRef2Col = -1;
  bool FSelectTempIn = true;
  TDateTime FFlowStart = 0, FHeatStart = 0, FTempStart = 0, FRef1Start = 0;
  double FDeltaFlowTime = NaN, FDeltaHeatTime = NaN, FDeltaTempTime = NaN, FDeltaRef1Time = NaN;
  double FDeltaFlowData = NaN, FDeltaHeatData = NaN, FDeltaTempData = NaN, FDeltaRef1Data = NaN;
  TConvType FTimeUnit = CIllegalConvType;
  TConvType FFlowUnit = CIllegalConvType, FPowerUnit = CIllegalConvType;
  TConvType FTemperatureUnit = CIllegalConvType, FRef1Unit = CIllegalConvType;
  TTimeDischarge* FFlow = nullptr;
  TTimePower* FPower = nullptr;
  TTimeTemperature* FTemperature = nullptr;
  TTimeSingleTemperature* FRef1 = nullptr;
  TTimeSingleTemperature* FRef2 = nullptr;
  // Date order and separator chosen on the date page.
  TDateFormatPattern InternalFormat;

  QString FFileName;
  std::shared_ptr<const TTextLines> FLines;
  TImportPreviewModel* FPreviewModel = nullptr;
  TImportTableModel* FTableModel = nullptr;
  TImportResults FImported;
  bool FImportPending = false;
  int FCommittedPoints = 0;
  TImportTextProblem FTextProblem = TImportTextProblem::None;
  int FSkippedBlocks = 0;
  TImportTimeNotes FTimeNotes;
  QStringList FNotes;
  std::array<std::unique_ptr<TSeriesPage>, ImportSeriesCount> FSeries;
};

// The wizard instance of the program, made by the main window at start-up.
extern TFormImportData* FormImportData;
