#pragma once
// Texts of the model, registered with the string table.
void RegisterModelStrings();

// First of the texts that say how a fit ended, one per TFitStatus in its order.
inline constexpr int FitStatusTextId = 1201;

#include <QString>

// A text the program keeps in German and translates at run time (captions,
// default names): the German text, or its English twin when the interface
// language is English. Both are UTF-8.
QString InterfaceText(const char* German, const char* English);
