/*
 * Builds a six-page options dialog and moves settings in and out of it. The pages cover printout,
 * environment, calculation, marker display, user fields and device. Each page builder records
 * every captioned widget in FTexts with its German and English text, so RetranslateUi can caption
 * them all in either language. Values come in through setters such as SetMargins, SetCompanyFont
 * and SetCompanyLines and go out through Margins, CompanyLines, ReadPointerStyles and
 * ApplyUserFields. User fields are edited on copies held in FFields and marker styles in
 * FPointerStyleList. Validate checks the typed numbers, the parameter ranges and the page margins,
 * and shows the tab of the first field it refuses.
 */
#include "dialogs/DlgOptions.h"

#include "dialogs/DialogStrings.h"
#include "dialogs/NumberEdit.h"
#include "graphics/VomkChart.h"
#include "model/GraphicUtils.h"
#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PropertyBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Texts looked up by Msg: id 251 titles the window and id 284 titles the fit group on the
// calculation page.
const TStringEntry kOptionsDialogStrings[] = {
    {251, "Options", "Optionen"},
    {284, "Options for Automatic Fit", "Optionen zur automatischen Anpassung"},
};

// The colours the colour boxes offer: the standard ones, then the extended,
// each with its name in both interface languages.
struct TNamedColor {
  TColor Color;
  const char* German;
  const char* English;
};
// The table order is the item order of every colour box. ColorItemName and NameColorItems treat an
// item index as an index into this table, so the boxes must add these colours first and in this
// order.
constexpr TNamedColor kColors[] = {
    {clBlack, "Schwarz", "Black"},         {clMaroon, "Kastanienbraun", "Maroon"},
    {clGreen, "Grün", "Green"},            {clOlive, "Olivgrün", "Olive"},
    {clNavy, "Marineblau", "Navy"},        {clPurple, "Violett", "Purple"},
    {clTeal, "Blaugrün", "Teal"},          {clGray, "Grau", "Gray"},
    {clSilver, "Silber", "Silver"},        {clRed, "Rot", "Red"},
    {clLime, "Hellgrün", "Lime"},          {clYellow, "Gelb", "Yellow"},
    {clBlue, "Blau", "Blue"},              {clFuchsia, "Fuchsie", "Fuchsia"},
    {clAqua, "Aquamarin", "Aqua"},         {clWhite, "Weiß", "White"},
    {clMoneyGreen, "Dollargrün", "Money Green"}, {clSkyBlue, "Himmelblau", "Sky Blue"},
    {clCream, "Creme", "Cream"},           {clMedGray, "Mittelgrau", "Medium Gray"},
};

// The name of a colour box's item: a listed colour, or the user's own one
// that the box keeps after the list.
QString ColorItemName(int AIndex) {
  // Example: of the 20 listed colours, index 19 is Medium Gray. Index 20 is the user's own colour
  // that BuildPointerRows appends, and it is named Custom.
  if (AIndex < int(std::size(kColors))) return InterfaceText(kColors[AIndex].German, kColors[AIndex].English);
  return InterfaceText("Benutzerdefiniert", "Custom");
}

void NameColorItems(QComboBox* ABox) {
  // Renames each item by its position, so it can run again after a change of language, as
  // RetranslateUi does.
  for (int k = 0; k < ABox->count(); ++k) ABox->setItemText(k, ColorItemName(k));
}

// The shape box lists every marker shape in its stored order, so the item
// index is the shape. The marker shapes keep their one name in both languages;
// the line without markers is named in the interface language.
constexpr const char* kShapeNames[MarkerShapeCount - 1] = {"Circle", "Square",         "Triangle", "DownTriangle",
                                                           "Cross",  "Diagonal Cross", "Star"};

// Only msLineOnly is translated. Every other shape indexes kShapeNames, which has one name fewer
// than MarkerShapeCount, so a shape passed here must index a listed name.
QString ShapeItemName(int AShape) {
  if (AShape == msLineOnly) return InterfaceText("Nur Linie", "Line only");
  return QLatin1String(kShapeNames[AShape]);
}

QIcon ColorIcon(TColor AColor) {
  // A 16×12 swatch in the colour. With the default one-pixel pen, drawRect(0, 0, 15, 11) outlines
  // the outermost pixels, so the black border stays inside the pixmap.
  QPixmap pm(16, 12);
  pm.fill(ColorToQColor(AColor));
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 15, 11);
  return QIcon(pm);
}

QIcon ShapeIcon(TMarkerShape AShape) {
  QPixmap pm(44, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  TQPainterCanvas c(&p);
  // Drawn at the centre (22, 9) of a 44×18 pixmap, the size BuildPointerRows sets as the shape
  // box's icon size. The line-only shape is drawn with 2 instead of 6.
  TVomkChart::DrawMarker(&c, 22, 9, AShape == msLineOnly ? 2 : 6, clGray, AShape);
  return QIcon(pm);
}

QGroupBox* Group(QWidget* AParent) { return new QGroupBox(AParent); }

// Columns of the marker rows (pixels).
constexpr int kPointerMargin = 2, kPointerSpacing = 6, kNrWidth = 50, kColorWidth = 140, kShapeWidth = 170;

}  // namespace

