#include "platform/ui/SafePdf.h"

#include "platform/core/SafeWrite.h"
#include "platform/core/StringTable.h"

#include <QPdfWriter>
#include <QPrinter>

QString PdfOutputFile(const QPrinter& APrinter) {
  return APrinter.outputFormat() == QPrinter::PdfFormat ? APrinter.outputFileName() : QString();
}

bool PrintToPdfFile(const QPrinter& ASettings, const QString& AFileName,
                    const std::function<bool(QPagedPaintDevice&)>& ADraw) {
  TSafeFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly)) file.ThrowError();
  bool drawn = false;
  {
    // The writer finishes the document when it goes.
    QPdfWriter writer(&file);
    writer.setPageLayout(ASettings.pageLayout());
    writer.setResolution(ASettings.resolution());
    writer.setTitle(ASettings.docName());
    writer.setCreator(ASettings.creator());
    drawn = ADraw(writer);
  }
  if (!drawn) {
    file.Cancel();
    if (file.Failed()) file.ThrowError();
    return false;
  }
  // The writer does not check its writes; the file remembers the first one
  // that failed.
  file.Commit();
  return true;
}
