#pragma once
// The main window's side of the options dialog: every setting into the dialog
// and, on OK, back into the settings, with the units the dialog shows them in
// (margins in whole mm, heat capacities in MJ/(m³ K)).
class TDlgOptions;

// The main window's texts of the options command (once).
void RegisterOptionsStrings();

// Fills the dialog's controls from the settings (the unit boxes are filled
// first, then set).
void FillOptionsDialog(TDlgOptions& ADialog);

// Takes the dialog's values into the settings in memory, the edited user
// fields included. A number field whose text does not read keeps its setting.
// A changed scaling is announced first: it takes effect at the next start.
void StoreOptionsDialog(const TDlgOptions& ADialog);
