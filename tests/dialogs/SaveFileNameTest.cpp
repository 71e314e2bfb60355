// The save question of the model's dialog services.
#include "dialogs/DialogsModelUi.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The user acts on the dialog through a script instead of a window.
class TScriptedUi : public TDialogsModelUi {
public:
  std::function<void(QFileDialog&)> User;

protected:
  int Execute(QDialog& Dialog) override {
    Dialog.setResult(QDialog::Rejected);
    if (User) User(dynamic_cast<QFileDialog&>(Dialog));
    return Dialog.result();
  }
};

TEST(SaveFileName, ChosenFileOrCancel) {
  QTemporaryDir dir;
  TScriptedUi ui;
  ui.User = [&](QFileDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Save");
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    d.setDirectory(dir.path());
    d.selectFile(dir.filePath("chosen.txt"));
    static_cast<QDialog&>(d).accept();
  };
  QString name;
  ASSERT_TRUE(ui.SaveFileName("Save", "Zorv Sample Data.txt", "Text (*.txt)", name));
  EXPECT_EQ(QDir::cleanPath(name), QDir::cleanPath(dir.filePath("chosen.txt")));
  ui.User = nullptr;
  name = "kept";
  EXPECT_FALSE(ui.SaveFileName("Save", "Zorv Sample Data.txt", "Text (*.txt)", name));
  EXPECT_EQ(name, "kept");
}

}  // namespace
