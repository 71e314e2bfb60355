#include "model/GraphicUtils.h"

#include "model/ModelStrings.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "platform/core/StringTable.h"
#include "platform/core/UserFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRectF>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kEmfSignature = 0x464D4520u;  // " EMF"
constexpr int kBmpFileHeader = 14;
constexpr int kBmpInfoHeader = 40;

// Little-endian values inside a byte array; 0 where the array ends before them.
template <class T>
T LE(const QByteArray& b, qsizetype at) {
  if (at < 0 || at > b.size() - qsizetype(sizeof(T))) return 0;
  QBuffer buf;
  buf.setData(b);
  buf.open(QIODevice::ReadOnly);
  buf.seek(at);
  T v{};
  buf.read(reinterpret_cast<char*>(&v), sizeof(T));
  return qFromLittleEndian(v);
}
uint32_t U32(const QByteArray& b, qsizetype at) { return LE<uint32_t>(b, at); }
int32_t I32(const QByteArray& b, qsizetype at) { return LE<int32_t>(b, at); }
int16_t I16(const QByteArray& b, qsizetype at) { return LE<int16_t>(b, at); }
uint16_t U16(const QByteArray& b, qsizetype at) { return LE<uint16_t>(b, at); }

bool IsEmf(const QByteArray& b) { return b.size() >= 44 && U32(b, 0) == 1 && U32(b, 40) == kEmfSignature; }
bool IsPlaceableWmf(const QByteArray& b) { return b.size() >= 22 && U32(b, 0) == kPlaceableKey; }

QString UnreadablePictureText(const QString& FileName) {
  return InterfaceText("Die Bilddatei „%1“ kann nicht gelesen werden.", "The picture file \"%1\" cannot be read.")
      .replace(QLatin1String("%1"), FileName);
}

QString TooLargePictureText(const QString& FileName) {
  const qint64 pixels = (qint64(PictureLimitMB()) << 20) / 4;
  return InterfaceText("Die Bilddatei „%1“ ist zu groß: Es lassen sich Bilder bis %2 MB und %3 Millionen "
                       "Bildpunkte öffnen. Das bisherige Bild bleibt erhalten.",
                       "The picture file \"%1\" is too large: pictures of up to %2 MB and %3 million pixels can "
                       "be opened. The current picture is kept.")
      .arg(FileName, QString::number(MaxPictureBytes >> 20), QString::number(pixels / 1000000));
}

