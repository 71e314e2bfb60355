#pragma once
// Pictures of the site plan: the picture kinds by their stored type code, their
// records in the project file and the loading of a picture file.
//
// Pictures come from other people's project files and are untrusted: every
// count and header size is checked against the bytes left before anything is
// allocated, and images are decoded under an allocation limit. Metafiles have
// no reader here: their bytes are kept unchanged and drawn as a placeholder.
#include "platform/core/BinStream.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

class QPainter;
class QRectF;

// Type codes stored with the site-map picture.
inline constexpr int GraphicTypeJPEG = 1;
inline constexpr int GraphicTypeBitmap = 2;
inline constexpr int GraphicTypeWMF = 3;
inline constexpr int GraphicTypeEMF = 4;
inline constexpr int GraphicTypeDXF = 5;

// Largest picture file or record that is read into memory, and the allocation
// limit for a picture's pixels at 8 bits per channel (32-bit pixels). An image
// stored with more bits per channel is decoded at its own depth first, into a
// buffer of at most twice the limit, and then held at 8 bits per channel.
inline constexpr qint64 MaxPictureBytes = qint64(256) << 20;
inline constexpr int PictureAllocationLimitMB = 256;

// The allocation limit in force, in MB: PictureAllocationLimitMB unless a test
// has set a smaller one, so that the limits can be tried with small images.
int PictureLimitMB();
void SetPictureLimitMB(int MB);

// Whether a 32-bit image of Width × Height pixels fits the allocation limit
// (false for an empty size).
bool PixelsWithinLimit(qint64 Width, qint64 Height);

// A picture of one kind; the stand-in for the platform's graphic base.
class TGraphic {
public:
  virtual ~TGraphic() = default;
  virtual bool Empty() const = 0;
  // Extent in the picture's own units (pixels; for metafiles at 96 per inch).
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The decoded pixels; a null image for a picture without them (a metafile,
  // bytes that do not decode), which is only drawn as a placeholder.
  virtual const QImage& Image() const = 0;
  bool HasImage() const { return !Image().isNull(); }
  // Takes the picture from the bytes of its file; raises EDwqError when they
  // are not a picture this kind can show.
  virtual void LoadFromBytes(const QByteArray& Bytes) = 0;
  // Draws the picture stretched into R.
  virtual void Draw(QPainter& ACanvas, const QRectF& R) const = 0;
};

// A JPEG picture; its file bytes are kept and written back unchanged.
class TMyJPEG : public TGraphic {
public:
  bool Empty() const override { return FData.isEmpty(); }
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void LoadFromBytes(const QByteArray& Bytes) override;
  void Draw(QPainter& ACanvas, const QRectF& R) const override;

  // Int32 byte count n, then the n bytes of the JPEG file (n = 0 when empty).
  // Bytes that do not decode are kept and drawn as a placeholder.
  void ReadData(BinReader& S);
  void WriteData(BinWriter& S) const;

  const QByteArray& Data() const { return FData; }
  const QImage& Image() const override { return FImage; }

private:
  QByteArray FData;
  QImage FImage;
};

// A bitmap. Its stream form is the BMP file alone; its data record is an Int32
// byte count followed by that form. The bytes taken are written back unchanged
// until the image is replaced, except the file header's size field, which is
// set to their real length: readers of the stream form find its end by it.
class TMyBitmap : public TGraphic {
public:
  bool Empty() const override { return FImage.isNull() && FData.isEmpty(); }
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void LoadFromBytes(const QByteArray& Bytes) override;
  void Draw(QPainter& ACanvas, const QRectF& R) const override;

  // The BMP file; its end is taken from the file header's size field. An
  // empty bitmap is written as a BMP of 0 × 0 pixels (headers only) so that it
  // reads back; reading one gives an empty bitmap.
  void LoadFromStream(BinReader& S);
  void SaveToStream(BinWriter& S) const;
  void ReadData(BinReader& S);
  void WriteData(BinWriter& S) const;

