/*
 * A step-by-step dialog that reads a logger's text file, or a block-format .xls file converted to
 * tab-separated lines, and imports its rows into four series: flow, heat power, temperatures (an
 * inlet and a return column) and a reference temperature. Prepare loads a file and returns to the
 * first page. The pages then take the start row, the separators, the date column and format, the
 * time column, and per series a column, the file's unit and a filter. Showing the last page runs
 * the import; accept writes it to the targets. Column choices are int fields, -1 when unset, and
 * per-series state is reached by series index through ColOf, DeltaTimeOf, DeltaDataOf, StartOf and
 * FileUnitOf.
 */
#include "dialogs/ImportDataDlg.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/ui/DatePickers.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

TFormImportData* FormImportData = nullptr;

// Widgets of one series page; BuildUi makes one per series and also copies them into the named
// members (CBoxFlow, GridTemp, ...) that other code uses.
struct TFormImportData::TSeriesPage {
  QCheckBox* Box = nullptr;
  QLabel* UnitLabel = nullptr;
  QComboBox* Combo = nullptr;
  // Null on the other series pages, which is why UpdateSeriesPage skips null widgets.
  QLabel* GridLabel = nullptr;  // only the temperature page has one
  QTableView* Grid = nullptr;
  QGroupBox* FilterGroup = nullptr;
  QRadioButton* All = nullptr;
  QRadioButton* Time = nullptr;
  QRadioButton* Data = nullptr;
  QLineEdit* DeltaTime = nullptr;
  QLineEdit* DeltaData = nullptr;
  // Set by CheckSeriesPage; empty while the page lets Next go on.
  QLabel* Hint = nullptr;  // why Next is disabled
  // The last four sit on the import page, not on the series page.
  QLabel* ImportCaption = nullptr;
  QProgressBar* Bar = nullptr;
  QLabel* Result = nullptr;
};

