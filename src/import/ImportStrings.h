#pragma once
// Texts of the file readers, registered with the string table. Registering
// again changes nothing, so every reader may call it before it reports.
void RegisterImportStrings();
