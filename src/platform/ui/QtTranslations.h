#pragma once
// Qt's own dialogs (file, print, colour, font) and standard buttons speak the
// interface language: Qt's German translation is loaded while the interface is
// German, and follows the run-time language switch.
#include <QObject>

class QTranslator;

class TQtTranslations : public QObject {
public:
  // Watches the application for language switches and loads the translation
  // for the current language at once.
  explicit TQtTranslations(QObject* parent = nullptr);
  ~TQtTranslations() override;
  // Loads or drops the translation to match Language(); true when Qt's texts
  // are now German.
  bool Sync();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QTranslator* FGerman = nullptr;
  bool FInstalled = false;
};