// A light frame with a cross and the kind's name where a picture cannot be shown.
void DrawPlaceholder(QPainter& p, const QRectF& R, const QString& Text) {
  p.save();
  p.setPen(QPen(QColor(160, 160, 160), 0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(R);
  p.drawLine(R.topLeft(), R.bottomRight());
  p.drawLine(R.topRight(), R.bottomLeft());
  p.setPen(QColor(96, 96, 96));
  p.drawText(R, Qt::AlignCenter, Text);
  p.restore();
}

void DrawImage(QPainter& p, const QRectF& R, const QImage& img, const char* kind) {
  if (img.isNull())
    DrawPlaceholder(p, R, QLatin1String(kind));
  else
    p.drawImage(R, img);
}

// The bytes that a file-header size field announces, checked against what the
// stream holds before anything is allocated.
QByteArray ReadCounted(BinReader& S, qint64 n) {
  if (n > MaxPictureBytes) throw EStreamError(StreamReadErrorText());
  S.CheckCount(n, 1);
  return S.ReadBytes(n);
}

std::atomic<int> gPictureLimitMB{PictureAllocationLimitMB};

// The buffer an image is decoded into may be twice the limit: an image of 16
// bits per channel is decoded at that depth before it is held at 8 bits.
constexpr int kDecodeBufferFactor = 2;

// Bytes a pixel takes in the image the reader decodes into (4 when the reader
// cannot tell before decoding).
qint64 DecodedBytesPerPixel(QImageReader& Reader) {
  const QImage::Format f = Reader.imageFormat();
  if (f == QImage::Format_Invalid) return 4;
  return std::max<qint64>(1, (QImage::toPixelFormat(f).bitsPerPixel() + 7) / 8);
}

// An image decoder over the bytes, under the allocation limit.
struct TPictureReader {
  TPictureReader(const QByteArray& Bytes, const char* Format) {
    QImageReader::setAllocationLimit(PictureLimitMB() * kDecodeBufferFactor);
    Buffer.setData(Bytes);
    Buffer.open(QIODevice::ReadOnly);
    Reader.setDevice(&Buffer);
    if (Format) Reader.setFormat(QByteArray(Format));
    Reader.setAutoTransform(false);
  }
  // Image bytes whose header claims more pixels than the limit allows at 8
  // bits per channel, or a decoding buffer beyond its own limit.
  bool TooLarge() {
    const QSize sz = Reader.size();
    if (!sz.isValid() || sz.isEmpty()) return false;
    if (!PixelsWithinLimit(sz.width(), sz.height())) return true;
    const qint64 decoded = qint64(sz.width()) * sz.height() * DecodedBytesPerPixel(Reader);
    return decoded > (qint64(PictureLimitMB()) * kDecodeBufferFactor << 20);
  }
  QBuffer Buffer;
  QImageReader Reader;
};

// An image held at 8 bits per channel: deeper ones take the matching format.
QImage EightBitsPerChannel(QImage img) {
  switch (img.format()) {
    case QImage::Format_Grayscale16: return img.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_RGBX64:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4: return img.convertToFormat(QImage::Format_RGB32);
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA32FPx4: return img.convertToFormat(QImage::Format_ARGB32);
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4_Premultiplied: return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    default: return img;
  }
}

// Whether a bitmap's pixel data can lie in its bytes. The rows of an
// uncompressed bitmap are stored in full, after the headers at the least; a run of a run-length bitmap covers at most
// 255 pixels with 2 bytes. Without this, a header of a few bytes makes the
// reader allocate and fill an image of any size.
bool BmpPixelsWithinFile(const QByteArray& b) {
  if (b.size() < kBmpFileHeader + 4) return true;  // no information header: nothing is decoded
  const uint32_t hs = U32(b, kBmpFileHeader);
  // An information header that the bytes do not hold is not read at all; one
  // that they hold has every field read below (the core header of 12 bytes
  // lies in the first 26).
  if (qint64(hs) > qint64(b.size()) - kBmpFileHeader) return true;
  qint64 width = 0, height = 0;
  int bits = 0;
  uint32_t compression = 0;
  if (hs == 12) {
    width = U16(b, 18);
    height = U16(b, 20);
    bits = U16(b, 24);
  } else {
    width = I32(b, 18);
    height = std::abs(qint64(I32(b, 22)));
    bits = U16(b, 28);
    if (hs >= 20) compression = U32(b, 30);
  }
  if (width <= 0 || height <= 0 || bits <= 0) return true;  // nothing is decoded
  const qint64 data = qint64(b.size()) - kBmpFileHeader - hs;
  if (data <= 0) return false;
  enum { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
  switch (compression) {
    case kRle8:
    case kRle4: return width * height <= data / 2 * 255;
    case kRgb:
    case kBitFields:
    case kAlphaBitFields: {
      const qint64 row = (width * bits + 31) / 32 * 4;
      return height <= data / row;
    }
    default: return true;  // kinds the reader does not decode
  }
}

// Whether a JPEG's pixels can be coded in its bytes. Each block of 8 × 8
// pixels of the brightness takes a bit at the least (the code of its DC
// difference, in a sequential file as in the first scan of a progressive
// one), so a whole file holds at most 512 pixels a byte; the bound leaves
// sixteen times that. Without it, a header of a few hundred bytes makes the
// reader allocate and fill an image of the largest size allowed.
bool JpegPixelsWithinFile(const QSize& ASize, qint64 ABytes) {
  constexpr qint64 MaxPixelsPerByte = 16 * 512;
  if (!ASize.isValid() || ASize.isEmpty()) return true;  // nothing is decoded
  return qint64(ASize.width()) * ASize.height() <= ABytes * MaxPixelsPerByte;
}

}  // namespace

int PictureLimitMB() { return gPictureLimitMB.load(); }
void SetPictureLimitMB(int MB) { gPictureLimitMB.store(MB); }

bool PixelsWithinLimit(qint64 Width, qint64 Height) {
  if (Width <= 0 || Height <= 0 || Width > INT32_MAX || Height > INT32_MAX) return false;
  return Width * Height <= (qint64(PictureLimitMB()) << 20) / 4;
}

QImage DecodePicture(const QByteArray& Bytes, const char* Format) {
  if (Bytes.isEmpty()) return {};
  if (Bytes.startsWith("BM") && !BmpPixelsWithinFile(Bytes)) return {};
  TPictureReader r(Bytes, Format);
  // The header's size alone must fit the limit before any pixel is allocated.
  if (r.TooLarge()) return {};
  if (Bytes.startsWith("\xFF\xD8") && !JpegPixelsWithinFile(r.Reader.size(), Bytes.size())) return {};
  QImage img;
  if (!r.Reader.read(&img)) return {};
  return EightBitsPerChannel(std::move(img));
}

QImage DecodePictureFile(const QString& AFileName) {
  const QString FileName = UserFilePath(AFileName);
  TFileReader f(FileName);
  if (!f.TryOpen() || f.size() > MaxPictureBytes) return {};
  QByteArray bytes;
  try {
    bytes = f.ReadWhole(MaxPictureBytes);
  } catch (const EDwqError&) {
    return {};
  }
  return DecodePicture(bytes, nullptr);
}

QImage PictureOnWhite(const TGraphic& Picture) {
  // A picture without pixels of its own would only fill the buffer with its
  // placeholder, at whatever size its header claims.
  if (!Picture.HasImage() || !PixelsWithinLimit(Picture.Width(), Picture.Height())) return {};
  const QImage& img = Picture.Image();
  // An opaque picture is its own copy on white: the pixels are shared, not
  // drawn again (painting a picture a few pixels wide and millions of rows
  // high takes seconds).
  if (!img.hasAlphaChannel()) return img.convertToFormat(QImage::Format_RGB32);
  // Over white: with premultiplied channels, c + (255 − alpha).
  QImage out = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      const int w = 255 - qAlpha(p);
      line[x] = qRgb(qRed(p) + w, qGreen(p) + w, qBlue(p) + w);
    }
  }
  out.reinterpretAsFormat(QImage::Format_RGB32);
  return out;
}