TDlgOptions::TDlgOptions(QWidget* parent)
    : TOkCancelDialog(parent), FPointerStyleList(std::make_unique<TPointerStyleList>()) {
  RegisterDialogStrings();
  // A function-local static is initialised once per process, so the table is registered only by
  // the first dialog built, however many dialogs follow.
  static const bool once = (RegisterStringTable(kOptionsDialogStrings, std::size(kOptionsDialogStrings)), true);
  (void)once;
  setObjectName(QStringLiteral("DlgOptions"));
  PageControl = new QTabWidget(this);
  Content()->addWidget(PageControl);
  // One empty page per tab index from 0 to tsCount - 1, so the ts constants index both
  // PageControl's widgets and the tab texts in RetranslateUi.
  for (int i = 0; i < tsCount; ++i) {
    auto* page = new QWidget(PageControl);
    PageControl->addTab(page, QString());
  }
  BuildPrintPage(PageControl->widget(tsPrint));
  BuildEnvironmentPage(PageControl->widget(tsEnvironment));
  BuildCalculationPage(PageControl->widget(tsCalculation));
  BuildDisplayPage(PageControl->widget(tsDisplay));
  BuildFieldsPage(PageControl->widget(tsFields));
  BuildDevicePage(PageControl->widget(tsDevice));
  // The user-field page lists the pages of another program: it stays hidden
  // (its controls still hold the copies of the user fields). Disabled as
  // well, since the tab widget's Ctrl+Tab skips disabled tabs only.
  PageControl->setTabVisible(tsFields, false);
  PageControl->setTabEnabled(tsFields, false);
  PageControl->setCurrentIndex(tsPrint);
  BtnOK->setDefault(true);

  // The panel edits copies of the four user fields, and only ApplyUserFields writes them back. A
  // cancelled dialog therefore leaves the originals as they were. This order must match the rows
  // of ListBoxPages and the targets in ApplyUserFields.
  FFields.push_back(std::make_unique<TUserField>(*TestField));
  FFields.push_back(std::make_unique<TUserField>(*DischargeField));
  FFields.push_back(std::make_unique<TUserField>(*WaterlevelField));
  FFields.push_back(std::make_unique<TUserField>(*AnalysisField));
  // Runs only after every builder, because it captions the widgets they recorded and the shape and
  // colour boxes.
  RetranslateUi();
  // If row 0 was already current, no currentRowChanged is sent. The next two lines therefore
  // select and show the first field directly.
  ListBoxPages->setCurrentRow(0);
  UserField = FFields.front().get();
  ShowUserField();
}

TDlgOptions::~TDlgOptions() = default;

// ---------------------------------------------------------------- pages

void TDlgOptions::BuildPrintPage(QWidget* APage) {
  // Nothing is captioned while building. Each captioned widget is pushed onto FTexts with its
  // German and English text, and RetranslateUi sets the texts.
  auto* lay = new QVBoxLayout(APage);
  CBDrawFrame = new QCheckBox(APage);
  lay->addWidget(CBDrawFrame);
  auto* margins = Group(APage);
  FTexts.push_back({margins, {"Seitenränder [mm]", "Page margins [mm]"}});
  auto* mg = new QGridLayout(margins);
  // Addresses of the member pointers let one loop create the four spin boxes and store each in its
  // member.
  const std::pair<QSpinBox**, std::pair<const char*, const char*>> edits[] = {
      {&PMLeft, {"Links", "Left"}}, {&PMRight, {"Rechts", "Right"}}, {&PMTop, {"Oben", "Top"}},
      {&PMBottom, {"Unten", "Bottom"}}};
  int col = 0;
  for (const auto& e : edits) {
    auto* l = new QLabel(margins);
    *e.first = new QSpinBox(margins);
    (*e.first)->setRange(0, 100);
    l->setBuddy(*e.first);
    FTexts.push_back({l, e.second});
    mg->addWidget(l, 0, col);
    mg->addWidget(*e.first, 0, col + 1);
    col += 2;
  }
  lay->addWidget(margins);

  auto* title = Group(APage);
  FTexts.push_back({title, {"Beschriftungsfeld", "Title block"}});
  auto* tl = new QGridLayout(title);
  CBDrawTitleblock = new QCheckBox(title);
  tl->addWidget(CBDrawTitleblock, 0, 0, 1, 3);
  auto* lblCompany = new QLabel(title);
  FTexts.push_back({lblCompany, {"Firmenname", "Company name"}});
  REdtCompany = new QPlainTextEdit(title);
  REdtCompany->setLineWrapMode(QPlainTextEdit::NoWrap);
  REdtCompany->setTabChangesFocus(true);
  REdtCompany->setMinimumHeight(90);
  lblCompany->setBuddy(REdtCompany);
  BtnFont = new QPushButton(title);
  connect(BtnFont, &QPushButton::clicked, this, [this] { ChooseCompanyFont(); });
  tl->addWidget(lblCompany, 1, 0, 1, 3);
  tl->addWidget(REdtCompany, 2, 0, 1, 2);
  tl->addWidget(BtnFont, 2, 2, Qt::AlignTop);

  auto* logo = Group(title);
  FTexts.push_back({logo, {"Logo", "Logo"}});
  auto* ll = new QVBoxLayout(logo);
  // Button ids 0, 1 and 2 follow the order of logoTexts, so RGLogo's checked id gives the chosen
  // size, with 0 meaning no logo.
  RGLogo = new QButtonGroup(this);
  const std::pair<const char*, const char*> logoTexts[] = {{"Ohne", "None"}, {"Klein", "Small"}, {"Groß", "Large"}};
  for (int i = 0; i < 3; ++i) {
    auto* rb = new QRadioButton(logo);
    RGLogo->addButton(rb, i);
    FTexts.push_back({rb, logoTexts[i]});
    ll->addWidget(rb);
  }
  tl->addWidget(logo, 3, 0);
  auto* fileBox = new QWidget(title);
  auto* fl = new QGridLayout(fileBox);
  fl->setContentsMargins(0, 0, 0, 0);
  auto* lblFile = new QLabel(fileBox);
  FTexts.push_back({lblFile, {"Dateiname", "File name"}});
  EdtLogoFile = new QLineEdit(fileBox);
  lblFile->setBuddy(EdtLogoFile);
  BtnLogoFile = new QToolButton(fileBox);
  BtnLogoFile->setText(QStringLiteral("..."));
  auto* lblPreview = new QLabel(fileBox);
  FTexts.push_back({lblPreview, {"Vorschau", "Preview"}});
  ImageLogo = new QLabel(fileBox);
  ImageLogo->setFixedSize(200, 80);
  ImageLogo->setFrameShape(QFrame::StyledPanel);
  ImageLogo->setAlignment(Qt::AlignCenter);
  fl->addWidget(lblFile, 0, 0, 1, 2);
  fl->addWidget(EdtLogoFile, 1, 0);
  fl->addWidget(BtnLogoFile, 1, 1);
  fl->addWidget(lblPreview, 2, 0, 1, 2);
  fl->addWidget(ImageLogo, 3, 0, 1, 2);
  tl->addWidget(fileBox, 3, 1, 1, 2);
  // Both signals reload the preview. LoadLogoPreview returns early when the name equals the last
  // one loaded, so the second signal for an unchanged name does nothing.
  connect(EdtLogoFile, &QLineEdit::textChanged, this, [this] { LoadLogoPreview(); });
  connect(EdtLogoFile, &QLineEdit::editingFinished, this, [this] { LoadLogoPreview(); });
  connect(BtnLogoFile, &QToolButton::clicked, this, [this] {
    // The file dialog opens at the current name and offers only formats the image readers report.
    // A cancelled file dialog returns an empty string, and the edit is left as it was.
    const QString f = QFileDialog::getOpenFileName(this, QString(), EdtLogoFile->text(), LogoFileFilter());
    if (!f.isEmpty()) EdtLogoFile->setText(f);
  });
  lay->addWidget(title);
  lay->addStretch();
}