namespace {
// Stack indices in the order BuildUi appends the pages; the series pages follow isFlow..isRef1, so
// a series index is the page minus PageFlow.
constexpr int PageFirst = 0, PageSeparator = 1, PageDate = 2, PageTime = 3, PageFlow = 4, PageHeat = 5,
              PageTemp = 6, PageRef1 = 7;

// Fills "%s" and "%d" of a string-table format in order.
QString FormatMsg(const QString& AFormat, std::initializer_list<QString> AArgs) {
  // Each "%s" or "%d" takes the next argument; once the arguments run out, the rest are copied as
  // written. Example: "%d of %d" with {"5", "10"} gives "5 of 10", while with {"5"} it gives "5 of
  // %d".
  QString out;
  auto arg = AArgs.begin();
  for (qsizetype i = 0; i < AFormat.size(); ++i) {
    if (AFormat[i] == u'%' && i + 1 < AFormat.size() && (AFormat[i + 1] == u's' || AFormat[i + 1] == u'd') &&
        arg != AArgs.end()) {
      out += *arg++;
      ++i;
    } else {
      out += AFormat[i];
    }
  }
  return out;
}

QTableView* MakeGrid(QWidget* parent) {
  // Read-only grid with single selection; rows get a fixed height of the font's height plus 6, so
  // large files need no per-row sizing.
  auto* g = new QTableView(parent);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setWordWrap(false);
  g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
  g->verticalHeader()->hide();
  // Header clicks are connected in FormCreate, so that a column can be chosen by its header as
  // well.
  g->horizontalHeader()->setSectionsClickable(true);
  return g;
}

QString DeltaText(double v) { return FloatToStrG(v, QLocale()); }

double ParseDelta(const QString& s) { return StrToFloatOrNaN(s, QLocale()); }

bool IsXlsFile(const QString& AFilename) {
  // The suffix is compared without case: "DATA.XLS" counts, while "data.xlsx" does not.
  return QFileInfo(AFilename).suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation and texts

TFormImportData::TFormImportData(QWidget* parent) : QDialog(parent) {
  // The models exist before BuildUi, because the preview grid is given its model while it is
  // built.
  RegisterDialogStrings();
  FPreviewModel = new TImportPreviewModel(this);
  FTableModel = new TImportTableModel(this);
  // Order matters: FormCreate fills the combos and connects the handlers of widgets that BuildUi
  // made, RetranslateUi needs the combos filled, and ShowPage(PageFirst) sets the buttons for the
  // first page.
  BuildUi();
  FormCreate();
  RetranslateUi();
  ShowPage(PageFirst);
}

TFormImportData::~TFormImportData() = default;

void TFormImportData::BuildUi() {
  auto* mainLayout = new QVBoxLayout(this);
  PageControl1 = new QStackedWidget(this);
  mainLayout->addWidget(PageControl1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BtnPrev = new QPushButton(this);
  BtnNext = new QPushButton(this);
  BtnCancel = new QPushButton(this);
  BtnNext->setDefault(true);
  buttons->addWidget(BtnPrev);
  buttons->addWidget(BtnNext);
  buttons->addWidget(BtnCancel);
  mainLayout->addLayout(buttons);

  // A page with a vertical layout, appended to the page control.
  auto newPage = [this](const char* sheet) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(sheet));
    new QVBoxLayout(page);
    PageControl1->addWidget(page);
    return page;
  };
  // Safe as a static cast only because newPage gives every page a QVBoxLayout.
  auto layoutOf = [](QWidget* page) { return static_cast<QVBoxLayout*>(page->layout()); };
  // A label with its field on one line.
  auto addRow = [&](QWidget* page, QLabel*& label, QWidget* field) {
    auto* row = new QHBoxLayout;
    label = new QLabel(page);
    // The buddy lets the label's mnemonic move focus to the field.
    label->setBuddy(field);
    row->addWidget(label);
    row->addWidget(field);
    row->addStretch(1);
    layoutOf(page)->addLayout(row);
  };
  auto addGrid = [&](QWidget* page) {
    QTableView* g = MakeGrid(page);
    layoutOf(page)->addWidget(g, 1);
    return g;
  };
  auto addLabel = [&](QWidget* page) {
    auto* l = new QLabel(page);
    layoutOf(page)->addWidget(l);
    return l;
  };

  // Page 0: file, start row, test start.
  QWidget* page = newPage("First");
  LblFilename = addLabel(page);
  LblFileProblem = addLabel(page);
  LblFileProblem->setWordWrap(true);
  // Hidden until ShowFileProblem has a reason to show.
  LblFileProblem->setStyleSheet(QStringLiteral("color: #c00000"));
  LblFileProblem->hide();
  // The start row is 1-based; CheckPage parses it into FStartRow.
  EditStartRow = new QLineEdit(QStringLiteral("1"), page);
  addRow(page, LblStartRow, EditStartRow);
  GridPreview = addGrid(page);
  // The preview shows raw lines before any split, so it has no column headers; a row click sets
  // the start row.
  GridPreview->horizontalHeader()->hide();
  GridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridPreview->setModel(FPreviewModel);
  DateTimeZero = new QDateTimeEdit(page);
  DateTimeZero->setCalendarPopup(true);
  addRow(page, LblDateTimeZero, DateTimeZero);

  // Page 1: separators.
  page = newPage("Seperator");
  GroupSeparator = new QGroupBox(page);
  auto* g = new QGridLayout(GroupSeparator);
  TabCB = new QCheckBox(GroupSeparator);
  SemicolonCB = new QCheckBox(GroupSeparator);
  CommaCB = new QCheckBox(GroupSeparator);
  SpaceCB = new QCheckBox(GroupSeparator);
  // OtherEdit holds the separator text used when OtherCB is ticked.
  OtherCB = new QCheckBox(GroupSeparator);
  OtherEdit = new QLineEdit(GroupSeparator);
  OtherEdit->setMaximumWidth(60);
  g->addWidget(TabCB, 0, 0);
  g->addWidget(SemicolonCB, 0, 1);
  g->addWidget(CommaCB, 0, 2);
  g->addWidget(SpaceCB, 1, 0);
  g->addWidget(OtherCB, 1, 1);
  g->addWidget(OtherEdit, 1, 2);
  layoutOf(page)->addWidget(GroupSeparator);
  // TreatCB merges runs of separators; MergeSeparators drops the empty fields they leave.
  TreatCB = new QCheckBox(page);
  layoutOf(page)->addWidget(TreatCB);
  GridSeparator = addGrid(page);

  // Page 2: date column and format.
  page = newPage("Date");
  LblDate = addLabel(page);
  GridDate = addGrid(page);
  CBoxDateFormat = new QComboBox(page);
  addRow(page, LblDateFormat, CBoxDateFormat);
  LblDateCheck = addLabel(page);
  LblDateCheck->setWordWrap(true);
  // CheckDatePage shows it only when it has a reason for keeping Next disabled.
  LblDateCheck->hide();

  // Page 3: time column.
  page = newPage("Time");
  LblTime = addLabel(page);
  GridTime = addGrid(page);

  // Pages 4 to 7: one series each.
  const char* sheetNames[ImportSeriesCount] = {"Flow", "Heat Power", "Temperatures", "Referenztemperaturen"};
  for (int s = 0; s < ImportSeriesCount; ++s) {
    auto p = std::make_unique<TSeriesPage>();
    page = newPage(sheetNames[s]);
    p->Box = new QCheckBox(page);
    layoutOf(page)->addWidget(p->Box);
    p->Combo = new QComboBox(page);
    addRow(page, p->UnitLabel, p->Combo);
    // Only the temperature page takes two columns and so explains the clicks with an extra label.
    if (s == isTemperature) p->GridLabel = addLabel(page);
    p->Grid = addGrid(page);
    p->FilterGroup = new QGroupBox(page);
    auto* fg = new QGridLayout(p->FilterGroup);
    p->All = new QRadioButton(p->FilterGroup);
    p->Time = new QRadioButton(p->FilterGroup);
    p->Data = new QRadioButton(p->FilterGroup);
    p->DeltaTime = new QLineEdit(p->FilterGroup);
    p->DeltaData = new QLineEdit(p->FilterGroup);
    // With "all data" checked, FilterOf reports ifAllData and no delta is checked.
    p->All->setChecked(true);
    fg->addWidget(p->All, 0, 0);
    fg->addWidget(p->Time, 1, 0);
    fg->addWidget(p->DeltaTime, 1, 1);
    fg->addWidget(p->Data, 2, 0);
    fg->addWidget(p->DeltaData, 2, 1);
    layoutOf(page)->addWidget(p->FilterGroup);
    p->Hint = addLabel(page);
    p->Hint->setWordWrap(true);
    // The series array owns the struct, while Qt's parent chain owns the widgets it points to.
    FSeries[static_cast<size_t>(s)] = std::move(p);
  }

  // Page 8: the import.
  page = newPage("Importing");
  // The import page holds a caption, a progress bar and a result line per series, in series order.
  LblImportStart = addLabel(page);
  for (auto& p : FSeries) {
    p->ImportCaption = addLabel(page);
    p->Bar = new QProgressBar(page);
    layoutOf(page)->addWidget(p->Bar);
    p->Result = addLabel(page);
  }
  LblImportNotes = addLabel(page);
  LblImportNotes->setWordWrap(true);
  layoutOf(page)->addStretch(1);

  // The named members are aliases of the series-page widgets, so per-index code and per-name code
  // act on the same widgets.
  TSeriesPage& f = *FSeries[isFlow];
  CBoxFlow = f.Box, ComboFlowUnit = f.Combo, GridFlow = f.Grid, RBFlowAllData = f.All, RBFlowTimeChange = f.Time,
  RBFlowDataChange = f.Data, EditFlowDeltaTime = f.DeltaTime, EditFlowDeltaData = f.DeltaData;
  LblImportFlow = f.ImportCaption, ProgressFlow = f.Bar, LblResultFlow = f.Result;
  TSeriesPage& h = *FSeries[isPower];
  CBoxHeat = h.Box, ComboHeatUnit = h.Combo, GridHeat = h.Grid, RBHeatAllData = h.All, RBHeatTimeChange = h.Time,
  RBHeatDataChange = h.Data, EditHeatDeltaTime = h.DeltaTime, EditHeatDeltaData = h.DeltaData;
  LblImportHeat = h.ImportCaption, ProgressHeat = h.Bar, LblResultHeat = h.Result;
  TSeriesPage& t = *FSeries[isTemperature];
  CBoxTemp = t.Box, LblTempColumns = t.GridLabel, ComboTempUnit = t.Combo, GridTemp = t.Grid, RBTempAllData = t.All,
  RBTempTimeChange = t.Time, RBTempDataChange = t.Data, EditTempDeltaTime = t.DeltaTime,
  EditTempDeltaData = t.DeltaData;
  LblImportTemp = t.ImportCaption, ProgressTemp = t.Bar, LblResultTemp = t.Result;
  TSeriesPage& r = *FSeries[isRef1];
  CBoxRef1 = r.Box, ComboRef1Unit = r.Combo, GridRef1 = r.Grid, RBRef1AllData = r.All, RBRef1TimeChange = r.Time,
  RBRef1DataChange = r.Data, EditRef1TimeDelta = r.DeltaTime, EditRef1DataDelta = r.DeltaData;
  LblImportRef1 = r.ImportCaption, ProgressRef1 = r.Bar, LblResultRef1 = r.Result;
}

void TFormImportData::FormCreate() {
  // Columns start unset (-1), and the deltas start as NaN, which fails CheckSeriesPage's "> 0"
  // test until the user enters a delta.
  FStartRow = 1;
  FSelectTempIn = true;
  FDateCol = FTimeCol = FFlowCol = FPowerCol = FTempInCol = FTempOutCol = FRef1Col = FRef2Col = -1;
  FDeltaFlowTime = FDeltaHeatTime = FDeltaTempTime = FDeltaRef1Time = NaN;
  FDeltaFlowData = FDeltaHeatData = FDeltaTempData = FDeltaRef1Data = NaN;

  // Each unit item keeps its TConvType as item data; FileUnitOf, SeriesUnitChange and
  // RetranslateUi rely on it.
  for (TConvType u : GetConvTypes(cfFlow)) ComboFlowUnit->addItem(ConvTypeToDisplayText(u), u);
  FTimeUnit = ctSecond;
  FFlowUnit = ctCubicMeterPerSecond;
  for (TConvType u : GetConvTypes(cfPower)) ComboHeatUnit->addItem(ConvTypeToDisplayText(u), u);
  for (QComboBox* c : {ComboTempUnit, ComboRef1Unit}) {
    c->addItem(QStringLiteral("°C"), ctCelsius);
    c->addItem(QStringLiteral("K"), ctKelvin);
    c->addItem(QStringLiteral("°F"), ctFahrenheit);
  }
  // Until the caller sets the units of the test.
  FPowerUnit = ctWatt;
  // Temperature and reference units are chosen from three fixed items; UpdateSeriesPage finds the
  // current unit by its data.
  FTemperatureUnit = FRef1Unit = ctCelsius;

  // Besides the formats of the loggers, the ISO date that data exports and
  // spreadsheets write (2024-05-02), read with its own dashes.
  for (const char* f : {"DD/MM/YY", "DD/MM/YYYY", "MM/DD/YY", "MM/DD/YYYY", "DD.MM.YY", "MM.DD.YY", "YYYY-MM-DD"})
    CBoxDateFormat->addItem(QString::fromLatin1(f));
  // The locale's format is selected and added when missing; InternalFormat is then taken again
  // when the time page is shown.
  SelectLocaleDateFormat();
  InternalFormat = DateFormatPatternFromText(CBoxDateFormat->currentText());

  // These ticks come before the connections below, so they trigger no split or page check.
  TabCB->setChecked(true);
  TreatCB->setChecked(true);
  for (auto& p : FSeries) p->Box->setChecked(true);

  // Handlers, connected once the initial state is set.
  connect(BtnNext, &QPushButton::clicked, this, &TFormImportData::BtnNextClick);
  connect(BtnPrev, &QPushButton::clicked, this, &TFormImportData::BtnPrevClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFormImportData::reject);
  // Typing a start row re-evaluates the page, so that a corrected entry frees Next again.
  connect(EditStartRow, &QLineEdit::textChanged, this, [this] {
    // Only the first page depends on the start row; on other pages the text does not touch Next.
    if (PageIndex() == PageFirst) BtnNext->setEnabled(CheckPage());
  });
  // The preview's row index is 0-based; GridPreviewClick turns it into the 1-based start row.
  connect(GridPreview, &QTableView::clicked, this, [this](const QModelIndex& i) { GridPreviewClick(i.row()); });
  connect(DateTimeZero, &QDateTimeEdit::dateTimeChanged, this, &TFormImportData::DateTimeZeroChange);
  // Any separator change re-splits the lines and refreshes the current grid.
  for (QCheckBox* c : {TabCB, SemicolonCB, CommaCB, SpaceCB, OtherCB, TreatCB})
    connect(c, &QCheckBox::toggled, this, &TFormImportData::TabCBClick);
  connect(OtherEdit, &QLineEdit::textChanged, this, &TFormImportData::TabCBClick);
  // Another date format is checked against the column at once.
  connect(CBoxDateFormat, &QComboBox::currentIndexChanged, this, [this] {
    // currentIndexChanged fires also when SelectReadingDateFormat changes the format, so the date
    // check follows automatic choices too.
    if (PageIndex() == PageDate) BtnNext->setEnabled(CheckPage());
  });

  using TClick = void (TFormImportData::*)(int, int);
  const std::pair<QTableView*, TClick> grids[] = {
      {GridDate, &TFormImportData::GridDateClickCell}, {GridTime, &TFormImportData::GridTimeClickCell},
      {GridFlow, &TFormImportData::GridFlowClickCell}, {GridHeat, &TFormImportData::GridHeatClickCell},
      {GridTemp, &TFormImportData::GridTempClickCell}, {GridRef1, &TFormImportData::GridRef1ClickCell}};
  for (const auto& [grid, handler] : grids) {
    // A cell click passes its row plus 1 and a header click passes row 0; the handlers use only
    // the column.
    connect(grid, &QTableView::clicked, this,
            [this, handler = handler](const QModelIndex& i) { (this->*handler)(i.row() + 1, i.column()); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, handler = handler](int c) { (this->*handler)(0, c); });
  }
  connect(CBoxFlow, &QCheckBox::toggled, this, &TFormImportData::CBoxFlowClick);
  connect(CBoxHeat, &QCheckBox::toggled, this, &TFormImportData::CBoxHeatClick);
  connect(CBoxTemp, &QCheckBox::toggled, this, &TFormImportData::CBoxTempClick);
  connect(CBoxRef1, &QCheckBox::toggled, this, &TFormImportData::CBoxRef1Click);
  // activated fires only on a user's choice, not on UpdateSeriesPage's setCurrentIndex, so showing
  // a page does not overwrite the stored unit.
  connect(ComboFlowUnit, &QComboBox::activated, this, &TFormImportData::ComboFlowUnitChange);
  connect(ComboHeatUnit, &QComboBox::activated, this, &TFormImportData::ComboHeatUnitChange);
  connect(ComboTempUnit, &QComboBox::activated, this, &TFormImportData::ComboTempUnitChange);
  connect(ComboRef1Unit, &QComboBox::activated, this, &TFormImportData::ComboRef1UnitChange);
  for (auto& p : FSeries) {
    // All series pages share one handler; it only re-runs CheckPage, which looks at the current
    // page.
    connect(p->DeltaTime, &QLineEdit::textChanged, this, &TFormImportData::EditFlowDeltaTimeChange);
    connect(p->DeltaData, &QLineEdit::textChanged, this, &TFormImportData::EditFlowDeltaTimeChange);
    // Every page's filter buttons re-evaluate Next, so its state always follows the page.
    for (QRadioButton* b : {p->All, p->Time, p->Data})
      connect(b, &QRadioButton::toggled, this, &TFormImportData::EditFlowDeltaTimeChange);
  }
}

void TFormImportData::SelectLocaleDateFormat() {
  // The locale's short date format, offered when no item reads the same (any case).
  const QString fmt = LocaleShortDateFormat(QLocale());
  // MatchFixedString compares the whole text without case, so "dd.mm.yyyy" matches an item
  // "DD.MM.YYYY".
  int i = CBoxDateFormat->findText(fmt, Qt::MatchFixedString);
  if (i < 0) {
    CBoxDateFormat->addItem(fmt);
    i = CBoxDateFormat->count() - 1;
  }
  CBoxDateFormat->setCurrentIndex(i);
}

void TFormImportData::RetranslateUi() {
  setWindowTitle(InterfaceText("Logger-Daten importieren", "Import logger data"));
  // The file name line exists only after Prepare or ImportTolvLogger set FFileName.
  if (!FFileName.isEmpty()) LblFilename->setText(FormatMsg(Msg(937), {FFileName}));
  LblStartRow->setText(Msg(950));
  GridPreview->setToolTip(
      InterfaceText("Zeile anklicken um Importanfang festzulegen", "Click a row to start the import there"));
  LblDateTimeZero->setText(InterfaceText("Versuchsbeginn (t=0)", "Test start (t=0)"));
  // The two flags are passed as shown; their meaning lies in ShowInInterfaceLocale.
  ShowInInterfaceLocale(DateTimeZero, true, true);
  DateTimeZero->setToolTip(InterfaceText("Zeilen bis zu diesem Zeitpunkt werden nicht importiert, die Zeiten der "
                                         "übrigen zählen ab ihm. Mit „Schließen“ wird er der Versuchsbeginn.",
                                         "Rows up to this moment are not imported; the times of the others count "
                                         "from it. “Close” makes it the test start."));
  GroupSeparator->setTitle(InterfaceText("Trennzeichen", "Separators"));
  TabCB->setText(InterfaceText("Tab", "Tab"));
  SemicolonCB->setText(InterfaceText("Semikolon", "Semicolon"));
  CommaCB->setText(InterfaceText("Komma", "Comma"));
  SpaceCB->setText(InterfaceText("Leerzeichen", "Space"));
  OtherCB->setText(InterfaceText("Andere", "Other"));
  TreatCB->setText(Msg(962));
  LblDate->setText(Msg(963));
  LblDateFormat->setText(Msg(964));
  LblTime->setText(Msg(965));
  CBoxFlow->setText(Msg(966));
  CBoxHeat->setText(Msg(972));
  CBoxTemp->setText(Msg(975));
  CBoxRef1->setText(InterfaceText("Referenztemperatur importieren", "Import reference temperature"));
  LblTempColumns->setText(Msg(976));
  // The unit lists keep their unit types as item data; only the shown names follow the language.
  for (QComboBox* c : {ComboFlowUnit, ComboHeatUnit})
    for (int i = 0; i < c->count(); ++i)
      c->setItemText(i, ConvTypeToDisplayText(static_cast<TConvType>(c->itemData(i).toInt())));
  for (int s = 0; s < ImportSeriesCount; ++s) {
    TSeriesPage& p = *FSeries[static_cast<size_t>(s)];
    p.UnitLabel->setText(Msg(967));
    p.FilterGroup->setTitle(InterfaceText("Filter", "Filter"));
    p.All->setText(Msg(971));
    // The filter captions carry unit names, so they are rebuilt with the page texts.
    UpdateFilterCaptions(s);
  }
  LblImportFlow->setText(Msg(945));
  LblImportHeat->setText(Msg(948));
  LblImportTemp->setText(Msg(949));
  LblImportRef1->setText(InterfaceText("Importieren der Referenztemperaturen", "Importing reference temperatures"));
  BtnPrev->setText(InterfaceText("< Zurück", "< Back"));
  // Next becomes the finishing button on the last page, as ShowPage sets it.
  BtnNext->setText(PageIndex() == LastPage ? Msg(32) : Msg(953));
  BtnCancel->setText(InterfaceText("Abbrechen", "Cancel"));
  RefreshCaptions();
  ShowFileProblem();
  // The date and series pages hold hint texts; checking again rewrites them in the new language.
  if (PageIndex() == PageDate || (PageIndex() >= PageFlow && PageIndex() <= PageRef1)) CheckPage();
  // Only a pending import has results to describe; after a commit or reject FImported is empty.
  if (PageIndex() == LastPage && FImportPending) ShowImportTexts();
}

void TFormImportData::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(e);
}

