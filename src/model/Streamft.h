#pragma once
// TStreamFont: a device-independent font description (face name, size in
// points, four style flags, colour) that is kept in settings, streamed into the
// project file and turned into a real font only when text is drawn.
#include "platform/core/BinStream.h"
#include "platform/core/Canvas.h"
#include "platform/core/Colors.h"

#include <QString>
#include <cstdint>

class QColor;
class QFont;
class QPainter;
class TSettingsIniFile;

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

class TStreamFont {
public:
  // Arial, 10 points, no style, black.
  TStreamFont();

  const QString& FontName() const { return FFontName; }
  void SetFontName(const QString& Value) { FFontName = Value; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TFontStyles FontStyle() const { return FFontStyle; }
  void SetFontStyle(TFontStyles Value) { FFontStyle = Value; }
  bool Bold() const { return FFontStyle & fsBold; }
  void SetBold(bool Value) { SetFlag(fsBold, Value); }
  bool Italic() const { return FFontStyle & fsItalic; }
  void SetItalic(bool Value) { SetFlag(fsItalic, Value); }
  bool UnderLine() const { return FFontStyle & fsUnderline; }
  void SetUnderLine(bool Value) { SetFlag(fsUnderline, Value); }
  bool StrikeOut() const { return FFontStyle & fsStrikeOut; }
  void SetStrikeOut(bool Value) { SetFlag(fsStrikeOut, Value); }

  // Stream record: FontName (stream string), Size (Int32), bold, italic,
  // underline and strike-out bytes (0 or 1), Color (Int32).
  void Store(BinWriter& S) const;
  void Load(BinReader& S);
  // The record inside old chart files: the name as a legacy short string and a
  // size in an older unit (Size := MulDiv(stored, 254, 1000)).
  void LoadShortString(BinReader& S);

  // Name, size in points and style of a platform font; the colour stays.
  void Assign(const QFont& Source);
  void Assign(const QFont& Source, const QColor& AColor);
  void Assign(const TStreamFont& Source) { *this = Source; }

  // Registry form: in section "Fonts" (or the given one) the values Name +
  // "Name", "Size", "Bold", "Italic", "UnderLine", "StrikeOut", "Color".
  // The key overloads open the registry key Filename (SettingsKey or below).
  void WriteToIniFile(const QString& Filename, const QString& Name) const;
  void WriteToIniFile(TSettingsIniFile* IniFile, const QString& Section, const QString& Name) const;
  // Each value is read with the current property as default.
  void ReadFromIniFile(const QString& Filename, const QString& Name);
  void ReadFromIniFile(const TSettingsIniFile* IniFile, const QString& Section, const QString& Name);

  // The font for drawing in 0.1 mm logical units: pixel size MulDiv(Size, 254,
  // 72), the height of the characters (a 10-point font is 35 units high).
  QFont CanvasFont() const;
  int CanvasHeight() const;
  // Selects CanvasFont and the text colour on the painter; nothing for null.
  void SetCanvasFont(QPainter* ACanvas) const;
  // The same on a canvas: height -MulDiv(Size, 254, 72), no escapement.
  void SetCanvasFont(TCanvas* ACanvas) const;
  TCanvasFont ToCanvasFont() const;
  // Name, size in points and style onto a platform font (and its colour when
  // given); nothing for a null font.
  void SetFont(QFont* Font, QColor* AColor = nullptr) const;

  bool operator==(const TStreamFont&) const = default;

private:
  void SetFlag(TFontStyle f, bool on) { FFontStyle = on ? (FFontStyle | f) : (FFontStyle & ~f); }
  void LoadRest(BinReader& S);

  QString FFontName;
  TFontStyles FFontStyle;
  TColor FColor;
  int32_t FSize;
};
