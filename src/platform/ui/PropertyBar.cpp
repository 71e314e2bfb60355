/*
 * Builds the property bar's widgets. Each item puts a caption label and one editor, chosen by its
 * kind, into its panel's form; each panel is a checkable header button over a body holding that
 * form; the bar stacks panels in a scrolling column. Setters called from code block the editor's
 * signals, while a user's action on an editor goes through UserEdit, which emits the bar's
 * EditUpdate. Font and colour items keep their value in fields, show it on a push button and get
 * new values from the bar's replaceable choosers.
 */
#include "platform/ui/PropertyBar.h"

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

TPropertyItem::TPropertyItem(TPropertyPanel* APanel, TPropertyItemKind AKind, int ATag)
    : FPanel(APanel), FKind(AKind), FTag(ATag) {
  // Label and editor are parented to the form's body, so Qt deletes them with the panel; the item
  // holds only pointers.
  QWidget* body = APanel->Form()->parentWidget();
  FLabel = new QLabel(body);
  FLabel->setWordWrap(true);
  // One caption column for all panels, so that the editors line up.
  FLabel->setFixedWidth(TPropertyBar::LabelWidth);
  switch (AKind) {
    case TPropertyItemKind::Boolean: {
      auto* e = new QCheckBox(body);
      // clicked fires only on user interaction, never on setChecked, so a value set from code
      // never reaches UserEdit.
      QObject::connect(e, &QCheckBox::clicked, e, [this] { UserEdit(); });
      FEditor = e;
      break;
    }
    case TPropertyItemKind::Text: {
      auto* e = new QLineEdit(body);
      // Only a text the user changed counts; leaving an untouched field does not.
      QObject::connect(e, &QLineEdit::editingFinished, e, [this, e] {
        // isModified is set by typing and cleared by SetTextValue, so leaving a field whose text
        // came from code emits nothing.
        if (!e->isModified()) return;
        e->setModified(false);
        UserEdit();
      });
      FEditor = e;
      break;
    }
    case TPropertyItemKind::Integer: {
      auto* e = new QSpinBox(body);
      // valueChanged fires once when typing is finished, not once per digit, so a typed number
      // gives one EditUpdate.
      e->setKeyboardTracking(false);
      // Default range until SetRange narrows it.
      e->setRange(0, 1000000);
      QObject::connect(e, &QSpinBox::valueChanged, e, [this] { UserEdit(); });
      FEditor = e;
      break;
    }
    case TPropertyItemKind::Font:
    case TPropertyItemKind::Color: {
      auto* e = new QPushButton(body);
      // One handler serves both kinds and branches on FKind at click time; a cancelled chooser
      // returns before UserEdit, so nothing is signalled.
      QObject::connect(e, &QPushButton::clicked, e, [this] {
        if (FKind == TPropertyItemKind::Font) {
          QFont f = FFont;
          QColor c = FFontColor;
          // The chooser works on copies, so a cancel leaves FFont and FFontColor as they were.
          if (!TPropertyBar::FontChooser()(FEditor, f, c)) return;
          SetFontValue(f, c);
        } else {
          QColor c = ColorToQColor(FColor);
          if (!TPropertyBar::ColorChooser()(FEditor, c)) return;
          SetColorValue(QColorToColor(c));
        }
        UserEdit();
      });
      FEditor = e;
      break;
    }
    case TPropertyItemKind::List: {
      auto* e = new QComboBox(body);
      // activated fires only on a user's choice, so SetListIndex and SetValues never reach
      // UserEdit.
      QObject::connect(e, &QComboBox::activated, e, [this] { UserEdit(); });
      FEditor = e;
      break;
    }
  }
  // Editors fill the field column but keep their own vertical policy.
  FEditor->setSizePolicy(QSizePolicy::Expanding, FEditor->sizePolicy().verticalPolicy());
  APanel->Form()->addRow(FLabel, FEditor);
  // The buttons show their starting value at once: the default font's description, or black's name
  // on black.
  if (AKind == TPropertyItemKind::Font) ShowFont();
  if (AKind == TPropertyItemKind::Color) ShowColor();
}

QString TPropertyItem::Caption() const { return FLabel->text(); }

