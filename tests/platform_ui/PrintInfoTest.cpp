// Paper size and margins in 0.1 mm from injected printer metrics, and from a
// real PDF printer.
#include "platform/ui/PrintInfo.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// A printer list and metrics the test controls.
struct TFakePrinters : IPrinterCapsSource {
  // Answer of HasPrinter; false plays a system without any printer.
  bool Installed = true;
  // When set, Read throws, as a failing driver would.
  bool Fails = false;
  TPrinterCaps Caps;
  // Counts calls of SelectDefaultPrinter; making a print info is expected to call it once.
  int DefaultSelections = 0;
  bool HasPrinter() override { return Installed; }
  TPrinterCaps Read() override {
    if (Fails) throw std::runtime_error("driver");
    return Caps;
  }
  void SelectDefaultPrinter() override { ++DefaultSelections; }
};

// Metrics of an A4 sheet: 2480 × 3508 pixels at 300 dpi is 210 × 297 mm, or 2100 × 2970 in 0.1 mm.
// Any dpi other than 600 gets the 300-dpi pixel counts. The margins are equal on both sides, so
// the printable size is the paper less twice the margin.
TPrinterCaps A4At(int dpi, int marginLeftPx = 0, int marginTopPx = 0) {
  TPrinterCaps c;
  c.DPIX = c.DPIY = dpi;
  c.PaperHorzRes = dpi == 600 ? 4960 : 2480;
  c.PaperVertRes = dpi == 600 ? 7016 : 3508;
  c.HorzPaperMargin = marginLeftPx;
  c.VertPaperMargin = marginTopPx;
  c.HorzRes = c.PaperHorzRes - 2 * marginLeftPx;
  c.VertRes = c.PaperVertRes - 2 * marginTopPx;
  return c;
}

// The fake stays owned by the print info; the pointer lets the test change it.
std::unique_ptr<TPrintInfo> Make(TFakePrinters*& fake, const TPrinterCaps& caps, bool installed = true) {
  auto src = std::make_unique<TFakePrinters>();
  src->Caps = caps;
  src->Installed = installed;
  // The pointer is taken before the source is moved into the print info, so it still reaches the
  // object that the print info owns.
  fake = src.get();
  return std::make_unique<TPrintInfo>(nullptr, std::move(src));
}
}  // namespace

TEST(PrintInfo, PaperSizesAndMargins) {
  const struct {
    TPrinterCaps caps;
    int w, h;
    TRect margin;
  } cases[] = {
      {A4At(600), 2100, 2970, {0, 0, 0, 0}},
      {A4At(300), 2100, 2970, {0, 0, 0, 0}},
      // A 4.2 mm strip at 300 dpi is 50 pixels: Round(50 / 300 * 254) = 42.
      {A4At(300, 50, 40), 2100, 2970, {42, 34, 42, 34}},
  };
  for (const auto& k : cases) {
    TFakePrinters* fake = nullptr;
    auto info = Make(fake, k.caps);
    EXPECT_EQ(fake->DefaultSelections, 1);
    EXPECT_EQ(info->PaperSizeHorz(), k.w);
    EXPECT_EQ(info->PaperSizeVert(), k.h);
    // The top strip of 40 pixels gives Round(40 / 300 * 254) = 34; right and bottom repeat left
    // and top.
    EXPECT_EQ(info->PaperMargin(), k.margin);
  }
}

TEST(PrintInfo, NoPrinterGivesTheA4Sheet) {
  TFakePrinters* fake = nullptr;
  auto info = Make(fake, A4At(600), false);
  // GetInfo reports false without a printer, yet the sizes below fall back to A4 at 300 dpi with
  // no margin.
  EXPECT_FALSE(info->GetInfo());
  EXPECT_EQ(info->Caps(), TPrinterCaps());
  EXPECT_EQ(info->PaperSizeHorz(), 2100);
  EXPECT_EQ(info->PaperSizeVert(), 2970);
  EXPECT_EQ(info->PaperMargin(), (TRect{0, 0, 0, 0}));
  EXPECT_EQ(info->DPIX(), 300);
}

TEST(PrintInfo, FailingOrNonsensePrinterFallsBack) {
  TFakePrinters* fake = nullptr;
  auto info = Make(fake, A4At(600));
  ASSERT_EQ(info->DPIX(), 600);
  fake->Fails = true;
  // A Read that throws does not reach the caller: GetInfo returns false and leaves empty caps.
  EXPECT_FALSE(info->GetInfo());
  EXPECT_EQ(info->Caps(), TPrinterCaps());
  fake->Fails = false;
  fake->Caps.DPIX = 0;  // a driver without a resolution
  EXPECT_FALSE(info->GetInfo());
  EXPECT_EQ(info->Caps(), TPrinterCaps());
  // Even with empty caps the paper size stays A4.
  EXPECT_EQ(info->PaperSizeHorz(), 2100);
}

TEST(PrintInfo, AnotherPrinterIsReadAgain) {
  TFakePrinters* fake = nullptr;
  auto info = Make(fake, A4At(300));
  fake->Caps = A4At(600, 100, 100);
  // GetInfo reads the source again, so the new 600-dpi metrics replace the 300-dpi ones read at
  // construction.
  EXPECT_TRUE(info->GetInfo());
  EXPECT_EQ(info->DPIY(), 600);
  // 100 pixels at 600 dpi is Round(100 / 600 * 254) = 42, the same 4.2 mm as 50 pixels at 300 dpi.
  EXPECT_EQ(info->PaperMargin().Left, 42);
  // The mapping counts from the paper's corner: the printable corner is the margin.
  const TMapping m = info->PageMapping();
  EXPECT_EQ(m.WindowOrg, (TPoint{42, 42}));
  // The window extent is the whole sheet in 0.1 mm.
  EXPECT_EQ(m.WindowExt, (TPoint{2100, 2970}));
}

TEST(PrintInfo, PdfPrinterIsAnA4Sheet) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  // Zero margins, so that the expected margin of 0 holds for the PDF page.
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  // Reads the metrics of a real QPrinter through MakeQPrinterCapsSource.
  TPrintInfo info(nullptr, MakeQPrinterCapsSource(&printer));
  EXPECT_TRUE(info.GetInfo());
  EXPECT_EQ(info.PaperSizeHorz(), 2100);
  EXPECT_EQ(info.PaperSizeVert(), 2970);
  EXPECT_EQ(info.PaperMargin(), (TRect{0, 0, 0, 0}));
}

TEST(PrintInfo, NoPrinterPrintsToPdf) {
  QTemporaryDir dir;
  TFakePrinters printers;
  QPrinter printer(QPrinter::HighResolution);
  printers.Installed = true;
  // With a printer installed the QPrinter is left as it is and false comes back.
  EXPECT_FALSE(UsePdfWithoutPrinter(printer, printers, dir.filePath("r.pdf")));
  printers.Installed = false;
  // Without a printer it is turned into a PDF printer writing to the given file.
  ASSERT_TRUE(UsePdfWithoutPrinter(printer, printers, dir.filePath("r.pdf")));
  EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer.outputFileName(), dir.filePath("r.pdf"));
  // The printer so prepared measures as an A4 sheet.
  TPrintInfo info(nullptr, MakeQPrinterCapsSource(&printer));
  EXPECT_EQ(info.PaperSizeHorz(), 2100);
  EXPECT_EQ(info.PaperSizeVert(), 2970);
}
