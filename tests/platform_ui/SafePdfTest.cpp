// A print into a PDF file keeps the printer's paper and orientation, and a
// document that is not drawn leaves the earlier file.
#include "platform/ui/SafePdf.h"

#include "support/KillableChild.h"
#include "support/WriteFaults.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {
// The first page's size in points as the PDF states it.
QSize MediaBox(const QByteArray& APdf) {
  const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
  const QRegularExpressionMatch m = box.match(QString::fromLatin1(APdf));
  return m.hasMatch() ? QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble())) : QSize();
}
}  // namespace

TEST(SafePdf, TheDocumentHasThePrintersPaperAndOrientation) {
  const struct {
    QPageSize::PageSizeId Paper;
    QPageLayout::Orientation Orientation;
    QSize Points;
  } cases[] = {
      {QPageSize::A4, QPageLayout::Portrait, {595, 842}},
      {QPageSize::A4, QPageLayout::Landscape, {842, 595}},
      {QPageSize::A3, QPageLayout::Landscape, {1191, 842}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Points.width());
    QTemporaryDir dir;
    const QString name = dir.filePath("print.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(name);
    printer.setPageSize(QPageSize(c.Paper));
    printer.setPageOrientation(c.Orientation);
    EXPECT_EQ(PdfOutputFile(printer), name);
    int pages = 0;
    EXPECT_TRUE(PrintToPdfFile(printer, name, [&](QPagedPaintDevice& ADevice) {
      QPainter p(&ADevice);
      p.drawText(100, 100, QStringLiteral("page 1"));
      ADevice.newPage();
      p.drawText(100, 100, QStringLiteral("page 2"));
      pages = 2;
      return true;
    }));
    EXPECT_EQ(pages, 2);
    const QByteArray pdf = BytesOfFile(name);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(MediaBox(pdf), c.Points);
    EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"print.pdf"});
  }
}

TEST(SafePdf, ADocumentThatIsNotDrawnLeavesTheEarlierFile) {
  QTemporaryDir dir;
  const QString name = dir.filePath("print.pdf");
  ASSERT_TRUE(PutFileBytes(name, "%PDF earlier"));
  QPrinter printer(QPrinter::HighResolution);
  EXPECT_FALSE(PrintToPdfFile(printer, name, [](QPagedPaintDevice&) { return false; }));
  EXPECT_EQ(BytesOfFile(name), "%PDF earlier");
  EXPECT_EQ(AllFilesIn(dir.path()), QStringList{"print.pdf"});
  // A printer that prints on paper has no file.
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setOutputFileName(QString());
  EXPECT_TRUE(PdfOutputFile(printer).isEmpty());
}

// Prints 20 pages into the PDF file AArgs[0], pausing at its AArgs[1]-th
// write.
DWQ_TEST_PART(PrintPausedInAWrite) {
  const int stopAt = AArgs.value(1).toInt();
  int writes = 0;
  SetWriteFaultHook([&](TWriteStep s, const QString&) {
    if (s == TWriteStep::Write && ++writes == stopAt) TestPartPause();
    return 0;
  });
  QPrinter printer(QPrinter::HighResolution);
  PrintToPdfFile(printer, AArgs.value(0), [](QPagedPaintDevice& ADevice) {
    QPainter p(&ADevice);
    for (int i = 0; i < 20; ++i) {
      p.drawText(100, 100, QStringLiteral("page %1").arg(i));
      ADevice.newPage();
    }
    return true;
  });
}

// A print that is stopped while it writes (the program killed) leaves the
// earlier file whole under its name.
TEST(SafePdf, APrintStoppedWhileWritingLeavesTheEarlierFile) {
  QTemporaryDir dir;
  const QString name = dir.filePath("print.pdf");
  ASSERT_TRUE(PutFileBytes(name, "%PDF earlier"));
  for (const int stopAt : {1, 5, 50}) {
    SCOPED_TRACE(stopAt);
    TKillableChild print("PrintPausedInAWrite", {name, QString::number(stopAt)});
    ASSERT_TRUE(print.Paused());  // else the print ended before it was stopped
    print.Kill();
    EXPECT_EQ(BytesOfFile(name), "%PDF earlier");
  }
}