void TFormImportData::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only once shown can the dialog measure and widen; the first page's preview is sized, otherwise
  // the grid of the current page.
  WidenToFit(PageIndex() == PageFirst ? GridPreview : GridOfPage(PageIndex()));
}

// ---------------------------------------------------------------------------
// Series state by index

int& TFormImportData::ColOf(int ASeries) {
  // Any index other than the first three falls to the reference series; the temperature series
  // also has FTempOutCol, which callers handle themselves.
  switch (ASeries) {
    case isFlow: return FFlowCol;
    case isPower: return FPowerCol;
    case isTemperature: return FTempInCol;
    default: return FRef1Col;
  }
}

// Returns a reference, so CheckSeriesPage stores parsed deltas through it.
double& TFormImportData::DeltaTimeOf(int ASeries) {
  switch (ASeries) {
    case isFlow: return FDeltaFlowTime;
    case isPower: return FDeltaHeatTime;
    case isTemperature: return FDeltaTempTime;
    default: return FDeltaRef1Time;
  }
}

double& TFormImportData::DeltaDataOf(int ASeries) {
  switch (ASeries) {
    case isFlow: return FDeltaFlowData;
    case isPower: return FDeltaHeatData;
    case isTemperature: return FDeltaTempData;
    default: return FDeltaRef1Data;
  }
}

