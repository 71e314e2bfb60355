// The about box and the desktop-sharing window: version text, labels and
// picture size, the client's start by absolute path only, the phone number
// shown as text; the tool bar layouts the customising dialog keeps.
#include "dialogs/AboutDlg.h"
#include "dialogs/DesktopSharing.h"
#include "dialogs/ToolbarCustomizeDlg.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

TVersionData Version2020() {
  TVersionData d;
  d.FileVersion = (uint64_t(2) << 48) | (uint64_t(0) << 32) | (uint64_t(2) << 16) | 0;
  d.ProductVersion = d.FileVersion;
  return d;
}

}  // namespace

TEST(AboutBox, VersionTextFromTheVersionInformationElseTheComponentsVersion) {
  TImageApplicationInfo info;
  info.Version = QStringLiteral("2.0");
  EXPECT_EQ(info.VersionText(TVersionInfo(Version2020())), QStringLiteral("V. 2.0.2.0"));
  // A path with no version information falls back to the component's own Version, so only "V. 2.0"
  // is shown.
  EXPECT_EQ(info.VersionText(TVersionInfo(QStringLiteral("/no/such/program"))), QStringLiteral("V. 2.0"));
  // The running program always knows its version.
  EXPECT_TRUE(info.VersionText().startsWith(QStringLiteral("V. 2.")));
}

TEST(AboutBox, ShowsItsLinesOverThePictureAndClosesOnAClick) {
  // Each case pairs a picture size with the size the form must take; with no picture the form
  // takes 342 x 216, the size the program's own picture has below.
  struct {
    QSize Picture;
    QSize Want;
  } cases[] = {{QSize(400, 250), QSize(400, 250)}, {QSize(), QSize(342, 216)}};
  for (const auto& c : cases) {
    TImageApplicationInfo info;
    info.Publisher = QStringLiteral("Publisher <b>line</b>");
    info.Website = QStringLiteral("www.example.org");
    // QSize() is invalid, so the second case sets no picture at all.
    if (c.Picture.isValid()) {
      QImage img(c.Picture, QImage::Format_RGB32);
      img.fill(Qt::darkBlue);
      info.SetScreenBitmap(img);
    }
    std::unique_ptr<TBmpAboutForm> f(info.CreateAboutForm(nullptr));
    EXPECT_EQ(f->size(), c.Want);
    EXPECT_EQ(f->Label1->text(), info.Publisher);
    // Texts are shown as they are, never read as markup.
    EXPECT_EQ(f->Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(f->Label3->text(), info.Website);
    EXPECT_EQ(f->LblVersion->text(), info.VersionText());
    EXPECT_EQ(f->LblVersion->palette().color(QPalette::WindowText), QColor(Qt::white));
    f->show();
    // A click anywhere on the form, here its middle, hides it and ends the dialog as accepted.
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, QPoint(f->width() / 2, f->height() / 2));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
  }
}

TEST(AboutBox, TheProgramsPictureHasTheDesignedSize) {
  TVomkAppInfo info;
  EXPECT_EQ(info.ScreenBitmap().size(), QSize(342, 216));
  EXPECT_EQ(info.Version, QStringLiteral("2.0"));
}

// Every case but the last fails one rule: empty, a bare or relative name, a missing file, a file
// without the execute bit, or a folder.
TEST(DesktopSharing, OnlyAnAbsolutePathOfAnExecutableFileIsAClient) {
  QTemporaryDir dir;
  const QString exe = dir.filePath("client");
  const QString plain = dir.filePath("notes.txt");
  for (const QString& f : {exe, plain}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
  }
  // Only the file named client gets the owner execute bit here, so it differs from notes.txt in
  // this bit and its name, not its content.
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const struct {
    QString Path;
    bool Want;
  } cases[] = {
      {QString(), false},
      {QStringLiteral("NV_o2o_Teilnehmer_DE.exe"), false},  // the default: a bare name
      {QStringLiteral("client"), false},
      {dir.filePath("missing"), false},
      {plain, false},
      {dir.path(), false},
      {exe, true},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopSharingClientConfigured(c.Path), c.Want) << c.Path.toStdString();
}

// The number is written with markup so that the check can tell escaped text (&lt; and &amp;) from
// a live link.
TEST(DesktopSharing, ThePhoneNumberIsShownAsText) {
  SetLanguage(LanguageGerman);
  const QString phone = QStringLiteral("<a href=\"x\">+49 & 1</a>");
  const QString html = DesktopSharingPanelText(phone);
  EXPECT_TRUE(html.contains(phone.toHtmlEscaped()));
  EXPECT_FALSE(html.contains(QStringLiteral("href=\"x\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("Wählen Sie die folgende Telefonnummer:")));
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"StartApp\"")));
  SetLanguage(LanguageEnglish);
  EXPECT_TRUE(DesktopSharingPanelText(phone).contains(QStringLiteral("Dial the following phone number:")));
  // German is set back so that the tests that follow start with it.
  SetLanguage(LanguageGerman);
}