void TDlgOptions::BuildEnvironmentPage(QWidget* APage) {
  auto* lay = new QVBoxLayout(APage);
  auto* dir = Group(APage);
  FTexts.push_back({dir, {"Voreingestelltes Arbeitsverzeichnis", "Default working folder"}});
  auto* dl = new QHBoxLayout(dir);
  EdtWorkDir = new QLineEdit(dir);
  BtnWorkDir = new QToolButton(dir);
  BtnWorkDir->setText(QStringLiteral("..."));
  dl->addWidget(EdtWorkDir, 1);
  dl->addWidget(BtnWorkDir);
  connect(BtnWorkDir, &QToolButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, QString(), EdtWorkDir->text());
    if (!d.isEmpty()) EdtWorkDir->setText(d);
  });
  lay->addWidget(dir);

  auto* more = Group(APage);
  FTexts.push_back({more, {"Weitere Optionen", "Further options"}});
  auto* ml = new QGridLayout(more);
  CBFullScreen = new QCheckBox(more);
  CBCreateBackup = new QCheckBox(more);
  CBAutosave = new QCheckBox(more);
  EdtAutosaveTime = new QSpinBox(more);
  // The autosave interval is kept between 1 and 60 minutes.
  EdtAutosaveTime->setRange(1, 60);
  auto* lblMinutes = new QLabel(more);
  FTexts.push_back({lblMinutes, {"Minuten", "minutes"}});
  CBNotifications = new QCheckBox(more);
  CBAddUnitText = new QCheckBox(more);
  ml->addWidget(CBFullScreen, 0, 0, 1, 3);
  ml->addWidget(CBCreateBackup, 1, 0, 1, 3);
  ml->addWidget(CBAutosave, 2, 0);
  ml->addWidget(EdtAutosaveTime, 2, 1);
  ml->addWidget(lblMinutes, 2, 2);
  ml->addWidget(CBNotifications, 3, 0, 1, 3);
  ml->addWidget(CBAddUnitText, 4, 0, 1, 3);
  ml->setColumnStretch(3, 1);
  lay->addWidget(more);

  auto* units = Group(APage);
  FTexts.push_back({units, {"Vorgabemaßeinheiten", "Default units"}});
  auto* ul = new QGridLayout(units);
  const std::pair<QComboBox**, std::pair<const char*, const char*>> combos[] = {
      {&ComboBoxLengthMap, {"Länge", "Length"}},       {&ComboBoxLength, {"Länge (Dim)", "Length (dim.)"}},
      {&ComboBoxTime, {"Zeit", "Time"}},               {&ComboBoxPower, {"Leistung", "Power"}},
      {&ComboBoxTemperature, {"Temperatur", "Temperature"}}, {&ComboBoxFlow, {"Durchfluss", "Flow"}}};
  int row = 0;
  for (const auto& c : combos) {
    auto* l = new QLabel(units);
    *c.first = new QComboBox(units);
    l->setBuddy(*c.first);
    FTexts.push_back({l, c.second});
    // Two label and box pairs go in each grid row. row / 2 picks the grid row and row % 2 picks
    // the pair, so the six boxes fill three rows. For example, the fourth pair (row 3, power)
    // lands in grid row 1, columns 2 and 3.
    ul->addWidget(l, row / 2, (row % 2) * 2);
    ul->addWidget(*c.first, row / 2, (row % 2) * 2 + 1);
    ++row;
  }
  ul->setColumnStretch(1, 1);
  ul->setColumnStretch(3, 1);
  lay->addWidget(units);
  lay->addStretch();
}

