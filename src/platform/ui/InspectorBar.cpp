/*
 * A scroll area holds a column of collapsible panels, each a header button over a form of items.
 * Every item is a caption label and one editor widget chosen by its kind. The Set methods write
 * values with signals blocked, so only a user's change reaches the bar's EditUpdate, with the
 * panel and the item. Font and color values are kept in the item and shown on a button, and their
 * dialogs go through replaceable choosers.
 */
#include "platform/ui/InspectorBar.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- item

TInspectorItem::TInspectorItem(TInspectorPanel* APanel, TInspectorItemKind AKind, int ATag)
    : FPanel(APanel), FKind(AKind), FTag(ATag) {
  // The label and editor are children of the panel's body, so collapsing the panel hides them.
  QWidget* body = APanel->Form()->parentWidget();
  FLabel = new QLabel(body);
  FLabel->setWordWrap(true);
  // One caption column for all panels, so that the editors line up.
  FLabel->setFixedWidth(TInspectorBar::LabelWidth);
  switch (AKind) {
    case TInspectorItemKind::Boolean: {
      auto* e = new QCheckBox(body);
      // clicked comes only from the user, never from setChecked.
      QObject::connect(e, &QCheckBox::clicked, e, [this] { UserEdit(); });
      FEditor = e;
      break;
    }
    case TInspectorItemKind::Text: {
      auto* e = new QLineEdit(body);
      // Only a text the user changed counts; leaving an untouched field does not.
      QObject::connect(e, &QLineEdit::editingFinished, e, [this, e] {
        if (!e->isModified()) return;
        e->setModified(false);
        UserEdit();
      });
      FEditor = e;
      break;
    }
    case TInspectorItemKind::Integer: {
      auto* e = new QSpinBox(body);
      // Without keyboard tracking, typing reports one change when the value is committed, not one
      // per digit.
      e->setKeyboardTracking(false);
      e->setRange(0, 1000000);
      QObject::connect(e, &QSpinBox::valueChanged, e, [this] { UserEdit(); });
      FEditor = e;
      break;
    }
    case TInspectorItemKind::Font:
    case TInspectorItemKind::Color: {
      auto* e = new QPushButton(body);
      QObject::connect(e, &QPushButton::clicked, e, [this] {
        if (FKind == TInspectorItemKind::Font) {
          QFont f = FFont;
          QColor c = FFontColor;
          // The dialog works on copies, so a cancelled dialog leaves the item's value as it was
          // and reports nothing.
          if (!TInspectorBar::FontChooser()(FEditor, f, c)) return;
          SetFontValue(f, c);
        } else {
          QColor c = ColorToQColor(FColor);
          if (!TInspectorBar::ColorChooser()(FEditor, c)) return;
          SetColorValue(QColorToColor(c));
        }
        UserEdit();
      });
      FEditor = e;
      break;
    }
    case TInspectorItemKind::List: {
      auto* e = new QComboBox(body);
      // activated fires only on a user's choice, not on setCurrentIndex.
      QObject::connect(e, &QComboBox::activated, e, [this] { UserEdit(); });
      FEditor = e;
      break;
    }
  }
  // Editors fill the width of the field column.
  FEditor->setSizePolicy(QSizePolicy::Expanding, FEditor->sizePolicy().verticalPolicy());
  APanel->Form()->addRow(FLabel, FEditor);
  // Fills the button's text, or its color, from the default value.
  if (AKind == TInspectorItemKind::Font) ShowFont();
  if (AKind == TInspectorItemKind::Color) ShowColor();
}

QString TInspectorItem::Caption() const { return FLabel->text(); }

void TInspectorItem::SetCaption(const QString& ACaption) { FLabel->setText(ACaption); }

void TInspectorItem::SetHint(const QString& AHint) {
  FLabel->setToolTip(AHint);
  FEditor->setToolTip(AHint);
}

void TInspectorItem::SetVisible(bool AVisible) {
  FVisible = AVisible;
  // Hides the label together with the editor.
  FPanel->Form()->setRowVisible(FEditor, AVisible);
}

