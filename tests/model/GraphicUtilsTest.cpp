#include "model/GraphicUtils.h"
#include "model/ColorShadedContourMap.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <optional>

namespace {

QByteArray Encoded(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&b, format));
  return out;
}

QImage Sample(int w = 8, int h = 6) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(200, 40, 20));
  return img;
}

// Runs f on a reader over bytes; returns how many bytes were left.
template <class F>
qint64 Read(const QByteArray& bytes, F&& f) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  f(r);
  return r.BytesLeft();  // the reader reads ahead of the device's position
}

void PutU32(QByteArray& b, int at, uint32_t v) { qToLittleEndian<uint32_t>(v, reinterpret_cast<uchar*>(b.data()) + at); }

// An enhanced metafile header only: frame 25.4 mm × 12.7 mm.
QByteArray EmfBytes() {
  QByteArray b(88, '\0');
  PutU32(b, 0, 1);
  PutU32(b, 4, 88);
  PutU32(b, 32, 2540);
  PutU32(b, 36, 1270);
  PutU32(b, 40, 0x464D4520u);
  return b;
}

// A placeable Windows metafile header and a few bytes: box 0..1440 × 0..720 at 1440 per inch.
QByteArray WmfBytes() {
  QByteArray b(22 + 18, '\x01');
  PutU32(b, 0, 0x9AC6CDD7u);
  qToLittleEndian<int16_t>(0, reinterpret_cast<uchar*>(b.data()) + 6);
  qToLittleEndian<int16_t>(0, reinterpret_cast<uchar*>(b.data()) + 8);
  qToLittleEndian<int16_t>(1440, reinterpret_cast<uchar*>(b.data()) + 10);
  qToLittleEndian<int16_t>(720, reinterpret_cast<uchar*>(b.data()) + 12);
  qToLittleEndian<uint16_t>(1440, reinterpret_cast<uchar*>(b.data()) + 14);
  return b;
}

QByteArray Int32Bytes(int32_t v) { return WrittenBytes([&](BinWriter& w) { w.WriteInt32(v); }); }

// An enhanced metafile whose frame is `px` × `px` pixels at 96 per inch.
QByteArray EmfFrame(int px) {
  QByteArray b = EmfBytes();
  PutU32(b, 32, static_cast<uint32_t>(MulDiv(px, 2540, 96)));
  PutU32(b, 36, static_cast<uint32_t>(MulDiv(px, 2540, 96)));
  return b;
}

// A placeable Windows metafile claiming `units` × `units` at 72 units per inch.
QByteArray WmfPlaceable(int16_t units) {
  QByteArray b = WmfBytes();
  qToLittleEndian<int16_t>(units, reinterpret_cast<uchar*>(b.data()) + 10);
  qToLittleEndian<int16_t>(units, reinterpret_cast<uchar*>(b.data()) + 12);
  qToLittleEndian<uint16_t>(72, reinterpret_cast<uchar*>(b.data()) + 14);
  return b;
}

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile f(dir.filePath(QLatin1String(name)));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return f.fileName();
}

}  // namespace

TEST(GraphicRecords, JpegKeepsItsFileBytes) {
  TMyJPEG j;
  EXPECT_EQ(Hex(WrittenBytes([&](BinWriter& w) { j.WriteData(w); })), "00 00 00 00");
  const QByteArray file = Encoded(Sample(), "JPEG");
  j.LoadFromBytes(file);
  EXPECT_EQ(j.Width(), 8);
  EXPECT_EQ(j.Height(), 6);
  const QByteArray rec = WrittenBytes([&](BinWriter& w) { j.WriteData(w); });
  EXPECT_EQ(rec, Int32Bytes(file.size()) + file);
  TMyJPEG back;
  EXPECT_EQ(Read(rec + "tail", [&](BinReader& r) { back.ReadData(r); }), 4);
  EXPECT_EQ(back.Data(), file);
  EXPECT_EQ(back.Width(), 8);

  // Bytes that do not decode are kept as they are and shown as a placeholder.
  const QByteArray junk("\xFF\xD8 not really", 14);
  TMyJPEG odd;
  Read(Int32Bytes(junk.size()) + junk, [&](BinReader& r) { odd.ReadData(r); });
  EXPECT_FALSE(odd.Empty());
  EXPECT_TRUE(odd.Image().isNull());
  EXPECT_EQ(WrittenBytes([&](BinWriter& w) { odd.WriteData(w); }), Int32Bytes(junk.size()) + junk);
  EXPECT_THROW(TMyJPEG().LoadFromBytes(junk), EDwqError);
}

