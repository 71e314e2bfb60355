/*
 * Edits an analysis comment and its font. Fill puts the comment into the memo and keeps the font
 * in FFont; Apply writes the memo text and FFont back. The font button opens a font dialog that
 * starts on the font kept, and FFont changes only when that dialog is accepted.
 */
#include "dialogs/AnalysisCommentDlg.h"

#include "model/ModelStrings.h"
#include "platform/core/StringTable.h"

#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgAnalysisComment::TDlgAnalysisComment(QWidget* parent) : TOkCancelDialog(parent) {
  GroupComment = new QGroupBox(this);
  auto* box = new QVBoxLayout(GroupComment);
  Memo1 = new QPlainTextEdit(GroupComment);
  // Tab leaves the memo for the next field, as in every other edit.
  Memo1->setTabChangesFocus(true);
  box->addWidget(Memo1);
  auto* row = new QHBoxLayout();
  BtnFont = new QPushButton(GroupComment);
  row->addWidget(BtnFont);
  row->addStretch();
  box->addLayout(row);
  Content()->addWidget(GroupComment);
  FontDialog1 = new QFontDialog(this);
  connect(BtnFont, &QPushButton::clicked, this, [this] { ChooseFont(); });
  RetranslateUi();
}

void TDlgAnalysisComment::RetranslateUi() {
  setWindowTitle(Msg(219));
  GroupComment->setTitle(Msg(220));
  BtnFont->setText(InterfaceText("Schrift...", "Font..."));
}

void TDlgAnalysisComment::Fill(const TCommentDialogData& Data) {
  Memo1->setPlainText(Data.Comment);
  FFont = Data.CommentFont;
}

void TDlgAnalysisComment::Apply(TCommentDialogData& Data) const {
  Data.Comment = Memo1->toPlainText();
  Data.CommentFont = FFont;
}

// Assign keeps the kept font's colour, so a newly chosen font keeps the colour the comment had.
void TDlgAnalysisComment::SetCommentFont(const QFont& Font) { FFont.Assign(Font); }

void TDlgAnalysisComment::ChooseFont() {
  QFont current;
  // The stored font is turned into a QFont first, so the dialog opens on the current choice;
  // cancelling leaves FFont unchanged.
  FFont.SetFont(&current);
  FontDialog1->setCurrentFont(current);
  if (FontDialog1->exec() == QDialog::Accepted) SetCommentFont(FontDialog1->selectedFont());
}
