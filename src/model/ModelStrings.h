#pragma once
// Texts of the model, registered with the string table.
void RegisterModelStrings();

// Identifiers of the model's own messages in the string table.
inline constexpr int MsgFileDamaged = 1101;       // %1: the file
inline constexpr int MsgXlsReaderMissing = 1102;  // %1: the reading program

// First of the texts that say how a fit ended, one per TFitStatus in its order.
inline constexpr int FitStatusTextId = 1201;

// InterfaceText, which the model's texts use throughout.
#include "platform/core/StringTable.h"
