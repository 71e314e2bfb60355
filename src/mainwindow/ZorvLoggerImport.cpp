#include "mainwindow/ZorvLoggerImport.h"

#include "import/ZorvDataLoad.h"
#include "dialogs/ZorvPreviewData.h"
#include "model/ModelStrings.h"
#include "model/ZorvObj.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <new>

namespace {
// Runs AStep and reports what keeps it from being done; false then. A point
// in time that does not read gets ADateHint after it: what the user can do.
template <class F>
bool Reported(F AStep, const QString& ADateHint = QString()) {
  try {
    TWaitCursor wait;
    AStep();
    return true;
  } catch (const EConvertError& e) {
    Prompts().MessageDlg(ADateHint.isEmpty() ? e.Message() : e.Message() + QStringLiteral("\n\n") + ADateHint,
                         mtError, mbOK);
  } catch (const EDwqError& e) {
    Prompts().MessageDlg(e.Message(), mtError, mbOK);
  } catch (const std::bad_alloc&) {
    Prompts().MessageDlg(InterfaceText("Für diese Datei reicht der Speicher nicht.", "Not enough memory for this file."),
                         mtError, mbOK);
  }
  return false;
}
}  // namespace

bool ImportZorvLoggerFile(QWidget* Parent, TZorv& Test, const QString& FileName) {
  int layout = TFormDataPreview::plCancel;
  bool replaceT0 = false;
  {
    // The preview and the file's lines are gone before the file is read again.
    TFormDataPreview preview(Parent);
    if (!Reported([&] { preview.LoadFile(FileName); })) return false;
    layout = preview.exec();
    replaceT0 = preview.CBoxReplaceT0->isChecked();
  }
  if (layout != TFormDataPreview::plInRows && layout != TFormDataPreview::plInColumns) return false;

  // The usual cause of an unreadable point in time is the other layout.
  const bool inRows = layout == TFormDataPreview::plInRows;
  const QString hint =
      inRows ? InterfaceText("Zeilenweise gelesen steht der Zeitpunkt in der zweiten Spalte jeder Zeile ab Zeile 4. "
                             "Ist die Datei spaltenweise aufgebaut, wählen Sie \"Spaltenweise\".",
                             "Read in rows, the second column of each line from line 4 on holds the point in time. "
                             "If the file is laid out in columns, choose \"In columns\".")
             : InterfaceText("Spaltenweise gelesen stehen die Zeitpunkte in Zeile 3 ab der dritten Spalte. Ist die "
                             "Datei zeilenweise aufgebaut, wählen Sie \"Zeilenweise\".",
                             "Read in columns, line 3 holds the points in time from its third column on. If the file "
                             "is laid out in rows, choose \"In rows\".");
  // The test's containers are replaced only when the whole file was read.
  bool read = false;
  if (!Reported(
          [&] { read = TZorvDataToMtx::Import(FileName, inRows, &Test.Temperatures, &Test.Location, &Test.TimePoint); },
          hint) ||
      !read)
    return false;
  if (replaceT0 && !Test.TimePoint.empty()) Test.Date = Test.TimePoint.front();
  return true;
}
