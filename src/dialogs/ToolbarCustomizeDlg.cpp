/*
 * Lets the user choose which commands a tool bar shows and in what order. Every known command
 * appears once in one checkable list, and separators are extra entries that can be added more than
 * once. SetLayout cleans a stored key list, fills the list with its entries ticked and then adds
 * the remaining commands unticked. Layout reads the ticked keys back in list order and cleans them
 * the same way. The buttons move the current entry, insert a separator or reload the default
 * layout, and the texts are set again whenever the language changes.
 */
#include "dialogs/ToolbarCustomizeDlg.h"

#include "model/ModelStrings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Each list item stores its command key, or the separator key, under this role, because its
// caption changes with the language and so cannot identify it.
constexpr int kKeyRole = Qt::UserRole;

QString SeparatorCaption() { return InterfaceText("──── Trennlinie ────", "──── Separator ────"); }
}  // namespace

// Unknown keys and second copies of a command are dropped. A separator is kept only when the
// output already ends in a command, and trailing separators are removed at the end. For example,
// with a and b known, "-, a, -, -, x, a, b, -" becomes "a, -, b".
QStringList CleanToolbarLayout(const QStringList& AKeys, const QStringList& AKnownKeys) {
  QStringList out;
  for (const QString& k : AKeys) {
    if (k == ToolbarSeparatorKey) {
      // Separators are exempt from the duplicate check, so several of them may stand in the
      // layout, just never next to each other.
      if (!out.isEmpty() && out.last() != ToolbarSeparatorKey) out << k;
    } else if (AKnownKeys.contains(k) && !out.contains(k)) {
      out << k;
    }
  }
  while (!out.isEmpty() && out.last() == ToolbarSeparatorKey) out.removeLast();
  return out;
}

TDlgCustomizeToolbar::TDlgCustomizeToolbar(const std::vector<TToolbarCommand>& ACommands,
                                           const QStringList& ADefaultLayout, QWidget* parent)
    : QDialog(parent), FCommands(ACommands), FDefault(ADefaultLayout) {
  // Only the context help button is removed from the title bar.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  ListCommands = new QListWidget(this);
  ListCommands->setIconSize(QSize(16, 16));
  row->addWidget(ListCommands, 1);
  auto* buttons = new QVBoxLayout;
  BtnUp = new QPushButton(this);
  BtnDown = new QPushButton(this);
  BtnSeparator = new QPushButton(this);
  BtnDefault = new QPushButton(this);
  for (QPushButton* b : {BtnUp, BtnDown, BtnSeparator, BtnDefault}) buttons->addWidget(b);
  buttons->addStretch(1);
  row->addLayout(buttons);
  layout->addLayout(row, 1);
  CBCaptions = new QCheckBox(this);
  layout->addWidget(CBCaptions);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(BtnUp, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
  connect(BtnDown, &QPushButton::clicked, this, [this] { MoveCurrent(+1); });
  connect(BtnSeparator, &QPushButton::clicked, this, [this] { AddSeparator(); });
  // Default reloads the layout given to the constructor but keeps the current captions setting.
  connect(BtnDefault, &QPushButton::clicked, this, [this] { SetLayout(FDefault, CBCaptions->isChecked()); });
  resize(380, 420);
  Retranslate();
}

void TDlgCustomizeToolbar::AddEntry(const QString& AKey, bool AChecked, int ARow) {
  auto* item = new QListWidgetItem;
  item->setData(kKeyRole, AKey);
  if (AKey == ToolbarSeparatorKey) {
    item->setText(SeparatorCaption());
  } else {
    // The loop does not stop at the first match, so if several commands share a key, the last one
    // supplies the caption and the icon; a key with no command gets no text.
    for (const TToolbarCommand& c : FCommands)
      if (c.Key == AKey) {
        // The ampersands that mark keyboard shortcuts in a command caption are removed for the
        // list.
        item->setText(QString(c.Caption).remove(QLatin1Char('&')));
        item->setIcon(c.Icon);
      }
  }
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
  // A negative row appends the entry; any other row inserts it at that position.
  if (ARow < 0)
    ListCommands->addItem(item);
  else
    ListCommands->insertItem(ARow, item);
}

void TDlgCustomizeToolbar::SetLayout(const QStringList& ALayout, bool AShowCaptions) {
  QStringList known;
  for (const TToolbarCommand& c : FCommands) known << c.Key;
  // Cleaning first means that a stored layout with unknown or doubled keys still gives each
  // command exactly one entry.
  const QStringList shown = CleanToolbarLayout(ALayout, known);
  ListCommands->clear();
  for (const QString& k : shown) AddEntry(k, true);
  for (const TToolbarCommand& c : FCommands)
    if (!shown.contains(c.Key)) AddEntry(c.Key, false);
  CBCaptions->setChecked(AShowCaptions);
  if (ListCommands->count() > 0) ListCommands->setCurrentRow(0);
}

QStringList TDlgCustomizeToolbar::Layout() const {
  QStringList keys, known;
  for (int i = 0; i < ListCommands->count(); ++i) {
    const QListWidgetItem* it = ListCommands->item(i);
    // Unticked entries, separators included, are left out, and the result is then cleaned, so a
    // separator that ends up first, last or next to another separator is dropped.
    if (it->checkState() == Qt::Checked) keys << it->data(kKeyRole).toString();
  }
  for (const TToolbarCommand& c : FCommands) known << c.Key;
  return CleanToolbarLayout(keys, known);
}

bool TDlgCustomizeToolbar::ShowCaptions() const { return CBCaptions->isChecked(); }

void TDlgCustomizeToolbar::MoveCurrent(int ADelta) {
  const int row = ListCommands->currentRow();
  const int to = row + ADelta;
  // Nothing happens when no entry is current or when the move would leave the list, for example
  // moving row 0 up.
  if (row < 0 || to < 0 || to >= ListCommands->count()) return;
  // takeItem removes the item from the list without deleting it, so the same item can be inserted
  // again at the new row.
  QListWidgetItem* it = ListCommands->takeItem(row);
  ListCommands->insertItem(to, it);
  ListCommands->setCurrentRow(to);
}

void TDlgCustomizeToolbar::AddSeparator() {
  // With no current entry, currentRow is -1, so the separator goes to the top of the list.
  const int row = ListCommands->currentRow() + 1;
  AddEntry(ToolbarSeparatorKey, true, row);
  ListCommands->setCurrentRow(row);
}

void TDlgCustomizeToolbar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(e);
}

void TDlgCustomizeToolbar::Retranslate() {
  setWindowTitle(InterfaceText("Werkzeugleiste anpassen", "Customize Toolbar"));
  BtnUp->setText(InterfaceText("Nach oben", "Move up"));
  BtnDown->setText(InterfaceText("Nach unten", "Move down"));
  BtnSeparator->setText(InterfaceText("Trennlinie", "Separator"));
  BtnDefault->setText(InterfaceText("Standard", "Default"));
  CBCaptions->setText(InterfaceText("Beschriftungen anzeigen", "Show captions"));
  // Separator captions are the only item texts that depend on the language; command captions come
  // from FCommands and stay as they are.
  for (int i = 0; i < ListCommands->count(); ++i)
    if (ListCommands->item(i)->data(kKeyRole).toString() == ToolbarSeparatorKey)
      ListCommands->item(i)->setText(SeparatorCaption());
}