// ---- JPEG

void TMyJPEG::LoadFromBytes(const QByteArray& Bytes) {
  QImage img = DecodePicture(Bytes, "jpeg");
  if (img.isNull()) throw EDwqError(QStringLiteral("JPEG error"));
  FData = Bytes;
  FImage = std::move(img);
}

void TMyJPEG::Draw(QPainter& ACanvas, const QRectF& R) const {
  if (!Empty()) DrawImage(ACanvas, R, FImage, "JPEG");
}

void TMyJPEG::ReadData(BinReader& S) {
  const int32_t n = S.ReadInt32();
  QByteArray data = ReadCounted(S, n);
  FImage = DecodePicture(data, "jpeg");
  FData = std::move(data);
}

void TMyJPEG::WriteData(BinWriter& S) const {
  S.WriteInt32(static_cast<int32_t>(FData.size()));
  S.WriteBytes(FData);
}

// ---- Bitmap

namespace {
// A BMP of 0 × 0 pixels: file header and information header only.
QByteArray EmptyBmp() {
  QByteArray b(kBmpFileHeader + kBmpInfoHeader, '\0');
  uchar* p = reinterpret_cast<uchar*>(b.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<uint32_t>(kBmpFileHeader + kBmpInfoHeader, p + 2);
  qToLittleEndian<uint32_t>(kBmpFileHeader + kBmpInfoHeader, p + 10);
  qToLittleEndian<uint32_t>(kBmpInfoHeader, p + 14);
  qToLittleEndian<uint16_t>(1, p + 26);
  qToLittleEndian<uint16_t>(24, p + 28);
  return b;
}

// The size field of a BMP file header, which ends the bitmap's stream form.
uint32_t BmpSizeField(const QByteArray& b) { return U32(b, 2); }
void SetBmpSizeField(QByteArray& b) {
  if (b.size() >= kBmpFileHeader && BmpSizeField(b) != uint32_t(b.size()))
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(b.size()), reinterpret_cast<uchar*>(b.data()) + 2);
}

// Whether the headers at the start of b, a bitmap of Size bytes, are those of
// a bitmap: an information header of a known size inside it, one colour plane
// and a bit depth that bitmaps have. What is held as a bitmap passes, so that
// its stream form is found again when a project is read.
bool BmpHeadersPlausible(const QByteArray& b, qint64 Size) {
  if (b.size() < kBmpFileHeader + 4 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t hs = U32(b, kBmpFileHeader);
  static constexpr uint32_t kHeaderSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
  if (std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes), hs) == std::end(kHeaderSizes) ||
      hs > Size - kBmpFileHeader)
    return false;
  // The core header (12 bytes) has 16-bit dimensions; the others 32-bit ones.
  const int planesAt = hs == 12 ? 22 : 26;
  const uint16_t bits = U16(b, planesAt + 2);
  return U16(b, planesAt) == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 ||
                                   bits == 24 || bits == 32);
}