void TDlgOptions::BuildCalculationPage(QWidget* APage) {
  auto* lay = new QVBoxLayout(APage);
  auto* fit = Group(APage);
  auto* fl = new QGridLayout(fit);
  // A null German text marks this entry. RetranslateUi then takes Msg(284) instead of
  // InterfaceText.
  FTexts.push_back({fit, {nullptr, nullptr}});  // id 284, set in RetranslateUi
  EditMxIter = new QSpinBox(fit);
  // Iterations step by 100 between 100 and 100000.
  EditMxIter->setRange(100, 100000);
  EditMxIter->setSingleStep(100);
  EdtTolerance = new QLineEdit(fit);
  EdtMaxLambdaFit = new QLineEdit(fit);
  EdtMaxRhoCPFit = new QLineEdit(fit);
  EdtMaxRBFit = new QLineEdit(fit);
  EdtNumMeanInitTemp = new QSpinBox(fit);
  EdtNumMeanInitTemp->setRange(1, 500);
  const std::pair<QWidget*, std::pair<const char*, const char*>> rows[] = {
      {EditMxIter, {"Maximale Anzahl der Iterationen", "Maximum number of iterations"}},
      {EdtTolerance, {"Toleranz (Standardwert=1E-8)", "Tolerance (default 1E-8)"}},
      {EdtMaxLambdaFit, {"Zorv Max. Wärmeleitfähigkeit [W/m/K]", "Zorv max. thermal conductivity [W/m/K]"}},
      {EdtMaxRhoCPFit, {"Zorv Max. vol. Wärmekapazität [MJ/m³/K]", "Zorv max. vol. heat capacity [MJ/m³/K]"}},
      {EdtMaxRBFit, {"Zorv Max. RB [m K/W]", "Zorv max. RB [m K/W]"}},
      {EdtNumMeanInitTemp, {"Anzahl Werte zur Mittelung Anfangstemperatur",
                            "Number of values averaged for the initial temperature"}}};
  int r = 0;
  // Each edit gets its label as buddy, which FieldName later uses to name the edit in a refusal.
  for (const auto& row : rows) {
    auto* l = new QLabel(fit);
    l->setBuddy(row.first);
    FTexts.push_back({l, row.second});
    fl->addWidget(l, r, 0);
    fl->addWidget(row.first, r, 1);
    ++r;
  }
  fl->setColumnStretch(0, 1);
  lay->addWidget(fit);

  auto* params = Group(APage);
  FTexts.push_back({params, {"Parameter DWQ", "Parameters DWQ"}});
  auto* pl = new QGridLayout(params);
  auto* lblFactor = new QLabel(params);
  FTexts.push_back({lblFactor, {"Multipliziere/Dividiere mit", "Multiply/divide by"}});
  EditPFactor = new QDoubleSpinBox(params);
  // The factor is kept between 1.01 and 2, two decimals, so it is always above 1.
  EditPFactor->setRange(1.01, 2);
  EditPFactor->setSingleStep(0.1);
  EditPFactor->setDecimals(2);
  lblFactor->setBuddy(EditPFactor);
  pl->addWidget(lblFactor, 0, 0);
  pl->addWidget(EditPFactor, 0, 1);
  const std::pair<const char*, const char*> heads[] = {{"Min", "Min"}, {"Max", "Max"}, {"Std.", "Start"}};
  for (int i = 0; i < 3; ++i) {
    auto* h = new QLabel(params);
    FTexts.push_back({h, heads[i]});
    pl->addWidget(h, 1, i + 1);
  }
  auto* lblLambda = new QLabel(params);
  FTexts.push_back({lblLambda, {"Wärmeleitfähigkeit [W/(m K)]", "Thermal conductivity [W/(m K)]"}});
  auto* lblRho = new QLabel(params);
  FTexts.push_back({lblRho, {"vol. Wärmekapazität [MJ/(m³ K)]", "Vol. heat capacity [MJ/(m³ K)]"}});
  pl->addWidget(lblLambda, 2, 0);
  pl->addWidget(lblRho, 3, 0);
  // Rows are conductivity and heat capacity, and columns are Min, Max and start, as in the headers
  // of grid row 1. An edit goes to grid row i + 2, column j + 1.
  QLineEdit** grid[2][3] = {{&EdtLamdaMin, &EdtLamdaMax, &EdtLamdaStd}, {&EdtRhoCPMin, &EdtRhoCPMax, &EdtRhoCPStd}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      *grid[i][j] = new QLineEdit(params);
      (*grid[i][j])->setMinimumWidth(70);
      pl->addWidget(*grid[i][j], i + 2, j + 1);
    }
  // Only the Min edits get a buddy label. FieldName names the Max and start edits from their row's
  // Min label.
  lblLambda->setBuddy(EdtLamdaMin);
  lblRho->setBuddy(EdtRhoCPMin);
  BtnResetParams = new QPushButton(params);
  connect(BtnResetParams, &QPushButton::clicked, this, [this] { ResetParams(); });
  pl->addWidget(BtnResetParams, 4, 3);
  pl->setColumnStretch(0, 1);
  lay->addWidget(params);
  lay->addStretch();
}

void TDlgOptions::BuildDisplayPage(QWidget* APage) {
  auto* lay = new QVBoxLayout(APage);
  auto* markers = Group(APage);
  FTexts.push_back({markers, {"Messwertsymbole", "Data markers"}});
  auto* ml = new QVBoxLayout(markers);
  auto* heads = new QWidget(markers);
  auto* hl = new QHBoxLayout(heads);
  hl->setContentsMargins(0, 0, 0, 0);
  FLblNr = new QLabel(heads);
  FLblColor = new QLabel(heads);
  FLblShape = new QLabel(heads);
  ml->addWidget(heads);
  auto* scroll = new QScrollArea(markers);
  scroll->setWidgetResizable(true);
  // Created without a parent; setWidget makes the scroll area its owner.
  PanelPointers = new QWidget;
  scroll->setWidget(PanelPointers);
  scroll->setMinimumHeight(220);
  ml->addWidget(scroll, 1);
  lay->addWidget(markers, 1);
  // The rows must exist before the captions are sized below, since both follow the same column
  // constants.
  BuildPointerRows();
  // The column captions stand above the columns of the rows.
  hl->addWidget(FLblNr);
  hl->addWidget(FLblColor);
  hl->addWidget(FLblShape);
  hl->addStretch();
  // Rows and captions share the column widths; the panel and the scroll
  // area's frame stand before the first column.
  hl->setSpacing(0);
  // The captions start where the number column starts. For example, with kPointerMargin 2 and a
  // frame width of 1, they start 3 pixels in.
  hl->setContentsMargins(kPointerMargin + scroll->frameWidth(), 0, 0, 0);
  // A caption spans its column plus the rows' horizontal spacing. For example, 50 + 6 = 56 pixels
  // for No., so the colour caption starts above the colour boxes.
  FLblNr->setFixedWidth(kNrWidth + kPointerSpacing);
  FLblColor->setFixedWidth(kColorWidth + kPointerSpacing);

  auto* scaling = Group(APage);
  FTexts.push_back({scaling, {"Fensterskalierung", "Window scaling"}});
  auto* sl = new QHBoxLayout(scaling);
  auto* lblScaling = new QLabel(scaling);
  FTexts.push_back({lblScaling, {"Skalierungsfactor (%)", "Scaling factor (%)"}});
  EdtScaling = new QSpinBox(scaling);
  EdtScaling->setRange(50, 200);
  lblScaling->setBuddy(EdtScaling);
  sl->addWidget(lblScaling);
  sl->addWidget(EdtScaling);
  sl->addStretch();
  lay->addWidget(scaling);
}