// All four starts get the same value in DateTimeZeroChange.
TDateTime TFormImportData::StartOf(int ASeries) const {
  switch (ASeries) {
    case isFlow: return FFlowStart;
    case isPower: return FHeatStart;
    case isTemperature: return FTempStart;
    default: return FRef1Start;
  }
}

// Also written by ConvertBlockLogger with the units a block file names.
TConvType& TFormImportData::FileUnitOf(int ASeries) {
  switch (ASeries) {
    case isFlow: return FFlowUnit;
    case isPower: return FPowerUnit;
    case isTemperature: return FTemperatureUnit;
    default: return FRef1Unit;
  }
}

TImportFilterKind TFormImportData::FilterOf(int ASeries) const {
  const TSeriesPage& p = *FSeries[static_cast<size_t>(ASeries)];
  // The three buttons are exclusive in their group; with none of Time and Data checked the filter
  // is all data.
  if (p.Time->isChecked()) return ifTimeChange;
  if (p.Data->isChecked()) return ifDataChange;
  return ifAllData;
}

// ---------------------------------------------------------------------------
// Pages

int TFormImportData::PageIndex() const { return PageControl1->currentIndex(); }

QTableView* TFormImportData::GridOfPage(int APage) const {
  switch (APage) {
    case PageSeparator: return GridSeparator;
    case PageDate: return GridDate;
    case PageTime: return GridTime;
    case PageFlow:
    case PageHeat:
    case PageTemp:
    // Example: PageHeat (5) minus PageFlow (4) gives series 1, the heat page's grid.
    case PageRef1: return FSeries[static_cast<size_t>(APage - PageFlow)]->Grid;
    default: return nullptr;
  }
}

// The shared table is shown by the grid of the current page only; the grids
// of hidden pages let go of it so that large files are not laid out seven times.
void TFormImportData::AttachGrid(int APage) {
  // GridOfPage gives a grid for every page in this range, so g is never null here.
  for (int p = PageSeparator; p <= PageRef1; ++p) {
    QTableView* g = GridOfPage(p);
    if (p == APage) {
      // Setting the same model again is skipped, since it would reset the view.
      if (g->model() != FTableModel) g->setModel(FTableModel);
    } else if (g->model()) {
      g->setModel(nullptr);
    }
  }
}

// Column headers of the current page: the quantities chosen on it and on the
// pages before it.
void TFormImportData::RefreshCaptions() {
  // Example: on the flow page with date in column 0 and time in 1, headers 0 and 1 get their
  // captions; a column chosen on the heat page stays unnamed until that page is reached.
  const int page = PageIndex();
  QMap<int, QString> c;
  for (const TColumnRole& r : ColumnRoles())
    if (page >= r.Page && *r.Col >= 0) c[*r.Col] = r.Caption;
  FTableModel->SetCaptions(c);
}

std::vector<TFormImportData::TColumnRole> TFormImportData::ColumnRoles() {
  // Each role points at its column field, so callers read and clear columns through the list; the
  // temperature page has two roles.
  return {{PageDate, &FDateCol, Msg(939)},
          {PageTime, &FTimeCol, Msg(940)},
          {PageFlow, &FFlowCol, Msg(941)},
          {PageHeat, &FPowerCol, Msg(947)},
          {PageTemp, &FTempInCol, InterfaceText("T (Vorlauf)", "T (inlet)")},
          {PageTemp, &FTempOutCol, InterfaceText("T (Rücklauf)", "T (return)")},
          {PageRef1, &FRef1Col, InterfaceText("Referenzmessung", "Reference")}};
}

void TFormImportData::FitColumns(QTableView* AGrid) {
  if (!AGrid || !AGrid->model()) return;
  // Sizing to contents first gives the header the length WidenToFit measures.
  AGrid->resizeColumnsToContents();
  WidenToFit(AGrid);
}

// Makes the window wide enough for every column of the grid, as far as the
// screen allows: a logger file of six or more columns should not open with
// its headers cut off.
void TFormImportData::WidenToFit(QTableView* AGrid) {
  if (!AGrid || !AGrid->model() || !isVisible()) return;
  QScrollBar* vbar = AGrid->verticalScrollBar();
  // The width the grid needs: its header's length, both frame edges and a visible vertical scroll
  // bar. Example: a header of 900, frames of 1 and a bar of 15 need 917; a grid 700 wide misses
  // 217.
  const int need = AGrid->horizontalHeader()->length() + 2 * AGrid->frameWidth() +
                   (vbar->isVisible() ? vbar->width() : 0);
  const int missing = need - AGrid->width();
  if (missing <= 0) return;
  int limit = width() + missing;
  const QScreen* sc = screen();
  // At most 95 percent of the screen's free width: with a dialog 760 wide and 217 missing, the
  // limit is 977, well under 1824 on a screen 1920 wide.
  if (sc) limit = std::min(limit, sc->availableGeometry().width() * 19 / 20);
  if (limit <= width()) return;
  const QRect frame = frameGeometry();
  // The frame's right edge after the resize, computed from the old frame before it changes.
  // Example: left 1000, limit 977 and 16 of frame give 1992.
  const int frameRight = frame.left() + limit + (frame.width() - width()) - 1;
  resize(limit, height());
  // Widening grows to the right; a window that would now reach past the
  // screen's edge moves left, so that Next and Cancel stay within reach.
  if (!sc) return;
  const QRect avail = sc->availableGeometry();
  // Example: with the free area ending at 1919, the window moves left by 73 to 927, but never past
  // the area's left edge.
  if (frameRight > avail.right()) move(std::max(avail.left(), frame.left() - (frameRight - avail.right())), frame.top());
}

