/*
 * Builds the marker-style palette from a table of fifteen colour and shape pairs, all at size 5.
 * It moves each style to and from the settings as three integers, named by a base word plus the
 * style's index. FillFromRegistry first sizes the list from the section's value count, because
 * ReadFromRegistry reads only as many styles as the list already holds.
 */
#include "model/PointerStyles.h"

#include "platform/core/SettingsStore.h"

#include <iterator>

void TPointerStyle::Assign(const TPointerStyle* Source) {
  if (!Source) return;
  Color = Source->Color;
  Size = Source->Size;
  Style = Source->Style;
}

namespace {
struct TDefaultStyle {
  TColor Color;
  TMarkerShape Shape;
};
const TDefaultStyle kDefaultStyles[] = {
    {clBlue, msRectangle},   {clRed, msCircle},     {clGreen, msTriangle},  {clFuchsia, msInvertTriangle},
    {clTeal, msCross},       {clOlive, msRectangle}, {clNavy, msCircle},     {clMaroon, msTriangle},
    {clBlue, msInvertTriangle}, {clRed, msCross},   {clYellow, msRectangle}, {clTeal, msCircle},
    {clOlive, msTriangle},   {clPurple, msInvertTriangle}, {clRed, msCross},
};
constexpr int kDefaultSize = 5;

// For example, base Size and index 12 give the value name Size12.
QString ValueName(const char* base, int i) { return QLatin1String(base) + QString::number(i); }
}  // namespace

TPointerStyleList::TPointerStyleList() : TVomkObjectListOf<TPointerStyle>(true) {
  Reserve(20);
  SetDefaults();
}

void TPointerStyleList::SetDefaults() {
  Clear();
  // Clearing first keeps repeated calls from appending a second set of fifteen.
  for (const TDefaultStyle& d : kDefaultStyles) Add(new TPointerStyle(d.Color, kDefaultSize, d.Shape));
}

void TPointerStyleList::ReadFromRegistry(const QString& AKeyname) {
  const TSettingsIniFile ini(AKeyname);
  for (int i = 0; i < Count(); ++i) {
    TPointerStyle* s = Style(i);
    s->Color = ini.ReadInteger(PointerStylesSection, ValueName("Color", i), s->Color);
    s->Size = ini.ReadInteger(PointerStylesSection, ValueName("Size", i), s->Size);
    // A shape ordinal that names no shape keeps the current shape.
    const int shape = ini.ReadInteger(PointerStylesSection, ValueName("Style", i), s->Style);
    if (shape >= 0 && shape < MarkerShapeCount) s->Style = static_cast<TMarkerShape>(shape);
  }
}

bool TPointerStyleList::FillFromRegistry(const QString& AKeyname) {
  int n = 0;
  {
    const TSettingsIniFile ini(AKeyname);
    // The ini object lives in its own block, so it is closed before ReadFromRegistry opens the key
    // again.
    n = static_cast<int>(ini.ReadSection(PointerStylesSection).size());
  }
  // Fewer values than one whole style count as none: an empty palette would
  // leave the boreholes without a style.
  if (n / 3 == 0) return false;
  Clear();
  // Seven stored values give 7 / 3 = 2 placeholder styles, which ReadFromRegistry then overwrites;
  // a style with a missing value keeps the placeholder's value.
  for (int i = 0; i < n / 3; ++i) Add(new TPointerStyle(clBlue, kDefaultSize, msRectangle));
  ReadFromRegistry(AKeyname);
  return true;
}

void TPointerStyleList::WriteToRegistry(const QString& AKeyname) {
  TSettingsIniFile ini(AKeyname);
  for (int i = 0; i < Count(); ++i) {
    const TPointerStyle* s = Style(i);
    ini.WriteInteger(PointerStylesSection, ValueName("Color", i), s->Color);
    ini.WriteInteger(PointerStylesSection, ValueName("Size", i), s->Size);
    ini.WriteInteger(PointerStylesSection, ValueName("Style", i), s->Style);
  }
  ini.UpdateFile();
}
