#include "model/SitePlan.h"

#include "model/AnalysisObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/Units.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/ConvUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/QPainterCanvas.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"
#include "platform/core/VectorState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <shapefil.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MsgDrawdownCaption = 732;  // %s: the length unit

const TStringEntry kSitePlanStrings[] = {
    {MsgDrawdownCaption, "Drawdown [%s]", "Absenkung [%s]"},
};

void RegisterSitePlanStrings() {
  static const bool once = [] {
    RegisterStringTable(kSitePlanStrings, std::size(kSitePlanStrings));
    return true;
  }();
  (void)once;
}

TSitePlanContourDrawing& ContourDrawing() {
  static TSitePlanContourDrawing drawing;
  return drawing;
}

// A double as an int when it is a finite value inside the integers.
bool ToIntExact(double v, int& out) {
  if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(v);
  return true;
}

double UnitFactor(const TProject& AProject, TConvType TTest::*AUnit) {
  if (!AProject.ActiveTest) return 1.0;
  try {
    const double f = Convert(1.0, ctMeter, AProject.ActiveTest->*AUnit);
    return std::isfinite(f) && f > 0 ? f : 1.0;
  } catch (const std::exception&) {
    return 1.0;
  }
}

void ReportWriteFailure(const QString& AFilename, const QString& AReason) {
  Prompts().MessageDlg(WriteFailedText(AFilename, AReason), mtError, mbOK);
}

// ---------------------------------------------------------------- contour values

struct TPlacedValue {
  double X, Y, V;
};

// The fitted λ (W/(m K)) of the chosen analysis of every shown test at its
// borehole: the contour analysis for the contour test, the active analysis for
// the others; only parameter fits with a finite λ and placed boreholes count.
std::vector<TPlacedValue> ChosenAnalysisValues(const TProject& P) {
  std::vector<TPlacedValue> out;
  for (int t = 0; t < P.Count(); ++t) {
    TTest* test = P.Test(t);
    if (!test || !test->ShowInMap) continue;
    TAnalysis* a = test == P.ContourDWQ && P.ContourAnalysis ? P.ContourAnalysis : test->ActivAnalysis;
    if (!a || a->AnalysisType != atParams) continue;
    double v = 0;
    try {
      v = a->GetNormalLambda();
    } catch (const std::exception&) {
      continue;
    }
    if (!std::isfinite(v)) continue;
    for (int w = 0; w < P.Wells->Count(); ++w) {
      TWell* well = P.Wells->Item(w);
      if (!std::isfinite(well->X) || !std::isfinite(well->Y) || !test->WellIsUsed(well)) continue;
      out.push_back({well->X, well->Y, v});
      break;
    }
  }
  return out;
}

// The grid values by inverse-distance weighting (power 2) of the placed values
// at the grid's world coordinates; a node on a borehole takes its value.
void FillGridFromValues(TVomkColorShadedContourMap& m, const std::vector<TPlacedValue>& values, double x0,
                        double stepX, double y0, double stepY) {
  const int nx = static_cast<int>(m.X.size()), ny = static_cast<int>(m.Y.size());
  m.Data.Size(ny, nx);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double x = x0 + i * stepX, y = y0 + j * stepY;
      double sw = 0, sv = 0;
      bool exact = false;
      for (const TPlacedValue& p : values) {
        const double d2 = (p.X - x) * (p.X - x) + (p.Y - y) * (p.Y - y);
        if (d2 < 1e-12) {
          m.Data(j, i) = p.V;
          exact = true;
          break;
        }
        sw += 1 / d2;
        sv += p.V / d2;
      }
      if (!exact) m.Data(j, i) = sv / sw;
    }
}

// The legend's caption for what the grid holds, in the interface language.
QString ContourValueCaption(const TVomkColorShadedContourMap& m) {
  RegisterSitePlanStrings();
  if (m.ValueKind == TContourValues::cvConductivity)
    return InterfaceText("Wärmeleitfähigkeit λ [W/(m K)]", "Thermal conductivity λ [W/(m K)]");
  return Msg(MsgDrawdownCaption)
      .replace(QLatin1String("%s"), LengthUnitAbbreviation(ConvTypeToDescription(m.ValueUnit)));
}

// ---------------------------------------------------------------- drawing

