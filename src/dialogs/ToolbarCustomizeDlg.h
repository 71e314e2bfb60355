#pragma once
// Choosing the commands of a tool bar: every command that may stand on it in
// one list, ticked when it is shown, in the order of the bar; separators are
// entries of their own. "Standard" goes back to the bar as delivered.
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

// The key of a separator in a tool bar layout.
inline const QString ToolbarSeparatorKey = QStringLiteral("-");

// A command that may stand on the bar.
struct TToolbarCommand {
  QString Key;
  QString Caption;
  QIcon Icon;
};

// A stored layout as keys: unknown keys and doubled commands are left out,
// separators never lead, end or follow each other.
QStringList CleanToolbarLayout(const QStringList& AKeys, const QStringList& AKnownKeys);

class TDlgCustomizeToolbar : public QDialog {
public:
  TDlgCustomizeToolbar(const std::vector<TToolbarCommand>& ACommands, const QStringList& ADefaultLayout,
                       QWidget* parent = nullptr);

  // Fills the list: the layout's entries ticked in their order, then the
  // commands not on the bar, unticked, in the order given.
  void SetLayout(const QStringList& ALayout, bool AShowCaptions);
  // The ticked entries in list order (cleaned as CleanToolbarLayout does).
  QStringList Layout() const;
  bool ShowCaptions() const;

  QListWidget* ListCommands;
  QPushButton *BtnUp, *BtnDown, *BtnSeparator, *BtnDefault;
  QCheckBox* CBCaptions;

  // Moves the current entry by ADelta rows.
  void MoveCurrent(int ADelta);
  // A ticked separator below the current entry.
  void AddSeparator();

protected:
  void changeEvent(QEvent* e) override;

private:
  void Retranslate();
  void AddEntry(const QString& AKey, bool AChecked, int ARow = -1);
  std::vector<TToolbarCommand> FCommands;
  QStringList FDefault;
};
