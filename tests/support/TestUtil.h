#pragma once
// Small helpers shared by the tests.
#include <QBuffer>
#include <QByteArray>
#include <QLocale>
#include <QString>

// Sets the default locale for the lifetime of the guard.
class TLocaleGuard {
public:
  explicit TLocaleGuard(const QLocale& l) : FOld(QLocale()) { QLocale::setDefault(l); }
  ~TLocaleGuard() { QLocale::setDefault(FOld); }

private:
  QLocale FOld;
};

inline QLocale GermanLocale() { return QLocale(QLocale::German, QLocale::Germany); }
inline QLocale EnglishLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// Hex text of bytes, "03 00 61 00".
inline QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')).toUpper(); }
inline QByteArray FromHex(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

inline QString TestDataPath(const QString& name) { return QStringLiteral(DWQ_TEST_DATA_DIR "/") + name; }