// Draws the ASource part of AImage onto the page rectangle (l, b) .. (r, t),
// the right way up. ABottomRowFirst: the image holds its bottom row first.
void DrawPageImage(TProject& P, TCanvas* C, int l, int b, int r, int t, const QImage& AImage, const QRect& ASource,
                   bool ABottomRowFirst, bool ACache) {
  auto* qc = dynamic_cast<TQPainterCanvas*>(C);
  QPainter* painter = qc ? qc->Painter() : nullptr;
  if (!painter) {
    // A canvas that is no painter gets the image bottom row first, which a
    // y-up mapping shows the right way up.
    const QImage part = AImage.copy(ASource);
    C->DrawImage({l, b, r, t}, ABottomRowFirst ? part : part.mirrored(false, true));
    return;
  }
  // Placed in device pixels: the image is never mirrored, whichever way the
  // mapping turns the axes.
  const QTransform T = painter->worldTransform();
  const QRectF dr = T.mapRect(QRectF(QPointF(l, b), QPointF(r, t)));
  const QRect device(QPoint(static_cast<int>(std::lround(dr.left())), static_cast<int>(std::lround(dr.top()))),
                     QPoint(static_cast<int>(std::lround(dr.right())) - 1,
                            static_cast<int>(std::lround(dr.bottom())) - 1));
  if (device.width() <= 0 || device.height() <= 0) return;
  const bool flipX = T.m11() < 0, flipY = ABottomRowFirst ? T.m22() < 0 : T.m22() > 0;
  const QPaintDevice* dev = painter->device();
  const int type = dev ? dev->devType() : 0;
  const bool raster = type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
  // A raster device keeps the scaled image between repaints; a printer gets
  // the pixels themselves at its own resolution, and so does a view zoomed so
  // far that only a part of the image can be on the screen (the painter then
  // scales only the part inside its clip).
  constexpr qint64 MaxCachedPixels = 16LL << 20;
  painter->save();
  painter->resetTransform();
  // Only what is painted is scaled: the part of the image inside the
  // painter's clip (a view clips to what is on the screen), not the whole box
  // a deep zoom makes of it.
  QRect shown = device;
  if (painter->hasClipping()) shown &= painter->clipBoundingRect().toAlignedRect();
  if (shown.isEmpty()) {
    painter->restore();
    return;
  }
  if (ACache && raster && qint64(shown.width()) * shown.height() <= MaxCachedPixels) {
    if (!P.MapPictureCache) P.MapPictureCache = std::make_shared<TMapPictureCache>();
    TMapPictureCache& cache = *P.MapPictureCache;
    // The shown part, relative to the image's place on the device.
    const QRect part = shown.translated(-device.topLeft());
    if (cache.Key != AImage.cacheKey() || cache.Source != ASource || cache.Device.size() != device.size() ||
        cache.FlipX != flipX || cache.FlipY != flipY || cache.Image.isNull() || !cache.Shown.contains(part)) {
      // Scaled and turned in one pass from the source pixels: a picture of
      // many megapixels is never copied whole on a zoom step. Smooth scaling
      // only where it is cheap.
      const bool smooth = qint64(ASource.width()) * ASource.height() <= (4LL << 20);
      QImage scaled(part.size(), QImage::Format_RGB32);
      AdviseBulkFill(scaled.bits(), static_cast<size_t>(scaled.sizeInBytes()));
      scaled.fill(Qt::white);
      QPainter sp(&scaled);
      sp.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
      QTransform flip;
      flip.translate(flipX ? device.width() : 0, flipY ? device.height() : 0);
      flip.scale(flipX ? -1 : 1, flipY ? -1 : 1);
      sp.setWorldTransform(flip * QTransform::fromTranslate(-part.left(), -part.top()));
      sp.drawImage(QRectF(0, 0, device.width(), device.height()), AImage, QRectF(ASource));
      sp.end();
      cache.Image = std::move(scaled);
      cache.Key = AImage.cacheKey();
      cache.Source = ASource;
      cache.FlipX = flipX;
      cache.FlipY = flipY;
      cache.Shown = part;
    }
    cache.Device = device;
    painter->drawImage(shown.topLeft(), cache.Image, part.translated(-cache.Shown.topLeft()));
  } else {
    // A printer gets the source pixels, turned by the transform alone.
    QTransform flip;
    flip.translate(flipX ? device.left() + device.right() + 1 : 0, flipY ? device.top() + device.bottom() + 1 : 0);
    flip.scale(flipX ? -1 : 1, flipY ? -1 : 1);
    painter->setWorldTransform(flip);
    painter->drawImage(QRectF(device), AImage, QRectF(ASource));
  }
  painter->restore();
}

void DrawPicture(TProject& P, TCanvas* C, bool ACache) {
  const TVisiblePicture vis = VisibleMapPicture(P);
  if (vis.Empty()) return;
  const int l = vis.PageLeft, b = vis.PageBottom, r = vis.PageRight, t = vis.PageTop;
  if (P.MapBMP.isNull()) {
    // A metafile picture has no pixels of its own here: a framed placeholder
    // with its diagonals marks where it lies.
    C->SetPenStyle(TPenStyle::psSolid);
    C->SetPenColor(clGray);
    C->SetPenWidth(3);
    C->SetBrushStyle(TBrushStyle::bsSolid);
    C->SetBrushColor(static_cast<TColor>(0xF0F0F0));
    C->Rectangle(l, b, r, t);
    C->MoveTo(l, b);
    C->LineTo(r, t);
    C->MoveTo(l, t);
    C->LineTo(r, b);
    return;
  }
  DrawPageImage(P, C, l, b, r, t, P.MapBMP, vis.Source, false, ACache);
}

void DrawContours(TProject& P, TCanvas* C, bool ACache) {
  const TSitePlanContourDrawing& cd = ContourDrawing();
  const TVomkColorShadedContourMap& m = *P.ContourMap;
  if (cd.DrawCells) cd.DrawCells(C, m);
  if (m.ShowColors && !m.Overlay().isNull()) {
    const QRect& r = m.MapRect();
    DrawPageImage(P, C, r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), m.Overlay(),
                  m.Overlay().rect(), true, ACache);
  }
  if (cd.DrawLines) cd.DrawLines(C, m);
}

void DrawAxes(TProject& P, TCanvas* C, const TSitePlanFrame& F) {
  const double f = MapLengthFactor(P);
  const QString mask = QStringLiteral("####0.##");
  P.MapFont.SetCanvasFont(C);
  C->SetPenStyle(TPenStyle::psSolid);
  C->SetPenColor(clBlack);
  C->SetPenWidth(3);
  C->SetBrushStyle(TBrushStyle::bsClear);
  C->MoveTo(0, 0);
  C->LineTo(F.Width, 0);
  for (int x = 0; x < F.Width; x += 250) {
    C->MoveTo(x, 0);
    C->LineTo(x, -10);
    const QString s = FormatFloat(mask, F.PageToWorldX(x) * f);
    C->TextOut(x - C->TextWidth(s) / 2, -10, s);
  }
  if (P.ActiveTest)
    C->TextOut(F.Width + 30, -10,
               QStringLiteral("[") + ConvTypeToDescription(P.ActiveTest->Unit_LMap) + QStringLiteral("]"));
  C->MoveTo(F.Width, 0);
  C->LineTo(F.Width, F.Height);
  for (int y = 0; y < F.Height; y += 250) {
    C->MoveTo(F.Width, y);
    C->LineTo(F.Width + 10, y);
    const QString s = FormatFloat(mask, F.PageToWorldY(y) * f);
    C->TextOut(F.Width + 20, y + C->TextHeight(s) / 2, s);
  }
}