void TPropertyItem::SetCaption(const QString& ACaption) { FLabel->setText(ACaption); }

void TPropertyItem::SetHint(const QString& AHint) {
  FLabel->setToolTip(AHint);
  FEditor->setToolTip(AHint);
}

void TPropertyItem::SetVisible(bool AVisible) {
  FVisible = AVisible;
  // Hides the whole form row, label included, found through its editor.
  FPanel->Form()->setRowVisible(FEditor, AVisible);
}

bool TPropertyItem::BoolValue() const {
  auto* e = qobject_cast<QCheckBox*>(FEditor);
  return e && e->isChecked();
}

void TPropertyItem::SetBoolValue(bool AValue) {
  if (auto* e = qobject_cast<QCheckBox*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setChecked(AValue);
  }
}

QString TPropertyItem::TextValue() const {
  if (auto* e = qobject_cast<QLineEdit*>(FEditor)) return e->text();
  // A list item reports its chosen entry's text; other kinds give an empty string.
  if (auto* e = qobject_cast<QComboBox*>(FEditor)) return e->currentText();
  return QString();
}

void TPropertyItem::SetTextValue(const QString& AValue) {
  if (auto* e = qobject_cast<QLineEdit*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setText(AValue);
    // Clearing the modified flag stops the next editingFinished from counting this text as a user
    // edit; cursor 0 shows the start of a long text.
    e->setModified(false);
    e->setCursorPosition(0);
  } else if (auto* e = qobject_cast<QComboBox*>(FEditor)) {
    const QSignalBlocker b(e);
    // findText gives -1 for an unknown text, which leaves no entry chosen.
    e->setCurrentIndex(e->findText(AValue));
  }
}

int TPropertyItem::IntValue() const {
  auto* e = qobject_cast<QSpinBox*>(FEditor);
  return e ? e->value() : 0;
}

void TPropertyItem::SetIntValue(int AValue) {
  if (auto* e = qobject_cast<QSpinBox*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setValue(AValue);
  }
}

void TPropertyItem::SetRange(int AMin, int AMax) {
  if (auto* e = qobject_cast<QSpinBox*>(FEditor)) {
    const QSignalBlocker b(e);
    // setRange clamps the current value into the new range; the blocker keeps that change silent.
    e->setRange(AMin, AMax);
  }
}

void TPropertyItem::SetFontValue(const QFont& AFont, const QColor& AColor) {
  FFont = AFont;
  FFontColor = AColor;
  ShowFont();
}

void TPropertyItem::SetColorValue(TColor AColor) {
  FColor = AColor;
  ShowColor();
}

void TPropertyItem::SetValues(const QStringList& AValues) {
  if (auto* e = qobject_cast<QComboBox*>(FEditor)) {
    const QSignalBlocker b(e);
    // Keeps the chosen position across a refill when it still exists: index 3 refilled with 2
    // entries becomes -1.
    const int i = e->currentIndex();
    e->clear();
    e->addItems(AValues);
    e->setCurrentIndex(i < e->count() ? i : -1);
  }
}

int TPropertyItem::ListIndex() const {
  auto* e = qobject_cast<QComboBox*>(FEditor);
  return e ? e->currentIndex() : -1;
}

void TPropertyItem::SetListIndex(int AIndex) {
  if (auto* e = qobject_cast<QComboBox*>(FEditor)) {
    const QSignalBlocker b(e);
    e->setCurrentIndex(AIndex);
  }
}

// Every kind funnels its user edit here; the signal carries the panel and this item so the owner
// can dispatch by their tags.
void TPropertyItem::UserEdit() { emit FPanel->Bar()->EditUpdate(FPanel, this); }

void TPropertyItem::ShowFont() {
  auto* e = qobject_cast<QPushButton*>(FEditor);
  if (!e) return;
  QString text = FFont.family();
  // A font sized in pixels has pointSize -1 and shows no size; a bold 10 pt font reads "Serif, 10,
  // B".
  if (FFont.pointSize() > 0) text += QStringLiteral(", %1").arg(FFont.pointSize());
  if (FFont.bold()) text += QStringLiteral(", B");
  if (FFont.italic()) text += QStringLiteral(", I");
  e->setText(text);
  e->setToolTip(text);
}