bool TInspectorItem::BoolValue() const {
  auto* e = qobject_cast<QCheckBox*>(FEditor);
  return e && e->isChecked();
}

void TInspectorItem::SetBoolValue(bool AValue) {
  if (auto* e = qobject_cast<QCheckBox*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setChecked(AValue);
  }
}

QString TInspectorItem::TextValue() const {
  if (auto* e = qobject_cast<QLineEdit*>(FEditor)) return e->text();
  if (auto* e = qobject_cast<QComboBox*>(FEditor)) return e->currentText();
  return QString();
}

void TInspectorItem::SetTextValue(const QString& AValue) {
  if (auto* e = qobject_cast<QLineEdit*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setText(AValue);
    // Cleared so that leaving the field afterwards without typing reports nothing.
    e->setModified(false);
    // Shows the start of a text that is longer than the field.
    e->setCursorPosition(0);
  } else if (auto* e = qobject_cast<QComboBox*>(FEditor)) {
    const QSignalBlocker b(e);
    // A text that is not in the list gives index -1, which means no selection.
    e->setCurrentIndex(e->findText(AValue));
  }
}

int TInspectorItem::IntValue() const {
  auto* e = qobject_cast<QSpinBox*>(FEditor);
  return e ? e->value() : 0;
}

void TInspectorItem::SetIntValue(int AValue) {
  if (auto* e = qobject_cast<QSpinBox*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setValue(AValue);
  }
}

void TInspectorItem::SetRange(int AMin, int AMax) {
  if (auto* e = qobject_cast<QSpinBox*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setRange(AMin, AMax);
  }
}

void TInspectorItem::SetFontValue(const QFont& AFont, const QColor& AColor) {
  FFont = AFont;
  FFontColor = AColor;
  ShowFont();
}

void TInspectorItem::SetColorValue(TColor AColor) {
  FColor = AColor;
  ShowColor();
}

void TInspectorItem::SetValues(const QStringList& AValues) {
  if (auto* e = qobject_cast<QComboBox*>(FEditor)) {
    const QSignalBlocker b(e);
    const int i = e->currentIndex();
    e->clear();
    e->addItems(AValues);
    // The old index is kept while the new list still reaches it: index 3 with two new values
    // becomes -1.
    e->setCurrentIndex(i < e->count() ? i : -1);
  }
}

int TInspectorItem::ListIndex() const {
  auto* e = qobject_cast<QComboBox*>(FEditor);
  return e ? e->currentIndex() : -1;
}

void TInspectorItem::SetListIndex(int AIndex) {
  if (auto* e = qobject_cast<QComboBox*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setCurrentIndex(AIndex);
  }
}

void TInspectorItem::UserEdit() { emit FPanel->Bar()->EditUpdate(FPanel, this); }

void TInspectorItem::ShowFont() {
  auto* e = qobject_cast<QPushButton*>(FEditor);
  if (!e) return;
  QString text = FFont.family();
  // A font sized in pixels has pointSize -1 and shows no size.
  if (FFont.pointSize() > 0) text += QStringLiteral(", %1").arg(FFont.pointSize());
  if (FFont.bold()) text += QStringLiteral(", B");
  if (FFont.italic()) text += QStringLiteral(", I");
  e->setText(text);
  e->setToolTip(text);
}

void TInspectorItem::ShowColor() {
  auto* e = qobject_cast<QPushButton*>(FEditor);
  if (!e) return;
  const QColor c = ColorToQColor(FColor);
  e->setText(c.name());
  // The text is white on a dark color (lightness below 128) and black otherwise, so the name stays
  // readable.
  e->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                       .arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

// ---------------------------------------------------------------- panel

TInspectorPanel::TInspectorPanel(TInspectorBar* ABar, int ATag, const QString& ACaption)
    : QWidget(ABar->FContent), FBar(ABar), FTag(ATag) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  FHeader = new QToolButton(this);
  FHeader->setCheckable(true);
  FHeader->setChecked(true);
  FHeader->setArrowType(Qt::DownArrow);
  FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FHeader->setAutoRaise(false);
  QFont bold = FHeader->font();
  bold.setBold(true);
  FHeader->setFont(bold);
  FHeader->setText(ACaption);
  FBody = new QWidget(this);
  FForm = new QFormLayout(FBody);
  FForm->setContentsMargins(6, 4, 4, 6);
  FForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  FForm->setRowWrapPolicy(QFormLayout::DontWrapRows);
  FForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  l->addWidget(FHeader);
  l->addWidget(FBody);
  // The user's toggle runs SetExpanded, which also turns the arrow.
  QObject::connect(FHeader, &QToolButton::toggled, this, [this](bool on) { SetExpanded(on); });
}

