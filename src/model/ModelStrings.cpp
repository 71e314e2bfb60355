#include "model/ModelStrings.h"

#include "platform/core/StringTable.h"

#include <iterator>

namespace {
// Keep the entries ordered by identifier. Id N is the English text, N + 3000 the
// German one; both are given here as a pair.
const TStringEntry kModelStrings[] = {
    {0, "", ""},
};
}  // namespace

void RegisterModelStrings() { RegisterStringTable(kModelStrings, std::size(kModelStrings)); }