void DrawBoreholes(TProject& P, TCanvas* C, const TSitePlanFrame& F) {
  const int s = P.MapSymbolSize;
  for (int t = 0; t < P.Count(); ++t) {
    TTest* test = P.Test(t);
    if (!test || !test->ShowInMap) continue;
    for (int w = 0; w < P.Wells->Count(); ++w) {
      TWell* well = P.Wells->Item(w);
      if (!well || !test->WellIsUsed(well)) continue;
      TPoint b;
      if (!F.SymbolPoint(well->X, well->Y, b)) continue;
      C->SetBrushStyle(TBrushStyle::bsSolid);
      C->SetBrushColor(P.MapSymbolColor);
      C->SetPenStyle(TPenStyle::psSolid);
      C->SetPenColor(clBlack);
      C->SetPenWidth(3);
      C->Ellipse(b.X - s, b.Y - s, b.X + s, b.Y + s);
      C->MoveTo(b.X - s - 10, b.Y);
      C->LineTo(b.X + s + 10, b.Y);
      C->MoveTo(b.X, b.Y - s - 10);
      C->LineTo(b.X, b.Y + s + 10);
      C->SetBrushColor(clWhite);
      C->SetBrushStyle(P.MapDeleteBackground ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
      P.MapFont.SetCanvasFont(C);
      C->TextOut(b.X + s + 5, b.Y + s + 5, well->Name);
    }
  }
}

// ---------------------------------------------------------------- shapefiles

// The shapefile's name without its ".shp" (the library adds the extensions).
QString ShapeBaseName(const QString& AFilename) {
  return AFilename.endsWith(QStringLiteral(".shp"), Qt::CaseInsensitive) ? AFilename.chopped(4) : AFilename;
}

// A text of at most MaxBytes bytes of UTF-8, cut between characters.
QByteArray Utf8Field(const QString& s, int MaxBytes) {
  QByteArray out;
  for (int i = 0; i < s.size();) {
    const int n = s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    const QByteArray ch = s.mid(i, n).toUtf8();
    if (out.size() + ch.size() > MaxBytes) break;
    out += ch;
    i += n;
  }
  return out;
}

// The members of a shapefile set as this program writes it.
const std::array<const char*, 4> kShapeExtensions = {".shp", ".shx", ".dbf", ".cpg"};
// Files a GIS derives from a set (spatial indexes); they describe the old
// geometry and go with it.
const std::array<const char*, 6> kShapeIndexExtensions = {".qix", ".sbn", ".sbx", ".QIX", ".SBN", ".SBX"};

// The library's file access, with every write, seek, flush and close checked: it
// does not tell why a write failed (and a failed close not at all), so the
// first error number is kept here for the message. The data reach the device
// before the files are closed, as in every other save. One shapefile is
// written at a time on a thread.
thread_local int gShapeErrno = 0;
thread_local SAHooks gSystemHooks;

void KeepShapeError(int AErrno) {
  if (gShapeErrno == 0) gShapeErrno = AErrno != 0 ? AErrno : EIO;
}

SAOffset CheckedShapeWrite(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
  const SAOffset n = gSystemHooks.FWrite(p, size, nmemb, file);
  if (n != nmemb) KeepShapeError(errno);
  return n;
}

// A seek writes out what the stream holds before it moves.
SAOffset CheckedShapeSeek(SAFile file, SAOffset offset, int whence) {
  const SAOffset r = gSystemHooks.FSeek(file, offset, whence);
  if (r != 0) KeepShapeError(errno);
  return r;
}

int CheckedShapeFlush(SAFile file) {
  const int r = gSystemHooks.FFlush(file);
  if (r != 0) KeepShapeError(errno);
  return r;
}

int CheckedShapeClose(SAFile file) {
  // The default hooks hand the C library's streams through.
  FILE* f = reinterpret_cast<FILE*>(file);
  if (std::fflush(f) != 0)
    KeepShapeError(errno);
  else if (::fsync(::fileno(f)) != 0 && errno != EINVAL && errno != ENOTSUP)
    KeepShapeError(errno);
  const int r = std::fclose(f);
  if (r != 0) KeepShapeError(errno);
  return r;
}

// The library's own complaints ("Failure writing DBF record") say less than
// the error number kept; they are not printed.
void QuietShapeError(const char*) {}

// The library opens the files of a set by the names it derives from the set's
// name. While a set is written, these names lead to the temporary files of its
// members; no other file is opened or removed.
thread_local std::map<std::string, std::string> gShapeNames;

SAFile MappedShapeOpen(const char* AName, const char* AAccess) {
  const auto it = gShapeNames.find(AName);
  if (it == gShapeNames.end()) {
    errno = ENOENT;
    return nullptr;
  }
  return gSystemHooks.FOpen(it->second.c_str(), AAccess);
}

int MappedShapeRemove(const char*) { return 0; }

SAHooks CheckedShapeHooks() {
  SASetupDefaultHooks(&gSystemHooks);
  SAHooks hooks = gSystemHooks;
  hooks.FWrite = CheckedShapeWrite;
  hooks.FSeek = CheckedShapeSeek;
  hooks.FFlush = CheckedShapeFlush;
  hooks.FClose = CheckedShapeClose;
  hooks.FOpen = MappedShapeOpen;
  hooks.Remove = MappedShapeRemove;
  hooks.Error = QuietShapeError;
  return hooks;
}

// Gives the finished members of a new set the names of the earlier set as
// one step, as far as the file system allows: the earlier members keep second
// names until every new member has its place, and when one cannot take it
// the members placed so far are given back. A member rewritten in place
// (another user's file) keeps its earlier content instead of a second name,
// which would keep nothing and, in a sticky folder, could be removed by
// nobody but the file's owner. A failure is told to the user, and so is
// where an earlier member is kept that could not get its name back.
bool ReplaceShapeSet(std::vector<std::unique_ptr<TSafeFile>>& AMembers, const QString& ABase) {
  std::vector<TSideName> earlier(AMembers.size());
  std::vector<QByteArray> earlierContent(AMembers.size());
  std::vector<bool> existed(AMembers.size()), inPlace(AMembers.size());
  size_t placed = 0;
  try {
    for (auto& m : AMembers) m->Finish();
    for (size_t i = 0; i < AMembers.size(); ++i) {
      const QString target = AMembers[i]->Target();
      existed[i] = QFileInfo::exists(target);
      if (!existed[i]) continue;
      // A link or a pipe under a member's name is no member to keep: it is
      // replaced as a name.
      if (AMembers[i]->RewritesInPlace()) {
        const int read = ReadFileAtName(target, earlierContent[i]);
        inPlace[i] = read > 0;
        if (inPlace[i]) continue;
        if (read == 0) errno = ENOENT;  // no file of this name to keep
      } else if (earlier[i].Make(target, target, true)) {
        continue;
      } else if (errno == ENOENT) {
        existed[i] = false;
        continue;
      }
      const int why = errno;
      throw ESafeWriteError(AMembers[i]->FileName(), why, SystemErrorText(why));
    }
    for (; placed < AMembers.size(); ++placed) AMembers[placed]->Place();
  } catch (const ESafeWriteError& e) {
    QString reason = e.Reason();
    for (size_t i = 0; i < placed; ++i) {
      const QString target = AMembers[i]->Target();
      if (inPlace[i]) {
        if (!WriteBack(target, earlierContent[i])) reason = WithOldContentLost(reason, target);
      } else if (earlier[i].Held()) {
        if (!earlier[i].RestoreTo(target)) reason = WithOldContentKept(reason, target, earlier[i].Name());
      } else if (!existed[i]) {
        QFile::remove(target);
      }
    }
    for (size_t i = placed; i < AMembers.size(); ++i)
      if (earlier[i].Held() && earlier[i].Moved() && !earlier[i].RestoreTo(AMembers[i]->Target()))
        reason = WithOldContentKept(reason, AMembers[i]->Target(), earlier[i].Name());
    ReportWriteFailure(e.FileName(), reason);
    return false;
  }
  // Indexes of the earlier geometry, beside the chosen name and beside the
  // file a linked set leads to.
  QStringList bases{ABase};
  const QString shp = AMembers.front()->Target();
  if (shp.endsWith(QLatin1String(".shp"))) bases << shp.chopped(4);
  for (const QString& base : bases)
    for (const char* ext : kShapeIndexExtensions) {
      const QFileInfo index(base + QLatin1String(ext));
      if (index.isSymLink() || index.isFile()) QFile::remove(index.filePath());
    }
  return true;
}

// Writes a shapefile set of the given type safely: every member goes to a
// temporary file beside it (with the rights of the file it replaces), AFill
// adds fields and records and gives the number of records, or −1 when it
// failed. The files are read back; only when they hold every record do they
// take the set's names.
bool WriteShapefile(const QString& AFilename, int AShapeType,
                    const std::function<int(SHPHandle, DBFHandle)>& AFill) {
  const QString base = ShapeBaseName(AFilename);
  std::vector<std::unique_ptr<TSafeFile>> members;
  try {
    // Only the .shp is the user's name, followed to its file; the other
    // members are the program's names beside that file, never followed, and
    // whatever stands there is replaced as a name.
    QString memberBase;
    for (const char* ext : kShapeExtensions) {
      members.push_back(std::make_unique<TSafeFile>(memberBase.isEmpty() ? base + QLatin1String(ext)
                                                                         : memberBase + QLatin1String(ext)));
      if (!memberBase.isEmpty()) members.back()->ReplaceAsName();
      if (!members.back()->open(QIODevice::WriteOnly)) members.back()->ThrowError();
      if (memberBase.isEmpty()) memberBase = ShapeBaseName(members.back()->Target());
    }
  } catch (const ESafeWriteError& e) {
    ReportWriteFailure(e.FileName(), e.Reason());
    return false;
  }
  struct TNames {
    ~TNames() { gShapeNames.clear(); }
  } names;
  gShapeNames.clear();
  for (size_t i = 0; i < members.size(); ++i)
    gShapeNames[QFile::encodeName(base + QLatin1String(kShapeExtensions[i])).toStdString()] =
        QFile::encodeName(members[i]->TemporaryName()).toStdString();
  // The library cuts a name at its last dot; given with its extension, a
  // name with dots of its own stays whole.
  const QByteArray shpName = QFile::encodeName(base + QStringLiteral(".shp"));
  const QByteArray dbfName = QFile::encodeName(base + QStringLiteral(".dbf"));
  int records = -1;
  gShapeErrno = 0;
  SAHooks hooks = CheckedShapeHooks();
  {
    SHPHandle shp = SHPCreateLL(shpName.constData(), AShapeType, &hooks);
    DBFHandle dbf = DBFCreateLL(dbfName.constData(), "UTF-8", &hooks);
    if (shp && dbf) records = AFill(shp, dbf);
    if (shp) SHPClose(shp);
    if (dbf) DBFClose(dbf);
  }
  QString reason;
  if (gShapeErrno != 0) reason = SystemErrorText(gShapeErrno);
  bool ok = records >= 0 && gShapeErrno == 0;
  if (ok) {
    // What the library could not write it does not always say; the files read
    // back tell.
    SHPHandle shp = SHPOpenLL(shpName.constData(), "rb", &hooks);
    DBFHandle dbf = DBFOpenLL(dbfName.constData(), "rb", &hooks);
    int n = -1, type = -1;
    if (shp) SHPGetInfo(shp, &n, &type, nullptr, nullptr);
    ok = shp && dbf && n == records && type == AShapeType && DBFGetRecordCount(dbf) == records;
    if (shp) SHPClose(shp);
    if (dbf) DBFClose(dbf);
  }
  if (!ok) {
    if (reason.isEmpty())
      reason = InterfaceText("Die Shapefile-Bibliothek hat nicht alle Datensätze geschrieben",
                             "The shapefile library did not write every record");
    ReportWriteFailure(AFilename, reason);
    return false;  // the members' temporary files go with them
  }
  return ReplaceShapeSet(members, base);
}

}  // namespace

