#pragma once
// Message boxes on screen for the prompts interface.
#include "platform/core/Prompts.h"

class QWidget;

class TQtPrompts : public IPrompts {
public:
  explicit TQtPrompts(QWidget* parent = nullptr) : FParent(parent) {}
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override;
  void SetParent(QWidget* parent) { FParent = parent; }

private:
  QWidget* FParent;
};