TEST(GraphicRecords, CountsBeyondTheBytesLeftAreReadErrors) {
  const struct {
    const char* name;
    QByteArray bytes;
    std::function<void(BinReader&)> read;
  } cases[] = {
      {"jpeg too long", Int32Bytes(100) + "abc", [](BinReader& r) { TMyJPEG().ReadData(r); }},
      {"jpeg negative", Int32Bytes(-5), [](BinReader& r) { TMyJPEG().ReadData(r); }},
      {"metafile too long", Int32Bytes(0x7FFFFFFF) + "abcd", [](BinReader& r) { TMyMetafile().ReadData(r); }},
      {"bitmap record too long", Int32Bytes(1 << 30), [](BinReader& r) { TMyBitmap().ReadData(r); }},
      {"bitmap file size too large", QByteArray("BM\xFF\xFF\xFF\x7F", 6) + QByteArray(8, '\0') + "x",
       [](BinReader& r) { TMyBitmap().LoadFromStream(r); }},
      {"bitmap file size too small", QByteArray("BM\x10\0\0\0", 6) + QByteArray(40, '\0'),
       [](BinReader& r) { TMyBitmap().LoadFromStream(r); }},
      {"not a bitmap", QByteArray("XX\x40\0\0\0", 6) + QByteArray(60, '\0'),
       [](BinReader& r) { TMyBitmap().LoadFromStream(r); }},
  };
  for (const auto& c : cases) EXPECT_THROW(Read(c.bytes, c.read), EStreamError) << c.name;
}

TEST(GraphicRecords, BitmapStreamFormIsTheBmpFileAndEndsWhereItsHeaderSays) {
  const QByteArray bmp = Encoded(Sample(5, 3), "BMP");
  TMyBitmap b;
  EXPECT_EQ(Read(bmp + "next", [&](BinReader& r) { b.LoadFromStream(r); }), 4);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.Image().pixelColor(2, 1), QColor(200, 40, 20));
  EXPECT_EQ(WrittenBytes([&](BinWriter& w) { b.SaveToStream(w); }), bmp);
  EXPECT_EQ(WrittenBytes([&](BinWriter& w) { b.WriteData(w); }), Int32Bytes(bmp.size()) + bmp);

  // An empty bitmap is written as headers of a 0 × 0 picture, so the field
  // after it survives.
  const QByteArray empty = WrittenBytes([&](BinWriter& w) { TMyBitmap().SaveToStream(w); });
  ASSERT_EQ(empty.size(), 54);
  TMyBitmap e;
  EXPECT_EQ(Read(empty + "next", [&](BinReader& r) { e.LoadFromStream(r); }), 4);
  EXPECT_EQ(e.Width(), 0);
}

TEST(GraphicRecords, BitmapWhoseHeaderMisstatesItsLengthIsWrittenSoThatItReadsBack) {
  // Picture files often carry a wrong size field in their file header, and the
  // image reader opens them anyway; the stream form is ended by that field.
  const QByteArray bmp = Encoded(Sample(5, 3), "BMP");
  auto sized = [&](uint32_t size) {
    QByteArray b = bmp;
    PutU32(b, 2, size);
    return b;
  };
  const struct {
    const char* name;
    QByteArray file;
  } cases[] = {
      {"size 0", sized(0)},
      {"too large", sized(bmp.size() + 1000)},
      {"too small", sized(30)},
      {"bytes after the pixels", bmp + QByteArray(7, 'x')},
  };
  auto readsBack = [](const TMyBitmap& b) {
    const QByteArray form = WrittenBytes([&](BinWriter& w) { b.SaveToStream(w); });
    EXPECT_EQ(qFromLittleEndian<uint32_t>(form.constData() + 2), uint32_t(form.size()));
    TMyBitmap back;
    EXPECT_EQ(Read(form + "next", [&](BinReader& r) { back.LoadFromStream(r); }), 4);
    EXPECT_EQ(back.Image().pixelColor(2, 1), QColor(200, 40, 20));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As a picture file is opened.
    TMyBitmap opened;
    opened.LoadFromBytes(c.file);
    ASSERT_EQ(opened.Width(), 5);
    readsBack(opened);
    // As a counted data record is read.
    TMyBitmap counted;
    Read(Int32Bytes(c.file.size()) + c.file, [&](BinReader& r) { counted.ReadData(r); });
    ASSERT_EQ(counted.Width(), 5);
    readsBack(counted);
  }
}