void TPropertyItem::ShowColor() {
  auto* e = qobject_cast<QPushButton*>(FEditor);
  if (!e) return;
  const QColor c = ColorToQColor(FColor);
  e->setText(c.name());
  // The text colour follows the lightness so the name stays readable: white below 128, else black.
  e->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                       .arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

// ---------------------------------------------------------------- panel

TPropertyPanel::TPropertyPanel(TPropertyBar* ABar, int ATag, const QString& ACaption)
    : QWidget(ABar->FContent), FBar(ABar), FTag(ATag) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  // The header's checked state is the expanded state; its toggled signal drives SetExpanded, which
  // also turns the arrow.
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
  QObject::connect(FHeader, &QToolButton::toggled, this, [this](bool on) { SetExpanded(on); });
}

TPropertyPanel::~TPropertyPanel() {
  for (TPropertyItem* i : FItems) delete i;
}

QString TPropertyPanel::Caption() const { return FHeader->text(); }

void TPropertyPanel::SetCaption(const QString& ACaption) { FHeader->setText(ACaption); }

// isVisibleTo(this) asks only about the body inside the panel, so the answer holds while the bar
// itself is hidden.
bool TPropertyPanel::Expanded() const { return FBody->isVisibleTo(this); }

void TPropertyPanel::SetExpanded(bool AExpanded) {
  {
    // The blocker keeps a call from code from re-entering SetExpanded through toggled.
    const QSignalBlocker b(FHeader);
    FHeader->setChecked(AExpanded);
  }
  FHeader->setArrowType(AExpanded ? Qt::DownArrow : Qt::RightArrow);
  FBody->setVisible(AExpanded);
}

TPropertyItem* TPropertyPanel::AddItem(TPropertyItemKind AKind, int ATag, const QString& ACaption) {
  // The item adds its own row to FForm in its constructor; the panel keeps the pointer to delete
  // it.
  auto* i = new TPropertyItem(this, AKind, ATag);
  i->SetCaption(ACaption);
  FItems.push_back(i);
  return i;
}

TPropertyItem* TPropertyPanel::Item(int ATag) const {
  for (TPropertyItem* i : FItems)
    if (i->Tag() == ATag) return i;
  return nullptr;
}

// ---------------------------------------------------------------- bar

TPropertyBar::TPropertyBar(QWidget* parent) : QScrollArea(parent) {
  FContent = new QWidget(this);
  FColumn = new QVBoxLayout(FContent);
  FColumn->setContentsMargins(0, 0, 0, 0);
  FColumn->setSpacing(2);
  // The trailing stretch keeps the panels packed at the top; AddPanel inserts before it.
  FColumn->addStretch(1);
  setWidget(FContent);
  // The content follows the viewport's width, and with no horizontal scroll bar long captions wrap
  // instead.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TPropertyPanel* TPropertyBar::AddPanel(int ATag, const QString& ACaption) {
  auto* p = new TPropertyPanel(this, ATag, ACaption);
  // count() - 1 is the slot of the stretch, so each new panel goes below the earlier ones.
  FColumn->insertWidget(FColumn->count() - 1, p);
  FPanels.push_back(p);
  return p;
}

TPropertyPanel* TPropertyBar::Panel(int ATag) const {
  for (TPropertyPanel* p : FPanels)
    if (p->Tag() == ATag) return p;
  return nullptr;
}

TPropertyBar::TFontChooser& TPropertyBar::FontChooser() {
  // One static chooser serves every item for the program's life; assigning through the returned
  // reference replaces it. The default leaves the colour as it was.
  static TFontChooser chooser = [](QWidget* Parent, QFont& Font, QColor&) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, Font, Parent);
    if (ok) Font = f;
    return ok;
  };
  return chooser;
}

TPropertyBar::TColorChooser& TPropertyBar::ColorChooser() {
  static TColorChooser chooser = [](QWidget* Parent, QColor& Color) {
    const QColor c = QColorDialog::getColor(Color, Parent);
    // getColor returns an invalid colour when the user cancelled.
    if (!c.isValid()) return false;
    Color = c;
    return true;
  };
  return chooser;
}
