/*
 * Registers the platform layer's message texts with the string table exactly once via
 * std::call_once. Each message function registers first, so messages work without an explicit
 * start-up call.
 */
#include "platform/core/CoreStrings.h"

#include "platform/core/StringTable.h"

#include <iterator>
#include <mutex>

namespace {
// Id N is the English text, N + 3000 the German one.
constexpr int kInvalidFloat = 2950;

const TStringEntry kCoreStrings[] = {
    {kInvalidFloat, "'%s' is not a valid floating point value", "'%s' ist kein gültiger Gleitkommawert"},
};
}  // namespace

void RegisterCoreStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStringTable(kCoreStrings, std::size(kCoreStrings)); });
}

QString InvalidFloatMessage(const QString& Text) {
  RegisterCoreStrings();
  // Replaces every "%s" in the text, not only the first.
  return Msg(kInvalidFloat).replace(QLatin1String("%s"), Text);
}
