#pragma once

// Macro table download.

#include "View/KeyboardVIew/KeyboardViewSendData.h"

// Downloads the macro table built from every stored macro: macro prepare, macro-table command,
// n data reports, finish. Not sent (nothing at all) when the stored events fail the size
// check, when the table would not fit the keyboard's 3,200 bytes or 100 macros, or when no
// store is open.
void SaveMacroToKeyboard(const KeyboardLink& link);
