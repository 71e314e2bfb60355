#pragma once
// The values of a settings file as the process holds them: what was read of
// the file, once, in a compact form that every settings object shares, and
// the changes made over it, which each object keeps for itself. A settings
// file of millions of short keys is then held once, whatever the number of
// settings objects a start makes.
#include "platform/core/SettingsText.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// A value set, or (no value) a path removed with everything below it.
struct TSettingsChange {
  QString Path;
  std::optional<QString> Value;
};

// The order of the paths, for lookups by a view.
struct TSettingsPathLess {
  using is_transparent = void;
  bool operator()(QStringView a, QStringView b) const { return CompareSettingsPaths(a, b) < 0; }
};

// The values of one settings text, which never change: the paths in order,
// their texts one after the other in one block.
class TSettingsSnapshot {
public:
  TSettingsSnapshot() = default;
  // The values of a settings file's text (ParseSettingsText).
  static std::shared_ptr<const TSettingsSnapshot> Parse(const QByteArray& AText);
  // The snapshot of no values.
  static std::shared_ptr<const TSettingsSnapshot> Empty();

  std::optional<QStringView> Find(QStringView APath) const;
  // Hands every value whose path begins with APrefix to AVisit, in the order
  // of the paths.
  void ForEach(QStringView APrefix, const TSettingsVisitor& AVisit) const;
  qsizetype Count() const { return qsizetype(FEntries.size()); }

private:
  struct TEntry {
    // The first four UTF-16 units of the path, the first one highest (0 where
    // the path is shorter): most paths are told apart by these alone.
    std::uint64_t Head;
    std::uint32_t Path, PathLength, Value, ValueLength;
  };
  static std::uint64_t HeadOf(QStringView APath);
  int Compare(const TEntry& AEntry, std::uint64_t AHead, QStringView APath) const;
  QStringView PathOf(const TEntry& AEntry) const { return QStringView(FText).sliced(AEntry.Path, AEntry.PathLength); }
  QStringView ValueOf(const TEntry& AEntry) const {
    return QStringView(FText).sliced(AEntry.Value, AEntry.ValueLength);
  }
  std::vector<TEntry>::const_iterator LowerBound(QStringView APath) const;

  QString FText;
  std::vector<TEntry> FEntries;  // by path
};

// Changes over a snapshot: values set, and paths removed with everything below
// them. A path set after a removal above it is seen; one removed after it was
// set is not.
class TSettingsOverlay {
public:
  void Apply(const TSettingsChange& AChange);
  bool Empty() const { return FSet.empty() && FRemoved.empty() && !FAllRemoved; }
  // The value the overlay sets for APath; none when it sets none.
  const QString* Set(QStringView APath) const;
  // Whether the overlay removes APath (it or a path above it was removed).
  bool Removes(QStringView APath) const;
  // The values the overlay sets, by path.
  const std::map<QString, QString, TSettingsPathLess>& Values() const { return FSet; }

private:
  std::map<QString, QString, TSettingsPathLess> FSet;
  std::set<QString, TSettingsPathLess> FRemoved;
  bool FAllRemoved = false;
};

// A snapshot with changes over it: what a settings object reads.
class TSettingsView {
public:
  TSettingsView() : FBase(TSettingsSnapshot::Empty()) {}
  TSettingsView(std::shared_ptr<const TSettingsSnapshot> ABase, TSettingsOverlay AOverlay)
      : FBase(std::move(ABase)), FOverlay(std::move(AOverlay)) {}

  void Apply(const TSettingsChange& AChange) { FOverlay.Apply(AChange); }
  std::optional<QString> Find(QStringView APath) const;
  // Hands every value whose path begins with APrefix to AVisit, in the order
  // of the paths.
  void ForEach(QStringView APrefix, const TSettingsVisitor& AVisit) const;
  // The text of a settings file holding the values.
  QByteArray Text() const;

  const std::shared_ptr<const TSettingsSnapshot>& Base() const { return FBase; }
  const TSettingsOverlay& Overlay() const { return FOverlay; }

private:
  std::shared_ptr<const TSettingsSnapshot> FBase;
  TSettingsOverlay FOverlay;
};
