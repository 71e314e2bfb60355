/*
 * Moves a TStreamFont between its stream record, a settings store, platform fonts and drawing
 * fonts. Load and LoadShortString each read the name and size in their own form, then share
 * LoadRest for the flag bytes and the colour, which Store writes in the same order. The drawing
 * side works in 0.1 mm units through CanvasHeight, used by CanvasFont, ToCanvasFont and both
 * SetCanvasFont overloads. Assign and SetFont instead carry the size in points.
 */
#include "model/Streamft.h"

#include "model/StreamUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/SettingsStore.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

TStreamFont::TStreamFont() : FFontName(QStringLiteral("Arial")), FFontStyle(0), FColor(clBlack), FSize(10) {}

void TStreamFont::Store(BinWriter& S) const {
  WriteStreamString(S, FFontName);
  S.WriteInt32(FSize);
  // The four style flags go out as one byte each, in the layout LoadRest reads back, so Store and
  // LoadRest must change together.
  S.WriteBool(Bold());
  S.WriteBool(Italic());
  S.WriteBool(UnderLine());
  S.WriteBool(StrikeOut());
  S.WriteInt32(FColor);
}

void TStreamFont::Load(BinReader& S) {
  ReadStreamString(S, FFontName);
  FSize = S.ReadInt32();
  LoadRest(S);
}

void TStreamFont::LoadShortString(BinReader& S) {
  ReadStreamShortString(S, FFontName);
  // The old unit is scaled by 254/1000; for example, a stored 500 becomes 127.
  FSize = MulDiv(S.ReadInt32(), 254, 1000);
  LoadRest(S);
}

// The four flag bytes and the colour. Bold and italic together are taken only
// when the two bytes share a bit; otherwise bold wins over italic.
void TStreamFont::LoadRest(BinReader& S) {
  const uint8_t b = S.ReadByte();
  const uint8_t i = S.ReadByte();
  // Bytes 1 and 1 give bold and italic. Bytes 1 and 2 share no bit and give bold alone. Bytes 0
  // and 2 give italic.
  if (b & i)
    FFontStyle = fsBold | fsItalic;
  else if (b != 0)
    FFontStyle = fsBold;
  else if (i != 0)
    FFontStyle = fsItalic;
  else
    FFontStyle = 0;
  const uint8_t u = S.ReadByte();
  const uint8_t s = S.ReadByte();
  FColor = S.ReadInt32();
  // Underline and strike-out are set through the flag setters after the style is chosen, so they
  // add their bits to it instead of replacing it.
  SetUnderLine(u != 0);
  SetStrikeOut(s != 0);
}

void TStreamFont::Assign(const QFont& Source) {
  FFontName = Source.family();
  // Fractional sizes round halves to even (QFont::pointSize rounds them away from zero).
  if (Source.pointSizeF() > 0) FSize = RoundInt(Source.pointSizeF());
  // A font sized in pixels reports a point size of -1, which leaves FSize at its previous value.
  // The style is cleared first so that no bit of the previous value survives.
  FFontStyle = 0;
  SetBold(Source.bold());
  SetItalic(Source.italic());
  SetUnderLine(Source.underline());
  SetStrikeOut(Source.strikeOut());
}

void TStreamFont::Assign(const QFont& Source, const QColor& AColor) {
  Assign(Source);
  FColor = QColorToColor(AColor);
}

void TStreamFont::WriteToIniFile(const QString& Filename, const QString& Name) const {
  TSettingsIniFile ini(Filename);
  WriteToIniFile(&ini, QStringLiteral("Fonts"), Name);
  ini.UpdateFile();
}

