#pragma once
// Message boxes and questions, reached through an interface so that model code
// can report to the user and tests can read what was reported. The Qt
// implementation lives in platform/ui; without one, a recording, non-interactive
// implementation answers every question with its preset answer.
#include <QString>
#include <QStringList>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// Modal results as the platform numbers them.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// One answer of a task dialog: the text of its button and the result it gives.
struct TTaskChoice {
  QString Text;
  int Result;
};

class IPrompts {
public:
  virtual ~IPrompts() = default;
  // Shows a message with the given buttons and returns the modal result.
  virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                         const QString& caption = QString()) = 0;
  // A plain information message with an OK button.
  virtual void ShowMessage(const QString& text) { MessageDlg(text, mtInformation, mbOK); }
  // A question with an instruction, an explanation and a button per answer;
  // returns the chosen answer's result. Enter, Escape and closing the window
  // give `defaultResult`, so the safe answer belongs there. Without a screen
  // the default answer is taken.
  virtual int TaskDialog(const QString& caption, const QString& instruction, const QString& content,
                         TMsgDlgType type, const std::vector<TTaskChoice>& choices, int defaultResult);
};

// Records every message; answers questions with `Answer` (default: cancel, or
// the only button offered).
class TRecordingPrompts : public IPrompts {
public:
  struct TEntry {
    QString Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    QStringList Choices;  // a task dialog's answers, the default one first
  };
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override;
  // Recorded with the instruction and the explanation as its text.
  int TaskDialog(const QString& caption, const QString& instruction, const QString& content, TMsgDlgType type,
                 const std::vector<TTaskChoice>& choices, int defaultResult) override;
  std::vector<TEntry> Entries;
  // mrNone: cancel when offered, else the first button offered; a task
  // dialog's default answer
  int Answer = mrNone;
  QStringList Texts() const;
  void Clear() { Entries.clear(); }
};

// The process-wide prompts; never null (a recording one until the program sets its own).
IPrompts& Prompts();
// Sets the prompts (not owned); nullptr restores the built-in recording one.
void SetPrompts(IPrompts* p);

// Installs a recording prompts for the lifetime of the guard (tests).
class TPromptsGuard {
public:
  TPromptsGuard();
  ~TPromptsGuard();
  TRecordingPrompts Rec;

private:
  IPrompts* FOld;
};
