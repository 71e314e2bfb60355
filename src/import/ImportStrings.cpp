#include "import/ImportStrings.h"

#include "platform/core/StringTable.h"

#include <iterator>
#include <mutex>

namespace {
// Keep the entries ordered by identifier. Id N is the English text, N + 3000 the
// German one; both are given here as a pair.
const TStringEntry kImportStrings[] = {
    // The names of the columns a logger file is mapped to.
    {939, "Date", "Datum"},
    {940, "Time", "Uhrzeit"},
    {941, "Flow", "Durchfluss"},
    {947, "Heat Power", "Heizleistung"},
    // The checks of a file before it is read.
    {2930, "The file is empty.", "Die Datei ist leer."},
    {2931, "The file holds only one line and no data.", "Die Datei enthält nur eine Zeile und keine Daten."},
    {2932, "The file is no text file.", "Die Datei ist keine Textdatei."},
};
}  // namespace

void RegisterImportStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStringTable(kImportStrings, std::size(kImportStrings)); });
}
