#pragma once
// A bar of collapsible panels with typed items: check boxes, texts, whole
// numbers, fonts, colours and lists. Every panel and item carries an integer
// tag, so the owner dispatches an edit by the two tags. Values set from code
// never signal; a user's finished edit signals EditUpdate with the panel and
// the item.
#include <QColor>
#include <QFont>
#include <QScrollArea>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/core/Colors.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class TPropertyBar;
class TPropertyPanel;

enum class TPropertyItemKind { Boolean, Text, Integer, Font, Color, List };

class TPropertyItem {
 public:
  TPropertyItem(TPropertyPanel* APanel, TPropertyItemKind AKind, int ATag);

  TPropertyPanel* Panel() const { return FPanel; }
  TPropertyItemKind Kind() const { return FKind; }
  int Tag() const { return FTag; }
  QString Caption() const;
  void SetCaption(const QString& ACaption);
  void SetHint(const QString& AHint);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible);

  // Boolean items.
  bool BoolValue() const;
  void SetBoolValue(bool AValue);
  // Text items; a list item's text is its chosen entry.
  QString TextValue() const;
  void SetTextValue(const QString& AValue);
  // Integer items (a spin box) and their range.
  int IntValue() const;
  void SetIntValue(int AValue);
  void SetRange(int AMin, int AMax);
  // Font items: the font and its colour.
  QFont FontValue() const { return FFont; }
  QColor FontColor() const { return FFontColor; }
  void SetFontValue(const QFont& AFont, const QColor& AColor);
  // Colour items.
  TColor ColorValue() const { return FColor; }
  void SetColorValue(TColor AColor);
  // List items: the entries and the index of the chosen one (-1: none).
  void SetValues(const QStringList& AValues);
  int ListIndex() const;
  void SetListIndex(int AIndex);

  QLabel* Label() const { return FLabel; }
  QWidget* Editor() const { return FEditor; }

  // What a user's edit of the item becomes: the new value, then EditUpdate.
  // Font and colour items ask their chooser.
  void UserEdit();

 private:
  void ShowFont();
  void ShowColor();

  TPropertyPanel* FPanel;
  TPropertyItemKind FKind;
  int FTag;
  bool FVisible = true;
  QLabel* FLabel;
  QWidget* FEditor;
  QFont FFont;
  QColor FFontColor;
  TColor FColor = clBlack;
};

class TPropertyPanel : public QWidget {
 public:
  TPropertyPanel(TPropertyBar* ABar, int ATag, const QString& ACaption);
  ~TPropertyPanel() override;

  TPropertyBar* Bar() const { return FBar; }
  int Tag() const { return FTag; }
  QString Caption() const;
  void SetCaption(const QString& ACaption);
  bool Expanded() const;
  void SetExpanded(bool AExpanded);

  TPropertyItem* AddItem(TPropertyItemKind AKind, int ATag, const QString& ACaption = QString());
  // The first item with the tag, or null.
  TPropertyItem* Item(int ATag) const;
  const std::vector<TPropertyItem*>& Items() const { return FItems; }
  QFormLayout* Form() const { return FForm; }
  QToolButton* Header() const { return FHeader; }

 private:
  TPropertyBar* FBar;
  int FTag;
  QToolButton* FHeader;
  QWidget* FBody;
  QFormLayout* FForm;
  std::vector<TPropertyItem*> FItems;
};

class TPropertyBar : public QScrollArea {
  Q_OBJECT
 public:
  explicit TPropertyBar(QWidget* parent = nullptr);
  // Width of the item captions in pixels (longer ones wrap).
  static constexpr int LabelWidth = 128;

  TPropertyPanel* AddPanel(int ATag, const QString& ACaption);
  // The first panel with the tag, or null.
  TPropertyPanel* Panel(int ATag) const;
  const std::vector<TPropertyPanel*>& Panels() const { return FPanels; }

  // The choosers behind font and colour items; tests put their own. Each
  // returns false when the user cancelled.
  using TFontChooser = std::function<bool(QWidget* Parent, QFont& Font, QColor& Color)>;
  using TColorChooser = std::function<bool(QWidget* Parent, QColor& Color)>;
  static TFontChooser& FontChooser();
  static TColorChooser& ColorChooser();

 signals:
  // A user's edit of an item was finished.
  void EditUpdate(TPropertyPanel* APanel, TPropertyItem* AItem);

 private:
  friend class TPropertyItem;
  friend class TPropertyPanel;
  QWidget* FContent;
  QVBoxLayout* FColumn;
  std::vector<TPropertyPanel*> FPanels;
};
