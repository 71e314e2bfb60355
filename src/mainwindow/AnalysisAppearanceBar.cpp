/*
 * Builds the analysis page's appearance tool bar: a button that excludes data points, a combo box
 * of appearance presets kept in the settings store under the key built in the constructor, and a
 * button that saves the current look as a preset. Choosing a preset reads it into the active
 * analysis and its chart, then refreshes the page controls and marks the document changed. Entry 0
 * of the combo is always the "None" item, so preset names start at index 1. Every command first
 * asks the page for its active analysis and does nothing without one. Exceptions from the page or
 * the store are shown as error dialogs and are not passed on.
 */
#include "mainwindow/AnalysisAppearanceBar.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QSignalBlocker>
#include <QToolButton>

#include "dialogs/DlgSaveSettings.h"
#include "graphics/VomkChart.h"
#include "mainwindow/AnalysisPropertyBar.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisFit.h"
#include "model/ModelStrings.h"
#include "model/Settings.h"
#include "platform/core/Prompts.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"

TAnalysisAppearanceBar::TAnalysisAppearanceBar(TFormMain* AMain, TPageAnalysis* APage, QWidget* parent)
    : QWidget(parent), FMain(AMain), FPage(APage), FAppearance(SettingsKey + QStringLiteral("\\AnalysisAppearance")) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  AnalysisExcludeData = new QAction(this);
  AnalysisExcludeData->setObjectName(QStringLiteral("AnalysisExcludeData"));
  AnalysisExcludeData->setIcon(
      QIcon::fromTheme(QStringLiteral("edit-cut"), style()->standardIcon(QStyle::SP_DialogDiscardButton)));
  SpeedButton2 = new QToolButton(this);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton2->setDefaultAction(AnalysisExcludeData);
  SpeedButton2->setAutoRaise(true);
  l->addWidget(SpeedButton2);
  CmbAnaAppearance = new QComboBox(this);
  CmbAnaAppearance->setObjectName(QStringLiteral("CmbAnaAppearance"));
  CmbAnaAppearance->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  CmbAnaAppearance->setMinimumContentsLength(16);
  AnalysisSaveSettings = new QAction(this);
  BtnSaveSettings = new QToolButton(this);
  BtnSaveSettings->setDefaultAction(AnalysisSaveSettings);
  BtnSaveSettings->setToolButtonStyle(Qt::ToolButtonTextOnly);
  l->addWidget(CmbAnaAppearance);
  l->addWidget(BtnSaveSettings);
  l->addStretch(1);
  // The save command shows its dialog only through this callable, so assigning another one changes
  // how the dialog is run and what result it reports.
  ExecSaveDialog = [](TDlgSaveSettings& d) { return d.exec(); };
  connect(CmbAnaAppearance, &QComboBox::activated, this, [this](int i) { CmbAnaAppearanceSelect(i); });
  connect(AnalysisSaveSettings, &QAction::triggered, this, [this] { AnalysisSaveSettingsExecute(); });
  connect(AnalysisExcludeData, &QAction::triggered, this, [this] { AnalysisExcludeDataExecute(); });
  // The tool bar's pop-up menu.
  ViewSymboltitlesAnalysis = new QAction(this);
  ViewSymboltitlesAnalysis->setObjectName(QStringLiteral("ViewSymboltitlesAnalysis"));
  ViewSymboltitlesAnalysis->setCheckable(true);
  connect(ViewSymboltitlesAnalysis, &QAction::triggered, this, [this] { ViewSymboltitlesAnalysisExecute(); });
  setContextMenuPolicy(Qt::ActionsContextMenu);
  addAction(ViewSymboltitlesAnalysis);
  // Retranslate also fills the preset list, so the combo holds "None" plus the stored names before
  // the bar is first shown.
  Retranslate();
  ApplyToolbarTitles();
}

