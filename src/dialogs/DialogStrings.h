#pragma once
// Texts of the dialogs, registered with the string table. Registering again
// changes nothing, so every dialog may call it when it is created.
void RegisterDialogStrings();
