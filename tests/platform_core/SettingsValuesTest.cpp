#include "platform/core/SettingsValues.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {
// Changes applied to a copy of the values, as a settings object once held them.
void ApplyToCopy(TSettingsValues& AValues, const TSettingsChange& AChange) {
  if (AChange.Value) {
    AValues[AChange.Path] = *AChange.Value;
    return;
  }
  const QString below = AChange.Path.isEmpty() ? QString() : AChange.Path + QLatin1Char('/');
  AValues.erase(AChange.Path);
  for (auto i = AValues.lower_bound(below); i != AValues.end() && i->first.startsWith(below);) i = AValues.erase(i);
}

QString Listed(const TSettingsValues& AValues, const QString& APrefix = QString()) {
  QStringList lines;
  for (const auto& [path, value] : AValues)
    if (path.startsWith(APrefix)) lines << path + QLatin1Char('=') + value;
  return lines.join(QLatin1Char('\n'));
}

QString Listed(const TSettingsView& AView, const QString& APrefix = QString()) {
  QStringList lines;
  AView.ForEach(APrefix, [&](QStringView APath, QStringView AValue) {
    lines << APath.toString() + QLatin1Char('=') + AValue.toString();
  });
  return lines.join(QLatin1Char('\n'));
}

TSettingsChange Set(const char* APath, const char* AValue) { return {QString::fromUtf8(APath), QString::fromUtf8(AValue)}; }
TSettingsChange Remove(const char* APath) { return {QString::fromUtf8(APath), std::nullopt}; }
}  // namespace

// Changes over the shared reading read as the same changes applied to a copy
// of it: every value, every listing below a path and the text of the file.
// Sections whose names sort before and after "/" ("A-b", "A0") sit next to
// "A", so that a removal of "A" must not reach them.
TEST(SettingsValues, ChangesOverTheReadingReadAsChangesOfACopy) {
  const TSettingsValues read = {{"A/x", "1"},   {"A/y/z", "2"}, {"A-b/k", "3"},        {"A0", "4"},
                                {"B", "5"},     {"A", "6"},     {"Company/Company0", "c"}, {"Ü/ключ", "ü"}};
  const std::vector<std::vector<TSettingsChange>> cases = {
      {Set("A/x", "9"), Remove("A"), Set("A/y/new", "7")},
      {Remove("A/y"), Set("A/y", "8"), Set("A/y/w", "deeper")},
      {Remove(""), Set("Z", "1"), Set("A/x", "back")},
      {Set("A-b/k2", "n"), Remove("A"), Remove("A-b/k"), Set("A0", "changed")},
      {Set("C/d", "1"), Remove("C/d"), Set("C/d/e", "2"), Remove("C")},
      {Remove("A/y/z"), Remove("A/y"), Set("A/y/z", "again"), Remove("B"), Remove("Ü")},
      {Set("Company/Company0", "@home, \"quoted\""), Set("", "no path"), Remove("missing/path")},
  };
  const auto snapshot = TSettingsSnapshot::Parse(SettingsText(read));
  ASSERT_EQ(snapshot->Count(), qsizetype(read.size()));
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(n);
    TSettingsValues copy = read;
    TSettingsView view(snapshot, TSettingsOverlay());
    QStringList paths;
    for (const auto& [path, value] : read) paths << path;
    for (const TSettingsChange& c : cases[n]) {
      ApplyToCopy(copy, c);
      view.Apply(c);
      paths << c.Path << c.Path + "/x";
    }
    EXPECT_EQ(Listed(view), Listed(copy));
    for (const QString& prefix : {"A/", "A-b/", "A/y/", "C/", "Z"})
      EXPECT_EQ(Listed(view, prefix), Listed(copy, prefix)) << prefix.toStdString();
    for (const QString& path : paths) {
      const auto i = copy.find(path);
      EXPECT_EQ(view.Find(path), i == copy.end() ? std::nullopt : std::optional<QString>(i->second))
          << path.toStdString();
    }
    EXPECT_EQ(view.Text(), SettingsText(copy));
    // The reading itself stays as it was read.
    EXPECT_EQ(Listed(TSettingsView(snapshot, TSettingsOverlay())), Listed(read));
  }
}

// The reading keeps the last value of a path met twice, drops one removed by
// "@Invalid()" and orders the paths whatever their order in the file.
TEST(SettingsValues, TheReadingTakesTheFileAsParsed) {
  const QByteArray texts[] = {
      "[S]\nb=1\na=2\nb=3\n[General]\nz=1\ny=@Invalid()\ny=2\n[S]\na=@Invalid()\n",
      "[Company]\nCompany10=x\nCompany2=y, z\n[A-b]\nk=1\n[A]\nk=2\n[A0]\nk=3\n",
  };
  for (const QByteArray& text : texts) {
    SCOPED_TRACE(text.constData());
    EXPECT_EQ(Listed(TSettingsView(TSettingsSnapshot::Parse(text), TSettingsOverlay())),
              Listed(ParseSettingsText(text)));
  }
}