void TFormImportData::ShowPage(int Index) {
  // Out-of-range indices are pinned to the first or last page.
  Index = std::clamp(Index, 0, LastPage);
  PageControl1->setCurrentIndex(Index);
  // The table is attached before the page's own steps, which size its columns.
  AttachGrid(Index);
  if (Index != LastPage) {
    // Leaving the last page drops what it imported; showing it again imports anew.
    FImportPending = false;
    FImported = {};
    FNotes.clear();
  }
  BtnPrev->setEnabled(Index > 0);
  if (Index == LastPage) {
    BtnNext->setText(Msg(32));
    BtnNext->setEnabled(true);
    BtnCancel->setEnabled(false);
    // The import runs on entering the last page; Cancel is disabled, so the way out is Back or the
    // finishing button.
    ImportAll();
    return;
  }
  BtnCancel->setEnabled(true);
  BtnNext->setText(Msg(953));
  RefreshCaptions();
  switch (Index) {
    case PageFirst: BtnNext->setEnabled(CheckPage()); break;
    case PageSeparator:
      // Entering the separator page splits the lines with the current start row, which the first
      // page just checked.
      SplitPreviewIntoColumns();
      BtnNext->setEnabled(CheckPage());
      break;
    case PageDate:
      // The columns are sized before one is chosen: the user picks the date
      // column by what the cells show.
      FitColumns(GridDate);
      SelectReadingDateFormat();
      BtnNext->setEnabled(CheckPage());
      break;
    case PageTime:
      // The format chosen on the date page is taken over here, before the time page and the import
      // use it.
      InternalFormat = DateFormatPatternFromText(CBoxDateFormat->currentText());
      FitColumns(GridTime);
      // The time page needs only a chosen column; no check of its values is made.
      BtnNext->setEnabled(FTimeCol >= 0);
      break;
    case PageFlow: UpdateFlowPage(); break;
    case PageHeat: UpdateHeatPage(); break;
    case PageTemp: UpdateTemperaturePage(); break;
    case PageRef1: UpdateRef1Page(); break;
  }
}

bool TFormImportData::CheckPage() {
  const int page = PageIndex();
  switch (page) {
    case PageFirst: {
      int v = 0;
      // Text that does not parse keeps Next disabled and leaves FStartRow as it was.
      if (!TryStrToInt(EditStartRow->text(), v)) return false;
      FStartRow = v;
      // A parsed value is stored even when it is 0 or negative; a file problem also keeps Next
      // disabled.
      return v > 0 && FTextProblem == TImportTextProblem::None;
    }
    case PageDate: return CheckDatePage();
    case PageFlow:
    case PageHeat:
    case PageTemp:
    case PageRef1: return CheckSeriesPage(page - PageFlow);
    // The separator and time pages have no check here; the time page sets Next itself in ShowPage
    // and ChooseColumn.
    default: return true;
  }
}

bool TFormImportData::CheckSeriesPage(int ASeries) {
  const TSeriesPage& p = *FSeries[static_cast<size_t>(ASeries)];
  // The reason Next is disabled, shown under the page so that the user knows what is missing.
  int why = 0;
  if (p.Box->isChecked()) {
    // Deltas are stored even when the filter does not use them, so ImportSettings passes what the
    // fields hold.
    DeltaTimeOf(ASeries) = ParseDelta(p.DeltaTime->text());
    DeltaDataOf(ASeries) = ParseDelta(p.DeltaData->text());
    // The temperature page needs both the inlet and the return column; each kind of missing column
    // names its own string-table reason.
    if (ColOf(ASeries) < 0 || (ASeries == isTemperature && FTempOutCol < 0))
      why = ASeries == isTemperature ? 2941 : ASeries == isRef1 ? 2942 : 2940;
    else if (p.Time->isChecked() && !(DeltaTimeOf(ASeries) > 0))
      why = 2943;
    else if (p.Data->isChecked() && !(DeltaDataOf(ASeries) > 0))
      why = 2944;
  }
  // An unticked series needs nothing: its hint is cleared and Next is free.
  p.Hint->setText(why ? Msg(why) : QString());
  return why == 0;
}

// A date column whose first rows read in none of their dates in the chosen
// format would import no row: the page says so, naming the column, the format
// and the first value, and keeps Next disabled.
bool TFormImportData::CheckDatePage() {
  QString why;
  if (FDateCol >= 0) {
    const QString format = CBoxDateFormat->currentText();
    const TDateColumnCheck c =
        CheckDateColumn(FTableModel->Table(), FDateCol, DateFormatPatternFromText(format));
    const QString col = QString::number(FDateCol + 1);
    if (c.Cells == 0) {
      why = InterfaceText("Die Spalte %1 enthält in ihren ersten Zeilen kein Datum.",
                          "Column %1 holds no date in its first rows.")
                .arg(col);
    } else if (c.Read == 0) {
      why = InterfaceText("Kein Datum der ersten Zeilen der Spalte %1 lässt sich im Datumsformat „%2“ lesen; das "
                          "erste lautet „%3“. Wählen Sie das Format, in dem die Datei ihre Daten schreibt.",
                          "No date in the first rows of column %1 reads in the date format “%2”; the first is "
                          "“%3”. Choose the format in which the file writes its dates.")
                .arg(col, format, c.FirstValue);
      // A space in the first value hints that date and time share a cell, which the Space
      // separator would split.
      if (c.FirstValue.contains(u' '))
        why += u' ' + InterfaceText("Stehen Datum und Uhrzeit in einer Zelle, kreuzen Sie auf der Seite davor „%1“ "
                                    "als Trennzeichen an.",
                                    "If date and time share one cell, tick “%1” among the separators on the page "
                                    "before.")
                          .arg(SpaceCB->text());
    }
  }
  LblDateCheck->setText(why);
  // With no date column chosen the label stays hidden, yet Next is still disabled.
  LblDateCheck->setVisible(!why.isEmpty());
  return FDateCol >= 0 && why.isEmpty();
}

// When the chosen format reads no date of the column, the first offered
// format that reads them is chosen instead; a format that reads is left as
// the user chose it.
void TFormImportData::SelectReadingDateFormat() {
  if (FDateCol < 0) return;
  const TImportTable& table = FTableModel->Table();
  // A format that reads at least one date is kept, even if another would read more.
  if (CheckDateColumn(table, FDateCol, DateFormatPatternFromText(CBoxDateFormat->currentText())).Read > 0) return;
  QStringList formats;
  for (int i = 0; i < CBoxDateFormat->count(); ++i) formats << CBoxDateFormat->itemText(i);
  // Formats are tried in the combo's order, the locale's added format included; -1 leaves the
  // selection as it is.
  const int i = FindReadingDateFormat(table, FDateCol, formats);
  if (i >= 0) CBoxDateFormat->setCurrentIndex(i);
}

QString TFormImportData::DatePageHint() const { return LblDateCheck->text(); }

QString TFormImportData::SeriesPageHint(int ASeries) const { return FSeries[static_cast<size_t>(ASeries)]->Hint->text(); }

void TFormImportData::BtnNextClick() {
  const int page = PageIndex();
  // On the last page Next is the finishing button and commits through accept.
  if (page == LastPage) {
    accept();
    return;
  }
  // A page that fails its check is not left; the check has already set its hint and Next.
  if (CheckPage()) ShowPage(page + 1);
}

void TFormImportData::BtnPrevClick() {
  const int page = PageIndex();
  if (page > 0) ShowPage(page - 1);
}

void TFormImportData::accept() {
  // The commit runs before the dialog closes, so callers read FCommittedPoints after exec returns.
  CommitImport();
  QDialog::accept();
}

