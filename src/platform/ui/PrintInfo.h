#pragma once
// The printer's paper and its unprintable margins in 0.1 mm, for laying out the
// report pages. The device capabilities come from a source that tests replace;
// the default one reads a QPrinter (the system's default printer, or a given
// printer such as a PDF file printer).
#include "platform/core/Canvas.h"

#include <QObject>
#include <memory>

class QPrinter;

// The device capabilities of a printer. The defaults describe an A4 sheet at
// 300 dpi without unprintable margins, which stands in whenever no printer
// gives its metrics.
struct TPrinterCaps {
  int HorzSize = 210;         // mm, printable width
  int VertSize = 297;         // mm, printable height
  int VertRes = 3508;         // pixels, printable height
  int HorzRes = 2480;         // pixels, printable width
  int DPIY = 300;             // pixels per inch
  int PaperVertRes = 3508;    // pixels, whole sheet
  int PaperHorzRes = 2480;    // pixels, whole sheet
  int DPIX = 300;             // pixels per inch
  int VertPaperMargin = 0;    // pixels, top unprintable strip
  int HorzPaperMargin = 0;    // pixels, left unprintable strip
  bool operator==(const TPrinterCaps&) const = default;
  // Every size and resolution positive, so the page sizes are meaningful.
  bool IsUsable() const;
};

// The capabilities of QPrinter (its current paper, orientation and resolution).
TPrinterCaps ReadPrinterCaps(const QPrinter& Printer);

class IPrinterCapsSource {
public:
  virtual ~IPrinterCapsSource() = default;
  // Whether any printer is installed.
  virtual bool HasPrinter() = 0;
  // The current printer's capabilities; may throw when the driver fails.
  virtual TPrinterCaps Read() = 0;
  // Makes the system's default printer the current one.
  virtual void SelectDefaultPrinter() {}
};

// Reads the given printer, or (null) a printer set to the system's default.
std::unique_ptr<IPrinterCapsSource> MakeQPrinterCapsSource(QPrinter* Printer = nullptr);

// Without any installed printer (as Source reports) the report goes into the
// PDF file PdfFileName on an A4 sheet; true when Printer was switched to PDF.
bool UsePdfWithoutPrinter(QPrinter& Printer, IPrinterCapsSource& Source, const QString& PdfFileName);

class TPrintInfo : public QObject {
  Q_OBJECT
public:
  // Selects the default printer (failures ignored) and reads its metrics. A
  // null source reads the system's default printer.
  explicit TPrintInfo(QObject* AOwner = nullptr, std::unique_ptr<IPrinterCapsSource> Source = nullptr);
  ~TPrintInfo() override;

  // Reads the current printer; true on success. Without any printer the
  // values stay (the A4 300 dpi sheet before a printer was ever read); when the
  // printer fails or reports no usable metrics the A4 300 dpi values take
  // over. Both give false.
  bool GetInfo();

  const TPrinterCaps& Caps() const { return FCaps; }
  int HorzSize() const { return FCaps.HorzSize; }
  int VertSize() const { return FCaps.VertSize; }
  int VertRes() const { return FCaps.VertRes; }
  int HorzRes() const { return FCaps.HorzRes; }
  int DPIY() const { return FCaps.DPIY; }
  int PaperVertRes() const { return FCaps.PaperVertRes; }
  int PaperHorzRes() const { return FCaps.PaperHorzRes; }
  int DPIX() const { return FCaps.DPIX; }
  int VertPaperMargin() const { return FCaps.VertPaperMargin; }
  int HorzPaperMargin() const { return FCaps.HorzPaperMargin; }

  // Sheet width and height in 0.1 mm.
  int PaperSizeHorz() const;
  int PaperSizeVert() const;
  // The unprintable strips in 0.1 mm (left, top, right, bottom).
  TRect PaperMargin() const;

  // The printer canvas's device metrics and the mapping that makes page
  // coordinates count in 0.1 mm from the paper's corner while the device origin
  // is the corner of the printable area.
  TDeviceMetrics DeviceMetrics() const;
  TMapping PageMapping() const;

private:
  std::unique_ptr<IPrinterCapsSource> FSource;
  TPrinterCaps FCaps;
};
