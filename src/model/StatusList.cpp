/*
 * Keeps the status lines sorted and without duplicates. Add places each line by binary search,
 * ordered by the locale collator with case-insensitive ties broken by Compare. Every real change
 * goes through Changed, which calls OnChange when one is set.
 */
#include "model/StatusList.h"

#include "platform/core/Errors.h"

#include <algorithm>

TStatus::TStatus() : FCollator(QLocale()) { FCollator.setCaseSensitivity(Qt::CaseInsensitive); }

int TStatus::Compare(const QString& a, const QString& b) const {
  const int c = FCollator.compare(a, b);
  // The collation ignores some characters; lines that differ in more than their
  // letter case are still different lines.
  return c != 0 ? c : QString::compare(a, b, Qt::CaseInsensitive);
}

int TStatus::Add(const QString& S) {
  // lower_bound needs FLines sorted by this same Compare, and inserting only at the found index
  // keeps it so. Adding "beta" to "Alpha", "Gamma" gives index 1.
  auto it = std::lower_bound(FLines.begin(), FLines.end(), S,
                             [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
  const int index = static_cast<int>(it - FLines.begin());
  if (it != FLines.end() && Compare(*it, S) == 0) return index;
  FLines.insert(index, S);
  Changed();
  return index;
}

void TStatus::Clear() {
  // An empty list stays silent: OnChange is not called.
  if (FLines.isEmpty()) return;
  FLines.clear();
  Changed();
}

const QString& TStatus::Strings(int Index) const {
  if (Index < 0 || Index >= FLines.size())
    throw EInvalidArgument(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FLines[Index];
}

void TStatus::Changed() {
  if (OnChange) OnChange();
}
