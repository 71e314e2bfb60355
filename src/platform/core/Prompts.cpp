#include "platform/core/Prompts.h"

namespace {
TRecordingPrompts gDefault;
IPrompts* gCurrent = nullptr;
}  // namespace

int TRecordingPrompts::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  const QString&) {
  Entries.push_back({text, type, buttons});
  if (Answer != mrNone) return Answer;
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbOK) return mrOk;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbAbort) return mrAbort;
  return mrCancel;
}

QStringList TRecordingPrompts::Texts() const {
  QStringList l;
  for (const auto& e : Entries) l << e.Text;
  return l;
}

IPrompts& Prompts() { return gCurrent ? *gCurrent : gDefault; }
void SetPrompts(IPrompts* p) { gCurrent = p; }

TPromptsGuard::TPromptsGuard() : FOld(gCurrent) { gCurrent = &Rec; }
TPromptsGuard::~TPromptsGuard() { gCurrent = FOld; }
