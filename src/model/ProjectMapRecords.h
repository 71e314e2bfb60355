/*
 * Declares the marker style and palette types, a contour-map settings record and a picture record
 * for the project file. In the contour map, the order of the fields in WriteData and ReadData is
 * the record's byte layout. TGraphic keeps the raw bytes of a picture and decodes them only when
 * asked. CreateGraphicOfType makes a picture record only for codes 1 to 5.
 */
#pragma once
// PLACEHOLDER until the marker-style list, the picture records and the contour
// map record are in the model: just enough of each for the project file to
// read and write their records. Replaced by the real units.
#include "model/Streamft.h"
#include "model/StreamUtils.h"
#include "model/VomkObjectList.h"
#include "platform/core/Colors.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <memory>

enum TMarkerShape : uint8_t { msCircle, msRectangle, msTriangle, msInvertTriangle, msCross, msDiagCross, msStar, msLineOnly };

class TPointerStyle : public TObject {
  DWQ_CLASS(TPointerStyle)
public:
  TPointerStyle() = default;
  // Keeps the member defaults (blue, size 5, rectangle), the same as the default constructor.
  explicit TPointerStyle(TBlank) {}
  TPointerStyle(TColor c, int s, TMarkerShape m) : Color(c), Size(s), Style(m) {}
  TColor Color = clBlue;
  int Size = 5;
  TMarkerShape Style = msRectangle;
};

class TPointerStyleList : public TVomkObjectListOf<TPointerStyle> {
public:
  TPointerStyleList() : TVomkObjectListOf<TPointerStyle>(true) {
    const TColor c[15] = {0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x808000, 0x008080, 0x800000, 0x000080,
                          0xFF0000, 0x0000FF, 0x00FFFF, 0x808000, 0x008080, 0x800080, 0x0000FF};
    const TMarkerShape m[5] = {msRectangle, msCircle, msTriangle, msInvertTriangle, msCross};
    // Shapes cycle through the five in m, so style i gets m[i % 5]: styles 0, 5 and 10 are
    // rectangles.
    for (int i = 0; i < 15; ++i) Add(new TPointerStyle(c[i], 5, m[i % 5]));
  }
  bool FillFromRegistry(const QString&) { return true; }
  void WriteToRegistry(const QString&) {}
};

class TVomkColorShadedContourMap {
public:
  TColor MinThresColor = clWhite, MaxThresColor = 0x800000, MinColor = clWhite, MaxColor = clBlue;
  double ZColorMin = 0, ZColorMax = 0;
  bool ZColorMinAuto = true, ZColorMaxAuto = true;
  int32_t Transparency = 60;
  bool ShowColors = false;
  uint8_t LegendPos = 1;
  bool ShowContours = false;
  TColor LineColor = clBlue;
  int32_t LineWidth = 3;
  bool LineLabels = true;
  int32_t LineLabelDist = 500;
  QString LineLabelFormat = QStringLiteral("##0.0#");
  TStreamFont LineLabelFont;
  bool ZAutoMin = true, ZAutoMax = true, ZAutoDist = true;
  double ZMin = 0, ZMax = 0, ZDist = 0;
  bool AxisLabels = false, LineLabelDeleteBackground = true;
  int32_t XCount = 100, YCount = 100;

  // ReadData must read the same fields in this exact order and width, so a new field has to go at
  // the same place in both.
  void WriteData(BinWriter& S) {
    // The four colours go out as 32-bit integers, matching the four reads that begin ReadData.
    for (TColor c : {MinThresColor, MaxThresColor, MinColor, MaxColor}) S.WriteInt32(c);
    S.WriteDouble(ZColorMin);
    S.WriteDouble(ZColorMax);
    S.WriteBool(ZColorMinAuto);
    S.WriteBool(ZColorMaxAuto);
    S.WriteInt32(Transparency);
    S.WriteBool(ShowColors);
    S.WriteEnum(LegendPos);
    S.WriteBool(ShowContours);
    S.WriteInt32(LineColor);
    S.WriteInt32(LineWidth);
    S.WriteBool(LineLabels);
    S.WriteInt32(LineLabelDist);
    WriteStreamString(S, LineLabelFormat);
    LineLabelFont.Store(S);
    S.WriteBool(ZAutoMin);
    S.WriteBool(ZAutoMax);
    S.WriteBool(ZAutoDist);
    S.WriteDouble(ZMin);
    S.WriteDouble(ZMax);
    S.WriteDouble(ZDist);
    S.WriteBool(AxisLabels);
    S.WriteBool(LineLabelDeleteBackground);
    S.WriteInt32(XCount);
    S.WriteInt32(YCount);
  }
  void ReadData(BinReader& S) {
    MinThresColor = S.ReadInt32();
    MaxThresColor = S.ReadInt32();
    MinColor = S.ReadInt32();
    MaxColor = S.ReadInt32();
    ZColorMin = S.ReadDouble();
    ZColorMax = S.ReadDouble();
    ZColorMinAuto = S.ReadBool();
    ZColorMaxAuto = S.ReadBool();
    Transparency = S.ReadInt32();
    ShowColors = S.ReadBool();
    LegendPos = static_cast<uint8_t>(S.ReadEnum(2));
    ShowContours = S.ReadBool();
    LineColor = S.ReadInt32();
    LineWidth = S.ReadInt32();
    LineLabels = S.ReadBool();
    LineLabelDist = S.ReadInt32();
    ReadStreamString(S, LineLabelFormat);
    LineLabelFont.Load(S);
    ZAutoMin = S.ReadBool();
    ZAutoMax = S.ReadBool();
    ZAutoDist = S.ReadBool();
    ZMin = S.ReadDouble();
    ZMax = S.ReadDouble();
    ZDist = S.ReadDouble();
    AxisLabels = S.ReadBool();
    LineLabelDeleteBackground = S.ReadBool();
    XCount = S.ReadInt32();
    YCount = S.ReadInt32();
    // A grid count below 0 or above 100000 aborts with EStreamError after every field has already
    // been assigned, so the object keeps the values it read.
    if (XCount < 0 || YCount < 0 || XCount > 100000 || YCount > 100000)
      throw EStreamError(QString::fromLatin1(SReadError));
  }
};

// A picture kept as the bytes of its data record.
class TGraphic {
public:
  explicit TGraphic(int code) : Code(code) {}
  int Code;
  QByteArray Bytes;  // JPEG file, metafile bits or BMP file
  // Reads the 32-bit length that WriteData puts first, then that many bytes.
  void ReadData(BinReader& S) {
    const int32_t n = S.ReadInt32();
    S.CheckCount(n, 1);
    Bytes = S.ReadBytes(n);
  }
  void WriteData(BinWriter& S) {
    S.WriteInt32(static_cast<int32_t>(Bytes.size()));
    S.WriteBytes(Bytes);
  }
  // Decodes Bytes again on every call, so Width, Height and Draw each decode once. Bytes that fail
  // to decode give a null image of width and height 0.
  QImage Image() const { return QImage::fromData(Bytes); }
  int Width() const { return Image().width(); }
  int Height() const { return Image().height(); }
  void Draw(QPainter& p) const { p.drawImage(0, 0, Image()); }
};

// Any code outside 1 to 5 gives nullptr, so callers must test the result before using it.
inline std::unique_ptr<TGraphic> CreateGraphicOfType(int code) {
  if (code < 1 || code > 5) return nullptr;
  return std::make_unique<TGraphic>(code);
}
