#pragma once
// Texts of the charts, maps and report pages, registered with the string table.
// Registering again changes nothing, so every page object may call it.
void RegisterGraphicsStrings();
