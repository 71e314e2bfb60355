/*
 * Holds a settings file's values as one shared, unchanging TSettingsSnapshot plus each object's
 * own TSettingsOverlay of changes, joined by TSettingsView. Parse stores every line's path and
 * value in one text block, sorts the entries by path and keeps the last line of each path. The
 * view asks the overlay's set values first, then its removals, then the snapshot, and merges the
 * two sorted sequences for ForEach and Text.
 */
#include "platform/core/SettingsValues.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {
// A prefix of code units, not of parts: "User" begins "Users/A" as well as "User/A".
bool Begins(QStringView APath, QStringView APrefix) {
  return APath.size() >= APrefix.size() && CompareSettingsPaths(APath.first(APrefix.size()), APrefix) == 0;
}
}  // namespace

// ---- TSettingsSnapshot ----

std::shared_ptr<const TSettingsSnapshot> TSettingsSnapshot::Parse(const QByteArray& AText) {
  // Marks a removal in ValueLength; the check in at keeps every offset below it and within 32
  // bits.
  constexpr std::uint32_t kRemoved = std::numeric_limits<std::uint32_t>::max();
  auto r = std::make_shared<TSettingsSnapshot>();
  // Room for every line as one value; what is not used is never touched.
  r->FText.reserve(AText.size());
  // Each value takes at least one line, so the number of newlines plus one bounds the entries.
  r->FEntries.reserve(size_t(std::count(AText.begin(), AText.end(), '\n')) + 1);
  const auto at = [&](qsizetype AAdded) {
    if (r->FText.size() + AAdded >= qsizetype(kRemoved)) throw std::length_error("settings text too long");
    return std::uint32_t(r->FText.size());
  };
  ParseSettingsText(AText, [&](const QString& APath, const std::optional<QString>& AValue) {
    TEntry e{};
    e.Head = HeadOf(APath);
    e.Path = at(APath.size());
    e.PathLength = std::uint32_t(APath.size());
    r->FText += APath;
    e.Value = at(AValue ? AValue->size() : 0);
    e.ValueLength = AValue ? std::uint32_t(AValue->size()) : kRemoved;
    if (AValue) r->FText += *AValue;
    r->FEntries.push_back(e);
  });
  // By path, the lines of one path in the order of the file (in which their
  // texts were stored): the last one holds (a removal removes).
  auto& entries = r->FEntries;
  // Equal paths are ordered by text offset, which grows in file order, so a path's lines stay in
  // file order after the sort.
  const auto less = [&](const TEntry& a, const TEntry& b) {
    const int order = r->Compare(a, b.Head, r->PathOf(b));
    return order < 0 || (order == 0 && a.Path < b.Path);
  };
  // A file already in path order, as SettingsText writes it, skips the sort.
  if (!std::is_sorted(entries.begin(), entries.end(), less)) std::sort(entries.begin(), entries.end(), less);
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Only the last line of each run of equal paths survives: for "A=1" then "A=2" the first is
    // skipped and the second kept; if the last is a removal, the path is dropped.
    if (i + 1 < entries.size() && r->Compare(entries[i], entries[i + 1].Head, r->PathOf(entries[i + 1])) == 0) continue;
    if (entries[i].ValueLength != kRemoved) entries[kept++] = entries[i];
  }
  entries.resize(kept);
  return r;
}

std::shared_ptr<const TSettingsSnapshot> TSettingsSnapshot::Empty() {
  static const std::shared_ptr<const TSettingsSnapshot> empty = std::make_shared<TSettingsSnapshot>();
  return empty;
}

std::uint64_t TSettingsSnapshot::HeadOf(QStringView APath) {
  std::uint64_t head = 0;
  // Packs the first four units into 16-bit lanes, first unit highest, so the order of heads
  // matches the order of paths wherever heads differ: "ab" gives 0x0061006200000000, below "abc"
  // at 0x0061006200630000.
  for (qsizetype i = 0; i < 4; ++i) head = head << 16 | (i < APath.size() ? APath[i].unicode() : 0u);
  return head;
}

int TSettingsSnapshot::Compare(const TEntry& AEntry, std::uint64_t AHead, QStringView APath) const {
  // Most comparisons end here without reading FText; only equal heads compare whole paths.
  if (AEntry.Head != AHead) return AEntry.Head < AHead ? -1 : 1;
  return CompareSettingsPaths(PathOf(AEntry), APath);
}

