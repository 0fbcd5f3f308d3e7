#pragma once

// Macro table download.

#include <vector>

#include "Protocol/MacroTable.h"
#include "View/KeyboardVIew/KeyboardViewSendData.h"

class DeviceSQLite;

// Every stored macro's events in list order (the order of the macro table), each macro's in
// event order.
std::vector<std::vector<protocol::MacroRecord>> storedMacroRecords(DeviceSQLite& db);

// Downloads the macro table built from every stored macro: macro prepare, macro-table command,
// n data reports, finish. Not sent (nothing at all) when the stored macros do not fit the
// keyboard's macro memory (protocol::macroMemoryUse: the size check, the table's 3,200 bytes,
// 100 macros), or when no store is open.
void SaveMacroToKeyboard(const KeyboardLink& link);