void TFormImportData::reject() {
  // Cancel or closing the window discards an import that was shown but not committed.
  FCommittedPoints = 0;
  FImportPending = false;
  FImported = {};
  QDialog::reject();
}

bool TFormImportData::CommitImport() {
  FCommittedPoints = 0;
  // Without a pending import nothing is written and the count stays 0.
  if (!FImportPending) return false;
  int total = 0;
  // The total is counted before FImported is written and cleared.
  for (const TImportSeriesResult& r : FImported) total += r.Count();
  WriteImportedSeries(FImported, TImportTargets{FFlow, FPower, FTemperature, FRef1});
  FImportPending = false;
  FImported = {};
  FCommittedPoints = total;
  return true;
}

// ---------------------------------------------------------------------------
// File and separators

void TFormImportData::SetPreviewLines(std::shared_ptr<const TTextLines> ALines) {
  FLines = std::move(ALines);
  // A null pointer counts as no problem, so an emptied preview shows no reason.
  FTextProblem = FLines ? CheckImportText(*FLines) : TImportTextProblem::None;
  ShowFileProblem();
  FPreviewModel->SetLines(FLines);
  // An empty table replaces the one split from the previous file's lines; SplitPreviewIntoColumns
  // fills it again on the separator page.
  FTableModel->SetTable(TImportTable());  // the earlier file's table lets go of its text
  // The window may widen only when it is visible, which WidenToFit checks.
  FitColumns(GridPreview);
}

// An empty, header-only or binary file stops the wizard on its first page with a reason.
void TFormImportData::ShowFileProblem() {
  int id = 0;
  switch (FTextProblem) {
    case TImportTextProblem::None: break;
    case TImportTextProblem::Empty: id = 2930; break;
    case TImportTextProblem::HeaderOnly: id = 2931; break;
    case TImportTextProblem::Binary: id = 2932; break;
  }
  LblFileProblem->setText(id ? Msg(id) : QString());
  LblFileProblem->setVisible(id != 0);
}

void TFormImportData::Prepare(const QString& AFilename) {
  // Showing the first page also drops an import left pending on the last page.
  ShowPage(PageFirst);
  FFileName = AFilename;
  // The wizard lives as long as its window: each import's clicks on the
  // temperature page begin with the inlet, as the page says, whatever the
  // last import's clicks left.
  FSelectTempIn = true;
  LblFilename->setText(FormatMsg(Msg(937), {AFilename}));
  TWaitCursor wait;
  FSkippedBlocks = 0;
  // An .xls file is first tried as a block file; when the conversion fails its text is shown as it
  // is.
  QString text = LoadTextFile(AFilename);
  std::shared_ptr<const TTextLines> lines;
  if (IsXlsFile(AFilename)) {
    QStringList blockLines = SplitBlockFileLines(text);
    // ConvertBlockLogger also sets separators, columns, units and the test start for the converted
    // table.
    if (ConvertBlockLogger(blockLines)) lines = std::make_shared<const TTextLines>(blockLines);
  }
  if (!lines) lines = std::make_shared<const TTextLines>(std::move(text));
  SetPreviewLines(std::move(lines));
  // A file problem found by SetPreviewLines keeps Next disabled on the first page.
  BtnNext->setEnabled(CheckPage());
}

// Row index 3 sets the start row to "4"; the textChanged handler then re-checks the page.
void TFormImportData::GridPreviewClick(int ARow) { EditStartRow->setText(QString::number(ARow + 1)); }

void TFormImportData::DateTimeZeroChange() {
  const TDateTime v = DateTimeToOle(DateTimeZero->dateTime());
  // All series share one test start; StartOf reads them back per series.
  FFlowStart = FHeatStart = FTempStart = FRef1Start = v;
}

void TFormImportData::TabCBClick() { SplitPreviewIntoColumns(); }

void TFormImportData::SplitPreviewIntoColumns() {
  TSeparatorSettings s;
  s.Tab = TabCB->isChecked();
  s.Semicolon = SemicolonCB->isChecked();
  s.Comma = CommaCB->isChecked();
  s.Space = SpaceCB->isChecked();
  s.Other = OtherCB->isChecked();
  s.OtherText = OtherEdit->text();
  s.Merge = TreatCB->isChecked();
  TImportTable table;
  // The table is rebuilt from the shared lines from FStartRow on, so a start row changed on the
  // first page takes effect here.
  table.Assign(FLines, FStartRow, s);
  FTableModel->SetTable(table);
  RefreshCaptions();
  // The grid sized is the one of the current page, which AttachGrid gave the new table.
  FitColumns(GridOfPage(PageIndex()));
}

void TFormImportData::MergeSeparators(QStringList& Strings) {
  // Only with TreatCB ticked: the empty fields between adjacent separators are removed.
  if (TreatCB->isChecked()) Strings.removeAll(QString());
}

QStringList& TFormImportData::SplitBySeparator(const QStringList& Source, QStringList& Dest, bool Enabled,
                                               const QString& Separator) {
  // The views point into Source's strings and are turned into copies before returning; Dest is
  // appended to, not cleared.
  std::vector<QStringView> src(Source.begin(), Source.end()), dst;
  ::SplitBySeparator(src, dst, Enabled, Separator);
  for (QStringView v : dst) Dest.append(v.toString());
  return Dest;
}

// ---------------------------------------------------------------------------
// Columns

void TFormImportData::GridDateClickCell(int, int ACol) { ChooseColumn(PageDate, ACol); }
void TFormImportData::GridTimeClickCell(int, int ACol) { ChooseColumn(PageTime, ACol); }
void TFormImportData::GridFlowClickCell(int, int ACol) { ChooseColumn(PageFlow, ACol); }
void TFormImportData::GridHeatClickCell(int, int ACol) { ChooseColumn(PageHeat, ACol); }
void TFormImportData::GridTempClickCell(int, int ACol) { ChooseColumn(PageTemp, ACol); }
void TFormImportData::GridRef1ClickCell(int, int ACol) { ChooseColumn(PageRef1, ACol); }

void TFormImportData::ChooseColumn(int APage, int ACol) {
  // Clicks outside a cell give a negative column and are ignored.
  if (ACol < 0) return;
  // Columns taken on the pages before this one.
  const int taken[] = {FDateCol, FTimeCol, FFlowCol, FPowerCol, FTempInCol, FTempOutCol};
  // Columns of the pages before: none on the date page, the date on the time page, date and time
  // on the flow page, up to all six on the reference page. The temperature page checks only four,
  // since its two columns are handled below.
  const int takenCount = APage == PageRef1 ? 6 : APage - PageDate;
  for (int i = 0; i < takenCount; ++i)
    if (taken[i] == ACol) {
      // A column already used earlier is refused with a message and nothing changes.
      Prompts().MessageDlg(Msg(942), mtError, mbOK);
      return;
    }
  switch (APage) {
    case PageDate:
      FDateCol = ACol;
      // A new date column may need another format; this picks one that reads it.
      SelectReadingDateFormat();
      break;
    case PageTime: FTimeCol = ACol; break;
    case PageFlow: FFlowCol = ACol; break;
    case PageHeat: FPowerCol = ACol; break;
    case PageTemp:
      // Clicks alternate between the inlet and the return column.
      if (FSelectTempIn) {
        // Example: with the inlet in 3 and the return in 4, a click on 4 makes 4 the inlet and
        // unsets the return, and the next click sets the return.
        FTempInCol = ACol;
        if (FTempOutCol == ACol) FTempOutCol = -1;
        FSelectTempIn = false;
      } else {
        FTempOutCol = ACol;
        if (FTempInCol == ACol) FTempInCol = -1;
        FSelectTempIn = true;
      }
      break;
    case PageRef1: FRef1Col = ACol; break;
  }
  // A later page that held this column loses it, so no column serves two roles.
  ReleaseColumnOfLaterPages(APage, ACol);
  RefreshCaptions();
  FitColumns(GridOfPage(APage));
  // The time page needs nothing beyond its column; other pages are checked, which also updates
  // their hints.
  BtnNext->setEnabled(APage == PageTime ? true : CheckPage());
}