void TDlgOptions::BuildPointerRows() {
  // Reads the stored styles under SettingsKey. Their count sets the number of rows, and row i
  // edits style i, which ReadPointerStyles relies on.
  FPointerStyleList->FillFromRegistry(SettingsKey);
  auto* grid = new QGridLayout(PanelPointers);
  grid->setContentsMargins(kPointerMargin, kPointerMargin, kPointerMargin, kPointerMargin);
  grid->setVerticalSpacing(2);
  grid->setHorizontalSpacing(kPointerSpacing);
  for (int i = 0; i < FPointerStyleList->Count(); ++i) {
    const TPointerStyle* st = FPointerStyleList->Style(i);
    auto* nr = new QLineEdit(QString::number(i + 1), PanelPointers);
    nr->setObjectName(QStringLiteral("EditOnTheFly%1").arg(i));
    nr->setReadOnly(true);
    nr->setFocusPolicy(Qt::NoFocus);
    nr->setFixedWidth(kNrWidth);
    auto* color = new QComboBox(PanelPointers);
    color->setObjectName(QStringLiteral("ColorOnTheFly%1").arg(i));
    color->setFixedWidth(kColorWidth);
    // Each item's data holds its colour as an int, so findData can match the stored colour to a
    // listed one and ReadPointerStyles can read it back.
    for (const TNamedColor& c : kColors) color->addItem(ColorIcon(c.Color), QString(), int(c.Color));
    int ci = color->findData(int(st->Color));
    // findData gives -1 for a colour that is not in kColors. That colour is appended as the last
    // item, which ColorItemName names Custom.
    if (ci < 0) {
      // A colour of the user's own keeps its place in the list.
      color->addItem(ColorIcon(st->Color), QString(), int(st->Color));
      ci = color->count() - 1;
    }
    NameColorItems(color);
    color->setCurrentIndex(ci);
    auto* shape = new QComboBox(PanelPointers);
    shape->setObjectName(QStringLiteral("ShapeOnTheFly%1").arg(i));
    shape->setIconSize(QSize(44, 18));
    shape->setFixedWidth(kShapeWidth);
    for (int s = 0; s < MarkerShapeCount; ++s)
      shape->addItem(ShapeIcon(static_cast<TMarkerShape>(s)), ShapeItemName(s));
    // The shape box lists every shape in stored order, so the stored style is selected by its
    // index.
    shape->setCurrentIndex(st->Style);
    grid->addWidget(nr, i, 0);
    grid->addWidget(color, i, 1);
    grid->addWidget(shape, i, 2);
    // The three lists are filled in step, so index i in each is row i and style i.
    FEditList.push_back(nr);
    FColorComboList.push_back(color);
    FComboList.push_back(shape);
  }
  grid->setColumnStretch(3, 1);
  // A stretch on column 3 and on the row after the last keeps the rows packed at the top left when
  // the panel is larger.
  grid->setRowStretch(FPointerStyleList->Count(), 1);
}

void TDlgOptions::BuildFieldsPage(QWidget* APage) {
  auto* lay = new QVBoxLayout(APage);
  auto* box = Group(APage);
  FTexts.push_back({box, {"Benutzerdefinierte Felder", "User-defined fields"}});
  auto* bl = new QHBoxLayout(box);
  auto* left = new QVBoxLayout;
  auto* lblPages = new QLabel(box);
  FTexts.push_back({lblPages, {"Registerseite", "Page"}});
  ListBoxPages = new QListWidget(box);
  // Rows 0 to 3 follow the order of FFields: test, discharge, water level and analysis.
  for (const char* s : {"Pumping/Slug Test ", "Discharge ", "Water level ", "Analysis "})
    ListBoxPages->addItem(QLatin1String(s));
  lblPages->setBuddy(ListBoxPages);
  left->addWidget(lblPages);
  left->addWidget(ListBoxPages);
  bl->addLayout(left);
  IBProp = new TPropertyBar(box);
  // ShowUserField and StoreUserField read and write the items by these ids 0 to 6, so changing an
  // id here means changing both.
  TPropertyPanel* panel = IBProp->AddPanel(0, QString());
  using K = TPropertyItemKind;
  panel->AddItem(K::Boolean, 0, QStringLiteral("Visible"));
  panel->AddItem(K::Text, 1, QStringLiteral("Caption"));
  panel->AddItem(K::Boolean, 2, QStringLiteral("Use default font"));
  panel->AddItem(K::Font, 3, QStringLiteral("Font"));
  panel->AddItem(K::Boolean, 4, QStringLiteral("Use default position"));
  panel->AddItem(K::Integer, 5, QStringLiteral("X [mm]"))->SetRange(0, MaxUserFieldPos);
  panel->AddItem(K::Integer, 6, QStringLiteral("Y [mm]"))->SetRange(0, MaxUserFieldPos);
  bl->addWidget(IBProp, 1);
  lay->addWidget(box);
  connect(ListBoxPages, &QListWidget::currentRowChanged, this, [this](int row) {
    // A row of -1, sent when the list has no current row, and any row without a copy are ignored.
    if (row < 0 || row >= int(FFields.size())) return;
    UserField = FFields[size_t(row)].get();
    ShowUserField();
  });
  // Each edit in the property bar is stored at once into the copy being shown, so switching rows
  // keeps it.
  connect(IBProp, &TPropertyBar::EditUpdate, this, [this] { StoreUserField(); });
}

