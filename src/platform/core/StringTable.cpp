/*
 * Keeps registered English and German texts by identifier in one table guarded by a read-write
 * lock, and the current language offset in an atomic that Msg and InterfaceText read.
 */
#include "platform/core/StringTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QReadWriteLock>
#include <atomic>
#include <unordered_map>

namespace {
struct TTexts {
  QString En, De;
};
QReadWriteLock gLock;
std::unordered_map<int, TTexts>& Table() {
  static std::unordered_map<int, TTexts> t;
  return t;
}
std::atomic<int> gLanguage{LanguageGerman};
}  // namespace

void RegisterStringTable(const TStringEntry* entries, size_t count) {
  QWriteLocker l(&gLock);
  for (size_t i = 0; i < count; ++i)
    Table().try_emplace(entries[i].Id, TTexts{QString::fromUtf8(entries[i].English), QString::fromUtf8(entries[i].German)});
}

int Language() { return gLanguage.load(); }
// Any offset other than LanguageEnglish sets German.
void SetLanguage(int offset) { gLanguage = offset == LanguageEnglish ? LanguageEnglish : LanguageGerman; }

void SwitchLanguage(int offset) {
  SetLanguage(offset);
  // Without an application object only the offset changes; sendEvent delivers the event before it
  // returns.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QEvent e(QEvent::LanguageChange);
    QCoreApplication::sendEvent(app, &e);
  }
}

QString Msg(int id) { return Msg(id, Language()); }

QString Msg(int id, int languageOffset) {
  QReadLocker l(&gLock);
  auto it = Table().find(id);
  if (it == Table().end()) return QString();
  // The chosen text is copied out while the read lock is still held.
  return languageOffset == LanguageEnglish ? it->second.En : it->second.De;
}

bool HasMsg(int id) {
  QReadLocker l(&gLock);
  return Table().count(id) != 0;
}

QString InterfaceText(const char* German, const char* English) {
  return QString::fromUtf8(Language() == LanguageEnglish ? English : German);
}