TEST(GraphicRecords, BitmapWithAbsurdDimensionsIsNotDecoded) {
  QByteArray bmp = Encoded(Sample(4, 4), "BMP");
  PutU32(bmp, 18, 200000);
  PutU32(bmp, 22, 200000);
  TMyBitmap b;
  Read(bmp, [&](BinReader& r) { b.LoadFromStream(r); });
  EXPECT_TRUE(b.Image().isNull());
  // Kept as read.
  EXPECT_EQ(b.BmpBytes(), bmp);
}

TEST(GraphicRecords, MetafilesAreKeptByteForByte) {
  const struct {
    const char* name;
    QByteArray bytes;
    bool enhanced;
    int width, height;
  } cases[] = {{"emf", EmfBytes(), true, 96, 48}, {"wmf", WmfBytes(), false, 96, 48}};
  for (const auto& c : cases) {
    const QByteArray rec = Int32Bytes(c.bytes.size() + 4) + c.bytes;
    TMyMetafile m(!c.enhanced);
    EXPECT_EQ(Read(rec + "next", [&](BinReader& r) { m.ReadData(r); }), 4) << c.name;
    EXPECT_EQ(m.Enhanced, c.enhanced) << c.name;
    EXPECT_EQ(m.Width(), c.width) << c.name;
    EXPECT_EQ(m.Height(), c.height) << c.name;
    EXPECT_EQ(WrittenBytes([&](BinWriter& w) { m.WriteData(w); }), rec) << c.name;
  }
  // L <= 4 is an empty picture; an empty picture writes L = 4 so that it reads back.
  for (int L : {0, 4, -7}) {
    TMyMetafile m;
    EXPECT_EQ(Read(Int32Bytes(L) + "next", [&](BinReader& r) { m.ReadData(r); }), 4);
    EXPECT_TRUE(m.Empty());
  }
  EXPECT_EQ(Hex(WrittenBytes([&](BinWriter& w) { TMyMetafile().WriteData(w); })), "04 00 00 00");
  EXPECT_THROW(TMyMetafile().LoadFromBytes(QByteArray(30, 'x')), EDwqError);
}