void TDlgOptions::BuildDevicePage(QWidget* APage) {
  auto* lay = new QVBoxLayout(APage);
  auto* vol = new QHBoxLayout;
  auto* lblVol = new QLabel(APage);
  FTexts.push_back({lblVol, {"Volumen von Gerät und Zuleitungen [m³]", "Volume of device and supply lines [m³]"}});
  EdtDeviceVol = new QLineEdit(APage);
  lblVol->setBuddy(EdtDeviceVol);
  vol->addWidget(lblVol);
  vol->addWidget(EdtDeviceVol);
  lay->addLayout(vol);
  auto* pos = Group(APage);
  FTexts.push_back({pos, {"Messposition der Durchflussmessung", "Position of the flow meter"}});
  auto* pl = new QHBoxLayout(pos);
  RBBefore = new QRadioButton(pos);
  RBAfter = new QRadioButton(pos);
  FTexts.push_back({RBBefore, {"vor der Heizung", "before the heater"}});
  FTexts.push_back({RBAfter, {"hinter der Heizung", "after the heater"}});
  // The flow meter position defaults to before the heater.
  RBBefore->setChecked(true);
  pl->addWidget(RBBefore);
  pl->addWidget(RBAfter);
  lay->addWidget(pos);
  lay->addStretch();
}

void TDlgOptions::RetranslateUi() {
  setWindowTitle(Msg(251));
  SetButtonCaptions();
  // One pair per tab index, in the order of the ts constants.
  const std::pair<const char*, const char*> tabs[tsCount] = {
      {"Ausdruck", "Printout"}, {"Programmumgebung", "Environment"}, {"Berechnung", "Calculation"},
      {"Darstellung", "Display"}, {"Felder", "Fields"},            {"Gerät", "Device"}};
  for (int i = 0; i < tsCount; ++i) PageControl->setTabText(i, InterfaceText(tabs[i].first, tabs[i].second));
  // Group boxes take the text as their title. Every other recorded widget, such as a label or
  // radio button, takes it through its text property.
  for (const auto& [w, t] : FTexts) {
    const QString text = t.first ? InterfaceText(t.first, t.second) : Msg(284);
    if (auto* g = qobject_cast<QGroupBox*>(w))
      g->setTitle(text);
    else
      w->setProperty("text", text);
  }
  CBDrawFrame->setText(InterfaceText("Rahmen zeichnen", "Draw frame"));
  CBDrawTitleblock->setText(InterfaceText("Beschriftungsfeld anzeigen", "Show title block"));
  BtnFont->setText(InterfaceText("Schrift...", "Font..."));
  CBFullScreen->setText(InterfaceText("als Vollbild starten", "Start maximised"));
  CBCreateBackup->setText(InterfaceText("Backup-Dateien anlegen (*.BAK*)", "Create backup files (*.BAK)"));
  CBAutosave->setText(InterfaceText("Autospeichern alle", "Autosave every"));
  CBNotifications->setText(InterfaceText("Meldungen anzeigen", "Show notes"));
  CBAddUnitText->setText(InterfaceText("Maßeinheit an Achsentext anhängen", "Append the unit to axis titles"));
  BtnResetParams->setText(InterfaceText("Zurücksetzen", "Reset"));
  BtnResetParams->setToolTip(InterfaceText("Auf Vorgabewerte zurücksetzen", "Reset to the default values"));
  FLblNr->setText(InterfaceText("Nr.", "No."));
  FLblColor->setText(InterfaceText("Farbe", "Colour"));
  FLblShape->setText(InterfaceText("Form", "Shape"));
  // Colour boxes are renamed by position. In the shape boxes only the line-only item changes,
  // because the marker names are the same in both languages.
  for (QComboBox* c : FColorComboList) NameColorItems(c);
  for (QComboBox* c : FComboList) c->setItemText(msLineOnly, ShapeItemName(msLineOnly));
  if (TPropertyPanel* p = IBProp->Panel(0)) p->SetCaption(InterfaceText("Feld", "Field"));
}

// ---------------------------------------------------------------- margins

void TDlgOptions::SetMargins(const TRect& AMargins) {
  // The margins as set are kept so Margins can tell which fields were changed. A field shows its
  // margin divided by ten, and the spin box clamps it to 0..100. For example, a stored 125 shows
  // 12.
  FMargins = AMargins;
  PMLeft->setValue(AMargins.Left / 10);
  PMTop->setValue(AMargins.Top / 10);
  PMRight->setValue(AMargins.Right / 10);
  PMBottom->setValue(AMargins.Bottom / 10);
}

TRect TDlgOptions::Margins() const {
  // A field shows its margin cut to whole millimetres and brought into its
  // range; only a field the user changed gives a new margin.
  auto margin = [](const QSpinBox* AField, int AOld) {
    // Example: a stored 125 shows 12, and if the field still reads 12, 125 comes back and not 120.
    // A stored 1500 shows 100 after clamping, and leaving 100 returns 1500. Typing 20 returns 200.
    const int shown = std::clamp(AOld / 10, AField->minimum(), AField->maximum());
    return AField->value() == shown ? AOld : AField->value() * 10;
  };
  return {margin(PMLeft, FMargins.Left), margin(PMTop, FMargins.Top), margin(PMRight, FMargins.Right),
          margin(PMBottom, FMargins.Bottom)};
}

// ---------------------------------------------------------------- marker styles

