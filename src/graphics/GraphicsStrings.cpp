/*
 * Registers the English and German texts of the charts, maps and report pages with the shared
 * string table, once per run.
 */
#include "graphics/GraphicsStrings.h"

#include "platform/core/StringTable.h"

#include <iterator>
#include <mutex>

namespace {
// Ordered by identifier; id N is the English text, N + 3000 the German one.
const TStringEntry kGraphicsStrings[] = {
    {221, "Location:", "Ort:"},
    {224, "Test Conducted by:", "Versuch durchgeführt von:"},
    {225, "Test Date:", "Versuchsdatum:"},
    {241, "Aquifer Thickness", "Aquifermächtigkeit"},
    {408, "Scale 1:", "Maßstab 1:"},
    {466, "Map Origin [%s] X: %s   Y: %s", "Ursprung [%s] X: %s   Y: %s"},
    {644, "Average", "Durchschnitt"},
    {322, "Site Plan", "Lageplan"},
};
}  // namespace

void RegisterGraphicsStrings() {
  static std::once_flag once;
  // call_once lets concurrent or repeated calls add the table only on the first call.
  std::call_once(once, [] { RegisterStringTable(kGraphicsStrings, std::size(kGraphicsStrings)); });
}