TEST(GraphicFiles, TypeCodesAndPictureKinds) {
  const struct {
    int code;
    bool made;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(CreateGraphicOfType(c.code) != nullptr, c.made) << c.code;
  EXPECT_NE(dynamic_cast<TMyJPEG*>(CreateGraphicOfType(1).get()), nullptr);
  EXPECT_NE(dynamic_cast<TMyBitmap*>(CreateGraphicOfType(5).get()), nullptr);
  auto emf = CreateGraphicOfType(4);
  EXPECT_TRUE(dynamic_cast<TMyMetafile*>(emf.get())->Enhanced);
  EXPECT_FALSE(dynamic_cast<TMyMetafile*>(CreateGraphicOfType(3).get())->Enhanced);

  const struct {
    const char* name;
    int code;
  } names[] = {{"a.jpg", 1}, {"a.JPG", 1}, {"b.Bmp", 2}, {"b.png", 2}, {"c.wmf", 3},
               {"d.EMF", 4}, {"e.dxf", 5}, {"f.jpeg", -1}, {"g", -1},    {"h.gif", -1}};
  for (const auto& n : names) EXPECT_EQ(GraphicTypeOfFile(QLatin1String(n.name)), n.code) << n.name;
}

// A picture whose name begins with ":" is a file of the current folder, not
// one of the program's built-in resources.
TEST(GraphicFiles, ANameBeginningWithAColonIsAFileOfTheCurrentFolder) {
  QTemporaryDir dir;
  TCurrentFolderGuard folder(dir.path());
  {
    // QDir::filePath would take the name for a resource as well.
    QFile f(dir.path() + QStringLiteral("/:site.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Encoded(Sample(7, 5), "PNG"));
  }
  EXPECT_EQ(DecodePictureFile(QStringLiteral(":site.png")).size(), QSize(7, 5));
  TPromptsGuard prompts;
  std::unique_ptr<TGraphic> pic;
  int code = -1;
  double x0 = -9, x1 = -9, y0 = -9, y1 = -9;
  EXPECT_TRUE(LoadGraphicFile(QStringLiteral(":site.png"), pic, code, x0, x1, y0, y1, nullptr).has_value());
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(prompts.Rec.Entries.empty());
}

TEST(GraphicFiles, LoadingPictureFiles) {
  TLanguageGuard english(LanguageEnglish);
  QTemporaryDir dir;
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  const QString jpg = write("site.jpg", Encoded(Sample(8, 6), "JPEG"));
  const QString png = write("site.png", Encoded(Sample(7, 5), "PNG"));
  const QString bad = write("broken.JPG", QByteArray("nothing of a picture"));
  const QString jpeg = write("site.jpeg", Encoded(Sample(8, 6), "JPEG"));
  const QString emf = write("plan.emf", EmfBytes());

  TPromptsGuard prompts;
  std::unique_ptr<TGraphic> pic;
  int code = -1;
  double x0 = -9, x1 = -9, y0 = -9, y1 = -9;
  QImage bmp;

  auto bytes = LoadGraphicFile(jpg, pic, code, x0, x1, y0, y1, &bmp);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), QFile(jpg).size());
  EXPECT_EQ(code, 1);
  EXPECT_NE(dynamic_cast<TMyJPEG*>(pic.get()), nullptr);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 8);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(y1, 6);
  EXPECT_EQ(bmp.size(), QSize(8, 6));
  EXPECT_TRUE(prompts.Rec.Entries.empty());

  // PNG files become bitmaps.
  ASSERT_TRUE(LoadGraphicFile(png, pic, code, x0, x1, y0, y1, nullptr).has_value());
  EXPECT_EQ(code, 2);
  EXPECT_EQ(x1, 7);
  EXPECT_EQ(y1, 5);
  const QByteArray pngAsBmp = WrittenBytes([&](BinWriter& w) { dynamic_cast<TMyBitmap*>(pic.get())->SaveToStream(w); });
  EXPECT_TRUE(pngAsBmp.startsWith("BM"));

  // An enhanced metafile is kept; it has no pixels of its own, so it gets no
  // bitmap (where it is shown, it is drawn as a placeholder).
  ASSERT_TRUE(LoadGraphicFile(emf, pic, code, x0, x1, y0, y1, &bmp).has_value());
  EXPECT_EQ(code, 4);
  EXPECT_EQ(x1, 96);
  EXPECT_EQ(y1, 48);
  EXPECT_TRUE(bmp.isNull());

  // An unknown extension keeps the picture and its code.
  TGraphic* before = pic.get();
  EXPECT_FALSE(LoadGraphicFile(jpeg, pic, code, x0, x1, y0, y1, nullptr).has_value());
  EXPECT_EQ(pic.get(), before);
  EXPECT_EQ(code, 4);
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_EQ(prompts.Rec.Entries[0].Text, QStringLiteral("This graphic format is not supported."));

  // A file that is no picture: a message, and the picture held stays.
  prompts.Rec.Clear();
  EXPECT_FALSE(LoadGraphicFile(bad, pic, code, x0, x1, y0, y1, nullptr).has_value());
  EXPECT_EQ(pic.get(), before);
  EXPECT_EQ(code, 4);
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(QStringLiteral("broken.JPG")));

  // A missing file: message 402, no picture.
  prompts.Rec.Clear();
  pic = CreateGraphicOfType(1);
  const QString missing = dir.filePath(QStringLiteral("gone.jpg"));
  EXPECT_FALSE(LoadGraphicFile(missing, pic, code, x0, x1, y0, y1, nullptr).has_value());
  EXPECT_EQ(pic, nullptr);
  ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
  EXPECT_EQ(prompts.Rec.Entries[0].Text, QStringLiteral("File \"%1\" not found.").arg(missing));
}