// Whether the stream-form reader takes exactly these bytes as one bitmap.
bool ReadableStreamForm(const QByteArray& b) {
  return b.size() <= MaxPictureBytes && BmpSizeField(b) == uint32_t(b.size()) && BmpHeadersPlausible(b, b.size());
}

// Whether bytes that begin with "BM" are the headers of a bitmap's stream form
// that ends within the Left bytes of the stream (-1: unknown). Head holds at
// least the first 30 bytes.
bool BmpStreamFormAhead(const QByteArray& Head, qint64 Left) {
  if (Head.size() < kBmpFileHeader + 16) return false;
  const uint32_t size = BmpSizeField(Head);
  if (size < uint32_t(kBmpFileHeader + 12) || size > MaxPictureBytes || (Left >= 0 && size > Left)) return false;
  return BmpHeadersPlausible(Head, size);
}

// Width and height from the information header (0 when it has none).
QSize BmpSize(const QByteArray& b) {
  if (b.size() < kBmpFileHeader + 12) return {};
  const uint32_t hs = U32(b, kBmpFileHeader);
  if (hs == 12) return QSize(U16(b, 18), U16(b, 20));
  if (hs < 16 || b.size() < kBmpFileHeader + 12) return {};
  return QSize(I32(b, 18), std::abs(I32(b, 22)));
}
}  // namespace

namespace {
// The reason of a picture that does not read, in the interface language.
QString InvalidBitmapText() {
  return InterfaceText("Das Bitmap-Bild ist ungültig.", "Bitmap image is not valid");
}

QString InvalidMetafileText() { return InterfaceText("Die Metadatei ist ungültig.", "Invalid metafile"); }
}  // namespace

void TMyBitmap::TakeBmp(const QByteArray& Bytes, bool strict) {
  if (!BmpHeadersPlausible(Bytes, Bytes.size())) throw EStreamError(InvalidBitmapText());
  const QSize sz = BmpSize(Bytes);
  QImage img;
  if (sz.width() > 0 && sz.height() > 0) {
    img = DecodePicture(Bytes, "bmp");
    if (img.isNull() && strict) throw EDwqError(InvalidBitmapText());
  }
  FData = Bytes;
  // Picture files often misstate their length (0, or the size of some other
  // version of the file); the stream form must state the length it has.
  SetBmpSizeField(FData);
  FImage = std::move(img);
}

void TMyBitmap::LoadFromBytes(const QByteArray& Bytes) {
  if (Bytes.startsWith("BM")) {
    TakeBmp(Bytes, true);
    return;
  }
  // Other image files (PNG) become bitmaps.
  QImage img = DecodePicture(Bytes, nullptr);
  if (img.isNull()) throw EDwqError(InvalidBitmapText());
  SetImage(img);
}

void TMyBitmap::Draw(QPainter& ACanvas, const QRectF& R) const {
  if (FImage.isNull()) {
    if (!FData.isEmpty() && BmpSize(FData).width() > 0) DrawPlaceholder(ACanvas, R, QStringLiteral("BMP"));
    return;
  }
  ACanvas.drawImage(R, FImage);
}

void TMyBitmap::SetImage(const QImage& AImage) {
  FImage = AImage;
  FData.clear();
}

QByteArray TMyBitmap::BmpBytes() const {
  QByteArray out;
  if (!FData.isEmpty()) {
    out = FData;
  } else if (FImage.isNull()) {
    out = EmptyBmp();
  } else {
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!FImage.save(&buf, "BMP")) throw EStreamError(StreamWriteErrorText());
  }
  // What is written must read back: a file that its own header cannot end
  // would make the whole project unreadable.
  SetBmpSizeField(out);
  if (!ReadableStreamForm(out)) throw EStreamError(StreamWriteErrorText());
  return out;
}

