#include "model/ModelStrings.h"

#include "platform/core/StringTable.h"

#include <iterator>

namespace {
// Keep the entries ordered by identifier. Id N is the English text, N + 3000 the
// German one; both are given here as a pair.
const TStringEntry kModelStrings[] = {
    {0, "", ""},
    {402, "File \"%s\" not found.", "Datei \"%s\" nicht gefunden."},
    {403, "This graphic format is not supported.", "Dieses Grafikformat wird nicht unterstützt."},
    {996, "Water", "Wasser"},
    {997, "Propylene glycol 25 %", "Propylenglykol 25 %"},
    {998, "Propylene glycol 33 %", "Propylenglykol 33 %"},
    {999, "Ethylene glycol 25 %", "Ethylenglykol 25 %"},
    {1000, "Ethylene glycol 33 %", "Ethylenglykol 33 %"},
};
}  // namespace

void RegisterModelStrings() { RegisterStringTable(kModelStrings, std::size(kModelStrings)); }

QString InterfaceText(const char* German, const char* English) {
  return QString::fromUtf8(Language() == LanguageEnglish ? English : German);
}
