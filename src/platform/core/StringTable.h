#pragma once
// The program's string table: an identifier gives an English and a German text;
// `Msg(id)` picks the language of the current `Language` offset (0 English, 3000
// German). Each subsystem keeps its texts in one table file and registers it
// once at start-up (RegisterStringTables, called by main and the test mains).
#include <QString>
#include <cstddef>

struct TStringEntry {
  int Id;
  const char* English;  // UTF-8
  const char* German;   // UTF-8
};

inline constexpr int LanguageEnglish = 0;
inline constexpr int LanguageGerman = 3000;

// Adds a table; an identifier that is already present keeps its first text.
void RegisterStringTable(const TStringEntry* entries, size_t count);
// Current language offset (German by default, as the settings' default says).
int Language();
void SetLanguage(int offset);
// The run-time language switch: sets the language and sends QEvent::LanguageChange
// to the application, which hands it to every window; each window retranslates
// its texts in its changeEvent (captions, menus, and texts it took from Msg).
void SwitchLanguage(int offset);
// The text of id in the current language (or of the given offset); an unknown
// id gives an empty text.
QString Msg(int id);
QString Msg(int id, int languageOffset);
bool HasMsg(int id);

// A text the program keeps in German and translates at run time (captions,
// default names, messages of its own): the German text, or its English twin
// when the interface language is English. Both are UTF-8.
QString InterfaceText(const char* German, const char* English);
