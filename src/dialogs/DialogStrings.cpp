/*
 * Defines the dialogs' texts as a table of identifiers, each with an English and a German text,
 * and registers that table with the string table. The registration runs once per process. It is
 * followed by the import readers' texts. Callers read an entry by its identifier and fill its %s
 * or %d placeholders themselves. For example, the calculation dialog reads 1002 and replaces its
 * %d with the number of power steps. Some entries come in pairs that differ only in grammatical
 * number, such as 2933 and 2934; picking the right one of such a pair is the caller's job.
 */
#include "dialogs/DialogStrings.h"

#include "import/ImportStrings.h"

#include "platform/core/StringTable.h"

#include <iterator>
#include <mutex>

namespace {
// Keep the entries ordered by identifier. Id N is the English text, N + 3000 the
// German one; both are given here as a pair.
const TStringEntry kDialogStrings[] = {
    {2, "Cancel", "Abbrechen"},
    {3, "OK", "OK"},
    {32, "Close", "S&chließen"},
    {142, "Column", "Spalte"},
    {143, "Unit", "Maßeinheit"},
    {219, "Analysis - Comments", "Auswertung - Bemerkungen"},
    {220, "Enter comments for the analysis", "Geben Sie hier die Bemerkungen zu dieser Auswertung ein"},
    {249, "End [%s]", "Ende [%s]"},
    {462, "<%s> already exists. Replace it?", "<%s> besteht bereits. Ersetzen?"},
    {463, "Please enter a name for the graph settings.", "Geben Sie einen Namen für die Einstellungen ein"},
    {464, "Save settings", "Einstellungen speichern"},
    {465, "Save current graph settings as ", "Darstellung abspeichern unter"},
    {937, "Import File: %s", "Datei: %s"},
    {942, "This column is already used!", "Diese Spalte wird bereits verwendet!"},
    {943, "By change in time [%s]", "Nach Zeitdifferenz [%s]"},
    {944, "By change in data [%s]", "Nach Messwertdifferenz [%s]"},
    {945, "Importing flow data", "Importieren der Durchfluss-Daten"},
    {946, "Done! Imported %d of %d datapoints", "Fertig! %d von %d Datenpunkten importiert"},
    {948, "Importing heat power data", "Importieren der Heizleistung"},
    {949, "Importing temperature measurements", "Importieren der Temperaturmessungen"},
    {950, "Start at row", "Importieren ab Zeile:"},
    {953, "Next >", "Weiter >"},
    {962, "Treat consecutive delimiters as one", "Aufeinanderfolgende Trennzeichen zusammenfassen"},
    {963, "Click on the column with the DATE", "Klicken Sie auf die Spalte mit dem DATUM"},
    {964, "Date format", "Datumsformat"},
    {965, "Click on the column with the TIME", "Klicken Sie auf die Spalte mit dem UHRZEIT"},
    {966, "Import Flow data", "Durchflussmessungen importieren"},
    {967, "Unit in file", "Maßeinheit (Logger-Datei)"},
    {971, "Import all data", "Alle importieren"},
    {972, "Import Power data", "Leistung importieren"},
    {975, "Import Temperatures", "Temperaturen importieren"},
    {976, "Click on the 2 columns with in and out temperatures",
     "Klicken Sie auf die beiden Spalten mit Vor- und Rücklauftemperatur"},
    {1002, "Number of power steps: %d", "Anzahl der Leistungsstufen: %d"},
    // The import wizard's checks of the file and of what it read.
    {2933, "%d block of the logger file could not be read and was left out.",
     "%d Block der Logger-Datei war nicht lesbar und wurde ausgelassen."},
    {2934, "%d blocks of the logger file could not be read and were left out.",
     "%d Blöcke der Logger-Datei waren nicht lesbar und wurden ausgelassen."},
    {2935, "The time goes backwards at row %d (a clock change?).",
     "Die Zeit läuft in Zeile %d rückwärts (eine Zeitumstellung?)."},
    {2936, "The time jumps ahead at row %d.", "Die Zeit springt in Zeile %d vorwärts."},
    {2937, "No values read: the existing data are kept.",
     "Keine Werte gelesen: die vorhandenen Daten bleiben erhalten."},
    {2938, "not imported", "nicht importiert"},
    {2939, "No value could be read from the file; the test is unchanged.",
     "Aus der Datei konnte kein Wert gelesen werden; der Versuch bleibt unverändert."},
    {2940, "Click the column with the values, or untick the box to skip this series.",
     "Klicken Sie auf die Spalte mit den Messwerten oder schalten Sie den Import dieser Reihe aus."},
    {2941, "Click the inlet column, then the return column, or untick the box to skip the temperatures.",
     "Klicken Sie erst auf die Vorlauf-, dann auf die Rücklaufspalte oder schalten Sie den Import der "
     "Temperaturen aus."},
    {2942, "Click the column with the reference temperature, or untick the box when the file has none.",
     "Klicken Sie auf die Spalte mit der Referenztemperatur oder schalten Sie den Import aus, wenn die Datei "
     "keine enthält."},
    {2943, "Enter a time difference greater than 0.", "Geben Sie eine Zeitdifferenz größer als 0 ein."},
    {2944, "Enter a data difference greater than 0.", "Geben Sie eine Messwertdifferenz größer als 0 ein."},
};
}  // namespace

// Only the table's registration is guarded by the once flag. RegisterImportStrings sits outside
// that guard and runs on every call, so what repeated calls do there depends on that function.
void RegisterDialogStrings() {
  // The function-local flag makes concurrent first callers wait until the registration has
  // finished. If the registration throws, the flag stays unset and the next call tries again.
  static std::once_flag once;
  // std::size takes the entry count from the array itself, so adding or removing an entry needs no
  // count kept by hand.
  std::call_once(once, [] { RegisterStringTable(kDialogStrings, std::size(kDialogStrings)); });
  // The import wizard shows the readers' texts too.
  RegisterImportStrings();
}