  const QImage& Image() const override { return FImage; }
  // Replaces the picture (the kept file bytes are dropped).
  void SetImage(const QImage& AImage);
  // The BMP file of the picture (the kept bytes, or the image encoded), checked
  // to read back as the stream form; raises EStreamError when it would not.
  QByteArray BmpBytes() const;

private:
  void TakeBmp(const QByteArray& Bytes, bool strict);
  QByteArray FData;
  QImage FImage;
};

// A Windows metafile (placeable WMF) or, with Enhanced set, an enhanced metafile.
class TMyMetafile : public TGraphic {
public:
  explicit TMyMetafile(bool AEnhanced = false) : Enhanced(AEnhanced) {}
  bool Empty() const override { return FData.isEmpty(); }
  int Width() const override;
  int Height() const override;
  const QImage& Image() const override;
  void LoadFromBytes(const QByteArray& Bytes) override;
  void Draw(QPainter& ACanvas, const QRectF& R) const override;

  // Int32 length L counting itself and the bytes after it, then the
  // metafile's bytes; L <= 4 is an empty picture. Data that begin with an
  // enhanced-metafile header are an enhanced metafile.
  void ReadData(BinReader& S);
  void WriteData(BinWriter& S) const;

  const QByteArray& Data() const { return FData; }
  // Size in 0.01 mm from the metafile's own header (0 when it has none).
  int MMWidth() const { return FMMWidth; }
  int MMHeight() const { return FMMHeight; }

  bool Enhanced;

private:
  void TakeBytes(const QByteArray& Bytes);
  QByteArray FData;
  int FMMWidth = 0;
  int FMMHeight = 0;
};

// The picture object of a type code (1 JPEG, 2 bitmap, 3 WMF, 4 EMF, 5 bitmap
// filled by the drawing import), null for any other code.
std::unique_ptr<TGraphic> CreateGraphicOfType(int TypeCode);

// The picture record of the project file by type code: the JPEG's and the
// metafile's data records, the bitmap's stream form. Reading gives null for a
// code without a picture kind and reads nothing then; a bitmap record that
// does not begin with the headers of a whole BMP file is the empty bitmap of
// older files, of which nothing is read.
std::unique_ptr<TGraphic> ReadPictureRecord(BinReader& S, int TypeCode);
void WritePictureRecord(BinWriter& S, const TGraphic& Picture);

// The picture drawn on white at its own size, as the site plan draws it; a
// null image for a picture without pixels (drawn as a placeholder where it is
// shown) or one beyond the allocation limit.
QImage PictureOnWhite(const TGraphic& Picture);

// The type code of a file extension (".JPG" 1, ".BMP" and ".PNG" 2, ".WMF" 3,
// ".EMF" 4, ".DXF" 5, letter case ignored); -1 for any other.
int GraphicTypeOfFile(const QString& FileName);

// Loads a picture file: the new picture replaces Picture, TypeCode takes the
// file's code and the extent becomes 0 .. width, 0 .. height (a drawing file
// leaves the extent alone); Bitmap, when given, becomes PictureOnWhite of the
// new picture. Returns the file's bytes. A missing file (message 402)
// leaves Picture null and returns nothing. A picture that is refused leaves
// Picture, TypeCode, the extent and Bitmap as they were, with a message: an
// unknown extension (message 403), a file or image beyond the size limits, a
// file that cannot be read or that holds no picture of its kind. PNG files
// become bitmaps.
std::optional<QByteArray> LoadGraphicFile(const QString& FileName, std::unique_ptr<TGraphic>& Picture,
                                          int& TypeCode, double& XMin, double& XMax, double& YMin, double& YMax,
                                          QImage* Bitmap);

// Drawing files have no reader: the picture and the extent stay unchanged.
void ImportDXF(const QString& FileName, TGraphic* Picture, double& XMin, double& XMax, double& YMin, double& YMax);

// Decodes image bytes of the given format ("jpeg", "bmp", "png"; empty: any)
// under the allocation limit, at 8 bits per channel; a null image when they do
// not decode, when their size is beyond the limit, or when they are a bitmap
// or a JPEG whose pixels would need more bytes than it has.
QImage DecodePicture(const QByteArray& Bytes, const char* Format);

// Decodes a picture file of any format the image reader knows, as DecodePicture
// does; a null image for a file that cannot be read or is larger than
// MaxPictureBytes.
QImage DecodePictureFile(const QString& FileName);