TInspectorPanel::~TInspectorPanel() {
  // The panel owns its items, which AddItem makes with new; their label and editor are children of
  // FBody.
  for (TInspectorItem* i : FItems) delete i;
}

QString TInspectorPanel::Caption() const { return FHeader->text(); }

void TInspectorPanel::SetCaption(const QString& ACaption) { FHeader->setText(ACaption); }

// isVisibleTo(this) reports a collapsed body even while the bar itself is hidden.
bool TInspectorPanel::Expanded() const { return FBody->isVisibleTo(this); }

void TInspectorPanel::SetExpanded(bool AExpanded) {
  {
    // Blocked so that setting the check from code does not call SetExpanded again through toggled.
    const QSignalBlocker b(FHeader);
    FHeader->setChecked(AExpanded);
  }
  FHeader->setArrowType(AExpanded ? Qt::DownArrow : Qt::RightArrow);
  FBody->setVisible(AExpanded);
}

TInspectorItem* TInspectorPanel::AddItem(TInspectorItemKind AKind, int ATag, const QString& ACaption) {
  auto* i = new TInspectorItem(this, AKind, ATag);
  i->SetCaption(ACaption);
  FItems.push_back(i);
  return i;
}

TInspectorItem* TInspectorPanel::Item(int ATag) const {
  // Returns the first item with the tag, or nullptr for an unknown tag.
  for (TInspectorItem* i : FItems)
    if (i->Tag() == ATag) return i;
  return nullptr;
}

// ---------------------------------------------------------------- bar

TInspectorBar::TInspectorBar(QWidget* parent) : QScrollArea(parent) {
  FContent = new QWidget(this);
  FColumn = new QVBoxLayout(FContent);
  FColumn->setContentsMargins(0, 0, 0, 0);
  FColumn->setSpacing(2);
  // The stretch stays last and keeps the panels at the top.
  FColumn->addStretch(1);
  setWidget(FContent);
  setWidgetResizable(true);
  // With a resizable widget and no horizontal scroll bar, the panels take the width of the
  // viewport.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TInspectorPanel* TInspectorBar::AddPanel(int ATag, const QString& ACaption) {
  auto* p = new TInspectorPanel(this, ATag, ACaption);
  // Each panel goes in just before the stretch, so panels stack in the order they were added.
  FColumn->insertWidget(FColumn->count() - 1, p);
  FPanels.push_back(p);
  return p;
}

TInspectorPanel* TInspectorBar::Panel(int ATag) const {
  for (TInspectorPanel* p : FPanels)
    if (p->Tag() == ATag) return p;
  return nullptr;
}

TInspectorBar::TFontChooser& TInspectorBar::FontChooser() {
  // Callers may replace this static, since a reference to it is returned; the default leaves the
  // color untouched.
  static TFontChooser chooser = [](QWidget* Parent, QFont& Font, QColor&) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, Font, Parent);
    if (ok) Font = f;
    return ok;
  };
  return chooser;
}

TInspectorBar::TColorChooser& TInspectorBar::ColorChooser() {
  static TColorChooser chooser = [](QWidget* Parent, QColor& Color) {
    const QColor c = QColorDialog::getColor(Color, Parent);
    // An invalid color means the dialog was cancelled.
    if (!c.isValid()) return false;
    Color = c;
    return true;
  };
  return chooser;
}
