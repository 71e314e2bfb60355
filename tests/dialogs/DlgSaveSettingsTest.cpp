// The name dialog for saving presets: its close check on OK.
#include "dialogs/DlgSaveSettings.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Each test gets a dialog that already knows two saved names, plus a recorder that takes the place
// of real message boxes.
class SaveSettingsDialog : public ::testing::Test {
protected:
  void SetUp() override { Dlg.SetNames({"Bericht", "Standard"}); }
  // Presses OK with the name typed; true when the dialog closed with OK.
  bool Ok(const QString& name) {
    // The result is reset first, because a refused or unanswered OK leaves the previous result in
    // place.
    Dlg.setResult(QDialog::Rejected);
    Dlg.CmbSettings->setEditText(name);
    Dlg.BtnOK->click();
    return Dlg.result() == QDialog::Accepted;
  }

  TPromptsGuard Messages;
  TDlgSaveSettings Dlg;
};

}  // namespace

TEST_F(SaveSettingsDialog, NewNameClosesWithoutAQuestion) {
  EXPECT_EQ(Dlg.windowTitle(), QStringLiteral("Einstellungen speichern"));
  EXPECT_EQ(Dlg.CmbSettings->count(), 2);
  // SettingsName stays empty until an OK is accepted, and then holds the typed name.
  EXPECT_EQ(Dlg.SettingsName(), QString());
  EXPECT_TRUE(Ok("Neu"));
  EXPECT_EQ(Dlg.SettingsName(), QStringLiteral("Neu"));
  EXPECT_TRUE(Messages.Rec.Entries.empty());
  // Another letter case is another name.
  EXPECT_TRUE(Ok("bericht"));
  EXPECT_TRUE(Messages.Rec.Entries.empty());
}

TEST_F(SaveSettingsDialog, ExistingNameAsksBeforeReplacing) {
  // Answering No to the replace question keeps the dialog open, so Ok returns false. Answering Yes
  // closes it.
  Messages.Rec.Answer = mrNo;
  EXPECT_FALSE(Ok("Bericht"));
  ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
  EXPECT_EQ(Messages.Rec.Entries[0].Text, QStringLiteral("<Bericht> besteht bereits. Ersetzen?"));
  EXPECT_EQ(Messages.Rec.Entries[0].Type, mtConfirmation);
  // Two buttons, Yes and No, without Cancel.
  EXPECT_EQ(Messages.Rec.Entries[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
  Messages.Rec.Answer = mrYes;
  EXPECT_TRUE(Ok("Bericht"));
}

// Blank names and names with a separator are refused while the dialog stays open.
TEST_F(SaveSettingsDialog, BlankNamesAndSeparatorsAreRefused) {
  struct TCase {
    const char* Name;
    const char* Message;
  } cases[] = {
      {"", "Geben Sie einen Namen für die Einstellungen ein"},
      {"   ", "Geben Sie einen Namen für die Einstellungen ein"},
      {"Bericht/2024", "Der Name darf weder \"/\" noch \"\\\" enthalten."},
      {"a\\b", "Der Name darf weder \"/\" noch \"\\\" enthalten."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Rec.Clear();
    // The blank cases show that a name of spaces only counts as empty.
    EXPECT_FALSE(Ok(c.Name));
    ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
    EXPECT_EQ(Messages.Rec.Entries[0].Text, QString::fromUtf8(c.Message));
    EXPECT_EQ(Messages.Rec.Entries[0].Type, mtInformation);
  }
  // SwitchLanguage posts the change, so pending events are processed before checking the
  // retranslated message and title.
  SwitchLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  Messages.Rec.Clear();
  EXPECT_FALSE(Ok(""));
  EXPECT_EQ(Messages.Rec.Texts(), QStringList{"Please enter a name for the graph settings."});
  EXPECT_EQ(Dlg.windowTitle(), QStringLiteral("Save settings"));
  SwitchLanguage(LanguageGerman);
  QCoreApplication::processEvents();
}

TEST_F(SaveSettingsDialog, CancelClosesWithoutAnyCheck) {
  Dlg.CmbSettings->setEditText("a/b");
  // Accepted is set first, so the check proves that Cancel itself sets Rejected.
  Dlg.setResult(QDialog::Accepted);
  Dlg.BtnCancel->click();
  EXPECT_EQ(Dlg.result(), QDialog::Rejected);
  EXPECT_TRUE(Messages.Rec.Entries.empty());

  // A label set through SetLabelText is kept as given across a language switch and is not replaced
  // by a translation.
  Dlg.SetLabelText("Diagramm-Einstellungen speichern unter:");
  SwitchLanguage(LanguageEnglish);
  QCoreApplication::processEvents();
  EXPECT_EQ(Dlg.Label1->text(), QStringLiteral("Diagramm-Einstellungen speichern unter:"));
  SwitchLanguage(LanguageGerman);
  QCoreApplication::processEvents();
}
