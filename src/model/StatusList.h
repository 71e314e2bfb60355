#pragma once
// The status list: status, warning and error lines collected while the main
// window refreshes its pages, shown together as hint balloons. Lines are kept
// sorted, compared case-insensitively in the user's language; a line that is
// already present in any letter case is not added again.
#include <QCollator>
#include <QObject>
#include <QStringList>
#include <functional>

class TStatus {
public:
  TStatus();

  // Adds a line in its sorted place and returns its index; for a line that is
  // already present, the index of that line (nothing changes).
  int Add(const QString& S);
  void Clear();
  int Count() const { return static_cast<int>(FLines.size()); }
  // The line at Index; EInvalidArgument outside 0 .. Count - 1.
  const QString& Strings(int Index) const;
  const QStringList& Lines() const { return FLines; }

  // Called after every change of the list.
  std::function<void()> OnChange;
  // An edit control the list may be tied to; the list itself never uses it.
  QObject* Memo = nullptr;

private:
  int Compare(const QString& a, const QString& b) const;
  void Changed();

  QStringList FLines;
  QCollator FCollator;
};