namespace {
// A picture that claims any size; with pixels, they are red (at most 16 × 16).
class TClaimedPicture : public TGraphic {
public:
  TClaimedPicture(int w, int h, bool pixels) : FW(w), FH(h) {
    if (pixels && w > 0 && h > 0) {
      FImage = QImage(std::min(w, 16), std::min(h, 16), QImage::Format_RGB32);
      FImage.fill(Qt::red);
    }
  }
  bool Empty() const override { return false; }
  int Width() const override { return FW; }
  int Height() const override { return FH; }
  const QImage& Image() const override { return FImage; }
  void LoadFromBytes(const QByteArray&) override {}
  void Draw(QPainter& ACanvas, const QRectF& R) const override { ACanvas.drawImage(R, FImage); }

private:
  int FW, FH;
  QImage FImage;
};
}  // namespace

TEST(GraphicFiles, PicturesAreDrawnIntoPixelsOnlyWhenTheyHaveThemAndWithinTheLimit) {
  const int side = 1 << 13;  // 8192² 32-bit pixels are exactly the limit of 256 MB
  const struct {
    const char* name;
    int w, h;
    bool pixels, made;
  } cases[] = {
      {"small", 8, 6, true, true},
      {"placeholder only", 8, 6, false, false},
      {"empty", 0, 6, true, false},
      {"beyond the limit", side, side + 1, true, false},
      {"claimed 20000 px", 20000, 20000, true, false},
      {"claimed 20000 px placeholder", 20000, 20000, false, false},
  };
  for (const auto& c : cases) {
    const QImage img = PictureOnWhite(TClaimedPicture(c.w, c.h, c.pixels));
    EXPECT_EQ(!img.isNull(), c.made) << c.name;
    if (c.made) {
      EXPECT_EQ(img.size(), QSize(c.w, c.h)) << c.name;
      EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::red)) << c.name;
    }
  }
  EXPECT_TRUE(PixelsWithinLimit(side, side));
  EXPECT_FALSE(PixelsWithinLimit(side, side + 1));

  // Transparent parts come out as on a white page.
  QImage clear(3, 1, QImage::Format_ARGB32);
  clear.setPixelColor(0, 0, QColor(0, 0, 0, 0));
  clear.setPixelColor(1, 0, QColor(255, 0, 0, 128));
  clear.setPixelColor(2, 0, QColor(10, 20, 30));
  TMyBitmap b;
  b.SetImage(clear);
  const QImage onWhite = PictureOnWhite(b);
  EXPECT_EQ(onWhite.format(), QImage::Format_RGB32);
  EXPECT_EQ(onWhite.pixelColor(0, 0), QColor(255, 255, 255));
  EXPECT_EQ(onWhite.pixelColor(1, 0), QColor(255, 127, 127));
  EXPECT_EQ(onWhite.pixelColor(2, 0), QColor(10, 20, 30));
}