std::vector<TSettingsSnapshot::TEntry>::const_iterator TSettingsSnapshot::LowerBound(QStringView APath) const {
  const std::uint64_t head = HeadOf(APath);
  return std::lower_bound(FEntries.begin(), FEntries.end(), APath,
                          [&](const TEntry& e, QStringView p) { return Compare(e, head, p) < 0; });
}

std::optional<QStringView> TSettingsSnapshot::Find(QStringView APath) const {
  const auto i = LowerBound(APath);
  if (i == FEntries.end() || CompareSettingsPaths(PathOf(*i), APath) != 0) return std::nullopt;
  return ValueOf(*i);
}

void TSettingsSnapshot::ForEach(QStringView APrefix, const TSettingsVisitor& AVisit) const {
  // Paths that begin with APrefix sort together from its lower bound, so the walk stops at the
  // first that does not; "" visits every entry.
  for (auto i = LowerBound(APrefix); i != FEntries.end() && Begins(PathOf(*i), APrefix); ++i)
    AVisit(PathOf(*i), ValueOf(*i));
}

// ---- TSettingsOverlay ----

void TSettingsOverlay::Apply(const TSettingsChange& AChange) {
  // A set value leaves FRemoved as it is; Set is asked before Removes, so it is still seen.
  if (AChange.Value) {
    FSet.insert_or_assign(AChange.Path, *AChange.Value);
    return;
  }
  // An empty path removes everything; the flag covers every path, so the sets are emptied.
  if (AChange.Path.isEmpty()) {
    FSet.clear();
    FRemoved.clear();
    FAllRemoved = true;
    return;
  }
  // The value of that name and every value below it.
  const QString below = AChange.Path + QLatin1Char('/');
  FSet.erase(AChange.Path);
  for (auto i = FSet.lower_bound(below); i != FSet.end() && i->first.startsWith(below);) i = FSet.erase(i);
  // Already covered by itself or by a removal above it.
  if (Removes(AChange.Path)) return;
  // Removals below are covered by this one, so FRemoved never holds a path beneath another.
  for (auto i = FRemoved.lower_bound(below); i != FRemoved.end() && i->startsWith(below);) i = FRemoved.erase(i);
  FRemoved.insert(AChange.Path);
}

const QString* TSettingsOverlay::Set(QStringView APath) const {
  const auto i = FSet.find(APath);
  return i == FSet.end() ? nullptr : &i->second;
}

bool TSettingsOverlay::Removes(QStringView APath) const {
  if (FAllRemoved) return true;
  // With no removals the walk is skipped; otherwise "User/Fonts/X" looks up "User", "User/Fonts"
  // and "User/Fonts/X".
  if (FRemoved.empty()) return false;
  // The path and each path above it.
  for (qsizetype i = 0; i <= APath.size(); ++i)
    if ((i == APath.size() || APath[i] == u'/') && FRemoved.count(APath.first(i)) != 0) return true;
  return false;
}

// ---- TSettingsView ----

std::optional<QString> TSettingsView::Find(QStringView APath) const {
  // The overlay's own value wins even under a removal; a removed path hides the snapshot, whose
  // view is copied into the returned string.
  if (const QString* set = FOverlay.Set(APath)) return *set;
  if (FOverlay.Removes(APath)) return std::nullopt;
  const std::optional<QStringView> read = FBase->Find(APath);
  return read ? std::optional<QString>(read->toString()) : std::nullopt;
}

void TSettingsView::ForEach(QStringView APrefix, const TSettingsVisitor& AVisit) const {
  // The values read and those set, merged by path; a value set replaces the
  // one read.
  const auto& set = FOverlay.Values();
  auto o = set.lower_bound(APrefix);
  const auto inRange = [&] { return o != set.end() && Begins(o->first, APrefix); };
  FBase->ForEach(APrefix, [&](QStringView APath, QStringView AValue) {
    // Overlay paths up to the snapshot's path go first, keeping path order; an equal one replaces
    // the snapshot's value.
    for (; inRange() && CompareSettingsPaths(o->first, APath) <= 0; ++o) {
      AVisit(o->first, o->second);
      if (o->first == APath) {
        // The return skips the loop's increment, so o is stepped past the value just visited.
        ++o;
        return;
      }
    }
    // Only snapshot values are checked against removals.
    if (!FOverlay.Removes(APath)) AVisit(APath, AValue);
  });
  for (; inRange(); ++o) AVisit(o->first, o->second);
}

QByteArray TSettingsView::Text() const {
  // ForEach serves as the walk, so the text holds exactly what the view reads.
  return SettingsText([this](QStringView APrefix, const TSettingsVisitor& AVisit) { ForEach(APrefix, AVisit); });
}