void TMyBitmap::LoadFromStream(BinReader& S) {
  QByteArray head = S.ReadBytes(kBmpFileHeader);
  if (head[0] != 'B' || head[1] != 'M') throw EStreamError(InvalidBitmapText());
  const uint32_t size = U32(head, 2);
  if (size < uint32_t(kBmpFileHeader + 12)) throw EStreamError(InvalidBitmapText());
  head += ReadCounted(S, qint64(size) - kBmpFileHeader);
  TakeBmp(head, false);
}

void TMyBitmap::SaveToStream(BinWriter& S) const { S.WriteBytes(BmpBytes()); }

void TMyBitmap::ReadData(BinReader& S) {
  const int32_t n = S.ReadInt32();
  QByteArray data = ReadCounted(S, n);
  if (data.isEmpty()) {
    FData.clear();
    FImage = QImage();
    return;
  }
  TakeBmp(data, false);
}

void TMyBitmap::WriteData(BinWriter& S) const {
  const QByteArray b = Empty() ? QByteArray() : BmpBytes();
  S.WriteInt32(static_cast<int32_t>(b.size()));
  S.WriteBytes(b);
}

// ---- Metafile

void TMyMetafile::TakeBytes(const QByteArray& Bytes) {
  FData = Bytes;
  FMMWidth = FMMHeight = 0;
  Enhanced = IsEmf(Bytes);
  if (Enhanced) {
    // rclFrame in 0.01 mm.
    FMMWidth = static_cast<int>(std::clamp<int64_t>(int64_t(I32(Bytes, 32)) - I32(Bytes, 24), 0, INT32_MAX));
    FMMHeight = static_cast<int>(std::clamp<int64_t>(int64_t(I32(Bytes, 36)) - I32(Bytes, 28), 0, INT32_MAX));
  } else if (IsPlaceableWmf(Bytes)) {
    const int inch = U16(Bytes, 14);
    if (inch > 0) {
      FMMWidth = std::max(0, MulDiv(int(I16(Bytes, 10)) - I16(Bytes, 6), 2540, inch));
      FMMHeight = std::max(0, MulDiv(int(I16(Bytes, 12)) - I16(Bytes, 8), 2540, inch));
    }
  }
}

const QImage& TMyMetafile::Image() const {
  static const QImage none;
  return none;
}

int TMyMetafile::Width() const { return std::max(0, MulDiv(FMMWidth, 96, 2540)); }
int TMyMetafile::Height() const { return std::max(0, MulDiv(FMMHeight, 96, 2540)); }

void TMyMetafile::LoadFromBytes(const QByteArray& Bytes) {
  if (!IsEmf(Bytes) && !IsPlaceableWmf(Bytes)) throw EDwqError(InvalidMetafileText());
  TakeBytes(Bytes);
}

void TMyMetafile::Draw(QPainter& ACanvas, const QRectF& R) const {
  if (!Empty()) DrawPlaceholder(ACanvas, R, Enhanced ? QStringLiteral("EMF") : QStringLiteral("WMF"));
}

void TMyMetafile::ReadData(BinReader& S) {
  const int32_t L = S.ReadInt32();
  if (L <= 4) {
    FData.clear();
    FMMWidth = FMMHeight = 0;
    return;
  }
  TakeBytes(ReadCounted(S, qint64(L) - 4));
}

void TMyMetafile::WriteData(BinWriter& S) const {
  // An empty picture still writes its length (4), so that reading it back
  // does not take the next field for the picture's length.
  S.WriteInt32(static_cast<int32_t>(FData.size() + 4));
  S.WriteBytes(FData);
}

// ---- Records of the project file

std::unique_ptr<TGraphic> ReadPictureRecord(BinReader& S, int TypeCode) {
  std::unique_ptr<TGraphic> g = CreateGraphicOfType(TypeCode);
  if (auto* jpeg = dynamic_cast<TMyJPEG*>(g.get())) {
    jpeg->ReadData(S);
  } else if (auto* meta = dynamic_cast<TMyMetafile*>(g.get())) {
    meta->ReadData(S);
  } else if (auto* bmp = dynamic_cast<TMyBitmap*>(g.get())) {
    // Older files hold nothing at all for an empty bitmap (a drawing-exchange
    // picture is always empty): the symbol colour follows directly, and a
    // colour of red 66 and green 77 begins with "BM" too. Only headers that
    // make a whole bitmap are taken for one; anything else is that empty form
    // and is left for the fields that follow.
    if (BmpStreamFormAhead(S.Peek(kBmpFileHeader + 16), S.BytesLeft())) bmp->LoadFromStream(S);
  }
  return g;
}