// ---------------------------------------------------------------- frame

TSitePlanFrame::TSitePlanFrame(const TProject& P)
    : TSitePlanFrame(P.MapXOrigin, P.MapYOrigin, P.MapWidth, P.MapHeight, P.MapScale) {}

TSitePlanFrame::TSitePlanFrame(double AXOrigin, double AYOrigin, int AWidth, int AHeight, int AScale)
    : XOrigin(AXOrigin), YOrigin(AYOrigin), Width(AWidth), Height(AHeight), Scale(AScale) {}

double TSitePlanFrame::WorldToPageXF(double x) const {
  if (!Valid()) return std::numeric_limits<double>::quiet_NaN();
  return Width / (XMax() - XOrigin) * (x - XOrigin);
}

double TSitePlanFrame::WorldToPageYF(double y) const {
  if (!Valid()) return std::numeric_limits<double>::quiet_NaN();
  return Height / (YMax() - YOrigin) * (y - YOrigin);
}

int TSitePlanFrame::WorldToPageX(double x) const { return RoundCoord(WorldToPageXF(x)); }
int TSitePlanFrame::WorldToPageY(double y) const { return RoundCoord(WorldToPageYF(y)); }

double TSitePlanFrame::PageToWorldX(double px) const {
  if (Width <= 0) return px * (Scale / 10000.0) + XOrigin;
  return ExtentX() * (px / Width) + XOrigin;
}

