// Qt's own texts follow the interface language, also across a run-time switch.
#include "platform/ui/QtTranslations.h"

#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

namespace {
// Qt's own text for Cancel in its current translation, looked up in the context QPlatformTheme.
QString QtCancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }
}  // namespace

TEST(QtTranslations, QtsOwnTextsFollowTheInterfaceLanguage) {
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
    GTEST_SKIP() << "Qt's German translation (qt6-translations-l10n) missing";
  // The language is saved here and restored at the end, so later tests find it unchanged.
  const int before = Language();
  SetLanguage(LanguageGerman);
  {
    // While this object exists, Qt's texts follow the interface language through each
    // SwitchLanguage; once its scope ends they are English again.
    TQtTranslations texts;
    EXPECT_EQ(QtCancel(), QStringLiteral("Abbrechen"));
    SwitchLanguage(LanguageEnglish);
    EXPECT_EQ(QtCancel(), QStringLiteral("Cancel"));
    SwitchLanguage(LanguageGerman);
    EXPECT_EQ(QtCancel(), QStringLiteral("Abbrechen"));
  }
  // Gone with its owner.
  EXPECT_EQ(QtCancel(), QStringLiteral("Cancel"));
  SetLanguage(before);
}