void WritePictureRecord(BinWriter& S, const TGraphic& Picture) {
  if (auto* jpeg = dynamic_cast<const TMyJPEG*>(&Picture))
    jpeg->WriteData(S);
  else if (auto* meta = dynamic_cast<const TMyMetafile*>(&Picture))
    meta->WriteData(S);
  else if (auto* bmp = dynamic_cast<const TMyBitmap*>(&Picture))
    bmp->SaveToStream(S);  // the bitmap's own stream form: the BMP file alone
}

// ---- Files

std::unique_ptr<TGraphic> CreateGraphicOfType(int TypeCode) {
  switch (TypeCode) {
    case GraphicTypeJPEG: return std::make_unique<TMyJPEG>();
    case GraphicTypeBitmap:
    case GraphicTypeDXF: return std::make_unique<TMyBitmap>();
    case GraphicTypeWMF: return std::make_unique<TMyMetafile>(false);
    case GraphicTypeEMF: return std::make_unique<TMyMetafile>(true);
    default: return nullptr;
  }
}

int GraphicTypeOfFile(const QString& FileName) {
  const QString ext = QFileInfo(FileName).suffix().toUpper();
  if (ext == QLatin1String("JPG")) return GraphicTypeJPEG;
  if (ext == QLatin1String("BMP") || ext == QLatin1String("PNG")) return GraphicTypeBitmap;
  if (ext == QLatin1String("WMF")) return GraphicTypeWMF;
  if (ext == QLatin1String("EMF")) return GraphicTypeEMF;
  if (ext == QLatin1String("DXF")) return GraphicTypeDXF;
  return -1;
}

void ImportDXF(const QString&, TGraphic*, double&, double&, double&, double&) {}

std::optional<QByteArray> LoadGraphicFile(const QString& AFileName, std::unique_ptr<TGraphic>& Picture,
                                          int& TypeCode, double& XMin, double& XMax, double& YMin, double& YMax,
                                          QImage* Bitmap) {
  const QString FileName = UserFilePath(AFileName);
  if (FileName.isEmpty() || !QFileInfo::exists(FileName)) {
    Prompts().MessageDlg(Msg(402).replace(QLatin1String("%s"), FileName), mtError, mbOK);
    Picture.reset();
    return std::nullopt;
  }
  const int code = GraphicTypeOfFile(FileName);
  std::unique_ptr<TGraphic> pic = CreateGraphicOfType(code);
  if (!pic) {
    Prompts().MessageDlg(Msg(403), mtError, mbOK);
    return std::nullopt;
  }
  // A picture that is refused does not cost the one held: neither a file
  // that is no picture file at all (a folder, a device, a pipe) ...
  TFileReader f(FileName);
  QString refused;
  if (!f.TryOpen(&refused)) {
    Prompts().MessageDlg(refused, mtError, mbOK);
    return std::nullopt;
  }
  // ... nor one too large to hold ...
  if (f.size() > MaxPictureBytes) {
    Prompts().MessageDlg(TooLargePictureText(FileName), mtError, mbOK);
    return std::nullopt;
  }
  // ... nor one that cannot be read, or that another program shortens
  // while it is read.
  QByteArray bytes;
  try {
    bytes = f.ReadWhole(MaxPictureBytes);
  } catch (const EDwqError& e) {
    Prompts().MessageDlg(e.Message(), mtError, mbOK);
    return std::nullopt;
  }
  if ((code == GraphicTypeJPEG || code == GraphicTypeBitmap) && TPictureReader(bytes, nullptr).TooLarge()) {
    Prompts().MessageDlg(TooLargePictureText(FileName), mtError, mbOK);
    return std::nullopt;
  }
  if (code == GraphicTypeDXF) {
    ImportDXF(FileName, pic.get(), XMin, XMax, YMin, YMax);
  } else {
    try {
      pic->LoadFromBytes(bytes);
    } catch (const EDwqError&) {
      Prompts().MessageDlg(UnreadablePictureText(FileName), mtError, mbOK);
      return std::nullopt;
    }
  }
  TypeCode = code;
  if (Bitmap) *Bitmap = PictureOnWhite(*pic);
  if (code != GraphicTypeDXF) {
    XMin = 0;
    YMin = 0;
    XMax = pic->Width();
    YMax = pic->Height();
  }
  Picture = std::move(pic);
  return bytes;
}
