#pragma once
// Small helpers shared by the tests.
#include "platform/core/BinStream.h"
#include "platform/core/StringTable.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QString>
#include <functional>

// Sets the default locale for the lifetime of the guard.
class TLocaleGuard {
public:
  explicit TLocaleGuard(const QLocale& l) : FOld(QLocale()) { QLocale::setDefault(l); }
  ~TLocaleGuard() { QLocale::setDefault(FOld); }

private:
  QLocale FOld;
};

// Makes AFolder the current folder for the lifetime of the guard.
class TCurrentFolderGuard {
public:
  explicit TCurrentFolderGuard(const QString& AFolder) : FOld(QDir::currentPath()) { QDir::setCurrent(AFolder); }
  ~TCurrentFolderGuard() { QDir::setCurrent(FOld); }
  TCurrentFolderGuard(const TCurrentFolderGuard&) = delete;
  TCurrentFolderGuard& operator=(const TCurrentFolderGuard&) = delete;

private:
  QString FOld;
};

// Sets the interface language for the lifetime of the guard.
class TLanguageGuard {
public:
  explicit TLanguageGuard(int offset) : FOld(Language()) { SetLanguage(offset); }
  ~TLanguageGuard() { SetLanguage(FOld); }

private:
  int FOld;
};

inline QLocale GermanLocale() { return QLocale(QLocale::German, QLocale::Germany); }
inline QLocale EnglishLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// Hex text of bytes, "03 00 61 00".
inline QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')).toUpper(); }
inline QByteArray FromHex(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

// The bytes that f writes.
inline QByteArray WrittenBytes(const std::function<void(BinWriter&)>& f) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  BinWriter w(&b);
  f(w);
  return b.data();
}

inline QString TestDataPath(const QString& name) { return QStringLiteral(DWQ_TEST_DATA_DIR "/") + name; }

// Processes events until done() or a minute has passed; done() at the end.
inline bool WaitForEvents(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}
