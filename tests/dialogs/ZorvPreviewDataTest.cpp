// The preview window of the depth-profile import: its texts, its grid of the
// file's lines and what its buttons answer.
#include "import/ImportDataCore.h"
#include "dialogs/ZorvPreviewData.h"
#include "import/PreviewFile.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QFile>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Line i reads "i<TAB>line i", so row i-1 of the grid can be checked by its number.
std::shared_ptr<const TTextLines> Lines(int n) {
  QStringList l;
  for (int i = 1; i <= n; ++i) l << QStringLiteral("%1\tline %1").arg(i);
  return std::make_shared<const TTextLines>(l);
}

TEST(ZorvPreview, TextsSizeAndDefaults) {
  TLanguageGuard g(LanguageGerman);
  TFormDataPreview dlg;
  EXPECT_EQ(dlg.windowTitle(), "Zorv-Daten importieren");
  EXPECT_EQ(dlg.minimumSize(), QSize(816, 473));
  EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(dlg.LblPreview->text(), "Vorschau");
  EXPECT_EQ(dlg.BtnInRows->text(), "Zeilenweise");
  EXPECT_EQ(dlg.BtnInRows->description(), "Jede Zeile entspricht einen Zeitpunkt,\njede Spalte einer Location");
  EXPECT_EQ(dlg.BtnInColumns->text(), "Spaltenweise");
  EXPECT_EQ(dlg.BtnInColumns->description(), "Jede Zeile entspricht einer Location,\njede Spalte einen Zeitpunkt");
  EXPECT_EQ(dlg.BtnCancel->text(), "Abbrechen");
  EXPECT_EQ(dlg.BtnCancel->description(), "Import abbrechen");
  EXPECT_EQ(dlg.CBoxReplaceT0->text(), "Beginn der Messreihe als Versuchsbeginn ");
  EXPECT_EQ(dlg.CBoxReplaceT0->toolTip(), QString::fromUtf8("wenn markiert wird der Versuchsbeginn geändert"));
  EXPECT_TRUE(dlg.CBoxReplaceT0->isChecked());
  // The language switch reaches the window.
  SetLanguage(LanguageEnglish);
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&dlg, &change);
  EXPECT_EQ(dlg.windowTitle(), "Import Zorv data");
  EXPECT_EQ(dlg.BtnInColumns->text(), "In columns");
}

TEST(ZorvPreview, GridShowsTheLinesNumberedInAtLeastAHundredRows) {
  const struct {
    int Lines, Rows;
  } cases[] = {{0, 100}, {20, 100}, {100, 100}, {250, 250}};
  // Fewer than 100 lines are padded to 100 rows, while 250 lines give 250 rows.
  for (const auto& c : cases) {
    TFormDataPreview dlg;
    dlg.SetLines(Lines(c.Lines));
    const QAbstractItemModel* m = dlg.GridPreview->model();
    ASSERT_EQ(m->rowCount(), c.Rows) << c.Lines;
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toInt(), 1);
    // The number column counts rows, padding rows past the file's end included.
    EXPECT_EQ(m->index(c.Rows - 1, 0).data().toInt(), c.Rows);
    if (c.Lines > 0) {
      EXPECT_EQ(m->index(c.Lines - 1, 1).data().toString(), QStringLiteral("%1\tline %1").arg(c.Lines));
    }
    if (c.Lines < c.Rows) {
      // Padding rows carry no text in the line column.
      EXPECT_EQ(m->index(c.Lines, 1).data().toString(), QString());
    }
  }
}

// A long file's last line numbers show whole: the number column is as wide
// as its last number, not only as the numbers near the top.
TEST(ZorvPreview, NumberColumnHoldsTheLastLineNumber) {
  // As many lines as the preview holds: the widest number it can show.
  const int n = TPreviewLimits().MaxLines;
  TFormDataPreview dlg;
  dlg.SetLines(Lines(n));
  const QString last = dlg.Model()->index(n - 1, 0).data().toString();
  ASSERT_EQ(last, QString::number(n));
  // pad allows the focus-frame margin plus one pixel on each side. The first column must fit the
  // widest number plus that.
  const int pad = 2 * (dlg.GridPreview->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, dlg.GridPreview) + 1);
  EXPECT_GE(dlg.GridPreview->columnWidth(0), dlg.GridPreview->fontMetrics().horizontalAdvance(last) + pad);
}

