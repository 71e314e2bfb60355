#pragma once
// Date pickers that show their value and their calendar in the interface
// language's locale (see InterfaceLocale), whatever the system's locale is.
class QDateTimeEdit;

// Gives AEdit the interface locale and its editing format: the short date with
// the year in four digits, and with AWithTime the short time or, with ASeconds,
// the time with seconds; the pop-up calendar names its months and days in that
// language. Call it again after a language switch; the value stays as it is and
// no change is signalled.
void ShowInInterfaceLocale(QDateTimeEdit* AEdit, bool AWithTime, bool ASeconds = false);