TEST(GraphicFiles, MetafilesClaimingHugeFramesGetNoPixelBuffer) {
  QTemporaryDir dir;
  TPromptsGuard prompts;
  const struct {
    const char* name;
    QByteArray bytes;
    int code;
  } cases[] = {
      {"frame.emf", EmfFrame(20000), GraphicTypeEMF},
      {"placeable.wmf", WmfPlaceable(15000), GraphicTypeWMF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TGraphic> pic;
    int code = -1;
    double x0 = -9, x1 = -9, y0 = -9, y1 = -9;
    QImage bmp(4, 4, QImage::Format_RGB32);
    ASSERT_TRUE(LoadGraphicFile(WriteFile(dir, c.name, c.bytes), pic, code, x0, x1, y0, y1, &bmp).has_value());
    EXPECT_EQ(code, c.code);
    // The extent is the one the picture claims; no pixel is allocated for it.
    EXPECT_EQ(x1, 20000);
    EXPECT_EQ(y1, 20000);
    EXPECT_TRUE(bmp.isNull());
    EXPECT_FALSE(pic->HasImage());
  }
  EXPECT_TRUE(prompts.Rec.Entries.empty());
}

namespace {
// The site plan's picture as LoadGraphicFile keeps it: the picture, its code,
// its extent and its bitmap, holding an 8 × 6 JPEG to begin with.
struct THeldPicture {
  explicit THeldPicture(const QTemporaryDir& dir) {
    EXPECT_TRUE(Load(WriteFile(dir, "held.jpg", Encoded(Sample(8, 6), "JPEG"))).has_value());
    Held = Pic.get();
  }
  std::optional<QByteArray> Load(const QString& name) { return LoadGraphicFile(name, Pic, Code, X0, X1, Y0, Y1, &Bmp); }
  // The first picture is held still, with everything that goes with it.
  void ExpectFirstHeld() const {
    EXPECT_EQ(Pic.get(), Held);
    EXPECT_EQ(Code, GraphicTypeJPEG);
    EXPECT_EQ(X1, 8);
    EXPECT_EQ(Y1, 6);
    EXPECT_EQ(Bmp.size(), QSize(8, 6));
  }
  std::unique_ptr<TGraphic> Pic;
  const TGraphic* Held = nullptr;
  int Code = -1;
  double X0 = -9, X1 = -9, Y0 = -9, Y1 = -9;
  QImage Bmp;
};
}  // namespace

TEST(GraphicFiles, PictureTooLargeToOpenKeepsThePictureHeldAndSaysWhy) {
  TLanguageGuard english(LanguageEnglish);
  QTemporaryDir dir;
  // Beyond the size limit for files (sparse: nothing is written or read).
  const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(MaxPictureBytes + 1));
  }
  // A small file whose header claims more pixels than the limit allows.
  QByteArray giant = Encoded(Sample(4, 4), "JPEG");
  const qsizetype frame = giant.indexOf("\xFF\xC0");
  ASSERT_GT(frame, 0);
  qToBigEndian<uint16_t>(20000, reinterpret_cast<uchar*>(giant.data()) + frame + 5);
  qToBigEndian<uint16_t>(20000, reinterpret_cast<uchar*>(giant.data()) + frame + 7);
  const QString giantName = WriteFile(dir, "giant.jpg", giant);

  TPromptsGuard prompts;
  THeldPicture held(dir);
  for (const QString& name : {huge, giantName}) {
    SCOPED_TRACE(name.toStdString());
    prompts.Rec.Clear();
    EXPECT_FALSE(held.Load(name).has_value());
    held.ExpectFirstHeld();
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    EXPECT_EQ(prompts.Rec.Entries[0].Type, mtError);
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(name));
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(QStringLiteral("too large")));
  }
}

namespace {

void PutU16(QByteArray& b, int at, uint16_t v) { qToLittleEndian<uint16_t>(v, reinterpret_cast<uchar*>(b.data()) + at); }

// A run-length bitmap of 8 bits a pixel: the headers, a grey palette and the
// runs as given.
QByteArray Rle8Bmp(int w, int h, const QByteArray& runs) {
  const int offset = 14 + 40 + 256 * 4;
  QByteArray b(offset, '\0');
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 10, offset);
  PutU32(b, 14, 40);
  PutU32(b, 18, uint32_t(w));
  PutU32(b, 22, uint32_t(h));
  PutU16(b, 26, 1);
  PutU16(b, 28, 8);
  PutU32(b, 30, 1);
  PutU32(b, 34, uint32_t(runs.size()));
  for (int i = 0; i < 256; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = char(i);
  b += runs;
  PutU32(b, 2, uint32_t(b.size()));
  return b;
}

// A bitmap with the short core header (16-bit sizes) and no pixel data at
// all, ABytes bytes long: its headers fit in 26 bytes.
QByteArray CoreHeaderBitmap(int w, int h, int bytes) {
  QByteArray b(bytes, '\0');
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 2, uint32_t(bytes));
  PutU32(b, 10, 26);
  PutU32(b, 14, 12);
  PutU16(b, 18, uint16_t(w));
  PutU16(b, 20, uint16_t(h));
  PutU16(b, 22, 1);
  PutU16(b, 24, 24);
  return b;
}

