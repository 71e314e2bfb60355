#pragma once
// Texts of the platform layer (messages of number conversion and the like),
// registered with the string table on first use.
#include <QString>

void RegisterCoreStrings();

// "'%s' is not a valid floating point value" in the interface language, the
// message for a text that does not read as a number.
QString InvalidFloatMessage(const QString& Text);
