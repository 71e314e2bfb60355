#pragma once
// Printing into a PDF file through the program's safe write path. A PDF writer
// with the printer's paper, orientation, margins, resolution and document name
// draws the document into a temporary file beside the chosen file; that file
// takes the chosen name only when the document is complete, so a print that
// fails, runs out of disk or is stopped leaves an earlier file as it was.
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrinter;

// The file a printer writes to when it prints into a PDF file, else empty.
QString PdfOutputFile(const QPrinter& APrinter);

// Draws the document with ADraw (false: it could not be drawn, nothing is
// written) into the PDF file AFileName as ASettings lays it out. Throws
// ESafeWriteError, naming the file and the cause, when the file cannot be
// written; returns what ADraw returned.
bool PrintToPdfFile(const QPrinter& ASettings, const QString& AFileName,
                    const std::function<bool(QPagedPaintDevice& ADevice)>& ADraw);