QByteArray Hostile57ByteBitmap() {
  QFile f(TestDataPath(QStringLiteral("bmp-57-bytes-65M-pixels.BMP")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// A bitmap without pixels to decode (a negative width) whose information
// header has a size that no bitmap has.
QByteArray OddHeaderBitmap() {
  QByteArray b = Encoded(Sample(5, 3), "BMP");
  PutU32(b, 14, 41);
  PutU32(b, 18, uint32_t(-5));
  return b;
}

// Lowers the pictures' allocation limit for one test.
struct TPictureLimitGuard {
  explicit TPictureLimitGuard(int MB) : Old(PictureLimitMB()) { SetPictureLimitMB(MB); }
  ~TPictureLimitGuard() { SetPictureLimitMB(Old); }
  int Old;
};

}  // namespace

TEST(GraphicRecords, BitmapsAreDecodedOnlyWhenTheirPixelsCanBeInTheirBytes) {
  const QByteArray bmp = Encoded(Sample(5, 3), "BMP");  // rows of 16 bytes
  auto withHeight = [&](int32_t h) {
    QByteArray b = bmp;
    PutU32(b, 22, uint32_t(h));
    return b;
  };
  const struct {
    const char* name;
    QByteArray bytes;
    QSize decoded;  // invalid: not decoded
  } cases[] = {
      {"uncompressed, all rows", bmp, QSize(5, 3)},
      {"uncompressed, rows top-down", withHeight(-3), QSize(5, 3)},
      {"uncompressed, a row more than the file holds", withHeight(4), QSize()},
      {"uncompressed, last row without its padding", bmp.left(bmp.size() - 1), QSize()},
      {"57 bytes claiming 5 x 13,041,661 pixels", Hostile57ByteBitmap(), QSize()},
      {"26 bytes of core headers claiming 4000 x 4000 pixels", CoreHeaderBitmap(4000, 4000, 26), QSize()},
      {"29 bytes of core headers claiming 4000 x 4000 pixels", CoreHeaderBitmap(4000, 4000, 29), QSize()},
      {"run-length, runs cover the pixels", Rle8Bmp(4, 2, QByteArray("\x04\x05\x00\x00\x04\x07\x00\x01", 8)),
       QSize(4, 2)},
      {"run-length, 4000 x 4000 ended at once", Rle8Bmp(4000, 4000, QByteArray("\x00\x01", 2)), QSize()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = DecodePicture(c.bytes, "bmp");
    EXPECT_EQ(img.isNull() ? QSize() : img.size(), c.decoded);
    // In a project file such a bitmap is kept as read and drawn as a placeholder.
    TMyBitmap b;
    Read(Int32Bytes(c.bytes.size()) + c.bytes, [&](BinReader& r) { b.ReadData(r); });
    EXPECT_EQ(b.HasImage(), c.decoded.isValid());
    EXPECT_FALSE(b.Empty());
  }
  EXPECT_EQ(DecodePicture(Rle8Bmp(4, 2, QByteArray("\x04\x05\x00\x00\x04\x07\x00\x01", 8)), "bmp").pixelColor(1, 0),
            QColor(7, 7, 7));
}

// A JPEG whose header claims the pixels of a far larger file than it is (a few
// hundred bytes for 7000 x 7000 pixels) is not decoded; whole ones are, even
// of one flat colour, which packs best.
TEST(GraphicRecords, JpegsAreDecodedOnlyWhenTheirPixelsCanBeInTheirBytes) {
  auto claiming = [](QByteArray j, int w, int h) {
    const qsizetype sof = j.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    j[sof + 5] = char(h >> 8);
    j[sof + 6] = char(h & 0xFF);
    j[sof + 7] = char(w >> 8);
    j[sof + 8] = char(w & 0xFF);
    return j;
  };
  QImage flat(1500, 1500, QImage::Format_Grayscale8);
  flat.fill(QColor(128, 128, 128));
  const struct {
    const char* name;
    QByteArray bytes;
    QSize decoded;  // invalid: not decoded
  } cases[] = {
      {"a small picture", Encoded(Sample(16, 16), "JPEG"), QSize(16, 16)},
      {"1500 x 1500 of one grey", Encoded(flat, "JPEG"), QSize(1500, 1500)},
      {"16 x 16 pixels claiming 7000 x 7000", claiming(Encoded(Sample(16, 16), "JPEG"), 7000, 7000), QSize()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = DecodePicture(c.bytes, "jpeg");
    EXPECT_EQ(img.isNull() ? QSize() : img.size(), c.decoded);
    EXPECT_EQ(DecodePicture(c.bytes, nullptr).isNull(), !c.decoded.isValid());
  }
}

TEST(GraphicFiles, PicturesOfSixteenBitsPerChannelOpenAndRefusedOnesKeepThePictureHeld) {
  TLanguageGuard english(LanguageEnglish);
  QTemporaryDir dir;
  auto deep = [](int w, int h) {
    QImage img(w, h, QImage::Format_RGBA64);
    img.fill(QColor(10, 200, 30));
    return Encoded(img, "PNG");
  };
  const struct {
    const char* name;
    QByteArray bytes;
    int limitMB;          // 0: the program's own limit
    QSize opened;         // empty: refused
    const char* message;  // the refusal's words
  } cases[] = {
      // 8 MB hold 2,097,152 pixels at 8 bits per channel; a picture of 16
      // bits per channel within them needs twice that while it is decoded.
      {"deep.png", deep(1200, 1000), 8, QSize(1200, 1000), nullptr},
      {"deep-large.png", deep(1500, 1500), 8, QSize(), "too large"},
      {"flat-large.png", Encoded(Sample(1500, 1500), "PNG"), 8, QSize(), "too large"},
      {"nothing.bmp", QByteArray("BM nothing of a picture at all, really"), 0, QSize(), "cannot be read"},
      {"hostile.bmp", Hostile57ByteBitmap(), 0, QSize(), "cannot be read"},
      // Headers of no bitmap: no picture a project could store and read again.
      {"odd-header.bmp", OddHeaderBitmap(), 0, QSize(), "cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPictureLimitGuard limit(c.limitMB > 0 ? c.limitMB : PictureLimitMB());
    TPromptsGuard prompts;
    THeldPicture held(dir);
    const auto bytes = held.Load(WriteFile(dir, c.name, c.bytes));
    if (!c.opened.isEmpty()) {
      ASSERT_TRUE(bytes.has_value());
      EXPECT_TRUE(prompts.Rec.Entries.empty());
      EXPECT_EQ(held.Code, GraphicTypeBitmap);
      EXPECT_EQ(QSize(int(held.X1), int(held.Y1)), c.opened);
      ASSERT_EQ(held.Pic->Image().size(), c.opened);
      // Held at 8 bits per channel.
      EXPECT_LE(held.Pic->Image().depth(), 32);
      EXPECT_EQ(held.Bmp.pixelColor(600, 500), QColor(10, 200, 30));
      continue;
    }
    EXPECT_FALSE(bytes.has_value());
    held.ExpectFirstHeld();
    ASSERT_EQ(prompts.Rec.Entries.size(), 1u);
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(QLatin1String(c.name)));
    EXPECT_TRUE(prompts.Rec.Entries[0].Text.contains(QLatin1String(c.message)));
  }
}

// Writes the seed corpus of the picture records' fuzz target (the first byte
// chooses the record kind, see fuzz/FuzzPictureRecords.cpp); run by hand after
// a change of the records:
//   test_model --gtest_also_run_disabled_tests --gtest_filter=*WritePictureFuzzSeeds*
TEST(GraphicRecords, DISABLED_WritePictureFuzzSeeds) {
  const QDir dir(QStringLiteral(DWQ_TEST_DATA_DIR "/../../fuzz/corpus/picture_records"));
  ASSERT_TRUE(QDir().mkpath(dir.path()));
  auto save = [&](const char* name, char kind, const QByteArray& bytes) {
    QFile f(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(1, kind) + bytes);
  };
  const QByteArray jpeg = Encoded(Sample(8, 6), "JPEG");
  const QByteArray bmp = Encoded(Sample(5, 3), "BMP");
  QByteArray bmpSize0 = bmp;
  PutU32(bmpSize0, 2, 0);
  save("jpeg_record", 0, Int32Bytes(jpeg.size()) + jpeg);
  save("bitmap_stream_form", 1, bmp);
  save("wmf_record", 2, Int32Bytes(WmfBytes().size() + 4) + WmfBytes());
  save("emf_record", 3, Int32Bytes(EmfBytes().size() + 4) + EmfBytes());
  save("file_jpg", 4, QByteArray(1, 0) + jpeg);
  save("file_bmp_size_0", 4, QByteArray(1, 1) + bmpSize0);
  save("file_png", 4, QByteArray(1, 2) + Encoded(Sample(7, 5), "PNG"));
  save("file_wmf", 4, QByteArray(1, 3) + WmfBytes());
  save("file_emf", 4, QByteArray(1, 4) + EmfBytes());
  TVomkColorShadedContourMap map;
  map.ShowColors = true;
  map.ShowContours = true;
  map.LegendPos = TLegendPos::lpTop;
  map.X.resize(12);
  map.Y.resize(7);
  save("contour_map", 5, WrittenBytes([&](BinWriter& w) { map.WriteData(w); }));
}
