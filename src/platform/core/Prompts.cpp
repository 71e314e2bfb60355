/*
 * Keeps the process-wide prompts pointer with a built-in recorder as its fallback.
 * TRecordingPrompts answers with its preset Answer, or else from the buttons offered.
 * TPromptsGuard swaps in its own recorder and puts the previous pointer back when it goes, so
 * nested guards must end in reverse order.
 */
#include "platform/core/Prompts.h"

namespace {
TRecordingPrompts gDefault;
IPrompts* gCurrent = nullptr;
}  // namespace

int TRecordingPrompts::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  const QString&) {
  Entries.push_back({text, type, buttons, {}});
  // Answer is returned even when its button is not among those offered.
  if (Answer != mrNone) return Answer;
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbOK) return mrOk;
  // mbYes|mbNo gives mrNo; only Yes, Retry or Ignore gives mrCancel.
  if (buttons & mbNo) return mrNo;
  if (buttons & mbAbort) return mrAbort;
  return mrCancel;
}

int TRecordingPrompts::TaskDialog(const QString&, const QString& instruction, const QString& content,
                                  TMsgDlgType type, const std::vector<TTaskChoice>& choices, int defaultResult) {
  QStringList texts;
  for (const TTaskChoice& c : choices) {
    // When several choices share the default result, the later one goes first.
    if (c.Result == defaultResult)
      texts.prepend(c.Text);
    else
      texts << c.Text;
  }
  // A task dialog has no button flags, so 0 is recorded.
  Entries.push_back({instruction + QStringLiteral("\n\n") + content, type, 0, texts});
  return Answer != mrNone ? Answer : defaultResult;
}

QStringList TRecordingPrompts::Texts() const {
  QStringList l;
  for (const auto& e : Entries) l << e.Text;
  return l;
}

int IPrompts::TaskDialog(const QString&, const QString&, const QString&, TMsgDlgType, const std::vector<TTaskChoice>&,
                         int defaultResult) {
  return defaultResult;
}

IPrompts& Prompts() { return gCurrent ? *gCurrent : gDefault; }
void SetPrompts(IPrompts* p) { gCurrent = p; }

// FOld may be nullptr; putting it back restores the built-in recorder.
TPromptsGuard::TPromptsGuard() : FOld(gCurrent) { gCurrent = &Rec; }
TPromptsGuard::~TPromptsGuard() { gCurrent = FOld; }