void TDlgOptions::ReadPointerStyles() {
  // Walks only the indices that have both a style and a row.
  for (int i = 0; i < FPointerStyleList->Count() && i < int(FComboList.size()); ++i) {
    TPointerStyle* st = FPointerStyleList->Style(i);
    // A box with no current item (index -1) leaves the style's colour as it was.
    if (FColorComboList[size_t(i)]->currentIndex() >= 0)
      st->Color = FColorComboList[size_t(i)]->currentData().toInt();
    const int shape = FComboList[size_t(i)]->currentIndex();
    // A shape index outside 0 to MarkerShapeCount - 1 likewise leaves the style's shape.
    if (shape >= 0 && shape < MarkerShapeCount) st->Style = static_cast<TMarkerShape>(shape);
  }
  // Writes the whole list back under SettingsKey, so calling this stores the markers. Rows left
  // unchanged are written back as they were read.
  FPointerStyleList->WriteToRegistry(SettingsKey);
}

// ---------------------------------------------------------------- company lines and font

void TDlgOptions::SetCompanyFont(const TStreamFont& AFont) {
  CompanyFont = AFont;
  QFont f;
  QColor c;
  // SetFont fills a QFont and a colour from the stream font. The colour becomes the edit's text
  // colour through its palette.
  CompanyFont.SetFont(&f, &c);
  REdtCompany->setFont(f);
  QPalette pal = REdtCompany->palette();
  pal.setColor(QPalette::Text, c);
  REdtCompany->setPalette(pal);
}

// Splits on newlines, keeping empty parts. An empty edit gives one empty line, and a trailing
// newline adds an empty last line.
QStringList TDlgOptions::CompanyLines() const { return REdtCompany->toPlainText().split(QLatin1Char('\n')); }

// Joining with newlines is the inverse of the split in CompanyLines.
void TDlgOptions::SetCompanyLines(const QStringList& ALines) { REdtCompany->setPlainText(ALines.join(QLatin1Char('\n'))); }

void TDlgOptions::ChooseCompanyFont() {
  QFont f;
  QColor c;
  CompanyFont.SetFont(&f, &c);
  // A cancelled chooser returns false and leaves the font unchanged.
  if (!TPropertyBar::FontChooser()(this, f, c)) return;
  // The chosen font and colour are assigned onto a copy of the current stream font, which
  // SetCompanyFont then keeps and shows.
  TStreamFont chosen = CompanyFont;
  chosen.Assign(f, c);
  SetCompanyFont(chosen);
}

// ---------------------------------------------------------------- logo

QString TDlgOptions::LogoFileFilter() {
  // The title block loads its logo through the image readers; metafiles
  // have none and would show nothing.
  const QList<QByteArray> readable = QImageReader::supportedImageFormats();
  QStringList patterns;
  for (const char* format : {"bmp", "png", "jpg", "jpeg", "gif", "tif", "tiff"})
    if (readable.contains(QByteArray(format))) patterns << QStringLiteral("*.") + QLatin1String(format);
  return InterfaceText("Alle unterstützten Grafikdateien (%1)", "All supported graphic files (%1)")
      .arg(patterns.join(QLatin1Char(' ')));
}