double TSitePlanFrame::PageToWorldY(double py) const {
  if (Height <= 0) return py * (Scale / 10000.0) + YOrigin;
  return ExtentY() * (py / Height) + YOrigin;
}

bool TSitePlanFrame::SymbolPoint(double x, double y, TPoint& P) const {
  int bx = 0, by = 0;
  if (!ToIntExact(std::trunc(WorldToPageXF(x)), bx) || !ToIntExact(std::trunc(WorldToPageYF(y)), by)) return false;
  if (bx < 0 || bx > Width || by < 0 || by > Height) return false;
  P = {bx, by};
  return true;
}

int WorldToPictureCol(double x, int BitmapWidth, double ImgXMin, double ImgXMax) {
  int v = 0;
  if (!ToIntExact(std::nearbyint(BitmapWidth / (ImgXMax - ImgXMin) * (x - ImgXMin)), v)) return 0;
  return v;
}

int WorldToPictureRow(double y, int BitmapHeight, double ImgYMin, double ImgYMax) {
  int v = 0;
  if (!ToIntExact(std::nearbyint(BitmapHeight / (ImgYMax - ImgYMin) * (y - ImgYMin)), v)) return 0;
  const qint64 row = qint64(BitmapHeight) - v;
  return row < 0 || row > std::numeric_limits<int>::max() ? 0 : static_cast<int>(row);
}

double NextMapScale(double s) {
  if (!std::isfinite(s) || s <= 0) return 0;
  const double p = std::pow(10.0, std::floor(std::log10(s)));
  const double m = s / p;
  for (double step : {1.0, 2.0, 2.5, 5.0, 7.5, 10.0})
    if (m <= step * (1 + 1e-12)) return step * p;
  return 10 * p;
}

TVisiblePicture VisibleMapPicture(const TProject& P) {
  TVisiblePicture v;
  if (!P.MapImage) return v;
  const TSitePlanFrame F(P);
  if (!F.Valid()) return v;
  const double x0 = std::max(P.MapXOrigin, P.MapImgXMin), y0 = std::max(P.MapYOrigin, P.MapImgYMin);
  const double x1 = std::min(F.XMax(), P.MapImgXMax), y1 = std::min(F.YMax(), P.MapImgYMax);
  if (!(x1 > x0) || !(y1 > y0)) return v;
  v.PageLeft = F.WorldToPageX(x0);
  v.PageBottom = F.WorldToPageY(y0);
  v.PageRight = F.WorldToPageX(x1);
  v.PageTop = F.WorldToPageY(y1);
  if (P.MapBMP.isNull()) {
    // A metafile: only its place on the page counts.
    v.Source = QRect(0, 0, 1, 1);
    return v;
  }
  const int w = P.MapBMP.width(), h = P.MapBMP.height();
  const int left = WorldToPictureCol(x0, w, P.MapImgXMin, P.MapImgXMax);
  const int right = WorldToPictureCol(x1, w, P.MapImgXMin, P.MapImgXMax);
  const int bottom = WorldToPictureRow(y0, h, P.MapImgYMin, P.MapImgYMax);
  const int top = WorldToPictureRow(y1, h, P.MapImgYMin, P.MapImgYMax);
  v.Source = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(0, 0, w, h));
  return v;
}

void SetSitePlanContourDrawing(const TSitePlanContourDrawing& ADrawing) { ContourDrawing() = ADrawing; }

double MapLengthFactor(const TProject& P) { return UnitFactor(P, &TTest::Unit_LMap); }
double LengthFactor(const TProject& P) { return UnitFactor(P, &TTest::Unit_L); }

void DrawSitePlan(TProject& P, TCanvas* C, bool ACacheImages) {
  if (!C) return;
  const TSitePlanFrame F(P);
  if (!F.Valid()) return;
  const bool shaded = P.ContourMap && P.ContourMap->ShowColors;
  if (P.MapImage && P.MapShowImage && !shaded) DrawPicture(P, C, ACacheImages);
  if (P.ContourMap) DrawContours(P, C, ACacheImages);
  const TSitePlanContourDrawing& cd = ContourDrawing();
  // The legend reads the values as the grid was filled, whatever has changed
  // since; a grid left without values has none.
  if (P.ContourMap && P.ActiveTest && cd.DrawLegend && P.ContourMap->ValueKind != TContourValues::cvNone)
    cd.DrawLegend(C, *P.ContourMap, ContourValueCaption(*P.ContourMap), P.ContourMap->LabelFactor());
  if (P.ContourMap && P.ContourMap->AxisLabels) DrawAxes(P, C, F);
  DrawBoreholes(P, C, F);
}

QImage RenderSitePlan(TProject& P) {
  const TSitePlanFrame F(P);
  // Beyond 2 m of paper a side the plan is no picture to keep.
  if (!F.Valid() || F.Width > MaxSitePlanSide || F.Height > MaxSitePlanSide) return {};
  QImage img(F.Width, F.Height, QImage::Format_RGB32);
  if (img.isNull()) return {};
  // An A3 plan is 50 MB of pixels: taken on huge pages before the first write.
  AdviseBulkFill(img.bits(), static_cast<size_t>(img.sizeInBytes()));
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.translate(0, F.Height);
  painter.scale(1, -1);
  TQPainterCanvas canvas(&painter);
  // Drawn once: a scaled copy to keep would only cost time and memory.
  DrawSitePlan(P, &canvas, false);
  return img;
}

