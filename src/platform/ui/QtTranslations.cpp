#include "platform/ui/QtTranslations.h"

#include "platform/core/StringTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

TQtTranslations::TQtTranslations(QObject* parent) : QObject(parent), FGerman(new QTranslator(this)) {
  // Without Qt's translations installed the dialogs stay English.
  if (!FGerman->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete FGerman;
    FGerman = nullptr;
  }
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  Sync();
}

TQtTranslations::~TQtTranslations() {
  if (FInstalled) QCoreApplication::removeTranslator(FGerman);
}

bool TQtTranslations::Sync() {
  if (!FGerman) return false;
  const bool german = Language() == LanguageGerman;
  // Installing or removing a translator announces a language change itself,
  // which comes back here with nothing left to do.
  if (german != FInstalled) {
    FInstalled = german;
    if (german)
      QCoreApplication::installTranslator(FGerman);
    else
      QCoreApplication::removeTranslator(FGerman);
  }
  return FInstalled;
}

bool TQtTranslations::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) Sync();
  return QObject::eventFilter(watched, e);
}