void TDlgOptions::LoadLogoPreview() {
  const QString f = EdtLogoFile->text();
  // Nothing is reloaded when this name is already shown.
  if (f == FLogoLoaded) return;
  const QImage image = DecodePictureFile(f);
  // A name that does not decode, such as one still being typed, keeps the previous preview and
  // FLogoLoaded, so the same name is tried again later.
  if (image.isNull()) return;
  FLogoLoaded = f;
  // Scaled to the 200×80 label less 4 pixels each way, keeping the aspect ratio.
  ImageLogo->setPixmap(
      QPixmap::fromImage(image.scaled(ImageLogo->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// ---------------------------------------------------------------- user fields

void TDlgOptions::ShowUserField() {
  TPropertyPanel* p = IBProp->Panel(0);
  // Does nothing until the panel exists and a field is selected.
  if (!p || !UserField) return;
  p->Item(0)->SetBoolValue(UserField->Visible);
  p->Item(1)->SetTextValue(UserField->Caption);
  p->Item(2)->SetBoolValue(UserField->DefaultFont);
  QFont f;
  QColor c;
  UserField->Font.SetFont(&f, &c);
  p->Item(3)->SetFontValue(f, c);
  p->Item(4)->SetBoolValue(UserField->DefaultPos);
  p->Item(5)->SetIntValue(UserField->X);
  p->Item(6)->SetIntValue(UserField->Y);
}

void TDlgOptions::StoreUserField() {
  TPropertyPanel* p = IBProp->Panel(0);
  // Writes into the copy selected in FFields, not into the field the copy was made from.
  if (!p || !UserField) return;
  UserField->Visible = p->Item(0)->BoolValue();
  UserField->Caption = p->Item(1)->TextValue();
  UserField->DefaultFont = p->Item(2)->BoolValue();
  UserField->Font.Assign(p->Item(3)->FontValue(), p->Item(3)->FontColor());
  UserField->DefaultPos = p->Item(4)->BoolValue();
  UserField->X = p->Item(5)->IntValue();
  UserField->Y = p->Item(6)->IntValue();
}

void TDlgOptions::ApplyUserFields() const {
  // Targets are in the order of FFields. A null target is skipped, and its copy is dropped.
  TUserField* targets[] = {TestField, DischargeField, WaterlevelField, AnalysisField};
  for (size_t i = 0; i < FFields.size(); ++i)
    if (targets[i]) *targets[i] = *FFields[i];
}

// ---------------------------------------------------------------- reset and checks

void TDlgOptions::ResetParams() {
  // Writes the default texts into the edits only. They then pass through Validate like typed
  // values.
  EdtLamdaMin->setText(QStringLiteral("1"));
  EdtLamdaMax->setText(QStringLiteral("6"));
  EdtLamdaStd->setText(QStringLiteral("2"));
  EdtRhoCPMin->setText(QStringLiteral("1"));
  EdtRhoCPMax->setText(QStringLiteral("6"));
  EdtRhoCPStd->setText(FloatToStrG(2.18));
}

bool TDlgOptions::Refuse(QWidget* AField, const QString& AMessage) {
  // Switches to the tab that contains the field before RefuseIn, so the refused field is on the
  // page shown.
  for (int i = 0; i < PageControl->count(); ++i)
    if (PageControl->widget(i)->isAncestorOf(AField)) PageControl->setCurrentIndex(i);
  return RefuseIn(AField, AMessage);
}

QString TDlgOptions::FieldName(QLineEdit* AEdit) const {
  // A label whose buddy is the edit names it, in the language currently shown.
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy() == AEdit) return l->text();
  // The maximum and start columns of the parameter ranges: the row's name and the column's.
  const std::pair<QLineEdit*, QLineEdit*> rows[] = {{EdtLamdaMax, EdtLamdaMin}, {EdtLamdaStd, EdtLamdaMin},
                                                    {EdtRhoCPMax, EdtRhoCPMin}, {EdtRhoCPStd, EdtRhoCPMin}};
  // Example: EdtRhoCPMax gets the heat-capacity label's text plus " Max", and EdtLamdaStd gets the
  // conductivity label plus "Std." or "Start".
  for (const auto& [edit, first] : rows)
    if (edit == AEdit)
      return FieldName(first) + QLatin1Char(' ') +
             (edit == EdtLamdaMax || edit == EdtRhoCPMax ? QStringLiteral("Max") : InterfaceText("Std.", "Start"));
  // An edit with no buddy label that is not in the table gives an empty name.
  return QString();
}

bool TDlgOptions::Validate() {
  // A typed text that is not a number would silently keep the old setting; an
  // emptied field keeps it as before.
  for (QLineEdit* e : {EdtTolerance, EdtMaxLambdaFit, EdtMaxRhoCPFit, EdtMaxRBFit, EdtLamdaMin, EdtLamdaMax,
                       EdtLamdaStd, EdtRhoCPMin, EdtRhoCPMax, EdtRhoCPStd, EdtDeviceVol}) {
    double v;
    if (ReadTypedNumber(e->text(), v) == TTypedNumber::Invalid)
      return Refuse(e, NotANumberMessage(FieldName(e), e->text()));
  }
  const QString positive = InterfaceText("Der Wert muss größer als 0 sein.", "The value must be greater than 0.");
  // Each value is the edit's number, or the current setting for an emptied edit. The heat-capacity
  // fields pass a scale of 1e6 against their settings.
  const std::pair<QLineEdit*, double> mustBePositive[] = {
      {EdtTolerance, EditNumberOr(EdtTolerance, FitTolerance)},
      {EdtMaxLambdaFit, EditNumberOr(EdtMaxLambdaFit, LambdaBound)},
      {EdtMaxRhoCPFit, EditNumberOr(EdtMaxRhoCPFit, RhoCPBound, 1e6)},
      {EdtMaxRBFit, EditNumberOr(EdtMaxRBFit, RBBound)},
  };
  for (const auto& [edit, value] : mustBePositive)
    if (!(value > 0)) return Refuse(edit, positive);

  struct TRange {
    QLineEdit *Min, *Max, *Std;
    double OldMin, OldMax, OldStd, Scale;
  };
  const TRange ranges[] = {
      {EdtLamdaMin, EdtLamdaMax, EdtLamdaStd, LambdaMin, LambdaMax, LambdaStd, 1},
      {EdtRhoCPMin, EdtRhoCPMax, EdtRhoCPStd, RhoCPMin, RhoCPMax, RhoCPStd, 1e6},
  };
  // Checked in the order min, max, start, so the first failing field is the one refused. For
  // example, min 1, max 6 and start 7 pass the first two checks and refuse the start edit.
  for (const TRange& r : ranges) {
    const double lo = EditNumberOr(r.Min, r.OldMin, r.Scale), hi = EditNumberOr(r.Max, r.OldMax, r.Scale),
                 start = EditNumberOr(r.Std, r.OldStd, r.Scale);
    if (!(lo > 0)) return Refuse(r.Min, positive);
    if (!(hi > lo))
      return Refuse(r.Max, InterfaceText("Das Maximum muss größer als das Minimum sein.",
                                         "The maximum must be greater than the minimum."));
    if (!(start >= lo && start <= hi))
      return Refuse(r.Std, InterfaceText("Der Startwert muss zwischen Minimum und Maximum liegen.",
                                         "The start value must lie between the minimum and the maximum."));
  }
  // Margins gives the stored tenths of a millimetre, with unchanged fields keeping their exact old
  // values.
  const TRect m = Margins();
  const QString tooWide = InterfaceText(
      "Die Seitenränder lassen zu wenig Platz zum Drucken: zwischen den Rändern einer A4-Seite müssen mindestens "
      "%1 mm × %2 mm frei bleiben.",
      "The page margins leave too little room to print on: at least %1 mm × %2 mm must stay free between the "
      "margins of an A4 page.")
                              .arg(MinPrintWidth / 10)
                              .arg(MinPrintHeight / 10);
  // The side with the larger margin is refused, and the left one on a tie. For example, left 300
  // and right 250 refuse PMLeft.
  if (PaperWidthA4 - m.Left - m.Right < MinPrintWidth) return Refuse(m.Left >= m.Right ? PMLeft : PMRight, tooWide);
  if (PaperHeightA4 - m.Top - m.Bottom < MinPrintHeight) return Refuse(m.Top >= m.Bottom ? PMTop : PMBottom, tooWide);
  // !(x >= 0) refuses a negative volume and a NaN; zero passes.
  if (!(EditNumberOr(EdtDeviceVol, Volumne) >= 0))
    return Refuse(EdtDeviceVol, InterfaceText("Das Volumen darf nicht negativ sein.", "The volume must not be negative."));
  return true;
}
