#include "mainwindow/ZorvLoggerImport.h"

#include "dialogs/ZorvDataLoad.h"
#include "dialogs/ZorvPreviewData.h"
#include "model/ModelStrings.h"
#include "model/ZorvObj.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <new>

namespace {
// Runs AStep and reports what keeps it from being done; false then.
template <class F>
bool Reported(F AStep) {
  try {
    TWaitCursor wait;
    AStep();
    return true;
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

  // The test's containers are replaced only when the whole file was read.
  bool read = false;
  if (!Reported([&] {
        read = TZorvDataToMtx::Import(FileName, layout == TFormDataPreview::plInRows, &Test.Temperatures,
                                      &Test.Location, &Test.TimePoint);
      }) ||
      !read)
    return false;
  if (replaceT0 && !Test.TimePoint.empty()) Test.Date = Test.TimePoint.front();
  return true;
}
