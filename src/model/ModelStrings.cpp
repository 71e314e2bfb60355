/*
 * Holds the model's messages, the names of five heat-carrier fluids and the texts of fit outcomes
 * as English and German pairs in one constant array, and hands that array to the shared string
 * table. RegisterModelStrings is the file's only visible function and passes the whole array in a
 * single call. Ids 1101 and 1102 are those that ModelStrings.h names MsgFileDamaged and
 * MsgXlsReaderMissing. Ids 1201 to 1213 are looked up as FitStatusTextId plus the position of a
 * TFitStatus value.
 */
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
    {1101, "The file %1 is damaged or cannot be read.", "Die Datei %1 ist beschädigt oder kann nicht gelesen werden."},
    {1102, "The program that reads .xls files is missing or cannot be started: %1",
     "Das Programm zum Lesen von .xls-Dateien fehlt oder kann nicht gestartet werden: %1"},
    // How a fit ended (TFitStatus, from FitStatusTextId on).
    {1201, "The fit converged.", "Die Anpassung ist konvergiert."},
    {1202, "Automatic fit not successful - change the start parameters or raise the number of iterations.",
     "Automatische Anpassung nicht erfolgreich - ändern Sie die Startparameter oder erhöhen Sie die Anzahl der "
     "Iterationen."},
    {1203, "The fit was cancelled.", "Die Anpassung wurde abgebrochen."},
    {1204,
     "Fit not possible - thermal conductivity and heat capacity are locked. Release at least one parameter for the "
     "fit.",
     "Anpassung nicht möglich - Wärmeleitfähigkeit und Wärmekapazität sind gesperrt. Geben Sie mindestens einen "
     "Parameter zur Anpassung frei."},
    {1205,
     "Fit not possible - too few valid measurements in the time range (is the return temperature or the "
     "undisturbed ground temperature missing?).",
     "Anpassung nicht möglich - zu wenige gültige Messwerte im Zeitbereich (fehlt die Rücklauftemperatur oder die "
     "ungestörte Untergrundtemperatur?)."},
    {1206, "Fit not possible - the radius is missing or not greater than 0. Check the borehole data.",
     "Anpassung nicht möglich - der Radius fehlt oder ist nicht größer als 0. Prüfen Sie die Bohrlochdaten."},
    {1207, "Fit not possible - the borehole length is missing or not greater than 0. Check the borehole data.",
     "Anpassung nicht möglich - die Sondenlänge fehlt oder ist nicht größer als 0. Prüfen Sie die Bohrlochdaten."},
    {1208,
     "Fit not possible - the borehole resistance Rb is undetermined. Create an Rb analysis (Analysis > "
     "Determination of RB), or choose an Rb time with measured values or your own Rb with \"change RB\".",
     "Anpassung nicht möglich - der Bohrlochwiderstand Rb ist nicht bestimmt. Erstellen Sie eine RB-Bestimmung "
     "(Auswertung > Bestimmung von RB) oder wählen Sie mit \"RB ändern\" einen Rb-Zeitpunkt mit Messwerten oder "
     "einen eigenen Rb-Wert."},
    {1209, "Fit not possible - no usable heating power. Check the power data and the power type of the analysis.",
     "Anpassung nicht möglich - keine verwendbare Heizleistung. Prüfen Sie die Leistungsdaten und die Leistungsart "
     "der Auswertung."},
    {1210,
     "Fit not possible - no measuring position lies inside the borehole. Check the offsets and \"Loop\" on the "
     "\"Zorv temperatures\" page.",
     "Anpassung nicht möglich - keine Messposition liegt in der Bohrung. Prüfen Sie die Offsets und „Schleife“ auf "
     "der Seite „Zorv Temperaturmessungen“."},
    {1211,
     "Fit not possible - there is no measurement at or before the start of heating to take the initial temperature "
     "from. Check the start of heating and the times of the profiles.",
     "Anpassung nicht möglich - es gibt keine Messung zum oder vor dem Beginn der Heizung, aus der die "
     "Anfangstemperatur bestimmt werden kann. Prüfen Sie den Beginn der Heizung und die Zeiten der Profile."},
    {1212,
     "Fit not possible - too few valid measurements after the start of heating at every depth. Check the start of "
     "heating and the excluded periods of the analysis.",
     "Anpassung nicht möglich - zu wenige gültige Messwerte nach dem Beginn der Heizung in jeder Tiefe. Prüfen Sie "
     "den Beginn der Heizung und die ausgeschlossenen Zeiträume der Auswertung."},
    {1213, "The fit was ended by an error.", "Die Anpassung wurde durch einen Fehler beendet."},
};
}  // namespace

// std::size takes the entry count from the array's type, so adding or removing an entry needs no
// count changed anywhere. A fit's text is found as FitStatusTextId plus the status's position, so
// the pairs 1201 to 1213 must stay in TFitStatus order without gaps. The thirteen texts cover
// positions 0 to 12; position 2, for example, maps to id 1203. Texts 402, 1101 and 1102 each take
// one argument, written as %s in 402 and as %1 in the other two, so each caller fills in the form
// its own text uses.
void RegisterModelStrings() { RegisterStringTable(kModelStrings, std::size(kModelStrings)); }