void TFormImportData::ReleaseColumnOfLaterPages(int APage, int ACol) {
  for (const TColumnRole& r : ColumnRoles()) {
    // Roles of this page and earlier ones are skipped; the temperature page's pair is settled in
    // ChooseColumn itself.
    if (r.Page <= APage || *r.Col != ACol) continue;
    *r.Col = -1;
    Prompts().MessageDlg(InterfaceText("Die Spalte %1 war „%2“ zugeordnet. Diese Zuordnung ist aufgehoben; wählen "
                                       "Sie für „%2“ eine andere Spalte.",
                                       "Column %1 was assigned to \"%2\". That assignment is cleared; choose another "
                                       "column for \"%2\".")
                             .arg(QString::number(ACol + 1), r.Caption),
                         mtInformation, mbOK);
  }
}

// ---------------------------------------------------------------------------
// Series pages

void TFormImportData::UpdateFlowPage() { UpdateSeriesPage(isFlow); }
void TFormImportData::UpdateHeatPage() { UpdateSeriesPage(isPower); }
void TFormImportData::UpdateTemperaturePage() { UpdateSeriesPage(isTemperature); }
void TFormImportData::UpdateRef1Page() { UpdateSeriesPage(isRef1); }

void TFormImportData::UpdateFilterCaptions(int ASeries) {
  TSeriesPage& p = *FSeries[static_cast<size_t>(ASeries)];
  // The time-filter caption always names the time unit; the data-filter caption names the file's
  // unit of the series.
  p.Time->setText(FormatMsg(Msg(943), {ConvTypeToDisplayText(FTimeUnit)}));
  // Flow and power name the stored file unit; the temperature pages take the combo's text, which
  // UpdateSeriesPage has just set to that unit.
  const QString unitText = ASeries == isFlow || ASeries == isPower ? ConvTypeToDisplayText(FileUnitOf(ASeries))
                                                                    : p.Combo->currentText();
  p.Data->setText(FormatMsg(Msg(944), {unitText}));
}

void TFormImportData::UpdateSeriesPage(int ASeries) {
  TSeriesPage& p = *FSeries[static_cast<size_t>(ASeries)];
  const bool on = p.Box->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{p.UnitLabel, p.Combo, p.GridLabel, p.Grid, p.FilterGroup, p.All,
                                                    p.Time, p.Data, p.DeltaTime, p.DeltaData})
    if (w) w->setEnabled(on);
  // findData returns -1 when the unit is not among the items, which leaves the combo with no item
  // selected.
  p.Combo->setCurrentIndex(p.Combo->findData(FileUnitOf(ASeries)));
  UpdateFilterCaptions(ASeries);
  {
    // Without blocking, each setText would run CheckPage and store a parsed delta before both
    // fields hold their values again.
    const QSignalBlocker b1(p.DeltaTime), b2(p.DeltaData);
    // A NaN delta is written as DeltaText formats it; CheckSeriesPage reads it back the same way.
    p.DeltaTime->setText(DeltaText(DeltaTimeOf(ASeries)));
    p.DeltaData->setText(DeltaText(DeltaDataOf(ASeries)));
  }
  RefreshCaptions();
  FitColumns(p.Grid);
  // The page's check sets Next and fills its hint when something is missing.
  BtnNext->setEnabled(CheckPage());
}

void TFormImportData::SeriesBoxClick(int ASeries) {
  if (!FSeries[static_cast<size_t>(ASeries)]->Box->isChecked()) {
    // Unticking drops the series' column; ticking again does not restore it.
    ColOf(ASeries) = -1;
    if (ASeries == isTemperature) FTempOutCol = -1;
  }
  UpdateSeriesPage(ASeries);
}

void TFormImportData::CBoxFlowClick() { SeriesBoxClick(isFlow); }
void TFormImportData::CBoxHeatClick() { SeriesBoxClick(isPower); }
void TFormImportData::CBoxTempClick() { SeriesBoxClick(isTemperature); }
void TFormImportData::CBoxRef1Click() { SeriesBoxClick(isRef1); }

void TFormImportData::SeriesUnitChange(int ASeries) {
  const QVariant u = FSeries[static_cast<size_t>(ASeries)]->Combo->currentData();
  // An item without data leaves the stored unit as it was, but the captions are still rebuilt.
  if (u.isValid()) FileUnitOf(ASeries) = static_cast<TConvType>(u.toUInt());
  UpdateFilterCaptions(ASeries);
}

void TFormImportData::ComboFlowUnitChange() { SeriesUnitChange(isFlow); }
void TFormImportData::ComboHeatUnitChange() { SeriesUnitChange(isPower); }
void TFormImportData::ComboTempUnitChange() { SeriesUnitChange(isTemperature); }
void TFormImportData::ComboRef1UnitChange() { SeriesUnitChange(isRef1); }

// Shared by every series page's delta fields and filter buttons; it checks only the current page.
void TFormImportData::EditFlowDeltaTimeChange() { BtnNext->setEnabled(CheckPage()); }

// ---------------------------------------------------------------------------
// Import

TImportSettings TFormImportData::ImportSettings() {
  TImportSettings s;
  s.DateCol = FDateCol;
  s.TimeCol = FTimeCol;
  s.DateFormat = InternalFormat;
  s.Locale = QLocale();
  s.TimeUnit = FTimeUnit;
  // The targets decide the unit each series is converted into.
  const TImportTargets targets{FFlow, FPower, FTemperature, FRef1};
  for (int i = 0; i < ImportSeriesCount; ++i) {
    TImportSeriesChoice& sp = s.Series[static_cast<size_t>(i)];
    sp.Active = FSeries[static_cast<size_t>(i)]->Box->isChecked();
    sp.Col = ColOf(i);
    // Only the temperature series has a second column, the return.
    sp.Col2 = i == isTemperature ? FTempOutCol : -1;
    sp.Start = StartOf(i);
    sp.Filter = FilterOf(i);
    sp.DeltaTime = DeltaTimeOf(i);
    sp.DeltaData = DeltaDataOf(i);
    sp.FileUnit = FileUnitOf(i);
    sp.TargetUnit = ImportTargetUnit(targets, static_cast<TImportSeries>(i));
  }
  return s;
}

void TFormImportData::ImportAll() {
  for (auto& p : FSeries) {
    // Results and bars of the previous run are cleared before importing again.
    p->Result->clear();
    p->Bar->setValue(0);
  }
  const TImportTable& table = FTableModel->Table();
  const int n = table.RowCount();
  const TImportSettings settings = ImportSettings();
  for (int i = 0; i < ImportSeriesCount; ++i) {
    QProgressBar* bar = FSeries[static_cast<size_t>(i)]->Bar;
    // At least 1, so an empty table still gives the bar a valid range.
    bar->setRange(0, std::max(n, 1));
    bar->setValue(0);
  }
  FImported = ImportSeries(
      table, settings,
      [&](int done) {
    for (int i = 0; i < ImportSeriesCount; ++i) {
      // Bars of series that are not ticked stay at 0.
      if (!settings.Series[static_cast<size_t>(i)].Active) continue;
      QProgressBar* bar = FSeries[static_cast<size_t>(i)]->Bar;
      bar->setValue(done);
      // The import runs without returning to the event loop, so a visible bar is repainted at once
      // to show progress.
      if (bar->isVisible()) bar->repaint();
    }
      },
      &FTimeNotes);
  // Pending until accept commits it, or a page change or reject drops it.
  FImportPending = true;
  ShowImportTexts();
}

