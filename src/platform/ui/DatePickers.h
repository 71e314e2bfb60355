#pragma once
// Date pickers that show their value in the system's date format (see
// DateLocale) and their calendar in the interface language.
class QDateTimeEdit;

// Gives AEdit the date locale and its editing format: the short date with the
// year in four digits, and with AWithTime the short time or, with ASeconds,
// the time with seconds; the pop-up calendar names its months and days in the
// interface language. Call it again after a language switch; the value stays as
// it is and no change is signalled.
void ShowInInterfaceLocale(QDateTimeEdit* AEdit, bool AWithTime, bool ASeconds = false);
