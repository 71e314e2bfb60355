#include "model/ModelUi.h"

namespace {
IModelUi gHeadless;
IModelUi* gUi = &gHeadless;
}  // namespace

bool IModelUi::EditFilter(TFilterDialogData&) { return false; }
bool IModelUi::SaveFileName(const QString&, const QString&, const QString&, QString&) { return false; }

IModelUi& ModelUi() { return *gUi; }

void SetModelUi(IModelUi* ui) { gUi = ui ? ui : &gHeadless; }