TEST(ZorvPreview, AVeryLongLineShowsItsBeginning) {
  TFormDataPreview dlg;
  dlg.SetLines(std::make_shared<const TTextLines>(QStringList{QString(50000, u'7')}));
  // A 50000-character line is cut to MaxShownChars for display.
  EXPECT_EQ(dlg.GridPreview->model()->index(0, 1).data().toString().size(), TZorvPreviewModel::MaxShownChars);
}

// The window holds what its grid shows of a large file, and says that it shows
// only the file's first lines.
TEST(ZorvPreview, ALargeFileShowsItsHeadAndSaysSo) {
  TLanguageGuard g(LanguageGerman);
  QTemporaryDir dir;
  const QString oneLine = dir.filePath(QStringLiteral("one-line.txt")), manyLines = dir.filePath(QStringLiteral("lines.txt"));
  {
    QFile f(oneLine);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The one-line file is 20 chunks of 150000 six-byte pieces, 18,000,000 bytes without a line
    // break. The other file has 30000 lines.
    const QByteArray chunk = QByteArray("\t21.25").repeated(150000);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(f.write(chunk), chunk.size());
    QFile g2(manyLines);
    ASSERT_TRUE(g2.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 30000; ++i) g2.write(QByteArray::number(i) + "\tx\n");
  }
  TFormDataPreview dlg;
  dlg.LoadFile(oneLine);
  // Model()->Lines() shows what the dialog holds. For the one-line file that is only MaxShownChars
  // of the 18,000,000 characters.
  const TPreviewLines* held = dlg.Model()->Lines();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->Count(), 1);
  EXPECT_EQ(held->HeldChars(), TZorvPreviewModel::MaxShownChars);
  EXPECT_EQ(dlg.GridPreview->model()->rowCount(), TZorvPreviewModel::MinRows);
  EXPECT_EQ(dlg.LblPreview->text(), "Vorschau: nur der Anfang der ersten Zeile der Datei");

  dlg.LoadFile(manyLines);
  // 30000 lines are cut to MaxLines rows, and the last row holds line number MaxLines.
  EXPECT_EQ(dlg.GridPreview->model()->rowCount(), TPreviewLimits().MaxLines);
  EXPECT_EQ(dlg.GridPreview->model()->index(TPreviewLimits().MaxLines - 1, 1).data().toString(),
            QStringLiteral("%1\tx").arg(TPreviewLimits().MaxLines));
  SetLanguage(LanguageEnglish);
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&dlg, &change);
  // After the language change, the caption names the line limit in English.
  EXPECT_EQ(dlg.LblPreview->text(), QStringLiteral("Preview: the first %1 lines of the file").arg(TPreviewLimits().MaxLines));

  // A small file is shown whole, under the plain caption.
  dlg.SetLines(Lines(20));
  // Setting fewer lines than the limit brings back the plain caption.
  EXPECT_EQ(dlg.LblPreview->text(), "Preview");
}

TEST(ZorvPreview, ButtonsAnswerTheLayoutAndEscapeCancels) {
  const struct {
    // Button is a pointer to member, so each case clicks its own button field on a fresh dialog.
    QCommandLinkButton* TFormDataPreview::*Button;
    int Result;
  } cases[] = {{&TFormDataPreview::BtnInRows, TFormDataPreview::plInRows},
               {&TFormDataPreview::BtnInColumns, TFormDataPreview::plInColumns},
               {&TFormDataPreview::BtnCancel, TFormDataPreview::plCancel}};
  for (const auto& c : cases) {
    TFormDataPreview dlg;
    // The result is set to -1 first, so a matching code can only come from the click.
    dlg.setResult(-1);
    dlg.show();
    QTest::mouseClick(dlg.*c.Button, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), c.Result);
  }
  TFormDataPreview dlg;
  dlg.setResult(-1);
  dlg.show();
  // Escape closes the dialog with plCancel, like the cancel button.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_EQ(dlg.result(), TFormDataPreview::plCancel);
}

}  // namespace
