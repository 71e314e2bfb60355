/*
 * Reads a printer's sheet and printable area into TPrinterCaps and turns them into 0.1 mm sizes,
 * margins and a page mapping for report layout. TPrintInfo owns a capabilities source, selects the
 * default printer once, and fills FCaps through GetInfo. The size, margin and mapping methods all
 * derive from FCaps, so they reflect the last GetInfo. UsePdfWithoutPrinter asks the same kind of
 * source whether to divert output to a PDF file.
 */
#include "platform/ui/PrintInfo.h"

#include "platform/core/NumUtils.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

bool TPrinterCaps::IsUsable() const {
  // Margins may be zero but not negative; every other field is later a divisor, in Tenths or
  // PageMapping.
  return HorzSize > 0 && VertSize > 0 && HorzRes > 0 && VertRes > 0 && DPIX > 0 && DPIY > 0 && PaperHorzRes > 0 &&
         PaperVertRes > 0 && HorzPaperMargin >= 0 && VertPaperMargin >= 0;
}

TPrinterCaps ReadPrinterCaps(const QPrinter& Printer) {
  TPrinterCaps c;
  // The sheet and the printable area from their sizes in millimetres: the
  // device-pixel rectangles go through the page size in whole points, which
  // makes an A4 sheet a little narrower than 210 mm.
  const QRectF paper = Printer.paperRect(QPrinter::Millimeter);
  const QRectF page = Printer.pageRect(QPrinter::Millimeter);
  c.DPIX = Printer.logicalDpiX();
  c.DPIY = Printer.logicalDpiY();
  // Millimetres to pixels: 210 mm at 300 dpi is 210 / 25.4 * 300 ≈ 2480.3 before RoundCoord.
  auto px = [](double mm, int dpi) { return RoundCoord(mm / 25.4 * dpi); };
  c.HorzRes = px(page.width(), c.DPIX);
  c.VertRes = px(page.height(), c.DPIY);
  c.HorzSize = Printer.widthMM();
  c.VertSize = Printer.heightMM();
  c.PaperHorzRes = px(paper.width(), c.DPIX);
  c.PaperVertRes = px(paper.height(), c.DPIY);
  // Only the left and top strips are stored; PaperMargin derives right and bottom from them.
  c.HorzPaperMargin = px(page.left() - paper.left(), c.DPIX);
  c.VertPaperMargin = px(page.top() - paper.top(), c.DPIY);
  return c;
}

namespace {
class TQPrinterCapsSource : public IPrinterCapsSource {
public:
  explicit TQPrinterCapsSource(QPrinter* p) : FPrinter(p) {}
  bool HasPrinter() override { return FPrinter || !QPrinterInfo::availablePrinterNames().isEmpty(); }
  TPrinterCaps Read() override {
    if (FPrinter) return ReadPrinterCaps(*FPrinter);
    // Each read builds a fresh printer on the system default, so it sees that printer's current
    // settings.
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    return ReadPrinterCaps(printer);
  }

private:
  QPrinter* FPrinter;
};

// Pixels to tenths of a millimetre: 2480 px at 300 dpi is 2480 / 300 * 254 ≈ 2099.7, so about
// 2100.
int Tenths(int pixels, int dpi) { return RoundCoord(double(pixels) / dpi * 254); }
}  // namespace

std::unique_ptr<IPrinterCapsSource> MakeQPrinterCapsSource(QPrinter* Printer) {
  return std::make_unique<TQPrinterCapsSource>(Printer);
}

bool UsePdfWithoutPrinter(QPrinter& Printer, IPrinterCapsSource& Source, const QString& PdfFileName) {
  bool installed = false;
  // A query that throws counts as no printer, so the PDF fallback is taken.
  try {
    installed = Source.HasPrinter();
  } catch (...) {
  }
  if (installed) return false;
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(PdfFileName);
  Printer.setPageSize(QPageSize(QPageSize::A4));
  return true;
}

TPrintInfo::TPrintInfo(QObject* AOwner, std::unique_ptr<IPrinterCapsSource> Source)
    : QObject(AOwner), FSource(Source ? std::move(Source) : MakeQPrinterCapsSource()) {
  try {
    FSource->SelectDefaultPrinter();
  } catch (...) {
  }
  GetInfo();
}

TPrintInfo::~TPrintInfo() = default;

bool TPrintInfo::GetInfo() {
  // The fields start as the A4 300 dpi sheet and fall back to it when a driver
  // fails or reports nonsense, so the page sizes are never 0/0; without any
  // printer they keep what they hold.
  try {
    if (!FSource->HasPrinter()) return false;
    const TPrinterCaps c = FSource->Read();
    if (!c.IsUsable()) {
      FCaps = TPrinterCaps();
      return false;
    }
    FCaps = c;
    return true;
  } catch (...) {
    FCaps = TPrinterCaps();
    return false;
  }
}

int TPrintInfo::PaperSizeHorz() const { return Tenths(FCaps.PaperHorzRes, FCaps.DPIX); }

int TPrintInfo::PaperSizeVert() const { return Tenths(FCaps.PaperVertRes, FCaps.DPIY); }

TRect TPrintInfo::PaperMargin() const {
  // Right and bottom are what the sheet leaves after the left or top strip and the printable size;
  // with the defaults all four are 0.
  return {Tenths(FCaps.HorzPaperMargin, FCaps.DPIX), Tenths(FCaps.VertPaperMargin, FCaps.DPIY),
          Tenths(FCaps.PaperHorzRes - FCaps.HorzRes - FCaps.HorzPaperMargin, FCaps.DPIX),
          Tenths(FCaps.PaperVertRes - FCaps.VertRes - FCaps.VertPaperMargin, FCaps.DPIY)};
}

TDeviceMetrics TPrintInfo::DeviceMetrics() const {
  return {FCaps.HorzRes, FCaps.VertRes, FCaps.HorzSize, FCaps.VertSize};
}

TMapping TPrintInfo::PageMapping() const {
  const int W = PaperSizeHorz();
  const int H = PaperSizeVert();
  const TRect margin = PaperMargin();
  TMapping m;
  m.WindowOrg = {margin.Left, margin.Top};
  m.WindowExt = {W, H};
  // Device pixels per printable mm, scaled by the paper width in mm: with the defaults 2100 / 10 *
  // 2480 / 210 = 2480.
  m.ViewportExt = {RoundCoord(std::trunc(W / 10.0 * FCaps.HorzRes / FCaps.HorzSize)),
                   RoundCoord(std::trunc(H / 10.0 * FCaps.VertRes / FCaps.VertSize))};
  return m;
}