namespace {

// The plan drawn by the project into a picture of its own, written under a
// temporary name and renamed when complete. AQuality as QImage::save takes it.
bool SaveSitePlanPicture(TProject& P, const QString& AFilename, const char* AFormat, int AQuality) {
  QImage img;
  if (!P.DrawMapToBitmap(&img) || img.isNull()) {
    ReportWriteFailure(AFilename, InterfaceText("Der Lageplan hat keine darstellbare Größe.",
                                                "The site plan has no size that can be drawn."));
    return false;
  }
  TSafeFile file(AFilename);
  try {
    if (!file.open(QIODevice::WriteOnly)) file.ThrowError();
    if (!img.save(&file, AFormat, AQuality) && !file.Failed()) {
      file.Cancel();
      ReportWriteFailure(AFilename, InterfaceText("Das Bild konnte nicht kodiert werden.",
                                                  "The picture could not be encoded."));
      return false;
    }
    file.Commit();  // also reports a write the encoder did not check
  } catch (const ESafeWriteError& e) {
    ReportWriteFailure(AFilename, e.Reason());
    return false;
  }
  return true;
}

}  // namespace

bool SaveSitePlanPNG(TProject& P, const QString& AFilename) {
  // zlib's fast level: a plan of mostly flat colours packs almost as well,
  // and an A3 plan is written in a fraction of the time.
  constexpr int PngQuality = 80;
  return SaveSitePlanPicture(P, AFilename, "PNG", PngQuality);
}

bool SaveSitePlanBMP(TProject& P, const QString& AFilename) { return SaveSitePlanPicture(P, AFilename, "BMP", -1); }

namespace {

constexpr int CoordFieldWidth = 12, CoordFieldDecimals = 3;

// Whether a value, written with ADecimals decimals, fits a numeric field of
// AWidth characters; the library would cut a longer one without a word.
bool FitsNumericField(double v, int AWidth, int ADecimals) {
  return QString::number(v, 'f', ADecimals).size() <= AWidth;
}

// The first coordinate of a placed well that its field cannot hold, told to
// the user with the borehole and the value; true when every one fits.
bool CoordinatesFitTheirFields(TProject& P, const QString& AFilename, double AFactor) {
  for (int i = 0; i < P.Wells->Count(); ++i) {
    const TWell* w = P.Wells->Item(i);
    const double x = w->X * AFactor, y = w->Y * AFactor;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    for (const auto& [field, v] : {std::pair{"XCOORD", x}, std::pair{"YCOORD", y}}) {
      if (FitsNumericField(v, CoordFieldWidth, CoordFieldDecimals)) continue;
      const QString text =
          InterfaceText("Die Sonde „%1“ kann nicht als Shape-Datei „%2“ exportiert werden: ihre Koordinate "
                        "%3 = %4 passt nicht in das Feld (höchstens %5 Zeichen mit %6 Nachkommastellen). "
                        "Es wurde keine Datei geschrieben.",
                        "The borehole \"%1\" cannot be exported to the shapefile \"%2\": its coordinate %3 = %4 "
                        "does not fit the field (at most %5 characters with %6 decimals). No file was written.")
              .arg(w->Name, QDir::toNativeSeparators(AFilename), QLatin1String(field), FloatToStrG(v))
              .arg(CoordFieldWidth)
              .arg(CoordFieldDecimals);
      Prompts().MessageDlg(text, mtError, mbOK);
      return false;
    }
  }
  return true;
}

}  // namespace

bool ExportWellsShapefile(TProject& P, const QString& AFilename) {
  const double f = MapLengthFactor(P);
  if (!CoordinatesFitTheirFields(P, AFilename, f)) return false;
  return WriteShapefile(AFilename, SHPT_POINT, [&](SHPHandle shp, DBFHandle dbf) -> int {
    if (DBFAddField(dbf, "ID", FTInteger, 11, 0) < 0 || DBFAddField(dbf, "NAME", FTString, 50, 0) < 0 ||
        DBFAddField(dbf, "XCOORD", FTDouble, CoordFieldWidth, CoordFieldDecimals) < 0 ||
        DBFAddField(dbf, "YCOORD", FTDouble, CoordFieldWidth, CoordFieldDecimals) < 0)
      return -1;
    const int n = P.Wells->Count();
    for (int i = 0; i < n; ++i) {
      const TWell* w = P.Wells->Item(i);
      double x = w->X * f, y = w->Y * f, z = w->Altitude * f;
      // A well without a place is a null shape with empty coordinates, so
      // that record i still belongs to shape i and the file's bounds hold.
      const bool placed = std::isfinite(x) && std::isfinite(y);
      if (!std::isfinite(z)) z = 0;
      SHPObject* obj = placed ? SHPCreateObject(SHPT_POINT, -1, 0, nullptr, nullptr, 1, &x, &y, &z, nullptr)
                              : SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                                nullptr);
      if (!obj) return -1;
      const int index = SHPWriteObject(shp, -1, obj);
      SHPDestroyObject(obj);
      if (index != i) return -1;
      DBFWriteIntegerAttribute(dbf, i, 0, i + 1);
      DBFWriteStringAttribute(dbf, i, 1, Utf8Field(w->Name, 50).constData());
      if (placed) {
        DBFWriteDoubleAttribute(dbf, i, 2, x);
        DBFWriteDoubleAttribute(dbf, i, 3, y);
      } else {
        DBFWriteNULLAttribute(dbf, i, 2);
        DBFWriteNULLAttribute(dbf, i, 3);
      }
    }
    return n;
  });
}

