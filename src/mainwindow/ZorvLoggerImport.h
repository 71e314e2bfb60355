#pragma once
// The logger import of a depth-profile test: the file is shown in the preview
// window, where the user says how it runs, and read into the test.
#include <QString>

class QWidget;
class TZorv;

// Shows FileName in the preview "Zorv-Daten importieren" (modal, over Parent)
// and, unless it is cancelled, reads the file in the chosen layout into the
// test's Temperatures, Location and TimePoint; with the box "Beginn der
// Messreihe als Versuchsbeginn" ticked the test's Date becomes the first point
// in time. A file that cannot be shown or read is reported as an error
// message; a cancelled or failed import leaves the test as it was. True when
// the test changed: the caller then refreshes what shows the test (start
// picker, pages, the data grid's columns) and marks the project changed.
bool ImportZorvLoggerFile(QWidget* Parent, TZorv& Test, const QString& FileName);