// The window shows its whole text, down to the last link, in both languages.
TEST(DesktopSharing, TheWindowHoldsItsWholeText) {
  for (int language : {LanguageGerman, LanguageEnglish}) {
    SetLanguage(language);
    TDesktopSharingSession session;
    session.PhoneNumber = QStringLiteral("+49 30 1234 5678");
    std::unique_ptr<TFormInfo> f(session.CreateForm(nullptr));
    f->show();
    QCoreApplication::processEvents();
    const QLabel* panel = f->AdvPanel;
    // The panel must be at least as tall as its text needs at its width, and lie wholly inside the
    // window, so no line or link is cut off.
    EXPECT_GE(panel->height(), panel->heightForWidth(panel->width())) << language;
    EXPECT_TRUE(f->rect().contains(panel->geometry())) << language;
  }
  SetLanguage(LanguageGerman);
}

TEST(DesktopSharing, TheLinksStartTheClientByItsPathAndCloseTheWindow) {
  TPromptsGuard prompts;
  QTemporaryDir dir;
  const QString exe = dir.filePath("client");
  {
    QFile file(exe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Read and execute for the owner only: enough to count as an executable client.
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
  QStringList started;
  TDesktopSharingSession session;
  session.PhoneNumber = QStringLiteral("+49 30 123");
  // The hook records the path instead of starting a process; returning true reports a successful
  // start.
  session.OnStartProgram = [&](const QString& p) {
    started << p;
    return true;
  };
  for (const QString& path : {QStringLiteral("client"), exe}) {
    session.AppPath = path;
    std::unique_ptr<TFormInfo> f(session.CreateForm(nullptr));
    f->show();
    // StartApp keeps the window open and Close hides it, for both the bare name and the absolute
    // path.
    f->AdvPanelAnchorClick(QStringLiteral("StartApp"));
    EXPECT_TRUE(f->isVisible());  // the window stays for the session number
    f->AdvPanelAnchorClick(QStringLiteral("Close"));
    EXPECT_FALSE(f->isVisible());
  }
  // The bare name was refused with a message, the absolute path started.
  EXPECT_EQ(started, QStringList{exe});
  // The one recorded message is the error for the bare name "client"; the absolute path raised
  // none.
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_EQ(prompts.Rec.Entries[0].Type, mtError);
}

// Leading, trailing and doubled separators are dropped, as are names not in known and repeats: {A,
// Gone, A, C} gives {A, C}, and {-, Gone, -} gives an empty layout.
TEST(ToolbarLayout, StoredLayoutsAreCleaned) {
  const QStringList known{"A", "B", "C"};
  const struct {
    QStringList In, Want;
  } cases[] = {
      {{"A", "-", "B", "-", "C"}, {"A", "-", "B", "-", "C"}},
      {{"-", "A", "-", "-", "B", "-"}, {"A", "-", "B"}},
      {{"A", "Gone", "A", "C"}, {"A", "C"}},
      {{"-", "Gone", "-"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanToolbarLayout(c.In, known), c.Want) << c.In.join(',').toStdString();
}

// The list holds the bar's entries first, in layout order, then the unticked rest: B, -, A, C
// gives 4 rows. The item text "Alpha" shows the caption without its "&".
TEST(ToolbarLayout, TheDialogTicksTheBarsCommandsInOrderAndOffersTheRest) {
  const std::vector<TToolbarCommand> commands{{"A", "&Alpha", {}}, {"B", "Beta", {}}, {"C", "Gamma", {}}};
  TDlgCustomizeToolbar dlg(commands, {"A", "-", "B"});
  // The second argument false turns captions off, which ShowCaptions reports below.
  dlg.SetLayout({"B", "-", "A"}, false);
  ASSERT_EQ(dlg.ListCommands->count(), 4);
  EXPECT_EQ(dlg.ListCommands->item(0)->text(), QStringLiteral("Beta"));
  EXPECT_EQ(dlg.ListCommands->item(2)->text(), QStringLiteral("Alpha"));
  EXPECT_EQ(dlg.ListCommands->item(3)->checkState(), Qt::Unchecked);
  EXPECT_EQ(dlg.Layout(), (QStringList{"B", "-", "A"}));
  EXPECT_FALSE(dlg.ShowCaptions());
  // Gamma joins at the front, Beta leaves, a separator follows Gamma.
  dlg.ListCommands->item(3)->setCheckState(Qt::Checked);
  dlg.ListCommands->setCurrentRow(3);
  // Three moves up take Gamma from row 3 to row 0, giving C, B, -, A.
  for (int i = 0; i < 3; ++i) dlg.MoveCurrent(-1);
  dlg.MoveCurrent(-1);  // already first: stays
  // The separator goes in after Gamma, giving C, -, B, -, A, so row 2 is now Beta.
  dlg.AddSeparator();
  dlg.ListCommands->item(2)->setCheckState(Qt::Unchecked);
  // The two separators that meet become one.
  EXPECT_EQ(dlg.Layout(), (QStringList{"C", "-", "A"}));
  // Default brings back the layout given to the constructor, not the one set later.
  dlg.BtnDefault->click();
  EXPECT_EQ(dlg.Layout(), (QStringList{"A", "-", "B"}));
}