void TAnalysisAppearanceBar::ApplyToolbarTitles() {
  // Both the checked state of the menu entry and the button style follow the shared
  // AnalysisToolbarTitles flag, so calling this again after the flag changes keeps the two in
  // step.
  ViewSymboltitlesAnalysis->setChecked(AnalysisToolbarTitles);
  SpeedButton2->setToolButtonStyle(AnalysisToolbarTitles ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void TAnalysisAppearanceBar::ViewSymboltitlesAnalysisExecute() {
  AnalysisToolbarTitles = !AnalysisToolbarTitles;
  ApplyToolbarTitles();
  WriteToolbarSettings();
}

void TAnalysisAppearanceBar::AnalysisExcludeDataExecute() {
  TAnalysis* a = FPage->ActiveAnalysis();
  // Excluding is refused while a fit runs or when the active analysis has nothing that can be
  // excluded.
  if (!a || !a->HasDataExclude() || FPage->FitRunning()) return;
  // Excluded periods change the per-depth fit, which the page offers to run.
  try {
    FPage->BtnExcludeClick();
  } catch (const std::exception& e) {
    Prompts().MessageDlg(QString::fromStdString(e.what()), mtError, mbOK, QString());
  }
}

void TAnalysisAppearanceBar::FillPresets() {
  // The blocker keeps clear() and the refill from emitting index signals while the list is briefly
  // empty or partly filled.
  const QSignalBlocker b(CmbAnaAppearance);
  // Only a real preset name is remembered; with index 0 the text would be the translated "None"
  // label, which may change with the language.
  const QString current = CmbAnaAppearance->currentIndex() > 0 ? CmbAnaAppearance->currentText() : QString();
  CmbAnaAppearance->clear();
  CmbAnaAppearance->addItem(QStringLiteral("<%1>").arg(InterfaceText("ohne", "None")));
  QStringList names;
  try {
    FAppearance.GetSettingsNames(names);
  } catch (const std::exception&) {
    // Unreadable presets: the list offers none.
  }
  CmbAnaAppearance->addItems(names);
  const int i = current.isEmpty() ? 0 : CmbAnaAppearance->findText(current);
  // A remembered preset that is no longer stored gives -1 from findText and falls back to "None".
  CmbAnaAppearance->setCurrentIndex(i < 0 ? 0 : i);
}

void TAnalysisAppearanceBar::Retranslate() {
  AnalysisSaveSettings->setText(InterfaceText("Einstellungen speichern", "Save settings"));
  AnalysisExcludeData->setText(InterfaceText("Werte ausschliessen...", "Exclude values..."));
  AnalysisExcludeData->setToolTip(
      InterfaceText("Datenpunkte von der Auswertung ausschließen", "Exclude data points from the analysis"));
  ViewSymboltitlesAnalysis->setText(InterfaceText("Beschriftung der Schaltflächen", "Button captions"));
  CmbAnaAppearance->setToolTip(InterfaceText("Darstellungsvorlage anwenden", "Apply an appearance preset"));
  // Refilling here gives the "None" entry the new language's text.
  FillPresets();
}

void TAnalysisAppearanceBar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) Retranslate();
  QWidget::changeEvent(e);
}

void TAnalysisAppearanceBar::CmbAnaAppearanceSelect(int AIndex) {
  // activated fires only on a user choice; index 0 ("None") applies nothing and leaves the
  // analysis as it is.
  if (AIndex <= 0 || AIndex >= CmbAnaAppearance->count()) return;
  TAnalysis* a = FPage->ActiveAnalysis();
  if (!a) return;
  try {
    // ReadSettings writes into both the analysis and the chart; a false result stops before the
    // layout is stored or the document is marked changed.
    if (!FAppearance.ReadSettings(CmbAnaAppearance->itemText(AIndex), a, FPage->Chart, false)) return;
    StoreChartLayout(*FPage->Chart, *a);
    FPage->SetAnalysisControls(a);
    FMain->SetChanged();
  } catch (const std::exception& e) {
    Prompts().MessageDlg(QString::fromStdString(e.what()), mtError, mbOK, QString());
  }
}

void TAnalysisAppearanceBar::AnalysisSaveSettingsExecute() {
  // Without a shown analysis there is no look to keep: the command is off then.
  if (!FPage->ActiveAnalysis()) return;
  try {
    TDlgSaveSettings dlg(this);
    dlg.setWindowTitle(Msg(464));
    dlg.SetLabelText(Msg(465));
    QStringList names;
    // Names are read fresh from the store each time, so the dialog lists presets saved elsewhere
    // since the combo was filled.
    FAppearance.GetSettingsNames(names);
    dlg.SetNames(names);
    if (ExecSaveDialog(dlg) != QDialog::Accepted) return;
    const QString name = dlg.SettingsName();
    if (!FAppearance.SaveSettings(name, FPage->ActiveAnalysis(), FPage->Chart)) return;
    const QSignalBlocker b(CmbAnaAppearance);
    // The match is exact and case-sensitive, so a name differing only in case is added as its own
    // entry.
    int i = CmbAnaAppearance->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) {
      CmbAnaAppearance->addItem(name);
      i = CmbAnaAppearance->count() - 1;
    }
    CmbAnaAppearance->setCurrentIndex(i);
  } catch (const std::exception& e) {
    Prompts().MessageDlg(QString::fromStdString(e.what()), mtError, mbOK, QString());
  }
}