bool ExportContourShapefile(TProject& P, const QString& AFilename) {
  const double f = MapLengthFactor(P), fl = P.ContourMap ? P.ContourMap->LabelFactor() : 1.0;
  // An empty layer would look like an export that went wrong: the user is
  // told that the map has no lines, and no file is written.
  const bool anyLine = P.ContourMap && std::any_of(P.ContourMap->TheLines().begin(), P.ContourMap->TheLines().end(),
                                                   [](const auto& l) { return !l->Points().empty(); });
  if (!anyLine) {
    Prompts().MessageDlg(InterfaceText("Der Lageplan hat keine Höhenlinien. Es wurde keine Datei „%1“ geschrieben.",
                                       "The site plan has no contour lines. No file \"%1\" was written.")
                             .arg(QDir::toNativeSeparators(AFilename)),
                         mtInformation, mbOK);
    return false;
  }
  const TSitePlanFrame F(P);
  return WriteShapefile(AFilename, SHPT_ARC, [&](SHPHandle shp, DBFHandle dbf) -> int {
    if (DBFAddField(dbf, "ID", FTInteger, 11, 0) < 0 || DBFAddField(dbf, "DRAWDOWN", FTDouble, 11, 3) < 0) return -1;
    int written = 0;
    if (!P.ContourMap) return 0;
    std::vector<double> xs, ys, zs;
    for (const auto& line : P.ContourMap->TheLines()) {
      const auto& pts = line->Points();
      if (pts.empty()) continue;
      const double level = line->ZLevel * fl;
      xs.clear();
      ys.clear();
      for (const TContourPoint& p : pts) {
        xs.push_back(F.PageToWorldX(p.X) * f);
        ys.push_back(F.PageToWorldY(p.Y) * f);
      }
      zs.assign(pts.size(), level);
      SHPObject* obj = SHPCreateObject(SHPT_ARC, -1, 0, nullptr, nullptr, static_cast<int>(pts.size()), xs.data(),
                                       ys.data(), zs.data(), zs.data());
      if (!obj) return -1;
      const int index = SHPWriteObject(shp, -1, obj);
      SHPDestroyObject(obj);
      if (index != written) return -1;
      DBFWriteIntegerAttribute(dbf, written, 0, written + 1);
      DBFWriteDoubleAttribute(dbf, written, 1, level);
      ++written;
    }
    return written;
  });
}

// ---------------------------------------------------------------- scale and contours

void AutoscaleSitePlan(TProject& P) {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  int n = 0;
  for (int w = 0; w < P.Wells->Count(); ++w) {
    TWell* well = P.Wells->Item(w);
    if (!std::isfinite(well->X) || !std::isfinite(well->Y)) continue;
    bool shown = false;
    for (int t = 0; t < P.Count() && !shown; ++t) shown = P.Test(t)->ShowInMap && P.Test(t)->WellIsUsed(well);
    if (!shown) continue;
    if (n == 0) {
      minX = maxX = well->X;
      minY = maxY = well->Y;
    } else {
      minX = std::min(minX, well->X);
      maxX = std::max(maxX, well->X);
      minY = std::min(minY, well->Y);
      maxY = std::max(maxY, well->Y);
    }
    ++n;
  }
  if (n == 0) return;
  double s = 0;
  if (n > 1) {
    const int w = P.MapWidth - 200 > 0 ? P.MapWidth - 200 : P.MapWidth;
    const int h = P.MapHeight - 100 > 0 ? P.MapHeight - 100 : P.MapHeight;
    if (w > 0 && h > 0) {
      const double sx = (maxX - minX) * 10000 / w, sy = (maxY - minY) * 10000 / h;
      s = sy > sx ? sy : sx;
    }
  }
  // Wells at one place (or a plan without size) have no scale of their own:
  // they are centred as a single well would be. Wells a few millimetres apart
  // get the scale 1 : 1, never 1 : 0.
  const double scale = std::max(1.0, std::nearbyint(NextMapScale(s)));
  if (!(s > 0) || !std::isfinite(s)) {
    const TSitePlanFrame F(P);
    P.MapXOrigin = minX - F.ExtentX() / 2;
    P.MapYOrigin = minY - F.ExtentY() / 2;
    return;
  }
  P.MapScale = scale > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(scale);
  P.MapXOrigin = minX - P.MapScale * 50.0 / 10000;
  P.MapYOrigin = minY - P.MapScale * 50.0 / 10000;
}

namespace {

// The wells the plan draws: used by a shown test, with both coordinates.
std::vector<TWell*> ShownWells(const TProject& P) {
  std::vector<TWell*> wells;
  for (int w = 0; w < P.Wells->Count(); ++w) {
    TWell* well = P.Wells->Item(w);
    if (!well || !std::isfinite(well->X) || !std::isfinite(well->Y)) continue;
    for (int t = 0; t < P.Count(); ++t) {
      TTest* test = P.Test(t);
      if (test && test->ShowInMap && test->WellIsUsed(well)) {
        wells.push_back(well);
        break;
      }
    }
  }
  return wells;
}

// How far the drawing of a borehole reaches from its page point (0.1 mm, y
// up): the symbol with its cross hairs and pen, and its name, whose top left
// corner is drawn at (s + 5, s + 5) and which reads downwards from there.
struct TBoreholeReach {
  int Left = 0, Right = 0, Down = 0, Up = 0;
};

TBoreholeReach BoreholeReach(const TProject& P, const QString& AName) {
  const int s = std::max(0, P.MapSymbolSize);
  const int cross = s + 10 + 2;  // the cross hairs and half the symbol's pen
  TBoreholeReach r{cross, cross, cross, cross};
  if (!AName.isEmpty()) {
    const QFontMetricsF fm(TQPainterCanvas::MakeFont(P.MapFont.ToCanvasFont()));
    r.Right = std::max(r.Right, s + 5 + RoundCoord(fm.horizontalAdvance(AName)));
    r.Down = std::max(r.Down, RoundCoord(fm.ascent() + fm.descent()) - s - 5);
  }
  return r;
}

}  // namespace

bool SitePlanShowsEveryBoreholeWhole(const TProject& P) {
  const std::vector<TWell*> wells = ShownWells(P);
  if (wells.empty()) return true;
  const TSitePlanFrame F(P);
  if (!F.Valid()) return false;
  for (TWell* well : wells) {
    TPoint b;
    if (!F.SymbolPoint(well->X, well->Y, b)) return false;
    const TBoreholeReach r = BoreholeReach(P, well->Name);
    if (b.X < r.Left || b.X > F.Width - r.Right || b.Y < r.Down || b.Y > F.Height - r.Up) return false;
  }
  return true;
}

