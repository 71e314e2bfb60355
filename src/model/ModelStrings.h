#pragma once
// Texts of the model, registered with the string table.
void RegisterModelStrings();
