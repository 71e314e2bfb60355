#include "dialogs/DialogStrings.h"

#include "platform/core/StringTable.h"

#include <iterator>
#include <mutex>

namespace {
// Keep the entries ordered by identifier. Id N is the English text, N + 3000 the
// German one; both are given here as a pair.
const TStringEntry kDialogStrings[] = {
    {2, "Cancel", "Abbrechen"},
    {3, "OK", "OK"},
    {219, "Analysis - Comments", "Auswertung - Bemerkungen"},
    {220, "Enter comments for the analysis", "Geben Sie hier die Bemerkungen zu dieser Auswertung ein"},
    {249, "End [%s]", "Ende [%s]"},
    {1002, "Number of power steps: %d", "Anzahl der Leistungsstufen: %d"},
};
}  // namespace

void RegisterDialogStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStringTable(kDialogStrings, std::size(kDialogStrings)); });
}