bool FitSitePlanToBoreholes(TProject& P) {
  if (SitePlanShowsEveryBoreholeWhole(P)) return false;
  P.AutoscaleMap();
  if (SitePlanShowsEveryBoreholeWhole(P)) return true;
  // Names or symbols larger than the margins of that scale: the room they
  // need is kept free around the boreholes, and the scale fits them into the
  // rest of the plan.
  const std::vector<TWell*> wells = ShownWells(P);
  const TSitePlanFrame F(P);
  if (wells.empty() || !F.Valid()) return true;
  TBoreholeReach room;
  double minX = wells.front()->X, maxX = minX, minY = wells.front()->Y, maxY = minY;
  for (TWell* well : wells) {
    const TBoreholeReach r = BoreholeReach(P, well->Name);
    // One unit more: symbol points are truncated, not rounded.
    room.Left = std::max(room.Left, r.Left + 1);
    room.Right = std::max(room.Right, r.Right + 1);
    room.Down = std::max(room.Down, r.Down + 1);
    room.Up = std::max(room.Up, r.Up + 1);
    minX = std::min(minX, well->X);
    maxX = std::max(maxX, well->X);
    minY = std::min(minY, well->Y);
    maxY = std::max(maxY, well->Y);
  }
  const int w = F.Width - room.Left - room.Right, h = F.Height - room.Down - room.Up;
  // A plan too small for one borehole whole keeps the scale it got.
  if (w <= 0 || h <= 0) return true;
  const double s = std::max((maxX - minX) * 10000 / w, (maxY - minY) * 10000 / h);
  if (s > 0 && std::isfinite(s)) {
    // Up, never down: the scale must hold the boreholes' spread.
    const double scale = std::max(1.0, std::ceil(NextMapScale(s)));
    P.MapScale = scale > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(scale);
  }
  // The boreholes in the middle of the room left for them.
  const double f = P.MapScale / 10000.0;
  P.MapXOrigin = (minX + maxX) / 2 - (room.Left + w / 2.0) * f;
  P.MapYOrigin = (minY + maxY) / 2 - (room.Down + h / 2.0) * f;
  return true;
}

void PrepareSitePlanContours(TProject& P) {
  EnterEngine();
  TVomkColorShadedContourMap* map = P.ContourMap.get();
  if (!map || !(map->ShowContours || map->ShowColors) || !P.ContourDWQ || !P.ContourAnalysis) return;
  const int nx = static_cast<int>(map->X.size()), ny = static_cast<int>(map->Y.size());
  // One column or row spans nothing: its step would not be finite.
  if (nx < 2 || ny < 2) return;
  const TSitePlanFrame F(P);
  if (!F.Valid()) return;
  const double stepX = F.ExtentX() / (nx - 1), stepY = F.ExtentY() / (ny - 1);
  if (!(stepX > 0) || !(stepY > 0) || !std::isfinite(stepX) || !std::isfinite(stepY)) return;
  for (int i = 0; i < nx; ++i) map->X[i] = F.WorldToPageX(P.MapXOrigin + i * stepX);
  for (int j = 0; j < ny; ++j) map->Y[j] = F.WorldToPageY(P.MapYOrigin + j * stepY);
  // The grid takes the fitted λ of the chosen analyses where there are any.
  // Otherwise a grid of its own keeps its values (lengths in metres), and a
  // field of λ whose tests are no longer chosen is gone. What the values are,
  // and the factor they are shown with, are decided here with the values.
  const std::vector<TPlacedValue> values = ChosenAnalysisValues(P);
  double factor = 1.0;
  if (!values.empty()) {
    FillGridFromValues(*map, values, P.MapXOrigin, stepX, P.MapYOrigin, stepY);
    map->ValueKind = TContourValues::cvConductivity;
    map->ValueUnit = ctMeter;
  } else if (map->ValueKind != TContourValues::cvLengths) {
    map->Data = TMtx();
    map->ValueKind = TContourValues::cvNone;
  } else {
    map->ValueUnit = P.ActiveTest ? P.ActiveTest->Unit_L : ctMeter;
    factor = LengthFactor(P);
  }

  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int r = 0; r < map->Data.Rows(); ++r)
    for (int c = 0; c < map->Data.Cols(); ++c) {
      const double v = map->Data(r, c);
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (map->ZAutoMin && std::isfinite(lo)) map->ZMin = lo;
  if (map->ZAutoMax && std::isfinite(hi)) map->ZMax = hi;
  // Levels only for a finite range and a positive distance, and never more
  // than a plan can show.
  constexpr int MaxLevels = 1000;
  const double zmin = map->ZMin, zmax = map->ZMax;
  double dist = 0;
  int count = 0;
  // A field flat up to rounding (one value spread over the plan) has no
  // levels: lines a few ulps apart would trace the rounding noise.
  const bool flat = IsFlatRange(zmin, zmax);
  if (std::isfinite(zmin) && std::isfinite(zmax) && zmax >= zmin && !flat) {
    if (map->ZAutoDist) {
      dist = (zmax - zmin) / 10;
      count = 10;
    } else if (map->ZDist > 0 && std::isfinite(map->ZDist)) {
      dist = map->ZDist;
      const double c = std::floor((zmax - zmin) / dist) + 1;
      count = c > MaxLevels ? MaxLevels : static_cast<int>(c);
    }
  }
  map->Z.resize(count);
  for (int i = 0; i < count; ++i) map->Z[i] = zmin + i * dist;

  QImage picture;
  QRect dest(0, 0, 2, 2);
  if (P.MapImage && P.MapShowImage && !P.MapBMP.isNull()) {
    const TVisiblePicture vis = VisibleMapPicture(P);
    if (!vis.Empty()) {
      // One copy of the pixels, turned in place.
      picture = vis.Source == P.MapBMP.rect() ? P.MapBMP.mirrored(false, true)
                                              : P.MapBMP.copy(vis.Source).mirrored(false, true);
      dest = QRect(vis.PageLeft, vis.PageBottom, vis.PageRight - vis.PageLeft, vis.PageTop - vis.PageBottom);
    }
  }
  map->PrepareMap(picture.isNull() ? nullptr : &picture, dest);
  for (const auto& line : map->TheLines()) {
    line->Font = map->LineLabelFont;
    line->LabelMask = map->LineLabelFormat;
    line->LabelDistance = map->LineLabelDist;
    line->ShowLabels = map->LineLabels;
    line->Color = map->LineColor;
    line->Width = map->LineWidth;
    line->DeleteBackground = map->LineLabelDeleteBackground;
  }
  map->SetLabelFactor(factor);
}
