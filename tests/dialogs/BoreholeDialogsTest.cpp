// The borehole manager bound to a project, and the delete dialog.
#include "dialogs/DeleteForm.h"
#include "dialogs/DlgBoreholeManager.h"
#include "model/DWQObj.h"
#include "model/ProjectObj.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QTreeWidget>

namespace {
// Runs the manager with the user's steps in place of the modal loop.
int RunManager(TProject& p, TBoreholeManager& m, const std::function<void()>& steps) {
  int result = -1;
  EditProjectBoreholes(p, m, [&](QDialog& d) {
    steps();
    result = d.result();
    return result;
  });
  return result;
}

QTreeWidgetItem* RowOf(TBoreholeManager& m, TBorehole* b) {
  for (QTreeWidgetItem* r : m.Rows())
    if (TBoreholeManager::RowBorehole(r) == b) return r;
  return nullptr;
}
}  // namespace

TEST(BoreholeManager, MenuItemsRaiseTheirEventsOnlyWhenSet) {
  TBoreholeManager m;
  int select = 0, create = 0, del = 0;
  m.MenuItemClick(0);  // nothing set: nothing happens
  m.EventSelectBorehole = [&] { ++select; };
  m.EventCreateBorehole = [&] { ++create; };
  m.EventDeleteBorehole = [&] { ++del; };
  m.MenuItems[0]->trigger();
  m.MenuItems[1]->trigger();
  m.MenuItems[2]->trigger();
  EXPECT_EQ(select + create + del, 3);
  m.MenuItemClick(3);
  EXPECT_EQ(m.result(), QDialog::Accepted);  // "Schließen" is the only OK
  m.reject();
  EXPECT_EQ(m.result(), QDialog::Rejected);
}

TEST(BoreholeManager, SelectCreateAndDeleteThroughTheProject) {
  TSettingsGuard settings;
  TPromptsGuard prompts;
  TProject p;
  auto* test = dynamic_cast<TDWQ*>(p.ActiveTest);
  TBorehole* first = test->TestBorehole();
  first->CasingLength = 99.5;
  first->X = NaN;
  auto* second = p.CreateDWQ();  // its own borehole, used by the second test
  int updated = 0;
  p.EventUpdateBorehole = [&] { ++updated; };
  TBoreholeManager m;
  TBorehole* created = nullptr;
  RunManager(p, m, [&] {
    ASSERT_EQ(m.Rows().size(), 2);
    QTreeWidgetItem* r = RowOf(m, first);
    EXPECT_TRUE(TBoreholeManager::RowMarked(r));
    EXPECT_EQ(m.SelectedRow(), r);
    EXPECT_EQ(r->text(1), "99.5");
    EXPECT_EQ(r->text(3), "");  // missing X
    // A new borehole is not used: group 1, selected.
    m.MenuItemClick(1);
    ASSERT_EQ(m.Rows().size(), 3);
    created = TBoreholeManager::RowBorehole(m.SelectedRow());
    EXPECT_EQ(m.RowGroup(m.SelectedRow()), 1);
    // Selecting it makes it the active test's borehole; the old one is free now.
    m.MenuItemClick(0);
    EXPECT_EQ(test->TestBorehole(), created);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(m.RowGroup(RowOf(m, created)), 0);
    EXPECT_TRUE(TBoreholeManager::RowMarked(RowOf(m, created)));
    EXPECT_EQ(m.RowGroup(RowOf(m, first)), 1);
    // A used borehole is not deleted.
    m.SelectRow(RowOf(m, second->TestBorehole()));
    m.MenuItemClick(2);
    EXPECT_EQ(p.Wells->Count(), 3);
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.startsWith("Löschen der Sonde nicht möglich"));
    // An unused one is.
    m.SelectRow(RowOf(m, first));
    m.MenuItemClick(2);
    EXPECT_EQ(p.Wells->Count(), 2);
    EXPECT_EQ(m.Rows().size(), 2);
    // Nothing selected: the no-selection message.
    m.SelectRow(nullptr);
    m.MenuItemClick(0);
    EXPECT_TRUE(prompts.Rec.Entries.back().Text.startsWith("Keine Sonde ausgewählt"));
  });
  EXPECT_EQ(test->TestBorehole(), created);
  // The events do not outlive the session.
  EXPECT_FALSE(m.EventSelectBorehole);
}

// The refusals speak the language the program runs in.
TEST(BoreholeManager, RefusalsFollowTheLanguage) {
  const struct {
    int Language;
    const char *Used, *NoSelection;
  } cases[] = {
      {LanguageGerman, "Löschen der Sonde nicht möglich", "Keine Sonde ausgewählt"},
      {LanguageEnglish, "The borehole cannot be deleted", "No borehole selected"},
  };
  for (const auto& c : cases) {
    TLanguageGuard language(c.Language);
    TSettingsGuard settings;
    TPromptsGuard prompts;
    TProject p;
    TBorehole* used = dynamic_cast<TDWQ*>(p.ActiveTest)->TestBorehole();
    TBoreholeManager m;
    RunManager(p, m, [&] {
      m.SelectRow(RowOf(m, used));
      m.MenuItemClick(2);
      m.SelectRow(nullptr);
      m.MenuItemClick(0);
    });
    ASSERT_EQ(prompts.Rec.Entries.size(), 2u);
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.startsWith(QString::fromUtf8(c.Used))) << c.Language;
    EXPECT_TRUE(prompts.Rec.Entries[1].Text.startsWith(QString::fromUtf8(c.NoSelection))) << c.Language;
  }
}

TEST(DeleteDialog, ReturnsTheSelectedObjectsInListOrder) {
  TDeleteDlg d;
  int a = 1, b = 2, c = 3;
  d.AddEntry("a", &a);
  d.AddEntry("b", &b);
  d.AddEntry("c", &c);
  EXPECT_TRUE(d.SelectedObjects().empty());
  d.ListBox1->item(2)->setSelected(true);
  d.ListBox1->item(0)->setSelected(true);
  const auto chosen = d.SelectedObjects();
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0], &a);
  EXPECT_EQ(chosen[1], &c);
}
