#pragma once
// The comment of an analysis and the font it is printed in.
#include "dialogs/OkCancelDialog.h"
#include "model/ModelUi.h"
#include "model/Streamft.h"

class QFontDialog;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

class TDlgAnalysisComment : public TOkCancelDialog {
public:
  explicit TDlgAnalysisComment(QWidget* parent = nullptr);

  QGroupBox* GroupComment;
  QPlainTextEdit* Memo1;
  QPushButton* BtnFont;
  // Edits the comment font; opened by "Schrift...", starting with the current one.
  QFontDialog* FontDialog1;

  void Fill(const TCommentDialogData& Data);
  void Apply(TCommentDialogData& Data) const;
  // The font chosen in the font dialog (name, size, style; the colour stays).
  void SetCommentFont(const QFont& Font);
  const TStreamFont& CommentFont() const { return FFont; }

protected:
  void RetranslateUi() override;

private:
  void ChooseFont();
  TStreamFont FFont;
};