void TStreamFont::WriteToIniFile(TSettingsIniFile* IniFile, const QString& Section, const QString& Name) const {
  if (!IniFile) return;
  IniFile->WriteString(Section, Name + QStringLiteral("Name"), FFontName);
  IniFile->WriteInteger(Section, Name + QStringLiteral("Size"), FSize);
  IniFile->WriteBool(Section, Name + QStringLiteral("Bold"), Bold());
  IniFile->WriteBool(Section, Name + QStringLiteral("Italic"), Italic());
  IniFile->WriteBool(Section, Name + QStringLiteral("UnderLine"), UnderLine());
  IniFile->WriteBool(Section, Name + QStringLiteral("StrikeOut"), StrikeOut());
  IniFile->WriteInteger(Section, Name + QStringLiteral("Color"), FColor);
}

void TStreamFont::ReadFromIniFile(const QString& Filename, const QString& Name) {
  const TSettingsIniFile ini(Filename);
  ReadFromIniFile(&ini, QStringLiteral("Fonts"), Name);
}

void TStreamFont::ReadFromIniFile(const TSettingsIniFile* IniFile, const QString& Section, const QString& Name) {
  if (!IniFile) return;
  FFontName = IniFile->ReadString(Section, Name + QStringLiteral("Name"), FFontName);
  FSize = IniFile->ReadInteger(Section, Name + QStringLiteral("Size"), FSize);
  // Each setter touches only its own bit, so the order of the four flag reads does not matter.
  SetBold(IniFile->ReadBool(Section, Name + QStringLiteral("Bold"), Bold()));
  SetItalic(IniFile->ReadBool(Section, Name + QStringLiteral("Italic"), Italic()));
  SetUnderLine(IniFile->ReadBool(Section, Name + QStringLiteral("UnderLine"), UnderLine()));
  SetStrikeOut(IniFile->ReadBool(Section, Name + QStringLiteral("StrikeOut"), StrikeOut()));
  FColor = IniFile->ReadInteger(Section, Name + QStringLiteral("Color"), FColor);
}

// The height is returned negative: 10 points give MulDiv(10, 254, 72) = 35, returned as -35.
int TStreamFont::CanvasHeight() const { return -MulDiv(FSize, 254, 72); }

QFont TStreamFont::CanvasFont() const {
  QFont f(FFontName);
  // Qt refuses sizes below one pixel; a zero or absurd size draws tiny text.
  f.setPixelSize(std::max(1, -CanvasHeight()));
  f.setBold(Bold());
  f.setItalic(Italic());
  f.setUnderline(UnderLine());
  f.setStrikeOut(StrikeOut());
  return f;
}

void TStreamFont::SetCanvasFont(QPainter* ACanvas) const {
  if (!ACanvas) return;
  ACanvas->setFont(CanvasFont());
  // The painter's current pen is copied and only its colour replaced, so its width and style stay.
  QPen pen = ACanvas->pen();
  pen.setColor(ColorToQColor(FColor));
  ACanvas->setPen(pen);
}

TCanvasFont TStreamFont::ToCanvasFont() const {
  TCanvasFont f;
  f.Name = FFontName;
  // The canvas form keeps the negative height itself, while CanvasFont hands Qt its magnitude.
  f.Height = CanvasHeight();
  f.Bold = Bold();
  f.Italic = Italic();
  f.Underline = UnderLine();
  f.StrikeOut = StrikeOut();
  f.Color = FColor;
  return f;
}

void TStreamFont::SetCanvasFont(TCanvas* ACanvas) const {
  if (ACanvas) ACanvas->SetFont(ToCanvasFont());
}

void TStreamFont::SetFont(QFont* Font, QColor* AColor) const {
  if (!Font) return;
  Font->setFamily(FFontName);
  // A zero or negative size leaves the font's point size as it is, because Qt does not accept a
  // non-positive point size.
  if (FSize > 0) Font->setPointSize(FSize);
  Font->setBold(Bold());
  Font->setItalic(Italic());
  Font->setUnderline(UnderLine());
  Font->setStrikeOut(StrikeOut());
  if (AColor) *AColor = ColorToQColor(FColor);
}