// The last page: per series how many rows became points (or that it was not
// imported, or that its list is kept), then the notes on the file.
void TFormImportData::ShowImportTexts() {
  LblImportStart->setText(InterfaceText("Versuchsbeginn (t=0): %1", "Test start (t=0): %1")
                              .arg(DateTimeText(DateTimeToOle(DateTimeZero->dateTime()))));
  const TImportTargets targets{FFlow, FPower, FTemperature, FRef1};
  const int n = FTableModel->Table().RowCount();
  int total = 0;
  for (int i = 0; i < ImportSeriesCount; ++i) {
    TSeriesPage& p = *FSeries[static_cast<size_t>(i)];
    const TImportSeriesResult& r = FImported[static_cast<size_t>(i)];
    // Series that were not imported show their result line without a bar.
    p.Bar->setVisible(r.Imported);
    if (!r.Imported) {
      p.Result->setText(Msg(2938));
      continue;
    }
    // Example: 480 points out of 500 rows reads as the string-table text filled with "480" and
    // "500".
    total += r.Count();
    QString text = FormatMsg(Msg(946), {QString::number(r.Count()), QString::number(n)});
    // The extra line is added when ImportKeepsList says the target keeps its list.
    if (ImportKeepsList(FImported, targets, static_cast<TImportSeries>(i))) text += u'\n' + Msg(2937);
    p.Result->setText(text);
  }
  FNotes.clear();
  if (FSkippedBlocks > 0)
    FNotes << FormatMsg(Msg(FSkippedBlocks == 1 ? 2933 : 2934), {QString::number(FSkippedBlocks)});
  if (FTimeNotes.BackwardsLine > 0) FNotes << FormatMsg(Msg(2935), {QString::number(FTimeNotes.BackwardsLine)});
  if (FTimeNotes.JumpLine > 0) FNotes << FormatMsg(Msg(2936), {QString::number(FTimeNotes.JumpLine)});
  // A note for no points at all comes before the notes on the rows' times.
  if (total == 0) FNotes << Msg(2939);
  FNotes << RowTimeNotes();
  LblImportNotes->setText(FNotes.join(u'\n'));
}

QString TFormImportData::DateTimeText(TDateTime ADate) const {
  // Written as the start picker shows it, in the interface language.
  return DateTimeZero->locale().toString(OleToDateTime(ADate), DateTimeZero->displayFormat());
}

// Why rows gave no points although the series were imported: rows before the
// test start (with the way to take them), or no row whose date and time read.
QStringList TFormImportData::RowTimeNotes() const {
  QStringList notes;
  bool imported = false;
  for (const TImportSeriesResult& r : FImported) imported = imported || r.Imported;
  // Nothing to explain when no series was imported or the table has no rows.
  if (!imported || FTableModel->Table().RowCount() == 0) return notes;
  // No row read its date and time, so the columns and the format are named as the first things to
  // check.
  if (FTimeNotes.DatedRows == 0) {
    notes << InterfaceText("In keiner Zeile lassen sich Datum und Uhrzeit lesen: prüfen Sie die Spalten von Datum "
                           "und Uhrzeit und das Datumsformat (%1).",
                           "The date and time of no row can be read: check the date and time columns and the "
                           "date format (%1).")
                 .arg(CBoxDateFormat->currentText());
    return notes;
  }
  if (FTimeNotes.BeforeStartRows == 0) return notes;
  const QString first = DateTimeText(FTimeNotes.FirstRowTime);
  // The rows counted lie before the earliest start of an imported series.
  TDateTime start = NaN;
  for (int i = 0; i < ImportSeriesCount; ++i)
    if (FImported[static_cast<size_t>(i)].Imported && !(StartOf(i) >= start)) start = StartOf(i);
  notes << InterfaceText("Zeilen vor dem Versuchsbeginn (t=0) %1 wurden nicht übernommen: %2 von %3. Die erste "
                         "Zeile ist vom %4.",
                         "Rows before the test start (t=0) %1 were not taken: %2 of %3. The first row is from %4.")
               .arg(DateTimeText(start), QString::number(FTimeNotes.BeforeStartRows),
                    QString::number(FTimeNotes.DatedRows), first);
  // The first row's time is the earliest start that would take every row.
  notes << InterfaceText("Um sie zu übernehmen, gehen Sie mit „< Zurück“ zur ersten Seite und setzen Sie dort "
                         "„Versuchsbeginn (t=0)“ auf %1 oder früher.",
                         "To take them, go back to the first page with “< Back” and set “Test start (t=0)” there "
                         "to %1 or earlier.")
               .arg(first);
  return notes;
}

// ---------------------------------------------------------------------------
// Block logger files

bool TFormImportData::ConvertBlockLogger(QStringList& Lines) {
  TBlockConversion c;
  // Files that do not convert leave all settings as they were.
  if (!ConvertBlockLines(Lines, QLocale(), c)) return false;
  FSkippedBlocks = c.SkippedBlocks;
  // A unit the file does not name keeps the one stored before.
  if (c.FlowUnit != CIllegalConvType) FFlowUnit = c.FlowUnit;
  if (c.PowerUnit != CIllegalConvType) FPowerUnit = c.PowerUnit;
  if (c.TemperatureUnit != CIllegalConvType) FTemperatureUnit = c.TemperatureUnit;
  DateTimeZero->setDateTime(OleToDateTime(c.Start));
  // Called directly, so the series starts follow the file's start as if the picker had been
  // changed by hand.
  DateTimeZeroChange();
  {
    // The table is tab-separated with empty cells where a block lacked a
    // value: separators left from an earlier file (a comma would split decimal
    // commas) and merging would shift its columns. It starts at the first line
    // and its dates are in the locale's format.
    const QSignalBlocker b0(TabCB), b1(SemicolonCB), b2(CommaCB), b3(SpaceCB), b4(OtherCB), b5(TreatCB);
    TabCB->setChecked(true);
    SemicolonCB->setChecked(false);
    CommaCB->setChecked(false);
    SpaceCB->setChecked(false);
    OtherCB->setChecked(false);
    TreatCB->setChecked(false);
  }
  EditStartRow->setText(QStringLiteral("1"));
  SelectLocaleDateFormat();
  // The converted table has no reference column, so that series is switched off.
  CBoxRef1->setChecked(false);
  Lines = c.Lines;
  // Date and time are the first two columns of the converted table.
  FDateCol = 0;
  FTimeCol = 1;
  // A quantity the file lacks has no column, so its list is left alone.
  FPowerCol = c.Column[bqPower];
  FFlowCol = c.Column[bqFlow];
  FTempInCol = c.Column[bqTempIn];
  FTempOutCol = c.Column[bqTempOut];
  return true;
}

bool TFormImportData::ImportTolvLogger(const QString& AFilename) {
  // Only .xls files that convert as block files are imported this way; false leaves the test
  // unchanged.
  if (!IsXlsFile(AFilename)) return false;
  QStringList lines;
  {
    TWaitCursor wait;
    lines = SplitBlockFileLines(LoadTextFile(AFilename));
    // The wait cursor ends with this block, also when the conversion fails.
    if (!ConvertBlockLogger(lines)) return false;
    FFileName = AFilename;
    LblFilename->setText(FormatMsg(Msg(937), {AFilename}));
    // FSkippedBlocks is not reset here, so it comes from this conversion when it succeeds.
    SetPreviewLines(std::make_shared<const TTextLines>(lines));
    // Every page in order, as the user would step through them; the last one imports.
    for (int page = PageFirst; page <= LastPage; ++page) ShowPage(page);
  }
  // A file of which no value reads (decimal points under a decimal-comma
  // locale, say) is no import: the test stays as it was.
  int total = 0;
  for (const TImportSeriesResult& r : FImported) total += r.Count();
  if (total == 0) {
    FImportPending = false;
    // Dropping the pending import means nothing is written and the caller sees 0 committed points.
    FImported = {};
    FCommittedPoints = 0;
    return false;
  }
  // Commits like the finishing button, but leaves the dialog as it is.
  return CommitImport();
}
