// libFuzzer target: the site-plan picture records and the contour-map record of
// the project file, and the opening of picture files. The first byte chooses
// what the rest is:
//   0 JPEG record, 1 bitmap (its stream form), 2 Windows metafile record,
//   3 enhanced metafile record, 4 picture file (the second byte chooses its
//   extension), 5 colour-shaded contour map record.
// Every input must end in a record or picture that writes a record reading
// back to the same bytes, or in a clean EDwqError; anything else (a crash, a
// sanitizer report, a foreign exception, a record that does not read back, a
// huge allocation, a hang) is a finding.
#include "model/ColorShadedContourMap.h"
#include "model/GraphicUtils.h"
#include "model/ModelStrings.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {
// Loading a picture file reports failures in messages; here they go nowhere.
class TSilentPrompts : public IPrompts {
public:
  int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, const QString&) override { return mrOk; }
};
TSilentPrompts gPrompts;
QTemporaryDir* gFolder = nullptr;

QByteArray Written(const std::function<void(BinWriter&)>& f) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  BinWriter w(&out);
  f(w);
  return out.data();
}

// Reads with f from bytes; false when the bytes were refused.
bool ReadFrom(const QByteArray& bytes, const std::function<void(BinReader&)>& f) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  BinReader r(&in);
  try {
    f(r);
  } catch (const EDwqError&) {
    return false;
  }
  return true;
}

// A record written from what was read must read back to itself.
void MustReadBack(const QByteArray& record, const std::function<QByteArray(const QByteArray&)>& readAndWrite) {
  QByteArray again;
  try {
    again = readAndWrite(record);
  } catch (const EDwqError&) {
    std::abort();
  }
  if (again != record) std::abort();
}

// Draws the picture as the site plan does, then checks its record.
void CheckPicture(const TGraphic& picture, int code) {
  PictureOnWhite(picture);
  QImage canvas(32, 32, QImage::Format_RGB32);
  {
    QPainter p(&canvas);
    picture.Draw(p, QRectF(0, 0, 32, 32));
  }
  QByteArray record;
  try {
    record = Written([&](BinWriter& w) { WritePictureRecord(w, picture); });
  } catch (const EDwqError&) {
    std::abort();  // what was read or opened must be writable
  }
  MustReadBack(record, [code](const QByteArray& bytes) {
    std::unique_ptr<TGraphic> back;
    if (!ReadFrom(bytes, [&](BinReader& r) {
          back = ReadPictureRecord(r, code);
          if (!r.AtEnd()) std::abort();
        }))
      throw EStreamError(QStringLiteral("refused"));
    return Written([&](BinWriter& w) { WritePictureRecord(w, *back); });
  });
}

void PictureRecord(const QByteArray& bytes, int code) {
  std::unique_ptr<TGraphic> picture;
  if (!ReadFrom(bytes, [&](BinReader& r) { picture = ReadPictureRecord(r, code); })) return;
  CheckPicture(*picture, code);
}

void PictureFile(const QByteArray& bytes, uint8_t kind) {
  static const char* const names[] = {"input.JPG", "input.BMP", "input.PNG", "input.WMF", "input.EMF"};
  const QString name = gFolder->filePath(QLatin1String(names[kind % 5]));
  {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
    f.write(bytes);
  }
  std::unique_ptr<TGraphic> picture;
  int code = -1;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  QImage bitmap;
  if (LoadGraphicFile(name, picture, code, x0, x1, y0, y1, &bitmap) && picture) CheckPicture(*picture, code);
}

void ContourMapRecord(const QByteArray& bytes) {
  TVomkColorShadedContourMap map;
  if (!ReadFrom(bytes, [&](BinReader& r) { map.ReadData(r); })) return;
  const QByteArray record = Written([&](BinWriter& w) { map.WriteData(w); });
  MustReadBack(record, [](const QByteArray& b) {
    TVomkColorShadedContourMap back;
    if (!ReadFrom(b, [&](BinReader& r) { back.ReadData(r); })) throw EStreamError(QStringLiteral("refused"));
    return Written([&](BinWriter& w) { back.WriteData(w); });
  });
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::white);
  map.PrepareMap(&picture, QRect(0, 0, 100, 100));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
  RegisterModelStrings();
  SetPrompts(&gPrompts);
  gFolder = new QTemporaryDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  switch (data[0] % 6) {
    case 0: PictureRecord(rest, GraphicTypeJPEG); break;
    case 1: PictureRecord(rest, GraphicTypeBitmap); break;
    case 2: PictureRecord(rest, GraphicTypeWMF); break;
    case 3: PictureRecord(rest, GraphicTypeEMF); break;
    case 4:
      if (!rest.isEmpty()) PictureFile(rest.mid(1), static_cast<uint8_t>(rest[0]));
      break;
    default: ContourMapRecord(rest); break;
  }
  return 0;
}
