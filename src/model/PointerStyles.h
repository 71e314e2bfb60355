#pragma once
// Marker styles of chart series and site-plan boreholes, and the project's
// palette of them that is kept in the settings.
#include "model/VomkObjectList.h"
#include "platform/core/Colors.h"

#include <QString>

// Marker shapes in their stored order (the ordinal is what settings keep).
enum TMarkerShape : uint8_t {
  msCircle,
  msRectangle,
  msTriangle,
  msInvertTriangle,
  msCross,
  msDiagCross,
  msStar,
  msLineOnly,
};
inline constexpr int MarkerShapeCount = msLineOnly + 1;

// Shape, colour and half size (in 0.1 mm, 0 = no marker) of a marker.
class TPointerStyle : public TObject {
  DWQ_CLASS(TPointerStyle)
public:
  TPointerStyle() = default;
  TPointerStyle(TColor AColor, int ASize, TMarkerShape AStyle) : Size(ASize), Color(AColor), Style(AStyle) {}
  // Copies colour, size and shape; nothing for a null source.
  virtual void Assign(const TPointerStyle* Source);

  int Size = 0;
  TColor Color = clBlack;
  TMarkerShape Style = msCircle;
};

// The palette: fifteen built-in styles, replaced by those of the section
// "Pointers" of the settings when any are stored there.
class TPointerStyleList : public TVomkObjectListOf<TPointerStyle> {
  DWQ_CLASS(TPointerStyleList)
public:
  // The fifteen default styles.
  TPointerStyleList();

  TPointerStyle* Style(int i) const { return Item(i); }

  // Reads "Color"/"Size"/"Style" + i of every style of the list from the
  // section "Pointers" of the key, each with the style's value as default.
  virtual void ReadFromRegistry(const QString& AKeyname);
  // When the section holds values for at least one style: the list becomes
  // (value count) div 3 default styles read with ReadFromRegistry, and the
  // result is true. Else the list stays as it is and the result is false.
  virtual bool FillFromRegistry(const QString& AKeyname);
  // Writes the three values of every style.
  virtual void WriteToRegistry(const QString& AKeyname);

  // Replaces the list by the fifteen default styles.
  void SetDefaults();
};

inline const QString PointerStylesSection = QStringLiteral("Pointers");
