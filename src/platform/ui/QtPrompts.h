/*
 * Declares TQtPrompts, whose dialogs get their parent from the constructor or from SetParent
 * later.
 */
#pragma once
// Message boxes on screen for the prompts interface.
#include "platform/core/Prompts.h"

class QWidget;

class TQtPrompts : public IPrompts {
public:
  explicit TQtPrompts(QWidget* parent = nullptr) : FParent(parent) {}
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override;
  int TaskDialog(const QString& caption, const QString& instruction, const QString& content, TMsgDlgType type,
                 const std::vector<TTaskChoice>& choices, int defaultResult) override;
  void SetParent(QWidget* parent) { FParent = parent; }

private:
  // Parent of every dialog; null gives parentless boxes.
  QWidget* FParent;
};
